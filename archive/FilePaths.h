#pragma once
// Names derived from a file's path, the same way in the engine and in every
// front end.

#include <QString>

namespace FilePaths {

// The path with the extension of its file name replaced: "a/my.photos.zip"
// and ".exe" give "a/my.photos.exe"; a name without an extension gets one.
// A dot in a folder's name is no extension.
QString withExtension(const QString &path, const QString &extension);
// The folder with a separator at its end, ready for a file name; an empty
// folder stays empty.
QString withSeparator(const QString &folder);

} // namespace FilePaths
