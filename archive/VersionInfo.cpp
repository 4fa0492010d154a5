// The program's version table, its version numbers from the build.

#include "VersionInfo.h"

#include <QHash>
#include <QStringList>

namespace {

// The table keys below spell out this same code, so changing it alone would make every lookup
// return empty.
const QString kTranslation = QStringLiteral("040C04E4");

// Four numbers, as a Windows file version has them: "2.0" gives "2.0.0.0".
QString fileVersion()
{
    // More than four parts are kept as they are; only shorter versions are padded.
    QStringList parts = ProgramVersion().split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

// Keyed as a version resource keys its strings.
const QHash<QString, QString> &versionTable()
{
    // Built once on first use. LegalCopyright has no entry, so asking for it yields an empty
    // QString from QHash::value.
    static const QHash<QString, QString> table = {
        {QStringLiteral("\\StringFileInfo\\040C04E4\\CompanyName"), QStringLiteral("Mantole")},
        {QStringLiteral("\\StringFileInfo\\040C04E4\\FileDescription"),
         QStringLiteral("Self-extracting executables from ZIP archives")},
        {QStringLiteral("\\StringFileInfo\\040C04E4\\FileVersion"), fileVersion()},
        {QStringLiteral("\\StringFileInfo\\040C04E4\\InternalName"), QStringLiteral("mantole")},
        {QStringLiteral("\\StringFileInfo\\040C04E4\\OriginalFilename"), QStringLiteral("mantole")},
        {QStringLiteral("\\StringFileInfo\\040C04E4\\ProductName"), QStringLiteral("Mantole")},
        {QStringLiteral("\\StringFileInfo\\040C04E4\\ProductVersion"), ProgramVersion()},
    };
    return table;
}

const char *keyName(TInfo key)
{
    switch (key) {
    case TInfo::CompanyName: return "CompanyName";
    case TInfo::FileDescription: return "FileDescription";
    case TInfo::FileVersion: return "FileVersion";
    case TInfo::InternalName: return "InternalName";
    case TInfo::LegalCopyright: return "LegalCopyright";
    case TInfo::OriginalFilename: return "OriginalFilename";
    case TInfo::ProductName: return "ProductName";
    case TInfo::ProductVersion: return "ProductVersion";
    }
    // Reached only for a value outside the enumerators; the key then ends in a backslash and
    // matches nothing.
    return "";
}

} // namespace

QString ProgramVersion()
{
    // MANTOLE_VERSION must be defined by the build as a string literal.
    return QStringLiteral(MANTOLE_VERSION);
}

QString VersionTranslation()
{
    return kTranslation;
}

QString ReadVersionString(TInfo key)
{
    // FileVersion, for example, is looked up as "\StringFileInfo\040C04E4\FileVersion".
    return versionTable().value(QStringLiteral("\\StringFileInfo\\") + VersionTranslation() + QLatin1Char('\\')
                                + QLatin1String(keyName(key)));
}
