#pragma once
// Who signed a Windows executable: read from its Authenticode certificate
// table (the bytes PeImage::certificateTable() points to), over the
// PE/COFF format note and PKCS #7 (RFC 2315): the first WIN_CERTIFICATE's
// SignedData, its first signer's issuer and serial number, the certificate
// with those, and that certificate's subject common name. Nothing is
// verified here: the name is what the signature claims, for display.
// Every read is bounds-checked; hostile bytes give "unknown", never a crash.

#include <QByteArray>
#include <QString>

#include <optional>

class AuthenticodeSignature {
public:
    // The most of a certificate table read to name the signer: a signature
    // with its chain takes a few KB; a larger table is not read.
    static constexpr quint32 kLargestTableRead = 1024 * 1024;
    // The signer's common name (OID 2.5.4.3), control characters escaped;
    // nullopt when the table holds no signature that can be read this far.
    static std::optional<QString> signerName(const QByteArray &certificateTable);
    // Whether a file of fileSize bytes carries a signature where the
    // headers say: a certificate table that ends the file (signing tools
    // append it; the loader and the stub take it so) and starts with a
    // PKCS #7 WIN_CERTIFICATE whose length fits the table. firstBytes: at
    // least the table's first 8 bytes.
    static bool tableHoldsSignature(quint32 tableOffset, quint32 tableSize, qint64 fileSize,
                                    const QByteArray &firstBytes);
};
