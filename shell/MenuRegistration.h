#pragma once
// The file managers' menus for the wizard in a program folder, made and
// removed as one, by the wizard's check box and by mantole-shell
// --register / --unregister alike: the setting "zip2exe" that keeps the
// choice (the wizard registers again at each start while it is on), the
// handler's registration in the classes-root store, and the menu entries
// in the words of the wizard's language file.

#include "FileManagerEntries.h"

#include <QString>

class MenuRegistration {
public:
    // What the user is to be told, in the language file's words; empty
    // when nothing.
    struct Said {
        QString failure; // an entry could not be written
        QString notice;  // a uca.xml left alone, said once for the file as it is
    };

    // The wizard's settings file and language file (empty: English), and
    // the folders the entries go to.
    MenuRegistration(const QString &iniFileName, const QString &languageFile,
                     const FileManagerEntries &entries = FileManagerEntries::forUser());

    // "zip2exe" on, the handler registered for programFolder, the entries
    // written. Throws ProfileWriteError or RegistryWriteError, what was
    // done before staying.
    Said add(const QString &programFolder);
    // "zip2exe" off, the handler's keys and the entries removed. Throws
    // ProfileWriteError.
    void remove();
    // The entries alone, written again (in another language, say).
    Said installEntries(const QString &programFolder);

private:
    // Whether the unreadable uca.xml, as it is now, is yet to be said;
    // remembered in the settings.
    bool firstNoticeOf(const QString &thunarFile) const;

    QString m_iniFileName;
    QString m_languageFile;
    FileManagerEntries m_entries;
};
