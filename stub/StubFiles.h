#pragma once
// Paths and small files the stub reads and writes around the extraction.

#include <string>

// The full path of this program's own file.
std::wstring ownPath();

// The folder as a full path: a relative one is taken from the current
// folder, and the command and the messages name the real folder.
std::wstring fullPath(const std::wstring &folder);

// The nearest folder that exists on the way to the path; empty when none.
std::wstring existingFolder(std::wstring path);

// The file's bytes; empty when it cannot be read.
std::string readFileBytes(const std::wstring &path);

// Writes the text as UTF-8 into a new file (replacing one there); false when
// not all of it was written.
bool writeTextFile(const std::wstring &path, const std::wstring &text);
