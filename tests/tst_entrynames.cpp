// The one name rule (zipformat/EntryName.h) as each of its callers applies
// it: the extractor stub's entries, the extraction library's reader and the
// engine's listing must read every stored name alike.

#include "ArchiveReader.h"
#include "EntryName.h"
#include "Fixtures.h"
#include "StubEntry.h"
#include "ZipArchiver.h"

#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

namespace {

// One row's stored entry. host is the high byte of the version-made-by field and madeBy its low
// byte. flags holds the general purpose bits, rawName the name's bytes as stored, and extra the
// extra field written to both headers. Unless a row says otherwise, host is 0 and the writer
// version is 20.
struct NameCase {
    quint8 host = 0;
    quint8 madeBy = 20;
    quint16 flags = 0;
    QByteArray rawName;
    QByteArray extra;
};

// An Info-ZIP Unicode Path field: version 1, the CRC-32 of the name it was
// made for, the name in UTF-8.
QByteArray unicodePathField(const QByteArray &madeFor, const QByteArray &utf8)
{
    QByteArray field(9, '\0');
    Fixtures::putU16(field, 0, 0x7075);
    // The field's data size leaves out its own 4-byte ID and size. For "b.txt" it is 5 + 5 = 10,
    // so the whole field is 14 bytes.
    Fixtures::putU16(field, 2, static_cast<quint16>(5 + utf8.size()));
    field[4] = 1;
    // The CRC is taken over the name the field was made for, not over its UTF-8. The rows show the
    // field replacing the stored name only when this CRC is that of the stored name.
    Fixtures::putU32(field, 5, static_cast<quint32>(
        crc32(0, reinterpret_cast<const Bytef *>(madeFor.constData()), static_cast<uInt>(madeFor.size()))));
    return field + utf8;
}

// An archive of one stored, empty entry with the name, flags, system and
// extra field (local and central) as given.
QByteArray oneEntryZip(const NameCase &c)
{
    // A 30-byte local header. Method, CRC and sizes stay zero, which fits a stored entry with no
    // data, since the CRC-32 of nothing is 0.
    QByteArray local(30, '\0');
    Fixtures::putU32(local, 0, 0x04034b50);
    Fixtures::putU16(local, 4, 10);
    Fixtures::putU16(local, 6, c.flags);
    // The same modification time and date go into the central header, so the local header agrees
    // with the directory.
    Fixtures::putU32(local, 10, 0x5A210000);
    Fixtures::putU16(local, 26, static_cast<quint16>(c.rawName.size()));
    Fixtures::putU16(local, 28, static_cast<quint16>(c.extra.size()));
    const QByteArray record = local + c.rawName + c.extra;
    // A 46-byte central header. Its local header offset at 42 stays zero because the one record
    // opens the archive.
    QByteArray central(46, '\0');
    Fixtures::putU32(central, 0, 0x02014b50);
    // Version made by: the host system in the high byte, the writer version in the low one. Only
    // the central header has this field, so any host-based reading comes from here.
    Fixtures::putU16(central, 4, static_cast<quint16>(c.host << 8 | c.madeBy));
    Fixtures::putU16(central, 6, 10);
    Fixtures::putU16(central, 8, c.flags);
    Fixtures::putU32(central, 12, 0x5A210000);
    Fixtures::putU16(central, 28, static_cast<quint16>(c.rawName.size()));
    Fixtures::putU16(central, 30, static_cast<quint16>(c.extra.size()));
    const QByteArray directory = central + c.rawName + c.extra;
    // End of central directory: one entry on this disk and in all, then the directory's size and
    // its offset. The offset equals the record's length because the directory follows it directly.
    QByteArray end(22, '\0');
    Fixtures::putU32(end, 0, 0x06054b50);
    Fixtures::putU16(end, 8, 1);
    Fixtures::putU16(end, 10, 1);
    Fixtures::putU32(end, 12, static_cast<quint32>(directory.size()));
    Fixtures::putU32(end, 16, static_cast<quint32>(record.size()));
    return record + directory + end;
}

// Builds in memory the same entry that oneEntryZip writes, from the same fields. The name rule and
// the stub are given this entry, while the other two readers parse the file, so all four start
// from identical data.
zipformat::DirectoryEntry directoryEntry(const NameCase &c)
{
    zipformat::DirectoryEntry d;
    d.header.hostSystem = c.host;
    d.header.versionMadeBy = c.madeBy;
    d.header.flags = c.flags;
    d.name = c.rawName.toStdString();
    d.extra = c.extra.toStdString();
    return d;
}

// The name rule's output is compared after turning backslashes into slashes, so the check does not
// depend on which separator it returns.
QString withSlashes(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

// Registers NameCase with Qt's meta type system, which addColumn<NameCase> and QFETCH need.
Q_DECLARE_METATYPE(NameCase)

class TestEntryNames : public QObject {
    Q_OBJECT

private slots:
    void everyCallerReadsNamesAlike_data();
    void everyCallerReadsNamesAlike();
};

void TestEntryNames::everyCallerReadsNamesAlike_data()
{
    QTest::addColumn<NameCase>("entry");
    QTest::addColumn<QString>("expected"); // with "/" separators

    const auto row = [](const char *what, quint8 host, quint8 madeBy, quint16 flags, const QByteArray &rawName,
                        const QByteArray &extra, const QString &expected) {
        // The braces fill NameCase in field order: host, madeBy, flags, rawName, extra.
        QTest::newRow(what) << NameCase {host, madeBy, flags, rawName, extra} << expected;
    };
    const QByteArray none;
    const QByteArray japanese = QStringLiteral("日本語.txt").toUtf8();
    // 0x82 is é in code page 437; 0xE9 is Θ there (and é in Latin-1).
    const QByteArray oemCafe("caf\x82.txt");

    // With bit 11 (0x800), the UTF-8 flag, set on valid UTF-8, the bytes are taken as they are.
    row("UTF-8 flag: as stored", 0, 20, 0x800, QStringLiteral("été/naïve.txt").toUtf8(), none,
        QStringLiteral("été/naïve.txt"));
    // The flag does not force UTF-8: bytes that fail to decode fall back to code page 437, turning
    // 0x82 into é.
    row("UTF-8 flag on bytes that are no UTF-8: code page 437", 3, 30, 0x800, oemCafe, none,
        QStringLiteral("café.txt"));
    // The field's CRC does match "a.txt" here, so only the flag keeps the stored name instead of
    // "b.txt".
    row("UTF-8 flag wins over a Unicode Path field", 0, 20, 0x800, "a.txt", unicodePathField("a.txt", "b.txt"),
        QStringLiteral("a.txt"));
    row("Unicode Path field made for the stored name", 0, 20, 0, "??.txt", unicodePathField("??.txt", japanese),
        QStringLiteral("日本語.txt"));
    row("Unicode Path field made for another name is ignored", 0, 20, 0, oemCafe,
        unicodePathField("renamed.txt", "other.txt"), QStringLiteral("café.txt"));
    // The CRC matches, but 0xFF never occurs in UTF-8, so the field is dropped and the host rule
    // gives café.txt.
    row("Unicode Path field that is no UTF-8 is ignored", 0, 20, 0, oemCafe, unicodePathField(oemCafe, "x\xff.txt"),
        QStringLiteral("café.txt"));
    // Under host 0 each backslash is a separator: caf\x82\r\x82sum\x82.txt reads as
    // café/résumé.txt.
    row("MS-DOS: code page 437, backslashes as separators", 0, 20, 0, "caf\x82\\r\x82sum\x82.txt", none,
        QStringLiteral("café/résumé.txt"));
    row("MS-DOS bytes that would be UTF-8 are still code page 437", 0, 20, 0, "\xC3\xA9.txt", none,
        QStringLiteral("├⌐.txt"));
    row("OS/2: code page 437", 6, 20, 0, oemCafe, none, QStringLiteral("café.txt"));
    // Host 11 with writer version 50 gets code page 437 even for valid UTF-8. The next row, with
    // the same bytes and version 20, gets UTF-8.
    row("NTFS by a version 5.0 writer: code page 437", 11, 50, 0, "\xC3\xA9.txt", none, QStringLiteral("├⌐.txt"));
    row("NTFS by another writer: UTF-8 when it is", 11, 20, 0, "\xC3\xA9.txt", none, QStringLiteral("é.txt"));
    // Under host 3, valid UTF-8 is used without the flag. The next two rows fall back to code page
    // 437 for invalid and overlong sequences.
    row("Unix UTF-8 without the flag", 3, 30, 0, japanese, none, QStringLiteral("日本語.txt"));
    row("Unix bytes that are no UTF-8: code page 437", 3, 30, 0, "caf\xe9.txt", none, QStringLiteral("cafΘ.txt"));
    row("overlong UTF-8 is no UTF-8", 3, 30, 0, "\xC0\xAF.txt", none, QStringLiteral("└».txt"));
    // A four-byte sequence outside the Basic Multilingual Plane checks that the UTF-16 readers
    // hold a surrogate pair.
    row("UTF-8 past the Basic Multilingual Plane", 19, 30, 0, "\xF0\x9F\x93\x81.txt", none,
        QString::fromUtf8("\xF0\x9F\x93\x81.txt"));
}

// Each row passes through four readers: the name rule on the in-memory entry, the stub built from
// it, the extraction library reading the written archive, and the engine listing that archive. All
// four must give expected.
void TestEntryNames::everyCallerReadsNamesAlike()
{
    QFETCH(NameCase, entry);
    QFETCH(QString, expected);
    const zipformat::DirectoryEntry d = directoryEntry(entry);

    QCOMPARE(withSlashes(QString::fromStdString(zipformat::entryNameToUtf8(d))), expected);

    const StubEntry stub(d);
    // Each element of stub.name becomes one UTF-16 code unit, so the last row passes only if the
    // stub already stores the surrogate pair.
    const std::u16string units(stub.name.begin(), stub.name.end()); // UTF-16, as on Windows
    QCOMPARE(QString::fromStdU16String(units), expected);

    // Each row writes its archive to a fresh temporary folder, which is removed when dir goes out
    // of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.zip"));
    QVERIFY(Fixtures::write(path, oneEntryZip(entry)));

    ArchiveReader library;
    QVERIFY2(library.open(path.toStdString()), library.error().c_str());
    QCOMPARE(library.entries().size(), size_t(1));
    QCOMPARE(QString::fromStdString(library.pathName(library.entries().front())), expected);

    TZipArchiver engine;
    engine.setZipFileName(path);
    QCOMPARE(engine.Count(), 1);
    // The engine gives names with backslash separators, so expected is compared with its slashes
    // turned into backslashes.
    QCOMPARE(engine.Entries().front().FileName(), QString(expected).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

QTEST_GUILESS_MAIN(TestEntryNames)
#include "tst_entrynames.moc"
