// Broken and unusual archives read by every reader we ship: the engine's
// listing, the libraries (test, add, delete) and the extractor stub. Each
// case has one verdict that all of them give: the entries they find, whether
// those entries are sound, whether the archive may be changed. What they
// refuse to change stays byte for byte.

#include "Fixtures.h"
#include "ScriptedHost.h"
#include "WineRun.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using Mutation = std::function<void(QByteArray &zip, const QString &folder)>;

struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Run program(const QString &name, const QStringList &args, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(name, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

qsizetype endRecordAt(const QByteArray &zip)
{
    return zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
}

void countEntries(QByteArray &zip, quint16 count)
{
    Fixtures::putU16(zip, endRecordAt(zip) + 8, count);
    Fixtures::putU16(zip, endRecordAt(zip) + 10, count);
}

// A shell line in front of the archive, as launchers are made.
const QByteArray kLauncher = "#!/bin/sh\necho launcher here\nexit 0\n";

} // namespace

Q_DECLARE_METATYPE(Mutation)

class TestArchiveCorpus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void oneVerdict_data();
    void oneVerdict();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_sound; // a.txt, b.txt, c.txt, made by Info-ZIP zip
};

void TestArchiveCorpus::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char *name : {"a.txt", "b.txt", "c.txt", "new.txt"})
        QVERIFY(Fixtures::write(m_dir->filePath(QString::fromLatin1(name)), QByteArray(name) + " text\n"));
    const Run zip = program(QStringLiteral("zip"), {"-q", "-X", "base.zip", "a.txt", "b.txt", "c.txt"}, m_dir->path());
    QCOMPARE(zip.exitCode, 0);
    m_sound = Fixtures::readFile(m_dir->filePath(QStringLiteral("base.zip")));
}

void TestArchiveCorpus::oneVerdict_data()
{
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<int>("entries");      // what every reader finds
    QTest::addColumn<bool>("sound");       // test and the stub's test pass
    QTest::addColumn<bool>("mayChange");   // add and delete go ahead
    QTest::addColumn<bool>("countIsWrong"); // the listing warns of the end record's count

    QTest::newRow("sound") << Mutation() << 3 << true << true << false;
    QTest::newRow("end record counts one entry of three")
        << Mutation([](QByteArray &z, const QString &) { countEntries(z, 1); }) << 3 << true << false << true;
    QTest::newRow("end record counts none of three")
        << Mutation([](QByteArray &z, const QString &) { countEntries(z, 0); }) << 3 << true << false << true;
    QTest::newRow("a damaged record after the counted one")
        << Mutation([](QByteArray &z, const QString &) {
               // The end record counts one; the next record's comment runs
               // past the directory's end.
               countEntries(z, 1);
               const qsizetype second = z.indexOf(QByteArray("PK\x01\x02", 4), z.indexOf(QByteArray("PK\x01\x02", 4)) + 4);
               Fixtures::putU16(z, second + 32, 0xFFFF);
           })
        << 1 << true << false << true;
    QTest::newRow("a false end record in the comment")
        << Mutation([](QByteArray &z, const QString &) {
               // Its comment length cannot fit in the file: text of the
               // real record's comment, not an end record.
               QByteArray fake("PK\x05\x06", 4);
               fake += QByteArray(16, '\0') + QByteArray("\xf0\xff", 2);
               const QByteArray comment = "before " + fake + " after";
               Fixtures::putU16(z, endRecordAt(z) + 20, quint16(comment.size()));
               z += comment;
           })
        << 3 << true << true << false;
    QTest::newRow("a launcher in front, offsets moved by zip -A")
        << Mutation([](QByteArray &z, const QString &folder) {
               QVERIFY(Fixtures::write(folder + QStringLiteral("/moved.zip"), kLauncher + z));
               QCOMPARE(program(QStringLiteral("zip"), {"-q", "-A", "moved.zip"}, folder).exitCode, 0);
               z = Fixtures::readFile(folder + QStringLiteral("/moved.zip"));
           })
        << 3 << true << true << false;
    QTest::newRow("a launcher in front, offsets as written")
        << Mutation([](QByteArray &z, const QString &) { z.prepend(kLauncher); }) << 3 << true << true << false;
    QTest::newRow("an entry whose Zip64 sizes say 2^64-1")
        << Mutation([](QByteArray &z, const QString &) {
               z = Fixtures::withZip64Field(z, QByteArray(16, '\xff'));
           })
        << 3 << false << false << false;
}

void TestArchiveCorpus::oneVerdict()
{
    QFETCH(Mutation, mutate);
    QFETCH(int, entries);
    QFETCH(bool, sound);
    QFETCH(bool, mayChange);
    QFETCH(bool, countIsWrong);
    const QString folder = m_dir->path();
    QByteArray bytes = m_sound;
    if (mutate)
        mutate(bytes, folder);
    const QString archive = m_dir->filePath(QStringLiteral("case.zip"));
    QVERIFY(Fixtures::write(archive, bytes));

    // The engine's listing.
    {
        ScriptedHost host;
        TZipArchiver za(&host);
        QList<int> reported;
        za.setOnMessage([&](TZipArchiver *sender, int, const QString &) { reported.append(sender->ErrCode()); });
        za.setZipFileName(archive);
        QCOMPARE(za.Count(), entries);
        QCOMPARE(za.CountDisagrees(), countIsWrong);
        QCOMPARE(reported.contains(ZipMessages::EntryCountWrong), countIsWrong);
    }
    // The extraction library, through test.
    const Run tested = program(QStringLiteral(MANTOLE_CLI), {"test", archive}, folder);
    QCOMPARE(tested.exitCode, sound ? 0 : 1);
    if (sound)
        QCOMPARE(tested.out, QByteArray::number(entries) + " of " + QByteArray::number(entries) + " entries sound\n");

    // The compression library: a change goes ahead, or nothing is written.
    for (const QStringList &change : {QStringList{"add", archive, "new.txt"}, QStringList{"delete", archive, "b.txt"}}) {
        const Run changed = program(QStringLiteral(MANTOLE_CLI), change, folder);
        if (mayChange) {
            QVERIFY2(changed.exitCode == 0, changed.err.constData());
        } else {
            QCOMPARE(changed.exitCode, 1);
            QVERIFY2(!changed.err.isEmpty(), "a refusal says why");
            QCOMPARE(Fixtures::readFile(archive), bytes);
        }
    }
    if (mayChange) {
        ScriptedHost host;
        TZipArchiver za(&host);
        za.setZipFileName(archive);
        QCOMPARE(za.Count(), entries); // one added, one deleted
    }

    // The extractor stub, the archive appended to it as it is.
    if (!wineReady())
        QSKIP("Wine is not installed: the stub's reading is not checked");
    const QString exe = m_dir->filePath(QStringLiteral("case.exe"));
    QVERIFY(Fixtures::write(exe, Fixtures::readFile(stubUnderTest()) + bytes));
    const WineRun listed = runUnderWine({exe, QStringLiteral("-l")});
    QVERIFY2(listed.exitCode == 0, qPrintable(listed.err));
    const QStringList lines = listed.out.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\\d+\\t"))).size(), entries);
    const WineRun checked = runUnderWine({exe, QStringLiteral("-t"), QStringLiteral("-s")});
    QVERIFY2((checked.exitCode == 0) == sound, qPrintable(checked.err));
}

QTEST_GUILESS_MAIN(TestArchiveCorpus)
#include "tst_archivecorpus.moc"
