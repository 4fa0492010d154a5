// MANTOLE.INI: read once at start-up in a fixed order, written at close.

#include "TWzdForm.h"

#include "AutoCompleteComboBox.h"
#include "ComboHistory.h"
#include "FonctionsUtiles.h"
#include "PageSettings.h"
#include "PaStart.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "TLanguage.h"
#include "TitleBand.h"
#include "ZipToExeOptions.h"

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
    CbSFXMsg->setChecked(flag("msgsfx", false));
    edTypeboiteInt->setText(text("iboxmsg", QStringLiteral("2")));
    // The boxes follow the stored code; else a Yes/No chosen last time
    // would silently become OK/Cancel in the next executable.
    CbYesNo->setChecked(edTypeboiteInt->text() == QLatin1String("3"));
    EdMsgSfx->setText(text("smsg"));
    EdTitre->setText(text("stitre"));
    IconEdit->setText(text("iconame", Paths.defaultIconFile));
    IconIndexUD->setValue(settings.number("icoIndex", 0));
    if (text("spath") == QLatin1String("><"))
        ComboDefDirExtr->setEditText(languageMessage(QStringLiteral("sTempFolder")));
    else
        ComboDefDirExtr->setEditText(text("spath", kWindowsDefaultFolder));
    CbSuccesMsg->setChecked(flag("endmsg", false));
    CbAskFiles->setChecked(flag("chglst", false));
    CbAutoRun->setChecked(flag("autorun", false));
    CBForceOverWrite->setChecked(flag("sow", false));
    CbRunAFile->setChecked(flag("runfile", false));
    // A command stored with the folder in front of "><" keeps what follows.
    State.CommandToRun = ZipToExeOptions::storedCommand(text("scmd"));
    EDCmdLn->setText(State.CommandToRun);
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
    Step1Text = text("1debut", languageMessage(QStringLiteral("Cap_3dHot")));
    Step1EndText = text("1fin", languageMessage(QStringLiteral("Cap_3dHotEnd")));
    Step2Text = text("2debut", languageMessage(QStringLiteral("Cap_3dWind")));
    Step2EndText = text("2fin", languageMessage(QStringLiteral("Cap_3dWindEnd")));
    State.StepDelay = settings.number("wait12", 2000);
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
    flag("runfile", CbRunAFile->isChecked());
    text("scmd", State.CommandToRun);
    flag("msgsfx", CbSFXMsg->isChecked());
    text("smsg", EdMsgSfx->text());
    text("iboxmsg", edTypeboiteInt->text());
    text("stitre", EdTitre->text());
    text("iconame", IconEdit->text());
    settings.setNumber("icoIndex", IconIndexUD->value());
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
