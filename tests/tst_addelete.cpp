// Adding to and deleting from archives through the compression library,
// judged by Info-ZIP unzip, 7-Zip and Python's zipfile.

#include "Fixtures.h"
#include "Referees.h"
#include "ScriptedHost.h"
#include "Zip64Choice.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Setup {
    // Every archiver in the suite loads its library from the build's binary folder and uses the
    // build's stub whenever it makes an executable.
    Setup()
    {
        za.setDLLDirectory(QStringLiteral(MANTOLE_BIN_DIR));
        za.setSFXPath(QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin"));
        za.setHowToDelete(htdFinal);
    }
    // host is declared before za, so it is constructed first and outlives the archiver that holds
    // its address. It answers passwords and disk questions from its script, so no run waits on a
    // dialog.
    ScriptedHost host;
    TZipArchiver za{&host};
};

// Each entry's central record (its local-header offset blanked) and its
// local record, by name, read straight from a plain archive's bytes.
struct Records {
    QByteArray central, local;
};
// Reads only the end record and the 32-bit size and offset fields, so it suits archives without
// Zip64 values; a missing end record gives an empty map.
QMap<QByteArray, Records> recordsOf(const QByteArray &zip)
{
    QMap<QByteArray, Records> records;
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06"));
    if (end < 0)
        return records;
    // Offset 16 of the end record holds where the central directory starts. The walk stops at the
    // first bytes that are not a central header, or at a header whose fixed part would run past
    // the end.
    qsizetype at = Fixtures::getU32(zip, end + 16);
    while (at + 46 <= zip.size() && zip.mid(at, 4) == QByteArray("PK\x01\x02")) {
        const auto u16 = [&zip](qsizetype i) { return quint16(uchar(zip[i]) | uchar(zip[i + 1]) << 8); };
        // A central header is 46 fixed bytes plus the name, extra and comment lengths at offsets
        // 28, 30 and 32; for example, a 10-byte name with no extra field or comment makes 56
        // bytes.
        const qsizetype length = 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
        Records r;
        r.central = zip.mid(at, length);
        // The copy's local-header offset is zeroed because deletes and adds move records; with it
        // blanked, a record that only moved still compares equal.
        Fixtures::putU32(r.central, 42, 0);
        const qsizetype local = Fixtures::getU32(zip, at + 42);
        // The local record spans 30 fixed bytes, its own name and extra lengths (offsets 26 and
        // 28) and the compressed size read from the central header at offset 20, so the entry's
        // data is compared too.
        r.local = zip.mid(local, 30 + u16(local + 26) + u16(local + 28) + Fixtures::getU32(zip, at + 20));
        // Keys are the raw stored name bytes; QMap::insert lets a later duplicate name replace an
        // earlier one.
        records.insert(zip.mid(at + 46, u16(at + 28)), r);
        at += length;
    }
    return records;
}

// Runs mantole-cli in a folder and waits for it; its exit code.
int runCli(const QString &folder, const QStringList &args, QByteArray *errors = nullptr)
{
    QProcess cli;
    cli.setWorkingDirectory(folder);
    cli.start(QStringLiteral(MANTOLE_CLI), args);
    cli.waitForFinished(120000);
    if (errors)
        *errors = cli.readAllStandardError();
    // A crash or kill gives -1, which never equals a real exit code of 0.
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

QStringList names(const TZipArchiver &za)
{
    QStringList list;
    for (const ZipDirEntry &e : za.Entries())
        list << e.FileName();
    // Sorting lets tests compare against fixed lists whatever the stored order. The sort is by
    // code point, so upper case comes before lower case and é.txt comes after every ASCII name.
    list.sort();
    return list;
}

} // namespace

// QTest calls init before each slot and cleanup after it, so every test starts in a freshly made
// tree.
class TestAddDelete : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addToNewArchive_data();
    void addToNewArchive();
    void storedSuffixesAndEncryption();
    void addAndDeleteKeepTheStub();
    void addIntoNewExecutable();
    void updateAndFreshen_data();
    void updateAndFreshen();
    void datesOutsideTheDosRange_data();
    void datesOutsideTheDosRange();
    void deleteByName();
    void addOptions_data();
    void addOptions();
    void zip64CountsAfterDelete();
    void localZip64AtTheThreshold_data();
    void localZip64AtTheThreshold();
    void cancelLeavesArchive();
    void refusals();
    void damagedEntryLeavesArchive_data();
    void damagedEntryLeavesArchive();
    void wrongDirectoryOffset_data();
    void wrongDirectoryOffset();
    void failedReplacementKeepsOldEntry();
    void failedAddLeavesNoNewFile_data();
    void failedAddLeavesNoNewFile();
    void keptRecordsStayByteForByte();
    void exactNamesBeforePatterns_data();
    void exactNamesBeforePatterns();
    void concurrentAddsTakeTurns();
    void lockedArchiveIsWaitedFor();
    void longPasswordsAreWhole();
    void nonRegularFilesAreRefused();

private:
    void makeTree();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
};

void TestAddDelete::init()
{
    // Replacing the pointer deletes the previous test's temporary folder. Archives are written
    // into m_dir, one level above the tree being added, so they never fall inside it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
    makeTree();
    // With tree as the current folder, bare names such as readme.txt and "." in the specs resolve
    // inside the tree.
    QDir::setCurrent(m_dir->filePath(QStringLiteral("tree")));
}

void TestAddDelete::cleanup()
{
    // Puts the working folder back before the next init replaces m_dir.
    QDir::setCurrent(m_previousFolder);
}

void TestAddDelete::makeTree()
{
    const QString tree = m_dir->filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/docs/deep"));
    // The sizes are 4,000 bytes for readme.txt, 1,800 for notes.txt, 0 for empty.txt and 1,600 for
    // photo.png, which is only text under a .png name; été.txt gives a name outside ASCII.
    Fixtures::write(tree + QStringLiteral("/readme.txt"), QByteArray("read me\n").repeated(500));
    Fixtures::write(tree + QStringLiteral("/docs/notes.txt"), QByteArray("notes\n").repeated(300));
    Fixtures::write(tree + QStringLiteral("/docs/deep/empty.txt"), QByteArray());
    Fixtures::write(tree + QStringLiteral("/docs/photo.png"), QByteArray("not really a png").repeated(100));
    Fixtures::write(tree + QStringLiteral("/été.txt"), "accents");
}

void TestAddDelete::addToNewArchive_data()
{
    QTest::addColumn<int>("level");
    // Options travel as raw bits because the data table needs a plain type; the test rebuilds them
    // with AddOpts::fromBits.
    QTest::addColumn<quint32>("options");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{"docs\\deep\\empty.txt", "docs\\notes.txt", "docs\\photo.png", "readme.txt", "été.txt"};
    QTest::newRow("level 6, folders kept, recursing") << 6 << AddOpts{AddDirNames, AddRecurseDirs}.bits() << all;
    QTest::newRow("level 0") << 0 << AddOpts{AddDirNames, AddRecurseDirs}.bits() << all;
    QTest::newRow("folders dropped")
        << 9 << AddOpts{AddRecurseDirs}.bits()
        << QStringList{"empty.txt", "notes.txt", "photo.png", "readme.txt", "été.txt"};
    QTest::newRow("folder entries too")
        << 9 << AddOpts{AddDirNames, AddRecurseDirs, AddSeparateDirs}.bits()
        << QStringList{"docs\\", "docs\\deep\\", "docs\\deep\\empty.txt", "docs\\notes.txt", "docs\\photo.png",
                       "readme.txt", "été.txt"};
}

void TestAddDelete::addToNewArchive()
{
    QFETCH(int, level);
    QFETCH(quint32, options);
    QFETCH(QStringList, expected);
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("new.zip"));
    s.za.setZipFileName(zip);
    s.za.setAddCompLevel(level);
    s.za.setAddOptions(AddOpts::fromBits(options));
    s.za.setFSpecArgs({QStringLiteral(".")});
    s.za.AddFiles();
    // ProcessedCount counts folder entries too, so in every row it equals the length of the
    // expected list.
    QCOMPARE(s.za.ProcessedCount(), expected.size());
    // A completed add empties the spec list.
    QVERIFY(s.za.FSpecArgs().isEmpty());
    QCOMPARE(names(s.za), expected); // re-listed after the add
    Referees::verifyArchive(zip);
    // Folder entries hold no data and are skipped. A file must be stored (method 0) when the level
    // is 0, its name ends in .png or it is empty, and deflated (method 8) otherwise; at level 6,
    // for example, readme.txt gets 8 and photo.png gets 0.
    for (const ZipDirEntry &e : s.za.Entries())
        if (!e.FileName().endsWith('\\'))
            QCOMPARE(e.Method, level == 0 || e.FileName().endsWith(QLatin1String(".png")) || e.UncompressedSize == 0 ? 0 : 8);
}

void TestAddDelete::storedSuffixesAndEncryption()
{
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("secret.zip"));
    s.za.setZipFileName(zip);
    s.za.setAddOptions(AddOpts{AddDirNames, AddEncrypt});
    // There are two scripted answers, both "pass"; the check below shows the host is asked exactly
    // twice for this one add of two files.
    s.host.passwords = {QStringLiteral("pass"), QStringLiteral("pass")}; // asked twice, the same
    s.za.setFSpecArgs({QStringLiteral("readme.txt"), QStringLiteral("docs/photo.png")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 2);
    QCOMPARE(s.host.passwordPrompts.size(), 2);
    for (const ZipDirEntry &e : s.za.Entries())
        QVERIFY(e.Encrypted);
    QProcess unzip;
    // unzip decrypting readme.txt with the same password and printing it to standard output shows
    // the encrypted entry opens in another tool.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("pass"), QStringLiteral("-p"), zip,
                                          QStringLiteral("readme.txt")});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.readAllStandardOutput(), QByteArray("read me\n").repeated(500));
}

void TestAddDelete::addAndDeleteKeepTheStub()
{
    // An executable written by the engine gets a file and loses one; its
    // stub and header stay byte for byte and every offset stays right.
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("app.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    s.za.setZipFileName(zip);
    // WriteSFX turns the copied archive into an executable. ZipFileName then names the new file,
    // and ArchiveStart gives the offset where the archive part begins after the stub.
    QCOMPARE(s.za.WriteSFX(), 0);
    const QString exe = s.za.ZipFileName();
    const qint64 start = s.za.ArchiveStart();
    // Everything before ArchiveStart, the stub and its header, is kept to compare after both
    // edits.
    const QByteArray prefix = Fixtures::readFile(exe).left(start);

    s.za.setAddOptions(AddOpts{AddDirNames});
    s.za.setFSpecArgs({QStringLiteral("été.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 1);
    // plain.zip holds six entries, so the added file makes 7 and deleting data.bin brings the
    // count back to 6.
    QCOMPARE(s.za.Count(), 7);
    s.za.setFSpecArgs({QStringLiteral("data.bin")});
    s.za.DeleteEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(s.za.Count(), 6);

    QCOMPARE(Fixtures::readFile(exe).left(start), prefix);
    QCOMPARE(s.za.ArchiveStart(), start);
    QVERIFY(!s.za.OffsetsMismatch());
    Referees::verifyArchive(exe);
}

void TestAddDelete::addIntoNewExecutable()
{
    Setup s;
    const QString exe = m_dir->filePath(QStringLiteral("fresh.exe"));
    s.za.setZipFileName(exe);
    s.za.setAddOptions(AddOpts{AddDirNames, AddRecurseDirs});
    s.za.setFSpecArgs({QStringLiteral("docs")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 3);
    // The .exe name makes the engine put a stub in front, so the archive starts past 0. docs gives
    // three files because folders are not separate entries here.
    QVERIFY(s.za.ArchiveStart() > 0);
    QVERIFY(!s.za.OffsetsMismatch());
    Referees::verifyArchive(exe);
}

void TestAddDelete::updateAndFreshen_data()
{
    // The update row adds readme.txt again and été.txt for the first time, so 2 are processed and
    // 3 entries result. Freshen replaces only readme.txt and never adds été.txt, so 1 is processed
    // and 2 entries remain.
    QTest::addColumn<quint32>("options");
    QTest::addColumn<int>("processed");
    QTest::addColumn<int>("count");
    // The archive holds readme.txt (older than the file on disk) and
    // docs/notes.txt (as new as the file); été.txt is not in it.
    QTest::newRow("update: newer and new files") << AddOpts{AddDirNames, AddUpdate}.bits() << 2 << 3;
    QTest::newRow("freshen: only newer files already there") << AddOpts{AddDirNames, AddFreshen}.bits() << 1 << 2;
}

void TestAddDelete::updateAndFreshen()
{
    QFETCH(quint32, options);
    QFETCH(int, processed);
    QFETCH(int, count);
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("u.zip"));
    s.za.setZipFileName(zip);
    s.za.setAddOptions(AddOpts{AddDirNames});
    s.za.setFSpecArgs({QStringLiteral("readme.txt"), QStringLiteral("docs/notes.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.Count(), 2);
    {
        QFile readme(QStringLiteral("readme.txt"));
        QVERIFY(readme.open(QIODevice::ReadWrite));
        // Moving readme.txt's modification time an hour ahead makes it newer than its entry, while
        // notes.txt keeps the time already stored.
        QVERIFY(readme.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    s.za.setAddOptions(AddOpts::fromBits(options));
    s.za.setFSpecArgs({QStringLiteral("readme.txt"), QStringLiteral("docs/notes.txt"), QStringLiteral("été.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), processed);
    QCOMPARE(s.za.Count(), count);
    Referees::verifyArchive(zip);
}

void TestAddDelete::datesOutsideTheDosRange_data()
{
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QDateTime>("stored");
    // first and last are the extremes the DOS fields can hold. last ends on an even second, 58,
    // because seconds are stored halved.
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    const QDateTime last(QDate(2107, 12, 31), QTime(23, 59, 58));
    QTest::newRow("2200: the last date") << QDateTime(QDate(2200, 1, 1), QTime(12, 0)) << last;
    QTest::newRow("first moment of 2108: the last date") << QDateTime(QDate(2108, 1, 1), QTime(0, 0)) << last;
    QTest::newRow("last second of 2107") << QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59)) << last;
    // An odd second rounds down: 9 seconds are stored as 4 halves and read back as 8.
    QTest::newRow("2024, to the two seconds below")
        << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)) << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 8));
    QTest::newRow("last second of 1979: the first date") << QDateTime(QDate(1979, 12, 31), QTime(23, 59, 59)) << first;
    QTest::newRow("1975: the first date") << QDateTime(QDate(1975, 6, 1), QTime(12, 0)) << first;
}

void TestAddDelete::datesOutsideTheDosRange()
{
    // The format holds 1980 to 2107: a date outside is clamped, never wrapped
    // into another year, and the entry it makes stays current for --update.
    QFETCH(QDateTime, modified);
    QFETCH(QDateTime, stored);
    {
        QFile file(QStringLiteral("readme.txt"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("dates.zip"));
    s.za.setZipFileName(zip);
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.Count(), 1);
    const uint32_t dos = s.za.Entries().front().DateTime;
    // Unpacks the DOS date and time: years since 1980 in bits 25 to 31, month in 21 to 24, day in
    // 16 to 20, hour in 11 to 15, minute in 5 to 10, and halved seconds in 0 to 4. For example,
    // 2107 puts 127 in the year field, the largest value seven bits hold.
    const QDateTime found(QDate(1980 + int(dos >> 25), int(dos >> 21) & 15, int(dos >> 16) & 31),
                          QTime(int(dos >> 11) & 31, int(dos >> 5) & 63, int(dos & 31) * 2));
    QCOMPARE(found, stored);

    const QByteArray before = Fixtures::readFile(zip);
    // Updating with the same unchanged file must find the clamped entry current, so nothing is
    // processed and not one byte of the archive changes.
    s.za.setAddOptions(AddOpts{AddUpdate});
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 0);
    QCOMPARE(Fixtures::readFile(zip), before);
}

void TestAddDelete::deleteByName()
{
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("d.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    s.za.setZipFileName(zip);
    // Names as the engine lists them, with "\", and a wildcard.
    s.za.setFSpecArgs({QStringLiteral("docs\\deep\\empty.txt"), QStringLiteral("*.bin")});
    // data.bin is the only .bin entry, so the exact name and the wildcard together remove 2
    // entries, while the folder entries for docs stay.
    s.za.DeleteEntries();
    QCOMPARE(s.za.ProcessedCount(), 2);
    QCOMPARE(names(s.za), (QStringList{"docs\\", "docs\\deep\\", "docs\\notes.txt", "readme.txt"}));
    Referees::verifyArchive(zip);

    const QByteArray before = Fixtures::readFile(zip);
    // A name that matches nothing deletes nothing and leaves the file byte for byte as it was.
    s.za.setFSpecArgs({QStringLiteral("no-such-entry")});
    s.za.DeleteEntries();
    QCOMPARE(s.za.ProcessedCount(), 0);
    QCOMPARE(Fixtures::readFile(zip), before);
}

void TestAddDelete::addOptions_data()
{
    QTest::addColumn<quint32>("options");
    QTest::addColumn<QStringList>("exclusions");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("sourcesRemain");
    const quint32 base = AddOpts{AddDirNames, AddRecurseDirs}.bits();
    QTest::newRow("exclusions") << base << QStringList{"*.png", "docs/deep/*"}
                                << QStringList{"docs\\notes.txt", "readme.txt", "été.txt"} << true;
    // Excluding every .png and .txt name leaves only .hidden; it is added with AddHiddenFiles and
    // left out without it, giving an empty list.
    QTest::newRow("hidden files") << (base | AddOpts{AddHiddenFiles}.bits()) << QStringList{"*.png", "*.txt"}
                                  << QStringList{".hidden"} << true;
    QTest::newRow("hidden files left out") << base << QStringList{"*.png", "*.txt"} << QStringList{} << true;
    // AddMove deletes each source once it is in the archive; whether readme.txt still exists is
    // the sign checked below.
    QTest::newRow("move") << (base | AddOpts{AddMove}.bits()) << QStringList{}
                          << QStringList{"docs\\deep\\empty.txt", "docs\\notes.txt", "docs\\photo.png",
                                         "readme.txt", "été.txt"}
                          << false;
}

void TestAddDelete::addOptions()
{
    QFETCH(quint32, options);
    QFETCH(QStringList, exclusions);
    QFETCH(QStringList, expected);
    QFETCH(bool, sourcesRemain);
    // The dot file is made in the tree, the current folder, for every row.
    QVERIFY(Fixtures::write(QStringLiteral(".hidden"), "dot file"));
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("o.zip"));
    s.za.setZipFileName(zip);
    s.za.setAddOptions(AddOpts::fromBits(options));
    s.za.setFSpecArgs({QStringLiteral(".")});
    s.za.setFSpecArgsExcl(exclusions);
    s.za.AddFiles();
    QCOMPARE(names(s.za), expected);
    // Like the spec list, the exclusion list is empty after the add.
    QVERIFY(s.za.FSpecArgsExcl().isEmpty());
    QCOMPARE(QFile::exists(QStringLiteral("readme.txt")), sourcesRemain);
    for (const ZipDirEntry &e : s.za.Entries())
        QCOMPARE((e.Flags & 0x800) != 0, e.FileName() == QStringLiteral("été.txt")); // UTF-8 flag, only when needed
}

void TestAddDelete::zip64CountsAfterDelete()
{
    // 70,000 entries less one: the counts still need the Zip64 end record.
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("many.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("zip64-many.zip")), zip));
    s.za.setZipFileName(zip);
    // Deleting a single entry forces the whole directory and its end records to be written again.
    s.za.setFSpecArgs({QStringLiteral("f00042")});
    s.za.DeleteEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(s.za.Count(), 69999);
    // 69,999 is still above the 65,535 a 16-bit count holds, so Python's zipfile can list them all
    // only if the rewritten Zip64 end record is right.
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))"),
                                             zip});
    QVERIFY(python.waitForFinished());
    QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("69999"));
}

void TestAddDelete::localZip64AtTheThreshold_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("worstData"); // deflate's bound, or the size when stored
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("reserved");
    const quint64 mark = 0xFFFFFFFF; // a 32-bit size field holds less
    QTest::newRow("small file") << quint64(1000) << quint64(1011) << false << false;
    QTest::newRow("stored, one below the mark") << mark - 1 << mark - 1 << false << false;
    QTest::newRow("stored, at the mark") << mark << mark << false << true;
    // Encryption puts a 12-byte header before the data: mark - 12 plus 12 reaches the mark and
    // reserves the field, while mark - 13 plus 12 stays one below.
    QTest::newRow("stored, encrypted, the header reaches the mark") << mark - 12 << mark - 12 << true << true;
    QTest::newRow("stored, encrypted, one below with the header") << mark - 13 << mark - 13 << true << false;
    // The decision rests on worstData, not on size: a deflated file two million bytes under the
    // mark still reserves the field when its bound reaches the mark.
    QTest::newRow("deflated, the bound one below the mark") << mark - 2000000 << mark - 1 << false << false;
    QTest::newRow("deflated, the bound at the mark") << mark - 2000000 << mark << false << true;
    // 4,293,918,718 incompressible bytes deflate to 4,295,224,178 at level 1.
    QTest::newRow("incompressible, a MiB below the mark")
        << quint64(4293918718) << quint64(4293918718 + 1310532) << false << true;
    QTest::newRow("encrypted, the bound 12 below the mark") << mark - 2000000 << mark - 12 << true << true;
    // 5 << 30 is 5 GiB, far past the 32-bit mark.
    QTest::newRow("past 4 GiB") << (quint64(5) << 30) << (quint64(5) << 30) + 1000 << false << true;
}

void TestAddDelete::localZip64AtTheThreshold()
{
    // A local header is written before its data: its Zip64 field is
    // reserved whenever the data may reach the mark at worst.
    QFETCH(quint64, size);
    QFETCH(quint64, worstData);
    QFETCH(bool, encrypted);
    QFETCH(bool, reserved);
    // Calling zipformat::reserveLocalZip64 directly tests the threshold without writing any 4 GiB
    // file.
    QCOMPARE(zipformat::reserveLocalZip64(size, worstData, encrypted), reserved);
}

void TestAddDelete::cancelLeavesArchive()
{
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("c.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    s.za.setZipFileName(zip);
    // Cancelling at the first new-file event stops the add before any file goes in.
    s.za.setOnProgress([](TZipArchiver *sender, ProgressType type, const QString &, int64_t) {
        if (type == ptNewFile)
            sender->setCancelRequested(true);
    });
    s.za.setAddOptions(AddOpts{AddDirNames, AddRecurseDirs});
    s.za.setFSpecArgs({QStringLiteral(".")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 0);
    // The archive must match the fixture byte for byte, and the folder must hold nothing but
    // c.zip, so no temporary file is left behind; tree is a folder and is not listed.
    QCOMPARE(Fixtures::readFile(zip), Fixtures::read(QStringLiteral("plain.zip")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.zip")});
}

void TestAddDelete::refusals()
{
    Setup s;
    s.za.setZipFileName(m_dir->filePath(QStringLiteral("r.zip")));
    // The refusals are checked in this order: no specs to add, no specs to delete, a spec but no
    // archive yet, then an update on a spanned archive.
    s.za.AddFiles();
    QCOMPARE(s.za.ErrCode(), int(ZipMessages::NothingToAdd));
    s.za.DeleteEntries();
    QCOMPARE(s.za.ErrCode(), int(ZipMessages::NothingToDelete));
    s.za.setFSpecArgs({QStringLiteral("x")});
    s.za.DeleteEntries();
    QCOMPARE(s.za.ErrCode(), int(ZipMessages::NoArchiveName));
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.setAddOptions(AddOpts{AddDiskSpan, AddUpdate});
    s.za.AddFiles();
    QCOMPARE(s.za.ErrCode(), int(ZipMessages::FreshenOnSpannedArchive));
    // A refused add keeps the spec list, whereas a completed one empties it.
    QCOMPARE(s.za.FSpecArgs(), QStringList{QStringLiteral("readme.txt")});
}

void TestAddDelete::damagedEntryLeavesArchive_data()
{
    QTest::addColumn<bool>("forDelete");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("processed");
    // plain.zip's first local header gets a flipped signature byte.
    QTest::newRow("add") << false << "été.txt" << 0;
    QTest::newRow("delete of another entry") << true << "data.bin" << 0;
}

void TestAddDelete::damagedEntryLeavesArchive()
{
    QFETCH(bool, forDelete);
    QFETCH(QString, name);
    QFETCH(int, processed);
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("damaged.zip"));
    QByteArray bytes = Fixtures::read(QStringLiteral("plain.zip"));
    // Offset 1 is the K of the PK signature that starts the first local header.
    bytes[1] = 'Q';
    QVERIFY(Fixtures::write(zip, bytes));
    s.za.setZipFileName(zip);
    const int count = s.za.Count();
    // The central directory is still read, so the archive lists more than one entry despite the
    // damaged header.
    QVERIFY(count > 1);
    s.za.setAddOptions(AddOpts{AddDirNames});
    s.za.setFSpecArgs({name});
    forDelete ? s.za.DeleteEntries() : s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), processed);
    // Both the add and the delete of an undamaged entry stop with a message naming the damaged
    // entry. Each keeps the file unchanged and leaves no other file beside it.
    QVERIFY2(s.za.Message().contains(QLatin1String("damaged entry")), qPrintable(s.za.Message()));
    QCOMPARE(Fixtures::readFile(zip), bytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("damaged.zip")});
}

void TestAddDelete::wrongDirectoryOffset_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("stored too far") << 100;
    QTest::newRow("stored too near") << -100;
}

void TestAddDelete::wrongDirectoryOffset()
{
    // The directory offset alone is wrong; the local offsets are right and
    // every entry must survive a rewrite.
    QFETCH(int, error);
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("offset.zip"));
    QByteArray bytes = Fixtures::read(QStringLiteral("plain.zip"));
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06"));
    // Offset 16 of the end record is the directory's start; error moves it 100 bytes past or
    // before the real one.
    Fixtures::putU32(bytes, end + 16, Fixtures::getU32(bytes, end + 16) + error);
    QVERIFY(Fixtures::write(zip, bytes));
    s.za.setZipFileName(zip);
    const int count = s.za.Count();
    s.za.setAddOptions(AddOpts{AddDirNames});
    s.za.setFSpecArgs({QStringLiteral("été.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(s.za.Count(), count + 1);
    Referees::verifyArchive(zip);
}

void TestAddDelete::failedReplacementKeepsOldEntry()
{
    // readme.txt is in the archive; its replacement needs a password that
    // nobody gives. The old entry stays, where it was.
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("keep.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    s.za.setZipFileName(zip);
    const QStringList before = names(s.za);
    const auto old = recordsOf(Fixtures::readFile(zip)).value("readme.txt");
    QVERIFY(!old.central.isEmpty());
    s.za.setAddOptions(AddOpts{AddDirNames, AddEncrypt});
    // An empty answer stands for a cancelled password dialog, so neither file is added and the
    // archive stays identical to the fixture.
    s.host.passwords = {QString()}; // the dialog is cancelled
    s.za.setFSpecArgs({QStringLiteral("readme.txt"), QStringLiteral("été.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 0);
    QCOMPARE(names(s.za), before);
    QCOMPARE(Fixtures::readFile(zip), Fixtures::read(QStringLiteral("plain.zip")));

    // A second file that does go in: the old readme.txt is kept beside it.
    s.za.setAddOptions(AddOpts{AddDirNames});
    // With every permission cleared, an ordinary user cannot read readme.txt, so its replacement
    // fails while été.txt goes in.
    QFile::setPermissions(QStringLiteral("readme.txt"), QFileDevice::Permissions());
    s.za.setFSpecArgs({QStringLiteral("readme.txt"), QStringLiteral("été.txt")});
    s.za.AddFiles();
    // Owner read and write come back right after the run, before any check below can end the test
    // early.
    QFile::setPermissions(QStringLiteral("readme.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (::geteuid() == 0)
        QCOMPARE(s.za.ProcessedCount(), 2); // root reads it anyway
    else
        QCOMPARE(s.za.ProcessedCount(), 1);
    if (::geteuid() != 0)
        QCOMPARE(recordsOf(Fixtures::readFile(zip)).value("readme.txt").local, old.local);
    // In both cases the count grows by one, for été.txt; as root, readme.txt is replaced rather
    // than added.
    QCOMPARE(s.za.Count(), before.size() + 1);
    Referees::verifyArchive(zip);
}

void TestAddDelete::failedAddLeavesNoNewFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("new archive") << "new.zip";
    QTest::newRow("new executable") << "new.exe";
}

void TestAddDelete::failedAddLeavesNoNewFile()
{
    QFETCH(QString, name);
    Setup s;
    s.za.setZipFileName(m_dir->filePath(name));
    s.za.setAddOptions(AddOpts{AddDirNames, AddEncrypt});
    // The cancelled password stops the only file, and neither a new .zip nor a new .exe, with its
    // stub, may be left in the folder.
    s.host.passwords = {QString()};
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestAddDelete::keptRecordsStayByteForByte()
{
    // Info-ZIP's Unix extra fields, entry comments: a delete and an add move
    // the kept records but change none of their bytes.
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("kept.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("records-kept.zip")), zip));
    // The copy gets owner read and write so the engine can rewrite it whatever mode the fixture
    // has.
    QFile::setPermissions(zip, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto before = recordsOf(Fixtures::readFile(zip));
    QVERIFY(before.contains("docs/notes.txt") && before.contains("data.bin"));
    s.za.setZipFileName(zip);
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.DeleteEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
    s.za.setAddOptions(AddOpts{AddDirNames});
    s.za.setFSpecArgs({QStringLiteral("été.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 1);
    const auto after = recordsOf(Fixtures::readFile(zip));
    // One entry deleted and one added keeps the count; every other entry's central and local
    // records must keep their bytes.
    QCOMPARE(after.size(), before.size());
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (it.key() == "readme.txt")
            continue;
        QVERIFY2(after.value(it.key()).central == it->central, it.key().constData());
        QVERIFY2(after.value(it.key()).local == it->local, it.key().constData());
    }
    // The archive comment survives both rewrites.
    QCOMPARE(s.za.ArchiveComment(), QStringLiteral("archive comment kept"));
    Referees::verifyArchive(zip);
}

void TestAddDelete::exactNamesBeforePatterns_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("exact name, other case kept") << "case-names.zip" << "a.txt" << QStringList{"A.TXT", "keep.txt"};
    QTest::newRow("exact upper-case name") << "case-names.zip" << "A.TXT" << QStringList{"a.txt", "keep.txt"};
    // No entry is named ?.TxT, so the selection is read as a pattern that matches both a.txt and
    // A.TXT regardless of case, leaving only keep.txt.
    QTest::newRow("no entry of that name: a pattern") << "case-names.zip" << "?.TxT" << QStringList{"keep.txt"};
    // wildcard-names.zip has an entry literally named b?.txt; the exact match wins, so bx.txt and
    // by.txt stay.
    QTest::newRow("a name holding '?'") << "wildcard-names.zip" << "b?.txt" << QStringList{"bx.txt", "by.txt"};
    // With no entry named b*, the pattern matches every entry and the archive is left empty.
    QTest::newRow("a pattern") << "wildcard-names.zip" << "b*" << QStringList{};
}

void TestAddDelete::exactNamesBeforePatterns()
{
    QFETCH(QString, fixture);
    QFETCH(QString, selection);
    QFETCH(QStringList, left);
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("names.zip"));
    QVERIFY(QFile::copy(Fixtures::path(fixture), zip));
    QFile::setPermissions(zip, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    s.za.setZipFileName(zip);
    s.za.setFSpecArgs({selection});
    s.za.DeleteEntries();
    QCOMPARE(names(s.za), left);

    // Extraction and tests select the same way.
    QVERIFY(QFile::copy(Fixtures::path(fixture), m_dir->filePath(QStringLiteral("again.zip"))));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    s.za.setZipFileName(m_dir->filePath(QStringLiteral("again.zip")));
    // The same selection on an untouched copy must extract exactly the entries the delete removed:
    // the total minus those left.
    const int all = s.za.Count();
    s.za.setExtrBaseDir(out);
    s.za.setFSpecArgs({selection});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), all - int(left.size()));
    QCOMPARE(int(QDir(out).entryList(QDir::Files).size()), all - int(left.size()));
}

void TestAddDelete::concurrentAddsTakeTurns()
{
    // Two runs adding to one archive at once: both files end up in it.
    const QString tree = m_dir->filePath(QStringLiteral("tree"));
    const QString zip = m_dir->filePath(QStringLiteral("busy.zip"));
    for (int trial = 0; trial < 5; ++trial) {
        // Each of the five trials restores plain.zip, and both runs start without waiting so their
        // adds overlap.
        QVERIFY(Fixtures::write(zip, Fixtures::read(QStringLiteral("plain.zip"))));
        QProcess first, second;
        for (QProcess *p : {&first, &second})
            p->setWorkingDirectory(tree);
        first.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("add"), zip, QStringLiteral("readme.txt")});
        second.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("add"), zip, QStringLiteral("été.txt")});
        QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        Setup s;
        s.za.setZipFileName(zip);
        QVERIFY2(names(s.za).contains(QStringLiteral("été.txt")), qPrintable(names(s.za).join(' ')));
        // readme.txt is already in plain.zip and is replaced, so 7 entries, the six plus été.txt,
        // show that neither run lost the other's work.
        QCOMPARE(s.za.Count(), 7);
    }
}

void TestAddDelete::lockedArchiveIsWaitedFor()
{
    // Another program holds the archive's lock for a moment: the add waits
    // for it instead of writing over its work.
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
        QSKIP("flock (util-linux) is not installed");
    const QString zip = m_dir->filePath(QStringLiteral("held.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    QProcess holder;
    holder.start(QStringLiteral("flock"), {zip, QStringLiteral("-c"), QStringLiteral("echo held; sleep 2")});
    // Waiting for "held" on the holder's output ensures flock holds the lock before the run
    // starts; the holder keeps it for two seconds.
    QVERIFY(holder.waitForReadyRead(10000));
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(runCli(m_dir->filePath(QStringLiteral("tree")), {QStringLiteral("add"), zip, QStringLiteral("été.txt")}), 0);
    // A wait of at least a second shows the run blocked on the lock instead of writing at once.
    QVERIFY(waited.elapsed() >= 1000); // it did wait for the holder
    QVERIFY(holder.waitForFinished());
    Setup s;
    s.za.setZipFileName(zip);
    QVERIFY(names(s.za).contains(QStringLiteral("été.txt")));
}

void TestAddDelete::longPasswordsAreWhole()
{
    // A 100-byte password works whole: unzip opens the entry with it, and a
    // password sharing its first 80 bytes does not.
    const QString password = QString(QLatin1Char('p')).repeated(90) + QStringLiteral("0123456789");
    const QString near = QString(QLatin1Char('p')).repeated(90) + QStringLiteral("9876543210");
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("long.zip"));
    s.za.setZipFileName(zip);
    s.za.setAddOptions(AddOpts{AddDirNames, AddEncrypt});
    s.za.setPassword(password);
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-P"), password, QStringLiteral("-p"), zip});
    QVERIFY(unzip.waitForFinished());
    QCOMPARE(unzip.readAllStandardOutput(), QByteArray("read me\n").repeated(500));

    s.za.setExtrOptions(ExtrOpts{ExtrTest});
    // Unattended test-only extraction gives no password prompt, so the wrong password processes 0
    // entries and the right one tests the single entry.
    s.za.setUnattended(true);
    // The selection is given again before each run.
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.setPassword(near);
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 0);
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.setPassword(password);
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
}

void TestAddDelete::nonRegularFilesAreRefused()
{
    // A FIFO to add would block the run forever; it is left out at once.
    QVERIFY(::mkfifo("pipe", 0600) == 0);
    Setup s;
    const QString zip = m_dir->filePath(QStringLiteral("fifo.zip"));
    s.za.setZipFileName(zip);
    s.za.setAddOptions(AddOpts{AddDirNames});
    s.za.setFSpecArgs({QStringLiteral("pipe"), QStringLiteral("readme.txt")});
    s.za.AddFiles();
    // readme.txt alone is processed and listed; the FIFO is left out.
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(names(s.za), QStringList{QStringLiteral("readme.txt")});
    // A FIFO as the archive itself.
    s.za.setZipFileName(QStringLiteral("pipe"));
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.AddFiles();
    QCOMPARE(s.za.ProcessedCount(), 0);
}

QTEST_GUILESS_MAIN(TestAddDelete)
#include "tst_addelete.moc"
