// The exact texts of the utility functions.

#include "FilePaths.h"
#include "Fixtures.h"
#include "FonctionsUtiles.h"
#include "SoundPlayer.h"

#include <QTemporaryDir>
#include <QTest>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

// Checks the exact strings and values that the shared helper functions produce. QtTest runs each
// private slot in turn, and each slot with a _data companion runs once per row. The text helpers
// are compared with literal strings. FileSizeOf and PlayWave work on files written into a
// QTemporaryDir, which is deleted when the slot ends. PlayWave goes through the single SoundPlayer
// instance, which keeps its source from call to call, so the order of those calls matters.
class TestFonctionsUtiles : public QObject {
    Q_OBJECT

private slots:
    void elapsedText_data();
    void elapsedText();
    void sizeText_data();
    void sizeText();
    void fileStem_data();
    void fileStem();
    void datePrefix();
    void addBackslash();
    void fileSizeOf();
    void waitHandlesEvents();
    void playWave();
};

void TestFonctionsUtiles::elapsedText_data()
{
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("stop");
    QTest::addColumn<QString>("text");
    // Equal start and stop give zero in every field, and the milliseconds still show two digits.
    QTest::newRow("nothing") << 1000u << 1000u << "00:00 Sec. 00 Ms.";
    // 83456 ms is 83 s and 456 ms; 83 s splits into 1 minute 23 seconds.
    QTest::newRow("83 456 ms") << 0u << 83456u << "01:23 Sec. 456 Ms.";
    // 7 ms is padded to two digits, while 456 keeps three, so two is only the minimum width.
    QTest::newRow("5007 ms") << 0u << 5007u << "00:05 Sec. 07 Ms.";
    // 3723004 ms is 3723 s, which is 62 minutes 3 seconds: minutes keep counting past 59 and never
    // roll into hours.
    QTest::newRow("minutes past 59") << 0u << 3723004u << "62:03 Sec. 04 Ms.";
    // The difference is taken modulo 2^32, so 0xFF - 0xFFFFFF00 wraps to 0x1FF, which is 511 ms.
    QTest::newRow("tick counter wrapped") << 0xFFFFFF00u << 0x000000FFu << "00:00 Sec. 511 Ms.";
}

void TestFonctionsUtiles::elapsedText()
{
    QFETCH(uint, start);
    QFETCH(uint, stop);
    QFETCH(QString, text);
    QCOMPARE(ElapsedText(start, stop), text);
}

void TestFonctionsUtiles::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    const QString c = QStringLiteral("C");
    // A negative count gives an empty string, not a size.
    QTest::newRow("negative") << qint64(-1) << c << "";
    QTest::newRow("zero") << qint64(0) << c << "0 b";
    QTest::newRow("1023") << qint64(1023) << c << "1023 b";
    // The unit changes at exactly 1024, and a whole result shows no decimals.
    QTest::newRow("1024") << qint64(1024) << c << "1 Ko";
    // 1152 / 1024 = 1.125, which three significant digits round to 1.13.
    QTest::newRow("1152") << qint64(1152) << c << "1.13 Ko";
    QTest::newRow("1536") << qint64(1536) << c << "1.5 Ko";
    QTest::newRow("10 000") << qint64(10000) << c << "9.77 Ko";
    QTest::newRow("1 000 000") << qint64(1000000) << c << "977 Ko";
    // 1023488 / 1024 = 999.5, which rounds to 1000 at three significant digits; that is written as
    // 1E3 and the unit stays Ko.
    QTest::newRow("1 023 488") << qint64(1023488) << c << "1E3 Ko";
    // 1048000 / 1024 = 1023.4375 is still below the next unit, so it too takes exponent form.
    QTest::newRow("1 048 000") << qint64(1048000) << c << "1.02E3 Ko";
    QTest::newRow("1 048 576") << qint64(1048576) << c << "1 Mo";
    QTest::newRow("1 GiB") << qint64(1073741824) << c << "1 Go";
    // The product is formed in qint64 because 5 GiB does not fit in 32 bits.
    QTest::newRow("5 GiB, past 32 bits") << qint64(5) * 1073741824 << c << "5 Go";
    // The decimal separator comes from the locale that is passed in.
    QTest::newRow("French separator") << qint64(1152) << "fr_FR" << "1,13 Ko";
}

void TestFonctionsUtiles::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(SizeText(bytes, QLocale(locale)), text);
}

void TestFonctionsUtiles::fileStem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stem");
    // Every dot but the last is the name's: release-1.2.3.zip makes
    // release-1.2.3.exe, in the wizard as in place and from the menus.
    QTest::newRow("version in the name") << "/in/release-1.2.3.zip" << "release-1.2.3";
    QTest::newRow("dots in the name") << "my.photos.zip" << "my.photos";
    QTest::newRow("slashes") << "/home/user/photos.zip" << "photos";
    QTest::newRow("dot in a folder") << "/home/a.b/archive" << "archive";
    QTest::newRow("no dot") << "archive" << "archive";
}

void TestFonctionsUtiles::fileStem()
{
    QFETCH(QString, path);
    QFETCH(QString, stem);
    QCOMPARE(FilePaths::stem(path), stem);
    // The folder is kept up to and including the last slash, so a dot in a folder is never taken
    // as the extension, and a path without a slash gives just the stem plus .exe.
    QCOMPARE(FilePaths::withExtension(path, QStringLiteral(".exe")),
             path.left(path.lastIndexOf('/') + 1) + stem + QStringLiteral(".exe"));
}

void TestFonctionsUtiles::datePrefix()
{
    const QDate march7(2026, 3, 7);
    // The first flag puts the day first and the second turns the prefix on; 7 March gives 07 then
    // 03, each padded to two digits, and the year is left out.
    QCOMPARE(DatePrefixText(true, true, march7), QStringLiteral("0703"));
    QCOMPARE(DatePrefixText(false, true, march7), QStringLiteral("0307"));
    // With the second flag off the result is a null string, whatever the first flag says.
    QCOMPARE(DatePrefixText(true, false, march7), QString());
    QCOMPARE(DatePrefixText(false, true, QDate(2026, 12, 25)), QStringLiteral("1225"));
}

void TestFonctionsUtiles::addBackslash()
{
    QCOMPARE(FilePaths::withSeparator(QStringLiteral("/home/user")), QStringLiteral("/home/user/"));
    QCOMPARE(FilePaths::withSeparator(QStringLiteral("/")), QStringLiteral("/"));
    // An empty path stays empty and does not become a lone slash.
    QCOMPARE(FilePaths::withSeparator(QString()), QString());
}

void TestFonctionsUtiles::fileSizeOf()
{
    QTemporaryDir dir;
    QVERIFY(Fixtures::write(dir.filePath(QStringLiteral("a.zip")), QByteArray(1234, 'x')));
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("a.zip"))), 1234);
    // A wildcard name is resolved to the matching file, here a.zip.
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("a.*"))), 1234);
    // A file that does not exist gives 0 and raises no error.
    QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("none.zip"))), 0);
}

void TestFonctionsUtiles::waitHandlesEvents()
{
    bool fired = false;
    // A zero-delay single shot runs only once control reaches the event loop, so fired proves that
    // queued events were dispatched.
    QTimer::singleShot(0, [&fired] { fired = true; });
    WaitWithMessages(0); // at least one pass, even for no time at all
    QVERIFY(fired);

    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    WaitWithMessages(200);
    // A 10 ms timer over 200 ms would tick about 20 times. The bound of 5 leaves room for a slow
    // machine, and the message shows the count if the check fails.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

// A one-second mono 8 kHz tone in RIFF/WAVE form.
static QByteArray waveFile()
{
    const quint32 samples = 8000;
    QByteArray bytes;
    // Both writers put the least significant byte first, the byte order that RIFF uses.
    const auto u32 = [&bytes](quint32 v) { for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xFF); };
    const auto u16 = [&bytes](quint16 v) { bytes += char(v & 0xFF); bytes += char(v >> 8); };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 8000 data bytes,
    // which makes 8036.
    bytes += "RIFF"; u32(36 + samples); bytes += "WAVEfmt "; u32(16);
    // PCM format, one channel, 8000 samples per second, 8000 bytes per second, 1-byte blocks, 8
    // bits per sample.
    u16(1); u16(1); u32(8000); u32(8000); u16(1); u16(8);
    bytes += "data"; u32(samples);
    // Eight samples at 0x40 then eight at 0xC0 make a 16-sample square wave, which is 500 Hz at
    // 8000 samples per second.
    for (quint32 i = 0; i < samples; ++i)
        bytes += char(i % 16 < 8 ? 0x40 : 0xC0);
    return bytes;
}

void TestFonctionsUtiles::playWave()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("11.wav"));
    const QString second = dir.filePath(QStringLiteral("12.wav"));
    Fixtures::write(first, waveFile());
    Fixtures::write(second, waveFile());

    const QString noSound = dir.filePath(QStringLiteral("3.wav"));
    // A file that PlayWave must refuse, so the player keeps its earlier source.
    Fixtures::write(noSound, "RIFF\x10\0\0\0WAVEdata\xff\0\0\0");

    PlayWave(dir.filePath(QStringLiteral("missing.wav"))); // silent, and nothing else changes
    QVERIFY(SoundPlayer::instance().source().isEmpty());
    PlayWave(first);
    QCOMPARE(SoundPlayer::instance().source(), first);
    PlayWave(second); // cuts the first one off
    QCOMPARE(SoundPlayer::instance().source(), second);
    PlayWave(dir.filePath(QStringLiteral("missing.wav")));
    PlayWave(noSound);
    // Neither the missing file nor the invalid one replaces the source set by the last good call.
    QCOMPARE(SoundPlayer::instance().source(), second);
    // The source checks above need no device; only the playing state depends on real output.
    if (QMediaDevices::defaultAudioOutput().isNull())
        QSKIP("no sound output on this machine: the rules above hold, nothing is heard");
    QTRY_VERIFY(SoundPlayer::instance().isPlaying());
}

// A QCoreApplication is enough, since this file creates no widgets.
QTEST_GUILESS_MAIN(TestFonctionsUtiles)
#include "tst_fonctionsutiles.moc"
