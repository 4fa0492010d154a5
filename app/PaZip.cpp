// Page paZip: the archive to convert; its contents viewed with the wizard's
// own page or the desktop's program, and its entries tested.

#include "PaZip.h"

#include "Dialogs.h"
#include "FonctionsUtiles.h"
#include "LibraryProgress.h"
#include "PageWidgets.h"
#include "PathLabel.h"
#include "WizardState.h"
#include "ZipArchiver.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PageWidgets;

// Builds the page top to bottom: the texts, the name field beside its browse button, the shortened
// path, then the viewer check box above the View and Test buttons.
PaZip::PaZip(WizardContext &context) : WizardPage("paZip", "Cap_paZip", context)
{
    layout()->addWidget(LbZipTop = titleLabel(this, "LbZipTop"));
    layout()->addWidget(LbZip2 = textLabel(this, "LbZip2"));
    layout()->addWidget(LbZip3 = textLabel(this, "LbZip3"));
    EdZipFn = named(new QLineEdit(this), "EdZipFn");
    BttnBrowse = browseButton(this, "BttnBrowse");
    layout()->addLayout(row({EdZipFn, BttnBrowse}));
    layout()->addWidget(LbZipFN = named(new PathLabel(this), "LbZipFN"));
    layout()->addStretch(1);
    BtnView = button(this, "BtnView");
    BtnTest = button(this, "BtnTest");
    CbWzdViewer = checkBox(this, "CbWzdViewer");
    CbWzdViewer->setChecked(true);
    layout()->addWidget(CbWzdViewer);
    auto *buttons = row({BtnView, BtnTest}, -1);
    buttons->addStretch(1);
    layout()->addLayout(buttons);
    connect(EdZipFn, &QLineEdit::textChanged, this, &PaZip::EdZipFnChange);
    connect(BttnBrowse, &QPushButton::clicked, this, &PaZip::BttnBrowseClick);
    connect(BtnView, &QPushButton::clicked, this, &PaZip::BtnViewClick);
    connect(BtnTest, &QPushButton::clicked, this, &PaZip::BtnTestClick);
}

// Only a name that is an existing regular file lets the move go on. A folder or a missing file
// gets a message, and showPage is set back to this page.
void PaZip::checkNext(int &showPage)
{
    if (!QFileInfo(EdZipFn->text()).isFile()) {
        dialogs().error(window(), languageMessage("Msg_DatasErr"));
        showPage = paZip;
    }
}

void PaZip::setArchive(const QString &path)
{
    // setText signals textChanged only when the text differs, so the label is also set here for
    // the case where the same path is given again.
    EdZipFn->setText(path);
    LbZipFN->setFileName(path);
}

void PaZip::EdZipFnChange()
{
    const QString path = EdZipFn->text();
    LbZipFN->setFileName(path);
    // Test and View go on and off together, and only while the field names an existing file. Every
    // change, even one made by setArchive, is also sent on as archiveChanged.
    BtnTest->setEnabled(QFileInfo(path).isFile());
    BtnView->setEnabled(BtnTest->isEnabled());
    emit archiveChanged(path);
}

void PaZip::BttnBrowseClick()
{
    const QString chosen = openFileWith(languageMessage("Typ_ZipExeDialog"), EdZipFn->text());
    // A cancelled dialog returns an empty name, and the field keeps what it had.
    if (!chosen.isEmpty())
        EdZipFn->setText(chosen);
    // The match ignores case and looks anywhere in the name, so "Setup.Exe" goes to the executable
    // page and an empty choice never does.
    if (chosen.toUpper().contains(QLatin1String(".EXE")))
        emit executableChosen(chosen);
}

void PaZip::BtnViewClick()
{
    if (!CbWzdViewer->isChecked()) {
        // Shown by the desktop's program for archives; the wizard waits for it.
        RunCommand(EdZipFn->text(), 1, true);
        return;
    }
    // Set before the signal, so whatever handles viewerWanted already finds it set.
    state().ViewerFromZipPage = true;
    emit viewerWanted(EdZipFn->text());
}

void PaZip::BtnTestClick()
{
    za().setZipFileName(EdZipFn->text());
    Test();
}

void PaZip::Test()
{
    TZipArchiver &za = this->za();
    // An archive with no entries gets a message; an engine with no archive name returns without a
    // word.
    if (za.Count() == 0) {
        dialogs().error(window(), languageMessage("Msg_NoZipToTest"));
        return;
    }
    if (za.ZipFileName().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // All entries are selected, and ExtrTest is added to the options the engine already has.
    za.setFSpecArgs({QStringLiteral("*.*")});
    za.setExtrOptions(za.ExtrOptions().with(ExtrTest));
    // The count is taken before the run so the processed count can be compared with it: 10 entries
    // with 7 processed reports 3 in error.
    const int count = za.Count();
    QElapsedTimer clock;
    clock.start();
    bool cancelled = false;
    {
        LibraryProgress progress(window(), za, true);
        za.ExtractEntries();
        cancelled = progress.cancelled();
    }
    const auto elapsed = static_cast<uint32_t>(clock.elapsed());
    QApplication::restoreOverrideCursor();
    // Stopped by the user: what was not checked is not damaged.
    if (cancelled)
        dialogs().information(window(), languageMessage("Msg_TestCancelled") + QString::number(za.ProcessedCount()));
    else if (za.ProcessedCount() == count)
        dialogs().information(window(), languageMessage("Msg_TestOkAndTime") + ElapsedText(0, elapsed));
    else
        dialogs().error(window(), languageMessage("Msg_TestError") + QString::number(count - za.ProcessedCount()));
}
