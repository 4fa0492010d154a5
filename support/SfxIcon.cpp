/*
 * Turns any picture into a complete .ico file holding one 32×32 image in 16 fixed colours with a
 * 1-bit transparency mask. The picture is scaled smoothly to 32×32, and pixels with alpha under
 * 128 become transparent. The remaining pixels are mapped to the palette with Floyd–Steinberg
 * error diffusion, using nearest. The bytes are then written in order: directory and its single
 * entry, bitmap header, palette, 4-bit colour rows, then mask rows, both bottom up.
 */
#include "SfxIcon.h"

#include "LittleEndianBytes.h"

#include <QtEndian>

#include <array>
#include <cmath>

using LittleEndianBytes::append16;
using LittleEndianBytes::append32;

namespace {

constexpr int kSide = 32;
constexpr std::array<QRgb, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Picks the palette entry with the smallest weighted squared distance; a tie keeps the lower
// index, since only a strictly smaller distance replaces the best. Channels may fall outside 0–255
// once diffused error is added, and are compared as they are.
int nearest(double r, double g, double b)
{
    int best = 0;
    double bestDistance = 1e30;
    for (int i = 0; i < 16; ++i) {
        // Weighted as the eye weighs the channels.
        const double dr = r - qRed(kPalette[i]), dg = g - qGreen(kPalette[i]), db = b - qBlue(kPalette[i]);
        const double distance = 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace

QByteArray SfxIcon::fromImage(const QImage &picture)
{
    if (picture.isNull())
        return QByteArray();
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32)
                             .scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Floyd–Steinberg over the opaque pixels.
    std::array<std::array<double, 3>, kSide * kSide> error{};
    std::array<int, kSide * kSide> index{};
    std::array<bool, kSide * kSide> transparent{};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int at = y * kSide + x;
            const QRgb p = image.pixel(x, y);
            // A transparent pixel gets no index and passes on no error; error spread into it is
            // left unused.
            transparent[at] = qAlpha(p) < 128;
            if (transparent[at])
                continue;
            const double want[3] = {qRed(p) + error[at][0], qGreen(p) + error[at][1], qBlue(p) + error[at][2]};
            index[at] = nearest(want[0], want[1], want[2]);
            const QRgb got = kPalette[index[at]];
            const double diff[3] = {want[0] - qRed(got), want[1] - qGreen(got), want[2] - qBlue(got)};
            // Error goes only to pixels not yet visited in the row-by-row scan, so dy is never
            // negative and needs no check; shares falling off an edge are dropped.
            const auto spread = [&](int dx, int dy, double share) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= kSide || ny >= kSide)
                    return;
                for (int c = 0; c < 3; ++c)
                    error[ny * kSide + nx][c] += diff[c] * share;
            };
            spread(1, 0, 7.0 / 16);
            spread(-1, 1, 3.0 / 16);
            spread(0, 1, 5.0 / 16);
            spread(1, 1, 1.0 / 16);
        }

    QByteArray out;
    out.reserve(kIconFileSize);
    append16(out, 0); // icon directory
    append16(out, 1);
    append16(out, 1);
    out.append(char(kSide)).append(char(kSide)).append(char(16)).append(char(0));
    append16(out, 1);
    append16(out, 4);
    // The image takes 40 header + 64 palette + 512 colour + 128 mask = 744 bytes, starting after
    // the 6-byte directory and 16-byte entry, at offset 22.
    append32(out, 744);
    append32(out, 22);
    append32(out, 40); // bitmap header: the height counts the colour rows and the mask
    append32(out, kSide);
    append32(out, kSide * 2);
    append16(out, 1);
    append16(out, 4);
    append32(out, 0);
    // Pixel data alone: 32 rows of 16 colour bytes plus 32 rows of 4 mask bytes, 512 + 128 = 640.
    append32(out, 640);
    for (int i = 0; i < 4; ++i)
        append32(out, 0);
    for (const QRgb c : kPalette)
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    for (int y = kSide - 1; y >= 0; --y) // rows bottom up
        for (int x = 0; x < kSide; x += 2) {
            const int left = transparent[y * kSide + x] ? 0 : index[y * kSide + x];
            const int right = transparent[y * kSide + x + 1] ? 0 : index[y * kSide + x + 1];
            // Two pixels per byte, the left one in the high nibble; a transparent pixel is written
            // as colour 0 and hidden by its mask bit.
            out.append(char((left << 4) | right));
        }
    for (int y = kSide - 1; y >= 0; --y)
        for (int x = 0; x < kSide; x += 8) {
            int bits = 0;
            for (int b = 0; b < 8; ++b)
                if (transparent[y * kSide + x + b])
                    bits |= 0x80 >> b;
            out.append(char(bits));
        }
    return out;
}
