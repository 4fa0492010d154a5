#pragma once
// The folders the stub makes for itself in the user's temporary folder.

#include <string>

// The user's temporary folder, ending with "\".
std::wstring userTempFolder();

// A new folder inside the user's temporary folder, ours alone, ending with
// "\"; empty when none could be made.
std::wstring makeTempFolder();

// Removes the folder and everything inside it; a link to a folder is
// removed, never what it points to.
void removeTree(const std::wstring &folder);
