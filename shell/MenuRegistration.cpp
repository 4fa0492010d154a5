/*
 * Keeps the zip2exe setting, the handler's registry registration and the file-manager entries in
 * step. add turns the setting on before registering and writing the entries, and remove turns it
 * off before unregistering and deleting them. installEntries reports a write failure, or an
 * unreadable uca.xml once per state of that file, in the language file's words. firstNoticeOf
 * remembers that state in the settings file.
 */
#include "MenuRegistration.h"

#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "ShellRegister.h"
#include "ShellTexts.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("wzd");
const QString kMenusKey = QStringLiteral("zip2exe");
const QString kThunarNoticeKey = QStringLiteral("ucaunread");

} // namespace

MenuRegistration::MenuRegistration(const QString &iniFileName, const QString &languageFile,
                                   const FileManagerEntries &entries)
    : m_iniFileName(iniFileName), m_languageFile(languageFile), m_entries(entries)
{
}

MenuRegistration::Said MenuRegistration::add(const QString &programFolder)
{
    PrivateProfile(m_iniFileName).writeBool(kSection, kMenusKey, true);
    RegistryStore registry;
    ShellRegister(registry, programFolder);
    return installEntries(programFolder);
}

void MenuRegistration::remove()
{
    PrivateProfile(m_iniFileName).writeBool(kSection, kMenusKey, false);
    RegistryStore registry;
    ShellUnregister(registry);
    m_entries.uninstall();
}

MenuRegistration::Said MenuRegistration::installEntries(const QString &programFolder)
{
    const ShellTexts texts(m_languageFile);
    Said said;
    // A failed install yields only the failure; the uca.xml notice is considered only when every
    // entry was written.
    if (!m_entries.install(programFolder, ShellMenuTexts::fromLanguageFile(m_languageFile)))
        said.failure = texts.text("Shell/CannotWrite").arg(m_entries.error());
    else if (const QString uca = m_entries.unreadableThunarFile(); !uca.isEmpty() && firstNoticeOf(uca))
        said.notice = texts.text("Shell/ThunarUnreadable").arg(uca);
    return said;
}

bool MenuRegistration::firstNoticeOf(const QString &thunarFile) const
{
    const QFileInfo file(thunarFile);
    // Size, modification time and path together: editing or replacing the uca.xml gives a new
    // stamp, so the notice is shown again.
    const QString stamp = QStringLiteral("%1 %2 %3")
                              .arg(file.size())
                              .arg(file.lastModified().toMSecsSinceEpoch())
                              .arg(thunarFile);
    const PrivateProfile settings(m_iniFileName);
    if (settings.readString(kSection, kThunarNoticeKey, QString()) == stamp)
        return false;
    try {
        settings.writeString(kSection, kThunarNoticeKey, stamp);
    } catch (const ProfileWriteError &) {
        // Not remembered: said again next time, which is no harm.
    }
    return true;
}
