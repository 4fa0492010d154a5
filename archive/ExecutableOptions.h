#pragma once
// What a self-extracting executable carries besides its archive: the
// options header the stub reads (title, extraction folder, command,
// message, what it asks and whether it overwrites), the resources given to
// the stub (icon, version details, licence), the stub to take and how the
// executable is signed.

#include "AuthenticodeSigner.h"
#include "EnumSet.h"
#include "SfxHeader.h"
#include "VersionResource.h"

#include <QByteArray>
#include <QString>

#include <optional>

enum SFXOptsEnum {
    SFXAskCmdLine, SFXAskFiles, SFXAutoRun, SFXHideOverWriteBox, SFXCheckSize, SFXNoSuccessMsg
};
enum OvrOpts { OvrConfirm, OvrAlways, OvrNever };
using SFXOpts = EnumSet<SFXOptsEnum>;

class ExecutableOptions {
public:
    const QString &caption() const { return m_caption; }
    void setCaption(const QString &text) { m_caption = text; }
    const QString &defaultDir() const { return m_defaultDir; }
    void setDefaultDir(const QString &folder) { m_defaultDir = folder; }
    const QString &commandLine() const { return m_commandLine; }
    void setCommandLine(const QString &command) { m_commandLine = command; }
    const QString &message() const { return m_message; }
    void setMessage(const QString &text) { m_message = text; }
    SFXOpts options() const { return m_options; }
    void setOptions(SFXOpts options) { m_options = options; }
    OvrOpts overwriteMode() const { return m_overwriteMode; }
    void setOverwriteMode(OvrOpts mode) { m_overwriteMode = mode; }
    // The stub asked for: a full path, or a name the search starts from.
    const QString &stubPath() const { return m_stubPath; }
    void setStubPath(const QString &path) { m_stubPath = path; }
    // The icon in icon-file form (every image the executable gets); empty:
    // the stub keeps its own.
    const QByteArray &icon() const { return m_icon; }
    void setIcon(const QByteArray &icon) { m_icon = icon; }
    // The executable's version details; empty: it has none.
    const VersionResource &version() const { return m_version; }
    void setVersion(const VersionResource &version) { m_version = version; }
    // A licence the extractor shows before anything else, UTF-8 text;
    // empty: none.
    const QByteArray &licence() const { return m_licence; }
    void setLicence(const QByteArray &licence) { m_licence = licence; }
    // When requested, the executable made is signed before it takes its name.
    const AuthenticodeSigner::Request &signing() const { return m_signing; }
    void setSigning(const AuthenticodeSigner::Request &signing) { m_signing = signing; }

    // How many bytes of the header one of the four texts takes, and the
    // most each may take.
    static qsizetype textBytes(const QString &text);
    static constexpr qsizetype kTextLimit = 255;

    // The header the stub reads, its texts in UTF-8.
    zipformat::SfxHeader header() const;
    // " SFXCaption = 300 bytes, SFXMessage = 256 bytes": the header's texts
    // past the limit, named as the component's properties.
    static QString tooLongTexts(const zipformat::SfxHeader &header);
    // Takes the options and texts of a header read back (an old header's
    // texts are in code page 1252).
    void takeHeader(const zipformat::SfxHeader &header);

    bool hasResources() const;
    // Why the stub cannot take the resources: the engine's message and
    // what it adds.
    struct Refusal {
        int messageId;
        QString detail;
    };
    // Gives the stub the icon's images, the version details and the
    // licence as its resources; the refusal, with the stub unchanged, when
    // it cannot.
    std::optional<Refusal> giveResources(QByteArray &stub) const;

private:
    QString m_caption = QStringLiteral("Self-extracting Archive");
    QString m_defaultDir;
    QString m_commandLine;
    QString m_message;
    SFXOpts m_options{SFXCheckSize};
    OvrOpts m_overwriteMode = OvrConfirm;
    QString m_stubPath = QStringLiteral("SfxStub.bin");
    QByteArray m_icon;
    VersionResource m_version;
    QByteArray m_licence;
    AuthenticodeSigner::Request m_signing;
};
