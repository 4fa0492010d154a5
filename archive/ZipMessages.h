#pragma once
// The engine's numbered message texts (ids 10101 to 11045). Its own table
// is French; a front end that speaks a language lends the texts of that
// language, which come first.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class ZipMessages {
public:
    // The table's ids by what they say. They are also the component's error
    // codes (ErrCode), so each keeps its number.
    enum Id : int {
        ZipLibraryFailed = 10101,
        NoArchiveName = 10102,
        OutOfMemory = 10103,
        PasswordsDiffer = 10104,
        Copying = 10105,
        NoPasswordToAdd = 10150,
        NoPasswordToExtract = 10151,
        PasswordOk = 10152,
        PasswordCancel = 10153,
        PasswordCaption = 10154,
        PasswordPrompt = 10155,
        PasswordPromptAgain = 10156,
        ArchiveSeekFailed = 10201,
        ListFailed = 10202,
        DamagedStructure = 10203,
        TrailingBytes = 10204,
        SignatureFollows = 10205,
        SignedBy = 10206,
        SignerUnknown = 10207,
        EntryCountWrong = 10208,
        ArchiveChanged = 10209,
        EntriesNotCopyable = 10210,
        CommentCut = 10211,
        NothingToAdd = 10301,
        UnattendedWithoutPassword = 10302,
        FreshenOnSpannedArchive = 10303,
        EmptySfxFailed = 10304, // %d: the code of the failure
        NothingToDelete = 10401,
        UnzipLibraryFailed = 10501,
        UnattendedExtractIncomplete = 10502,
        ZipLibraryLoaded = 10601,
        ZipLibraryNoExec = 10602,
        ZipLibraryNoVersion = 10603,
        ZipLibraryNotFound = 10604,
        UnzipLibraryLoaded = 10701,
        UnzipLibraryNoExec = 10702,
        UnzipLibraryNoVersion = 10703,
        UnzipLibraryNotFound = 10704,
        SfxTextsTooLong = 10801,
        StubNotFound = 10802,
        InputNotZip = 10803,
        OffsetsNeedZip64 = 10804,
        StubDamaged = 10805,
        StubResourcesUnusable = 10806,
        SfxIconUnusable = 10807,
        SigningToolMissing = 10808,
        SigningFailed = 10809,
        SpannedNotConverted = 10810,
        ConversionNoFolder = 10811,
        ConversionNoWorkingCopy = 10812,
        ConversionNotAnArchive = 10813,
        ConversionNoArchiveInside = 10814,
        ConversionCannotMake = 10815,
        ConversionCannotTurnBack = 10816,
        ConversionCannotWrite = 10817,
        ConversionOutputExists = 10818,
        ConversionSourceKept = 10819,
        ConversionOutputIsSource = 10820,
        ConversionStartUnknown = 10821,
        ConversionNameTaken = 10822,
        // Why a program's resources cannot be rewritten: this plus a
        // PeResourceFault's value.
        PeResourceFaultBase = 10830,
        VersionBlockTooLong = 10850,
        // Why the settings for an executable cannot be used.
        ProblemLicenceUnreadable = 10851,
        ProblemLicenceNotUtf8 = 10852,
        ProblemLicenceEmpty = 10853,
        ProblemVersionNotNumbers = 10854,
        ProblemCertificateUnreadable = 10855,
        ProblemPasswordFileUnreadable = 10856,
        FileMissing = 10857,
        FileNotRegular = 10858,
        FileLargerThan = 10859,
        // What a message adds: why the stub cannot take an entry, what is
        // damaged, a limit.
        StubLacksMethod = 10860,
        StubLacksMethodNumber = 10861,
        StubNameControlCharacter = 10862,
        StubStrongEncryption = 10863,
        StubUnknownAes = 10864,
        EntriesOverlap = 10865,
        DamagedRecordPastCount = 10866,
        CountsDiffer = 10867,
        PasswordTooLong = 10868,
        IconLibraryOtherVersion = 10869,
        IconLibraryNoEntry = 10870,
        NoExeGiven = 10901,
        InputNotExe = 10902,
        UnknownSfxType = 10903,
        InputMissing = 11001,
        ZipOpenFailed = 11002,
        InvalidDrive = 11003,
        UndefinedDrive = 11004,
        VolumeLabelFailed = 11005,
        NoMemoryForMessageBox = 11006,
        Cancelled = 11007,
        InputSeekFailed = 11008,
        OutputCreateFailed = 11009,
        OutputWriteFailed = 11010,
        EndOfCentralDirReadFailed = 11011,
        LocalHeaderReadFailed = 11012,
        CentralHeaderReadFailed = 11013,
        LocalSignatureWrong = 11014,
        CentralSignatureWrong = 11015,
        LocalNameReadFailed = 11016,
        CentralNameReadFailed = 11017,
        LocalExtraReadFailed = 11018,
        CentralExtraReadFailed = 11019,
        DataDescriptorFailed = 11020,
        CompressedDataReadFailed = 11021,
        FileCommentReadFailed = 11022,
        ArchiveCommentWriteFailed = 11023,
        SpanFailed = 11024,
        UnattendedSpanning = 11025,
        LocalHeaderNotFound = 11026,
        TemporaryCreateFailed = 11027,
        LocalHeaderWriteFailed = 11028,
        CentralHeaderWriteFailed = 11029,
        EndOfCentralDirWriteFailed = 11030,
        SpanMarkReadFailed = 11031,
        DiskFull = 11032,
        InsertLastDisk = 11033,
        InsertVolume = 11034,
        InDrive = 11035,
        NotZipFormat = 11036,
        FirstDiskInsertLast = 11037,
        NthDiskInsertLast = 11038,
        FileExistsOverwrite = 11039,
        DiskOverwriteWarning = 11040,
        SfxCannotSpan = 11041,
        CentralNameCopyFailed = 11042,
        EndOfCentralDirSkipFailed = 11043,
        ArchiveCommentCopyFailed = 11044,
        FirstFileChooseLast = 11045,
    };

    // The id's text in the language lent, else the table's; nullopt when
    // neither has one.
    static std::optional<QString> text(int id);
    // Every id of the table, each with its text.
    static QList<int> ids();
    // Lends the texts of a language (an empty function: the table's alone).
    // The lender keeps what the function uses alive until it lends another.
    using Translation = std::function<std::optional<QString>(int id)>;
    static void setTranslation(Translation translation);
    // What is shown for an id without text.
    static QString missingText(int id);
    // The id's text (or missingText) with its specifiers filled from args.
    static QString filled(int id, const QList<QVariant> &args = {});
    // Fills %d, %.Nd and %s from args in order; unmatched specifiers stay.
    static QString format(const QString &pattern, const QList<QVariant> &args);
};
