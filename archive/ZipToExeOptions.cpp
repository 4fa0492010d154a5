// The self-extractor options: from the wizard's saved settings, and into
// the engine's SFX properties.

#include "ZipToExeOptions.h"

#include "IconLibrary.h"
#include "PrivateProfile.h"
#include "ZipMessages.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

// The buttons' mark is one character put before the text: QChar(1) for OK/Cancel, QChar(2) for
// Yes/No, and none for OK alone. Yes/No is assigned second, so it wins when both flags are set.
// For example, okCancel with "Go on?" gives "\x01Go on?".
QString ZipToExeOptions::headerMessage(const QString &message, bool okCancel, bool yesNo)
{
    QString mark;
    if (okCancel)
        mark = QString(QChar(1));
    if (yesNo)
        mark = QString(QChar(2));
    return mark + message;
}

// Each option either adds one member to an SFXOpts set or is passed through as it stands. Some are
// inverted: extractAllFiles false asks for files, and successMessage false hides the success box.
// askCommand counts only with runFile. forceOverwrite overrides both overwriteMode and
// hideOverwriteQuestion.
void ZipToExeOptions::applyTo(TZipArchiver &za) const
{
    SFXOpts options;
    if (!extractAllFiles)
        options.insert(SFXAskFiles);
    if (autoRun)
        options.insert(SFXAutoRun);
    if (!successMessage)
        options.insert(SFXNoSuccessMsg);
    if (runFile && askCommand)
        options.insert(SFXAskCmdLine);
    if (forceOverwrite || hideOverwriteQuestion)
        options.insert(SFXHideOverWriteBox);
    if (checkFreeSpace)
        options.insert(SFXCheckSize);
    za.setSFXOptions(options);
    za.setSFXCaption(caption);
    // With no icon, an empty array is passed and the stub keeps its own icon. Otherwise the icon
    // file's bytes go through IconLibrary::groupFromIconFile, together with the engine's
    // DLLDirectory.
    za.setSFXIcon(icon.isEmpty() ? QByteArray() : IconLibrary::groupFromIconFile(icon, za.DLLDirectory()));
    // The message and its button mark are written only when showMessage is set; otherwise the
    // engine gets an empty string.
    za.setSFXMessage(showMessage ? headerMessage(message, okCancel, yesNo) : QString());
    za.setSFXDefaultDir(defaultDir);
    za.setSFXCommandLine(runFile ? command : QString());
    za.setSFXOverWriteMode(forceOverwrite ? OvrAlways : overwriteMode);
    // A copy is used so the method can stay const. The caption becomes the description only when
    // some other detail is given (isEmpty false) and the description itself is blank.
    VersionResource details = version;
    if (!details.isEmpty() && details.fileDescription.isEmpty())
        details.fileDescription = caption;
    za.setSFXVersion(details);
    za.setSFXLicence(licence);
    za.setSFXSigning(signing);
}

// why is written on every failure without a null check, so callers must pass a valid pointer. The
// checks run in order: existence, then regular file, then open, then size.
std::optional<QByteArray> ZipToExeOptions::readRegularFile(const QString &path, qint64 limit, QString *why)
{
    // A device or a pipe named by mistake would be read for ever, or block
    // the open itself: only a regular file is opened, and no more than the
    // limit and one byte is read of it.
    const QFileInfo info(path);
    if (!info.exists()) {
        *why = ZipMessages::filled(ZipMessages::FileMissing);
        return std::nullopt;
    }
    if (!info.isFile()) {
        *why = ZipMessages::filled(ZipMessages::FileNotRegular);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // Reading one byte past the limit shows that a file is too large without reading all of it.
    // With a 4 MiB limit, at most 4194305 bytes are read, and a file of exactly 4194304 bytes
    // passes. The message's number is the limit in whole MiB, 4 here.
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        *why = ZipMessages::filled(ZipMessages::FileLargerThan, {limit / (1024 * 1024)});
        return std::nullopt;
    }
    return bytes;
}

// The reason from readRegularFile is wrapped in ProblemLicenceUnreadable along with the path. Text
// that is not UTF-8, or is only whitespace, is refused. The original bytes are returned, not the
// decoded text.
std::optional<QByteArray> ZipToExeOptions::readLicence(const QString &path, QString *why)
{
    constexpr qint64 kLargestLicence = 4 * 1024 * 1024; // a long licence is some 100 KB
    QString error;
    const std::optional<QByteArray> text = readRegularFile(path, kLargestLicence, &error);
    if (!text) {
        *why = ZipMessages::filled(ZipMessages::ProblemLicenceUnreadable, {path, error});
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(*text);
    if (utf8.hasError()) {
        *why = ZipMessages::filled(ZipMessages::ProblemLicenceNotUtf8, {path});
        return std::nullopt;
    }
    if (decoded.trimmed().isEmpty()) {
        *why = ZipMessages::filled(ZipMessages::ProblemLicenceEmpty, {path});
        return std::nullopt;
    }
    return text;
}

// Every value is read from the "sfx" section and trimmed. The version check assigns problem
// outright. Each later check sets problem only while it is still empty, so the first of those
// failures is the one reported.
void ZipToExeOptions::readDetails(const PrivateProfile &ini, const QString &programFolder, const QString &languageCode)
{
    const QString section = QStringLiteral("sfx");
    const auto text = [&](const char *key) { return ini.readString(section, QLatin1String(key), QString()).trimmed(); };
    version.productName = text("product");
    version.productVersion = text("productversion");
    version.companyName = text("company");
    version.legalCopyright = text("copyright");
    version.fileDescription = text("description");
    version.language = VersionResource::languageId(languageCode);
    if (!version.productVersion.isEmpty() && !VersionResource::numbers(version.productVersion))
        problem = ZipMessages::filled(ZipMessages::ProblemVersionNotNumbers, {version.productVersion});
    // The signature: a certificate, its password file (relative names are
    // the program's, as the licence's) and a time-stamping service.
    const auto file = [&](const char *key, int unreadable) {
        QString path = text(key);
        // Any name not starting with "/" counts as relative. Since programFolder ends in "/",
        // "cert.pfx" becomes programFolder + "cert.pfx".
        if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
            path = programFolder + path;
        // A missing file records a problem but the path is still returned and stored.
        if (!path.isEmpty() && !QFileInfo(path).isFile() && problem.isEmpty())
            problem = ZipMessages::filled(unreadable, {path});
        return path;
    };
    signing.certificate = file("sign", ZipMessages::ProblemCertificateUnreadable);
    // The password file and the time-stamping address are read only when a certificate is named;
    // otherwise both stay empty.
    signing.passwordFile =
        signing.certificate.isEmpty() ? QString() : file("signpasswordfile", ZipMessages::ProblemPasswordFileUnreadable);
    signing.timestampUrl = signing.certificate.isEmpty() ? QString() : text("timestamp");
    QString licenceFile = text("licence");
    if (!licenceFile.isEmpty()) {
        if (!licenceFile.startsWith(QLatin1Char('/')))
            licenceFile = programFolder + licenceFile;
        QString why;
        // When reading fails, licence keeps its previous value.
        if (const std::optional<QByteArray> read = readLicence(licenceFile, &why))
            licence = *read;
        else if (problem.isEmpty())
            problem = why;
    }
}

// Options are read from the "wzd" section, with a default for any key that is missing. The details
// of the "sfx" section are read last, through readDetails.
ZipToExeOptions ZipToExeOptions::fromSettings(const PrivateProfile &ini, const QString &programFolder,
                                              const QString &languageCode)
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
    // Only the value "3" gives Yes/No; any other value, including the default "2", gives
    // OK/Cancel. Settings therefore never yield OK alone.
    o.yesNo = text("iboxmsg", QStringLiteral("2")) == QLatin1String("3");
    o.okCancel = !o.yesNo;
    o.message = text("smsg");
    o.defaultDir = text("spath", QStringLiteral("C:\\"));
    o.runFile = flag("runfile", false);
    o.command = text("scmd"); // as typed, marks included
    o.forceOverwrite = flag("sow", false);
    // "son" counts only when "sow" is off. It keeps existing files and hides the question.
    if (!o.forceOverwrite && flag("son", false)) {
        o.overwriteMode = OvrNever;
        o.hideOverwriteQuestion = true;
    }

    // Relative names are the program's; a file that is gone gives the
    // program's own icon library, as in the wizard.
    QString icon = text("iconame", defaultIcon);
    // The same rules as for the other files: a relative name is joined to programFolder, and a
    // file that is missing falls back to icones.dll.
    if (!icon.startsWith(QLatin1Char('/')))
        icon = programFolder + icon;
    if (!QFileInfo(icon).isFile())
        icon = defaultIcon;
    o.icon = IconLibrary::iconOfFile(icon, ini.readInteger(wzd, QStringLiteral("icoIndex"), 0), programFolder);
    // The icon is cleared only when the library loads and cannot show the icon. If loading fails,
    // the icon is kept.
    if (IconLibrary::load(programFolder) && !IconLibrary::hasPicture(o.icon, programFolder))
        o.icon.clear(); // as the wizard, which shows only an icon it can read
    o.readDetails(ini, programFolder, languageCode);
    return o;
}
