#pragma once
// Where -l, -t, the silent messages and the help are written: the handle
// given, or the console of the program that started the stub.

#include <windows.h>

#include <string>

std::string toUtf8(const std::wstring &text);

// Whether there is a console or a file to write to.
bool hasConsole();

// Writes to standard output or error (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE):
// as text on a console, as UTF-8 into a file or a pipe.
void writeStd(DWORD which, const std::wstring &text);
