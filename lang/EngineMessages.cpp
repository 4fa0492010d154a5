// The engine's messages read from a language file.

#include "EngineMessages.h"

#include "LanguageFilePath.h"
#include "PrivateProfile.h"

#include <QFileInfo>

std::optional<QString> EngineMessage(const QString &languageFile, int id)
{
    // The same section and numeric key serve both files.
    const QString section = QStringLiteral("Engine"), key = QString::number(id);
    std::optional<QString> text;
    // A missing language file goes straight to the built-in English, and so does a key the file
    // lacks.
    if (QFileInfo::exists(languageFile))
        text = PrivateProfile(languageFile).readValue(section, key);
    if (!text)
        text = PrivateProfile(BuiltInEnglishFile()).readValue(section, key);
    // The two characters backslash and n become a line break, whichever file gave the text.
    if (text)
        text->replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

std::function<std::optional<QString>(int)> EngineMessagesOf(const QString &languageFile)
{
    // languageFile is captured by value, and each call builds new readers of the files.
    return [languageFile](int id) { return EngineMessage(languageFile, id); };
}
