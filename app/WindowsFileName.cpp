// The rules Windows sets on a file's name.

#include "WindowsFileName.h"

#include <QStringList>

namespace {

// Names of devices, which Windows takes for the device even with an
// extension ("con.txt" is the console).
bool isDeviceName(const QString &name)
{
    static const QStringList devices = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("COM%1").arg(n) << QStringLiteral("LPT%1").arg(n);
        return names;
    }();
    const QString stem = name.left(name.indexOf(QLatin1Char('.'))).trimmed();
    return devices.contains(stem, Qt::CaseInsensitive);
}

} // namespace

QChar WindowsFileName::refusedCharacter(const QString &name)
{
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name)
        if (c.unicode() < 32 || refused.contains(c))
            return c;
    return QChar();
}

WindowsFileName::Problem WindowsFileName::check(const QString &name)
{
    if (name.isEmpty())
        return Problem::Empty;
    if (!refusedCharacter(name).isNull())
        return Problem::Character;
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return Problem::TrailingDotOrBlank;
    if (isDeviceName(name))
        return Problem::DeviceName;
    return Problem::None;
}
