/*
 * Builds an osslsigncode command line from a Request, runs the tool as a child process and polls
 * it so the caller can cancel, then turns its exit into a Result. The output is kept only when the
 * tool exited normally with code 0 and the file exists. Otherwise the file is removed and the
 * error comes from the tool's stderr, else its stdout, else Qt's process error.
 */
#include "AuthenticodeSigner.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kPollMs = 100;            // how often the caller is asked whether to go on
constexpr int kMaxErrorLines = 12;      // the tool's reason, not its whole OpenSSL error stack

// Stderr is preferred; stdout is used only when stderr has no non-empty line. The first twelve
// lines are kept, each one trimmed.
QString toolError(QProcess &tool)
{
    QStringList lines = QString::fromLocal8Bit(tool.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        lines = QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > kMaxErrorLines)
        lines = lines.mid(0, kMaxErrorLines);
    for (QString &line : lines)
        line = line.trimmed();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString AuthenticodeSigner::toolPath()
{
    // Searches PATH for an executable named exactly like the package.
    return QStandardPaths::findExecutable(packageName());
}

QStringList AuthenticodeSigner::arguments(const QString &input, const QString &output) const
{
    QStringList args{QStringLiteral("sign"), QStringLiteral("-pkcs12"), m_request.certificate};
    if (!m_request.passwordFile.isEmpty())
        args << QStringLiteral("-readpass") << m_request.passwordFile;
    // SHA-256, as Windows wants of a signature since 2016.
    args << QStringLiteral("-h") << QStringLiteral("sha256");
    if (!m_request.timestampUrl.isEmpty())
        args << QStringLiteral("-ts") << m_request.timestampUrl;
    args << QStringLiteral("-in") << input << QStringLiteral("-out") << output;
    return args;
}

AuthenticodeSigner::Result AuthenticodeSigner::sign(const QString &input, const QString &output,
                                                    const std::function<bool()> &keepWaiting) const
{
    const QString tool = toolPath();
    if (tool.isEmpty())
        return {false, packageName() + QStringLiteral(" is not installed")};
    QProcess process;
    // Nothing to read from the terminal: the tool asks for no password there.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool, arguments(input, output));
    // A failed start, for instance from a missing execute permission, returns Qt's error text.
    if (!process.waitForStarted())
        return {false, process.errorString()};
    bool stopped = false;
    // Waits in 100 ms slices, so keepWaiting is asked about ten times a second; an empty
    // keepWaiting just waits for the tool to end.
    while (!process.waitForFinished(kPollMs)) {
        // waitForFinished also returns false when the process has already ended, so this state
        // check is what ends the loop then.
        if (process.state() == QProcess::NotRunning)
            break;
        if (keepWaiting && !keepWaiting()) {
            process.kill();
            // The second wait lets the killed process finish before its output file is removed
            // below.
            process.waitForFinished();
            stopped = true;
            break;
        }
    }
    const bool succeeded = !stopped && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && QFile::exists(output);
    if (succeeded)
        return {true, QString()};
    // Also removes a partial file left by a tool that failed or was stopped.
    QFile::remove(output);
    if (stopped)
        return {false, QStringLiteral("stopped")};
    const QString said = toolError(process);
    return {false, said.isEmpty() ? process.errorString() : said};
}
