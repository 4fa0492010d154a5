#pragma once
// The state of one run of the stub, shared by its flow (SfxStub.cpp) and
// its windows: the archive, the switches and the package's options, what
// the extraction will do, and where it stands.

#include "Extractor.h"
#include "StubArchive.h"
#include "StubTexts.h"
#include "Switches.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The package's options, from the header the writer put after the image.
struct Options {
    std::wstring caption = text(Text::DefaultCaption);
    std::wstring folder;
    std::wstring command;
    std::wstring message;
    uint8_t flags = 0;
    bool has(uint8_t flag) const { return (flags & flag) != 0; }
};

// What the extraction does, from the options, the switches and the main
// window; the run started again with administrator rights is handed the
// same.
struct Choices {
    std::wstring folder;
    std::wstring command;
    Overwrite overwrite = Overwrite::Ask;
    std::vector<bool> selected; // empty: every entry
    bool licenceAccepted = false; // the package has a licence, and it was accepted
};

// Where the extraction stands, for the window showing it.
struct RunState {
    HWND window = nullptr;
    bool extracting = false;
    bool cancel = false;       // the user asked to stop; confirmed between two pieces of data
    bool backToChoice = false; // the extraction did not start: the window lets the user choose again
    bool handedOver = false;   // the run started again with administrator rights did everything
    bool wrongPasswordRefused = false; // the user cancelled the question that followed a wrong password
    std::wstring shownEntry;
};

struct App {
    StubArchive archive;
    Switches switches;
    Options options;
    Choices chosen;
    std::wstring packageName; // the last part of the proposed folder, kept when browsing
    std::wstring tempFolder; // made for this run when "><" is the proposed folder, ends with "\"
    RunState state;
};

// Tells the user: a message box, or standard error in silent mode.
void tell(const App &app, const std::wstring &text, UINT icon = MB_ICONERROR);
