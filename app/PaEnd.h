#pragma once
// Page paEnd: the Finish sequence's four progress lines, and whether the
// executable made is started.

#include "WizardPage.h"

#include <functional>

class ProgressLabel;
class QCheckBox;
class QLabel;

class PaEnd : public WizardPage {
    Q_OBJECT

public:
    explicit PaEnd(WizardContext &context);

    // Back undoes Finish (the form does that) and goes to paRunFile.
    void checkBack(int &showPage) override;
    void readSettings(const PageSettings &settings) override;
    // Whether the executable made is started at once.
    bool startsExecutable() const;
    // Puts the four progress labels back into their idle state.
    void resetProgressLabels();
    // The sequence: two steps with sounds and pauses, then convert, whose
    // result is in ConvertResult, then the last line.
    void runSteps(const std::function<void()> &convert);

private:
    QLabel *LbEndTop, *LbEnd2;
    ProgressLabel *DRLabel1, *DRLabel2, *DRLabel3, *DRLabel4;
    QCheckBox *CbTest;
    QString Step1Text, Step1EndText, Step2Text, Step2EndText;
};
