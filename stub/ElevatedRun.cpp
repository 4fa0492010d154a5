// The run started again with administrator rights: the user's choices
// handed over as switches and files of the user's temporary folder, and
// the wait for it.

#include "ElevatedRun.h"

#include "ExitCode.h"
#include "HandOver.h"
#include "StubFiles.h"
#include "StubStrings.h"
#include "TempFolder.h"

#include <shellapi.h>

namespace {

// A file of the user's temporary folder through which this run hands
// something over to the run it starts again.
std::wstring handOverFile(const wchar_t *what)
{
    return userTempFolder() + L"sfx" + stubstrings::hex(GetCurrentProcessId()) + L"-" + what + L".txt";
}

bool allSelected(const std::vector<bool> &selected)
{
    bool all = true;
    for (bool s : selected)
        all = all && s;
    return all;
}

// Starts the program, waits for it and gives its exit code; the window
// hides while the other run shows its own.
int runElevated(const App &app, const std::wstring &parameters)
{
    const std::wstring self = ownPath();
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.hwnd = app.state.window;
    info.lpVerb = L"runas";
    info.lpFile = self.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info) && info.hProcess) {
        if (app.state.window)
            ShowWindow(app.state.window, SW_HIDE);
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD exitCode = kError;
        GetExitCodeProcess(info.hProcess, &exitCode);
        CloseHandle(info.hProcess);
        return static_cast<int>(exitCode);
    }
    if (GetLastError() != ERROR_CANCELLED)
        tell(app, text(Text::ElevationFailed));
    return kNotStarted;
}

} // namespace

int restartElevated(const App &app)
{
    stubhandover::HandOver handOver;
    handOver.folder = app.chosen.folder;
    handOver.overwrite = app.chosen.overwrite;
    std::wstring listFile;
    if (!allSelected(app.chosen.selected)) {
        handOver.hasSelection = true;
        handOver.selection = stubhandover::selectionRanges(app.chosen.selected);
        // A command line holds 32,767 characters: a long selection goes
        // through a file.
        if (handOver.selection.size() > 8000) {
            listFile = handOverFile(L"selection");
            if (!writeTextFile(listFile, handOver.selection))
                return kNotStarted;
            handOver.selection = L"@" + listFile;
        }
    }
    // The password goes through a file of the user's own temporary folder:
    // a command line can be read by other programs and lands in audit logs.
    if (!app.switches.password.empty()) {
        handOver.keyFile = handOverFile(L"key");
        if (!writeTextFile(handOver.keyFile, app.switches.password))
            return kNotStarted;
    }
    handOver.hasCommand = app.chosen.command != app.options.command;
    handOver.command = app.chosen.command;
    handOver.licenceAccepted = app.chosen.licenceAccepted;
    const int code = runElevated(app, handOver.parameters());
    if (!listFile.empty())
        DeleteFileW(listFile.c_str());
    if (!handOver.keyFile.empty())
        DeleteFileW(handOver.keyFile.c_str());
    return code;
}
