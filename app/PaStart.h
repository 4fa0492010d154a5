#pragma once
// Page paStart: the welcome texts and the switch that puts the conversions
// into the file managers' menus.

#include "MenuRegistration.h"
#include "WizardPage.h"

class QCheckBox;
class QLabel;

class PaStart : public WizardPage {
    Q_OBJECT

public:
    explicit PaStart(WizardContext &context);

    void readSettings(const PageSettings &settings) override;
    // Whether the file managers' menus carry the conversions.
    bool menuEntriesWanted() const;
    // The file managers' entries for the program's folder, in the current
    // language.
    void installMenuEntries();

private:
    void CbShellClick();
    MenuRegistration registration() const;
    // Says what the registration has to say.
    void tell(const MenuRegistration::Said &said);

    QLabel *LbStartTop, *LbStart2, *LbStart3, *LbStart4;
    QCheckBox *CbShell;
};
