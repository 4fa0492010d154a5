/*
 * Writes and removes the store entries that register the context-menu handler: a class entry with
 * its in-process server path and threading model, the handler under "Folder" and under "*", and
 * the wizard's folder with the shell flag under ShellKeys::ProgKey. Each key is opened, and made
 * when missing, before the values that follow it are written. Any failure surfaces as a
 * RegistryWriteError naming the value that could not be written, or an empty name for a default
 * value or a key opened without a named first value.
 */
#include "ShellRegister.h"

#include "FilePaths.h"
#include "RegistryStore.h"

namespace {

QString classKey()
{
    return QStringLiteral("CLSID\\") + ShellKeys::ClassId;
}

QString serverKey()
{
    return classKey() + QStringLiteral("\\InProcServer32");
}

QString handlerKey(const QString &root)
{
    return root + QStringLiteral("\\shellex\\ContextMenuHandlers\\") + ShellKeys::ClassId;
}

// Opens (making) the key the next value goes to; a key that cannot be made
// is reported under that value's name, as a failed write would be.
void open(RegistryStore &store, const QString &key, const QString &firstValue)
{
    if (!store.openKey(key, true))
        throw RegistryWriteError(firstValue);
}

void writeDefault(RegistryStore &store, const QString &value)
{
    try {
        store.writeString(ShellKeys::DefaultValue, value);
    } catch (const RegistryWriteError &) {
        // A failed default value is reported with an empty name, the same as a key opened with an
        // empty firstValue, so the caller cannot tell which of the two failed.
        throw RegistryWriteError(QString());
    }
}

} // namespace

QString HandlerPath(const QString &programFolder)
{
    return FilePaths::withSeparator(programFolder) + ShellKeys::HandlerName;
}

void ShellRegister(RegistryStore &store, const QString &programFolder)
{
    open(store, classKey(), QString());
    writeDefault(store, QStringLiteral("BRISCOVANE"));
    open(store, serverKey(), QString());
    writeDefault(store, HandlerPath(programFolder));
    store.writeString(QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
    // Keys without values of their own.
    open(store, handlerKey(QStringLiteral("Folder")), QString());
    open(store, handlerKey(QStringLiteral("*")), QString());
    // A failure to make this key is reported as "pathorlume", the first value written under it.
    open(store, ShellKeys::ProgKey, QStringLiteral("pathorlume"));
    // The folder is stored with its separator, so readers can append file names directly.
    store.writeString(QStringLiteral("pathorlume"), FilePaths::withSeparator(programFolder));
    store.writeString(QStringLiteral("zip2exeshell"), QStringLiteral("1"));
}

void ShellUnregister(RegistryStore &store)
{
    // The server key is a subkey of the class key and is removed first.
    store.deleteKey(serverKey());
    store.deleteKey(classKey());
    store.deleteKey(handlerKey(QStringLiteral("Folder")));
    store.deleteKey(handlerKey(QStringLiteral("*")));
}
