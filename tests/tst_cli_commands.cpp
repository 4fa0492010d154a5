// mantole-cli list, test, extract, add and delete as a script meets them:
// what they refuse to open, links, names a terminal cannot show, passwords
// kept out of the process list and passwords in other code pages, file
// names that are no UTF-8 or hold a backslash, entry names with control
// characters, WinZip AES, a failed add into a new executable.

#include "Fixtures.h"
#include "ScratchMount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one command run. exitCode is the program's own code, -1 when it ended by a crash or a
// signal, and -2 when finished() gave up waiting. The tests expect 0, 1 or 2, so either negative
// value fails their comparisons.
struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Waits for a started command; one that would wait for ever (on a FIFO)
// is stopped and fails.
Run finished(QProcess &p)
{
    // Sixty seconds at most; -2 then marks the run as one that never ended, apart from any real
    // exit code.
    if (!p.waitForFinished(60000)) {
        // Kill, then a plain wait, so the process is reaped before its buffered output is read.
        p.kill();
        p.waitForFinished();
        // Standard error is replaced by a fixed note, so a failed check prints why there is no
        // real error text.
        return {-2, p.readAllStandardOutput(), "did not finish"};
    }
    // A crash is folded into -1 because exitCode() has no meaning unless exitStatus() is
    // NormalExit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Runs the CLI in folder, so relative archive and file names in args resolve there. environment
// holds "NAME=value" pairs laid over this process's environment. shellPrefix, when given, is shell
// text such as ulimit that runs first, in the same process that then becomes the CLI.
Run cli(const QStringList &args, const QString &folder, const QStringList &environment = {},
        const QString &shellPrefix = QString())
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropped so that a password exported in the developer's shell cannot open an archive that a
    // row expects to stay locked; rows that want it pass it back in through environment.
    env.remove(QStringLiteral("MANTOLE_PASSWORD"));
    // Split at the first '=' only: "MANTOLE_PASSWORD=a=b" gives the name MANTOLE_PASSWORD and the
    // value "a=b", and "LC_ALL=" sets LC_ALL to an empty value rather than removing it.
    for (const QString &pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(env);
    // Standard input is at end of file, so any read from it returns at once instead of waiting on
    // the test's terminal.
    p.setStandardInputFile(QProcess::nullDevice());
    if (shellPrefix.isEmpty()) {
        // Arguments go straight to the program with no shell in between, so spaces and quotes in
        // them need no quoting.
        p.start(QStringLiteral(MANTOLE_CLI), args);
    } else {
        QStringList quoted;
        // Each argument is wrapped in single quotes, so the shell passes it as one word without
        // expanding $ or *.
        for (const QString &a : args)
            quoted << QStringLiteral("'%1'").arg(a);
        // exec replaces the shell with the CLI. The limits and signal settings made by the prefix
        // therefore hold for it, and the exit code seen is the CLI's own.
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), shellPrefix + QStringLiteral(" exec '" MANTOLE_CLI "' ")
                                                                 + quoted.join(' ')});
    }
    return finished(p);
}

// Runs a shell command line in folder, for arguments and environment values
// that are no UTF-8 (QProcess would re-encode them).
Run shell(const QString &commandLine, const QString &folder)
{
    // Set up as in cli, but the command line reaches sh unchanged. The CLI's path is given in the
    // CLI variable, so a line can start with exec "$CLI".
    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MANTOLE_PASSWORD"));
    env.insert(QStringLiteral("CLI"), QStringLiteral(MANTOLE_CLI));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    // The raw bytes reach sh as its -c argument; turning what the row wrote into bytes is left to
    // the shell.
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine});
    return finished(p);
}

// Creates a file under a name given as bytes (QFile would re-encode it).
bool createFile(const QString &folder, const QByteArray &name, const QByteArray &content)
{
    // The folder goes through the locale encoding and the name is appended unchanged, so a name
    // such as "caf\xe9.txt" lands on disk byte for byte.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    // Mode 0644 before the umask; O_TRUNC lets a row reuse a name.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as failure: the single write call must return exactly content.size()
    // bytes.
    const bool written = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    // close runs even after a short write, and both calls must succeed for the result to be true.
    return ::close(fd) == 0 && written;
}

// Each entry's name bytes (hex) and UTF-8 flag as Python's zipfile reads
// them, one line each; an archive it refuses gives its error.
QByteArray namesAsPythonReads(const QString &archive)
{
    // Python decodes a name as UTF-8 when flag bit 0x800 is set and as code page 437 otherwise.
    // Encoding it back with the same codec gives the stored bytes, so the hex shows the raw name
    // whatever its encoding. Each line reads "<hex> <0|1>".
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                 "    utf8 = bool(i.flag_bits & 0x800)\n"
                                 "    print(i.filename.encode('utf-8' if utf8 else 'cp437').hex(), int(utf8))"),
                  archive});
    // The result is not checked here. Standard error is appended below instead, so a traceback
    // makes the caller's comparison fail and prints the message.
    python.waitForFinished(60000);
    return python.readAllStandardOutput() + python.readAllStandardError();
}

// One entry for storedZip. host goes into the high byte of the central directory's "version made
// by" field. flags goes into the general purpose flags of both headers, where 0x800 marks a UTF-8
// name.
struct StoredEntry {
    QByteArray name;
    QByteArray comment;
    quint8 host = 3; // Unix
    quint16 flags = 0;
    QByteArray data = "hello\n";
};

// An archive of stored entries with names and comments exactly as given.
QByteArray storedZip(const QList<StoredEntry> &entries)
{
    // zip collects the local headers with their data, and directory collects the central records.
    // This way each entry's offset is known when its central record is written.
    QByteArray zip, directory;
    for (const StoredEntry &e : entries) {
        // Offset of this local header from the start of the archive; it is stored at offset 42 of
        // the central record.
        const auto offset = static_cast<quint32>(zip.size());
        // Fixed 30-byte local header. The bytes left at zero give compression method 0 (stored)
        // and no extra field.
        QByteArray local(30, '\0');
        Fixtures::putU32(local, 0, 0x04034b50);
        // Version needed to extract is 10, that is 1.0, which is enough for a stored entry.
        Fixtures::putU16(local, 4, 10);
        Fixtures::putU16(local, 6, e.flags);
        Fixtures::putU32(local, 10, 0x5A210000);
        Fixtures::putU32(local, 14, 0x363a3020); // CRC-32 of "hello\n"
        // The compressed and uncompressed sizes are equal because the data is stored.
        Fixtures::putU32(local, 18, static_cast<quint32>(e.data.size()));
        Fixtures::putU32(local, 22, static_cast<quint32>(e.data.size()));
        Fixtures::putU16(local, 26, static_cast<quint16>(e.name.size()));
        // The name bytes go in exactly as given, with no encoding applied. This is what lets rows
        // put Latin-1 bytes or control characters into a name.
        zip += local + e.name + e.data;
        // 46-byte central directory record; the disk number, attributes and extra length stay
        // zero.
        QByteArray central(46, '\0');
        Fixtures::putU32(central, 0, 0x02014b50);
        // The low byte 20 is the version made by and the high byte is the host; for host 3 the
        // field is 0x0314.
        Fixtures::putU16(central, 4, static_cast<quint16>(e.host << 8 | 20));
        Fixtures::putU16(central, 6, 10);
        Fixtures::putU16(central, 8, e.flags);
        // The 20 bytes from local offset 10 (time and date, CRC, both sizes, name length, extra
        // length) land at central offsets 12 to 31, where the same fields sit in the same order.
        central.replace(12, 20, local.mid(10, 20));
        Fixtures::putU16(central, 32, static_cast<quint16>(e.comment.size()));
        Fixtures::putU32(central, 42, offset);
        directory += central + e.name + e.comment;
    }
    // End of central directory record, 22 bytes with no archive comment; the disk numbers stay 0.
    QByteArray end(22, '\0');
    Fixtures::putU32(end, 0, 0x06054b50);
    // Entries on this disk and in total are equal, since the archive is a single file.
    Fixtures::putU16(end, 8, static_cast<quint16>(entries.size()));
    Fixtures::putU16(end, 10, static_cast<quint16>(entries.size()));
    Fixtures::putU32(end, 12, static_cast<quint32>(directory.size()));
    // The directory starts right after the last entry's data, that is at zip.size().
    Fixtures::putU32(end, 16, static_cast<quint32>(zip.size()));
    return zip + directory + end;
}

} // namespace

// Lets QTest carry StoredEntry values in a data column, as listShowsNamesSafely_data and
// controlCharactersRefused_data do.
Q_DECLARE_METATYPE(StoredEntry)

class TestCliCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void refusesWhatIsNoArchive_data();
    void refusesWhatIsNoArchive();
    void unreadableArchiveSaysWhy();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void listAndTestAgree_data();
    void listAndTestAgree();
    void linkLeadsToItsArchive_data();
    void linkLeadsToItsArchive();
    void listShowsNamesSafely_data();
    void listShowsNamesSafely();
    void passwordSources_data();
    void passwordSources();
    void passwordBytes_data();
    void passwordBytes();
    void fileNamesOnDisk_data();
    void fileNamesOnDisk();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void winZipAes_data();
    void winZipAes();
    void failedAddIntoNewExecutableLeavesNothing();
    void addKeepsWhatItAdded();
    void readOnlyArchiveIsLeftAlone_data();
    void readOnlyArchiveIsLeftAlone();
    void archiveIsNeverAddedToItself();
    void longArchiveNamesWork();
    void fullDiskIsNamed_data();
    void fullDiskIsNamed();
    void messagesInTheUserLanguage_data();
    void messagesInTheUserLanguage();

private:
    // A fresh folder for every test function and row; replacing it in init deletes the previous
    // one together with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls init before each test function and each data row. Every row therefore starts from
// the same folder: plain.zip, note.txt, an empty folder and a FIFO.
void TestCliCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), m_dir->filePath(QStringLiteral("plain.zip"))));
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("note.txt")), "a note\n"));
    QDir().mkpath(m_dir->filePath(QStringLiteral("folder")));
    // mkfifo returns 0 on success. The FIFO rows of refusesWhatIsNoArchive use this file.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("fifo"))).constData(), 0644), 0);
}

void TestCliCommands::refusesWhatIsNoArchive_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    // what names the row, path is relative to the working folder except for /dev/null, and said is
    // the part the error message must contain.
    const struct {
        const char *what;
        const char *path;
        const char *said;
    } things[] = {{"missing file", "missing.zip", "no such file"},
                  {"folder", "folder", "is a folder"},
                  {"FIFO", "fifo", "not a regular file"},
                  {"device", "/dev/null", "not a regular file"}};
    // One row per command and kind of path: 4 for the missing file, 5 for the folder, and 6 each
    // for the FIFO and the device, 21 rows in all.
    for (const auto &t : things) {
        const QString path = QLatin1String(t.path);
        QTest::addRow("test %s", t.what) << QStringList{"test", path} << t.said;
        QTest::addRow("extract %s", t.what) << QStringList{"extract", path, "--to", "out"} << t.said;
        QTest::addRow("list %s", t.what) << QStringList{"list", path} << t.said;
        QTest::addRow("delete from %s", t.what) << QStringList{"delete", path, "*"} << t.said;
        // Adding to a new archive is allowed, and adding a folder too.
        if (path != QLatin1String("missing.zip"))
            QTest::addRow("add to %s", t.what) << QStringList{"add", path, "note.txt"} << t.said;
        // Only paths refused as "not a regular file" are also tried as files to add. Adding a
        // folder is allowed, and a missing file to add gives a message of its own.
        if (QByteArray(t.said) == "not a regular file")
            QTest::addRow("add %s", t.what) << QStringList{"add", "plain.zip", path} << t.said;
    }
}

// Each refusal must show exit code 1, the reason on standard error, and no "entries sound"
// summary. plain.zip must stay unchanged byte for byte, which matters for the rows that add a FIFO
// or a device to it.
void TestCliCommands::refusesWhatIsNoArchive()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const QByteArray before = Fixtures::readFile(m_dir->filePath(QStringLiteral("plain.zip")));
    const Run r = cli(args, m_dir->path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
    QVERIFY2(!r.out.contains("entries sound"), r.out.constData());
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("plain.zip"))), before);
}

void TestCliCommands::unreadableArchiveSaysWhy()
{
    const QString archive = m_dir->filePath(QStringLiteral("plain.zip"));
    // Owner write only (0200): the archive exists but cannot be opened for reading.
    QVERIFY(QFile::setPermissions(archive, QFileDevice::WriteOwner));
    // The folder keeps search permission for others, so a command run as another user reaches the
    // file and fails on the file itself, not on the folder. The owner keeps read, write and
    // search.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    QString program = QStringLiteral(MANTOLE_CLI);
    QStringList args{QStringLiteral("test"), archive};
    if (::geteuid() == 0) {
        // root reads anything: the command runs as nobody then.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root without setpriv: cannot take the right to read away");
        args.prepend(program);
        // setpriv runs the CLI with real and effective user and group 65534 and no supplementary
        // groups, so only the "other" permission bits apply to it.
        args = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups")} + args;
        program = setpriv;
    }
    // Started without cli(), because for root the program is setpriv with the CLI as its first
    // argument.
    QProcess p;
    p.start(program, args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    const QByteArray err = p.readAllStandardError();
    // The message must contain "Permission denied", that is the system's reason and not only a
    // general failure.
    QVERIFY2(err.contains("Permission denied"), err.constData());
}

void TestCliCommands::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QString needsNumber = QStringLiteral("--level takes a number from 0 to 9, not ");
    // Five bad --level values on a new archive. The empty value gives the message ending in "not
    // ", and "-1" must be taken as the value, since the expected text ends in "-1".
    for (const char *level : {"abc", "10", "-1", "9x", ""})
        QTest::addRow("new archive, level \"%s\"", level)
            << QStringList{"add", "new.zip", "note.txt", "--level", level} << needsNumber + QLatin1String(level);
    QTest::newRow("existing archive, level abc")
        << QStringList{"add", "plain.zip", "note.txt", "--level", "abc"} << needsNumber + QStringLiteral("abc");
    QTest::newRow("level without its value") << QStringList{"add", "new.zip", "note.txt", "--level"}
                                             << QStringLiteral("--level needs a value");
    // Every command reads its arguments the same way.
    QTest::newRow("extract, unknown option") << QStringList{"extract", "plain.zip", "--bogus"}
                                             << QStringLiteral("unexpected argument --bogus");
    QTest::newRow("test takes no folder") << QStringList{"test", "plain.zip", "--to", "out"}
                                          << QStringLiteral("unexpected argument --to");
    QTest::newRow("password without its value") << QStringList{"extract", "plain.zip", "--password"}
                                                << QStringLiteral("--password needs a value");
    QTest::newRow("add, unknown option") << QStringList{"add", "new.zip", "note.txt", "--fast"}
                                         << QStringLiteral("unexpected argument --fast");
}

void TestCliCommands::refusesBadArguments()
{
    // Refused before anything is read or written: exit code 2, the reason
    // named, no archive made or changed.
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const QByteArray before = Fixtures::readFile(m_dir->filePath(QStringLiteral("plain.zip")));
    const Run r = cli(args, m_dir->path());
    // Exit code 2, where runs that get past their arguments and then fail give 1.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
    // new.zip never appears: an argument error stops the run before any archive is created.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("new.zip"))));
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("plain.zip"))), before);
}

void TestCliCommands::listAndTestAgree_data()
{
    // The archive's bytes, and the exit code that list and test must both give for them.
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<int>("exitCode");
    const QByteArray plain = Fixtures::read(QStringLiteral("plain.zip"));
    QTest::newRow("sound") << plain << 0;
    // The two altered copies come from Fixtures::withZip64Field and must be refused by both
    // commands.
    QTest::newRow("Zip64 field holding one size of two") << Fixtures::withZip64Field(plain, QByteArray(8, '\0')) << 1;
    QTest::newRow("empty Zip64 field") << Fixtures::withZip64Field(plain, QByteArray()) << 1;
}

void TestCliCommands::listAndTestAgree()
{
    // What test finds damaged, list does not show as an archive.
    QFETCH(QByteArray, zip);
    QFETCH(int, exitCode);
    const QString archive = m_dir->filePath(QStringLiteral("verdict.zip"));
    QVERIFY(Fixtures::write(archive, zip));
    const Run listed = cli({QStringLiteral("list"), archive}, m_dir->path());
    const Run tested = cli({QStringLiteral("test"), archive}, m_dir->path());
    QCOMPARE(listed.exitCode, exitCode);
    QCOMPARE(tested.exitCode, exitCode);
    // Whatever list reports for the altered copies, it must not be the "share their data" message.
    QVERIFY2(!listed.err.contains("share their data"), listed.err.constData());
}

void TestCliCommands::linkLeadsToItsArchive_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("entriesAfter"); // of the real archive, through `list`
    // Each name in entriesAfter must appear in the listing of plain.zip afterwards; a leading '-'
    // means the name must be absent.
    QTest::newRow("add") << QStringList{"add", "link.zip", "note.txt"} << QStringList{"note.txt"};
    QTest::newRow("delete") << QStringList{"delete", "link.zip", "readme.txt"} << QStringList{"-readme.txt"};
    QTest::newRow("test") << QStringList{"test", "link.zip"} << QStringList{};
}

void TestCliCommands::linkLeadsToItsArchive()
{
    // A relative link from another folder to the archive.
    QFETCH(QStringList, args);
    QFETCH(QStringList, entriesAfter);
    QDir().mkpath(m_dir->filePath(QStringLiteral("links")));
    const QString link = m_dir->filePath(QStringLiteral("links/link.zip"));
    // The link is relative to links/, so the CLI has to follow it from its working folder there.
    QVERIFY(QFile::link(QStringLiteral("../plain.zip"), link));
    QVERIFY(QFile::copy(m_dir->filePath(QStringLiteral("note.txt")), m_dir->filePath(QStringLiteral("links/note.txt"))));
    // Run inside links/, where note.txt was copied so that the add row finds it by a relative
    // name.
    const Run r = cli(args, m_dir->filePath(QStringLiteral("links")));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // symLinkTarget gives the absolute target. link.zip must still be a link to plain.zip, not a
    // regular file holding the new archive.
    QCOMPARE(QFileInfo(link).symLinkTarget(), m_dir->filePath(QStringLiteral("plain.zip")));
    const QByteArray listing = cli({QStringLiteral("list"), QStringLiteral("plain.zip")}, m_dir->path()).out;
    for (const QString &entry : entriesAfter) {
        // A '-' prefix asks for absence, as after the delete row.
        if (entry.startsWith('-'))
            QVERIFY2(!listing.contains(entry.mid(1).toUtf8()), listing.constData());
        else
            QVERIFY2(listing.contains(entry.toUtf8()), listing.constData());
    }
    // links/ holds nothing else afterwards: no temporary file or backup is left beside the link.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("links"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("link.zip"), QStringLiteral("note.txt")}));
}

void TestCliCommands::listShowsNamesSafely_data()
{
    // entry is the one entry written by storedZip, and shown is text the listing must contain.
    QTest::addColumn<StoredEntry>("entry");
    QTest::addColumn<QString>("shown");
    StoredEntry unix;
    unix.name = "caf\xe9.txt"; // Latin-1 bytes from a Unix host, no UTF-8 flag
    // The byte 0xE9 without the UTF-8 flag is read in code page 437, as the expected U+0398 shows,
    // and printed as UTF-8.
    QTest::newRow("Unix name that is no UTF-8") << unix << QStringLiteral("caf\u0398.txt");
    StoredEntry escape;
    escape.name = "\x1b[2Jred\r.txt";
    // ESC and CR become \x escapes with two hex digits, while the printable "[2J" is kept.
    QTest::newRow("escape sequence and carriage return") << escape << QStringLiteral("\\x1b[2Jred\\x0d.txt");
    StoredEntry comment;
    comment.name = "plain.txt";
    comment.comment = "line\x1b]0;title\x07";
    // The entry comment is listed in brackets, with ESC and BEL escaped.
    QTest::newRow("comment with a title sequence") << comment << QStringLiteral("[line\\x1b]0;title\\x07]");
    StoredEntry override;
    override.name = "evil\xe2\x80\xaetxt.exe";
    override.flags = 0x800;
    QTest::newRow("direction override") << override << QStringLiteral("evil\\u202etxt.exe");
}

void TestCliCommands::listShowsNamesSafely()
{
    QFETCH(StoredEntry, entry);
    QFETCH(QString, shown);
    const QString archive = m_dir->filePath(QStringLiteral("names.zip"));
    QVERIFY(Fixtures::write(archive, storedZip({entry})));
    const Run r = cli({QStringLiteral("list"), archive}, m_dir->path());
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    QVERIFY2(out.contains(shown), r.out.constData());
    // No U+FFFD appears: bytes that are not UTF-8 are mapped to characters, not replaced.
    QVERIFY2(!out.contains(QChar::ReplacementCharacter), r.out.constData());
    // ESC, CR and BEL are checked on the raw bytes, so no decoding can hide one.
    for (const char control : {'\x1b', '\r', '\x07'})
        QVERIFY2(!r.out.contains(control), r.out.constData());
    // Only names listed without escapes or brackets are typed back. Among these rows that is the
    // Unix name: its listed form must select the entry stored with byte 0xE9.
    if (!shown.contains(QLatin1Char('\\')) && !shown.contains(QLatin1Char('['))) {
        // A name as listed can be typed back to pick the entry.
        const Run extracted = cli({QStringLiteral("extract"), archive, QStringLiteral("--to"), QStringLiteral("out"), shown},
                                  m_dir->path());
        QVERIFY2(extracted.exitCode == 0, extracted.err.constData());
        // The count is searched in both streams, so it may be printed on either one.
        QVERIFY2((extracted.out + extracted.err).contains("1 entries extracted"), extracted.err.constData());
    }
}

void TestCliCommands::passwordSources_data()
{
    // args are appended after "test e.zip", environment pairs go through cli, and exitCode is 1
    // for a wrong or unreadable password.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("given") << QStringList{"--password", "secret"} << QStringList{} << 0;
    // pass.txt holds "secret\n". Since this row opens the archive, the trailing newline is not
    // taken as part of the password.
    QTest::newRow("file") << QStringList{"--password-file", "pass.txt"} << QStringList{} << 0;
    QTest::newRow("environment") << QStringList{} << QStringList{"MANTOLE_PASSWORD=secret"} << 0;
    QTest::newRow("wrong in the environment") << QStringList{} << QStringList{"MANTOLE_PASSWORD=nope"} << 1;
    // The option wins: the wrong value in MANTOLE_PASSWORD does not block the right one given on
    // the command line.
    QTest::newRow("given wins over the environment")
        << QStringList{"--password", "secret"} << QStringList{"MANTOLE_PASSWORD=nope"} << 0;
    // A password file that does not exist fails the run with exit code 1, not with 2 as a bad
    // argument would.
    QTest::newRow("missing file") << QStringList{"--password-file", "none.txt"} << QStringList{} << 1;
}

void TestCliCommands::passwordSources()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    // encrypted.zip has two entries, opened by "secret" as the rows show.
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("encrypted.zip")), m_dir->filePath(QStringLiteral("e.zip"))));
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("pass.txt")), "secret\n"));
    const Run r = cli(QStringList{QStringLiteral("test"), QStringLiteral("e.zip")} + args, m_dir->path(), environment);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    if (exitCode == 0)
        QCOMPARE(r.out, QByteArray("2 of 2 entries sound\n"));
}

void TestCliCommands::passwordBytes_data()
{
    // archive: the password's bytes as zip -P stored them; given: how the
    // command gets it, and its bytes.
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("opens");
    // The same word in three byte forms: Latin-1 and CP437 use one byte for its last letter, and
    // UTF-8 uses two.
    const QByteArray latin1 = "caf\xe9", cp437 = "caf\x82", utf8 = "caf\xc3\xa9";
    QTest::newRow("Latin-1 archive, Latin-1 argument") << latin1 << "argument" << latin1 << true;
    QTest::newRow("Latin-1 archive, Latin-1 file") << latin1 << "file" << latin1 << true;
    QTest::newRow("Latin-1 archive, Latin-1 environment") << latin1 << "environment" << latin1 << true;
    // A UTF-8 password is read as text and recoded to the archive's code page, so the Latin-1,
    // CP437 and CP850 archives all open with it.
    QTest::newRow("Latin-1 archive, UTF-8 argument") << latin1 << "argument" << utf8 << true;
    QTest::newRow("CP437 archive, UTF-8 file") << cp437 << "file" << utf8 << true;
    QTest::newRow("CP437 archive, CP437 argument") << cp437 << "argument" << cp437 << true;
    QTest::newRow("CP850 archive, UTF-8 environment") << QByteArray("s\x9bk") << "environment" << QByteArray("s\xc3\xb8k") << true;
    QTest::newRow("UTF-8 archive, UTF-8 argument") << utf8 << "argument" << utf8 << true;
    // Bytes that are no UTF-8 are no text to put in another code page.
    QTest::newRow("Latin-1 archive, CP437 argument") << latin1 << "argument" << cp437 << false;
    // Plain ASCII that differs from the stored word; no recoding can make it match.
    QTest::newRow("Latin-1 archive, other text") << latin1 << "environment" << QByteArray("cafe") << false;
}

void TestCliCommands::passwordBytes()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, given);
    QFETCH(QByteArray, password);
    QFETCH(bool, opens);
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("readme.txt")), "Mantole test file\n"));
    // zip stores the password bytes as given, and shellBytes makes them into a word for sh.
    const Run zipped =
        shell(QStringLiteral("zip -q -P %1 e.zip readme.txt").arg(Fixtures::shellBytes(archive)), m_dir->path());
    QVERIFY2(zipped.exitCode == 0, zipped.err.constData());
    // Removed, so that the only readme.txt afterwards is the one extraction writes into out/.
    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("readme.txt"))));
    // Ends in a newline, as a text file would.
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("pass.txt")), password + "\n"));
    const QString word = Fixtures::shellBytes(password);
    // option is "--password <word>", "--password-file pass.txt" or nothing. environment is
    // "MANTOLE_PASSWORD=<word>", placed before exec so the shell sets it for that one command
    // only.
    const QString option = given == QLatin1String("argument") ? QStringLiteral("--password ") + word
        : given == QLatin1String("file")                      ? QStringLiteral("--password-file pass.txt")
                                                              : QString();
    const QString environment =
        given == QLatin1String("environment") ? QStringLiteral("MANTOLE_PASSWORD=") + word : QString();
    // For an environment row this gives: MANTOLE_PASSWORD=<word> exec "$CLI" test e.zip, with
    // option empty.
    const Run tested = shell(QStringLiteral("%1 exec \"$CLI\" test e.zip %2").arg(environment, option), m_dir->path());
    QVERIFY2(tested.exitCode == (opens ? 0 : 1), tested.err.constData());
    // A wrong password still counts the one entry, with 0 of it sound.
    QCOMPARE(tested.out, opens ? QByteArray("1 of 1 entries sound\n") : QByteArray("0 of 1 entries sound\n"));
    const Run extracted =
        shell(QStringLiteral("%1 exec \"$CLI\" extract e.zip --to out %2").arg(environment, option), m_dir->path());
    QVERIFY2(extracted.exitCode == (opens ? 0 : 1), extracted.err.constData());
    // With a failing password, an empty result is expected for the extracted file.
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("out/readme.txt"))),
             opens ? QByteArray("Mantole test file\n") : QByteArray());
}

void TestCliCommands::fileNamesOnDisk_data()
{
    // file: made under "in" (or in the folder itself when named); named:
    // the argument that names it, else "in" is added with --recurse;
    // stored: what the archive holds as Python reads it (name bytes in hex
    // and the UTF-8 flag), or refusal: what the command says instead.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("refusal");
    const QByteArray latin1 = "caf\xe9.txt";
    // Builds one expected line of namesAsPythonReads; line("in/ok.txt", false) gives
    // "696e2f6f6b2e747874 0\n".
    const auto line = [](const QByteArray &name, bool utf8) { return name.toHex() + (utf8 ? " 1\n" : " 0\n"); };
    // Named on the command line, the Latin-1 name is stored as its own bytes with the UTF-8 flag
    // clear.
    QTest::newRow("Latin-1 name, named") << latin1 << latin1 << line(latin1, false) << QByteArray();
    QTest::newRow("Latin-1 name, in a folder")
        << latin1 << QByteArray() << line("in/" + latin1, false) + line("in/ok.txt", false) << QByteArray();
    // Name bytes that are valid UTF-8 and not plain ASCII set the flag; ok.txt, which is plain
    // ASCII, does not.
    QTest::newRow("UTF-8 name, in a folder") << QByteArray("caf\xc3\xa9.txt") << QByteArray()
                                            << line("in/caf\xc3\xa9.txt", true) + line("in/ok.txt", false) << QByteArray();
    const QByteArray backslash = "a backslash in its name (a folder separator on Windows), not added: ";
    // Named directly, the file with a backslash is refused. stored is empty, so an archive left
    // behind must hold no entries.
    QTest::newRow("backslash, named") << QByteArray("a\\b.txt") << QByteArray("a\\b.txt") << QByteArray("")
                                      << backslash + "a\\b.txt";
    // Met while recursing, the file is refused with the same message while ok.txt is still added,
    // and the run exits 1.
    QTest::newRow("backslash, in a folder") << QByteArray("a\\b.txt") << QByteArray() << line("in/ok.txt", false)
                                            << backslash + "in/a\\b.txt";
    // A backslash that names no file separates folders, as on Windows.
    QTest::newRow("backslash as a folder separator") << QByteArray("plain.txt") << QByteArray("in\\ok.txt")
                                                     << line("in/ok.txt", false) << QByteArray();
}

void TestCliCommands::fileNamesOnDisk()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, refusal);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("in")));
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("in/ok.txt")), "ok\n"));
    // When named is set, the file is made in the working folder itself, not in in/.
    QVERIFY(createFile(m_dir->filePath(named.isEmpty() ? QStringLiteral("in") : QString()), file, "data\n"));
    const QString what = named.isEmpty() ? QStringLiteral("in --recurse") : Fixtures::shellBytes(named);
    // --paths is given in every row; recursion is asked for only when nothing is named.
    const Run added = shell(QStringLiteral("exec \"$CLI\" add x.zip %1 --paths").arg(what), m_dir->path());
    // Exit 1 exactly when a refusal is expected. An empty refusal is contained in any output, so
    // the next check holds trivially then.
    QVERIFY2(added.exitCode == (refusal.isEmpty() ? 0 : 1), added.err.constData());
    QVERIFY2(added.err.contains(refusal), added.err.constData());
    // A refusal fails the add; whether a new archive stays then is not
    // this test's matter, only that the file is not in it.
    const QString archive = m_dir->filePath(QStringLiteral("x.zip"));
    if (!refusal.isEmpty() && !QFile::exists(archive))
        return;
    // The archive is checked by an independent reader, names and flags alike.
    QCOMPARE(namesAsPythonReads(archive), stored);
    // Extracted again, a name that is no UTF-8 keeps a name that can be typed.
    const Run extracted = cli({QStringLiteral("extract"), archive, QStringLiteral("--to"), QStringLiteral("out")}, m_dir->path());
    QVERIFY2(extracted.exitCode == 0, extracted.err.constData());
}

void TestCliCommands::controlCharactersRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown"); // as list shows it
    // Each control byte in a name is listed as \x followed by two lowercase hex digits.
    QTest::newRow("escape sequence") << QByteArray("esc\x1b[2J.txt") << QByteArray("esc\\x1b[2J.txt");
    QTest::newRow("carriage return") << QByteArray("cr\r.txt") << QByteArray("cr\\x0d.txt");
    QTest::newRow("line feed in a folder") << QByteArray("line\nfeed/f.txt") << QByteArray("line\\x0afeed/f.txt");
    QTest::newRow("delete") << QByteArray("del\x7f.txt") << QByteArray("del\\x7f.txt");
    // The system would cut the name at the NUL, onto keep.txt.
    QTest::newRow("NUL") << QByteArray("keep.txt\0.evil", 14) << QByteArray("keep.txt\\x00.evil");
}

void TestCliCommands::controlCharactersRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);
    // A single stored entry whose name holds the control character.
    StoredEntry hostile;
    hostile.name = name;
    const QString archive = m_dir->filePath(QStringLiteral("names.zip"));
    QVERIFY(Fixtures::write(archive, storedZip({hostile})));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // keep.txt has content of its own. The NUL row must not write onto it, even with --overwrite.
    QVERIFY(Fixtures::write(out + QStringLiteral("/keep.txt"), "mine\n"));
    const Run listed = cli({QStringLiteral("list"), archive}, m_dir->path());
    QVERIFY2(listed.out.contains(shown), listed.out.constData());
    // --overwrite is passed so that only the name check can stop the write.
    const Run extracted = cli({QStringLiteral("extract"), archive, QStringLiteral("--to"), out, QStringLiteral("--overwrite")},
                              m_dir->path());
    QCOMPARE(extracted.exitCode, 1);
    // The refusal quotes the name in its escaped form, as list shows it.
    QVERIFY2(extracted.err.contains("refused, its name holds a control character: " + shown), extracted.err.constData());
    // Nothing was written: out/ still holds only keep.txt, and the line feed row made no folder.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("keep.txt")});
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/keep.txt")), QByteArray("mine\n"));
    const Run tested = cli({QStringLiteral("test"), archive}, m_dir->path());
    // test counts the refused name as a failure too.
    QCOMPARE(tested.exitCode, 1);
    // The executable's stub would refuse it as well: said before one is made.
    const Run converted = cli({QStringLiteral("to-exe"), archive}, m_dir->path());
    QCOMPARE(converted.exitCode, 1);
    QVERIFY2(converted.err.contains(shown + ": a control character in its name"), converted.err.constData());
    // No raw ESC, CR or DEL reaches the terminal through either message.
    for (const char control : {'\x1b', '\r', '\x7f'})
        QVERIFY2(!(extracted.err + converted.err).contains(control), converted.err.constData());
}

void TestCliCommands::winZipAes_data()
{
    // 7z's archives of six entries (two folders, four files).
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("tested");
    QTest::newRow("AES-256, right password") << "aes256.zip" << "secret" << QByteArray("6 of 6 entries sound\n");
    QTest::newRow("AES-128 stored, right password") << "aes128-stored.zip" << "secret" << QByteArray("6 of 6 entries sound\n");
    // With the wrong password the two folders still count as sound, and none of the four files
    // does.
    QTest::newRow("wrong password") << "aes256.zip" << "nope" << QByteArray("2 of 6 entries sound\n");
}

void TestCliCommands::winZipAes()
{
    QFETCH(QString, fixture);
    QFETCH(QString, password);
    QFETCH(QByteArray, tested);
    // A right password is recognised by its "6 of 6" summary.
    const bool right = tested.startsWith("6 of 6");
    // Read in place from the test data, since neither command writes to the archive.
    const QString archive = Fixtures::path(fixture);
    Run r = cli({QStringLiteral("test"), archive, QStringLiteral("--password"), password}, m_dir->path());
    QCOMPARE(r.exitCode, right ? 0 : 1);
    QCOMPARE(r.out, tested);
    r = cli({QStringLiteral("extract"), archive, QStringLiteral("--to"), QStringLiteral("out"), QStringLiteral("--password"),
             password},
            m_dir->path());
    QCOMPARE(r.exitCode, right ? 0 : 1);
    // readme.txt exists after extraction only with the right password; a wrong one leaves no such
    // file.
    QCOMPARE(QFile::exists(m_dir->filePath(QStringLiteral("out/readme.txt"))), right);
    if (right)
        QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("out/readme.txt"))),
                 QByteArray("Mantole test file\n").repeated(40));
}

void TestCliCommands::failedAddIntoNewExecutableLeavesNothing()
{
    // A file-size limit stands in for a full disk: the stub fits, the data
    // added after it does not.
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("stub64.bin")), m_dir->filePath(QStringLiteral("SfxStub.bin"))));
    // 200000 bytes computed from the index, far more than the size limit set below allows.
    QByteArray big;
    for (int i = 0; i < 200000; ++i)
        big += static_cast<char>((i * 7919) ^ (i >> 5));
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("big.bin")), big));
    // Level 0 keeps the data at its full size in the new file.
    const Run r = cli({QStringLiteral("add"), QStringLiteral("new.exe"), QStringLiteral("big.bin"),
                       QStringLiteral("--level"), QStringLiteral("0")},
                      m_dir->path(), {}, QStringLiteral("trap '' XFSZ; ulimit -f 80;"));
    // Exit code 1: a failed run, not a killed one, which would give -1.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(!QFile::exists(m_dir->filePath(QStringLiteral("new.exe"))), r.err.constData());
    // Any file with new.exe in its name, hidden ones included, such as a temporary copy, counts as
    // left over.
    const QStringList left = QDir(m_dir->path()).entryList({QStringLiteral("*new.exe*")},
                                                           QDir::AllEntries | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
}

void TestCliCommands::addKeepsWhatItAdded()
{
    // One file missing among those to add to a new archive: the others are
    // in it, as reported, and the exit status says not all went in.
    const Run r = cli({QStringLiteral("add"), QStringLiteral("new.zip"), QStringLiteral("note.txt"), QStringLiteral("missing.txt")},
                      m_dir->path());
    // Exit code 1 even though an archive was made, because one file did not go in.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("missing.txt"), r.err.constData());
    // The report counts only the file that went in.
    QVERIFY2(r.out.contains("1 files added"), r.out.constData());
    // The new archive is readable and holds note.txt.
    QCOMPARE(cli({QStringLiteral("list"), QStringLiteral("new.zip")}, m_dir->path()).exitCode, 0);
    QVERIFY(cli({QStringLiteral("list"), QStringLiteral("new.zip")}, m_dir->path()).out.contains("note.txt"));
}

void TestCliCommands::readOnlyArchiveIsLeftAlone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("add") << QStringList{"add", "plain.zip", "note.txt"};
    QTest::newRow("delete") << QStringList{"delete", "plain.zip", "*"};
}

void TestCliCommands::readOnlyArchiveIsLeftAlone()
{
    // 0444: the owner's other tools would not write it, nor do we (even
    // when run by the administrator, who could).
    QFETCH(QStringList, args);
    const QString zip = m_dir->filePath(QStringLiteral("plain.zip"));
    const QByteArray before = Fixtures::readFile(zip);
    QVERIFY(QFile::setPermissions(zip, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const Run r = cli(args, m_dir->path());
    QCOMPARE(r.exitCode, 1);
    // The message names the cause as read-only.
    QVERIFY2(r.err.contains("read-only"), r.err.constData());
    QCOMPARE(Fixtures::readFile(zip), before);
    // The permissions stay as set: there is still no owner write bit after the run.
    QCOMPARE(QFileInfo(zip).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
}

void TestCliCommands::archiveIsNeverAddedToItself()
{
    // The archive lies in the folder being added, first new, then existing.
    for (int run = 0; run < 2; ++run) {
        const Run r = cli({QStringLiteral("add"), QStringLiteral("--recurse"), QStringLiteral("self.zip"), QStringLiteral(".")},
                          m_dir->path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QByteArray listed = cli({QStringLiteral("list"), QStringLiteral("self.zip")}, m_dir->path()).out;
        // In either run note.txt must be listed and self.zip must not.
        QVERIFY2(listed.contains("  note.txt") && !listed.contains("  self.zip"), listed.constData()); // "  NAME" ends an entry's line
    }
}

void TestCliCommands::longArchiveNamesWork()
{
    // A name near the file system's limit of 255 bytes: the temporary names
    // beside it are ours to shorten, the user's name is kept.
    const QString base = QString(QChar(0x00E9)).repeated(60) + QString(QLatin1Char('n')).repeated(126); // 246 bytes
    const QString zip = base + QStringLiteral(".zip"), exe = base + QStringLiteral(".exe");
    // The archive is created, changed twice, turned into an executable and back, and each step
    // writes beside the long name.
    const QList<QStringList> steps{{"add", zip, "note.txt"},
                                   {"add", zip, "plain.zip"},
                                   {"delete", zip, "plain.zip"},
                                   {"to-exe", zip, "--replace"},
                                   {"add", exe, "plain.zip"},
                                   {"to-zip", exe}};
    for (const QStringList &step : steps) {
        const Run r = cli(step, m_dir->path());
        // The failing step's command name is printed with its error.
        QVERIFY2(r.exitCode == 0, qPrintable(step.first() + QStringLiteral(": ") + QString::fromUtf8(r.err)));
    }
    // After the round trip the zip holds note.txt and, added while it was an executable, plain.zip
    // again.
    const QByteArray listed = cli({QStringLiteral("list"), zip}, m_dir->path()).out;
    QVERIFY2(listed.contains("note.txt") && listed.contains("plain.zip"), listed.constData());
    // to-zip leaves no executable behind.
    QVERIFY(!QFile::exists(m_dir->filePath(exe)));
}

void TestCliCommands::fullDiskIsNamed_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new archive") << false;
    QTest::newRow("existing archive") << true;
}

void TestCliCommands::fullDiskIsNamed()
{
    QFETCH(bool, existing);
    // ScratchMount gives a reason when no mount can be made here, and the test is skipped then.
    if (const QString why = ScratchMount::whyUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    ScratchMount mount;
    const QString folder = m_dir->filePath(QStringLiteral("small"));
    // A 256 KiB tmpfs over small/, so the 1 MiB file below cannot fit.
    QVERIFY2(mount.mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=256k")},
                         QStringLiteral("tmpfs"), folder),
             qPrintable(mount.error()));
    const QString zip = folder + QStringLiteral("/full.zip");
    if (existing)
        QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    const QByteArray before = existing ? Fixtures::readFile(zip) : QByteArray();
    // 1 MiB of bytes computed from the index; level 0 stores them in full.
    QByteArray noise(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("noise.bin")), noise));
    const Run r = cli({QStringLiteral("add"), zip, QStringLiteral("noise.bin"), QStringLiteral("--level"), QStringLiteral("0")},
                      m_dir->path());
    QCOMPARE(r.exitCode, 1);
    // strerror(ENOSPC) is the system's own text for a full device, and the message must pass it
    // on.
    QVERIFY2(r.err.contains(std::strerror(ENOSPC)), r.err.constData());
    // A new archive is gone after the failure, and an existing one keeps its old content.
    QCOMPARE(QFile::exists(zip), existing);
    if (existing)
        QCOMPARE(Fixtures::readFile(zip), before);
    // No temporary file stays on the small file system, only full.zip or nothing.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             existing ? QStringList{QStringLiteral("full.zip")} : QStringList());
}

// QTEST_GUILESS_MAIN defines main for this class with a QCoreApplication; the slots defined below
// run too, since the class declares them.
QTEST_GUILESS_MAIN(TestCliCommands)
void TestCliCommands::messagesInTheUserLanguage_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("said");
    const QString english = QStringLiteral("The selected archive is not a valid ZIP archive");
    // These three are given empty values, so in the rows that use none only LANG decides.
    const QStringList none{"LC_ALL=", "LC_MESSAGES=", "LANGUAGE="};
    QTest::newRow("C") << none + QStringList{"LANG=C.UTF-8"} << english;
    QTest::newRow("English") << none + QStringList{"LANG=en_US.UTF-8"} << english;
    QTest::newRow("French") << none + QStringList{"LANG=fr_FR.UTF-8"} << "L'archive sélectionnée n'est pas une archive ZIP valide";
    QTest::newRow("German") << none + QStringList{"LANG=de_DE.UTF-8"} << "Das ausgewählte Archiv ist kein gültiges ZIP-Archiv";
    // A locale without a translation falls back to English.
    QTest::newRow("a language of none of ours")
        << none + QStringList{"LANG=ja_JP.UTF-8"} << english;
    // LC_MESSAGES, set to Italian, wins over LANG.
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{"LC_ALL=", "LANGUAGE=", "LC_MESSAGES=it_IT.UTF-8", "LANG=fr_FR.UTF-8"}
        << "L'archivio selezionato non è un archivio ZIP valido";
    // LC_ALL wins over LC_MESSAGES. LANG is not set here and keeps whatever the test's own
    // environment holds, which LC_ALL overrides.
    QTest::newRow("LC_ALL before all")
        << QStringList{"LANGUAGE=", "LC_ALL=es_ES.UTF-8", "LC_MESSAGES=it_IT.UTF-8"}
        << "El archivo seleccionado no es un archivo ZIP válido";
    // LANGUAGE lists pt_BR, de and fr. The German message shows that pt_BR is passed over and the
    // first language with a translation is used, even though LANG names French.
    QTest::newRow("LANGUAGE's first language of ours")
        << QStringList{"LC_ALL=", "LC_MESSAGES=", "LANG=fr_FR.UTF-8", "LANGUAGE=pt_BR:de:fr"}
        << "Das ausgewählte Archiv ist kein gültiges ZIP-Archiv";
}

// The engine's messages follow the locale; --json keeps the number and the
// engine's own text for scripts.
void TestCliCommands::messagesInTheUserLanguage()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, said);
    // A file that is no ZIP archive, so list fails with the engine's message.
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("bad.zip")), "no archive here\n"));
    const Run listed = cli({QStringLiteral("list"), QStringLiteral("bad.zip")}, m_dir->path(), environment);
    // Exit 1, with the message in the row's language on standard error.
    QCOMPARE(listed.exitCode, 1);
    QVERIFY2(QString::fromUtf8(listed.err).contains(said), listed.err.constData());
    const Run json = cli({QStringLiteral("list"), QStringLiteral("bad.zip"), QStringLiteral("--json")}, m_dir->path(),
                         environment);
    // The JSON carries the same id and French text in every row, whatever the locale.
    QVERIFY2(QString::fromUtf8(json.out).contains(
                 QStringLiteral("{\"id\": 11036, \"text\": \"L'archive sélectionnée n'a pas un format ZIP correct\"}")),
             json.out.constData());
}

#include "tst_cli_commands.moc"
