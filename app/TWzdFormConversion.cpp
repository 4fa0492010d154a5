// The conversion: the pages' options into the engine's SFX properties, the
// executable written, and an executable turned back into its archive, both
// through the one conversion every front end shares.

#include "TWzdForm.h"

#include "FilePaths.h"
#include "LanguageFilePath.h"
#include "PaEnd.h"
#include "PaExe.h"
#include "PaExeZip.h"
#include "PaMsg.h"
#include "PaName.h"
#include "PaRunFile.h"
#include "PrivateProfile.h"
#include "SfxConversion.h"
#include "TLanguage.h"
#include "ZipMessages.h"
#include "ZipToExeOptions.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

std::optional<ZipToExeOptions> TWzdForm::exeOptionsFromPages()
{
    // The same mapping as mantole-shell's, from the pages instead of the
    // saved settings.
    ZipToExeOptions options;
    options.caption = MsgPage->caption();
    options.extractAllFiles = ExePage->alwaysExtractAll();
    options.autoRun = ExePage->autoRun();
    options.icon = MsgPage->iconFile();
    options.successMessage = ExePage->successMessage();
    options.showMessage = MsgPage->messageShown();
    options.okCancel = MsgPage->okCancel();
    options.yesNo = MsgPage->yesNo();
    options.message = MsgPage->messageText();
    options.defaultDir = ExePage->extractionFolder();
    options.runFile = RunFilePage->runsFile();
    options.command = State.CommandToRun;
    options.forceOverwrite = ExePage->forceOverwrite();
    if (ExePage->keepExisting()) {
        options.overwriteMode = OvrNever;
        options.hideOverwriteQuestion = true;
    }
    // What no page holds yet: the settings file's "sfx" section, read now
    // so an edit made while the wizard is open counts.
    options.readDetails(*m_iniFile, Paths.folder, LanguageCode(QFileInfo(Lg().FN).completeBaseName()));
    if (!options.problem.isEmpty()) {
        m_dialogs->error(this, options.problem);
        State.ConvertResult = SfxResult::CheckFailed;
        return std::nullopt;
    }
    return options;
}

PaEnd::Outcome TWzdForm::ZipToExe(const ZipToExeOptions &options)
{
    options.applyTo(*m_za);

    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ZipToExe;
    request.source = State.SourceFile;
    request.output = State.DestExeFile;
    request.keepSource = NamePage->keepsArchive();
    request.beforeStep = [this] { m_engineStepRunning = true; };
    request.stopRequested = [this] { return EndPage->cancelRequested(); };
    const SfxConversion::Result result = runConversion(request);
    m_engineStepRunning = false;
    State.ConvertResult = result.code();
    if (result.outcome == SfxConversion::Outcome::Stopped) // every file as it was
        return PaEnd::Outcome::Cancelled;
    // An archive that could not go is said, though the executable is made.
    if (!result.succeeded())
        reportFailure(result, request);
    return State.ConvertResult == SfxResult::Ok ? PaEnd::Outcome::Done : PaEnd::Outcome::Failed;
}

SfxConversion::Result TWzdForm::runConversion(const SfxConversion::Request &request)
{
    // The engine's words are kept, not shown at once: one box says what
    // failed and why.
    m_za->clearMessage();
    const bool unattended = m_za->Unattended();
    m_za->setUnattended(true);
    const SfxConversion::Result result = SfxConversion(*m_za).run(request);
    m_za->setUnattended(unattended);
    return result;
}

void TWzdForm::reportFailure(const SfxConversion::Result &result, const SfxConversion::Request &request)
{
    const QStringList engineSaid = m_za->Message().isEmpty() ? QStringList() : QStringList{m_za->Message()};
    const QString text = SfxConversion::failureText(result, request, engineSaid,
                                                    m_lg->ReadSystemReason(result.systemCode, result.reason));
    if (!text.isEmpty())
        m_dialogs->error(this, text);
}

bool TWzdForm::sourceConvertible()
{
    if (!QFileInfo(State.SourceFile).isFile()) {
        m_za->ReportMessage(ZipMessages::InputMissing, QStringLiteral(" : ") + State.SourceFile);
        State.ConvertResult = SfxResult::InputUnusable;
        return false;
    }
    // Listed by an engine of its own, which says why when it cannot.
    TZipArchiver probe(&m_host);
    probe.setZipFileName(State.SourceFile);
    if (probe.ZipFileName().isEmpty()) {
        State.ConvertResult = SfxResult::CheckFailed;
        return false;
    }
    // An entry the stub cannot extract makes an executable that fails on
    // the user's machine: refused before anything is written, the entries
    // named (the first few; the box must fit on the screen).
    const std::vector<TZipArchiver::StubRefusal> refused = probe.EntriesTheStubCannotExtract();
    if (!refused.empty()) {
        m_dialogs->error(this, languageMessage(QStringLiteral("Msg_StubCannotExtract"))
                                   + TZipArchiver::StubRefusalLines(refused));
        State.ConvertResult = SfxResult::OutputNotCreated;
        return false;
    }
    return true;
}

PaEnd::Outcome TWzdForm::GoForExe()
{
    // Settings that cannot be used are said before any question.
    const std::optional<ZipToExeOptions> options = exeOptionsFromPages();
    if (!options)
        return PaEnd::Outcome::Failed;
    if (QFileInfo::exists(State.DestExeFile)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + State.DestExeFile + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist")))) {
        // Nothing was written: the last page must not say it was.
        State.ConvertResult = SfxResult::OutputNotCreated;
        return PaEnd::Outcome::Cancelled;
    }
    // The executable replaced keeps a second name beside it until Back or
    // closing: Back (or an Escape that comes as Finish ends) brings it back.
    const bool replacing = QFileInfo(State.DestExeFile).isFile();
    const QString replaced = replacing ? keepReplaced(State.DestExeFile) : QString();
    const PaEnd::Outcome outcome = ZipToExe(*options);
    if (outcome != PaEnd::Outcome::Done) {
        if (!replaced.isEmpty())
            QFile::remove(replaced);
        return outcome;
    }
    const QFileInfo file(State.DestExeFile);
    m_written = {file.absoluteFilePath(), file.size(), file.lastModified(), replacing, replaced};
    // The working folder holds a copy of what was made until Back or
    // closing clears it, as it always has.
    if (NamePage->keepsArchive()) {
        State.WorkZipFile = FilePaths::withExtension(State.WorkZipFile, QStringLiteral(".exe"));
        SfxConversion::linkOrCopy(*m_za, State.DestExeFile, State.WorkZipFile);
    }
    return outcome;
}

void TWzdForm::GoForZip()
{
    const QString archive = FilePaths::withExtension(State.SourceFile, QStringLiteral(".zip"));
    if (QFileInfo::exists(archive)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + archive + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist"))))
        return;
    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ExeToZip;
    request.source = State.SourceFile;
    request.output = archive;
    // The executable holds the title, message, icon and command chosen for
    // it: it stays unless the user asked for it to go, and then only to the
    // Trash.
    const bool trashed = ExeZipPage->trashesExecutable();
    request.keepSource = !trashed;
    request.sourceToTrash = true;
    const SfxConversion::Result result = runConversion(request);
    if (!result.succeeded())
        reportFailure(result, request);
    else
        m_dialogs->information(this, languageMessage(QStringLiteral("Msg_ExeToZIp")) + QLatin1Char('\n') + archive
                                         + QStringLiteral("\n\n")
                                         + languageMessage(trashed ? QStringLiteral("Msg_ExeTrashed") : QStringLiteral("Msg_ExeKept")));
    m_za->setZipFileName(archive);
}

QString TWzdForm::keepReplaced(const QString &executable)
{
    // A hard link in the same folder: instant, and the rename back is
    // atomic. A name of its own, never one the user has.
    const QFileInfo info(executable);
    for (int n = 0; n < 100; ++n) {
        const QString name = info.path() + QStringLiteral("/.") + info.fileName()
            + (n == 0 ? QStringLiteral(".before-finish") : QStringLiteral(".before-finish-%1").arg(n));
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        if (::link(QFile::encodeName(executable).constData(), QFile::encodeName(name).constData()) == 0)
            return name;
        return QFile::copy(executable, name) ? name : QString();
    }
    return QString();
}
