#include "FileManagerEntries.h"

#include "FilePaths.h"
#include "ShellTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

const QString kMark = QStringLiteral("X-Mantole-Entry");
const QString kThunarIdPrefix = QStringLiteral("mantole-");

// One argument of a desktop entry's Exec line: always quoted (a program
// folder may hold spaces), with the quoting rules' escapes, and "%"
// doubled so that it is not taken for a field code. The line then goes
// through desktopString like any string value.
QString execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted.replace('%', QStringLiteral("%%"));
    return '"' + quoted + '"';
}

// A text as a key file's string value (desktop entries, Nemo actions): a
// backslash or a line break must not end or change the value.
QString desktopString(const QString &text)
{
    QString value = text;
    value.replace('\\', QStringLiteral("\\\\"));
    value.replace('\n', QStringLiteral("\\n"));
    return value;
}

// For the shell, Nemo and Thunar, which split their command lines as a
// POSIX shell would (GLib's g_shell_parse_argv for the last two).
QString shellArgument(const QString &argument)
{
    return '\'' + QString(argument).replace('\'', QStringLiteral("'\\''")) + '\'';
}

QString xmlText(const QString &text)
{
    return text.toHtmlEscaped();
}

// A menu text as a file name (GNOME Files shows a script by its name).
QString scriptName(const QString &text)
{
    QString name = text.trimmed();
    name.replace('/', '-');
    return name.isEmpty() || name.startsWith('.') ? QStringLiteral("Mantole ") + name : name;
}

QString joined(const QStringList &items)
{
    return items.join(';') + ';';
}

// Our three commands.
struct Command {
    const char *id;     // for file names and action ids
    QString text;       // the menu text
    QString program;    // the program it runs
    QStringList args;   // before the selected files
    QStringList mimeTypes;
    QStringList extensions;
    QList<std::pair<QString, QString>> localizedTexts; // language code, menu text
};

QList<Command> commands(const QString &folder, const ShellMenuTexts &texts,
                        const QList<LocalizedMenuTexts> &translations = {})
{
    const QString handler = folder + QStringLiteral("mantole-shell");
    const QString wizard = folder + QStringLiteral("mantole");
    QList<Command> all{
        {"zip-to-exe", texts.zipToExe, handler, {QStringLiteral("to-exe")}, FileManagerEntries::zipMimeTypes(),
         {QStringLiteral("zip")}, {}},
        {"exe-to-zip", texts.exeToZip, handler, {QStringLiteral("to-zip")}, FileManagerEntries::exeMimeTypes(),
         {QStringLiteral("exe")}, {}},
        {"open", texts.open, wizard, {}, FileManagerEntries::zipMimeTypes() + FileManagerEntries::exeMimeTypes(),
         {QStringLiteral("zip"), QStringLiteral("exe")}, {}},
    };
    for (const LocalizedMenuTexts &language : translations) {
        all[0].localizedTexts.append({language.code, language.texts.zipToExe});
        all[1].localizedTexts.append({language.code, language.texts.exeToZip});
        all[2].localizedTexts.append({language.code, language.texts.open});
    }
    return all;
}

// "Key[code]=text" lines, one per language, each text made a value by
// asValue.
template <typename AsValue>
QString localizedLines(const QString &key, const Command &command, AsValue asValue)
{
    QString lines;
    for (const auto &[code, text] : command.localizedTexts)
        lines += QStringLiteral("%1[%2]=%3\n").arg(key, code, asValue(text));
    return lines;
}

// A key file's list of one item (Nemo's Dependencies): the string's
// escapes, and ';' escaped so that it does not end the item.
QString keyFileListItem(const QString &text)
{
    return desktopString(text).replace(';', QStringLiteral("\\;")) + ';';
}

QString execLine(const Command &command, const char *fieldCode)
{
    QStringList parts{execArgument(command.program)};
    for (const QString &arg : command.args)
        parts << execArgument(arg);
    parts << QLatin1String(fieldCode);
    return parts.join(' ');
}

QString shellLine(const Command &command, const QString &files)
{
    QStringList parts{shellArgument(command.program)};
    for (const QString &arg : command.args)
        parts << shellArgument(arg);
    parts << files;
    return parts.join(' ');
}

// A Nemo action's command: a shell line whose own "%" are doubled, since
// Nemo reads "%" followed by a letter as one of its codes and "%%" as "%";
// the selected files as URIs (%U).
QString nemoLine(const Command &command)
{
    return shellLine(command, QString()).replace('%', QStringLiteral("%%")) + QStringLiteral("%U");
}

// One Dolphin service menu: the commands that serve these MIME types.
// Dolphin (KIO 5.85 and later) reads any entry in kio/servicemenus whose
// MimeType matches and whose Actions it lists, Type Service or Application,
// when the file is executable; X-KDE-ServiceTypes is for older releases. It
// is an application entry kept out of menus because the freedesktop
// validator refuses MimeType and Actions on Type=Service.
// TryExec names the program of its own Exec line: Dolphin, like any
// reader of desktop entries, ignores the entry once that is gone.
QByteArray serviceMenu(const QList<Command> &all, const QStringList &mimeTypes)
{
    QStringList ids;
    QString actions;
    for (const Command &command : all) {
        bool serves = false;
        for (const QString &type : mimeTypes)
            serves = serves || command.mimeTypes.contains(type);
        if (!serves)
            continue;
        const QString id = QString::fromLatin1(command.id).remove('-');
        ids << id;
        actions += QStringLiteral("\n[Desktop Action %1]\nName=%2\n%3Icon=mantole\nExec=%4\n")
                       .arg(id, desktopString(command.text), localizedLines(QStringLiteral("Name"), command, desktopString),
                            desktopString(execLine(command, "%F")));
    }
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Mantole\nNoDisplay=true\nIcon=mantole\n"
                          "TryExec=%1\nExec=%2\nMimeType=%3\nActions=%4\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                          "X-KDE-Priority=TopLevel\n%5=true\n")
               .arg(desktopString(all.last().program), desktopString(execLine(all.last(), "%F")), joined(mimeTypes),
                    joined(ids), kMark)
               .append(actions)
               .toUtf8();
}

// A menu text as a Nemo action's Name or Comment, whose "%" Nemo would
// read as a code.
QString nemoText(const QString &text)
{
    return desktopString(QString(text).replace('%', QStringLiteral("%%")));
}

// One Nemo action. Nemo puts the selected files into the line as they
// are, inside the quotes Quote asks for, and splits it as a shell would:
// URIs, percent-encoded, hold nothing a double-quoted word could take for
// an end or an escape. Nemo hides an action whose Dependencies (a path,
// here) is missing.
QByteArray nemoAction(const Command &command)
{
    return QStringLiteral("# %1\n[Nemo Action]\nName=%2\nComment=%2\n%3%4Exec=%5\nDependencies=%6\nQuote=double\n"
                          "Icon-Name=mantole\nSelection=notnone\nExtensions=%7\n")
        .arg(kMark, nemoText(command.text), localizedLines(QStringLiteral("Name"), command, nemoText),
             localizedLines(QStringLiteral("Comment"), command, nemoText), desktopString(nemoLine(command)),
             keyFileListItem(command.program), joined(command.extensions))
        .toUtf8();
}

} // namespace

ShellMenuTexts ShellMenuTexts::fromLanguageFile(const QString &fileName)
{
    const ShellTexts texts(fileName);
    return {texts.text("reg/ZipToExe").trimmed(), texts.text("reg/ExeToZip").trimmed(), texts.text("reg/Open").trimmed(),
            texts.text("Shell/GenericName").trimmed(), texts.text("Shell/Comment").trimmed()};
}

FileManagerEntries::FileManagerEntries(const QString &dataHome, const QString &configHome)
    : m_data(FilePaths::withSeparator(dataHome)), m_config(FilePaths::withSeparator(configHome))
{
}

FileManagerEntries FileManagerEntries::forUser()
{
    return FileManagerEntries(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString FileManagerEntries::serviceMenuFolder() const { return m_data + QStringLiteral("kio/servicemenus/"); }
QString FileManagerEntries::scriptFolder() const { return m_data + QStringLiteral("nautilus/scripts/"); }
QString FileManagerEntries::nemoFolder() const { return m_data + QStringLiteral("nemo/actions/"); }
QString FileManagerEntries::thunarActions() const { return m_config + QStringLiteral("Thunar/uca.xml"); }
QString FileManagerEntries::applicationEntry() const { return m_data + QStringLiteral("applications/mantole.desktop"); }
QString FileManagerEntries::iconTheme() const { return m_data + QStringLiteral("icons/hicolor/"); }

QStringList FileManagerEntries::zipMimeTypes()
{
    return {QStringLiteral("application/zip"), QStringLiteral("application/x-zip-compressed")};
}

QStringList FileManagerEntries::exeMimeTypes()
{
    // shared-mime-info calls them x-ms-dos-executable; newer releases add
    // the PE name and keep the older one as an alias.
    return {QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
            QStringLiteral("application/vnd.microsoft.portable-executable")};
}

bool FileManagerEntries::writeFile(const QString &fileName, const QByteArray &bytes, bool executable)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        m_error = fileName;
        return false;
    }
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    if (executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    file.setPermissions(permissions);
    if (!file.commit()) {
        m_error = fileName;
        return false;
    }
    return true;
}

void FileManagerEntries::removeMarked(const QString &folder, const QStringList &patterns)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(patterns, QDir::Files | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        // Ours say so near their top; a user's file of the same name stays.
        if (file.open(QIODevice::ReadOnly) && file.read(64 * 1024).contains(kMark.toUtf8())) {
            file.close();
            file.remove();
        }
    }
}

bool FileManagerEntries::install(const QString &programFolder, const ShellMenuTexts &texts)
{
    m_error.clear();
    m_unreadableThunarFile.clear();
    uninstall();
    const QString folder = FilePaths::withSeparator(programFolder);
    if (!writeMenus(folder, texts, {}, true))
        return false;

    for (const Command &command : commands(folder, texts)) {
        const QString script = QStringLiteral("#!/bin/sh\n# %1: Mantole's menu entry, removed with it.\n"
                                              "# GNOME Files passes the selected local files as arguments.\nexec %2\n")
                                   .arg(kMark, shellLine(command, QStringLiteral("\"$@\"")));
        if (!writeFile(scriptFolder() + scriptName(command.text), script.toUtf8(), true))
            return false;
    }

    const QString wizard = folder + QStringLiteral("mantole");
    const QString application =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Mantole\nGenericName=%1\nComment=%2\n"
                       "Icon=mantole\nTryExec=%3\nExec=%4 %f\nTerminal=false\nMimeType=%5\n"
                       "Categories=Utility;Archiving;Compression;\n%6=true\n")
            .arg(desktopString(texts.genericName), desktopString(texts.comment), desktopString(wizard),
                 desktopString(execArgument(wizard)), joined(zipMimeTypes() + exeMimeTypes()), kMark);
    if (!writeFile(applicationEntry(), application.toUtf8(), false))
        return false;

    // Every size the program folder has; the entries name the icon, the
    // theme finds it. Our PNG files carry the mark in a text chunk.
    const QDir sizes(folder + QStringLiteral("icons/hicolor"));
    for (const QString &size : sizes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile icon(sizes.filePath(size + QStringLiteral("/apps/mantole.png")));
        if (!icon.open(QIODevice::ReadOnly))
            continue;
        if (!writeFile(iconTheme() + size + QStringLiteral("/apps/mantole.png"), icon.readAll(), false))
            return false;
    }
    return writeThunarActions(folder, texts);
}

bool FileManagerEntries::installForAllUsers(const QString &programFolder, const ShellMenuTexts &texts,
                                            const QList<LocalizedMenuTexts> &translations)
{
    m_error.clear();
    return writeMenus(FilePaths::withSeparator(programFolder), texts, translations, false);
}

bool FileManagerEntries::writeMenus(const QString &programFolder, const ShellMenuTexts &texts,
                                    const QList<LocalizedMenuTexts> &translations, bool executableServiceMenus)
{
    const QList<Command> all = commands(programFolder, texts, translations);
    if (!writeFile(serviceMenuFolder() + QStringLiteral("mantole-zip.desktop"), serviceMenu(all, zipMimeTypes()),
                   executableServiceMenus)
        || !writeFile(serviceMenuFolder() + QStringLiteral("mantole-exe.desktop"), serviceMenu(all, exeMimeTypes()),
                      executableServiceMenus))
        return false;
    for (const Command &command : all)
        if (!writeFile(nemoFolder() + QStringLiteral("mantole-%1.nemo_action").arg(QLatin1String(command.id)),
                       nemoAction(command), false))
            return false;
    return true;
}

void FileManagerEntries::uninstall()
{
    removeMarked(serviceMenuFolder(), {QStringLiteral("mantole-*.desktop")});
    removeMarked(scriptFolder(), {QStringLiteral("*")});
    removeMarked(nemoFolder(), {QStringLiteral("mantole-*.nemo_action")});
    removeMarked(QFileInfo(applicationEntry()).absolutePath(), {QStringLiteral("mantole.desktop")});
    QStringList folders{serviceMenuFolder(), scriptFolder(), nemoFolder(), QFileInfo(applicationEntry()).absolutePath(),
                        QFileInfo(thunarActions()).absolutePath()};
    for (const QString &size : QDir(iconTheme()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        removeMarked(iconTheme() + size + QStringLiteral("/apps"), {QStringLiteral("mantole.png")});
        folders << iconTheme() + size + QStringLiteral("/apps");
    }
    removeThunarActions();
    // install may have made these folders: they go once nothing else is in
    // them, up to the data and config folders themselves.
    for (const QString &folder : folders)
        removeEmptyFolders(folder);
}

void FileManagerEntries::removeEmptyFolders(const QString &folder) const
{
    QString path = QDir::cleanPath(folder);
    const QString data = QDir::cleanPath(m_data);
    const QString config = QDir::cleanPath(m_config);
    while (path.startsWith(data + '/') || path.startsWith(config + '/')) {
        if (!QDir().rmdir(path))
            return;
        path = QFileInfo(path).path();
    }
}

namespace {

// The action elements of uca.xml that are ours. The rest of the file is
// kept as the user (or Thunar) wrote it, byte for byte.
const QRegularExpression &ourAction()
{
    static const QRegularExpression re(
        QStringLiteral("[ \\t]*<action>(?:(?!</action>).)*<unique-id>") + kThunarIdPrefix
            + QStringLiteral("[^<]*</unique-id>(?:(?!</action>).)*</action>[ \\t]*\\n?"),
        QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The file we write where the user has none, around our actions.
const QString kThunarHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n");
const QString kThunarTail = QStringLiteral("</actions>\n");

// Where our actions go into a uca.xml: before the root's end tag, or in
// place of the "/>" of a root written as an empty element.
struct ThunarInsertion {
    qsizetype at = -1; // -1: not a well-formed document whose root is <actions>
    bool emptyRoot = false;
};

ThunarInsertion thunarInsertion(const QString &content)
{
    QXmlStreamReader xml(content);
    ThunarInsertion found;
    int depth = 0;
    qsizetype rootStart = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (depth == 0 && (rootStart >= 0 || xml.name() != QLatin1String("actions")))
                return {};
            if (depth == 0)
                rootStart = xml.characterOffset();
            ++depth;
        } else if (xml.isEndElement() && --depth == 0) {
            const qsizetype end = xml.characterOffset();
            found = end == rootStart ? ThunarInsertion{end - 2, true}
                                     : ThunarInsertion{content.lastIndexOf(QStringLiteral("</"), end - 1), false};
        }
    }
    return xml.hasError() ? ThunarInsertion{} : found;
}

} // namespace

bool FileManagerEntries::removeThunarActions()
{
    QFile file(thunarActions());
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QString before = QString::fromUtf8(file.readAll());
    file.close();
    QString after = before;
    after.remove(ourAction());
    if (after == before)
        return true;
    // The file as we make it where there was none: nothing of the user's.
    if (after == kThunarHead + kThunarTail)
        return QFile::remove(thunarActions());
    return writeFile(thunarActions(), after.toUtf8(), false);
}

bool FileManagerEntries::writeThunarActions(const QString &programFolder, const ShellMenuTexts &texts)
{
    QString ours;
    for (const Command &command : commands(programFolder, texts)) {
        QStringList patterns;
        for (const QString &extension : command.extensions)
            patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
        ours += QStringLiteral("<action>\n\t<icon>mantole</icon>\n\t<name>%1</name>\n\t<submenu></submenu>\n"
                               "\t<unique-id>%2%3</unique-id>\n\t<command>%4</command>\n"
                               "\t<description>%1</description>\n\t<range>*</range>\n\t<patterns>%5</patterns>\n"
                               "\t<other-files/>\n</action>\n")
                    .arg(xmlText(command.text), kThunarIdPrefix, QLatin1String(command.id),
                         xmlText(shellLine(command, QStringLiteral("%F"))), patterns.join(';'));
    }
    QString content;
    QFile file(thunarActions());
    if (file.open(QIODevice::ReadOnly)) {
        content = QString::fromUtf8(file.readAll());
        file.close();
    }
    if (content.trimmed().isEmpty()) {
        content = kThunarHead + ours + kThunarTail;
    } else if (const ThunarInsertion insertion = thunarInsertion(content); insertion.at < 0) {
        // Not a file we understand: the user's actions stay as they are,
        // without ours.
        m_unreadableThunarFile = thunarActions();
        return true;
    } else if (insertion.emptyRoot) {
        content.replace(insertion.at, 2, QStringLiteral(">\n") + ours + QStringLiteral("</actions>"));
    } else {
        content.insert(insertion.at, ours);
    }
    return writeFile(thunarActions(), content.toUtf8(), false);
}
