// The conversion: the pages' options into the engine's SFX properties, the
// executable written, and an executable turned back into its archive.

#include "TWzdForm.h"

#include "FileNames.h"
#include "PaEnd.h"
#include "PaExe.h"
#include "PaMsg.h"
#include "PaName.h"
#include "PaRunFile.h"
#include "TLanguage.h"
#include "ZipToExeOptions.h"

#include <QFileInfo>

void TWzdForm::ZipToExe()
{
    // The same mapping as mantole-shell's, from the pages instead of the
    // saved settings.
    ZipToExeOptions options;
    options.caption = MsgPage->caption();
    options.askFiles = ExePage->alwaysExtractAll();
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
    options.applyTo(*m_za);
    State.ConvertResult = m_za->WriteSFX();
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
            constexpr size_t kNamed = 10;
            QString text = languageMessage(QStringLiteral("Msg_StubCannotExtract"));
            for (size_t i = 0; i < refused.size() && i < kNamed; ++i)
                text += QStringLiteral("\n%1 (%2)").arg(refused[i].FileName, refused[i].Reason);
            if (refused.size() > kNamed)
                text += QStringLiteral("\n\u2026 (+%1)").arg(refused.size() - kNamed);
            m_dialogs->error(this, text);
            State.ConvertResult = -1;
            return;
        }
    }
    // The engine's copy says nothing itself; without a word here the last
    // page would show a failure with no reason.
    const auto copyFailed = [this](int result, const QString &source, const QString &destination) {
        m_za->ReportMessage(result == -3 ? 11001 : 11010,
                            QStringLiteral(" : ") + (result == -3 ? source : destination));
        State.ConvertResult = result;
    };
    if (NamePage->keepsArchive()) {
        // A copy that failed is a failed conversion, never a success.
        const int copied = m_za->CopyZipFile(State.SourceFile, State.WorkZipFile);
        if (copied != 0) {
            copyFailed(copied, State.SourceFile, State.WorkZipFile);
            return;
        }
        m_za->setZipFileName(State.WorkZipFile);
    } else {
        m_za->setZipFileName(State.SourceFile);
    }
    const QString existing = withExtension(State.DestExeFile, QStringLiteral(".exe"));
    if (QFileInfo::exists(existing)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + existing + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist")))) {
        // Nothing was written: the last page must not say it was.
        State.ConvertResult = -1;
        return;
    }
    ZipToExe();
    State.WorkZipFile = withExtension(State.WorkZipFile, QStringLiteral(".exe"));
    QString written = m_za->ZipFileName();
    if (NamePage->keepsArchive() && State.ConvertResult == 0) {
        const int copied = m_za->CopyZipFile(written, State.DestExeFile);
        if (copied != 0)
            copyFailed(copied, written, State.DestExeFile);
        written = State.DestExeFile;
    }
    if (State.ConvertResult == 0) {
        const QFileInfo file(written);
        m_written = {file.absoluteFilePath(), file.size(), file.lastModified()};
    }
    // Started through the desktop (Wine, where it is installed); a start
    // that fails is said, not swallowed.
    if (EndPage->startsExecutable() && !m_dialogs->startFile(State.DestExeFile))
        m_dialogs->error(this, languageMessage(QStringLiteral("Msg_StartFailed")) + State.DestExeFile);
}

void TWzdForm::GoForZip()
{
    m_za->setZipFileName(State.SourceFile);
    const QString archive = withExtension(m_za->ZipFileName(), QStringLiteral(".zip"));
    if (QFileInfo::exists(archive)
        && !m_dialogs->confirm(this, QStringLiteral("[ ") + archive + QStringLiteral(" ]")
                                         + languageMessage(QStringLiteral("Msg_ZiporExeExist"))))
        return;
    if (m_za->StripSFX() == 0)
        m_dialogs->information(this, languageMessage(QStringLiteral("Msg_ExeToZIp")));
    m_za->setZipFileName(withExtension(State.SourceFile, QStringLiteral(".zip")));
}
