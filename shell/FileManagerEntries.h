#pragma once
// The per-user menu entries that put our handler into the file managers:
// a Dolphin service menu for archives and one for executables (executable
// bit set, as recent Dolphin wants), GNOME Files scripts, Nemo actions,
// actions in Thunar's uca.xml, and the application entry mantole.desktop so
// that "Open with" lists the wizard, with the program's icon in the hicolor
// theme (copied from the program folder's icons/hicolor). They are written whether or not the
// file manager is installed, so one installed later finds them.
//
// Every file we write carries the mark "X-Mantole-Entry" and every Thunar
// action of ours a unique id beginning with "mantole-": removal takes those
// and nothing else, whatever the user keeps beside them.
//
// installForAllUsers writes the same Dolphin service menus and Nemo
// actions below a system data folder (PREFIX/share), for a package to
// ship: every user sees them, in their own language, and a user's own
// entries of the same names take their place rather than doubling them.
// GNOME Files reads scripts and Thunar its uca.xml from the user's folders
// only, so those have no all-users form.
//
// Every entry names the program it runs as TryExec (Nemo: Dependencies):
// left behind by a user once the program is removed, it is hidden rather
// than offering a command that cannot start.

#include <QString>
#include <QStringList>

// The entries' texts, in the language the wizard speaks.
struct ShellMenuTexts {
    QString zipToExe;
    QString exeToZip;
    QString open;
    // Of the application entry.
    QString genericName = QStringLiteral("Self-extracting executable maker");
    QString comment = QStringLiteral("Turns ZIP archives into self-extracting Windows executables and back");
    // From a language file (see ShellTexts); English where it says nothing.
    static ShellMenuTexts fromLanguageFile(const QString &fileName);
};

// A language's menu texts by its code ("fr"), for the localized keys
// (Name[fr]) of the all-users entries.
struct LocalizedMenuTexts {
    QString code;
    ShellMenuTexts texts;
};

class FileManagerEntries {
public:
    // Below the given data and config folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME).
    FileManagerEntries(const QString &dataHome, const QString &configHome);
    // Those of the current user.
    static FileManagerEntries forUser();

    // Writes every entry for the wizard and its handler in programFolder,
    // replacing entries of ours written before (by another language or
    // another folder). False, with error() naming the file, when one cannot
    // be written; the ones written before stay. A uca.xml that is no
    // Thunar actions file we can read is left untouched, without our
    // actions, and named by unreadableThunarFile().
    bool install(const QString &programFolder, const ShellMenuTexts &texts);
    // The Dolphin service menus (0644, as a system folder wants) and Nemo
    // actions for every user, below the data folder: texts as the plain
    // names, each of translations as the names in its language. False,
    // with error() naming the file, when one cannot be written.
    bool installForAllUsers(const QString &programFolder, const ShellMenuTexts &texts,
                            const QList<LocalizedMenuTexts> &translations);
    // Removes what install writes: our files, our Thunar actions (and
    // uca.xml itself when it held nothing else), and the folders they were
    // in once empty.
    void uninstall();
    const QString &error() const { return m_error; }
    const QString &unreadableThunarFile() const { return m_unreadableThunarFile; }

    // The places (for the tests and for a reader).
    QString serviceMenuFolder() const;
    QString scriptFolder() const;
    QString nemoFolder() const;
    QString thunarActions() const;
    QString applicationEntry() const;
    QString iconTheme() const; // $XDG_DATA_HOME/icons/hicolor/

    // The MIME types of the two kinds of files our menus serve.
    static QStringList zipMimeTypes();
    static QStringList exeMimeTypes();

private:
    bool writeFile(const QString &fileName, const QByteArray &bytes, bool executable);
    // The service menus and Nemo actions, executable or not.
    bool writeMenus(const QString &programFolder, const ShellMenuTexts &texts,
                    const QList<LocalizedMenuTexts> &translations, bool executableServiceMenus);
    void removeMarked(const QString &folder, const QStringList &patterns);
    // The folder and its parents below the data or config folder, while empty.
    void removeEmptyFolders(const QString &folder) const;
    bool writeThunarActions(const QString &programFolder, const ShellMenuTexts &texts);
    bool removeThunarActions();

    QString m_data;
    QString m_config;
    QString m_error;
    QString m_unreadableThunarFile;
};
