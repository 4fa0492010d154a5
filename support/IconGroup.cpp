#include "IconGroup.h"

#include "IconExtractor.h"
#include "IconImage.h"
#include "LittleEndianBytes.h"
#include "SfxIcon.h"

#include <QBuffer>
#include <QPainter>

#include <map>
#include <vector>

using LittleEndianBytes::append16;
using LittleEndianBytes::append32;

namespace {

constexpr int kPngFrom = 256; // Windows takes PNG images from this size up

// A square picture of the side, the source centred in it when it is not
// square, scaled with Qt's smooth (area-averaging) filter.
QImage square(const QImage &source, int side)
{
    // ARGB32 lets bitmapImage read each scan line as QRgb values.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    if (argb.width() == side && argb.height() == side)
        return argb;
    const QImage scaled = argb.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage out(side, side, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // A 64×32 source scaled to side 32 becomes 32×16 and is drawn at y = 8 on a transparent
    // square.
    painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return out;
}

// A 32-bit bitmap image with its AND mask, rows bottom up.
QByteArray bitmapImage(const QImage &picture)
{
    const int side = picture.width();
    // Mask rows use one bit per pixel and are padded to four bytes: side 48 gives (48 + 31) / 32 ×
    // 4 = 8 bytes.
    const int maskStride = (side + 31) / 32 * 4;
    QByteArray out;
    append32(out, 40);
    append32(out, quint32(side));
    append32(out, quint32(side * 2)); // the colour rows and the mask
    append16(out, 1);
    append16(out, 32);
    append32(out, 0);
    // Image size: side 32 gives 32·32·4 + 4·32 = 4224 bytes.
    append32(out, quint32(side * side * 4 + maskStride * side));
    for (int i = 0; i < 4; ++i)
        append32(out, 0);
    for (int y = side - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < side; ++x)
            out.append(char(qBlue(row[x]))).append(char(qGreen(row[x]))).append(char(qRed(row[x]))).append(char(qAlpha(row[x])));
    }
    for (int y = side - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const auto *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < side; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        out.append(mask);
    }
    return out;
}

QByteArray pngImage(const QImage &picture)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return out;
}

struct Image {
    quint8 width = 0; // 0 stands for 256
    quint8 colours = 0;
    quint16 bitCount = 0;
    QByteArray bytes;
};

QByteArray iconFile(const std::vector<Image> &images)
{
    QByteArray out;
    append16(out, 0);
    append16(out, 1);
    append16(out, quint16(images.size()));
    // Image data start after the 6-byte header and one 16-byte entry per image, so with 3 images
    // they start at byte 54.
    quint32 offset = quint32(6 + 16 * images.size());
    for (const Image &image : images) {
        out.append(char(image.width)).append(char(image.width)).append(char(image.colours)).append(char(0));
        append16(out, 1);
        append16(out, image.bitCount);
        append32(out, quint32(image.bytes.size()));
        append32(out, offset);
        offset += quint32(image.bytes.size());
    }
    for (const Image &image : images)
        out.append(image.bytes);
    return out;
}

// The pictures of an icon file by side; the 744-byte 32×32 16-colour image
// kept as it is when there is one.
std::map<int, QImage> pictures(const QByteArray &iconFile, QByteArray *sixteenColours)
{
    std::map<int, QImage> bySide;
    if (!IconExtractor::isIconFile(iconFile))
        return bySide;
    const auto *bytes = reinterpret_cast<const uchar *>(iconFile.constData());
    const int count = bytes[4] | bytes[5] << 8;
    for (int i = 0; i < count; ++i) {
        const uchar *entry = bytes + 6 + 16 * i;
        const quint32 size = entry[8] | entry[9] << 8 | entry[10] << 16 | quint32(entry[11]) << 24;
        const quint32 offset = entry[12] | entry[13] << 8 | entry[14] << 16 | quint32(entry[15]) << 24;
        const QByteArray image = iconFile.mid(offset, size);
        const QImage picture = IconImage::decodeImage(image);
        if (picture.isNull() || picture.width() != picture.height())
            continue;
        const int depth = entry[6] | entry[7] << 8;
        // 744 is 40 header bytes, a 64-byte palette of 16 colours, 512 bytes of 4-bit pixels and a
        // 128-byte mask; such an image is kept byte for byte and reused by group.
        if (picture.width() == 32 && depth == 4 && size == 744)
            *sixteenColours = image;
        // Among images of one side a 32-bit one wins.
        auto it = bySide.find(picture.width());
        // Otherwise the first image of a side stays, so a later image below 32 bits does not
        // replace it.
        if (it == bySide.end() || depth >= 32)
            bySide[picture.width()] = picture;
    }
    return bySide;
}

QByteArray group(const std::map<int, QImage> &bySide, QByteArray sixteenColours)
{
    // The map is ordered by side, so its last entry is the largest picture, which supplies every
    // side that has no exact picture.
    const QImage &largest = bySide.rbegin()->second;
    std::vector<Image> images;
    for (const int side : IconGroup::kSizes) {
        const auto exact = bySide.find(side);
        const QImage picture = square(exact != bySide.end() ? exact->second : largest, side);
        if (side >= kPngFrom)
            images.push_back({0, 0, 32, pngImage(picture)});
        else
            images.push_back({quint8(side), 0, 32, bitmapImage(picture)});
    }
    if (sixteenColours.isEmpty()) {
        const auto exact = bySide.find(32);
        sixteenColours = SfxIcon::fromImage(exact != bySide.end() ? exact->second : largest).mid(22);
    }
    images.push_back({32, 16, 4, sixteenColours});
    return iconFile(images);
}

} // namespace

QByteArray IconGroup::fromIconFile(const QByteArray &iconFile)
{
    QByteArray sixteenColours;
    const std::map<int, QImage> bySide = pictures(iconFile, &sixteenColours);
    // Bytes that yield no square picture come back as given.
    if (bySide.empty())
        return iconFile;
    return group(bySide, sixteenColours);
}

QByteArray IconGroup::fromImage(const QImage &picture)
{
    if (picture.isNull())
        return QByteArray();
    const int side = std::max(picture.width(), picture.height());
    // A non-square picture becomes a square of its longer side, centred with transparent margins.
    return group({{side, square(picture, side)}}, QByteArray());
}
