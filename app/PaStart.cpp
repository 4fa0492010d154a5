// Page paStart: the welcome texts and the file managers' menu entries.

#include "PaStart.h"

#include "Dialogs.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "PrivateProfile.h"
#include "ProgramFolder.h"
#include "RegistryStore.h"
#include "TLanguage.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace PageWidgets;

PaStart::PaStart(WizardContext &context) : WizardPage("paStart", "Cap_paStart", context)
{
    layout()->addWidget(LbStartTop = titleLabel(this, "LbStartTop"));
    layout()->addWidget(LbStart2 = textLabel(this, "LbStart2"));
    layout()->addWidget(LbStart3 = textLabel(this, "LbStart3"));
    layout()->addWidget(LbStart4 = textLabel(this, "LbStart4"));
    layout()->addStretch(1);
    layout()->addWidget(CbShell = checkBox(this, "CbShell"));
    connect(CbShell, &QCheckBox::toggled, this, &PaStart::CbShellClick);
}

void PaStart::readSettings(const PageSettings &settings)
{
    CbShell->setChecked(settings.flag("zip2exe", false));
}

bool PaStart::menuEntriesWanted() const
{
    return CbShell->isChecked();
}

MenuRegistration PaStart::registration() const
{
    return MenuRegistration(paths().iniFileName, lg().FN);
}

void PaStart::tell(const MenuRegistration::Said &said)
{
    for (const QString &text : {said.failure, said.notice})
        if (!text.isEmpty())
            dialogs().error(window(), text);
}

void PaStart::installMenuEntries()
{
    tell(registration().installEntries(paths().folder));
}

void PaStart::CbShellClick()
{
    // Runs from a check box (and at start-up for a stored "1", which
    // registers again for the folder the program is in now): a failure is
    // said, never thrown into the event loop.
    try {
        if (CbShell->isChecked())
            tell(registration().add(paths().folder));
        else
            registration().remove();
    } catch (const ProfileWriteError &e) {
        dialogs().error(window(), e.message());
    } catch (const RegistryWriteError &e) {
        dialogs().error(window(), e.message());
    }
}
