#pragma once
// Names derived from a file's path, the same way in the engine and in every
// front end.

#include <QString>

namespace FilePaths {

// The path with the extension of its file name replaced: "a/my.photos.zip"
// and ".exe" give "a/my.photos.exe"; a name without an extension gets one.
// A dot in a folder's name is no extension.
QString withExtension(const QString &path, const QString &extension);
// The file's name without its last extension, every other dot kept:
// "a/release-1.2.3.zip" gives "release-1.2.3". The one rule for the name an
// executable or an archive takes from the other, in every front end.
QString stem(const QString &path);
// The folder with a separator at its end, ready for a file name; an empty
// folder stays empty.
QString withSeparator(const QString &folder);

} // namespace FilePaths
