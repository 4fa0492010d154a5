// Listing archives made by outside tools: where the archive lies in its
// file, its entries, names and the warnings on the way.

#include "Fixtures.h"
#include "ScriptedHost.h"
#include "ZipArchiver.h"
#include "ZipMessages.h"

#include <QTemporaryDir>
#include <QTest>

class TestList : public QObject {
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void names_data();
    void names();
    void entryFields();
    void zip64OffsetPastFourGiB();
    void eventsAndCursor();
    void withoutKeepingEntries_data();
    void withoutKeepingEntries();
    void entriesReadAgainFromAChangedFile_data();
    void entriesReadAgainFromAChangedFile();
};

void TestList::layout_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("archiveStart");
    // A negative value stands for the whole file, so a row that expects the archive to end exactly
    // where the file ends need not know the fixture's size.
    QTest::addColumn<qint64>("archiveEnd"); // -1: the file's length
    QTest::addColumn<bool>("offsetsMismatch");
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QString>("comment");

    // These are the byte lengths of the two fixtures without anything appended. Rows whose files
    // carry padding or garbage after the archive expect ArchiveEnd to stop at one of these
    // lengths, not at the file's end.
    const qint64 withComment = Fixtures::read(QStringLiteral("comment.zip")).size();
    const qint64 plain = Fixtures::read(QStringLiteral("plain.zip")).size();
    const QList<int> none;
    QTest::newRow("Info-ZIP") << "plain.zip" << 6 << 0LL << -1LL << false << none << "";
    QTest::newRow("7-Zip") << "sevenzip.zip" << 6 << 0LL << -1LL << false << none << "";
    QTest::newRow("comment found by the search")
        << "comment.zip" << 6 << 0LL << -1LL << false << none << "An archive comment";
    // The row fixes ArchiveEnd at 22, the size of an end record that has no comment.
    QTest::newRow("only an end record") << "empty.zip" << 0 << 0LL << 22LL << false << none << "";
    QTest::newRow("data descriptors") << "descriptors.zip" << 1 << 0LL << -1LL << false << none << "";
    // Zero padding up to a 512-byte boundary passes without a message. Six hundred zeros in the
    // next rows count as trailing bytes. In both cases ArchiveEnd stops where the unpadded archive
    // ends.
    QTest::newRow("zero padding to 512 is no garbage")
        << "zero-padded.zip" << 6 << 0LL << withComment << false << none << "An archive comment";
    QTest::newRow("trailing garbage") << "trailing-garbage.zip" << 6 << 0LL << plain << false
                                      << QList<int>{ZipMessages::TrailingBytes} << "";
    QTest::newRow("600 zeros are garbage") << "zeros600.zip" << 6 << 0LL << plain << false
                                           << QList<int>{ZipMessages::TrailingBytes} << "";
    // A program of 1024 bytes sits before the archive. If the entries' offsets were never shifted
    // to count from the file's start, OffsetsMismatch is set and DamagedStructure is reported
    // once. After zip -A has shifted them, the same start of 1024 gives no message.
    QTest::newRow("appended to a program, offsets not shifted")
        << "appended.exe" << 6 << 1024LL << -1LL << true << QList<int>{ZipMessages::DamagedStructure} << "";
    QTest::newRow("offsets shifted by zip -A") << "shifted.exe" << 6 << 1024LL << -1LL << false << none << "";
    QTest::newRow("Zip64: 70,000 entries") << "zip64-many.zip" << 70000 << 0LL << -1LL << false << none << "";
    QTest::newRow("Zip64: entry past 4 GiB") << "zip64-far.zip" << 2 << 0LL << -1LL << false << none << "";
    // The last volume of a numbered set is expected to start 4 bytes into its file and to carry
    // the set's comment.
    QTest::newRow("last volume of a numbered set")
        << "set003.zip" << 2 << 4LL << -1LL << false << none << "set comment";
}

void TestList::layout()
{
    QFETCH(QString, fixture);
    QFETCH(int, count);
    QFETCH(qint64, archiveStart);
    QFETCH(qint64, archiveEnd);
    QFETCH(bool, offsetsMismatch);
    QFETCH(QList<int>, messages);
    QFETCH(QString, comment);

    ScriptedHost host;
    TZipArchiver za(&host);
    QList<int> reported;
    // ErrCode is read inside the handler, so reported holds each message's code in the order the
    // messages were raised.
    za.setOnMessage([&](TZipArchiver *sender, int, const QString &) { reported.append(sender->ErrCode()); });
    // setZipFileName runs the whole listing before it returns; every check below reads its
    // outcome.
    za.setZipFileName(Fixtures::path(fixture));

    QCOMPARE(reported, messages);
    // The host must have shown exactly one item per message raised.
    QCOMPARE(host.shown.size(), messages.size());
    QCOMPARE(za.ZipFileName(), Fixtures::path(fixture));
    QCOMPARE(za.Count(), count);
    QCOMPARE(za.ArchiveStart(), archiveStart);
    const qint64 fileLength = QFileInfo(Fixtures::path(fixture)).size();
    // PhysicalSize is always the file's full length, even where ArchiveEnd stops before trailing
    // bytes.
    QCOMPARE(za.PhysicalSize(), fileLength);
    QCOMPARE(za.ArchiveEnd(), archiveEnd < 0 ? fileLength : archiveEnd);
    QCOMPARE(za.OffsetsMismatch(), offsetsMismatch);
    QCOMPARE(za.ArchiveComment(), comment);
    // The listing leaves no input file open once it is done.
    QVERIFY(!za.inputOpen());
}

void TestList::names_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QStringList>("names");
    // Both OEM rows expect the same names, so the automatic setting must choose the OEM conversion
    // for names marked as coming from MS-DOS.
    QTest::newRow("OEM names, form setting")
        << "oem-names.zip" << int(cpOEM) << QStringList{"café\\résumé.txt", "Ça über.txt"};
    QTest::newRow("OEM names from MS-DOS, automatic")
        << "oem-names.zip" << int(cpAuto) << QStringList{"café\\résumé.txt", "Ça über.txt"};
    // A name whose UTF-8 flag is set keeps its UTF-8 reading even though the setting asks for OEM.
    QTest::newRow("UTF-8 flag is never converted")
        << "utf8-names.zip" << int(cpOEM) << QStringList{"été\\naïve façade.txt", "日本語.txt"};
}

void TestList::names()
{
    QFETCH(QString, fixture);
    QFETCH(int, codePage);
    QFETCH(QStringList, names);
    TZipArchiver za;
    za.setCodePage(static_cast<CodePageOpts>(codePage));
    za.setZipFileName(Fixtures::path(fixture));
    QStringList listed;
    // Entries() is walked in archive order, so each row's list fixes the order as well as the
    // names.
    for (const ZipDirEntry &e : za.Entries())
        listed.append(e.FileName());
    QCOMPARE(listed, names);
}

void TestList::entryFields()
{
    TZipArchiver za;
    za.setZipFileName(Fixtures::path(QStringLiteral("encrypted.zip")));
    QCOMPARE(za.Count(), 2);
    // readme.txt is the first entry. It sits at offset 0, is deflated (method 8) and encrypted,
    // and its size of 720 is written as 18 × 40.
    const ZipDirEntry &readme = za.Entries()[0];
    QCOMPARE(readme.FileName(), QStringLiteral("readme.txt"));
    QVERIFY(readme.Encrypted);
    QCOMPARE(readme.UncompressedSize, 18u * 40u);
    QCOMPARE(readme.Method, 8);
    // NameLength counts the stored bytes of "readme.txt": 10.
    QCOMPARE(readme.NameLength, 10);
    QCOMPARE(readme.LocalHeaderOffset, 0u);
    QCOMPARE(za.LastHostSystem(), 3); // Info-ZIP on Unix

    // Calling setZipFileName again on the same object replaces the earlier listing, so Count drops
    // from 2 to 1.
    za.setZipFileName(Fixtures::path(QStringLiteral("entry-comments.zip")));
    QCOMPARE(za.Count(), 1);
    QCOMPARE(za.Entries()[0].FileComment(), QStringLiteral("first entry"));
    QVERIFY(!za.Entries()[0].Encrypted);
    // 2001-02-03 04:05:06 in MS-DOS form: date in the high half.
    za.setZipFileName(Fixtures::path(QStringLiteral("oem-names.zip")));
    // The MS-DOS date counts years from 1980, so 2001 becomes 21 at bit 9, month 2 goes at bit 5
    // and day 3 at bit 0. The time puts hour 4 at bit 11 and minute 5 at bit 5, and stores seconds
    // halved, so 6 becomes 3.
    QCOMPARE(za.Entries()[0].DateTime, (((21u << 9) | (2u << 5) | 3u) << 16) | ((4u << 11) | (5u << 5) | 3u));
}

void TestList::zip64OffsetPastFourGiB()
{
    TZipArchiver za;
    za.setZipFileName(Fixtures::path(QStringLiteral("zip64-far.zip")));
    QCOMPARE(za.Count(), 2);
    QCOMPARE(za.Entries()[1].FileName(), QStringLiteral("far.txt"));
    // (1 << 32) + 4096 = 4,294,971,392 does not fit the 32-bit offset field, so the listing must
    // take it from the entry's Zip64 extra field.
    QCOMPARE(za.Entries()[1].LocalHeaderOffset, (quint64(1) << 32) + 4096);
    // The central directory itself also starts beyond 4 GiB in this fixture.
    QVERIFY(za.CentralDirOffset() > (qint64(1) << 32));
}

void TestList::eventsAndCursor()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    QList<int> sequence;
    QStringList names;
    int updates = 0;
    // OnNewName is raised once per entry, with sequence numbers counted from 1.
    za.setOnNewName([&](TZipArchiver *, int seqNo, const ZipDirEntry &entry) {
        sequence.append(seqNo);
        names.append(entry.FileName());
    });
    // OnDirUpdate comes once, after every entry has been named, at which point Count equals the
    // number of names seen.
    za.setOnDirUpdate([&](TZipArchiver *sender) {
        ++updates;
        QCOMPARE(sender->Count(), sequence.size());
    });
    za.setZipFileName(Fixtures::path(QStringLiteral("plain.zip")));
    QCOMPARE(sequence, (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(updates, 1);
    QVERIFY(names.contains(QStringLiteral("docs\\deep\\empty.txt")));
    // The busy state the host is told of must be balanced after a single listing, with exactly two
    // busy calls made.
    QCOMPARE(host.busyDepth, 0);
    QCOMPARE(host.busyCalls, 2);
}

void TestList::withoutKeepingEntries_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("sharing"); // entries starting inside an earlier record
    QTest::newRow("Info-ZIP") << "plain.zip" << 0;
    QTest::newRow("entry comments") << "records-kept.zip" << 0;
    QTest::newRow("offsets shifted by zip -A") << "shifted.exe" << 0;
    QTest::newRow("appended, offsets not shifted") << "appended.exe" << 0;
    // Twenty names point at one record, so 19 of them start inside an earlier one. One record
    // lying inside another in the next row gives 1.
    QTest::newRow("twenty names for one record") << "overlap-bomb.zip" << 19;
    QTest::newRow("records out of order, one inside another") << "records-out-of-order.zip" << 1;
    QTest::newRow("Zip64: 70,000 entries") << "zip64-many.zip" << 0;
    QTest::newRow("Zip64: entry past 4 GiB") << "zip64-far.zip" << 0;
    QTest::newRow("only an end record") << "empty.zip" << 0;
}

// A listing that keeps no entry (the command line's, for huge archives)
// finds what a listing that keeps them finds, and reads them back the same.
void TestList::withoutKeepingEntries()
{
    QFETCH(QString, fixture);
    QFETCH(int, sharing);
    // Listing gathers everything one pass observes, so the pass that keeps entries and the pass
    // that keeps none can be compared field by field.
    struct Listing {
        QStringList messages;
        QStringList entries;
        QStringList named; // by OnNewName
        int count = 0;
        qint64 archiveStart = 0;
        // held is the size of Entries() after the listing; it must be 0 when nothing is kept.
        size_t held = 0;
        bool read = false;
        bool closed = false;
    };
    const auto list = [&fixture](bool keep) {
        Listing l;
        TZipArchiver za;
        za.setKeepEntries(keep);
        za.setOnMessage([&l](TZipArchiver *, int, const QString &text) { l.messages.append(text); });
        za.setOnNewName([&l](TZipArchiver *, int seqNo, const ZipDirEntry &e) {
            l.named.append(QString::number(seqNo) + e.FileName());
        });
        za.setZipFileName(Fixtures::path(fixture));
        l.count = za.Count();
        l.archiveStart = za.ArchiveStart();
        l.held = za.Entries().size();
        // ForEachEntry must deliver the same entries whether or not they were kept, and returns
        // whether it got through all of them.
        l.read = za.ForEachEntry([&l](const ZipDirEntry &e) {
            // Name, comment, offset, both sizes and the CRC are joined into one string per entry,
            // so a difference in any one field makes the two lists differ.
            l.entries.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(e.FileName(), e.FileComment())
                                 .arg(e.LocalHeaderOffset)
                                 .arg(e.CompressedSize)
                                 .arg(e.UncompressedSize)
                                 .arg(e.CRC32));
        });
        l.closed = !za.inputOpen();
        return l;
    };
    const Listing kept = list(true);
    // Each pass uses its own archiver, so the second pass cannot reuse anything from the first.
    const Listing streamed = list(false);
    QVERIFY(kept.read && streamed.read);
    QVERIFY(kept.closed && streamed.closed);
    QCOMPARE(streamed.held, size_t(0));
    QCOMPARE(streamed.messages, kept.messages);
    QCOMPARE(streamed.count, kept.count);
    QCOMPARE(streamed.entries.size(), kept.count);
    QCOMPARE(streamed.entries, kept.entries);
    QCOMPARE(streamed.named, kept.named);
    QCOMPARE(streamed.archiveStart, kept.archiveStart);
    // The EntriesOverlap text, filled with the row's count, must follow a line break in the kept
    // pass's messages exactly when sharing is above 0. The streamed messages equal the kept ones
    // by the check above.
    const QString shared = QLatin1Char('\n') + ZipMessages::filled(ZipMessages::EntriesOverlap, {sharing});
    QCOMPARE(kept.messages.join(QString()).contains(shared), sharing > 0);
}

// The file changed under a listing that kept nothing: reading the entries
// again says so and gives no entry made of other bytes, whether the file
// was cut or rewritten in place at the same size.
void TestList::entriesReadAgainFromAChangedFile_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut in its directory") << true;
    QTest::newRow("a checksum rewritten in place") << false;
}

void TestList::entriesReadAgainFromAChangedFile()
{
    QFETCH(bool, cut);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), path));
    ScriptedHost host;
    TZipArchiver za(&host);
    // With nothing kept, the later ForEachEntry has to read the file again, and that is where the
    // change must be noticed.
    za.setKeepEntries(false);
    za.setZipFileName(path);
    QCOMPARE(za.Count(), 6);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (cut) {
        // The file is cut 50 bytes into its central directory, inside the first central header's
        // name or the next header.
        QVERIFY(file.resize(za.CentralDirOffset() + 50));
    } else {
        // Offset 16 of a central header is its CRC-32 field. The file keeps its size and only four
        // bytes differ.
        QVERIFY(file.seek(za.CentralDirOffset() + 16));
        QCOMPARE(file.write("\x01\x02\x03\x04", 4), 4);
    }
    file.close();
    int visited = 0;
    // No entry is visited: the change is detected before any entry is handed out, and ForEachEntry
    // returns false.
    QVERIFY(!za.ForEachEntry([&visited](const ZipDirEntry &) { ++visited; }));
    QCOMPARE(visited, 0);
    QCOMPARE(za.ErrCode(), int(ZipMessages::ArchiveChanged));
    // The host shows the ArchiveChanged message once, and the input is closed afterwards.
    QCOMPARE(host.shown.size(), 1);
    QVERIFY(!za.inputOpen());
}

QTEST_GUILESS_MAIN(TestList)
#include "tst_list.moc"
