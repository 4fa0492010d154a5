#pragma once
// What the wizard's pages share: the files of one conversion, the choices
// several pages read, and how far the run has come.

#include <QString>

struct WizardState {
    QString SourceFile, WorkZipFile, DestExeFile;
    // The last folder chosen in a folder dialog, by either folder box.
    QString BrowsedFolder;
    QString CommandToRun;
    // The executable's name as typed on paName, without date or extension.
    QString ExeName;
    // The filter of the last open dialog: the contents page's add command
    // opens with it.
    QString LastOpenFilter;
    int CompressionLevel = 9;
    int ConvertResult = 0;
    int StepDelay = 2000; // between the Finish sequence's first steps, in ms
    bool WizardFinished = false;
    // The executable is written beside the archive, in its place: Finish
    // replaces the archive with it.
    bool ReplacesArchive = false;
    // The contents page was opened by the archive page's view button, not
    // as the command page's picker: Next goes back there.
    bool ViewerFromZipPage = false;
    // The order of the date prefix; the context menu's marks show it.
    bool DayFirst = true;
};
