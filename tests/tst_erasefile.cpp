// Deleting files: bare names, wildcards, final deletion and the trash.

#include "FileDeletion.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates or truncates path with one byte. A failing QVERIFY here returns only from touch, so the
// failure is recorded but the calling test goes on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class TestEraseFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bareNameIsInCurrentFolder();
    void missingFileGivesMinusOne();
    void extensionWildcardDeletesEveryExtension();
    void allowUndoMovesToTrash_data();
    void allowUndoMovesToTrash();
    void wildcardMatch_data();
    void wildcardMatch();

private:
    // Each test function gets a new temporary folder, made in init and removed in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
};

void TestEraseFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_previousFolder = QDir::currentPath();
    // Making the temporary folder current is what lets bareNameIsInCurrentFolder pass a bare name.
    QDir::setCurrent(m_dir->path());
}

void TestEraseFile::cleanup()
{
    // The previous folder is restored before the temporary one is removed, so the process is never
    // left in a deleted folder.
    QDir::setCurrent(m_previousFolder);
    m_dir.reset();
}

void TestEraseFile::bareNameIsInCurrentFolder()
{
    touch(m_dir->filePath(QStringLiteral("photos.zip")));
    TZipArchiver za;
    // A name with no folder is resolved against the current folder that init set, and 0 means the
    // file was deleted.
    QCOMPARE(za.EraseFile(QStringLiteral("photos.zip"), htdFinal), 0);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("photos.zip"))));
}

void TestEraseFile::missingFileGivesMinusOne()
{
    TZipArchiver za;
    // -1 comes both for a missing file and for a wildcard that matches nothing.
    QCOMPARE(za.EraseFile(m_dir->filePath(QStringLiteral("none.zip")), htdFinal), -1);
    QCOMPARE(za.EraseFile(m_dir->filePath(QStringLiteral("none.*")), htdFinal), -1);
    QDir().mkdir(m_dir->filePath(QStringLiteral("folder")));
    // A folder is not deleted: EraseFile gives -1 and the folder stays, as the next line checks.
    QCOMPARE(za.EraseFile(m_dir->filePath(QStringLiteral("folder")), htdFinal), -1);
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("folder"))).isDir());
}

void TestEraseFile::extensionWildcardDeletesEveryExtension()
{
    for (const char *name : {"0912photos.ZIP", "0912photos.EXE", "0912photos", "other.zip"})
        touch(m_dir->filePath(QString::fromLatin1(name)));
    TZipArchiver za;
    // The pattern takes both extensions and also the bare stem, as the wildcardMatch row for a dot
    // star with no extension shows. other.zip does not match the stem and must be all that is
    // left.
    QCOMPARE(za.EraseFile(m_dir->filePath(QStringLiteral("0912photos.*")), htdFinal), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("other.zip")});
}

void TestEraseFile::allowUndoMovesToTrash_data()
{
    QTest::addColumn<bool>("dataFolderExists"); // a new account has none yet
    QTest::addColumn<int>("times");             // files of the same name trashed
    QTest::newRow("into an existing data folder") << true << 1;
    QTest::newRow("with no data folder yet") << false << 1;
    QTest::newRow("the same name twice") << true << 2;
}

void TestEraseFile::allowUndoMovesToTrash()
{
    QFETCH(bool, dataFolderExists);
    QFETCH(int, times);
    // The freedesktop trash of a private data folder, not the user's own.
    const QString dataHome = m_dir->filePath(QStringLiteral("data"));
    if (dataFolderExists)
        QDir().mkpath(dataHome);
    // The old value is restored right after the loop, before any check can return early, so later
    // tests see the previous setting again.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString file = m_dir->filePath(QStringLiteral("keep-me.zip"));
    QList<int> results;
    TZipArchiver za;
    for (int i = 0; i < times; ++i) {
        // The file is recreated each round, so with times 2 two separate files of one name go to
        // the trash.
        touch(file);
        results << za.EraseFile(file, htdAllowUndo);
    }
    qputenv("XDG_DATA_HOME", previous);
    QCOMPARE(results, QList<int>(times, 0));
    QVERIFY(!QFile::exists(file));
    const QString trash = dataHome + QStringLiteral("/Trash/");
    QStringList names{QStringLiteral("keep-me.zip")};
    if (times == 2)
        names << QStringLiteral("keep-me.zip.2");
    QCOMPARE(QDir(trash + QStringLiteral("files")).entryList(QDir::Files), names);
    for (const QString &name : names) {
        QFile info(trash + QStringLiteral("info/") + name + QStringLiteral(".trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        // Each .trashinfo must begin with the freedesktop header and the file's original absolute
        // path, then a DeletionDate key whose value is not checked.
        QVERIFY(info.readAll().startsWith("[Trash Info]\nPath=" + QFile::encodeName(file) + "\nDeletionDate="));
    }
    // Nothing lands in the current folder instead.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("data")});
}

void TestEraseFile::wildcardMatch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star") << "*.zip" << "a.zip" << true;
    QTest::newRow("star, other extension") << "*.zip" << "a.exe" << false;
    QTest::newRow("question mark") << "a?.zip" << "ab.zip" << true;
    QTest::newRow("question mark needs a character") << "a?.zip" << "a.zip" << false;
    // A pattern ending in ".*" also matches the stem with no dot, but not a longer stem such as
    // "names".
    QTest::newRow("dot star takes no extension") << "name.*" << "name" << true;
    QTest::newRow("dot star, longer stem") << "name.*" << "names" << false;
    // The first star takes "x" and a matches. The second star must then stretch over "xxa" so that
    // b meets the final b.
    QTest::newRow("star backtracks") << "*a*b" << "xaxxab" << true;
    // Matching is case-sensitive.
    QTest::newRow("case counts") << "A.zip" << "a.zip" << false;
}

void TestEraseFile::wildcardMatch()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // wildcardMatch is called directly, with no file system involved.
    QCOMPARE(FileDeletion::wildcardMatch(pattern, name), matches);
}

QTEST_GUILESS_MAIN(TestEraseFile)
#include "tst_erasefile.moc"
