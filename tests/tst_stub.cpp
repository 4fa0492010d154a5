// The extractor stub, run for real under Wine (the shipped 32-bit one where
// Wine runs it): executables written by the engine from archives made by
// Info-ZIP zip extract, test and list as they should, and refuse what they
// must.

#include "../stub/CommandExpansion.h"
#include "Fixtures.h"
#include "PeImage.h"
#include "ScriptedHost.h"
#include "WineRun.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Path of the shipped 32-bit stub binary under MANTOLE_BIN_DIR. Only shippedStubTakesIcons uses
// it; the other tests build from whatever stubUnderTest() returns.
const QString kStub32 = QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin");

using Run = WineRun;

// Puts the executable in front of its arguments and hands the list to runUnderWine. It is also
// used for winepath and cmd.exe, not only for built executables. An empty workingFolder is passed
// on unchanged in WineOptions.
Run runStub(const QString &exe, const QStringList &args, const QString &workingFolder = QString())
{
    WineOptions options;
    options.workingFolder = workingFolder;
    return runUnderWine(QStringList{exe} + args, options);
}

// Parent folders are made first because the fixtures use nested names such as docs/deep/notes.txt.
// A failed QVERIFY here returns only from this helper; the test that called it goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(Fixtures::write(path, bytes));
}

// Deterministic bytes: each step advances a 32-bit linear congruential state, which wraps modulo
// 2^32 because it is unsigned, and keeps its top 8 bits. For seed 7 the first state is 7 * 1664525
// + 1013904223 = 1025555898, and shifting it right by 24 gives 61, the first byte. The same seed
// gives the same bytes on each run, so the tests can compare files without storing them.
QByteArray pseudoRandom(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// Runs Info-ZIP zip with `folder` as its working directory, so "." is stored with names relative
// to that folder. waitForFinished uses Qt's default 30-second limit. On a non-zero exit, zip's
// stderr becomes the failure message.
void zip(const QString &folder, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("zip"), args);
    QVERIFY(p.waitForFinished());
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

// Every file below `original` is in `copy` with the same bytes, and no more.
void compareTrees(const QString &original, const QString &copy)
{
    // Relative paths of regular and hidden files are gathered from both sides, recursively.
    // Sorting makes iteration order irrelevant, so the list comparison catches both missing and
    // extra files. Only files are listed, so an empty folder on either side goes unnoticed.
    QStringList expected, found;
    for (QDirIterator it(original, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        expected << QDir(original).relativeFilePath(it.next());
    for (QDirIterator it(copy, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        found << QDir(copy).relativeFilePath(it.next());
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
    // Byte-for-byte comparison of each file. The relative name is the failure message, e.g.
    // "docs/deep/notes.txt".
    for (const QString &name : expected)
        QVERIFY2(Fixtures::readFile(original + '/' + name) == Fixtures::readFile(copy + '/' + name), qPrintable(name));
}

} // namespace

// Each slot builds executables with the engine through makeExe, runs them under Wine with the
// stub's switches (-s silent, -d folder, -p password, -y, -l, -t), and checks exit codes, stderr
// text and the files left on disk. init gives every test a fresh temporary folder and source tree.
class TestStub : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void extractsEverything();
    void overwriteModes_data();
    void overwriteModes();
    void failedReplacementKeepsTheFile_data();
    void failedReplacementKeepsTheFile();
    void listsAndTests();
    void refusesEntriesOutsideTheFolder();
    void damagedArchive_data();
    void damagedArchive();
    void wrongPasswordIsAnError();
    void winZipAes_data();
    void winZipAes();
    void pathsPastTheOldLimit();
    void unwritableFolderStopsAtOnce();
    void findsArchiveBeforeCodeSignature();
    void silentModeReturnsCommandExitCode();
    void commandRunsInExtractionFolder();
    void folderMarksQuoted_data();
    void folderMarksQuoted();
    void commandWorksInFolderWithBlanks_data();
    void commandWorksInFolderWithBlanks();
    void relativeFolderMadeWithParents_data();
    void relativeFolderMadeWithParents();
    void temporaryFolderRemovedAfterCommand();
    void temporaryFolderLeavesNothing();
    void proposedFolderExpandsVariables_data();
    void proposedFolderExpandsVariables();
    void archiveSimplyAppended();
    void shippedStubTakesIcons();

private:
    // An executable of the archive, written by the engine.
    QString makeExe(const QString &zipPath, const std::function<void(TZipArchiver &)> &options = {});

    // Replaced in init before each test. Dropping the previous QTemporaryDir deletes it and
    // everything the last test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The source tree in.zip was made from; extractions are compared against it.
    QString m_tree;
    // Archive of the whole tree; only secret.txt is encrypted, with the password "pass word".
    QString m_zip;
};

// Skips the whole class, not one test, when Wine or zip is missing, because every archive and run
// below needs both.
void TestStub::initTestCase()
{
    if (!wineReady())
        QSKIP("wine is not installed; ./test.sh installs it");
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        QSKIP("zip is not installed; ./test.sh installs it");
}

void TestStub::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_tree = m_dir->filePath(QStringLiteral("tree"));
    writeFile(m_tree + QStringLiteral("/docs/deep/notes.txt"), QByteArray("nested\n").repeated(100));
    writeFile(m_tree + QStringLiteral("/été/naïve façade.txt"), "accents");
    writeFile(m_tree + QStringLiteral("/empty.txt"), QByteArray());
    writeFile(m_tree + QStringLiteral("/random.bin"), pseudoRandom(4 * 1024 * 1024 + 123, 7));
    writeFile(m_tree + QStringLiteral("/text.txt"), QByteArray("compressible line of text\n").repeated(200000));
    writeFile(m_tree + QStringLiteral("/secret.txt"), "only with the password");
    m_zip = m_dir->filePath(QStringLiteral("in.zip"));
    // Two zip runs into one archive. The first stores everything except secret.txt. The second
    // adds secret.txt with -P, so that entry alone needs the password.
    zip(m_tree, {QStringLiteral("-qr"), m_zip, QStringLiteral("."), QStringLiteral("-x"), QStringLiteral("secret.txt")});
    zip(m_tree, {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("pass word"), m_zip,
                 QStringLiteral("secret.txt")});
}

// The archive is first copied to work.zip, so the engine never alters the caller's fixture. The
// old copy is removed first because QFile::copy does not overwrite an existing file. The options
// callback runs after the default stub path is set, so it can replace it. Returns the name
// ZipFileName() reports after WriteSFX, or an empty string when WriteSFX returns non-zero.
QString TestStub::makeExe(const QString &zipPath, const std::function<void(TZipArchiver &)> &options)
{
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    za.setSFXPath(stubUnderTest());
    if (options)
        options(za);
    const QString work = m_dir->filePath(QStringLiteral("work.zip"));
    QFile::remove(work);
    QFile::copy(zipPath, work);
    za.setZipFileName(work);
    if (za.WriteSFX() != 0)
        return QString();
    return za.ZipFileName();
}

// Full silent extraction with the password. The whole tree must come back, including secret.txt.
void TestStub::extractsEverything()
{
    const QString exe = makeExe(m_zip);
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareTrees(m_tree, out);
    // The file time comes from the archive (MS-DOS time: two-second steps).
    const qint64 drift = QFileInfo(m_tree + QStringLiteral("/text.txt")).lastModified().secsTo(
        QFileInfo(out + QStringLiteral("/text.txt")).lastModified());
    QVERIFY2(qAbs(drift) <= 2, qPrintable(QString::number(drift)));
}

// The third column says whether the files the test places in advance end up with the archive's
// bytes.
void TestStub::overwriteModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("overwriteSwitch");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("always") << int(OvrAlways) << false << true;
    QTest::newRow("never") << int(OvrNever) << false << false;
    QTest::newRow("ask, silent: nobody to ask, kept") << int(OvrConfirm) << false << false;
    QTest::newRow("ask, silent with -y") << int(OvrConfirm) << true << true;
}

// Two archive entries already exist in the folder with other content. text.txt does not, so it
// must be extracted in every mode; this shows the mode touches only files that already exist.
void TestStub::overwriteModes()
{
    QFETCH(int, mode);
    QFETCH(bool, overwriteSwitch);
    QFETCH(bool, replaced);
    // The mode travels through the data table as int and is cast back to OvrOpts inside the
    // callback.
    const QString exe = makeExe(m_zip, [mode](TZipArchiver &za) { za.setSFXOverWriteMode(static_cast<OvrOpts>(mode)); });
    const QString out = m_dir->filePath(QStringLiteral("out"));
    writeFile(out + QStringLiteral("/docs/deep/notes.txt"), "the user's own version");
    writeFile(out + QStringLiteral("/empty.txt"), "not empty any more");
    QStringList args{QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                     QStringLiteral("pass word")};
    if (overwriteSwitch)
        args << QStringLiteral("-y");
    const Run r = runStub(exe, args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/docs/deep/notes.txt")),
             replaced ? QByteArray("nested\n").repeated(100) : QByteArray("the user's own version"));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/empty.txt")),
             replaced ? QByteArray() : QByteArray("not empty any more"));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/text.txt")), Fixtures::readFile(m_tree + QStringLiteral("/text.txt")));
}

void TestStub::failedReplacementKeepsTheFile_data()
{
    // The archive's copy of random.bin is damaged or not; the file on disk
    // is the user's own, made read-only or not.
    QTest::addColumn<bool>("damaged");
    // Each row pairs an archive copy of random.bin (damaged or sound) with an on-disk copy
    // (read-only or writable); the final check depends on the pair.
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("damaged copy: the file on disk stays") << true << false;
    QTest::newRow("sound copy: replaced") << false << false;
    QTest::newRow("sound copy over a read-only file: replaced") << false << true;
}

// OvrAlways plus -y means the stub tries to replace random.bin in every row. Only the archive's
// data decides whether the user's copy survives.
void TestStub::failedReplacementKeepsTheFile()
{
    QFETCH(bool, damaged);
    QFETCH(bool, readOnly);
    const QString exe = makeExe(m_zip, [](TZipArchiver &za) { za.setSFXOverWriteMode(OvrAlways); });
    QVERIFY(!exe.isEmpty());
    if (damaged) {
        QByteArray bytes = Fixtures::readFile(exe);
        // Flips one byte 200 bytes past the first "random.bin" in the executable. XOR with 0x55
        // changes any byte value, so the entry's data no longer matches its stored check.
        const qsizetype where = bytes.indexOf(QByteArray("random.bin")) + 200;
        bytes[where] = static_cast<char>(bytes[where] ^ 0x55);
        QVERIFY(Fixtures::write(exe, bytes));
    }
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // The user's copy is 3 MiB from another seed, so it differs from the archive's 4194427 bytes
    // in both size and content. A partial write would show.
    const QByteArray own = pseudoRandom(3 * 1024 * 1024, 11);
    writeFile(out + QStringLiteral("/random.bin"), own);
    if (readOnly)
        QVERIFY(QFile::setPermissions(out + QStringLiteral("/random.bin"), QFile::ReadOwner | QFile::ReadOther));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-y"), QStringLiteral("-d"), windowsPath(out),
                                QStringLiteral("-p"), QStringLiteral("pass word")});
    // A damaged entry makes the run exit with 1, yet the other entries, such as text.txt, are
    // still extracted.
    QCOMPARE(r.exitCode, damaged ? 1 : 0);
    QVERIFY(Fixtures::readFile(out + QStringLiteral("/random.bin"))
            == (damaged ? own : Fixtures::readFile(m_tree + QStringLiteral("/random.bin"))));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/text.txt")), Fixtures::readFile(m_tree + QStringLiteral("/text.txt")));
    // No replacement left half-written beside it.
    QCOMPARE(QDir(out).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
}

// -l needs no password; each listing line shows the size, a tab, then the stored name, as in
// "4194427\trandom.bin".
void TestStub::listsAndTests()
{
    const QString exe = makeExe(m_zip);
    Run r = runStub(exe, {QStringLiteral("-l")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("été/naïve façade.txt")), qPrintable(r.out));
    QVERIFY(r.out.contains(QStringLiteral("4194427\trandom.bin")));
    // -t checks every entry, secret.txt included, so the password is given.
    r = runStub(exe, {QStringLiteral("-t"), QStringLiteral("-s"), QStringLiteral("-p"), QStringLiteral("pass word")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Among the subfolders of the test folder only "tree" may exist, so the test run created no
    // output folder there.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1); // nothing extracted
}

// Six names: five point outside the folder or name a reserved device, and one, ok.txt, is
// ordinary. The stub must skip the bad ones, name ../evil.txt on stderr, exit with 1, and still
// extract ok.txt.
void TestStub::refusesEntriesOutsideTheFolder()
{
    // Hostile names, written as they are by Python's zipfile.
    const QString hostile = m_dir->filePath(QStringLiteral("hostile.zip"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                 "for n in ['../evil.txt', 'a/../../evil2.txt', '/abs.txt', 'C:/drive.txt',"
                                 " 'CON.txt', 'ok.txt']:\n    z.writestr(n, 'x')\nz.close()"),
                  hostile});
    QVERIFY(python.waitForFinished());
    QCOMPARE(python.exitCode(), 0);
    const QString exe = makeExe(hostile);
    // The output sits two levels down, so "../evil.txt" would land in deep and "a/../../evil2.txt"
    // in deep as well. The check on deep's contents sees both.
    const QString out = m_dir->filePath(QStringLiteral("deep/out"));
    QDir().mkpath(out);
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out)});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("../evil.txt")), qPrintable(r.err));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("ok.txt")});
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("deep"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out")});
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("evil.txt"))));
    // Checks the root of the host file system for the absolute name.
    QVERIFY(!QFile::exists(QStringLiteral("/abs.txt")));
}

// "cut" chops the last 100 bytes, which removes the archive's end record from the file's tail. The
// stub must then report that the file holds no archive, not a CRC error.
void TestStub::damagedArchive_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("said");
    QTest::newRow("changed data") << "data" << "CRC";
    QTest::newRow("directory cut off") << "cut" << "holds no archive";
}

// In both rows the run exits with 1 and stderr contains the phrase named in the "said" column.
void TestStub::damagedArchive()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    const QString exe = makeExe(m_zip);
    QByteArray bytes = Fixtures::readFile(exe);
    if (damage == QLatin1String("data")) {
        // Inside random.bin's data, a little after its local header's name.
        const qsizetype where = bytes.indexOf(QByteArray("random.bin")) + 200;
        bytes[where] = static_cast<char>(bytes[where] ^ 0x55);
    } else {
        bytes.chop(100);
    }
    QVERIFY(Fixtures::write(exe, bytes));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
}

// Only secret.txt is encrypted, so a wrong password fails that entry alone. The run exits with 1,
// secret.txt is not created, and text.txt is still extracted.
void TestStub::wrongPasswordIsAnError()
{
    const QString exe = makeExe(m_zip);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("wrong")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("secret.txt")), qPrintable(r.err));
    QVERIFY(!QFile::exists(out + QStringLiteral("/secret.txt")));
    QVERIFY(QFile::exists(out + QStringLiteral("/text.txt")));
}

void TestStub::winZipAes_data()
{
    // Made by 7z (AE-2); aes-ae1.zip is the AES-192 one with its CRCs kept.
    QTest::addColumn<QString>("fixture");
    // The "failed" names are removed from the reference tree, so compareTrees also requires that
    // those entries leave no file behind.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("failed"); // entries neither extracted nor sound
    // The four entries of the fixture tree. With a wrong password all four fail, since every entry
    // in aes256.zip is encrypted.
    const QStringList files{"data.bin", "docs/deep/empty.txt", "docs/notes.txt", "readme.txt"};
    QTest::newRow("AES-256, deflated") << "aes256.zip" << "secret" << QStringList();
    QTest::newRow("AES-128, stored") << "aes128-stored.zip" << "secret" << QStringList();
    QTest::newRow("AES-192, AE-1") << "aes-ae1.zip" << "secret" << QStringList();
    QTest::newRow("wrong password") << "aes256.zip" << "wrong" << files;
    QTest::newRow("data changed, right password") << "aes-damaged.zip" << "secret" << QStringList{"readme.txt"};
}

// The reference tree comes from 7z extracting aes192.zip with the right password. Every row is
// compared against that one tree, so all fixtures must hold the same files.
void TestStub::winZipAes()
{
    QFETCH(QString, fixture);
    QFETCH(QString, password);
    QFETCH(QStringList, failed);
    // The files as 7z extracts them from a sound archive of the same tree.
    const QString theirs = m_dir->filePath(QStringLiteral("theirs"));
    QProcess sevenZip;
    sevenZip.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-psecret"),
                                          QStringLiteral("-o") + theirs, Fixtures::path(QStringLiteral("aes192.zip"))});
    // 7z gets 60 seconds; an exit other than 0 stops the test before the stub is run.
    QVERIFY(sevenZip.waitForFinished(60000) && sevenZip.exitCode() == 0);
    for (const QString &name : failed)
        QVERIFY(QFile::remove(theirs + '/' + name));
    const QString exe = makeExe(Fixtures::path(fixture));
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"), password});
    QCOMPARE(r.exitCode, failed.isEmpty() ? 0 : 1);
    // Only the base name is looked for on stderr: "docs/deep/empty.txt" is found as "empty.txt".
    for (const QString &name : failed)
        QVERIFY2(r.err.contains(QFileInfo(name).fileName()), qPrintable(r.err));
    compareTrees(theirs, out);
    // A test run with the same password must succeed or fail just as the extraction did.
    r = runStub(exe, {QStringLiteral("-t"), QStringLiteral("-s"), QStringLiteral("-p"), password});
    QCOMPARE(r.exitCode, failed.isEmpty() ? 0 : 1);
}

void TestStub::pathsPastTheOldLimit()
{
    // 3 x 100 characters below the folder: past the 260 of plain paths.
    const QString name = QStringLiteral("%1/%2/%3.txt").arg(QString(100, 'a'), QString(100, 'b'), QString(96, 'c'));
    const QString tree = m_dir->filePath(QStringLiteral("long"));
    writeFile(tree + '/' + name, "deep down");
    const QString archive = m_dir->filePath(QStringLiteral("long.zip"));
    zip(tree, {QStringLiteral("-qr"), archive, QStringLiteral(".")});
    const QString exe = makeExe(archive);
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // Makes sure the Windows path really passes 300 characters, so the test cannot pass on a short
    // temporary folder.
    QVERIFY(windowsPath(out + '/' + name).size() > 300);
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareTrees(tree, out);
}

void TestStub::unwritableFolderStopsAtOnce()
{
    // A folder the user may not write into: the first refused write ends the
    // run (so that it can start again elevated) and nothing is left behind.
    // Root writes anywhere, so there the folder is made immutable instead.
    const QString out = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(out));
    // An effective user ID of 0 means root.
    const bool root = geteuid() == 0;
    QProcess lock;
    if (root) {
        lock.start(QStringLiteral("chattr"), {QStringLiteral("+i"), out});
        // chattr +i fails on file systems without the immutable flag; the test is skipped there,
        // not failed.
        if (!lock.waitForFinished() || lock.exitCode() != 0)
            QSKIP("running as root on a file system without immutable folders");
    } else {
        // Leaves the owner with read and search only, no write.
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Restores write access and clears the immutable flag on every return after this point, so the
    // temporary folder can be deleted. A skip above returns before the guard exists.
    const auto unlock = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), out});
        QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const QString exe = makeExe(m_zip);
    QVERIFY(!exe.isEmpty());
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    QCOMPARE(r.exitCode, 1);
    // The folder must be empty: no file and no partly made subfolder such as docs. On failure the
    // leftovers are printed.
    QVERIFY2(QDir(out).isEmpty(), qPrintable(QDir(out).entryList().join(',')));
}

void TestStub::findsArchiveBeforeCodeSignature()
{
    // A signing tool appends a certificate table and records it in the
    // optional header's security directory (entry 4, a file offset).
    const QString exe = makeExe(m_zip);
    QByteArray bytes = Fixtures::readFile(exe);
    // Certificate tables start on an 8-byte boundary in PE files, so the executable is padded with
    // zeros first.
    while (bytes.size() % 8)
        bytes.append('\0');
    const quint32 certificateAt = static_cast<quint32>(bytes.size());
    QByteArray certificate(512, '\x5A');
    // The first 32-bit word of a certificate entry holds its length, here the full 512 bytes.
    Fixtures::putU32(certificate, 0, 512);
    bytes.append(certificate);
    // The PE header offset is the 32-bit value at 60. The optional header magic follows the 4-byte
    // signature and the 20-byte file header, at pe + 24. Little-endian 0x0B then 0x02 is the PE32+
    // magic.
    const quint32 pe = Fixtures::getU32(bytes, 60);
    const bool plus = static_cast<unsigned char>(bytes[pe + 24]) == 0x0B && bytes[pe + 25] == 2;
    // Data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one; entry
    // 4 is 32 bytes further. With pe = 128 and PE32 this gives 128 + 24 + 96 + 32 = 280.
    const qsizetype security = pe + 24 + (plus ? 112 : 96) + 4 * 8;
    Fixtures::putU32(bytes, security, certificateAt);
    Fixtures::putU32(bytes, security + 4, 512);
    QVERIFY(Fixtures::write(exe, bytes));

    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    // The 512 bytes after the archive must not keep the stub from finding it.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareTrees(m_tree, out);
}

// In silent mode the stub's own exit code is the command's, here 7 from cmd.exe.
void TestStub::silentModeReturnsCommandExitCode()
{
    const QString exe = makeExe(m_zip, [](TZipArchiver &za) { za.setSFXCommandLine(QStringLiteral("cmd.exe /c exit 7")); });
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    QCOMPARE(r.exitCode, 7);
}

// copied.txt can appear in the output folder only if both marks were replaced with that folder's
// path.
void TestStub::commandRunsInExtractionFolder()
{
    // "><" stands for the extraction folder.
    const QString exe = makeExe(m_zip, [](TZipArchiver &za) {
        za.setSFXCommandLine(QStringLiteral("cmd.exe /c copy ><empty.txt ><copied.txt"));
    });
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(out + QStringLiteral("/copied.txt")));
}

// The expected strings give the rules. A mark becomes the folder text. When the folder has a blank
// and the word is not already quoted, the whole blank-delimited word is quoted. A folder's
// trailing backslash just before an added closing quote is doubled, so the quote is not read as
// escaped. Without blanks nothing is quoted. Marks inside the folder text are not expanded again.
void TestStub::folderMarksQuoted_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    const QString plain = QStringLiteral("C:\\Demo\\");
    const QString blanks = QStringLiteral("C:\\Program Files\\Demo\\");
    QTest::newRow("start, no blank") << "><setup.bat /q" << plain << "C:\\Demo\\setup.bat /q";
    QTest::newRow("start, blank") << "><setup.bat /q" << blanks << "\"C:\\Program Files\\Demo\\setup.bat\" /q";
    QTest::newRow("middle, no blank") << "cmd /c copy ><a.txt b.txt" << plain << "cmd /c copy C:\\Demo\\a.txt b.txt";
    QTest::newRow("middle, blank") << "cmd /c copy ><a.txt b.txt" << blanks
                                   << "cmd /c copy \"C:\\Program Files\\Demo\\a.txt\" b.txt";
    // The C++ escapes give, at run time, `"/dir=C:\Program Files\Demo\\"`: the folder's last
    // backslash is doubled before the closing quote.
    QTest::newRow("inside a word, blank") << "setup.exe /dir=>< /q" << blanks
                                          << "setup.exe \"/dir=C:\\Program Files\\Demo\\\\\" /q";
    QTest::newRow("alone at the end, blank") << "explorer ><" << blanks
                                             << "explorer \"C:\\Program Files\\Demo\\\\\"";
    QTest::newRow("alone at the end, no blank") << "explorer ><" << plain << "explorer C:\\Demo\\";
    QTest::newRow("inside quotes, blank") << "\"><my setup.exe\" /q" << blanks
                                          << "\"C:\\Program Files\\Demo\\my setup.exe\" /q";
    QTest::newRow("inside quotes, no blank") << "\"><setup.exe\" /q" << plain << "\"C:\\Demo\\setup.exe\" /q";
    QTest::newRow("quotes in the middle of a word") << "/log=\"><log.txt\"" << blanks
                                                    << "/log=\"C:\\Program Files\\Demo\\log.txt\"";
    QTest::newRow("two marks in one word") << "/a=><x;><y" << blanks
                                           << "\"/a=C:\\Program Files\\Demo\\x;C:\\Program Files\\Demo\\y\"";
    // With no mark the command comes back unchanged, double blank and tab included.
    QTest::newRow("no mark, blanks kept") << "cmd  /c\texit 3" << blanks << "cmd  /c\texit 3";
    // The folder holds "><" itself; both marks of the command are replaced once, and the inserted
    // text is not scanned again.
    QTest::newRow("folder holding a mark-like text") << "><a ><b" << "C:\\x><y\\"
                                                     << "C:\\x><y\\a C:\\x><y\\b";
}

// Calls the expansion directly, with no Wine run, converting through std::wstring both ways.
void TestStub::folderMarksQuoted()
{
    QFETCH(QString, command);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdWString(stubcommand::expandFolderMarks(command.toStdWString(), folder.toStdWString())),
             expected);
}

void TestStub::commandWorksInFolderWithBlanks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("made");
    QTest::newRow("start, no blank") << "out" << "><setup.bat /q" << "ran.txt";
    // A relative folder with blanks at two levels, made under the test folder.
    QTest::newRow("start, blanks") << "Program Files/My Demo" << "><setup.bat /q" << "ran.txt";
    QTest::newRow("middle and quoted, no blank") << "out" << "cmd.exe /c copy ><empty.txt \"><copied two.txt\""
                                                 << "copied two.txt";
    QTest::newRow("middle and quoted, blanks") << "Program Files/My Demo"
                                               << "cmd.exe /c copy ><empty.txt \"><copied two.txt\""
                                               << "copied two.txt";
}

// The archive holds empty.txt and setup.bat. The script writes ran.txt beside itself (%~dp0 is its
// own drive and folder) only when its first argument is /q. So ran.txt appears only if both the
// script path and the argument survived expansion.
void TestStub::commandWorksInFolderWithBlanks()
{
    QFETCH(QString, folder);
    QFETCH(QString, command);
    QFETCH(QString, made);
    const QString tree = m_dir->filePath(QStringLiteral("setup"));
    writeFile(tree + QStringLiteral("/empty.txt"), QByteArray());
    // CRLF line ends for cmd.exe.
    writeFile(tree + QStringLiteral("/setup.bat"), "@echo off\r\nif \"%1\"==\"/q\" echo ran> \"%~dp0ran.txt\"\r\n");
    const QString archive = m_dir->filePath(QStringLiteral("setup.zip"));
    zip(tree, {QStringLiteral("-qr"), archive, QStringLiteral(".")});
    const QString exe = makeExe(archive, [&command](TZipArchiver &za) { za.setSFXCommandLine(command); });
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(folder);
    // No -p: this archive has no encrypted entry.
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out)});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(QFile::exists(out + '/' + made), qPrintable(QDir(out).entryList().join(',')));
}

void TestStub::relativeFolderMadeWithParents_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("made");
    // The relative folder given to -d and the path, under the working folder, where the files must
    // appear. ".\out" ends up as plain out.
    QTest::newRow("one character") << "x" << "x";
    QTest::newRow("two characters, then more") << "ab\\cd" << "ab/cd";
    QTest::newRow("one-character parts") << "a\\b\\c" << "a/b/c";
    QTest::newRow("forward slashes") << "x/yz" << "x/yz";
    QTest::newRow("dot first") << ".\\out" << "out";
    QTest::newRow("long first part") << "output\\deep" << "output/deep";
}

void TestStub::relativeFolderMadeWithParents()
{
    QFETCH(QString, folder);
    QFETCH(QString, made);
    const QString exe = makeExe(m_zip, [](TZipArchiver &za) {
        za.setSFXCommandLine(QStringLiteral("cmd.exe /c copy ><empty.txt ><copied.txt"));
    });
    QVERIFY(!exe.isEmpty());
    const QString work = m_dir->filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(work));
    // The run starts in `work`, so -d's relative path is resolved there; missing parent folders
    // must be created.
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), folder, QStringLiteral("-p"),
                                QStringLiteral("pass word")}, work);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The command found the files through the full path of the folder.
    QVERIFY(QFile::remove(work + '/' + made + QStringLiteral("/copied.txt")));
    compareTrees(m_tree, work + '/' + made);
}

// The command copies text.txt out to `seen` and writes its current folder, the extraction folder,
// to `where`.
void TestStub::temporaryFolderRemovedAfterCommand()
{
    // "><" as the proposed folder: each run extracts into a new folder of
    // its own inside the temporary folder, which is gone once the command
    // (that saw the files there) has ended.
    const QString seen = m_dir->filePath(QStringLiteral("seen.txt"));
    const QString where = m_dir->filePath(QStringLiteral("where.txt"));
    const QString exe = makeExe(m_zip, [&](TZipArchiver &za) {
        za.setSFXDefaultDir(QStringLiteral("><"));
        za.setSFXCommandLine(QStringLiteral("cmd.exe /c copy ><text.txt %1 && cd > %2").arg(windowsPath(seen), windowsPath(where)));
    });
    QVERIFY(!exe.isEmpty());
    QStringList folders;
    // Two runs, so the two folders can be compared.
    for (int run = 0; run < 2; ++run) {
        // A copy left by the first run cannot satisfy the second.
        QFile::remove(seen);
        const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-p"), QStringLiteral("pass word")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(Fixtures::readFile(seen), Fixtures::readFile(m_tree + QStringLiteral("/text.txt")));
        QString folder = QString::fromLocal8Bit(Fixtures::readFile(where)).trimmed();
        // Trailing backslashes are trimmed so winepath converts the folder itself.
        while (folder.endsWith('\\'))
            folder.chop(1);
        const Run unix = runStub(QStringLiteral("winepath"), {QStringLiteral("-u"), folder});
        const QString path = unix.out.trimmed();
        QVERIFY2(!path.isEmpty(), qPrintable(folder));
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        // The folder is gone but its parent still exists.
        QVERIFY2(QFileInfo(QFileInfo(path).path()).isDir(), qPrintable(path)); // inside the temporary folder
        folders << path;
    }
    QVERIFY2(folders[0] != folders[1], qPrintable(folders.join(' ')));
}

void TestStub::temporaryFolderLeavesNothing()
{
    // The folder made for the run goes too, not only the files in it, even
    // though the command's console lingers a moment in it after the command
    // has ended.
    const Run echo = runStub(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("echo %TEMP%")});
    const QString tempFolder = runStub(QStringLiteral("winepath"), {QStringLiteral("-u"), echo.out.trimmed()}).out.trimmed();
    QVERIFY2(QFileInfo(tempFolder).isDir(), qPrintable(echo.out));
    // Counts only "sfx*" folders, so other changes in the temporary folder do not disturb the
    // comparison.
    const auto ours = [&tempFolder] {
        return QDir(tempFolder).entryList({QStringLiteral("sfx*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList before = ours();
    const QString exe = makeExe(m_zip, [](TZipArchiver &za) {
        za.setSFXDefaultDir(QStringLiteral("><"));
        za.setSFXCommandLine(QStringLiteral("cmd.exe /c exit 4"));
    });
    QVERIFY(!exe.isEmpty());
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-p"), QStringLiteral("pass word")});
    // The command's exit code 4 comes back even when the temporary folder is used.
    QCOMPARE(r.exitCode, 4);
    QCOMPARE(ours(), before);
}

void TestStub::proposedFolderExpandsVariables_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("ending"); // of the folder the files went to, as Windows names it
    // m_dir/place exists only through MANTOLE_PLACE, which is set just before the run, so the
    // "\place\pkg" ending proves that variable was expanded.
    QTest::newRow("variable of the test's own") << "%MANTOLE_PLACE%\\pkg" << "\\place\\pkg";
    QTest::newRow("the user's desktop") << "%USERPROFILE%\\Desktop\\Mantole test" << "\\Desktop\\Mantole test";
    // The lower-case variable name must still be expanded.
    QTest::newRow("lower-case name") << "%userprofile%\\Documents\\pkg" << "\\Documents\\pkg";
}

void TestStub::proposedFolderExpandsVariables()
{
    // The wizard offers %USERPROFILE% places: the executable extracts
    // there, not into a folder named after the variable.
    QFETCH(QString, proposed);
    QFETCH(QString, ending);
    const QString place = m_dir->filePath(QStringLiteral("place"));
    // Set in this process's environment in Windows form before the executable is run.
    qputenv("MANTOLE_PLACE", windowsPath(place).toLocal8Bit());
    const QString where = m_dir->filePath(QStringLiteral("where.txt"));
    QFile::remove(where);
    const QString exe = makeExe(m_zip, [&](TZipArchiver &za) {
        za.setSFXDefaultDir(proposed);
        za.setSFXCommandLine(QStringLiteral("cmd.exe /c cd > %1").arg(windowsPath(where)));
    });
    QVERIFY(!exe.isEmpty());
    const QString work = m_dir->filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(work));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-p"), QStringLiteral("pass word")}, work);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QString folder = QString::fromLocal8Bit(Fixtures::readFile(where)).trimmed();
    // cd prints the folder; trailing backslashes are removed before its ending is compared.
    while (folder.endsWith('\\'))
        folder.chop(1);
    // The comparison ignores case, as Windows names do.
    QVERIFY2(folder.endsWith(ending, Qt::CaseInsensitive), qPrintable(folder));
    QVERIFY2(!folder.contains('%'), qPrintable(folder));
    const QString unix = runStub(QStringLiteral("winepath"), {QStringLiteral("-u"), folder}).out.trimmed();
    QVERIFY2(!unix.isEmpty(), qPrintable(folder));
    // These folders lie outside the test folder, e.g. under the Wine user's profile, so they are
    // deleted when the test returns.
    const auto removeFolder = qScopeGuard([&] { QDir(unix).removeRecursively(); });
    compareTrees(m_tree, unix);
}

// Plain concatenation of stub and archive, with no engine involved.
void TestStub::archiveSimplyAppended()
{
    // No options header, offsets relative to the archive's own start.
    const QString exe = m_dir->filePath(QStringLiteral("appended.exe"));
    QVERIFY(Fixtures::write(exe, Fixtures::readFile(stubUnderTest()) + Fixtures::readFile(m_zip)));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runStub(exe, {QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                QStringLiteral("pass word")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    compareTrees(m_tree, out);
}

void TestStub::shippedStubTakesIcons()
{
    // The shipped PE32 stub accepts an icon of the icon library, and the
    // icon read back from the executable is that icon.
    const std::optional<PeImage> library = PeImage::parse(Fixtures::readFile(QStringLiteral(MANTOLE_BIN_DIR "/icones.dll")));
    QVERIFY(library);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(library->iconFile(i).size(), 766);
    const QByteArray icon = library->iconFile(5);
    const QString exe = makeExe(m_zip, [&icon](TZipArchiver &za) {
        za.setSFXPath(kStub32);
        za.setSFXIcon(icon);
    });
    QVERIFY(!exe.isEmpty());
    const QByteArray bytes = Fixtures::readFile(exe);
    const std::optional<PeImage> patched = PeImage::parse(bytes);
    QVERIFY(patched);
    // The first 22 bytes, header and directory entry, are skipped; only the image bytes must match
    // icon 5.
    QCOMPARE(patched->iconFile(0).mid(22), icon.mid(22));
    // Optional header magic 0x10B read as its low byte: the output stays PE32, and the stub stays
    // under 200 KiB.
    QCOMPARE(static_cast<unsigned char>(bytes[Fixtures::getU32(bytes, 60) + 24]), 0x0Bu); // PE32
    QVERIFY(QFileInfo(kStub32).size() < 200 * 1024);

    // Its manifest asks for no elevation, whatever the file is called.
    const QByteArray stub = Fixtures::readFile(kStub32);
    const std::optional<PeImage> pe = PeImage::parse(stub);
    QByteArray manifest;
    // Resource type 24 is the manifest type. The walk takes the first name or ID, then its first
    // language, to reach the data entry, then maps its RVA to a file offset.
    for (const PeImage::DirectoryEntry &type : pe->directoryAt(0)) {
        if (type.nameOrId != 24 || !type.isSubdirectory())
            continue;
        const PeImage::DirectoryEntry id = pe->directoryAt(type.target()).at(0);
        const PeImage::DirectoryEntry language = pe->directoryAt(id.target()).at(0);
        const std::optional<PeImage::DataEntry> data = pe->dataEntryAt(language.target());
        QVERIFY(data);
        manifest = stub.mid(*pe->resourceFileOffset(data->rva), data->size);
    }
    // The manifest must request asInvoker, so the executable does not ask for elevation.
    QVERIFY(manifest.contains("requestedExecutionLevel level=\"asInvoker\""));
    QVERIFY(manifest.contains("Microsoft.Windows.Common-Controls"));
    // Long paths, and every Windows from 7 to 11 named (10 and 11 share one id).
    QVERIFY(manifest.contains("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"));
    for (const char *windows : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                                "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"})
        QVERIFY2(manifest.contains(QByteArray("<supportedOS Id=\"{") + windows + "}\"/>"), windows);
    // One icon only: group 1 holding a single 744-byte image.
    QCOMPARE(pe->iconFile(0).size(), 766);
    // No second icon group exists.
    QVERIFY(pe->iconFile(1).isEmpty());
}

// Creates a QCoreApplication, not a GUI one, and runs the slots in declaration order.
QTEST_GUILESS_MAIN(TestStub)
#include "tst_stub.moc"
