#pragma once
// The five languages that ship with the program, in one table: the name
// the wizard's settings and menus use (its file is that name in lower case
// with ".lgn"), the ISO code other libraries take, and its help page.

#include <QString>

#include <array>

struct ShippedLanguage {
    const char *name;     // "French", "English", "Deutsch", "italiano", "espanol"
    const char *code;     // "fr", "en", "de", "it", "es"
    const char *helpPage; // beside the program
};

namespace ShippedLanguages {

inline constexpr std::array<ShippedLanguage, 5> kAll{{{"French", "fr", "velmorak.html"},
                                                      {"English", "en", "velmorak_e.html"},
                                                      {"Deutsch", "de", "velmorak_d.html"},
                                                      {"italiano", "it", "velmorak_i.html"},
                                                      {"espanol", "es", "velmorak_s.html"}}};

// The language of that name, in any letter case; nullptr for another (a
// custom language file).
const ShippedLanguage *byName(const QString &name);
// The language of that ISO code; nullptr for another.
const ShippedLanguage *byCode(const QString &code);

} // namespace ShippedLanguages
