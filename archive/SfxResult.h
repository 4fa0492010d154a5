#pragma once
// What WriteSFX, StripSFX, CopyZipFile and the copy routines under them
// return: 0 on success, else what failed. Front ends show these numbers, so
// the values never change.

namespace SfxResult {

enum Code : int {
    Ok = 0,
    OutputNotCreated = -1,  // the output file cannot be created
    CopyFailed = -2,        // reading or writing failed while copying
    InputUnusable = -3,     // the input is missing, cannot be opened or holds no valid archive
    DateNotSet = -4,        // the copy is complete but its date could not be set
    CheckFailed = -9,       // a precondition or the final size check failed
    StubUnusable = -10,     // the stub is no Windows executable whose resources can be rewritten
    OutOfMemory = -10,      // StripSFX: the program in front of the archive did not fit in memory
    IconNotReplaced = -11,  // an error occurred while replacing the icon
    IconUnusable = -12,     // the icon is no sound icon file
    SigningFailed = -13,    // the executable could not be signed, or the signing tool is not installed
};

} // namespace SfxResult
