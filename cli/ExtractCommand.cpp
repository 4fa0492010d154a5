/*
 * Runs the extract, test, add and delete commands of mantole-cli. Each command parses its
 * arguments with CommandArguments, checks the archive path through CliFiles, configures a
 * TZipArchiver and runs one engine operation. watch connects the engine's progress and error
 * reports to a shared Outcome, and the exit status is built from it. Exit code 2 means unusable
 * arguments, 1 means failure, and an interrupted run uses Interruption's exit code.
 */
#include "ExtractCommand.h"

#include "CliFiles.h"
#include "CommandArguments.h"
#include "Interruption.h"
#include "PendingFile.h"
#include "SystemBytes.h"
#include "TerminalHost.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace {

// errors counts messages with a nonzero code; total is the size announced by ptTotalSize; done
// sums the sizes of ptUpdate reports.
struct Outcome {
    int errors = 0;
    int64_t total = 0;
    int64_t done = 0;
};

// Connects the library's reports to the terminal.
void watch(TZipArchiver &za, TerminalHost &host, Outcome &outcome)
{
    host.watch(&za);
    // The callbacks keep references to host and outcome, so both must outlive the engine's
    // operation.
    za.setOnProgress([&](TZipArchiver *, ProgressType type, const QString &, int64_t size) {
        if (type == ptTotalSize)
            outcome.total = size;
        if (type == ptUpdate) {
            outcome.done += size;
            host.copyProgress(outcome.done, outcome.total);
        }
    });
    // A message with code 0 is not an error and is not printed. The progress display is ended
    // before each error is written.
    za.setOnMessage([&](TZipArchiver *, int code, const QString &text) {
        if (code != 0) {
            ++outcome.errors;
            host.endProgress();
            // The libraries' messages: paths with "/" already, and a "\" that is
            // part of a name or of an escaped control character.
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        }
    });
}

// The password of --password, else of --password-file (the file's first
// line, whole), else of MANTOLE_PASSWORD: the last two keep it out of the
// process list. Each keeps its bytes, UTF-8 or not (SystemBytes.h): an
// archive made on Windows may hold a password in its code page. nullopt,
// after saying why, when the file cannot be read.
class PasswordSource {
public:
    // The password options every command that reads or adds takes.
    static QStringList options() { return {QStringLiteral("--password"), QStringLiteral("--password-file")}; }
    PasswordSource(const CommandArguments &a, const char *command)
        : m_given(a.value(QStringLiteral("--password")))
        , m_file(a.value(QStringLiteral("--password-file")))
        , m_command(command)
    {
    }
    // Precedence is --password, then --password-file, then the environment. isNull tells an option
    // given empty, as in --password "", from an option that is absent.
    std::optional<QString> password() const
    {
        if (!m_given.isNull())
            return m_given;
        if (!m_file.isNull()) {
            const std::optional<QString> path = CliFiles::readableFile(m_command, m_file);
            if (!path)
                return std::nullopt;
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly)) {
                CliFiles::fail(m_command, QStringLiteral("cannot read %1: %2").arg(m_file, file.errorString()));
                return std::nullopt;
            }
            QByteArray line = file.readAll();
            const qsizetype end = line.indexOf('\n');
            // Only the first line is used, without its CR LF or LF. "secret\r\nnext" gives
            // "secret", and a file starting with "\n" gives an empty password.
            if (end >= 0)
                line.truncate(end > 0 && line[end - 1] == '\r' ? end - 1 : end);
            return SystemBytes::toText(line);
        }
        return SystemBytes::toText(qgetenv("MANTOLE_PASSWORD"));
    }

private:
    QString m_given;
    QString m_file;
    const char *m_command = "";
};

// Reports the signal that stopped the command and returns Interruption's exit code for it.
int stopped(const char *command)
{
    CliFiles::fail(command, QStringLiteral("stopped by signal %1").arg(Interruption::signal()));
    return Interruption::exitCode();
}

// Shared by extract and test. Test takes neither --to nor --overwrite, so either one is rejected
// as unexpected. The archive is checked before the password is read, and the password before the
// archive is opened.
int run(const QStringList &args, bool test)
{
    const char *command = test ? "test" : "extract";
    QStringList withValue = PasswordSource::options();
    if (!test)
        withValue << QStringLiteral("--to");
    const CommandArguments a(args, withValue, test ? QStringList() : QStringList{QStringLiteral("--overwrite")});
    if (!a.error().isEmpty()) {
        std::fprintf(stderr, "mantole-cli %s: %s\n", command, qPrintable(a.error()));
        return 2;
    }
    if (a.plain().isEmpty()) {
        std::fprintf(stderr, "mantole-cli %s: no archive given\n", command);
        return 2;
    }
    const QString archive = a.plain().first();
    const QStringList names = a.plain().mid(1);
    const QString folder = a.value(QStringLiteral("--to"));
    const bool overwrite = a.has(QStringLiteral("--overwrite"));
    const PasswordSource passwordSource(a, command);

    const std::optional<QString> path = CliFiles::readableFile(command, archive);
    if (!path)
        return 1;
    const std::optional<QString> password = passwordSource.password();
    if (!password)
        return 1;
    TerminalHost host;
    TZipArchiver za(&host);
    za.setZipFileName(*path);
    if (za.ZipFileName().isEmpty())
        return 1;
    // The entry count is taken before extracting, so test can compare it with the number
    // processed.
    const int entries = za.Count();
    if (!folder.isEmpty()) {
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "mantole-cli %s: cannot create %s\n", command, qPrintable(folder));
            return 1;
        }
        // The folder is created first, then passed as an absolute path. Extraction without --to
        // uses the current folder, and test sets no base folder.
        za.setExtrBaseDir(QFileInfo(folder).absoluteFilePath());
    } else if (!test) {
        za.setExtrBaseDir(QDir::currentPath());
    }
    if (!test)
        PendingFile::removeStaleTemporaries(za.ExtrBaseDir());
    za.setPassword(*password);
    za.setExtrOptions(test ? ExtrOpts{ExtrTest} : ExtrOpts{ExtrDirNames});
    if (overwrite)
        za.setExtrOptions(za.ExtrOptions().with(ExtrOverWrite));
    // With no names, the pattern "*.*" selects every entry.
    za.setFSpecArgs(names.isEmpty() ? QStringList{QStringLiteral("*.*")} : names);
    Outcome outcome;
    watch(za, host, outcome);
    za.ExtractEntries();
    host.endProgress();
    if (Interruption::requested())
        return stopped(command);
    if (test) {
        std::printf("%d of %d entries sound\n", za.ProcessedCount(), entries);
        // Test succeeds only when there were no errors and every entry counted at the start was
        // processed.
        return outcome.errors == 0 && za.ProcessedCount() == entries ? 0 : 1;
    }
    std::printf("%d entries extracted\n", za.ProcessedCount());
    // Extract succeeds when there were no errors and at least one entry was extracted; an empty
    // selection returns 1.
    return outcome.errors == 0 && za.ProcessedCount() > 0 ? 0 : 1;
}

} // namespace

const char *ExtractCommand::usage()
{
    return "  mantole-cli extract ARCHIVE [--to DIR] [--overwrite] [PASSWORD] [NAME...]\n"
           "      Extracts the entries (all, or those matching NAME patterns) keeping their folders.\n"
           "  mantole-cli test ARCHIVE [PASSWORD]\n"
           "      Checks every entry's data; exit code 0 only when all are sound.\n"
           "  mantole-cli add ARCHIVE FILE... [--level N] [--paths] [--recurse] [--encrypt]\n"
           "                  [PASSWORD] [--update|--freshen]\n"
           "      Adds files (a new .exe archive is made self-extracting). --encrypt asks the\n"
           "      password on the terminal unless PASSWORD gives it.\n"
           "      PASSWORD: --password TEXT, or --password-file FILE (its first line), or the\n"
           "      environment variable MANTOLE_PASSWORD; the last two keep it out of the process list.\n"
           "  mantole-cli delete ARCHIVE NAME...\n"
           "      Removes the entries with these names (wildcards allowed).\n";
}

int ExtractCommand::runExtract(const QStringList &args)
{
    return run(args, false);
}

int ExtractCommand::runTest(const QStringList &args)
{
    return run(args, true);
}

int ExtractCommand::runAdd(const QStringList &args)
{
    // One table both declares the flags and maps each flag to its AddOpts member.
    static const std::pair<const char *, AddOptsEnum> kFlags[] = {{"--paths", AddDirNames},
                                                                  {"--recurse", AddRecurseDirs},
                                                                  {"--encrypt", AddEncrypt},
                                                                  {"--update", AddUpdate},
                                                                  {"--freshen", AddFreshen}};
    QStringList flags;
    for (const auto &[flag, option] : kFlags)
        flags << QLatin1String(flag);
    const CommandArguments a(args, PasswordSource::options() << QStringLiteral("--level"), flags);
    if (!a.error().isEmpty()) {
        std::fprintf(stderr, "mantole-cli add: %s\n", qPrintable(a.error()));
        return 2;
    }
    AddOpts options;
    for (const auto &[flag, option] : kFlags)
        if (a.has(QLatin1String(flag)))
            options.insert(option);
    // The level defaults to 9. Anything given must parse as a whole number from 0 to 9, so "10" or
    // "x" returns 2.
    int level = 9;
    if (a.has(QStringLiteral("--level"))) {
        bool number = false;
        level = a.value(QStringLiteral("--level")).toInt(&number);
        if (!number || level < 0 || level > 9) {
            std::fprintf(stderr, "mantole-cli add: --level takes a number from 0 to 9, not %s\n",
                         qPrintable(a.value(QStringLiteral("--level"))));
            return 2;
        }
    }
    if (a.plain().size() < 2) {
        std::fprintf(stderr, "mantole-cli add: give an archive and the files to add\n");
        return 2;
    }
    const QString archive = a.plain().first();
    const QStringList files = a.plain().mid(1);
    const PasswordSource passwordSource(a, "add");
    const std::optional<QString> path = CliFiles::fileToWrite("add", archive);
    if (!path)
        return 1;
    // Reading a FIFO or a device to add it would wait for ever or never end.
    for (const QString &file : files) {
        // A path that stat cannot read is passed on to the engine; only an existing non-file,
        // non-folder path stops the command.
        struct stat st {};
        if (::stat(SystemBytes::toBytes(file).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return CliFiles::fail("add", file + QStringLiteral(" is not a regular file (a pipe, a device or a socket)"));
    }
    const std::optional<QString> password = passwordSource.password();
    if (!password)
        return 1;
    PendingFile::removeStaleTemporaries(QFileInfo(*path).path());
    TerminalHost host;
    TZipArchiver za(&host);
    za.setZipFileName(*path);
    if (za.ZipFileName().isEmpty())
        return 1; // exists but cannot be read: already reported
    za.setAddOptions(options);
    za.setAddCompLevel(level);
    za.setPassword(*password);
    za.setFSpecArgs(files);
    Outcome outcome;
    watch(za, host, outcome);
    za.AddFiles();
    host.endProgress();
    // A new archive appears only holding what was added; files that could
    // not be added make the exit status 1, the others stay added.
    const bool added = outcome.errors == 0 && za.ProcessedCount() > 0 && !Interruption::requested();
    if (Interruption::requested())
        return stopped("add");
    std::printf("%d files added\n", za.ProcessedCount());
    return added ? 0 : 1;
}

// The arguments are taken as given, without CommandArguments: the first is the archive and every
// other one is a name pattern, even one starting with "--".
int ExtractCommand::runDelete(const QStringList &args)
{
    if (args.size() < 2) {
        std::fprintf(stderr, "mantole-cli delete: give an archive and the names to delete\n");
        return 2;
    }
    const std::optional<QString> path = CliFiles::readableFile("delete", args.first());
    if (!path)
        return 1;
    PendingFile::removeStaleTemporaries(QFileInfo(*path).path());
    TerminalHost host;
    TZipArchiver za(&host);
    za.setZipFileName(*path);
    if (za.ZipFileName().isEmpty())
        return 1;
    za.setFSpecArgs(args.mid(1));
    Outcome outcome;
    watch(za, host, outcome);
    za.DeleteEntries();
    if (Interruption::requested())
        return stopped("delete");
    std::printf("%d entries deleted\n", za.ProcessedCount());
    // Success requires no errors and at least one entry deleted.
    return outcome.errors == 0 && za.ProcessedCount() > 0 ? 0 : 1;
}
