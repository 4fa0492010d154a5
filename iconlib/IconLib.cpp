// The icon library, loaded at run time by IconLibrary: every piece of work
// on icon pictures that needs Qt's image code, which brings the graphics
// and font libraries with it. Programs that only list or test archives
// start without them.

#include "IconGroup.h"
#include "IconImage.h"
#include "IconLibraryProtocol.h"

#include <QByteArray>
#include <QImage>

#define ICONLIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

QByteArray viewOf(const unsigned char *bytes, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
}

void give(const QByteArray &made, iconlib::TakeBytes take, void *context)
{
    take(context, reinterpret_cast<const unsigned char *>(made.constData()), static_cast<size_t>(made.size()));
}

} // namespace

ICONLIB_EXPORT int MantoleIconLibraryVersion()
{
    return iconlib::kInterfaceVersion;
}

ICONLIB_EXPORT void MantoleIconGroupFromIconFile(const unsigned char *bytes, size_t size, iconlib::TakeBytes take,
                                                 void *context)
{
    give(IconGroup::fromIconFile(viewOf(bytes, size)), take, context);
}

ICONLIB_EXPORT void MantoleIconGroupFromPicture(const unsigned char *bytes, size_t size, iconlib::TakeBytes take,
                                                void *context)
{
    give(IconGroup::fromImage(QImage::fromData(viewOf(bytes, size))), take, context);
}

ICONLIB_EXPORT int MantoleIconHasPicture(const unsigned char *bytes, size_t size)
{
    return IconImage::decode(viewOf(bytes, size), 32).isNull() ? 0 : 1;
}
