// The stub's exit codes. Free of Windows headers, so the pure parts and
// their tests share them.

#pragma once

// Cancelled: the user closed a window before or during the extraction, or
// declined the package's licence; nothing of it is left. A silent run whose
// licence was not accepted with -a is an error. In silent mode the run ends
// instead with the exit code of the command run after extraction.
enum ExitCode { kSuccess = 0, kError = 1, kCancelled = 2 };

// What starting a program gives when it did not start: the command run
// after extraction, or this program started again with administrator rights
// (the user refusing included). Never an exit code of the stub's own.
constexpr int kNotStarted = -1;
