// MANTOLE.INI: read once at start-up in a fixed order, written at close.

#include "TWzdForm.h"

#include "AutoCompleteComboBox.h"
#include "ComboHistory.h"
#include "FonctionsUtiles.h"
#include "PageSettings.h"
#include "PaEnd.h"
#include "PaMsg.h"
#include "PaRunFile.h"
#include "PaStart.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "TLanguage.h"
#include "TitleBand.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

// The folder the executable proposes is one on the Windows machine that
// runs it, so its default is a Windows folder, not one of ours.
const QString TWzdForm::kWindowsDefaultFolder = QStringLiteral("C:\\");

void TWzdForm::LoadGlobalSet()
{
    const PrivateProfile &ini = *m_iniFile;
    const PageSettings settings(ini);
    const auto text = [&settings](const char *key, const QString &defaultValue = QString()) {
        return settings.text(key, defaultValue);
    };
    const auto flag = [&settings](const char *key, bool defaultValue) { return settings.flag(key, defaultValue); };
    MC1->setEndColour(TitleBand::fromWindowsColour(settings.number("color", 32768)));
    State.CompressionLevel = settings.number("level", 9);
    ComboPath->setEditText(text("dest"));
    CBDatePrefix->setChecked(flag("date", true));
    StartPage->readSettings(settings);
    if (ComboPath->currentText().isEmpty())
        ComboPath->setEditText(ini.readString(QStringLiteral("HistoryCfgDir"), QStringLiteral("last"),
                                              DefaultHistoryEntry()));
    MsgPage->readSettings(settings);
    if (text("spath") == QLatin1String("><"))
        ComboDefDirExtr->setEditText(languageMessage(QStringLiteral("sTempFolder")));
    else
        ComboDefDirExtr->setEditText(text("spath", kWindowsDefaultFolder));
    CbSuccesMsg->setChecked(flag("endmsg", false));
    CbAskFiles->setChecked(flag("chglst", false));
    CbAutoRun->setChecked(flag("autorun", false));
    CBForceOverWrite->setChecked(flag("sow", false));
    RunFilePage->readSettings(settings);
    Animate->setChecked(flag("gifanime", true));
    PictureFile = text("img", Paths.defaultPictureFile);
    Path->setChecked(flag("path", false));
    FormTop->setChecked(flag("ftop", false));
    if (FormTop->isChecked())
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    State.DayFirst = flag("dm", true);
    JJMM->setChecked(State.DayFirst);
    MMJJ->setChecked(!JJMM->isChecked());
    AffichageHint->setChecked(flag("vhint", true));
    if (!QFileInfo::exists(PictureFile))
        PictureFile = Paths.defaultPictureFile;
    showSidePicture();
    EndPage->readSettings(settings);
}

void TWzdForm::SaveGlobalSet()
{
    SaveComboHistory(ComboPath, Paths.iniFileName, QStringLiteral("HistoryCfgDir"));
    SaveComboHistory(ComboDefDirExtr, Paths.iniFileName, QStringLiteral("HistoryExtDir"));
    PageSettings settings(*m_iniFile);
    const auto flag = [&settings](const char *key, bool on) { settings.setFlag(key, on); };
    const auto text = [&settings](const char *key, const QString &value) { settings.setText(key, value); };
    flag("date", CBDatePrefix->isChecked());
    const bool temporaryFolder = ComboDefDirExtr->currentText().contains(languageMessage(QStringLiteral("sTempFolder")));
    text("spath", temporaryFolder ? QStringLiteral("><") : ComboDefDirExtr->currentText());
    flag("sow", CBForceOverWrite->isChecked());
    flag("endmsg", CbSuccesMsg->isChecked());
    flag("autorun", CbAutoRun->isChecked());
    flag("chglst", CbAskFiles->isChecked());
    flag("path", Path->isChecked());
    flag("gifanime", Animate->isChecked());
    for (const WizardPage *page : pages())
        page->writeSettings(settings);
    settings.write();

    // Read by the file managers' menu entries.
    RegistryStore registry;
    if (!registry.openKey(QStringLiteral("SOLVREIK\\Prog\\"), true))
        throw RegistryWriteError(QStringLiteral("date"));
    registry.writeString(QStringLiteral("date"), CBDatePrefix->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    registry.writeString(QStringLiteral("jjmm"), JJMM->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    registry.writeString(QStringLiteral("last"), AddBackslash(ComboPath->currentText()));
}
