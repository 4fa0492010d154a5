// The folders the stub makes for itself in the user's temporary folder,
// and their removal.

#include "TempFolder.h"

#include "StubStrings.h"

#include <windows.h>

using stubstrings::hex;
using stubstrings::withBackslash;

std::wstring userTempFolder()
{
    // One character beyond what GetTempPathW is allowed to fill, zeroed, keeps the text
    // terminated.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    return withBackslash(temp);
}

// Creating a folder fails when it exists, so two packages never share one.
std::wstring makeTempFolder()
{
    const std::wstring temp = userTempFolder();
    // The process id and tick count in hex make it unlikely that names from different runs meet;
    // the attempt number, appended below in hex, steps past any folder that exists, for up to
    // 10000 tries.
    const std::wstring stem = temp + L"sfx" + hex(GetCurrentProcessId()) + L"-" + hex(GetTickCount()) + L"-";
    for (uint32_t attempt = 0; attempt < 10000; ++attempt) {
        const std::wstring folder = stem + hex(attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder + L"\\";
        // Any other failure, such as no access, would repeat for every name, so the search stops
        // and the result is empty.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::wstring();
}

bool removeTree(const std::wstring &folder)
{
    const std::wstring base = withBackslash(folder);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((base + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = base + name;
            // Clearing the attributes first lets a read-only file or folder be deleted.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A folder that is a reparse point (a junction or a link) is removed as itself without
            // being entered, so its target is left untouched.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                DeleteFileW(path.c_str());
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                RemoveDirectoryW(path.c_str());
            else
                removeTree(path);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // A folder that is already absent counts as removed.
    return RemoveDirectoryW(folder.c_str()) || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void removeTreeOnceFree(const std::wstring &folder)
{
    // Up to 50 tries 100 ms apart, about five seconds in all.
    for (int attempt = 0; attempt < 50 && !removeTree(folder); ++attempt)
        Sleep(100);
}
