#pragma once
// The self-extractor options, as the engine's SFX properties want them. The
// wizard fills them from its pages, mantole-shell from the wizard's saved
// settings, mantole-cli from its options, and all hand them to the engine
// the same way.

#include "ZipArchiver.h"

#include <QImage>
#include <QString>

class PrivateProfile;

struct ZipToExeOptions {
    QString caption;              // the extractor's title
    bool extractAllFiles = false; // every file, without a choice; false: the user picks them
    bool autoRun = false;
    QImage icon;                  // null: the stub keeps its own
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
    AuthenticodeSigner::Request signing; // none unless a certificate is named

    // The message as the executable's header holds it: its buttons' mark
    // first.
    static QString headerMessage(const QString &message, bool okCancel, bool yesNo);

    // Sets every SFX property of the engine from these options.
    void applyTo(TZipArchiver &za) const;

    // The options the wizard in programFolder (ending in "/") saved in its
    // settings file, as it reads them at start-up; the icon from the saved
    // icon file and index, the wizard's icones.dll when that file is gone.
    static ZipToExeOptions fromSettings(const PrivateProfile &ini, const QString &programFolder);
    // The signing asked for in the settings file's "sfx" section: "sign"
    // (the certificate), "signpasswordfile" and "timestamp". The wizard has
    // no page for them yet and reads them as it finishes.
    static AuthenticodeSigner::Request signingFromSettings(const PrivateProfile &ini);
};
