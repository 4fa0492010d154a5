// The Finish sequence: four progress lines with sounds and pauses around
// the conversion.

#include "TWzdForm.h"

#include "PaEnd.h"
#include "TLanguage.h"

void TWzdForm::DoWhenWzdFinished()
{
    if (m_finishRunning)
        return;
    // The pauses keep the window answering; moves, a second Finish, Escape
    // and closing wait until the sequence is over.
    m_finishRunning = true;
    EndPage->runSteps([this] { GoForExe(); });
    State.WizardFinished = true;
    Wzd->SetAbortCaption(languageMessage(QStringLiteral("Wzd_Quit")));
    m_finishRunning = false;
}
