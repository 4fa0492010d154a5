// The check box that puts our handler into the file managers: the keys and
// values of the classes-root store, the "zip2exe" setting, registration
// again at start-up from a moved program folder, and the entries it installs
// and removes.

#include "FormSandbox.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "ScriptedDialogs.h"
#include "ShellRegister.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

// The class key whose "@" value and InProcServer32 subkey registration() reads back; the same
// braced name ends both handler keys below.
const QString kClass = QStringLiteral("CLSID\\{F169D961-B907-11D0-B8FA-A85800C10125}");
// One context-menu handler key under Folder and one under "*". Each must exist exactly when the
// class key does, so registration() checks all of them against one expectation.
const QString kHandlers[] = {QStringLiteral("Folder\\shellex\\ContextMenuHandlers\\{F169D961-B907-11D0-B8FA-A85800C10125}"),
                             QStringLiteral("*\\shellex\\ContextMenuHandlers\\{F169D961-B907-11D0-B8FA-A85800C10125}")};

// Returns std::nullopt when the key cannot be opened, and otherwise what readString gives for the
// name. This lets a test compare a missing key directly with std::nullopt.
std::optional<QString> value(const QString &key, const QString &name)
{
    // A fresh store for each lookup, so nothing is held between calls.
    RegistryStore store;
    if (!store.openKey(key, false))
        return std::nullopt;
    return store.readString(name);
}

} // namespace

// QtTest runs init() before each private slot, so every test gets its own sandbox, environment and
// empty message list. Data-driven slots pair with their _data table.
class TestShellRegister : public QObject {
    Q_OBJECT

private slots:
    void init();
    void registration_data();
    void registration();
    void failedRegistrationIsSaid();
    void checkInstallsTheMenuEntries();
    void entriesFollowTheLanguage_data();
    void entriesFollowTheLanguage();
    void unreadableThunarFileIsSaidOnce();

private:
    // Replaced in init(), so each test starts with a new settings file, program folder and store
    // folder.
    std::unique_ptr<FormSandbox> m_box;
    // Receives what the form would show in a dialog; tests compare its said list with the messages
    // expected. It lives as long as the test object, so init() clears it.
    ScriptedDialogs m_dialogs;
};

// A private home per test; the sandbox points XDG_CONFIG_HOME (the store)
// at its own folder.
void TestShellRegister::init()
{
    // The previous test's sandbox is destroyed only when the new one is assigned here.
    m_box = std::make_unique<FormSandbox>();
    QVERIFY(m_box->make());
    // A sibling of the config folder, for example ".../box/config/../home". HOME and the XDG data,
    // cache, state and runtime variables below all point under it, so the menu entries the form
    // installs land in the sandbox.
    const QString home = m_box->config + QStringLiteral("/../home");
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/state")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toLocal8Bit());
    // m_dialogs is not recreated per test, so the last test's messages must go.
    m_dialogs.said.clear();
}

// Each row gives the stored setting, whether an old folder registered first, the clicks on
// CbShell, whether the handler keys must exist afterwards, and the stored setting afterwards.
void TestShellRegister::registration_data()
{
    QTest::addColumn<QString>("setting");      // zip2exe in MANTOLE.INI at start
    QTest::addColumn<bool>("staleRegistration"); // written before by a program elsewhere
    QTest::addColumn<QString>("clicks");       // what the user does to CbShell
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("zip2exe");      // in MANTOLE.INI afterwards

    QTest::newRow("checking registers this folder") << "0" << false << "check" << true << "1";
    QTest::newRow("unchecking removes the handler keys") << "0" << false << "check uncheck" << false << "0";
    QTest::newRow("a stored 1 registers the moved program again") << "1" << true << "" << true << "1";
    QTest::newRow("a stored 0 writes nothing") << "0" << false << "" << false << "0";
    // At start-up a stored 0 neither writes nor removes keys, so the old folder's registration is
    // still found.
    QTest::newRow("a stored 0 leaves an old registration alone") << "0" << true << "" << true << "0";
    // Start-up with 1 registers this folder again; the uncheck then removes the handler keys.
    QTest::newRow("unchecking after a start with 1") << "1" << true << "uncheck" << false << "0";
}

void TestShellRegister::registration()
{
    QFETCH(QString, setting);
    QFETCH(bool, staleRegistration);
    QFETCH(QString, clicks);
    QFETCH(bool, registered);
    QFETCH(QString, zip2exe);
    // The trailing slash matters because the server path is the folder joined to "mantole-shell"
    // with no separator, giving "/old/place/mantole-shell".
    const QString oldFolder = QStringLiteral("/old/place/");
    if (staleRegistration) {
        RegistryStore store;
        // Writes a registration as a program in oldFolder would, before the form starts, so
        // start-up meets a registration that is not its own.
        ShellRegister(store, oldFolder);
    }
    QVERIFY(m_box->writeSettings(QStringLiteral("zip2exe=%1\n").arg(setting)));
    // Start-up reads zip2exe, so the box's initial state comes from the setting written just
    // above.
    auto form = m_box->start(&m_dialogs);
    auto *box = form->findChild<QCheckBox *>(QStringLiteral("CbShell"));
    QVERIFY(box);
    // Checked exactly when the stored setting is "1".
    QCOMPARE(box->isChecked(), setting == QLatin1String("1"));
    // Splitting on spaces with SkipEmptyParts turns "" into no clicks. The comparison before each
    // click requires "uncheck" only on a checked box and "check" only on an unchecked one.
    for (const QString &click : clicks.split(' ', Qt::SkipEmptyParts)) {
        QCOMPARE(box->isChecked(), click == QLatin1String("uncheck"));
        // A real mouse click near the left edge at half height, so the toggle goes through the
        // widget's click handling rather than setChecked.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QCOMPARE(box->isChecked(), click == QLatin1String("check"));
    }
    // No row may make the form say anything.
    QCOMPARE(m_dialogs.said, QStringList());
    // "(none)" as the default tells a missing key apart from a stored "0".
    QCOMPARE(PrivateProfile(m_box->settingsFile()).readString(QStringLiteral("wzd"), QStringLiteral("zip2exe"), "(none)"),
             zip2exe);

    // The folder the handler is expected in: ours, or the old one when
    // nothing registered again.
    const bool ours = setting == QLatin1String("1") || clicks.contains(QLatin1String("check"));
    // "check" also matches "uncheck", so any click, or a stored 1, means this program registered
    // itself. Only the rows with setting 0 and no clicks expect oldFolder; for example, "a stored
    // 0 leaves an old registration alone" expects "/old/place/".
    const QString folder = ours ? m_box->program : oldFolder;
    RegistryStore store;
    // The class key, its InProcServer32 subkey and both handler keys must all appear or vanish
    // together.
    QCOMPARE(store.keyExists(kClass), registered);
    QCOMPARE(store.keyExists(kClass + QStringLiteral("\\InProcServer32")), registered);
    for (const QString &key : kHandlers)
        QCOMPARE(store.keyExists(key), registered);
    if (registered) {
        QCOMPARE(value(kClass, QStringLiteral("@")), std::optional<QString>(QStringLiteral("BRISCOVANE")));
        QCOMPARE(value(kClass + QStringLiteral("\\InProcServer32"), QStringLiteral("@")),
                 std::optional<QString>(folder + QStringLiteral("mantole-shell")));
        QCOMPARE(value(kClass + QStringLiteral("\\InProcServer32"), QStringLiteral("ThreadingModel")),
                 std::optional<QString>(QStringLiteral("Apartment")));
    }
    // SOLVREIK\Prog outlives the handler keys, "zip2exeshell" included.
    const bool everRegistered = registered || clicks.contains(QLatin1String("check")) || staleRegistration
        || setting == QLatin1String("1");
    // As with "ours", any click counts. Checked row by row, only "a stored 0 writes nothing"
    // leaves this false. For "unchecking after a start with 1", pathorlume names this program's
    // folder, because start-up registered again before the uncheck.
    if (everRegistered) {
        QCOMPARE(value(QStringLiteral("SOLVREIK\\Prog"), QStringLiteral("pathorlume")), std::optional<QString>(folder));
        QCOMPARE(value(QStringLiteral("SOLVREIK\\Prog"), QStringLiteral("zip2exeshell")),
                 std::optional<QString>(QStringLiteral("1")));
    } else {
        // Without any registration the folder value must be absent; zip2exeshell is not checked
        // here.
        QCOMPARE(value(QStringLiteral("SOLVREIK\\Prog"), QStringLiteral("pathorlume")), std::nullopt);
    }
    form->close();
}

// A store that cannot be written: the registry error names the first
// value, and the setting was written before it.
void TestShellRegister::failedRegistrationIsSaid()
{
    QVERIFY(m_box->writeSettings(QStringLiteral("zip2exe=0\n")));
    auto form = m_box->start(&m_dialogs);
    // Set after start(), so the form starts against the sandbox store. The store folder is then
    // placed below /dev/null, a device, so no folder can be made there.
    qputenv("XDG_CONFIG_HOME", "/dev/null/config");
    form->findChild<QCheckBox *>(QStringLiteral("CbShell"))->setChecked(true);
    // Exactly one message, so only the first failing write is reported.
    QCOMPARE(m_dialogs.said, QStringList{QStringLiteral("error: Erreur à définition des données pour ''")});
    // The setting reads "1" even though the registry writes failed.
    QCOMPARE(PrivateProfile(m_box->settingsFile()).readString(QStringLiteral("wzd"), QStringLiteral("zip2exe"), "(none)"),
             QStringLiteral("1"));
    // The sandbox store comes back before the uncheck, so the removal runs against a writable
    // store.
    qputenv("XDG_CONFIG_HOME", m_box->config.toLocal8Bit());
    form->findChild<QCheckBox *>(QStringLiteral("CbShell"))->setChecked(false);
    form->close();
}

void TestShellRegister::checkInstallsTheMenuEntries()
{
    // The second argument selects the language, which is why the script name and Thunar action
    // text below are the German ones.
    QVERIFY(m_box->writeSettings(QStringLiteral("zip2exe=0\n"), QStringLiteral("deutsch")));
    auto form = m_box->start(&m_dialogs);
    // Read after start(), and equal to the value init() set under the sandbox home.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString script = data + QStringLiteral("/nautilus/scripts/Selbstentpackendes Programm erstellen");
    const QString application = data + QStringLiteral("/applications/mantole.desktop");
    // uca.xml lives under the config folder, not under XDG_DATA_HOME.
    const QString uca = m_box->config + QStringLiteral("/Thunar/uca.xml");
    // setChecked still emits the toggle signal, so the form registers and installs as it would for
    // a click.
    form->findChild<QCheckBox *>(QStringLiteral("CbShell"))->setChecked(true);
    QCOMPARE(m_dialogs.said, QStringList());
    // GNOME Files only offers scripts that are executable, so a plain existing file would not be
    // enough.
    QVERIFY(QFileInfo(script).isExecutable());
    QVERIFY(QFileInfo::exists(application));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/kio/servicemenus/mantole-exe.desktop")));
    QVERIFY(QFileInfo::exists(data + QStringLiteral("/nemo/actions/mantole-exe-to-zip.nemo_action")));
    QFile actions(uca);
    QVERIFY(actions.open(QIODevice::ReadOnly));
    // The bytes are compared with a UTF-8 literal, so the file must be written in UTF-8.
    QVERIFY(actions.readAll().contains("<name>Zurück in ein ZIP-Archiv verwandeln</name>"));
    actions.close();

    // Unchecking removes the script, the application entry and, because no uca.xml existed before,
    // the whole Thunar file.
    form->findChild<QCheckBox *>(QStringLiteral("CbShell"))->setChecked(false);
    QVERIFY(!QFileInfo::exists(script));
    QVERIFY(!QFileInfo::exists(application));
    QVERIFY(!QFileInfo::exists(uca)); // made for our actions alone
    form->close();
}

void TestShellRegister::entriesFollowTheLanguage_data()
{
    // The command is the objectName of a QAction in the language menu. The script names are listed
    // in the order QDir::Name sorts them, which is why French starts with "Créer".
    QTest::addColumn<QString>("command"); // the language menu's item
    QTest::addColumn<bool>("checked");    // CbShell
    QTest::addColumn<QStringList>("scripts"); // GNOME Files' names afterwards: the menu texts
    QTest::addColumn<QString>("comment");     // of mantole.desktop
    QTest::newRow("German") << "MnuDeutsch" << true
                            << QStringList{QStringLiteral("In Mantole öffnen"),
                                           QStringLiteral("Selbstentpackendes Programm erstellen"),
                                           QStringLiteral("Zurück in ein ZIP-Archiv verwandeln")}
                            << QStringLiteral("Macht aus ZIP-Archiven selbstentpackende Windows-Programme und umgekehrt");
    QTest::newRow("Spanish") << "mnuSpanish" << true
                             << QStringList{QStringLiteral("Abrir en Mantole"),
                                            QStringLiteral("Crear un ejecutable autoextraíble"),
                                            QStringLiteral("Volver a convertir en archivo ZIP")}
                             << QStringLiteral("Convierte archivos ZIP en ejecutables autoextraíbles de Windows, y viceversa");
    QTest::newRow("French") << "MnuFrench" << true
                            << QStringList{QStringLiteral("Créer un exécutable auto-extractible"),
                                           QStringLiteral("Ouvrir dans Mantole"),
                                           QStringLiteral("Retransformer en archive ZIP")}
                            << QStringLiteral("Transforme des archives ZIP en exécutables Windows auto-extractibles, "
                                              "et inversement");
    // With the box unchecked, nothing is installed before or after the language change, so both
    // the script list and the comment are empty.
    QTest::newRow("unchecked: nothing is installed") << "MnuDeutsch" << false << QStringList() << QString();
}

// The wizard starts in English with the box as the row says; a language
// command rewrites every installed entry in the new language, and the old
// language's entries are gone.
void TestShellRegister::entriesFollowTheLanguage()
{
    QFETCH(QString, command);
    QFETCH(bool, checked);
    QFETCH(QStringList, scripts);
    QFETCH(QString, comment);
    // Gives "zip2exe=1" or "zip2exe=0".
    QVERIFY(m_box->writeSettings(QStringLiteral("zip2exe=%1\n").arg(checked ? 1 : 0)));
    auto form = m_box->start(&m_dialogs);
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString scriptFolder = data + QStringLiteral("/nautilus/scripts");
    // A checked start installs the English entries, which the language change must replace.
    if (checked)
        QVERIFY(QFileInfo::exists(scriptFolder + QStringLiteral("/Open in Mantole")));
    auto *item = form->findChild<QAction *>(command);
    QVERIFY(item);
    // Triggered the way the menu item would be.
    item->trigger();
    QCOMPARE(m_dialogs.said, QStringList());
    // An exact list, so any leftover English script fails the row.
    QCOMPARE(QDir(scriptFolder).entryList(QDir::Files, QDir::Name), scripts);
    if (!checked) {
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/applications/mantole.desktop")));
        return;
    }
    // A missing file gives an empty list, so the contains checks below fail instead of reading
    // nothing silently.
    const auto lines = [](const QString &file) {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()).split('\n') : QStringList();
    };
    QVERIFY(lines(data + QStringLiteral("/applications/mantole.desktop")).contains(QStringLiteral("Comment=") + comment));
    // Both KIO service menus are merged, since a menu text may sit in either file; the same is
    // done for the three Nemo actions.
    const QStringList dolphin = lines(data + QStringLiteral("/kio/servicemenus/mantole-zip.desktop"))
        + lines(data + QStringLiteral("/kio/servicemenus/mantole-exe.desktop"));
    const QStringList nemo = lines(data + QStringLiteral("/nemo/actions/mantole-zip-to-exe.nemo_action"))
        + lines(data + QStringLiteral("/nemo/actions/mantole-exe-to-zip.nemo_action"))
        + lines(data + QStringLiteral("/nemo/actions/mantole-open.nemo_action"));
    const QStringList thunar = lines(m_box->config + QStringLiteral("/Thunar/uca.xml"));
    // Each menu text must appear as a Name= line for Dolphin and Nemo, and as a tab-indented name
    // element in uca.xml. toHtmlEscaped leaves these texts unchanged, since none holds &, <, > or
    // a quote.
    for (const QString &text : scripts) {
        QVERIFY2(dolphin.contains(QStringLiteral("Name=") + text), qPrintable(text));
        QVERIFY2(nemo.contains(QStringLiteral("Name=") + text), qPrintable(text));
        QVERIFY2(thunar.contains(QStringLiteral("\t<name>") + text.toHtmlEscaped() + QStringLiteral("</name>")),
                 qPrintable(text));
    }
    // The English entry must be gone from every file manager's files, not only from the script
    // folder.
    for (const QStringList *file : {&dolphin, &nemo, &thunar})
        QVERIFY(!file->join('\n').contains(QStringLiteral("Open in Mantole")));
    form->close();
}

// A uca.xml we cannot read is named once, in the wizard's language, and
// left as it is; said again only once the file has changed.
void TestShellRegister::unreadableThunarFileIsSaidOnce()
{
    // The file is made before the first start, under the sandbox config folder.
    const QString uca = m_box->config + QStringLiteral("/Thunar/uca.xml");
    QVERIFY(QDir().mkpath(QFileInfo(uca).path()));
    // True only when the whole byte array was written.
    const auto put = [&uca](const QByteArray &bytes) {
        QFile file(uca);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto content = [&uca] {
        QFile file(uca);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // An unclosed element, which the form cannot read as XML.
    QVERIFY(put("<actions><action>"));
    // A stored 1 makes start-up install the entries, and so meet uca.xml.
    QVERIFY(m_box->writeSettings(QStringLiteral("zip2exe=1\n")));
    // In English, the wizard's language when none is stored, and naming the full path.
    const QStringList said{QStringLiteral("error: ") + uca
                           + QStringLiteral(" cannot be read as Thunar's custom actions: it is left as it is, without "
                                            "Mantole's entries.")};
    // Two starts on the same file: the first says the message and the second says nothing. Each
    // time the file keeps its bytes while mantole.desktop is still installed.
    for (const QStringList &expected : {said, QStringList()}) {
        m_dialogs.said.clear();
        auto form = m_box->start(&m_dialogs);
        QCOMPARE(m_dialogs.said, expected);
        QCOMPARE(content(), QByteArray("<actions><action>"));
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/mantole.desktop")));
        form->close();
    }
    // Different bytes that are still not well-formed, so the file counts as changed.
    QVERIFY(put("<actions><action></actions>"));
    m_dialogs.said.clear();
    auto form = m_box->start(&m_dialogs);
    // Only the count is checked: one message for the changed file.
    QCOMPARE(m_dialogs.said.size(), 1);
    form->close();
}

QTEST_MAIN(TestShellRegister)
#include "tst_shellregister.moc"
