#pragma once
// The report of the entries that could not be extracted or tested.

#include "App.h"
#include "Extractor.h"

// Reports the entries that failed: a summary (how many, the first few, why)
// and the full list, in one window that never outgrows the screen, or on
// standard error in silent mode.
void reportProblems(const App &app, const ExtractResult &result, bool testing);
