// The licence read from the executable's own resources, which the loader
// has mapped: wherever the writer put its resource section, no offset of
// ours is needed to find it.

#include "PackageLicence.h"

#include "LicenceText.h"
#include "StubArchive.h"

#include <windows.h>

std::wstring packageLicence()
{
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(self, L"LICENCE", MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!found)
        return std::wstring();
    const HGLOBAL loaded = LoadResource(self, found);
    const DWORD size = SizeofResource(self, found);
    const char *bytes = loaded ? static_cast<const char *>(LockResource(loaded)) : nullptr;
    if (!bytes || size == 0)
        return std::wstring();
    // Text that is not UTF-8 after all is read in the Windows code page
    // rather than shown as nothing.
    const std::string utf8 = stublicence::withoutByteOrderMark(std::string(bytes, size));
    return stublicence::withWindowsLineEnds(decodeText(utf8, true, CP_ACP));
}
