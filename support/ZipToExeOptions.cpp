// The self-extractor options: from the wizard's saved settings, and into
// the engine's SFX properties.

#include "ZipToExeOptions.h"

#include "IconExtractor.h"
#include "IconImage.h"
#include "PrivateProfile.h"
#include "SfxIcon.h"

#include <QFileInfo>

// Character 1 marks OK/Cancel and 2 marks Yes/No; Yes/No wins when both are set, and neither gives
// no mark. For example "Proceed?" with yesNo becomes character 2 followed by "Proceed?".
QString ZipToExeOptions::headerMessage(const QString &message, bool okCancel, bool yesNo)
{
    QString mark;
    if (okCancel)
        mark = QString(QChar(1));
    if (yesNo)
        mark = QString(QChar(2));
    return mark + message;
}

void ZipToExeOptions::applyTo(TZipArchiver &za) const
{
    // The option set is cleared first so no flag from an earlier call survives; each branch below
    // only adds.
    za.SFXOptions = SFXOpts();
    za.SFXCaption = caption;
    if (!extractAllFiles)
        za.SFXOptions.insert(SFXAskFiles);
    if (autoRun)
        za.SFXOptions.insert(SFXAutoRun);
    // A null icon gives empty bytes from SfxIcon.
    za.setSFXIcon(SfxIcon::fromImage(icon));
    za.SFXMessage.clear();
    if (!successMessage)
        za.SFXOptions.insert(SFXNoSuccessMsg);
    // The message was cleared above, so with showMessage off none is left from before.
    if (showMessage)
        za.SFXMessage = headerMessage(message, okCancel, yesNo);
    za.SFXDefaultDir = defaultDir;
    if (runFile) {
        za.SFXCommandLine = command;
        if (askCommand)
            za.SFXOptions.insert(SFXAskCmdLine);
    } else {
        za.SFXCommandLine.clear();
    }
    // Forcing overwrite wins over overwriteMode and hides the question, whatever
    // hideOverwriteQuestion says.
    za.SFXOverWriteMode = forceOverwrite ? OvrAlways : overwriteMode;
    if (forceOverwrite || hideOverwriteQuestion)
        za.SFXOptions.insert(SFXHideOverWriteBox);
    if (checkFreeSpace)
        za.SFXOptions.insert(SFXCheckSize);
    za.SFXSigning = signing;
}

ZipToExeOptions ZipToExeOptions::fromSettings(const PrivateProfile &ini, const QString &programFolder)
{
    const QString wzd = QStringLiteral("wzd");
    const auto text = [&](const char *key, const QString &defaultValue = QString()) {
        return ini.readString(wzd, QLatin1String(key), defaultValue);
    };
    const auto flag = [&](const char *key, bool defaultValue) {
        return ini.readBool(wzd, QLatin1String(key), defaultValue);
    };
    const QString defaultIcon = programFolder + QStringLiteral("icones.dll");
    ZipToExeOptions o;
    o.caption = text("stitre");
    o.extractAllFiles = flag("chglst", false);
    o.autoRun = flag("autorun", false);
    o.successMessage = flag("endmsg", false);
    o.showMessage = flag("msgsfx", false);
    // Only the saved value "3" means Yes/No; the default "2" and any other value give OK/Cancel,
    // so from settings exactly one of the two is set.
    o.yesNo = text("iboxmsg", QStringLiteral("2")) == QLatin1String("3");
    o.okCancel = !o.yesNo;
    o.message = text("smsg");
    o.defaultDir = text("spath", QStringLiteral("C:\\"));
    o.runFile = flag("runfile", false);
    o.command = text("scmd"); // as typed, marks included
    o.forceOverwrite = flag("sow", false);
    // Never-overwrite is read only when forcing is off, so sow wins over son.
    if (!o.forceOverwrite && flag("son", false)) {
        o.overwriteMode = OvrNever;
        o.hideOverwriteQuestion = true;
    }

    // Relative names are the program's; a file that is gone gives the
    // program's own icon library, as in the wizard.
    QString icon = text("iconame", defaultIcon);
    // A name without a leading slash is joined to programFolder, for example "pics/a.ico" becomes
    // programFolder + "pics/a.ico".
    if (!icon.startsWith(QLatin1Char('/')))
        icon = programFolder + icon;
    if (!QFileInfo(icon).isFile())
        icon = defaultIcon;
    // The image at the saved icoIndex, 0 when unset, is decoded at 32 pixels.
    o.icon = IconImage::decode(IconExtractor::extract(icon, ini.readInteger(wzd, QStringLiteral("icoIndex"), 0)), 32);
    o.signing = signingFromSettings(ini);
    return o;
}

AuthenticodeSigner::Request ZipToExeOptions::signingFromSettings(const PrivateProfile &ini)
{
    const QString sfx = QStringLiteral("sfx");
    AuthenticodeSigner::Request signing;
    // Each value is trimmed, and empty when absent.
    signing.certificate = ini.readString(sfx, QStringLiteral("sign"), QString()).trimmed();
    signing.passwordFile = ini.readString(sfx, QStringLiteral("signpasswordfile"), QString()).trimmed();
    signing.timestampUrl = ini.readString(sfx, QStringLiteral("timestamp"), QString()).trimmed();
    return signing;
}
