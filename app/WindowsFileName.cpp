// The rules Windows sets on a file's name.

#include "WindowsFileName.h"

#include "WindowsNames.h"

namespace {

// Views the name's UTF-16 code units in place for the shared zipformat checks, so the view is only
// good while the name lives unchanged.
std::u16string_view viewOf(const QString &name)
{
    return {reinterpret_cast<const char16_t *>(name.utf16()), static_cast<size_t>(name.size())};
}

} // namespace

QChar WindowsFileName::refusedCharacter(const QString &name)
{
    // Either slash is reported first, before whatever the shared check finds.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return c;
    return QChar(zipformat::windowsRefusedCharacter(viewOf(name)));
}

// The checks run in a fixed order and the first problem found wins: a device name that also ends
// in a dot is reported as TrailingDotOrBlank.
WindowsFileName::Problem WindowsFileName::check(const QString &name)
{
    if (name.isEmpty())
        return Problem::Empty;
    if (!refusedCharacter(name).isNull())
        return Problem::Character;
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return Problem::TrailingDotOrBlank;
    if (zipformat::isWindowsDeviceName(viewOf(name)))
        return Problem::DeviceName;
    return Problem::None;
}
