// Leftovers of a killed writer are cleaned; files of the user's that merely
// look like them never are, whichever run meets them.

#include "Fixtures.h"
#include "WorkingName.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>
#include <unistd.h>

namespace {

// Process 999999999 cannot exist: the run that made such a name is gone.
constexpr pid_t kGoneWriter = 999999999;

// Turns the std::string from WorkingName::make into a QString for rows and paths.
QString workingName(pid_t writer, const char *hint)
{
    return QString::fromStdString(WorkingName::make(writer, hint));
}

// What a user may keep beside an archive or in an extraction folder, named
// like the working files of this or of older versions.
const QStringList kUserFiles = {QStringLiteral(".mantole-2025-backup/doc.txt"),
                                QStringLiteral(".mantole-2024-backup"),
                                QStringLiteral(".mantole-999999999-Ab12Cd/doc.txt"),
                                QStringLiteral(".mantole-notes.txt"),
                                QStringLiteral("a.zip.ziplib-backup"),
                                QStringLiteral("notes.ziplib-2024ab"),
                                QStringLiteral(".photo.jpg.k3j9x0a1b2c4.unzlib-partial")};

// Writes "the user's" and back-dates the modification time by twice kStaleAfterSeconds, so age
// alone would never protect the file. Parent folders are made first, which also creates an
// extraction folder such as "dest" before a run.
void plantOld(const QString &filePath)
{
    QVERIFY(QDir().mkpath(QFileInfo(filePath).path()));
    QVERIFY(Fixtures::write(filePath, "the user's"));
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * WorkingName::kStaleAfterSeconds),
                             QFileDevice::FileModificationTime));
}

} // namespace

class TestStaleTemporaries : public QObject {
    Q_OBJECT

private slots:
    void onlyOurNames_data();
    void onlyOurNames();
    void linkUnderOurNameIsNotFollowed();
    void liveWriterKeepsItsName_data();
    void liveWriterKeepsItsName();
    void userFilesSurviveEveryRun_data();
    void userFilesSurviveEveryRun();
};

void TestStaleTemporaries::onlyOurNames_data()
{
    QTest::addColumn<QString>("entry"); // a file, or a file in a folder
    QTest::addColumn<bool>("stale");
    // Names made for a writer that cannot exist are stale; an empty hint names a work folder
    // rather than a file.
    QTest::newRow("our output of a run gone") << workingName(kGoneWriter, "app.exe") << true;
    QTest::newRow("our signed output of a run gone") << workingName(kGoneWriter, "app.exe.signed") << true;
    QTest::newRow("our work folder of a run gone") << workingName(kGoneWriter, "") + "/app.zip" << true;
    // The work folder here holds a subfolder. isStale still says yes, but removeStale leaves it,
    // as the expectation in onlyOurNames() shows.
    QTest::newRow("our work folder holding a folder")
        << workingName(kGoneWriter, "") + "/inner/app.zip" << false;
    // The last character is flipped between 'a' and 'b' (any other character becomes 'a'), so the
    // name keeps its shape but fails its check.
    QString wrongCheck = workingName(kGoneWriter, "");
    wrongCheck[wrongCheck.size() - 1] = wrongCheck.back() == 'a' ? 'b' : 'a';
    QTest::newRow("our shape with a wrong check") << wrongCheck << false;
    // Each user file is its own row and never stale.
    for (const QString &user : kUserFiles)
        QTest::addRow("user's %s", qPrintable(user)) << user << false;
}

void TestStaleTemporaries::onlyOurNames()
{
    QFETCH(QString, entry);
    QFETCH(bool, stale);
    QTemporaryDir dir;
    // The first path component, the entry in dir that cleaning judges.
    const QString top = entry.section('/', 0, 0);
    plantOld(dir.filePath(entry));
    // In a folder, a plain file beside: it goes with the folder or stays.
    const QString beside = entry.contains('/') ? dir.filePath(top + QStringLiteral("/beside.txt")) : QString();
    if (!beside.isEmpty())
        plantOld(beside);
    // isStale takes the folder and the top name as local 8-bit strings. The extra term expects
    // true for "name/inner/app.zip", which has two slashes, even though that row is not removed.
    QCOMPARE(WorkingName::isStale(QFile::encodeName(dir.path()).toStdString(), top.toStdString()),
             stale || entry.count('/') > 1);
    // The count of entries removed: 1 for a stale row and 0 otherwise.
    QCOMPARE(WorkingName::removeStale(QFile::encodeName(dir.path()).toStdString()), stale ? 1 : 0);
    QCOMPARE(QFile::exists(dir.filePath(entry)), !stale);
    QCOMPARE(QFileInfo::exists(dir.filePath(top)), !stale);
    if (!beside.isEmpty())
        QCOMPARE(QFile::exists(beside), !stale);
}

void TestStaleTemporaries::linkUnderOurNameIsNotFollowed()
{
    // Anyone may make a name whose check holds: a link under it to a
    // folder of the user's leads the cleaning nowhere.
    QTemporaryDir dir;
    // The user's folder that a link must not lead the cleaning into.
    const QString precious = dir.filePath(QStringLiteral("documents/letter.txt"));
    plantOld(precious);
    const QString name = workingName(kGoneWriter, "");
    // The link carries a valid working name but points at "documents". It counts for nothing, is
    // not removed, and its target keeps its file.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("documents")), dir.filePath(name)));
    QCOMPARE(WorkingName::removeStale(QFile::encodeName(dir.path()).toStdString()), 0);
    QVERIFY(QFile::exists(precious));
    QVERIFY(QFileInfo(dir.filePath(name)).isSymLink());
}

// Stale only when nobody holds the lock and either the writer is gone or the file is old. A held
// lock protects even an old file, and a running process id does not protect an old one.
void TestStaleTemporaries::liveWriterKeepsItsName_data()
{
    QTest::addColumn<bool>("writerAlive");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("old");
    QTest::addColumn<bool>("stale");
    QTest::newRow("writer running") << true << false << false << false;
    QTest::newRow("writer's lock held, process gone") << false << true << false << false;
    QTest::newRow("writer's lock held for long") << true << true << true << false;
    QTest::newRow("killed writer") << false << false << false << true;
    QTest::newRow("process id reused, long untouched") << true << false << true << true;
}

void TestStaleTemporaries::liveWriterKeepsItsName()
{
    QFETCH(bool, writerAlive);
    QFETCH(bool, locked);
    QFETCH(bool, old);
    QFETCH(bool, stale);
    QTemporaryDir dir;
    // A live writer is this test process itself.
    const QString name = workingName(writerAlive ? ::getpid() : kGoneWriter, "a.zip");
    const QString path = dir.filePath(name);
    // "Old" back-dates the file, while "fresh" writes it now, so only age and liveness differ
    // between rows.
    if (old)
        plantOld(path);
    else
        QVERIFY(Fixtures::write(path, "being written"));
    // Opened in every row; the exclusive lock is taken only in the locked rows and lasts until
    // held is closed at the end of the test.
    QFile held(path);
    QVERIFY(held.open(QIODevice::ReadWrite));
    if (locked)
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    QCOMPARE(WorkingName::removeStale(QFile::encodeName(dir.path()).toStdString()), stale ? 1 : 0);
    QCOMPARE(QFile::exists(path), !stale);
}

void TestStaleTemporaries::userFilesSurviveEveryRun_data()
{
    // Each row runs one command of the command-line program with the user's look-alike files
    // planted where that run works.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // where the user's files lie, below the run's folder
    QTest::addColumn<QString>("made");   // what the run leaves
    QTest::newRow("add") << QStringList{"add", "a.zip", "new.txt"} << "" << "a.zip";
    QTest::newRow("delete") << QStringList{"delete", "a.zip", "readme.txt"} << "" << "a.zip";
    QTest::newRow("extract") << QStringList{"extract", "a.zip", "--to", "dest"} << "dest" << "dest/readme.txt";
    QTest::newRow("to-exe") << QStringList{"to-exe", "a.zip"} << "" << "a.exe";
    QTest::newRow("to-exe, archive replaced") << QStringList{"to-exe", "a.zip", "--replace"} << "" << "a.exe";
    QTest::newRow("to-zip") << QStringList{"to-zip", "b.exe", "--output", "b.zip"} << "" << "b.zip";
}

void TestStaleTemporaries::userFilesSurviveEveryRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(QString, made);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), dir.filePath(QStringLiteral("a.zip"))));
    QVERIFY(Fixtures::write(dir.filePath(QStringLiteral("new.txt")), "new\n"));
    // Runs MANTOLE_CLI in dir, waiting up to 60 seconds, and shows stderr when the exit code is
    // not 0.
    const auto run = [&](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(MANTOLE_CLI), args);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    };
    // to-zip needs an executable, so b.exe is first made from a.zip.
    if (arguments.contains(QStringLiteral("b.exe"))) {
        run({QStringLiteral("to-exe"), QStringLiteral("a.zip"), QStringLiteral("--output"), QStringLiteral("b.exe")});
    }
    // Extraction works in "dest"; every other command works beside the archive.
    const QString userFolder = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    for (const QString &user : kUserFiles)
        plantOld(userFolder + '/' + user);
    run(arguments);
    // The run did its work; every user file must still hold its planted content.
    QVERIFY(QFile::exists(dir.filePath(made)));
    for (const QString &user : kUserFiles)
        QVERIFY2(Fixtures::readFile(userFolder + '/' + user) == "the user's", qPrintable(user));
}

QTEST_GUILESS_MAIN(TestStaleTemporaries)
#include "tst_staletemporaries.moc"
