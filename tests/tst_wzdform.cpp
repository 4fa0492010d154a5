// The main window driven as a user drives it: page moves, derived names,
// settings, the executable Finish writes, turning one back, and the
// message-and-icon page. Widgets are found by the names the language files
// use; every question is answered by a script, every engine message recorded.

#include "Fixtures.h"
#include "IconExtractor.h"
#include "IconGroup.h"
#include "IconGroupResource.h"
#include "PathLabel.h"
#include "PeImage.h"
#include "PeResourceTree.h"
#include "PeResourceWriter.h"
#include "PrivateProfile.h"
#include "ProgramFolder.h"
#include "ProgressLabel.h"
#include "RegistryStore.h"
#include "ScratchMount.h"
#include "ScriptedDialogs.h"
#include "VersionResource.h"
#include "TLanguage.h"
#include "TNotebook.h"
#include "TestCertificate.h"
#include "TWzdForm.h"
#include "WizardTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMetaProperty>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace {

// Swaps only the last suffix, because completeBaseName keeps every dot but the final one. For
// example, "work/my.photos.zip" with ".exe" gives "work/my.photos.exe", which is the name the
// engine writes beside an archive converted in place.
QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + extension;
}

QByteArray bytesOf(const QString &path)
{
    return Fixtures::readFile(path);
}

// The names of a settings file's keys in one section, in file order.
QStringList keysInFileOrder(const QString &file, const QString &section)
{
    // An unreadable or missing file gives an empty list. Callers compare it with an expected list,
    // so a settings file that was never written fails the comparison instead of passing quietly.
    QStringList keys;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    // A header line sets `inside` for the named section and clears it for any other, so keys are
    // collected only up to the next header. The section match ignores case, so "[WZD]" counts as
    // "wzd". A key is the trimmed line up to its first '='. A key that appears twice is listed
    // twice, so the order check also catches a key written again.
    bool inside = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inside = line.compare(QLatin1Char('[') + section + QLatin1Char(']'), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inside && line.contains(QLatin1Char('=')))
            keys << line.left(line.indexOf(QLatin1Char('=')));
    }
    return keys;
}

QStringList sectionsInFileOrder(const QString &file)
{
    // Every trimmed line that begins with '[' is taken whole, brackets included, in file order.
    // Callers compare with literals such as "[wzd]". A file that cannot be opened yields no
    // sections.
    QStringList sections;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray &raw : f.readAll().split('\n'))
            if (raw.trimmed().startsWith('['))
                sections << QString::fromUtf8(raw.trimmed());
    return sections;
}

using Page = TWzdForm::Page;

} // namespace

// Registering SFXOpts lets it be a data column type, read back with QFETCH in
// optionsInWrittenExecutable.
Q_DECLARE_METATYPE(SFXOpts)

class TestWzdForm;
// What a row of the page moves does on the page before pressing a button.
using PageSetup = std::function<void(TestWzdForm &)>;
// With the metatype declared, a lambda can travel in a data row. pageMoves then runs each row's
// own preparation on the live form.
Q_DECLARE_METATYPE(PageSetup)

class TestWzdForm : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before all functions. init and cleanup run around every data row, so
    // each row gets a fresh folder tree, dialog script and form.
    void initTestCase();
    void init();
    void cleanup();

    void pageMoves_data();
    void pageMoves();
    void derivedNames_data();
    void derivedNames();
    void dateOrderMenu();

    void firstStart_data();
    void firstStart();
    void settingsWrittenAtClose();
    void temporaryFolderSetting();
    void temporaryFolderAcrossLanguages();
    void commandFromSettings_data();
    void commandFromSettings();
    void stepDelayFromSettings_data();
    void stepDelayFromSettings();
    void datePrefixAfterStart();

    void optionsInWrittenExecutable_data();
    void optionsInWrittenExecutable();
    void secondFinishWithoutCommand();
    void existingExecutable_data();
    void existingExecutable();
    void startsTheNewExecutable();
    void startsNothingAfterAFailure();
    void signedAsTheSettingsAskAtFinish_data();
    void signedAsTheSettingsAskAtFinish();
    void failedCopy_data();
    void failedCopy();
    void cancelKeepsEveryFile_data();
    void cancelKeepsEveryFile();
    void lastPageNamesTheExecutable();
    void detailsFromTheSettingsSection_data();
    void detailsFromTheSettingsSection();
    void entriesTheStubCannotExtract_data();
    void entriesTheStubCannotExtract();
    void endButtonBeforeLastPage_data();
    void endButtonBeforeLastPage();
    void backFromEndUndoes_data();
    void backFromEndUndoes();
    void backFromEndSparesOtherExecutables_data();
    void backFromEndSparesOtherExecutables();
    void executableToArchive_data();
    void executableToArchive();

    void buttonSetPair_data();
    void buttonSetPair();
    void buttonSetFromSettings_data();
    void buttonSetFromSettings();
    void iconIndexWraps();

    void menuMnemonicsDiffer_data();
    void menuMnemonicsDiffer();
    void missingLanguageFile_data();
    void missingLanguageFile();
    void translationPaths_data();
    void translationPaths();
    void languageChangeKeepsTheWizard();

private:
    // A form over the test's program folder; settings == nullptr: no
    // settings file at all.
    void start(const char *settings = "");
    // Gives the text for a message key in whatever language the form has loaded. This is English
    // after start(), because start() writes lang=English. After a language menu is triggered it is
    // the new language's text, so tests that switch language read the English text before
    // switching.
    QString english(const QString &key) const { return m_form->Lg().ReadMessage(key); }
    template <typename T>
    T *widget(const char *name) const
    {
        // findChild searches every descendant by object name, so nesting does not matter. A
        // missing name calls qFatal, which stops the whole run instead of failing one row, because
        // none of the widget tests below can mean anything without the widget.
        T *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QPushButton *wizardButton(const char *name) const { return widget<QPushButton>(name); }
    void pressNext() { wizardButton("NextBtn")->click(); }
    void pressBack() { wizardButton("BackBtn")->click(); }
    // "AbortBtn" is the end button. On paEnd it runs Finish and, once a run is done, closes the
    // window. On any earlier page it asks whether to quit, as endButtonBeforeLastPage expects.
    void pressEnd() { wizardButton("AbortBtn")->click(); }
    // From paStart with Next presses over valid pages.
    void walkTo(Page page);
    Page page() const { return m_form->currentPage(); }
    void finish();
    // An executable made from plain.zip by the engine alone.
    void makeExecutable(const QString &exe);
    QString expand(const QString &said) const;
    // The size of the stub in front of an executable the wizard writes with
    // its default icon.
    static qint64 writtenStubSize();

    // m_root owns the whole temporary tree. m_program, m_work and m_dest end in '/', so file names
    // are appended directly. m_config does not, because it is only handed on as a folder. The
    // members are destroyed in reverse order, so the form goes before the dialogs it points to and
    // before the folders.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_program, m_work, m_dest, m_archive, m_config;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWzdForm> m_form;
};

void TestWzdForm::initTestCase()
{
    // Checked once: without the fixtures and the built stub, every row would fail for the same
    // reason. The message says how the fixtures are normally provided.
    QVERIFY2(QFileInfo::exists(Fixtures::path(QStringLiteral("plain.zip"))), "run through ctest: fixtures are missing");
    QVERIFY(QFileInfo::exists(QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin")));
}

void TestWzdForm::init()
{
    // init runs before each data row. Each row therefore gets a fresh QTemporaryDir, and a row
    // that deletes, renames or truncates files cannot affect the next one.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // QTemporaryDir::filePath keeps the trailing slash given here. This is why expressions such as
    // m_program + "MANTOLE.INI" form valid paths.
    m_program = m_root->filePath(QStringLiteral("program/"));
    m_work = m_root->filePath(QStringLiteral("work/"));
    m_dest = m_root->filePath(QStringLiteral("dest/"));
    m_config = m_root->filePath(QStringLiteral("config"));
    for (const QString &folder : {m_program, m_work, m_dest, m_config})
        QVERIFY(QDir().mkpath(folder));
    // The registry store lands in the test's own config folder.
    qputenv("XDG_CONFIG_HOME", m_config.toLocal8Bit());
    // The language files, the stub, the icon library and the shared libraries are copied into the
    // program folder. The form finds them beside itself there, and writes its settings file and
    // tmp folder inside the temporary tree rather than the build tree.
    const QDir bin(QStringLiteral(MANTOLE_BIN_DIR));
    for (const QString &name : bin.entryList({QStringLiteral("*.lgn"), QStringLiteral("SfxStub.bin"),
                                              QStringLiteral("icones.dll"), QStringLiteral("lib*.so")},
                                             QDir::Files))
        QVERIFY(QFile::copy(bin.filePath(name), m_program + name));
    // The archive the wizard converts is a private copy of plain.zip named photos.zip. Rows can
    // rename, remove, cut or replace it, and names derived from it start from "photos".
    m_archive = m_work + QStringLiteral("photos.zip");
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), m_archive));
    // A new ScriptedDialogs per row starts with empty answer and file queues and an empty log of
    // what was said.
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestWzdForm::cleanup()
{
    // The form is reset first because it holds a raw pointer to the dialogs. The temporary tree
    // goes last, after every object that might still hold files inside it.
    m_form.reset();
    m_dialogs.reset();
    m_root.reset();
}

void TestWzdForm::start(const char *settings)
{
    // With nullptr no settings file is written, so the form starts on its defaults. With any
    // string, even an empty one, the base file is written and the string is appended after
    // "wait12=0" inside the [wzd] section. For example, start("date=0\n") ends the file with
    // "[wzd]\nwait12=0\ndate=0\n". HistoryCfgDir's n0 and last name m_dest, which is why derived
    // names expect the destination folder.
    if (settings) {
        // English texts, no pauses in Finish, the destination folder chosen.
        const QString ini = QStringLiteral("[general]\nlang=English\n[HistoryCfgDir]\nn0=%1\nlast=%1\n"
                                           "[wzd]\nwait12=0\n%2")
                                .arg(m_dest, QString::fromUtf8(settings));
        QVERIFY(Fixtures::write(m_program + QStringLiteral("MANTOLE.INI"), ini.toUtf8()));
    }
    // The program, config and cache folders given to the form all lie inside the temporary tree.
    const ProgramFolder folder = ProgramFolder::forFolder(m_program, m_config, m_root->filePath(QStringLiteral("cache")));
    m_form = std::make_unique<TWzdForm>(folder, m_dialogs.get());
    // The form is shown so that isVisible() checks on its labels and buttons reflect the page
    // actually displayed. Widgets of a hidden window never report visible.
    m_form->show();
}

void TestWzdForm::walkTo(Page target)
{
    // The archive field is filled first so that Next on paZip passes. The field is reset on every
    // call, so a walk started after a row changed the field puts m_archive back.
    widget<QLineEdit>("EdZipFn")->setText(m_archive);
    // At most nine presses, one for each page caption, so a page that refuses Next ends in a
    // failed comparison instead of an endless loop.
    for (int guard = 0; page() != target && guard < 9; ++guard) {
        // From paRunFile, Next leads to paEnd or paView. A target that Next cannot reach from
        // there, such as paExeZip, stops the loop so the comparison reports it.
        if (page() == TWzdForm::paRunFile && target != TWzdForm::paEnd)
            break;
        pressNext();
    }
    QCOMPARE(page(), target);
    // A walk over valid input must not raise any dialog. The joined log is the failure message, so
    // the first unexpected box can be read in the output.
    QVERIFY2(m_dialogs->said.isEmpty(), qPrintable(m_dialogs->said.join('\n')));
}

void TestWzdForm::finish()
{
    // finish() walks only when needed, so a test already on paEnd keeps what it changed there.
    // WizardFinished must be set once the end button has run Finish.
    if (page() != TWzdForm::paEnd)
        walkTo(TWzdForm::paEnd);
    pressEnd();
    QVERIFY(m_form->State.WizardFinished);
}

void TestWzdForm::makeExecutable(const QString &exe)
{
    // Builds a self-extracting file with the engine alone, without the wizard. plain.zip is copied
    // to the executable's name with ".zip", for example ".../setup.exe" gives ".../setup.zip".
    // WriteSFX must return 0, and afterwards the executable exists and the source archive is gone.
    const QString zip = withExtension(exe, QStringLiteral(".zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), zip));
    TZipArchiver za;
    za.setHowToDelete(htdFinal); // the archive it erases must not fill the Trash
    za.setSFXPath(QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin"));
    za.setZipFileName(zip);
    QCOMPARE(za.WriteSFX(), 0);
    QVERIFY(QFileInfo::exists(exe));
    QVERIFY(!QFileInfo::exists(zip));
}

// "question: ${new}Msg_AskCreateDir": the key at the end becomes its text.
QString TestWzdForm::expand(const QString &said) const
{
    // "${new}" becomes m_work + "new/deep", the same folder browsedMissing queues. Then the first
    // message key, in MessageKeys order, that ends the string is replaced by its English text. For
    // example, "question: ${new}Msg_AskCreateDir" becomes "question: " + that folder + the
    // question's text. A string that ends in no key comes back with only the folder replaced.
    QString s = said;
    s.replace(QStringLiteral("${new}"), m_work + QStringLiteral("new/deep"));
    for (const QString &key : MessageKeys())
        if (s.endsWith(key))
            return s.left(s.size() - key.size()) + english(key);
    return s;
}

// ---- Page moves ----

void TestWzdForm::pageMoves_data()
{
    // The pages are stored as int and cast back to Page in the test.
    QTest::addColumn<int>("from");
    QTest::addColumn<PageSetup>("setup");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("captionKey"); // empty: the caption stays
    // A folder that exists afterwards exactly when the first answer is Yes.
    QTest::addColumn<QString>("createdFolder");

    const QList<bool> none;
    // Appends one row with its values in column order. created defaults to empty, which means no
    // folder is checked.
    const auto row = [](const char *name, Page from, PageSetup setup, bool next, QList<bool> answers, Page to,
                        QStringList said, const char *caption, const QString &created = QString()) {
        QTest::newRow(name) << int(from) << setup << next << answers << int(to) << said
                            << QString::fromLatin1(caption) << created;
    };
    const PageSetup nothing = [](TestWzdForm &) {};
    // The three archive setups leave the field empty, name a file that does not exist, or name a
    // folder. Each must be refused on paZip with Msg_DatasErr.
    const PageSetup noArchive = [](TestWzdForm &t) { t.widget<QLineEdit>("EdZipFn")->clear(); };
    const PageSetup archiveMissing = [](TestWzdForm &t) {
        t.widget<QLineEdit>("EdZipFn")->setText(t.m_work + QStringLiteral("gone.zip"));
    };
    const PageSetup folderAsArchive = [](TestWzdForm &t) { t.widget<QLineEdit>("EdZipFn")->setText(t.m_work); };
    const PageSetup folderMissing = [](TestWzdForm &t) {
        t.widget<QComboBox>("ComboPath")->setEditText(t.m_work + QStringLiteral("nowhere"));
    };
    const PageSetup nameEmpty = [](TestWzdForm &t) { t.widget<QLineEdit>("EdEXEFn")->clear(); };
    // Queues the folder the next folder dialog returns, then presses Browse. The folder does not
    // exist, so Next asks whether to create it. Both answers move on to paExe; only Yes creates
    // the folder.
    const PageSetup browsedMissing = [](TestWzdForm &t) {
        t.m_dialogs->folders.push_back(t.m_work + QStringLiteral("new/deep"));
        t.widget<QPushButton>("BrowPath")->click();
    };
    // The literal's pointer is captured, and literals live for the whole program, so the lambda
    // can run after the data function returns. The run box is ticked before the command is typed.
    const auto command = [](const char *line) {
        return PageSetup([line](TestWzdForm &t) {
            t.widget<QCheckBox>("CbRunAFile")->setChecked(true);
            t.widget<QLineEdit>("EDCmdLn")->setText(QString::fromLatin1(line));
        });
    };
    // A QCOMPARE inside a lambda fails the row but returns only from the lambda. pageMoves
    // therefore checks currentTestFailed right after running the setup.
    const PageSetup viewFromZip = [](TestWzdForm &t) {
        t.widget<QPushButton>("BtnView")->click();
        QCOMPARE(t.page(), TWzdForm::paView);
    };
    const PageSetup viewFromRun = [](TestWzdForm &t) {
        t.widget<QCheckBox>("CbRunAFile")->setChecked(true);
        t.widget<QPushButton>("BrowseRunFile")->click();
        QCOMPARE(t.page(), TWzdForm::paView);
    };
    // Queues a file for the next file dialog, then presses the executable Browse button, which
    // opens paExeZip from the archive page.
    const PageSetup exePage = [](TestWzdForm &t) {
        t.m_dialogs->files.push_back(t.m_work + QStringLiteral("other.exe"));
        t.widget<QPushButton>("BttnBrowse")->click();
        QCOMPARE(t.page(), TWzdForm::paExeZip);
    };
    using F = TWzdForm;
    row("start next", F::paStart, nothing, true, none, F::paZip, {}, "Cap_paZip");
    row("zip next", F::paZip, nothing, true, none, F::paName, {}, "Cap_paName");
    row("zip next, no archive", F::paZip, noArchive, true, none, F::paZip, {"error: Msg_DatasErr"}, "Cap_paZip");
    row("zip next, archive missing", F::paZip, archiveMissing, true, none, F::paZip, {"error: Msg_DatasErr"},
        "Cap_paZip");
    row("zip next, folder named", F::paZip, folderAsArchive, true, none, F::paZip, {"error: Msg_DatasErr"},
        "Cap_paZip");
    row("zip back", F::paZip, nothing, false, none, F::paStart, {}, "Cap_paStart");
    row("name next", F::paName, nothing, true, none, F::paExe, {}, "Cap_paExe");
    row("name next, folder missing", F::paName, folderMissing, true, none, F::paName,
        {"error: Msg_NameOrPathErr"}, "Cap_paName");
    row("name next, name empty", F::paName, nameEmpty, true, none, F::paName, {"error: Msg_NameOrPathErr"},
        "Cap_paName");
    row("name next, browsed folder missing, yes", F::paName, browsedMissing, true, {true}, F::paExe,
        {"question: ${new}Msg_AskCreateDir"}, "Cap_paExe", QStringLiteral("new/deep"));
    row("name next, browsed folder missing, no", F::paName, browsedMissing, true, {false}, F::paExe,
        {"question: ${new}Msg_AskCreateDir"}, "Cap_paExe", QStringLiteral("new/deep"));
    row("name back", F::paName, nothing, false, none, F::paZip, {}, "Cap_paZip");
    row("exe next", F::paExe, nothing, true, none, F::paMsg, {}, "Cap_paMsg");
    row("exe back", F::paExe, nothing, false, none, F::paName, {}, "Cap_paName");
    row("msg next", F::paMsg, nothing, true, none, F::paRunFile, {}, "Cap_paRunAfile");
    row("msg back", F::paMsg, nothing, false, none, F::paExe, {}, "Cap_paExe");
    row("run next, no command wanted", F::paRunFile, nothing, true, none, F::paEnd, {}, "Cap_paFinish");
    row("run next, command typed", F::paRunFile, command("setup.exe"), true, none, F::paEnd, {}, "Cap_paFinish");
    // An empty command with the run box ticked raises a question. Yes opens the view page, whose
    // caption is sFileStatus. No stays on paRunFile.
    row("run next, command empty, yes", F::paRunFile, command(""), true, {true}, F::paView,
        {"question: Msg_TypeALine"}, "sFileStatus");
    row("run next, command empty, no", F::paRunFile, command(""), true, {false}, F::paRunFile,
        {"question: Msg_TypeALine"}, "Cap_paRunAfile");
    row("run back", F::paRunFile, nothing, false, none, F::paMsg, {}, "Cap_paMsg");
    // The view page returns to the page that opened it on Next. On Back it goes to paZip whichever
    // page opened it. The executable-to-archive page returns to paZip either way.
    row("view next, opened on the archive page", F::paZip, viewFromZip, true, none, F::paZip, {}, "Cap_paZip");
    row("view next, opened on the command page", F::paRunFile, viewFromRun, true, none, F::paRunFile, {},
        "Cap_paRunAfile");
    row("view back, opened on the archive page", F::paZip, viewFromZip, false, none, F::paZip, {}, "Cap_paZip");
    row("view back, opened on the command page", F::paRunFile, viewFromRun, false, none, F::paZip, {},
        "Cap_paZip");
    row("exe-to-zip next", F::paZip, exePage, true, none, F::paZip, {}, "Cap_paZip");
    row("exe-to-zip back", F::paZip, exePage, false, none, F::paZip, {}, "Cap_paZip");
    // Next on paEnd stays there, and Back from paEnd goes to paRunFile.
    row("end next", F::paEnd, nothing, true, none, F::paEnd, {}, "Cap_paFinish");
    row("end back", F::paEnd, nothing, false, none, F::paRunFile, {}, "Cap_paRunAfile");
}

void TestWzdForm::pageMoves()
{
    QFETCH(int, from);
    QFETCH(PageSetup, setup);
    QFETCH(bool, next);
    QFETCH(QList<bool>, answers);
    QFETCH(int, to);
    QFETCH(QStringList, said);
    QFETCH(QString, captionKey);
    QFETCH(QString, createdFolder);

    // The walk uses m_archive, so each row starts from a valid archive and its setup breaks
    // exactly one thing.
    start();
    walkTo(Page(from));
    setup(*this);
    // Stops here if the setup's own comparison failed, because the later checks would only repeat
    // that failure.
    if (QTest::currentTestFailed())
        return;
    // Every page has its own caption, one shown directly too.
    const QString captionBefore = m_form->windowTitle();
    // Indexed by the page's enum value, so the order here must match the enum: paView's caption is
    // sFileStatus and paEnd's is Cap_paFinish. Each page's caption is checked before the press,
    // including the pages opened directly by a button.
    static const char *const captions[] = {"Cap_paStart", "Cap_paZip",      "Cap_paName",   "Cap_paExe",   "Cap_paMsg",
                                           "Cap_paRunAfile", "sFileStatus", "Cap_paExeZip", "Cap_paFinish"};
    QCOMPARE(captionBefore, english(QLatin1String(captions[m_form->currentPage()])));
    // The log is cleared and the answers replaced, so what is compared is exactly what this one
    // press said and asked.
    m_dialogs->said.clear();
    m_dialogs->answers.assign(answers.begin(), answers.end());

    next ? pressNext() : pressBack();

    QCOMPARE(int(page()), to);
    QStringList expected;
    for (const QString &s : said)
        expected << expand(s);
    QCOMPARE(m_dialogs->said, expected);
    QCOMPARE(m_form->windowTitle(), english(captionKey));
    // A folder row has one answer, so first() is that answer: the folder must exist exactly when
    // it was Yes.
    if (!createdFolder.isEmpty())
        QCOMPARE(QFileInfo(m_work + createdFolder).isDir(), answers.first());
}

// ---- Derived names ----

void TestWzdForm::derivedNames_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("prefixFormat"); // of today's date
    QTest::addColumn<bool>("besideArchive");
    QTest::addColumn<QString>("exeName");

    // ddMM puts the two-digit day before the two-digit month and MMdd the reverse. An empty format
    // means no prefix, which is also the case for every in-place row, since those names cannot
    // take one.
    QTest::newRow("kept, day first") << "photos.zip" << QStringList() << "ddMM" << false << "photos.exe";
    QTest::newRow("kept, month first") << "photos.zip" << QStringList{"month first"} << "MMdd" << false
                                       << "photos.exe";
    QTest::newRow("kept, no prefix") << "photos.zip" << QStringList{"no prefix"} << "" << false << "photos.exe";
    // Every dot but the last is the name's, as in place and from the menus.
    QTest::newRow("kept, dotted name") << "my.photos.zip" << QStringList() << "ddMM" << false << "my.photos.exe";
    QTest::newRow("kept, version in the name")
        << "release-1.2.3.zip" << QStringList() << "ddMM" << false << "release-1.2.3.exe";
    QTest::newRow("converted in place") << "photos.zip" << QStringList{"no keep"} << "" << true << "photos.exe";
    QTest::newRow("converted in place, month first")
        << "photos.zip" << QStringList{"month first", "no keep"} << "" << true << "photos.exe";
    // The engine writes the archive's own name with ".exe" beside it.
    QTest::newRow("converted in place, dotted name")
        << "my.photos.zip" << QStringList{"no keep"} << "" << true << "my.photos.exe";
    QTest::newRow("kept again") << "photos.zip" << QStringList{"no keep", "keep"} << "ddMM" << false
                                << "photos.exe";
    QTest::newRow("kept again, month first")
        << "photos.zip" << QStringList{"no keep", "month first", "keep"} << "MMdd" << false << "photos.exe";
}

void TestWzdForm::derivedNames()
{
    QFETCH(QString, archiveName);
    QFETCH(QStringList, actions);
    QFETCH(QString, prefixFormat);
    QFETCH(bool, besideArchive);
    QFETCH(QString, exeName);

    // The archive is renamed so the stem comes from the row, and m_archive follows so the walk and
    // later checks use the new name.
    if (archiveName != QFileInfo(m_archive).fileName()) {
        QVERIFY(QFile::rename(m_archive, m_work + archiveName));
        m_archive = m_work + archiveName;
    }
    start();
    walkTo(TWzdForm::paName);
    for (const QString &action : actions) {
        // "month first" triggers the MMJJ menu item. "no prefix" clicks the date box, turning it
        // off from its default on. Any other action sets the keep box, ticked only for "keep". The
        // actions run in row order, which is what "kept again" relies on.
        if (action == QLatin1String("month first"))
            m_form->MMJJ->trigger();
        else if (action == QLatin1String("no prefix"))
            widget<QCheckBox>("CBDatePrefix")->click();
        else
            widget<QCheckBox>("CbKeepZip")->setChecked(action == QLatin1String("keep"));
    }
    const QString prefix = prefixFormat.isEmpty() ? QString() : QDate::currentDate().toString(prefixFormat);
    const QString folder = besideArchive ? m_work : m_dest;
    QCOMPARE(widget<QLabel>("LbDateZip")->text(), prefix);
    // The stem is everything before the last dot, for example "release-1.2.3.zip" gives
    // "release-1.2.3". The name box must show it whether or not the copy is kept.
    const QString stem = archiveName.left(archiveName.lastIndexOf(QLatin1Char('.')));
    QCOMPARE(widget<QLineEdit>("EdEXEFn")->text(), stem);
    // In place, the name and the date prefix are fixed by the archive, so both boxes must be
    // disabled.
    QCOMPARE(widget<QLineEdit>("EdEXEFn")->isEnabled(), !besideArchive);
    QCOMPARE(widget<QCheckBox>("CBDatePrefix")->isEnabled(), !besideArchive);
    // The destination is the folder, then the prefix, then the name. With a copy kept that is
    // m_dest + prefix + "photos.exe". In place it is m_work + "photos.exe".
    QCOMPARE(m_form->State.DestExeFile, folder + prefix + exeName);
    QCOMPARE(m_form->State.SourceFile, m_archive);
    // In the wizard's own folder under tmp/.
    QCOMPARE(QFileInfo(QDir::cleanPath(m_form->Paths.tmpDir)).path() + QLatin1Char('/'), m_program + QStringLiteral("tmp/"));
    // The working archive is tmpDir plus prefix, stem and ".zip". tmpDir must end with a separator
    // for this concatenation to match.
    QCOMPARE(m_form->State.WorkZipFile, m_form->Paths.tmpDir + prefix + stem + QStringLiteral(".zip"));

    // The name typed in shows in the destination at once.
    if (!besideArchive) {
        // Typing a new name must update DestExeFile at once, keeping the folder and the prefix.
        widget<QLineEdit>("EdEXEFn")->setText(QStringLiteral("album"));
        QCOMPARE(m_form->State.DestExeFile, folder + prefix + QStringLiteral("album.exe"));
    }
}

void TestWzdForm::dateOrderMenu()
{
    start();
    widget<QLineEdit>("EdZipFn")->setText(m_archive);
    QVERIFY(m_form->JJMM->isChecked());
    // Emitting aboutToShow by hand makes the menu refresh its item texts with today's date without
    // opening a popup.
    emit m_form->FormatDate->aboutToShow();
    const QDate today = QDate::currentDate();
    QCOMPARE(m_form->JJMM->text(),
             english(QStringLiteral("Mnu_JMArchive1")) + today.toString(QStringLiteral("ddMM"))
                 + english(QStringLiteral("Mnu_JMArchive2")));
    QCOMPARE(m_form->MMJJ->text(),
             english(QStringLiteral("Mnu_JMArchive3")) + today.toString(QStringLiteral("MMdd"))
                 + english(QStringLiteral("Mnu_JMArchive2")));

    // The checked item switches the order too, and says so in the settings.
    m_form->JJMM->trigger();
    QVERIFY(!m_form->JJMM->isChecked());
    QVERIFY(m_form->MMJJ->isChecked());
    QCOMPARE(widget<QLabel>("LbDateZip")->text(), today.toString(QStringLiteral("MMdd")));
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("dm"), QString()), QStringLiteral("0"));

    // With the prefix off, switching the order back still moves the check and rewrites "dm" as
    // "1". The prefix label stays empty and the destination has no prefix.
    widget<QCheckBox>("CBDatePrefix")->setChecked(false);
    m_form->MMJJ->trigger();
    QVERIFY(m_form->JJMM->isChecked());
    QCOMPARE(widget<QLabel>("LbDateZip")->text(), QString());
    // The same reader is queried after the second change and must see the new value.
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("dm"), QString()), QStringLiteral("1"));
    QCOMPARE(m_form->State.DestExeFile, m_dest + QStringLiteral("photos.exe"));
}

// ---- Settings ----

void TestWzdForm::firstStart_data()
{
    QTest::addColumn<QByteArray>("lang");     // LANG
    QTest::addColumn<QByteArray>("language"); // LANGUAGE
    QTest::addColumn<QString>("file");
    QTest::newRow("a French desktop") << QByteArray("fr_FR.UTF-8") << QByteArray() << "french.lgn";
    QTest::newRow("a German desktop") << QByteArray("de_DE.UTF-8") << QByteArray() << "deutsch.lgn";
    QTest::newRow("the C locale") << QByteArray("C.UTF-8") << QByteArray() << "english.lgn";
    // LANG names Portuguese and LANGUAGE lists "pt" then "es". The row expects espanol.lgn, so
    // LANGUAGE is consulted and a listed language with no file is passed over for the next.
    QTest::newRow("Spanish by LANGUAGE") << QByteArray("pt_PT.UTF-8") << QByteArray("pt:es") << "espanol.lgn";
    // The program's own language where the desktop's is none of ours.
    QTest::newRow("a Japanese desktop") << QByteArray("ja_JP.UTF-8") << QByteArray() << "french.lgn";
}

void TestWzdForm::firstStart()
{
    QFETCH(QByteArray, lang);
    QFETCH(QByteArray, language);
    QFETCH(QString, file);
    // The four locale variables are saved and restored on every exit, failures included, so later
    // rows and functions run under the caller's locale.
    const QByteArray saved[] = {qgetenv("LANG"), qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES")};
    const auto restore = qScopeGuard([&saved] {
        qputenv("LANG", saved[0]);
        qputenv("LANGUAGE", saved[1]);
        qputenv("LC_ALL", saved[2]);
        qputenv("LC_MESSAGES", saved[3]);
    });
    qputenv("LANG", lang);
    qputenv("LANGUAGE", language);
    // LC_ALL and LC_MESSAGES are cleared because either takes precedence over LANG for message
    // language, and a value left from the environment would hide the row's own setting.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // No settings file at all: every check below is a built-in default. The defaults include the
    // tmp folder, day-first order, the date prefix on, a 2000 ms step delay, compression level 9,
    // box type 2 and the icon library beside the program.
    start(nullptr);
    QVERIFY(QFileInfo(m_program + QStringLiteral("tmp")).isDir());
    QVERIFY(!widget<QCheckBox>("CbSuccesMsg")->isChecked());
    QVERIFY(m_form->Animate->isChecked());
    QVERIFY(m_form->JJMM->isChecked());
    QVERIFY(!m_form->MMJJ->isChecked());
    QVERIFY(m_form->AffichageHint->isChecked());
    QVERIFY(widget<QCheckBox>("CBDatePrefix")->isChecked());
    QCOMPARE(m_form->State.StepDelay, 2000);
    QCOMPARE(m_form->State.CompressionLevel, 9);
    QCOMPARE(widget<QLineEdit>("edTypeboiteInt")->text(), QStringLiteral("2"));
    QCOMPARE(widget<QLineEdit>("IconEdit")->text(), m_program + QStringLiteral("icones.dll"));
    // With no language set, the desktop's.
    const PrivateProfile texts(m_program + file);
    const auto message = [&texts](const char *key) {
        return texts.readString(QStringLiteral("Messages"), QLatin1String(key), QString());
    };
    // Guards the comparisons below, which would pass on two empty strings if the key were missing
    // from the file.
    QVERIFY(!message("Cap_3dHot").isEmpty());
    QCOMPARE(m_form->windowTitle(), message("Cap_paStart"));
    QCOMPARE(widget<ProgressLabel>("DRLabel1")->text(), message("Cap_3dHot"));
    QCOMPARE(widget<ProgressLabel>("DRLabel2")->text(), message("Cap_3dWind"));
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->text(), message("Cap_3dCreate"));
    QCOMPARE(widget<ProgressLabel>("DRLabel4")->text(), message("Cap_3dQuit"));

    // The folder box holds the home folder by default, which the user has
    // not chosen: the file manager's menu is to write beside the archive.
    QCOMPARE(widget<QComboBox>("ComboPath")->currentText(), QDir::homePath() + QLatin1Char('/'));
    // Closing writes the settings. "last" must be stored present but empty, and the optional
    // comparison tells an empty value from a missing key.
    m_form->close();
    RegistryStore registry;
    QVERIFY(registry.openKey(QStringLiteral("SOLVREIK\\Prog"), false));
    QCOMPARE(registry.readString(QStringLiteral("last")), std::optional<QString>(QString()));
}

void TestWzdForm::settingsWrittenAtClose()
{
    // Starts with no settings file, so everything checked afterwards was written by this run: by
    // the menu at once, or by close.
    start(nullptr);
    widget<QCheckBox>("CBDatePrefix")->setChecked(false);
    m_form->MMJJ->trigger();
    widget<QComboBox>("ComboPath")->setEditText(m_dest + QStringLiteral("sub"));
    widget<QComboBox>("ComboDefDirExtr")->setEditText(QStringLiteral("D:\\Programs"));
    widget<QCheckBox>("CbRunAFile")->setChecked(true);
    widget<QLineEdit>("EDCmdLn")->setText(QStringLiteral("Setup.exe /s"));
    widget<QCheckBox>("CbSFXMsg")->setChecked(true);
    // A click on Yes/No gives box type 3 (stored as iboxmsg), as buttonSetPair also requires.
    widget<QCheckBox>("CbYesNo")->click();
    widget<QLineEdit>("EdMsgSfx")->setText(QStringLiteral("Go on?"));
    widget<QLineEdit>("EdTitre")->setText(QStringLiteral("My setup"));
    widget<QSpinBox>("IconIndexUD")->setValue(3);
    widget<QCheckBox>("CBForceOverWrite")->setChecked(true);
    widget<QCheckBox>("CbAutoRun")->setChecked(true);
    widget<QCheckBox>("CbExeZipTrash")->setChecked(true);
    m_form->close();
    QVERIFY(m_dialogs->said.isEmpty());

    const QString file = m_program + QStringLiteral("MANTOLE.INI");
    // "dm" was written by the menu at once; the rest at close, in this order.
    QCOMPARE(sectionsInFileOrder(file), (QStringList{"[wzd]", "[HistoryCfgDir]", "[HistoryExtDir]"}));
    QCOMPARE(keysInFileOrder(file, QStringLiteral("wzd")),
             (QStringList{"dm", "date", "spath", "runfile", "scmd", "msgsfx", "smsg", "iboxmsg", "stitre",
                          "iconame", "icoIndex", "sow", "son", "endmsg", "autorun", "chglst", "path", "gifanime", "exetrash"}));
    const PrivateProfile ini(file);
    const auto value = [&ini](const char *key) {
        return ini.readString(QStringLiteral("wzd"), QLatin1String(key), QStringLiteral("(none)"));
    };
    // "date" is 0 for the prefix turned off. "sow" is 1 and "son" is 0 because only
    // force-overwrite is ticked. "endmsg" is 0 because the success box keeps its default, off.
    // Text values are stored exactly as typed, backslashes included.
    QCOMPARE(value("date"), QStringLiteral("0"));
    QCOMPARE(value("spath"), QStringLiteral("D:\\Programs"));
    QCOMPARE(value("runfile"), QStringLiteral("1"));
    QCOMPARE(value("scmd"), QStringLiteral("Setup.exe /s"));
    QCOMPARE(value("msgsfx"), QStringLiteral("1"));
    QCOMPARE(value("smsg"), QStringLiteral("Go on?"));
    QCOMPARE(value("iboxmsg"), QStringLiteral("3"));
    QCOMPARE(value("stitre"), QStringLiteral("My setup"));
    QCOMPARE(value("icoIndex"), QStringLiteral("3"));
    QCOMPARE(value("sow"), QStringLiteral("1"));
    QCOMPARE(value("son"), QStringLiteral("0"));
    QCOMPARE(value("endmsg"), QStringLiteral("0"));
    QCOMPARE(value("autorun"), QStringLiteral("1"));
    QCOMPARE(value("exetrash"), QStringLiteral("1"));
    // The history keeps the folder as typed, while the registry's "last" holds it with a trailing
    // '/'.
    QCOMPARE(ini.readString(QStringLiteral("HistoryCfgDir"), QStringLiteral("last"), QString()),
             m_dest + QStringLiteral("sub"));

    // The registry store lives under m_config because init points XDG_CONFIG_HOME there. Its
    // "date" and "jjmm" mirror the prefix being off and the month-first order.
    RegistryStore registry;
    QVERIFY(registry.openKey(QStringLiteral("SOLVREIK\\Prog"), false));
    QCOMPARE(registry.readString(QStringLiteral("date")), std::optional<QString>(QStringLiteral("0")));
    QCOMPARE(registry.readString(QStringLiteral("jjmm")), std::optional<QString>(QStringLiteral("0")));
    QCOMPARE(registry.readString(QStringLiteral("last")), std::optional<QString>(m_dest + QStringLiteral("sub/")));

    // Read back by the next start.
    start(nullptr);
    QVERIFY(widget<QCheckBox>("CbExeZipTrash")->isChecked());
}

void TestWzdForm::temporaryFolderSetting()
{
    // The stored "><" is the temporary folder's mark. It must show as the translated sTempFolder
    // text and be written back as "><", not as that text.
    start("spath=><\n");
    const QString temporary = english(QStringLiteral("sTempFolder"));
    // Start-up ends with the folder history, which has the last word; the
    // setting itself shows when read.
    m_form->LoadGlobalSet();
    QCOMPARE(widget<QComboBox>("ComboDefDirExtr")->currentText(), temporary);
    m_form->close();
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("spath"), QString()), QStringLiteral("><"));
}

void TestWzdForm::temporaryFolderAcrossLanguages()
{
    // The English text for the temporary folder is typed, then the language changes to French. The
    // box must switch to the French text. The executable and the settings file must both receive
    // "><", so the text is recognised in the language it was shown in.
    start();
    const QString english = this->english(QStringLiteral("sTempFolder"));
    widget<QComboBox>("ComboDefDirExtr")->setEditText(english);
    m_form->MnuFrench->trigger();
    const QString french = m_form->Lg().ReadMessage(QStringLiteral("sTempFolder"));
    QVERIFY(french != english);
    QCOMPARE(widget<QComboBox>("ComboDefDirExtr")->currentText(), french);
    finish();
    TZipArchiver written;
    written.setZipFileName(m_form->State.DestExeFile);
    QVERIFY(written.ReadSFXOptions());
    QCOMPARE(written.SFXDefaultDir(), QStringLiteral("><"));
    m_form->close();
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("spath"), QString()), QStringLiteral("><"));
}

void TestWzdForm::commandFromSettings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The command comes back exactly as typed: "><" is the extraction
    // folder's mark, which the executable replaces when it runs.
    QTest::newRow("folder mark first") << "><setup.bat /q" << "><setup.bat /q";
    QTest::newRow("folder mark inside") << "abc><run.exe -q" << "abc><run.exe -q";
    QTest::newRow("two marks") << "a><b><c" << "a><b><c";
    QTest::newRow("no mark") << "Setup.exe /s" << "Setup.exe /s";
    QTest::newRow("letters of any case") << QStringLiteral("straße><Run.exe") << QStringLiteral("straße><Run.exe");
}

void TestWzdForm::commandFromSettings()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // The temporary QByteArray lives until the end of this full expression, so the pointer stays
    // valid for the whole call to start().
    start((QStringLiteral("scmd=") + stored + QLatin1Char('\n')).toUtf8().constData());
    QCOMPARE(widget<QLineEdit>("EDCmdLn")->text(), shown);
    QCOMPARE(m_form->State.CommandToRun, shown);
}

void TestWzdForm::stepDelayFromSettings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("delay");
    // "0x1F4" is read as hexadecimal: 1×256 + 15×16 + 4 = 500. Text that is no number leaves the
    // default of 2000 ms.
    QTest::newRow("hexadecimal") << "0x1F4" << 500;
    QTest::newRow("decimal") << "750" << 750;
    QTest::newRow("not a number") << "soon" << 2000;
}

void TestWzdForm::stepDelayFromSettings()
{
    QFETCH(QString, stored);
    QFETCH(int, delay);
    // wait12 comes once: the first occurrence would win.
    const QString ini = QStringLiteral("[general]\nlang=English\n[wzd]\nwait12=") + stored + QLatin1Char('\n');
    QVERIFY(Fixtures::write(m_program + QStringLiteral("MANTOLE.INI"), ini.toUtf8()));
    start(nullptr);
    QCOMPARE(m_form->State.StepDelay, delay);
}

void TestWzdForm::datePrefixAfterStart()
{
    // The stored date=0 must not leave the box unticked after start-up: the box is ticked and the
    // label shows the day-first prefix.
    start("date=0\n");
    QVERIFY(widget<QCheckBox>("CBDatePrefix")->isChecked());
    QCOMPARE(widget<QLabel>("LbDateZip")->text(), QDate::currentDate().toString(QStringLiteral("ddMM")));
}

// ---- The executable Finish writes ----

void TestWzdForm::optionsInWrittenExecutable_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("yesNo");
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("askFiles");
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<bool>("runFile");
    QTest::addColumn<bool>("force");
    // How the boxes map in the rows. Force alone gives OvrAlways; keep ticked after force gives
    // OvrNever; neither gives OvrConfirm. Either of the first two also adds SFXHideOverWriteBox. A
    // ticked CbAskFiles leaves SFXAskFiles out and an unticked one puts it in. The success box
    // unticked adds SFXNoSuccessMsg.
    QTest::addColumn<bool>("keep"); // ticked after force: the two exclude each other
    QTest::addColumn<QString>("extractTo");
    QTest::addColumn<SFXOpts>("options");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sfxMessage");
    QTest::addColumn<QString>("sfxFolder");
    QTest::addColumn<QString>("sfxCommand");

    // The message is stored behind one character for the button set: 1 for OK/Cancel and 2 for
    // Yes/No. A message that is switched off leaves the stored message empty even though text was
    // typed.
    QTest::newRow("forced, OK/Cancel, nothing asked")
        << "Setup" << true << false << false << false << false << false << true << false << "C:\\Apps"
        << SFXOpts{SFXAskFiles, SFXHideOverWriteBox, SFXNoSuccessMsg} << int(OvrAlways)
        << QString(QChar(1)) + "Continue?" << "C:\\Apps" << "";
    QTest::newRow("Yes/No, command, auto-run, files chosen")
        << "" << true << true << true << true << true << true << false << false << "C:\\Apps"
        << SFXOpts{SFXAskCmdLine, SFXAutoRun} << int(OvrConfirm) << QString(QChar(2)) + "Continue?" << "C:\\Apps"
        << "setup.exe /s";
    // The temporary folder's text, alone or inside other words, is stored as "><" alone.
    QTest::newRow("no message, temporary folder")
        << "Title" << false << true << false << true << false << false << false << false << "(temporary folder)"
        << SFXOpts{SFXNoSuccessMsg} << int(OvrConfirm) << "" << "><" << "";
    QTest::newRow("temporary folder inside more text")
        << "Title" << false << false << true << false << false << false << false << false << "in (temporary folder) now"
        << SFXOpts{SFXAskFiles} << int(OvrConfirm) << "" << "><" << "";
    QTest::newRow("existing files kept, not asked")
        << "Keep" << false << false << true << true << false << false << true << true << "C:\\Apps"
        << SFXOpts{SFXHideOverWriteBox} << int(OvrNever) << "" << "C:\\Apps" << "";
}

void TestWzdForm::optionsInWrittenExecutable()
{
    QFETCH(QString, title);
    QFETCH(bool, message);
    QFETCH(bool, yesNo);
    QFETCH(bool, success);
    QFETCH(bool, askFiles);
    QFETCH(bool, autoRun);
    QFETCH(bool, runFile);
    QFETCH(bool, force);
    QFETCH(bool, keep);
    QFETCH(QString, extractTo);
    QFETCH(SFXOpts, options);
    QFETCH(int, mode);
    QFETCH(QString, sfxMessage);
    QFETCH(QString, sfxFolder);
    QFETCH(QString, sfxCommand);

    start();
    // The rows spell the temporary folder's English text literally, so it must be exactly this
    // string.
    QCOMPARE(english(QStringLiteral("sTempFolder")), QStringLiteral("(temporary folder)"));
    widget<QComboBox>("ComboDefDirExtr")->setEditText(extractTo);
    widget<QCheckBox>("CBForceOverWrite")->setChecked(force);
    widget<QCheckBox>("CBNeverOverWrite")->setChecked(keep);
    QVERIFY(!(widget<QCheckBox>("CBForceOverWrite")->isChecked() && widget<QCheckBox>("CBNeverOverWrite")->isChecked()));
    widget<QCheckBox>("CbSuccesMsg")->setChecked(success);
    widget<QCheckBox>("CbAutoRun")->setChecked(autoRun);
    widget<QCheckBox>("CbAskFiles")->setChecked(askFiles);
    widget<QLineEdit>("EdTitre")->setText(title);
    // The message is ticked before Yes/No and the text are set, because the button choice is
    // disabled without a message. The row's own value is applied afterwards, so an unticked
    // message still has text in its field.
    widget<QCheckBox>("CbSFXMsg")->setChecked(true);
    widget<QLineEdit>("EdMsgSfx")->setText(QStringLiteral("Continue?"));
    if (yesNo)
        widget<QCheckBox>("CbYesNo")->click();
    widget<QCheckBox>("CbSFXMsg")->setChecked(message);
    // The same order for the command: it is typed while the run box is ticked, then the box takes
    // the row's value. An unticked box must give an empty stored command and no SFXAskCmdLine.
    widget<QCheckBox>("CbRunAFile")->setChecked(true);
    widget<QLineEdit>("EDCmdLn")->setText(QStringLiteral("setup.exe /s"));
    widget<QCheckBox>("CbRunAFile")->setChecked(runFile);
    finish();

    // No engine message may have been shown, and the creation line must end on its done text.
    QCOMPARE(m_dialogs->host.shown, QStringList());
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->text(), english(QStringLiteral("Cap_3dCreateEnd")));
    // The defaults keep a copy in the destination with the day-first prefix, so that is where the
    // executable is looked for.
    const QString exe = m_dest + QDate::currentDate().toString(QStringLiteral("ddMM")) + QStringLiteral("photos.exe");
    QVERIFY(QFileInfo::exists(exe));
    TZipArchiver written;
    written.setZipFileName(exe);
    QVERIFY(written.ReadSFXOptions());
    QCOMPARE(written.SFXOptions().bits(), options.bits());
    QCOMPARE(int(written.SFXOverWriteMode()), mode);
    QCOMPARE(written.SFXCaption(), title);
    QCOMPARE(written.SFXMessage(), sfxMessage);
    QCOMPARE(written.SFXDefaultDir(), sfxFolder);
    QCOMPARE(written.SFXCommandLine(), sfxCommand);
    // The lambda runs at once and counts plain.zip's entries, so the executable must hold every
    // entry of the archive.
    QCOMPARE(written.Count(), [] {
        TZipArchiver original;
        original.setZipFileName(Fixtures::path(QStringLiteral("plain.zip")));
        return original.Count();
    }());
}

void TestWzdForm::secondFinishWithoutCommand()
{
    start();
    widget<QCheckBox>("CbRunAFile")->setChecked(true);
    widget<QLineEdit>("EDCmdLn")->setText(QStringLiteral("setup.exe"));
    finish();
    const QString exe = m_form->State.DestExeFile;
    {
        TZipArchiver first;
        first.setZipFileName(exe);
        QVERIFY(first.ReadSFXOptions());
        QCOMPARE(first.SFXCommandLine(), QStringLiteral("setup.exe"));
        QVERIFY(first.SFXOptions().contains(SFXAskCmdLine));
    }
    // Back from paEnd removes the executable just written and reports it with its path in an
    // information box.
    pressBack(); // the first executable goes, and the user is told
    QCOMPARE(page(), TWzdForm::paRunFile);
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("information: ") + english(QStringLiteral("Msg_UndoRemoved"))
                                          + QLatin1Char('\n') + exe});
    QVERIFY(!QFileInfo::exists(exe));
    // The command is dropped and Finish runs again on the same path. Nothing is asked, because the
    // first file is gone.
    widget<QCheckBox>("CbRunAFile")->setChecked(false);
    pressNext();
    QCOMPARE(page(), TWzdForm::paEnd);
    m_dialogs->said.clear();
    pressEnd();
    QCOMPARE(m_dialogs->said, QStringList());
    TZipArchiver second;
    second.setZipFileName(exe);
    QVERIFY(second.ReadSFXOptions());
    // The second executable must have neither the command nor SFXAskCmdLine, so nothing from the
    // first Finish is carried over.
    QCOMPARE(second.SFXCommandLine(), QString());
    QVERIFY(!second.SFXOptions().contains(SFXAskCmdLine));
}

void TestWzdForm::existingExecutable_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("replace");
    QTest::newRow("copy kept, replaced") << "photos.zip" << true << true;
    QTest::newRow("copy kept, declined") << "photos.zip" << true << false;
    QTest::newRow("in place, dotted name, replaced") << "my.photos.zip" << false << true;
    QTest::newRow("in place, dotted name, declined") << "my.photos.zip" << false << false;
}

void TestWzdForm::existingExecutable()
{
    QFETCH(QString, archiveName);
    QFETCH(bool, keep);
    QFETCH(bool, replace);
    if (archiveName != QFileInfo(m_archive).fileName()) {
        QVERIFY(QFile::rename(m_archive, m_work + archiveName));
        m_archive = m_work + archiveName;
    }
    start();
    walkTo(TWzdForm::paName);
    widget<QCheckBox>("CbKeepZip")->setChecked(keep);
    // With a copy kept, the executable goes to the destination with the day-first prefix. In place
    // it goes beside the archive, with only the last suffix replaced.
    const QString exe = keep ? m_dest + QDate::currentDate().toString(QStringLiteral("ddMM")) + QStringLiteral("photos.exe")
                             : withExtension(m_archive, QStringLiteral(".exe"));
    // A file that is not an executable takes the target's name, so its bytes show whether it was
    // replaced and whether Back puts it back.
    QVERIFY(Fixtures::write(exe, "not ours"));
    walkTo(TWzdForm::paEnd);
    m_dialogs->answers = {replace};
    pressEnd();
    // A single confirmation that names the file between "[ " and " ]" and is followed by the
    // message.
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("confirm: [ ") + exe + QStringLiteral(" ]")
                                          + english(QStringLiteral("Msg_ZiporExeExist"))});
    // The older file survives only when the answer is No. The archive survives unless it was
    // converted in place and the replacement was accepted.
    QCOMPARE(bytesOf(exe) == "not ours", !replace);
    QCOMPARE(QFileInfo::exists(m_archive), keep || !replace);
    // Declining writes nothing, and the last page must not say otherwise:
    // the run stops where the question was asked.
    if (replace) {
        QCOMPARE(widget<ProgressLabel>("DRLabel3")->text(), english(QStringLiteral("Cap_3dCreateEnd")));
    } else {
        // When the answer is No, the second step's line says cancelled and the creation line stays
        // idle.
        QCOMPARE(widget<ProgressLabel>("DRLabel2")->text(), english(QStringLiteral("Cap_3dCancelled")));
        QCOMPARE(widget<ProgressLabel>("DRLabel3")->state(), ProgressLabel::State::Idle);
    }
    // Back brings the replaced executable back, in either mode.
    pressBack();
    // After Back the older file is back whatever the answer was. No hidden file whose name
    // contains "before-finish" may remain beside it.
    QCOMPARE(bytesOf(exe), QByteArray("not ours"));
    QCOMPARE(QDir(QFileInfo(exe).path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("before-finish")),
             QStringList());
    QVERIFY(QFileInfo::exists(m_archive));
    // Only a kept copy that replaced a file reports the restore, in the last box said.
    if (keep && replace)
        QCOMPARE(m_dialogs->said.last(),
                 QStringLiteral("information: ") + english(QStringLiteral("Msg_UndoRestored")) + QLatin1Char('\n') + exe);
}

void TestWzdForm::startsTheNewExecutable()
{
    QVERIFY(QFile::rename(m_archive, m_work + QStringLiteral("my.photos.zip")));
    m_archive = m_work + QStringLiteral("my.photos.zip");
    start();
    walkTo(TWzdForm::paName);
    widget<QCheckBox>("CbKeepZip")->setChecked(false);
    // With CbTest ticked, a successful Finish must start the executable it wrote, and that is the
    // only thing said.
    widget<QCheckBox>("CbTest")->setChecked(true);
    finish();
    const QString exe = m_work + QStringLiteral("my.photos.exe");
    QVERIFY(QFileInfo::exists(exe));
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("start: ") + exe});
}

// The conversion fails with an older executable at the destination: that
// file is not what the user asked to try, so nothing is started.
void TestWzdForm::startsNothingAfterAFailure()
{
    start();
    walkTo(TWzdForm::paEnd);
    widget<QCheckBox>("CbTest")->setChecked(true);
    const QString exe = m_form->State.DestExeFile;
    QVERIFY(Fixtures::write(exe, "an older one"));
    QVERIFY(QFile::remove(m_archive));
    // A Yes is queued for a replace question that must never come: the log has to stay empty.
    m_dialogs->answers = {true};
    pressEnd();
    // The missing archive stops the run at its first step: nothing is
    // asked about the older file, nothing started.
    QCOMPARE(widget<ProgressLabel>("DRLabel1")->text(), english(QStringLiteral("Cap_3dHotErr")));
    QCOMPARE(m_dialogs->said, QStringList());
    QCOMPARE(bytesOf(exe), QByteArray("an older one"));
}

void TestWzdForm::signedAsTheSettingsAskAtFinish_data()
{
    // "@pfx", "@right" and "@wrong" stand for the test certificate and
    // files with its password and another one.
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("passwordFile");
    // Each entry is a part of the one error box, in order. An empty list means the executable must
    // be signed and only the replace question asked.
    QTest::addColumn<QStringList>("said"); // in the box after the question, or none: signed
    QTest::newRow("signed") << "@pfx" << "@right" << QStringList();
    QTest::newRow("wrong password") << "@pfx" << "@wrong"
                                    << QStringList{"error: Cannot make ",
                                                   "Error: the executable could not be signed; no executable was written",
                                                   "Wrong password?"};
    QTest::newRow("certificate missing") << "/no/such/signer.pfx" << "@right"
                                         << QStringList{"error: cannot read the signing certificate /no/such/signer.pfx"};
}

// No page asks for a signature yet: the settings file's [sfx] section does,
// as it is when the user presses Finish (here written after the wizard
// started). A signature that cannot be made writes nothing and leaves the
// older file; one box says why, in the tool's words when it tried.
void TestWzdForm::signedAsTheSettingsAskAtFinish()
{
    QFETCH(QString, certificate);
    QFETCH(QString, passwordFile);
    QFETCH(QStringList, said);
    // The certificate is made with external tools, so without them the function is skipped rather
    // than failed.
    if (!TestCertificate::toolsInstalled())
        QSKIP("osslsigncode or openssl is not installed");
    QTemporaryDir keys;
    const TestCertificate made(keys.path());
    QVERIFY(made.isValid());
    // Placeholders become the files just made. A path with no placeholder, such as the missing
    // certificate, stays as given.
    certificate.replace(QStringLiteral("@pfx"), made.pkcs12);
    passwordFile.replace(QStringLiteral("@right"), made.passwordFile).replace(QStringLiteral("@wrong"), made.wrongPasswordFile);
    start();
    walkTo(TWzdForm::paEnd);
    // The [sfx] keys are written after the walk, while the form is open, so they can only count if
    // they are read at Finish.
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    ini.writeString(QStringLiteral("sfx"), QStringLiteral("sign"), certificate);
    ini.writeString(QStringLiteral("sfx"), QStringLiteral("signpasswordfile"), passwordFile);
    const QString exe = m_form->State.DestExeFile;
    QVERIFY(Fixtures::write(exe, "an older one"));
    m_dialogs->answers = {true};
    pressEnd();
    const QString replaceAsked = QStringLiteral("confirm: [ ") + exe + QStringLiteral(" ]")
        + english(QStringLiteral("Msg_ZiporExeExist"));
    if (said.isEmpty()) {
        QCOMPARE(m_dialogs->said, QStringList{replaceAsked});
        // For a signed file, verify returns an empty string. Otherwise it returns text that is
        // printed on failure.
        const QString verdict = made.verify(exe);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
        return;
    }
    // Settings that cannot be used are said before the question; a
    // signature that fails once tried, after it.
    const bool settingsRefused = said.first().startsWith(QStringLiteral("error: cannot read"));
    QCOMPARE(m_dialogs->said.size(), settingsRefused ? 1 : 2);
    if (!settingsRefused)
        QCOMPARE(m_dialogs->said.first(), replaceAsked);
    const QString error = m_dialogs->said.last();
    // The error must begin with the first part and contain every part, so the tool's own words can
    // sit between them.
    QVERIFY2(error.startsWith(said.first()), qPrintable(error));
    for (const QString &words : said)
        QVERIFY2(error.contains(words), qPrintable(error));
    QCOMPARE(bytesOf(exe), QByteArray("an older one"));
    // The destination must hold only the older file, hidden files included, so nothing
    // half-written or signed is left behind.
    QCOMPARE(QDir(m_dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(exe).fileName()});
}

qint64 TestWzdForm::writtenStubSize()
{
    // Measures the stub with icon 0 of icones.dll put in as icon group 1 with language 0x0409. If
    // the resources cannot be rewritten, value_or falls back to the bare stub's size. A stub whose
    // resources cannot be read stops the run with the fault number.
    const QByteArray stub = bytesOf(QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin"));
    const std::optional<PeImage> pe = PeImage::parse(stub);
    PeResourceFault why = PeResourceFault::None;
    std::optional<PeResourceTree> tree = pe ? PeResourceTree::read(*pe, &why) : std::nullopt;
    const QByteArray icon = IconGroup::fromIconFile(IconExtractor::extract(QStringLiteral(MANTOLE_BIN_DIR "/icones.dll"), 0));
    if (!tree || !IconGroupResource::put(*tree, icon, 1, 0x0409, &why))
        qFatal("the stub's resources cannot be read: fault %d", int(why));
    return PeResourceWriter::withResources(stub, *tree, &why).value_or(stub).size();
}

void TestWzdForm::failedCopy_data()
{
    // The break happens after the walk to paEnd, so the pages' own checks pass and only Finish
    // meets it.
    QTest::addColumn<QString>("broken");  // what happens to the files before Finish
    QTest::addColumn<QString>("line");    // the progress line that says so
    QTest::addColumn<QString>("failure");
    // The engine's texts told, one a line, the first naming the file (the
    // archive, the executable or its folder); none: any.
    QTest::addColumn<QList<int>>("messages");
    QTest::addColumn<QString>("reason");  // the system's reason, in the language shown
    // The numbers are keys of the built-in English file's Engine section. An empty list checks
    // only that one box was said, and an empty reason means none is appended.
    QTest::newRow("archive deleted") << "archive gone" << "DRLabel1" << "Cap_3dHotErr" << QList<int>{11001} << "";
    QTest::newRow("archive cut in half") << "archive cut" << "DRLabel1" << "Cap_3dHotErr" << QList<int>() << "";
    QTest::newRow("not an archive") << "archive replaced" << "DRLabel1" << "Cap_3dHotErr" << QList<int>() << "";
    QTest::newRow("destination folder deleted") << "destination gone" << "DRLabel2" << "Cap_3dWindErr"
                                                << QList<int>{10811} << "Msg_ReasonNotFound";
    QTest::newRow("read-only disk") << "read-only disk" << "DRLabel2" << "Cap_3dWindErr" << QList<int>{10811}
                                    << "Msg_ReasonReadOnly";
    QTest::newRow("full disk") << "full disk" << "DRLabel3" << "Cap_3dCreateErr" << QList<int>{10815, 11010}
                               << "Msg_ReasonDiskFull";
}

// Each line lights only when its work was done: a run that fails says so on
// the line of the step that failed, lights nothing after it and writes
// nothing; Finish can be pressed again. One box says, in the language
// shown, what failed and the system's reason: a full disk and a read-only
// disk are told apart.
void TestWzdForm::failedCopy()
{
    QFETCH(QString, broken);
    QFETCH(QString, line);
    QFETCH(QString, failure);
    QFETCH(QList<int>, messages);
    QFETCH(QString, reason);
    // The scratch mount is needed only for the two disk rows. Where mounting is not possible they
    // are skipped with the reason.
    ScratchMount mount;
    if (broken.endsWith(QLatin1String("disk"))) {
        if (const QString why = ScratchMount::whyUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // A full disk has room for the stub, not for the executable: the
        // stub's pages, the filler's and one to spare, sized from the stub
        // as the wizard writes it (with the whole default icon) so that a
        // larger stub does not fail the earlier step.
        const qint64 page = 4096;
        // Whole pages for the stub, rounded up. For example, a 10000-byte stub needs (10000 +
        // 4095) / 4096 = 3 pages, and the disk gets (3 + 3) × 4096 = 24576 bytes. The 8 KiB filler
        // takes two of those pages, leaving the stub's three plus one.
        const qint64 stubPages = (writtenStubSize() + page - 1) / page;
        const QString options = broken == QLatin1String("read-only disk")
            ? QStringLiteral("size=1m")
            : QStringLiteral("size=%1").arg((stubPages + 3) * page);
        // A tmpfs of that size is mounted over the destination folder, so writes there hit its
        // limit.
        QVERIFY2(mount.mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options},
                             QStringLiteral("tmpfs"), m_dest),
                 qPrintable(mount.error()));
        if (broken == QLatin1String("full disk"))
            QVERIFY(Fixtures::write(m_dest + QStringLiteral("filler"), QByteArray(8 * 1024, 'x')));
    }
    start();
    walkTo(TWzdForm::paEnd);
    // The end button's text is recorded so that after the failure it can be shown unchanged,
    // meaning Finish can be pressed again.
    const QString finishCaption = wizardButton("AbortBtn")->text();
    if (broken == QLatin1String("archive gone"))
        QVERIFY(QFile::remove(m_archive));
    else if (broken == QLatin1String("archive cut"))
        QVERIFY(Fixtures::write(m_archive, bytesOf(m_archive).left(QFileInfo(m_archive).size() / 2)));
    else if (broken == QLatin1String("archive replaced"))
        QVERIFY(Fixtures::write(m_archive, QByteArray("just some text, no archive\n").repeated(40)));
    else if (broken == QLatin1String("destination gone"))
        QVERIFY(QDir(m_dest).removeRecursively());
    else if (broken == QLatin1String("read-only disk")) { // after paName checked it
        QString error;
        QVERIFY2(ScratchMount::run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dest}, &error),
                 qPrintable(error));
    }
    // Read after the breaking step, so the comparison later shows that Finish itself left the
    // archive as it found it.
    const QByteArray archiveBefore = bytesOf(m_archive);
    pressEnd();
    QVERIFY(!m_form->State.WizardFinished);
    QVERIFY(m_form->State.ConvertResult != 0);
    QCOMPARE(widget<ProgressLabel>(qPrintable(line))->text(), english(failure));
    const QStringList lines{QStringLiteral("DRLabel1"), QStringLiteral("DRLabel2"), QStringLiteral("DRLabel3"),
                            QStringLiteral("DRLabel4")};
    // Every line after the failed one must stay idle. When the failure is past the first step, the
    // first line shows its done text.
    for (qsizetype i = lines.indexOf(line) + 1; i < lines.size(); ++i)
        QCOMPARE(widget<ProgressLabel>(qPrintable(lines[i]))->state(), ProgressLabel::State::Idle);
    if (line != QLatin1String("DRLabel1"))
        QCOMPARE(widget<ProgressLabel>("DRLabel1")->text(), english(QStringLiteral("Cap_3dHotEnd")));
    // Said once, in English here (the engine's own table is French).
    const QStringList told = m_dialogs->host.shown + m_dialogs->said;
    QCOMPARE(told.size(), 1);
    if (!messages.isEmpty()) {
        const PrivateProfile builtIn(TLanguage::BuiltInEnglish());
        const auto engine = [&builtIn](int id) {
            return builtIn.readString(QStringLiteral("Engine"), QString::number(id), QString());
        };
        const QString exe = m_form->State.DestExeFile;
        // For the first message, 11001 is followed by " : " and the archive path. The others have
        // "%s" replaced by the executable's folder for 10811 and by the executable's path
        // otherwise. Further messages follow one to a line. With a reason, the text gets an
        // "error: " prefix and the reason's text as its last line. Without one, it is compared
        // bare.
        QString expected = messages.first() == 11001 ? engine(11001) + QStringLiteral(" : ") + m_archive
                                                     : engine(messages.first())
                                                           .replace(QStringLiteral("%s"),
                                                                    messages.first() == 10811 ? QFileInfo(exe).absolutePath() : exe);
        for (qsizetype i = 1; i < messages.size(); ++i)
            expected += QLatin1Char('\n') + engine(messages[i]);
        if (!reason.isEmpty())
            expected = QStringLiteral("error: ") + expected + QLatin1Char('\n') + english(reason);
        QCOMPARE(told.first(), expected);
    }
    // A failed run leaves no executable, keeps the archive's bytes, hides the written label, and
    // lets Back leave paEnd normally.
    QVERIFY(!QFileInfo::exists(m_form->State.DestExeFile));
    QCOMPARE(bytesOf(m_archive), archiveBefore);
    QVERIFY(!widget<QLabel>("LbWritten")->isVisible());
    // The end button still finishes, and Back has nothing of this run to undo.
    QCOMPARE(wizardButton("AbortBtn")->text(), finishCaption);
    pressBack();
    QCOMPARE(page(), TWzdForm::paRunFile);
}

void TestWzdForm::cancelKeepsEveryFile_data()
{
    QTest::addColumn<bool>("keep");         // a copy kept, or converted in place
    QTest::addColumn<bool>("existing");     // an older file at the destination, to be replaced
    // "end" posts Escape once the bar passes nine tenths, and its empty line means no line's text
    // is checked.
    QTest::addColumn<QString>("when");      // "pause": in the first step's pause; "copy": while bytes are written
    QTest::addColumn<QString>("line");      // the line that says it was cancelled
    QTest::addColumn<bool>("escape");       // Escape rather than the Cancel button
    QTest::newRow("copy kept, while writing") << true << false << "copy" << "DRLabel3" << false;
    QTest::newRow("copy kept, replacing, while writing") << true << true << "copy" << "DRLabel3" << false;
    QTest::newRow("in place, replacing, while writing") << false << true << "copy" << "DRLabel3" << false;
    QTest::newRow("in place, in the pause") << false << false << "pause" << "DRLabel1" << false;
    QTest::newRow("Escape while writing") << true << true << "copy" << "DRLabel3" << true;
    // Pressed as the last bytes go out, and taken only once the run is over.
    QTest::newRow("Escape as Finish ends, replacing") << true << true << "end" << "" << true;
}

// Cancel during Finish: every user file as it was, byte for byte, nothing
// left in the folders, the page says so, and the run goes on (Back, or
// Finish again).
void TestWzdForm::cancelKeepsEveryFile()
{
    QFETCH(bool, keep);
    QFETCH(bool, existing);
    QFETCH(QString, when);
    QFETCH(QString, line);
    QFETCH(bool, escape);
    // Big enough for several pieces of the copy; a hole, so quick to make.
    QVERIFY(Fixtures::writeBigArchive(m_archive, QByteArray(), 40LL * 1024 * 1024));
    start();
    // A 30-second first-step pause gives the 50 ms timer time to press Stop. The check on elapsed
    // time after Finish shows that Stop ended the pause.
    if (when == QLatin1String("pause"))
        m_form->State.StepDelay = 30000;
    walkTo(TWzdForm::paName);
    widget<QCheckBox>("CbKeepZip")->setChecked(keep);
    walkTo(TWzdForm::paEnd);
    const QString exe = m_form->State.DestExeFile;
    if (existing)
        QVERIFY(Fixtures::write(exe, "the user's older executable"));
    // Both folders are listed, so a leftover file in either one fails the comparison.
    const auto listing = [this] { return Fixtures::everything(m_work) + Fixtures::everything(m_dest); };
    // The archive is compared by SHA-256 rather than by its 40 MiB of bytes.
    const QByteArray archiveBefore = Fixtures::sha256(m_archive);
    const qint64 archiveSize = QFileInfo(m_archive).size();
    const QByteArray exeBefore = bytesOf(exe);
    const QStringList before = listing();
    const QString finishCaption = wizardButton("AbortBtn")->text();

    bool pressed = false;
    auto *stop = widget<QPushButton>("BtStop");
    auto *bar = widget<QProgressBar>("PbWritten");
    QString barText;
    if (when == QLatin1String("pause")) {
        // Finish blocks inside pressEnd, so the timer fires from the event processing done during
        // the pause. The QVERIFY inside it returns only from the lambda.
        QTimer::singleShot(50, stop, [stop] {
            QVERIFY(stop->isVisible());
            stop->click();
        });
    } else if (when == QLatin1String("end")) {
        m_dialogs->host.onEventRound = [&] {
            // Posted once, guarded by `pressed`, when the bar reaches nine tenths of its maximum.
            // The Escape therefore sits in the queue until events are processed.
            if (!pressed && bar->isVisible() && bar->value() >= bar->maximum() * 9 / 10) {
                pressed = true; // queued, as a key pressed while the window is busy
                QCoreApplication::postEvent(wizardButton("AbortBtn"),
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            }
        };
    } else {
        // Pressed once the first bytes are shown; the engine stops at its
        // next piece.
        m_dialogs->host.onEventRound = [&] {
            // Fires on event rounds during the copy, once bytes are shown and Stop is enabled. The
            // bar's text is recorded each time it fires, for the format check below.
            if (bar->isVisible() && bar->value() > 0 && stop->isEnabled()) {
                barText = bar->text();
                QVERIFY(stop->isVisible());
                if (escape)
                    QTest::keyClick(wizardButton("AbortBtn"), Qt::Key_Escape);
                else
                    stop->click();
            }
        };
    }
    // Yes to replacing the older file, so the run reaches the copy before it is cancelled.
    m_dialogs->answers = {true}; // replace the older file
    QElapsedTimer timer;
    timer.start();
    pressEnd();
    // The hook is removed so it cannot press Cancel again during the second Finish below.
    m_dialogs->host.onEventRound = nullptr;
    QVERIFY2(timer.elapsed() < 20000, "the pause did not end with Cancel");

    // One decimal on both sides, and the total must read 40.something. That holds for 40 × 1024 ×
    // 1024 bytes only if a megabyte here is 1024 × 1024 bytes, since 40 × 1024 × 1024 / 1000000 ≈
    // 41.9.
    if (when == QLatin1String("copy"))
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d MB of 40\\.\\d MB$")).match(barText).hasMatch(),
                 qPrintable(barText));
    if (!line.isEmpty())
        QCOMPARE(widget<ProgressLabel>(qPrintable(line))->text(), english(QStringLiteral("Cap_3dCancelled")));
    // After a cancel the last line stays idle, Stop and the written label are hidden, and no
    // engine message was shown.
    QCOMPARE(widget<ProgressLabel>("DRLabel4")->state(), ProgressLabel::State::Idle);
    QVERIFY(!stop->isVisible());
    QVERIFY(!widget<QLabel>("LbWritten")->isVisible());
    QCOMPARE(m_dialogs->host.shown, QStringList());
    QCOMPARE(Fixtures::sha256(m_archive), archiveBefore);
    QCOMPARE(bytesOf(exe), exeBefore);
    QCOMPARE(listing(), before);
    QVERIFY(!m_form->State.WizardFinished);
    QCOMPARE(wizardButton("AbortBtn")->text(), finishCaption);

    // Finish again goes through; Back then undoes it as ever.
    m_form->State.StepDelay = 0;
    m_dialogs->answers = {true};
    pressEnd();
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->text(), english(QStringLiteral("Cap_3dCreateEnd")));
    QVERIFY(m_form->State.WizardFinished);
    // The new executable is the archive with the stub in front, so it must be larger than the
    // archive alone.
    QVERIFY(QFileInfo(exe).size() > archiveSize);
    pressBack();
    QCOMPARE(page(), TWzdForm::paRunFile);
    QCOMPARE(Fixtures::sha256(m_archive), archiveBefore);
}

// After Finish the page names the file written, whole, and shows it in the
// file manager on request; Back takes both away.
void TestWzdForm::lastPageNamesTheExecutable()
{
    start();
    auto *written = widget<QLabel>("LbWritten");
    auto *show = widget<QPushButton>("BtShowExe");
    walkTo(TWzdForm::paEnd);
    QVERIFY(!written->isVisible());
    QVERIFY(!show->isVisible());
    finish();
    const QString exe = m_form->State.DestExeFile;
    QVERIFY(QFileInfo(exe).isAbsolute());
    QVERIFY(QFileInfo::exists(exe));
    QVERIFY(written->isVisible());
    // The written label fills the message's %1 with the absolute path. The show button's click is
    // logged as "show: " plus that path.
    QCOMPARE(written->text(), english(QStringLiteral("Cap_3dWritten")).arg(exe));
    QVERIFY(show->isVisible());
    QCOMPARE(show->text(), english(QStringLiteral("Cap_3dShowExe")));
    m_dialogs->said.clear();
    show->click();
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("show: ") + exe});
    pressBack();
    QVERIFY(!written->isVisible());
    QVERIFY(!show->isVisible());
}

void TestWzdForm::detailsFromTheSettingsSection_data()
{
    QTest::addColumn<QByteArray>("licence");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("refusal"); // the box Finish shows; empty: the executable is written
    QTest::newRow("licence and details") << QByteArray("Terms of use\n") << "4.2" << "";
    // The licence bytes "\xe9t\xe9" are Latin-1, not valid UTF-8, and "four" is no number. Each
    // must stop Finish with a box containing the row's words.
    QTest::newRow("licence not UTF-8") << QByteArray("Conditions \xe9t\xe9\n") << "4.2" << "is not UTF-8 text";
    QTest::newRow("version not numbers") << QByteArray("Terms\n") << "four" << "is not up to four numbers";
}

// The whole icon the user picked, and what the "sfx" section of the
// settings file says at Finish, go into the executable; a section that
// cannot be used stops Finish before anything is written.
void TestWzdForm::detailsFromTheSettingsSection()
{
    QFETCH(QByteArray, licence);
    QFETCH(QString, version);
    QFETCH(QString, refusal);
    QVERIFY(Fixtures::write(m_work + QStringLiteral("licence.txt"), licence));
    start();
    walkTo(TWzdForm::paEnd);
    // Read at Finish: written while the wizard is open.
    PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    ini.writeString(QStringLiteral("sfx"), QStringLiteral("product"), QStringLiteral("Photos"));
    ini.writeString(QStringLiteral("sfx"), QStringLiteral("productversion"), version);
    ini.writeString(QStringLiteral("sfx"), QStringLiteral("licence"), m_work + QStringLiteral("licence.txt"));
    const QString exe = m_form->State.DestExeFile;
    // An older file is put in place so the refusal can be checked to come before the replace
    // question and to leave that file untouched.
    if (!refusal.isEmpty()) // an older one there: the refusal comes before the question to replace it
        QVERIFY(Fixtures::write(exe, "an older one"));
    pressEnd();
    if (!refusal.isEmpty()) {
        QCOMPARE(m_dialogs->said.size(), 1);
        QVERIFY2(m_dialogs->said.first().startsWith(QStringLiteral("error: ")) && m_dialogs->said.first().contains(refusal),
                 qPrintable(m_dialogs->said.first()));
        QCOMPARE(bytesOf(exe), QByteArray("an older one"));
        QVERIFY(!m_form->State.WizardFinished);
        // The step that failed is shown failed, not done.
        QCOMPARE(widget<ProgressLabel>("DRLabel2")->state(), ProgressLabel::State::Failed);
        return;
    }
    QVERIFY(m_form->State.WizardFinished);
    const std::optional<PeImage> pe = PeImage::parse(bytesOf(exe));
    QVERIFY(pe);
    // The executable's first icon must equal the whole group built from the library's icon 0, not
    // a single image of it.
    QCOMPARE(pe->iconFile(0), IconGroup::fromIconFile(IconExtractor::extract(m_program + QStringLiteral("icones.dll"), 0)));
    PeResourceFault why = PeResourceFault::None;
    const std::optional<PeResourceTree> tree = PeResourceTree::read(*pe, &why);
    QVERIFY2(tree, qPrintable(QString::number(int(why))));
    using Key = PeResourceTree::Key;
    // The licence is stored as raw data named "LICENCE" with its bytes unchanged. The details are
    // stored as version resource 1 and must include ProductName "Photos".
    const PeResourceTree::Resource *shown = tree->find(Key::number(PeResourceTree::kRawData), Key::named(QStringLiteral("LICENCE")));
    QVERIFY(shown);
    QCOMPARE(shown->data, licence);
    const PeResourceTree::Resource *details = tree->find(Key::number(PeResourceTree::kVersion), Key::number(1));
    QVERIFY(details);
    QCOMPARE(details->language, quint16(0x0409)); // the wizard speaks English here
    QVERIFY(VersionResource::strings(details->data)->contains({QStringLiteral("ProductName"), QStringLiteral("Photos")}));
}

void TestWzdForm::entriesTheStubCannotExtract_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("copy kept") << true;
    QTest::newRow("in place") << false;
}

// One bzip2 entry among deflated ones: the error names it and only it, and
// nothing is written or taken away.
void TestWzdForm::entriesTheStubCannotExtract()
{
    QFETCH(bool, keep);
    QVERIFY(QFile::remove(m_archive));
    // The fixture holds one bzip2 entry among deflated ones, which is what the stub is expected to
    // reject.
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("one-bzip2.zip")), m_archive));
    start();
    walkTo(TWzdForm::paName);
    widget<QCheckBox>("CbKeepZip")->setChecked(keep);
    walkTo(TWzdForm::paEnd);
    const auto listing = [this] {
        return QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            + QDir(m_dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = listing();
    pressEnd();
    QVERIFY(!m_form->State.WizardFinished);
    // The box names the one entry with a backslash separator and its compression, after the
    // message text.
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("error: ") + english(QStringLiteral("Msg_StubCannotExtract"))
                                          + QStringLiteral("\ndocs\\notes.txt (bzip2 compression)")});
    QVERIFY(m_form->State.ConvertResult != 0);
    // Found when the archive is checked, before anything is written.
    QCOMPARE(widget<ProgressLabel>("DRLabel1")->text(), english(QStringLiteral("Cap_3dHotErr")));
    // The check fails on the first line, the creation line stays idle, both folders list the same
    // entries as before, and the archive keeps the fixture's bytes.
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->state(), ProgressLabel::State::Idle);
    QCOMPARE(listing(), before);
    QCOMPARE(bytesOf(m_archive), Fixtures::read(QStringLiteral("one-bzip2.zip")));
    pressBack();
    QCOMPARE(page(), TWzdForm::paRunFile);
}

// ---- Back from the last page ----

void TestWzdForm::endButtonBeforeLastPage_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("quit");
    QTest::newRow("start page, stay") << int(TWzdForm::paStart) << false;
    QTest::newRow("start page, quit") << int(TWzdForm::paStart) << true;
    QTest::newRow("command page, quit") << int(TWzdForm::paRunFile) << true;
}

void TestWzdForm::endButtonBeforeLastPage()
{
    QFETCH(int, at);
    QFETCH(bool, quit);
    start(nullptr);
    if (at != TWzdForm::paStart)
        walkTo(Page(at));
    m_dialogs->said.clear();
    // The end button before paEnd asks a two-button quit question. Yes hides the window; No keeps
    // it, on the same page.
    m_dialogs->answers = {quit};
    pressEnd();
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("two buttons: ") + english(QStringLiteral("Msg_QuitWizard"))});
    QCOMPARE(m_form->isVisible(), !quit);
    QCOMPARE(int(page()), at);
    QVERIFY(!m_form->State.WizardFinished);
    // Closing writes the settings, from whatever page.
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    // start(nullptr) wrote no file, so "date" exists only if close wrote it. It holds "1" when the
    // user quits and is empty when the user stays.
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("date"), QString()),
             quit ? QStringLiteral("1") : QString());
}

void TestWzdForm::backFromEndUndoes_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("copy kept") << true;
    QTest::newRow("converted in place") << false;
}

void TestWzdForm::backFromEndUndoes()
{
    QFETCH(bool, keep);
    start();
    const QByteArray original = bytesOf(m_archive);
    walkTo(TWzdForm::paName);
    widget<QCheckBox>("CbKeepZip")->setChecked(keep);
    // Writing in the archive's place is said where it is chosen and on the
    // last page.
    const QString replaced = english(QStringLiteral("Msg_ArchiveReplaced")).arg(QStringLiteral("photos.zip"), QStringLiteral("photos.exe"));
    QCOMPARE(widget<QLabel>("LbReplacesArchive")->isVisible(), !keep);
    if (!keep)
        QCOMPARE(widget<QLabel>("LbReplacesArchive")->text(), replaced);
    const QString prefix = keep ? QDate::currentDate().toString(QStringLiteral("ddMM")) : QString();
    const QString tmp = m_form->Paths.tmpDir;
    // The end button's text before paEnd is recorded. After Back, the button must read this again
    // instead of the Quit text it takes after a successful Finish.
    const QString cancel = wizardButton("AbortBtn")->text();
    walkTo(TWzdForm::paEnd);
    QCOMPARE(widget<QLabel>("LbEndReplacesArchive")->isVisible(), !keep);
    if (!keep)
        QCOMPARE(widget<QLabel>("LbEndReplacesArchive")->text(), replaced);
    finish();
    QCOMPARE(m_dialogs->host.shown, QStringList());
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->state(), ProgressLabel::State::Done);
    QCOMPARE(wizardButton("AbortBtn")->text(), english(QStringLiteral("Wzd_Quit")));
    // With a copy kept, tmp holds exactly the working executable and the archive is untouched. In
    // place, the archive is gone and the executable sits beside where it was.
    if (keep) {
        QCOMPARE(QDir(tmp).entryList(QDir::Files), QStringList{prefix + QStringLiteral("photos.exe")});
        QVERIFY(QFileInfo::exists(m_dest + prefix + QStringLiteral("photos.exe")));
        QCOMPARE(bytesOf(m_archive), original);
    } else {
        QVERIFY(!QFileInfo::exists(m_archive));
        QVERIFY(QFileInfo::exists(m_work + QStringLiteral("photos.exe")));
    }

    pressBack();

    QCOMPARE(page(), TWzdForm::paRunFile);
    QVERIFY(!m_form->State.WizardFinished);
    // Back puts every line back to idle and the creation line back to its first text.
    for (const char *name : {"DRLabel1", "DRLabel2", "DRLabel3", "DRLabel4"})
        QCOMPARE(widget<ProgressLabel>(name)->state(), ProgressLabel::State::Idle);
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->text(), english(QStringLiteral("Cap_3dCreate")));
    // Undone: the end button leaves again, and finishes again on paEnd.
    QCOMPARE(wizardButton("AbortBtn")->text(), cancel);
    QCOMPARE(bytesOf(m_archive), original);
    // The executable this run wrote goes, and the user is told.
    if (keep) {
        QCOMPARE(QDir(tmp).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(m_dest + prefix + QStringLiteral("photos.exe")));
        QCOMPARE(m_dialogs->said.last(), QStringLiteral("information: ") + english(QStringLiteral("Msg_UndoRemoved"))
                                              + QLatin1Char('\n') + m_dest + prefix + QStringLiteral("photos.exe"));
    } else {
        QVERIFY(!QFileInfo::exists(m_work + QStringLiteral("photos.exe")));
    }
    QCOMPARE(m_dialogs->host.shown, QStringList());

    // The run can go on: Finish again, then close.
    pressNext();
    QCOMPARE(page(), TWzdForm::paEnd);
    // On paEnd the end button takes the built-in English ready caption again.
    QCOMPARE(wizardButton("AbortBtn")->text(),
             PrivateProfile(TLanguage::BuiltInEnglish())
                 .readString(QStringLiteral("Translations"), QStringLiteral("WzdForm.Wzd.Readycaption"), QString()));
    m_dialogs->answers = {true};
    pressEnd();
    QCOMPARE(widget<ProgressLabel>("DRLabel3")->text(), english(QStringLiteral("Cap_3dCreateEnd")));
    // After the second Finish the end button quits, so this press closes the window. Closing
    // empties tmp when a copy was kept.
    pressEnd();
    QVERIFY(!m_form->isVisible());
    if (keep) // the working copies go at close
        QCOMPARE(QDir(tmp).entryList(QDir::Files), QStringList());
}

void TestWzdForm::backFromEndSparesOtherExecutables_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("replaced by another file") << "replaced";
    QTest::newRow("grown") << "grown";
    QTest::newRow("touched") << "touched";
    // Back removes only an executable it wrote and that is still as written. Changed bytes of the
    // same size, extra bytes, a moved modification time, or a file written by an earlier, already
    // undone Finish all keep the file. No ".zip" reappears beside it either.
    QTest::newRow("written by an earlier Finish") << "earlier";
}

void TestWzdForm::backFromEndSparesOtherExecutables()
{
    QFETCH(QString, change);
    start();
    QString exe;
    if (change == QLatin1String("earlier")) {
        // A Finish with a copy kept, undone; then converting in place is
        // chosen, and the last page left again without a Finish.
        finish();
        exe = m_form->State.DestExeFile;
        pressBack();
        QVERIFY(!QFileInfo::exists(exe)); // that Back took it away
        QVERIFY(Fixtures::write(exe, "made by the user meanwhile"));
        widget<QCheckBox>("CbKeepZip")->setChecked(false);
        pressNext();
        QCOMPARE(page(), TWzdForm::paEnd);
    } else {
        walkTo(TWzdForm::paName);
        widget<QCheckBox>("CbKeepZip")->setChecked(false);
        finish();
        exe = m_work + QStringLiteral("photos.exe");
        QVERIFY(QFileInfo::exists(exe));
        QFile file(exe);
        if (change == QLatin1String("replaced")) {
            const QByteArray other = QByteArray(bytesOf(exe).size(), 'x');
            QVERIFY(QFile::remove(exe));
            QVERIFY(Fixtures::write(exe, other));
        } else if (change == QLatin1String("grown")) {
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
            file.close();
        } else {
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The file is moved forward one hour with its bytes unchanged, so only the timestamp
            // differs from what Finish wrote.
            QVERIFY(file.setFileTime(QFileInfo(exe).lastModified().addSecs(3600), QFileDevice::FileModificationTime));
            file.close();
        }
    }
    const QByteArray before = bytesOf(exe);
    pressBack();
    QCOMPARE(page(), TWzdForm::paRunFile);
    QCOMPARE(bytesOf(exe), before);
    QVERIFY(!QFileInfo::exists(withExtension(exe, QStringLiteral(".zip"))));
}

// ---- An executable turned back into its archive ----

void TestWzdForm::executableToArchive_data()
{
    QTest::addColumn<QString>("besideBefore"); // what the .zip beside holds first; empty: none
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<bool>("fieldSet"); // Next puts the archive into the archive field
    QTest::addColumn<bool>("selfExtracting");
    QTest::addColumn<bool>("trash"); // the page's "to the Trash" box is ticked

    QTest::newRow("nothing beside") << "" << true << QList<bool>() << true << true << true << false;
    QTest::newRow("nothing beside, executable to the Trash") << "" << true << QList<bool>() << true << true << true << true;
    QTest::newRow("archive beside, replaced") << "old" << true << QList<bool>{true} << true << true << true << false;
    QTest::newRow("archive beside, kept") << "old" << true << QList<bool>{false} << false << true << true << true;
    QTest::newRow("not converted") << "" << false << QList<bool>() << false << false << true << true;
    QTest::newRow("not a self-extracting file") << "" << true << QList<bool>() << false << false << false << true;
}

void TestWzdForm::executableToArchive()
{
    QFETCH(QString, besideBefore);
    QFETCH(bool, convert);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, converted);
    QFETCH(bool, fieldSet);
    QFETCH(bool, selfExtracting);
    QFETCH(bool, trash);
    // The Trash of the test's own data folder, not the machine's.
    const QString trashFiles = m_root->filePath(QStringLiteral("data/Trash/files/"));
    qputenv("XDG_DATA_HOME", m_root->filePath(QStringLiteral("data")).toLocal8Bit());

    const QString exe = m_work + QStringLiteral("setup.exe");
    const QString zip = m_work + QStringLiteral("setup.zip");
    // The file that is not self-extracting starts with the two-byte executable signature and holds
    // no archive.
    if (selfExtracting)
        makeExecutable(exe);
    else
        QVERIFY(Fixtures::write(exe, QByteArray("MZ") + QByteArray(4096, '\0')));
    const QByteArray exeBytes = bytesOf(exe);
    if (!besideBefore.isEmpty())
        QVERIFY(Fixtures::write(zip, besideBefore.toUtf8()));
    start();
    pressNext();
    // The file dialog returns the executable, and Browse then opens the executable-to-archive page
    // with the path filled in.
    m_dialogs->files.push_back(exe);
    widget<QPushButton>("BttnBrowse")->click();
    QCOMPARE(page(), TWzdForm::paExeZip);
    QCOMPARE(m_form->windowTitle(), english(QStringLiteral("Cap_paExeZip"))); // its own, though shown directly
    QCOMPARE(widget<QLineEdit>("EdExeZipFn")->text(), exe);
    QVERIFY(widget<QPushButton>("BtnExeZip")->isEnabled());
    QVERIFY(!widget<QCheckBox>("CbExeZipTrash")->isChecked()); // kept unless asked
    widget<QCheckBox>("CbExeZipTrash")->setChecked(trash);
    m_dialogs->said.clear();
    m_dialogs->answers.assign(answers.begin(), answers.end());
    if (convert)
        widget<QPushButton>("BtnExeZip")->click();

    QStringList expected;
    // The log must show, in order: the replace question when a .zip is beside; on conversion, an
    // information box naming the .zip and saying whether the executable was trashed or kept; and
    // for a file holding no archive, one error box with the path and the engine's message.
    if (convert && !besideBefore.isEmpty())
        expected << QStringLiteral("confirm: [ ") + zip + QStringLiteral(" ]") + english(QStringLiteral("Msg_ZiporExeExist"));
    if (converted)
        expected << QStringLiteral("information: ") + english(QStringLiteral("Msg_ExeToZIp")) + QLatin1Char('\n') + zip
                        + QStringLiteral("\n\n") + english(trash ? QStringLiteral("Msg_ExeTrashed") : QStringLiteral("Msg_ExeKept"));
    if (convert && !selfExtracting) // what failed and the engine's reason, in one box
        expected << QStringLiteral("error: ") + exe + QStringLiteral(" holds no ZIP archive\n") + m_form->ZA().Message();
    QCOMPARE(m_dialogs->said, expected);
    // A file that holds no archive is already reported by an engine message when it is picked. A
    // self-extracting one shows none.
    QCOMPARE(m_dialogs->host.shown.isEmpty(), selfExtracting); // a file that is no archive is said when picked
    if (convert && !selfExtracting) // in the language shown
        QVERIFY(m_dialogs->said.last().endsWith(QLatin1Char('\n') + m_form->Lg().ReadEngineMessage(11036).value_or(QString())));
    // The executable stays unless asked to go, and then goes to the Trash.
    const bool trashed = converted && trash;
    if (trashed)
        QVERIFY(!QFileInfo::exists(exe));
    else
        QCOMPARE(bytesOf(exe), exeBytes);
    QCOMPARE(QFileInfo::exists(trashFiles + QStringLiteral("setup.exe")), trashed);
    if (trashed)
        QCOMPARE(bytesOf(trashFiles + QStringLiteral("setup.exe")), exeBytes);
    if (converted)
        QCOMPARE(bytesOf(zip), Fixtures::read(QStringLiteral("plain.zip")));
    else if (!besideBefore.isEmpty())
        QCOMPARE(bytesOf(zip), besideBefore.toUtf8());
    else
        QVERIFY(!QFileInfo::exists(zip));
    // After one attempt, successful or not, the convert button is disabled.
    QCOMPARE(widget<QPushButton>("BtnExeZip")->isEnabled(), !convert);

    pressNext();
    QCOMPARE(page(), TWzdForm::paZip);
    // Next goes to paZip and fills the archive field only when an archive was written.
    QCOMPARE(widget<QLineEdit>("EdZipFn")->text(), fieldSet ? zip : QString());
}

// ---- The message-and-icon page ----

void TestWzdForm::buttonSetPair_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("okCancel");
    QTest::addColumn<QString>("code");

    // The two boxes work as a pair with exactly one ticked. Clicking the ticked one clears it and
    // ticks the other. The box type is 2 for OK/Cancel and 3 for Yes/No.
    QTest::newRow("as started") << QStringList() << true << "2";
    QTest::newRow("Yes/No clicked") << QStringList{"CbYesNo"} << false << "3";
    QTest::newRow("then OK/Cancel") << QStringList{"CbYesNo", "CbOkEsc"} << true << "2";
    QTest::newRow("checked OK/Cancel cleared") << QStringList{"CbOkEsc"} << false << "3";
    QTest::newRow("checked Yes/No cleared") << QStringList{"CbYesNo", "CbYesNo"} << true << "2";
}

void TestWzdForm::buttonSetPair()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, okCancel);
    QFETCH(QString, code);
    start();
    auto *okEsc = widget<QCheckBox>("CbOkEsc");
    // Until a message is asked for, there are no buttons to choose, so the button boxes start
    // disabled.
    QVERIFY(!okEsc->isEnabled()); // no message, no buttons to choose
    widget<QCheckBox>("CbSFXMsg")->click();
    QVERIFY(okEsc->isEnabled());
    for (const QString &name : clicks)
        widget<QCheckBox>(qPrintable(name))->click();
    QCOMPARE(okEsc->isChecked(), okCancel);
    QCOMPARE(widget<QCheckBox>("CbYesNo")->isChecked(), !okCancel);
    QCOMPARE(widget<QLineEdit>("edTypeboiteInt")->text(), code);
    widget<QLineEdit>("EdMsgSfx")->setText(QStringLiteral("Ready?"));
    // The preview logs which button set it would show, followed by the message.
    widget<QPushButton>("BtnMsg")->click();
    QCOMPARE(m_dialogs->said, QStringList{(okCancel ? QStringLiteral("preview OK/Cancel: ")
                                                    : QStringLiteral("preview Yes/No: "))
                                          + QStringLiteral("Ready?")});
    // Closing must store the box type chosen.
    m_form->close();
    const PrivateProfile ini(m_program + QStringLiteral("MANTOLE.INI"));
    QCOMPARE(ini.readString(QStringLiteral("wzd"), QStringLiteral("iboxmsg"), QString()), code);
}

void TestWzdForm::buttonSetFromSettings_data()
{
    QTest::addColumn<QString>("stored"); // empty: no key
    QTest::addColumn<bool>("okCancel");
    // With no key stored the button set is OK/Cancel. The executable's message then starts with
    // character 1, and with character 2 for Yes/No.
    QTest::newRow("none stored") << "" << true;
    QTest::newRow("OK/Cancel") << "iboxmsg=2\n" << true;
    QTest::newRow("Yes/No") << "iboxmsg=3\n" << false;
}

void TestWzdForm::buttonSetFromSettings()
{
    QFETCH(QString, stored);
    QFETCH(bool, okCancel);
    start((QStringLiteral("msgsfx=1\nsmsg=Sure?\n") + stored).toUtf8().constData());
    QCOMPARE(widget<QCheckBox>("CbOkEsc")->isChecked(), okCancel);
    QCOMPARE(widget<QCheckBox>("CbYesNo")->isChecked(), !okCancel);
    QCOMPARE(widget<QLineEdit>("edTypeboiteInt")->text(), okCancel ? QStringLiteral("2") : QStringLiteral("3"));
    finish();
    TZipArchiver written;
    written.setZipFileName(m_form->State.DestExeFile);
    QVERIFY(written.ReadSFXOptions());
    QCOMPARE(written.SFXMessage(), QString(QChar(okCancel ? 1 : 2)) + QStringLiteral("Sure?"));
}

void TestWzdForm::iconIndexWraps()
{
    start();
    auto *index = widget<QSpinBox>("IconIndexUD");
    auto *edit = widget<QLineEdit>("IconIndexEdit");
    // The index shows in the edit box, starting at 0.
    QCOMPARE(edit->text(), QStringLiteral("0"));
    // Round the library's icons: down from the first is the last one.
    QTest::keyClick(index, Qt::Key_Down);
    // Down from 0 wraps to the library's last icon, count minus one. Up from there wraps back to
    // 0, and neither move raises a box.
    QCOMPARE(edit->text(), QString::number(IconExtractor::iconCount(m_program + QStringLiteral("icones.dll")) - 1));
    QTest::keyClick(index, Qt::Key_Up);
    QCOMPARE(edit->text(), QStringLiteral("0"));
    QCOMPARE(m_dialogs->said, QStringList());
}

// ---- Every translated text lands on the window ----

void TestWzdForm::translationPaths_data()
{
    QTest::addColumn<QString>("language");
    // The row names are the "lang" values, and each is lower-cased to find its .lgn file.
    for (const char *language : {"French", "English", "Deutsch", "italiano", "espanol"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestWzdForm::translationPaths()
{
    QFETCH(QString, language);
    const QString ini = QStringLiteral("[general]\nlang=%1\n").arg(language);
    QVERIFY(Fixtures::write(m_program + QStringLiteral("MANTOLE.INI"), ini.toUtf8()));
    start(nullptr);
    const PrivateProfile file(m_program + language.toLower() + QStringLiteral(".lgn"));
    int marker = 0;
    for (const QString &path : WizardPropertyPaths()) {
        // Paths for the About form and comment entries are skipped, because only the wizard's own
        // widgets are looked up below.
        if (path.startsWith(QLatin1String("About.")) || path.startsWith(QLatin1String("//")))
            continue;
        const QString text = file.readString(QStringLiteral("Translations"), path, QString());
        QVERIFY2(!text.isEmpty(), qPrintable(path));
        const QStringList parts = path.split(QLatin1Char('.'));
        // A path has the form Form.Component.Property. The form part must match the wizard's
        // object name and the component part must match a child's, both ignoring case.
        QCOMPARE(parts.size(), 3);
        QVERIFY(parts[0].compare(m_form->objectName(), Qt::CaseInsensitive) == 0);
        QObject *component = nullptr;
        for (QObject *child : m_form->findChildren<QObject *>())
            if (child->objectName().compare(parts[1], Qt::CaseInsensitive) == 0) {
                component = child;
                break;
            }
        QVERIFY2(component, qPrintable(path + QStringLiteral(": no such widget")));

        // A text of our own goes through the same path; one property takes it.
        const QString probe = QStringLiteral("probe %1").arg(++marker);
        m_form->Lg().ApplyTranslation(path, probe);
        const QMetaObject *meta = component->metaObject();
        QList<QMetaProperty> taken;
        for (int i = 0; i < meta->propertyCount(); ++i)
            if (meta->property(i).read(component).toString() == probe)
                taken << meta->property(i);
        QVERIFY2(!taken.isEmpty(), qPrintable(path + QStringLiteral(": no property takes the text")));
        m_form->Lg().ApplyTranslation(path, text);
        QVERIFY2(std::any_of(taken.begin(), taken.end(),
                             [&](const QMetaProperty &p) { return p.read(component).toString() == text; }),
                 qPrintable(path));
    }
}

void TestWzdForm::menuMnemonicsDiffer_data()
{
    QTest::addColumn<QString>("language"); // the menu item that chooses it
    for (const char *item : {"MnuFrench", "MnuEnglish", "MnuDeutsch", "mnuItalian", "mnuSpanish"})
        QTest::newRow(item) << item;
}

void TestWzdForm::menuMnemonicsDiffer()
{
    // Within one menu, every underlined letter leads to one item only.
    QFETCH(QString, language);
    start();
    // The language is chosen through its menu item, found by object name, before the menus are
    // checked.
    m_form->findChild<QAction *>(language)->trigger();
    for (QMenu *menu : m_form->findChildren<QMenu *>()) {
        QMap<QChar, QString> taken;
        for (QAction *item : menu->actions()) {
            const QString text = item->text();
            // "&[^&]" skips the "&&" that stands for a literal ampersand. The letter is
            // lower-cased, so "&File" and "&format" count as the same letter. Hidden items,
            // separators and items with no mark are skipped.
            const qsizetype mark = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
            if (!item->isVisible() || item->isSeparator() || mark < 0)
                continue;
            const QChar letter = text.at(mark + 1).toLower();
            QVERIFY2(!taken.contains(letter), qPrintable(QStringLiteral("%1: \"%2\" and \"%3\" share %4")
                                                             .arg(menu->objectName(), taken.value(letter), text, letter)));
            taken.insert(letter, text);
        }
    }
}

void TestWzdForm::missingLanguageFile_data()
{
    QTest::addColumn<QString>("language"); // the settings' "lang"
    QTest::addColumn<QString>("removed");  // a language file taken away first
    // "German" names a file that does not exist, while "French" has its file removed. Both must
    // fall back to the built-in English texts.
    QTest::newRow("a language with no file") << "German" << "";
    QTest::newRow("the chosen language's file deleted") << "French" << "french.lgn";
}

void TestWzdForm::missingLanguageFile()
{
    // Not an empty page of raw ids: the built-in English texts, and one
    // message naming the missing file.
    QFETCH(QString, language);
    QFETCH(QString, removed);
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(m_program + removed));
    QVERIFY(Fixtures::write(m_program + QStringLiteral("MANTOLE.INI"),
                            QStringLiteral("[general]\nlang=%1\n").arg(language).toUtf8()));
    start(nullptr);
    const PrivateProfile builtIn(TLanguage::BuiltInEnglish());
    const auto englishText = [&builtIn](const char *section, const char *key) {
        return builtIn.readString(QLatin1String(section), QLatin1String(key), QString());
    };
    QVERIFY(!englishText("Messages", "Cap_paStart").isEmpty());
    QCOMPARE(m_form->windowTitle(), englishText("Messages", "Cap_paStart"));
    QCOMPARE(widget<QLabel>("LbStartTop")->text(), englishText("Translations", "WzdForm.LbStartTop.Caption"));
    // One error box: the message text directly followed by the missing path, which is the program
    // folder plus the lower-cased language and ".lgn".
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("error: ") + englishText("Messages", "Msg_LanguageFileMissing")
                                          + m_program + language.toLower() + QStringLiteral(".lgn")});
}

void TestWzdForm::languageChangeKeepsTheWizard()
{
    start();
    walkTo(Page::paZip);
    QVERIFY(m_form->MnuEnglish->isChecked());
    const QString englishTitle = m_form->windowTitle();
    // Changing language must keep the chosen archive, both in the label's file name and in its
    // tooltip.
    m_form->MnuFrench->trigger();
    // The archive stays chosen: the label shows it, Test reads it.
    auto *label = widget<PathLabel>("LbZipFN");
    QCOMPARE(label->fileName(), m_archive);
    QVERIFY(label->toolTip() == m_archive);
    m_dialogs->said.clear();
    // Test must still use the archive. Its single information box begins with the French text for
    // Msg_TestOkAndTime.
    wizardButton("BtnTest")->click();
    QVERIFY2(m_dialogs->said.size() == 1
                 && m_dialogs->said.first().startsWith(QStringLiteral("information: ")
                                                       + m_form->Lg().ReadMessage(QStringLiteral("Msg_TestOkAndTime"))),
             qPrintable(m_dialogs->said.join(QLatin1Char('|'))));
    // The title and the menu follow the language.
    QCOMPARE(m_form->windowTitle(), m_form->Lg().ReadMessage(QStringLiteral("Cap_paZip")));
    QVERIFY(m_form->windowTitle() != englishTitle);
    QVERIFY(m_form->MnuFrench->isChecked());
    QVERIFY(!m_form->MnuEnglish->isChecked());
    // Qt's own dialogs and buttons too, and back.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    m_form->MnuEnglish->trigger();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    m_form->MnuFrench->trigger();
    // With no archive the label says so, in the language shown.
    widget<QLineEdit>("EdZipFn")->clear();
    const PrivateProfile french(m_program + QStringLiteral("french.lgn"));
    // With the field cleared, the label shows the French file's text for WzdForm.LbZipFN.filename.
    QCOMPARE(label->text(), french.readString(QStringLiteral("Translations"), QStringLiteral("WzdForm.LbZipFN.filename"), QString()));
}

// QTEST_MAIN supplies main() with the application object the widgets need, then runs every private
// slot in declaration order.
QTEST_MAIN(TestWzdForm)
#include "tst_wzdform.moc"
