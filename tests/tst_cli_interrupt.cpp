// Conversions of a big file stopped part way by Ctrl-C, SIGTERM or kill -9:
// the user's file stays at its name whatever happens, a stopped run leaves
// nothing behind, and a killed run's leftovers go with the next run.

#include "Fixtures.h"
#include "SfxHeader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// 300 MiB: the big source's entry. With the pause set below, a conversion of it runs long enough
// for each row's stopping point to be reached before it finishes.
constexpr qint64 kBigEntry = 300LL * 1024 * 1024;

// Bytes that go in front of the archive when the source is an executable: the stub, then an
// options header written with the caption "Big". The big.exe source is therefore stub, header,
// then archive.
QByteArray executablePrefix()
{
    zipformat::SfxHeader header;
    header.caption = "Big";
    const std::vector<uint8_t> block = header.write();
    return Fixtures::read(QStringLiteral("stub64.bin"))
        + QByteArray(reinterpret_cast<const char *>(block.data()), static_cast<qsizetype>(block.size()));
}

} // namespace

class TestCliInterrupt : public QObject {
    Q_OBJECT

private slots:
    void init();
    void stoppedPartWay_data();
    void stoppedPartWay();
    void killedAddIsCleanedByTheNextRun_data();
    void killedAddIsCleanedByTheNextRun();

private:
    // Remade by init() before each test function and each data row, so every run starts in an
    // empty folder and the folder checks at the end see only that row's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliInterrupt::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestCliInterrupt::stoppedPartWay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("signal");
    QTest::addColumn<qint64>("written"); // bytes of output written when the signal comes

    const QStringList toZip{QStringLiteral("to-zip"), QStringLiteral("big.exe")};
    const QStringList toExe{QStringLiteral("to-exe"), QStringLiteral("big.zip"), QStringLiteral("--replace"),
                            QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin"))};
    // early is 1 byte, so the signal comes as soon as any output exists. half is 150 MiB. late is
    // 300 − 20 = 280 MiB, near the end of the entry but still short of it.
    const qint64 early = 1, half = kBigEntry / 2, late = kBigEntry - 20 * 1024 * 1024;
    QTest::newRow("to-zip, Ctrl-C early") << toZip << "big.exe" << "big.zip" << SIGINT << early;
    QTest::newRow("to-zip, SIGTERM half way") << toZip << "big.exe" << "big.zip" << SIGTERM << half;
    QTest::newRow("to-zip, kill -9 half way") << toZip << "big.exe" << "big.zip" << SIGKILL << half;
    QTest::newRow("to-zip, kill -9 near the end") << toZip << "big.exe" << "big.zip" << SIGKILL << late;
    // The to-exe rows use --replace, which removes the archive when a run finishes; a stopped run
    // must still leave it at its name.
    QTest::newRow("to-exe --replace, Ctrl-C half way") << toExe << "big.zip" << "big.exe" << SIGINT << half;
    QTest::newRow("to-exe --replace, SIGTERM near the end") << toExe << "big.zip" << "big.exe" << SIGTERM << late;
    QTest::newRow("to-exe --replace, kill -9 early") << toExe << "big.zip" << "big.exe" << SIGKILL << early;
}

void TestCliInterrupt::stoppedPartWay()
{
    QFETCH(QStringList, args);
    QFETCH(QString, source);
    QFETCH(QString, output);
    QFETCH(int, signal);
    QFETCH(qint64, written);
    const QString folder = m_dir->path();
    const QString sourcePath = m_dir->filePath(source);
    // The big archive is written at the source's name: with the executable prefix in front for a
    // .exe source, with nothing in front for a .zip.
    QVERIFY(Fixtures::writeBigArchive(sourcePath, source.endsWith(QLatin1String(".exe")) ? executablePrefix() : QByteArray(), kBigEntry));
    // The size and the first 64 KiB are kept so that, after the signal, the source can be shown
    // whole and unchanged where it begins.
    const qint64 sourceSize = QFileInfo(sourcePath).size();
    const QByteArray sourceHead = Fixtures::readFile(sourcePath).left(64 * 1024);

    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Slows the copy down so that "part way" lasts long enough to be hit.
    env.insert(QStringLiteral("MANTOLE_TEST_PAUSE_PER_PIECE_MS"), QStringLiteral("200"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MANTOLE_CLI), args);
    QVERIFY(p.waitForStarted());
    // Waits until the output in progress has reached the row's byte count, or stops waiting when
    // the CLI ends on its own. If it ended before the signal could be sent, the next check fails
    // and shows its stderr.
    QTRY_VERIFY_WITH_TIMEOUT(Fixtures::pendingOutputSize(p.processId()) >= written || p.state() == QProcess::NotRunning, 60000);
    QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
    ::kill(static_cast<pid_t>(p.processId()), signal);
    QVERIFY(p.waitForFinished(60000));

    // The source is where it was, whole; no output.
    QCOMPARE(QFileInfo(sourcePath).size(), sourceSize);
    QCOMPARE(Fixtures::readFile(sourcePath).left(64 * 1024), sourceHead);
    QVERIFY(!QFile::exists(m_dir->filePath(output)));
    // SIGINT and SIGTERM can be caught: the CLI must exit normally with a non-zero code, say it
    // stopped, and leave only the source in the folder. SIGKILL cannot be caught, so a killed
    // run's leftovers are checked after the next run instead.
    if (signal != SIGKILL) {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        QVERIFY2(p.readAllStandardError().contains("stopped"), "says it stopped");
        QCOMPARE(Fixtures::everything(folder), QStringList{source});
        return;
    }

    // The next run takes the leftovers of the killed one away and converts.
    QProcess again;
    again.setWorkingDirectory(folder);
    // This run gets no pause variable and runs at full speed. Ending with only the output in the
    // folder means the killed run's leftovers were removed, and the source was taken away, as
    // to-zip and to-exe --replace do when they succeed.
    again.start(QStringLiteral(MANTOLE_CLI), args);
    QVERIFY(again.waitForFinished(120000));
    QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
    QCOMPARE(Fixtures::everything(folder), QStringList{output});
}

void TestCliInterrupt::killedAddIsCleanedByTheNextRun_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<bool>("existed");
    QTest::newRow("add to an archive") << "big.zip" << true;
    QTest::newRow("add making a new archive") << "new.zip" << false;
    QTest::newRow("add making a new executable") << "new.exe" << false;
}

void TestCliInterrupt::killedAddIsCleanedByTheNextRun()
{
    QFETCH(QString, archive);
    QFETCH(bool, existed);
    const QString folder = m_dir->path();
    const QString archivePath = m_dir->filePath(archive);
    // 8 MiB filled with bytes computed from each index, so the file is the same on every run;
    // adding it is what gets killed.
    QByteArray noise(8 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("noise.bin")), noise));
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("small.txt")), "small\n"));
    if (existed)
        QVERIFY(Fixtures::write(archivePath, Fixtures::read(QStringLiteral("plain.zip"))));
    const QByteArray before = existed ? Fixtures::readFile(archivePath) : QByteArray();

    QProcess p;
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANTOLE_TEST_PAUSE_PER_PIECE_MS"), QStringLiteral("200"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("add"), archive, QStringLiteral("noise.bin"),
                                          QStringLiteral("--level"), QStringLiteral("1")});
    // True once enough names starting with ".mantole-" are in the folder. The regex accepts the
    // prefix at the start of a listed path or after a slash, so temporaries below the top level
    // count too.
    const auto writing = [&] {
        // The library's new archive, beside the new executable's stub when
        // one is made.
        const qsizetype working = archive.endsWith(QLatin1String(".exe")) ? 2 : 1;
        return Fixtures::everything(folder).filter(QRegularExpression(QStringLiteral("(^|/)\\.mantole-"))).size()
            >= working;
    };
    // The kill waits for the temporaries, so it lands while the add is writing; if the add ends
    // first, the next check fails with its stderr.
    QTRY_VERIFY_WITH_TIMEOUT(writing() || p.state() == QProcess::NotRunning, 30000);
    QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    QVERIFY(p.waitForFinished(60000));
    // The archive is as it was; a new one does not appear, not even empty.
    if (existed)
        QCOMPARE(Fixtures::readFile(archivePath), before);
    else
        QVERIFY(!QFile::exists(archivePath));

    // The next run takes the killed one's temporaries away at once.
    QProcess again;
    again.setWorkingDirectory(folder);
    // Adds small.txt to the same archive without the pause. Afterwards the folder must hold only
    // the archive and the two inputs, with no ".mantole-" name left.
    again.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("add"), archive, QStringLiteral("small.txt")});
    QVERIFY(again.waitForFinished(60000));
    QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
    QStringList expected{archive, QStringLiteral("noise.bin"), QStringLiteral("small.txt")};
    // Sorted before comparing, since the folder listing it is compared with is expected in sorted
    // order.
    expected.sort();
    QCOMPARE(Fixtures::everything(folder), expected);
}

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_cli_interrupt.moc"
