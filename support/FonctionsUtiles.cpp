/*
 * Formats durations, sizes and date prefixes for the wizard's texts, and starts outside programs.
 * SizeText divides a byte count into kilo-, mega- or gigabytes and passes the quotient to
 * GeneralNumberText. GeneralNumberText rounds on the digit string of a fixed 20-decimal rendering
 * instead of in floating point. RunCommand goes through runCommand, which first tries
 * startCommand. When the program cannot start, runCommand retries with the shortcut's target or
 * with the program associated with the file type, each retry one level deeper, up to
 * kMaxShortcutDepth.
 */
#include "FonctionsUtiles.h"

#include "AssociatedProgram.h"
#include "CommandLine.h"
#include "FileDeletion.h"
#include "FilePaths.h"
#include "ShortcutFile.h"
#include "SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>

QString ElapsedText(uint32_t start, uint32_t stop)
{
    // Subtracting as unsigned 32-bit values before the signed cast copes with a tick counter that
    // wrapped: start 0xFFFFFF00 and stop 0x100 give 512. Start 1000 and stop 126500 give 125500
    // ms, shown as "02:05 Sec. 500 Ms.".
    const int32_t d = static_cast<int32_t>(stop - start);
    const auto two = [](int32_t n) { return n < 10 && n >= 0 ? QStringLiteral("0%1").arg(n) : QString::number(n); };
    return two(d / 60000) + ':' + two((d / 1000) % 60) + QStringLiteral(" Sec. ") + two(d % 1000)
        + QStringLiteral(" Ms.");
}

QString GeneralNumberText(double value, const QString &decimalSeparator)
{
    // The values here are byte counts divided by powers of two: their
    // decimal expansions are exact within 20 places.
    const QString text = QString::number(value, 'f', 20);
    const qsizetype point = text.indexOf('.');
    // digits holds every digit without the point, and integerDigits counts those that stood before
    // it. For example, 0.0123 gives "00123…" with 1 integer digit and the first significant digit
    // at index 2, so the exponent is 1−2−1 = −2 and the text is "0.0123".
    QString digits = text.left(point) + text.mid(point + 1);
    qsizetype integerDigits = point;
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    if (first == digits.size())
        return QStringLiteral("0");
    // Keep three significant digits, rounding half up.
    QString kept = digits.mid(first, 3).leftJustified(3, '0');
    int exponent = static_cast<int>(integerDigits - first - 1); // of the first significant digit
    // The fourth significant digit decides the rounding. 999.7 keeps "999"; the carry runs through
    // all three digits, so kept becomes "100" with exponent 3, giving "1E3".
    if (first + 3 < digits.size() && digits[first + 3] >= '5') {
        int carry = 1;
        for (qsizetype i = 2; i >= 0 && carry; --i) {
            const int d = kept[i].digitValue() + carry;
            kept[i] = QChar('0' + d % 10);
            carry = d / 10;
        }
        if (carry) {
            kept = QStringLiteral("1") + kept.left(2);
            ++exponent;
        }
    }
    // Four or more digits before the separator switch to d.ddEn with trailing zeros dropped. In
    // SizeText only a quotient just under 1024 reaches this, as 1023.9 gives 1.02E3.
    if (exponent >= 3) {
        QString mantissa = kept.left(1);
        QString rest = kept.mid(1);
        while (rest.endsWith('0'))
            rest.chop(1);
        if (!rest.isEmpty())
            mantissa += decimalSeparator + rest;
        return mantissa + 'E' + QString::number(exponent);
    }
    // Fixed notation: place the separator after exponent + 1 digits.
    QString whole, fraction;
    if (exponent >= 0) {
        whole = kept.left(exponent + 1);
        fraction = kept.mid(exponent + 1);
    } else {
        whole = QStringLiteral("0");
        fraction = QString(-exponent - 1, '0') + kept;
    }
    while (fraction.endsWith('0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + decimalSeparator + fraction;
}

QString SizeText(int64_t bytes, const QLocale &locale)
{
    return SizeText(bytes, QString(), locale);
}

QString SizeText(int64_t bytes, const QString &units, const QLocale &locale)
{
    const QStringList given = units.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto unit = [&given](int index, const char *french) {
        // The given units are used only when exactly four are given; any other count falls back to
        // all four French units.
        return QLatin1Char(' ') + (given.size() == 4 ? given[index] : QLatin1String(french));
    };
    const QString separator = locale.decimalPoint();
    if (bytes < 0)
        return QString();
    if (bytes < 1024)
        return QString::number(bytes) + unit(0, "b");
    // 2048 bytes with units "B KB MB GB" give 2.0, printed "2", so the result is "2 KB".
    if (bytes < 1048576)
        return GeneralNumberText(bytes / 1024.0, separator) + unit(1, "Ko");
    if (bytes < 1073741824)
        return GeneralNumberText(bytes / 1048576.0, separator) + unit(2, "Mo");
    // Zip64 archives pass 1 GiB: shown in the same way, in gigabytes.
    return GeneralNumberText(bytes / 1073741824.0, separator) + unit(3, "Go");
}

int64_t FileSizeOf(const QString &path)
{
    const QStringList files = FileDeletion::matchingFiles(QFileInfo(path).absoluteFilePath());
    if (files.isEmpty())
        return 0;
    return QFileInfo(files.first()).size();
}

QString DatePrefixText(bool dayFirst, bool enabled, const QDate &today)
{
    if (!enabled)
        return QString();
    // Two digits with a leading zero: 7 March gives "0703" day first and "0307" otherwise.
    const QString day = QStringLiteral("%1").arg(today.day(), 2, 10, QChar('0'));
    const QString month = QStringLiteral("%1").arg(today.month(), 2, 10, QChar('0'));
    return dayFirst ? day + month : month + day;
}

void WaitWithMessages(double milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The do loop handles events once even for a zero or negative time.
    do
        QCoreApplication::processEvents();
    while (static_cast<double>(timer.elapsed()) <= milliseconds);
}

void PlayWave(const QString &path)
{
    SoundPlayer::instance().play(path);
}

QString ResolveShortcut(const QString &path)
{
    return ShortcutFile::resolve(path);
}

namespace {

// A shortcut may name another; this bounds a chain that loops.
constexpr int kMaxShortcutDepth = 8;

// The child gets no handles of ours: its input and output go nowhere.
void detachChannels(QProcess &process)
{
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

// Handles events until the process ends. A quit request ends every event
// loop of the thread, this one included: then this program ends at once.
void waitWhileHandlingEvents(QProcess &process)
{
    QEventLoop loop;
    // The connection exists before exec, so finished, delivered while the loop handles events,
    // ends the loop with 0.
    QObject::connect(&process, &QProcess::finished, &loop, [&loop] { loop.exit(0); });
    if (process.state() == QProcess::NotRunning)
        return;
    const int exitCode = loop.exec();
    // A loop that returned while the process still runs was ended by a quit request, and this
    // program ends with that request's exit code.
    if (process.state() != QProcess::NotRunning)
        std::exit(exitCode);
}

bool startCommand(const QString &commandLine, bool wait)
{
    const CommandLine command = CommandLine::parse(commandLine);
    if (command.program.isEmpty())
        return false;
    if (!wait) {
        QProcess process;
        process.setProgram(command.program);
        process.setArguments(command.arguments);
        detachChannels(process);
        return process.startDetached();
    }
    QProcess process;
    detachChannels(process);
    process.start(command.program, command.arguments);
    // A false here, as when no program by that name exists, sends runCommand on to its fallbacks.
    if (!process.waitForStarted())
        return false;
    waitWhileHandlingEvents(process);
    return true;
}

void runCommand(const QString &commandLine, int showMode, bool wait, int depth)
{
    if (startCommand(commandLine, wait) || depth >= kMaxShortcutDepth)
        return;
    const QString target = commandLine.trimmed();
    const QString suffix = QFileInfo(target).suffix().toUpper();
    if (suffix == QLatin1String("LNK") || suffix == QLatin1String("DESKTOP")) {
        // The shortcut's command ran: opening the shortcut file itself in
        // the program for its type as well would run it twice.
        if (const QString resolved = ResolveShortcut(target); !resolved.isEmpty()) {
            runCommand(resolved, showMode, wait, depth + 1);
            return;
        }
    }
    const QString program = AssociatedProgram::forFile(target);
    if (!program.isEmpty())
        runCommand(program + QStringLiteral("  ") + commandLine, showMode, wait, depth + 1);
}

} // namespace

void RunCommand(const QString &commandLine, int showMode, bool wait)
{
    runCommand(commandLine, showMode, wait, 0);
}
