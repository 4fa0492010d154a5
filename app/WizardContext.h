#pragma once
// What every page of the wizard works with, lent by the form that owns it.

class Dialogs;
class PrivateProfile;
class TLanguage;
class TZipArchiver;
struct ProgramFolder;
struct WizardState;

struct WizardContext {
    WizardState &state;
    const ProgramFolder &paths;
    Dialogs &dialogs;
    TLanguage &lg;
    TZipArchiver &za;
    // MANTOLE.INI, for the switches written the moment they change.
    const PrivateProfile &ini;
};
