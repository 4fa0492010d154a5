// The five languages found in the locale's variables.

#include "LocaleLanguage.h"

#include "ShippedLanguages.h"

#include <QStringList>

namespace {

// "de_AT.UTF-8@euro" → "de"; "C.UTF-8" → "c".
QString languagePart(const QString &locale)
{
    qsizetype end = 0;
    // Reading stops at the first non-letter ('_', '.', '@'); an empty value gives an empty part.
    while (end < locale.size() && locale[end].isLetter())
        ++end;
    return locale.left(end).toLower();
}

QString nameOf(const QString &language)
{
    // Codes are compared exactly, which is why languagePart lowers the case.
    const ShippedLanguage *shipped = ShippedLanguages::byCode(language);
    return shipped ? QLatin1String(shipped->name) : QString();
}

QString messagesLocale(const QProcessEnvironment &environment)
{
    // The first non-empty variable wins; with none set, the locale is C.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QLatin1String(variable));
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

} // namespace

QString LocaleLanguageName(const QProcessEnvironment &environment)
{
    const QString locale = languagePart(messagesLocale(environment));
    // C and POSIX mean English outright, and LANGUAGE is then not read.
    if (locale == QLatin1String("c") || locale == QLatin1String("posix"))
        return QStringLiteral("English");
    // GNU programs take the first language of LANGUAGE they have texts in.
    for (const QString &wanted : environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const QString name = nameOf(languagePart(wanted)); !name.isEmpty())
            return name;
    // With no usable LANGUAGE entry, the locale's own language; e.g. LANG=fr_FR.UTF-8 gives
    // "French", LANG=ja_JP gives empty.
    return nameOf(locale);
}

QString FirstStartLanguageName(const QProcessEnvironment &environment)
{
    const QString name = LocaleLanguageName(environment);
    // An unknown language gives French here, where the command line gives English.
    return name.isEmpty() ? QStringLiteral("French") : name;
}

QString CommandLineLanguageName(const QProcessEnvironment &environment)
{
    const QString name = LocaleLanguageName(environment);
    return name.isEmpty() ? QStringLiteral("English") : name;
}
