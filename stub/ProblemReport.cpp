// The report of the entries that could not be extracted or tested, worded
// in the user's language.

#include "ProblemReport.h"

#include "Console.h"
#include "StubTexts.h"
#include "StubWindows.h"

#include <vector>

namespace {

Text problemText(Problem problem)
{
    switch (problem) {
    case Problem::OutsideFolder: return Text::ProblemOutsideFolder;
    case Problem::NameNotAllowed: return Text::ProblemNameNotAllowed;
    case Problem::CannotCreateFolder: return Text::ProblemCannotCreateFolder;
    case Problem::CannotWrite: return Text::ProblemCannotWrite;
    case Problem::AccessDenied: return Text::ProblemAccessDenied;
    case Problem::DiskFull: return Text::ProblemDiskFull;
    case Problem::PasswordNeeded: return Text::ProblemPasswordNeeded;
    case Problem::WrongPassword: return Text::ProblemWrongPassword;
    case Problem::Damaged: return Text::ProblemDamaged;
    case Problem::BadCrc: return Text::ProblemBadCrc;
    case Problem::Unsupported: return Text::ProblemUnsupported;
    case Problem::OutOfMemory: return Text::ProblemOutOfMemory;
    case Problem::Cancelled:
    case Problem::None: break;
    }
    return Text::ProblemCancelled;
}

// The character Windows refuses in the name, as the user can see it: in
// quotes, or by its code when it prints as nothing.
std::wstring refusedCharacter(const std::wstring &name)
{
    const wchar_t c = Extractor::characterNotAllowed(name);
    if (c >= 32 && c != 0x7F)
        return std::wstring(L"\"") + c + L"\"";
    wchar_t code[8];
    wsprintfW(code, L"U+%04X", static_cast<unsigned>(c));
    return code;
}

// Why the entry failed, in the user's language.
std::wstring reason(const ExtractProblem &p)
{
    if (p.problem == Problem::NameNotAllowed)
        return say(Text::ProblemNameNotAllowed, {refusedCharacter(p.name)});
    return text(problemText(p.problem));
}

// A name short enough for the summary: its end, which tells the file.
std::wstring shortName(const std::wstring &name)
{
    const size_t most = 60;
    return name.size() <= most ? name : L"..." + name.substr(name.size() - most + 3);
}

} // namespace

void reportProblems(const App &app, const ExtractResult &result, bool testing)
{
    const size_t failed = result.problems.size();
    std::wstring first, why, list;
    std::vector<Problem> kinds;
    for (size_t i = 0; i < failed; ++i) {
        const ExtractProblem &p = result.problems[i];
        if (i < 3)
            first += (i ? L", " : L"") + shortName(p.name);
        bool known = false;
        for (Problem k : kinds)
            known = known || k == p.problem;
        if (!known) {
            kinds.push_back(p.problem);
            why += (why.empty() ? L"" : L"; ") + reason(p);
        }
        list += say(Text::ProblemLine, {reason(p), p.name}) + L"\r\n";
    }
    if (failed > 3)
        first += L", ...";
    const size_t tried = static_cast<size_t>(result.extracted + result.skipped) + failed;
    const bool one = failed == 1;
    const std::wstring count = testing ? say(one ? Text::ReportTestFailedOne : Text::ReportTestFailed, {decimal(failed)})
                                       : say(one ? Text::ReportFailedOne : Text::ReportFailed,
                                             {decimal(failed), decimal(tried)});
    if (app.switches.silent) {
        writeStd(STD_ERROR_HANDLE, count + L" " + say(Text::ReportWhy, {why}) + L"\r\n" + list);
        return;
    }
    showReport(app.state.window, app.options.caption,
               count + L"\n\n" + say(Text::ReportFirst, {first}) + L"\n" + say(Text::ReportWhy, {why}), list);
}
