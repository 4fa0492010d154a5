#pragma once
// Runs a Windows program of ours under Wine, in the build's own Wine
// prefix and without a display, and collects what it wrote. The suite
// defines MANTOLE_WINE_PREFIX.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct WineRun {
    int exitCode; // -1 when the program crashed or was stopped
    QString out;
    QString err;
};

struct WineOptions {
    QString locale;        // LC_ALL for the program; empty keeps ours
    QString workingFolder; // empty keeps ours
    QStringList prefix;    // put in front of wine (setpriv)
};

// A Linux path as the Wine prefix's Z: drive shows it.
inline QString windowsPath(const QString &path)
{
    return QStringLiteral("Z:") + QString(path).replace('/', '\\');
}

inline bool wineReady()
{
    return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()
        && QFile::exists(QStringLiteral(MANTOLE_WINE_PREFIX "/system.reg"));
}

inline QProcessEnvironment wineEnvironment(const QString &locale = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), QStringLiteral(MANTOLE_WINE_PREFIX));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.remove(QStringLiteral("DISPLAY"));
    if (!locale.isEmpty()) {
        // Wine takes its display language from these.
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("LC_ALL"), locale);
    }
    return env;
}

inline WineRun runUnderWine(const QStringList &args, const WineOptions &options = {})
{
    QProcess wine;
    wine.setProcessEnvironment(wineEnvironment(options.locale));
    if (!options.workingFolder.isEmpty())
        wine.setWorkingDirectory(options.workingFolder);
    const QStringList command = options.prefix + QStringList{QStringLiteral("wine")} + args;
    wine.start(command.first(), command.mid(1));
    if (!wine.waitForFinished(120000))
        wine.kill();
    return {wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1,
            QString::fromUtf8(wine.readAllStandardOutput()), QString::fromUtf8(wine.readAllStandardError())};
}

// The stub the suites run: the shipped 32-bit one wherever Wine's 32-bit
// part runs it, else the 64-bit one built from the same sources (a kernel
// without 32-bit programs runs no 32-bit Wine). Asked once per suite, with
// a one-entry package of the 32-bit stub listing its contents.
inline QString stubUnderTest()
{
    static const QString chosen = [] {
        const QString stub32 = QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin");
        const QString stub64 = QStringLiteral(MANTOLE_BIN_DIR "/SfxStub64.bin");
        QTemporaryDir dir;
        QFile entry(dir.filePath(QStringLiteral("probe.txt")));
        if (!entry.open(QIODevice::WriteOnly) || entry.write("probe\n") != 6)
            return stub64;
        entry.close();
        QProcess zip;
        zip.setWorkingDirectory(dir.path());
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("probe.zip"), QStringLiteral("probe.txt")});
        QFile stub(stub32), archive(dir.filePath(QStringLiteral("probe.zip")));
        QFile exe(dir.filePath(QStringLiteral("probe.exe")));
        if (!zip.waitForFinished() || zip.exitCode() != 0 || !stub.open(QIODevice::ReadOnly)
            || !archive.open(QIODevice::ReadOnly) || !exe.open(QIODevice::WriteOnly))
            return stub64;
        exe.write(stub.readAll() + archive.readAll());
        exe.close();
        const WineRun run = runUnderWine({exe.fileName(), QStringLiteral("-l")});
        if (run.exitCode == 0 && run.out.contains(QStringLiteral("probe.txt")))
            return stub32;
        qWarning("Wine cannot run 32-bit programs here: the suite runs the 64-bit stub");
        return stub64;
    }();
    return chosen;
}
