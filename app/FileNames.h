#pragma once
// Names of files derived from other files' names.

#include <QString>

// The path with the extension of its file-name part replaced.
QString withExtension(const QString &path, const QString &extension);
