// Turning executables back into archives, and copying files with their date.

#include "Fixtures.h"
#include "ScriptedHost.h"
#include "ZipArchiver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestStripSfx : public QObject {
    Q_OBJECT

private slots:
    void init();
    void unshiftedArchiveIsCopiedAsItIs();
    void refusals_data();
    void refusals();
    void emptyArchiveComesBack();
    void bytesBetweenProgramAndArchiveKeepTheExecutable();
    void olderHeaderKeepsMessage();
    void headerTextsInWindows1252_data();
    void headerTextsInWindows1252();
    void programWithoutIconKeepsIcon();
    void copyZipFile();

private:
    // New for each test through init(), so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStripSfx::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestStripSfx::unshiftedArchiveIsCopiedAsItIs()
{
    // The upper-case extension still counts as .exe, and the archive comes back named with a
    // lower-case .zip.
    const QString exe = m_dir->filePath(QStringLiteral("app.EXE"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("appended.exe")), exe));
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    za.setZipFileName(exe);
    // The archive's recorded offsets do not match where it lies in the file, because it was
    // appended without being shifted.
    QVERIFY(za.OffsetsMismatch());
    QCOMPARE(za.StripSFX(), 0);
    const QString zip = m_dir->filePath(QStringLiteral("app.zip"));
    // Byte-for-byte the archive that was appended.
    QCOMPARE(Fixtures::readFile(zip), Fixtures::read(QStringLiteral("plain.zip")));
    // No Windows program in front says where the archive began: the
    // executable stays, in case the bytes before the first entry were its.
    QVERIFY(!za.StripGaveBackExactly());
    QVERIFY(QFile::exists(exe));
    // After the strip, the archiver points at the new archive.
    QCOMPARE(za.ZipFileName(), zip);
}

void TestStripSfx::refusals_data()
{
    QTest::addColumn<QString>("fixture"); // empty: no file at all
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("message");
    // A missing file and a program with no archive both give -3 with NoExeGiven. A name without
    // .exe gives -3 with InputNotExe, and an archive with nothing before it gives -9.
    QTest::newRow("no file") << "" << "gone.exe" << -3 << int(ZipMessages::NoExeGiven);
    QTest::newRow("program that holds no archive") << "stub64.bin" << "prog.exe" << -3 << int(ZipMessages::NoExeGiven);
    QTest::newRow("not named .exe") << "shifted.exe" << "setup.bin" << -3 << int(ZipMessages::InputNotExe);
    QTest::newRow("nothing before the archive") << "plain.zip" << "plain.exe" << -9 << int(ZipMessages::UnknownSfxType);
}

void TestStripSfx::refusals()
{
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(int, message);
    const QString path = m_dir->filePath(name);
    if (!fixture.isEmpty())
        QVERIFY(QFile::copy(Fixtures::path(fixture), path));
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setZipFileName(path);
    // Cleared so ErrCode reflects only StripSFX.
    za.clearMessage();
    QCOMPARE(za.StripSFX(), result);
    QCOMPARE(za.ErrCode(), message);
    // A refusal writes nothing: the folder keeps only the copied fixture, or stays empty.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), fixture.isEmpty() ? 0 : 1);
}

void TestStripSfx::emptyArchiveComesBack()
{
    const QString exe = m_dir->filePath(QStringLiteral("new.exe"));
    // No host is given here.
    TZipArchiver za;
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
    za.setZipFileName(exe);
    // Writes the stub, its header and an archive with no entries.
    za.setCreatingEmptySFX(true);
    QCOMPARE(za.WriteSFX(), 0);
    za.setCreatingEmptySFX(false);
    // Set again after turning off empty creation, so the start and end are read from the written
    // file.
    za.setZipFileName(exe);
    // It starts after the stub and its header, as any archive inside one.
    QVERIFY(za.ArchiveStart() > 0);
    // An archive with no entries is the 22-byte end-of-central-directory record alone, so it
    // starts 22 bytes before its end.
    QCOMPARE(za.ArchiveStart(), za.ArchiveEnd() - 22);
    QCOMPARE(za.StripSFX(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("new.zip")});
    // The record's signature "PK\x05\x06" followed by 18 zero bytes.
    QByteArray empty(22, '\0');
    empty.replace(0, 4, "PK\x05\x06");
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("new.zip"))), empty);
}

// No header says where the archive began, and something lies between the
// program and it (another tool's data): the archive is given back from its
// first entry, and the executable stays.
void TestStripSfx::bytesBetweenProgramAndArchiveKeepTheExecutable()
{
    const QString exe = m_dir->filePath(QStringLiteral("other.exe"));
    // Sixteen zero bytes sit between the stub and the archive.
    QVERIFY(Fixtures::write(exe, Fixtures::read(QStringLiteral("stub64.bin")) + QByteArray(16, '\0')
                                     + Fixtures::read(QStringLiteral("plain.zip"))));
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    za.setZipFileName(exe);
    QCOMPARE(za.StripSFX(), 0);
    // The bytes between program and archive are not given back, so the strip is not exact and the
    // executable stays.
    QVERIFY(!za.StripGaveBackExactly());
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("other.zip"))), Fixtures::read(QStringLiteral("plain.zip")));
    QVERIFY(QFile::exists(exe));
}

void TestStripSfx::olderHeaderKeepsMessage()
{
    // A program, an "MPU" header, then an appended archive.
    QByteArray exe = Fixtures::read(QStringLiteral("stub64.bin"));
    // The header is followed by "Titre" and "C:", which must come back as the caption and the
    // default folder.
    exe += QByteArray("MPU\xC1\x05\x02\x00", 7) + "Titre" + "C:";
    exe += Fixtures::read(QStringLiteral("plain.zip"));
    const QString path = m_dir->filePath(QStringLiteral("old.exe"));
    QVERIFY(Fixtures::write(path, exe));

    TZipArchiver za;
    za.setHowToDelete(htdFinal);
    // Set before StripSFX, and still the value afterwards.
    za.setSFXMessage(QStringLiteral("kept"));
    za.setZipFileName(path);
    QCOMPARE(za.StripSFX(), 0);
    QCOMPARE(za.SFXCaption(), QStringLiteral("Titre"));
    QCOMPARE(za.SFXDefaultDir(), QStringLiteral("C:"));
    QCOMPARE(za.SFXCommandLine(), QString());
    QCOMPARE(za.SFXMessage(), QStringLiteral("kept"));
    // The expected option set, written out in full.
    QCOMPARE(za.SFXOptions(), (SFXOpts{SFXAskCmdLine, SFXAutoRun, SFXCheckSize})); // bit 7 means nothing here
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("old.zip"))), Fixtures::read(QStringLiteral("plain.zip")));
}

void TestStripSfx::headerTextsInWindows1252_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("caption");
    // 0x92 0x9C 0x80: right quote, oe and euro in code page 1252; in Latin-1
    // they would be control characters.
    QTest::newRow("MPU") << QByteArray("MPU\x00\x05\x00\x00l\x92\x9C\x80s", 12) << QStringLiteral("l\u2019\u0153\u20ACs");
    // Each row pairs header bytes with the caption they must give.
    QByteArray mpv("MPV\x00\x00\x01\x14\x00\x05l\x92\x9C\x80s\x00\x00\x00\x00\x00\x00\x00", 20);
    QTest::newRow("MPV that is no UTF-8") << mpv << QStringLiteral("l\u2019\u0153\u20ACs");
    QByteArray utf8("MPV\x00\x00\x01\x14\x00\x06\xC3\xA9t\xC3\xA9 \x00\x00\x00\x00\x00\x00\x00\x00", 20);
    QTest::newRow("MPV in UTF-8") << utf8 << QStringLiteral("\u00E9t\u00E9 ");
    QTest::newRow("undefined bytes keep their code points")
        << QByteArray("MPU\x00\x02\x00\x00\x81\x8D", 9) << QStringLiteral("\u0081\u008D");
}

void TestStripSfx::headerTextsInWindows1252()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, caption);
    const QString path = m_dir->filePath(QStringLiteral("old.exe"));
    // The stub without an icon, followed by the header under test and then the archive.
    QVERIFY(Fixtures::write(path, Fixtures::read(QStringLiteral("stub64-noicon.bin")) + header
                                      + Fixtures::read(QStringLiteral("plain.zip"))));
    TZipArchiver za;
    za.setZipFileName(path);
    // Only the options are read; nothing is stripped.
    QVERIFY(za.ReadSFXOptions());
    QCOMPARE(za.SFXCaption(), caption);
}

void TestStripSfx::programWithoutIconKeepsIcon()
{
    // WriteSFX on a stub without an icon, then an icon set by hand. StripSFX must leave that icon
    // in place, since the program gives none back.
    const QString zip = m_dir->filePath(QStringLiteral("a.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    TZipArchiver za;
    za.setHowToDelete(htdFinal);
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64-noicon.bin")));
    za.setZipFileName(zip);
    QCOMPARE(za.WriteSFX(), 0);
    const QByteArray icon = Fixtures::read(QStringLiteral("icon16.ico"));
    za.setSFXIcon(icon);
    QCOMPARE(za.StripSFX(), 0);
    QCOMPARE(za.SFXIcon(), icon);
}

void TestStripSfx::copyZipFile()
{
    const QString source = m_dir->filePath(QStringLiteral("source.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("comment.zip")), source));
    // A fixed date, 1600000000 seconds since the epoch, set on the source. The block closes the
    // file before the copy.
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1600000000);
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    const QString destination = m_dir->filePath(QStringLiteral("copy.zip"));
    // The destination already exists with other content, so the copy must replace it.
    QVERIFY(Fixtures::write(destination, "older file"));

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    QCOMPARE(za.CopyZipFile(source, destination), 0);
    QCOMPARE(Fixtures::readFile(destination), Fixtures::readFile(source));
    // The copy carries the source's modification time.
    QCOMPARE(QFileInfo(destination).lastModified(), date);
    // Every busy start during the copy was matched by an end.
    QCOMPARE(host.busyDepth, 0);
    // A missing source gives -3 and a destination in a missing folder gives -1; neither failure
    // touches the earlier copy.
    QCOMPARE(za.CopyZipFile(m_dir->filePath(QStringLiteral("none.zip")), destination), -3);
    QCOMPARE(za.CopyZipFile(source, m_dir->filePath(QStringLiteral("no/such/folder/x.zip"))), -1);
    QCOMPARE(Fixtures::readFile(destination), Fixtures::readFile(source));
}

QTEST_GUILESS_MAIN(TestStripSfx)
#include "tst_stripsfx.moc"
