// The one conversion between archive and self-extracting executable: the
// work folder, the working copy, the engine's step, the check, and the
// output put in place before the source goes.

#include "SfxConversion.h"

#include "ArchiveLock.h"
#include "FileDeletion.h"
#include "FilePaths.h"
#include "PendingFile.h"
#include "SystemError.h"
#include "WorkFolder.h"
#include "ZipArchiver.h"
#include "ZipMessages.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As long as the compression library waits for an add or a delete.
constexpr int kLockPatienceMs = 120 * 1000;


// Two names of one file (a link, or the same path written another way).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file's data on the disk: 0, else the errno of the failure.
int syncData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || ::fdatasync(file.handle()) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

SfxConversion::Result ended(SfxConversion::Outcome outcome, int engineResult = SfxResult::Ok,
                            const QString &reason = QString(), int systemCode = 0)
{
    return {outcome, engineResult, reason, systemCode};
}

// The system's reason for the last failure of the engine's steps.
SfxConversion::Result endedBySystem(SfxConversion::Outcome outcome, int engineResult)
{
    return ended(outcome, engineResult, SystemError::lastReason(), SystemError::lastCode());
}

SfxConversion::Result endedByErrno(SfxConversion::Outcome outcome, int error)
{
    return ended(outcome, SfxResult::Ok, systemReason(error), error);
}

} // namespace

SfxConversion::SfxConversion(TZipArchiver &za) : m_za(za) {}

int SfxConversion::linkOrCopy(TZipArchiver &za, const QString &source, const QString &copy)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(copy).constData()) == 0)
        return SfxResult::Ok;
    return za.CopyZipFile(source, copy);
}

SfxConversion::Result SfxConversion::run(const Request &request)
{
    const auto stopped = [&request] { return request.stopRequested && request.stopRequested(); };
    // Writing over the source would erase what is to be kept.
    const bool outputIsSource = sameFile(request.source, request.output);
    if (outputIsSource && request.keepSource)
        return ended(Outcome::Refused, SfxResult::Ok,
                     ZipMessages::filled(ZipMessages::ConversionOutputIsSource, {request.output}));
    const QString outputFolder = QFileInfo(request.output).path();
    PendingFile::removeStaleTemporaries(outputFolder);
    WorkFolder work(outputFolder);
    if (!work.isValid())
        return ended(Outcome::NoWorkFolder, SfxResult::Ok, work.errorString(), work.errorCode());

    // The engine wants its input's extension and names its output after its
    // input, so the input is named after the output.
    const bool toExe = request.direction == Direction::ZipToExe;
    const QString workInput = work.filePath(
        FilePaths::withExtension(QFileInfo(request.output).fileName(), toExe ? QStringLiteral(".zip") : QStringLiteral(".exe")));
    // The source is held under the lock an add or a delete takes, from its
    // working copy until it is erased: such a run waits for the conversion
    // or the conversion for it, and none of its entries is lost between them.
    ArchiveLock sourceLock;
    std::string lockError;
    const auto keepWaiting = [&stopped](int waitedMs) { return waitedMs < kLockPatienceMs && !stopped(); };
    if (!sourceLock.acquire(QFile::encodeName(request.source).toStdString(), keepWaiting, &lockError,
                            ArchiveLock::Missing::Refuse)) {
        if (stopped())
            return ended(Outcome::Stopped);
        return ended(Outcome::NoWorkingCopy, SfxResult::InputUnusable, QString::fromLocal8Bit(lockError.c_str()));
    }
    SystemError::clear();
    if (const int copied = linkOrCopy(m_za, request.source, workInput); copied != SfxResult::Ok) {
        if (stopped())
            return ended(Outcome::Stopped);
        return endedBySystem(Outcome::NoWorkingCopy, copied);
    }
    m_za.setZipFileName(workInput);
    if (m_za.ZipFileName().isEmpty())
        return ended(Outcome::NotAnArchive);
    if (request.beforeStep)
        request.beforeStep();
    // The engine erases its input, here our own working copy: for good,
    // never into the user's Trash, whatever the caller's choice for its
    // own files.
    const DeleteOpts callersChoice = m_za.HowToDelete();
    m_za.setHowToDelete(htdFinal);
    const int result = toExe ? m_za.WriteSFX() : m_za.StripSFX();
    m_za.setHowToDelete(callersChoice);
    if (stopped())
        return ended(Outcome::Stopped);
    if (result != SfxResult::Ok)
        return endedBySystem(Outcome::EngineFailed, result);
    if (request.check)
        if (QString problem = request.check(); !problem.isEmpty())
            return ended(Outcome::Refused, SfxResult::Ok, problem);
    if (stopped())
        return ended(Outcome::Stopped);

    // An executable that does not say where its archive began is kept: the
    // bytes in front of the archive's first record may have been its own.
    const bool givenBackWhole = toExe || m_za.StripGaveBackExactly();
    if (!givenBackWhole && outputIsSource)
        return ended(Outcome::Refused, SfxResult::Ok, ZipMessages::filled(ZipMessages::ConversionStartUnknown));

    // From here on the run completes: the output goes in place (its data on
    // the disk first when the source is to go), then the source is erased.
    const QString made = m_za.ZipFileName();
    const bool sourceGoes = !request.keepSource && !outputIsSource && givenBackWhole;
    if (sourceGoes)
        if (const int error = syncData(made); error != 0)
            return endedByErrno(Outcome::NotPlaced, error);
    const QByteArray from = QFile::encodeName(made), to = QFile::encodeName(request.output);
    if (request.replaceOutput ? ::rename(from.constData(), to.constData()) != 0
                              : !ArchiveLock::renameNoReplace(from.toStdString(), to.toStdString()))
        return endedByErrno(errno == EEXIST && !request.replaceOutput ? Outcome::OutputExists : Outcome::NotPlaced, errno);
    PendingFile::syncFolder(outputFolder);
    if (sourceGoes) {
        // Only the file converted goes: a name that leads elsewhere now (a
        // program that does not take the lock replaced it) is left alone.
        if (!sourceLock.stillNamed())
            return ended(Outcome::SourceNotErased, SfxResult::Ok,
                         ZipMessages::filled(ZipMessages::ConversionNameTaken));
        if (request.sourceToTrash) {
            if (!FileDeletion::moveToTrash(request.source))
                return endedByErrno(Outcome::SourceNotErased, errno);
        } else if (::unlink(QFile::encodeName(request.source).constData()) != 0) {
            return endedByErrno(Outcome::SourceNotErased, errno);
        }
        PendingFile::syncFolder(QFileInfo(request.source).path());
    }
    if (!request.keepSource && !givenBackWhole)
        return ended(Outcome::SourceNotErased, SfxResult::Ok, ZipMessages::filled(ZipMessages::ConversionStartUnknown));
    return ended(Outcome::Done);
}

int SfxConversion::Result::code() const
{
    switch (outcome) {
    case Outcome::Done:
    case Outcome::SourceNotErased:
        return SfxResult::Ok;
    case Outcome::Stopped:
    case Outcome::NoWorkFolder:
    case Outcome::OutputExists:
        return SfxResult::OutputNotCreated;
    case Outcome::NoWorkingCopy:
    case Outcome::EngineFailed:
        return engineResult;
    case Outcome::NotAnArchive:
    case Outcome::Refused:
        return SfxResult::CheckFailed;
    case Outcome::NotPlaced:
        return SfxResult::CopyFailed;
    }
    return SfxResult::CopyFailed;
}

namespace {

// The engine's own message for one of its result codes, for a failure it
// did not explain while it ran.
std::optional<int> engineResultMessage(int code)
{
    switch (code) {
    case SfxResult::OutputNotCreated: return ZipMessages::OutputCreateFailed;
    case SfxResult::CopyFailed: return ZipMessages::OutputWriteFailed;
    case SfxResult::InputUnusable: return ZipMessages::ZipOpenFailed;
    case SfxResult::StubUnusable: return ZipMessages::StubResourcesUnusable;
    case SfxResult::IconNotReplaced:
    case SfxResult::IconUnusable: return ZipMessages::SfxIconUnusable;
    default: return std::nullopt;
    }
}

} // namespace

QString SfxConversion::failureText(const Result &result, const Request &request, const QStringList &engineSaid,
                                   const QString &systemReason)
{
    const bool toExe = request.direction == Direction::ZipToExe;
    QString what;
    switch (result.outcome) {
    case Outcome::Done:
    case Outcome::Stopped:
        return QString();
    case Outcome::NoWorkFolder:
        what = ZipMessages::filled(ZipMessages::ConversionNoFolder, {QFileInfo(request.output).absolutePath()});
        break;
    case Outcome::NoWorkingCopy:
        // A source that is gone: that is the whole story.
        if (!QFileInfo::exists(request.source))
            return ZipMessages::filled(ZipMessages::InputMissing) + QStringLiteral(" : ") + request.source;
        what = ZipMessages::filled(ZipMessages::ConversionNoWorkingCopy,
                                   {request.source, QFileInfo(request.output).absolutePath()});
        break;
    case Outcome::NotAnArchive:
        what = ZipMessages::filled(toExe ? ZipMessages::ConversionNotAnArchive : ZipMessages::ConversionNoArchiveInside,
                                   {request.source});
        break;
    case Outcome::EngineFailed:
        what = toExe ? ZipMessages::filled(ZipMessages::ConversionCannotMake, {request.output})
                     : ZipMessages::filled(ZipMessages::ConversionCannotTurnBack, {request.source});
        if (engineSaid.isEmpty())
            if (const std::optional<int> id = engineResultMessage(result.engineResult))
                what += QLatin1Char('\n') + ZipMessages::filled(*id);
        break;
    case Outcome::Refused:
        // The check's own words say why.
        return ZipMessages::filled(ZipMessages::ConversionCannotWrite, {request.output}) + QLatin1Char('\n')
            + result.reason;
    case Outcome::OutputExists:
        return ZipMessages::filled(ZipMessages::ConversionOutputExists, {request.output});
    case Outcome::NotPlaced:
        what = ZipMessages::filled(ZipMessages::ConversionCannotWrite, {request.output});
        break;
    case Outcome::SourceNotErased:
        what = ZipMessages::filled(ZipMessages::ConversionSourceKept, {request.output, request.source});
        break;
    }
    // The engine's words tell what it found when its step failed; past
    // that step only the system's reason says why.
    const bool engineStep = result.outcome == Outcome::NoWorkingCopy || result.outcome == Outcome::NotAnArchive
        || result.outcome == Outcome::EngineFailed;
    if (engineStep)
        for (const QString &said : engineSaid)
            what += QLatin1Char('\n') + said;
    if ((!engineStep || engineSaid.isEmpty()) && !systemReason.isEmpty())
        what += QLatin1Char('\n') + systemReason;
    return what;
}
