// Writing self-extracting executables: the options header, the shifted
// archive checked by outside tools, the resources written into the stub,
// the stub search and the
// failures that must leave every file as it was. Runs against a PE32+ and a
// PE32 stub.

#include "Fixtures.h"
#include "PeImage.h"
#include "PeResourceTree.h"
#include "Referees.h"
#include "ScriptedHost.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {


// Builds a byte array from small integers, so that table rows can hold zeros and values above
// 0x7F. A string literal would stop at the first zero, and a char literal would have to be signed.
// Each int is cut to its low eight bits.
QByteArray bytesOf(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

} // namespace

// Each test builds a TZipArchiver on a fixture copied into a fresh folder and runs WriteSFX or
// StripSFX. It then checks the bytes written, the result and error code, the messages shown
// through ScriptedHost, and which files are left in the folder.
class TestWriteSfx : public QObject {
    Q_OBJECT

private slots:
    void init();
    void header_data();
    void header();
    void textOver255BytesIsRefused();
    void roundTrip_data();
    void roundTrip();
    void resourcesAreWritten_data();
    void resourcesAreWritten();
    void failuresLeaveFilesAsTheyWere_data();
    void failuresLeaveFilesAsTheyWere();
    void stubSearch();
    void emptyArchiveExecutable();
    void refusesOffsetsPastFourGiB_data();
    void refusesOffsetsPastFourGiB();

private:
    // Copies a fixture into the test's folder under a name of its own.
    QString place(const QString &fixture, const QString &name);
    // The fixture's path, or one of the damaged files made from them:
    // loop.bin and cut.bin from stub64.bin (its first resource directory
    // pointing back at the root, or claiming more entries than fit),
    // lying.ico from icon16.ico (its image said to be larger than the file).
    QString brokenFixture(const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_broken; // outside the folder the failures must leave as it was
};

void TestWriteSfx::init()
{
    // init runs before every test function and every data row, so each gets a new empty folder.
    // Replacing the unique_ptr deletes the previous folder.
    m_dir = std::make_unique<QTemporaryDir>();
}

QString TestWriteSfx::place(const QString &fixture, const QString &name)
{
    const QString path = m_dir->filePath(name);
    // QFile::copy does not overwrite an existing file, so the old one is removed first and a
    // reused name gets a fresh copy.
    QFile::remove(path);
    if (!QFile::copy(Fixtures::path(fixture), path))
        qFatal("cannot copy %s", qPrintable(fixture));
    return path;
}

// Damaged files are written to m_broken, which lives as long as the test object. A stub read
// during WriteSFX is still on disk, and it is never counted among the files in m_dir.
QString TestWriteSfx::brokenFixture(const QString &name)
{
    QByteArray bytes;
    if (name == QLatin1String("lying.ico")) {
        bytes = Fixtures::read(QStringLiteral("icon16.ico"));
        bytes[15] = char(0x12); // 744 becomes 4,840 bytes
    } else if (name == QLatin1String("loop.bin") || name == QLatin1String("cut.bin")) {
        bytes = Fixtures::read(QStringLiteral("stub64.bin"));
        const std::optional<PeImage> pe = PeImage::parse(bytes);
        // A file offset into bytes. In the PE format a resource directory header is 16 bytes, so
        // its first entry starts at root + 16.
        const qint64 root = pe->resourceTableOffset().value();
        // The entry's second four bytes, at root + 20, hold where it leads. Written little-endian,
        // 00 00 00 80 is 0x80000000: a subdirectory at offset 0, the root again. The other branch
        // writes 0x7FFF into the named-entry count at root + 12.
        if (name == QLatin1String("loop.bin"))
            bytes.replace(root + 20, 4, bytesOf({0, 0, 0, 0x80})); // the icon type's directory is the root
        else
            bytes.replace(root + 12, 2, bytesOf({0xFF, 0x7F}));
    } else {
        return Fixtures::path(name);
    }
    const QString path = m_broken.filePath(name);
    Fixtures::write(path, bytes);
    return path;
}

// Each row gives the four texts, the option bits and the overwrite mode, plus the exact bytes
// expected right after the stub.
void TestWriteSfx::header_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::addColumn<quint32>("options");
    QTest::addColumn<int>("overwrite");
    QTest::addColumn<QByteArray>("expected");

    const quint32 checkSize = SFXOpts{SFXCheckSize}.bits();
    // With every text empty the header is 12 bytes. Each text adds its byte count plus one, and
    // the total is rounded up to a multiple of four. For example, "Setup" gives 12 + 6 = 18,
    // padded to 20, and the four texts of the next row give 12 + 2 + 3 + 2 + 4 = 23, padded to 24.
    QTest::newRow("all texts empty") << "" << "" << "" << "" << checkSize << int(OvrConfirm)
                                     << bytesOf({'M', 'P', 'V', 0, 0, 1, 12, 0, 0, 0, 0, 0});
    QTest::newRow("five-letter caption: padded to 20")
        << "Setup" << "" << "" << "" << checkSize << int(OvrConfirm)
        << bytesOf({'M', 'P', 'V', 0, 0, 1, 20, 0, 5, 'S', 'e', 't', 'u', 'p', 0, 0, 0, 0, 0, 0});
    QTest::newRow("auto-run, no success message, never overwrite, no size check")
        << "" << "" << "" << "" << SFXOpts{SFXAutoRun, SFXNoSuccessMsg}.bits() << int(OvrNever)
        << bytesOf({'M', 'P', 'V', 0xF0, 0, 1, 12, 0, 0, 0, 0, 0});
    QTest::newRow("every text, ask flags, always overwrite")
        << "T" << "><" << "a" << "\001Go" << SFXOpts{SFXAskCmdLine, SFXAskFiles, SFXHideOverWriteBox, SFXCheckSize}.bits()
        << int(OvrAlways)
        << bytesOf({'M', 'P', 'V', 0x0F, 0, 1, 20, 0, 1, 'T', 2, '>', '<', 1, 'a', 3, 1, 'G', 'o', 0});
    // In UTF-8 é is the two bytes C3 A9, so the size is 12 + 3 = 15, padded to 16. Lengths and
    // padding count bytes, not characters.
    QTest::newRow("UTF-8 text counts bytes") << "é" << "" << "" << "" << checkSize << int(OvrConfirm)
                                             << bytesOf({'M', 'P', 'V', 0, 0, 1, 16, 0, 2, 0xC3, 0xA9, 0, 0, 0, 0, 0});
}

void TestWriteSfx::header()
{
    QFETCH(QString, caption);
    QFETCH(QString, folder);
    QFETCH(QString, command);
    QFETCH(QString, message);
    QFETCH(quint32, options);
    QFETCH(int, overwrite);
    QFETCH(QByteArray, expected);

    TZipArchiver za;
    za.setHowToDelete(htdFinal);
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
    za.setSFXCaption(caption);
    za.setSFXDefaultDir(folder);
    za.setSFXCommandLine(command);
    za.setSFXMessage(message);
    za.setSFXOptions(SFXOpts::fromBits(options));
    za.setSFXOverWriteMode(static_cast<OvrOpts>(overwrite));
    za.setZipFileName(place(QStringLiteral("plain.zip"), QStringLiteral("photos.zip")));
    // WriteSFX returns 0 on success. The executable begins with the whole stub, so the header is
    // read from stubLength onward.
    QCOMPARE(za.WriteSFX(), 0);

    const QByteArray exe = Fixtures::readFile(m_dir->filePath(QStringLiteral("photos.exe")));
    const qsizetype stubLength = Fixtures::read(QStringLiteral("stub64.bin")).size();
    QCOMPARE(exe.mid(stubLength, expected.size()), expected);
    // ArchiveStart must land just past the padded header, where the shifted archive begins.
    QCOMPARE(za.ArchiveStart(), stubLength + expected.size());
}

void TestWriteSfx::textOver255BytesIsRefused()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
    const QString zip = place(QStringLiteral("plain.zip"), QStringLiteral("a.zip"));
    za.setZipFileName(zip);
    za.setSFXCaption(QString(128, QChar(0xE9))); // 128 characters, 256 bytes
    // The refusal comes before anything is written, with its own result code and message id.
    QCOMPARE(za.WriteSFX(), -9);
    QCOMPARE(za.ErrCode(), int(ZipMessages::SfxTextsTooLong));
    // The message names the text too long and its length.
    QCOMPARE(host.shown, QStringList{QStringLiteral("Erreur - le titre, le dossier d'extraction, la commande et le "
                                                    "message ne peuvent contenir que 255 octets chacun ; trop long : "
                                                    "SFXCaption = 256 bytes")});
    // Only the input ZIP remains; no executable or partial file was made.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("a.zip")});
}

// Every fixture is paired with both stubs, so each archive is shifted behind a PE32+ and a PE32
// image. When referees is false, only the outside-tool check is skipped.
void TestWriteSfx::roundTrip_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("stub");
    QTest::addColumn<bool>("referees");
    const struct {
        const char *fixture;
        bool referees;
    } fixtures[] = {{"plain.zip", true}, {"comment.zip", true}, {"descriptors.zip", true},
                    {"sevenzip.zip", true}, {"utf8-names.zip", true}, {"entry-comments.zip", true},
                    {"trailing-garbage.zip", true}, {"zip64-many.zip", true},
                    {"zip64-extra-offsets.zip", true}, {"encrypted.zip", false}};
    for (const char *stub : {"stub64.bin", "stub32.bin"})
        for (const auto &f : fixtures)
            QTest::addRow("%s, %s", f.fixture, stub) << f.fixture << stub << f.referees;
}

void TestWriteSfx::roundTrip()
{
    QFETCH(QString, fixture);
    QFETCH(QString, stub);
    QFETCH(bool, referees);

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    za.setSFXPath(Fixtures::path(stub));
    za.setSFXCaption(QStringLiteral("Installation de Mantole"));
    za.setSFXDefaultDir(QStringLiteral("><"));
    za.setSFXCommandLine(QStringLiteral("><setup.exe /q"));
    za.setSFXMessage(QStringLiteral("\002Installer maintenant ?"));
    za.setSFXOptions(SFXOpts{SFXAskFiles, SFXAutoRun});
    za.setSFXOverWriteMode(OvrNever);
    const QString zip = place(fixture, QStringLiteral("archive.zip"));
    za.setZipFileName(zip);
    // ArchiveEnd is read from the ZIP before writing, so bytes past the archive's end are left out
    // of the comparison, both for the size check and after stripping.
    const QByteArray original = Fixtures::readFile(zip).left(za.ArchiveEnd()); // trailing garbage is not carried
    host.shown.clear(); // the listing's warnings, said once

    QCOMPARE(za.WriteSFX(), 0);
    const QString exe = m_dir->filePath(QStringLiteral("archive.exe"));
    // WriteSFX replaces the ZIP with the executable and points the archiver at the executable.
    QVERIFY(!QFile::exists(zip));
    QCOMPARE(za.ZipFileName(), exe);
    QCOMPARE(host.shown, QStringList());
    const qint64 stubLength = Fixtures::read(stub).size();
    QVERIFY(!za.OffsetsMismatch());
    QCOMPARE(za.ArchiveStart(), stubLength + 76); // 12 + 62 text bytes, padded
    // The executable holds the stub, the padded header and the archive up to ArchiveEnd, and
    // nothing more.
    QCOMPARE(QFileInfo(exe).size(), za.ArchiveStart() + original.size());
    if (referees) {
        Referees::verifyArchive(exe);
        if (QTest::currentTestFailed())
            return;
    }

    // Clearing every SFX setting before stripping shows that the values checked after StripSFX are
    // read back from the executable's header, not kept in the archiver.
    za.setSFXCaption(QString());
    za.setSFXDefaultDir(QString());
    za.setSFXCommandLine(QString());
    za.setSFXMessage(QString());
    za.setSFXOptions(SFXOpts());
    za.setSFXOverWriteMode(OvrConfirm);
    // StripSFX turns the executable back into archive.zip, and the executable is gone afterwards.
    QCOMPARE(za.StripSFX(), 0);
    QVERIFY(!QFile::exists(exe));
    QCOMPARE(za.ZipFileName(), zip);
    // The unshifted archive matches the original byte for byte.
    QCOMPARE(Fixtures::readFile(zip), original);
    QCOMPARE(za.SFXCaption(), QStringLiteral("Installation de Mantole"));
    QCOMPARE(za.SFXDefaultDir(), QStringLiteral("><"));
    QCOMPARE(za.SFXCommandLine(), QStringLiteral("><setup.exe /q"));
    QCOMPARE(za.SFXMessage(), QStringLiteral("\002Installer maintenant ?"));
    QCOMPARE(za.SFXOptions(), (SFXOpts{SFXAskFiles, SFXAutoRun}));
    QCOMPARE(za.SFXOverWriteMode(), OvrNever);
}

void TestWriteSfx::resourcesAreWritten_data()
{
    QTest::addColumn<QString>("stub");
    QTest::addColumn<QString>("icon");
    QTest::newRow("PE32+, 16 colours") << "stub64.bin" << "icon16-other.ico";
    QTest::newRow("PE32, 16 colours") << "stub32.bin" << "icon16-other.ico";
    QTest::newRow("PE32, 256 colours") << "stub32.bin" << "icon256.ico";
}

// Writes an icon, a version block and a licence into the stub's resources, checks them through a
// PE reader, then strips the result back to the ZIP.
void TestWriteSfx::resourcesAreWritten()
{
    QFETCH(QString, stub);
    QFETCH(QString, icon);
    const QByteArray iconFile = Fixtures::read(icon);
    TZipArchiver za;
    za.setHowToDelete(htdFinal);
    za.setSFXPath(Fixtures::path(stub));
    za.setSFXIcon(iconFile);
    VersionResource version;
    version.productName = QStringLiteral("Produit é");
    version.productVersion = QStringLiteral("2.5.1");
    version.language = 0x040C;
    za.setSFXVersion(version);
    za.setSFXLicence("Licence\nligne deux");
    const QString zip = place(QStringLiteral("plain.zip"), QStringLiteral("a.zip"));
    za.setZipFileName(zip);
    QCOMPARE(za.WriteSFX(), 0);

    const QString exePath = m_dir->filePath(QStringLiteral("a.exe"));
    const QByteArray exe = Fixtures::readFile(exePath);
    const std::optional<PeImage> pe = PeImage::parse(exe);
    QVERIFY(pe);
    // The first icon read back from the executable must equal the whole .ico file given, not just
    // one of its images.
    QCOMPARE(pe->iconFile(0), iconFile); // the icon the desktop shows is ours, whole
    PeResourceFault why = PeResourceFault::None;
    // When the tree cannot be read, why receives a fault code, which becomes the failure message.
    const std::optional<PeResourceTree> tree = PeResourceTree::read(*pe, &why);
    QVERIFY2(tree, qPrintable(QString::number(int(why))));
    using Key = PeResourceTree::Key;
    // The licence is stored as raw data under the name LICENCE. The version block is stored under
    // number 1, in the language given.
    const PeResourceTree::Resource *licence = tree->find(Key::number(PeResourceTree::kRawData), Key::named(QStringLiteral("LICENCE")));
    QVERIFY(licence);
    QCOMPARE(licence->data, QByteArray("Licence\nligne deux"));
    const PeResourceTree::Resource *details = tree->find(Key::number(PeResourceTree::kVersion), Key::number(1));
    QVERIFY(details);
    QCOMPARE(details->language, quint16(0x040C));
    quint16 language = 0;
    const auto strings = VersionResource::strings(details->data, &language);
    QVERIFY(strings);
    QVERIFY(strings->contains({QStringLiteral("ProductName"), QStringLiteral("Produit é")}));
    QVERIFY(strings->contains({QStringLiteral("ProductVersion"), QStringLiteral("2.5.1")}));
    QCOMPARE(language, quint16(0x040C));
    Referees::verifyArchive(exePath);

    // Back to a ZIP: the archive as it was, and the executable's icon.
    za.setSFXIcon(QByteArray());
    // The icon was cleared just before, so the SFXIcon compared next can only come from the
    // executable's resources.
    QCOMPARE(za.StripSFX(), 0);
    QCOMPARE(Fixtures::readFile(zip), Fixtures::read(QStringLiteral("plain.zip")));
    QCOMPARE(za.SFXIcon(), iconFile);
}

// Each row names the stub and icon to use, the input file's name, and the expected result and
// message id. An empty icon leaves setSFXIcon uncalled. The last row shows that an input not named
// .zip is refused.
void TestWriteSfx::failuresLeaveFilesAsTheyWere_data()
{
    QTest::addColumn<QString>("stub");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("message");
    QTest::newRow("icon with a lying size") << "stub64.bin" << "lying.ico" << "a.zip" << -12 << int(ZipMessages::SfxIconUnusable);
    QTest::newRow("stub without resources") << "stub64-noicon.bin" << "icon16.ico" << "a.zip" << -10
                                           << int(ZipMessages::StubResourcesUnusable);
    QTest::newRow("resource directory loop") << "loop.bin" << "icon16.ico" << "a.zip" << -10
                                            << int(ZipMessages::StubResourcesUnusable);
    QTest::newRow("resource directory cut short") << "cut.bin" << "icon16.ico" << "a.zip" << -10
                                                 << int(ZipMessages::StubResourcesUnusable);
    QTest::newRow("stub that is no program") << "plain.zip" << "icon16.ico" << "a.zip" << -10 << int(ZipMessages::StubDamaged);
    QTest::newRow("archive not named .zip") << "stub64.bin" << "" << "a.dat" << -9 << int(ZipMessages::InputNotZip);
}

void TestWriteSfx::failuresLeaveFilesAsTheyWere()
{
    QFETCH(QString, stub);
    QFETCH(QString, icon);
    QFETCH(QString, name);
    QFETCH(int, result);
    QFETCH(int, message);

    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    // brokenFixture returns the plain fixture path for names it does not damage, such as
    // stub64.bin or plain.zip.
    za.setSFXPath(brokenFixture(stub));
    if (!icon.isEmpty())
        za.setSFXIcon(Fixtures::readFile(brokenFixture(icon)));
    const QString zip = place(QStringLiteral("plain.zip"), name);
    // completeBaseName drops only the last suffix, so "a.dat" gives "a.exe", the name an
    // executable written from this input would take.
    const QString exe = m_dir->filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".exe"));
    // An executable already under the output name shows that a failure neither overwrites nor
    // removes it.
    QVERIFY(Fixtures::write(exe, "an executable the user already had"));
    za.setZipFileName(zip);

    QCOMPARE(za.WriteSFX(), result);
    QCOMPARE(za.ErrCode(), message);
    QCOMPARE(Fixtures::readFile(zip), Fixtures::read(QStringLiteral("plain.zip")));
    QCOMPARE(Fixtures::readFile(exe), QByteArray("an executable the user already had"));
    // Exactly two files, hidden ones included: the input and the user's executable. No temporary
    // or partial file may remain.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // After a failure the archiver still names the ZIP, not the executable.
    QCOMPARE(za.ZipFileName(), zip);
}

// One archiver runs three searches in turn, and its stub path carries from step to step.
void TestWriteSfx::stubSearch()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    za.setSFXPath(m_dir->filePath(QStringLiteral("missing.bin")));
    za.setZipFileName(place(QStringLiteral("plain.zip"), QStringLiteral("a.zip")));
    // A full path to an absent file fails with -9 and one message naming the stub.
    QCOMPARE(za.WriteSFX(), -9);
    QCOMPARE(host.shown, QStringList{QStringLiteral("Erreur - SFXSTUB.BIN : exécutable introuvable!")});

    // A stub in the current folder is not taken unless named in full.
    const QString downloads = m_dir->filePath(QStringLiteral("downloads"));
    QDir().mkdir(downloads);
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("stub64.bin")), downloads + QStringLiteral("/sfxstub.BIN")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(downloads));
    za.setSFXPath(QStringLiteral("SfxStub.bin"));
    const int withStubHere = za.WriteSFX();
    // The current folder is restored before the comparison, so a failing QCOMPARE cannot leave the
    // process in downloads.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(withStubHere, -9);

    // The library folder is searched last, and names match without regard to case.
    const QString libraries = m_dir->filePath(QStringLiteral("libs"));
    QDir().mkdir(libraries);
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("stub64.bin")), libraries + QStringLiteral("/SfxStub.bin")));
    // The bare name "SfxStub.bin" set above is still in force. Once the library folder is given,
    // it is found there, and SFXPath becomes the full path of the file found.
    za.setDLLDirectory(libraries + '/');
    QCOMPARE(za.WriteSFX(), 0);
    QCOMPARE(za.SFXPath(), libraries + QStringLiteral("/SfxStub.bin"));
}

// With setCreatingEmptySFX, the ZIP name is the executable itself. No ZIP is read; the executable
// is made from the stub, a header and an empty archive.
void TestWriteSfx::emptyArchiveExecutable()
{
    TZipArchiver za;
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
    const QString exe = m_dir->filePath(QStringLiteral("new.exe"));
    za.setZipFileName(exe);
    za.setCreatingEmptySFX(true);
    QCOMPARE(za.WriteSFX(), 0);
    const QByteArray stub = Fixtures::read(QStringLiteral("stub64.bin"));
    const QByteArray bytes = Fixtures::readFile(exe);
    QCOMPARE(bytes.size(), stub.size() + 36 + 22); // 12 + 23 caption bytes, padded, then the end record
    QCOMPARE(bytes.left(stub.size()), stub);
    const QByteArray eoc = bytes.right(22);
    // 0x06054B50 is the ZIP end-of-central-directory signature. At offset 16 it holds the
    // directory's start, which here falls right after the header because there are no entries.
    QCOMPARE(Fixtures::getU32(eoc, 0), 0x06054B50u);
    QCOMPARE(Fixtures::getU32(eoc, 16), quint32(stub.size() + 36));
    // Disk numbers, entry counts and directory size are all zero, as in an archive with nothing in
    // it.
    QCOMPARE(eoc.mid(4, 12), QByteArray(12, '\0'));
    QCOMPARE(za.ZipFileName(), exe);
}

void TestWriteSfx::refusesOffsetsPastFourGiB_data()
{
    // Behind a Zip64 end record the directory's own offset fits: only the
    // entries' offsets tell. An engine that holds no entries (the wizard's)
    // reads them again.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("keepEntries");
    QTest::newRow("32-bit end") << "near-4gib.zip" << true;
    QTest::newRow("Zip64 end") << "near-4gib-zip64-end.zip" << true;
    QTest::newRow("Zip64 end, entries read again") << "near-4gib-zip64-end.zip" << false;
}

void TestWriteSfx::refusesOffsetsPastFourGiB()
{
    // The archive's last offsets sit just below 4 GiB in 32-bit fields; a
    // shifted copy would wrap them. (A sparse file, linked, not copied.)
    QFETCH(QString, fixture);
    QFETCH(bool, keepEntries);
    const QString zip = m_dir->filePath(QStringLiteral("big.zip"));
    // A symbolic link lets the archiver work on the large sparse fixture without copying it.
    QVERIFY(QFile::link(Fixtures::path(fixture), zip));
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setHowToDelete(htdFinal);
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
    za.setKeepEntries(keepEntries);
    za.setZipFileName(zip);
    // Count reads the central directory when the file is set, and finds both entries in each row.
    QCOMPARE(za.Count(), 2);
    QCOMPARE(za.WriteSFX(), -9);
    QCOMPARE(za.ErrCode(), int(ZipMessages::OffsetsNeedZip64));
    QVERIFY(host.shown.last().contains(QStringLiteral("4 Go")));
    // Hidden and system entries are listed too, so any leftover of the refused write would show.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("big.zip")});
    // The fixture's own size is checked, so the test cannot pass on a small file that never
    // reaches the 32-bit limit. (1 << 32) - 512 is 4,294,966,784 bytes.
    QVERIFY(QFileInfo(Fixtures::path(fixture)).size() > (qint64(1) << 32) - 512);
}

QTEST_GUILESS_MAIN(TestWriteSfx)
#include "tst_writesfx.moc"
