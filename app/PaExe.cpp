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
#include "TextRoomLabel.h"
#include "WizardState.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PageWidgets;

namespace {

// The folder the executable proposes is one on the Windows machine that
// runs it, so its default is a Windows folder, not one of ours.
const QString kWindowsDefaultFolder = QStringLiteral("C:\\");
// The settings' mark of the temporary folder, which the executable replaces.
const QString kTemporaryMark = QStringLiteral("><");

// A folder of this machine, which means nothing where the executable runs.
bool isLocalFolder(const QString &folder)
{
    return folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('~'));
}

} // namespace

PaExe::PaExe(WizardContext &context) : WizardPage("paExe", "Cap_paExe", context)
{
    layout()->addWidget(LbExeTop = titleLabel(this, "LbExeTop"));
    layout()->addWidget(LbExe1 = textLabel(this, "LbExe1"));
    ComboDefDirExtr = named(new AutoCompleteComboBox(this), "ComboDefDirExtr");
    Bttn3dBrowseDefExtract = browseButton(this, "Bttn3dBrowseDefExtract");
    LbExtrRoom = named(new TextRoomLabel(this, lg(), [this] { return extractionFolder(); }), "LbExtrRoom");
    layout()->addLayout(row({ComboDefDirExtr, Bttn3dBrowseDefExtract, LbExtrRoom}));
    MnuPlaces = named(new QMenu(this), "MnuPlaces");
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
    connect(ComboDefDirExtr, &QComboBox::currentTextChanged, LbExtrRoom, &TextRoomLabel::refresh);
    new FolderBoxFilter(ComboDefDirExtr, FolderBoxFilter::Form::Windows);
    showTemporaryItem();
    // The box may show the language's name for the temporary folder; a new
    // language renames it there, or the choice would be lost (written as
    // that literal folder name instead of "><").
    lg().OnAfterTranslation = [this, shown = QString()](TLanguage *) mutable {
        const QString now = languageMessage("sTempFolder");
        const QString text = ComboDefDirExtr->currentText();
        showTemporaryItem();
        if (!shown.isEmpty() && shown != now && text.contains(shown))
            ComboDefDirExtr->setEditText(QString(text).replace(shown, now));
        shown = now;
        LbExtrRoom->refresh();
    };
}

void PaExe::checkNext(int &showPage)
{
    if (!fitsHeader(LbExtrRoom, ComboDefDirExtr->currentText(), ComboDefDirExtr))
        showPage = paExe;
}

void PaExe::readSettings(const PageSettings &settings)
{
    const QString folder = settings.text("spath", kWindowsDefaultFolder);
    if (folder == kTemporaryMark)
        ComboDefDirExtr->setEditText(languageMessage("sTempFolder"));
    else
        ComboDefDirExtr->setEditText(isLocalFolder(folder) ? kWindowsDefaultFolder : folder);
    CbSuccesMsg->setChecked(settings.flag("endmsg", false));
    CbAskFiles->setChecked(settings.flag("chglst", false));
    CbAutoRun->setChecked(settings.flag("autorun", false));
    CBForceOverWrite->setChecked(settings.flag("sow", false));
    CBNeverOverWrite->setChecked(settings.flag("son", false) && !CBForceOverWrite->isChecked());
}

void PaExe::writeSettings(PageSettings &settings) const
{
    // The temporary folder's item is the language's; the history keeps the
    // folders typed, and "><" for the temporary folder as the last choice.
    const QString temporary = languageMessage("sTempFolder");
    QStringList typed;
    for (int i = 0; i < ComboDefDirExtr->count(); ++i)
        if (const QString entry = ComboDefDirExtr->itemText(i); !entry.contains(temporary) && !isLocalFolder(entry))
            typed << entry;
    SaveHistoryEntries(typed, extractionFolder(), paths().iniFileName, QStringLiteral("HistoryExtDir"));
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
    QString last = ComboDefDirExtr->currentText();
    // Folders of this machine, which earlier versions let in, and marks
    // stay out of the list.
    for (int i = ComboDefDirExtr->count() - 1; i >= 0; --i)
        if (isLocalFolder(ComboDefDirExtr->itemText(i)) || ComboDefDirExtr->itemText(i).contains(kTemporaryMark))
            ComboDefDirExtr->removeItem(i);
    if (last.contains(kTemporaryMark))
        last.replace(kTemporaryMark, languageMessage("sTempFolder"));
    else if (isLocalFolder(last))
        last = kWindowsDefaultFolder;
    showTemporaryItem();
    ComboDefDirExtr->setEditText(last);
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
    const QString text = ComboDefDirExtr->currentText();
    if (text.contains(languageMessage("sTempFolder")))
        return kTemporaryMark;
    return QString(text).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QStringList PaExe::places(const QString &exeName) const
{
    // Forms the executable expands where it runs: %USERPROFILE% is the
    // user's own folder on every Windows since NT.
    return {languageMessage("sTempFolder"),
            QStringLiteral("C:\\Program Files\\") + exeName,
            QStringLiteral("%USERPROFILE%\\Desktop\\") + exeName,
            QStringLiteral("%USERPROFILE%\\Documents\\") + exeName,
            QStringLiteral("C:\\") + exeName};
}

void PaExe::Bttn3dBrowseDefExtractClick()
{
    MnuPlaces->clear();
    for (const QString &place : places(state().ExeName))
        connect(MnuPlaces->addAction(place), &QAction::triggered, this, [this, place] {
            ComboDefDirExtr->setEditText(place);
            ComboDefDirExtr->setFocus();
        });
    // Below the button, reaching left over the box, so it stays over the
    // window it belongs to.
    const QPoint corner(Bttn3dBrowseDefExtract->width() - MnuPlaces->sizeHint().width(),
                        Bttn3dBrowseDefExtract->height());
    MnuPlaces->popup(Bttn3dBrowseDefExtract->mapToGlobal(corner));
}

void PaExe::showTemporaryItem()
{
    const QString temporary = languageMessage("sTempFolder");
    const QString text = ComboDefDirExtr->currentText();
    const QSignalBlocker quiet(ComboDefDirExtr);
    if (ComboDefDirExtr->count() > 0 && ComboDefDirExtr->itemData(0).toBool())
        ComboDefDirExtr->setItemText(0, temporary);
    else
        ComboDefDirExtr->insertItem(0, temporary, true);
    ComboDefDirExtr->setEditText(text);
}
