// Page paName: the executable's name and folder, and the names derived
// from them.

#include "PaName.h"

#include "AutoCompleteComboBox.h"
#include "ComboHistory.h"
#include "Dialogs.h"
#include "FilePaths.h"
#include "FolderBoxFilter.h"
#include "FonctionsUtiles.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "PathLabel.h"
#include "PrivateProfile.h"
#include "ProgramFolder.h"
#include "RegistryStore.h"
#include "WindowsFileName.h"
#include "WizardState.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

using namespace PageWidgets;

namespace {

// The folder part of a path, with its final "/".
QString folderOf(const QString &path)
{
    // For example, "/home/a/x.zip" gives "/home/a/", and a name with no "/" gives an empty string.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}


} // namespace

PaName::PaName(WizardContext &context) : WizardPage("paName", "Cap_paName", context)
{
    layout()->addWidget(LbTopName = titleLabel(this, "LbTopName"));
    layout()->addWidget(LbName1 = textLabel(this, "LbName1"));
    // "0000" holds the place until dateOrderChanged puts in the prefix for the current date order
    // and checkbox.
    LbDateZip = named(new QLabel(QStringLiteral("0000"), this), "LbDateZip");
    EdEXEFn = named(new QLineEdit(this), "EdEXEFn");
    LbZipExt = named(new QLabel(QStringLiteral(".exe"), this), "LbZipExt");
    layout()->addLayout(row({LbDateZip, EdEXEFn, LbZipExt}, 1));
    layout()->addWidget(LbName2 = textLabel(this, "LbName2"));
    layout()->addWidget(CBDatePrefix = checkBox(this, "CBDatePrefix"));
    layout()->addWidget(CbKeepZip = checkBox(this, "CbKeepZip"));
    // Checked by default: the archive is kept and a copy is converted.
    CbKeepZip->setChecked(true);
    // Unticked, the archive itself becomes the executable: said here, where
    // the choice is made.
    layout()->addWidget(LbReplacesArchive = textLabel(this, "LbReplacesArchive"));
    // Hidden until UpdateTop finds the archive replaced in place and an archive set.
    LbReplacesArchive->hide();
    layout()->addWidget(LbName3 = textLabel(this, "LbName3"));
    ComboPath = named(new AutoCompleteComboBox(this), "ComboPath");
    BrowPath = browseButton(this, "BrowPath");
    Bttn3DDelComboPath = button(this, "Bttn3DDelComboPath", QStringLiteral("×"));
    Bttn3DDelComboPath->setFixedWidth(BrowPath->width());
    layout()->addLayout(row({ComboPath, BrowPath, Bttn3DDelComboPath}));
    layout()->addWidget(LbFileDest = named(new PathLabel(this), "LbFileDest"));
    layout()->addStretch(1);
    connect(EdEXEFn, &QLineEdit::textChanged, this, &PaName::UpdateTop);
    connect(ComboPath, &QComboBox::currentTextChanged, this, &PaName::UpdateTop);
    connect(CBDatePrefix, &QCheckBox::toggled, this, &PaName::CBDatePrefixClick);
    connect(CbKeepZip, &QCheckBox::toggled, this, &PaName::CbKeepZipClick);
    connect(BrowPath, &QPushButton::clicked, this, &PaName::BrowPathClick);
    connect(Bttn3DDelComboPath, &QPushButton::clicked, this, &PaName::Bttn3DDelComboPathClick);
    new FolderBoxFilter(ComboPath);
    // textEdited and activated come only from the user, unlike currentTextChanged. So setEditText
    // from the settings or the history never marks the folder as chosen.
    connect(ComboPath->lineEdit(), &QLineEdit::textEdited, this, [this] { m_folderChosen = true; });
    connect(ComboPath, &QComboBox::activated, this, [this] { m_folderChosen = true; });
}

void PaName::checkNext(int &showPage)
{
    // Cleared whichever way the checks below turn out.
    state().ViewerFromZipPage = false;
    // The folder is checked only when the archive is kept; in place, the executable goes beside
    // the archive.
    if (EdEXEFn->text().isEmpty() || (keepsArchive() && !QFileInfo(ComboPath->currentText()).isDir())) {
        dialogs().error(window(), languageMessage("Msg_NameOrPathErr"));
        showPage = paName;
    } else if (const QString problem = nameProblem(); !problem.isEmpty()) {
        dialogs().error(window(), problem);
        EdEXEFn->setFocus();
        showPage = paName;
    } else if (const QString problem = folderProblem(); !problem.isEmpty()) {
        dialogs().error(window(), problem);
        ComboPath->setFocus();
        showPage = paName;
    }
    // This runs even when a check above failed. A browsed folder that no longer exists, and is
    // longer than three characters, is offered for creation; mkpath also makes the missing
    // parents.
    const QString &browsed = state().BrowsedFolder;
    if (browsed.size() > 3 && !QFileInfo(browsed).isDir()
        && dialogs().errorQuestion(window(), browsed + languageMessage("Msg_AskCreateDir")))
        QDir().mkpath(browsed);
}

QString PaName::nameProblem() const
{
    // In place, EdEXEFn is disabled and holds the archive's stem, so it is not checked.
    if (!keepsArchive())
        return QString(); // the archive's own name, only the extension changes
    const QString name = EdEXEFn->text();
    switch (WindowsFileName::check(name)) {
    case WindowsFileName::Problem::Character: {
        const QChar c = WindowsFileName::refusedCharacter(name);
        // Control characters and DEL can't be shown, so they are given as a code: a tab, 9, gives
        // "U+0009".
        const bool invisible = c.unicode() < 32 || c.unicode() == 0x7F;
        const QString shown = invisible
            ? QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))
            : QString(c);
        return languageMessage("Msg_ExeNameCharacter").arg(shown);
    }
    case WindowsFileName::Problem::TrailingDotOrBlank:
        return languageMessage("Msg_ExeNameEnd");
    case WindowsFileName::Problem::DeviceName:
        // The part before the first dot, trimmed: "con.txt" gives "con". With no dot, indexOf is
        // -1 and left(-1) keeps the whole name, so "nul" gives "nul".
        return languageMessage("Msg_ExeNameDevice").arg(name.left(name.indexOf(QLatin1Char('.'))).trimmed());
    // An empty name is caught earlier, in checkNext.
    case WindowsFileName::Problem::Empty:
    case WindowsFileName::Problem::None:
        break;
    }
    return QString();
}

QString PaName::folderProblem() const
{
    if (!keepsArchive())
        return QString();
    // access() also sees a read-only mount, which the permission bits hide.
    const QString folder = ComboPath->currentText();
    // Making a file in a folder needs both write and search permission on it, hence W_OK | X_OK.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return languageMessage("Msg_FolderNotWritable").arg(folder);
    return QString();
}

void PaName::readSettings(const PageSettings &settings)
{
    // The stored "dest" comes first. If it is empty, the ini file's last history folder is used,
    // then the default entry.
    ComboPath->setEditText(settings.text("dest"));
    CBDatePrefix->setChecked(settings.flag("date", true));
    if (ComboPath->currentText().isEmpty())
        ComboPath->setEditText(
            ini().readString(QStringLiteral("HistoryCfgDir"), QStringLiteral("last"), DefaultHistoryEntry()));
}

void PaName::writeSettings(PageSettings &settings) const
{
    // The folder history goes to the ini file, not to the page settings.
    SaveComboHistory(ComboPath, paths().iniFileName, QStringLiteral("HistoryCfgDir"));
    settings.setFlag("date", CBDatePrefix->isChecked());
}

void PaName::writeRegistry() const
{
    RegistryStore registry;
    // The exception carries "date", the first value this method would have written.
    if (!registry.openKey(QStringLiteral("SOLVREIK\\Prog\\"), true))
        throw RegistryWriteError(QStringLiteral("date"));
    registry.writeString(QStringLiteral("date"), CBDatePrefix->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    registry.writeString(QStringLiteral("jjmm"), state().DayFirst ? QStringLiteral("1") : QStringLiteral("0"));
    // The file manager's menu writes into this folder, else beside the
    // archive: the box's default, the home folder, is no choice of the user's.
    const QString folder = FilePaths::withSeparator(ComboPath->currentText());
    // A folder still equal to the default counts as chosen only if the user typed, picked or
    // browsed it; otherwise "last" is written empty.
    const bool chosen = m_folderChosen || folder != DefaultHistoryEntry();
    registry.writeString(QStringLiteral("last"), chosen ? folder : QString());
}

void PaName::loadHistory()
{
    LoadComboHistory(ComboPath, paths().iniFileName, QStringLiteral("HistoryCfgDir"), DefaultHistoryEntry());
}

void PaName::setArchive(const QString &archive)
{
    m_archive = archive;
    // UpdateTop is called directly because m_archive changed even when the stem, and so the
    // field's text, stays the same, which emits no signal.
    EdEXEFn->setText(FilePaths::stem(archive));
    UpdateTop();
}

void PaName::dateOrderChanged()
{
    LbDateZip->setText(DatePrefixText(state().DayFirst, CBDatePrefix->isChecked()));
    UpdateTop();
}

bool PaName::keepsArchive() const
{
    return CbKeepZip->isChecked();
}

void PaName::UpdateTop()
{
    // Kept, the folder is the box's text with a separator; in place, it is the archive's own
    // folder.
    const QString folder = CbKeepZip->isChecked() ? FilePaths::withSeparator(ComboPath->currentText()) : folderOf(m_archive);
    // Lower-case extensions: the names are real files on a system where
    // letter case counts. In place, the engine writes the archive's own
    // name with ".exe" ("my.photos.zip" gives "my.photos.exe"): that is the
    // file to show, to ask about and to start.
    LbFileDest->setFileName(CbKeepZip->isChecked()
                                ? folder + LbDateZip->text() + EdEXEFn->text() + QStringLiteral(".exe")
                                : FilePaths::withExtension(m_archive, QStringLiteral(".exe")));
    // Every state name is recomputed here on each change, so they always match the page. With the
    // initial "0000" prefix and the name "photos", the work copy is tmpDir + "0000photos.zip".
    state().SourceFile = m_archive;
    state().WorkZipFile = paths().tmpDir + LbDateZip->text() + EdEXEFn->text() + QStringLiteral(".zip");
    state().DestExeFile = LbFileDest->fileName();
    state().ExeName = EdEXEFn->text();
    state().ReplacesArchive = !CbKeepZip->isChecked();
    LbReplacesArchive->setText(archiveReplacedText(languageMessage("Msg_ArchiveReplaced"), state()));
    // The notice shows only when the archive is replaced and one has been set.
    LbReplacesArchive->setVisible(state().ReplacesArchive && !m_archive.isEmpty());
}

QString PaName::archiveReplacedText(const QString &pattern, const WizardState &state)
{
    // %1 gets the source's file name and %2 the executable's, without folders.
    return pattern.arg(QFileInfo(state.SourceFile).fileName(), QFileInfo(state.DestExeFile).fileName());
}

void PaName::CbKeepZipClick()
{
    const bool keep = CbKeepZip->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{LbName2, LbName3, Bttn3DDelComboPath, ComboPath})
        w->setEnabled(keep);
    // Each switch resets the name to the archive's stem, since in place the executable must take
    // the archive's name.
    EdEXEFn->setText(FilePaths::stem(m_archive));
    EdEXEFn->setEnabled(keep);
    BrowPath->setEnabled(keep);
    // Unticking the archive also unticks the date prefix. The toggle runs CBDatePrefixClick, which
    // refreshes the prefix before the UpdateTop below.
    CBDatePrefix->setChecked(keep);
    CBDatePrefix->setEnabled(keep);
    UpdateTop();
}

void PaName::CBDatePrefixClick()
{
    dateOrderChanged();
}

void PaName::BrowPathClick()
{
    FolderBoxFilter::browse(ComboPath, dialogs(), state().BrowsedFolder);
    // Only a browsed folder that exists marks the choice, and once marked it stays marked.
    m_folderChosen = m_folderChosen || QFileInfo(state().BrowsedFolder).isDir();
}

void PaName::Bttn3DDelComboPathClick()
{
    // The items are cleared first, so the list left is only what ResetComboToDrives puts back.
    ComboPath->clear();
    ResetComboToDrives(ComboPath);
}
