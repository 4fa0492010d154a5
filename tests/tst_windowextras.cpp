// Around the wizard, through the main window: the command line, dropped
// files, the Escape and F1 keys, the About box, the language commands and
// the switches of the context menus that are written at once.

#include "Fixtures.h"
#include "FormSandbox.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "ScriptedDialogs.h"
#include "TLanguage.h"
#include "TNotebook.h"
#include "TWzdForm.h"
#include "VersionInfo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

namespace {

using Page = TWzdForm::Page;

// zipinfo -1 prints one name per line; the names are sorted so the comparison ignores their order
// in the archive.
QStringList zipinfoNames(const QString &path)
{
    QProcess zipinfo;
    zipinfo.start(QStringLiteral("zipinfo"), {QStringLiteral("-1"), path});
    if (!zipinfo.waitForFinished() || zipinfo.exitCode() != 0)
        return {QStringLiteral("zipinfo failed")};
    QStringList names = QString::fromUtf8(zipinfo.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

} // namespace

class TestWindowExtras : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void badFileOnTheCommandLine();
    void centredOnStart();
    void drops_data();
    void drops();
    void folderDroppedOnView();

    void escapeAsksToQuit_data();
    void escapeAsksToQuit();
    void escapeAfterFinishAsks_data();
    void escapeAfterFinishAsks();
    void escapeOnLastPageAsks();
    void helpKey_data();
    void helpKey();
    void helpWithoutBrowser_data();
    void helpWithoutBrowser();
    void keyPressedAgain_data();
    void keyPressedAgain();
    void keyInFolderBoxOnce_data();
    void keyInFolderBoxOnce();
    void aboutBox_data();
    void aboutBox();

    void languageCommands_data();
    void languageCommands();
    void onlyPresentLanguagesEnabled_data();
    void onlyPresentLanguagesEnabled();
    void languageSettingInCapitals();
    void switchesWrittenAtOnce_data();
    void switchesWrittenAtOnce();
    void titleColour_data();
    void titleColour();
    void unwritableSettings_data();
    void unwritableSettings();

private:
    void start(const QStringList &arguments = {}, const QString &language = QStringLiteral("English"));
    void showPage(Page page) { m_form->NoteBook1->SetPageIndex(page); }
    // The sandbox's work path is joined directly to the name, with no separator added.
    QString work(const char *name) const { return m_box->work + QLatin1String(name); }
    void drop(const QStringList &files);
    // As a keyboard does: to the focused widget, or the window when none is.
    void pressKey(Qt::Key key)
    {
        QWidget *focused = QApplication::focusWidget();
        // A focus left in another window is ignored and the key goes to the wizard itself.
        QTest::keyClick(focused && focused->window() == m_form.get() ? focused : m_form.get(), key);
    }
    QAction *action(const QString &name) const
    {
        // qFatal stops the run at once, so a renamed action or widget fails with its name instead
        // of a null pointer.
        auto *a = m_form->findChild<QAction *>(name);
        if (!a)
            qFatal("no action %s", qPrintable(name));
        return a;
    }
    template <typename T>
    T *widget(const char *name) const
    {
        T *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString setting(const char *section, const char *key) const
    {
        return PrivateProfile(m_box->settingsFile()).readString(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }
    QUrl helpPage(const char *file, int topic) const
    {
        // Help pages sit in the program folder, the topic number going after "#", as in
        // "velmorak_e.html#210".
        QUrl url = QUrl::fromLocalFile(m_box->program + QLatin1String(file));
        url.setFragment(QString::number(topic));
        return url;
    }

    // Made fresh in init for each test function and each row; cleanup releases the form first,
    // since it was given the dialogs and the sandbox's folders, then the dialogs, then the
    // sandbox.
    std::unique_ptr<FormSandbox> m_box;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWzdForm> m_form;
};

void TestWindowExtras::initTestCase()
{
    // The fixtures are copied in by the build's test setup, so a run outside it stops here rather
    // than failing in every test.
    QVERIFY2(QFileInfo::exists(Fixtures::path(QStringLiteral("plain.zip"))), "run through ctest: fixtures are missing");
}

void TestWindowExtras::init()
{
    m_box = std::make_unique<FormSandbox>();
    // Each test gets its own program, config and work folders, so settings and files written by
    // one never reach the next.
    QVERIFY(m_box->make());
    // The scripted dialogs record what the form says, opens and asks, and hand back the answers,
    // files and colours a test queues.
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestWindowExtras::cleanup()
{
    m_form.reset();
    m_dialogs.reset();
    m_box.reset();
}

void TestWindowExtras::start(const QStringList &arguments, const QString &language)
{
    // Settings are written only when no settings file is there, so a test that wrote its own, or
    // put a folder in its place, keeps it.
    if (!QFileInfo::exists(m_box->settingsFile()))
        QVERIFY(m_box->writeSettings(QString(), language));
    m_form = m_box->start(m_dialogs.get(), arguments);
}

void TestWindowExtras::drop(const QStringList &files)
{
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    QMimeData data;
    data.setUrls(urls);
    // The enter event must be accepted, as a drag needs before it can drop; the drop is then sent
    // to the same window.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &dropped);
}

// ---- Ways in ----

void TestWindowExtras::commandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("archiveFilled");
    QTest::addColumn<bool>("executableFilled");
    QTest::newRow("archive") << "b.zip" << int(TWzdForm::paStart) << true << false;
    QTest::newRow("executable in capitals") << "setup.EXE" << int(TWzdForm::paExeZip) << false << true;
    // A name ending in ".Z" counts as an archive.
    QTest::newRow("cut extension .Z") << "b.Z" << int(TWzdForm::paStart) << true << false;
    // A name ending in a lone dot fills both fields and opens the executable's page.
    QTest::newRow("lone dot takes both") << "both." << int(TWzdForm::paExeZip) << true << true;
    // These fill neither field and stay on the first page.
    QTest::newRow("no extension") << "readme" << int(TWzdForm::paStart) << false << false;
    QTest::newRow("text file") << "notes.txt" << int(TWzdForm::paStart) << false << false;
}

void TestWindowExtras::commandLine()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(bool, archiveFilled);
    QFETCH(bool, executableFilled);
    const QString file = m_box->work + name;
    // The same real archive is copied under each row's name, so only the name differs from row to
    // row.
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), file));
    start({file});

    QCOMPARE(int(m_form->currentPage()), page);
    QCOMPARE(widget<QLineEdit>("EdZipFn")->text(), archiveFilled ? file : QString());
    QCOMPARE(widget<QLineEdit>("EdExeZipFn")->text(), executableFilled ? file : QString());
    if (archiveFilled) // the executable's name derives from the archive's
        QCOMPARE(widget<QLineEdit>("EdEXEFn")->text(), QFileInfo(file).completeBaseName());
    // The file is there, so the executable may be turned back at once.
    QCOMPARE(widget<QPushButton>("BtnExeZip")->isEnabled(), executableFilled);
}

void TestWindowExtras::badFileOnTheCommandLine()
{
    // Said over the window once it is there, in the window's language.
    const QString file = m_box->work + QStringLiteral("broken.zip");
    QVERIFY(Fixtures::write(file, QByteArray("this is no archive").repeated(40)));
    QVERIFY(Fixtures::write(m_box->settingsFile(), "[general]\nlang=Deutsch\n"));
    // Built directly rather than through start, so the dialogs can be checked before the window is
    // shown.
    TWzdForm form(m_box->folder(), m_dialogs.get(), {file});
    // Nothing is said while the form is only being built.
    QVERIFY(m_dialogs->host.shown.isEmpty() && m_dialogs->said.isEmpty());
    form.show();
    // The expected text is the German language file's own, so the check follows that file's
    // wording.
    const QString german = PrivateProfile(m_box->program + QStringLiteral("deutsch.lgn"))
                               .readString(QStringLiteral("Engine"), QStringLiteral("11036"), QString());
    QVERIFY(!german.isEmpty());
    // Both record lists are joined so the check holds whichever of the two the message goes
    // through; it must be exactly one message.
    QCOMPARE(m_dialogs->host.shown.join(QLatin1Char('|')) + m_dialogs->said.join(QLatin1Char('|')), german);
}

void TestWindowExtras::centredOnStart()
{
    start();
    const QRect area = m_form->screen()->availableGeometry();
    const QRect window = m_form->frameGeometry();
    QVERIFY2(area.contains(window.topLeft()), qPrintable(QStringLiteral("%1,%2").arg(window.left()).arg(window.top())));
    // Each axis is checked only when the window fits on it, and one pixel is allowed for halving
    // an odd difference.
    if (window.width() <= area.width())
        QVERIFY(qAbs(window.center().x() - area.center().x()) <= 1);
    if (window.height() <= area.height())
        QVERIFY(qAbs(window.center().y() - area.center().y()) <= 1);
}

void TestWindowExtras::drops_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<QString>("archiveField");
    QTest::addColumn<QString>("executableField");
    // Two folders of 200 characters each, so the dropped path passes 400 characters and must still
    // be taken whole.
    const QString longFolder = QStringLiteral("/%1/%2/").arg(QString(200, QLatin1Char('d')), QString(200, QLatin1Char('e')));
    const int zip = TWzdForm::paZip, exeZip = TWzdForm::paExeZip;
    QTest::newRow("executable on paZip") << zip << QStringList{"/x/setup.exe"} << exeZip << "" << "/x/setup.exe";
    QTest::newRow("archive on paZip") << zip << QStringList{"/y/photos.zip"} << zip << "/y/photos.zip" << "";
    // Of two archives dropped together the later fills the field, and ".ZIP" in capitals counts.
    QTest::newRow("later archive wins") << zip << QStringList{"/y/a.zip", "/y/b.ZIP"} << zip << "/y/b.ZIP" << "";
    QTest::newRow("long name taken whole")
        << zip << QStringList{longFolder + "photos.zip"} << zip << QString(longFolder + "photos.zip") << "";
    QTest::newRow("executable on paExeZip") << exeZip << QStringList{"/x/b.exe"} << exeZip << "" << "/x/b.exe";
    // On the executable's page an archive is ignored, as is anything on the message page or a text
    // file anywhere.
    QTest::newRow("archive on paExeZip") << exeZip << QStringList{"/y/photos.zip"} << exeZip << "" << "";
    QTest::newRow("archive on paMsg") << int(TWzdForm::paMsg) << QStringList{"/y/photos.zip"} << int(TWzdForm::paMsg)
                                      << "" << "";
    QTest::newRow("text file on paZip") << zip << QStringList{"/y/notes.txt"} << zip << "" << "";
}

void TestWindowExtras::drops()
{
    QFETCH(int, page);
    QFETCH(QStringList, files);
    QFETCH(int, pageAfter);
    QFETCH(QString, archiveField);
    QFETCH(QString, executableField);
    start();
    showPage(Page(page));
    drop(files);
    QCOMPARE(int(m_form->currentPage()), pageAfter);
    QCOMPARE(widget<QLineEdit>("EdZipFn")->text(), archiveField);
    QCOMPARE(widget<QLineEdit>("EdExeZipFn")->text(), executableField);
    // No drop in these rows makes the form say anything; a failure prints what was said.
    QVERIFY2(m_dialogs->said.isEmpty(), qPrintable(m_dialogs->said.join('\n')));
}

void TestWindowExtras::folderDroppedOnView()
{
    // Every file of the folder comes, those without an extension too.
    const QString archive = work("photos.zip");
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), archive));
    QVERIFY(QDir().mkpath(work("more")));
    for (const char *name : {"more/one.txt", "more/two.dat", "more/README"})
        QVERIFY(Fixtures::write(work(name), name));
    // The names before the drop, to which the three files must be added.
    const QStringList before = zipinfoNames(archive);
    start();
    widget<QLineEdit>("EdZipFn")->setText(archive);
    widget<QPushButton>("NextBtn")->click();
    // Next and then View lead from the first page to the archive's contents.
    widget<QPushButton>("BtnView")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paView);
    // Yes to the question whether to add the folder's files.
    m_dialogs->answers = {true};
    drop({work("more")});

    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("confirm: %1[ %2/*.* ]")
                                              .arg(m_form->Lg().ReadMessage(QStringLiteral("Msg_AddThisFile")), work("more"))});
    // The files come in under their bare names, without "more/", and README is taken although it
    // has no extension.
    QStringList expected = before + QStringList{"README", "one.txt", "two.dat"};
    expected.sort();
    QCOMPARE(zipinfoNames(archive), expected);
    // The grid shows them too (folders with backslashes, the status row last).
    const QAbstractItemModel *grid = widget<QTableView>("StringGrid1")->model();
    QStringList shown;
    for (int row = 0; row + 1 < grid->rowCount(); ++row)
        shown << grid->index(row, 0).data().toString().replace(QLatin1Char('\\'), QLatin1Char('/'));
    shown.sort();
    QCOMPARE(shown, expected);
}

// ---- Keys ----

void TestWindowExtras::escapeAsksToQuit_data()
{
    QTest::addColumn<QList<bool>>("answers");
    QTest::newRow("Yes closes") << QList<bool>{true};
    QTest::newRow("No stays") << QList<bool>{false};
}

void TestWindowExtras::escapeAsksToQuit()
{
    QFETCH(QList<bool>, answers);
    start();
    widget<QLineEdit>("EdZipFn")->setText(Fixtures::path(QStringLiteral("plain.zip")));
    widget<QPushButton>("NextBtn")->click();
    // Two clicks of Next from the first page, once an archive is named, reach the destination
    // page.
    widget<QPushButton>("NextBtn")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paName);
    const QString question = QStringLiteral("two buttons: ") + m_form->Lg().ReadMessage(QStringLiteral("Msg_QuitWizard"));
    for (bool answer : answers) {
        // Each press gets its own scripted answer, so a row can answer several times.
        m_dialogs->answers = {answer};
        pressKey(Qt::Key_Escape);
    }
    // The same two-button question is asked once per press.
    QCOMPARE(m_dialogs->said, QStringList(answers.size(), question));
    // The window is hidden only when the last answer was Yes.
    QCOMPARE(m_form->isVisible(), !answers.last());
}

void TestWindowExtras::escapeAfterFinishAsks_data()
{
    QTest::addColumn<bool>("leave");
    QTest::newRow("yes: closed") << true;
    QTest::newRow("no: stays") << false;
}

// After Finish, Escape asks before leaving, as on every other page.
void TestWindowExtras::escapeAfterFinishAsks()
{
    QFETCH(bool, leave);
    start();
    widget<QLineEdit>("EdZipFn")->setText(Fixtures::path(QStringLiteral("plain.zip")));
    // The guard ends the loop after 9 clicks if a page keeps refusing Next, so the test fails on
    // the page check instead of hanging.
    for (int guard = 0; m_form->currentPage() != TWzdForm::paEnd && guard < 9; ++guard)
        widget<QPushButton>("NextBtn")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paEnd);
    // On the last page this button finishes the wizard and builds the executable.
    widget<QPushButton>("AbortBtn")->click();
    QVERIFY(m_form->State.WizardFinished);
    // Cleared so only what Escape says is compared.
    m_dialogs->said.clear();
    m_dialogs->answers = {leave};
    pressKey(Qt::Key_Escape);
    QCOMPARE(m_form->isVisible(), !leave);
    QCOMPARE(m_dialogs->said,
             QStringList{QStringLiteral("two buttons: ") + m_form->Lg().ReadMessage(QStringLiteral("Msg_QuitWizard"))});
    // Leaving or staying, the executable built before Escape is still there.
    QVERIFY(QFileInfo::exists(m_form->State.DestExeFile));
}

// On the last page the end button is Finish; Escape still means leave and
// asks, building nothing.
void TestWindowExtras::escapeOnLastPageAsks()
{
    start();
    widget<QLineEdit>("EdZipFn")->setText(Fixtures::path(QStringLiteral("plain.zip")));
    for (int guard = 0; m_form->currentPage() != TWzdForm::paEnd && guard < 9; ++guard)
        widget<QPushButton>("NextBtn")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paEnd);
    m_dialogs->said.clear();
    m_dialogs->answers = {false};
    pressKey(Qt::Key_Escape);
    QCOMPARE(m_dialogs->said,
             QStringList{QStringLiteral("two buttons: ") + m_form->Lg().ReadMessage(QStringLiteral("Msg_QuitWizard"))});
    // The wizard did not finish and no executable was written.
    QVERIFY(!m_form->State.WizardFinished);
    QVERIFY(!QFileInfo::exists(m_form->State.DestExeFile));
    QVERIFY(m_form->isVisible());
}

void TestWindowExtras::helpKey_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("topic");
    // Each language has its own help file, French the one without a suffix, and each page its own
    // topic number.
    QTest::newRow("English, first page") << "English" << int(TWzdForm::paStart) << "velmorak_e.html" << 210;
    QTest::newRow("French, archive page") << "French" << int(TWzdForm::paZip) << "velmorak.html" << 220;
    QTest::newRow("German, contents page") << "Deutsch" << int(TWzdForm::paView) << "velmorak_d.html" << 270;
    QTest::newRow("Italian, last page") << "italiano" << int(TWzdForm::paEnd) << "velmorak_i.html" << 290;
    QTest::newRow("Spanish, message page") << "espanol" << int(TWzdForm::paMsg) << "velmorak_s.html" << 250;
}

void TestWindowExtras::helpKey()
{
    QFETCH(QString, language);
    QFETCH(int, page);
    QFETCH(QString, file);
    QFETCH(int, topic);
    start({}, language);
    showPage(Page(page));
    pressKey(Qt::Key_F1);
    // F1 opens exactly one page, the topic of the page on show.
    QCOMPARE(m_dialogs->urls, QList<QUrl>{helpPage(qPrintable(file), topic)});
}

void TestWindowExtras::helpWithoutBrowser_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "English" << "velmorak_e.html";
    QTest::newRow("German") << "Deutsch" << "velmorak_d.html";
}

void TestWindowExtras::helpWithoutBrowser()
{
    // Nothing could open the page: a box names the file, in the wizard's
    // language, so F1 never does nothing.
    QFETCH(QString, language);
    QFETCH(QString, file);
    start({}, language);
    // The scripted browser now fails to start, so F1 must fall back to a box.
    m_dialogs->browserStarts = false;
    pressKey(Qt::Key_F1);
    // The first page's topic; the box names the local file, which must exist.
    const QString page = helpPage(qPrintable(file), 210).toLocalFile();
    QVERIFY(QFileInfo::exists(page));
    const QString told = m_form->Lg().ReadMessage(QStringLiteral("Msg_HelpNotOpened"));
    // The message must come from the language file, not the key echoed back for want of a text.
    QVERIFY(!told.isEmpty() && told != QLatin1String("Msg_HelpNotOpened"));
    // The file's path follows the message directly.
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("information: ") + told + page});
}

void TestWindowExtras::keyPressedAgain_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F1") << int(Qt::Key_F1);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestWindowExtras::keyPressedAgain()
{
    // Each press is a new request: help opens again, the quit question
    // (answered No) is asked again.
    QFETCH(int, key);
    start();
    pressKey(Qt::Key(key));
    pressKey(Qt::Key(key));
    // Messages and opened pages are gathered in one list, so the same comparison serves both keys.
    QStringList seen = m_dialogs->said;
    for (const QUrl &url : m_dialogs->urls)
        seen << url.toString();
    // With English and the first page, F1 opens topic 210 of the English help.
    const QString once = key == Qt::Key_F1
        ? helpPage("velmorak_e.html", 210).toString()
        : QStringLiteral("two buttons: ") + m_form->Lg().ReadMessage(QStringLiteral("Msg_QuitWizard"));
    QCOMPARE(seen, QStringList({once, once}));
}

void TestWindowExtras::keyInFolderBoxOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("box");
    QTest::newRow("F1, destination folder") << int(Qt::Key_F1) << int(TWzdForm::paName) << "ComboPath";
    QTest::newRow("Escape, destination folder") << int(Qt::Key_Escape) << int(TWzdForm::paName) << "ComboPath";
    QTest::newRow("F1, extraction folder") << int(Qt::Key_F1) << int(TWzdForm::paExe) << "ComboDefDirExtr";
    QTest::newRow("Escape, extraction folder") << int(Qt::Key_Escape) << int(TWzdForm::paExe) << "ComboDefDirExtr";
}

// The folder boxes filter their own keys; a key typed there still opens
// help or asks to quit once, not twice.
void TestWindowExtras::keyInFolderBoxOnce()
{
    QFETCH(int, key);
    QFETCH(int, page);
    QFETCH(QString, box);
    start();
    showPage(Page(page));
    // Sent straight to the box's line edit, where the box's own key filter sees it first.
    QTest::keyClick(widget<QComboBox>(qPrintable(box))->lineEdit(), Qt::Key(key));
    QStringList seen = m_dialogs->said;
    for (const QUrl &url : m_dialogs->urls)
        seen << url.toString();
    // Exactly one request, whether a question or an opened page.
    QCOMPARE(seen.size(), 1);
}

void TestWindowExtras::aboutBox_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("helpFile");
    QTest::newRow("English") << "English" << "velmorak_e.html";
    QTest::newRow("German") << "Deutsch" << "velmorak_d.html";
    QTest::newRow("Spanish") << "espanol" << "velmorak_s.html";
}

void TestWindowExtras::aboutBox()
{
    QFETCH(QString, language);
    QFETCH(QString, helpFile);
    start({}, language);
    // The texts are checked against the language file the form itself loaded.
    const PrivateProfile file(m_form->Lg().FN);
    QString title, close, translator, hint, version, lineOfAbout, helpCaption, translatorLine;
    // Runs while the About box is open: it reads every text, then clicks its help button, whose
    // page is checked last.
    m_dialogs->onDialog = [&](QDialog &box) {
        title = box.windowTitle();
        close = box.findChild<QPushButton *>(QStringLiteral("OKButton"))->text();
        auto *credit = box.findChild<QLabel *>(QStringLiteral("LbWebTrans"));
        translator = credit->text();
        hint = credit->toolTip();
        version = box.findChild<QLabel *>(QStringLiteral("LbVersion"))->text() + QLatin1Char(' ')
            + box.findChild<QLabel *>(QStringLiteral("Label11"))->text();
        helpCaption = box.findChild<QPushButton *>(QStringLiteral("BttnHlp"))->text();
        translatorLine = box.findChild<QLabel *>(QStringLiteral("Label12"))->text();
        lineOfAbout = box.findChild<QLabel *>(QStringLiteral("LbAbout1"))->text();
        box.findChild<QPushButton *>(QStringLiteral("BttnHlp"))->click();
    };
    // The wizard's help button opens the About box.
    widget<QPushButton>("HelpBtn")->click();

    // Only the About box is shown; its help page is counted in the opened URLs, not in what is
    // said.
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("dialog: About")});
    QCOMPARE(close, file.readString(QStringLiteral("Buttons"), QStringLiteral("sClose"), QString()));
    QCOMPARE(translator, file.readString(QStringLiteral("Thanks"), QStringLiteral("sNameInBlue"), QString()));
    QCOMPARE(hint, file.readString(QStringLiteral("Thanks"), QStringLiteral("sHint"), QString()));
    QCOMPARE(title, file.readString(QStringLiteral("Translations"), QStringLiteral("About.caption"), QString()));
    QCOMPARE(lineOfAbout, file.readString(QStringLiteral("Translations"), QStringLiteral("About.LbAbout1.caption"), QString()));
    QVERIFY(!close.isEmpty() && !translator.isEmpty() && !title.isEmpty() && !lineOfAbout.isEmpty());
    // The version line is the translated caption with the program's version after one blank.
    QCOMPARE(version, file.readString(QStringLiteral("Translations"), QStringLiteral("About.LbVersion.caption"), QString())
                          + QLatin1Char(' ') + ProgramVersion());
    QCOMPARE(helpCaption, file.readString(QStringLiteral("Translations"), QStringLiteral("About.BttnHlp.caption"), QString()));
    QCOMPARE(translatorLine, file.readString(QStringLiteral("Translations"), QStringLiteral("About.Label12.caption"), QString()));
    // The About box's help button opens topic 200.
    QCOMPARE(m_dialogs->urls, QList<QUrl>{helpPage(qPrintable(helpFile), 200)});
}

// ---- Languages ----

void TestWindowExtras::languageCommands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("languageFile");
    QTest::addColumn<bool>("germanHelp");
    QTest::addColumn<QString>("helpFile");
    QTest::newRow("French") << "MnuFrench" << "French" << "french.lgn" << true << "velmorak.html";
    QTest::newRow("German") << "MnuDeutsch" << "Deutsch" << "deutsch.lgn" << true << "velmorak_d.html";
    QTest::newRow("German, its help missing") << "MnuDeutsch" << "Deutsch" << "deutsch.lgn" << false << "velmorak_e.html";
    QTest::newRow("Italian") << "mnuItalian" << "italiano" << "italiano.lgn" << true << "velmorak_i.html";
    QTest::newRow("Spanish") << "mnuSpanish" << "espanol" << "espanol.lgn" << true << "velmorak_s.html";
    QTest::newRow("custom") << "MnuCustom" << "custom" << "custom.lgn" << true << "velmorak_e.html";
}

void TestWindowExtras::languageCommands()
{
    QFETCH(QString, item);
    QFETCH(QString, name);
    QFETCH(QString, languageFile);
    QFETCH(bool, germanHelp);
    QFETCH(QString, helpFile);
    // A copy of the English file, so the custom language has a file and its command is enabled.
    QVERIFY(QFile::copy(m_box->program + QStringLiteral("english.lgn"), m_box->program + QStringLiteral("custom.lgn")));
    if (!germanHelp)
        QVERIFY(QFile::remove(m_box->program + QStringLiteral("velmorak_d.html")));
    start();
    QAction *command = action(item);
    QVERIFY(command->isEnabled());
    command->trigger();

    QVERIFY2(m_dialogs->said.isEmpty(), qPrintable(m_dialogs->said.join('\n')));
    // The language's name is written to the settings at once.
    QCOMPARE(setting("general", "lang"), name);
    const PrivateProfile language(m_box->program + languageFile);
    QCOMPARE(widget<QLabel>("LbStartTop")->text(),
             language.readString(QStringLiteral("Translations"), QStringLiteral("WzdForm.LbStartTop.caption"), QString()));
    // The language's "reg" section, in the store under the test's config folder.
    RegistryStore store;
    // The store must lie under the sandbox's config folder, so the test never touches a real one.
    QVERIFY(store.defaultFileName().startsWith(m_box->config));
    // The key and value come from the language file's "reg" section.
    const QString key = language.readString(QStringLiteral("reg"), QStringLiteral("key"), QString());
    QVERIFY(store.openKey(key, false));
    QCOMPARE(store.readString(QStringLiteral("Language")),
             language.readString(QStringLiteral("reg"), QStringLiteral("Language"), QString()));
    pressKey(Qt::Key_F1);
    // The first page's topic in the language's help file.
    QCOMPARE(m_dialogs->urls, QList<QUrl>{helpPage(qPrintable(helpFile), 210)});
}

void TestWindowExtras::onlyPresentLanguagesEnabled_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::newRow("French and German only") << QStringList{"french.lgn", "deutsch.lgn"};
    QTest::newRow("all but custom")
        << QStringList{"french.lgn", "english.lgn", "deutsch.lgn", "italiano.lgn", "espanol.lgn"};
    QTest::newRow("Spanish and custom") << QStringList{"espanol.lgn", "custom.lgn"};
}

void TestWindowExtras::onlyPresentLanguagesEnabled()
{
    QFETCH(QStringList, present);
    QVERIFY(QFile::copy(m_box->program + QStringLiteral("english.lgn"), m_box->program + QStringLiteral("custom.lgn")));
    const std::pair<const char *, const char *> items[] = {{"MnuFrench", "french.lgn"},    {"MnuEnglish", "english.lgn"},
                                                           {"MnuDeutsch", "deutsch.lgn"},  {"mnuItalian", "italiano.lgn"},
                                                           {"mnuSpanish", "espanol.lgn"}, {"MnuCustom", "custom.lgn"}};
    // Language files not named by the row are removed from the program folder before the form
    // starts.
    for (const auto &[item, file] : items)
        if (!present.contains(QLatin1String(file)))
            QVERIFY(QFile::remove(m_box->program + QLatin1String(file)));
    start();
    for (const auto &[item, file] : items)
        QVERIFY2(action(QLatin1String(item))->isEnabled() == present.contains(QLatin1String(file)), item);
}

void TestWindowExtras::languageSettingInCapitals()
{
    start({}, QStringLiteral("ENGLISH"));
    // The setting "ENGLISH" still finds english.lgn.
    QCOMPARE(m_form->Lg().FN, m_box->program + QStringLiteral("english.lgn"));
    const PrivateProfile english(m_form->Lg().FN);
    QCOMPARE(widget<QLabel>("LbStartTop")->text(),
             english.readString(QStringLiteral("Translations"), QStringLiteral("WzdForm.LbStartTop.caption"), QString()));
    pressKey(Qt::Key_F1);
    QCOMPARE(m_dialogs->urls, QList<QUrl>{helpPage("velmorak_e.html", 210)});
}

// ---- Switches written at once ----

void TestWindowExtras::switchesWrittenAtOnce_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("key");
    QTest::newRow("always on top") << "FormTop" << "ftop";
    QTest::newRow("tool tips") << "AffichageHint" << "vhint";
    QTest::newRow("animation") << "Animate" << "gifanime";
}

void TestWindowExtras::switchesWrittenAtOnce()
{
    QFETCH(QString, item);
    QFETCH(QString, key);
    start();
    QAction *a = action(item);
    const bool before = a->isChecked();
    a->trigger();
    const PrivateProfile settings(m_box->settingsFile());
    // The old value is the default, so a key that was never written reads back wrong and fails.
    QCOMPARE(settings.readBool(QStringLiteral("wzd"), key, before), !before);
    // A second trigger writes the old value back; this time the default is the new value, for the
    // same reason.
    a->trigger();
    QCOMPARE(settings.readBool(QStringLiteral("wzd"), key, !before), before);
    if (item == QLatin1String("FormTop"))
        QCOMPARE(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), before);
}

void TestWindowExtras::titleColour_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QString>("written");
    // Stored as Windows does: red in the low byte.
    QTest::newRow("chosen") << QColor(0x12, 0x34, 0x56) << QString::number(0x563412);
    QTest::newRow("cancelled") << QColor() << "<none>";
}

void TestWindowExtras::titleColour()
{
    QFETCH(QColor, chosen);
    QFETCH(QString, written);
    start();
    m_dialogs->colours = {chosen};
    action(QStringLiteral("Color"))->trigger();
    // The colour dialog is the only one shown.
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("colour")});
    QCOMPARE(setting("wzd", "color"), written);
}

void TestWindowExtras::unwritableSettings_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("asked"); // before the error
    QTest::newRow("language") << "MnuDeutsch" << QStringList();
    QTest::newRow("always on top") << "FormTop" << QStringList();
    QTest::newRow("tool tips") << "AffichageHint" << QStringList();
    QTest::newRow("animation") << "Animate" << QStringList();
    QTest::newRow("date order, day first") << "JJMM" << QStringList();
    QTest::newRow("date order, month first") << "MMJJ" << QStringList();
    QTest::newRow("side picture") << "LoadGif" << QStringList{QStringLiteral("open")};
    QTest::newRow("colour") << "Color" << QStringList{QStringLiteral("colour")};
}

void TestWindowExtras::unwritableSettings()
{
    // A folder where the settings file should be: nothing can write it.
    QFETCH(QString, item);
    QFETCH(QStringList, asked);
    // A folder at the settings file's path makes start skip writing settings, so the form starts
    // with none.
    QVERIFY(QDir().mkpath(m_box->settingsFile()));
    start();
    // A colour and a picture are queued so the two commands that ask first get an answer and go on
    // to write.
    m_dialogs->colours = {QColor(Qt::red)};
    // A picture, since one that is not is refused before anything is written.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(work("side.png")));
    m_dialogs->files = {work("side.png")};
    action(item)->trigger();
    // Whatever was asked comes first, then one error naming the settings file, with the text "Ne
    // peut écrire dans" as the form gives it.
    QCOMPARE(m_dialogs->said, asked + QStringList{QStringLiteral("error: Ne peut écrire dans %1").arg(m_box->settingsFile())});
}

QTEST_MAIN(TestWindowExtras)
#include "tst_windowextras.moc"
