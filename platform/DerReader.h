#pragma once
// A reader of DER-encoded ASN.1 (X.690) held in memory: one element after
// another at one level, each read as its tag, its whole encoding and its
// content, which a reader of its own walks one level down. Every read is
// bounds-checked; a failure is sticky, so a caller checks ok() once after a
// group of reads, and a hostile input yields empty elements, never a read
// outside the bytes.
//
// Only what DER allows and signatures use: one-byte tags and definite
// lengths of up to four bytes. The indefinite lengths of BER are failures.

#include <QByteArrayView>

class DerReader {
public:
    // Tags as they appear in the first byte.
    static constexpr quint8 kInteger = 0x02;
    static constexpr quint8 kObjectId = 0x06;
    static constexpr quint8 kSequence = 0x30;
    static constexpr quint8 kSet = 0x31;
    // Context-specific, constructed: [0], [1].
    static constexpr quint8 kContext0 = 0xA0;
    static constexpr quint8 kContext1 = 0xA1;

    struct Element {
        quint8 tag = 0;
        QByteArrayView whole;   // tag, length and content
        QByteArrayView content;
    };

    explicit DerReader(QByteArrayView bytes) : m_bytes(bytes) {}

    // The next element whatever its tag; an empty one, and the reader
    // failed, when none can be read.
    Element next();
    // The next element, which must have this tag; else as next() fails.
    Element next(quint8 tag);
    bool atEnd() const { return m_position >= m_bytes.size(); }
    bool ok() const { return m_ok; }

private:
    Element failed();

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
    bool m_ok = true;
};
