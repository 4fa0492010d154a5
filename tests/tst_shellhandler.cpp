// mantole-shell as the file managers run it: the commands of the installed
// Dolphin service menus, GNOME Files scripts, Nemo actions and Thunar
// actions, on an archive made by Info-ZIP zip and on the executable made
// from it, in a private home. The executable lands under the right name in
// the right folder with the wizard's saved options; the archive comes back
// byte for byte.

#include "FileManagerEntries.h"
#include "Fixtures.h"
#include "FonctionsUtiles.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "ShellHandler.h"
#include "TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString shellQuoted(const QString &file)
{
    return '\'' + QString(file).replace('\'', QStringLiteral("'\\''")) + '\'';
}

// An Exec value as the freedesktop desktop entry rules read it, and as
// Dolphin runs it: string escapes first, then arguments split at blanks
// with double quotes grouping (backslash escaping " ` $ \ inside), then
// the field codes. %f, %F, %u and %U become the selected file (Dolphin
// gives local files as paths for the URL codes too); %% is a percent sign.
QStringList desktopExec(const QString &value, const QString &file)
{
    QString line;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            line += value[i];
            continue;
        }
        const QChar next = value[++i];
        line += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next == 'r' ? QChar('\r') : next;
    }
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == ' ') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == '"') {
            inWord = true;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && QStringLiteral("\"`$\\").contains(line[i + 1]))
                    ++i;
                word += line[i];
            }
        } else {
            inWord = true;
            word += c;
        }
    }
    if (inWord)
        words << word;
    QStringList arguments;
    for (QString w : words) {
        if (w == QLatin1String("%f") || w == QLatin1String("%F") || w == QLatin1String("%u") || w == QLatin1String("%U"))
            arguments << file;
        else
            arguments << w.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

// The line of key in the group of a desktop entry, without "key=".
QString desktopValue(const QString &entry, const QString &group, const QString &key)
{
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(contents(entry)).split('\n')) {
        if (line.startsWith('['))
            inGroup = line == '[' + group + ']';
        else if (inGroup && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QString();
}

// Thunar's command of the action with this unique id, as uca.xml holds it
// (XML escapes undone), with the selected file where %f or %F stand,
// quoted as Thunar quotes it.
QString thunarCommand(const QString &uca, const QString &id, const QString &file)
{
    QFile in(uca);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&in);
    QString uniqueId, command;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("action")) {
            uniqueId.clear();
            command.clear();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("unique-id")) {
            uniqueId = xml.readElementText();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("command")) {
            command = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("action") && uniqueId == id) {
            return command.replace(QStringLiteral("%F"), shellQuoted(file)).replace(QStringLiteral("%f"), shellQuoted(file));
        }
    }
    return QString();
}

// The program and arguments an entry runs on the selected file. An entry
// is a file below the private home; "#id" names the action in a file that
// holds several (Dolphin's service menus, Thunar's uca.xml). Nemo and
// Thunar split their command lines as a shell does; a GNOME Files script
// gets the file as its argument. Nemo passes the file's URI, in double
// quotes (which these names need no escape in).
QStringList commandFor(const QString &home, const QString &entry, const QString &file)
{
    const QString path = home + '/' + entry.section('#', 0, 0);
    const QString id = entry.section('#', 1);
    if (path.endsWith(QLatin1String(".nemo_action")))
        return {QStringLiteral("sh"), QStringLiteral("-c"),
                desktopValue(path, QStringLiteral("Nemo Action"), QStringLiteral("Exec"))
                    .replace(QStringLiteral("%U"), '"' + QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded()) + '"')};
    if (path.endsWith(QLatin1String("uca.xml")))
        return {QStringLiteral("sh"), QStringLiteral("-c"), thunarCommand(path, id, file)};
    if (path.endsWith(QLatin1String(".desktop")))
        return desktopExec(desktopValue(path, QStringLiteral("Desktop Action ") + id, QStringLiteral("Exec")), file);
    return {path, file};
}

class RecordingUser final : public ShellHandlerUser {
public:
    bool confirm(const QString &text) override
    {
        asked << text;
        return answer;
    }
    void error(const QString &text) override { errors << text; }
    void written(const QString &text, const QString &file) override
    {
        said << text;
        files << file;
    }
    bool answer = false;
    QStringList asked;
    QStringList errors;
    QStringList said;  // the words on each file written
    QStringList files; // and the files
};

} // namespace

class TestShellHandler : public QObject {
    Q_OBJECT

private slots:
    void init();
    void menuEntries_data();
    void menuEntries();
    void existingArchiveNeedsAYes_data();
    void existingArchiveNeedsAYes();
    void damagedArchiveIsSaid_data();
    void damagedArchiveIsSaid();
    void dottedNameKeptWhole();
    void entriesTheStubCannotExtractAreNamed();
    void besideTheArchiveOnAFreshHome();
    void failureWithoutResultCodes();
    void registrationFromTheCommandLine();
    void scriptWithoutADesktopIsNeverStopped();
    void executableMadeMeanwhileIsAskedAbout();
    void showInFolderOpensTheFolder();
    void signedAsTheSettingsAsk_data();
    void signedAsTheSettingsAsk();

private:
    QString makeArchive(const QString &name);
    void storeShellValues(const QString &date, const QString &jjmm, const QString &last);

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_program; // the wizard's folder the store names
};

void TestShellHandler::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    const QString home = m_home->path();
    qputenv("HOME", home.toLocal8Bit());
    for (const auto &[name, folder] : {std::pair{"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                                       {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"},
                                       {"XDG_RUNTIME_DIR", "/runtime"}}) {
        QVERIFY(QDir().mkpath(home + QLatin1String(folder)));
        qputenv(name, (home + QLatin1String(folder)).toLocal8Bit());
    }
    // A wizard's folder of its own, with the stub and the icon library, so
    // that the saved options are this test's.
    m_program = home + QStringLiteral("/program/");
    QVERIFY(QDir().mkpath(m_program));
    for (const char *file : {"SfxStub.bin", "icones.dll"})
        QVERIFY(QFile::copy(QStringLiteral(MANTOLE_BIN_DIR "/") + QLatin1String(file), m_program + QLatin1String(file)));
    // The desktop's notifications, as notify-send takes them: recorded, one
    // argument a line, and closed without an action chosen.
    static const QByteArray systemPath = qgetenv("PATH");
    const QString tools = home + QStringLiteral("/tools");
    QVERIFY(write(tools + QStringLiteral("/notify-send"),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$HOME/notified\"\n"));
    QVERIFY(QFile::setPermissions(tools + QStringLiteral("/notify-send"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", tools.toLocal8Bit() + ':' + systemPath);
    QVERIFY(write(m_program + QStringLiteral("MANTOLE.INI"),
                  "[wzd]\nstitre=Holiday pictures\nendmsg=1\nsow=1\nspath=><\nmsgsfx=1\niboxmsg=3\n"
                  "smsg=Extract them now?\nrunfile=1\nscmd=C:\\old\\><show.exe\nchglst=1\n"));
}

QString TestShellHandler::makeArchive(const QString &name)
{
    const QString folder = m_home->path() + QStringLiteral("/work files/");
    QDir().mkpath(folder + QStringLiteral("pictures"));
    write(folder + QStringLiteral("pictures/one.txt"), QByteArray("the first file\n").repeated(40));
    write(folder + QStringLiteral("pictures/two.txt"), "second");
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), name, QStringLiteral("pictures")});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        return QString();
    return folder + name;
}

void TestShellHandler::storeShellValues(const QString &date, const QString &jjmm, const QString &last)
{
    RegistryStore store;
    QVERIFY(store.openKey(QStringLiteral("SOLVREIK\\Prog"), true));
    store.writeString(QStringLiteral("pathorlume"), m_program);
    store.writeString(QStringLiteral("date"), date);
    store.writeString(QStringLiteral("jjmm"), jjmm);
    store.writeString(QStringLiteral("last"), last);
}

void TestShellHandler::menuEntries_data()
{
    QTest::addColumn<QString>("toExe");   // the entry, below the private home; "#" names the action
    QTest::addColumn<QString>("toZip");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("jjmm");
    QTest::addColumn<bool>("lastFolder"); // "last" names a folder, else empty
    QTest::newRow("GNOME Files, day first, into the last folder")
        << QStringLiteral("data/nautilus/scripts/Make a self-extracting executable")
        << QStringLiteral("data/nautilus/scripts/Turn back into a ZIP archive") << "1" << "1" << true;
    QTest::newRow("Nemo, month first, beside the archive")
        << QStringLiteral("data/nemo/actions/mantole-zip-to-exe.nemo_action")
        << QStringLiteral("data/nemo/actions/mantole-exe-to-zip.nemo_action") << "1" << "0" << false;
    QTest::newRow("Nemo, no date prefix, into the last folder")
        << QStringLiteral("data/nemo/actions/mantole-zip-to-exe.nemo_action")
        << QStringLiteral("data/nemo/actions/mantole-exe-to-zip.nemo_action") << "0" << "1" << true;
    QTest::newRow("Dolphin, day first, beside the archive")
        << QStringLiteral("data/kio/servicemenus/mantole-zip.desktop#ziptoexe")
        << QStringLiteral("data/kio/servicemenus/mantole-exe.desktop#exetozip") << "1" << "1" << false;
    QTest::newRow("Dolphin, month first, into the last folder")
        << QStringLiteral("data/kio/servicemenus/mantole-zip.desktop#ziptoexe")
        << QStringLiteral("data/kio/servicemenus/mantole-exe.desktop#exetozip") << "1" << "0" << true;
    QTest::newRow("Thunar, day first, into the last folder")
        << QStringLiteral("config/Thunar/uca.xml#mantole-zip-to-exe")
        << QStringLiteral("config/Thunar/uca.xml#mantole-exe-to-zip") << "1" << "1" << true;
    QTest::newRow("Thunar, month first, beside the archive")
        << QStringLiteral("config/Thunar/uca.xml#mantole-zip-to-exe")
        << QStringLiteral("config/Thunar/uca.xml#mantole-exe-to-zip") << "1" << "0" << false;
}

void TestShellHandler::menuEntries()
{
    QFETCH(QString, toExe);
    QFETCH(QString, toZip);
    QFETCH(QString, date);
    QFETCH(QString, jjmm);
    QFETCH(bool, lastFolder);

    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + '/';
    FileManagerEntries entries(data, qEnvironmentVariable("XDG_CONFIG_HOME"));
    QVERIFY2(entries.install(QStringLiteral(MANTOLE_BIN_DIR), ShellMenuTexts::fromLanguageFile(QString())),
             qPrintable(entries.error()));

    const QString archive = makeArchive(QStringLiteral("trip 'summer'.zip"));
    QVERIFY(!archive.isEmpty());
    const QByteArray original = contents(archive);
    const QString out = m_home->path() + QStringLiteral("/made here/");
    QVERIFY(QDir().mkpath(out));
    storeShellValues(date, jjmm, lastFolder ? out : QString());

    const QString prefix = DatePrefixText(jjmm == QLatin1String("1"), date == QLatin1String("1"));
    const QString expected = (lastFolder ? out : QFileInfo(archive).path() + '/') + prefix + QStringLiteral("trip 'summer'.exe");
    QProcess run;
    QStringList command = commandFor(m_home->path(), toExe, archive);
    QVERIFY2(command.size() > 1 && !command.last().isEmpty(), qPrintable(toExe));
    run.start(command.takeFirst(), command);
    QVERIFY(run.waitForFinished(-1));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    QVERIFY2(QFileInfo(expected).isFile(), qPrintable(expected));
    QCOMPARE(contents(archive), original); // kept as it was
    QVERIFY2(QString::fromUtf8(contents(m_home->path() + QStringLiteral("/notified"))).contains(expected),
             contents(m_home->path() + QStringLiteral("/notified")).constData());

    QProcess info;
    info.start(QStringLiteral(MANTOLE_CLI), {QStringLiteral("info"), expected, QStringLiteral("--json")});
    QVERIFY(info.waitForFinished(-1));
    QCOMPARE(info.exitCode(), 0);
    const QJsonObject options = QJsonDocument::fromJson(info.readAllStandardOutput()).object();
    QCOMPARE(options.value("SFXCaption").toString(), QStringLiteral("Holiday pictures"));
    QCOMPARE(options.value("SFXDefaultDir").toString(), QStringLiteral("><"));
    QCOMPARE(options.value("SFXCommandLine").toString(), QStringLiteral("C:\\old\\><show.exe")); // as typed
    QCOMPARE(options.value("SFXMessage").toString(), QString(QChar(2)) + QStringLiteral("Extract them now?"));
    QCOMPARE(options.value("SFXOverWriteMode").toString(), QStringLiteral("OvrAlways"));
    QStringList flags;
    for (const QJsonValue &flag : options.value("SFXOptions").toArray())
        flags << flag.toString();
    flags.sort();
    QCOMPARE(flags, (QStringList{QStringLiteral("SFXAskCmdLine"), QStringLiteral("SFXHideOverWriteBox")}));

    // And back: the archive beside the executable, which stays.
    const QString back = QFileInfo(expected).path() + '/' + QFileInfo(expected).completeBaseName() + ".zip";
    const QByteArray executable = contents(expected);
    command = commandFor(m_home->path(), toZip, expected);
    QVERIFY2(command.size() > 1 && !command.last().isEmpty(), qPrintable(toZip));
    run.start(command.takeFirst(), command);
    QVERIFY(run.waitForFinished(-1));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    QCOMPARE(contents(back), original);
    QCOMPARE(contents(expected), executable);
    // No working folder of ours is left behind, and no working copy went
    // to the user's Trash.
    QCOMPARE(QDir(QFileInfo(expected).path()).entryList({QStringLiteral(".mantole-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(data + QStringLiteral("Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(data + QStringLiteral("Trash/info")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestShellHandler::existingArchiveNeedsAYes_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("no: the archive there stays") << false;
    QTest::newRow("yes: replaced") << true;
}

void TestShellHandler::existingArchiveNeedsAYes()
{
    QFETCH(bool, answer);
    const QString archive = makeArchive(QStringLiteral("set.zip"));
    QVERIFY(!archive.isEmpty());
    const QByteArray original = contents(archive);
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    ShellHandlerSettings settings = ShellHandlerSettings::load(QStringLiteral("/nowhere/"));
    QCOMPARE(settings.programFolder, m_program);
    settings.iniFileName = m_program + QStringLiteral("MANTOLE.INI");
    RecordingUser user;
    user.answer = answer;
    ShellHandler handler(settings, user);
    QVERIFY(handler.zipToExe(archive));
    const QString exe = QFileInfo(archive).path() + QStringLiteral("/set.exe");
    QVERIFY(user.asked.isEmpty());

    QVERIFY(write(archive, "the user's own file"));
    QCOMPARE(handler.exeToZip(exe), answer);
    QCOMPARE(user.asked.size(), 1);
    QVERIFY(user.asked.first().contains(archive));
    QCOMPARE(contents(archive), answer ? original : QByteArray("the user's own file"));
    QVERIFY(user.errors.isEmpty());
}

void TestShellHandler::damagedArchiveIsSaid_data()
{
    QTest::addColumn<QString>("language"); // [general] lang of the wizard's MANTOLE.INI
    QTest::addColumn<QString>("said");     // the error begins so, the archive's name follows
    QTest::newRow("no language file: English") << QString() << QStringLiteral("Not a valid ZIP archive: ");
    QTest::newRow("German") << QStringLiteral("Deutsch") << QStringLiteral("Kein gültiges ZIP-Archiv: ");
    QTest::newRow("Italian") << QStringLiteral("italiano") << QStringLiteral("Archivio ZIP non valido: ");
}

// The error, in the wizard's language, names the archive; nothing is left
// behind.
void TestShellHandler::damagedArchiveIsSaid()
{
    QFETCH(QString, language);
    QFETCH(QString, said);
    if (!language.isEmpty()) {
        const QString file = language.toLower() + QStringLiteral(".lgn");
        QVERIFY(QFile::copy(QStringLiteral(MANTOLE_BIN_DIR "/") + file, m_program + file));
        QVERIFY(write(m_program + QStringLiteral("MANTOLE.INI"), "[general]\nlang=" + language.toUtf8() + "\n"));
    }
    const QString archive = m_home->path() + QStringLiteral("/broken.zip");
    QVERIFY(write(archive, QByteArray("PK\x03\x04") + QByteArray(" not really an archive")));
    storeShellValues(QStringLiteral("1"), QStringLiteral("1"), QString());
    ShellHandlerSettings settings = ShellHandlerSettings::load(QStringLiteral("/nowhere/"));
    settings.iniFileName = m_program + QStringLiteral("MANTOLE.INI");
    settings.languageFile = settings.wizardLanguageFile();
    RecordingUser user;
    ShellHandler handler(settings, user);
    QVERIFY(!handler.zipToExe(archive));
    QCOMPARE(user.errors.size(), 1);
    QVERIFY2(user.errors.first().startsWith(said + archive), qPrintable(user.errors.first()));
    QVERIFY(!QFileInfo::exists(handler.executableFor(archive)));
    QCOMPARE(QDir(m_home->path()).entryList({QStringLiteral(".mantole-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// The menu shows no name to edit: the whole base name is the executable's,
// so that release-1.2.3 and release-1.2.4 never meet under one name.
void TestShellHandler::dottedNameKeptWhole()
{
    const QString archive = makeArchive(QStringLiteral("release-1.2.3.zip"));
    QVERIFY(!archive.isEmpty());
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    ShellHandlerSettings settings = ShellHandlerSettings::load(QStringLiteral("/nowhere/"));
    settings.iniFileName = m_program + QStringLiteral("MANTOLE.INI");
    RecordingUser user;
    ShellHandler handler(settings, user);
    const QString exe = QFileInfo(archive).path() + QStringLiteral("/release-1.2.3.exe");
    QCOMPARE(handler.executableFor(archive), exe);
    QVERIFY(handler.zipToExe(archive));
    QVERIFY(QFileInfo::exists(exe));
    QVERIFY(user.errors.isEmpty());
}

// An executable whose entries the stub cannot extract would fail on the
// user's machine: refused, naming the entry, with nothing written.
void TestShellHandler::entriesTheStubCannotExtractAreNamed()
{
    const QString archive = m_home->path() + QStringLiteral("/mixed.zip");
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("one-bzip2.zip")), archive));
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    ShellHandlerSettings settings = ShellHandlerSettings::load(QStringLiteral("/nowhere/"));
    settings.iniFileName = m_program + QStringLiteral("MANTOLE.INI");
    RecordingUser user;
    ShellHandler handler(settings, user);
    QVERIFY(!handler.zipToExe(archive));
    QCOMPARE(user.errors.size(), 1);
    QVERIFY2(user.errors.first().endsWith(QStringLiteral("\ndocs\\notes.txt (bzip2 compression)")),
             qPrintable(user.errors.first()));
    QVERIFY(!QFileInfo::exists(handler.executableFor(archive)));
    QCOMPARE(Fixtures::readFile(archive), Fixtures::read(QStringLiteral("one-bzip2.zip")));

    // From the menu: the same words, and a failure for whoever runs it.
    QProcess run;
    run.start(QStringLiteral(MANTOLE_BIN_DIR "/mantole-shell"), {QStringLiteral("to-exe"), archive});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains(user.errors.first()));
    QVERIFY(!QFileInfo::exists(handler.executableFor(archive)));
}

// A home where the wizard never ran has no folder of the user's choice:
// the executable goes beside the archive, and the user is told its name.
void TestShellHandler::besideTheArchiveOnAFreshHome()
{
    const QString archive = makeArchive(QStringLiteral("fresh.zip"));
    QVERIFY(!archive.isEmpty());
    ShellHandlerSettings settings = ShellHandlerSettings::load(m_program);
    settings.iniFileName = m_program + QStringLiteral("MANTOLE.INI");
    RecordingUser user;
    ShellHandler handler(settings, user);
    QVERIFY(handler.zipToExe(archive));
    const QString exe = QFileInfo(archive).path() + '/' + DatePrefixText(true, true) + QStringLiteral("fresh.exe");
    QVERIFY2(QFileInfo(exe).isFile(), qPrintable(QDir(QFileInfo(archive).path()).entryList().join(' ')));
    QCOMPARE(user.files, QStringList{exe});
    QCOMPARE(user.said, QStringList{QStringLiteral("Written: ") + exe});
    QVERIFY(user.errors.isEmpty());
}

// A failure the engine explains in no words of its own (here a file size
// limit: the write fails with EFBIG) is told with the system's reason,
// never with the engine's result code.
void TestShellHandler::failureWithoutResultCodes()
{
    const QString archive = makeArchive(QStringLiteral("limited.zip"));
    QVERIFY(!archive.isEmpty());
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    QProcess run;
    run.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 64; exec \"$0\" to-exe \"$1\""),
                                     QStringLiteral(MANTOLE_BIN_DIR "/mantole-shell"), archive});
    QVERIFY(run.waitForFinished(-1));
    QCOMPARE(run.exitCode(), 1);
    const QString exe = QFileInfo(archive).path() + QStringLiteral("/limited.exe");
    QVERIFY(!QFileInfo::exists(exe));
    const QString told = QString::fromUtf8(contents(m_home->path() + QStringLiteral("/notified")));
    QVERIFY2(told.contains(QStringLiteral("Cannot make ") + exe + QStringLiteral("\nError writing to the output file\n")
                           + QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(told));
    QVERIFY2(!told.contains(QRegularExpression(QStringLiteral("-?\\d+\\)"))), qPrintable(told));
}

// The menus from the command line, as a package or a script puts them in
// place: the wizard's entries, handler registration and setting, without a
// display; --unregister takes them out and leaves no uca.xml behind.
void TestShellHandler::registrationFromTheCommandLine()
{
    const QString shell = m_program + QStringLiteral("mantole-shell");
    QVERIFY(QFile::copy(QStringLiteral(MANTOLE_BIN_DIR "/mantole-shell"), shell));
    QVERIFY(QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FileManagerEntries entries(qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
    const auto run = [&shell](const QString &option) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(shell, {option});
        process.waitForFinished(-1);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
    };
    const auto menusSetting = [this] {
        return PrivateProfile(m_program + QStringLiteral("MANTOLE.INI"))
            .readString(QStringLiteral("wzd"), QStringLiteral("zip2exe"), QStringLiteral("(none)"));
    };

    QCOMPARE(run(QStringLiteral("--register")), (std::pair{0, QString()}));
    QVERIFY(QFileInfo::exists(entries.applicationEntry()));
    QVERIFY(QFileInfo::exists(entries.nemoFolder() + QStringLiteral("mantole-zip-to-exe.nemo_action")));
    QVERIFY(contents(entries.thunarActions()).contains(shell.toUtf8()));
    QCOMPARE(ShellHandlerSettings::load(QStringLiteral("/nowhere/")).programFolder, m_program);
    QCOMPARE(menusSetting(), QStringLiteral("1"));

    QCOMPARE(run(QStringLiteral("--unregister")), (std::pair{0, QString()}));
    QVERIFY(!QFileInfo::exists(entries.applicationEntry()));
    QVERIFY(!QFileInfo::exists(entries.nemoFolder() + QStringLiteral("mantole-zip-to-exe.nemo_action")));
    QVERIFY(!QFileInfo::exists(entries.thunarActions()));
    QVERIFY(!RegistryStore().keyExists(QStringLiteral("CLSID\\{F169D961-B907-11D0-B8FA-A85800C10125}")));
    QCOMPARE(menusSetting(), QStringLiteral("0"));

    const auto [code, help] = run(QStringLiteral("--help"));
    QCOMPARE(code, 0);
    QVERIFY2(help.contains(QStringLiteral("--register")) && help.contains(QStringLiteral("to-exe")), qPrintable(help));
}

// Run by a script with no display and no notification service, the
// handler shows no box that nobody could close: it prints the file written,
// and answers no to the replace question.
void TestShellHandler::scriptWithoutADesktopIsNeverStopped()
{
    const QString archive = makeArchive(QStringLiteral("unattended.zip"));
    QVERIFY(!archive.isEmpty());
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    const QString exe = QFileInfo(archive).path() + QStringLiteral("/unattended.exe");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const auto run = [&] {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(MANTOLE_BIN_DIR "/mantole-shell"), {QStringLiteral("to-exe"), archive});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return std::pair{-1, QString()}; // a box is waiting
        }
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    };
    QCOMPARE(run(), (std::pair{0, QStringLiteral("Written: ") + exe + '\n'}));
    const QByteArray made = contents(exe);
    QCOMPARE(run(), (std::pair{1, QString()}));
    QCOMPARE(contents(exe), made);
}

// Two clicks on the menu at once: the run that finishes second finds the
// first one's executable and asks (here, without a desktop, no), rather
// than replace it. The second run is held at the archive's lock, the lock
// an add takes, while the first one's executable appears.
void TestShellHandler::executableMadeMeanwhileIsAskedAbout()
{
    const QString archive = makeArchive(QStringLiteral("twice.zip"));
    QVERIFY(!archive.isEmpty());
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    const QString folder = QFileInfo(archive).path();
    const QString exe = folder + QStringLiteral("/twice.exe");
    const int held = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MANTOLE_BIN_DIR "/mantole-shell"), {QStringLiteral("to-exe"), archive});
    // Its work folder is there: it waits for the lock.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList({QStringLiteral(".mantole-*")}, QDir::Dirs | QDir::Hidden).isEmpty(),
                             30000);
    QVERIFY(Fixtures::write(exe, "the first run's executable"));
    ::close(held);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(process.readAllStandardError().contains("(no)"), "not asked");
    QCOMPARE(contents(exe), QByteArray("the first run's executable"));
}

// The notification's "Show in folder", chosen: the file manager opens the
// executable's folder through xdg-open.
void TestShellHandler::showInFolderOpensTheFolder()
{
    const QString archive = makeArchive(QStringLiteral("shown.zip"));
    QVERIFY(!archive.isEmpty());
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    const QString tools = m_home->path() + QStringLiteral("/tools/");
    const QString opened = m_home->path() + QStringLiteral("/opened");
    // A notification service that knows actions, and the user choosing ours.
    QVERIFY(write(tools + QStringLiteral("notify-send"),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$HOME/notified\"\n"
                  "for a in \"$@\"; do case \"$a\" in --action=show=*) echo show;; esac; done\n"));
    QVERIFY(write(tools + QStringLiteral("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > \"$HOME/opened.part\"\n"
                                                      "mv \"$HOME/opened.part\" \"$HOME/opened\"\n"));
    QVERIFY(QFile::setPermissions(tools + QStringLiteral("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess run;
    run.start(QStringLiteral(MANTOLE_BIN_DIR "/mantole-shell"), {QStringLiteral("to-exe"), archive});
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(opened), 10000);
    QCOMPARE(QString::fromUtf8(contents(opened)), QFileInfo(archive).path());
    const QString told = QString::fromUtf8(contents(m_home->path() + QStringLiteral("/notified")));
    QVERIFY2(told.contains(QStringLiteral("--action=show=Show in folder\n--wait\n")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("Written: ") + QFileInfo(archive).path() + QStringLiteral("/shown.exe")),
             qPrintable(told));
}

void TestShellHandler::signedAsTheSettingsAsk_data()
{
    QTest::addColumn<bool>("rightPassword");
    QTest::newRow("signed") << true;
    QTest::newRow("wrong password: nothing written") << false;
}

// The wizard's settings file asks for a signature in its [sfx] section,
// as the wizard reads it at Finish: the menu's executable is signed, or
// not written at all when the signature cannot be made.
void TestShellHandler::signedAsTheSettingsAsk()
{
    QFETCH(bool, rightPassword);
    if (!TestCertificate::toolsInstalled())
        QSKIP("osslsigncode or openssl is not installed");
    QTemporaryDir keys;
    const TestCertificate certificate(keys.path());
    QVERIFY(certificate.isValid());
    const QString ini = m_program + QStringLiteral("MANTOLE.INI");
    PrivateProfile(ini).writeString(QStringLiteral("sfx"), QStringLiteral("sign"), certificate.pkcs12);
    PrivateProfile(ini).writeString(QStringLiteral("sfx"), QStringLiteral("signpasswordfile"),
                                    rightPassword ? certificate.passwordFile : certificate.wrongPasswordFile);
    const QString archive = makeArchive(QStringLiteral("signed.zip"));
    QVERIFY(!archive.isEmpty());
    storeShellValues(QStringLiteral("0"), QStringLiteral("1"), QString());
    ShellHandlerSettings settings = ShellHandlerSettings::load(QStringLiteral("/nowhere/"));
    settings.iniFileName = ini;
    RecordingUser user;
    ShellHandler handler(settings, user);
    const QString exe = handler.executableFor(archive);
    QCOMPARE(handler.zipToExe(archive), rightPassword);
    if (rightPassword) {
        QVERIFY2(user.errors.isEmpty(), qPrintable(user.errors.join('\n')));
        const QString verdict = certificate.verify(exe);
        QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
        return;
    }
    QCOMPARE(user.errors.size(), 1);
    // The tool's own words, in whatever language the engine speaks.
    QVERIFY2(user.errors.first().contains(QStringLiteral("Wrong password?")), qPrintable(user.errors.first()));
    QCOMPARE(QDir(QFileInfo(archive).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("signed.zip")});
}

QTEST_MAIN(TestShellHandler)
#include "tst_shellhandler.moc"
