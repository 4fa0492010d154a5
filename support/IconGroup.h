#pragma once
// The whole icon a current Windows desktop wants of a program: 16, 24, 32,
// 48 and 64 pixels in 32 bits with alpha, 256 pixels as PNG, and the 32×32
// 16-colour image older views take. Sizes the source lacks are scaled
// smoothly from its largest image, so the file manager never blurs a small
// image up.

#include <QByteArray>
#include <QImage>

class IconGroup {
public:
    // The group made from an icon file (the bytes of a .ico, any images);
    // bytes holding no image that can be read come back as they are, for
    // the writer to refuse with its message.
    static QByteArray fromIconFile(const QByteArray &iconFile);
    // The group made from one picture, as a PNG gives it.
    static QByteArray fromImage(const QImage &picture);

    static constexpr int kSizes[] = {16, 24, 32, 48, 64, 256};
};
