// The file managers' menu entries: what is written where, that the
// freedesktop validator takes every entry, that the commands reach our
// programs whatever the program folder and the selected files are called
// (read by GLib's own key file and command-line parsers, as GLib, Nemo and
// Thunar read them), and that removal takes ours and nothing of the user's.

// GLib's headers first: Qt's keyword macros would change their fields.
#include <gio/gio.h>

#include "FileManagerEntries.h"
#include "MenuArguments.h"

#include <QDir>
#include <QDirIterator>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Reads the whole file; a file that cannot be opened gives the marker text instead of an empty
// array, so a missing file never matches expected contents that are empty.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Writes the bytes after creating any missing parent folders. It returns true only when every byte
// was written and, if executable is asked, the owner's execute bit was added to the permissions
// the file already had.
bool put(const QString &fileName, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The English texts given to every install below, in the order make-executable, back-to-archive,
// open; the tests read them back as zipToExe, exeToZip and open.
const ShellMenuTexts kEnglish{QStringLiteral("Make a self-extracting executable"),
                              QStringLiteral("Turn back into a ZIP archive"), QStringLiteral("Open in Mantole")};

// GLib's g_shell_parse_argv; empty when it refuses the line.
QStringList glibArguments(const QString &line)
{
    // argv starts null so that g_strfreev, which accepts NULL, frees nothing when parsing fails.
    // GLib also refuses an empty or blank line, so such a line gives an empty list as well.
    gchar **argv = nullptr;
    QStringList arguments;
    // The line goes to UTF-8 and each word comes back from UTF-8, so names with non-ASCII letters
    // such as "über ünï.zip" come back unchanged.
    if (g_shell_parse_argv(line.toUtf8().constData(), nullptr, &argv, nullptr))
        for (gchar **a = argv; *a; ++a)
            arguments << QString::fromUtf8(*a);
    g_strfreev(argv);
    return arguments;
}

// g_shell_quote wraps the text in single quotes and writes each single quote as '\''. Parsing the
// result with glibArguments gives back the text as one word, whatever it holds, line breaks
// included.
QString glibQuoted(const QString &text)
{
    gchar *quoted = g_shell_quote(text.toUtf8().constData());
    const QString result = QString::fromUtf8(quoted);
    g_free(quoted);
    return result;
}

// The file's URI as GIO makes it for a file manager.
QString glibUri(const QString &path)
{
    GFile *file = g_file_new_for_path(path.toUtf8().constData());
    gchar *uri = g_file_get_uri(file);
    const QString result = QString::fromUtf8(uri);
    g_free(uri);
    g_object_unref(file);
    return result;
}

// A string value as GLib's key file reads it; null when it refuses the
// file or the value.
QString keyFileString(const QString &fileName, const char *group, const char *key)
{
    // Each call loads the file afresh, and G_KEY_FILE_NONE drops translations and comments.
    // g_key_file_get_string also undoes the key file's escapes such as \s, \n and \\. A missing
    // file, group or key leaves the value null, which nemoArguments checks.
    GKeyFile *file = g_key_file_new();
    QString value;
    if (g_key_file_load_from_file(file, QFile::encodeName(fileName).constData(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar *text = g_key_file_get_string(file, group, key, nullptr)) {
            value = QString::fromUtf8(text);
            g_free(text);
        }
    }
    g_key_file_free(file);
    return value;
}

// A list value as GLib's key file reads it (Nemo's Dependencies).
QStringList keyFileList(const QString &fileName, const char *group, const char *key)
{
    // g_key_file_get_string_list splits at semicolons that are not escaped. A program folder such
    // as "/srv/a;b\;c ;/" therefore reads back as one item only when the writer escaped its
    // semicolons.
    GKeyFile *file = g_key_file_new();
    QStringList items;
    if (g_key_file_load_from_file(file, QFile::encodeName(fileName).constData(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar **list = g_key_file_get_string_list(file, group, key, nullptr, nullptr)) {
            for (gchar **item = list; *item; ++item)
                items << QString::fromUtf8(*item);
            g_strfreev(list);
        }
    }
    g_key_file_free(file);
    return items;
}

// A localized string as GLib's key file picks it for a language (the
// other languages' kept, as they are dropped for a locale not the process's).
QString keyFileLocaleString(const QString &fileName, const char *group, const char *key, const char *language)
{
    // G_KEY_FILE_KEEP_TRANSLATIONS keeps keys such as Name[fr] even when fr is not the process's
    // locale. When there is no entry for the language, g_key_file_get_locale_string falls back to
    // the untranslated key, which is how "en" gets the plain English Name.
    GKeyFile *file = g_key_file_new();
    QString value;
    if (g_key_file_load_from_file(file, QFile::encodeName(fileName).constData(), G_KEY_FILE_KEEP_TRANSLATIONS,
                                  nullptr)) {
        if (gchar *text = g_key_file_get_locale_string(file, group, key, language, nullptr)) {
            value = QString::fromUtf8(text);
            g_free(text);
        }
    }
    g_key_file_free(file);
    return value;
}

// The shipped languages' texts, as a package's install writes them.
QList<LocalizedMenuTexts> shippedTranslations()
{
    // Each pair is a language code and the base name of its .lgn file in MANTOLE_BIN_DIR; "fr",
    // for example, is read from french.lgn.
    QList<LocalizedMenuTexts> translations;
    for (const auto &[code, file] : {std::pair{"fr", "french"}, std::pair{"de", "deutsch"},
                                     std::pair{"it", "italiano"}, std::pair{"es", "espanol"}})
        translations.append({QLatin1String(code), ShellMenuTexts::fromLanguageFile(
                                                      QStringLiteral(MANTOLE_BIN_DIR "/%1.lgn").arg(QLatin1String(file)))});
    return translations;
}

// Every file below a folder, by its path there.
QStringList filesBelow(const QString &folder)
{
    // QDir::Files lists files only, so an empty folder left behind does not show here. Hidden
    // files are included. Paths are made relative to the folder and sorted so they compare with a
    // fixed list.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A desktop entry's Exec as GLib launches it for a file: field codes
// expanded in the line (the file shell-quoted, "%%" a percent sign), then
// the line split.
QStringList desktopArguments(const QString &exec, const QString &file)
{
    // For example, Exec "/x" "to-exe" %F with the file /a b.zip becomes the line "/x" "to-exe" '/a
    // b.zip', which then splits into three words.
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // A character that is not '%', or a '%' that ends the line, is copied as it stands.
        if (exec[i] != '%' || i + 1 == exec.size()) {
            line += exec[i];
            continue;
        }
        // The character after '%' is consumed here. %% gives one percent sign, and f, F, u and U
        // put in the quoted file. Any other code adds nothing, so it drops out of the line.
        const QChar code = exec[++i];
        if (code == '%')
            line += '%';
        else if (QStringLiteral("fFuU").contains(code))
            line += glibQuoted(file);
    }
    return glibArguments(line);
}

// A Nemo action's Exec for a file: its codes replaced in one pass, the
// file's path (%F) or URI (%U) put in as it is, inside the quotes Quote
// names, "%%" a percent sign, other codes left; then the line split.
QStringList nemoArguments(const QString &action, const QString &file)
{
    // Exec and Quote pass through GLib's key file, so key-file escapes are undone before the codes
    // are replaced.
    const QString exec = keyFileString(action, "Nemo Action", "Exec");
    const QString quote = keyFileString(action, "Nemo Action", "Quote");
    // Quote=double wraps each inserted path or URI in double quotes and Quote=single wraps it in
    // single quotes; any other value, or none, adds no quotes.
    const QString mark = quote == QLatin1String("double") ? QStringLiteral("\"")
        : quote == QLatin1String("single")               ? QStringLiteral("'")
                                                         : QString();
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar code = i + 1 < exec.size() && exec[i] == '%' ? exec[i + 1] : QChar();
        if (code == 'U' || code == 'F' || code == '%')
            ++i;
        line += code == 'U' ? mark + glibUri(file) + mark
            : code == 'F'   ? mark + file + mark
            : code == '%'   ? QStringLiteral("%")
                            : QString(exec[i]);
    }
    // A null Exec, meaning the file, group or key was missing, gives an empty list without parsing
    // anything.
    return exec.isNull() ? QStringList() : glibArguments(line);
}

// Thunar's command of the action with this unique id for a file: the file
// shell-quoted where %f or %F stand, then the line split.
QStringList thunarArguments(const QString &uca, const QString &id, const QString &file)
{
    // The stream reader keeps the last unique-id and command it has seen. At each </action> whose
    // unique-id matches, the command has its %F and then its %f replaced by the quoted file, and
    // is split. A missing file, no match or a read error, which ends the loop, gives an empty
    // list.
    QFile in(uca);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&in);
    QString uniqueId, command;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("unique-id"))
            uniqueId = xml.readElementText();
        else if (xml.isStartElement() && xml.name() == QLatin1String("command"))
            command = xml.readElementText();
        else if (xml.isEndElement() && xml.name() == QLatin1String("action") && uniqueId == id)
            return glibArguments(command.replace(QStringLiteral("%F"), glibQuoted(file))
                                     .replace(QStringLiteral("%f"), glibQuoted(file)));
    }
    return {};
}

} // namespace

// QTest runs each private slot as a test and calls init before each one. A slot with a matching
// _data function runs once for each row that function adds.
class TestFileManagerEntries : public QObject {
    Q_OBJECT

private slots:
    void init();
    void everyEntryIsWritten_data();
    void everyEntryIsWritten();
    void desktopFilesValidate_data();
    void desktopFilesValidate();
    void commandsReachOurPrograms_data();
    void commandsReachOurPrograms();
    void exactArgumentsForHostileNames_data();
    void exactArgumentsForHostileNames();
    void allUsersEntriesRunOurPrograms_data();
    void allUsersEntriesRunOurPrograms();
    void allUsersEntriesSpeakEveryLanguage_data();
    void allUsersEntriesSpeakEveryLanguage();
    void removalKeepsTheUsersFiles();
    void anotherLanguageReplacesTheEntries();
    void languageFileTexts();
    void foreignThunarFileIsLeftAlone_data();
    void foreignThunarFileIsLeftAlone();
    void emptyThunarFileTakesOurActions_data();
    void emptyThunarFileTakesOurActions();
    void removalLeavesNoEmptyTrace();
    void iconGoesIntoTheThemeAndLeaves();

private:
    // init replaces this for every test. Destroying the previous QTemporaryDir deletes its folder
    // and everything the last test wrote there.
    std::unique_ptr<QTemporaryDir> m_home;
    // The folders put into XDG_DATA_HOME and XDG_CONFIG_HOME; the removal tests list them to check
    // that nothing is left.
    QString m_data, m_config;
};

// A private home for every test: nothing of the real user's is read or written.
void TestFileManagerEntries::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_data = m_home->filePath(QStringLiteral("data"));
    m_config = m_home->filePath(QStringLiteral("config"));
    // These are set before any test calls forUser. The tests then expect the per-user files under
    // this home, for example under data/kio/servicemenus and config/Thunar.
    qputenv("HOME", m_home->path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_data.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_config.toLocal8Bit());
    // Cache and state are moved too, so anything written there also stays inside the temporary
    // home.
    qputenv("XDG_CACHE_HOME", m_home->filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", m_home->filePath(QStringLiteral("state")).toLocal8Bit());
}

// Each row names a file relative to the temporary home, says whether it must be executable, and
// lists lines it must hold exactly as whole lines; other lines may be there too.
void TestFileManagerEntries::everyEntryIsWritten_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QStringList>("lines");
    // The folder /opt/mantole/ ends in a slash, so the commands are that folder plus the program
    // name. Service menus double-quote each word and end with %F, while the scripts single-quote
    // each word and pass "$@".
    QTest::newRow("Dolphin, archives") << QStringLiteral("data/kio/servicemenus/mantole-zip.desktop") << true
                                       << QStringList{QStringLiteral("MimeType=application/zip;application/x-zip-compressed;"),
                                                      QStringLiteral("Name=Make a self-extracting executable"),
                                                      QStringLiteral("Exec=\"/opt/mantole/mantole-shell\" \"to-exe\" %F"),
                                                      QStringLiteral("Name=Open in Mantole"),
                                                      QStringLiteral("Exec=\"/opt/mantole/mantole\" %F")};
    QTest::newRow("Dolphin, executables") << QStringLiteral("data/kio/servicemenus/mantole-exe.desktop") << true
                                          << QStringList{QStringLiteral("Name=Turn back into a ZIP archive"),
                                                         QStringLiteral("Exec=\"/opt/mantole/mantole-shell\" \"to-zip\" %F")};
    QTest::newRow("GNOME Files, to executable")
        << QStringLiteral("data/nautilus/scripts/Make a self-extracting executable") << true
        << QStringList{QStringLiteral("#!/bin/sh"), QStringLiteral("exec '/opt/mantole/mantole-shell' 'to-exe' \"$@\"")};
    QTest::newRow("GNOME Files, to archive")
        << QStringLiteral("data/nautilus/scripts/Turn back into a ZIP archive") << true
        << QStringList{QStringLiteral("exec '/opt/mantole/mantole-shell' 'to-zip' \"$@\"")};
    QTest::newRow("GNOME Files, open") << QStringLiteral("data/nautilus/scripts/Open in Mantole") << true
                                       << QStringList{QStringLiteral("exec '/opt/mantole/mantole' \"$@\"")};
    QTest::newRow("Nemo, to executable") << QStringLiteral("data/nemo/actions/mantole-zip-to-exe.nemo_action") << false
                                         << QStringList{QStringLiteral("[Nemo Action]"),
                                                        QStringLiteral("Name=Make a self-extracting executable"),
                                                        QStringLiteral("Exec='/opt/mantole/mantole-shell' 'to-exe' %U"),
                                                        QStringLiteral("Quote=double"),
                                                        QStringLiteral("Extensions=zip;")};
    QTest::newRow("Nemo, open") << QStringLiteral("data/nemo/actions/mantole-open.nemo_action") << false
                                << QStringList{QStringLiteral("Extensions=zip;exe;")};
    // The expected uca.xml lines start with a tab, because the comparison is of whole lines split
    // at newlines.
    QTest::newRow("Thunar") << QStringLiteral("config/Thunar/uca.xml") << false
                            << QStringList{QStringLiteral("\t<unique-id>mantole-exe-to-zip</unique-id>"),
                                           QStringLiteral("\t<command>'/opt/mantole/mantole-shell' 'to-zip' %F</command>"),
                                           QStringLiteral("\t<patterns>*.exe;*.EXE</patterns>"),
                                           QStringLiteral("\t<name>Open in Mantole</name>")};
    // The application entry uses %f, one file, where the service menus use %F.
    QTest::newRow("application entry")
        << QStringLiteral("data/applications/mantole.desktop") << false
        << QStringList{QStringLiteral("Exec=\"/opt/mantole/mantole\" %f"),
                       QStringLiteral("MimeType=application/zip;application/x-zip-compressed;application/"
                                      "x-ms-dos-executable;application/x-msdownload;application/"
                                      "vnd.microsoft.portable-executable;")};
}

void TestFileManagerEntries::everyEntryIsWritten()
{
    QFETCH(QString, file);
    QFETCH(bool, executable);
    QFETCH(QStringList, lines);
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY2(entries.install(QStringLiteral("/opt/mantole/"), kEnglish), qPrintable(entries.error()));
    const QString path = m_home->filePath(file);
    // Splitting at '\n' alone means a stray '\r' or a leading space would make the line fail. A
    // missing file reads as the marker text and fails every line.
    const QStringList written = QString::fromUtf8(contents(path)).split('\n');
    for (const QString &line : lines)
        QVERIFY2(written.contains(line), qPrintable(line + QStringLiteral(" not in ") + path));
    // Checked both ways: the service menus and scripts must carry the execute bit, and the
    // application entry, Nemo actions and uca.xml must not.
    QCOMPARE(QFileInfo(path).isExecutable(), executable);
}

// The rows are program folders whose names need quoting or escaping in an Exec line: a space, then
// a single quote, a double quote, a percent sign, a dollar sign and a backslash.
void TestFileManagerEntries::desktopFilesValidate_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("/opt/mantole/");
    QTest::newRow("spaces") << QStringLiteral("/home/Ann Lee/My Programs/mantole/");
    QTest::newRow("quote, dollar, percent, backslash") << QStringLiteral("/tmp/it's \"50%\" $HOME\\x/");
}

void TestFileManagerEntries::desktopFilesValidate()
{
    QFETCH(QString, folder);
    // The test is skipped rather than failed on a system without the validator.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is missing (Debian package desktop-file-utils)");
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(folder, kEnglish));
    // The all-users install goes to system/share inside the temporary home, so nothing outside it
    // is written.
    FileManagerEntries allUsers(m_home->filePath(QStringLiteral("system/share")), QString());
    QVERIFY(allUsers.installForAllUsers(folder, kEnglish, shippedTranslations()));
    // Five files are checked: the per-user application entry and both service menus from each
    // install.
    for (const QString &file : {entries.applicationEntry(), entries.serviceMenuFolder() + "mantole-zip.desktop",
                                entries.serviceMenuFolder() + "mantole-exe.desktop",
                                allUsers.serviceMenuFolder() + "mantole-zip.desktop",
                                allUsers.serviceMenuFolder() + "mantole-exe.desktop"}) {
        QProcess check;
        check.start(validator, {file});
        // waitForFinished(-1) waits with no timeout. A nonzero exit code fails the test and prints
        // the validator's output after the file's name.
        QVERIFY(check.waitForFinished(-1));
        QVERIFY2(check.exitCode() == 0, qPrintable(file + '\n' + check.readAllStandardOutput()));
    }
}

void TestFileManagerEntries::commandsReachOurPrograms_data()
{
    // The same three folders are used, so the commands are run from folders whose names need
    // quoting.
    desktopFilesValidate_data();
}

// The GNOME Files script and the Thunar and Nemo command lines, run as a
// shell would, call our handler with the selected files, even from a
// folder whose name needs quoting.
void TestFileManagerEntries::commandsReachOurPrograms()
{
    QFETCH(QString, folder);
    // The row's folder begins with a slash and is appended whole, giving for example
    // <home>/programs/opt/mantole/, so the program sits in a folder with the row's awkward name.
    const QString program = m_home->filePath(QStringLiteral("programs")) + folder;
    const QString record = m_home->filePath(QStringLiteral("called"));
    // A shell script put where the handler is expected writes its own path and then each argument,
    // one per line, into the record file. The test therefore sees exactly the words the command
    // passed.
    const QByteArray recorder = "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '"
        + record.toUtf8() + "'\n";
    // Only mantole-shell is written, because both commands run here call only that program.
    QVERIFY(put(program + QStringLiteral("mantole-shell"), recorder, true));
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(program, kEnglish));
    const QString selected = m_home->filePath(QStringLiteral("my files/a b.zip"));
    // The expected record is the handler's path, then to-exe, then the selected file, each ending
    // in a newline. The selected file has spaces in both its folder and its name, and it does not
    // need to exist.
    const QString expected = program + QStringLiteral("mantole-shell\nto-exe\n") + selected + '\n';

    QProcess script;
    // The installed script is run directly, which works only if it has its execute bit and its
    // #!/bin/sh line.
    script.start(entries.scriptFolder() + QStringLiteral("Make a self-extracting executable"), {selected});
    QVERIFY(script.waitForFinished(-1));
    QCOMPARE(QString::fromUtf8(contents(record)), expected);

    // The record is deleted first, so a command that writes nothing cannot pass on the script's
    // earlier output.
    QFile::remove(record);
    QStringList nemo = nemoArguments(entries.nemoFolder() + "mantole-zip-to-exe.nemo_action", selected);
    QVERIFY(!nemo.isEmpty());
    QProcess run;
    // The first word is the program and the rest are its arguments, started without a shell
    // because the parsed line already holds the words.
    run.start(nemo.takeFirst(), nemo);
    QVERIFY(run.waitForFinished(-1));
    QCOMPARE(QString::fromUtf8(contents(record)),
             program + QStringLiteral("mantole-shell\nto-exe\n") + glibUri(selected) + '\n');
}

void TestFileManagerEntries::exactArgumentsForHostileNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The 4 folders and 12 names give 48 rows. Each name holds something that the shell, the key
    // file format, field codes or XML treat specially; "100% %F %U.zip", for example, checks that
    // codes inside a file name are not expanded a second time.
    const QStringList folders{QStringLiteral("/opt/mantole/"), QStringLiteral("/home/o'brien/My \"Apps\"/"),
                              QStringLiteral("/tmp/50% $HOME `id` \\x\\ \\n\nnext/"),
                              QStringLiteral("/srv/a;b\\;c ;/")};
    const QStringList names{QStringLiteral("with space.zip"),  QStringLiteral("it's.zip"),
                            QStringLiteral("say \"hi\".zip"),   QStringLiteral("back\\slash\\\\.zip"),
                            QStringLiteral("$HOME ${x}.zip"),   QStringLiteral("`id` $(id).zip"),
                            QStringLiteral("line\nbreak.zip"),  QStringLiteral("tab\there.zip"),
                            QStringLiteral("100% %F %U.zip"),   QStringLiteral("#hash ;&|<>*?.zip"),
                            QStringLiteral("-dash.zip"),        QStringLiteral("über ünï.zip")};
    // addRow formats the row name printf-style, joining the folder and the name with " | ".
    for (const QString &folder : folders)
        for (const QString &name : names)
            QTest::addRow("%s | %s", qPrintable(folder), qPrintable(name)) << folder << name;
}

// Every command line, read as its file manager reads it (GLib's key file,
// its command-line parser and its shell quoting; GIO's URI for Nemo's %U),
// gives our program its words and the selected file, exactly; the GNOME
// Files script runs for real.
void TestFileManagerEntries::exactArgumentsForHostileNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const QString program = m_home->filePath(QStringLiteral("programs")) + folder;
    const QString shell = program + QStringLiteral("mantole-shell");
    const QString wizard = program + QStringLiteral("mantole");
    const QString record = m_home->filePath(QStringLiteral("called"));
    // Unlike the recorder above, this one ends each word with a NUL byte, so names holding line
    // breaks or tabs still come back as separate, exact words.
    const QByteArray recorder = "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\0' \"$a\"; done > '"
        + record.toUtf8() + "'\n";
    QVERIFY(put(shell, recorder, true));
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(program, kEnglish));
    const QString file = m_home->filePath(QStringLiteral("my files/")) + name;
    // The words every to-exe command must give: the handler's full path, the verb, and the file
    // with nothing added or lost.
    const QStringList toExe{shell, QStringLiteral("to-exe"), file};

    // Each Exec is read through GLib's key file, expanded and split as desktopArguments does. The
    // result must equal the program path, the verb and the file word for word.
    QCOMPARE(desktopArguments(keyFileString(entries.serviceMenuFolder() + "mantole-zip.desktop",
                                            "Desktop Action ziptoexe", "Exec"), file),
             toExe);
    QCOMPARE(desktopArguments(keyFileString(entries.serviceMenuFolder() + "mantole-exe.desktop",
                                            "Desktop Action exetozip", "Exec"), file),
             (QStringList{shell, QStringLiteral("to-zip"), file}));
    QCOMPARE(desktopArguments(keyFileString(entries.applicationEntry(), "Desktop Entry", "Exec"), file),
             (QStringList{wizard, file}));
    // Hidden once the program is gone: TryExec and Nemo's Dependencies
    // name it, read back exactly.
    for (const QString &menu : {entries.serviceMenuFolder() + "mantole-zip.desktop",
                                entries.serviceMenuFolder() + "mantole-exe.desktop", entries.applicationEntry()})
        QCOMPARE(keyFileString(menu, "Desktop Entry", "TryExec"), wizard);
    // Dependencies is read as a key file list, so a folder holding a semicolon must still give
    // exactly one item.
    QCOMPARE(keyFileList(entries.nemoFolder() + "mantole-zip-to-exe.nemo_action", "Nemo Action", "Dependencies"),
             QStringList{shell});
    QCOMPARE(keyFileList(entries.nemoFolder() + "mantole-open.nemo_action", "Nemo Action", "Dependencies"),
             QStringList{wizard});
    // For uca.xml the file is put in shell-quoted, and the command must still split into the same
    // words as the desktop entries give.
    QCOMPARE(thunarArguments(entries.thunarActions(), QStringLiteral("mantole-zip-to-exe"), file), toExe);
    QCOMPARE(thunarArguments(entries.thunarActions(), QStringLiteral("mantole-open"), file), (QStringList{wizard, file}));

    // Nemo passes the URI, which our programs take back as the path.
    QStringList nemo = nemoArguments(entries.nemoFolder() + "mantole-zip-to-exe.nemo_action", file);
    QCOMPARE(nemo, (QStringList{shell, QStringLiteral("to-exe"), glibUri(file)}));
    // localFiles must turn the URI back into the path. mid(2) drops the program and the verb, and
    // mid(1) drops only the program.
    QCOMPARE(MenuArguments::localFiles(nemo.mid(2)), QStringList{file});
    nemo = nemoArguments(entries.nemoFolder() + "mantole-open.nemo_action", file);
    QCOMPARE(nemo, (QStringList{wizard, glibUri(file)}));
    QCOMPARE(MenuArguments::localFiles(nemo.mid(1)), QStringList{file});

    QProcess script;
    script.start(entries.scriptFolder() + QStringLiteral("Make a self-extracting executable"), {file});
    QVERIFY(script.waitForFinished(-1));
    // The record is split at NUL and the empty piece after the last NUL is skipped. Every word,
    // line breaks included, must match exactly.
    QCOMPARE(QString::fromUtf8(contents(record)).split(QChar(0), Qt::SkipEmptyParts), toExe);
}

void TestFileManagerEntries::allUsersEntriesRunOurPrograms_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("package") << QStringLiteral("/usr/libexec/mantole/");
    // This folder has no trailing slash. The expected paths below add one, so the entries must
    // join the folder and the program name with exactly one slash.
    QTest::newRow("no slash, spaces") << QStringLiteral("/opt/My Programs/mantole");
    QTest::newRow("quotes, percent, backslash, semicolon, line break")
        << QStringLiteral("/home/o'brien/\"50%\" $HOME `id` \\x;y\\;\nnext/");
}

// The all-users entries: the service menus and Nemo actions only, under
// the per-user names (which then take their place), readable by all and
// run by none; their commands and TryExec or Dependencies name our
// programs exactly, as GLib reads them.
void TestFileManagerEntries::allUsersEntriesRunOurPrograms()
{
    QFETCH(QString, folder);
    const QString share = m_home->filePath(QStringLiteral("system/share"));
    FileManagerEntries entries(share, QString());
    QVERIFY2(entries.installForAllUsers(folder, kEnglish, shippedTranslations()), qPrintable(entries.error()));
    // These five files exactly, in the order filesBelow sorts them: no scripts, no application
    // entry and no uca.xml.
    const QStringList expected{"kio/servicemenus/mantole-exe.desktop", "kio/servicemenus/mantole-zip.desktop",
                               "nemo/actions/mantole-exe-to-zip.nemo_action", "nemo/actions/mantole-open.nemo_action",
                               "nemo/actions/mantole-zip-to-exe.nemo_action"};
    QCOMPARE(filesBelow(share), expected);
    // The all-users install must write nothing into the user's own data folder.
    QCOMPARE(filesBelow(m_home->filePath(QStringLiteral("data"))), QStringList());
    for (const QString &file : expected)
        QCOMPARE(QFile::permissions(share + '/' + file).toInt() & 0x7077, 0x6044); // 0644

    // A trailing slash is added only when the row's folder lacks one, so both forms lead to the
    // same expected paths.
    const QString program = folder.endsWith('/') ? folder : folder + '/';
    const QString shell = program + QStringLiteral("mantole-shell");
    const QString wizard = program + QStringLiteral("mantole");
    const QString file = QStringLiteral("/home/ann/a b.zip");
    for (const char *menu : {"mantole-zip.desktop", "mantole-exe.desktop"})
        QCOMPARE(keyFileString(entries.serviceMenuFolder() + menu, "Desktop Entry", "TryExec"), wizard);
    QCOMPARE(desktopArguments(keyFileString(entries.serviceMenuFolder() + "mantole-zip.desktop",
                                            "Desktop Action ziptoexe", "Exec"), file),
             (QStringList{shell, QStringLiteral("to-exe"), file}));
    // In the all-users service menu for executables, the open action runs the main program with
    // the file.
    QCOMPARE(desktopArguments(keyFileString(entries.serviceMenuFolder() + "mantole-exe.desktop",
                                            "Desktop Action open", "Exec"), file),
             (QStringList{wizard, file}));
    const QString nemo = entries.nemoFolder();
    QCOMPARE(keyFileList(nemo + "mantole-exe-to-zip.nemo_action", "Nemo Action", "Dependencies"), QStringList{shell});
    QCOMPARE(keyFileList(nemo + "mantole-open.nemo_action", "Nemo Action", "Dependencies"), QStringList{wizard});
    QCOMPARE(nemoArguments(nemo + "mantole-exe-to-zip.nemo_action", file),
             (QStringList{shell, QStringLiteral("to-zip"), glibUri(file)}));
}

void TestFileManagerEntries::allUsersEntriesSpeakEveryLanguage_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("languageFile");
    QTest::newRow("English") << QByteArray("en") << QString();
    QTest::newRow("French") << QByteArray("fr") << QStringLiteral(MANTOLE_BIN_DIR "/french.lgn");
    QTest::newRow("German") << QByteArray("de") << QStringLiteral(MANTOLE_BIN_DIR "/deutsch.lgn");
    QTest::newRow("Italian") << QByteArray("it") << QStringLiteral(MANTOLE_BIN_DIR "/italiano.lgn");
    QTest::newRow("Spanish") << QByteArray("es") << QStringLiteral(MANTOLE_BIN_DIR "/espanol.lgn");
}

// Each user's desktop picks the names in the user's language, those of
// the language file; English where it has none of ours.
void TestFileManagerEntries::allUsersEntriesSpeakEveryLanguage()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, languageFile);
    const ShellMenuTexts texts = ShellMenuTexts::fromLanguageFile(languageFile);
    // A real language file must change at least the open text, so a translation that silently fell
    // back to English cannot pass. The English row has no file, and fromLanguageFile must then
    // give the English texts.
    QVERIFY(languageFile.isEmpty() || texts.open != kEnglish.open);
    FileManagerEntries entries(m_home->filePath(QStringLiteral("system/share")), QString());
    QVERIFY(entries.installForAllUsers(QStringLiteral("/usr/libexec/mantole/"), kEnglish, shippedTranslations()));
    const char *code = language.constData();
    const QString zipMenu = entries.serviceMenuFolder() + "mantole-zip.desktop";
    // With the language's code, GLib must pick that language's Name. For "en" there is no
    // translation, so GLib must fall back to the plain English Name.
    QCOMPARE(keyFileLocaleString(zipMenu, "Desktop Action ziptoexe", "Name", code), texts.zipToExe);
    QCOMPARE(keyFileLocaleString(zipMenu, "Desktop Action open", "Name", code), texts.open);
    QCOMPARE(keyFileLocaleString(entries.serviceMenuFolder() + "mantole-exe.desktop", "Desktop Action exetozip", "Name",
                                 code),
             texts.exeToZip);
    // Each Nemo action's Name and Comment must both carry the same translated text.
    for (const auto &[action, text] : {std::pair{"mantole-zip-to-exe", texts.zipToExe},
                                       std::pair{"mantole-exe-to-zip", texts.exeToZip},
                                       std::pair{"mantole-open", texts.open}}) {
        const QString file = entries.nemoFolder() + action + ".nemo_action";
        QCOMPARE(keyFileLocaleString(file, "Nemo Action", "Name", code), text);
        QCOMPARE(keyFileLocaleString(file, "Nemo Action", "Comment", code), text);
    }
}

void TestFileManagerEntries::removalKeepsTheUsersFiles()
{
    // A user's uca.xml with one action of its own. After install and then uninstall it must be the
    // same byte for byte.
    const QByteArray userActions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<icon>utilities-terminal</icon>\n"
        "\t<name>Open Terminal Here</name>\n\t<unique-id>1234-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "\t<description>Example for a custom action</description>\n\t<patterns>*</patterns>\n"
        "\t<startup-notify/>\n\t<directories/>\n</action>\n</actions>\n";
    const QString uca = m_home->filePath(QStringLiteral("config/Thunar/uca.xml"));
    // Two of the user's files start with mantole-, so removal must go by our exact file names,
    // never by prefix.
    const QStringList usersFiles{m_home->filePath(QStringLiteral("data/nautilus/scripts/Resize pictures")),
                                 m_home->filePath(QStringLiteral("data/kio/servicemenus/mantole-tools.desktop")),
                                 m_home->filePath(QStringLiteral("data/nemo/actions/mantole-mine.nemo_action")),
                                 m_home->filePath(QStringLiteral("data/applications/other.desktop"))};
    QVERIFY(put(uca, userActions));
    for (const QString &file : usersFiles)
        QVERIFY(put(file, "#!/bin/sh\necho mine\n", true));

    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(QStringLiteral("/opt/mantole/"), kEnglish));
    // After install both the user's action and ours live in the one file, and the document still
    // ends with the root's end tag.
    const QByteArray both = contents(uca);
    QVERIFY(both.contains("<unique-id>1234-1</unique-id>"));
    QVERIFY(both.contains("<unique-id>mantole-zip-to-exe</unique-id>"));
    QVERIFY(both.trimmed().endsWith("</actions>"));

    entries.uninstall();
    // Compared as raw bytes, so whitespace, tabs and the XML declaration must all be restored
    // exactly.
    QCOMPARE(contents(uca), userActions);
    for (const QString &file : usersFiles)
        QCOMPARE(contents(file), QByteArray("#!/bin/sh\necho mine\n"));
    for (const QString &gone : {entries.applicationEntry(), entries.serviceMenuFolder() + "mantole-zip.desktop",
                                entries.serviceMenuFolder() + "mantole-exe.desktop",
                                entries.scriptFolder() + "Open in Mantole",
                                entries.nemoFolder() + "mantole-open.nemo_action"})
        QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
}

void TestFileManagerEntries::anotherLanguageReplacesTheEntries()
{
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(QStringLiteral("/opt/mantole/"), kEnglish));
    const ShellMenuTexts french{QStringLiteral("Créer un exécutable auto-extractible"),
                                QStringLiteral("Retransformer en archive ZIP"), QStringLiteral("Ouvrir dans Mantole")};
    // The second install uses another folder and other texts. It must take away what the first
    // wrote, not add beside it.
    QVERIFY(entries.install(QStringLiteral("/usr/lib/mantole/"), french));
    // The scripts are named by their menu text, so the English name must be gone and the French
    // name present.
    QVERIFY(!QFileInfo::exists(entries.scriptFolder() + "Open in Mantole"));
    QVERIFY(QFileInfo::exists(entries.scriptFolder() + QStringLiteral("Retransformer en archive ZIP")));
    const QString uca = QString::fromUtf8(contents(entries.thunarActions()));
    QVERIFY(!uca.contains(QStringLiteral("Open in Mantole")));
    // No uca.xml command may still point to the first folder.
    QVERIFY(!uca.contains(QStringLiteral("/opt/mantole/")));
    QVERIFY(uca.contains(QStringLiteral("<name>Créer un exécutable auto-extractible</name>")));
}

void TestFileManagerEntries::languageFileTexts()
{
    const QString lgn = m_home->filePath(QStringLiteral("x.lgn"));
    // A language file in which ZipToExe is set, ExeToZip is empty and the open text has no key at
    // all.
    QVERIFY(put(lgn, "[reg]\nkey=SOLVREIK\\Lang\nZipToExe=Crea un eseguibile\nExeToZip=\n"));
    const ShellMenuTexts texts = ShellMenuTexts::fromLanguageFile(lgn);
    QCOMPARE(texts.zipToExe, QStringLiteral("Crea un eseguibile"));
    QCOMPARE(texts.exeToZip, QStringLiteral("Turn back into a ZIP archive")); // empty: the English text
    // With no key in the file, the open text falls back to English.
    QCOMPARE(texts.open, QStringLiteral("Open in Mantole"));
}

void TestFileManagerEntries::foreignThunarFileIsLeftAlone_data()
{
    // Three files that cannot be read as Thunar's actions: not XML at all, elements left open at
    // the end, and a root other than actions.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not XML") << QByteArray("not xml at all\n");
    QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?>\n<actions>\n<action>\n");
    QTest::newRow("another root") << QByteArray("<menu/>\n");
}

// A file we cannot read as Thunar's actions is named and left as it is;
// the other entries are written all the same.
void TestFileManagerEntries::foreignThunarFileIsLeftAlone()
{
    QFETCH(QByteArray, bytes);
    const QString uca = m_home->filePath(QStringLiteral("config/Thunar/uca.xml"));
    // install must still succeed, report the file through unreadableThunarFile, leave its bytes as
    // they were, and write the other entries.
    QVERIFY(put(uca, bytes));
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(QStringLiteral("/opt/mantole/"), kEnglish));
    QCOMPARE(entries.unreadableThunarFile(), uca);
    QCOMPARE(contents(uca), bytes);
    QVERIFY(QFileInfo::exists(entries.applicationEntry()));
    entries.uninstall();
    // uninstall must not touch the file either.
    QCOMPARE(contents(uca), bytes);
}

void TestFileManagerEntries::emptyThunarFileTakesOurActions_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Three well-formed roots with no actions. The last has a comment after the root holding the
    // end tag's text, so our actions must go inside the real root, not before the last
    // "</actions>" text in the file.
    QTest::newRow("empty element") << QByteArray("<actions/>");
    QTest::newRow("declaration, blank, attribute") << QByteArray("<?xml version=\"1.0\"?>\n<actions version=\"1\" />\n");
    QTest::newRow("start and end tags") << QByteArray("<actions></actions>\n<!-- </actions> -->\n");
}

// Any well-formed uca.xml takes our actions, inside its root, and keeps
// them no longer than we are installed.
void TestFileManagerEntries::emptyThunarFileTakesOurActions()
{
    QFETCH(QByteArray, bytes);
    const QString uca = m_home->filePath(QStringLiteral("config/Thunar/uca.xml"));
    QVERIFY(put(uca, bytes));
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY(entries.install(QStringLiteral("/opt/mantole/"), kEnglish));
    QCOMPARE(entries.unreadableThunarFile(), QString());
    const QStringList toExe{QStringLiteral("/opt/mantole/mantole-shell"), QStringLiteral("to-exe"), QStringLiteral("/a.zip")};
    // The command written into the file must give the exact words when read back as Thunar reads
    // it.
    QCOMPARE(thunarArguments(uca, QStringLiteral("mantole-zip-to-exe"), QStringLiteral("/a.zip")), toExe);
    QXmlStreamReader xml(contents(uca));
    QStringList ids;
    // The unique-ids are collected in document order. The file must still parse without error and
    // hold our three actions in this order.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("unique-id"))
            ids << xml.readElementText();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(ids, (QStringList{"mantole-zip-to-exe", "mantole-exe-to-zip", "mantole-open"}));

    entries.uninstall();
    // After removal nothing of ours may remain in the file.
    QVERIFY(!contents(uca).contains("mantole-"));
    // Whatever removal left in place, a fresh install over it must succeed.
    QVERIFY(FileManagerEntries::forUser().install(QStringLiteral("/opt/mantole/"), kEnglish));
}

// Removal on a home that had none of it leaves nothing: no uca.xml of
// ours, no empty folders; a folder holding the user's files stays.
void TestFileManagerEntries::removalLeavesNoEmptyTrace()
{
    const QString usersIcon = m_data + QStringLiteral("/icons/hicolor/48x48/apps/gimp.png");
    FileManagerEntries entries = FileManagerEntries::forUser();
    // MANTOLE_BIN_DIR holds the icons that install copies, so the icon copy is made here and
    // removal must take it away too.
    QVERIFY2(entries.install(QStringLiteral(MANTOLE_BIN_DIR "/"), kEnglish), qPrintable(entries.error()));
    // After install both the Thunar file and the copied icon must exist.
    QVERIFY(QFileInfo::exists(entries.thunarActions()));
    QVERIFY(QFileInfo::exists(entries.iconTheme() + QStringLiteral("48x48/apps/mantole.png")));
    entries.uninstall();
    // Hidden entries are listed too, so a leftover dot file or folder also fails the comparison.
    const auto everything = [](const QString &folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    // Both XDG folders must be empty again: every file and every folder that install created is
    // gone.
    QCOMPARE(everything(m_data), QStringList());
    QCOMPARE(everything(m_config), QStringList());

    QVERIFY(entries.install(QStringLiteral(MANTOLE_BIN_DIR "/"), kEnglish));
    // The user's icon is put into a folder our install created, after that install.
    QVERIFY(put(usersIcon, "the user's"));
    entries.uninstall();
    // Only the folders on the way to the user's icon stay: a folder that held only our files is
    // removed, and one holding the user's file is kept.
    QCOMPARE(everything(m_data), QStringList{QStringLiteral("icons")});
    QCOMPARE(everything(QFileInfo(usersIcon).path()), QStringList{QStringLiteral("gimp.png")});
}

// The program folder's icons land in the user's hicolor theme, every size
// where the theme looks for it; removal takes ours only, also where a
// user's own mantole.png sits in a size we do not ship.
void TestFileManagerEntries::iconGoesIntoTheThemeAndLeaves()
{
    const QString program = QStringLiteral(MANTOLE_BIN_DIR "/");
    const QString theme = m_data + QStringLiteral("/icons/hicolor/");
    // A user's icon in a folder we also use, and a user's mantole.png at 22x22; both must survive
    // removal byte for byte.
    const QStringList usersFiles{theme + QStringLiteral("48x48/apps/gimp.png"), theme + QStringLiteral("22x22/apps/mantole.png")};
    for (const QString &file : usersFiles)
        QVERIFY(put(file, "the user's"));
    FileManagerEntries entries = FileManagerEntries::forUser();
    QVERIFY2(entries.install(program, kEnglish), qPrintable(entries.error()));
    // iconTheme must be the hicolor folder under XDG_DATA_HOME, ending with a slash.
    QCOMPARE(entries.iconTheme(), theme);
    // Sizes 16, 48 and 256 are checked. Each must be copied byte for byte from the program
    // folder's own icons/hicolor tree.
    for (const quint32 size : {16u, 48u, 256u}) {
        const QString path = QStringLiteral("%1x%1/apps/mantole.png").arg(size);
        const QByteArray icon = contents(theme + path);
        QCOMPARE(icon, contents(program + QStringLiteral("icons/hicolor/") + path));
        // The file must start with the eight-byte PNG signature.
        QVERIFY(icon.startsWith("\x89PNG\r\n\x1a\n"));
        // After the 8-byte signature come the IHDR chunk's 4-byte length and 4-byte type. The
        // width therefore sits at offset 16 and the height at offset 20, both big-endian, and each
        // must equal the folder's size.
        QCOMPARE(qFromBigEndian<quint32>(icon.constData() + 16), size); // IHDR width and height
        QCOMPARE(qFromBigEndian<quint32>(icon.constData() + 20), size);
    }
    entries.uninstall();
    QVERIFY(!QFileInfo::exists(theme + QStringLiteral("48x48/apps/mantole.png")));
    QVERIFY(!QFileInfo::exists(theme + QStringLiteral("256x256/apps/mantole.png")));
    for (const QString &file : usersFiles)
        QCOMPARE(contents(file), QByteArray("the user's"));
}

// Runs the tests with a core application and no GUI. Because the class is declared in this .cpp,
// its moc output is included at the end for Q_OBJECT.
QTEST_GUILESS_MAIN(TestFileManagerEntries)
#include "tst_filemanagerentries.moc"
