// The conversion: the pages' options into the engine's SFX properties, the
// executable written, and an executable turned back into its archive, both
// through the one conversion every front end shares.

#include "TWzdForm.h"

#include "FilePaths.h"
#include "PaEnd.h"
#include "PaExe.h"
#include "PaExeZip.h"
#include "PaMsg.h"
#include "PaName.h"
#include "PaRunFile.h"
#include "SfxConversion.h"
#include "TLanguage.h"
#include "ZipToExeOptions.h"

#include <QFileInfo>

void TWzdForm::ZipToExe()
{
    // The same mapping as mantole-shell's, from the pages instead of the
    // saved settings.
    ZipToExeOptions options;
    options.caption = MsgPage->caption();
    options.extractAllFiles = ExePage->alwaysExtractAll();
    options.autoRun = ExePage->autoRun();
    options.icon = MsgPage->iconPicture();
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
    options.applyTo(*m_za);

    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ZipToExe;
    request.source = State.SourceFile;
    request.output = State.DestExeFile;
    request.keepSource = NamePage->keepsArchive();
    const SfxConversion::Result result = SfxConversion(*m_za).run(request);
    // The engine speaks for its own step; the steps around it say nothing
    // themselves, and without a word here the last page would show a
    // failure with no reason.
    const auto cannotWrite = [this] { m_za->ReportMessage(ZipMessages::OutputWriteFailed, QStringLiteral(" : ") + State.DestExeFile); };
    switch (result.outcome) {
    case SfxConversion::Outcome::Done:
    case SfxConversion::Outcome::SourceNotErased: // the executable is made all the same
        State.ConvertResult = SfxResult::Ok;
        break;
    case SfxConversion::Outcome::NoWorkingCopy:
        if (result.engineResult == SfxResult::InputUnusable)
            m_za->ReportMessage(ZipMessages::InputMissing, QStringLiteral(" : ") + State.SourceFile);
        else
            cannotWrite();
        State.ConvertResult = result.engineResult;
        break;
    case SfxConversion::Outcome::NotAnArchive: // the engine said why when it listed it
        State.ConvertResult = SfxResult::CheckFailed;
        break;
    case SfxConversion::Outcome::EngineFailed:
        State.ConvertResult = result.engineResult;
        break;
    case SfxConversion::Outcome::NoWorkFolder:
        cannotWrite();
        State.ConvertResult = SfxResult::OutputNotCreated;
        break;
    default:
        cannotWrite();
        State.ConvertResult = SfxResult::CopyFailed;
        break;
    }
}

void TWzdForm::GoForExe()
{
    // An entry the stub cannot extract makes an executable that fails on
    // the user's machine: refused before anything is written, the entries
    // named (the first few; the box must fit on the screen).
    {
        TZipArchiver probe;
        probe.setZipFileName(State.SourceFile);
        const std::vector<TZipArchiver::StubRefusal> refused = probe.EntriesTheStubCannotExtract();
        if (!refused.empty()) {
            m_dialogs->error(this, languageMessage(QStringLiteral("Msg_StubCannotExtract"))
                                       + TZipArchiver::StubRefusalLines(refused));
            State.ConvertResult = SfxResult::OutputNotCreated;
            return;
        }
    }
    if (QFileInfo::exists(State.DestExeFile)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + State.DestExeFile + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist")))) {
        // Nothing was written: the last page must not say it was.
        State.ConvertResult = SfxResult::OutputNotCreated;
        return;
    }
    ZipToExe();
    if (State.ConvertResult == SfxResult::Ok) {
        const QFileInfo file(State.DestExeFile);
        m_written = {file.absoluteFilePath(), file.size(), file.lastModified()};
        // The working folder holds a copy of what was made until Back or
        // closing clears it, as it always has.
        if (NamePage->keepsArchive()) {
            State.WorkZipFile = FilePaths::withExtension(State.WorkZipFile, QStringLiteral(".exe"));
            SfxConversion::linkOrCopy(*m_za, State.DestExeFile, State.WorkZipFile);
        }
    }
    // Started through the desktop (Wine, where it is installed); a start
    // that fails is said, not swallowed. Only what this run made: after a
    // failure the file there may be an older one.
    if (State.ConvertResult == SfxResult::Ok && EndPage->startsExecutable() && !m_dialogs->startFile(State.DestExeFile))
        m_dialogs->error(this, languageMessage(QStringLiteral("Msg_StartFailed")) + State.DestExeFile);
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
    if (SfxConversion(*m_za).run(request).succeeded())
        m_dialogs->information(this, languageMessage(QStringLiteral("Msg_ExeToZIp")) + QLatin1Char('\n') + archive
                                         + QStringLiteral("\n\n")
                                         + languageMessage(trashed ? QStringLiteral("Msg_ExeTrashed") : QStringLiteral("Msg_ExeKept")));
    m_za->setZipFileName(archive);
}
