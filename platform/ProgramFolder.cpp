/*
 * Works out a program folder's file paths: the icon library and the picture always sit beside the
 * program, while the settings file and tmp/ stay there only when the folder is writable and
 * unmarked.
 */
#include "ProgramFolder.h"

#include "FilePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// access() checks against the process's real user and group, not the effective ones.
bool canWrite(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

ProgramFolder ProgramFolder::forApplication()
{
    return forFolder(QCoreApplication::applicationDirPath(),
                     QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                     QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

ProgramFolder ProgramFolder::forFolder(const QString &folder, const QString &userConfig, const QString &userCache)
{
    ProgramFolder f;
    f.folder = FilePaths::withSeparator(QDir::cleanPath(folder));
    f.defaultIconFile = f.folder + QStringLiteral("icones.dll");
    f.defaultPictureFile = f.folder + QStringLiteral("matrix.gif");
    // If either condition fails, the settings go to userConfig and tmp/ goes to userCache.
    const bool portable = canWrite(f.folder) && !QFileInfo::exists(f.folder + QLatin1String(kInstalledMark));
    const QString settingsFolder = portable ? f.folder : FilePaths::withSeparator(userConfig);
    f.iniFileName = settingsFolder + QStringLiteral("MANTOLE.INI");
    f.tmpDir = (portable ? f.folder : FilePaths::withSeparator(userCache)) + QStringLiteral("tmp/");
    // Only the settings folder is created here, and only outside the program folder; tmp/ is not
    // created.
    if (!portable)
        QDir().mkpath(settingsFolder);
    return f;
}
