// Names derived from a file's path.

#include "FilePaths.h"

#include <QDir>

namespace FilePaths {

QString withExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // dot > slash also rejects a missing dot (-1): "a.b/c" has its dot before the slash, so ".exe"
    // gives "a.b/c.exe".
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString withSeparator(const QString &folder)
{
    const QString separator = QDir::separator();
    return folder.isEmpty() || folder.endsWith(separator) ? folder : folder + separator;
}

} // namespace FilePaths
