// Mantole, the wizard: one window, one run per process.

#include "MenuArguments.h"
#include "ProgramFolder.h"
#include "QuitSignals.h"
#include "TWzdForm.h"
#include "VersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

// MANTOLE_EXIT_AFTER_SHOW: the program ends as soon as its window is on
// screen, so that a benchmark can time the start-up to the first page.
class QuitWhenShown : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit); // after the first paint
        return false;
    }
};

// MANTOLE_FINISH_AT_START: the wizard goes Next to its last page and
// presses Finish as soon as it runs, with the pages as the settings and
// the command line filled them: a whole Finish for scripts and benchmarks.
void finishAtStart(TWzdForm &form)
{
    auto *next = form.findChild<QPushButton *>(QStringLiteral("NextBtn"));
    auto *end = form.findChild<QPushButton *>(QStringLiteral("AbortBtn"));
    for (int guard = 0; next && form.currentPage() != TWzdForm::paEnd && guard < 9; ++guard)
        next->click();
    if (end && form.currentPage() == TWzdForm::paEnd)
        end->click();
}

void printHelp()
{
    std::fputs("Usage: mantole [FILE]\n"
               "Opens the Mantole wizard, which turns a ZIP archive into a self-extracting Windows\n"
               "executable, and such an executable back into its archive.\n"
               "  FILE       a ZIP archive (.zip) to start from, or a self-extracting executable\n"
               "             (.exe) to turn back into its archive\n"
               "  --help     prints this help and exits\n"
               "  --version  prints the version and exits\n"
               "For scripts, the same work from a terminal: mantole-cli --help.\n",
               stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window, so that they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("mantole %s\n", qPrintable(ProgramVersion()));
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mantole"));
    // Module initialisation: the program's files are fixed before any window.
    const ProgramFolder paths = ProgramFolder::forApplication();
    // The icon the menus and the desktop show, from the theme's copy in our
    // folder; the desktop file name lets a Wayland desktop match the window
    // with mantole.desktop.
    QIcon icon;
    const QDir theme(paths.folder + QStringLiteral("icons/hicolor"));
    for (const QString &size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        icon.addFile(theme.filePath(size + QStringLiteral("/apps/mantole.png")));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("mantole"));
    // Nemo's menu entry passes the file as a URI.
    const QStringList arguments = MenuArguments::localFiles(application.arguments().mid(1));
    // Stopped by logging out, a closed terminal or kill: as Close. Caught from
    // before the form is made (and its working folder); one that comes
    // meanwhile waits for the event loop.
    QuitSignals quitSignals;
    TWzdForm form(paths, nullptr, arguments);
    QObject::connect(&quitSignals, &QuitSignals::received, &form, &TWzdForm::quitOnSignal);
    form.show();
    if (qEnvironmentVariableIsSet("MANTOLE_FINISH_AT_START"))
        QTimer::singleShot(0, &form, [&form] { finishAtStart(form); });
    QuitWhenShown quitWhenShown;
    if (qEnvironmentVariableIsSet("MANTOLE_EXIT_AFTER_SHOW") && form.windowHandle())
        form.windowHandle()->installEventFilter(&quitWhenShown);
    return application.exec();
}
