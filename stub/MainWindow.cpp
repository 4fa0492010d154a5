// The main window: the choices before extracting (folder, overwrite rule,
// entries, command), Browse, the list of entries to tick, and the hand-off
// to the extraction.

#include "MainWindow.h"

#include "ExitCode.h"
#include "FileSelection.h"
#include "FolderChoice.h"
#include "SfxHeader.h"
#include "StubFiles.h"
#include "StubTexts.h"
#include "StubWindows.h"
#include "resource.h"

#include <commctrl.h>
#include <shlobj.h>

namespace {

using zipformat::SfxHeader;

// Holds the app and the extraction function together; showMainWindow passes its address as the
// dialog's init parameter, and mainProc keeps it in DWLP_USER. It lives on showMainWindow's stack,
// which outlasts the modal dialog.
struct MainWindow {
    App &app;
    int (*extract)(App &app);
};

// These controls are disabled while extract runs and enabled again when the user goes back to
// choosing. IDCANCEL is not among them, so Cancel stays usable during an extraction.
const int kChoiceControls[] = {IDC_FOLDER, IDC_BROWSE, IDC_OVERWRITE, IDC_FILES, IDC_SELECT_ALL,
                               IDC_SELECT_NONE, IDC_COMMAND, IDOK};

void hide(HWND dialog, std::initializer_list<int> ids)
{
    for (int id : ids)
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
}

// The buffer gets one extra character for the terminating zero that GetDlgItemTextW writes, and is
// then cut back to the length. An empty control gives an empty string.
std::wstring dialogText(HWND dialog, int id)
{
    const int length = GetWindowTextLengthW(GetDlgItem(dialog, id));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetDlgItemTextW(dialog, id, &text[0], length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The list of entries to pick: virtual, so that tens of thousands of
// entries open at once; the ticks are the chosen selection, drawn as state
// images.
void initFileList(HWND dialog, App &app)
{
    HWND list = GetDlgItem(dialog, IDC_FILES);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // With the state image in the callback mask, the list stores no ticks of its own: it asks
    // through LVN_GETDISPINFOW, and fileListNotice answers from app.chosen.selected.
    ListView_SetCallbackMask(list, LVIS_STATEIMAGEMASK);
    LVCOLUMNW column {};
    column.mask = LVCF_WIDTH;
    RECT r;
    GetClientRect(list, &r);
    // The column is the client width less a vertical scroll bar, so names fill the row without a
    // horizontal scroll bar once the vertical one shows.
    column.cx = r.right - GetSystemMetrics(SM_CXVSCROLL);
    ListView_InsertColumn(list, 0, &column);
    std::vector<bool> &selected = app.chosen.selected;
    // A selection whose size differs from the entry count, such as the empty one when no -i was
    // given, becomes "all ticked". One parsed from -i has exactly the entry count and is kept.
    if (selected.size() != app.archive.entries().size())
        selected.assign(app.archive.entries().size(), true);
    ListView_SetItemCountEx(list, static_cast<int>(selected.size()), LVSICF_NOINVALIDATEALL);
}

void setTicked(App &app, size_t index, bool ticked)
{
    // Ticking a folder also sets every entry whose name starts with the folder's name, so the
    // whole subtree follows it.
    stubselection::tick(app.archive.entries(), app.chosen.selected, index, ticked);
}

// Before extracting, the line that then names the entry being written
// tells what the ticked entries hold (all of them without a list).
void showChosenSize(HWND dialog, const App &app)
{
    // The counts cover all entries when the selection's size differs from the entry count. For
    // example, with "a/" (0 bytes), "a/x" (10) and "b" (5) all ticked, this gives 2 files and 15
    // bytes; a folder adds its size but no file.
    const stubselection::Contents chosen = stubselection::chosenContents(app.archive.entries(), app.chosen.selected);
    SetDlgItemTextW(dialog, IDC_CURRENT,
                    say(chosen.files == 1 ? Text::ArchiveHoldsOne : Text::ArchiveHolds,
                        {decimal(chosen.files), sizeText(chosen.bytes)})
                        .c_str());
}

void fileListNotice(HWND dialog, App &app, NMHDR *notice)
{
    HWND list = notice->hwndFrom;
    const std::vector<bool> &selected = app.chosen.selected;
    switch (notice->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW &item = reinterpret_cast<NMLVDISPINFOW *>(notice)->item;
        // The index is checked against the selection before it is used to index both the entries
        // and the ticks.
        if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= selected.size())
            return;
        if (item.mask & LVIF_TEXT)
            lstrcpynW(item.pszText, app.archive.entries()[item.iItem].name.c_str(), item.cchTextMax);
        if (item.mask & LVIF_STATE) {
            // Among the check box state images, 2 is ticked and 1 is unticked.
            item.state = INDEXTOSTATEIMAGEMASK(selected[item.iItem] ? 2 : 1);
            item.stateMask = LVIS_STATEIMAGEMASK;
        }
        return;
    }
    case NM_CLICK:
    case NM_DBLCLK: {
        LVHITTESTINFO hit {};
        hit.pt = reinterpret_cast<NMITEMACTIVATE *>(notice)->ptAction;
        const int index = ListView_HitTest(list, &hit);
        // Only a click on the check box image toggles the tick; a click on the name only selects
        // the row.
        if (index < 0 || !(hit.flags & LVHT_ONITEMSTATEICON))
            return;
        setTicked(app, static_cast<size_t>(index), !selected[index]);
        break;
    }
    case LVN_KEYDOWN: {
        if (reinterpret_cast<NMLVKEYDOWN *>(notice)->wVKey != VK_SPACE)
            return;
        const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        if (focused < 0)
            return;
        // The new state comes from the focused row and is applied to every selected row and to the
        // focused one. A multi-row selection therefore ends up all ticked or all unticked, rather
        // than each row flipping on its own.
        const bool ticked = !selected[focused];
        for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
             i = ListView_GetNextItem(list, i, LVNI_SELECTED))
            setTicked(app, static_cast<size_t>(i), ticked);
        setTicked(app, static_cast<size_t>(focused), ticked);
        break;
    }
    default: return;
    }
    // The whole list is redrawn, because ticking a folder can change rows other than the one
    // clicked; the count line is then recomputed.
    InvalidateRect(list, nullptr, FALSE);
    showChosenSize(dialog, app);
}

void initMainDialog(HWND dialog, App &app)
{
    // Setting this lets the messages and showProgress use this dialog as their window.
    app.state.window = dialog;
    SetWindowTextW(dialog, app.options.caption.c_str());
    setWindowIcon(dialog);
    setTexts(dialog, {{IDC_FOLDER_LABEL, Text::ExtractTo}, {IDC_BROWSE, Text::Browse},
                      {IDC_OVERWRITE_LABEL, Text::ExistingFiles}, {IDC_SELECT_ALL, Text::SelectAll},
                      {IDC_SELECT_NONE, Text::SelectNone}, {IDC_COMMAND_LABEL, Text::ThenRun},
                      {IDOK, Text::Extract}, {IDCANCEL, Text::Cancel}});
    SetDlgItemTextW(dialog, IDC_FOLDER, app.chosen.folder.c_str());
    HWND overwrite = GetDlgItem(dialog, IDC_OVERWRITE);
    for (Text choice : {Text::AskBeforeReplacing, Text::ReplaceThem, Text::KeepThem})
        SendMessageW(overwrite, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text(choice)));
    // The combo box index is the Overwrite value. This relies on the three strings being added in
    // the order Ask, Always, Never, which matches the enum's 0, 1 and 2.
    SendMessageW(overwrite, CB_SETCURSEL, static_cast<WPARAM>(app.chosen.overwrite), 0);
    // The 0 to 1000 range matches the per-mille position that showProgress sets.
    SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETRANGE32, 0, 1000);

    const bool pickFiles = app.options.has(SfxHeader::AskFiles);
    // The command box is offered only when the header asks for it and a command exists.
    const bool askCommand = app.options.has(SfxHeader::AskCmdLine) && !app.chosen.command.empty();
    if (askCommand)
        SetDlgItemTextW(dialog, IDC_COMMAND, app.chosen.command.c_str());
    if (pickFiles)
        initFileList(dialog, app);
    showChosenSize(dialog, app);
    // Hidden bands close up from the bottom, each onto the next shown one.
    int next = IDC_CURRENT;
    if (!askCommand) {
        hide(dialog, {IDC_COMMAND_LABEL, IDC_COMMAND});
        closeGap(dialog, IDC_COMMAND, next);
    } else {
        next = IDC_COMMAND;
    }
    if (!pickFiles) {
        hide(dialog, {IDC_FILES, IDC_SELECT_ALL, IDC_SELECT_NONE});
        closeGap(dialog, IDC_FILES, next);
    } else {
        next = IDC_FILES;
    }
    if (app.options.has(SfxHeader::HideOverwriteBox)) {
        hide(dialog, {IDC_OVERWRITE_LABEL, IDC_OVERWRITE});
        closeGap(dialog, IDC_OVERWRITE, next);
    }
}

int CALLBACK browseStart(HWND window, UINT message, LPARAM, LPARAM start)
{
    if (message == BFFM_INITIALIZED)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

// Browse starts at the folder shown; a folder picked for the package gets
// the package's own folder name at its end, as the proposed one had it.
void browse(HWND dialog, const App &app)
{
    const std::wstring start = existingFolder(fullPath(dialogText(dialog, IDC_FOLDER)));
    BROWSEINFOW info {};
    info.hwndOwner = dialog;
    info.lpszTitle = text(Text::ChooseFolder);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = browseStart;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    // Null means the user cancelled; the folder shown stays as it was.
    if (!chosen)
        return;
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, path)) {
        SetDlgItemTextW(dialog, IDC_FOLDER, stubfolder::pickedFolder(path, app.packageName).c_str());
    }
    CoTaskMemFree(chosen);
}

// Takes the choices shown and extracts; the choices come back when the
// extraction did not start.
void startFromDialog(HWND dialog, MainWindow &window)
{
    App &app = window.app;
    app.chosen.folder = dialogText(dialog, IDC_FOLDER);
    // Returning before any control is disabled leaves the dialog ready for a folder to be typed.
    if (app.chosen.folder.empty()) {
        tell(app, text(Text::PleaseChooseFolder), MB_ICONWARNING);
        return;
    }
    app.chosen.overwrite = static_cast<Overwrite>(SendDlgItemMessageW(dialog, IDC_OVERWRITE, CB_GETCURSEL, 0, 0));
    // The command is read only when its box is shown; otherwise the command from the switches or
    // the header stays.
    if (IsWindowVisible(GetDlgItem(dialog, IDC_COMMAND)))
        app.chosen.command = dialogText(dialog, IDC_COMMAND);
    for (int id : kChoiceControls)
        EnableWindow(GetDlgItem(dialog, id), FALSE);
    // Focus moves to Cancel because the Extract button that held it is now disabled.
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    // While this flag is set, messages pumped during the extraction cannot start a second
    // extraction, and Cancel only asks to stop.
    app.state.extracting = true;
    const int code = window.extract(app);
    app.state.extracting = false;
    if (app.state.backToChoice) {
        for (int id : kChoiceControls)
            EnableWindow(GetDlgItem(dialog, id), TRUE);
        showChosenSize(dialog, app);
        // Clearing this makes the next run's first entry rewrite the line that now shows the
        // counts again.
        app.state.shownEntry.clear();
        SendDlgItemMessageW(dialog, IDC_PROGRESS, PBM_SETPOS, 0, 0);
        ShowWindow(dialog, SW_SHOW);
        SetFocus(GetDlgItem(dialog, IDC_FOLDER));
        return;
    }
    // The code becomes DialogBoxParamW's result, which showMainWindow returns.
    EndDialog(dialog, code);
}

INT_PTR CALLBACK mainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is null for the messages that arrive before WM_INITDIALOG stores the pointer.
    MainWindow *window = reinterpret_cast<MainWindow *>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        initMainDialog(dialog, reinterpret_cast<MainWindow *>(lParam)->app);
        return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR *>(lParam)->idFrom == IDC_FILES && window)
            fileListNotice(dialog, window->app, reinterpret_cast<NMHDR *>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BROWSE: browse(dialog, window->app); return TRUE;
        case IDC_SELECT_ALL:
        case IDC_SELECT_NONE: {
            std::vector<bool> &selected = window->app.chosen.selected;
            // Select all and Select none set every entry directly, folders included, with no need
            // to follow folder contents.
            selected.assign(selected.size(), LOWORD(wParam) == IDC_SELECT_ALL);
            InvalidateRect(GetDlgItem(dialog, IDC_FILES), nullptr, FALSE);
            showChosenSize(dialog, window->app);
            return TRUE;
        }
        case IDOK:
            if (!window->app.state.extracting)
                startFromDialog(dialog, *window);
            return TRUE;
        case IDCANCEL:
            // During an extraction, Cancel only raises the flag, which showProgress turns into a
            // question.
            if (window->app.state.extracting)
                window->app.state.cancel = true;
            else
                EndDialog(dialog, kCancelled);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // The close box goes through IDCANCEL so that it behaves exactly like Cancel.
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int showMainWindow(App &app, int (*extract)(App &app))
{
    MainWindow window {app, extract};
    return static_cast<int>(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, mainProc,
                                            reinterpret_cast<LPARAM>(&window)));
}
