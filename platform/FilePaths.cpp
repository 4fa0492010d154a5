// Names derived from a file's path.

#include "FilePaths.h"

#include <QDir>

namespace FilePaths {

QString withExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // With no slash, lastIndexOf gives -1 and left(0) keeps no folder, so "my.zip" and ".exe" give
    // "my.exe".
    return path.left(slash + 1) + stem(path) + extension;
}

QString stem(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A leading dot counts as well: ".bashrc" gives an empty stem.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString withSeparator(const QString &folder)
{
    const QString separator = QDir::separator();
    // Only QDir's native separator counts as already present.
    return folder.isEmpty() || folder.endsWith(separator) ? folder : folder + separator;
}

} // namespace FilePaths
