// Archives spread over several volumes: numbered files on a fixed disk, and
// removable disks asked for one by one (a stand-in drive whose disk the
// scripted host swaps).

#include "Fixtures.h"
#include "Referees.h"
#include "ScratchMount.h"
#include "ScriptedHost.h"
#include "VolumeProbe.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A removable drive mounted at a folder; inserting a disk puts that volume's
// file under the archive's name and gives the drive that disk's label.
class RemovableDrive final : public VolumeProbe {
public:
    // The folder stands for the drive's mount point, and the set name prefixes the fixture
    // volumes: "set" with disk 3 gives "set003.zip".
    RemovableDrive(const QString &folder, const QString &setName)
        : m_folder(folder), m_setName(setName) {}

    // Every disk puts its volume under this one name, so the archiver sees the same path whichever
    // disk is in the drive, as with a real floppy.
    QString archivePath() const { return m_folder + QStringLiteral("/disk.zip"); }
    void insert(int disk) // counted from 1
    {
        // QFile::copy does not overwrite an existing file, so the previous disk's file must go
        // first; without this the drive would keep showing the old disk's volume.
        QFile::remove(archivePath());
        // The number is padded to three digits with zeros, so disk 2 copies "set002.zip".
        QFile::copy(Fixtures::path(QStringLiteral("%1%2.zip").arg(m_setName).arg(disk, 3, 10, QChar('0'))),
                    archivePath());
        // The label carries the same padded number, e.g. "PKBACK# 002"; query reports it, and it
        // stays empty until the first insert.
        m_label = QStringLiteral("PKBACK# %1").arg(disk, 3, 10, QChar('0'));
    }
    // Builds an answer for the scripted host: when the question comes, the disk goes in and the
    // answer confirms. The lambda captures this, so the drive must outlive the host's use of its
    // answers.
    ScriptedHost::DiskAnswer inserting(int disk)
    {
        return [this, disk](const ScriptedHost::DiskQuestion &) {
            insert(disk);
            return true;
        };
    }

    // The path is ignored: everything lives on this one drive, whose root ends with a slash.
    QString rootOf(const QString &) const override { return m_folder + '/'; }
    // A disk is always reported present, because insert swaps files rather than emptying the
    // drive.
    bool isPresent(const QString &) const override { return true; }
    // Reports the label of the disk last inserted.
    std::optional<VolumeInfo> query(const QString &) const override
    {
        VolumeInfo info;
        info.label = m_label;
        // The size is a 1440 KiB floppy with no free space, so the volume looks full.
        info.totalBytes = 1440 * 1024;
        info.freeBytes = 0;
        return info;
    }
    // The path is ignored here too: the single drive is removable.
    DriveType driveType(const QString &) const override { return DriveType::Removable; }
    // The only removable root is the drive's folder, with the same trailing slash that rootOf
    // gives.
    QStringList removableRoots() const override { return {m_folder + '/'}; }

private:
    QString m_folder;
    QString m_setName;
    QString m_label;
};

// Removable disks as a desktop mounts them: each at a folder named after its
// label, and a disk taken out takes its folder along. The set's file lies in
// a folder of each disk.
class DesktopDisks final : public VolumeProbe {
public:
    // The media folder is where disks get mounted; the set name prefixes the fixture volumes, as
    // in RemovableDrive.
    DesktopDisks(const QString &media, const QString &setName) : m_media(media), m_setName(setName) {}

    // Static, so code without a DesktopDisks object can name a disk's mount folder and file-system
    // label, e.g. "PKBACK# 001".
    static QString label(int disk) { return QStringLiteral("PKBACK# %1").arg(disk, 3, 10, QChar('0')); }
    // The mount folder is named after the label, e.g. "<media>/PKBACK# 003/".
    QString root(int disk) const { return m_media + '/' + label(disk) + '/'; }
    QString archivePath(int disk) const { return root(disk) + QStringLiteral("backup/disk.zip"); }

    // Makes the folder, copies the volume into backup/disk.zip and records the mount. Plugging a
    // disk that is already in records it a second time.
    void plug(int disk)
    {
        QDir().mkpath(root(disk) + QStringLiteral("backup"));
        QFile::copy(Fixtures::path(QStringLiteral("%1%2.zip").arg(m_setName).arg(disk, 3, 10, QChar('0'))),
                    archivePath(disk));
        m_mounted.append({root(disk), label(disk)});
    }
    // A disk of another set under the same label, with its own file: the
    // desktop mounts it at the label followed by a digit.
    void plugStranger(int disk)
    {
        // For disk 1 this is "<media>/PKBACK# 0011/". Its trailing slash keeps it from being a
        // prefix of the real disk's folder, or the reverse.
        const QString folder = m_media + '/' + label(disk) + QStringLiteral("1/");
        QDir().mkpath(folder + QStringLiteral("backup"));
        // The stranger holds another archive under another name, so no backup/disk.zip is found
        // there.
        QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), folder + QStringLiteral("backup/other.zip"));
        // Prepended, so removableRoots, rootOf and labelAt meet the stranger before any disk of
        // the set.
        m_mounted.prepend({folder, label(disk)});
    }
    // Taking a disk out takes its folder along, as the desktop does, so stale paths stop existing.
    void unplugAll()
    {
        for (const auto &[folder, name] : std::as_const(m_mounted))
            QDir(folder).removeRecursively();
        m_mounted.clear();
    }
    // What the user does at a disk question: n > 0 takes every disk out and
    // puts disk n in; n < 0 puts disk -n in another drive; 0 only confirms.
    ScriptedHost::DiskAnswer acting(int action)
    {
        // The answer always confirms; only the disks it plugs or unplugs differ.
        return [this, action](const ScriptedHost::DiskQuestion &) {
            // A positive action empties every drive first, so only disk n stays mounted.
            if (action > 0)
                unplugAll();
            // Action -2 plugs disk 2 beside what is mounted, 2 plugs it alone, and 0 changes
            // nothing.
            if (action != 0)
                plug(std::abs(action));
            return true;
        };
    }

    // Returns the first mounted folder that prefixes the path, or an empty string when the path is
    // on no mounted disk.
    QString rootOf(const QString &path) const override
    {
        for (const auto &[folder, name] : m_mounted)
            if (path.startsWith(folder))
                return folder;
        return QString();
    }
    // Only a root exactly equal to a mounted folder counts, trailing slash included.
    bool isPresent(const QString &root) const override { return labelAt(root).has_value(); }
    // A root that is not mounted yields no information, as a drive without a disk would.
    std::optional<VolumeInfo> query(const QString &root) const override
    {
        const std::optional<QString> name = labelAt(root);
        if (!name)
            return std::nullopt;
        VolumeInfo info;
        info.label = *name;
        info.totalBytes = 1440 * 1024;
        info.freeBytes = 0;
        return info;
    }
    DriveType driveType(const QString &) const override { return DriveType::Removable; }
    // Roots come in mount order, so a stranger comes first.
    QStringList removableRoots() const override
    {
        QStringList roots;
        for (const auto &[folder, name] : m_mounted)
            roots << folder;
        return roots;
    }

private:
    // Exact match on the folder; when one folder was plugged twice, the first entry wins.
    std::optional<QString> labelAt(const QString &root) const
    {
        for (const auto &[folder, name] : m_mounted)
            if (folder == root)
                return name;
        return std::nullopt;
    }

    QString m_media;
    QString m_setName;
    // The list holds a (folder, label) pair for each mounted disk.
    QList<std::pair<QString, QString>> m_mounted; // folder, label
};

// A set on a removable drive with its last disk inserted, as a user picks it.
struct RemovableSet {
    // The probe uses drive.path(), which is valid because drive is declared, and so constructed,
    // before probe. The last volume goes in at once, as the user would pick it.
    RemovableSet(const QString &setName, int volumes) : probe(drive.path(), setName)
    {
        probe.insert(volumes);
        za.setVolumeProbe(&probe);
    }
    QString root() const { return drive.path() + '/'; }
    QString outputFolder() const { return out.path() + '/'; }

    QTemporaryDir drive;
    QTemporaryDir out;
    RemovableDrive probe;
    ScriptedHost host;
    // host is declared before za, so the pointer handed over refers to an object that is already
    // constructed.
    TZipArchiver za{&host};
};

// Builds the prompt the archiver is expected to show, e.g. question(1, 3, root) gives "Insérer le
// volume n°1 sur 3\ndans le lecteur: " followed by root.
QString question(int disk, int of, const QString &root)
{
    return QStringLiteral("Insérer le volume n°%1 sur %2\ndans le lecteur: %3").arg(disk).arg(of).arg(root);
}

// Disk images on loop devices standing in for USB disks. The kernel calls a
// loop device fixed, so those mounted under the media folder count as
// removable here; mounts, labels and the folders made and taken away are the
// system's own.
class LoopDisks final : public VolumeProbe {
public:
    // The slash is appended so the prefix test only matches folders inside media, not a sibling
    // such as "media2".
    explicit LoopDisks(const QString &media) : m_media(media + '/') {}
    DriveType driveType(const QString &root) const override
    {
        // Roots outside media get the base class's answer; labels, presence and mounts come from
        // the base class unchanged.
        return root.startsWith(m_media) ? DriveType::Removable : VolumeProbe::driveType(root);
    }

private:
    QString m_media;
};

// The program that makes a file system with a label on a disk image, and its
// options: FAT as on USB disks when this kernel mounts it, else ext2.
std::optional<QStringList> imageMaker()
{
    // Each kernel file system appears there after a tab on its own line, so "\tvfat\n" matches the
    // whole name "vfat" only.
    const QByteArray known = Fixtures::readFile(QStringLiteral("/proc/filesystems"));
    const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
    // Looks on PATH first, then in the sbin folders, where mkfs tools usually live and which a
    // user's PATH may lack.
    const auto find = [&](const QString &name) {
        const QString found = QStandardPaths::findExecutable(name);
        return found.isEmpty() ? QStandardPaths::findExecutable(name, sbin) : found;
    };
    // FAT comes first; "-n" is its label option, and the caller appends the label and the image
    // path.
    if (known.contains("\tvfat\n") && !find(QStringLiteral("mkfs.vfat")).isEmpty())
        return QStringList{find(QStringLiteral("mkfs.vfat")), QStringLiteral("-n")};
    // For ext2, "-q" quiets the tool, "-F" lets it work on a plain file, and "-L" takes the label.
    if (known.contains("\text2\n") && !find(QStringLiteral("mkfs.ext2")).isEmpty())
        return QStringList{find(QStringLiteral("mkfs.ext2")), QStringLiteral("-q"), QStringLiteral("-F"),
                           QStringLiteral("-L")};
    // With neither tool usable, the caller skips the test.
    return std::nullopt;
}

// What each disk question asked for: the disk number, 0 for the last disk.
QList<int> disksAskedFor(const ScriptedHost &host)
{
    // A question "Insérer le volume n°2 sur 3…" yields 2: the text after the degree sign is "2 sur
    // 3…", whose first word is 2. Any other first line, such as the last-disk question, yields 0.
    QList<int> disks;
    for (const ScriptedHost::DiskQuestion &q : host.diskQuestions) {
        const QString first = q.text.section('\n', 0, 0);
        disks << (first.startsWith(QStringLiteral("Insérer le volume n°")) ? first.section(QChar(0xB0), 1).section(' ', 0, 0).toInt()
                                                                           : 0);
    }
    return disks;
}

// The full texts, in the order the questions were asked.
QStringList questionTexts(const ScriptedHost &host)
{
    QStringList texts;
    for (const ScriptedHost::DiskQuestion &q : host.diskQuestions)
        texts.append(q.text);
    return texts;
}

// Entry names in the archive's directory order, so two lists compare order and all.
QStringList names(const TZipArchiver &za)
{
    QStringList list;
    for (const ZipDirEntry &e : za.Entries())
        list.append(e.FileName());
    return list;
}

// Copies a numbered set into a folder of the test's own.
void copySet(const QString &setName, int volumes, const QString &folder)
{
    // Volumes are numbered from 1 with three digits, so 3 volumes copy set001.zip to set003.zip.
    for (int i = 1; i <= volumes; ++i) {
        const QString name = QStringLiteral("%1%2.zip").arg(setName).arg(i, 3, 10, QChar('0'));
        QVERIFY(QFile::copy(Fixtures::path(name), folder + '/' + name));
    }
}

// Points the trash at a folder of the test's own while it lives: the home
// folder moves there too, so files beside it are trashed into it.
class TrashInside {
public:
    // qgetenv gives a null array when a variable is unset; the destructor relies on that to tell
    // unset apart from empty.
    explicit TrashInside(const QString &folder)
        : m_home(qgetenv("HOME")), m_data(qgetenv("XDG_DATA_HOME")), m_folder(folder + QStringLiteral("/.home"))
    {
        QDir().mkpath(m_folder + QStringLiteral("/data"));
        qputenv("HOME", QFile::encodeName(m_folder));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder + QStringLiteral("/data")));
    }
    // Restores both variables, so later tests see the real trash again.
    ~TrashInside()
    {
        qputenv("HOME", m_home);
        // An unset variable is unset again, not set to an empty value.
        if (m_data.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_data);
    }
    // The contents of the files in the trash.
    QList<QByteArray> files() const
    {
        // Reads Trash/files under the moved data folder, hidden files included, in the name order
        // entryList gives.
        QList<QByteArray> contents;
        const QDir trashed(m_folder + QStringLiteral("/data/Trash/files"));
        for (const QString &name : trashed.entryList(QDir::Files | QDir::Hidden))
            contents << Fixtures::readFile(trashed.filePath(name));
        return contents;
    }

private:
    QByteArray m_home;
    QByteArray m_data;
    QString m_folder;
};

} // namespace

class TestReadSpan : public QObject {
    Q_OBJECT

private slots:
    void numberedSetListsAcrossVolumes_data();
    void numberedSetListsAcrossVolumes();
    void joinsNumberedSet_data();
    void joinsNumberedSet();
    void volumeIsNotConverted();
    void joinsIntoNamedFile_data();
    void joinsIntoNamedFile();
    void failedJoinKeepsNamedFile_data();
    void failedJoinKeepsNamedFile();
    void missingVolumeFile_data();
    void missingVolumeFile();
    void firstVolumePickedInsteadOfLast();
    void removableDisksAreAskedFor();
    void wrongDiskIsAskedAgain();
    void cancelledPromptShowsNothing();
    void unattendedCannotAskForDisks();
    void removableListFollowsDirectory();
    void earlierDiskPickedInsteadOfLast_data();
    void earlierDiskPickedInsteadOfLast();
    void disksMountedApart_data();
    void disksMountedApart();
    void disksOnLoopDevices();
};

// The count column is the number of entries the directory holds.
void TestReadSpan::numberedSetListsAcrossVolumes_data()
{
    QTest::addColumn<QString>("setName");
    QTest::addColumn<int>("volumes");
    QTest::addColumn<int>("count");
    QTest::newRow("directory on the last volume") << "set" << 3 << 2;
    QTest::newRow("directory across three volumes") << "long" << 5 << 1500;
}

// Opening the last numbered file lists the whole set without prompting.
void TestReadSpan::numberedSetListsAcrossVolumes()
{
    QFETCH(QString, setName);
    QFETCH(int, volumes);
    QFETCH(int, count);
    ScriptedHost host;
    TZipArchiver za(&host);
    // e.g. set003.zip for a 3-volume set.
    za.setZipFileName(Fixtures::path(QStringLiteral("%1%2.zip").arg(setName).arg(volumes, 3, 10, QChar('0'))));
    QVERIFY2(host.shown.isEmpty(), qPrintable(host.shown.join('\n')));
    QVERIFY(host.diskQuestions.empty()); // numbered files need no prompt
    QCOMPARE(za.Count(), count);
    QVERIFY(za.Spanned());
    // LastDisk counts from 0: 3 volumes give 2.
    QCOMPARE(za.LastDisk(), volumes - 1);
}

void TestReadSpan::joinsNumberedSet_data()
{
    QTest::addColumn<QString>("setName");
    QTest::addColumn<int>("volumes");
    QTest::addColumn<QString>("comment");
    QTest::newRow("two files and a comment") << "set" << 3 << "set comment";
    QTest::newRow("1500 files, directory across volumes") << "long" << 5 << "";
    QTest::newRow("piped data with Zip64 local headers") << "piped" << 4 << "";
}

// The set is copied to a temporary folder because the join writes its output beside the volumes.
void TestReadSpan::joinsNumberedSet()
{
    QFETCH(QString, setName);
    QFETCH(int, volumes);
    QFETCH(QString, comment);
    QTemporaryDir dir;
    copySet(setName, volumes, dir.path());
    const QString last = dir.filePath(QStringLiteral("%1%2.zip").arg(setName).arg(volumes, 3, 10, QChar('0')));

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setZipFileName(last);
    // Names are taken before the join so the joined archive can be compared with them.
    const QStringList spannedNames = names(za);
    QList<std::pair<int, qint64>> progress;
    QStringList copying;
    // Records each progress event's type and size; the first must announce the file total and the
    // last must end the batch with 0.
    za.setOnProgress([&](TZipArchiver *, ProgressType type, const QString &, int64_t size) {
        progress.append({int(type), size});
    });
    // One "Copie en cours: " message is expected for each entry.
    za.setOnMessage([&](TZipArchiver *, int, const QString &text) { copying.append(text); });

    // A folder target ending in a slash makes ReadSpan choose a "zip…zip" name in it and write
    // that name back into target.
    QString target = dir.path() + '/';
    QCOMPARE(za.ReadSpan(last, target), 0);
    QVERIFY2(host.shown.isEmpty(), qPrintable(host.shown.join('\n')));
    QVERIFY(!za.UnzipBusy());
    QVERIFY(target.startsWith(dir.path() + QStringLiteral("/zip")));
    QVERIFY(target.endsWith(QStringLiteral(".zip")));
    // The joined file takes the last volume's modification time.
    QCOMPARE(QFileInfo(target).lastModified(), QFileInfo(last).lastModified());
    QCOMPARE(progress.first(), std::make_pair(int(ptTotalFiles), qint64(spannedNames.size())));
    QCOMPARE(progress.last(), std::make_pair(int(ptEndOfBatch), qint64(0)));
    QCOMPARE(copying.size(), spannedNames.size());
    QVERIFY(copying.first().startsWith(QStringLiteral("Copie en cours: ")));
    Referees::verifyArchive(target);

    TZipArchiver joined(&host);
    joined.setZipFileName(target);
    // The joined copy must list the same names in the same order, no longer be spanned, keep the
    // comment and have consistent offsets.
    QCOMPARE(names(joined), spannedNames);
    QVERIFY(!joined.Spanned());
    QCOMPARE(joined.ArchiveComment(), comment);
    QVERIFY(!joined.OffsetsMismatch());
}

// A conversion would wrap the last volume alone: refused, every file kept.
void TestReadSpan::volumeIsNotConverted()
{
    // The stub is set first so that WriteSFX has something to wrap.
    QTemporaryDir dir;
    copySet(QStringLiteral("set"), 3, dir.path());
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
    za.setZipFileName(dir.filePath(QStringLiteral("set003.zip")));
    QVERIFY(za.Spanned());
    // The conversion fails its check with SpannedNotConverted, and the folder listing shows no
    // output added and no volume removed.
    QCOMPARE(za.WriteSFX(), int(SfxResult::CheckFailed));
    QCOMPARE(za.ErrCode(), int(ZipMessages::SpannedNotConverted));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("set001.zip"), QStringLiteral("set002.zip"), QStringLiteral("set003.zip")}));
}

void TestReadSpan::joinsIntoNamedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("previous"); // what the name held before; null for nothing
    QTest::addColumn<int>("howToDelete");
    QTest::newRow("new name with another extension") << "joined.tmp" << QByteArray() << int(htdFinal);
    QTest::newRow("new name without extension") << "joined" << QByteArray() << int(htdFinal);
    QTest::newRow("existing file replaced") << "joined.zip" << QByteArray("previous file") << int(htdFinal);
    QTest::newRow("existing file replaced, the old one to the trash")
        << "joined.zip" << QByteArray("previous file") << int(htdAllowUndo);
    QTest::newRow("existing file with another extension replaced")
        << "joined.tmp" << QByteArray("previous file") << int(htdAllowUndo);
}

// Each row pairs a target name with what it held before and the delete mode that decides whether
// the old file goes to the trash.
void TestReadSpan::joinsIntoNamedFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, previous);
    QFETCH(int, howToDelete);
    QTemporaryDir dir;
    copySet(QStringLiteral("set"), 3, dir.path());
    // The trash lives under a ".home" folder in the same directory; entryList with QDir::Files
    // leaves that folder out of the listings below.
    const TrashInside trash(dir.path());
    const QString named = dir.filePath(name);
    if (!previous.isNull())
        QVERIFY(Fixtures::write(named, previous));
    // Somebody else's file under the name with ".zip": not ours to touch.
    const QString bystander = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".zip"));
    if (bystander != named)
        QVERIFY(Fixtures::write(bystander, "somebody else's"));

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(DeleteOpts(howToDelete));
    // On success a named target comes back unchanged.
    QString target = named;
    QCOMPARE(za.ReadSpan(dir.filePath(QStringLiteral("set003.zip")), target), 0);
    QVERIFY2(host.shown.isEmpty(), qPrintable(host.shown.join('\n')));
    QCOMPARE(target, named);
    Referees::verifyArchive(named);
    if (bystander != named)
        QCOMPARE(Fixtures::readFile(bystander), QByteArray("somebody else's"));
    QStringList expected{QStringLiteral("set001.zip"), QStringLiteral("set002.zip"), QStringLiteral("set003.zip"),
                         name};
    if (bystander != named)
        expected << QFileInfo(bystander).fileName();
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected); // no temporary file left
    // Only a replaced file under htdAllowUndo lands in the trash: row 4 expects "previous file"
    // there, while row 3, with htdFinal, expects an empty trash.
    const bool toTrash = !previous.isNull() && howToDelete == htdAllowUndo;
    QCOMPARE(trash.files(), toTrash ? QList<QByteArray>{previous} : QList<QByteArray>{});
}

void TestReadSpan::failedJoinKeepsNamedFile_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<bool>("removed"); // else its first bytes are zeroed
    QTest::addColumn<int>("howToDelete");
    QTest::addColumn<int>("error");
    QTest::newRow("volume missing") << "set002.zip" << true << int(htdFinal) << int(ZipMessages::InputMissing);
    QTest::newRow("volume missing, erasing to the trash") << "set002.zip" << true << int(htdAllowUndo) << int(ZipMessages::InputMissing);
    QTest::newRow("first volume without its mark") << "set001.zip" << false << int(htdAllowUndo) << int(ZipMessages::SpanMarkReadFailed);
}

void TestReadSpan::failedJoinKeepsNamedFile()
{
    QFETCH(QString, volume);
    QFETCH(bool, removed);
    QFETCH(int, howToDelete);
    QFETCH(int, error);
    QTemporaryDir dir;
    // The set is damaged before the trash and the named file are set up, so the before listing
    // holds the damaged state.
    copySet(QStringLiteral("set"), 3, dir.path());
    if (removed) {
        QVERIFY(QFile::remove(dir.filePath(volume)));
    } else {
        QByteArray bytes = Fixtures::readFile(dir.filePath(volume));
        // Zeroes the first four bytes of the volume; the row names this as the first volume
        // without its mark, and expects SpanMarkReadFailed.
        bytes.replace(0, 4, QByteArray(4, '\0'));
        QVERIFY(Fixtures::write(dir.filePath(volume), bytes));
    }
    const TrashInside trash(dir.path());
    const QString named = dir.filePath(QStringLiteral("joined.zip"));
    QVERIFY(Fixtures::write(named, "previous file"));
    // The listing includes joined.zip, so an extra temporary file or a removed target would show.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(DeleteOpts(howToDelete));
    QString target = named;
    // A failed join returns -7 and clears target, while the named file keeps its old content,
    // nothing is added and the trash stays empty even under htdAllowUndo.
    QCOMPARE(za.ReadSpan(dir.filePath(QStringLiteral("set003.zip")), target), -7);
    QCOMPARE(za.ErrCode(), error);
    QVERIFY(target.isEmpty());
    QCOMPARE(Fixtures::readFile(named), QByteArray("previous file"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    QVERIFY(trash.files().isEmpty());
}

void TestReadSpan::missingVolumeFile_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("first volume") << "set001.zip";
    QTest::newRow("middle volume") << "set002.zip";
}

// One row removes the first volume and the other the middle one.
void TestReadSpan::missingVolumeFile()
{
    // The message names the file that is missing.
    QFETCH(QString, missing);
    QTemporaryDir dir;
    copySet(QStringLiteral("set"), 3, dir.path());
    QFile::remove(dir.filePath(missing));
    ScriptedHost host;
    TZipArchiver za(&host);
    QString target = dir.path() + '/';
    QCOMPARE(za.ReadSpan(dir.filePath(QStringLiteral("set003.zip")), target), -7);
    QCOMPARE(za.ErrCode(), int(ZipMessages::InputMissing));
    // The message names the full path of the removed volume and is the only thing shown.
    QCOMPARE(host.shown, QStringList{QStringLiteral("Le fichier spécifié en entrée n'existe pas: ") + dir.filePath(missing)});
    QVERIFY(target.isEmpty());
    // Two files means only the remaining volumes are there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no joined file left behind
}

void TestReadSpan::firstVolumePickedInsteadOfLast()
{
    QTemporaryDir dir;
    copySet(QStringLiteral("set"), 3, dir.path());
    ScriptedHost host;
    TZipArchiver za(&host);
    QString target = dir.path() + '/';
    // Picking the first numbered file is refused with FirstDiskInsertLast.
    QCOMPARE(za.ReadSpan(dir.filePath(QStringLiteral("set001.zip")), target), -7);
    QCOMPARE(za.ErrCode(), int(ZipMessages::FirstDiskInsertLast));
    QVERIFY(target.isEmpty());

    target = dir.path() + '/';
    // The same archiver is reused; the middle volume gives a message naming it as the 2nd disk.
    QCOMPARE(za.ReadSpan(dir.filePath(QStringLiteral("set002.zip")), target), -7);
    QCOMPARE(za.Message(), QStringLiteral("Ceci est le 2ème disque d'une sauvegarde,\ninsérer le dernier disque"));
    // Three files: the volumes alone, nothing joined.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// The answers are used in order, one per question; each inserts the disk asked for.
void TestReadSpan::removableDisksAreAskedFor()
{
    RemovableSet set(QStringLiteral("set"), 3);
    set.host.diskAnswers = {set.probe.inserting(1), set.probe.inserting(2), set.probe.inserting(3)};
    QString target = set.outputFolder();
    QCOMPARE(set.za.ReadSpan(set.probe.archivePath(), target), 0);
    const QString root = set.root();
    QCOMPARE(questionTexts(set.host), (QStringList{question(1, 3, root), question(2, 3, root), question(3, 3, root)}));
    // The first question is shown without the stop icon.
    QVERIFY(!set.host.diskQuestions.front().stopIcon);
    Referees::verifyArchive(target);
}

// The first answer puts disk 2 in when disk 1 is asked for, so disk 1 is asked again; the
// remaining answers then supply 1, 2 and 3, four questions in all.
void TestReadSpan::wrongDiskIsAskedAgain()
{
    RemovableSet set(QStringLiteral("set"), 3);
    set.host.diskAnswers = {set.probe.inserting(2), set.probe.inserting(1), set.probe.inserting(2),
                            set.probe.inserting(3)};
    QString target = set.outputFolder();
    QCOMPARE(set.za.ReadSpan(set.probe.archivePath(), target), 0);
    const QString root = set.root();
    QCOMPARE(questionTexts(set.host), (QStringList{question(1, 3, root), question(1, 3, root),
                                                   question(2, 3, root), question(3, 3, root)}));
}

// busyDepth 0 shows every busy state entered was left again after the cancel.
void TestReadSpan::cancelledPromptShowsNothing()
{
    RemovableSet set(QStringLiteral("set"), 3); // no answers: the first question is cancelled
    QString target = set.outputFolder();
    QCOMPARE(set.za.ReadSpan(set.probe.archivePath(), target), -7);
    QCOMPARE(set.za.ErrCode(), int(ZipMessages::Cancelled));
    QVERIFY(set.host.shown.isEmpty());
    QVERIFY(target.isEmpty());
    QVERIFY(QDir(set.out.path()).isEmpty());
    QCOMPARE(set.host.busyDepth, 0);
}

// Unattended mode fails at once with UnattendedSpanning instead of prompting, and nothing is
// shown.
void TestReadSpan::unattendedCannotAskForDisks()
{
    RemovableSet set(QStringLiteral("set"), 3);
    set.za.setUnattended(true);
    QString target = set.outputFolder();
    QCOMPARE(set.za.ReadSpan(set.probe.archivePath(), target), -7);
    QCOMPARE(set.za.ErrCode(), int(ZipMessages::UnattendedSpanning));
    QVERIFY(set.host.diskQuestions.empty());
    QVERIFY(set.host.shown.isEmpty());
}

void TestReadSpan::removableListFollowsDirectory()
{
    // The directory starts on disk 3 of 5 and runs to the last disk.
    RemovableSet set(QStringLiteral("long"), 5);
    set.host.diskAnswers = {set.probe.inserting(3), set.probe.inserting(4), set.probe.inserting(5)};
    // Listing alone must fetch disks 3, 4 and 5 to read the directory.
    set.za.setZipFileName(set.probe.archivePath());
    const QString root = set.root();
    QCOMPARE(questionTexts(set.host), (QStringList{question(3, 5, root), question(4, 5, root), question(5, 5, root)}));
    QCOMPARE(set.za.Count(), 1500);
    QVERIFY(set.host.shown.isEmpty());

    // Cancelled half way: no error box, and an empty list.
    ScriptedHost cancelling;
    // Disk 5 goes in again so the second listing starts, like the first, from the last disk.
    set.probe.insert(5);
    // A fresh host answers only the question for disk 3, so the next question gets no answer and
    // counts as cancelled.
    set.za.setHost(&cancelling);
    cancelling.diskAnswers = {set.probe.inserting(3)};
    set.za.setZipFileName(set.probe.archivePath());
    QCOMPARE(set.za.Count(), 0);
    QVERIFY(cancelling.shown.isEmpty());
    QCOMPARE(set.za.ErrCode(), int(ZipMessages::Cancelled));
}

void TestReadSpan::earlierDiskPickedInsteadOfLast_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<QString>("message");
    QTest::newRow("first disk") << 1
                                << QStringLiteral("Ceci est le premier disque d'une sauvegarde,\ninsérer le dernier disque");
    QTest::newRow("second disk") << 2
                                 << QStringLiteral("Ceci est le 2ème disque d'une sauvegarde,\ninsérer le dernier disque");
}

// The row gives a disk before the last and the exact message expected for it.
void TestReadSpan::earlierDiskPickedInsteadOfLast()
{
    QFETCH(int, disk);
    QFETCH(QString, message);
    RemovableSet set(QStringLiteral("set"), 3);
    // Replaces the last disk with an earlier one before the archive is opened.
    set.probe.insert(disk);
    set.za.setZipFileName(set.probe.archivePath());
    QCOMPARE(set.host.shown, QStringList{message});
    QCOMPARE(set.za.Count(), 0);
}

// Each action answers the question of the same index, and asked lists the numbers those questions
// named, 0 for the last-disk question.
void TestReadSpan::disksMountedApart_data()
{
    QTest::addColumn<QString>("setName");
    QTest::addColumn<bool>("join"); // else list
    QTest::addColumn<int>("picked");
    QTest::addColumn<QList<int>>("plugged");
    QTest::addColumn<bool>("stranger");
    QTest::addColumn<QList<int>>("actions"); // see DesktopDisks::acting
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<int>("count");

    QTest::newRow("one drive, disks swapped") << "set" << true << 3 << QList<int>{3} << false
                                              << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << 2;
    QTest::newRow("wrong disk first") << "set" << true << 3 << QList<int>{3} << false
                                      << QList<int>{2, 1, 2, 3} << QList<int>{1, 1, 2, 3} << 2;
    QTest::newRow("every disk in a drive of its own") << "set" << true << 3 << QList<int>{1, 2, 3} << false
                                                      << QList<int>{0, 0, 0} << QList<int>{1, 2, 3} << 2;
    QTest::newRow("first disk picked, last one in another drive")
        << "set" << true << 1 << QList<int>{1, 3} << false << QList<int>{0, -2, 0} << QList<int>{1, 2, 3} << 2;
    QTest::newRow("first disk picked, last one asked for")
        << "set" << true << 1 << QList<int>{1} << false << QList<int>{3, 1, 2, 3} << QList<int>{0, 1, 2, 3} << 2;
    QTest::newRow("another set's disk under the same label") << "set" << true << 3 << QList<int>{3} << true
                                                             << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << 2;
    QTest::newRow("directory read across disks swapped") << "long" << false << 5 << QList<int>{5} << false
                                                         << QList<int>{3, 4, 5} << QList<int>{3, 4, 5} << 1500;
}

// In "first disk picked, last one asked for", disk 1 alone is plugged; the first question asks for
// the last disk (0), action 3 swaps it in, then disks 1, 2 and 3 are asked for by number.
void TestReadSpan::disksMountedApart()
{
    QFETCH(QString, setName);
    QFETCH(bool, join);
    QFETCH(int, picked);
    QFETCH(QList<int>, plugged);
    QFETCH(bool, stranger);
    QFETCH(QList<int>, actions);
    QFETCH(QList<int>, asked);
    QFETCH(int, count);

    QTemporaryDir media;
    QTemporaryDir out;
    DesktopDisks disks(media.path(), setName);
    // Disks are plugged in the listed order, which sets the order of removableRoots.
    for (int disk : plugged)
        disks.plug(disk);
    // The stranger takes disk 1's label and comes first in every lookup.
    if (stranger)
        disks.plugStranger(1);
    ScriptedHost host;
    for (int action : actions)
        host.diskAnswers.push_back(disks.acting(action));
    TZipArchiver za(&host);
    za.setVolumeProbe(&disks);

    if (join) {
        QString target = out.path() + '/';
        QCOMPARE(za.ReadSpan(disks.archivePath(picked), target), 0);
        // The joined file is opened without a host, so nothing can prompt while it is read.
        TZipArchiver joined;
        joined.setZipFileName(target);
        QCOMPARE(joined.Count(), count);
        Referees::verifyArchive(target);
    } else {
        za.setZipFileName(disks.archivePath(picked));
        QCOMPARE(za.Count(), count);
    }
    QVERIFY2(host.shown.isEmpty(), qPrintable(host.shown.join('\n')));
    // The questions must name exactly the expected disks, in order.
    QCOMPARE(disksAskedFor(host), asked);
}

// Needs loop mounts and a working file-system maker, otherwise the test is skipped.
void TestReadSpan::disksOnLoopDevices()
{
    // Three disk images labelled "PKBACK# 001"..., each mounted in turn at a
    // folder named after its label while the set is joined, as a desktop
    // mounts USB disks.
    const QString why = ScratchMount::whyLoopUnavailable();
    // A non-empty reason means loop devices cannot be used here.
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const std::optional<QStringList> maker = imageMaker();
    if (!maker)
        QSKIP("no file system to make disk images with: neither mkfs.vfat (dosfstools) with a kernel that "
              "mounts vfat, nor mkfs.ext2");

    QTemporaryDir work;
    QTemporaryDir out;
    const QString media = work.filePath(QStringLiteral("media"));
    const auto image = [&](int disk) { return work.filePath(QStringLiteral("disk%1.img").arg(disk)); };
    for (int disk = 1; disk <= 3; ++disk) {
        QFile file(image(disk));
        // Each image is a 2 MiB file made by resizing an empty one.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(2 * 1024 * 1024));
        file.close();
        QString error;
        // The maker's options come first, then the label and the image, e.g. mkfs.vfat -n "PKBACK#
        // 001" disk1.img.
        QVERIFY2(ScratchMount::run(maker->first(), maker->mid(1) << DesktopDisks::label(disk) << image(disk), &error),
                 qPrintable(error));
        ScratchMount filling;
        // Each image is mounted at one scratch folder just to copy its volume in.
        if (!filling.mount({QStringLiteral("-o"), QStringLiteral("loop")}, image(disk),
                           work.filePath(QStringLiteral("filling")))) {
            // Only a failure on the first image counts as the system refusing loop mounts; a later
            // failure is a test failure.
            if (disk == 1)
                QSKIP(qPrintable(QStringLiteral("this system refuses loop mounts: ") + filling.error()));
            QFAIL(qPrintable(filling.error()));
        }
        QVERIFY(QDir().mkpath(filling.folder() + QStringLiteral("/backup")));
        QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("set%1.zip").arg(disk, 3, 10, QChar('0'))),
                            filling.folder() + QStringLiteral("/backup/disk.zip")));
        // Unmounted before the next image reuses the same folder.
        QVERIFY2(filling.unmount(), qPrintable(filling.error()));
    }

    ScratchMount drive; // one drive: inserting a disk takes the one before out
    QString driveError;
    // The answer can only return a bool, so the mount error is kept aside for the final report.
    const auto insert = [&](int disk) {
        const bool mounted = drive.mount({QStringLiteral("-o"), QStringLiteral("loop")}, image(disk),
                                         media + '/' + DesktopDisks::label(disk));
        if (!mounted)
            driveError = drive.error();
        return mounted;
    };
    QVERIFY2(insert(3), qPrintable(driveError));
    LoopDisks probe(media);
    const QString lastRoot = media + '/' + DesktopDisks::label(3) + '/';
    // Asks the real system for the label; without it, disk questions could not be matched to
    // disks.
    const std::optional<VolumeInfo> info = probe.query(lastRoot);
    if (!info || info->label != DesktopDisks::label(3))
        QSKIP("this system does not tell the labels of file systems (no udev, and the file system has no "
              "label ioctl)");

    ScriptedHost host;
    for (int disk = 1; disk <= 3; ++disk)
        host.diskAnswers.push_back([&insert, disk](const ScriptedHost::DiskQuestion &) { return insert(disk); });
    TZipArchiver za(&host);
    za.setVolumeProbe(&probe);
    QString target = out.path() + '/';
    // The set is opened from the file on the last disk, as a user would pick it.
    QCOMPARE(za.ReadSpan(lastRoot + QStringLiteral("backup/disk.zip"), target), 0);
    QVERIFY2(host.shown.isEmpty() && driveError.isEmpty(), qPrintable(host.shown.join('\n') + driveError));
    QCOMPARE(disksAskedFor(host), (QList<int>{1, 2, 3}));
    // The drive root stays the folder of the disk picked, although disks 1 and 2 were mounted at
    // folders of their own labels.
    QCOMPARE(za.DriveRoot(), lastRoot);
    Referees::verifyArchive(target);
    TZipArchiver joined;
    joined.setZipFileName(target);
    QCOMPARE(joined.Count(), 2);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestReadSpan)
#include "tst_readspan.moc"
