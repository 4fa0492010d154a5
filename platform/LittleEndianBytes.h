#pragma once
// Little-endian numbers appended to, put into or read from a QByteArray, as
// Windows' file formats store them (programs, icons, version resources).
// Callers check the bounds of what they put and read.

#include <QByteArray>

namespace LittleEndianBytes {

inline void append16(QByteArray &bytes, quint16 v)
{
    bytes.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void append32(QByteArray &bytes, quint32 v)
{
    append16(bytes, quint16(v & 0xFFFF));
    append16(bytes, quint16(v >> 16));
}

inline void put16(QByteArray &bytes, qsizetype at, quint16 v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

inline void put32(QByteArray &bytes, qsizetype at, quint32 v)
{
    put16(bytes, at, quint16(v & 0xFFFF));
    put16(bytes, at + 2, quint16(v >> 16));
}

inline quint16 get16(const QByteArray &bytes, qsizetype at)
{
    return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8);
}

inline quint32 get32(const QByteArray &bytes, qsizetype at)
{
    return get16(bytes, at) | quint32(get16(bytes, at + 2)) << 16;
}

} // namespace LittleEndianBytes
