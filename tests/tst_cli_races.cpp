// Two mantole-cli runs meeting on one archive: an add against a conversion
// of the same archive, two adds making the same new archive, an add that
// fails part way beside one that does not. The first run is slowed down and
// the second started while the first is part way, so that they really meet;
// whatever the order, no entry that a run reported added is lost and no
// archive disappears.

#include "Fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Slow enough to be caught part way: an incompressible file of many pieces.
QByteArray incompressible(qsizetype size)
{
    // Every byte is filled only when size is a multiple of 4, because fillRange writes size / 4
    // whole words. Both callers pass such sizes: 4 MiB and 40 MiB.
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failing trial can be repeated with the
    // same data.
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// A run of ours is under way in the folder: its temporary output is there.
bool underWay(const QString &folder)
{
    // Only the folder's top level is scanned. QDir::Hidden is needed because the temporaries'
    // names start with a dot.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (name.startsWith(QLatin1String(".mantole-")))
            return true;
    return false;
}

QStringList entriesOf(const QString &archive)
{
    QProcess unzip;
    // unzip -Z1 prints one entry name per line. If unzip fails or cannot start, its output is
    // empty and so is the list, so every holding check on that archive fails.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCliRaces : public QObject {
    Q_OBJECT

private slots:
    void init();
    void runsMeeting_data();
    void runsMeeting();
    void archiveRewrittenDuringToExe();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliRaces::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // late.bin, 4 MiB, is what the slowed first run adds; it is large enough to keep that run part
    // way while the second one starts.
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("late.bin")), incompressible(4 << 20)));
    // Each small text file holds its own name, e.g. a.txt holds "a.txt text\n".
    for (const char *name : {"a.txt", "b.txt", "seed.txt"})
        QVERIFY(Fixtures::write(m_dir->filePath(QString::fromLatin1(name)), QByteArray(name) + " text\n"));
}

void TestCliRaces::runsMeeting_data()
{
    QTest::addColumn<QString>("existing");   // made before the runs, holding seed.txt
    QTest::addColumn<QStringList>("first");  // slowed down
    QTest::addColumn<QStringList>("second"); // started while the first is part way
    QTest::addColumn<int>("secondExit");
    QTest::addColumn<QStringList>("holding"); // "archive:entry" that must be listed afterwards
    QTest::addColumn<QStringList>("gone");    // files that must not exist afterwards

    const QStringList level1{QStringLiteral("--level"), QStringLiteral("1")};
    // late.bin, added by the first run, must end up inside big.exe along with seed.txt, and
    // big.zip must be gone. The conversion has to carry the add's entry, not an older copy of the
    // archive.
    QTest::newRow("add, then to-exe --replace of that archive")
        << "big.zip" << QStringList{"add", "big.zip", "late.bin"} + level1 << QStringList{"to-exe", "big.zip", "--replace"}
        << 0 << QStringList{"big.exe:seed.txt", "big.exe:late.bin"} << QStringList{"big.zip"};
    QTest::newRow("add to an executable, then to-zip of it")
        << "big.exe" << QStringList{"add", "big.exe", "late.bin"} + level1 << QStringList{"to-zip", "big.exe"} << 0
        << QStringList{"big.zip:seed.txt", "big.zip:late.bin"} << QStringList{"big.exe"};
    // Here the conversion goes first: big.exe holds seed.txt, and the add still leaves late.bin in
    // a big.zip. So no file is listed as gone.
    QTest::newRow("to-exe --replace, then add to the archive it converts")
        << "big.zip" << QStringList{"to-exe", "big.zip", "--replace"} << QStringList{"add", "big.zip", "late.bin"} << 0
        << QStringList{"big.exe:seed.txt", "big.zip:late.bin"} << QStringList{};
    QTest::newRow("two adds making one new archive")
        << "" << QStringList{"add", "new.zip", "late.bin"} + level1 << QStringList{"add", "new.zip", "b.txt"} << 0
        << QStringList{"new.zip:late.bin", "new.zip:b.txt"} << QStringList{};
    QTest::newRow("two adds making one new executable")
        << "" << QStringList{"add", "new.exe", "late.bin"} + level1 << QStringList{"add", "new.exe", "b.txt"} << 0
        << QStringList{"new.exe:late.bin", "new.exe:b.txt"} << QStringList{};
    // The second add names missing.txt and must exit 1, yet a.txt and the first add's late.bin
    // must both be in new.zip afterwards.
    QTest::newRow("an add that fails part way beside one making the archive")
        << "" << QStringList{"add", "new.zip", "late.bin"} + level1
        << QStringList{"add", "new.zip", "a.txt", "missing.txt"} << 1
        << QStringList{"new.zip:late.bin", "new.zip:a.txt"} << QStringList{};
    QTest::newRow("an executable's add that fails part way beside one making it")
        << "" << QStringList{"add", "new.exe", "late.bin"} + level1
        << QStringList{"add", "new.exe", "a.txt", "missing.txt"} << 1
        << QStringList{"new.exe:late.bin", "new.exe:a.txt"} << QStringList{};
}

void TestCliRaces::runsMeeting()
{
    QFETCH(QString, existing);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, secondExit);
    QFETCH(QStringList, holding);
    QFETCH(QStringList, gone);
    const QString folder = m_dir->path();
    // Three trials per row, since which run reaches the archive first depends on timing. Each
    // trial starts by deleting every .zip and .exe the previous one left.
    for (int trial = 0; trial < 3; ++trial) {
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.zip"), QStringLiteral("*.exe")}))
            QVERIFY(QFile::remove(m_dir->filePath(name)));
        // An empty existing means the runs themselves make the archive.
        if (!existing.isEmpty()) {
            QProcess make;
            make.setWorkingDirectory(folder);
            make.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("add"), existing, QStringLiteral("seed.txt")});
            QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
        }
        QProcess slow, other;
        for (QProcess *p : {&slow, &other})
            p->setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the first run is slowed; the second runs at full speed so it can overtake.
        env.insert(QStringLiteral("MANTOLE_TEST_PAUSE_PER_PIECE_MS"), QStringLiteral("150"));
        slow.setProcessEnvironment(env);
        slow.start(QStringLiteral(MANTOLE_CLI), first);
        // The second run starts only once a temporary of the first exists, so they really overlap.
        // If the first ended before that, the following check fails.
        QTRY_VERIFY_WITH_TIMEOUT(underWay(folder) || slow.state() == QProcess::NotRunning, 30000);
        QVERIFY2(slow.state() == QProcess::Running, "the first run is still part way when the second starts");
        other.start(QStringLiteral(MANTOLE_CLI), second);
        // Both runs must finish within 120 s each; a run stuck waiting on the other fails here.
        QVERIFY(slow.waitForFinished(120000) && other.waitForFinished(120000));
        QVERIFY2(slow.exitCode() == 0, slow.readAllStandardError().constData());
        QVERIFY2(other.exitCode() == secondExit, other.readAllStandardError().constData());
        for (const QString &pair : holding) {
            // A pair such as "big.exe:seed.txt" splits into the archive big.exe and the entry
            // seed.txt.
            const QString archive = m_dir->filePath(pair.section(':', 0, 0));
            QVERIFY2(entriesOf(archive).contains(pair.section(':', 1)),
                     qPrintable(pair + QStringLiteral(" in ") + entriesOf(archive).join(' ')));
        }
        for (const QString &name : gone)
            QVERIFY2(!QFile::exists(m_dir->filePath(name)), qPrintable(name));
        // No ".mantole-" name may remain at the top of the folder once both runs are done.
        QVERIFY2(!underWay(folder), "nothing of the runs is left behind");
    }
}

// Another program rewrites the archive in place while to-exe copies it: the
// executable would hold pieces of two files, so none is written.
void TestCliRaces::archiveRewrittenDuringToExe()
{
    const QString folder = m_dir->path();
    const QString archive = m_dir->filePath(QStringLiteral("big.zip"));
    // 40 MiB of incompressible data, stored without compression (zip -0). The copy to-exe makes
    // takes many pieces, and the bytes written at 1 MiB below fall inside this entry's data.
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("huge.bin")), incompressible(40 << 20)));
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q0"), archive, QStringLiteral("huge.bin")});
    QVERIFY(zip.waitForFinished(60000) && zip.exitCode() == 0);

    QProcess slow;
    slow.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANTOLE_TEST_PAUSE_PER_PIECE_MS"), QStringLiteral("300"));
    // LANG is fixed so the wording matched below does not depend on the machine's locale.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    slow.setProcessEnvironment(env);
    slow.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("to-exe"), archive});
    QTRY_VERIFY_WITH_TIMEOUT(underWay(folder) || slow.state() == QProcess::NotRunning, 30000);
    QVERIFY2(slow.state() == QProcess::Running, "to-exe is still copying");
    // A further 100 ms lets the copy get past its start before the archive is changed.
    QTest::qWait(100);
    QFile file(archive);
    // ReadWrite opens without truncating, so the 9 bytes replace bytes in place at 1 MiB and the
    // file keeps its size; the change cannot be seen from the size alone.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(1 << 20));
    QCOMPARE(file.write("rewritten", 9), 9);
    file.close();
    QVERIFY(slow.waitForFinished(120000));
    // The run must fail with exit 1 and give the reason, write no big.exe and leave no temporary.
    QCOMPARE(slow.exitCode(), 1);
    QVERIFY2(slow.readAllStandardError().contains("changed while it was being read"), "the run says why");
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("big.exe"))));
    QVERIFY2(!underWay(folder), "nothing of the run is left behind");
}

QTEST_GUILESS_MAIN(TestCliRaces)
#include "tst_cli_races.moc"
