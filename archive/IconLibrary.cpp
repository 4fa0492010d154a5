#include "IconLibrary.h"

#include "IconExtractor.h"
#include "IconLibraryProtocol.h"
#include "PeImage.h"
#include "ZipMessages.h"
#include "ZipToExeOptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace {

struct Entries {
    std::unique_ptr<QLibrary> library;
    iconlib::GroupEntry groupFromIconFile = nullptr;
    iconlib::GroupEntry groupFromPicture = nullptr;
    iconlib::TestEntry hasPicture = nullptr;
    QString why;
};

const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// What the library gives back, copied into the QByteArray at context.
void takeInto(void *context, const unsigned char *bytes, size_t size)
{
    *static_cast<QByteArray *>(context) = QByteArray(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
}

std::mutex &guard()
{
    static std::mutex m;
    return m;
}

Entries &entries()
{
    static Entries e;
    return e;
}

QString libraryPath(const QString &folder)
{
    const QString file = QLatin1String(IconLibrary::kFileName);
    for (const QString &place : {folder, QCoreApplication::applicationDirPath()}) {
        if (!place.isEmpty() && QFileInfo::exists(place + QLatin1Char('/') + file))
            return place + QLatin1Char('/') + file;
    }
    return QStringLiteral("iconlib"); // the system's library search
}

// Once loaded, the library stays for the life of the program (a QLibrary
// that goes does not unload it): Qt's image code keeps state that must not
// be unloaded under it. A failed load is tried again the next time.
const Entries &loaded(const QString &folder)
{
    const std::lock_guard<std::mutex> lock(guard());
    Entries &e = entries();
    if (e.library)
        return e;
    auto library = std::make_unique<QLibrary>(libraryPath(folder));
    if (!library->load()) {
        e.why = library->errorString();
        return e;
    }
    const auto version = reinterpret_cast<iconlib::VersionEntry>(library->resolve("MantoleIconLibraryVersion"));
    const auto groupFromIconFile = reinterpret_cast<iconlib::GroupEntry>(library->resolve("MantoleIconGroupFromIconFile"));
    const auto groupFromPicture = reinterpret_cast<iconlib::GroupEntry>(library->resolve("MantoleIconGroupFromPicture"));
    const auto hasPicture = reinterpret_cast<iconlib::TestEntry>(library->resolve("MantoleIconHasPicture"));
    // An icon library of another version passes its data another way.
    if (!version || version() != iconlib::kInterfaceVersion) {
        e.why = ZipMessages::filled(ZipMessages::IconLibraryOtherVersion, {library->fileName()});
        library->unload();
        return e;
    }
    if (!groupFromIconFile || !groupFromPicture || !hasPicture) {
        e.why = ZipMessages::filled(ZipMessages::IconLibraryNoEntry, {library->fileName()});
        library->unload();
        return e;
    }
    e = {std::move(library), groupFromIconFile, groupFromPicture, hasPicture, QString()};
    return e;
}

} // namespace

bool IconLibrary::load(const QString &folder)
{
    return loaded(folder).library != nullptr;
}

QString IconLibrary::why()
{
    const std::lock_guard<std::mutex> lock(guard());
    return entries().why;
}

QByteArray IconLibrary::groupFromIconFile(const QByteArray &iconFile, const QString &folder)
{
    const Entries &e = loaded(folder);
    if (!e.groupFromIconFile)
        return iconFile;
    QByteArray group;
    e.groupFromIconFile(bytesOf(iconFile), static_cast<size_t>(iconFile.size()), takeInto, &group);
    return group;
}

QByteArray IconLibrary::groupFromPicture(const QByteArray &bytes, const QString &folder)
{
    const Entries &e = loaded(folder);
    QByteArray group;
    if (e.groupFromPicture)
        e.groupFromPicture(bytesOf(bytes), static_cast<size_t>(bytes.size()), takeInto, &group);
    return group;
}

bool IconLibrary::hasPicture(const QByteArray &iconFile, const QString &folder)
{
    const Entries &e = loaded(folder);
    return e.hasPicture && e.hasPicture(bytesOf(iconFile), static_cast<size_t>(iconFile.size())) != 0;
}

QByteArray IconLibrary::iconOfFile(const QString &path, int index, const QString &folder)
{
    const QByteArray icon = IconExtractor::extract(path, index);
    if (!icon.isEmpty() || index != 0)
        return icon;
    // Where a program can hold its icons; pictures are far smaller.
    constexpr qint64 kLargestIconSource = 64 * 1024 * 1024;
    QString why;
    const std::optional<QByteArray> bytes = ZipToExeOptions::readRegularFile(path, kLargestIconSource, &why);
    if (!bytes || PeImage::parse(*bytes) || IconExtractor::isIconFile(*bytes))
        return QByteArray(); // unreadable, a program without icons, or an icon file that is not sound
    return groupFromPicture(*bytes, folder);
}
