// Page moves, the end button and the Finish sequence.

#include "TWzdForm.h"

#include "PaEnd.h"
#include "PaName.h"
#include "TLanguage.h"
#include "TNotebook.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

#include <cstdio>
#include <unistd.h>

void TWzdForm::WzdPageChange()
{
    const int page = NoteBook1->PageIndex();
    if (page < 0 || page >= NoteBook1->count())
        return;
    // The contents page is not one of ours: its caption is the file status.
    const WizardPage *shown = pageAt(Page(page));
    const char *key = shown ? shown->captionKey() : "sFileStatus";
    if (key)
        setWindowTitle(languageMessage(QLatin1String(key)));
}

void TWzdForm::WzdPageChanging(TWizDirection direction, int &showPage)
{
    const Page shown = currentPage();
    if (m_finishRunning) {
        showPage = shown; // nothing moves while the executable is being made
        return;
    }
    WizardPage *page = pageAt(shown);
    if (direction == wdNext) {
        if (page)
            page->checkNext(showPage);
        else
            showPage = State.ViewerFromZipPage ? paZip : paRunFile;
        return;
    }

    // Undone: the end button leaves (Cancel) and finishes again on paEnd.
    if (State.WizardFinished && !m_captionBeforeFinish.isEmpty())
        Wzd->SetAbortCaption(m_captionBeforeFinish);
    State.WizardFinished = false;
    EndPage->resetProgressLabels();
    if (shown == paEnd)
        undoFinish();
    if (page)
        page->checkBack(showPage);
    else
        showPage = paZip;
}

void TWzdForm::undoFinish()
{
    const QFileInfo work(State.WorkZipFile);
    m_za->EraseFile(work.path() + QLatin1Char('/') + work.completeBaseName() + QStringLiteral(".*"), htdFinal);
    NamePage->UpdateTop();
    if (NamePage->keepsArchive())
        undoWrittenExecutable();
    else {
        // Only the executable this run wrote, as it was written: one the
        // user changed or replaced since is left alone.
        const QFileInfo now(m_written.path);
        if (!m_written.path.isEmpty() && now.exists() && now.size() == m_written.size
            && now.lastModified() == m_written.modified) {
            m_za->setZipFileName(m_written.path);
            if (m_za->StripSFX() == SfxResult::Ok && m_za->StripGaveBackExactly() && !m_written.replaced.isEmpty())
                restoreReplaced(); // the executable the archive's own replaced
        }
    }
    // Forgotten on every Back, so a later Back without a Finish in between
    // never turns back an earlier run's executable; the second name of one
    // replaced goes, unless it could not come back and was named.
    if (!m_written.replaced.isEmpty())
        QFile::remove(m_written.replaced);
    m_written = WrittenFile();
}

bool TWzdForm::restoreReplaced()
{
    if (m_written.replaced.isEmpty())
        return false;
    if (::rename(QFile::encodeName(m_written.replaced).constData(), QFile::encodeName(m_written.path).constData()) != 0)
        return false;
    m_written.replaced.clear();
    return true;
}

void TWzdForm::undoWrittenExecutable()
{
    // Only the executable this run wrote, as it was written: one the user
    // changed or replaced since is left alone, and said so.
    if (m_written.path.isEmpty())
        return;
    const QFileInfo now(m_written.path);
    const bool unchanged = now.exists() && now.size() == m_written.size && now.lastModified() == m_written.modified;
    QString said;
    if (!unchanged) {
        said = languageMessage(QStringLiteral("Msg_UndoChangedKept"));
    } else if (m_written.replacedOne) {
        // Without its second name the one replaced cannot come back: the new
        // one stays rather than leave neither.
        if (restoreReplaced()) {
            said = languageMessage(QStringLiteral("Msg_UndoRestored"));
        } else {
            said = languageMessage(QStringLiteral("Msg_UndoNotRestored"));
            if (!m_written.replaced.isEmpty()) // kept under that name for the user
                said += QLatin1Char('\n') + std::exchange(m_written.replaced, QString());
        }
    } else {
        const bool gone = QFile::remove(m_written.path);
        said = languageMessage(gone ? QStringLiteral("Msg_UndoRemoved") : QStringLiteral("Msg_UndoNotRemoved"));
    }
    m_dialogs->information(this, said + QLatin1Char('\n') + m_written.path);
}

bool TWzdForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !AffichageHint->isChecked())
        return true; // tips switched off
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        // The form sees every key first: Escape acts as the end button and
        // F1 opens help; the key still goes on to the focused control. A
        // press not taken goes on up to the parents as the same event: only
        // its first delivery counts, even when a question opened meanwhile.
        auto *receiver = static_cast<QWidget *>(watched);
        const bool passedUp = event == m_keyEvent && m_keyReceiver && receiver != m_keyReceiver
            && receiver->isAncestorOf(m_keyReceiver);
        m_keyEvent = event;
        m_keyReceiver = receiver;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (!passedUp && (key == Qt::Key_Escape || key == Qt::Key_F1))
            FormKeyDown(key);
    }
    return QWidget::eventFilter(watched, event);
}

void TWzdForm::WzdEndClick()
{
    if (m_finishRunning)
        return;
    if (!Wzd->IsLastPage()) {
        askToQuit();
        return;
    }
    if (State.WizardFinished)
        close();
    else
        DoWhenWzdFinished();
}

void TWzdForm::askToQuit()
{
    if (m_dialogs->twoButtons(this, m_lg->ReadButton(QStringLiteral("sConfirm")),
                              languageMessage(QStringLiteral("Msg_QuitWizard")), m_lg->ReadButton(QStringLiteral("sYes")),
                              m_lg->ReadButton(QStringLiteral("sNo")), Dialogs::Icon::Question))
        close();
}

void TWzdForm::DoWhenWzdFinished()
{
    if (m_finishRunning)
        return;
    // The pauses and copies keep the window answering; moves, a second
    // Finish, Escape and closing wait until the sequence is over. Cancel
    // and a failure leave the run where it was: Back and Finish again.
    m_finishRunning = true;
    PaEnd::Work work;
    work.readArchive = [this] { return sourceConvertible(); };
    work.convert = [this] { return GoForExe(); };
    PaEnd::Outcome outcome = EndPage->runSteps(work);
    // An Escape pressed while the last step ran (a long sync) is still in
    // the queue: it cancels this Finish too, every file as it was. A quit
    // signal then only closes: what Finish made is the user's.
    QCoreApplication::processEvents();
    if (outcome == PaEnd::Outcome::Done && EndPage->cancelRequested() && !m_quitRequested) {
        m_undoing = true;
        m_za->setCancelRequested(false);
        undoFinish();
        m_undoing = false;
        EndPage->resetProgressLabels();
        State.ConvertResult = SfxResult::OutputNotCreated;
        outcome = PaEnd::Outcome::Cancelled;
    }
    m_finishRunning = false;
    if (outcome == PaEnd::Outcome::Done) {
        State.WizardFinished = true;
        m_captionBeforeFinish = Wzd->AbortCaption();
        Wzd->SetAbortCaption(languageMessage(QStringLiteral("Wzd_Quit")));
        EndPage->showWritten(State.DestExeFile);
        // Started through the desktop (Wine, where it is installed); a
        // start that fails is said, not swallowed. Only what this run made.
        if (EndPage->startsExecutable() && !m_quitRequested && !m_dialogs->startFile(State.DestExeFile))
            m_dialogs->error(this, languageMessage(QStringLiteral("Msg_StartFailed")) + State.DestExeFile);
    }
    if (m_quitRequested)
        close();
}
