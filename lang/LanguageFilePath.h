#pragma once
// Where a language's file lies: the program's folder, the name with A–Z in
// lower case, ".lgn" ("Deutsch" → deutsch.lgn). And the language's ISO code
// for the translations of other libraries ("Deutsch" → "de").

#include <QString>

QString LanguageFilePath(const QString &languageName);
QString LanguageFilePath(const QString &languageName, const QString &programFolder);
// "fr", "en", "de", "it", "es" for the five languages shipped; empty for
// any other (a custom file says nothing of its language).
QString LanguageCode(const QString &languageName);
// The English texts built into the program, which stand in for any text a
// language file lacks.
QString BuiltInEnglishFile();
