/*
 * Loads the zip and unzip libraries through QLibrary on demand and keeps each in a function-local
 * static slot shared by the whole process, holding the library and its two resolved entry points.
 * load fills a slot once and hands back message ids for the caller to report rather than reporting
 * them itself. version and run call through the resolved entries and return 0 when an entry is
 * missing or nothing is loaded, so they are meaningful only after a load. unload empties the slot,
 * so the next load searches the folders again.
 */
#include "LibraryRunner.h"

#include "LibraryRequest.h"
#include "ZipMessages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <memory>

namespace {

using ExecEntry = int32_t (*)(void *request);
using VersionEntry = int32_t (*)();

// One library's process-wide state: loaded once, shared by every component.
struct LibrarySlot {
    // Wrapped as lib<fileBase>.so to look for a file, e.g. "ziplib" gives libziplib.so; left bare,
    // it is the name handed to the system's search.
    const char *fileBase; // libNAME.so
    const char *displayName;
    const char *execName;
    const char *versionName;
    // ZipMessages ids that load adds to Loaded.messages: loaded (only when tracing), not found,
    // and each entry point missing.
    int loadedId, notFoundId, noExecId, noVersionId;
    std::unique_ptr<QLibrary> library;
    ExecEntry exec = nullptr;
    VersionEntry version = nullptr;
};

LibrarySlot &zipSlot()
{
    // Built on first use and kept for the process, so every caller sees the same library and entry
    // points.
    static LibrarySlot slot{"ziplib", "ZIPLIB.DLL", "ZipLibExec", "GetZipLibVersion",
                            ZipMessages::ZipLibraryLoaded, ZipMessages::ZipLibraryNotFound,
                            ZipMessages::ZipLibraryNoExec, ZipMessages::ZipLibraryNoVersion,
                            {}, nullptr, nullptr};
    return slot;
}

LibrarySlot &unzipSlot()
{
    static LibrarySlot slot{"unzlib", "UNZLIB.DLL", "UnzLibExec", "GetUnzLibVersion",
                            ZipMessages::UnzipLibraryLoaded, ZipMessages::UnzipLibraryNotFound,
                            ZipMessages::UnzipLibraryNoExec, ZipMessages::UnzipLibraryNoVersion,
                            {}, nullptr, nullptr};
    return slot;
}

LibrarySlot &slotOf(LibraryRunner::Kind kind)
{
    // Any kind other than Zip selects the unzip slot.
    return kind == LibraryRunner::Zip ? zipSlot() : unzipSlot();
}

} // namespace

LibraryRunner::Loaded LibraryRunner::load(Kind kind, const QString &folder, bool trace)
{
    LibrarySlot &slot = slotOf(kind);
    Loaded loaded;
    // A slot already loaded reports success with no messages, so the not-found and missing-entry
    // messages come only from the load that met them.
    if (slot.library) {
        loaded.loaded = true;
        return loaded;
    }
    const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(slot.fileBase));
    QString path;
    if (!folder.isEmpty() && QFileInfo::exists(folder + '/' + file))
        path = folder + '/' + file;
    else if (QFileInfo::exists(QCoreApplication::applicationDirPath() + '/' + file))
        path = QCoreApplication::applicationDirPath() + '/' + file;
    else
        path = QLatin1String(slot.fileBase); // the system's library search
    // Held locally until it loads, so a failed load leaves the slot empty and isLoaded false, and
    // a later load tries again.
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load()) {
        loaded.messages << slot.notFoundId;
        return loaded;
    }
    if (trace)
        loaded.messages << slot.loadedId;
    // A missing entry point does not fail the load: the library stays loaded with its messages
    // noted, and version or run then return 0.
    slot.exec = reinterpret_cast<ExecEntry>(library->resolve(slot.execName));
    slot.version = reinterpret_cast<VersionEntry>(library->resolve(slot.versionName));
    if (!slot.exec)
        loaded.messages << slot.noExecId;
    if (!slot.version)
        loaded.messages << slot.noVersionId;
    slot.library = std::move(library);
    loaded.loaded = true;
    return loaded;
}

void LibraryRunner::unload(Kind kind)
{
    LibrarySlot &slot = slotOf(kind);
    // QLibrary's destructor leaves the library mapped, so it is unloaded explicitly before the
    // pointer is dropped.
    if (slot.library)
        slot.library->unload();
    slot.library.reset();
    slot.exec = nullptr;
    slot.version = nullptr;
}

bool LibraryRunner::isLoaded(Kind kind)
{
    return slotOf(kind).library != nullptr;
}

int LibraryRunner::version(Kind kind)
{
    const VersionEntry entry = slotOf(kind).version;
    return entry ? entry() : 0;
}

int32_t LibraryRunner::run(Kind kind, LibraryRequest &request)
{
    const ExecEntry exec = slotOf(kind).exec;
    // The library gets the block's start address, against which every pointer field's offset is
    // measured.
    return exec ? exec(request.bytes().data()) : 0;
}
