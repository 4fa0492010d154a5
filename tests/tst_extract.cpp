// Extracting and testing through the extraction library, judged against
// Info-ZIP unzip on the same archives: passwords stored in other code
// pages, names too long for the system and the folders of failed entries.

#include "Fixtures.h"
#include "ScriptedHost.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Mutation = std::function<void(QByteArray &)>;
// Registers the mutation type so a data column can hold one. An empty Mutation means the fixture
// is used unchanged.
Q_DECLARE_METATYPE(Mutation)

namespace {

// Relative paths of every file below folder, hidden ones included, sorted. Folders are not listed,
// so an empty folder makes no difference here, unlike in everythingIn.
QStringList treeOf(const QString &folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Compares the sorted file lists first, then each file's bytes, naming the first file that
// differs. A failure returns only from this helper.
void compareTrees(const QString &expected, const QString &found)
{
    QCOMPARE(treeOf(found), treeOf(expected));
    for (const QString &name : treeOf(expected))
        QVERIFY2(Fixtures::readFile(expected + '/' + name) == Fixtures::readFile(found + '/' + name), qPrintable(name));
}

// Where the local header of the entry of that name starts.
qsizetype localHeaderOf(const QByteArray &zip, const QByteArray &name)
{
    // Every occurrence of the local header signature is tried, since the same four bytes may also
    // appear inside entry data.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 1))
        if (zip.mid(at + 30, name.size()) == name && quint16(Fixtures::getU32(zip, at + 26)) == name.size())
            return at;
    return -1;
}

// Runs Info-ZIP unzip with args, waits at most two minutes, and returns its exit code.
int unzip(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), args);
    p.waitForFinished(120000);
    return p.exitCode();
}

// Runs a shell command line in folder (for zip -P with bytes that are no
// UTF-8); its exit code.
int shell(const QString &commandLine, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine});
    p.waitForFinished(120000);
    // A crashed shell gives -1, so it cannot pass for an exit code of 0.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every folder and file below folder, relative.
QStringList everythingIn(const QString &folder)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A component ready to use the built extraction library.
struct Setup {
    // The library is loaded from the build's binary folder. htdFinal makes any file the component
    // removes go for good instead of to the trash.
    Setup()
    {
        za.setDLLDirectory(QStringLiteral(MANTOLE_BIN_DIR));
        za.setHowToDelete(htdFinal);
    }
    // host is declared before za, so it is built first and destroyed last, and za is given its
    // address.
    ScriptedHost host;
    TZipArchiver za{&host};
};

} // namespace

class TestExtract : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void extractsLikeUnzip_data();
    void extractsLikeUnzip();
    void testCountsSoundEntries_data();
    void testCountsSoundEntries();
    void existingFiles_data();
    void existingFiles();
    void encryptedEntries();
    void winZipAes_data();
    void winZipAes();
    void passwordAskedWhenMissing();
    void passwordInOtherCodePages_data();
    void passwordInOtherCodePages();
    void overlongNamesMakeNoFolders_data();
    void overlongNamesMakeNoFolders();
    void foldersOfAFailedEntryGo();
    void hostileNamesStayInside();
    void spannedSetIsJoinedFirst();
    void missingArchive();
    void plantedLinksAreNotFollowed_data();
    void plantedLinksAreNotFollowed();
    void temporaryNamesNeverClash();
    void localHeadersMatchTheDirectory_data();
    void localHeadersMatchTheDirectory();
    void hostileRecords_data();
    void hostileRecords();
    void currentFolderStays();
    void commentCutShort();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
};

void TestExtract::init()
{
    // Replacing m_dir removes the previous test's folder. Here the current folder is only
    // recorded, and cleanup restores it in case a run moved it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
}

void TestExtract::cleanup()
{
    QDir::setCurrent(m_previousFolder);
}

void TestExtract::extractsLikeUnzip_data()
{
    QTest::addColumn<QString>("fixture");
    for (const char *f : {"plain.zip", "sevenzip.zip", "descriptors.zip", "utf8-names.zip", "shifted.exe",
                          "appended.exe", "zip64-extra-offsets.zip", "comment.zip"})
        QTest::newRow(f) << f;
}

void TestExtract::extractsLikeUnzip()
{
    QFETCH(QString, fixture);
    const QString ours = m_dir->filePath(QStringLiteral("ours"));
    const QString theirs = m_dir->filePath(QStringLiteral("theirs"));
    QDir().mkpath(ours);
    // Exit code 1 is unzip's warning code, and the reference tree is still used.
    QVERIFY(unzip({QStringLiteral("-qq"), Fixtures::path(fixture), QStringLiteral("-d"), theirs}) <= 1);
    Setup s;
    s.za.setZipFileName(Fixtures::path(fixture));
    s.za.setExtrBaseDir(ours);
    // ExtrDirNames keeps the folders stored in the names, as unzip does by default.
    s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    // Every entry must be processed. Afterwards the file specs are used up and the component is no
    // longer busy.
    QCOMPARE(s.za.ProcessedCount(), s.za.Count());
    QVERIFY(s.za.FSpecArgs().isEmpty());
    QVERIFY(!s.za.UnzipBusy());
    compareTrees(theirs, ours);
}

void TestExtract::testCountsSoundEntries_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound") << false;
    QTest::newRow("one entry damaged") << true;
}

void TestExtract::testCountsSoundEntries()
{
    QFETCH(bool, damaged);
    QByteArray bytes = Fixtures::read(QStringLiteral("plain.zip"));
    if (damaged) {
        const qsizetype at = bytes.indexOf("data.bin") + 100; // inside its data
        // XOR with 0x5A changes the byte, so this entry fails its check while the other entries
        // stay sound.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    }
    const QString path = m_dir->filePath(QStringLiteral("t.zip"));
    QVERIFY(Fixtures::write(path, bytes));
    Setup s;
    QList<int> codes;
    s.za.setOnMessage([&](TZipArchiver *, int code, const QString &) { codes << code; });
    s.za.setZipFileName(path);
    s.za.setExtrOptions(ExtrOpts{ExtrTest});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), s.za.Count() - (damaged ? 1 : 0));
    // Messages come only for the damaged entry; a sound archive raises none.
    QCOMPARE(codes.isEmpty(), !damaged);
    // ExtrTest writes nothing, so the folder holds only the archive.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("t.zip")});
}

void TestExtract::existingFiles_data()
{
    QTest::addColumn<quint32>("options");
    QTest::addColumn<int>("answer"); // -1: no overwrite event assigned
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("foldersKept");
    QTest::newRow("kept without asking") << ExtrOpts{ExtrDirNames}.bits() << -1 << false << true;
    QTest::newRow("asked: yes") << ExtrOpts{ExtrDirNames}.bits() << 1 << true << true;
    QTest::newRow("asked: no") << ExtrOpts{ExtrDirNames}.bits() << 0 << false << true;
    QTest::newRow("overwrite") << ExtrOpts{ExtrDirNames, ExtrOverWrite}.bits() << -1 << true << true;
    // Without ExtrDirNames every file lands in out itself. The existing notes.txt is therefore at
    // the top, and docs/deep is never made.
    QTest::newRow("folders dropped") << ExtrOpts{ExtrOverWrite}.bits() << -1 << true << false;
}

void TestExtract::existingFiles()
{
    QFETCH(quint32, options);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    QFETCH(bool, foldersKept);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const QString notes = out + (foldersKept ? QStringLiteral("/docs/notes.txt") : QStringLiteral("/notes.txt"));
    QDir().mkpath(QFileInfo(notes).path());
    QVERIFY(Fixtures::write(notes, "the user's own notes"));
    Setup s;
    QStringList asked;
    // The overwrite event is assigned only when a row gives an answer. With none, the existing
    // file is kept unless ExtrOverWrite is set.
    if (answer >= 0) {
        s.za.setOnExtractOverwrite([&](TZipArchiver *, const QString &file, bool, bool &overwrite) {
            asked << file;
            overwrite = answer == 1;
        });
    }
    s.za.setZipFileName(Fixtures::path(QStringLiteral("plain.zip")));
    s.za.setExtrBaseDir(out);
    s.za.setExtrOptions(ExtrOpts::fromBits(options));
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    // Only the existing file raises the event, and it is named with a backslash separator.
    QCOMPARE(asked, answer >= 0 ? QStringList{QStringLiteral("docs\\notes.txt")} : QStringList{});
    QCOMPARE(Fixtures::readFile(notes) == QByteArray("the user's own notes"), !replaced);
    // readme.txt never existed, so it is extracted in every row.
    QCOMPARE(QFile::exists(out + QStringLiteral("/readme.txt")), true);
    QCOMPARE(QFile::exists(out + QStringLiteral("/docs/deep/empty.txt")), foldersKept);
}

void TestExtract::encryptedEntries()
{
    // Made by Info-ZIP zip -P.
    for (const char *password : {"secret", "wrong"}) {
        const QString out = m_dir->filePath(QString::fromLatin1(password));
        QDir().mkpath(out);
        Setup s;
        s.za.setZipFileName(Fixtures::path(QStringLiteral("encrypted.zip")));
        s.za.setPassword(QString::fromLatin1(password));
        s.za.setExtrBaseDir(out);
        s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
        s.za.setFSpecArgs({QStringLiteral("*.*")});
        // With a request count of 0 the host is never asked, so a wrong password just fails the
        // entries.
        s.za.setPasswordReqCount(0);
        s.za.ExtractEntries();
        const bool right = qstrcmp(password, "secret") == 0;
        // With the wrong password neither of the two entries is extracted and no file is left
        // behind.
        QCOMPARE(s.za.ProcessedCount(), right ? 2 : 0);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), right ? 2 : 0);
        if (right) {
            const QString theirs = m_dir->filePath(QStringLiteral("theirs"));
            QCOMPARE(unzip({QStringLiteral("-qq"), QStringLiteral("-P"), QStringLiteral("secret"),
                            Fixtures::path(QStringLiteral("encrypted.zip")), QStringLiteral("-d"), theirs}), 0);
            compareTrees(theirs, out);
        }
    }
}

void TestExtract::winZipAes_data()
{
    // Made by 7z (AE-2); aes-ae1.zip is the AES-192 one with its CRCs kept.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("failed"); // entries neither extracted nor sound
    // All four entries, for the wrong-password row in which none opens.
    const QStringList files{"data.bin", "docs/deep/empty.txt", "docs/notes.txt", "readme.txt"};
    QTest::newRow("AES-256, deflated") << "aes256.zip" << "secret" << QStringList();
    QTest::newRow("AES-128, stored") << "aes128-stored.zip" << "secret" << QStringList();
    QTest::newRow("AES-192, AE-1") << "aes-ae1.zip" << "secret" << QStringList();
    QTest::newRow("wrong password") << "aes128-stored.zip" << "wrong" << files;
    QTest::newRow("data changed, right password") << "aes-damaged.zip" << "secret" << QStringList{"readme.txt"};
    QTest::newRow("bzip2 under AES") << "aes-bzip2.zip" << "secret" << QStringList{"docs/notes.txt", "readme.txt"};
}

void TestExtract::winZipAes()
{
    QFETCH(QString, fixture);
    QFETCH(QString, password);
    QFETCH(QStringList, failed);
    // The files as 7z extracts them from a sound archive of the same tree.
    const QString theirs = m_dir->filePath(QStringLiteral("theirs"));
    QProcess sevenZip;
    sevenZip.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-psecret"),
                                          QStringLiteral("-o") + theirs, Fixtures::path(QStringLiteral("aes192.zip"))});
    QVERIFY(sevenZip.waitForFinished(60000) && sevenZip.exitCode() == 0);
    // Entries a row expects to fail are removed from the reference, so compareTrees wants exactly
    // the others.
    for (const QString &name : failed)
        QVERIFY(QFile::remove(theirs + '/' + name));
    // Each row runs twice: extracting into ours, then testing into tested, where nothing may be
    // written.
    for (const bool test : {false, true}) {
        const QString ours = m_dir->filePath(test ? QStringLiteral("tested") : QStringLiteral("ours"));
        QDir().mkpath(ours);
        Setup s;
        s.za.setZipFileName(Fixtures::path(fixture));
        s.za.setPassword(password);
        s.za.setExtrBaseDir(ours);
        s.za.setExtrOptions(test ? ExtrOpts{ExtrTest} : ExtrOpts{ExtrDirNames});
        s.za.setFSpecArgs({QStringLiteral("*.*")});
        s.za.setPasswordReqCount(0);
        s.za.ExtractEntries();
        // The entries in failed are the only ones not counted, in both passes.
        QCOMPARE(s.za.ProcessedCount(), s.za.Count() - failed.size());
        if (test)
            QVERIFY(QDir(ours).isEmpty());
        else
            compareTrees(theirs, ours);
    }
}

void TestExtract::passwordAskedWhenMissing()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    Setup s;
    // The host answers the prompts in turn. "nope" fails and "secret" opens the entry, which makes
    // two prompts within the three allowed.
    s.host.passwords = {QStringLiteral("nope"), QStringLiteral("secret")};
    s.za.setZipFileName(Fixtures::path(QStringLiteral("encrypted.zip")));
    s.za.setExtrBaseDir(out);
    s.za.setFSpecArgs({QStringLiteral("readme.txt")});
    s.za.setPasswordReqCount(3);
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(s.host.passwordPrompts.size(), 2);
    // The entry holds one line repeated 40 times.
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/readme.txt")), QByteArray("Mantole test file\n").repeated(40));
    // A password typed at a prompt is not kept in Password() afterwards.
    QCOMPARE(s.za.Password(), QString());
}

void TestExtract::passwordInOtherCodePages_data()
{
    // stored: the password's bytes as zip -P wrote them; typed: the text
    // the user types, in the wizard's box or when asked.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("opens");
    const QString cafe = QStringLiteral("caf\u00e9");
    QTest::newRow("UTF-8, in the box") << QByteArray("caf\xc3\xa9") << cafe << false << 1 << true;
    QTest::newRow("ANSI (1252), in the box") << QByteArray("caf\xe9") << cafe << false << 1 << true;
    QTest::newRow("ANSI (1252), asked") << QByteArray("caf\xe9") << cafe << true << 1 << true;
    QTest::newRow("OEM (437), asked") << QByteArray("caf\x82") << cafe << true << 1 << true;
    // The stored byte is ø in code page 850, so that OEM form must also be tried.
    QTest::newRow("OEM (850), in the box") << QByteArray("s\x9bk") << QStringLiteral("s\u00f8k") << false << 1 << true;
    // The euro sign has a byte only in the ANSI form, 0x80 here, so only that form can open the
    // entry.
    QTest::newRow("euro sign, ANSI only") << QByteArray("\x80uro") << QStringLiteral("\u20acuro") << true << 1 << true;
    // "cafe" without the accent gives different bytes in every form, so nothing opens.
    QTest::newRow("another text") << QByteArray("caf\xe9") << QStringLiteral("cafe") << false << 1 << false;
    // One wrong form in 256 passes the check byte and fails only on the
    // data; the next form must still get its turn.
    QTest::newRow("ANSI (1252), many entries") << QByteArray("caf\xe9") << cafe << false << 600 << true;
}

void TestExtract::passwordInOtherCodePages()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, typed);
    QFETCH(bool, asked);
    QFETCH(int, entries);
    QFETCH(bool, opens);
    const QString source = m_dir->filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source));
    // Each file has its own content ("entry 0", "entry 1", …), so any entry opened with a wrong
    // form fails on its data.
    for (int i = 0; i < entries; ++i)
        QVERIFY(Fixtures::write(source + QStringLiteral("/f%1.txt").arg(i), QByteArray("entry ") + QByteArray::number(i)));
    const QString archive = m_dir->filePath(QStringLiteral("coded.zip"));
    // zip runs inside source. stored is passed through Fixtures::shellBytes because its bytes need
    // not be UTF-8.
    QCOMPARE(shell(QStringLiteral("zip -q -P %1 '%2' *.txt").arg(Fixtures::shellBytes(stored), archive), source), 0);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    Setup s;
    s.za.setZipFileName(archive);
    if (asked)
        s.host.passwords = {typed};
    else
        s.za.setPassword(typed);
    s.za.setExtrBaseDir(out);
    s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    // When the row is asked, one prompt is allowed and the host answers with typed; otherwise only
    // the password set beforehand is used.
    s.za.setPasswordReqCount(asked ? 1 : 0);
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), opens ? entries : 0);
    if (opens)
        compareTrees(source, out);
    else
        QCOMPARE(everythingIn(out), QStringList());
}

void TestExtract::overlongNamesMakeNoFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    // 20,000 levels of "d/" plus "f.txt" make 40,005 bytes, well past 4096.
    QTest::newRow("20,000 nested folders") << QStringLiteral("d/").repeated(20000) + QStringLiteral("f.txt")
                                          << QStringLiteral("its path would be longer than 4096 bytes");
    QTest::newRow("a folder name of 300 bytes") << QStringLiteral("a/") + QString(300, 'x') + QStringLiteral("/f.txt")
                                               << QStringLiteral("a part of its name is longer than 255 bytes");
    QTest::newRow("a file name of 300 bytes") << QStringLiteral("a/b/") + QString(300, 'x')
                                             << QStringLiteral("a part of its name is longer than 255 bytes");
}

void TestExtract::overlongNamesMakeNoFolders()
{
    QFETCH(QString, name);
    QFETCH(QString, why);
    const QString archive = m_dir->filePath(QStringLiteral("long.zip"));
    QProcess python;
    // Python's zipfile writes the given name as it is, followed by ok.txt, which must still be
    // extracted.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                            "z.writestr(sys.argv[2], 'x')\nz.writestr('ok.txt', 'x')\nz.close()"),
                                             archive, name});
    QVERIFY(python.waitForFinished() && python.exitCode() == 0);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    Setup s;
    QStringList messages;
    s.za.setOnMessage([&](TZipArchiver *, int, const QString &text) { messages << text; });
    s.za.setZipFileName(archive);
    s.za.setExtrBaseDir(out);
    s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(everythingIn(out), QStringList{QStringLiteral("ok.txt")});
    // The message must give the reason after "refused, ". On failure the first 300 characters of
    // all messages are shown.
    QVERIFY2(messages.join('\n').contains(QStringLiteral("refused, ") + why), qPrintable(messages.join('\n').left(300)));
}

void TestExtract::foldersOfAFailedEntryGo()
{
    // The folders made for an entry go when the entry then fails (here a
    // wrong password); those that were there before, or that an entry
    // extracted holds, stay.
    const QString source = m_dir->filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/kept/new/deeper")));
    QVERIFY(QDir().mkpath(source + QStringLiteral("/plain")));
    QVERIFY(Fixtures::write(source + QStringLiteral("/kept/new/deeper/secret.txt"), "secret"));
    QVERIFY(Fixtures::write(source + QStringLiteral("/plain/open.txt"), "open"));
    const QString archive = m_dir->filePath(QStringLiteral("mixed.zip"));
    // -D leaves out folder entries, so the folders come only from the file names. The first file
    // is encrypted with "secret" and the second is not.
    QCOMPARE(shell(QStringLiteral("zip -q -D -P secret '%1' kept/new/deeper/secret.txt && zip -q -D '%1' plain/open.txt")
                       .arg(archive),
                   source),
             0);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // out/kept exists before extraction, so it must survive although the failed entry lies below
    // it.
    QVERIFY(QDir().mkpath(out + QStringLiteral("/kept")));
    Setup s;
    s.za.setZipFileName(archive);
    s.za.setPassword(QStringLiteral("wrong"));
    s.za.setExtrBaseDir(out);
    s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.setPasswordReqCount(0);
    s.za.ExtractEntries();
    // Only plain/open.txt is extracted. kept/new and kept/new/deeper, made for the failed entry,
    // are gone again.
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(everythingIn(out), (QStringList{QStringLiteral("kept"), QStringLiteral("plain"), QStringLiteral("plain/open.txt")}));
}

void TestExtract::hostileNamesStayInside()
{
    const QString hostile = m_dir->filePath(QStringLiteral("hostile.zip"));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                 "for n in ['../evil.txt', 'a/../../evil2.txt', '/abs-mantole.txt', 'C:/drive.txt',"
                                 " 'ok.txt']:\n    z.writestr(n, 'x')\nz.close()"),
                  hostile});
    QVERIFY(python.waitForFinished());
    // out lies two levels down, so a name escaping out by one level, such as ../evil.txt or
    // a/../../evil2.txt, would still land inside deep, where treeOf would show it.
    const QString out = m_dir->filePath(QStringLiteral("deep/out"));
    QDir().mkpath(out);
    Setup s;
    QStringList skipped;
    // Each of the four names that leave out or are absolute raises the skip event; only ok.txt is
    // extracted.
    s.za.setOnExtractSkipped([&](TZipArchiver *, const QString &name, UnZipSkipTypes, int) { skipped << name; });
    s.za.setZipFileName(hostile);
    s.za.setExtrBaseDir(out);
    s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 1);
    QCOMPARE(skipped.size(), 4);
    QCOMPARE(treeOf(m_dir->filePath(QStringLiteral("deep"))), QStringList{QStringLiteral("out/ok.txt")});
    // The absolute name must not have been written at the root either.
    QVERIFY(!QFile::exists(QStringLiteral("/abs-mantole.txt")));
}

void TestExtract::spannedSetIsJoinedFirst()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const QString theirs = m_dir->filePath(QStringLiteral("theirs"));
    QDir().mkpath(out);
    QCOMPARE(unzip({QStringLiteral("-qq"), Fixtures::path(QStringLiteral("set-joined-reference.zip")),
                    QStringLiteral("-d"), theirs}), 0);
    Setup s;
    // A private temporary folder lets the test check that the joined copy of the set is removed
    // afterwards.
    s.za.setTempDir(m_dir->filePath(QStringLiteral("temp")));
    QDir().mkpath(s.za.TempDir());
    s.za.setZipFileName(Fixtures::path(QStringLiteral("set003.zip")));
    s.za.setExtrBaseDir(out);
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    // Both entries of the joined set are extracted, and the tree matches unzip's on the joined
    // reference.
    QCOMPARE(s.za.ProcessedCount(), 2);
    compareTrees(theirs, out);
    QVERIFY(QDir(s.za.TempDir()).isEmpty()); // the joined copy is gone
}

void TestExtract::missingArchive()
{
    Setup s;
    s.za.setZipFileName(m_dir->filePath(QStringLiteral("none.zip")));
    s.za.ExtractEntries();
    // A missing archive sets NoArchiveName and processes nothing.
    QCOMPARE(s.za.ErrCode(), int(ZipMessages::NoArchiveName));
    QCOMPARE(s.za.ProcessedCount(), 0);
}

void TestExtract::plantedLinksAreNotFollowed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<bool>("toFolder");
    QTest::addColumn<quint32>("options");
    // The options travel as raw bits in a quint32 column, and ExtrOpts::fromBits turns them back.
    const quint32 dirs = ExtrOpts{ExtrDirNames}.bits();
    const quint32 overwrite = ExtrOpts{ExtrDirNames, ExtrOverWrite}.bits();
    QTest::newRow("link to a file, kept") << "victim.txt" << "victim.txt" << false << dirs;
    QTest::newRow("link to a file, overwriting") << "victim.txt" << "victim.txt" << false << overwrite;
    QTest::newRow("link to a folder") << "sub/victim.txt" << "sub" << true << overwrite;
    QTest::newRow("link to a folder, deeper") << "sub/deep/victim.txt" << "sub" << true << overwrite;
    QTest::newRow("old temporary name") << "victim.txt" << "victim.txt.unzlib-partial" << false << overwrite;
}

void TestExtract::plantedLinksAreNotFollowed()
{
    // Nothing is ever written outside the folder, whatever links it holds.
    QFETCH(QString, entry);
    QFETCH(QString, linkName);
    QFETCH(bool, toFolder);
    QFETCH(quint32, options);
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QDir().mkpath(outside + QStringLiteral("/deep"));
    QDir().mkpath(target);
    QVERIFY(Fixtures::write(outside + QStringLiteral("/victim.txt"), "precious"));
    // The link is planted in target before extraction, pointing at the outside file or at the
    // outside folder.
    QVERIFY(QFile::link(toFolder ? outside : outside + QStringLiteral("/victim.txt"), target + '/' + linkName));
    const QString zip = m_dir->filePath(QStringLiteral("links.zip"));
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                                            "z.writestr(sys.argv[2], 'overwritten')\nz.close()"),
                                             zip, entry});
    QVERIFY(python.waitForFinished());
    Setup s;
    s.za.setZipFileName(zip);
    s.za.setExtrBaseDir(target);
    s.za.setExtrOptions(ExtrOpts::fromBits(options));
    // Overwriting is always allowed, so only the link check can keep victim.txt unchanged.
    s.za.setOnExtractOverwrite([](TZipArchiver *, const QString &, bool, bool &overwrite) { overwrite = true; });
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(Fixtures::readFile(outside + QStringLiteral("/victim.txt")), QByteArray("precious"));
    QCOMPARE(treeOf(outside), (QStringList{QStringLiteral("victim.txt")}));
    // Each run must leave the link itself in place.
    QVERIFY(QFileInfo(target + '/' + linkName).isSymLink()); // never replaced by a file
    // Among the file links, linkName differs from entry only in the old-temporary-name row. The
    // folder rows also differ, but toFolder sends them to the else branch.
    if (linkName != entry && !toFolder) {
        // A link of the old temporary name is simply not used any more.
        QCOMPARE(s.za.ProcessedCount(), 1);
        QCOMPARE(Fixtures::readFile(target + '/' + entry), QByteArray("overwritten"));
    } else {
        QCOMPARE(s.za.ProcessedCount(), 0);
        // Otherwise the entry is refused, with a message naming the symbolic link.
        QVERIFY2(s.za.Message().contains(QLatin1String("symbolic link")), qPrintable(s.za.Message()));
    }
}

void TestExtract::temporaryNamesNeverClash()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    Setup s;
    s.za.setZipFileName(Fixtures::path(QStringLiteral("partial-names.zip")));
    s.za.setExtrBaseDir(out);
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    // The archive holds an entry named like the temporary name, and both it and v.txt keep their
    // own contents.
    QCOMPARE(s.za.ProcessedCount(), 2);
    QCOMPARE(treeOf(out), (QStringList{QStringLiteral("v.txt"), QStringLiteral("v.txt.unzlib-partial")}));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/v.txt")), QByteArray("the real one"));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/v.txt.unzlib-partial")), QByteArray("the partial one"));
}

void TestExtract::localHeadersMatchTheDirectory_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<QStringList>("damaged");
    // Sets one field of the local header of an entry.
    const auto patch = [](const char *name, int field, quint32 value, int width = 4) {
        return Mutation([=](QByteArray &z) {
            const qsizetype at = localHeaderOf(z, name) + field;
            // width picks a 16- or 32-bit write; the name patches write two bytes.
            width == 4 ? Fixtures::putU32(z, at, value) : Fixtures::putU16(z, at, quint16(value));
        });
    };
    // Adds to one 32-bit field of the local header of an entry.
    const auto add = [](const char *name, int field, quint32 more) {
        return Mutation([=](QByteArray &z) {
            const qsizetype at = localHeaderOf(z, name) + field;
            // Reads the field, adds more and writes it back, so the value is off by exactly that
            // much.
            Fixtures::putU32(z, at, Fixtures::getU32(z, at) + more);
        });
    };
    // Offsets in the local header: compressed size at 18, uncompressed size at 22, and the name at
    // 30.
    const int compressedSize = 18, uncompressedSize = 22, nameAt = 30;
    // With the one-byte name "-", the extra field starts at 31. The Zip64 compressed size follows
    // its 4-byte ID and size and the 8-byte uncompressed size, at 43.
    const int zip64Id = nameAt + 1, zip64Compressed = nameAt + 1 + 4 + 8; // behind the name "-"

    QTest::newRow("as zip made it") << "plain.zip" << Mutation() << QStringList{};
    // << binds tighter than |, so the value is 'R' | ('E' << 8). It overwrites the first two bytes
    // of the name in the local header only, so the two names disagree.
    QTest::newRow("another name") << "plain.zip" << patch("readme.txt", nameAt, 'R' | 'E' << 8, 2)
                                  << QStringList{"readme.txt"};
    QTest::newRow("compressed size one more") << "plain.zip" << add("data.bin", compressedSize, 1)
                                              << QStringList{"data.bin"};
    QTest::newRow("uncompressed size one more") << "plain.zip" << add("readme.txt", uncompressedSize, 1)
                                                << QStringList{"readme.txt"};
    // zip -P writes the sizes in a data descriptor after the data.
    QTest::newRow("sizes left to a data descriptor") << "encrypted.zip" << patch("readme.txt", compressedSize, 12345)
                                                     << QStringList{};
    QTest::newRow("data descriptor, another name") << "encrypted.zip" << patch("data.bin", nameAt, 'D' | 'A' << 8, 2)
                                                   << QStringList{"data.bin"};
    // zip reading a pipe saturates both local sizes and gives them in the
    // local Zip64 field.
    QTest::newRow("sizes in the local Zip64 field") << "descriptors.zip" << Mutation() << QStringList{};
    QTest::newRow("local Zip64 field, another compressed size")
        << "descriptors.zip" << add("-", zip64Compressed, 1) << QStringList{"-"};
    QTest::newRow("saturated sizes without a Zip64 field")
        << "descriptors.zip" << patch("-", zip64Id, 0x7777, 2) << QStringList{"-"};
}

void TestExtract::localHeadersMatchTheDirectory()
{
    // Readers that walk the local headers see an entry as its local header
    // says: a test passes only the entries whose local header agrees with
    // the directory.
    QFETCH(QString, fixture);
    QFETCH(Mutation, mutate);
    QFETCH(QStringList, damaged);
    QByteArray bytes = Fixtures::read(fixture);
    if (mutate)
        mutate(bytes);
    const QString path = m_dir->filePath(QStringLiteral("t.zip"));
    QVERIFY(Fixtures::write(path, bytes));
    Setup s;
    // The password is for the encrypted.zip rows.
    s.za.setPassword(QStringLiteral("secret"));
    QStringList said;
    s.za.setOnMessage([&](TZipArchiver *, int, const QString &text) { said << text; });
    s.za.setZipFileName(path);
    // The directory still lists the entries, since only local headers were changed.
    QVERIFY(s.za.Count() > 0);
    s.za.setExtrOptions(ExtrOpts{ExtrTest});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), s.za.Count() - damaged.size());
    QStringList reported;
    for (const QString &text : std::as_const(said))
        if (text.contains(QLatin1String("local header does not match")))
            reported << text.section(QStringLiteral(": "), -1);
    QCOMPARE(reported, damaged);
}

void TestExtract::hostileRecords_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("listWarns");
    // Twenty names for one deflated megabyte; an entry longer than stated.
    QTest::newRow("overlapping records") << "overlap-bomb.zip" << true;
    QTest::newRow("more data than stated") << "size-lie.zip" << false;
}

void TestExtract::hostileRecords()
{
    QFETCH(QString, fixture);
    QFETCH(bool, listWarns);
    Setup s;
    s.za.setZipFileName(Fixtures::path(fixture));
    QVERIFY(s.za.Count() > 0);
    // Only the overlapping records make the listing report DamagedStructure; the size lie shows
    // only when data is read.
    QCOMPARE(s.za.ErrCode() == ZipMessages::DamagedStructure, listWarns);
    s.za.setExtrOptions(ExtrOpts{ExtrTest});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    // Testing processes no entry and leaves a message.
    QCOMPARE(s.za.ProcessedCount(), 0);
    QVERIFY(!s.za.Message().isEmpty());

    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // Plain extraction, without ExtrDirNames, must then write nothing at all into out, not even a
    // partial file.
    s.za.setExtrOptions(ExtrOpts{});
    s.za.setExtrBaseDir(out);
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 0);
    QVERIFY(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestExtract::currentFolderStays()
{
    // Extraction into a folder must not move every later relative name.
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString before = QDir::currentPath();
    Setup s;
    s.za.setZipFileName(Fixtures::path(QStringLiteral("plain.zip")));
    s.za.setExtrBaseDir(out);
    s.za.setExtrOptions(ExtrOpts{ExtrDirNames});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), s.za.Count());
    // Relative names used later still resolve against the same folder as before.
    QCOMPARE(QDir::currentPath(), before);
    QVERIFY(QFile::exists(out + QStringLiteral("/docs/notes.txt")));
}

void TestExtract::commentCutShort()
{
    // Listed with a warning, the archive tests and extracts like any other.
    Setup s;
    s.za.setZipFileName(Fixtures::path(QStringLiteral("comment-cut.zip")));
    // The listing keeps all six entries despite the cut comment.
    QCOMPARE(s.za.Count(), 6);
    s.za.setExtrOptions(ExtrOpts{ExtrTest});
    s.za.setFSpecArgs({QStringLiteral("*.*")});
    s.za.ExtractEntries();
    QCOMPARE(s.za.ProcessedCount(), 6);
}

QTEST_GUILESS_MAIN(TestExtract)
#include "tst_extract.moc"
