/*
 * Searches the five-entry kAll table in order, by name or by code, and returns pointers into that
 * constant table, never copies.
 */
#include "ShippedLanguages.h"

namespace ShippedLanguages {

const ShippedLanguage *byName(const QString &name)
{
    for (const ShippedLanguage &language : kAll)
        if (name.compare(QLatin1String(language.name), Qt::CaseInsensitive) == 0)
            return &language;
    return nullptr;
}

const ShippedLanguage *byCode(const QString &code)
{
    // Unlike names, codes must match in case too.
    for (const ShippedLanguage &language : kAll)
        if (code == QLatin1String(language.code))
            return &language;
    return nullptr;
}

} // namespace ShippedLanguages
