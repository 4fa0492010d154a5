// The request block for the compression libraries: its fields and what its
// pointer fields lead to.

#include "LibraryRequest.h"

#include <cstring>

using zipformat::library::readField;
using zipformat::library::RequestReader;
using zipformat::library::writeField;

// The fixed part starts all zeros, so an unset field reads 0 and an unset pointer field means no
// pointer.
LibraryRequest::LibraryRequest(int fixedSize) : m_fixedSize(fixedSize), m_bytes(fixedSize, '\0')
{
}

void LibraryRequest::set(Field field, uint32_t value)
{
    // A field past the block's end asserts in debug builds and is otherwise ignored on set and
    // read as 0 by get.
    Q_ASSERT(holds(field));
    if (holds(field))
        writeField(reinterpret_cast<uint8_t *>(m_bytes.data()), field, value);
}

uint32_t LibraryRequest::get(Field field) const
{
    Q_ASSERT(holds(field));
    return holds(field) ? readField(reinterpret_cast<const uint8_t *>(m_bytes.constData()), field) : 0;
}

uint32_t LibraryRequest::appendZeros(int count)
{
    // Every target starts on an 8-byte boundary, as native data would.
    while (m_bytes.size() % 8)
        m_bytes.append('\0');
    // Offsets rather than addresses are returned, so they stay valid when a later append
    // reallocates the bytes; e.g. a 13-byte block is padded to 16 and 16 is returned.
    const auto offset = static_cast<uint32_t>(m_bytes.size());
    m_bytes.append(QByteArray(count, '\0'));
    return offset;
}

uint32_t LibraryRequest::appendText(const QByteArray &text, int minimumSize)
{
    // The terminating NUL comes from the zeros appended, since only the text's own bytes are
    // copied; e.g. "abc" with minimumSize 0 takes 4 bytes.
    const uint32_t offset = appendZeros(qMax(minimumSize, static_cast<int>(text.size()) + 1));
    std::memcpy(m_bytes.data() + offset, text.constData(), static_cast<size_t>(text.size()));
    return offset;
}

uint32_t LibraryRequest::appendPointer(const void *pointer)
{
    const uint32_t offset = appendZeros(sizeof pointer);
    std::memcpy(m_bytes.data() + offset, &pointer, sizeof pointer);
    return offset;
}

QByteArray LibraryRequest::textAt(const void *block, uint32_t offset)
{
    return QByteArray::fromStdString(RequestReader(block).textAt(offset));
}

void *LibraryRequest::pointerAt(const void *block, uint32_t offset)
{
    // Offset 0 is the fixed part's start, never a target, so it stands for no pointer.
    if (offset == 0)
        return nullptr;
    void *pointer = nullptr;
    std::memcpy(&pointer, static_cast<const char *>(block) + offset, sizeof pointer);
    return pointer;
}
