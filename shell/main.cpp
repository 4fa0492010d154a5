// mantole-shell: what the file managers' menu entries run, and what puts
// those entries in place (see kUsage).
// Errors and the files written go to a desktop notification, or to a
// message box where there is no notification service; questions to a
// message box.

#include "EngineMessages.h"
#include "LanguageFilePath.h"
#include "MenuArguments.h"
#include "MenuRegistration.h"
#include "PrivateProfile.h"
#include "ProgramFolder.h"
#include "RegistryStore.h"
#include "ShellHandler.h"
#include "ShippedLanguages.h"
#include "VersionInfo.h"
#include "ZipMessages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "usage: mantole-shell to-exe ARCHIVE...     make self-extracting executables with the wizard's saved options\n"
    "       mantole-shell to-zip EXECUTABLE...  turn executables back into their archives, beside them\n"
    "       mantole-shell --register            put these commands into the file managers' menus of this user\n"
    "       mantole-shell --unregister          take them out again\n"
    "       mantole-shell --register-all-users DATA_FOLDER PROGRAM_FOLDER\n"
    "                                           write the Dolphin and Nemo menus for every user below DATA_FOLDER\n"
    "                                           (PREFIX/share), running the programs in PROGRAM_FOLDER\n"
    "       mantole-shell --help | --version\n";

// The wizard's settings for the wizard in folder (ending in "/"), as the
// wizard itself finds them.
ShellHandlerSettings wizardSettings(const QString &folder)
{
    ShellHandlerSettings settings;
    settings.programFolder = folder;
    settings.iniFileName = ProgramFolder::forFolder(folder,
                                                    QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                                                    QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                               .iniFileName;
    settings.languageFile = settings.wizardLanguageFile();
    return settings;
}

// --register and --unregister, for this user, with the wizard beside this
// program: what the wizard's check box does, without a display.
int registration(const QString &option)
{
    const ShellHandlerSettings settings = wizardSettings(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    MenuRegistration menus(settings.iniFileName, settings.languageFile);
    try {
        if (option == QLatin1String("--unregister")) {
            menus.remove();
            return 0;
        }
        const MenuRegistration::Said said = menus.add(settings.programFolder);
        for (const QString &text : {said.failure, said.notice})
            if (!text.isEmpty())
                std::fprintf(stderr, "mantole-shell: %s\n", qPrintable(text));
        return said.failure.isEmpty() ? 0 : 1;
    } catch (const ProfileWriteError &e) {
        std::fprintf(stderr, "mantole-shell: %s\n", qPrintable(e.message()));
    } catch (const RegistryWriteError &e) {
        std::fprintf(stderr, "mantole-shell: %s\n", qPrintable(e.message()));
    }
    return 1;
}

// --register-all-users, for a package or an install: the menus every user
// sees, in each shipped language, their texts from the language files
// beside this program (the ones installed with it).
int allUsersRegistration(const QString &dataFolder, const QString &programFolder)
{
    QList<LocalizedMenuTexts> translations;
    for (const ShippedLanguage &shipped : ShippedLanguages::kAll) {
        const QString language = QLatin1String(shipped.name);
        if (language == QLatin1String("English"))
            continue; // the menus' own texts
        const QString file = LanguageFilePath(language);
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "mantole-shell: the language file %s is missing\n", qPrintable(file));
            return 1;
        }
        translations.append({LanguageCode(language), ShellMenuTexts::fromLanguageFile(file)});
    }
    FileManagerEntries entries(dataFolder, QString());
    if (!entries.installForAllUsers(programFolder, ShellMenuTexts::fromLanguageFile(QString()), translations)) {
        std::fprintf(stderr, "mantole-shell: cannot write %s\n", qPrintable(entries.error()));
        return 1;
    }
    return 0;
}

// Asks and tells in the wizard's language, with its buttons: questions in
// a message box, the rest in a desktop notification where there is a
// notification service, else in a message box.
class DesktopUser final : public ShellHandlerUser {
public:
    explicit DesktopUser(const ShellTexts &texts)
        : m_texts(texts)
    {
    }
    bool confirm(const QString &text) override
    {
        if (!windowsSeen()) {
            std::fprintf(stderr, "mantole-shell: %s (no)\n", qPrintable(text));
            return false;
        }
        QMessageBox box(QMessageBox::Question, m_texts.text("Buttons/sConfirm"), text);
        QPushButton *yes = box.addButton(m_texts.text("Buttons/sYes"), QMessageBox::YesRole);
        box.setDefaultButton(box.addButton(m_texts.text("Buttons/sNo"), QMessageBox::NoRole));
        box.exec();
        return box.clickedButton() == yes;
    }
    void error(const QString &text) override
    {
        std::fprintf(stderr, "mantole-shell: %s\n", qPrintable(text));
        if (notify(text, {QStringLiteral("--urgency=critical")}) || !windowsSeen())
            return;
        QMessageBox::warning(nullptr, QStringLiteral("Mantole"), text);
    }
    void written(const QString &text, const QString &file) override
    {
        m_written << text;
        m_lastFolder = QFileInfo(file).absolutePath();
    }
    // One word for every file written, once the work is done, with the
    // offer to show the folder when a file manager can be opened.
    void tellWritten()
    {
        if (m_written.isEmpty())
            return;
        const QString text = m_written.join(QLatin1Char('\n'));
        std::printf("%s\n", qPrintable(text));
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        const QString show = m_texts.text("Shell/ShowInFolder");
        if (!opener.isEmpty()) {
            // notify-send waits for the notification to close and prints the
            // action chosen; one too old for actions fails and the plain
            // notification follows.
            QString chosen;
            if (notify(text, {QStringLiteral("--action=show=") + show, QStringLiteral("--wait")}, &chosen)) {
                if (chosen.trimmed() == QLatin1String("show"))
                    QProcess::startDetached(opener, {m_lastFolder});
                return;
            }
        }
        if (notify(text, {}) || !windowsSeen())
            return;
        QMessageBox box(QMessageBox::Information, QStringLiteral("Mantole"), text);
        QPushButton *showButton = opener.isEmpty() ? nullptr : box.addButton(show, QMessageBox::ActionRole);
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
        box.exec();
        if (showButton && box.clickedButton() == showButton)
            QProcess::startDetached(opener, {m_lastFolder});
    }

private:
    // Whether a window reaches anyone: not on the offscreen or minimal
    // platform of a script without a display, where a box would wait for
    // ever. The question's answer there is no; the rest is printed.
    static bool windowsSeen()
    {
        const QString platform = QGuiApplication::platformName();
        return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    }
    // True when the notification service took the text; output, when
    // given, receives what notify-send printed.
    static bool notify(const QString &text, const QStringList &options, QString *output = nullptr)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
        if (program.isEmpty())
            return false;
        QProcess process;
        process.start(program, QStringList{QStringLiteral("--app-name=Mantole"), QStringLiteral("--icon=mantole")}
                                   + options + QStringList{QStringLiteral("Mantole"), text});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    }

    ShellTexts m_texts;
    QStringList m_written;
    QString m_lastFolder;
};

} // namespace

int main(int argc, char *argv[])
{
    // Answered before any window, so that they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("mantole-shell %s\n", qPrintable(ProgramVersion()));
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s", kUsage);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--register") == 0 || std::strcmp(argv[1], "--unregister") == 0)) {
        QCoreApplication application(argc, argv);
        // The wizard's name, so that its settings in the user's folders are ours.
        QCoreApplication::setApplicationName(QStringLiteral("mantole"));
        return registration(QString::fromLocal8Bit(argv[1]));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--register-all-users") == 0) {
        if (argc != 4) {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
        QCoreApplication application(argc, argv);
        const QStringList arguments = QCoreApplication::arguments();
        return allUsersRegistration(arguments.at(2), arguments.at(3));
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mantole"));
    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    if (arguments.size() < 2 || (command != QLatin1String("to-exe") && command != QLatin1String("to-zip"))) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const ShellHandlerSettings stored = ShellHandlerSettings::load(QApplication::applicationDirPath());
    ShellHandlerSettings settings = wizardSettings(stored.programFolder);
    settings.datePrefix = stored.datePrefix;
    settings.dayFirst = stored.dayFirst;
    settings.lastFolder = stored.lastFolder;
    DesktopUser user{ShellTexts(settings.languageFile)};
    ShellHandler handler(settings, user);
    bool allDone = true;
    for (const QString &file : MenuArguments::localFiles(arguments.mid(1)))
        allDone = (command == QLatin1String("to-exe") ? handler.zipToExe(file) : handler.exeToZip(file)) && allDone;
    user.tellWritten();
    return allDone ? 0 : 1;
}
