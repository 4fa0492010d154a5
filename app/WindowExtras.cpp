// Around the wizard: the command line, dropped files, the Escape and F1
// keys, the context menus' switches and the date order, the side picture
// and the About box.

#include "TWzdForm.h"

#include "ArgumentUse.h"
#include "FilePaths.h"
#include "FonctionsUtiles.h"
#include "PaEnd.h"
#include "PaExeZip.h"
#include "PaName.h"
#include "PaView.h"
#include "PaZip.h"
#include "PrivateProfile.h"
#include "ShippedLanguages.h"
#include "TAbout.h"
#include "TLanguage.h"
#include "TNotebook.h"
#include "TitleBand.h"
#include "WizardTexts.h"

#include <QAction>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace {
const QString kWzd = QStringLiteral("wzd");

// The switches are written the moment they change; a settings file that
// cannot be written is said rather than thrown into the event loop.
template <typename Write>
void writeAtOnce(Dialogs &dialogs, QWidget *parent, Write write)
{
    try {
        write();
    } catch (const ProfileWriteError &e) {
        dialogs.error(parent, e.message());
    }
}
} // namespace

void TWzdForm::GestionParametres(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return;
    const QString argument = QFileInfo(arguments.first()).absoluteFilePath();
    const ArgumentUse use = argumentUse(argument);
    if (use.archive)
        ZipPage->setArchive(argument);
    if (use.executable) {
        showPageDirectly(paExeZip);
        ExeZipPage->setExecutable(argument);
    }
}

void TWzdForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TWzdForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile(); // the whole name, however long
    dropFiles(files);
    event->acceptProposedAction();
}

void TWzdForm::dropFiles(const QStringList &files)
{
    for (const QString &file : files) {
        const QString upper = file.toUpper();
        if (upper.contains(QLatin1String(".EXE")) && currentPage() == paZip) {
            ExeZipPage->setExecutable(file);
            showPageDirectly(paExeZip);
        }
        if (upper.contains(QLatin1String(".EXE")) && currentPage() == paExeZip)
            ExeZipPage->setExecutable(file);
        if (currentPage() == paZip && upper.contains(QLatin1String(".ZIP")))
            ZipPage->setArchive(file);
        if (currentPage() == paView) {
            // A folder brings all its files.
            const QString fileSpec =
                QFileInfo(file).isDir() ? FilePaths::withSeparator(file) + QStringLiteral("*.*") : file;
            ViewPage->ZipAdd(fileSpec);
        }
    }
    ViewPage->FillContentsGrid();
}

void TWzdForm::FormKeyDown(int key)
{
    // Escape always means leave, and asks, on every page, before Finish as
    // after it; while Finish runs it stops it, every file as it was.
    if (key == Qt::Key_Escape && m_undoing)
        return; // the files are being put back as they were
    if (key == Qt::Key_Escape && finishRunning())
        EndPage->cancel();
    else if (key == Qt::Key_Escape)
        askToQuit();
    else if (key == Qt::Key_F1)
        showHelp(helpTopicOfPage(currentPage()));
}

void TWzdForm::FormTopClick()
{
    const bool onTop = FormTop->isChecked();
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show(); // a changed window flag hides the window
    writeAtOnce(*m_dialogs, this, [&] { m_iniFile->writeBool(kWzd, QStringLiteral("ftop"), onTop); });
}

void TWzdForm::AffichageHintClick()
{
    // The application filter drops tool tips while the mark is off.
    writeAtOnce(*m_dialogs, this, [&] { m_iniFile->writeBool(kWzd, QStringLiteral("vhint"), AffichageHint->isChecked()); });
}

void TWzdForm::LoadGifClick()
{
    const QString chosen = m_dialogs->openFile(this, languageMessage(QStringLiteral("Typ_PictureDialog")), PictureFile);
    if (chosen.isEmpty())
        return;
    // Read whole: a file cut short or only named like a picture is refused
    // before it replaces the picture shown and the one remembered.
    if (QImageReader(chosen).read().isNull()) {
        m_dialogs->error(this, languageMessage(QStringLiteral("Msg_NotAPicture")).arg(QFileInfo(chosen).fileName()));
        return;
    }
    PictureFile = chosen;
    showSidePicture();
    writeAtOnce(*m_dialogs, this, [&] { m_iniFile->writeString(kWzd, QStringLiteral("img"), PictureFile); });
}

void TWzdForm::AnimateClick()
{
    showSidePicture();
    writeAtOnce(*m_dialogs, this, [&] { m_iniFile->writeBool(kWzd, QStringLiteral("gifanime"), Animate->isChecked()); });
}

void TWzdForm::ColorClick()
{
    const QColor chosen = m_dialogs->colour(this, MC1->endColour());
    if (!chosen.isValid())
        return;
    MC1->setEndColour(chosen);
    writeAtOnce(*m_dialogs, this,
                [&] { m_iniFile->writeInteger(kWzd, QStringLiteral("color"), TitleBand::toWindowsColour(chosen)); });
}

void TWzdForm::WzdHelpClick()
{
    TAbout about({m_lg->ReadButton(QStringLiteral("sClose")), m_lg->ReadThanks(QStringLiteral("sNameInBlue")),
                  m_lg->ReadThanks(QStringLiteral("sHint"))},
                 this);
    // The box is not there when the window is translated: its own lines now.
    const PrivateProfile language(m_lg->FN);
    for (const QString &path : WizardPropertyPaths())
        if (path.startsWith(QLatin1String("About."), Qt::CaseInsensitive))
            m_lg->ApplyTranslation(path, language.readString(QStringLiteral("Translations"), path, QString()));
    about.openUrl = [this](const QUrl &url) { m_dialogs->openUrl(url); };
    about.openHelp = [this] { showHelp(200); };
    m_dialogs->run(about);
}

QString TWzdForm::helpFile() const
{
    return Paths.folder + m_helpFile;
}

void TWzdForm::showHelp(int topic)
{
    QUrl url = QUrl::fromLocalFile(helpFile());
    url.setFragment(QString::number(topic));
    // Without xdg-open or a browser, F1 would do nothing visible: the user
    // is told where the page is, to open it some other way.
    if (!m_dialogs->openUrl(url))
        m_dialogs->information(this, languageMessage(QStringLiteral("Msg_HelpNotOpened"))
                                         + QDir::toNativeSeparators(helpFile()));
}

int TWzdForm::helpTopicOfPage(Page page)
{
    return 210 + 10 * static_cast<int>(page); // the help pages' anchors
}

void TWzdForm::chooseHelpFile(const QString &languageName)
{
    // A language without its own page falls back to the English one.
    const ShippedLanguage *language = ShippedLanguages::byName(languageName);
    QString page = language ? QLatin1String(language->helpPage) : QStringLiteral("velmorak_e.html");
    if (!QFileInfo::exists(Paths.folder + page))
        page = QStringLiteral("velmorak_e.html");
    m_helpFile = page;
}

void TWzdForm::FormatDateClick()
{
    const QDate today = QDate::currentDate();
    const QString day = QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0'));
    const QString month = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    JJMM->setText(languageMessage(QStringLiteral("Mnu_JMArchive1")) + day + month
                  + languageMessage(QStringLiteral("Mnu_JMArchive2")));
    MMJJ->setText(languageMessage(QStringLiteral("Mnu_JMArchive3")) + month + day
                  + languageMessage(QStringLiteral("Mnu_JMArchive2")));
}

// Both items swap the order, the one already checked too.
void TWzdForm::JJMMClick()
{
    const bool dayFirst = !State.DayFirst;
    State.DayFirst = dayFirst;
    JJMM->setChecked(dayFirst);
    MMJJ->setChecked(!dayFirst);
    writeAtOnce(*m_dialogs, this, [&] { m_iniFile->writeBool(kWzd, QStringLiteral("dm"), dayFirst); });
    NamePage->dateOrderChanged();
}

void TWzdForm::MMJJClick()
{
    JJMMClick();
}
