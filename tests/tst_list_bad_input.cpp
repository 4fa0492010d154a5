// Broken and hostile archives: each defect ends in its message and an empty
// list, without a crash or a read past a buffer (the suite runs under
// AddressSanitizer). Also the drives archives lie on: only a drive with
// nothing mounted stops the listing.

#include "Fixtures.h"
#include "ScratchMount.h"
#include "ScriptedHost.h"
#include "VolumeProbe.h"
#include "ZipArchiver.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Mutation = std::function<void(QByteArray &)>;
// Registering the type lets a data row carry a lambda that edits a fixture's bytes before the file
// is written.
Q_DECLARE_METATYPE(Mutation)

namespace {

qsizetype endRecordAt(const QByteArray &zip)
{
    // This finds the end-record signature nearest the file's end, or -1 when it is absent. The
    // helpers below assume it is present.
    return zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
}

// Offsets of every central header of an archive without a stub.
QList<qsizetype> centralHeaders(const QByteArray &zip)
{
    const qsizetype eoc = endRecordAt(zip);
    QList<qsizetype> at;
    // Offset 16 of the end record holds the directory's start. With no stub before the archive,
    // that is also an offset in the file.
    qsizetype p = Fixtures::getU32(zip, eoc + 16);
    // The walk assumes the directory runs right up to the end record and stops there.
    while (p < eoc) {
        at.append(p);
        const auto u16 = [&](qsizetype o) {
            // This reads a little-endian 16-bit value at offset o.
            return static_cast<unsigned char>(zip[o]) | (static_cast<unsigned char>(zip[o + 1]) << 8);
        };
        // A central header has 46 fixed bytes, followed by its name, extra field and comment,
        // whose lengths sit at offsets 28, 30 and 32. A header with a 10-byte name and nothing
        // else takes 56 bytes.
        p += 46 + u16(p + 28) + u16(p + 30) + u16(p + 32);
    }
    return at;
}

// The drive holding the archive, as the system would describe it.
class StandInDrive final : public VolumeProbe {
public:
    bool mounted = true;
    std::optional<VolumeInfo> info;
    DriveType type = DriveType::Fixed;

    bool isPresent(const QString &) const override { return mounted; }
    std::optional<VolumeInfo> query(const QString &) const override { return mounted ? info : std::nullopt; }
    DriveType driveType(const QString &) const override { return type; }
};

int entriesOfPlainArchive()
{
    TZipArchiver za;
    za.setZipFileName(Fixtures::path(QStringLiteral("plain.zip")));
    return za.Count();
}

} // namespace

class TestListBadInput : public QObject {
    Q_OBJECT

private slots:
    void defects_data();
    void defects();
    void commentLengthPastTheEnd();
    void drives_data();
    void drives();
    void mountThatTellsNoSize();
};

void TestListBadInput::defects_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<Mutation>("mutate");
    QTest::addColumn<QList<int>>("messages");

    // The mutation throws the fixture away and puts the given bytes in its place.
    const auto replaceAll = [](const QByteArray &with) { return Mutation([with](QByteArray &z) { z = with; }); };
    QByteArray random(5000, '\0');
    // The fixed seed of 42 gives the same 5000 bytes on every run.
    QRandomGenerator generator(42);
    for (char &c : random)
        c = static_cast<char>(generator.bounded(256));
    // Any chance copy of the end-record signature is altered, so the random bytes hold no end
    // record.
    random.replace(QByteArray("PK\x05\x06", 4), QByteArray("PK\x05\x07", 4));

    // Four bytes of signature alone are shorter than the 22-byte end record.
    QTest::newRow("shorter than an end record") << "plain.zip" << replaceAll(QByteArray("PK\x05\x06", 4))
                                                << QList<int>{ZipMessages::NotZipFormat};
    QTest::newRow("empty file") << "plain.zip" << replaceAll(QByteArray()) << QList<int>{ZipMessages::NotZipFormat};
    QTest::newRow("random bytes") << "plain.zip" << replaceAll(random) << QList<int>{ZipMessages::NotZipFormat};
    // The first volume of a set, left unchanged, is refused with FirstFileChooseLast.
    QTest::newRow("first volume of a numbered set") << "set001.zip" << Mutation([](QByteArray &) {})
                                                    << QList<int>{ZipMessages::FirstFileChooseLast};
    QTest::newRow("more entries than the directory holds")
        << "plain.zip" << Mutation([](QByteArray &z) {
               // Offsets 8 and 10 of the end record hold this disk's entry count and the total
               // count. Setting both to 7 claims one more entry than the 6 present, so reading the
               // seventh header fails.
               const qsizetype eoc = endRecordAt(z);
               Fixtures::putU16(z, eoc + 8, 7);
               Fixtures::putU16(z, eoc + 10, 7);
           })
        << QList<int>{ZipMessages::CentralHeaderReadFailed};
    QTest::newRow("entry count of 65535") << "plain.zip" << Mutation([](QByteArray &z) {
        // A total count of 0xFFFF in an archive with no Zip64 record ends in the same failed
        // header read.
        Fixtures::putU16(z, endRecordAt(z) + 10, 0xFFFF);
    }) << QList<int>{ZipMessages::CentralHeaderReadFailed};
    // Offset 12 holds the directory's size. At 0x7FFFFFF0, about 2 GiB, the size cannot fit in the
    // file, and the listing reports a failed seek.
    QTest::newRow("directory larger than the file")
        << "plain.zip" << Mutation([](QByteArray &z) { Fixtures::putU32(z, endRecordAt(z) + 12, 0x7FFFFFF0); })
        << QList<int>{ZipMessages::ArchiveSeekFailed};
    QTest::newRow("directory offset past the end")
        << "plain.zip" << Mutation([](QByteArray &z) {
               const qsizetype eoc = endRecordAt(z);
               // Size 0, one entry and an offset of 0xFFFFFF00 together place the directory past
               // the file's end. DamagedStructure comes first, then the header read fails.
               Fixtures::putU32(z, eoc + 12, 0);
               Fixtures::putU16(z, eoc + 10, 1);
               Fixtures::putU32(z, eoc + 16, 0xFFFFFF00);
           })
        << QList<int>{ZipMessages::DamagedStructure, ZipMessages::CentralHeaderReadFailed};
    QTest::newRow("central header signature broken")
        << "plain.zip" << Mutation([](QByteArray &z) { z[centralHeaders(z).first() + 3] = 9; })
        << QList<int>{ZipMessages::CentralSignatureWrong};
    QTest::newRow("name length past the end")
        << "plain.zip" << Mutation([](QByteArray &z) { Fixtures::putU16(z, centralHeaders(z).last() + 28, 0xFFFF); })
        << QList<int>{ZipMessages::CentralNameReadFailed};
    QTest::newRow("entry comment length past the end")
        << "plain.zip" << Mutation([](QByteArray &z) { Fixtures::putU16(z, centralHeaders(z).last() + 32, 0xFFFF); })
        << QList<int>{ZipMessages::FileCommentReadFailed};
    QTest::newRow("extra length past the end")
        << "plain.zip" << Mutation([](QByteArray &z) { Fixtures::putU16(z, centralHeaders(z).first() + 30, 0xFFFF); })
        << QList<int>{ZipMessages::CentralExtraReadFailed};
    // The libraries find such a record damaged; the listing agrees, rather
    // than take 0xFFFFFFFF for the sizes.
    QTest::newRow("Zip64 field holding one size of two")
        << "plain.zip" << Mutation([](QByteArray &z) { z = Fixtures::withZip64Field(z, QByteArray(8, '\0')); })
        << QList<int>{ZipMessages::CentralExtraReadFailed};
    // A Zip64 field with no size in it at all must be refused too.
    QTest::newRow("empty Zip64 field")
        << "plain.zip" << Mutation([](QByteArray &z) { z = Fixtures::withZip64Field(z, QByteArray()); })
        << QList<int>{ZipMessages::CentralExtraReadFailed};
    QTest::newRow("Zip64 directory of 2^63 bytes")
        << "zip64-many.zip" << Mutation([](QByteArray &z) {
               // In the Zip64 end record, the directory size sits at offset 40. A high half of
               // 0x80000000 with a low half of 0 makes 2^63 bytes.
               const qsizetype record = z.lastIndexOf(QByteArray("PK\x06\x06", 4));
               Fixtures::putU32(z, record + 40, 0);
               Fixtures::putU32(z, record + 44, 0x80000000);
           })
        << QList<int>{ZipMessages::ArchiveSeekFailed};
    QTest::newRow("Zip64 end record claims 2^60 entries")
        << "zip64-many.zip" << Mutation([](QByteArray &z) {
               // The total entry count sits at offset 32 of the Zip64 end record. A high half of
               // 0x10000000 is 2^28 shifted by 32, which gives 2^60 entries.
               const qsizetype record = z.lastIndexOf(QByteArray("PK\x06\x06", 4));
               Fixtures::putU32(z, record + 32, 0);
               Fixtures::putU32(z, record + 36, 0x10000000);
           })
        << QList<int>{ZipMessages::CentralHeaderReadFailed};
}

void TestListBadInput::defects()
{
    QFETCH(QString, base);
    QFETCH(Mutation, mutate);
    QFETCH(QList<int>, messages);

    QByteArray bytes = Fixtures::read(base);
    // The mutation works on a copy in memory, and only the result is written to a temporary file.
    mutate(bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.zip"));
    QVERIFY(Fixtures::write(path, bytes));

    ScriptedHost host;
    TZipArchiver za(&host);
    QList<int> reported;
    int updates = 0;
    za.setOnMessage([&](TZipArchiver *sender, int, const QString &) { reported.append(sender->ErrCode()); });
    // Even a failed listing raises OnDirUpdate exactly once.
    za.setOnDirUpdate([&](TZipArchiver *) { ++updates; });
    za.setZipFileName(path);

    QCOMPARE(reported, messages);
    QCOMPARE(host.shown.size(), messages.size());
    QCOMPARE(za.Count(), 0);
    // After a failure, the file name and ArchiveStart are cleared along with the entries.
    QVERIFY(za.ZipFileName().isEmpty());
    QCOMPARE(za.ArchiveStart(), 0);
    QCOMPARE(updates, 1);
    QCOMPARE(host.busyDepth, 0);
    QVERIFY(!za.inputOpen());
    QCOMPARE(QFileInfo(path).size(), bytes.size()); // the file is left as it was
}

void TestListBadInput::commentLengthPastTheEnd()
{
    // An archive comment cut short by the end of the file: a warning, the
    // comment as far as it goes, and the entries.
    QByteArray bytes = Fixtures::read(QStringLiteral("comment.zip"));
    const qsizetype eoc = endRecordAt(bytes);
    // Offset 20 of the end record holds the comment's length. 0xFFFF claims far more bytes than
    // the file has after the record.
    Fixtures::putU16(bytes, eoc + 20, 0xFFFF);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut-comment.zip"));
    QVERIFY(Fixtures::write(path, bytes));

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setZipFileName(path);
    // The cut comment leaves CommentCut as the error code, yet all 6 entries are still listed.
    QCOMPARE(za.ErrCode(), int(ZipMessages::CommentCut));
    QCOMPARE(za.Count(), 6);
    QCOMPARE(za.ArchiveComment(), QStringLiteral("An archive comment"));
    // The directory offset is still taken from the end record, read at the same offset 16 as
    // centralHeaders uses.
    QCOMPARE(za.CentralDirOffset(), Fixtures::getU32(bytes, eoc + 16));
}

void TestListBadInput::drives_data()
{
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("answers");
    // A value of -1 stands for a file system that tells no size. The drives() check expects
    // DiskTotalSize to pass it through unchanged.
    QTest::addColumn<qint64>("totalBytes");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("messages");

    const int fixed = int(DriveType::Fixed);
    // What the system says of document portals, sshfs and other FUSE mounts,
    // and of a tmpfs without a size limit: they report a size of 0.
    QTest::newRow("file system that tells no size") << true << true << qint64(-1) << fixed << QList<int>{};
    QTest::newRow("network share that tells no size")
        << true << true << qint64(-1) << int(DriveType::Network) << QList<int>{};
    QTest::newRow("removable disk that tells no size")
        << true << true << qint64(-1) << int(DriveType::Removable) << QList<int>{};
    QTest::newRow("disk of 1 GB") << true << true << qint64(1) << fixed << QList<int>{};
    QTest::newRow("nothing mounted at the drive") << false << true << qint64(1) << fixed << QList<int>{ZipMessages::UndefinedDrive};
    QTest::newRow("file system that does not answer") << true << false << qint64(1) << fixed << QList<int>{ZipMessages::UndefinedDrive};
}

void TestListBadInput::drives()
{
    QFETCH(bool, mounted);
    QFETCH(bool, answers);
    QFETCH(qint64, totalBytes);
    QFETCH(int, type);
    QFETCH(QList<int>, messages);

    StandInDrive drive;
    drive.mounted = mounted;
    drive.type = DriveType(type);
    // When the drive answers, free space equals total space, and the label DATA must come back as
    // VolumeLabel.
    if (answers) {
        VolumeInfo info;
        info.label = QStringLiteral("DATA");
        info.totalBytes = totalBytes;
        info.freeBytes = totalBytes;
        drive.info = info;
    }
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setVolumeProbe(&drive);
    QList<int> reported;
    za.setOnMessage([&](TZipArchiver *sender, int, const QString &) { reported.append(sender->ErrCode()); });
    za.setZipFileName(Fixtures::path(QStringLiteral("plain.zip")));

    QCOMPARE(reported, messages);
    if (messages.isEmpty()) {
        QCOMPARE(za.Count(), entriesOfPlainArchive());
        QCOMPARE(za.VolumeLabel(), QStringLiteral("DATA"));
        QCOMPARE(za.DiskTotalSize(), totalBytes);
    } else {
        // When the listing is stopped, it leaves no entries and no file name, as the defect rows
        // also require.
        QCOMPARE(za.Count(), 0);
        QVERIFY(za.ZipFileName().isEmpty());
    }
}

void TestListBadInput::mountThatTellsNoSize()
{
    // The real thing: a tmpfs without a size limit reports 0 blocks, as FUSE
    // mounts do.
    const QString why = ScratchMount::whyUnavailable();
    // The test is skipped, not failed, where mounting is not possible here.
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    ScratchMount mount;
    const QString folder = dir.filePath(QStringLiteral("unsized"));
    // On tmpfs, size=0 sets no size limit, which makes the mount report 0 blocks.
    if (!mount.mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=0")},
                     QStringLiteral("mantole-test"), folder))
        QSKIP(qPrintable(QStringLiteral("this system does not let us mount a tmpfs: ") + mount.error()));
    const QString path = folder + QStringLiteral("/plain.zip");
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), path));

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setZipFileName(path);
    // No message at all may be shown, and the host's shown items are printed if one is.
    QVERIFY2(host.shown.isEmpty(), qPrintable(host.shown.join('\n')));
    QCOMPARE(za.Count(), entriesOfPlainArchive());
    // DriveRoot is the mount folder itself, with a trailing slash.
    QCOMPARE(za.DriveRoot(), folder + '/');
    // When the mount reports 0 blocks, both sizes read -1.
    QCOMPARE(za.DiskTotalSize(), qint64(-1));
    QCOMPARE(za.DiskFreeSpace(), qint64(-1));
}

QTEST_GUILESS_MAIN(TestListBadInput)
#include "tst_list_bad_input.moc"
