// The checks of the wizard's pages, made where a value is typed and before
// Finish: the executable's name and folder, the texts the executable's
// header carries, the extraction folder kept in Windows' form with its list
// of places, the icon and the side picture. Driven through the main window
// by object name; every question is answered by a script.

#include "FormSandbox.h"
#include "Fixtures.h"
#include "IconExtractor.h"
#include "PrivateProfile.h"
#include "ScratchMount.h"
#include "ScriptedDialogs.h"
#include "TLanguage.h"
#include "TNotebook.h"
#include "TWzdForm.h"
#include "IconImage.h"
#include "IconLibrary.h"
#include "PaMsg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

using Page = TWzdForm::Page;

// Icon indexes of the library, whose count the test reads.
constexpr int kLast = -1;
// Both values are negative, so no real index can match them. iconChoice turns kLast into count - 1
// and kPastLast into count.
constexpr int kPastLast = -2;

// This builds texts of an exact length, for the byte counts of the header rows.
QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// init gives each test a fresh sandbox holding photos.zip. start() writes the settings and builds
// the form, and widgets are then found by object name. ScriptedDialogs records what the form says
// in said and what its host shows in host.shown.
class TestPageChecks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void executableName_data();
    void executableName();
    void destinationFolder_data();
    void destinationFolder();

    void headerTexts_data();
    void headerTexts();

    void extractionFolderTyped_data();
    void extractionFolderTyped();
    void placesList_data();
    void placesList();
    void historyKeepsWindowsFolders();

    void iconChoice_data();
    void iconChoice();

    void sidePicture_data();
    void sidePicture();

private:
    void start(const QString &wzdLines = QString(), const QString &language = QStringLiteral("English"));
    // paName with the sandbox's archive chosen, as Next from paZip leaves it.
    void openNamePage();
    // Next on paName: on to paExe when key is empty, else the page stays
    // and says the key's message, naming what named holds.
    void nextFromNamePage(const QString &key, const QString &named);
    void showPage(Page page) { m_form->NoteBook1->SetPageIndex(page); }
    Page page() const { return m_form->currentPage(); }
    void pressNext() { widget<QPushButton>("NextBtn")->click(); }
    // Next to the last page, then Finish; nothing may be asked on the way.
    void finishFromHere();
    // The text is read from the form's current language, so expectations follow the row's
    // language.
    QString message(const char *key) const { return m_form->Lg().ReadMessage(QLatin1String(key)); }
    template <typename T>
    T *widget(const char *name) const
    {
        // A missing widget stops the whole run, not just the test.
        T *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QString setting(const char *section, const char *key) const
    {
        // "(none)" comes back for a key that is absent from the settings file.
        return PrivateProfile(m_box->settingsFile())
            .readString(QLatin1String(section), QLatin1String(key), QStringLiteral("(none)"));
    }

    std::unique_ptr<FormSandbox> m_box;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWzdForm> m_form;
    QString m_archive;
};

void TestPageChecks::init()
{
    m_box = std::make_unique<FormSandbox>();
    QVERIFY(m_box->make());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_archive = m_box->work + QStringLiteral("photos.zip");
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("plain.zip")), m_archive));
}

void TestPageChecks::cleanup()
{
    // Teardown runs in reverse order: the form goes before the dialogs it uses, and the sandbox
    // with its files goes last.
    m_form.reset();
    m_dialogs.reset();
    m_box.reset();
}

void TestPageChecks::start(const QString &wzdLines, const QString &language)
{
    // The settings must be on disk before the form is built, because it reads them at start.
    QVERIFY(m_box->writeSettings(wzdLines, language));
    m_form = m_box->start(m_dialogs.get());
}

void TestPageChecks::openNamePage()
{
    showPage(TWzdForm::paZip);
    // The form is taken straight to paZip with the sandbox's archive typed in; Next must then land
    // on paName.
    widget<QLineEdit>("EdZipFn")->setText(m_archive);
    pressNext();
    QCOMPARE(page(), TWzdForm::paName);
}

void TestPageChecks::finishFromHere()
{
    // guard caps the walk at 9 presses, so a page that refuses Next fails the comparison rather
    // than looping forever.
    for (int guard = 0; page() != TWzdForm::paEnd && guard < 9; ++guard)
        pressNext();
    QCOMPARE(page(), TWzdForm::paEnd);
    // AbortBtn is the button clicked on paEnd, after which State.WizardFinished must be set.
    widget<QPushButton>("AbortBtn")->click();
    QVERIFY(m_form->State.WizardFinished);
    QCOMPARE(m_dialogs->host.shown, QStringList());
    QVERIFY2(m_dialogs->said.isEmpty(), qPrintable(m_dialogs->said.join('\n')));
}

// ---- paName: a name Windows accepts, a folder we can write ----

void TestPageChecks::nextFromNamePage(const QString &key, const QString &named)
{
    pressNext();
    if (key.isEmpty()) {
        QCOMPARE(m_dialogs->said, QStringList());
        QCOMPARE(page(), TWzdForm::paExe);
        return;
    }
    QCOMPARE(page(), TWzdForm::paName);
    QString text = m_form->Lg().ReadMessage(key);
    // Only texts holding %1 receive the named part. Rows whose message names nothing pass an empty
    // string.
    if (text.contains(QLatin1String("%1")))
        text = text.arg(named);
    // The dialogs record an error as "error: " followed by its text, and exactly one must have
    // been said.
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("error: ") + text});
}

void TestPageChecks::executableName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key"); // the message said; empty: Next goes on
    QTest::addColumn<QString>("named"); // what the message names
    QTest::newRow("plain") << "setup" << "" << "";
    QTest::newRow("dots and blanks inside") << "my setup.v2" << "" << "";
    // "console" starts with CON but is not a device name, so it passes.
    QTest::newRow("device name inside a longer one") << "console" << "" << "";
    QTest::newRow("letters of other scripts") << QStringLiteral("установка") << "" << "";
    QTest::newRow("backslash") << "a\\b" << "Msg_ExeNameCharacter" << "\\";
    QTest::newRow("slash") << "a/b" << "Msg_ExeNameCharacter" << "/";
    QTest::newRow("colon") << "c:setup" << "Msg_ExeNameCharacter" << ":";
    QTest::newRow("star") << "set*up" << "Msg_ExeNameCharacter" << "*";
    QTest::newRow("question mark") << "setup?" << "Msg_ExeNameCharacter" << "?";
    QTest::newRow("quote") << "\"setup\"" << "Msg_ExeNameCharacter" << "\"";
    QTest::newRow("angle brackets") << "<setup>" << "Msg_ExeNameCharacter" << "<";
    QTest::newRow("bar") << "a|b" << "Msg_ExeNameCharacter" << "|";
    // Control characters are named by their code point, so a tab appears as U+0009.
    QTest::newRow("tab") << "a\tb" << "Msg_ExeNameCharacter" << "U+0009";
    QTest::newRow("trailing dot") << "setup." << "Msg_ExeNameEnd" << "";
    QTest::newRow("trailing blank") << "setup " << "Msg_ExeNameEnd" << "";
    QTest::newRow("CON") << "CON" << "Msg_ExeNameDevice" << "CON";
    QTest::newRow("nul, lower case") << "nul" << "Msg_ExeNameDevice" << "nul";
    QTest::newRow("COM1") << "COM1" << "Msg_ExeNameDevice" << "COM1";
    QTest::newRow("LPT9") << "Lpt9" << "Msg_ExeNameDevice" << "Lpt9";
    // A device name before an extension is still refused, and the message names it without the
    // extension.
    QTest::newRow("device with an extension") << "aux.setup" << "Msg_ExeNameDevice" << "aux";
    // The stub refuses these too: the same rule on both sides.
    QTest::newRow("console input") << "conin$" << "Msg_ExeNameDevice" << "conin$";
    QTest::newRow("console output") << "CONOUT$.log" << "Msg_ExeNameDevice" << "CONOUT$";
    // COM0 passes where COM1 is refused.
    QTest::newRow("COM0 is a name") << "COM0" << "" << "";
    QTest::newRow("DEL") << QStringLiteral("a\x7F" "b") << "Msg_ExeNameCharacter" << "U+007F";
}

void TestPageChecks::executableName()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, named);
    start();
    openNamePage();
    widget<QCheckBox>("CBDatePrefix")->setChecked(false);
    widget<QLineEdit>("EdEXEFn")->setText(name);
    nextFromNamePage(key, named);
}

void TestPageChecks::destinationFolder_data()
{
    QTest::addColumn<QString>("folder"); // below the sandbox's work folder
    QTest::addColumn<bool>("readOnly");  // a read-only file system mounted there
    QTest::addColumn<QString>("key");
    QTest::newRow("writable") << "out" << false << "";
    // The missing folder is never created, since it is neither read-only nor expected to pass.
    QTest::newRow("missing") << "gone" << false << "Msg_NameOrPathErr";
    QTest::newRow("read-only file system") << "ro" << true << "Msg_FolderNotWritable";
}

void TestPageChecks::destinationFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    QFETCH(QString, key);
    const QString path = m_box->work + folder;
    ScratchMount mount;
    if (readOnly) {
        if (const QString why = ScratchMount::whyUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        // A read-only tmpfs of 1 MB is mounted on the folder; the test is skipped if the mount
        // fails.
        if (!mount.mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("ro,size=1m")},
                         QStringLiteral("tmpfs"), path))
            QSKIP(qPrintable(mount.error()));
    } else if (key.isEmpty()) {
        // Only the writable row's folder is made beforehand.
        QVERIFY(QDir().mkpath(path));
    }
    start();
    openNamePage();
    widget<QComboBox>("ComboPath")->setEditText(path);
    // The message names the full path typed, not just the row's folder.
    nextFromNamePage(key, path);
}

// ---- The four texts of the header ----

void TestPageChecks::headerTexts_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("room"); // the label beside it
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("used"); // the box that puts the text in the executable
    QTest::addColumn<int>("left");  // bytes; negative: too many
    const QString a255 = repeated(QStringLiteral("a"), 255);
    // 2 bytes each in UTF-8, the header's encoding: half the letters fit.
    const QString e128 = repeated(QStringLiteral("é"), 128);
    // The rows imply a room of 255 bytes. 255 "a" leave 0, one more makes -1, and 128 "é" take 256
    // bytes, which is also -1.
    QTest::newRow("title, full") << int(TWzdForm::paMsg) << "EdTitre" << "LbTitleRoom" << a255 << true << 0;
    QTest::newRow("title, one too many") << int(TWzdForm::paMsg) << "EdTitre" << "LbTitleRoom" << a255 + "a" << true << -1;
    QTest::newRow("title, accents count twice") << int(TWzdForm::paMsg) << "EdTitre" << "LbTitleRoom" << e128 << true << -1;
    // "Setup" takes 5 bytes, leaving 250.
    QTest::newRow("title, short") << int(TWzdForm::paMsg) << "EdTitre" << "LbTitleRoom" << "Setup" << true << 250;
    // The message's first byte is its buttons' mark.
    QTest::newRow("message, full") << int(TWzdForm::paMsg) << "EdMsgSfx" << "LbMsgRoom" << a255.left(254) << true << 0;
    QTest::newRow("message, one too many") << int(TWzdForm::paMsg) << "EdMsgSfx" << "LbMsgRoom" << a255 << true << -1;
    // The mark plus 510 letters is 511 bytes, 256 over. With the message box unticked, Next still
    // goes on.
    QTest::newRow("message, too long but not shown") << int(TWzdForm::paMsg) << "EdMsgSfx" << "LbMsgRoom" << a255 + a255 << false << -256;
    // "C:\" is 3 characters, and 252 more make exactly 255.
    QTest::newRow("folder, full") << int(TWzdForm::paExe) << "ComboDefDirExtr" << "LbExtrRoom" << "C:\\" + a255.left(252) << true << 0;
    QTest::newRow("folder, one too many") << int(TWzdForm::paExe) << "ComboDefDirExtr" << "LbExtrRoom" << "C:\\" + a255.left(253) << true << -1;
    // "C:\" plus 85 euro signs of 3 bytes each comes to 258 bytes, 3 over.
    QTest::newRow("folder, euro signs count thrice") << int(TWzdForm::paExe) << "ComboDefDirExtr" << "LbExtrRoom"
                                                    << "C:\\" + repeated(QStringLiteral("€"), 85) << true << -3;
    QTest::newRow("command, full") << int(TWzdForm::paRunFile) << "EDCmdLn" << "LbCmdRoom" << a255 << true << 0;
    QTest::newRow("command, one too many") << int(TWzdForm::paRunFile) << "EDCmdLn" << "LbCmdRoom" << a255 + "a" << true << -1;
    // With the run box unticked, a command one byte over does not stop Next.
    QTest::newRow("command, too long but not run") << int(TWzdForm::paRunFile) << "EDCmdLn" << "LbCmdRoom" << a255 + "a" << false << -1;
}

void TestPageChecks::headerTexts()
{
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, room);
    QFETCH(QString, text);
    QFETCH(bool, used);
    QFETCH(int, left);
    start();
    openNamePage();
    showPage(Page(page));
    // used ticks the message box only on the message row and the run box only on the command row.
    // The title and folder rows tick neither box.
    widget<QCheckBox>("CbSFXMsg")->setChecked(used && field == QLatin1String("EdMsgSfx"));
    widget<QCheckBox>("CbRunAFile")->setChecked(used && field == QLatin1String("EDCmdLn"));
    QWidget *edit = widget<QWidget>(field.toLatin1().constData());
    // The folder field is a combo box, so its text goes in through setEditText.
    if (auto *box = qobject_cast<QComboBox *>(edit))
        box->setEditText(text);
    else
        static_cast<QLineEdit *>(edit)->setText(text);
    // The label says the room as the text is typed, in the user's language.
    const QString shown = widget<QLabel>(room.toLatin1().constData())->text();
    QCOMPARE(shown, left >= 0 ? message("sBytesLeft").arg(left) : message("sBytesOver").arg(-left));

    pressNext();
    // When a text in use is over its room, Next stays on the page. It says one error that contains
    // the excess, and focus returns to the field or to a widget within it.
    if (left < 0 && used) {
        QCOMPARE(this->page(), Page(page));
        QCOMPARE(m_dialogs->said.size(), 1);
        QVERIFY2(m_dialogs->said[0].startsWith(QStringLiteral("error: ")), qPrintable(m_dialogs->said[0]));
        QVERIFY2(m_dialogs->said[0].contains(QString::number(-left)), qPrintable(m_dialogs->said[0]));
        QWidget *focused = m_form->focusWidget();
        QVERIFY(focused == edit || edit->isAncestorOf(focused));
        return;
    }
    QVERIFY2(this->page() != Page(page), qPrintable(m_dialogs->said.join('\n')));
    QCOMPARE(m_dialogs->said, QStringList());
    // Only rows that fill their room exactly go on to build the executable and read the text back.
    if (!used || left != 0)
        return;
    // What the label calls full is what the engine takes: Finish writes it.
    finishFromHere();
    TZipArchiver written;
    written.setZipFileName(m_form->State.DestExeFile);
    QVERIFY(written.ReadSFXOptions());
    // The stored message starts with its mark byte, which mid(1) drops before the comparison.
    const QString stored = field == QLatin1String("EdTitre")        ? written.SFXCaption()
                         : field == QLatin1String("EdMsgSfx")       ? written.SFXMessage().mid(1)
                         : field == QLatin1String("ComboDefDirExtr") ? written.SFXDefaultDir()
                                                                     : written.SFXCommandLine();
    QCOMPARE(stored, text);
}

// ---- paExe: a Windows folder ----

void TestPageChecks::extractionFolderTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after Return
    QTest::addColumn<QString>("folder"); // what the executable gets
    QTest::newRow("backslash added") << "C:\\Apps" << "C:\\Apps\\" << "C:\\Apps\\";
    QTest::newRow("slash becomes backslash") << "C:/Apps/Demo" << "C:\\Apps\\Demo\\" << "C:\\Apps\\Demo\\";
    QTest::newRow("parentheses kept") << "C:\\Program Files (x86)\\Demo" << "C:\\Program Files (x86)\\Demo\\"
                                     << "C:\\Program Files (x86)\\Demo\\";
    QTest::newRow("variable kept for the executable") << "%USERPROFILE%\\Demo" << "%USERPROFILE%\\Demo\\"
                                                     << "%USERPROFILE%\\Demo\\";
    // The characters < > | ? * " are removed and the rest is kept.
    QTest::newRow("characters Windows refuses dropped") << "C:\\a<b>c|d?e*f\"g" << "C:\\abcdefg\\" << "C:\\abcdefg\\";
    // The temporary folder label stays as typed on screen, but the settings record its mark "><".
    QTest::newRow("temporary folder typed") << "(temporary folder)" << "(temporary folder)" << "><";
}

void TestPageChecks::extractionFolderTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, folder);
    start();
    showPage(TWzdForm::paExe);
    auto *box = widget<QComboBox>("ComboDefDirExtr");
    box->setFocus();
    // The edit is cleared first, so only the typed keys make up its text.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), typed);
    // Return makes the box normalize its text to the Windows form shown in the row.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(box->currentText(), shown);
    // Closing the form writes its settings, which are read back below.
    m_form->close();
    QCOMPARE(setting("wzd", "spath"), folder);
    // The history holds Windows folders alone, and the temporary folder as
    // the settings' mark, not in the language of the day.
    const ProfileEntries history = PrivateProfile(m_box->settingsFile()).readSection(QStringLiteral("HistoryExtDir"));
    // Every history value is checked, not just the last one.
    for (const auto &[key, value] : history) {
        QVERIFY2(!value.contains(QLatin1Char('/')), qPrintable(value));
        QVERIFY2(!value.contains(QLatin1String("temporary")), qPrintable(value));
    }
    QCOMPARE(setting("HistoryExtDir", "last"), folder);
}

void TestPageChecks::placesList_data()
{
    QTest::addColumn<QString>("language");
    for (const char *language : {"English", "French", "Deutsch", "italiano", "espanol"})
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestPageChecks::placesList()
{
    QFETCH(QString, language);
    start(QString(), language);
    openNamePage();
    widget<QLineEdit>("EdEXEFn")->setText(QStringLiteral("Demo"));
    // Next from paName needs an executable name, and the places list below ends each folder with
    // it.
    pressNext();
    QCOMPARE(page(), TWzdForm::paExe);
    auto *box = widget<QComboBox>("ComboDefDirExtr");
    const QString temporary = message("sTempFolder");
    QVERIFY(!temporary.isEmpty());
    // The temporary folder is an item of the box's own list.
    QCOMPARE(box->itemText(0), temporary);

    // "..." opens a list of Windows places named after the executable; no
    // folder dialog of this machine.
    QVERIFY(!widget<QPushButton>("Bttn3dBrowseDefExtract")->toolTip().isEmpty());
    widget<QPushButton>("Bttn3dBrowseDefExtract")->click();
    auto *menu = widget<QMenu>("MnuPlaces");
    QVERIFY(menu->isVisible());
    QStringList offered;
    for (QAction *a : menu->actions())
        offered << a->text();
    // After the temporary folder come four Windows places, each ending in the executable name
    // Demo.
    QCOMPARE(offered, (QStringList{temporary, "C:\\Program Files\\Demo", "%USERPROFILE%\\Desktop\\Demo",
                                   "%USERPROFILE%\\Documents\\Demo", "C:\\Demo"}));
    // Action 2 is the desktop place, which the box must then show.
    menu->actions().at(2)->trigger();
    menu->hide();
    QCOMPARE(box->currentText(), QStringLiteral("%USERPROFILE%\\Desktop\\Demo"));
    // No folder dialog of this machine may have been opened.
    QVERIFY(!m_dialogs->said.contains(QStringLiteral("folder")));

    // The list's temporary folder is "><" in the executable.
    box->setCurrentIndex(0);
    QCOMPARE(box->currentText(), temporary);
    finishFromHere();
    TZipArchiver written;
    written.setZipFileName(m_form->State.DestExeFile);
    QVERIFY(written.ReadSFXOptions());
    QCOMPARE(written.SFXDefaultDir(), QStringLiteral("><"));
}

void TestPageChecks::historyKeepsWindowsFolders()
{
    // A history an earlier version filled with this machine's folders.
    QVERIFY(m_box->writeSettings(QStringLiteral("spath=/home/user/out/\n")));
    QFile ini(m_box->settingsFile());
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[HistoryExtDir]\nn0=/home/user/out/\nn1=D:\\Apps\\\nlast=/home/user/out/\n");
    ini.close();
    m_form = m_box->start(m_dialogs.get());
    auto *box = widget<QComboBox>("ComboDefDirExtr");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Only the temporary folder item and the one Windows folder reach the list.
    QCOMPARE(items, (QStringList{message("sTempFolder"), "D:\\Apps\\"}));
    // The stored spath is not a Windows folder, so the box shows C:\.
    QCOMPARE(box->currentText(), QStringLiteral("C:\\"));
    m_form->close();
    QCOMPARE(setting("HistoryExtDir", "n0"), QStringLiteral("D:\\Apps\\"));
    QCOMPARE(setting("HistoryExtDir", "n1"), QStringLiteral("(none)"));
    QCOMPARE(setting("wzd", "spath"), QStringLiteral("C:\\"));
}

// ---- paMsg: the icon ----

void TestPageChecks::iconChoice_data()
{
    QTest::addColumn<QString>("file");  // made by the test in the work folder; empty: the icon library
    QTest::addColumn<int>("index"); // typed; kLast and kPastLast stand for the library's
    QTest::addColumn<QString>("key");   // empty: taken
    QTest::addColumn<bool>("typed");    // the name typed into the field, then Next, rather than browsed to
    QTest::newRow("icon file") << "good.ico" << 0 << "" << false;
    QTest::newRow("library, last icon") << "" << kLast << "" << false;
    QTest::newRow("text file") << "notes.ico" << 0 << "Msg_NotAnIcon" << false;
    QTest::newRow("PNG picture, as the command line takes it") << "picture.png" << 0 << "" << false;
    QTest::newRow("icon file cut short") << "cut.ico" << 0 << "Msg_IconDamaged" << false;
    QTest::newRow("library, index past the last") << "" << kPastLast << "Msg_IconIndexPast" << false;
    QTest::newRow("icon file typed") << "good.ico" << 0 << "" << true;
    QTest::newRow("PNG picture typed") << "picture.png" << 0 << "" << true;
    QTest::newRow("text file typed: Next refuses it") << "notes.ico" << 0 << "Msg_NotAnIcon" << true;
}

void TestPageChecks::iconChoice()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(bool, typed);
    const QString library = m_box->program + QStringLiteral("icones.dll");
    const int count = IconExtractor::iconCount(library);
    QVERIFY(count > 2);
    // With a library of 10 icons, kLast becomes 9 and kPastLast becomes 10, one past the last.
    if (index == kLast || index == kPastLast)
        index = count - (index == kLast ? 1 : 0);
    // Icon 4 of the library becomes good.ico, and cut.ico keeps only its first half.
    const QByteArray icon = IconExtractor::extract(library, 4);
    QVERIFY(IconExtractor::isIconFile(icon));
    QVERIFY(Fixtures::write(m_box->work + QStringLiteral("good.ico"), icon));
    QVERIFY(Fixtures::write(m_box->work + QStringLiteral("notes.ico"), "not an icon at all\n"));
    QVERIFY(Fixtures::write(m_box->work + QStringLiteral("cut.ico"), icon.left(icon.size() / 2)));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_box->work + QStringLiteral("picture.png")));

    // The stored icon index starts at 2, and a refused choice must leave it there.
    start(QStringLiteral("icoIndex=2\n"));
    showPage(TWzdForm::paMsg);
    const QImage before = m_form->MsgPage->iconPicture();
    QVERIFY(!before.isNull());
    auto *name = widget<QLineEdit>("IconEdit");
    auto *number = widget<QSpinBox>("IconIndexUD");
    const QString nameBefore = name->text();
    // A choice arrives in one of three ways: a name typed followed by Next, a file picked through
    // BrowseIco, or an index set in the spin box.
    if (typed) {
        name->setText(m_box->work + file);
        pressNext();
        // The page stays on paMsg exactly when the row expects a message.
        QVERIFY2((page() == TWzdForm::paMsg) == !key.isEmpty(), qPrintable(m_dialogs->said.join(QLatin1Char('\n')) + QString::number(page())));
    } else if (!file.isEmpty()) {
        m_dialogs->files = {m_box->work + file};
        widget<QPushButton>("BrowseIco")->click();
    } else {
        number->setValue(index); // as a number typed whole
    }
    if (key.isEmpty()) {
        QCOMPARE(m_dialogs->said.filter(QStringLiteral("error")), QStringList());
        QVERIFY(m_form->MsgPage->iconPicture() != before);
        // The expected icon is read independently through IconLibrary, then compared both as a
        // 32-pixel picture and as the bytes the executable gets.
        const QByteArray chosen = IconLibrary::iconOfFile(file.isEmpty() ? library : m_box->work + file, index);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(m_form->MsgPage->iconPicture(), IconImage::decode(chosen, 32));
        QCOMPARE(m_form->MsgPage->iconFile(), chosen); // what the executable gets
        return;
    }
    QString text = message(key.toLatin1().constData());
    // Library messages take the file name, the icon count and the index, while file messages take
    // only the file name.
    text = file.isEmpty() ? text.arg(QStringLiteral("icones.dll"), QString::number(count), QString::number(index))
                          : text.arg(file);
    QCOMPARE(m_dialogs->said.filter(QStringLiteral("error")), QStringList{QStringLiteral("error: ") + text});
    // The choice goes back to the icon shown, which the executable gets;
    // a name typed stays for the user to mend.
    QCOMPARE(m_form->MsgPage->iconPicture(), before);
    // A browsed file that is refused leaves the name field as it was before.
    QCOMPARE(name->text(), typed ? m_box->work + file : nameBefore);
    QCOMPARE(number->value(), 2);
}

// ---- The side picture ----

void TestPageChecks::sidePicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("taken");
    QTest::newRow("PNG picture") << "side.png" << true;
    QTest::newRow("text named like a GIF") << "notes.gif" << false;
    QTest::newRow("PNG cut short") << "cut.png" << false;
}

void TestPageChecks::sidePicture()
{
    QFETCH(QString, file);
    QFETCH(bool, taken);
    QImage picture(40, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_box->work + QStringLiteral("side.png")));
    QVERIFY(Fixtures::write(m_box->work + QStringLiteral("notes.gif"), "GIF? no, words\n"));
    QVERIFY(Fixtures::write(m_box->work + QStringLiteral("cut.png"),
                            Fixtures::readFile(m_box->work + QStringLiteral("side.png")).left(60)));
    // Under French, the dialog's filter must still begin with "Images".
    start(QString(), QStringLiteral("French"));
    const QString before = setting("wzd", "img");
    m_dialogs->files = {m_box->work + file};
    m_form->findChild<QAction *>(QStringLiteral("LoadGif"))->trigger();
    // The open dialog's filter is the language's.
    QCOMPARE(m_dialogs->filters, QStringList{message("Typ_PictureDialog")});
    QVERIFY(m_dialogs->filters[0].startsWith(QStringLiteral("Images")));
    if (taken) {
        // "open" is recorded for the dialog, and no error follows it.
        QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("open")});
        QCOMPARE(setting("wzd", "img"), m_box->work + file);
        QCOMPARE(m_form->PictureFile, m_box->work + file);
        return;
    }
    QCOMPARE(m_dialogs->said,
             (QStringList{QStringLiteral("open"), QStringLiteral("error: ") + message("Msg_NotAPicture").arg(file)}));
    // A refused picture leaves the stored setting unchanged.
    QCOMPARE(setting("wzd", "img"), before);
    QVERIFY(m_form->PictureFile != m_box->work + file);
}

// QTEST_MAIN creates a QApplication, which the form's widgets need.
QTEST_MAIN(TestPageChecks)
#include "tst_pagechecks.moc"
