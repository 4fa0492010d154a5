#pragma once
// The folders the stub makes for itself in the user's temporary folder.

#include <string>

// The user's temporary folder, ending with "\".
std::wstring userTempFolder();

// A new folder inside the user's temporary folder, ours alone, ending with
// "\"; empty when none could be made.
std::wstring makeTempFolder();

// Removes the folder and everything inside it; a link to a folder is
// removed, never what it points to. True when the folder is gone.
bool removeTree(const std::wstring &folder);

// Removes the folder as removeTree does, trying again for a few seconds
// while a program that has just ended (or the console it leaves behind a
// moment longer) still holds it as its current folder.
void removeTreeOnceFree(const std::wstring &folder);
