// The switches of the stub's command line: those for unattended use and
// those the run started again with administrator rights is handed.
// Header-only and free of Windows headers, so the same code is checked on
// Linux.

#pragma once

#include <cwctype>
#include <string>
#include <vector>

// Ask, Always, Never: defined with the extraction (Extractor.h), whose
// header needs Windows'.
enum class Overwrite;

// The values of -o, in the order of Overwrite's.
inline constexpr const wchar_t *kOverwriteModes[] = {L"ask", L"always", L"never"};

struct Switches {
    bool silent = false;
    bool overwriteAll = false;
    bool list = false;
    bool test = false;
    bool help = false;
    bool atOnce = false; // -x: no window before extracting
    bool acceptLicence = false; // -a: the package's licence is accepted without being shown
    bool hasFolder = false;
    bool hasOverwrite = false;
    bool hasCommand = false;
    bool hasSelection = false;
    Overwrite overwrite {}; // Ask
    std::wstring folder;
    std::wstring command;
    std::wstring selection; // -i: index ranges, or @file holding them
    std::wstring password;
    std::wstring passwordFile; // -k: a file holding the password, removed once read
    std::wstring bad; // an unknown switch, or one without its value; the last one wins

    // Compares ignoring case the way Windows compares names.
    using SameText = bool (*)(const std::wstring &, const wchar_t *);

    // Reads the arguments after the program's name. A switch is "-" or "/"
    // and one letter of either case, or -accept-licence, the spelling of -a
    // that reads for itself in an install script; anything else is a bad
    // switch, and so is a switch whose value is missing.
    static Switches parse(const std::vector<std::wstring> &args, SameText sameText)
    {
        Switches s;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::wstring &a = args[i];
            const bool marked = !a.empty() && (a[0] == L'-' || a[0] == L'/');
            if (marked && sameText(a.substr(1), L"accept-licence")) {
                s.acceptLicence = true;
                continue;
            }
            if (a.size() != 2 || !marked) {
                s.bad = a;
                continue;
            }
            const wchar_t letter = static_cast<wchar_t>(std::towlower(a[1]));
            if (takesValue(letter) && i + 1 >= args.size()) {
                s.bad = a;
                continue;
            }
            if (takesValue(letter))
                s.setValue(letter, args[++i], sameText, a);
            else
                s.setFlag(letter, a);
        }
        return s;
    }

private:
    static bool takesValue(wchar_t letter)
    {
        return letter == L'd' || letter == L'p' || letter == L'o' || letter == L'i' || letter == L'c' || letter == L'k';
    }

    void setFlag(wchar_t letter, const std::wstring &a)
    {
        switch (letter) {
        case L's': silent = true; break;
        case L'y': overwriteAll = true; break;
        case L'l': list = true; break;
        case L't': test = true; break;
        case L'x': atOnce = true; break;
        case L'a': acceptLicence = true; break;
        case L'?':
        case L'h': help = true; break;
        default: bad = a;
        }
    }

    void setValue(wchar_t letter, const std::wstring &value, SameText sameText, const std::wstring &a)
    {
        switch (letter) {
        case L'd':
            folder = value;
            hasFolder = true;
            break;
        case L'p': password = value; break;
        case L'k': passwordFile = value; break;
        case L'c':
            command = value;
            hasCommand = true;
            break;
        case L'i':
            selection = value;
            hasSelection = true;
            break;
        case L'o': setOverwrite(value, sameText, a); break;
        }
    }

    void setOverwrite(const std::wstring &mode, SameText sameText, const std::wstring &a)
    {
        hasOverwrite = true;
        for (int i = 0; i < 3; ++i)
            if (sameText(mode, kOverwriteModes[i])) {
                overwrite = static_cast<Overwrite>(i);
                return;
            }
        bad = a + L" " + mode;
    }
};
