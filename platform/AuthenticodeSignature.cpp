#include "AuthenticodeSignature.h"

#include "ByteCursor.h"
#include "ControlCharacters.h"
#include "DerReader.h"

#include <QStringDecoder>

using zipformat::ByteCursor;

namespace {

constexpr qsizetype kWinCertificateHeader = 8; // dwLength, wRevision, wCertificateType
constexpr quint16 kPkcsSignedData = 0x0002;   // WIN_CERT_TYPE_PKCS_SIGNED_DATA
constexpr qsizetype kMaxNameLength = 256;     // room for any real name, not for a flood

// 1.2.840.113549.1.7.2 (signedData) and 2.5.4.3 (commonName), as encoded.
constexpr char kSignedDataOid[] = "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02";
constexpr char kCommonNameOid[] = "\x55\x04\x03";

// String tags a DirectoryString or a name attribute may carry.
constexpr quint8 kUtf8String = 0x0C;
constexpr quint8 kPrintableString = 0x13;
constexpr quint8 kTeletexString = 0x14;
constexpr quint8 kIa5String = 0x16;
constexpr quint8 kUniversalString = 0x1C;
constexpr quint8 kBmpString = 0x1E;

struct SignerId {
    QByteArrayView issuer; // the whole Name, as encoded
    QByteArrayView serial; // the whole INTEGER, as encoded
};

struct SignedDataParts {
    QByteArrayView certificates; // the content of [0] IMPLICIT SET OF Certificate; may be empty
    QByteArrayView signerInfos;  // the content of the SET OF SignerInfo
};

// The bytes of the first WIN_CERTIFICATE's PKCS #7 blob; empty when the
// header is not that of a signature.
QByteArrayView firstSignatureBlob(const QByteArray &table)
{
    if (table.size() < kWinCertificateHeader)
        return {};
    ByteCursor header(table.constData(), static_cast<size_t>(table.size()));
    const quint32 length = header.u32();
    header.skip(2); // wRevision: 0x0100 and 0x0200 are both in use
    const quint16 type = header.u16();
    if (!header.ok() || type != kPkcsSignedData || length < kWinCertificateHeader || length > quint64(table.size()))
        return {};
    return QByteArrayView(table).sliced(kWinCertificateHeader, static_cast<qsizetype>(length) - kWinCertificateHeader);
}

// ContentInfo { signedData, [0] EXPLICIT SignedData { version,
// digestAlgorithms, contentInfo, [0] certificates OPTIONAL, [1] crls
// OPTIONAL, signerInfos } }.
std::optional<SignedDataParts> signedData(QByteArrayView blob)
{
    DerReader outer(blob);
    DerReader contentInfo(outer.next(DerReader::kSequence).content);
    const QByteArrayView type = contentInfo.next(DerReader::kObjectId).content;
    DerReader explicitContent(contentInfo.next(DerReader::kContext0).content);
    DerReader data(explicitContent.next(DerReader::kSequence).content);
    data.next(DerReader::kInteger);
    data.next(DerReader::kSet);
    data.next(DerReader::kSequence);
    if (!data.ok() || type != QByteArrayView(kSignedDataOid, sizeof kSignedDataOid - 1))
        return std::nullopt;
    SignedDataParts parts;
    while (data.ok() && !data.atEnd()) {
        const DerReader::Element element = data.next();
        if (element.tag == DerReader::kContext0)
            parts.certificates = element.content;
        else if (element.tag == DerReader::kSet) {
            parts.signerInfos = element.content;
            return parts;
        } else if (element.tag != DerReader::kContext1)
            return std::nullopt;
    }
    return std::nullopt;
}

// The first SignerInfo's issuerAndSerialNumber; nullopt for a signer named
// by its key identifier instead, or a broken one.
std::optional<SignerId> firstSigner(QByteArrayView signerInfos)
{
    DerReader infos(signerInfos);
    DerReader info(infos.next(DerReader::kSequence).content);
    info.next(DerReader::kInteger);
    DerReader issuerAndSerial(info.next(DerReader::kSequence).content);
    SignerId id;
    id.issuer = issuerAndSerial.next(DerReader::kSequence).whole;
    id.serial = issuerAndSerial.next(DerReader::kInteger).whole;
    if (!infos.ok() || !info.ok() || !issuerAndSerial.ok())
        return std::nullopt;
    return id;
}

QString decodedString(const DerReader::Element &value)
{
    const QByteArrayView bytes = value.content;
    switch (value.tag) {
    case kUtf8String:
    case kPrintableString:
    case kIa5String: return QString::fromUtf8(bytes);
    case kTeletexString: return QString::fromLatin1(bytes); // in practice Latin-1
    case kBmpString: return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
    case kUniversalString: return QStringDecoder(QStringDecoder::Utf32BE).decode(bytes);
    default: return QString();
    }
}

// The last common name of a Name (SEQUENCE OF SET OF { type, value }): the
// most specific one when there are several.
QString commonName(QByteArrayView name)
{
    QString found;
    DerReader names(name);
    while (names.ok() && !names.atEnd()) {
        DerReader attributes(names.next(DerReader::kSet).content);
        while (attributes.ok() && !attributes.atEnd()) {
            DerReader attribute(attributes.next(DerReader::kSequence).content);
            const QByteArrayView type = attribute.next(DerReader::kObjectId).content;
            const DerReader::Element value = attribute.next();
            if (attribute.ok() && type == QByteArrayView(kCommonNameOid, sizeof kCommonNameOid - 1))
                found = decodedString(value);
        }
        if (!attributes.ok())
            return QString();
    }
    return names.ok() ? found : QString();
}

// Certificate { tbsCertificate { [0] version OPTIONAL, serialNumber,
// signature, issuer, validity, subject, ... }, ... }: the subject of the one
// with the signer's issuer and serial number.
std::optional<QByteArrayView> signerSubject(QByteArrayView certificates, const SignerId &signer)
{
    DerReader list(certificates);
    while (list.ok() && !list.atEnd()) {
        const DerReader::Element certificate = list.next();
        if (certificate.tag != DerReader::kSequence)
            continue; // another choice of CertificateChoices, or the end
        DerReader outer(certificate.content);
        DerReader tbs(outer.next(DerReader::kSequence).content);
        DerReader::Element serial = tbs.next();
        if (serial.tag == DerReader::kContext0)
            serial = tbs.next();
        tbs.next(DerReader::kSequence);
        const QByteArrayView issuer = tbs.next(DerReader::kSequence).whole;
        tbs.next(DerReader::kSequence);
        const QByteArrayView subject = tbs.next(DerReader::kSequence).content;
        if (tbs.ok() && serial.tag == DerReader::kInteger && serial.whole == signer.serial && issuer == signer.issuer)
            return subject;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> AuthenticodeSignature::signerName(const QByteArray &certificateTable)
{
    const std::optional<SignedDataParts> parts = signedData(firstSignatureBlob(certificateTable));
    if (!parts)
        return std::nullopt;
    const std::optional<SignerId> signer = firstSigner(parts->signerInfos);
    if (!signer)
        return std::nullopt;
    const std::optional<QByteArrayView> subject = signerSubject(parts->certificates, *signer);
    if (!subject)
        return std::nullopt;
    const QString name = commonName(*subject).left(kMaxNameLength);
    if (name.trimmed().isEmpty())
        return std::nullopt;
    return QString::fromStdString(zipformat::escapeControls(name.toStdString()));
}

bool AuthenticodeSignature::tableHoldsSignature(quint32 tableOffset, quint32 tableSize, qint64 fileSize,
                                                const QByteArray &firstBytes)
{
    constexpr quint32 kHeader = 8; // dwLength, wRevision, wCertificateType
    constexpr quint16 kPkcsSignedData = 2;
    if (tableOffset == 0 || tableSize < kHeader || qint64(tableOffset) + tableSize != fileSize
        || firstBytes.size() < qsizetype(kHeader))
        return false;
    const auto *p = reinterpret_cast<const uchar *>(firstBytes.constData());
    const quint32 length = p[0] | (p[1] << 8) | (p[2] << 16) | (quint32(p[3]) << 24);
    const quint16 revision = quint16(p[4] | (p[5] << 8));
    const quint16 type = quint16(p[6] | (p[7] << 8));
    return length > kHeader && length <= tableSize && (revision == 0x0100 || revision == 0x0200)
        && type == kPkcsSignedData;
}
