// Paths and small files the stub reads and writes around the extraction:
// its own path, full paths, the hand-over files.

#include "StubFiles.h"

#include "Console.h"

#include <windows.h>

// When the path does not fit, GetModuleFileNameW truncates and returns the buffer size. A shorter
// result is therefore complete; otherwise the buffer doubles (260, 520, 1040) and the call
// repeats. A failing call returns 0 and yields an empty path.
std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The first call gives the size including the terminating zero, and the second gives the length
// without it. Either failing, or a result that no longer fits, returns the input unchanged.
std::wstring fullPath(const std::wstring &folder)
{
    const DWORD size = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return folder;
    std::wstring path(size, L'\0');
    const DWORD n = GetFullPathNameW(folder.c_str(), size, &path[0], nullptr);
    if (n == 0 || n >= size)
        return folder;
    path.resize(n);
    return path;
}

// One trailing component is dropped per step. For C:\a\b\c where only C:\a exists, the result is
// C:\a.
std::wstring existingFolder(std::wstring path)
{
    while (!path.empty()) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return path;
        const size_t cut = path.find_last_of(L"\\/");
        if (cut == std::wstring::npos)
            return std::wstring();
        path.resize(cut);
    }
    return path;
}

// Reading stops at the end of the file or at the first failed read; bytes read before a failure
// are kept.
std::string readFileBytes(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS empties any file already there, and share mode 0 keeps other openers out while it
// is written.
bool writeTextFile(const std::wstring &path, const std::wstring &text)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string bytes = toUtf8(text);
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == bytes.size();
    CloseHandle(file);
    return ok;
}
