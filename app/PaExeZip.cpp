// Page paExeZip: an executable turned back into the archive it holds.

#include "PaExeZip.h"

#include "FilePaths.h"
#include "PageWidgets.h"
#include "PageSettings.h"
#include "PathLabel.h"
#include "WizardState.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PageWidgets;

// The convert button starts disabled. Typing, browsing or setExecutable enables it once the field
// names an existing file, and a conversion disables it again.
PaExeZip::PaExeZip(WizardContext &context) : WizardPage("paExeZip", "Cap_paExeZip", context)
{
    layout()->addWidget(LbExeZipTop = titleLabel(this, "LbExeZipTop"));
    layout()->addWidget(LbExeZip1 = textLabel(this, "LbExeZip1"));
    EdExeZipFn = named(new QLineEdit(this), "EdExeZipFn");
    BtnBrowseExe = browseButton(this, "BtnBrowseExe");
    layout()->addLayout(row({EdExeZipFn, BtnBrowseExe}));
    layout()->addWidget(LbFileExe = named(new PathLabel(this), "LbFileExe"));
    layout()->addWidget(LbExeZip2 = textLabel(this, "LbExeZip2"));
    layout()->addWidget(CbExeZipTrash = checkBox(this, "CbExeZipTrash"));
    BtnExeZip = button(this, "BtnExeZip");
    BtnExeZip->setEnabled(false);
    auto *buttons = row({BtnExeZip}, -1);
    buttons->addStretch(1);
    layout()->addLayout(buttons);
    layout()->addStretch(1);
    connect(BtnBrowseExe, &QPushButton::clicked, this, &PaExeZip::BtnBrowseExeClick);
    connect(EdExeZipFn, &QLineEdit::textChanged, this, &PaExeZip::EdExeZipFnChange);
    connect(BtnExeZip, &QPushButton::clicked, this, &PaExeZip::BtnExeZipClick);
}

void PaExeZip::checkNext(int &showPage)
{
    // The archive offered is the executable's name with ".zip", looked for beside it. It is passed
    // on only if that file exists and the convert button is disabled, as it is after
    // BtnExeZipClick or while the field names no file. Otherwise the archive page gets an empty
    // name, not shown at once.
    const QString zip = FilePaths::withExtension(LbFileExe->fileName(), QStringLiteral(".zip"));
    emit archiveChosen(QFileInfo::exists(zip) && !BtnExeZip->isEnabled() ? zip : QString(), false);
    showPage = paZip;
}

void PaExeZip::checkBack(int &showPage)
{
    showPage = paZip;
}

void PaExeZip::setExecutable(const QString &path)
{
    // EdExeZipFnChange is called directly as well, because setText emits textChanged only when the
    // text differs; the same path typed again must still refresh the label and the button.
    EdExeZipFn->setText(path);
    LbFileExe->setFileName(path);
    EdExeZipFnChange();
}

bool PaExeZip::trashesExecutable() const
{
    return CbExeZipTrash->isChecked();
}

void PaExeZip::readSettings(const PageSettings &settings)
{
    // With no stored flag, the executable is kept.
    CbExeZipTrash->setChecked(settings.flag("exetrash", false));
}

void PaExeZip::writeSettings(PageSettings &settings) const
{
    settings.setFlag("exetrash", CbExeZipTrash->isChecked());
}

void PaExeZip::BtnBrowseExeClick()
{
    // The dialog opens at the current field's text; a cancelled dialog gives an empty name, which
    // leaves the field alone.
    const QString chosen = openFileWith(languageMessage("Typ_ZipExeDialog"), EdExeZipFn->text());
    if (!chosen.isEmpty())
        EdExeZipFn->setText(chosen);
    // The test ignores case and looks anywhere in the name, so "Backup.ZIP" picked here goes to
    // the archive page, shown at once, instead of being converted.
    if (chosen.toUpper().contains(QLatin1String(".ZIP")))
        emit archiveChosen(chosen, true);
}

void PaExeZip::EdExeZipFnChange()
{
    LbFileExe->setFileName(EdExeZipFn->text());
    // isFile is false for a folder or a missing path, so the button is enabled only for a regular
    // file.
    BtnExeZip->setEnabled(QFileInfo(EdExeZipFn->text()).isFile());
}

void PaExeZip::BtnExeZipClick()
{
    // SourceFile is set before the signal because the receiver reads the executable from it.
    // Disabling the button afterwards is what lets checkNext pass on the archive beside it.
    state().SourceFile = LbFileExe->fileName();
    emit conversionWanted();
    BtnExeZip->setEnabled(false);
}
