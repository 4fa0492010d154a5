// What this run hands to the run it starts again with administrator
// rights: the user's choices as switches, each argument quoted so that
// CommandLineToArgvW gives it back as it is, the selected entries as index
// ranges. Header-only and free of Windows headers, so the same code is
// checked on Linux.

#pragma once

#include "StubStrings.h"
#include "Switches.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stubhandover {

// One argument of a command line, quoted so that CommandLineToArgvW gives
// it back as it is.
inline std::wstring quoteArgument(const std::wstring &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
        } else if (c == L'"') {
            out.append(backslashes + 1, L'\\'); // the ones already written, doubled, and one for the quote
            backslashes = 0;
        } else {
            backslashes = 0;
        }
        out += c;
    }
    out.append(backslashes, L'\\');
    return out + L"\"";
}

// The selected entries as index ranges: "0-41,43,45-99".
inline std::wstring selectionRanges(const std::vector<bool> &selected)
{
    std::wstring out;
    for (size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        size_t last = i;
        while (last + 1 < selected.size() && selected[last + 1])
            ++last;
        out += (out.empty() ? L"" : L",") + stubstrings::digits(i);
        if (last > i)
            out += L"-" + stubstrings::digits(last);
        i = last;
    }
    return out;
}

// The entries the ranges select, out of count; indexes past the last entry
// select nothing.
inline std::vector<bool> selectionFromRanges(const std::wstring &ranges, size_t count)
{
    std::vector<bool> selected(count, false);
    size_t i = 0;
    auto number = [&]() {
        uint64_t n = 0;
        while (i < ranges.size() && ranges[i] >= L'0' && ranges[i] <= L'9')
            n = n * 10 + static_cast<uint64_t>(ranges[i++] - L'0');
        return n;
    };
    while (i < ranges.size()) {
        const uint64_t from = number();
        uint64_t to = from;
        if (i < ranges.size() && ranges[i] == L'-') {
            ++i;
            to = number();
        }
        for (uint64_t k = from; k <= to && k < count; ++k)
            selected[static_cast<size_t>(k)] = true;
        while (i < ranges.size() && (ranges[i] < L'0' || ranges[i] > L'9'))
            ++i;
    }
    return selected;
}

// The switches of the run started again: it extracts at once (-x) into the
// folder chosen, with the overwrite rule chosen, and gets the rest only
// when there is something to hand over.
struct HandOver {
    std::wstring folder {};
    Overwrite overwrite {}; // Ask
    bool hasSelection = false; // some entries are left out
    std::wstring selection {}; // index ranges, or @file holding them
    std::wstring keyFile {}; // the file holding the password; empty without one
    bool hasCommand = false; // the user changed the command
    std::wstring command {};
    bool licenceAccepted = false; // the user accepted the package's licence: it is not shown again

    std::wstring parameters() const
    {
        std::wstring out = L"-x -d " + quoteArgument(folder) + L" -o " + kOverwriteModes[static_cast<int>(overwrite)];
        if (licenceAccepted)
            out += L" -a";
        if (hasSelection)
            out += L" -i " + quoteArgument(selection);
        if (!keyFile.empty())
            out += L" -k " + quoteArgument(keyFile);
        if (hasCommand)
            out += L" -c " + quoteArgument(command);
        return out;
    }
};

} // namespace stubhandover
