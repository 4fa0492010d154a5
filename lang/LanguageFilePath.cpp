#include "LanguageFilePath.h"

#include "FilePaths.h"

#include <QCoreApplication>

#include <utility>

QString LanguageFilePath(const QString &languageName)
{
    return LanguageFilePath(languageName, QCoreApplication::applicationDirPath());
}

QString LanguageFilePath(const QString &languageName, const QString &programFolder)
{
    // Only the ASCII capitals change: the file names are plain ASCII.
    QString fileName = languageName;
    for (QChar &c : fileName)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return FilePaths::withSeparator(programFolder) + fileName + QStringLiteral(".lgn");
}

QString LanguageCode(const QString &languageName)
{
    static const std::pair<const char *, const char *> codes[] = {
        {"french", "fr"}, {"english", "en"}, {"deutsch", "de"}, {"italiano", "it"}, {"espanol", "es"}};
    const QString name = languageName.toLower();
    for (const auto &[known, code] : codes)
        if (name == QLatin1String(known))
            return QLatin1String(code);
    return QString();
}

QString BuiltInEnglishFile()
{
    return QStringLiteral(":/lang/english.lgn");
}
