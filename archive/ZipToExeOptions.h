#pragma once
// The self-extractor options, as the engine's SFX properties want them. The
// wizard fills them from its pages, mantole-shell from the wizard's saved
// settings, mantole-cli from its options, and all hand them to the engine
// the same way.

#include "VersionResource.h"
#include "ZipArchiver.h"

#include <QByteArray>
#include <QString>

#include <optional>

class PrivateProfile;

struct ZipToExeOptions {
    QString caption;              // the extractor's title
    bool extractAllFiles = false; // every file, without a choice; false: the user picks them
    bool autoRun = false;
    QByteArray icon;              // an icon file, every image of the chosen icon; empty: the stub keeps its own
    bool successMessage = false;
    bool showMessage = false;     // a message before extracting
    bool okCancel = true;         // its buttons: OK/Cancel ...
    bool yesNo = false;           // ... or Yes/No; neither: OK alone
    QString message;
    QString defaultDir;           // "><" for the temporary folder
    bool runFile = false;         // a command is run after extracting ...
    bool askCommand = true;       // ... the user asked first
    QString command;
    bool forceOverwrite = false;  // every file replaced, without the question
    // Set one by one by the command line; the wizard's pages have
    // forceOverwrite alone.
    OvrOpts overwriteMode = OvrConfirm;
    bool hideOverwriteQuestion = false;
    bool checkFreeSpace = false;  // the extractor checks the free space first
    // What the executable carries besides: version details (the description
    // is the title unless given) and a licence, UTF-8 text, it shows before
    // anything else. Empty: none.
    VersionResource version;
    QByteArray licence;
    // Why the details could not be read (a licence file missing, a version
    // that is not one); empty when all is well. Nothing is written then.
    QString problem;
    // Signed with Authenticode as the engine's SFXSigning says; none unless
    // a certificate is named.
    AuthenticodeSigner::Request signing;

    // The message as the executable's header holds it: its buttons' mark
    // first.
    static QString headerMessage(const QString &message, bool okCancel, bool yesNo);

    // Sets every SFX property of the engine from these options.
    void applyTo(TZipArchiver &za) const;

    // The options the wizard in programFolder (ending in "/") saved in its
    // settings file, as it reads them at start-up; the icon from the saved
    // icon file and index, the wizard's icones.dll when that file is gone.
    static ZipToExeOptions fromSettings(const PrivateProfile &ini, const QString &programFolder,
                                        const QString &languageCode = QString());
    // The version details, licence and signature of the wizard's "sfx"
    // section; the version's language is the wizard's (an ISO code).
    void readDetails(const PrivateProfile &ini, const QString &programFolder, const QString &languageCode);
    // The licence file's text, or nullopt with the reason: it must be
    // readable UTF-8 text of at most a few megabytes.
    static std::optional<QByteArray> readLicence(const QString &path, QString *why);
    // The bytes of a regular file of at most limit bytes; otherwise nullopt
    // and why, in the user's language.
    static std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, QString *why);
};
