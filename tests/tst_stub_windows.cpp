// The extractor stub's own texts and what it tells outside its windows, run
// under Wine with no display: the help and messages on the console in the
// user's language, the one-line refusal of a folder it may not write into,
// the switches that carry the user's choices into a run started again with
// administrator rights, where an auto-run package extracts, passwords
// stored in a Windows code page, entry names Windows refuses, texts in the
// user's language, a failed password that leaves no folder behind, and a
// licence that unattended runs accept only by their switch.
// The windows themselves are driven under Xvfb by stub_windows.sh.

#include "../stub/FolderChoice.h"
#include "Fixtures.h"
#include "WineRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

using Run = WineRun;

// Runs the program under wine in the given language; `prefix` goes in front
// of wine (setpriv).
Run runWine(const QStringList &args, const QString &locale = QStringLiteral("en_US.UTF-8"),
            const QStringList &prefix = {})
{
    // Every run in this file goes through this wrapper, so a test names only its arguments, the
    // locale and an optional command prefix; the second field of WineOptions is left empty for all
    // of them.
    return runUnderWine(args, WineOptions{locale, QString(), prefix});
}

// Stops the running wineserver and waits until it is gone, so the next wine call must start a new
// server. The new server then runs under whatever prefix that call uses, such as setpriv, instead
// of joining a server that already holds other rights.
void stopWineServer()
{
    QProcess server;
    server.setProcessEnvironment(wineEnvironment(QStringLiteral("C")));
    // -k asks the server to exit; the -w call below waits for it to finish, so no later wine
    // process can attach to a server that is still shutting down.
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    server.waitForFinished();
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-w")});
    server.waitForFinished();
}

// Runs mantole-cli and waits up to 60 seconds for it. It returns an empty string when the exit
// code is 0, and otherwise the tool's standard error, so callers read an empty result as success.
QString cli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MANTOLE_CLI), args);
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

} // namespace

// Data-driven slots pair each test with its _data function, and QtTest runs the test once per row.
// init() runs before every row and rebuilds the archive, so no row sees files left by another.
class TestStubWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void helpOnTheConsole_data();
    void helpOnTheConsole();
    void problemsWordedInTheUserLanguage_data();
    void problemsWordedInTheUserLanguage();
    void refusedFolderIsOneLine_data();
    void refusedFolderIsOneLine();
    void restartSwitchesKeepChoices_data();
    void restartSwitchesKeepChoices();
    void autoRunExtractsBesideItself();
    void pickedFolderKeepsPackageName_data();
    void pickedFolderKeepsPackageName();
    void passwordInOtherCodePages_data();
    void passwordInOtherCodePages();
    void controlCharactersRefused();
    void namesNotAllowedOnWindows_data();
    void namesNotAllowedOnWindows();
    void unreadablePackageInTheUserLanguage_data();
    void unreadablePackageInTheUserLanguage();
    void failedPasswordLeavesNoFolder_data();
    void failedPasswordLeavesNoFolder();
    void licenceAcceptedOnlyBySwitch_data();
    void licenceAcceptedOnlyBySwitch();

private:
    // An executable of the archive written by mantole-cli with `options`.
    QString makeExe(const QString &name, const QStringList &options = {});
    // Replaces the archive by one python's zipfile writes from `script`,
    // which gets the ZipFile as z.
    void writeArchive(const QString &script);

    // Replaced in every init(). Destroying the old QTemporaryDir removes its tree, so each row
    // starts with a fresh tree, archive and output folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // makeExe always packs this file. Tests that need other contents remove it and write a new
    // archive at the same path before calling makeExe.
    QString m_zip;
};

// Without wine or zip nothing here can run, so the whole class is skipped. setpriv is checked only
// in the one test that uses it.
void TestStubWindows::initTestCase()
{
    if (!wineReady())
        QSKIP("wine is not installed; ./test.sh installs it");
    if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
        QSKIP("zip is not installed; ./test.sh installs it");
}

// Builds the source tree and in.zip in the order readme.txt, docs/, docs/notes.txt, secret.txt.
// That makes readme.txt entry 0 and docs/notes.txt entry 2, which the -i rows rely on, and gives
// the four entries counted in "One file of 4".
void TestStubWindows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString tree = m_dir->filePath(QStringLiteral("tree"));
    QDir().mkpath(tree + QStringLiteral("/docs"));
    QVERIFY(Fixtures::write(tree + QStringLiteral("/readme.txt"), "read me\n"));
    QVERIFY(Fixtures::write(tree + QStringLiteral("/docs/notes.txt"), "notes\n"));
    QVERIFY(Fixtures::write(tree + QStringLiteral("/secret.txt"), "only with the password\n"));
    m_zip = m_dir->filePath(QStringLiteral("in.zip"));
    // readme.txt, docs/, docs/notes.txt, then secret.txt encrypted.
    for (const QStringList &args : {QStringList{QStringLiteral("-q"), m_zip, QStringLiteral("readme.txt"),
                                                QStringLiteral("docs"), QStringLiteral("docs/notes.txt")},
                                    QStringList{QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("right"),
                                                m_zip, QStringLiteral("secret.txt")}}) {
        // zip runs inside the tree, so the stored names are relative, such as docs/notes.txt, and
        // the stub recreates them under its target folder.
        QProcess zip;
        zip.setWorkingDirectory(tree);
        zip.start(QStringLiteral("zip"), args);
        QVERIFY(zip.waitForFinished());
        QCOMPARE(zip.exitCode(), 0);
    }
}

// The name may hold a subfolder, as in "downloads/Demo Setup.exe", because filePath joins it to
// the temporary folder. Extra options go after --output, and an empty return tells the caller that
// mantole-cli refused.
QString TestStubWindows::makeExe(const QString &name, const QStringList &options)
{
    const QString exe = m_dir->filePath(name);
    const QString error = cli(QStringList{QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"),
                                          stubUnderTest(), QStringLiteral("--output"),
                                          exe} + options);
    // An empty path is how callers detect a refused package, as controlCharactersRefused does when
    // it expects the build to fail without --force.
    return error.isEmpty() ? exe : QString();
}

// The script runs between opening and closing the ZipFile on sys.argv[1], which is m_zip. Callers
// therefore insert names as Python literals, already quoted.
void TestStubWindows::writeArchive(const QString &script)
{
    // Removing the archive must succeed, so this also checks that init() left one.
    QVERIFY(QFile::remove(m_zip));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n") + script
                      + QStringLiteral("\nz.close()"),
                  m_zip});
    // The exit code is checked as well, because a Python error still finishes the process.
    QVERIFY(python.waitForFinished() && python.exitCode() == 0);
}

// Each row pairs a locale with the heading its help must show and its wording for an unknown
// switch. Both -? and /? are covered, and the Japanese row expects the English texts.
void TestStubWindows::helpOnTheConsole_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("helpSwitch");
    QTest::addColumn<QString>("exitCodes");
    QTest::addColumn<QString>("unknownSwitch");
    QTest::newRow("English, -?") << "en_US.UTF-8" << "-?" << "Exit codes" << "Unknown switch -q";
    QTest::newRow("French, /?") << "fr_FR.UTF-8" << "/?" << "Codes de sortie" << "Option inconnue -q";
    QTest::newRow("German") << "de_DE.UTF-8" << "-?" << "Rückgabewerte" << "Unbekannter Schalter -q";
    QTest::newRow("Italian") << "it_IT.UTF-8" << "/?" << "Codici di uscita" << "Opzione sconosciuta -q";
    QTest::newRow("Spanish") << "es_ES.UTF-8" << "-?" << "Códigos de salida" << "Opción desconocida -q";
    QTest::newRow("another language: English") << "ja_JP.UTF-8" << "-?" << "Exit codes" << "Unknown switch -q";
}

// The help must exit 0 and name every switch. The trailing spaces in "-s " and similar entries
// require each switch to be followed by a space, not just to be found inside a longer word. -q is
// not a switch, so the same program must then exit 1 with the translated complaint on standard
// error.
void TestStubWindows::helpOnTheConsole()
{
    QFETCH(QString, locale);
    QFETCH(QString, helpSwitch);
    QFETCH(QString, exitCodes);
    QFETCH(QString, unknownSwitch);
    const QString exe = makeExe(QStringLiteral("demo.exe"));
    QVERIFY(!exe.isEmpty());
    Run r = runWine({exe, helpSwitch}, locale);
    QCOMPARE(r.exitCode, 0);
    // "start /wait demo.exe -s" only matches if the usage example uses the package's own file
    // name, the one given to makeExe.
    for (const char *word : {"-s ", "-d ", "-p ", "-y ", "-a ", "-accept-licence", "-l ", "-t ", "start /wait demo.exe -s", "%ERRORLEVEL%"})
        QVERIFY2(r.out.contains(QLatin1String(word)), qPrintable(r.out));
    QVERIFY2(r.out.contains(exitCodes), qPrintable(r.out));
    r = runWine({exe, QStringLiteral("-q")}, locale);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(unknownSwitch), qPrintable(r.err));
}

// The texts are those of a silent run whose password opens none of the encrypted entries;
// "Damaged" must not appear in the report.
void TestStubWindows::problemsWordedInTheUserLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("wrongPassword");
    QTest::addColumn<QString>("damaged");
    QTest::newRow("English") << "en_US.UTF-8" << "One file of 4 could not be extracted" << "Wrong password: secret.txt"
                             << "Damaged";
    QTest::newRow("French") << "fr_FR.UTF-8" << "Un fichier sur 4 n'a pas pu être extrait"
                            << "Mot de passe incorrect : secret.txt" << "endommagées";
}

void TestStubWindows::problemsWordedInTheUserLanguage()
{
    // A wrong password is said to be one, not damaged data; the summary
    // counts the failures and the list names each.
    QFETCH(QString, locale);
    // In init's archive only secret.txt is encrypted, so "wrong" fails exactly one of the four
    // entries, giving "One file of 4".
    QFETCH(QString, summary);
    QFETCH(QString, wrongPassword);
    QFETCH(QString, damaged);
    const QString exe = makeExe(QStringLiteral("demo.exe"));
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runWine({exe, QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                           QStringLiteral("wrong")},
                          locale);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(summary), qPrintable(r.err));
    QVERIFY2(r.err.contains(wrongPassword), qPrintable(r.err));
    QVERIFY2(!r.err.contains(damaged), qPrintable(r.err));
    // A failed entry does not stop the others: docs/notes.txt is still written, and the exit code
    // stays 1.
    QVERIFY(QFile::exists(out + QStringLiteral("/docs/notes.txt")));
}

// The third row targets Demo/sub, which does not exist yet inside the read-only folder. The
// refusal then comes when that folder is created, and the line must name the full requested path,
// not the read-only parent.
void TestStubWindows::refusedFolderIsOneLine_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("below");
    QTest::addColumn<QString>("said");
    QTest::newRow("English") << "en_US.UTF-8" << "" << "Access denied: cannot write into ";
    QTest::newRow("French") << "fr_FR.UTF-8" << "" << "Accès refusé : impossible d'écrire dans ";
    QTest::newRow("a new folder to make inside it") << "en_US.UTF-8" << "/Demo/sub"
                                                    << "Access denied: cannot write into ";
}

void TestStubWindows::refusedFolderIsOneLine()
{
    // A folder made read-only refuses the first write: silent mode stops at
    // once with exit code 1 and one line naming the folder. Root writes
    // anywhere, so as root the Wine server runs without the right to
    // override file permissions.
    QFETCH(QString, locale);
    QFETCH(QString, below);
    QFETCH(QString, said);
    const QString exe = makeExe(QStringLiteral("demo.exe"));
    QVERIFY(!exe.isEmpty());
    const QString folder = m_dir->filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(folder));
    // r-x for owner, group and others: the folder can be listed and entered but nothing can be
    // created in it.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::ExeOther));
    QStringList asUser;
    // Only root gets the setpriv prefix; other users are already bound by the permission bits.
    if (geteuid() == 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed");
        // Removes dac_override and dac_read_search from the bounding and inheritable sets, so
        // neither wine nor the server it starts can bypass the read-only bits.
        asUser = {QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                  QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--inh-caps"),
                  QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--")};
        // A server already started with full rights would do the writes itself, so it is stopped
        // before wine is run under setpriv.
        stopWineServer();
    }
    const Run r = runWine({exe, QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(folder + below)}, locale,
                          asUser);
    // Stopped again afterwards, so later tests do not reuse the server that lacks those rights.
    if (!asUser.isEmpty())
        stopWineServer();
    // Write permission comes back before any QCOMPARE can return early, so QTemporaryDir can still
    // delete the folder when a check fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(r.exitCode, 1);
    // Lines end in CRLF, and empty parts are dropped so the final line break does not count as a
    // second line.
    const QStringList lines = r.err.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(said + windowsPath(folder + below)), qPrintable(lines[0]));
    // Nothing may have been created, including Demo for the third row.
    QVERIFY(QDir(folder).isEmpty());
}

void TestStubWindows::restartSwitchesKeepChoices_data()
{
    // What a run started again with administrator rights gets: the folder,
    // the overwrite rule, the selected entries and the command.
    QTest::addColumn<QStringList>("switches");
    // notes is the expected content of docs/notes.txt, which the test writes beforehand as
    // "mine\n". "mine" therefore means the file was kept, and "notes" means it was replaced. For
    // example, -i 0-2 with -o always selects entries 0 to 2 and overwrites, giving "notes\n".
    // secret.txt, entry 3, stays absent whenever -i leaves it out.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QByteArray>("notes");
    QTest::newRow("entries 0 and 2, kept") << QStringList{QStringLiteral("-i"), QStringLiteral("0,2"),
                                                          QStringLiteral("-o"), QStringLiteral("never")}
                                           << QStringList{QStringLiteral("readme.txt")}
                                           << QStringList{QStringLiteral("secret.txt")} << QByteArray("mine\n");
    QTest::newRow("ranges, replaced") << QStringList{QStringLiteral("-i"), QStringLiteral("0-2"), QStringLiteral("-o"),
                                                     QStringLiteral("always")}
                                      << QStringList{QStringLiteral("readme.txt")}
                                      << QStringList{QStringLiteral("secret.txt")} << QByteArray("notes\n");
    // The chosen command holds redirection characters and a quoted name with a space. "ran it.txt"
    // must appear, and only entry 0 is selected, so docs/notes.txt keeps "mine".
    QTest::newRow("the command chosen") << QStringList{QStringLiteral("-i"), QStringLiteral("0"), QStringLiteral("-c"),
                                                       QStringLiteral("cmd.exe /c copy ><readme.txt \"><ran it.txt\"")}
                                        << QStringList{QStringLiteral("readme.txt"), QStringLiteral("ran it.txt")}
                                        << QStringList{QStringLiteral("secret.txt")} << QByteArray("mine\n");
    // KEYFILE: a file holding the password, which the run removes.
    QTest::newRow("the password from a file")
        << QStringList{QStringLiteral("-k"), QStringLiteral("KEYFILE"), QStringLiteral("-o"), QStringLiteral("never")}
        << QStringList{QStringLiteral("readme.txt"), QStringLiteral("secret.txt")} << QStringList{}
        << QByteArray("mine\n");
}

void TestStubWindows::restartSwitchesKeepChoices()
{
    QFETCH(QStringList, switches);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(QByteArray, notes);
    // The package's own overwrite rule (ask) and command (exit 5) are what the switches override.
    // When no -c is given, the package command runs and its 5 becomes the run's exit code.
    const QString exe = makeExe(QStringLiteral("demo.exe"), {QStringLiteral("--overwrite"), QStringLiteral("ask"),
                                                             QStringLiteral("--command"), QStringLiteral("cmd.exe /c exit 5")});
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // The file is written before the run, so the overwrite rule has something to keep or replace.
    QVERIFY(QDir().mkpath(out + QStringLiteral("/docs")));
    QVERIFY(Fixtures::write(out + QStringLiteral("/docs/notes.txt"), "mine\n"));
    const QString keyFile = m_dir->filePath(QStringLiteral("key.txt"));
    // The KEYFILE word in a row is swapped for the Windows path of key.txt, which holds the
    // password "right" with no line end.
    if (const qsizetype at = switches.indexOf(QStringLiteral("KEYFILE")); at >= 0) {
        QVERIFY(Fixtures::write(keyFile, "right"));
        switches[at] = windowsPath(keyFile);
    }
    const Run r = runWine(QStringList{exe, QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out)} + switches);
    // This is checked for every row. Rows without -k never write key.txt, so for them it holds
    // trivially.
    QVERIFY2(!QFile::exists(keyFile), "the password file was left behind");
    // Rows with -c expect 0 from their own command; the others expect 5 from the package's "exit
    // 5".
    QCOMPARE(r.exitCode, switches.contains(QStringLiteral("-c")) ? 0 : 5);
    for (const QString &name : present)
        QVERIFY2(QFile::exists(out + '/' + name), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!QFile::exists(out + '/' + name), qPrintable(name));
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/docs/notes.txt")), notes);
}

void TestStubWindows::autoRunExtractsBesideItself()
{
    // With no proposed folder an auto-run package extracts into a new
    // folder named after itself, beside it, never among the files there.
    const QString folder = m_dir->filePath(QStringLiteral("downloads"));
    QVERIFY(QDir().mkpath(folder));
    // The package sits in its own folder and has a space in its name. The run gives no -d and no
    // -s, so the folder is chosen with no proposed one.
    const QString exe = makeExe(QStringLiteral("downloads/Demo Setup.exe"),
                                {QStringLiteral("--autorun"), QStringLiteral("--no-success")});
    QVERIFY(!exe.isEmpty());
    const Run r = runWine({exe, QStringLiteral("-p"), QStringLiteral("right")});
    QCOMPARE(r.exitCode, 0);
    // Exactly two entries may remain beside the package: the package and a folder named after it
    // without ".exe". Any extracted file beside them would show up in this list.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("Demo Setup"), QStringLiteral("Demo Setup.exe")}));
    QVERIFY(QFile::exists(folder + QStringLiteral("/Demo Setup/docs/notes.txt")));
    QCOMPARE(Fixtures::readFile(folder + QStringLiteral("/Demo Setup/secret.txt")), QByteArray("only with the password\n"));
}

void TestStubWindows::pickedFolderKeepsPackageName_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("used");
    // Rows: a parent gets the package name appended. A drive root gets it without a doubled
    // backslash. A folder whose last part already matches the name, here differing only in case,
    // is kept as it is. An empty name leaves the pick unchanged.
    QTest::newRow("a parent") << "D:\\Apps" << "Demo" << "D:\\Apps\\Demo";
    QTest::newRow("a drive") << "D:\\" << "Demo" << "D:\\Demo";
    QTest::newRow("the package's own folder") << "D:\\Apps\\demo" << "Demo" << "D:\\Apps\\demo";
    QTest::newRow("no name of its own") << "D:\\Apps" << "" << "D:\\Apps";
}

void TestStubWindows::pickedFolderKeepsPackageName()
{
    QFETCH(QString, picked);
    QFETCH(QString, package);
    QFETCH(QString, used);
    // Calls the stub's FolderChoice code directly, with no wine. QString and std::wstring
    // conversions carry the paths across.
    QCOMPARE(QString::fromStdWString(stubfolder::pickedFolder(picked.toStdWString(), package.toStdWString())), used);
}

void TestStubWindows::passwordInOtherCodePages_data()
{
    // stored: the password's bytes as zip -P wrote them; the user gives
    // "café" (-p here; the password box takes the same way).
    QTest::addColumn<QByteArray>("stored");
    // Every row that stores the same word in some code page must open with "café". Only the row
    // with a different word must fail.
    QTest::addColumn<bool>("opens");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << true;
    QTest::newRow("ANSI (1252)") << QByteArray("caf\xe9") << true;
    QTest::newRow("OEM (437)") << QByteArray("caf\x82") << true;
    QTest::newRow("another password") << QByteArray("cafe") << false;
}

void TestStubWindows::passwordInOtherCodePages()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, opens);
    QVERIFY(QFile::remove(m_zip));
    QProcess zip;
    zip.setWorkingDirectory(m_dir->filePath(QStringLiteral("tree")));
    // Goes through sh so zip's -P receives the stored bytes exactly. Fixtures::shellBytes turns
    // those bytes into the shell word; the archive holds secret.txt only.
    zip.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("zip -q -P %1 '%2' secret.txt").arg(Fixtures::shellBytes(stored), m_zip)});
    QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
    const QString exe = makeExe(QStringLiteral("coded.exe"));
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // C.UTF-8: a locale every system has, for wine to read the argument's UTF-8.
    const Run r = runWine({exe, QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                           QStringLiteral("caf\u00e9")},
                          QStringLiteral("C.UTF-8"));
    // An unopened entry makes the run exit 1, and its standard error is printed if the exit code
    // is not the expected one.
    QVERIFY2(r.exitCode == (opens ? 0 : 1), qPrintable(r.err));
    // For the row that does not open, secret.txt must read as empty.
    QCOMPARE(Fixtures::readFile(out + QStringLiteral("/secret.txt")),
             opens ? QByteArray("only with the password\n") : QByteArray());
}

void TestStubWindows::controlCharactersRefused()
{
    // Written anyway (--force): the stub refuses the names the engine
    // warned about, as the extraction library does.
    QVERIFY(QFile::remove(m_zip));
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                 "for n in ['esc\\x1b[2J.txt', 'line\\nfeed.txt', 'del\\x7f.txt', 'ok.txt']:\n"
                                 "    z.writestr(n, 'x')\nz.close()"),
                  m_zip});
    QVERIFY(python.waitForFinished() && python.exitCode() == 0);
    // Without --force, mantole-cli refuses these names, so makeExe must return an empty path. The
    // second call with the same name then builds the package anyway.
    QVERIFY(makeExe(QStringLiteral("names.exe")).isEmpty());
    const QString exe = makeExe(QStringLiteral("names.exe"), {QStringLiteral("--force")});
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runWine({exe, QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out)});
    QCOMPARE(r.exitCode, 1);
    // QDir::Hidden is included so that a hidden leftover would also show. Only ok.txt may have
    // been written, and the run still exits 1 for the refused names.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("ok.txt")});
}

void TestStubWindows::namesNotAllowedOnWindows_data()
{
    QTest::addColumn<QString>("locale");
    // The literal is pasted into z.writestr, so "\\x07" in this source becomes a Python escape and
    // the stored name holds that control character.
    QTest::addColumn<QString>("name"); // a Python string literal
    QTest::addColumn<QString>("said");
    QTest::newRow("question mark") << "en_US.UTF-8" << "'why?.txt'" << "Name not allowed on Windows (it holds \"?\")";
    QTest::newRow("star") << "en_US.UTF-8" << "'all*.txt'" << "Name not allowed on Windows (it holds \"*\")";
    QTest::newRow("less than") << "en_US.UTF-8" << "'a<b.txt'" << "Name not allowed on Windows (it holds \"<\")";
    QTest::newRow("greater than") << "en_US.UTF-8" << "'docs/a>b.txt'"
                                  << "Name not allowed on Windows (it holds \">\")";
    QTest::newRow("bar") << "en_US.UTF-8" << "'a|b.txt'" << "Name not allowed on Windows (it holds \"|\")";
    QTest::newRow("colon") << "en_US.UTF-8" << "'time 10:30.txt'"
                           << "Name not allowed on Windows (it holds \":\")";
    // Control characters are reported by their U+ code, not shown in quotes like the printable
    // ones.
    QTest::newRow("control character") << "en_US.UTF-8" << "'bell\\x07.txt'"
                                       << "Name not allowed on Windows (it holds U+0007)";
    QTest::newRow("French") << "fr_FR.UTF-8" << "'why?.txt'" << "Nom interdit sous Windows (il contient \"?\")";
    QTest::newRow("German") << "de_DE.UTF-8" << "'a|b.txt'"
                            << "Unter Windows nicht erlaubter Name (enthält \"|\")";
}

void TestStubWindows::namesNotAllowedOnWindows()
{
    // The name is refused for its character, which the report names; it
    // would not have left the folder.
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, said);
    // ok.txt is written after the refused name, so the test can see that the run went on past the
    // refusal.
    writeArchive(QStringLiteral("z.writestr(%1, 'x')\nz.writestr('ok.txt', 'x')").arg(name));
    const QString exe = makeExe(QStringLiteral("names.exe"), {QStringLiteral("--force")});
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    const Run r = runWine({exe, QStringLiteral("-s"), QStringLiteral("-d"), windowsPath(out)}, locale);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // In every language, the report must not call the name a path that leaves the folder.
    for (const char *outside : {"outside the folder", "sortirait du dossier", "außerhalb des Ordners"})
        QVERIFY2(!r.err.contains(QLatin1String(outside)), qPrintable(r.err));
    // The valid entry is still extracted, even though the run exits 1.
    QVERIFY(QFile::exists(out + QStringLiteral("/ok.txt")));
}

void TestStubWindows::unreadablePackageInTheUserLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("said");
    // The Italian and Spanish rows check only the start of the sentence.
    QTest::newRow("English") << "en_US.UTF-8"
                             << "The archive cannot be read: This program holds no archive, or its archive is damaged.";
    QTest::newRow("French") << "fr_FR.UTF-8"
                            << "L'archive ne peut pas être lue : Ce programme ne contient pas d'archive, ou son "
                               "archive est endommagée.";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "Das Archiv kann nicht gelesen werden: Dieses Programm enthält kein Archiv, oder sein "
                               "Archiv ist beschädigt.";
    QTest::newRow("Italian") << "it_IT.UTF-8"
                             << "Impossibile leggere l'archivio: Questo programma non contiene alcun archivio";
    QTest::newRow("Spanish") << "es_ES.UTF-8"
                             << "No se puede leer el archivo comprimido: Este programa no contiene ningún archivo "
                                "comprimido";
}

void TestStubWindows::unreadablePackageInTheUserLanguage()
{
    // The stub alone, with no archive after it: the reason inside the
    // sentence is in the sentence's language.
    QFETCH(QString, locale);
    QFETCH(QString, said);
    const QString exe = m_dir->filePath(QStringLiteral("empty.exe"));
    // A bare copy of the stub binary, with no archive appended. Even listing with -l must then
    // fail with exit 1 and the translated reason.
    QVERIFY(QFile::copy(QStringLiteral(MANTOLE_BIN_DIR "/SfxStub64.bin"), exe));
    const Run r = runWine({exe, QStringLiteral("-l")}, locale);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
}

void TestStubWindows::failedPasswordLeavesNoFolder_data()
{
    QTest::addColumn<QStringList>("password");
    QTest::newRow("wrong password") << QStringList{QStringLiteral("-p"), QStringLiteral("wrong")};
    QTest::newRow("no password") << QStringList{};
}

void TestStubWindows::failedPasswordLeavesNoFolder()
{
    // Every entry is encrypted: a silent run that extracts nothing removes
    // the folders it made, the target and its new parents included.
    QFETCH(QStringList, password);
    QVERIFY(QFile::remove(m_zip));
    QProcess zip;
    zip.setWorkingDirectory(m_dir->filePath(QStringLiteral("tree")));
    // -r adds docs with its contents, and -P encrypts every entry with "right". No entry can then
    // open without that password.
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"),
                                      QStringLiteral("right"), m_zip, QStringLiteral("docs"),
                                      QStringLiteral("readme.txt")});
    QVERIFY(zip.waitForFinished());
    QCOMPARE(zip.exitCode(), 0);
    const QString exe = makeExe(QStringLiteral("locked.exe"));
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // Neither out, out/new nor out/new/target exists before the run. That makes three folders the
    // stub has to create and then remove.
    const Run r = runWine(QStringList{exe, QStringLiteral("-s"), QStringLiteral("-d"),
                                      windowsPath(out + QStringLiteral("/new/target"))}
                          + password);
    QCOMPARE(r.exitCode, 1);
    // The check is on out itself. If it fails, the message lists whatever was left there.
    QVERIFY2(!QFileInfo::exists(out), qPrintable(QDir(out).entryList().join(' ')));
    // The same package extracts with the right password.
    const Run right = runWine({exe, QStringLiteral("-s"), QStringLiteral("-d"),
                               windowsPath(out + QStringLiteral("/new/target")), QStringLiteral("-p"),
                               QStringLiteral("right")});
    QCOMPARE(right.exitCode, 0);
    QVERIFY(QFile::exists(out + QStringLiteral("/new/target/docs/notes.txt")));
}

void TestStubWindows::licenceAcceptedOnlyBySwitch_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("extracts");
    // An empty expected text matches any output, since every string contains the empty one.
    QTest::addColumn<QString>("said"); // on standard output or error
    QTest::newRow("-s alone") << "en_US.UTF-8" << QStringList{QStringLiteral("-s")} << 1 << false
                              << "This package has a licence to accept";
    QTest::newRow("-s alone, French") << "fr_FR.UTF-8" << QStringList{QStringLiteral("-s")} << 1 << false
                                      << "Ce paquet a une licence à accepter";
    QTest::newRow("-s -a") << "en_US.UTF-8" << QStringList{QStringLiteral("-s"), QStringLiteral("-a")} << 0 << true
                           << "";
    // Upper-case switches in slash form must be accepted like -s -a.
    QTest::newRow("/accept-licence in capitals")
        << "en_US.UTF-8" << QStringList{QStringLiteral("/S"), QStringLiteral("/ACCEPT-LICENCE")} << 0 << true << "";
    QTest::newRow("-l shows no licence") << "en_US.UTF-8" << QStringList{QStringLiteral("-l")} << 0 << false
                                         << "docs/notes.txt";
    QTest::newRow("-t shows no licence") << "en_US.UTF-8" << QStringList{QStringLiteral("-t")} << 0 << false
                                         << "No errors.";
}

void TestStubWindows::licenceAcceptedOnlyBySwitch()
{
    // A package with a licence, run by a script: extracting needs -a, or
    // else one line says so and nothing is written; listing and testing
    // write nothing and need no licence.
    QFETCH(QString, locale);
    QFETCH(QStringList, switches);
    QFETCH(int, exitCode);
    QFETCH(bool, extracts);
    QFETCH(QString, said);
    const QString licence = m_dir->filePath(QStringLiteral("licence.txt"));
    // The licence starts with a UTF-8 byte order mark and uses CRLF line ends.
    QVERIFY(Fixtures::write(licence, "\xEF\xBB\xBFTerms of use\r\n\r\n1. Share it freely.\r\n"));
    const QString exe = makeExe(QStringLiteral("licensed.exe"), {QStringLiteral("--licence"), licence});
    QVERIFY(!exe.isEmpty());
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // -d and -p "right" come in every row; the row's switches are added after them.
    const Run r = runWine(QStringList{exe, QStringLiteral("-d"), windowsPath(out), QStringLiteral("-p"),
                                      QStringLiteral("right")}
                              + switches,
                          locale);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
    // A refusal is exactly one line on standard error.
    if (exitCode != 0)
        QCOMPARE(r.err.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 1);
    if (extracts)
        QCOMPARE(Fixtures::readFile(out + QStringLiteral("/secret.txt")), QByteArray("only with the password\n"));
    else
        QVERIFY2(!QFileInfo::exists(out), qPrintable(QDir(out).entryList().join(' ')));
}

// The tests need no QApplication; everything on screen is checked by stub_windows.sh.
QTEST_GUILESS_MAIN(TestStubWindows)
#include "tst_stub_windows.moc"
