/*
 * Builds the stub's modal dialogs (overwrite question, password prompt, licence and error report)
 * from dialog resources, filling their texts from the text table and growing them to fit. Each
 * public ask or show function packs its inputs into a struct on its own stack and passes its
 * address as the DialogBoxParamW init parameter; the dialog procedure reads it in WM_INITDIALOG.
 * The layout helpers work in dialog client coordinates: fitText measures wrapped text and enlarges
 * the control, shiftControls pushes whatever lies at or below a line down and enlarges the window,
 * and recentre then places the resized window in the work area.
 */
#include "StubWindows.h"

#include "resource.h"

namespace {

// Converts the control's screen rectangle to the dialog's client coordinates; treating the RECT as
// two POINTs maps both corners in one call.
RECT childRect(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Carries the threshold and offset through EnumChildWindows' single LPARAM.
struct Shift {
    int from;
    int by;
};

// Moves only children whose top is at or below the threshold, keeping their size; returning TRUE
// keeps the enumeration going over every child.
BOOL CALLBACK shiftChild(HWND control, LPARAM data)
{
    const Shift *shift = reinterpret_cast<const Shift *>(data);
    const HWND dialog = GetParent(control);
    const RECT r = childRect(dialog, control);
    if (r.top >= shift->from)
        SetWindowPos(control, nullptr, r.left, r.top + shift->by, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Moves the controls from `from` (client y) downwards by `by` pixels and
// resizes the window to match.
void shiftControls(HWND dialog, int from, int by)
{
    Shift shift{from, by};
    EnumChildWindows(dialog, shiftChild, reinterpret_cast<LPARAM>(&shift));
    // A negative `by`, as closeGap passes, shrinks the window instead; its position is kept.
    RECT w;
    GetWindowRect(dialog, &w);
    SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left, w.bottom - w.top + by,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The height the text needs at the control's width, wrapped as the control
// wraps it.
int neededHeight(HWND control, const std::wstring &text, UINT extraFlags)
{
    // Starts from the control's client width so DT_CALCRECT wraps at that width and leaves the
    // needed height in r.
    RECT r;
    GetClientRect(control, &r);
    const HDC dc = GetDC(control);
    // Measures with the control's own font so the height matches what it draws; the old object is
    // restored before the DC is released.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | extraFlags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r.bottom - r.top;
}

// Makes the control tall enough for its text (never more than half the
// screen), moving what is below it down.
void fitText(HWND dialog, int id, const std::wstring &text, UINT extraFlags)
{
    const HWND control = GetDlgItem(dialog, id);
    SetWindowTextW(control, text.c_str());
    const RECT r = childRect(dialog, control);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int height = neededHeight(control, text, extraFlags);
    // Caps the height: with a work area 1040 pixels high the control grows to at most 520, and
    // longer text is cut off.
    if (height > (work.bottom - work.top) / 2)
        height = (work.bottom - work.top) / 2;
    // Controls never shrink. Example: a control 40 high whose text needs 70 gives grow 30, so
    // everything from its bottom edge moves 30 down and the window gets 30 taller.
    const int grow = height - (r.bottom - r.top);
    if (grow <= 0)
        return;
    // Shifting from r.bottom leaves the control itself in place, since its top lies above that
    // line.
    shiftControls(dialog, r.bottom, grow);
    SetWindowPos(control, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Centres the window on its owner's screen after it changed size.
void recentre(HWND window)
{
    RECT w, work;
    GetWindowRect(window, &w);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Example: a work area from 0 to 1040 and a window 600 high give y 220.
    const int x = work.left + ((work.right - work.left) - (w.right - w.left)) / 2;
    const int y = work.top + ((work.bottom - work.top) - (w.bottom - w.top)) / 2;
    // A window taller than the work area is pinned to its top so the caption stays reachable; x is
    // not clamped.
    SetWindowPos(window, nullptr, x, y < work.top ? work.top : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The OverwriteQuestion is only read during WM_INITDIALOG, so it is not stored; the dialog ends
// with the id of the button pressed, which askOverwrite maps to an answer.
INT_PTR CALLBACK overwriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto *question = reinterpret_cast<const OverwriteQuestion *>(lParam);
        SetWindowTextW(dialog, text(Text::OverwriteCaption));
        setTexts(dialog, {{IDYES, Text::Yes}, {IDC_YES_ALL, Text::YesToAll}, {IDNO, Text::No},
                          {IDC_NO_ALL, Text::NoToAll}, {IDCANCEL, Text::Cancel}});
        SetDlgItemTextW(dialog, IDC_EXISTING_INFO,
                        say(Text::ExistingFileInfo, {sizeText(question->existingSize), dateText(question->existingTime)})
                            .c_str());
        SetDlgItemTextW(dialog, IDC_ARCHIVE_INFO,
                        say(Text::ArchiveFileInfo, {sizeText(question->newSize), dateText(question->newTime)}).c_str());
        // The question is fitted after the other texts are set, and recentre runs after it so the
        // grown window is centred.
        fitText(dialog, IDC_OVERWRITE_TEXT, say(Text::OverwriteQuestion, {question->path}), DT_EDITCONTROL);
        recentre(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDYES || id == IDNO || id == IDC_YES_ALL || id == IDC_NO_ALL || id == IDCANCEL) {
            EndDialog(dialog, id);
            return TRUE;
        }
    }
    // FALSE hands every other message to the default dialog handling.
    return FALSE;
}

// entry and lastWasWrong go in; password comes back when OK is pressed.
struct PasswordRequest {
    std::wstring entry;
    bool lastWasWrong;
    std::wstring password;
};

INT_PTR CALLBACK passwordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Stored so the later WM_COMMAND can reach the request; it stays valid because
        // askPassword's frame outlives the modal loop.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto *request = reinterpret_cast<PasswordRequest *>(lParam);
        SetWindowTextW(dialog, text(Text::PasswordCaption));
        setTexts(dialog, {{IDOK, Text::Ok}, {IDCANCEL, Text::Cancel}});
        fitText(dialog, IDC_PASSWORD_TEXT,
                say(request->lastWasWrong ? Text::PasswordWrongFor : Text::PasswordFor, {request->entry}), 0);
        recentre(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        if (LOWORD(wParam) == IDOK) {
            auto *request = reinterpret_cast<PasswordRequest *>(GetWindowLongPtrW(dialog, DWLP_USER));
            // The zeroed buffer yields an empty password if reading fails; at most 255 characters
            // are kept.
            wchar_t typed[256] = {};
            GetDlgItemTextW(dialog, IDC_PASSWORD, typed, 256);
            request->password = typed;
        }
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// Points at the caller's strings, which must live until the dialog closes.
struct Licence {
    const std::wstring *caption;
    const std::wstring *text;
};

INT_PTR CALLBACK licenceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto *licence = reinterpret_cast<const Licence *>(lParam);
        SetWindowTextW(dialog, licence->caption->c_str());
        setWindowIcon(dialog);
        setTexts(dialog, {{IDOK, Text::LicenceAccept}, {IDCANCEL, Text::LicenceDecline}});
        fitText(dialog, IDC_LICENCE_INTRO, text(Text::LicenceIntro), 0);
        const HWND box = GetDlgItem(dialog, IDC_LICENCE_TEXT);
        SendMessageW(box, EM_SETLIMITTEXT, 0, 0); // as long as the licence is
        SetWindowTextW(box, licence->text->c_str());
        SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
        recentre(dialog);
        SetForegroundWindow(dialog);
        // The reader starts at the top of the text, nothing selected; Enter
        // there presses the default button, which declines.
        SetFocus(box);
        SendMessageW(box, EM_SETSEL, 0, 0);
        // Returning FALSE stops the dialog manager from moving the focus away from the text box
        // again.
        return FALSE; // the focus is set
    }
    // Read-only text on the window colour, as text to be read rather than a
    // field turned off.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_LICENCE_TEXT)) {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

struct Report {
    const std::wstring *caption;
    const std::wstring *summary;
    const std::wstring *list;
};

// Shows an error icon, the summary and the full list, and beeps once when it opens.
INT_PTR CALLBACK reportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto *report = reinterpret_cast<const Report *>(lParam);
        SetWindowTextW(dialog, report->caption->c_str());
        setTexts(dialog, {{IDOK, Text::Ok}, {IDC_REPORT_LIST_LABEL, Text::ReportFullList}});
        SendDlgItemMessageW(dialog, IDC_REPORT_ICON, STM_SETICON,
                            reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32513))), 0); // IDI_ERROR
        SetDlgItemTextW(dialog, IDC_REPORT_SUMMARY, report->summary->c_str());
        SetDlgItemTextW(dialog, IDC_REPORT_LIST, report->list->c_str());
        setWindowIcon(dialog);
        MessageBeep(MB_ICONERROR);
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE; // the focus is set
    }
    // Both OK and closing end with IDOK, so the report has a single outcome, which showReport
    // discards.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// Loads icon resource 1 at the system's large and small sizes; each is sent only if it loaded, so
// a missing icon leaves the window's default.
void setWindowIcon(HWND window)
{
    const HINSTANCE self = GetModuleHandleW(nullptr);
    const HANDLE big = LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                  GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    const HANDLE small = LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    if (big)
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void setTexts(HWND dialog, std::initializer_list<std::pair<int, Text>> texts)
{
    for (const auto &[id, which] : texts)
        SetDlgItemTextW(dialog, id, text(which));
}

// Moves every control from nextId's top up to bandId's top and shrinks the window alike, hiding
// the band. Example: band top 100 and next top 160 give a shift of -60.
void closeGap(HWND dialog, int bandId, int nextId)
{
    const RECT band = childRect(dialog, GetDlgItem(dialog, bandId));
    const RECT next = childRect(dialog, GetDlgItem(dialog, nextId));
    shiftControls(dialog, next.top, band.top - next.top);
}

// Converts UTC to local time by the current time zone and formats it with the user's short date
// and time without seconds; either conversion failing gives an empty string.
std::wstring dateText(const FILETIME &utc)
{
    SYSTEMTIME universal, local;
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return std::wstring();
    wchar_t date[80] = {};
    wchar_t time[80] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 80);
    GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, time, 80);
    return std::wstring(date) + L" " + time;
}

// Any other result, including a failed dialog, counts as Cancel.
OverwriteAnswer askOverwrite(HWND owner, const OverwriteQuestion &question)
{
    switch (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_OVERWRITE), owner, overwriteProc,
                            reinterpret_cast<LPARAM>(&question))) {
    case IDYES: return OverwriteAnswer::Yes;
    case IDC_YES_ALL: return OverwriteAnswer::YesToAll;
    case IDC_NO_ALL: return OverwriteAnswer::NoToAll;
    case IDNO: return OverwriteAnswer::No;
    default: return OverwriteAnswer::Cancel;
    }
}

// Returns false on Cancel or if the dialog cannot be shown, leaving the caller's password
// untouched; it is written only after OK.
bool askPassword(HWND owner, const std::wstring &entry, bool lastWasWrong, std::wstring &password)
{
    PasswordRequest request{entry, lastWasWrong, std::wstring()};
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PASSWORD), owner, passwordProc,
                        reinterpret_cast<LPARAM>(&request)) != IDOK)
        return false;
    password = request.password;
    return true;
}

// With no owner the licence shows as a top-level window of its own; only Accept returns true.
bool askLicence(const std::wstring &caption, const std::wstring &licence)
{
    Licence shown{&caption, &licence};
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LICENCE), nullptr, licenceProc,
                           reinterpret_cast<LPARAM>(&shown))
        == IDOK;
}

void showReport(HWND owner, const std::wstring &caption, const std::wstring &summary, const std::wstring &list)
{
    Report report{&caption, &summary, &list};
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_REPORT), owner, reportProc,
                    reinterpret_cast<LPARAM>(&report));
}
