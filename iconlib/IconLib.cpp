// The icon library, loaded at run time by IconLibrary: every piece of work
// on icon pictures that needs Qt's image code, which brings the graphics
// and font libraries with it. Programs that only list or test archives
// start without them.

#include "IconGroup.h"
#include "IconImage.h"

#include <QByteArray>
#include <QImage>

#define ICONLIB_EXPORT extern "C" __attribute__((visibility("default")))

ICONLIB_EXPORT void MantoleIconGroupFromIconFile(const QByteArray *iconFile, QByteArray *group)
{
    *group = IconGroup::fromIconFile(*iconFile);
}

ICONLIB_EXPORT void MantoleIconGroupFromPicture(const QByteArray *bytes, QByteArray *group)
{
    *group = IconGroup::fromImage(QImage::fromData(*bytes));
}

ICONLIB_EXPORT bool MantoleIconHasPicture(const QByteArray *iconFile)
{
    return !IconImage::decode(*iconFile, 32).isNull();
}
