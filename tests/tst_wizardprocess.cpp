// The wizard as a process of its own, stopped from outside: SIGTERM, SIGINT
// or SIGHUP during or after Finish ends it as Close does (Finish cancelled,
// no working copy left, the user's files as they were, the settings
// written), and a wizard starting clears what killed wizards left in tmp/
// while sparing the folder of a wizard still running.

#include "Fixtures.h"
#include "PrivateProfile.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Waits up to `ms` for `ready`, looking every few milliseconds.
template <typename Ready>
bool waitFor(Ready ready, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(3);
    }
    return true;
}

} // namespace

class TestWizardProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signalEndsAsClose_data();
    void signalEndsAsClose();
    void leftoversOfGoneWizards();

private:
    // The wizard copied into the program folder, started on the archive.
    void startWizard(bool finishAtStart);
    // Sends the signal and waits for a normal end.
    void stopWith(int signalNumber);
    QString tmp() const { return m_program + QStringLiteral("tmp/"); }

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_program, m_work, m_dest, m_archive;
    std::unique_ptr<QProcess> m_wizard;
};

void TestWizardProcess::initTestCase()
{
    QVERIFY(QFileInfo::exists(QStringLiteral(MANTOLE_BIN_DIR "/mantole")));
    QVERIFY2(QFileInfo::exists(Fixtures::path(QStringLiteral("plain.zip"))), "run through ctest: fixtures are missing");
}

void TestWizardProcess::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_program = m_root->filePath(QStringLiteral("program/"));
    m_work = m_root->filePath(QStringLiteral("work/"));
    m_dest = m_root->filePath(QStringLiteral("dest/"));
    for (const QString &folder : {m_program, m_work, m_dest, m_root->filePath(QStringLiteral("config")),
                                  m_root->filePath(QStringLiteral("cache"))})
        QVERIFY(QDir().mkpath(folder));
    const QDir bin(QStringLiteral(MANTOLE_BIN_DIR));
    for (const QString &name : bin.entryList({QStringLiteral("mantole"), QStringLiteral("*.lgn"),
                                              QStringLiteral("SfxStub.bin"), QStringLiteral("icones.dll"),
                                              QStringLiteral("lib*.so")},
                                             QDir::Files))
        QVERIFY(QFile::copy(bin.filePath(name), m_program + name));
    QVERIFY(QFile::setPermissions(m_program + QStringLiteral("mantole"),
                                  QFile::permissions(bin.filePath(QStringLiteral("mantole")))));
    // English, no pauses, the destination chosen, a copy of the archive kept.
    const QString ini = QStringLiteral("[general]\nlang=English\n[HistoryCfgDir]\nn0=%1\nlast=%1\n[wzd]\nwait12=0\n")
                            .arg(m_dest);
    QVERIFY(Fixtures::write(m_program + QStringLiteral("MANTOLE.INI"), ini.toUtf8()));
    m_archive = m_work + QStringLiteral("photos.zip");
}

void TestWizardProcess::cleanup()
{
    if (m_wizard && m_wizard->state() != QProcess::NotRunning) {
        m_wizard->kill();
        m_wizard->waitForFinished(10000);
    }
    m_wizard.reset();
    m_root.reset();
}

void TestWizardProcess::startWizard(bool finishAtStart)
{
    m_wizard = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_root->filePath(QStringLiteral("cache")));
    if (finishAtStart)
        env.insert(QStringLiteral("MANTOLE_FINISH_AT_START"), QStringLiteral("1"));
    m_wizard->setProcessEnvironment(env);
    m_wizard->setProcessChannelMode(QProcess::ForwardedChannels);
    m_wizard->start(m_program + QStringLiteral("mantole"), {m_archive});
    QVERIFY(m_wizard->waitForStarted(10000));
}

void TestWizardProcess::stopWith(int signalNumber)
{
    QCOMPARE(::kill(static_cast<pid_t>(m_wizard->processId()), signalNumber), 0);
    QVERIFY2(m_wizard->waitForFinished(60000), "the wizard did not end");
    QCOMPARE(m_wizard->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_wizard->exitCode(), 0);
}

void TestWizardProcess::signalEndsAsClose_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("whileWriting"); // else once Finish is over, its working copy in tmp/
    QTest::newRow("SIGTERM while the executable is written") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP while the executable is written") << int(SIGHUP) << true;
    QTest::newRow("SIGTERM after Finish") << int(SIGTERM) << false;
    QTest::newRow("SIGINT after Finish") << int(SIGINT) << false;
}

void TestWizardProcess::signalEndsAsClose()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, whileWriting);
    if (whileWriting) // long enough to be caught while written; a hole, quick to make
        QVERIFY(Fixtures::writeBigArchive(m_archive, QByteArray(), 1536LL * 1024 * 1024));
    else
        QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), m_archive));
    const QByteArray archiveBefore = Fixtures::sha256(m_archive);
    startWizard(true);

    if (whileWriting) {
        // The engine's output growing in its work folder beside the destination.
        const qint64 pid = m_wizard->processId();
        const bool writing = waitFor([pid] { return Fixtures::pendingOutputSize(pid) > 0; }, 60000);
        QVERIFY2(writing, "the executable was never being written");
    } else {
        const bool done = waitFor(
            [this] {
                for (const QString &name : Fixtures::everything(tmp()))
                    if (name.endsWith(QLatin1String(".exe")))
                        return true;
                return false;
            },
            60000);
        QVERIFY2(done, "Finish made no working copy");
    }
    stopWith(signalNumber);

    QCOMPARE(Fixtures::sha256(m_archive), archiveBefore);
    if (whileWriting)
        QCOMPARE(Fixtures::everything(m_dest), QStringList());
    else // what Finish made is the user's
        QCOMPARE(Fixtures::everything(m_dest), QStringList{QDate::currentDate().toString(QStringLiteral("ddMM")) + QStringLiteral("photos.exe")});
    QCOMPARE(Fixtures::everything(tmp()), QStringList());
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("date"), QString()), QStringLiteral("1"));
}

void TestWizardProcess::leftoversOfGoneWizards()
{
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), m_archive));
    // A killed wizard's folder, its lock free; a running wizard's, locked
    // by this test; folders without a lock, one old, one just made; and a
    // working copy an older version left loose in tmp/.
    for (const char *folder : {"4001-dead", "4002-live", "4003-old", "4004-new"})
        QVERIFY(QDir().mkpath(tmp() + QLatin1String(folder)));
    for (const char *file : {"4001-dead/.lock", "4001-dead/1212big100k.exe", "4002-live/.lock",
                             "4002-live/1212photos.exe", "4003-old/1212photos.zip", "4004-new/1212photos.zip",
                             "1212big100k.exe"})
        QVERIFY(Fixtures::write(tmp() + QLatin1String(file), "working copy"));
    const int held = ::open(QFile::encodeName(tmp() + QStringLiteral("4002-live/.lock")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    const struct utimbuf longAgo {std::time(nullptr) - 3600, std::time(nullptr) - 3600};
    QCOMPARE(::utime(QFile::encodeName(tmp() + QStringLiteral("4003-old")).constData(), &longAgo), 0);

    startWizard(false);
    // Its own folder, made after the clearing.
    const QString own = QString::number(m_wizard->processId()) + QLatin1Char('-');
    QVERIFY2(waitFor(
                 [&] {
                     return !QDir(tmp()).entryList({own + QLatin1Char('*')}, QDir::Dirs).isEmpty();
                 },
                 60000),
             "the wizard made no folder of its own");
    QStringList left = QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeIf([&](const QString &name) { return name.startsWith(own); });
    QCOMPARE(left.join(QLatin1Char(' ')), QStringLiteral("4002-live 4004-new"));
    QCOMPARE(Fixtures::everything(tmp() + QStringLiteral("4002-live")),
             (QStringList{QStringLiteral(".lock"), QStringLiteral("1212photos.exe")}));

    stopWith(SIGTERM);
    // Its own folder goes with it; the running wizard's stays.
    QCOMPARE(QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("4002-live"), QStringLiteral("4004-new")}));
    ::close(held);
}

QTEST_GUILESS_MAIN(TestWizardProcess)
#include "tst_wizardprocess.moc"
