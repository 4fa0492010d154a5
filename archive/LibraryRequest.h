#pragma once
// The request block handed to the compression libraries: a zero-filled fixed
// part with the layout of LibraryProtocol.h, followed by what its pointer
// fields point to (texts, file-pattern slots, the callback's address), each
// pointer field holding the 32-bit offset of its target from the start of
// the block; 0 means "no pointer".

#include "LibraryProtocol.h"

#include <QByteArray>

#include <cstdint>

class LibraryRequest {
public:
    using Field = zipformat::library::Field;

    explicit LibraryRequest(int fixedSize);

    int fixedSize() const { return m_fixedSize; }
    const QByteArray &bytes() const { return m_bytes; }
    QByteArray &bytes() { return m_bytes; }

    void set(Field field, uint32_t value);
    // -1 or 0 in the field's width.
    void setFlag(Field field, bool value) { set(field, value ? zipformat::library::kTrue : 0u); }
    uint32_t get(Field field) const;

    // Appends a NUL-terminated copy of the text, at least minimumSize bytes,
    // and returns its offset.
    uint32_t appendText(const QByteArray &text, int minimumSize = 0);
    // Appends count zero bytes and returns their offset.
    uint32_t appendZeros(int count);
    // Appends a native pointer (8 bytes here) and returns its offset.
    uint32_t appendPointer(const void *pointer);

    // Reads what the libraries receive: a text or a pointer at an offset.
    static QByteArray textAt(const void *block, uint32_t offset);
    static void *pointerAt(const void *block, uint32_t offset);

private:
    bool holds(Field field) const { return field.offset + field.width <= static_cast<uint32_t>(m_bytes.size()); }

    int m_fixedSize;
    QByteArray m_bytes;
};
