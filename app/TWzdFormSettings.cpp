// MANTOLE.INI: read once at start-up, written at close; each page reads
// and writes its own keys, the form those of its window and menus.

#include "TWzdForm.h"

#include "PageSettings.h"
#include "PaName.h"
#include "PrivateProfile.h"
#include "TitleBand.h"

#include <QAction>
#include <QFileInfo>

void TWzdForm::LoadGlobalSet()
{
    const PageSettings settings(*m_iniFile);
    MC1->setEndColour(TitleBand::fromWindowsColour(settings.number("color", 32768)));
    State.CompressionLevel = settings.number("level", 9);
    for (WizardPage *page : pages())
        page->readSettings(settings);
    Animate->setChecked(settings.flag("gifanime", true));
    PictureFile = settings.text("img", Paths.defaultPictureFile);
    Path->setChecked(settings.flag("path", false));
    FormTop->setChecked(settings.flag("ftop", false));
    if (FormTop->isChecked())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    State.DayFirst = settings.flag("dm", true);
    JJMM->setChecked(State.DayFirst);
    MMJJ->setChecked(!JJMM->isChecked());
    AffichageHint->setChecked(settings.flag("vhint", true));
    if (!QFileInfo::exists(PictureFile))
        PictureFile = Paths.defaultPictureFile;
    showSidePicture();
}

void TWzdForm::SaveGlobalSet()
{
    PageSettings settings(*m_iniFile);
    for (const WizardPage *page : pages())
        page->writeSettings(settings);
    settings.setFlag("path", Path->isChecked());
    settings.setFlag("gifanime", Animate->isChecked());
    settings.write();
    // Read by the file managers' menu entries.
    NamePage->writeRegistry();
}
