#pragma once
// The version details of a program (Properties, Details in the desktop's
// file manager) as a VS_VERSIONINFO resource: the fixed numbers, the
// strings in one language with the Unicode code page, and the translation
// that names them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct VersionResource {
    // Strings in the order they are written; empty ones are left out.
    QString productName;
    QString productVersion; // "X.Y.Z" or "X.Y.Z.W"; also the file version
    QString companyName;
    QString legalCopyright;
    QString fileDescription;
    QString originalFilename;
    quint16 language = 0x0409;

    bool isEmpty() const;
    // The Windows language id of an ISO code ("fr", "en", "de", "it",
    // "es"); US English for any other.
    static quint16 languageId(const QString &isoCode);
    // The four numbers of a version text, or nullopt when it is not one to
    // four numbers of 0 to 65535 separated by dots.
    static std::optional<QList<quint16>> numbers(const QString &version);

    QByteArray build() const;
    // The string pairs of the first string table of a VS_VERSIONINFO, and
    // its language; nullopt when the bytes are not one.
    static std::optional<QList<QPair<QString, QString>>> strings(const QByteArray &resource, quint16 *language = nullptr);
};
