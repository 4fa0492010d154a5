// The main window's widgets, the wiring of its pages, start-up and closing.

#include "TWzdForm.h"

#include "LanguageFilePath.h"
#include "LocaleLanguage.h"
#include "PaEnd.h"
#include "PaExe.h"
#include "PaExeZip.h"
#include "PaMsg.h"
#include "PaName.h"
#include "PaRunFile.h"
#include "PaStart.h"
#include "PaView.h"
#include "PaZip.h"
#include "PageWidgets.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "ShippedLanguages.h"
#include "TLanguage.h"
#include "TNotebook.h"
#include "TitleBand.h"
#include "WizardTexts.h"
#include "ZipMessages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QVBoxLayout>

namespace {

// The smallest client area the pages were drawn for.
constexpr int kMinimumWidth = 447;
constexpr int kMinimumHeight = 284;

} // namespace

using namespace PageWidgets;

TWzdForm::TWzdForm(const ProgramFolder &paths, Dialogs *dialogs, const QStringList &arguments)
    : Paths(paths),
      m_ownDialogs(dialogs ? nullptr : std::make_unique<Dialogs>()),
      m_dialogs(dialogs ? dialogs : m_ownDialogs.get()),
      m_host(*m_dialogs->archiverHost(this)),
      m_za(std::make_unique<TZipArchiver>(&m_host)),
      m_lg(new TLanguage(this)),
      m_iniFile(std::make_unique<PrivateProfile>(paths.iniFileName)),
      m_context{State, Paths, *m_dialogs, *m_lg, *m_za, *m_iniFile}
{
    setObjectName(QStringLiteral("WzdForm"));
    m_lg->Properties = WizardPropertyPaths();
    // The engine's settings on this form.
    m_za->setSFXPath(QStringLiteral("SfxStub.bin"));
    m_za->setHowToDelete(htdFinal);
    m_za->setSFXOverWriteMode(OvrConfirm);
    m_za->setDLLDirectory(paths.folder);
    // Every engine of this process, the pages' own too, speaks the
    // language shown.
    ZipMessages::setTranslation([language = m_lg](int id) { return language->ReadEngineMessage(id); });
    // Only Finish's copies are shown; other long work keeps the busy cursor.
    m_host.onCopyProgress = [this](qint64 done, qint64 total) {
        if (!m_finishRunning)
            return;
        if (m_engineStepRunning)
            EndPage->extractorWritten();
        EndPage->showCopyProgress(done, total);
    };
    buildWidgets();
    connectHandlers();
    FormCreate(arguments);
}

TWzdForm::~TWzdForm()
{
    if (m_qtTexts)
        QCoreApplication::removeTranslator(m_qtTexts.get());
    ZipMessages::setTranslation({});
    qApp->removeEventFilter(this);
    m_za->UnloadZipLibrary();
}

TWzdForm::Page TWzdForm::currentPage() const
{
    return static_cast<Page>(NoteBook1->PageIndex());
}

QList<WizardPage *> TWzdForm::pages() const
{
    QList<WizardPage *> pages;
    for (int i = 0; i < NoteBook1->count(); ++i)
        if (auto *page = qobject_cast<WizardPage *>(NoteBook1->widget(i)))
            pages << page;
    return pages;
}

WizardPage *TWzdForm::pageAt(Page page) const
{
    return qobject_cast<WizardPage *>(NoteBook1->widget(page));
}

QString TWzdForm::languageMessage(const QString &key) const
{
    return m_lg->ReadMessage(key);
}

void TWzdForm::buildWidgets()
{
    MC1 = named(new TitleBand(this), "MC1");
    Image1 = named(new QLabel(this), "Image1");
    Image1->setFixedSize(57, 230);
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    NoteBook1 = named(new TNotebook(this), "NoteBook1");
    NoteBook1->setMinimumSize(369, 230);
    NoteBook1->setAutoFillBackground(true);
    QPalette silver = NoteBook1->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    // The style's disabled grey is nearly silver itself: greyed-out boxes
    // such as the button-set pair would lose their texts.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        silver.setColor(QPalette::Disabled, role, QColor(110, 110, 110));
    NoteBook1->setPalette(silver);
    buildPages();
    Wzd = named(new TWizardFrame(this), "Wzd");
    Wzd->SetNoteBook(NoteBook1);

    auto *pages = new QHBoxLayout;
    pages->setContentsMargins(8, 4, 6, 6);
    pages->setSpacing(7);
    pages->addWidget(Image1, 0, Qt::AlignTop);
    pages->addWidget(NoteBook1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A fixed border, as the pages were drawn for, but one that follows its
    // texts: a language chosen from the menu may need more room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(MC1);
    layout->addLayout(pages, 1);
    layout->addWidget(Wzd);
    setMinimumSize(kMinimumWidth, kMinimumHeight + MC1->height());
    buildMenus();
}

void TWzdForm::buildPages()
{
    NoteBook1->AddPage(QStringLiteral("paStart"), StartPage = new PaStart(m_context));
    NoteBook1->AddPage(QStringLiteral("paZip"), ZipPage = new PaZip(m_context));
    NoteBook1->AddPage(QStringLiteral("paName"), NamePage = new PaName(m_context));
    NoteBook1->AddPage(QStringLiteral("paExe"), ExePage = new PaExe(m_context));
    NoteBook1->AddPage(QStringLiteral("paMsg"), MsgPage = new PaMsg(m_context));
    NoteBook1->AddPage(QStringLiteral("paRunFile"), RunFilePage = new PaRunFile(m_context));
    NoteBook1->AddPage(QStringLiteral("paView"), ViewPage = new PaView(*m_za, *m_lg, *this));
    NoteBook1->AddPage(QStringLiteral("paExeZip"), ExeZipPage = new PaExeZip(m_context));
    NoteBook1->AddPage(QStringLiteral("paEnd"), EndPage = new PaEnd(m_context));
}

void TWzdForm::buildMenus()
{
    const auto action = [this](QMenu *menu, const char *name, bool checkable = false) {
        QAction *a = named(menu->addAction(QString()), name);
        a->setParent(this); // found by the translation pass under the form
        a->setCheckable(checkable);
        return a;
    };
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    MnuLang = named(PopupMenu1->addMenu(QString()), "MnuLang");
    auto *languages = new QActionGroup(this);
    for (auto [slot, name] : {std::pair{&MnuFrench, "MnuFrench"}, {&MnuEnglish, "MnuEnglish"},
                              {&MnuDeutsch, "MnuDeutsch"}, {&mnuItalian, "mnuItalian"}, {&mnuSpanish, "mnuSpanish"}}) {
        *slot = action(MnuLang, name, true);
        languages->addAction(*slot);
    }
    MnuLang->addSeparator()->setObjectName(QStringLiteral("N1"));
    MnuCustom = action(MnuLang, "MnuCustom", true);
    languages->addAction(MnuCustom);
    CustomEnd = action(PopupMenu1, "CustomEnd");
    CustomEnd->setVisible(false);
    Path = action(PopupMenu1, "Path", true);
    FormatDate = named(PopupMenu1->addMenu(QString()), "FormatDate");
    JJMM = action(FormatDate, "JJMM", true);
    MMJJ = action(FormatDate, "MMJJ", true);
    FormTop = action(PopupMenu1, "FormTop", true);
    AffichageHint = action(PopupMenu1, "AffichageHint", true);
    PopMnuGif = named(new QMenu(this), "PopMnuGif");
    LoadGif = action(PopMnuGif, "LoadGif");
    LoadGif->setText(QStringLiteral("Load"));
    Animate = action(PopMnuGif, "Animate", true);
    Animate->setText(QStringLiteral("Animation"));
    Color = action(PopMnuGif, "Color");
    Color->setText(QStringLiteral("Color"));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TWzdForm::openSideMenu(const QPoint &at)
{
    PopupMenu1->popup(mapToGlobal(at));
}

void TWzdForm::FormCreate(const QStringList &arguments)
{
    for (const auto &[item, name] : languageMenuItems())
        item->setEnabled(QFileInfo::exists(LanguageFilePath(name, Paths.folder)));
    // Until the user picks one, the desktop's language when it is one of ours.
    const QString languageName =
        m_iniFile->readString(QStringLiteral("general"), QStringLiteral("lang"), FirstStartLanguageName());
    m_lg->FN = LanguageFilePath(languageName, Paths.folder);
    m_lg->Translate();
    m_languageShown = languageName;
    loadQtTranslation(languageName);
    // Without its file the built-in English texts are shown.
    markLanguage(QFileInfo::exists(m_lg->FN) ? languageName : QStringLiteral("English"));
    setWindowTitle(languageMessage(QStringLiteral("Cap_paStart")));
    // Said once; the built-in English texts stand in meanwhile.
    if (!QFileInfo::exists(m_lg->FN))
        m_dialogs->error(this, languageMessage(QStringLiteral("Msg_LanguageFileMissing")) + m_lg->FN);
    // A folder of this wizard's own under tmp/, after the folders of
    // wizards that are gone were cleared: two wizards never meet there.
    QDir().mkpath(Paths.tmpDir);
    m_tmpFolder = std::make_unique<WizardTmpFolder>(Paths.tmpDir);
    if (m_tmpFolder->isValid())
        Paths.tmpDir = m_tmpFolder->path();
    LoadGlobalSet();
    setAcceptDrops(true);
    MsgPage->CbSFXMsgClick();
    RunFilePage->CbRunAFileClick();
    NamePage->CBDatePrefixClick();
    NamePage->CbKeepZipClick();
    NamePage->loadHistory();
    ExePage->loadHistory();
    NamePage->UpdateTop();
    ZipPage->EdZipFnChange();
    // The preview shows the restored icon, which is the one the executable gets.
    MsgPage->IconIndexChanged();
    EndPage->resetProgressLabels();
    m_za->setUnattended(false);
    m_za->LoadZipLibrary();
    chooseHelpFile(languageName);
    // Taken once the window is on the screen: what they have to say about
    // a bad file is said over the window, in its language.
    m_startArguments = arguments;
}

void TWzdForm::centreOnScreen()
{
    // In the middle of the screen it opens on, its top left corner on it
    // when the screen is smaller than the window.
    if (!screen())
        return;
    const QRect area = screen()->availableGeometry();
    QRect placed = frameGeometry();
    placed.moveCenter(area.center());
    move(std::max(placed.left(), area.left()), std::max(placed.top(), area.top()));
}

void TWzdForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_startArgumentsTaken)
        return;
    m_startArgumentsTaken = true;
    centreOnScreen();
    GestionParametres(m_startArguments);
}

void TWzdForm::showPageDirectly(Page page)
{
    NoteBook1->SetPageIndex(page);
    WzdPageChange(); // its own window title, as after a move
}

void TWzdForm::closeEvent(QCloseEvent *event)
{
    if (m_finishRunning) {
        event->ignore();
        return;
    }
    if (!m_closing) {
        m_closing = true;
        FormClose();
    }
    event->accept();
}

void TWzdForm::FormClose()
{
    // Finish stands: the executable it replaced goes for good.
    if (!m_written.replaced.isEmpty())
        QFile::remove(m_written.replaced);
    if (NamePage->keepsArchive() && !State.WorkZipFile.isEmpty()) {
        const QFileInfo work(State.WorkZipFile);
        m_za->EraseFile(work.path() + QLatin1Char('/') + work.completeBaseName() + QStringLiteral(".*"), htdFinal);
    }
    setAcceptDrops(false);
    // Stopped by a signal, nobody may be there to answer a box: the reason
    // goes to the terminal or the desktop's log instead.
    const auto tell = [this](const QString &text) {
        if (m_quitRequested)
            qWarning("%s", qPrintable(text));
        else
            m_dialogs->error(this, text);
    };
    try {
        SaveGlobalSet();
    } catch (const ProfileWriteError &e) {
        tell(e.message());
    } catch (const RegistryWriteError &e) {
        tell(e.message());
    }
}

void TWzdForm::quitOnSignal()
{
    m_quitRequested = true;
    // An open question is answered as Escape answers it (No, Cancel): the
    // safe answer, and it must not hold the quit.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    if (m_finishRunning) {
        EndPage->cancel(); // the window closes once Finish has stopped
        return;
    }
    m_za->setCancelRequested(true); // a long add, delete or test stops at its next piece
    close();
}

void TWzdForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ActivationChange)
        MC1->update();
    QWidget::changeEvent(event);
}

void TWzdForm::showSidePicture()
{
    delete m_movie;
    m_movie = nullptr;
    Image1->clear();
    if (!QFileInfo::exists(PictureFile))
        return;
    m_movie = new QMovie(PictureFile, QByteArray(), this);
    if (m_movie->isValid() && m_movie->frameCount() != 1) {
        Image1->setMovie(m_movie);
        if (Animate->isChecked())
            m_movie->start();
        else
            m_movie->jumpToFrame(0);
    } else {
        delete m_movie;
        m_movie = nullptr;
        Image1->setPixmap(QPixmap(PictureFile).scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void TWzdForm::applyLanguage(const QString &name)
{
    m_lg->FN = LanguageFilePath(name, Paths.folder);
    // A menu command must not throw into the event loop: a failed step is
    // said, and the steps after it do not run.
    const auto failed = [this](const QString &message) {
        m_dialogs->error(this, message);
        markLanguage(m_languageShown);
    };
    try {
        m_iniFile->writeString(QStringLiteral("general"), QStringLiteral("lang"), name);
        m_lg->Translate();
        m_languageShown = name;
        m_lg->WriteRegistryEntries();
        // The menus the file managers show speak the wizard's language too.
        if (StartPage->menuEntriesWanted())
            StartPage->installMenuEntries();
    } catch (const ProfileWriteError &e) {
        failed(e.message());
        return;
    } catch (const TranslationError &e) {
        failed(e.message());
        return;
    } catch (const RegistryWriteError &e) {
        failed(e.message());
        return;
    }
    markLanguage(name);
    loadQtTranslation(name);
    // The window title is the shown page's caption, in the new language.
    WzdPageChange();
    chooseHelpFile(name);
}

std::vector<std::pair<QAction *, QString>> TWzdForm::languageMenuItems() const
{
    const auto named = [](const char *code) {
        return QString::fromLatin1(ShippedLanguages::byCode(QLatin1String(code))->name);
    };
    return {{MnuFrench, named("fr")},   {MnuEnglish, named("en")}, {MnuDeutsch, named("de")},
            {mnuItalian, named("it")}, {mnuSpanish, named("es")}, {MnuCustom, QStringLiteral("custom")}};
}

void TWzdForm::loadQtTranslation(const QString &languageName)
{
    // Qt's own dialogs (files, folders, colours) and standard buttons in the
    // wizard's language, from Qt's translations where they are installed.
    if (m_qtTexts) {
        QCoreApplication::removeTranslator(m_qtTexts.get());
        m_qtTexts.reset();
    }
    const QString code = LanguageCode(languageName);
    if (code.isEmpty() || code == QLatin1String("en"))
        return;
    auto texts = std::make_unique<QTranslator>();
    if (texts->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(texts.get());
        m_qtTexts = std::move(texts);
    }
}

void TWzdForm::markLanguage(const QString &name)
{
    for (const auto &[item, itemName] : languageMenuItems())
        item->setChecked(itemName.compare(name, Qt::CaseInsensitive) == 0);
}

void TWzdForm::connectPages()
{
    connect(ZipPage, &PaZip::archiveChanged, NamePage, &PaName::setArchive);
    connect(ZipPage, &PaZip::archiveChanged, ViewPage, &PaView::UpdateGrid);
    connect(ZipPage, &PaZip::executableChosen, this, [this](const QString &executable) {
        ExeZipPage->setExecutable(executable);
        showPageDirectly(paExeZip);
    });
    connect(ZipPage, &PaZip::viewerWanted, this, [this](const QString &archive) {
        ViewPage->showAsViewer(archive);
        showPageDirectly(paView);
    });
    connect(RunFilePage, &PaRunFile::pickerWanted, this, [this] {
        ViewPage->showAsPicker();
        showPageDirectly(paView);
    });
    connect(ExeZipPage, &PaExeZip::archiveChosen, this, [this](const QString &archive, bool shown) {
        ZipPage->setArchive(archive);
        if (shown)
            showPageDirectly(paZip);
    });
    connect(ExeZipPage, &PaExeZip::conversionWanted, this, &TWzdForm::GoForZip);
    connect(EndPage, &PaEnd::showWrittenWanted, this, [this](const QString &path) {
        if (!m_dialogs->showInFileManager(path))
            m_dialogs->error(this, languageMessage(QStringLiteral("Msg_ShowExeFailed")) + path);
    });
}

void TWzdForm::error(const QString &text)
{
    m_dialogs->error(this, text);
}

bool TWzdForm::confirm(const QString &text)
{
    return m_dialogs->confirm(this, text);
}

void TWzdForm::information(const QString &text)
{
    m_dialogs->information(this, text);
}

QString TWzdForm::openFileWithLastFilter()
{
    // Files to add mostly lie beside their archive.
    const QString archive = m_za->ZipFileName();
    const QString start = archive.isEmpty() ? QString() : QFileInfo(archive).absolutePath() + QLatin1Char('/');
    return m_dialogs->openFile(this, State.LastOpenFilter, start);
}

bool TWzdForm::addsFolderNames() const
{
    return Path->isChecked();
}

int TWzdForm::compressionLevel() const
{
    return State.CompressionLevel;
}

void TWzdForm::commandPicked(const QString &name)
{
    RunFilePage->setCommand(name);
}

void TWzdForm::connectHandlers()
{
    Wzd->OnPageChanging = [this](TWizDirection direction, int &showPage) { WzdPageChanging(direction, showPage); };
    Wzd->OnPageChange = [this](TWizardFrame *) { WzdPageChange(); };
    Wzd->OnEndClick = [this](TWizardFrame *) { WzdEndClick(); };
    Wzd->OnHelpClick = [this](TWizardFrame *) { WzdHelpClick(); };
    Wzd->OnHandlerError = [this](TWizardFrame *, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            m_dialogs->error(this, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            m_dialogs->error(this, QStringLiteral("?"));
        }
    };
    connectPages();
    connect(FormTop, &QAction::triggered, this, &TWzdForm::FormTopClick);
    connect(AffichageHint, &QAction::triggered, this, &TWzdForm::AffichageHintClick);
    connect(LoadGif, &QAction::triggered, this, &TWzdForm::LoadGifClick);
    connect(Animate, &QAction::triggered, this, &TWzdForm::AnimateClick);
    connect(Color, &QAction::triggered, this, &TWzdForm::ColorClick);
    connect(FormatDate, &QMenu::aboutToShow, this, &TWzdForm::FormatDateClick);
    connect(JJMM, &QAction::triggered, this, &TWzdForm::JJMMClick);
    connect(MMJJ, &QAction::triggered, this, &TWzdForm::MMJJClick);
    connect(this, &QWidget::customContextMenuRequested, this, &TWzdForm::openSideMenu);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopMnuGif->popup(Image1->mapToGlobal(at)); });
    for (const auto &[item, name] : languageMenuItems())
        connect(item, &QAction::triggered, this, [this, language = name] { applyLanguage(language); });
    // The whole application's keys, the folder boxes' too: an application
    // filter sees each press before the boxes' own filters, so one filter
    // here, never a second on a field (that doubled help and the quit
    // question).
    qApp->installEventFilter(this);
}
