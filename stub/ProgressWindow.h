#pragma once
// What the windows show while the extraction runs: the entry being
// written, the progress bar, and Cancel.

#include "App.h"

#include <cstdint>
#include <string>

// Keeps the windows alive during the extraction; Escape and Enter go to
// the dialog they were typed in.
void pumpMessages();

// Shows the entry being written and the progress in the run's window, and
// asks whether to stop when the user cancelled; false stops the extraction.
bool showProgress(App &app, uint64_t done, uint64_t total, const std::wstring &entry);

// Opens the window that shows an extraction with no choice asked first: the
// entry being written and a Cancel button. Null when it could not open.
HWND openProgressWindow(App &app);
