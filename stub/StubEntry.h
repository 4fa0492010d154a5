#pragma once
// One entry of the stub's archive: what zipformat reads of it, and its name
// as the stub shows and writes it. Free of Windows headers, so that the
// name rule is tested on the build machine as the stub applies it.

#include "EntryName.h"
#include "Utf8.h"
#include "ZipEntry.h"

#include <string>

struct StubEntry : zipformat::ZipEntry {
    std::wstring name; // by zipformat's name rule, in UTF-16, "/" separators

    StubEntry() = default;
    explicit StubEntry(const zipformat::DirectoryEntry &d)
        : ZipEntry(d), name(zipformat::utf16FromUtf8<std::wstring>(zipformat::entryNameToUtf8(d)))
    {
        for (wchar_t &c : name)
            if (c == L'\\')
                c = L'/';
    }
    bool isFolder() const { return !name.empty() && name.back() == L'/'; }
};
