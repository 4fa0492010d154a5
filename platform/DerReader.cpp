/*
 * Decodes one tag-length-content element per next() call from the current position. Every
 * malformed header fails closed: the position jumps to the end and ok is cleared, so all later
 * reads return empty elements as well.
 */
#include "DerReader.h"

namespace {

constexpr quint8 kHighTagNumber = 0x1F; // low five bits: the tag number follows in more bytes
constexpr quint8 kLongLength = 0x80;
constexpr int kMaxLengthBytes = 4;

} // namespace

DerReader::Element DerReader::failed()
{
    m_ok = false;
    m_position = m_bytes.size();
    return {};
}

DerReader::Element DerReader::next()
{
    // Two bytes are the least that a tag and a short-form length take.
    if (!m_ok || m_bytes.size() - m_position < 2)
        return failed();
    const qsizetype start = m_position;
    const auto byteAt = [this](qsizetype i) { return static_cast<quint8>(m_bytes[i]); };
    const quint8 tag = byteAt(m_position++);
    if ((tag & kHighTagNumber) == kHighTagNumber)
        return failed();
    const quint8 first = byteAt(m_position++);
    qint64 length = first;
    if (first & kLongLength) {
        // E.g. 0x82 0x01 0x00 gives count 2 and length 256; with at most four bytes, the length
        // stays below 2^32 and fits a qint64.
        const int count = first & ~kLongLength;
        if (count == 0 || count > kMaxLengthBytes || m_bytes.size() - m_position < count)
            return failed(); // 0: BER's indefinite length
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | byteAt(m_position++);
    }
    // Measured against the bytes left, so both slices below stay in range.
    if (length > m_bytes.size() - m_position)
        return failed();
    Element element;
    element.tag = tag;
    element.content = m_bytes.sliced(m_position, static_cast<qsizetype>(length));
    m_position += static_cast<qsizetype>(length);
    element.whole = m_bytes.sliced(start, m_position - start);
    return element;
}

DerReader::Element DerReader::next(quint8 tag)
{
    const Element element = next();
    // A read that already failed is returned as it is; only a wrong tag on a good read fails here.
    if (m_ok && element.tag != tag)
        return failed();
    return element;
}
