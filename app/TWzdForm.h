#pragma once
// The main window: the nine wizard pages in one notebook, the wizard frame
// below them, the side picture and the context menus. Each page is a class
// of its own (PaStart … PaEnd, the contents page PaView); the form wires
// them around one shared WizardState:
//   TWzdForm.cpp           widgets, pages' wiring, start-up and closing
//   TWzdFormSettings.cpp   reading and writing MANTOLE.INI
//   TWzdFormFlow.cpp       page moves, the end button and Finish
//   TWzdFormConversion.cpp ZipToExe, GoForExe, GoForZip
//   WindowExtras.cpp       command line, drops, keys, menus and help
// Every widget's object name is the one the language files use.

#include "ContentsPageHost.h"
#include "CopyProgressHost.h"
#include "Dialogs.h"
#include "PaEnd.h"
#include "ProgramFolder.h"
#include "SfxConversion.h"
#include "TWizardFrame.h"
#include "WizardContext.h"
#include "WizardPage.h"
#include "WizardState.h"
#include "WizardTmpFolder.h"
#include "ZipArchiver.h"
#include "ZipToExeOptions.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PaExe;
class PaExeZip;
class PaMsg;
class PaName;
class PaRunFile;
class PaStart;
class PaView;
class PaZip;
class PrivateProfile;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMovie;
class QTranslator;
class TLanguage;
class TNotebook;
class TitleBand;

class TWzdForm : public QWidget, private ContentsPageHost {
    Q_OBJECT

public:
    using Page = WizardPage::Page;
    using enum WizardPage::Page;

    // The form of a program living in paths; dialogs answers its questions
    // (owned by the caller; nullptr: the standard dialogs). FormCreate runs
    // at once; arguments, standing for the command line, are taken when the
    // window is first shown.
    explicit TWzdForm(const ProgramFolder &paths, Dialogs *dialogs = nullptr, const QStringList &arguments = {});
    ~TWzdForm() override;

    ProgramFolder Paths;
    QString PictureFile;
    // What the pages share.
    WizardState State;

    TZipArchiver &ZA() { return *m_za; }
    TLanguage &Lg() { return *m_lg; }
    TNotebook *NoteBook1 = nullptr;
    TWizardFrame *Wzd = nullptr;
    Page currentPage() const;
    // True while the Finish sequence runs: moves, the end button and
    // closing wait for it.
    bool finishRunning() const { return m_finishRunning; }
    // SIGTERM, SIGINT or SIGHUP: as Close, without a question: a running
    // Finish is cancelled, an open question answered No, the working copies
    // cleared and the settings written before the window closes.
    void quitOnSignal();

    // ---- The pages ----
    PaStart *StartPage;
    PaZip *ZipPage;
    PaName *NamePage;
    PaExe *ExePage;
    PaMsg *MsgPage;
    PaRunFile *RunFilePage;
    PaView *ViewPage;
    PaExeZip *ExeZipPage;
    PaEnd *EndPage;

    // ---- The window's own widgets ----
    QLabel *Image1;
    TitleBand *MC1;
    QMenu *PopupMenu1, *MnuLang, *FormatDate, *PopMnuGif;
    QAction *MnuFrench, *MnuEnglish, *MnuDeutsch, *mnuItalian, *mnuSpanish, *MnuCustom, *CustomEnd;
    QAction *Path, *JJMM, *MMJJ, *FormTop, *AffichageHint, *LoadGif, *Animate, *Color;

    // ---- Handlers (named after their widget and event) ----
    void FormCreate(const QStringList &arguments);
    void FormClose();
    void LoadGlobalSet();
    void SaveGlobalSet();
    void WzdPageChanging(TWizDirection direction, int &showPage);
    void WzdPageChange();
    void WzdEndClick();
    void WzdHelpClick();
    void DoWhenWzdFinished();
    // The command line, drops, keys, menus and help.
    void GestionParametres(const QStringList &arguments);
    void dropFiles(const QStringList &files);
    void FormKeyDown(int key);
    void FormTopClick();
    void AffichageHintClick();
    void LoadGifClick();
    void AnimateClick();
    void ColorClick();
    // The help page of the current language, and its topic for a page.
    QString helpFile() const;
    static int helpTopicOfPage(Page page);
    void showHelp(int topic);
    // The source listed and found convertible (Finish's first step);
    // false, the reason said, when it is not.
    bool sourceConvertible();
    // The executable's options from the pages and the settings' "sfx"
    // section; nullopt, said, when the section cannot be used.
    std::optional<ZipToExeOptions> exeOptionsFromPages();
    PaEnd::Outcome ZipToExe(const ZipToExeOptions &options);
    // A conversion with the engine's messages kept for reportFailure,
    // which says in one box what failed and the system's reason.
    SfxConversion::Result runConversion(const SfxConversion::Request &request);
    void reportFailure(const SfxConversion::Result &result, const SfxConversion::Request &request);
    PaEnd::Outcome GoForExe();
    void GoForZip();
    void FormatDateClick();
    void JJMMClick();
    void MMJJClick();
    // The language chosen in the settings, and the one shown.
    void applyLanguage(const QString &name);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void centreOnScreen();
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What the contents page asks of the window.
    void error(const QString &text) override;
    bool confirm(const QString &text) override;
    void information(const QString &text) override;
    QString openFileWithLastFilter() override;
    bool addsFolderNames() const override;
    int compressionLevel() const override;
    void commandPicked(const QString &name) override;

    void chooseHelpFile(const QString &languageName);
    // The language menu's items and the languages they choose; the one
    // shown is marked.
    std::vector<std::pair<QAction *, QString>> languageMenuItems() const;
    void markLanguage(const QString &name);
    void loadQtTranslation(const QString &languageName);
    void buildWidgets();
    void buildPages();
    void buildMenus();
    void connectHandlers();
    void connectPages();
    // The pages in the notebook's order, and the one at an index: nullptr
    // for the contents page, which is not one of ours.
    QList<WizardPage *> pages() const;
    WizardPage *pageAt(Page page) const;
    void showPageDirectly(Page page);
    // The quit question; Yes closes the window.
    void askToQuit();
    // Back from paEnd: what Finish did is undone.
    void undoFinish();
    void showSidePicture();
    QString languageMessage(const QString &key) const;
    void openSideMenu(const QPoint &at);
    // The executable this run wrote and what it looked like right after
    // Finish: Back may only turn back that very file.
    struct WrittenFile {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        // The executable this run replaced: whether there was one, and a
        // second name of it beside it (empty when none could be made).
        bool replacedOne = false;
        QString replaced;
    } m_written;
    // Gives the executable about to be replaced a second name beside it;
    // empty when it cannot.
    static QString keepReplaced(const QString &executable);
    // Puts the executable this run replaced back in place; false, with it
    // left under its second name, when it cannot.
    bool restoreReplaced();
    // Turns back the executable this run wrote when the archive is kept:
    // the one it replaced comes back, or it goes; the user is told which.
    void undoWrittenExecutable();
    // While Finish is being undone, Escape waits.
    bool m_undoing = false;

    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs *m_dialogs;
    CopyProgressHost m_host;
    std::unique_ptr<TZipArchiver> m_za;
    // This wizard's own folder under tmp/, where its working copies go.
    std::unique_ptr<WizardTmpFolder> m_tmpFolder;
    TLanguage *m_lg;
    std::unique_ptr<PrivateProfile> m_iniFile;
    WizardContext m_context;
    QMovie *m_movie = nullptr;
    bool m_finishRunning = false;
    // Set while the engine's own step runs: its first bytes written mean
    // the extractor is in the new file.
    bool m_engineStepRunning = false;
    bool m_quitRequested = false;
    // The end button's caption before Finish made it "Quit"; Back gives it back.
    QString m_captionBeforeFinish;
    std::unique_ptr<QTranslator> m_qtTexts; // Qt's own texts in the language shown
    QString m_languageShown;            // as named in the settings
    QString m_helpFile;                 // in the program's folder
    const QEvent *m_keyEvent = nullptr; // the last key press seen, and where
    QPointer<QWidget> m_keyReceiver;
    bool m_closing = false;
    QStringList m_startArguments; // the command line, taken at the first show
    bool m_startArgumentsTaken = false;
};
