// The wizard's settings section, read at once and written in a fixed order.

#include "PageSettings.h"

#include "PrivateProfile.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("wzd");

// The order of the keys written at close.
const char *const kWriteOrder[] = {"date",     "spath", "runfile", "scmd",   "msgsfx",  "smsg",
                                   "iboxmsg",  "stitre", "iconame", "icoIndex", "sow",   "son",   "endmsg",
                                   "autorun",  "chglst", "path",    "gifanime", "exetrash"};

// Ranks a key by its place in kWriteOrder, so "spath" is 1. A key not in the list gets the list's
// length, 18, and sorts after every known key.
int writeRank(const QString &key)
{
    const auto *end = std::end(kWriteOrder);
    const auto *at = std::find_if(std::begin(kWriteOrder), end, [&key](const char *known) {
        return key == QLatin1String(known);
    });
    return static_cast<int>(at - std::begin(kWriteOrder));
}

} // namespace

QString PageSettings::text(const char *key, const QString &defaultValue) const
{
    return m_ini.readString(kSection, QLatin1String(key), defaultValue);
}

bool PageSettings::flag(const char *key, bool defaultValue) const
{
    return m_ini.readBool(kSection, QLatin1String(key), defaultValue);
}

int PageSettings::number(const char *key, int defaultValue) const
{
    return m_ini.readInteger(kSection, QLatin1String(key), defaultValue);
}

void PageSettings::setText(const char *key, const QString &value)
{
    // Appended, never replaced: a key set twice is written twice, with the later value last.
    m_values.append({QLatin1String(key), value});
}

void PageSettings::setFlag(const char *key, bool on)
{
    // Flags are stored as "1" or "0".
    setText(key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void PageSettings::setNumber(const char *key, int value)
{
    setText(key, QString::number(value));
}

void PageSettings::write() const
{
    // A copy, because write is const and cannot sort m_values itself.
    QList<std::pair<QString, QString>> ordered = m_values;
    // A stable sort keeps equal ranks in the order they were set, so unlisted keys and repeated
    // keys keep their sequence.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return writeRank(a.first) < writeRank(b.first); });
    for (const auto &[key, value] : ordered)
        m_ini.writeString(kSection, key, value);
}
