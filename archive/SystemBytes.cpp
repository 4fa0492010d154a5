// System bytes as text and back, the bytes that are no UTF-8 kept as lone
// surrogates.

#include "SystemBytes.h"

#include "Utf8.h"

#include <string>

namespace SystemBytes {

namespace {

// Bytes below 0x80 are ASCII and always valid UTF-8, so only 0x80 to 0xFF need escapes; they map
// onto U+DC80 to U+DCFF.
constexpr char16_t kFirstEscape = 0xDC80;

// The length of the well-formed UTF-8 sequence at the start of bytes, or 0.
int sequenceLength(const char *bytes, qsizetype available)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // A stray continuation byte as lead (0x80 to 0xBF) counts as length 2, and the validity check
    // below then rejects it.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length > available)
        return 0;
    return zipformat::isValidUtf8(std::string(bytes, static_cast<size_t>(length))) ? length : 0;
}

bool isEscape(char16_t unit)
{
    return unit >= kFirstEscape && unit <= 0xDCFF;
}

} // namespace

QString toText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = sequenceLength(bytes.constData() + i, bytes.size() - i);
        if (length == 0) {
            // A lone Latin-1 byte 0xE9 becomes 0xDC80 + 0xE9 - 0x80 = U+DCE9.
            text += QChar(static_cast<char16_t>(kFirstEscape + static_cast<unsigned char>(bytes[i]) - 0x80));
            ++i;
        } else {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        }
    }
    return text;
}

QByteArray toBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A unit in the escape range that follows a high surrogate is the second half of a real
        // pair, so it stays text.
        const bool paired = i > 0 && text[i - 1].isHighSurrogate();
        if (!isEscape(unit) || paired)
            continue;
        // The run before the escape holds no lone escape, so it converts to UTF-8 as Qt would.
        bytes += text.mid(runStart, i - runStart).toUtf8();
        // U+DCE9 gives back 0xE9.
        bytes += static_cast<char>(unit - kFirstEscape + 0x80);
        runStart = i + 1;
    }
    bytes += text.mid(runStart).toUtf8();
    return bytes;
}

} // namespace SystemBytes
