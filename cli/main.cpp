// mantole-cli: the archive engine from a terminal, for scripts, batch work
// and benchmarks.

#include "EngineMessages.h"
#include "ExtractCommand.h"
#include "Interruption.h"
#include "LanguageFilePath.h"
#include "ListCommand.h"
#include "LocaleLanguage.h"
#include "SfxCommand.h"
#include "SystemBytes.h"
#include "VersionInfo.h"
#include "ZipMessages.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void printUsage(FILE *to)
{
    // The three commands' usage texts are printed in this order, before the help and version
    // lines.
    std::fprintf(to,
                 "Usage:\n%s%s%s"
                 "  mantole-cli --help | help\n"
                 "      Prints this help.\n"
                 "  mantole-cli --version\n"
                 "      Prints the version.\n",
                 ListCommand::usage(), SfxCommand::usage(), ExtractCommand::usage());
}

// The arguments as given: a file name or a password that is no UTF-8 keeps
// its bytes (QCoreApplication::arguments() would replace them).
QStringList argumentsAfterTheCommandName(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << SystemBytes::toText(QByteArray(argv[i]));
    return args;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Mantole"));
    QStringList args = argumentsAfterTheCommandName(argc, argv);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help")) {
        // No argument at all is a usage error, so help goes to stderr with exit code 2. An
        // asked-for help goes to stdout with code 0.
        printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        // --version is recognised only as the first argument, and anything after it is ignored.
        std::printf("mantole-cli %s\n", qPrintable(ProgramVersion()));
        return 0;
    }
    // The command name is removed, so each command sees only its own arguments.
    const QString command = args.takeFirst();
    // The engine's messages get the command line's language before any command runs.
    ZipMessages::setTranslation(EngineMessagesOf(LanguageFilePath(CommandLineLanguageName())));
    // Installed before dispatch so that every command can see a requested interruption, which
    // TerminalHost::processEvents checks.
    Interruption::install();
    if (command == QLatin1String("list"))
        return ListCommand::run(args);
    if (command == QLatin1String("to-exe"))
        return SfxCommand::runToExe(args);
    if (command == QLatin1String("to-zip"))
        return SfxCommand::runToZip(args);
    if (command == QLatin1String("extract"))
        return ExtractCommand::runExtract(args);
    if (command == QLatin1String("test"))
        return ExtractCommand::runTest(args);
    if (command == QLatin1String("add"))
        return ExtractCommand::runAdd(args);
    if (command == QLatin1String("delete"))
        return ExtractCommand::runDelete(args);
    if (command == QLatin1String("info"))
        return SfxCommand::runInfo(args);
    // An unknown command is treated like a missing one: usage goes to stderr and the exit code is
    // 2.
    std::fprintf(stderr, "mantole-cli: unknown command %s\n", qPrintable(command));
    printUsage(stderr);
    return 2;
}
