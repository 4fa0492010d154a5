/*
 * Maps a language name to its file in a folder and to its ISO code through the shipped table, and
 * gives the resource path of the built-in English that fills any gap.
 */
#include "LanguageFilePath.h"

#include "FilePaths.h"
#include "ShippedLanguages.h"

#include <QCoreApplication>

#include <utility>

QString LanguageFilePath(const QString &languageName)
{
    // The folder of the running program.
    return LanguageFilePath(languageName, QCoreApplication::applicationDirPath());
}

QString LanguageFilePath(const QString &languageName, const QString &programFolder)
{
    // Only the ASCII capitals change: the file names are plain ASCII.
    QString fileName = languageName;
    // e.g. "Deutsch" becomes "deutsch"; letters outside A–Z are left as they are.
    for (QChar &c : fileName)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return FilePaths::withSeparator(programFolder) + fileName + QStringLiteral(".lgn");
}

QString LanguageCode(const QString &languageName)
{
    const ShippedLanguage *language = ShippedLanguages::byName(languageName);
    // Empty for a name not in the table.
    return language ? QLatin1String(language->code) : QString();
}

QString BuiltInEnglishFile()
{
    // The ':' prefix makes this a Qt resource path, compiled into the program.
    return QStringLiteral(":/lang/english.lgn");
}
