#pragma once
// The icon work of IconGroup and IconImage, reached through the icon
// library (libiconlib.so) loaded the first time it is wanted. Qt's image
// code brings the graphics and font libraries, several megabytes a program
// pays at every start; the command line lists and tests archives without
// them and loads them only to make an icon.

#include <QByteArray>
#include <QString>

class IconLibrary {
public:
    // Loads the library once: from folder when it holds one, else from the
    // program's folder, else from the system's search. False, with why(),
    // when it cannot be loaded.
    static bool load(const QString &folder = QString());
    static QString why();

    // The whole group made from an icon file; the bytes as they are when
    // they hold no picture or the library is missing (the writer still
    // checks their structure).
    static QByteArray groupFromIconFile(const QByteArray &iconFile, const QString &folder = QString());
    // The group made from a picture in any format Qt reads (PNG); empty
    // when the bytes are no picture or the library is missing.
    static QByteArray groupFromPicture(const QByteArray &bytes, const QString &folder = QString());
    // The icon at index of an icon file, a program or a library, in
    // icon-file form; from any other picture Qt reads (PNG), the icon made
    // of it (index 0). Empty when the file holds none.
    static QByteArray iconOfFile(const QString &path, int index, const QString &folder = QString());
    // Whether the icon file holds a picture that can be shown; false when
    // the library is missing.
    static bool hasPicture(const QByteArray &iconFile, const QString &folder = QString());

    static constexpr const char *kFileName = "libiconlib.so";
};
