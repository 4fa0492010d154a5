#pragma once
// The main window: the folder, the overwrite rule, the entries to extract
// and the command to run, then the progress of the extraction.

#include "App.h"

// Shows the main window; Extract runs `extract` with the choices made, and
// the window stays for another choice when the extraction did not start.
// Returns the exit code, kCancelled when the user closed the window.
int showMainWindow(App &app, int (*extract)(App &app));
