#pragma once
// The compression libraries, loaded at run time once for the whole process
// and shared by every engine: where each is looked for, its two entry
// points, and a request run through it.

#include <QList>
#include <QString>

#include <cstdint>

class LibraryRequest;

class LibraryRunner {
public:
    enum Kind { Zip, Unzip };

    // What a load did: whether the library is loaded, and the engine's
    // messages to say about it (not found; loaded, when tracing; an entry
    // point missing).
    struct Loaded {
        bool loaded = false;
        QList<int> messages;
    };
    // Looks in folder (when given), then the program's folder, then the
    // system's search. A loaded library is loaded already.
    static Loaded load(Kind kind, const QString &folder, bool trace);
    static void unload(Kind kind);
    static bool isLoaded(Kind kind);
    // The loaded library's interface version; 0 when it has no such entry.
    static int version(Kind kind);
    // Runs the request through the loaded library; its result, 0 when the
    // library has no entry to run it.
    static int32_t run(Kind kind, LibraryRequest &request);
};
