// The extractor stub: a Windows program that finds the options header right
// after its own image and the archive at the end of its own file, and
// extracts the archive as the header says. Switches for unattended use:
//   -s silent, -d DIR target folder, -p PASSWORD, -y overwrite all,
//   -l list the contents, -t test without extracting, -? help,
//   -a (or -accept-licence) accept the package's licence ("/" works as "-").
// The run started again with administrator rights also gets -x (extract at
// once), -o ask|always|never, -i the selected entries and -c the command.
// Exit codes (ExitCode.h): 0 success, 1 error, 2 cancelled (the licence
// declined included); in silent mode the exit code of the command run after
// extraction.
// This file holds the flow of a run; its windows, the elevated run and the
// pure parts (switches, hand-over, help layout) live in files of their own.

#include "App.h"
#include "CommandExpansion.h"
#include "Console.h"
#include "ElevatedRun.h"
#include "ExitCode.h"
#include "Extractor.h"
#include "FolderChoice.h"
#include "HandOver.h"
#include "HelpLayout.h"
#include "MainWindow.h"
#include "PackageLicence.h"
#include "PeLayout.h"
#include "ProblemReport.h"
#include "ProgressWindow.h"
#include "SfxHeader.h"
#include "StubArchive.h"
#include "StubFiles.h"
#include "StubStrings.h"
#include "StubTexts.h"
#include "StubWindows.h"
#include "Switches.h"
#include "TempFolder.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <objbase.h>

#include <string>
#include <vector>

namespace {

using stubfolder::lastPart;
using stubstrings::replaceAll;
using stubstrings::withBackslash;
using zipformat::SfxHeader;

// The -o values name Overwrite's values by their order.
static_assert(static_cast<int>(Overwrite::Ask) == 0 && static_cast<int>(Overwrite::Always) == 1
              && static_cast<int>(Overwrite::Never) == 2);

bool sameText(const std::wstring &a, const wchar_t *b)
{
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

Switches parseSwitches()
{
    int count = 0;
    wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> afterName;
    for (int i = 1; args && i < count; ++i)
        afterName.push_back(args[i]);
    LocalFree(args);
    return Switches::parse(afterName, sameText);
}

Options readOptions(const StubArchive &archive)
{
    Options o;
    const auto read = [&archive](uint64_t offset, void *dest, size_t count) {
        return archive.readAt(offset, dest, count);
    };
    const std::optional<SfxHeader> header = zipformat::readHeaderAtImageEnd(read, archive.imageEnd()).header;
    if (!header)
        return o; // an archive simply appended: the defaults
    // Texts are UTF-8; headers that are not hold the Windows code page.
    o.caption = decodeText(header->caption, true, CP_ACP);
    if (o.caption.empty())
        o.caption = text(Text::DefaultCaption);
    o.folder = decodeText(header->defaultDir, true, CP_ACP);
    o.command = decodeText(header->commandLine, true, CP_ACP);
    o.message = decodeText(header->message, true, CP_ACP);
    o.flags = header->flags;
    return o;
}

// The folder with its %NAME% variables replaced by their values here, as
// the shell does ("%USERPROFILE%\Desktop"); an unknown one stays as written.
std::wstring expandVariables(const std::wstring &folder)
{
    if (folder.find(L'%') == std::wstring::npos)
        return folder;
    const DWORD needed = ExpandEnvironmentStringsW(folder.c_str(), nullptr, 0);
    if (needed == 0)
        return folder;
    std::wstring expanded(needed, L'\0');
    const DWORD written = ExpandEnvironmentStringsW(folder.c_str(), expanded.data(), needed);
    if (written == 0 || written > needed)
        return folder;
    expanded.resize(written - 1); // without the terminating zero
    return expanded;
}

// The proposed folder: "><" is a new folder inside the user's temporary
// folder; environment variables are expanded. Without one, an auto-run
// package extracts into a new folder named after the executable beside it
// (never among the files already there); otherwise the executable's own
// folder is proposed.
std::wstring proposedFolder(App &app)
{
    const Options &o = app.options;
    if (o.folder.empty()) {
        const std::wstring path = ownPath();
        const std::wstring beside = path.substr(0, path.find_last_of(L"\\/") + 1);
        if (!o.has(SfxHeader::AutoRun))
            return beside;
        std::wstring name = lastPart(path);
        const size_t dot = name.find_last_of(L'.');
        if (dot != std::wstring::npos && dot > 0)
            name.resize(dot);
        app.packageName = name;
        return beside + name;
    }
    const std::wstring folder = expandVariables(o.folder);
    if (folder.find(L"><") == std::wstring::npos) {
        const std::wstring name = lastPart(folder);
        if (!name.empty() && folder.find_first_of(L"\\/") != std::wstring::npos)
            app.packageName = name;
        return folder;
    }
    app.tempFolder = makeTempFolder();
    return replaceAll(folder, L"><", app.tempFolder.empty() ? userTempFolder() : app.tempFolder);
}

// Whether the files went to the folder made for this run.
bool inTempFolder(const App &app)
{
    const std::wstring folder = withBackslash(app.chosen.folder);
    return !app.tempFolder.empty() && folder.size() >= app.tempFolder.size()
        && CompareStringOrdinal(folder.c_str(), static_cast<int>(app.tempFolder.size()), app.tempFolder.c_str(),
                                static_cast<int>(app.tempFolder.size()), TRUE) == CSTR_EQUAL;
}

// Runs the command with the folder as its working folder; a document opens
// with its associated program. Returns the exit code when waiting.
int runCommand(const std::wstring &command, const std::wstring &folder, bool wait)
{
    std::wstring file = command;
    std::wstring parameters;
    if (!command.empty() && command[0] == L'"') {
        const size_t close = command.find(L'"', 1);
        file = command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
        if (close != std::wstring::npos && close + 1 < command.size())
            parameters = command.substr(close + 2);
    } else if (GetFileAttributesW((withBackslash(folder) + command).c_str()) == INVALID_FILE_ATTRIBUTES
               && GetFileAttributesW(command.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const size_t space = command.find(L' ');
        if (space != std::wstring::npos) {
            file = command.substr(0, space);
            parameters = command.substr(space + 1);
        }
    }
    SetCurrentDirectoryW(folder.c_str());
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | (wait ? SEE_MASK_FLAG_NO_UI : 0);
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return kNotStarted;
    DWORD code = 0;
    if (info.hProcess) {
        if (wait) {
            WaitForSingleObject(info.hProcess, INFINITE);
            GetExitCodeProcess(info.hProcess, &code);
        }
        CloseHandle(info.hProcess);
    }
    return static_cast<int>(code);
}

void connectQuestions(App &app, Extractor &extractor)
{
    if (app.switches.silent)
        return; // nobody to ask: existing files are kept, a wrong password is an error
    extractor.askOverwrite = [&app](const OverwriteQuestion &question) {
        return askOverwrite(app.state.window, question);
    };
    // The password held when asked is the one that failed; none means it
    // was only missing.
    extractor.askPassword = [&app](const std::wstring &entry, std::string &password) {
        std::wstring typed;
        const bool lastWasWrong = !password.empty();
        if (!askPassword(app.state.window, entry, lastWasWrong, typed)) {
            app.state.wrongPasswordRefused = lastWasWrong;
            return false;
        }
        password = toUtf8(typed);
        return true;
    };
}

bool enoughSpace(const App &app, uint64_t &needed, uint64_t &available)
{
    needed = 0;
    available = 0;
    if (app.options.has(SfxHeader::NoCheckSize))
        return true;
    for (size_t i = 0; i < app.archive.entries().size(); ++i)
        if (app.chosen.selected.empty() || app.chosen.selected[i])
            needed += app.archive.entries()[i].uncompressedSize;
    std::wstring probe = withBackslash(app.chosen.folder);
    ULARGE_INTEGER free {};
    // The folder may not exist yet: ask about the nearest one that does.
    while (!GetDiskFreeSpaceExW(probe.c_str(), &free, nullptr, nullptr)) {
        const size_t cut = probe.find_last_of(L"\\/", probe.size() - 2);
        if (cut == std::wstring::npos || cut < 2)
            return true;
        probe.resize(cut + 1);
    }
    available = free.QuadPart;
    return available >= needed;
}

// Extracts with the settings in app; returns the exit code. Sets
// backToChoice when nothing was extracted and the user may pick another
// folder.
int extract(App &app)
{
    app.state.backToChoice = false;
    app.chosen.folder = fullPath(app.chosen.folder);
    uint64_t needed = 0, available = 0;
    if (!enoughSpace(app, needed, available)) {
        tell(app, say(Text::NotEnoughSpace, {app.chosen.folder, sizeText(needed), sizeText(available)}),
             MB_ICONWARNING);
        app.state.backToChoice = true;
        return kError;
    }
    Extractor extractor(app.archive, app.chosen.folder, app.chosen.overwrite, toUtf8(app.switches.password));
    connectQuestions(app, extractor);
    if (app.state.window)
        extractor.progress = [&app](uint64_t done, uint64_t total, const std::wstring &entry) {
            return showProgress(app, done, total, entry);
        };
    const ExtractResult result = extractor.run(app.chosen.selected, false);
    if (result.accessDenied) {
        extractor.removeCreated();
        // Silent, or already started again with the rights: say it once.
        if (app.switches.silent || app.switches.atOnce) {
            tell(app, say(Text::AccessDeniedSilent, {app.chosen.folder}));
            return kError;
        }
        if (MessageBoxW(app.state.window, say(Text::AccessDeniedAsk, {app.chosen.folder}).c_str(),
                        app.options.caption.c_str(), MB_YESNO | MB_ICONWARNING)
            == IDYES) {
            const int code = restartElevated(app);
            if (code >= 0) {
                app.state.handedOver = true;
                return code;
            }
        }
        app.state.backToChoice = true;
        return kError;
    }
    if (result.cancelled) {
        const int removed = extractor.removeCreated();
        const std::wstring count = decimal(static_cast<uint64_t>(removed));
        if (app.state.wrongPasswordRefused)
            tell(app, say(Text::CancelledWrongPassword, {count}), MB_ICONWARNING);
        else
            tell(app, say(Text::CancelledRemoved, {count}), MB_ICONINFORMATION);
        return kCancelled;
    }
    if (!result.problems.empty()) {
        extractor.removeEmptyFolders();
        reportProblems(app, result, false);
        return kError;
    }
    return kSuccess;
}

// Extracts with no choice asked first, in a window showing the entry being
// written and a Cancel button.
int extractWithProgress(App &app)
{
    app.state.window = openProgressWindow(app);
    if (app.state.window)
        pumpMessages();
    const int code = extract(app);
    if (app.state.window)
        DestroyWindow(app.state.window);
    app.state.window = nullptr;
    return code;
}

// The entries -i selects: index ranges, or @file holding them.
std::vector<bool> parseSelection(std::wstring ranges, size_t count)
{
    if (!ranges.empty() && ranges[0] == L'@') {
        const std::string bytes = readFileBytes(ranges.substr(1));
        ranges.assign(bytes.begin(), bytes.end()); // digits, commas and dashes only
    }
    return stubhandover::selectionFromRanges(ranges, count);
}

int listContents(const App &app)
{
    std::wstring text;
    for (const StubEntry &e : app.archive.entries())
        text += decimal(e.uncompressedSize) + L"\t" + e.name + L"\r\n";
    writeStd(STD_OUTPUT_HANDLE, text);
    return kSuccess;
}

int testContents(App &app)
{
    Extractor extractor(app.archive, std::wstring(), Overwrite::Never, toUtf8(app.switches.password));
    connectQuestions(app, extractor);
    const ExtractResult result = extractor.run({}, true);
    if (result.cancelled) {
        if (app.state.wrongPasswordRefused)
            tell(app, text(Text::TestWrongPassword), MB_ICONWARNING);
        return kCancelled;
    }
    if (!result.problems.empty()) {
        reportProblems(app, result, true);
        return kError;
    }
    if (app.switches.silent || hasConsole())
        writeStd(STD_OUTPUT_HANDLE, std::wstring(text(Text::NoErrorsShort)) + L"\r\n");
    else
        tell(app, text(Text::NoErrors), MB_ICONINFORMATION);
    return kSuccess;
}

// The help: on the console when there is one, else in a message box.
int showHelp(const App &app)
{
    const std::wstring help = say(Text::Help, {lastPart(ownPath())});
    if (hasConsole()) {
        writeStd(STD_OUTPUT_HANDLE, stubhelp::forConsole(help));
        return kSuccess;
    }
    MessageBoxW(nullptr, stubhelp::forMessageBox(help).c_str(), app.options.caption.c_str(),
                MB_OK | MB_ICONINFORMATION);
    return kSuccess;
}

// A package with a licence extracts nothing until it is accepted: in its
// box, or by -a, which a silent run needs, since nobody reads a box there.
// Returns kSuccess to go on.
int acceptLicence(App &app)
{
    const std::wstring licence = packageLicence();
    if (licence.empty())
        return kSuccess;
    if (!app.switches.acceptLicence) {
        if (app.switches.silent) {
            tell(app, text(Text::LicenceNeedsSwitch));
            return kError;
        }
        if (!askLicence(app.options.caption, licence))
            return kCancelled;
    }
    app.chosen.licenceAccepted = true;
    return kSuccess;
}

// Tells of the success and runs the command; commandRan says whether it
// was started (none given, declined and failing to start leave it false).
int afterExtraction(App &app, bool &commandRan)
{
    const bool silent = app.switches.silent;
    if (!silent && !app.options.has(SfxHeader::NoSuccessMsg))
        tell(app, say(Text::Extracted, {app.chosen.folder}), MB_ICONINFORMATION);
    if (app.chosen.command.empty())
        return kSuccess;
    const std::wstring command = stubcommand::expandFolderMarks(app.chosen.command, withBackslash(app.chosen.folder));
    if (!silent && app.options.has(SfxHeader::AskCmdLine) && !app.switches.hasCommand
        && MessageBoxW(nullptr, say(Text::RunNow, {command}).c_str(), app.options.caption.c_str(),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return kSuccess;
    // Files in the temporary folder are removed once the command has ended.
    const int code = runCommand(command, app.chosen.folder, silent || inTempFolder(app));
    commandRan = code >= 0;
    if (code < 0) {
        tell(app, say(Text::CommandFailed, {command}));
        return kError;
    }
    return silent ? code : kSuccess;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    App app;
    app.switches = parseSwitches();
    if (!app.switches.passwordFile.empty()) {
        app.switches.password = decodeText(readFileBytes(app.switches.passwordFile), true, CP_ACP);
        DeleteFileW(app.switches.passwordFile.c_str());
    }
    // A script reads a console, a file or a pipe and must never wait on a
    // window: silent runs, and -l/-t with somewhere to write, ask nothing.
    if ((app.switches.list || app.switches.test) && hasConsole())
        app.switches.silent = true;
    if (!app.switches.bad.empty()) {
        // Not silent and nowhere to write: started from a shortcut, a box.
        app.switches.silent = app.switches.silent || hasConsole();
        tell(app, say(Text::UnknownSwitch, {app.switches.bad}));
        return kError;
    }
    if (!app.archive.open(ownPath())) {
        app.switches.silent = app.switches.silent || hasConsole() || app.switches.list;
        tell(app, say(Text::CannotRead, {app.archive.error()}));
        return kError;
    }
    app.options = readOptions(app.archive);
    if (app.switches.help)
        return showHelp(app);
    if (app.switches.list)
        return listContents(app);
    if (app.switches.test)
        return testContents(app);

    // The licence comes first: the package's message may already speak of
    // what the user has not agreed to.
    if (const int code = acceptLicence(app); code != kSuccess)
        return code;
    const Options &o = app.options;
    if (!app.switches.silent && !app.switches.atOnce && !o.message.empty()) {
        std::wstring message = o.message;
        UINT buttons = MB_OK | MB_ICONINFORMATION; // a plain message asks nothing
        if (message[0] == 1 || message[0] == 2) {
            buttons = (message[0] == 1 ? MB_OKCANCEL : MB_YESNO) | MB_ICONQUESTION;
            message.erase(0, 1);
        }
        const int answer = MessageBoxW(nullptr, message.c_str(), o.caption.c_str(), buttons);
        if (answer == IDCANCEL || answer == IDNO)
            return kCancelled;
    }

    app.chosen.folder = proposedFolder(app);
    if (app.switches.hasFolder)
        app.chosen.folder = app.switches.folder;
    app.chosen.command = app.switches.hasCommand ? app.switches.command : o.command;
    app.chosen.overwrite = app.switches.hasOverwrite ? app.switches.overwrite
        : app.switches.overwriteAll                  ? Overwrite::Always
        : o.has(SfxHeader::OverwriteNever)           ? Overwrite::Never
        : o.has(SfxHeader::OverwriteAlways)          ? Overwrite::Always
                                                     : Overwrite::Ask;
    if (app.switches.silent && app.chosen.overwrite == Overwrite::Ask)
        app.chosen.overwrite = Overwrite::Never; // nobody to ask: keep what is there
    if (app.switches.hasSelection)
        app.chosen.selected = parseSelection(app.switches.selection, app.archive.entries().size());

    int code = kSuccess;
    if (app.switches.silent)
        code = extract(app);
    else if (app.switches.atOnce || o.has(SfxHeader::AutoRun))
        code = extractWithProgress(app);
    else
        code = showMainWindow(app, extract);
    app.state.window = nullptr;
    bool commandRan = false;
    if (code == kSuccess && !app.state.handedOver)
        code = afterExtraction(app, commandRan);
    if (!app.tempFolder.empty()) {
        // The temporary folder goes, itself included, once its command has
        // ended, or when the extraction did not succeed (the run started
        // again with administrator rights ran the command itself); files
        // extracted there with no command run (none, or declined) stay for
        // the user, as the success message said. A folder chosen instead
        // leaves it empty. Our own current folder must not hold it.
        SetCurrentDirectoryW(userTempFolder().c_str());
        const bool commandDone = commandRan || (app.state.handedOver && !app.chosen.command.empty());
        if (inTempFolder(app) && (code != kSuccess || commandDone))
            removeTreeOnceFree(app.tempFolder);
        else
            RemoveDirectoryW(app.tempFolder.c_str());
    }
    return code;
}
