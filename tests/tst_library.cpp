// The compression library interface: loading, the request blocks byte by
// byte, and the callback protocol against a scripted stand-in library.

#include "FakeLibrary.h"
#include "LibraryProtocol.h"
#include "LibraryRequest.h"
#include "ScriptedHost.h"
#include "SystemBytes.h"
#include "ZipArchiver.h"

#include <QLibrary>
#include <QDir>
#include <QTest>

#include <cstring>

using namespace zipformat::library;

namespace {

// The records are a wire format: each name the engine and the libraries use
// must stay at the byte offset and width of the 32-bit layout.
constexpr bool isAt(Field field, uint32_t offset, uint32_t width = 4)
{
    // Both the offset and the width must match, so a field that is widened or narrowed fails just
    // like one that is moved. The default width of 4 is a full 32-bit word; only the two-byte
    // flags pass 2.
    return field.offset == offset && field.width == width;
}

// The five header words at 0, 4, 8, 12 and 16 open every request. The zip request's own fields
// start right after them, at 20, with the password.
static_assert(isAt(RequestHeader::OwnerWindow, 0));
static_assert(isAt(RequestHeader::Caller, 4));
static_assert(isAt(RequestHeader::Version, 8));
static_assert(isAt(RequestHeader::CallbackAt, 12));
static_assert(isAt(RequestHeader::Trace, 16));

// Versions from kCurrentFrom on get the compact 216-byte block, and earlier ones the old layout.
// Its size follows from the old pattern table: OldPatterns at 132 plus kOldSpecSlots 4097 words of
// 4 bytes gives 132 + 16388 = 16520. zipRequest_data checks both sides with versions 151 and 150.
static_assert(ZipRequest::kSize == 216 && ZipRequest::kOldSize == 16520 && ZipRequest::kCurrentFrom == 151);
static_assert(isAt(ZipRequest::Password, 20));
static_assert(isAt(ZipRequest::StoreSuffixes, 24));
static_assert(isAt(ZipRequest::Encrypt, 28));
static_assert(isAt(ZipRequest::HiddenFiles, 32));
static_assert(isAt(ZipRequest::NoFolderEntries, 44));
static_assert(isAt(ZipRequest::Verbose, 52));
static_assert(isAt(ZipRequest::AlwaysTrue, 56));
static_assert(isAt(ZipRequest::Level, 60));
static_assert(isAt(ZipRequest::WithoutFolderNames, 72));
// Recurse is a two-byte field, so a true flag reads 0xFFFF there, not 0xFFFFFFFF.
static_assert(isAt(ZipRequest::Recurse, 76, 2));
static_assert(isAt(ZipRequest::Add, 80));
static_assert(isAt(ZipRequest::ForceDos, 84));
static_assert(isAt(ZipRequest::Move, 88));
static_assert(isAt(ZipRequest::Delete, 92));
static_assert(isAt(ZipRequest::Update, 96));
static_assert(isAt(ZipRequest::Freshen, 100));
static_assert(isAt(ZipRequest::ZipTime, 108));
static_assert(isAt(ZipRequest::PatternCount, 120));
static_assert(isAt(ZipRequest::Archive, 124));
static_assert(isAt(ZipRequest::TempDir, 128));
static_assert(isAt(ZipRequest::Comment, 132));
// ArchiveOnly and ResetArchive share the word at 136 as its two halves, which is why at() masks
// two-byte fields.
static_assert(isAt(ZipRequest::ArchiveOnly, 136, 2));
static_assert(isAt(ZipRequest::ResetArchive, 138, 2));
// The word at 140 holds the offset of a slot table, not a text. Each slot is 104 bytes long, and
// its first word is the offset of the pattern text, so slot i starts at table + i * 104.
static_assert(isAt(ZipRequest::PatternSlots, 140) && ZipRequest::kPatternSlotSize == 104);
static_assert(isAt(ZipRequest::ExclusionCount, 148));
// Exclusions holds the offset of an array of 4-byte text offsets, ExclusionCount long. The space
// from 152 up to the mark takes no other field.
static_assert(isAt(ZipRequest::Exclusions, 152));
// The mark is the last word of the 216-byte block: 212 + 4 = 216.
static_assert(isAt(ZipRequest::Mark, 212));
// In the old layout the mark and the pattern table sit at 128 and 132, where the compact layout
// keeps TempDir and Comment. Which reading applies depends only on the version.
static_assert(isAt(ZipRequest::OldMark, 128));
static_assert(isAt(ZipRequest::OldPatterns, 132));

// The same scheme holds for unzip: OldPatterns at 76 plus 16388 bytes of slots gives 16464, and
// the mark at 144 ends the 148-byte block.
static_assert(UnzipRequest::kSize == 148 && UnzipRequest::kOldSize == 16464 && UnzipRequest::kCurrentFrom == 152);
static_assert(isAt(UnzipRequest::Password, 24));
static_assert(isAt(UnzipRequest::Test, 28));
static_assert(isAt(UnzipRequest::AlwaysTrue, 40));
static_assert(isAt(UnzipRequest::Verbose, 44));
static_assert(isAt(UnzipRequest::Update, 48));
static_assert(isAt(UnzipRequest::Freshen, 52));
static_assert(isAt(UnzipRequest::DirNames, 56));
static_assert(isAt(UnzipRequest::Overwrite, 60));
static_assert(isAt(UnzipRequest::PatternCount, 64));
static_assert(isAt(UnzipRequest::Archive, 68));
// Unzip pattern slots are 72 bytes each, so the table stride differs from the zip request's 104.
static_assert(isAt(UnzipRequest::PatternSlots, 72) && UnzipRequest::kPatternSlotSize == 72);
// PasswordTries is filled only from version 160 on; the 152 row of unzipRequest_data expects 0
// here.
static_assert(isAt(UnzipRequest::PasswordTries, 104));
static_assert(isAt(UnzipRequest::BaseFolder, 108));
static_assert(isAt(UnzipRequest::Mark, 144));
static_assert(isAt(UnzipRequest::OldMark, 72));
static_assert(isAt(UnzipRequest::OldPatterns, 76));
// Every Mark and OldMark field must hold kMarkValue 7, and the tests check it at the end of each
// layout. kOldSpecSlots sets the size of both old tables.
static_assert(kMarkValue == 7 && kOldSpecSlots == 4097 && kInterfaceVersion == 160);

// The callback text starts at 28 and runs for 512 bytes, so the record reaches byte 540.
static_assert(isAt(CallbackRecord::Caller, 4));
static_assert(isAt(CallbackRecord::ActionCode, 16));
static_assert(isAt(CallbackRecord::Code, 20));
static_assert(isAt(CallbackRecord::Value, 24));
static_assert(CallbackRecord::kTextOffset == 28 && CallbackRecord::kTextSize == 512);
// kNameChanged shares the value 8 with PasswordRequest because it is an answer written back into
// the action field, as callbackActions checks on the SetNewName step.
static_assert(int(Action::KeepAlive) == 0 && int(Action::NewFile) == 1 && int(Action::Progress) == 2
              && int(Action::EndOfBatch) == 3 && int(Action::Message) == 4 && int(Action::TotalFiles) == 5
              && int(Action::TotalSize) == 6 && int(Action::SetNewName) == 7 && int(Action::PasswordRequest) == 8
              && int(Action::CrcError) == 9 && int(Action::Overwrite) == 10 && int(Action::Skipped) == 11
              && int(kNameChanged) == 8);
// Several answer codes share the value 1 because each belongs to a different action. The CRC
// answers 0, 1 and 2 tell apart discard, extract and no handler.
static_assert(kPasswordForAdd == 1 && kPasswordGiven == 1 && kOverwriteIsOlder == 1 && kCrcExtract == 1
              && kCrcDiscard == 0 && kCrcNotHandled == 2);
// Skip reasons keep the library's numbering, gaps included; the values in between are not named
// here.
static_assert(SkipOnFreshen == 0 && SkipNoOverwrite == 1 && SkipBadPassword == 3 && SkipError == 8
              && SkipUnsafeName == 9);

// What one field of a request must hold; -1 for a true flag.
struct Expected {
    // The field whose bytes are compared; the width decides how a true flag is expanded.
    Field field;
    // A value of -1 stands for all bits set across the field's width: 0xFFFF for two bytes,
    // 0xFFFFFFFF for four.
    qint64 value;
};

// Reads four bytes through memcpy, so an unaligned offset is fine. Bytes come in host order, and
// offset + 4 must stay inside the block.
quint32 at(const QByteArray &block, uint32_t offset)
{
    quint32 v = 0;
    std::memcpy(&v, block.constData() + offset, 4);
    return v;
}

// A field's raw bytes, read here rather than through the protocol's reader.
quint32 at(const QByteArray &block, Field field)
{
    // A two-byte field is read as a whole word and cut to its low 16 bits. On a little-endian host
    // this drops the neighbouring half, such as ResetArchive beside ArchiveOnly.
    return field.width == 2 ? at(block, field.offset) & 0xFFFFu : at(block, field.offset);
}

FakeStep step(Action action, int code, int value, const char *text = "")
{
    // The empty braces zero the whole text buffer before strncpy writes into it.
    FakeStep s{int32_t(action), code, value, {}};
    std::strncpy(s.text, text, sizeof s.text - 1);
    return s;
}

} // namespace

// Registers the list with Qt's meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Expected>)

class TestLibrary : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function; it unloads both libraries so the next test
    // starts with neither loaded.
    void cleanup();
    void zipRequest_data();
    void zipRequest();
    void zipRequestTexts();
    void requestTextsKeepSystemBytes_data();
    void requestTextsKeepSystemBytes();
    void unzipRequest_data();
    void unzipRequest();
    void loadingReportsWhatIsMissing();
    void callbackActions();
    void passwordAnswers_data();
    void passwordAnswers();
    void cancelStopsTheLibrary();
    void addPasswordNeedsTwoEqualEntries();

private:
    // Runs the stand-in library with a script; returns its answers.
    QList<FakeStep> runScript(TZipArchiver &za, const QList<FakeStep> &script);
};

void TestLibrary::cleanup()
{
    TZipArchiver za;
    za.UnloadZipLibrary();
    za.UnloadUnzipLibrary();
}

void TestLibrary::zipRequest_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("options");
    QTest::addColumn<QList<Expected>>("fields");
    // Both AddFreshen and AddUpdate are set here. The 160 row expects Update true and Freshen 0,
    // so update wins when both are given.
    const quint32 some = AddOpts{AddDirNames, AddRecurseDirs, AddEncrypt, AddFreshen, AddUpdate, AddArchiveOnly}.bits();
    // ArchiveOnly is expected as 1, not as a true flag, even though it is two bytes wide. Trace is
    // true from setTrace, and Level is 6 from setAddCompLevel. The counts are two patterns and one
    // exclusion.
    QTest::newRow("160") << 160 << 216 << some
                         << QList<Expected>{{ZipRequest::Version, 160}, {ZipRequest::Trace, -1},
                                            {ZipRequest::Encrypt, -1}, {ZipRequest::HiddenFiles, 0},
                                            {ZipRequest::NoFolderEntries, -1}, {ZipRequest::Verbose, -1},
                                            {ZipRequest::AlwaysTrue, -1}, {ZipRequest::Level, 6},
                                            {ZipRequest::WithoutFolderNames, 0}, {ZipRequest::Recurse, -1},
                                            {ZipRequest::Add, -1}, {ZipRequest::Move, 0},
                                            {ZipRequest::Delete, 0}, {ZipRequest::Update, -1},
                                            {ZipRequest::Freshen, 0}, {ZipRequest::PatternCount, 2},
                                            {ZipRequest::ArchiveOnly, 1}, {ZipRequest::ResetArchive, 0},
                                            {ZipRequest::ExclusionCount, 1}, {ZipRequest::Mark, 7}};
    // Version 151 already uses the 216-byte block, but the fields that start with 160 must stay
    // zero.
    QTest::newRow("151: no fields of 160")
        << 151 << 216 << some
        << QList<Expected>{{ZipRequest::Comment, 0}, {ZipRequest::ArchiveOnly, 0}, {ZipRequest::ExclusionCount, 0},
                           {ZipRequest::Exclusions, 0}, {ZipRequest::Mark, 7}};
    // Only AddFreshen is set, so Freshen reads true and Update 0 in the old layout.
    QTest::newRow("150: the old layout")
        << 150 << 16520 << quint32(AddOpts{AddFreshen}.bits())
        << QList<Expected>{{ZipRequest::Update, 0}, {ZipRequest::Freshen, -1}, {ZipRequest::PatternCount, 2},
                           {ZipRequest::OldMark, 7}};
}

void TestLibrary::zipRequest()
{
    QFETCH(int, version);
    QFETCH(int, size);
    QFETCH(quint32, options);
    QFETCH(QList<Expected>, fields);
    TZipArchiver za;
    za.setTrace(true);
    za.setAddCompLevel(6);
    za.setAddOptions(AddOpts::fromBits(options));
    za.setFSpecArgs({QStringLiteral("a.txt"), QStringLiteral("docs/*.doc")});
    za.setFSpecArgsExcl({QStringLiteral("*.bak")});
    const std::optional<LibraryRequest> r = za.buildZipRequest(version, QStringLiteral("/tmp/x.zip"));
    QVERIFY(r);
    QCOMPARE(r->fixedSize(), size);
    for (const Expected &e : fields) {
        // Expands -1 into the all-ones value of the field's width before comparing.
        const quint32 expected = e.value < 0 ? (e.field.width == 2 ? 0xFFFFu : 0xFFFFFFFFu) : quint32(e.value);
        QVERIFY2(at(r->bytes(), e.field) == expected,
                 qPrintable(QStringLiteral("offset %1: %2").arg(e.field.offset).arg(at(r->bytes(), e.field))));
    }
    const char *block = r->bytes().constData();
    // Text fields hold an offset into the block itself; textAt reads the text found at that
    // offset.
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::Archive)), QByteArray("/tmp/x.zip"));
    // From 151 on there is a double lookup: the slot table offset, then each slot's first word,
    // with the second slot 104 bytes further on.
    if (version >= 151) {
        const quint32 slotTable = at(r->bytes(), ZipRequest::PatternSlots);
        QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), slotTable)), QByteArray("a.txt"));
        QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), slotTable + ZipRequest::kPatternSlotSize)),
                 QByteArray("docs/*.doc"));
    } else {
        // The old table at 132 is a plain array of text offsets, so the second pattern's offset
        // sits in the next word, at 136.
        QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::OldPatterns)), QByteArray("a.txt"));
        QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::OldPatterns.offset + 4)),
                 QByteArray("docs/*.doc"));
    }
}

void TestLibrary::zipRequestTexts()
{
    TZipArchiver za;
    // A 90-character password must come through whole, with no length limit applied.
    za.setPassword(QString(90, 'p'));
    za.setTempDir(QStringLiteral("/var/tmp"));
    za.setAddOptions(AddOpts{AddSeparateDirs});
    za.setFSpecArgsExcl({QStringLiteral("*.bak"), QStringLiteral("*.tmp")});
    const std::optional<LibraryRequest> r = za.buildZipRequest(160, QStringLiteral("a.zip"));
    QVERIFY(r);
    const char *block = r->bytes().constData();
    // With AddSeparateDirs the flag is 0; in the 160 row of zipRequest, without it, the flag is
    // true.
    QCOMPARE(at(r->bytes(), ZipRequest::NoFolderEntries), 0u); // separate folder entries
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::Password)), QByteArray(90, 'p')); // never cut
    // With no suffix set given, the request carries this default list, one colon between entries.
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::StoreSuffixes)),
             QByteArray(".gif:.png:.z:.zip:.zoo:.arc:.lzh:.arj:.taz:.tgz:.lha"));
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::TempDir)), QByteArray("/var/tmp"));
    // With no file patterns, the slot field is 0 and no table is built at all.
    QCOMPARE(at(r->bytes(), ZipRequest::PatternSlots), 0u); // no file patterns
    const quint32 exclusions = at(r->bytes(), ZipRequest::Exclusions);
    // The second exclusion's offset is the next word of the exclusion array.
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), exclusions + 4)), QByteArray("*.tmp"));
    QVERIFY(LibraryRequest::pointerAt(block, at(r->bytes(), ZipRequest::CallbackAt)) != nullptr);

    // An empty suffix set writes offset 0 rather than an empty text.
    za.setAddStoreSuffixes(AddStoreSuffixSet());
    QCOMPARE(at(za.buildZipRequest(160, QStringLiteral("a.zip"))->bytes(), ZipRequest::StoreSuffixes), 0u);
}

void TestLibrary::requestTextsKeepSystemBytes_data()
{
    // A file name or a password from the command line, a file or the
    // environment reaches the libraries byte for byte, UTF-8 or not.
    QTest::addColumn<QByteArray>("bytes");
    // Some rows are valid UTF-8 and others are byte runs that are not, each named by its row; all
    // must survive unchanged.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9");
    QTest::newRow("beyond the first plane") << QByteArray("\xf0\x9f\x98\x80.txt");
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("\xed\xb2\x80");
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b");
    QTest::newRow("cut sequence, then text") << QByteArray("\xe2\x82x\xe2\x82\xac");
    // Builds one run of the 128 bytes from 0x80 to 0xFF.
    QTest::newRow("every high byte") << [] {
        QByteArray all;
        for (int b = 0x80; b <= 0xFF; ++b)
            all += static_cast<char>(b);
        return all;
    }();
}

void TestLibrary::requestTextsKeepSystemBytes()
{
    QFETCH(QByteArray, bytes);
    // Turning bytes into text and back must reproduce them exactly, whether or not they are valid
    // UTF-8.
    const QString text = SystemBytes::toText(bytes);
    QCOMPARE(SystemBytes::toBytes(text), bytes);
    // Decoding and re-encoding gives back the same bytes only for valid UTF-8. Only then must the
    // text match Qt's own decoding; other input may map freely.
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        QCOMPARE(text, QString::fromUtf8(bytes)); // valid UTF-8 reads as Qt reads it
    TZipArchiver za;
    za.setPassword(text);
    za.setFSpecArgs({text});
    // The archive name adds ASCII to the carried bytes and must come out as bytes + ".zip".
    const std::optional<LibraryRequest> r = za.buildZipRequest(160, text + QStringLiteral(".zip"));
    QVERIFY(r);
    const char *block = r->bytes().constData();
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::Password)), bytes);
    // Reads the slot table offset, then the first slot's text offset.
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), at(r->bytes(), ZipRequest::PatternSlots))), bytes);
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), ZipRequest::Archive)), bytes + ".zip");
}

void TestLibrary::unzipRequest_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<Expected>>("fields");
    // As for zipping, update wins over freshen when both are set. Verbose is 0 because tracing is
    // off, and PasswordTries is 3 from setPasswordReqCount.
    QTest::newRow("160") << 160 << 148
                         << QList<Expected>{{UnzipRequest::Version, 160}, {UnzipRequest::Test, -1},
                                            {UnzipRequest::AlwaysTrue, -1}, {UnzipRequest::Verbose, 0},
                                            {UnzipRequest::Update, -1}, {UnzipRequest::Freshen, 0},
                                            {UnzipRequest::DirNames, -1}, {UnzipRequest::Overwrite, 0},
                                            {UnzipRequest::PatternCount, 1}, {UnzipRequest::PasswordTries, 3},
                                            {UnzipRequest::Mark, 7}};
    // Version 152 uses the 148-byte block but leaves the try count 0.
    QTest::newRow("152: no request count")
        << 152 << 148 << QList<Expected>{{UnzipRequest::PasswordTries, 0}, {UnzipRequest::Mark, 7}};
    // Version 151 is still the old unzip layout.
    QTest::newRow("151: the old layout")
        << 151 << 16464 << QList<Expected>{{UnzipRequest::PatternCount, 1}, {UnzipRequest::OldMark, 7}};
}

void TestLibrary::unzipRequest()
{
    QFETCH(int, version);
    QFETCH(int, size);
    QFETCH(QList<Expected>, fields);
    TZipArchiver za;
    za.setExtrOptions(ExtrOpts{ExtrTest, ExtrUpdate, ExtrFreshen, ExtrDirNames});
    za.setPasswordReqCount(3);
    za.setExtrBaseDir(QDir::tempPath());
    za.setFSpecArgs({QStringLiteral("*.*")});
    const std::optional<LibraryRequest> r = za.buildUnzipRequest(version, QStringLiteral("in.zip"), "secret");
    QVERIFY(r);
    QCOMPARE(r->fixedSize(), size);
    for (const Expected &e : fields) {
        // No unzip field is two bytes wide, so -1 always means the full word.
        const quint32 expected = e.value < 0 ? 0xFFFFFFFFu : quint32(e.value);
        QVERIFY2(at(r->bytes(), e.field) == expected, qPrintable(QStringLiteral("offset %1").arg(e.field.offset)));
    }
    const char *block = r->bytes().constData();
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), UnzipRequest::Password)), QByteArray("secret"));
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), UnzipRequest::Archive)), QByteArray("in.zip"));
    // Our libraries' extraction folder, in a field the layout leaves free.
    if (version >= 160)
        QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), UnzipRequest::BaseFolder)), QDir::tempPath().toUtf8());
    else if (version >= 152)
        QCOMPARE(at(r->bytes(), UnzipRequest::BaseFolder), 0u);
    // From 152 the first pattern's offset is found through the slot table; before that, it sits
    // directly at 76.
    const quint32 pattern = version >= 152 ? at(r->bytes(), UnzipRequest::PatternSlots) : UnzipRequest::OldPatterns.offset;
    QCOMPARE(LibraryRequest::textAt(block, at(r->bytes(), pattern)), QByteArray("*.*"));
}

// The host records every message shown, so each load's report can be compared as text.
void TestLibrary::loadingReportsWhatIsMissing()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    za.setTrace(true);
    za.setDLLDirectory(QStringLiteral(MANTOLE_FAKE_LIB_DIR));
    QVERIFY(za.LoadZipLibrary());
    QCOMPARE(host.shown, QStringList{QStringLiteral("ZIPLIB chargée")});
    host.shown.clear();
    // Loading still succeeds when the exec entry is missing, but it adds a second message naming
    // the function.
    QVERIFY(za.LoadUnzipLibrary()); // loads, but lacks its exec entry
    QCOMPARE(host.shown, QStringList{QStringLiteral("UNZLIB chargée!")} << QStringLiteral("UnzLibExec : fonction introuvable dans UNZLIB.DLL!"));
    za.UnloadZipLibrary();
    za.UnloadUnzipLibrary();

    // A folder without the library: the program's folder, then the system
    // search, and a clear message when neither has it.
    host.shown.clear();
    // Without tracing, a successful load shows nothing, so only the failure message may appear.
    za.setTrace(false);
    za.setDLLDirectory(QStringLiteral("/nonexistent"));
    QVERIFY(!za.LoadZipLibrary());
    QCOMPARE(host.shown, QStringList{QStringLiteral("ZIPLIB.DLL : librairie introuvable!")});
    // A library that was not found reports version 0.
    QCOMPARE(za.ZipLibraryVersion(), 0);
    za.setDLLDirectory(QStringLiteral(MANTOLE_FAKE_LIB_DIR));
    // Once the folder has the library, the version reads 160 without LoadZipLibrary being called
    // again.
    QCOMPARE(za.ZipLibraryVersion(), 160);
}

QList<FakeStep> TestLibrary::runScript(TZipArchiver &za, const QList<FakeStep> &script)
{
    za.setDLLDirectory(QStringLiteral(MANTOLE_FAKE_LIB_DIR));
    if (!za.LoadZipLibrary())
        return {};
    QLibrary fake(QStringLiteral(MANTOLE_FAKE_LIB_DIR "/libziplib.so"));
    auto scriptEntry = reinterpret_cast<FakeScriptEntry>(fake.resolve("FakeScript"));
    auto answersEntry = reinterpret_cast<FakeAnswersEntry>(fake.resolve("FakeAnswers"));
    auto exec = reinterpret_cast<int32_t (*)(void *)>(fake.resolve("ZipLibExec"));
    if (!scriptEntry || !answersEntry || !exec)
        return {};
    scriptEntry(script.constData(), int(script.size()), 160);
    std::optional<LibraryRequest> request = za.buildZipRequest(160, QStringLiteral("a.zip"));
    // Calls the exec entry directly with the request block. The callback pointer inside the block
    // is what routes each step back to za.
    exec(request->bytes().data());
    int count = 0;
    const FakeStep *answers = answersEntry(&count);
    return QList<FakeStep>(answers, answers + count);
}

// Each scripted step gets one answer, eight in all, but only six events are raised. CrcError and
// the unknown action 99 produce none.
void TestLibrary::callbackActions()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    QStringList events;
    za.setOnProgress([&](TZipArchiver *, ProgressType type, const QString &name, int64_t size) {
        events << QStringLiteral("progress %1 %2 %3").arg(int(type)).arg(name).arg(size);
    });
    za.setOnMessage([&](TZipArchiver *, int code, const QString &text) {
        events << QStringLiteral("message %1 %2").arg(code).arg(text);
    });
    za.setOnSetNewName([&](TZipArchiver *, QString &name, bool &changed) {
        events << QStringLiteral("rename %1").arg(name);
        name = QStringLiteral("renamed.txt");
        changed = true;
    });
    const QList<FakeStep> answers =
        runScript(za, {step(Action::TotalFiles, 0, 2), step(Action::NewFile, 0, 1234, "dir/a.txt  "),
                       step(Action::Progress, 0, 600), step(Action::Message, 0x1203, 0, "trouble"),
                       step(Action::SetNewName, 0, 0, "old/name.txt "), step(Action::CrcError, 0x1111, 0x2222, "bad.txt"),
                       step(Action::EndOfBatch, 0, 0), step(Action{99}, 0, 0)});
    QCOMPARE(answers.size(), 8);
    // Totals come as progress type 3 with no name, and a new file as type 0. Trailing spaces are
    // trimmed and '/' becomes '\', so "dir/a.txt  " reads "dir\a.txt". 0x1203 is 4611, and the
    // rename sees its name untouched.
    QCOMPARE(events, (QStringList{QStringLiteral("progress 3  2"), QStringLiteral("progress 0 dir\\a.txt 1234"),
                                  QStringLiteral("progress 1  600"), QStringLiteral("message 4611 trouble"),
                                  QStringLiteral("rename old/name.txt "), QStringLiteral("progress 2  0")}));
    QCOMPARE(za.Message(), QStringLiteral("trouble"));
    // ErrCode keeps the low byte of 0x1203, which is 0x03; FullErrCode keeps all of it.
    QCOMPARE(za.ErrCode(), 0x03);
    QCOMPARE(za.FullErrCode(), 0x1203);
    QCOMPARE(QByteArray(answers[4].text), QByteArray("renamed.txt"));
    QCOMPARE(answers[4].action, int32_t(kNameChanged));
    QCOMPARE(answers[5].code, kCrcNotHandled); // no CRC event assigned
    // The host must process events at least once per callback: eight steps, at least eight rounds.
    QVERIFY(host.eventRounds >= 8);
}

void TestLibrary::passwordAnswers_data()
{
    // In row 0 the host's queue holds a cancel, so the event's answer has to win over the dialog.
    QTest::addColumn<int>("how"); // 0 event, 1 dialog typed, 2 dialog cancelled
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    // The event asks for 20 tries, but the answer carries 15.
    QTest::newRow("event asks 20 tries: 15") << 0 << 1 << 15 << QByteArray("from event");
    QTest::newRow("typed in the dialog") << 1 << 1 << 4 << QByteArray("typed");
    // On cancel, code and value are 0 and the text is left as the request sent it.
    QTest::newRow("dialog cancelled") << 2 << 0 << 0 << QByteArray("entry.txt");
}

void TestLibrary::passwordAnswers()
{
    QFETCH(int, how);
    QFETCH(int, code);
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    ScriptedHost host;
    TZipArchiver za(&host);
    if (how == 0) {
        za.setOnPasswordError([](TZipArchiver *, QString &password, const QString &, quint32 &repeat) {
            password = QStringLiteral("from event");
            repeat = 20;
        });
    }
    host.passwords = {how == 1 ? std::optional<QString>(QStringLiteral("typed")) : std::nullopt};
    // Code 0 marks a request that is not for adding, so one entry suffices instead of the two that
    // AskAddPassword needs.
    const QList<FakeStep> answers = runScript(za, {step(Action::PasswordRequest, 0, 4, "entry.txt")}); // not for an add
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0].code, code);
    QCOMPARE(answers[0].value, value);
    QCOMPARE(QByteArray(answers[0].text), text);
    // The given password goes only into the answer; the archiver keeps none.
    QCOMPARE(za.Password(), QString()); // only the library gets it
}

void TestLibrary::cancelStopsTheLibrary()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    // The handler asks to cancel on the first new file; only one answer then comes back from the
    // three steps.
    za.setOnProgress([](TZipArchiver *sender, ProgressType, const QString &, int64_t) { sender->setCancelRequested(true); });
    const QList<FakeStep> answers = runScript(za, {step(Action::NewFile, 0, 1, "a"), step(Action::NewFile, 0, 1, "b"), step(Action::NewFile, 0, 1, "c")});
    QCOMPARE(answers.size(), 1);
}

void TestLibrary::addPasswordNeedsTwoEqualEntries()
{
    ScriptedHost host;
    TZipArchiver za(&host);
    host.passwords = {QStringLiteral("one"), QStringLiteral("two")};
    // Two different entries give an empty password and set PasswordsDiffer.
    QCOMPARE(za.AskAddPassword(), QString());
    QCOMPARE(za.ErrCode(), int(ZipMessages::PasswordsDiffer));
    host.passwords = {QStringLiteral("same"), QStringLiteral("same")};
    QCOMPARE(za.AskAddPassword(), QStringLiteral("same"));
    // In unattended mode an extract password cannot be asked for, so the result is empty and
    // NoPasswordToExtract is set.
    za.setUnattended(true);
    QCOMPARE(za.AskExtractPassword(), QString());
    QCOMPARE(za.ErrCode(), int(ZipMessages::NoPasswordToExtract));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
