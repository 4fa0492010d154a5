#include "ShellTexts.h"

#include "LanguageFilePath.h"
#include "PrivateProfile.h"

namespace {

// What menus and mantole-shell say, in the language file's sections; the
// texts themselves are only in the language files.
constexpr const char *kKeys[] = {
    "reg/ZipToExe", "reg/ExeToZip", "reg/Open", "Shell/GenericName", "Shell/Comment", "Shell/CannotRead",
    "Shell/NoFolder", "Shell/CannotWrite", "Shell/Written", "Shell/ShowInFolder",
    "Shell/ThunarUnreadable",
    // The wizard's own, so that both ask alike.
    "Messages/Msg_ZiporExeExist", "Messages/Msg_StubCannotExtract", "Buttons/sConfirm", "Buttons/sYes", "Buttons/sNo"};

QString readText(const QString &file, const QString &path)
{
    const qsizetype slash = path.indexOf('/');
    return PrivateProfile(file).readString(path.left(slash), path.mid(slash + 1), QString());
}

} // namespace

ShellTexts::ShellTexts(const QString &languageFile)
    : m_file(languageFile)
{
}

QString ShellTexts::text(const char *sectionAndKey) const
{
    const QString path = QLatin1String(sectionAndKey);
    Q_ASSERT(keys().contains(path));
    // Not trimmed: the replace question is joined to a file name by its blank.
    if (!m_file.isEmpty())
        if (QString value = readText(m_file, path); !value.trimmed().isEmpty())
            return value;
    return readText(BuiltInEnglishFile(), path);
}

QStringList ShellTexts::keys()
{
    QStringList all;
    for (const char *key : kKeys)
        all << QLatin1String(key);
    return all;
}
