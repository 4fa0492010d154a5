// mantole-cli to-exe, to-zip and info: the options read from the command
// line, the conversion run, its outcome told on the terminal.

#include "SfxCommand.h"

#include "AuthenticodeSignature.h"
#include "CliFiles.h"
#include "CommandArguments.h"
#include "ControlCharacters.h"
#include "FilePaths.h"
#include "IconExtractor.h"
#include "IconLibrary.h"
#include "Interruption.h"
#include "JsonText.h"
#include "LanguageFilePath.h"
#include "LocaleLanguage.h"
#include "PeImage.h"
#include "PeResourceTree.h"
#include "VersionResource.h"
#include "SfxConversion.h"
#include "TerminalHost.h"
#include "ZipArchiver.h"
#include "ZipToExeOptions.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// Passes the command and reason to CliFiles::fail and returns its result, which callers return as
// the exit code.
int fail(const char *command, const QString &what)
{
    return CliFiles::fail(command, what);
}

// Stopped by a signal: the temporary output goes with the work folder, the
// files the user named are as they were.
int stopped(const char *command)
{
    // The exit code comes from Interruption; the value fail returns is dropped here.
    fail(command, QStringLiteral("stopped by signal %1; no file was changed").arg(Interruption::signal()));
    return Interruption::exitCode();
}

// An entry name as list shows it: "/" between folders, control characters
// escaped.
QString shownName(QString fileName)
{
    fileName.replace('\\', '/');
    return QString::fromStdString(zipformat::escapeControls(fileName.toStdString()));
}

// The archive's entries the stub cannot extract, one line each, or empty.
// An archive that cannot be listed says nothing here: the conversion reports
// it in its own words.
QString stubRefusals(const QString &archive)
{
    // A separate archiver is opened just for this check, so the archiver that performs the
    // conversion is not touched by it.
    TZipArchiver probe;
    probe.setZipFileName(archive);
    QString lines;
    for (const TZipArchiver::StubRefusal &r : probe.EntriesTheStubCannotExtract())
        lines += QStringLiteral("\n  %1: %2").arg(shownName(r.FileName), r.Reason);
    return lines;
}

QStringList entryNames(const TZipArchiver &za)
{
    QStringList names;
    // For an archive that was not opened the name is empty, and so is the list.
    if (za.ZipFileName().isEmpty())
        return names;
    names.reserve(za.Count());
    for (const ZipDirEntry &e : za.Entries())
        names.append(e.FileName());
    return names;
}

// The conversion, its outcome told on the terminal; the exit code.
int convert(TZipArchiver &za, TerminalHost &host, const char *command, SfxConversion::Request request)
{
    // The conversion asks this whether to stop, and then ends with Outcome::Stopped.
    request.stopRequested = [] { return Interruption::requested(); };
    // The host follows za's progress during run; endProgress closes that display before any
    // failure text is written.
    host.watch(&za);
    const SfxConversion::Result r = SfxConversion(za).run(request);
    host.endProgress();
    // This is checked before succeeded(), so an interrupted run exits with the interruption's code
    // and the stop message rather than a generic failure.
    if (r.outcome == SfxConversion::Outcome::Stopped)
        return stopped(command);
    if (r.succeeded())
        return 0;
    // What the engine found it has said on the terminal as it ran.
    return fail(command, SfxConversion::failureText(r, request, QStringList(), r.reason));
}

// The icon, every image of it, as an icon file: an .ico file as it is, the
// icon group at INDEX of an .exe or .dll, or any picture Qt reads (PNG).
std::optional<QByteArray> loadIcon(const QString &argument, QString *error)
{
    QString path = argument;
    int index = 0;
    // Only the last colon, and only past the first character, can split off an index, and only
    // when what follows parses as an integer. So tools.dll:3 is the file tools.dll and index 3.
    // C:\icons\app.ico keeps its whole text as the path, because \icons\app.ico is not a number.
    const int colon = argument.lastIndexOf(':');
    if (colon > 0) {
        bool ok = false;
        const int parsed = argument.mid(colon + 1).toInt(&ok);
        if (ok) {
            path = argument.left(colon);
            index = parsed;
        }
    }
    // Where a program can hold its icons; icon files are far smaller.
    constexpr qint64 kLargestIconSource = 64 * 1024 * 1024;
    QString why;
    // The file is read whole, capped at 64 MiB, with the reason for a failure put in why.
    const std::optional<QByteArray> read = ZipToExeOptions::readRegularFile(path, kLargestIconSource, &why);
    if (!read) {
        *error = QStringLiteral("cannot read the icon file %1: %2").arg(path, why);
        return std::nullopt;
    }
    const QByteArray &bytes = *read;
    // The library is loaded before any of its calls below; a failure here ends the icon option.
    if (!IconLibrary::load()) {
        *error = QStringLiteral("cannot load the icon library: ") + IconLibrary::why();
        return std::nullopt;
    }
    // Three kinds are told apart, in order. A PE program or library gives its icon group at index.
    // Bytes that are neither PE nor an icon file are taken as a picture. Anything else stays as
    // the .ico bytes.
    QByteArray icon = bytes; // an .ico file
    if (const std::optional<PeImage> pe = PeImage::parse(bytes)) {
        icon = pe->iconFile(index);
        // An empty group from the program is reported as no icon at that index.
        if (icon.isEmpty()) {
            *error = QStringLiteral("%1 has no icon at index %2").arg(path).arg(index);
            return std::nullopt;
        }
    } else if (!IconExtractor::isIconFile(bytes)) {
        QByteArray group = IconLibrary::groupFromPicture(bytes);
        if (group.isEmpty()) {
            *error = QStringLiteral("%1 is no icon, program or picture that can be read").arg(path);
            return std::nullopt;
        }
        // A group made from a picture is returned without the hasPicture check below, which
        // applies to .ico files and program icon groups.
        return group;
    }
    if (!IconLibrary::hasPicture(icon)) {
        *error = QStringLiteral("%1 holds no icon picture that can be read").arg(path);
        return std::nullopt;
    }
    return icon;
}


QString overwriteName(OvrOpts mode)
{
    switch (mode) {
    // Any mode other than always and never, including values outside the enum, prints as
    // OvrConfirm.
    case OvrAlways: return QStringLiteral("OvrAlways");
    case OvrNever: return QStringLiteral("OvrNever");
    default: return QStringLiteral("OvrConfirm");
    }
}

QStringList optionNames(SFXOpts options)
{
    // Name i belongs to enum value i, because the loop casts the index to SFXOptsEnum; this order
    // must follow the enum's.
    static const char *const kNames[] = {"SFXAskCmdLine", "SFXAskFiles", "SFXAutoRun",
                                         "SFXHideOverWriteBox", "SFXCheckSize", "SFXNoSuccessMsg"};
    QStringList names;
    // Only the first six enum values are looked at, and names come out in enum order.
    for (int i = 0; i < 6; ++i)
        if (options.contains(static_cast<SFXOptsEnum>(i)))
            names.append(QLatin1String(kNames[i]));
    return names;
}

// What the executable's resources say besides its options: its version
// details, the sides of its icon's images, whether it shows a licence.
struct ResourceDetails {
    // Key and value pairs as the version resource lists them.
    QList<QPair<QString, QString>> version;
    // The width of each image in the icon, with 256 for an image whose stored width is 0.
    QList<int> iconSides;
    // True when the program holds a raw-data resource named LICENCE.
    bool licence = false;
};

// The program's headers, from the start of the open executable.
std::optional<PeImage> programHeaders(QFile &file)
{
    // Only the first 4096 bytes are handed to the parser; a failed seek gives nullopt, as does a
    // header that does not parse.
    return file.seek(0) ? PeImage::parse(file.read(4096)) : std::nullopt;
}

ResourceDetails resourceDetails(QFile &file, const PeImage &headers)
{
    ResourceDetails details;
    // The program is in front of the archive; its headers say how long it is.
    qint64 imageEnd = 0;
    // The end of the program is the largest section end in the file. Sections at 0x400 with 0x1000
    // bytes and at 0x1400 with 0x200 bytes give 0x1600.
    for (const PeImage::Section &s : headers.sections())
        imageEnd = std::max<qint64>(imageEnd, qint64(s.rawPointer) + s.rawSize);
    // The read is capped at 64 MiB, whatever the section table claims.
    constexpr qint64 kLargestProgram = 64 * 1024 * 1024;
    file.seek(0);
    const std::optional<PeImage> pe = PeImage::parse(file.read(std::min(imageEnd, kLargestProgram)));
    PeResourceFault why = PeResourceFault::None;
    // The resource tree is read from this fuller image. The fault code is not used, and any
    // failure leaves all details empty.
    const std::optional<PeResourceTree> tree = pe ? PeResourceTree::read(*pe, &why) : std::nullopt;
    if (!tree)
        return details;
    using Key = PeResourceTree::Key;
    for (const PeResourceTree::Resource &r : tree->resources()) {
        // Only the first version resource that parses is kept. value_or leaves the list empty when
        // parsing fails, so a later version resource is still tried.
        if (r.type == Key::number(PeResourceTree::kVersion) && details.version.isEmpty())
            details.version = VersionResource::strings(r.data).value_or(details.version);
        // A licence is recognised by its place alone: a raw-data resource named LICENCE, whatever
        // it holds.
        if (r.type == Key::number(PeResourceTree::kRawData) && r.name == Key::named(QStringLiteral("LICENCE")))
            details.licence = true;
    }
    // The first icon group, as an icon file: a 6-byte header whose byte 4 is the image count's low
    // byte, then one 16-byte entry per image whose first byte is the width.
    const QByteArray icon = pe->iconFile(0);
    // The loop stops at that count or where the bytes run out; entries with widths 32 and 0 give
    // 32 and 256.
    for (qsizetype at = 6; at + 16 <= icon.size() && details.iconSides.size() < icon[4]; at += 16)
        details.iconSides.append(icon[at] ? uchar(icon[at]) : 256);
    return details;
}

QString detailsJson(const ResourceDetails &d)
{
    QStringList version;
    for (const auto &[key, value] : d.version)
        version.append(QStringLiteral("\"%1\": %2").arg(key, jsonText(value)));
    QStringList sides;
    for (const int side : d.iconSides)
        sides.append(QString::number(side));
    // Each part starts with ",\n" so it continues the object printOptions opened. With no details
    // it yields an empty Version object, an empty IconSizes list and Licence false.
    return QStringLiteral(",\n  \"Version\": {%1},\n  \"IconSizes\": [%2],\n  \"Licence\": %3")
        .arg(version.join(QStringLiteral(", ")), sides.join(QStringLiteral(", ")),
             d.licence ? QStringLiteral("true") : QStringLiteral("false"));
}

QString detailsText(const ResourceDetails &d)
{
    QString out;
    for (const auto &[key, value] : d.version)
        out += QStringLiteral("%1 %2\n").arg(key + QLatin1Char(':'), -16).arg(value);
    QStringList sides;
    for (const int side : d.iconSides)
        sides.append(QString::number(side));
    // The icon-size and licence lines appear only when there is something to show.
    if (!sides.isEmpty())
        out += QStringLiteral("Icon sizes:     %1\n").arg(sides.join(QLatin1Char(' ')));
    if (d.licence)
        out += QStringLiteral("Licence:        shown before extracting\n");
    return out;
}

// Whether the executable carries an Authenticode signature, and whose, as
// the signature states it (not verified: osslsigncode verify does that).
struct SignatureDetails {
    bool isSigned = false;
    std::optional<QString> signer; // nullopt: it cannot be read
};

SignatureDetails signatureDetails(QFile &file, const PeImage &headers)
{
    constexpr quint32 kLargestTable = AuthenticodeSignature::kLargestTableRead;
    SignatureDetails details;
    const PeImage::DataEntry table = headers.certificateTable();
    // The certificate table entry holds a file offset, not an address in memory, which is why the
    // file is seeked to it directly. A size of 0 means unsigned.
    if (table.size == 0 || !file.seek(table.rva))
        return details;
    // At most kLargestTableRead bytes are read, however large the table says it is.
    const QByteArray bytes = file.read(std::min(table.size, kLargestTable));
    details.isSigned = AuthenticodeSignature::tableHoldsSignature(table.rva, table.size, file.size(), bytes);
    // The signer is read only when the whole table was read; a larger table counts as signed, with
    // an unreadable signer.
    if (details.isSigned && table.size <= kLargestTable)
        details.signer = AuthenticodeSignature::signerName(bytes);
    return details;
}

QString signatureJson(const SignatureDetails &s)
{
    if (!s.isSigned)
        return QStringLiteral(",\n  \"Signed\": false");
    // Signer is JSON null when the signature could not be read.
    return QStringLiteral(",\n  \"Signed\": true,\n  \"Signer\": %1").arg(s.signer ? jsonText(*s.signer) : QStringLiteral("null"));
}

QString signatureText(const SignatureDetails &s)
{
    if (!s.isSigned)
        return QString();
    return QStringLiteral("Signed by:      %1\n").arg(s.signer.value_or(QStringLiteral("(the signer cannot be read)")));
}

void printOptions(const TZipArchiver &za, bool json, const ResourceDetails &details = {},
                  const SignatureDetails &signature = {})
{
    QString out;
    // Both forms show the same fields. The JSON one names them after the archiver's accessors and
    // adds the resource and signature parts, each of which begins with its own ",\n".
    if (json) {
        QStringList names;
        for (const QString &n : optionNames(za.SFXOptions()))
            names.append(jsonText(n));
        // The multi-argument arg fills all placeholders in one pass, so a % sequence inside a
        // caption or message is not replaced again; the same holds in the text form.
        out = QStringLiteral("{\n  \"SFXCaption\": %1,\n  \"SFXDefaultDir\": %2,\n  \"SFXCommandLine\": %3,\n"
                             "  \"SFXMessage\": %4,\n  \"SFXOptions\": [%5],\n  \"SFXOverWriteMode\": %6%7%8\n}\n")
                  .arg(jsonText(za.SFXCaption()), jsonText(za.SFXDefaultDir()), jsonText(za.SFXCommandLine()),
                       jsonText(za.SFXMessage()), names.join(QStringLiteral(", ")),
                       jsonText(overwriteName(za.SFXOverWriteMode())), detailsJson(details), signatureJson(signature));
    } else {
        QString message = za.SFXMessage();
        QString buttons;
        // A first character of 1 or 2 selects OK/Cancel or Yes/No buttons. It is removed from the
        // shown message and named after it, so \x01Go on? shows as Go on? (OK/Cancel).
        if (message.startsWith(QChar(1)) || message.startsWith(QChar(2))) {
            buttons = message.startsWith(QChar(1)) ? QStringLiteral(" (OK/Cancel)") : QStringLiteral(" (Yes/No)");
            message.remove(0, 1);
        }
        // The resource and signature lines are appended outside arg, so they add nothing when the
        // defaults are passed, as to-zip does.
        out = QStringLiteral("Title:          %1\nFolder:         %2\nCommand:        %3\nMessage:        %4%5\n"
                             "Options:        %6\nOverwrite mode: %7\n")
                  .arg(za.SFXCaption(), za.SFXDefaultDir(), za.SFXCommandLine(), message, buttons,
                       optionNames(za.SFXOptions()).join(QStringLiteral(" ")), overwriteName(za.SFXOverWriteMode()))
            + detailsText(details) + signatureText(signature);
    }
    std::fputs(out.toUtf8().constData(), stdout);
}

// Reads "--name value" pairs and flags; unknown options are errors.

// The file converted and the file made: --output, else the source's name
// with the extension given; both resolved as CliFiles takes them.
struct ConversionFiles {
    // The readable file named on the command line.
    QString source;
    // Where the result is written, as CliFiles::fileToWrite accepted it.
    QString output;
};

std::optional<ConversionFiles> conversionFiles(const char *command, const CommandArguments &a, const QString &extension)
{
    // On nullopt the callers exit with 1 and print no message of their own.
    const std::optional<QString> source = CliFiles::readableFile(command, a.file());
    if (!source)
        return std::nullopt;
    // --output wins when given; otherwise the source's path with the new extension is used. Only
    // then is it checked as a file to write.
    const std::optional<QString> output = CliFiles::fileToWrite(
        command, a.has(QStringLiteral("--output")) ? a.value(QStringLiteral("--output"))
                                                   : FilePaths::withExtension(*source, extension));
    if (!output)
        return std::nullopt;
    return ConversionFiles{*source, *output};
}

// The version details and the licence asked for; the version's language is
// the one the messages speak.
bool readDetails(const CommandArguments &a, ZipToExeOptions &o, QString *error)
{
    o.version.productName = a.value(QStringLiteral("--product"));
    o.version.productVersion = a.value(QStringLiteral("--product-version"));
    o.version.companyName = a.value(QStringLiteral("--company"));
    o.version.legalCopyright = a.value(QStringLiteral("--copyright"));
    o.version.fileDescription = a.value(QStringLiteral("--description"));
    // The version resource's language follows the language of the command-line messages.
    o.version.language = VersionResource::languageId(LanguageCode(CommandLineLanguageName()));
    // Checked only when given, against the form the error message states.
    if (!o.version.productVersion.isEmpty() && !VersionResource::numbers(o.version.productVersion)) {
        *error = QStringLiteral("--product-version takes up to four numbers from 0 to 65535 separated by dots, as 1.2.3");
        return false;
    }
    // The licence file is read only when asked for; readLicence puts its own reason in error.
    if (a.has(QStringLiteral("--licence"))) {
        const std::optional<QByteArray> licence = ZipToExeOptions::readLicence(a.value(QStringLiteral("--licence")), error);
        if (!licence)
            return false;
        o.licence = *licence;
    }
    return true;
}

// The self-extractor options asked for but the icon, over the engine's
// defaults: the
// title and the folder stay the engine's unless given, the free-space check
// is on unless refused (as in the engine and the wizard), the other options
// are off unless asked for.
std::optional<ZipToExeOptions> toExeOptions(const TZipArchiver &za, const CommandArguments &a, QString *error)
{
    ZipToExeOptions o;
    // za is a fresh archiver, so these fallbacks are the engine's default title and folder.
    o.caption = a.has(QStringLiteral("--title")) ? a.value(QStringLiteral("--title")) : za.SFXCaption();
    o.defaultDir = a.has(QStringLiteral("--folder")) ? a.value(QStringLiteral("--folder")) : za.SFXDefaultDir();
    // Set after --folder, so --temp-folder wins when both are given.
    if (a.has(QStringLiteral("--temp-folder")))
        o.defaultDir = QStringLiteral("><");
    o.showMessage = true; // an empty message shows nothing
    o.message = a.value(QStringLiteral("--message"));
    const QString buttons = a.value(QStringLiteral("--buttons"));
    // Without --buttons both flags stay false; any value other than the two names is an error.
    o.okCancel = buttons == QLatin1String("okcancel");
    o.yesNo = buttons == QLatin1String("yesno");
    if (!buttons.isEmpty() && !o.okCancel && !o.yesNo) {
        *error = QStringLiteral("--buttons takes okcancel or yesno");
        return std::nullopt;
    }
    // Running a file is turned on by --command or by --ask-command.
    o.runFile = a.has(QStringLiteral("--command")) || a.has(QStringLiteral("--ask-command"));
    o.command = a.value(QStringLiteral("--command"));
    o.askCommand = a.has(QStringLiteral("--ask-command"));
    const QString overwrite = a.value(QStringLiteral("--overwrite"));
    // No --overwrite means ask, as does ask itself; anything other than always or never is an
    // error.
    if (overwrite == QLatin1String("always"))
        o.overwriteMode = OvrAlways;
    else if (overwrite == QLatin1String("never"))
        o.overwriteMode = OvrNever;
    else if (overwrite.isEmpty() || overwrite == QLatin1String("ask"))
        o.overwriteMode = OvrConfirm;
    else {
        *error = QStringLiteral("--overwrite takes ask, always or never");
        return std::nullopt;
    }
    o.hideOverwriteQuestion = a.has(QStringLiteral("--hide-overwrite"));
    // Giving both is an error; giving neither leaves the check on.
    if (a.has(QStringLiteral("--check-size")) && a.has(QStringLiteral("--no-check-size"))) {
        *error = QStringLiteral("--check-size and --no-check-size contradict each other");
        return std::nullopt;
    }
    o.checkFreeSpace = !a.has(QStringLiteral("--no-check-size"));
    // --pick-files turns extractAllFiles off; --autorun and --no-success are plain switches.
    o.extractAllFiles = !a.has(QStringLiteral("--pick-files"));
    o.autoRun = a.has(QStringLiteral("--autorun"));
    o.successMessage = !a.has(QStringLiteral("--no-success"));
    return o;
}

// The signing asked for (none without --sign), its files readable; nullopt
// after saying what is wrong.
std::optional<AuthenticodeSigner::Request> signingRequest(const CommandArguments &a)
{
    AuthenticodeSigner::Request signing;
    // Without --sign, the two options that go only with it are refused, and an empty request,
    // meaning no signing, is returned.
    if (!a.has(QStringLiteral("--sign"))) {
        for (const char *option : {"--sign-password-file", "--timestamp"})
            if (a.has(QLatin1String(option))) {
                // fail prints the reason; its exit code is dropped, and runToExe returns 1 on
                // nullopt.
                fail("to-exe", QStringLiteral("%1 goes with --sign").arg(QLatin1String(option)));
                return std::nullopt;
            }
        return signing;
    }
    // The certificate and the password file are checked for readability here, before any
    // conversion starts.
    const std::optional<QString> certificate = CliFiles::readableFile("to-exe --sign", a.value(QStringLiteral("--sign")));
    if (!certificate)
        return std::nullopt;
    signing.certificate = *certificate;
    if (a.has(QStringLiteral("--sign-password-file"))) {
        const std::optional<QString> passwordFile =
            CliFiles::readableFile("to-exe --sign-password-file", a.value(QStringLiteral("--sign-password-file")));
        if (!passwordFile)
            return std::nullopt;
        signing.passwordFile = *passwordFile;
    }
    signing.timestampUrl = a.value(QStringLiteral("--timestamp"));
    return signing;
}

} // namespace

const char *SfxCommand::usage()
{
    return "  mantole-cli to-exe ARCHIVE.zip [options]\n"
           "      Writes a self-extracting executable. The archive is kept unless --replace.\n"
           "      --title TEXT, --folder DIR | --temp-folder, --message TEXT [--buttons okcancel|yesno],\n"
           "      --command CMD [--ask-command], --overwrite ask|always|never [--hide-overwrite],\n"
           "      --no-success, --autorun, --pick-files, --check-size | --no-check-size (on by default),\n"
           "      --icon FILE[:INDEX] (.ico, .exe/.dll icon group, or PNG), --stub FILE,\n"
           "      --product NAME, --product-version X.Y.Z, --company NAME, --copyright TEXT,\n"
           "      --description TEXT (the title unless given), --licence FILE (UTF-8 text shown first),\n"
           "      --output FILE.exe, --replace,\n"
           "      --force (writes it even with entries the executable cannot extract),\n"
           "      --sign CERT.pfx [--sign-password-file FILE] [--timestamp URL]\n"
           "        (signs it with Authenticode through osslsigncode before it takes its name;\n"
           "        the password is the file's first line)\n"
           "  mantole-cli to-zip FILE.exe [--keep] [--output FILE.zip]\n"
           "      Writes the archive inside a self-extracting executable and prints its options.\n"
           "      The executable is erased unless --keep.\n"
           "  mantole-cli info FILE.exe [--json]\n"
           "      Prints the options of a self-extracting executable.\n";
}

int SfxCommand::runToExe(const QStringList &args)
{
    // The first list names the options that take a value, the second the flags.
    CommandArguments a(args,
                      {"--title", "--folder", "--message", "--buttons", "--command", "--overwrite", "--icon",
                       "--stub", "--output", "--product", "--product-version", "--company", "--copyright",
                       "--description", "--licence", "--sign", "--sign-password-file", "--timestamp"},
                      {"--temp-folder", "--ask-command", "--hide-overwrite", "--no-success", "--autorun",
                       "--pick-files", "--check-size", "--no-check-size", "--replace", "--force"});
    // After this, error() covers both the options and the file argument.
    a.expectingOneFile();
    if (!a.error().isEmpty())
        return fail("to-exe", a.error());
    const std::optional<ConversionFiles> files = conversionFiles("to-exe", a, QStringLiteral(".exe"));
    if (!files)
        return 1;
    const QString &archive = files->source;
    const QString &output = files->output;

    // An entry the stub cannot extract fails on the user's machine, long
    // after this run: said now, and written only when asked for.
    if (!a.has(QStringLiteral("--force")))
        if (const QString refused = stubRefusals(archive); !refused.isEmpty())
            return fail("to-exe", QStringLiteral("the executable could not extract these entries of %1 "
                                                 "(it takes stored and deflated entries, with or without "
                                                 "the traditional ZIP password or WinZip AES encryption); "
                                                 "--force writes it anyway:%2")
                                      .arg(archive, refused));

    TerminalHost host;
    // Constructed after the probe; toExeOptions reads its default title and folder before any
    // option is applied to it.
    TZipArchiver za(&host);
    QString error;
    std::optional<ZipToExeOptions> options = toExeOptions(za, a, &error);
    // Option errors are reported before the version and licence are read; both fill the same error
    // text.
    if (!options || !readDetails(a, *options, &error))
        return fail("to-exe", error);
    if (a.has(QStringLiteral("--stub"))) {
        // A stub named but missing must not give way to the default one.
        const std::optional<QString> stub = CliFiles::readableFile("to-exe --stub", a.value(QStringLiteral("--stub")));
        if (!stub)
            return 1;
        // Stored as an absolute path, resolved now against the current folder.
        za.setSFXPath(QFileInfo(*stub).absoluteFilePath());
    }
    if (a.has(QStringLiteral("--icon"))) {
        const std::optional<QByteArray> icon = loadIcon(a.value(QStringLiteral("--icon")), &error);
        if (!icon)
            return fail("to-exe", error);
        options->icon = *icon;
    }
    // A nullopt signing request was already reported by signingRequest, hence the bare exit code
    // 1.
    if (const std::optional<AuthenticodeSigner::Request> signing = signingRequest(a); signing)
        options->signing = *signing;
    else
        return 1;
    // applyTo runs once every option, icon and signing included, is in place.
    options->applyTo(za);
    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ZipToExe;
    request.source = archive;
    request.output = output;
    // to-exe keeps the archive by default, the reverse of to-zip, which erases the executable
    // unless --keep is given.
    request.keepSource = !a.has(QStringLiteral("--replace"));
    const int code = convert(za, host, "to-exe", request);
    // On success, the path of the executable written is the one line printed on stdout.
    if (code == 0)
        std::printf("%s\n", qPrintable(output));
    return code;
}

int SfxCommand::runToZip(const QStringList &args)
{
    CommandArguments a(args, {"--output"}, {"--keep"});
    a.expectingOneFile();
    if (!a.error().isEmpty())
        return fail("to-zip", a.error());
    const std::optional<ConversionFiles> files = conversionFiles("to-zip", a, QStringLiteral(".zip"));
    if (!files)
        return 1;
    const QString &exe = files->source;
    const QString &output = files->output;

    TerminalHost host;
    TZipArchiver za(&host);
    bool hasHeader = false;
    QStringList names;
    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ExeToZip;
    request.source = exe;
    request.output = output;
    request.keepSource = a.has(QStringLiteral("--keep"));
    // Records whether za found an options header, and the entry names za lists at that point, for
    // check to compare against.
    request.beforeStep = [&] {
        hasHeader = za.ReadSFXOptions();
        names = entryNames(za);
    };
    // The executable goes only when the archive written holds what it held.
    request.check = [&]() -> QString {
        // An empty string lets the conversion go on, and any text becomes its failure reason.
        // QStringList equality is order-sensitive, so the same names in another order also fail.
        const QStringList written = entryNames(za);
        if (written == names)
            return QString();
        // With 3 entries on each side but different names, the text says the archive lists 3
        // entries where the executable lists 3, under other names.
        return QStringLiteral("the archive written lists %1 entries where the executable lists %2%3; "
                              "the executable is kept")
            .arg(written.size())
            .arg(names.size())
            .arg(written.size() == names.size() ? QStringLiteral(", under other names") : QString());
    };
    const int code = convert(za, host, "to-zip", request);
    if (code != 0)
        return code;
    std::printf("%s\n", qPrintable(output));
    // The options are printed in text form, without resource or signature details.
    if (hasHeader)
        printOptions(za, false);
    else
        std::printf("No self-extracting options header in %s\n", qPrintable(exe));
    return 0;
}

int SfxCommand::runInfo(const QStringList &args)
{
    CommandArguments a(args, {}, {"--json"});
    a.expectingOneFile();
    if (!a.error().isEmpty())
        return fail("info", a.error());
    const std::optional<QString> exe = CliFiles::readableFile("info", a.file());
    if (!exe)
        return 1;
    TerminalHost host;
    TZipArchiver za(&host);
    za.setZipFileName(*exe);
    // An empty name after setZipFileName means the file could not be opened as an archive.
    if (za.ZipFileName().isEmpty())
        return fail("info", QStringLiteral("not a readable archive: ") + a.file());
    if (!za.ReadSFXOptions())
        return fail("info", QStringLiteral("no self-extracting options header in ") + a.file());
    ResourceDetails resources;
    SignatureDetails signature;
    QFile file(*exe);
    // Resource and signature details are extras. When the file cannot be opened or its headers do
    // not parse, the defaults print (no version, no icon sizes, unsigned) and the exit code stays
    // 0.
    if (file.open(QIODevice::ReadOnly))
        if (const std::optional<PeImage> headers = programHeaders(file)) {
            // Both reads reuse the one open file and the headers parsed from its start.
            resources = resourceDetails(file, *headers);
            signature = signatureDetails(file, *headers);
        }
    printOptions(za, a.has(QStringLiteral("--json")), resources, signature);
    return 0;
}
