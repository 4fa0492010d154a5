// Page paEnd: four progress lines with sounds and pauses around the
// conversion.

#include "PaEnd.h"

#include "FonctionsUtiles.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "ProgramFolder.h"
#include "ProgressLabel.h"
#include "WizardState.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace PageWidgets;

PaEnd::PaEnd(WizardContext &context) : WizardPage("paEnd", "Cap_paFinish", context)
{
    layout()->addWidget(LbEndTop = titleLabel(this, "LbEndTop"));
    layout()->addWidget(LbEnd2 = textLabel(this, "LbEnd2"));
    for (auto [label, name] : {std::pair{&DRLabel1, "DRLabel1"}, {&DRLabel2, "DRLabel2"}, {&DRLabel3, "DRLabel3"},
                               {&DRLabel4, "DRLabel4"}}) {
        *label = named(new ProgressLabel(this), name);
        layout()->addWidget(*label);
    }
    layout()->addStretch(1);
    layout()->addWidget(CbTest = checkBox(this, "CbTest"));
}

void PaEnd::checkBack(int &showPage)
{
    showPage = paRunFile;
}

void PaEnd::readSettings(const PageSettings &settings)
{
    Step1Text = settings.text("1debut", languageMessage("Cap_3dHot"));
    Step1EndText = settings.text("1fin", languageMessage("Cap_3dHotEnd"));
    Step2Text = settings.text("2debut", languageMessage("Cap_3dWind"));
    Step2EndText = settings.text("2fin", languageMessage("Cap_3dWindEnd"));
    state().StepDelay = settings.number("wait12", 2000);
}

bool PaEnd::startsExecutable() const
{
    return CbTest->isChecked();
}

void PaEnd::resetProgressLabels()
{
    DRLabel1->setIdle(Step1Text);
    DRLabel2->setIdle(Step2Text);
    DRLabel3->setIdle(languageMessage("Cap_3dCreate"));
    DRLabel4->setIdle(languageMessage("Cap_3dQuit"));
}

void PaEnd::runSteps(const std::function<void()> &convert)
{
    const auto sound = [this](const char *name) { PlayWave(paths().folder + QLatin1String(name)); };
    sound("11.wav");
    DRLabel1->setRunning(Step1Text);
    WaitWithMessages(state().StepDelay);
    DRLabel1->setDone(Step1EndText);
    sound("12.wav");
    sound("21.wav");
    DRLabel2->setRunning(Step2Text);
    WaitWithMessages(state().StepDelay);
    DRLabel2->setDone(Step2EndText);
    sound("22.wav");
    DRLabel3->setRunning(languageMessage("Cap_3dCreate"));
    convert();
    if (state().ConvertResult != 0) {
        DRLabel3->setDone(languageMessage("Cap_3dCreateErr"));
        sound("error.wav");
    } else {
        DRLabel3->setDone(languageMessage("Cap_3dCreateEnd"));
        sound("3.wav");
    }
    DRLabel4->setDone(languageMessage("Cap_3dQuit"));
    sound("4.wav");
}
