// The archive component's properties, messages and name conversions.

#include "EntryName.h"
#include "ScriptedHost.h"
#include "FilePaths.h"
#include "ZipArchiver.h"
#include "ZipMessages.h"

#include <QTemporaryDir>
#include <QTest>

// The ids are the component's error codes (ErrCode): each name keeps its
// number, whatever the table around it becomes.
static_assert(ZipMessages::ZipLibraryFailed == 10101);
// Ids rise in blocks of a hundred, one block per area the names show: library and passwords,
// listing, add, delete, extract, library loading, self-extractor, archive input and output. Ids
// between the listed ones have no text. The tests below rely on two of them: 10399 in
// reportMessage and 10503 in exceptions.
static_assert(ZipMessages::NoArchiveName == 10102);
static_assert(ZipMessages::OutOfMemory == 10103);
static_assert(ZipMessages::PasswordsDiffer == 10104);
static_assert(ZipMessages::Copying == 10105);
// The password ids start a second run at 10150 within the same block as the library failures, so
// 10106 to 10149 stay free.
static_assert(ZipMessages::NoPasswordToAdd == 10150);
static_assert(ZipMessages::NoPasswordToExtract == 10151);
static_assert(ZipMessages::PasswordOk == 10152);
static_assert(ZipMessages::PasswordCancel == 10153);
static_assert(ZipMessages::PasswordCaption == 10154);
static_assert(ZipMessages::PasswordPrompt == 10155);
static_assert(ZipMessages::PasswordPromptAgain == 10156);
static_assert(ZipMessages::ArchiveSeekFailed == 10201);
static_assert(ZipMessages::ListFailed == 10202);
static_assert(ZipMessages::DamagedStructure == 10203);
static_assert(ZipMessages::TrailingBytes == 10204);
static_assert(ZipMessages::NothingToAdd == 10301);
static_assert(ZipMessages::UnattendedWithoutPassword == 10302);
static_assert(ZipMessages::FreshenOnSpannedArchive == 10303);
static_assert(ZipMessages::EmptySfxFailed == 10304);
static_assert(ZipMessages::NothingToDelete == 10401);
static_assert(ZipMessages::UnzipLibraryFailed == 10501);
static_assert(ZipMessages::UnattendedExtractIncomplete == 10502);
static_assert(ZipMessages::ZipLibraryLoaded == 10601);
static_assert(ZipMessages::ZipLibraryNoExec == 10602);
static_assert(ZipMessages::ZipLibraryNoVersion == 10603);
static_assert(ZipMessages::ZipLibraryNotFound == 10604);
static_assert(ZipMessages::UnzipLibraryLoaded == 10701);
static_assert(ZipMessages::UnzipLibraryNoExec == 10702);
static_assert(ZipMessages::UnzipLibraryNoVersion == 10703);
static_assert(ZipMessages::UnzipLibraryNotFound == 10704);
static_assert(ZipMessages::SfxTextsTooLong == 10801);
static_assert(ZipMessages::StubNotFound == 10802);
static_assert(ZipMessages::InputNotZip == 10803);
static_assert(ZipMessages::OffsetsNeedZip64 == 10804);
static_assert(ZipMessages::NoExeGiven == 10901);
static_assert(ZipMessages::InputNotExe == 10902);
static_assert(ZipMessages::UnknownSfxType == 10903);
// The 110xx block is one unbroken run from 11001 to 11045, and messageTable_data reads its first
// and last texts by raw number.
static_assert(ZipMessages::InputMissing == 11001);
static_assert(ZipMessages::ZipOpenFailed == 11002);
static_assert(ZipMessages::InvalidDrive == 11003);
static_assert(ZipMessages::UndefinedDrive == 11004);
static_assert(ZipMessages::VolumeLabelFailed == 11005);
static_assert(ZipMessages::NoMemoryForMessageBox == 11006);
static_assert(ZipMessages::Cancelled == 11007);
static_assert(ZipMessages::InputSeekFailed == 11008);
static_assert(ZipMessages::OutputCreateFailed == 11009);
static_assert(ZipMessages::OutputWriteFailed == 11010);
static_assert(ZipMessages::EndOfCentralDirReadFailed == 11011);
static_assert(ZipMessages::LocalHeaderReadFailed == 11012);
static_assert(ZipMessages::CentralHeaderReadFailed == 11013);
static_assert(ZipMessages::LocalSignatureWrong == 11014);
static_assert(ZipMessages::CentralSignatureWrong == 11015);
static_assert(ZipMessages::LocalNameReadFailed == 11016);
static_assert(ZipMessages::CentralNameReadFailed == 11017);
static_assert(ZipMessages::LocalExtraReadFailed == 11018);
static_assert(ZipMessages::CentralExtraReadFailed == 11019);
static_assert(ZipMessages::DataDescriptorFailed == 11020);
static_assert(ZipMessages::CompressedDataReadFailed == 11021);
static_assert(ZipMessages::FileCommentReadFailed == 11022);
static_assert(ZipMessages::ArchiveCommentWriteFailed == 11023);
static_assert(ZipMessages::SpanFailed == 11024);
static_assert(ZipMessages::UnattendedSpanning == 11025);
static_assert(ZipMessages::LocalHeaderNotFound == 11026);
static_assert(ZipMessages::TemporaryCreateFailed == 11027);
static_assert(ZipMessages::LocalHeaderWriteFailed == 11028);
static_assert(ZipMessages::CentralHeaderWriteFailed == 11029);
static_assert(ZipMessages::EndOfCentralDirWriteFailed == 11030);
static_assert(ZipMessages::SpanMarkReadFailed == 11031);
static_assert(ZipMessages::DiskFull == 11032);
static_assert(ZipMessages::InsertLastDisk == 11033);
static_assert(ZipMessages::InsertVolume == 11034);
static_assert(ZipMessages::InDrive == 11035);
static_assert(ZipMessages::NotZipFormat == 11036);
static_assert(ZipMessages::FirstDiskInsertLast == 11037);
static_assert(ZipMessages::NthDiskInsertLast == 11038);
static_assert(ZipMessages::FileExistsOverwrite == 11039);
static_assert(ZipMessages::DiskOverwriteWarning == 11040);
static_assert(ZipMessages::SfxCannotSpan == 11041);
static_assert(ZipMessages::CentralNameCopyFailed == 11042);
static_assert(ZipMessages::EndOfCentralDirSkipFailed == 11043);
static_assert(ZipMessages::ArchiveCommentCopyFailed == 11044);
static_assert(ZipMessages::FirstFileChooseLast == 11045);

// Each private slot is a Qt Test function run in declaration order. A slot ending in _data only
// adds columns and rows, which its partner reads with QFETCH once per row.
class TestArchiver : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void passwordReqCount_data();
    void passwordReqCount();
    void dllDirectory_data();
    void dllDirectory();
    void versionInfoAndListsAreCopies();
    void messageTable_data();
    void messageTable();
    void reportMessage_data();
    void reportMessage();
    void exceptions_data();
    void exceptions();
    void hiddenExceptionIsStoredButNotShown();
    void storedNames_data();
    void storedNames();
    void pathHelpers();
    void zipFileNameWithoutFile();
};

// A component built without a host, checked before any setter runs.
void TestArchiver::defaults()
{
    TZipArchiver za;
    QCOMPARE(za.SFXOptions(), SFXOpts{SFXCheckSize});
    QCOMPARE(za.SFXPath(), QStringLiteral("SfxStub.bin"));
    QCOMPARE(za.SFXCaption(), QStringLiteral("Self-extracting Archive"));
    QCOMPARE(za.SFXOverWriteMode(), OvrConfirm);
    QCOMPARE(za.AddCompLevel(), 9);
    QCOMPARE(za.CodePage(), cpAuto);
    QCOMPARE(za.HowToDelete(), htdAllowUndo);
    QCOMPARE(za.PasswordReqCount(), 1u);
    QVERIFY(!za.AddStoreSuffixes().contains(assEXE));
    // 0x7FF is 2^11 - 1, the eleven lowest bits set, so the default set holds exactly eleven
    // suffixes and assEXE is not one of them.
    QCOMPARE(za.AddStoreSuffixes().bits(), 0x7FFu); // every suffix from GIF to LHA
    // With no archive name assigned, nothing is read and the listing is empty.
    QCOMPARE(za.Count(), 0);
}

// The setter caps the value at 15 and lets anything at or below it through unchanged: 40 becomes
// 15, while 15, 3 and 0 are kept, so zero is not raised to a minimum.
void TestArchiver::passwordReqCount_data()
{
    QTest::addColumn<quint32>("assigned");
    QTest::addColumn<quint32>("stored");
    QTest::newRow("capped at 15") << 40u << 15u;
    QTest::newRow("small value kept") << 3u << 3u;
    QTest::newRow("limit itself") << 15u << 15u;
    QTest::newRow("zero") << 0u << 0u;
}

void TestArchiver::passwordReqCount()
{
    QFETCH(quint32, assigned);
    QFETCH(quint32, stored);
    TZipArchiver za;
    za.setPasswordReqCount(assigned);
    QCOMPARE(za.PasswordReqCount(), stored);
}

// The setter drops exactly one trailing separator, either "/" or "\\". "/opt/mantole//" becomes
// "/opt/mantole/", and a path without one is stored as given.
void TestArchiver::dllDirectory_data()
{
    QTest::addColumn<QString>("assigned");
    QTest::addColumn<QString>("stored");
    QTest::newRow("one trailing separator dropped") << "/opt/mantole/" << "/opt/mantole";
    QTest::newRow("two trailing separators keep one") << "/opt/mantole//" << "/opt/mantole/";
    QTest::newRow("windows separator") << "C:\\libs\\" << "C:\\libs";
    QTest::newRow("no separator") << "/opt/mantole" << "/opt/mantole";
}

void TestArchiver::dllDirectory()
{
    QFETCH(QString, assigned);
    QFETCH(QString, stored);
    TZipArchiver za;
    za.setDLLDirectory(assigned);
    QCOMPARE(za.DLLDirectory(), stored);
    // Assigning the value it holds changes nothing, even when it ends in "/".
    za.setDLLDirectory(za.DLLDirectory());
    QCOMPARE(za.DLLDirectory(), stored);
}

// VersionInfo is a fixed string. The list check shows the setters keep their own copies of the
// patterns.
void TestArchiver::versionInfoAndListsAreCopies()
{
    TZipArchiver za;
    QCOMPARE(za.VersionInfo(), QStringLiteral("2.00"));

    QStringList patterns{QStringLiteral("*.txt")};
    za.setFSpecArgs(patterns);
    za.setFSpecArgsExcl(patterns);
    // The append comes after both setters, so if either getter returned two patterns, the
    // component would be sharing the caller's list instead of holding its own.
    patterns.append(QStringLiteral("*.doc"));
    QCOMPARE(za.FSpecArgs(), QStringList{QStringLiteral("*.txt")});
    QCOMPARE(za.FSpecArgsExcl(), QStringList{QStringLiteral("*.txt")});
}

// The table holds French texts as written, with embedded line feeds and printf-style specifiers
// such as "%.1d" and "%s" left unformatted.
void TestArchiver::messageTable_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << 10101 << QStringLiteral("Erreur fatale dans ZipLib.DLL: exception d'arrêt");
    QTest::newRow("two lines") << 10104 << QStringLiteral("Erreur - mots de passe différents\nMot de passe ignoré");
    QTest::newRow("format") << 11034 << QStringLiteral("Insérer le volume n°%.1d sur %.1d");
    QTest::newRow("starts with line feed") << 11035 << QStringLiteral("\ndans le lecteur: %s");
    QTest::newRow("last") << 11045
                          << QStringLiteral("Ceci est le premier fichier d'une sauvegarde,\nsélectionner le dernier fichier");
}

void TestArchiver::messageTable()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    // Every id in these rows has a text, so the default passed to ZipLoadStr never appears in the
    // result.
    QCOMPARE(TZipArchiver::ZipLoadStr(id, QStringLiteral("default")), text);
}

void TestArchiver::reportMessage_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("attended") << false;
    QTest::newRow("unattended") << true;
}

// Each row runs the same calls. The only difference is whether the host is asked to show the
// message.
void TestArchiver::reportMessage()
{
    QFETCH(bool, unattended);
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setUnattended(unattended);
    QStringList events;
    // The handler's code argument is always 0 here, even though ErrCode holds the message id by
    // the time the event fires.
    za.setOnMessage([&](TZipArchiver *sender, int code, const QString &text) {
        QCOMPARE(sender, &za);
        QCOMPARE(code, 0);
        events.append(text);
    });

    // An id without a text: the fallback names the id.
    constexpr int kNoText = 10399;
    // Checks that the table really lacks 10399. ReportMessage then builds the fallback text and
    // appends the extra string directly after the id, leading space included.
    QVERIFY(!ZipMessages::text(kNoText));
    za.ReportMessage(kNoText, QStringLiteral(" (extra)"));
    const QString expected = QStringLiteral("The message table is probably not linked to the executable\n"
                                            "Missing String ID is: 10399 (extra)");
    QCOMPARE(za.ErrCode(), kNoText);
    QCOMPARE(za.Message(), expected);
    QCOMPARE(events, QStringList{expected});
    // OnMessage fires in both rows; only the attended row shows a message box through the host.
    QCOMPARE(host.shown, unattended ? QStringList{} : QStringList{expected});

    // An empty extra string leaves the table text as it is, and ErrCode moves from 10399 to the
    // new id.
    za.ReportMessage(ZipMessages::InputMissing, QString());
    QCOMPARE(za.Message(), QStringLiteral("Le fichier spécifié en entrée n'existe pas"));
    QCOMPARE(za.ErrCode(), int(ZipMessages::InputMissing));
}

// The second and third kinds fill the text's specifier. The number 3 becomes "3ème" in 11038, and
// "/media/x/" fills the "%s" of 11003.
void TestArchiver::exceptions_data()
{
    QTest::addColumn<int>("kind"); // 0 by id, 1 with number, 2 with text
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("message");
    QTest::newRow("by id") << 0 << 11036 << QStringLiteral("L'archive sélectionnée n'a pas un format ZIP correct");
    QTest::newRow("with number") << 1 << 11038
                                 << QStringLiteral("Ceci est le 3ème disque d'une sauvegarde,\ninsérer le dernier disque");
    QTest::newRow("with text") << 2 << 11003 << QStringLiteral("Lecteur non valide: /media/x/");
    // With no table text, the fallback names the id and drops the number 3 entirely.
    QTest::newRow("missing id ignores the argument")
        << 1 << 10503
        << QStringLiteral("The message table is probably not linked to the executable\nMissing String ID is: 10503");
}

void TestArchiver::exceptions()
{
    QFETCH(int, kind);
    QFETCH(int, id);
    QFETCH(QString, message);
    // All three factories yield an exception whose display() is true here; CreateById gets that
    // from its second argument.
    const EZipArchiver e = kind == 0 ? EZipArchiver::CreateById(id, true)
        : kind == 1                  ? EZipArchiver::CreateWithNumber(id, 3)
                                     : EZipArchiver::CreateWithText(id, QStringLiteral("/media/x/"));
    QCOMPARE(e.id(), id);
    QCOMPARE(e.message(), message);
    QVERIFY(e.display());

    ScriptedHost host;
    TZipArchiver za(&host);
    // ReportException copies the exception's id and message onto the component and, because
    // display() is true, shows the message once through the host.
    za.ReportException(e);
    QCOMPARE(za.ErrCode(), id);
    QCOMPARE(za.Message(), message);
    QCOMPARE(host.shown, QStringList{message});
}

void TestArchiver::hiddenExceptionIsStoredButNotShown()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    int fired = 0;
    za.setOnMessage([&](TZipArchiver *, int, const QString &) { ++fired; });
    // Passing false to CreateById suppresses only the message box. The id, the message and the
    // OnMessage event still go through, as the three checks below show.
    za.ReportException(EZipArchiver::CreateById(ZipMessages::Cancelled, false));
    QVERIFY(host.shown.isEmpty());
    QCOMPARE(za.ErrCode(), int(ZipMessages::Cancelled));
    QCOMPARE(za.Message(), QStringLiteral("Opération annulée par l'utilisateur"));
    QCOMPARE(fired, 1);
}

// The host values named by the rows are 0 for MS-DOS, 3 for Unix, 6 for OS/2 HPFS and 11 for NTFS.
// Rows that leave a name alone feed UTF-8 in and expect the same bytes out.
void TestArchiver::storedNames_data()
{
    using zipformat::OemNames;
    QTest::addColumn<int>("which"); // the CodePage setting: cpOEM Always, cpAuto ByHost, cpNone NotMsDos
    QTest::addColumn<int>("host");
    QTest::addColumn<int>("madeBy");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray oem("caf\x82\\r\x82sum\x82", 11);      // café\résumé in code page 437
    const QByteArray utf8 = QStringLiteral("café\\résumé").toUtf8();
    // Always converts whatever the host is: a Unix name is still decoded from the OEM code page.
    QTest::newRow("cpOEM converts any host") << int(OemNames::Always) << 3 << 20 << oem << utf8;
    QTest::newRow("cpAuto converts MS-DOS") << int(OemNames::ByHost) << 0 << 20 << oem << utf8;
    QTest::newRow("cpAuto leaves Unix") << int(OemNames::ByHost) << 3 << 20 << utf8 << utf8;
    QTest::newRow("cpNone converts OS/2 HPFS") << int(OemNames::NotMsDos) << 6 << 20 << oem << utf8;
    QTest::newRow("cpNone leaves MS-DOS") << int(OemNames::NotMsDos) << 0 << 20 << utf8 << utf8;
    // Under NotMsDos the host alone does not decide. Host 11 is converted at made-by 50 but left
    // alone at 20.
    QTest::newRow("cpNone converts NTFS 5.0") << int(OemNames::NotMsDos) << 11 << 50 << oem << utf8;
    QTest::newRow("cpNone leaves NTFS 2.0") << int(OemNames::NotMsDos) << 11 << 20 << utf8 << utf8;
    QTest::newRow("box drawing")
        << int(OemNames::Always) << 0 << 20 << QByteArray("\xC9\xCD\xBB") << QStringLiteral("╔═╗").toUtf8();
    // Plain ASCII maps to itself, so a name that is already ASCII comes out byte for byte.
    QTest::newRow("ASCII untouched") << int(OemNames::Always) << 0 << 20 << QByteArray("dir/a.txt")
                                     << QByteArray("dir/a.txt");
}

void TestArchiver::storedNames()
{
    // The one rule every reader decodes stored names by.
    QFETCH(int, which);
    QFETCH(int, host);
    QFETCH(int, madeBy);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    // The test round-trips through std::string because storedTextToUtf8 works on it. Host and
    // made-by values all fit in uint8_t, so the casts lose nothing.
    QCOMPARE(QByteArray::fromStdString(zipformat::storedTextToUtf8(input.toStdString(), 0, static_cast<uint8_t>(host),
                                                                   static_cast<uint8_t>(madeBy),
                                                                   static_cast<zipformat::OemNames>(which))),
             expected);
}

void TestArchiver::pathHelpers()
{
    // Every "/" is swapped for "\\", not only the first one.
    QCOMPARE(TZipArchiver::SlashToBackslash(QStringLiteral("a/b/c.txt")), QStringLiteral("a\\b\\c.txt"));
    // withSeparator appends "/" only when the path does not already end in one, so calling it
    // twice gives the same result.
    QCOMPARE(FilePaths::withSeparator(QStringLiteral("/tmp")), QStringLiteral("/tmp/"));
    QCOMPARE(FilePaths::withSeparator(QStringLiteral("/tmp/")), QStringLiteral("/tmp/"));
    QTemporaryDir dir;
    QVERIFY(TZipArchiver::IsExistingFolder(dir.path()));
    // An empty path counts as no folder, the same as a path that does not exist.
    QVERIFY(!TZipArchiver::IsExistingFolder(QString()));
    QVERIFY(!TZipArchiver::IsExistingFolder(dir.filePath(QStringLiteral("missing"))));
    // Arguments are consumed in order. "%.1d" prints 7 as "7", "%.3d" pads it to "007", "%s" takes
    // the string and "%%" becomes a single "%".
    QCOMPARE(ZipMessages::format(QStringLiteral("%.1d of %.3d, %s, 100%%"), {7, 7, QStringLiteral("x")}),
             QStringLiteral("7 of 007, x, 100%"));
}

void TestArchiver::zipFileNameWithoutFile()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    int updates = 0;
    za.setOnDirUpdate([&](TZipArchiver *) { ++updates; });
    // A name whose folder does not exist is not an error. The listing is empty, OnDirUpdate fires
    // once, nothing is shown and the name is kept as given.
    za.setZipFileName(QStringLiteral("/nonexistent/folder/archive.zip"));
    QCOMPARE(za.Count(), 0);
    QCOMPARE(updates, 1);
    QVERIFY(host.shown.isEmpty());
    QCOMPARE(za.ZipFileName(), QStringLiteral("/nonexistent/folder/archive.zip"));
    // Clearing the name also counts as a change: the listing stays empty and OnDirUpdate fires a
    // second time.
    za.setZipFileName(QString());
    QCOMPARE(za.Count(), 0);
    QCOMPARE(updates, 2);
}

QTEST_GUILESS_MAIN(TestArchiver)
#include "tst_archiver.moc"
