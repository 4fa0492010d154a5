// Names derived from a file's path.

#include "FilePaths.h"

namespace FilePaths {

QString withExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + extension;
}

} // namespace FilePaths
