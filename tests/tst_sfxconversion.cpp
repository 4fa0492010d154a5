// SfxConversion, the conversion every front end runs: which files are there
// after it, in both directions, with the source kept or erased; and that a
// failure at any step leaves every file as it was and names the step.

#include "Fixtures.h"
#include "ScriptedHost.h"
#include "SfxConversion.h"
#include "ZipArchiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using Direction = SfxConversion::Direction;
using Outcome = SfxConversion::Outcome;
// Spoils one step of a conversion about to run.
using Spoiler = std::function<void(SfxConversion::Request &, TZipArchiver &)>;
// Registering these types lets the QTest data columns hold them and lets QFETCH read them back;
// the Spoiler column stores a whole std::function per row.
Q_DECLARE_METATYPE(Direction)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Spoiler)

namespace {

// Lists the file names of an archive's entries in the order the archiver reports them, so the
// tests can check that an output holds the same entries as plain.zip whatever its bytes are.
QStringList entryNames(const QString &archive)
{
    TZipArchiver za;
    za.setZipFileName(archive);
    QStringList names;
    for (const ZipDirEntry &e : za.Entries())
        names << e.FileName();
    return names;
}

// Fills in only the four fields every test needs; the hooks (check, stopRequested, beforeStep) and
// replaceOutput are left as the Request type sets them, and each test overrides the ones it
// exercises.
SfxConversion::Request requestFor(Direction direction, const QString &source, const QString &output, bool keepSource)
{
    SfxConversion::Request request;
    request.direction = direction;
    request.source = source;
    request.output = output;
    request.keepSource = keepSource;
    return request;
}

} // namespace

// Each test function, and each row of its data function, runs in a folder of its own that init
// makes, so the leftover and folder-listing checks see only that row's files.
class TestSfxConversion : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every row, and assigning the new QTemporaryDir destroys the previous
    // one, which removes that folder with its contents.
    void init();

    void filesAfterConversion_data();
    void filesAfterConversion();
    void failureLeavesEveryFile_data();
    void failureLeavesEveryFile();
    void waitsWhileAnotherRunHoldsTheSource_data();
    void waitsWhileAnotherRunHoldsTheSource();
    void sourceReplacedMeanwhileIsKept_data();
    void sourceReplacedMeanwhileIsKept();
    void workingCopiesNeverGoToTheTrash_data();
    void workingCopiesNeverGoToTheTrash();

private:
    // The source of a conversion in the test's folder: plain.zip as it is,
    // or made self-extracting.
    QString placeSource(Direction direction);
    QString outputFor(const QString &source) const;
    // Names in the folder that are a work folder or temporary of ours.
    QStringList leftovers() const;
    // Gives an archiver the deletion mode and SFX stub that every conversion in these tests uses,
    // including the one that builds the executable source.
    void prepare(TZipArchiver &za) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSfxConversion::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSfxConversion::prepare(TZipArchiver &za) const
{
    // A test that needs another deletion mode must set it after this call, as
    // workingCopiesNeverGoToTheTrash does.
    za.setHowToDelete(htdFinal);
    za.setSFXPath(Fixtures::path(QStringLiteral("stub64.bin")));
}

QString TestSfxConversion::placeSource(Direction direction)
{
    const QString zip = m_dir->filePath(QStringLiteral("photos.zip"));
    // qFatal rather than QVERIFY, because QVERIFY returns from the function and cannot be used in
    // one that returns a QString; a missing fixture stops the whole run.
    if (!QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip))
        qFatal("cannot copy plain.zip");
    if (direction == Direction::ZipToExe)
        return zip;
    TZipArchiver za;
    prepare(za);
    za.setZipFileName(zip);
    // The executable is made from photos.zip by the engine itself, so the ExeToZip rows start from
    // the engine's own output.
    if (za.WriteSFX() != SfxResult::Ok)
        qFatal("cannot make the executable");
    // The name the archiver holds after WriteSFX is taken as the executable's path; outputFor then
    // picks made.zip for it unless it still ends in .zip.
    return za.ZipFileName();
}

QString TestSfxConversion::outputFor(const QString &source) const
{
    // Example: photos.zip gives made.exe in the same folder, and the executable gives made.zip, so
    // every output stays where leftovers and the folder listings look.
    return m_dir->filePath(source.endsWith(QLatin1String(".zip")) ? QStringLiteral("made.exe")
                                                                  : QStringLiteral("made.zip"));
}

QStringList TestSfxConversion::leftovers() const
{
    // QDir::Hidden is needed because names starting with a dot are hidden on Unix, and AllEntries
    // catches work folders as well as files.
    return QDir(m_dir->path()).entryList({QStringLiteral(".mantole-*")}, QDir::AllEntries | QDir::Hidden);
}

void TestSfxConversion::filesAfterConversion_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<bool>("keepSource");
    QTest::addColumn<bool>("outputThere"); // a file of the user's has the output's name

    QTest::newRow("zip to exe, archive kept") << Direction::ZipToExe << true << false;
    QTest::newRow("zip to exe, archive erased") << Direction::ZipToExe << false << false;
    QTest::newRow("zip to exe over an older file") << Direction::ZipToExe << false << true;
    QTest::newRow("exe to zip, executable kept") << Direction::ExeToZip << true << false;
    QTest::newRow("exe to zip, executable erased") << Direction::ExeToZip << false << false;
    QTest::newRow("exe to zip over an older file") << Direction::ExeToZip << true << true;
}

void TestSfxConversion::filesAfterConversion()
{
    QFETCH(Direction, direction);
    QFETCH(bool, keepSource);
    QFETCH(bool, outputThere);
    const QString source = placeSource(direction);
    const QString output = outputFor(source);
    // Read before the run so that a kept source can be shown to be unchanged byte for byte.
    const QByteArray sourceBytes = Fixtures::readFile(source);
    if (outputThere)
        QVERIFY(Fixtures::write(output, "the user's older file"));

    ScriptedHost host;
    TZipArchiver za(&host);
    prepare(za);
    const SfxConversion::Request request = requestFor(direction, source, output, keepSource);
    const SfxConversion::Result result = SfxConversion(za).run(request);

    QCOMPARE(result.outcome, Outcome::Done);
    QVERIFY(result.succeeded());
    // A successful conversion must not have shown anything through the host.
    QCOMPARE(host.shown, QStringList());
    QCOMPARE(entryNames(output), entryNames(Fixtures::path(QStringLiteral("plain.zip"))));
    // Only the way back has a known result (plain.zip exactly); the executable is checked just for
    // the "MZ" signature that Windows executables start with.
    if (direction == Direction::ExeToZip) // the archive comes back byte for byte
        QCOMPARE(Fixtures::readFile(output), Fixtures::read(QStringLiteral("plain.zip")));
    else
        QVERIFY(Fixtures::readFile(output).startsWith("MZ"));
    // The source must survive exactly when the request asked to keep it, in both directions and
    // over an older output.
    QCOMPARE(QFileInfo::exists(source), keepSource);
    if (keepSource)
        QCOMPARE(Fixtures::readFile(source), sourceBytes);
    QCOMPARE(leftovers(), QStringList());
}

void TestSfxConversion::failureLeavesEveryFile_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<Spoiler>("spoil");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("engineResult");

    const Spoiler captionTooLong = [](SfxConversion::Request &, TZipArchiver &za) {
        za.setSFXCaption(QString(256, QLatin1Char('x'))); // a header text holds 255 bytes at most
    };
    // An ExeToZip source that is a plain ZIP: the engine's check fails, so CheckFailed is the
    // expected result.
    const Spoiler notSelfExtracting = [](SfxConversion::Request &request, TZipArchiver &) {
        QFile::remove(request.source);
        QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), request.source);
    };
    // "MZ" followed by 4096 zero bytes; both directions expect NotAnArchive with engineResult
    // still Ok, so the conversion rejects it on its own before any engine result is recorded.
    const Spoiler garbage = [](SfxConversion::Request &request, TZipArchiver &) {
        QFile::remove(request.source);
        Fixtures::write(request.source, QByteArray("MZ") + QByteArray(4096, '\0'));
    };
    const Spoiler sourceGone = [](SfxConversion::Request &request, TZipArchiver &) {
        QFile::remove(request.source);
    };
    // Puts the output under a "gone" subfolder that does not exist, so the work folder beside the
    // output cannot be made.
    const Spoiler noFolder = [](SfxConversion::Request &request, TZipArchiver &) {
        request.output = QFileInfo(request.output).path() + QStringLiteral("/gone/") + QFileInfo(request.output).fileName();
    };
    const Spoiler refused = [](SfxConversion::Request &request, TZipArchiver &) {
        request.check = [] { return QStringLiteral("not what it held"); };
    };
    // Stopped once the engine's output is complete, just before the rename.
    const Spoiler stopped = [](SfxConversion::Request &request, TZipArchiver &) {
        // Both hooks capture the same shared flag, so the copies stored in the request's
        // std::function fields stay linked: check accepts and sets it, and the next stopRequested
        // poll returns true.
        auto engineDone = std::make_shared<bool>(false);
        request.check = [engineDone] {
            *engineDone = true;
            return QString();
        };
        request.stopRequested = [engineDone] { return *engineDone; };
    };

    const int ok = SfxResult::Ok;
    QTest::newRow("zip to exe: the engine refuses")
        << Direction::ZipToExe << captionTooLong << Outcome::EngineFailed << int(SfxResult::CheckFailed);
    QTest::newRow("exe to zip: no self-extracting executable")
        << Direction::ExeToZip << notSelfExtracting << Outcome::EngineFailed << int(SfxResult::CheckFailed);
    QTest::newRow("zip to exe: no archive") << Direction::ZipToExe << garbage << Outcome::NotAnArchive << ok;
    QTest::newRow("exe to zip: no archive") << Direction::ExeToZip << garbage << Outcome::NotAnArchive << ok;
    QTest::newRow("zip to exe: source gone")
        << Direction::ZipToExe << sourceGone << Outcome::NoWorkingCopy << int(SfxResult::InputUnusable);
    QTest::newRow("exe to zip: output folder gone") << Direction::ExeToZip << noFolder << Outcome::NoWorkFolder << ok;
    QTest::newRow("zip to exe: the check refuses") << Direction::ZipToExe << refused << Outcome::Refused << ok;
    QTest::newRow("exe to zip: the check refuses") << Direction::ExeToZip << refused << Outcome::Refused << ok;
    // Another run's output took the name while this one worked.
    const Spoiler outputTaken = [](SfxConversion::Request &request, TZipArchiver &) { request.replaceOutput = false; };
    QTest::newRow("zip to exe: output taken meanwhile")
        << Direction::ZipToExe << outputTaken << Outcome::OutputExists << ok;
    QTest::newRow("exe to zip: output taken meanwhile")
        << Direction::ExeToZip << outputTaken << Outcome::OutputExists << ok;
    QTest::newRow("zip to exe: stopped") << Direction::ZipToExe << stopped << Outcome::Stopped << ok;
    QTest::newRow("exe to zip: stopped") << Direction::ExeToZip << stopped << Outcome::Stopped << ok;
}

// The source is not to be kept: it must survive all the same, and the file
// of the user's at the output's name too.
void TestSfxConversion::failureLeavesEveryFile()
{
    QFETCH(Direction, direction);
    QFETCH(Spoiler, spoil);
    QFETCH(Outcome, outcome);
    QFETCH(int, engineResult);
    const QString source = placeSource(direction);
    const QString output = outputFor(source);
    // Every failure row has a file of the user's at the output's name, which must come out
    // untouched.
    QVERIFY(Fixtures::write(output, "the user's older file"));

    ScriptedHost host;
    TZipArchiver za(&host);
    prepare(za);
    // keepSource is false so that a source erased in spite of the failure would be caught.
    SfxConversion::Request request = requestFor(direction, source, output, false);
    // The spoiler runs before the snapshot, so files it removes or rewrites (sourceGone, garbage)
    // already count as the starting state.
    spoil(request, za);
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray sourceBytes = Fixtures::readFile(source);
    const SfxConversion::Result result = SfxConversion(za).run(request);

    QCOMPARE(result.outcome, outcome);
    QVERIFY(!result.succeeded());
    QCOMPARE(result.engineResult, engineResult);
    if (outcome == Outcome::Refused)
        QCOMPARE(result.reason, QStringLiteral("not what it held"));
    // The same names before and after means no work folder, temporary or partial output was left
    // and nothing was erased.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(Fixtures::readFile(source), sourceBytes);
    QCOMPARE(Fixtures::readFile(output), QByteArray("the user's older file"));
}

void TestSfxConversion::waitsWhileAnotherRunHoldsTheSource_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::addColumn<bool>("otherRunEnds"); // or the user stops the wait
    QTest::newRow("zip to exe, the other run ends") << Direction::ZipToExe << true;
    QTest::newRow("exe to zip, the other run ends") << Direction::ExeToZip << true;
    QTest::newRow("zip to exe, stopped while waiting") << Direction::ZipToExe << false;
}

// An add or a delete holds the archive's lock from reading it to replacing
// it: the conversion must not read the archive before that run is done.
void TestSfxConversion::waitsWhileAnotherRunHoldsTheSource()
{
    QFETCH(Direction, direction);
    QFETCH(bool, otherRunEnds);
    const QString source = placeSource(direction);
    const QString output = outputFor(source);
    // An exclusive flock on the source stands for another run's lock; O_CLOEXEC keeps the
    // descriptor out of any child process.
    int held = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);

    ScriptedHost host;
    TZipArchiver za(&host);
    prepare(za);
    SfxConversion::Request request = requestFor(direction, source, output, false);
    bool engineStarted = false;
    bool startedWhileHeld = false;
    int asked = 0;
    request.beforeStep = [&] { engineStarted = true; };
    // Trace: the first two polls return false while the lock is held; on the third, a stop row
    // returns true, and otherwise the lock is released and held set to -1, after which every poll
    // returns false. startedWhileHeld records whether any poll found the engine already started
    // while the lock was still held.
    request.stopRequested = [&] {
        startedWhileHeld = startedWhileHeld || (held >= 0 && engineStarted);
        if (held < 0 || ++asked < 3)
            return false;
        if (!otherRunEnds)
            return true; // the user gives up waiting
        ::close(held);
        held = -1;
        return false;
    };
    const SfxConversion::Result result = SfxConversion(za).run(request);
    // Reached with the lock still held only in the stopped row.
    if (held >= 0)
        ::close(held);

    // At least three polls show the conversion went on asking for a stop while it waited.
    QVERIFY(asked >= 3);
    QVERIFY(!startedWhileHeld);
    QCOMPARE(result.outcome, otherRunEnds ? Outcome::Done : Outcome::Stopped);
    // With keepSource false, a finished run leaves only the output and a stopped one only the
    // source.
    QCOMPARE(QFileInfo::exists(output), otherRunEnds);
    QCOMPARE(QFileInfo::exists(source), !otherRunEnds);
    QCOMPARE(leftovers(), QStringList());
}

void TestSfxConversion::sourceReplacedMeanwhileIsKept_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::newRow("zip to exe") << Direction::ZipToExe;
    QTest::newRow("exe to zip") << Direction::ExeToZip;
}

// A program that does not take the lock puts another file under the
// source's name while the conversion runs: that file is not the one
// converted and must not be erased with it.
void TestSfxConversion::sourceReplacedMeanwhileIsKept()
{
    QFETCH(Direction, direction);
    const QString source = placeSource(direction);
    const QString output = outputFor(source);
    const QString newer = m_dir->filePath(QStringLiteral("newer"));
    QVERIFY(Fixtures::write(newer, "written by another program"));

    ScriptedHost host;
    TZipArchiver za(&host);
    prepare(za);
    SfxConversion::Request request = requestFor(direction, source, output, false);
    // The rename replaces the source's name with another file after the engine's work, so the file
    // found there is no longer the one converted.
    request.check = [&] {
        ::rename(QFile::encodeName(newer).constData(), QFile::encodeName(source).constData());
        return QString();
    };
    const SfxConversion::Result result = SfxConversion(za).run(request);

    // The conversion reports that the source was not erased, yet the output is complete.
    QCOMPARE(result.outcome, Outcome::SourceNotErased);
    QCOMPARE(Fixtures::readFile(source), QByteArray("written by another program"));
    QCOMPARE(entryNames(output), entryNames(Fixtures::path(QStringLiteral("plain.zip"))));
    QCOMPARE(leftovers(), QStringList());
}

void TestSfxConversion::workingCopiesNeverGoToTheTrash_data()
{
    QTest::addColumn<Direction>("direction");
    QTest::newRow("zip to exe") << Direction::ZipToExe;
    QTest::newRow("exe to zip") << Direction::ExeToZip;
}

// A caller whose engine sends erased files to the Trash (the file manager's
// menu) must not find a copy of its archive there after each conversion.
void TestSfxConversion::workingCopiesNeverGoToTheTrash()
{
    QFETCH(Direction, direction);
    const QString source = placeSource(direction);
    const QString output = outputFor(source);
    // Pointing XDG_DATA_HOME into the test folder moves the home Trash to data/Trash, where the
    // freedesktop trash rules put it, so the check cannot touch the user's own Trash.
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(data));
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));

    ScriptedHost host;
    TZipArchiver za(&host);
    prepare(za);
    za.setHowToDelete(htdAllowUndo);
    // The source is kept, so any file found in a Trash afterwards can only be a working copy.
    const SfxConversion::Result result = SfxConversion(za).run(requestFor(direction, source, output, true));
    // Restored before the checks, because a failing QCOMPARE returns from the function at once.
    qputenv("XDG_DATA_HOME", oldData);

    QCOMPARE(result.outcome, Outcome::Done);
    QCOMPARE(za.HowToDelete(), htdAllowUndo); // the caller's choice stays for its own files
    QCOMPARE(QDir(data + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // Also covers trash folders made at the top of the folder, named .Trash or .Trash-<uid> under
    // the freedesktop rules.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral(".Trash*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestSfxConversion)
#include "tst_sfxconversion.moc"
