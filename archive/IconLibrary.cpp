#include "IconLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <memory>
#include <mutex>

namespace {

using GroupEntry = void (*)(const QByteArray *, QByteArray *);
using TestEntry = bool (*)(const QByteArray *);

struct Entries {
    std::unique_ptr<QLibrary> library;
    GroupEntry groupFromIconFile = nullptr;
    GroupEntry groupFromPicture = nullptr;
    TestEntry hasPicture = nullptr;
    QString why;
};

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
    const auto groupFromIconFile = reinterpret_cast<GroupEntry>(library->resolve("MantoleIconGroupFromIconFile"));
    const auto groupFromPicture = reinterpret_cast<GroupEntry>(library->resolve("MantoleIconGroupFromPicture"));
    const auto hasPicture = reinterpret_cast<TestEntry>(library->resolve("MantoleIconHasPicture"));
    if (!groupFromIconFile || !groupFromPicture || !hasPicture) {
        e.why = QStringLiteral("%1 lacks an entry point").arg(library->fileName());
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
    e.groupFromIconFile(&iconFile, &group);
    return group;
}

QByteArray IconLibrary::groupFromPicture(const QByteArray &bytes, const QString &folder)
{
    const Entries &e = loaded(folder);
    QByteArray group;
    if (e.groupFromPicture)
        e.groupFromPicture(&bytes, &group);
    return group;
}

bool IconLibrary::hasPicture(const QByteArray &iconFile, const QString &folder)
{
    const Entries &e = loaded(folder);
    return e.hasPicture && e.hasPicture(&iconFile);
}
