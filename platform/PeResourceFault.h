#pragma once
// Why a program's resources cannot be read or rewritten. The values never
// change: the engine words each one as its message 10830 + the value.

enum class PeResourceFault : int {
    None = 0,
    NotAProgram = 1,
    OptionalHeaderUnknown = 2,
    AlignmentsUnknown = 3,
    DataDirectoryShort = 4,
    SectionBeyondEnd = 5,
    OtherDataWithResources = 6,
    SectionsOutOfOrder = 7,
    ImmovableSectionFollows = 8,
    DataAfterLastSection = 9,
    Signed = 10,
    NoResourceSection = 11,
    DirectoryLoop = 12,
    DirectoryOutside = 13,
    NameOutside = 14,
    NotThreeLevels = 15,
    EntryOutside = 16,
    DataOutside = 17,
    ClaimsTooMuch = 18,
    IconImageOutside = 19,
};
