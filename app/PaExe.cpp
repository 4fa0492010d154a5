// Page paExe: the extraction folder the executable proposes and its
// extraction switches.

#include "PaExe.h"

#include "AutoCompleteComboBox.h"
#include "ComboHistory.h"
#include "Dialogs.h"
#include "FolderBoxFilter.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "ProgramFolder.h"
#include "TLanguage.h"
#include "WizardState.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PageWidgets;

namespace {

// The folder the executable proposes is one on the Windows machine that
// runs it, so its default is a Windows folder, not one of ours.
const QString kWindowsDefaultFolder = QStringLiteral("C:\\");

} // namespace

PaExe::PaExe(WizardContext &context) : WizardPage("paExe", "Cap_paExe", context)
{
    layout()->addWidget(LbExeTop = titleLabel(this, "LbExeTop"));
    layout()->addWidget(LbExe1 = textLabel(this, "LbExe1"));
    ComboDefDirExtr = named(new AutoCompleteComboBox(this), "ComboDefDirExtr");
    Bttn3dBrowseDefExtract = browseButton(this, "Bttn3dBrowseDefExtract");
    layout()->addLayout(row({ComboDefDirExtr, Bttn3dBrowseDefExtract}));
    layout()->addWidget(LbExe2 = textLabel(this, "LbExe2"));
    layout()->addWidget(LbExe3 = textLabel(this, "LbExe3"));
    layout()->addWidget(CBForceOverWrite = checkBox(this, "CBForceOverWrite"));
    layout()->addWidget(CBNeverOverWrite = checkBox(this, "CBNeverOverWrite"));
    // Replace every file or keep every file: one at most. Neither: the
    // person running the executable is asked.
    connect(CBForceOverWrite, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CBNeverOverWrite->setChecked(false);
    });
    connect(CBNeverOverWrite, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CBForceOverWrite->setChecked(false);
    });
    layout()->addWidget(CbSuccesMsg = checkBox(this, "CbSuccesMsg"));
    CbSuccesMsg->setChecked(true);
    layout()->addWidget(CbAutoRun = checkBox(this, "CbAutoRun"));
    layout()->addWidget(CbAskFiles = checkBox(this, "CbAskFiles"));
    layout()->addStretch(1);
    connect(Bttn3dBrowseDefExtract, &QPushButton::clicked, this, &PaExe::Bttn3dBrowseDefExtractClick);
    new FolderBoxFilter(ComboDefDirExtr);
    // The box may show the language's name for the temporary folder; a new
    // language renames it there, or the choice would be lost (written as
    // that literal folder name instead of "><").
    lg().OnAfterTranslation = [this, shown = QString()](TLanguage *) mutable {
        const QString now = languageMessage("sTempFolder");
        const QString text = ComboDefDirExtr->currentText();
        if (!shown.isEmpty() && shown != now && text.contains(shown))
            ComboDefDirExtr->setEditText(QString(text).replace(shown, now));
        shown = now;
    };
}

void PaExe::readSettings(const PageSettings &settings)
{
    if (settings.text("spath") == QLatin1String("><"))
        ComboDefDirExtr->setEditText(languageMessage("sTempFolder"));
    else
        ComboDefDirExtr->setEditText(settings.text("spath", kWindowsDefaultFolder));
    CbSuccesMsg->setChecked(settings.flag("endmsg", false));
    CbAskFiles->setChecked(settings.flag("chglst", false));
    CbAutoRun->setChecked(settings.flag("autorun", false));
    CBForceOverWrite->setChecked(settings.flag("sow", false));
    CBNeverOverWrite->setChecked(settings.flag("son", false) && !CBForceOverWrite->isChecked());
}

void PaExe::writeSettings(PageSettings &settings) const
{
    SaveComboHistory(ComboDefDirExtr, paths().iniFileName, QStringLiteral("HistoryExtDir"));
    settings.setText("spath", extractionFolder());
    settings.setFlag("sow", CBForceOverWrite->isChecked());
    settings.setFlag("son", CBNeverOverWrite->isChecked());
    settings.setFlag("endmsg", CbSuccesMsg->isChecked());
    settings.setFlag("autorun", CbAutoRun->isChecked());
    settings.setFlag("chglst", CbAskFiles->isChecked());
}

void PaExe::loadHistory()
{
    LoadComboHistory(ComboDefDirExtr, paths().iniFileName, QStringLiteral("HistoryExtDir"), kWindowsDefaultFolder);
}

bool PaExe::alwaysExtractAll() const
{
    return CbAskFiles->isChecked();
}

bool PaExe::autoRun() const
{
    return CbAutoRun->isChecked();
}

bool PaExe::successMessage() const
{
    return CbSuccesMsg->isChecked();
}

bool PaExe::forceOverwrite() const
{
    return CBForceOverWrite->isChecked();
}

bool PaExe::keepExisting() const
{
    return CBNeverOverWrite->isChecked();
}

QString PaExe::extractionFolder() const
{
    return ComboDefDirExtr->currentText().contains(languageMessage("sTempFolder")) ? QStringLiteral("><")
                                                                                 : ComboDefDirExtr->currentText();
}

void PaExe::Bttn3dBrowseDefExtractClick()
{
    FolderBoxFilter::browse(ComboDefDirExtr, dialogs(), state().BrowsedFolder);
}
