// Names of files derived from other files' names.

#include "FileNames.h"

QString withExtension(const QString &path, const QString &extension)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + extension;
}
