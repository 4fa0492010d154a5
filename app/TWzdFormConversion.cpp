// The conversion: the pages' options into the engine's SFX properties, the
// executable written, and an executable turned back into its archive, both
// through the one conversion every front end shares.

#include "TWzdForm.h"

#include "AutoCompleteComboBox.h"
#include "FilePaths.h"
#include "SfxConversion.h"
#include "TLanguage.h"
#include "ZipToExeOptions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

void TWzdForm::ZipToExe()
{
    // The same mapping as mantole-shell's, from the pages instead of the
    // saved settings.
    ZipToExeOptions options;
    options.caption = EdTitre->text();
    options.extractAllFiles = CbAskFiles->isChecked();
    options.autoRun = CbAutoRun->isChecked();
    options.icon = m_iconPicture;
    options.successMessage = CbSuccesMsg->isChecked();
    options.showMessage = CbSFXMsg->isChecked();
    options.okCancel = CbOkEsc->isChecked();
    options.yesNo = CbYesNo->isChecked();
    options.message = EdMsgSfx->text();
    options.defaultDir = ComboDefDirExtr->currentText().contains(languageMessage(QStringLiteral("sTempFolder")))
        ? QStringLiteral("><")
        : ComboDefDirExtr->currentText();
    options.runFile = CbRunAFile->isChecked();
    options.command = CommandToRun;
    options.forceOverwrite = CBForceOverWrite->isChecked();
    options.applyTo(*m_za);

    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ZipToExe;
    request.source = SourceFile;
    request.output = DestExeFile;
    request.keepSource = CbKeepZip->isChecked();
    const SfxConversion::Result result = SfxConversion(*m_za).run(request);
    // The engine speaks for its own step; the steps around it say nothing
    // themselves, and without a word here the last page would show a
    // failure with no reason.
    const auto cannotWrite = [this] { m_za->ReportMessage(ZipMessages::OutputWriteFailed, QStringLiteral(" : ") + DestExeFile); };
    switch (result.outcome) {
    case SfxConversion::Outcome::Done:
    case SfxConversion::Outcome::SourceNotErased: // the executable is made all the same
        ConvertResult = SfxResult::Ok;
        break;
    case SfxConversion::Outcome::NoWorkingCopy:
        if (result.engineResult == SfxResult::InputUnusable)
            m_za->ReportMessage(ZipMessages::InputMissing, QStringLiteral(" : ") + SourceFile);
        else
            cannotWrite();
        ConvertResult = result.engineResult;
        break;
    case SfxConversion::Outcome::NotAnArchive: // the engine said why when it listed it
        ConvertResult = SfxResult::CheckFailed;
        break;
    case SfxConversion::Outcome::EngineFailed:
        ConvertResult = result.engineResult;
        break;
    case SfxConversion::Outcome::NoWorkFolder:
        cannotWrite();
        ConvertResult = SfxResult::OutputNotCreated;
        break;
    default:
        cannotWrite();
        ConvertResult = SfxResult::CopyFailed;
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
        probe.setZipFileName(SourceFile);
        const std::vector<TZipArchiver::StubRefusal> refused = probe.EntriesTheStubCannotExtract();
        if (!refused.empty()) {
            constexpr size_t kNamed = 10;
            QString text = languageMessage(QStringLiteral("Msg_StubCannotExtract"));
            for (size_t i = 0; i < refused.size() && i < kNamed; ++i)
                text += QStringLiteral("\n%1 (%2)").arg(refused[i].FileName, refused[i].Reason);
            if (refused.size() > kNamed)
                text += QStringLiteral("\n\u2026 (+%1)").arg(refused.size() - kNamed);
            m_dialogs->error(this, text);
            ConvertResult = SfxResult::OutputNotCreated;
            return;
        }
    }
    if (QFileInfo::exists(DestExeFile)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + DestExeFile + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist")))) {
        // Nothing was written: the last page must not say it was.
        ConvertResult = SfxResult::OutputNotCreated;
        return;
    }
    ZipToExe();
    if (ConvertResult == SfxResult::Ok) {
        const QFileInfo file(DestExeFile);
        m_written = {file.absoluteFilePath(), file.size(), file.lastModified()};
        // The working folder holds a copy of what was made until Back or
        // closing clears it, as it always has.
        if (CbKeepZip->isChecked()) {
            WorkZipFile = FilePaths::withExtension(WorkZipFile, QStringLiteral(".exe"));
            SfxConversion::linkOrCopy(*m_za, DestExeFile, WorkZipFile);
        }
    }
    // Started through the desktop (Wine, where it is installed); a start
    // that fails is said, not swallowed.
    if (CbTest->isChecked() && !m_dialogs->startFile(DestExeFile))
        m_dialogs->error(this, languageMessage(QStringLiteral("Msg_StartFailed")) + DestExeFile);
}

void TWzdForm::GoForZip()
{
    const QString archive = FilePaths::withExtension(SourceFile, QStringLiteral(".zip"));
    if (QFileInfo::exists(archive)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + archive + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist"))))
        return;
    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ExeToZip;
    request.source = SourceFile;
    request.output = archive;
    request.keepSource = false;
    if (SfxConversion(*m_za).run(request).succeeded())
        m_dialogs->information(this, languageMessage(QStringLiteral("Msg_ExeToZIp")));
    m_za->setZipFileName(archive);
}
