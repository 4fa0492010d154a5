// Leftovers of a killed writer are cleaned; files of the user's that merely
// look like them never are.

#include "Fixtures.h"
#include "PendingFile.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/file.h>

class TestStaleTemporaries : public QObject {
    Q_OBJECT

private slots:
    void onlyOurShapes_data();
    void onlyOurShapes();
    void libraryTemporaryGoesOnceLetGo_data();
    void libraryTemporaryGoesOnceLetGo();
};

void TestStaleTemporaries::onlyOurShapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder"); // a folder holding a file, else a file
    QTest::addColumn<bool>("stale");
    QTest::newRow("extraction temporary") << ".photo.jpg.k3j9x0a1b2c4.unzlib-partial" << false << true;
    QTest::newRow("compression temporary") << "app.zip.ziplib-Ab12Cd" << false << true;
    // Process 999999999 cannot exist: the run that made these is gone.
    QTest::newRow("our output of a run gone") << ".mantole-999999999-app.exe.Xy12Ab" << false << true;
    QTest::newRow("our work folder of a run gone") << ".mantole-999999999-Ab12Cd" << true << true;
    QTest::newRow("a user's file named like one") << ".notes.unzlib-partial" << false << false;
    QTest::newRow("an entry extracted under that name") << "v.txt.unzlib-partial" << false << false;
    QTest::newRow("a user's backup") << "notes.ziplib-old" << false << false;
    QTest::newRow("a user's note with our prefix") << ".mantole-notes.txt" << false << false;
    QTest::newRow("a user's folder with our prefix") << ".mantole-backup" << true << false;
    QTest::newRow("a user's dated plan with our prefix") << ".mantole-2024-plan.txt" << false << false;
    QTest::newRow("plain file") << "readme.txt" << false << false;
}

void TestStaleTemporaries::onlyOurShapes()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, stale);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString filePath = folder ? path + QStringLiteral("/settings.ini") : path;
    QVERIFY(QDir().mkpath(QFileInfo(filePath).path()));
    QVERIFY(Fixtures::write(filePath, "left behind"));
    // Old enough for the age rule, and open in no process.
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * PendingFile::kStaleAfterSeconds),
                             QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(PendingFile::isStaleTemporary(dir.path(), name), stale);
    QCOMPARE(PendingFile::removeStaleTemporaries(dir.path()), stale ? 1 : 0);
    QCOMPARE(QFile::exists(path), !stale);
    QCOMPARE(QFile::exists(filePath), !stale);
}

void TestStaleTemporaries::libraryTemporaryGoesOnceLetGo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("holder"); // how a live writer holds it, if one does
    QTest::addColumn<bool>("stale");
    for (const char *name : {"app.zip.ziplib-Ab12Cd", ".photo.jpg.k3j9x0a1b2c4.unzlib-partial"}) {
        QTest::addRow("%s, just left by a killed run", name) << name << "" << true;
        QTest::addRow("%s, locked by its writer", name) << name << "lock" << false;
        QTest::addRow("%s, open in a process", name) << name << "open" << false;
    }
}

void TestStaleTemporaries::libraryTemporaryGoesOnceLetGo()
{
    // Fresh, so the writer's lock and the open files tell, not the age.
    QFETCH(QString, name);
    QFETCH(QString, holder);
    QFETCH(bool, stale);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(Fixtures::write(path, "being written"));
    QFile held(path);
    if (!holder.isEmpty()) {
        QVERIFY(held.open(QIODevice::ReadWrite));
        if (holder == QLatin1String("lock"))
            QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    }
    QCOMPARE(PendingFile::removeStaleTemporaries(dir.path()), stale ? 1 : 0);
    QCOMPARE(QFile::exists(path), !stale);
}

QTEST_GUILESS_MAIN(TestStaleTemporaries)
#include "tst_staletemporaries.moc"
