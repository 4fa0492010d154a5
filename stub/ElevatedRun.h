#pragma once
// The run started again with administrator rights, when the folder chosen
// refuses the user's own.

#include "App.h"

// Starts this program again with administrator rights, extracting at once
// with the user's choices: folder, overwrite rule, selected files, password
// and command. Waits for it; returns its exit code, or kNotStarted when it
// did not start (the user refused included).
int restartElevated(const App &app);
