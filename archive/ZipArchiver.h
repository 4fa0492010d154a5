#pragma once
// TZipArchiver, the archive engine: it names the archive the wizard works on,
// keeps its central directory in memory and carries every operation on
// archives. It never opens a window (see ArchiverHost) and never lets an
// exception reach its caller: failures become messages (ErrCode, Message,
// OnMessage, a box unless Unattended) and, for file operations, negative
// result codes.

#include "ArchiverHost.h"
#include "BlockCopier.h"
#include "AuthenticodeSigner.h"
#include "BufferedFile.h"
#include "EZipArchiver.h"
#include "ExecutableOptions.h"
#include "LibraryRunner.h"
#include "CentralDirectoryReader.h"
#include "EnumSet.h"
#include "FileIdentity.h"
#include "SfxHeader.h"
#include "SfxResult.h"
#include "VersionResource.h"
#include "ZipDirEntry.h"
#include "ZipMessages.h"
#include "ZipRecords.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LibraryRequest;
class PeImage;
class PendingFile;
class QFileDevice;
class QIODevice;
class VolumeProbe;
namespace zipformat {
enum class OemNames;
}
enum class DriveType;

enum AddOptsEnum {
    AddDirNames, AddRecurseDirs, AddMove, AddFreshen, AddUpdate, AddZipTime, AddForceDOS,
    AddHiddenFiles, AddArchiveOnly, AddResetArchive, AddEncrypt, AddSeparateDirs, AddDiskSpan,
    AddDiskSpanErase
};
enum ExtrOptsEnum { ExtrDirNames, ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrTest };
enum AddStoreSuffixEnum {
    assGIF, assPNG, assZ, assZIP, assZOO, assARC, assLZH, assARJ, assTAZ, assTGZ, assLHA, assEXE
};
enum CodePageOpts { cpAuto, cpNone, cpOEM };
enum DeleteOpts { htdFinal, htdAllowUndo };
// Order in which progress reports arrive; what each means beyond that is
// up to the operation reporting it.
enum ProgressType { ptNewFile, ptUpdate, ptEndOfBatch, ptTotalFiles, ptTotalSize };
// Why the extraction library skipped a file; the library defines the values.
enum UnZipSkipTypes : int {};
enum DiskSpaceQuery { dsFree, dsTotal, dsBoth };

using AddOpts = EnumSet<AddOptsEnum>;
using ExtrOpts = EnumSet<ExtrOptsEnum>;
using AddStoreSuffixSet = EnumSet<AddStoreSuffixEnum>;

// What FindEOC found: the classic end record as stored, and the values in
// force, which come from the Zip64 end record when the archive has one.
struct EOCRecord {
    zipformat::EndOfCentralDir classic;
    bool zip64 = false;
    int64_t zip64RecordOffset = -1; // real file offset of the Zip64 end record
    uint32_t thisDisk = 0;
    uint32_t centralDirDisk = 0;
    uint64_t totalEntries = 0;
    uint64_t centralDirSize = 0;
    uint64_t centralDirOffset = 0; // as stored
};

class TZipArchiver {
public:
    explicit TZipArchiver(ArchiverHost *host = nullptr);
    ~TZipArchiver();
    TZipArchiver(const TZipArchiver &) = delete;
    TZipArchiver &operator=(const TZipArchiver &) = delete;

    // Installs the host that shows messages and answers questions; the
    // component does not own it. nullptr restores a silent host.
    void setHost(ArchiverHost *host);
    ArchiverHost &host() const { return *m_host; }
    // Installs the drive probe (tests stand in removable drives); not owned.
    void setVolumeProbe(VolumeProbe *probe);

    // ---- Published properties ----
    bool Verbose() const { return m_settings.Verbose; }
    void setVerbose(bool on) { m_settings.Verbose = on; }
    bool Trace() const { return m_settings.Trace; }
    void setTrace(bool on) { m_settings.Trace = on; }
    int AddCompLevel() const { return m_settings.AddCompLevel; }
    void setAddCompLevel(int level) { m_settings.AddCompLevel = level; }
    AddOpts AddOptions() const { return m_settings.AddOptions; }
    void setAddOptions(AddOpts options) { m_settings.AddOptions = options; }
    const QString &ExtrBaseDir() const { return m_settings.ExtrBaseDir; }
    void setExtrBaseDir(const QString &folder) { m_settings.ExtrBaseDir = folder; }
    ExtrOpts ExtrOptions() const { return m_settings.ExtrOptions; }
    void setExtrOptions(ExtrOpts options) { m_settings.ExtrOptions = options; }
    // No box, no question: failures are only reported (ErrCode, Message,
    // OnMessage).
    bool Unattended() const { return m_settings.Unattended; }
    void setUnattended(bool on) { m_settings.Unattended = on; }
    const QString &Password() const { return m_settings.Password; }
    void setPassword(const QString &password) { m_settings.Password = password; }
    const QString &TempDir() const { return m_settings.TempDir; }
    void setTempDir(const QString &folder) { m_settings.TempDir = folder; }
    CodePageOpts CodePage() const { return m_settings.CodePage; }
    void setCodePage(CodePageOpts codePage) { m_settings.CodePage = codePage; }
    DeleteOpts HowToDelete() const { return m_settings.HowToDelete; }
    void setHowToDelete(DeleteOpts mode) { m_settings.HowToDelete = mode; }
    AddStoreSuffixSet AddStoreSuffixes() const { return m_settings.AddStoreSuffixes; }
    void setAddStoreSuffixes(AddStoreSuffixSet suffixes) { m_settings.AddStoreSuffixes = suffixes; }

    // What the executable WriteSFX makes carries; StripSFX and
    // ReadSFXOptions read them back from one.
    SFXOpts SFXOptions() const { return m_sfx.options(); }
    void setSFXOptions(SFXOpts options) { m_sfx.setOptions(options); }
    const QString &SFXPath() const { return m_sfx.stubPath(); }
    void setSFXPath(const QString &path) { m_sfx.setStubPath(path); }
    OvrOpts SFXOverWriteMode() const { return m_sfx.overwriteMode(); }
    void setSFXOverWriteMode(OvrOpts mode) { m_sfx.setOverwriteMode(mode); }
    const QString &SFXCaption() const { return m_sfx.caption(); }
    void setSFXCaption(const QString &caption) { m_sfx.setCaption(caption); }
    const QString &SFXDefaultDir() const { return m_sfx.defaultDir(); }
    void setSFXDefaultDir(const QString &folder) { m_sfx.setDefaultDir(folder); }
    const QString &SFXCommandLine() const { return m_sfx.commandLine(); }
    void setSFXCommandLine(const QString &command) { m_sfx.setCommandLine(command); }
    const QString &SFXMessage() const { return m_sfx.message(); }
    void setSFXMessage(const QString &message) { m_sfx.setMessage(message); }
    // When requested, the executable WriteSFX makes is signed before it
    // takes its name (not the empty one made for an add).
    const AuthenticodeSigner::Request &SFXSigning() const { return m_sfx.signing(); }
    void setSFXSigning(const AuthenticodeSigner::Request &signing) { m_sfx.setSigning(signing); }
    // The icon in icon-file form (the bytes of a .ico file, every image the
    // executable gets); empty: the stub keeps its own.
    const QByteArray &SFXIcon() const { return m_sfx.icon(); }
    void setSFXIcon(const QByteArray &icon) { m_sfx.setIcon(icon); }
    // The executable's version details; empty: it has none.
    const VersionResource &SFXVersion() const { return m_sfx.version(); }
    void setSFXVersion(const VersionResource &version) { m_sfx.setVersion(version); }
    // A licence the extractor shows before anything else, UTF-8 text;
    // empty: none.
    const QByteArray &SFXLicence() const { return m_sfx.licence(); }
    void setSFXLicence(const QByteArray &licence) { m_sfx.setLicence(licence); }
    // How many bytes of the options header one of the four SFX texts takes,
    // and the most each may take.
    static qsizetype sfxTextBytes(const QString &text) { return ExecutableOptions::textBytes(text); }
    static constexpr qsizetype SFXTextLimit = ExecutableOptions::kTextLimit;

    // Assigning stores the name and lists the archive at once.
    const QString &ZipFileName() const { return m_zipFileName; }
    void setZipFileName(const QString &name);
    const QString &DLLDirectory() const { return m_dllDirectory; }
    void setDLLDirectory(const QString &folder);
    const QString &VersionInfo() const { return m_versionInfo; }
    quint32 PasswordReqCount() const { return m_passwordReqCount; }
    void setPasswordReqCount(quint32 count);
    const QStringList &FSpecArgs() const { return m_fSpecArgs; }
    void setFSpecArgs(const QStringList &patterns) { m_fSpecArgs = patterns; }
    const QStringList &FSpecArgsExcl() const { return m_fSpecArgsExcl; }
    void setFSpecArgsExcl(const QStringList &patterns) { m_fSpecArgsExcl = patterns; }

    // ---- Run-time state ----
    const std::vector<ZipDirEntry> &Entries() const { return m_listing.entries; }
    int Count() const;
    // When false, List reads and checks every entry as always (Count,
    // ArchiveStart, OnNewName, the messages) but keeps none of them in
    // Entries(): a listing of an archive too large to hold in memory, which
    // reads them again one at a time with ForEachEntry. The entries of an
    // archive on several volumes are kept all the same.
    bool KeepEntries() const { return m_settings.KeepEntries; }
    void setKeepEntries(bool keep) { m_settings.KeepEntries = keep; }
    // Calls visit for every entry of the listed archive in the directory's
    // order: those held, or, when List kept none, each read again from the
    // central directory. False, with the reason reported, when the archive
    // can no longer be read as it was listed.
    bool ForEachEntry(const std::function<void(const ZipDirEntry &)> &visit);
    // The last message: its id (or the library's code) and its text.
    int ErrCode() const { return m_run.ErrCode; }
    int FullErrCode() const { return m_run.FullErrCode; }
    const QString &Message() const { return m_run.Message; }
    // Forgets the last message, so that one said later is told apart.
    void clearMessage();
    int ProcessedCount() const { return m_run.ProcessedCount; }
    // Asks the operation under way to stop at its next piece.
    bool CancelRequested() const { return m_run.CancelRequested; }
    void setCancelRequested(bool stop) { m_run.CancelRequested = stop; }
    bool ZipBusy() const { return m_run.ZipBusy; }
    bool UnzipBusy() const { return m_run.UnzipBusy; }
    // WriteSFX makes an executable holding an empty archive, into
    // ZipFileName itself.
    bool CreatingEmptySFX() const { return m_run.CreatingEmptySFX; }
    void setCreatingEmptySFX(bool empty) { m_run.CreatingEmptySFX = empty; }
    // What the listing found.
    int64_t ArchiveStart() const { return m_listing.ArchiveStart; }
    int64_t ArchiveEnd() const { return m_listing.ArchiveEnd; }
    int64_t PhysicalSize() const { return m_listing.PhysicalSize; }
    int64_t EOCOffset() const { return m_listing.EOCOffset; }
    int64_t CentralDirOffset() const { return m_listing.CentralDirOffset; }
    const QString &ArchiveComment() const { return m_listing.ArchiveComment; }
    bool OffsetsMismatch() const { return m_listing.OffsetsMismatch; }
    // The end record counts other entries than the directory holds: listed
    // as the directory holds them, changed by nothing until repaired.
    bool CountDisagrees() const { return m_listing.CountDisagrees; }
    uint8_t LastHostSystem() const { return m_listing.LastHostSystem; }
    uint8_t LastMadeByVersion() const { return m_listing.LastMadeByVersion; }
    // Whether the engine holds the archive open (only while it works).
    bool inputOpen() const { return m_listing.InHandle.isOpen(); }
    // The drive and volume of the archive, for a set on several volumes.
    const QString &DriveRoot() const { return m_disk.DriveRoot; }
    const QString &VolumeLabel() const { return m_disk.VolumeLabel; }
    int64_t DiskTotalSize() const { return m_disk.DiskTotalSize; }
    int64_t DiskFreeSpace() const { return m_disk.DiskFreeSpace; }
    int DiskNumber() const { return m_disk.DiskNumber; }
    int LastDisk() const { return m_disk.LastDisk; }
    bool Spanned() const { return m_disk.Spanned; }

    // ---- Events: each is called only when set ----
    using DirUpdateEvent = std::function<void(TZipArchiver *)>;
    using NewNameEvent = std::function<void(TZipArchiver *, int seqNo, const ZipDirEntry &entry)>;
    using MessageEvent = std::function<void(TZipArchiver *, int errCode, const QString &message)>;
    using ProgressEvent = std::function<void(TZipArchiver *, ProgressType, const QString &fileName, int64_t fileSize)>;
    using SetNewNameEvent = std::function<void(TZipArchiver *, QString &oldFileName, bool &isChanged)>;
    using CRC32ErrorEvent = std::function<void(TZipArchiver *, const QString &forFile, quint32 foundCRC,
                                               quint32 expectedCRC, bool &doExtract)>;
    using PasswordErrorEvent =
        std::function<void(TZipArchiver *, QString &newPassword, const QString &forFile, quint32 &repeatCount)>;
    using ExtractOverwriteEvent =
        std::function<void(TZipArchiver *, const QString &forFile, bool isOlder, bool &doOverwrite)>;
    using ExtractSkippedEvent =
        std::function<void(TZipArchiver *, const QString &forFile, UnZipSkipTypes skipType, int extError)>;
    void setOnDirUpdate(DirUpdateEvent handler) { m_events.OnDirUpdate = std::move(handler); }
    void setOnNewName(NewNameEvent handler) { m_events.OnNewName = std::move(handler); }
    void setOnMessage(MessageEvent handler) { m_events.OnMessage = std::move(handler); }
    void setOnProgress(ProgressEvent handler) { m_events.OnProgress = std::move(handler); }
    void setOnSetNewName(SetNewNameEvent handler) { m_events.OnSetNewName = std::move(handler); }
    void setOnCRC32Error(CRC32ErrorEvent handler) { m_events.OnCRC32Error = std::move(handler); }
    void setOnPasswordError(PasswordErrorEvent handler) { m_events.OnPasswordError = std::move(handler); }
    void setOnExtractOverwrite(ExtractOverwriteEvent handler) { m_events.OnExtractOverwrite = std::move(handler); }
    void setOnExtractSkipped(ExtractSkippedEvent handler) { m_events.OnExtractSkipped = std::move(handler); }

    // ---- Messages ----
    // The id's text from the message table, or the default when it has none.
    static QString ZipLoadStr(int id, const QString &defaultText);
    void ReportMessage(int id, const QString &extra);
    void ReportException(const EZipArchiver &e);

    // ---- Names and files ----
    static QString SlashToBackslash(const QString &text);
    static bool IsExistingFolder(const QString &path);
    // -1 when no file has the name (wildcards allowed), else 0 on success or
    // the number of files that could not be deleted.
    int EraseFile(const QString &name, DeleteOpts mode);

    // ---- Multi-volume archives ----
    // Joins the volumes of source into one archive. target is a file name
    // (written as given, and replaced only once the join is complete) or a
    // folder ending in "/" (a unique name is made there); on return it
    // holds the joined archive's name, or is empty after a failure.
    // 0 on success, -7, -8 or -9 after a failure.
    int ReadSpan(const QString &source, QString &target);

    // ---- Self-extracting executables and file copies ----
    // Writes ZipFileName as a self-extracting executable beside it (.exe),
    // or with CreatingEmptySFX an executable holding an empty archive into
    // ZipFileName itself. An SfxResult::Code: Ok, or what failed.
    int WriteSFX();
    // The listed entries the extractor stub cannot take, each with why: the
    // stub inflates stored and deflated data, plain, under the traditional
    // password scheme or under WinZip AES. Empty when the whole archive comes
    // out on Windows.
    struct StubRefusal {
        QString FileName;
        QString Reason; // "bzip2 compression", "strong encryption", ...
    };
    std::vector<StubRefusal> EntriesTheStubCannotExtract();
    // The refused entries as lines for a message box, "\nname (reason)"
    // each: the first few, then how many more (the box must fit the screen).
    static QString StubRefusalLines(const std::vector<StubRefusal> &refused);
    // Writes the archive inside the executable ZipFileName to a .zip beside
    // it and reads the options header back into the SFX properties. An
    // SfxResult::Code: Ok, or what failed. The executable is erased only
    // when the archive comes back byte for byte (StripGaveBackExactly).
    int StripSFX();
    bool StripGaveBackExactly() const { return m_stripExact; }
    // Reads the options header (and the program's icon) of the listed
    // executable ZipFileName into the SFX properties without converting it.
    // False when it holds no header.
    bool ReadSFXOptions();
    // Copies a file with its date. SfxResult Ok, OutputNotCreated,
    // InputUnusable, DateNotSet or CheckFailed.
    int CopyZipFile(const QString &source, const QString &destination);

    // ---- The compression libraries ----
    // Load a library (DLLDirectory, then the program's folder, then the
    // system search); false, with a message, when it cannot be loaded.
    bool LoadZipLibrary();
    bool LoadUnzipLibrary();
    void UnloadZipLibrary();
    void UnloadUnzipLibrary();
    // The library's interface version; loads it for the question when it is
    // not loaded. 0 when it cannot be loaded.
    int ZipLibraryVersion();
    int UnzipLibraryVersion();
    // The request blocks of a library of the given interface version, from
    // the component's properties; nullopt when the old layouts lack room for
    // all the file patterns.
    std::optional<LibraryRequest> buildZipRequest(int version, const QString &archive) const;
    std::optional<LibraryRequest> buildUnzipRequest(int version, const QString &archive,
                                                    const QByteArray &password) const;
    // Handles one callback record from a library: -1 asks it to stop.
    int32_t LibraryCallback(uint8_t *record);
    // Extracts (or with ExtrTest tests) the entries that FSpecArgs names
    // through the extraction library; ProcessedCount tells how many went
    // well. The directory is not re-read.
    void ExtractEntries();
    // Adds the files FSpecArgs names to ZipFileName (a new .exe is made
    // self-extracting first); deletes the entries FSpecArgs names. Both
    // re-read the directory when something changed.
    void AddFiles();
    void DeleteEntries();
    // Ask the user for a password through the host (two matching entries
    // for an add); empty when none was given.
    QString AskAddPassword();
    QString AskExtractPassword();

private:
    void ClearEntries();
    // ---- Directory reader ----
    void List();
    // Warnings on what follows the archive are said by the listing; a
    // copy of the file listed reads it again quietly.
    enum class WhatFollows { Said, Quiet };
    bool FindEOC(EOCRecord &record, bool raiseOnFailure, WhatFollows whatFollows = WhatFollows::Said);
    bool CheckDrive();
    void QueryDiskSpace(DiskSpaceQuery which);

    // ---- Multi-volume reading ----
    DriveType PromptForDisk();
    bool IsExpectedVolume(DriveType type);
    void OpenDiskVolume(int n);
    // Why the stub cannot extract this entry, or empty when it can.
    static QString StubRefusalReason(const ZipDirEntry &entry);
    // Before anything is made from the listed archive: it is still the file
    // List read, its end record agrees with its directory, and every entry
    // lies whole before the directory, so a copy takes each as it is.
    // False, with the reason reported, otherwise. An add or a delete may
    // meet a file changed since the listing (another run's add, waited
    // for): the library reads it afresh under its lock and makes the same
    // checks, so only a listing of the file as it is now is judged here.
    enum class ListingAge { MustBeCurrent, MayBeOlder };
    bool listedArchiveCanBeCopied(ListingAge age = ListingAge::MustBeCurrent);
    // Copies count bytes (-1: to the end of input); SfxResult Ok or CopyFailed.
    int CopyBlock(BufferedFile &input, QIODevice &output, int64_t count);
    // Copies the central directory from InHandle (standing at its start),
    // the end records and the comment, every offset moved by shift.
    // SfxResult Ok or CopyFailed.
    int CopyShiftedDirectory(QIODevice &output, const EOCRecord &record, int64_t shift);
    // Replaces the complete pending executable with a signed copy of it, as
    // SFXSigning asks. SfxResult Ok, SigningFailed or CopyFailed.
    int signPendingExecutable(PendingFile &pending);
    // Gives the stub SFXIcon's images, SFXVersion and SFXLicence as its
    // resources, reporting why when it cannot. SfxResult Ok, StubUnusable or
    // IconUnusable.
    int ReplaceStubResources(QByteArray &stub);

    bool loadLibrary(LibraryRunner::Kind kind);
    int libraryVersion(LibraryRunner::Kind kind);
    void fillCommonFields(LibraryRequest &request) const;
    void runZipLibrary(bool forDelete, const QString &archive);
    // Adds to an executable that does not exist yet: made with the files
    // under a temporary name, put at its name only when they are in. False
    // when another run made it meanwhile, for the caller to add to.
    bool addToNewExecutable();
    PendingFile *m_emptySfxStaging = nullptr;
    void answerPasswordRequest(uint8_t *record, const QString &name);
    static uint32_t registerCaller(TZipArchiver *za);
    static void unregisterCaller(uint32_t handle);
    uint32_t m_callerHandle;

    // Busy cursor for the lifetime of an operation.
    class BusyScope {
    public:
        explicit BusyScope(ArchiverHost &host);
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        ArchiverHost &m_host;
    };

    void readIconOfProgram(int64_t programEnd);
    // The open executable as the stub reads it: its program image, the
    // options header at the image's end, and the start of the archive the
    // executable was made from (where the header ends; nullopt when that
    // cannot be told for sure).
    struct SfxPlacement {
        int64_t programEnd = 0;
        std::optional<zipformat::SfxHeader> header;
        std::optional<int64_t> archiveStart;
    };
    SfxPlacement placeAsTheStubReads();
    void applyHeaderFound(const SfxPlacement &placement);
    bool m_sfxHeaderFound = false;
    bool m_stripExact = false;
    QString findStub();
    // True when erasing the source deletes its data for good, so the output
    // must be on the disk first.
    bool erasingLosesData(const QString &source) const;
    bool shiftFitsInOffsets(const EOCRecord &record, int64_t shift);
    int writeShiftedArchive(QFileDevice &output, int64_t shift, int64_t &archiveLength);
    void copyShiftedZip64End(QIODevice &output, const EOCRecord &record, int64_t shift);

    void CopyAcrossVolumes(int64_t count, int id);
    void copyDataDescriptor(bool zip64);
    void WriteOrRaise(const void *bytes, int64_t count, int id);
    // Reads count bytes at offset of the open input; false when they are not all there.
    bool readInput(uint64_t offset, void *dest, size_t count);
    // readInput as the shared readers take it.
    auto inputReader()
    {
        return [this](uint64_t offset, void *dest, size_t count) { return readInput(offset, dest, count); };
    }
    // ArchiveEnd, ArchiveComment, and what follows the archive, said.
    void readWhatFollowsTheEndRecord(WhatFollows whatFollows);
    // Says what follows the archive (ArchiveEnd) in InHandle: a signature
    // and its signer, or bytes that do not belong.
    void reportWhatFollows();
    // Reads every entry; returns how many start inside an earlier entry's
    // record.
    int readCentralDirectory(const EOCRecord &record, int64_t realOffset);
    // What a listing reuses for every record it reads: a directory of many
    // entries costs no allocations per entry for them.
    struct RecordBuffers {
        std::string storedName, extra, comment;
    };
    RecordBuffers m_recordBuffers;
    // The entry a central record describes, its name and comment appended
    // to texts.
    ZipDirEntry entryFromRecord(const zipformat::DirectoryRecord &record, const std::shared_ptr<std::string> &texts);
    // A spanned set's directory of size bytes, read in order across its
    // volumes from the open volume's position.
    std::vector<uint8_t> readSpannedDirectory(uint64_t size);
    // The shared reader's records of a directory held in memory, count of
    // them at least; a damaged one raises what is wrong with it.
    void forEachRecordOf(const std::vector<uint8_t> &directory, uint64_t count,
                         const std::function<void(const zipformat::DirectoryRecord &)> &visit);
    // Raises what is wrong with a record; a damaged record after the
    // counted ones only ends the listing (m_damagedPastCount).
    void raiseRecordFault(zipformat::RecordFault fault);
    bool m_damagedPastCount = false;
    // Reads every entry of the listed directory, calling visit for each.
    // Their names and comments go into texts; without texts, into one
    // block each entry reuses (the entry lasts only as long as the call).
    void readEntries(std::shared_ptr<std::string> texts, const std::function<void(const ZipDirEntry &)> &visit);
    // How many entries start inside an earlier entry's record, the records
    // taken in the order of their offsets.
    int countOverlappingRecords();
    // Reads count bytes from the open volume, going on in the next volume
    // when this one ends; raises id when the bytes cannot all be read.
    void readVolumes(void *dest, size_t count, int id);
    QString decodeStoredText(const QByteArray &raw, uint16_t flags) const;
    // Which names the CodePage setting reads as code page 437.
    zipformat::OemNames oemNames() const;
    [[noreturn]] void raiseNoEOC(bool startsWithSpanMark, int labelDisk);
    QString driveRootOf(const QString &path) const;
    void fireMessage(const QString &text);

    // How the caller wants the work done.
    struct Settings {
        bool Verbose = false;
        bool Trace = false;
        int AddCompLevel = 9;
        AddOpts AddOptions;
        QString ExtrBaseDir;
        ExtrOpts ExtrOptions;
        bool Unattended = false;
        QString Password;
        QString TempDir;
        CodePageOpts CodePage = cpAuto;
        DeleteOpts HowToDelete = htdAllowUndo;
        AddStoreSuffixSet AddStoreSuffixes{assGIF, assPNG, assZ, assZIP, assZOO, assARC,
                                           assLZH, assARJ, assTAZ, assTGZ, assLHA};
        bool KeepEntries = true;
    };
    // The operation under way and the last message.
    struct RunState {
        int ErrCode = 0;
        int FullErrCode = 0;
        QString Message;
        int ProcessedCount = 0;
        bool CancelRequested = false;
        bool ZipBusy = false;
        bool UnzipBusy = false;
        bool CreatingEmptySFX = false;
    };
    // The archive as the listing found it, and the file it reads.
    struct Listing {
        std::vector<ZipDirEntry> entries;
        std::shared_ptr<std::string> entryTexts; // their names and comments
        int listedCount = 0;
        int64_t ArchiveStart = 0;
        int64_t ArchiveEnd = 0;
        int64_t PhysicalSize = 0;
        int64_t EOCOffset = 0;
        int64_t CentralDirOffset = 0;
        QString ArchiveComment;
        bool OffsetsMismatch = false;
        bool CountDisagrees = false;
        uint8_t LastHostSystem = 0;
        uint8_t LastMadeByVersion = 0;
        zipformat::DirectoryPlace place; // where FindEOC found the directory
        FileIdentity listedIdentity;     // the file List read
        FileIdentity openedIdentity;     // the file FindEOC opened, as it was then
        QString InFileName;
        BufferedFile InHandle;
    };
    // The drive and volume of a set on several volumes.
    struct Disk {
        QString DriveRoot;
        QString VolumeLabel;
        quint32 VolumeSerial = 0;
        int64_t DiskTotalSize = -1;
        int64_t DiskFreeSpace = -1;
        int DiskNumber = -1;
        int LastDisk = 0;
        bool Spanned = false;
        bool DiskPromptPending = false;
    };
    struct Events {
        DirUpdateEvent OnDirUpdate;
        NewNameEvent OnNewName;
        MessageEvent OnMessage;
        ProgressEvent OnProgress;
        SetNewNameEvent OnSetNewName;
        CRC32ErrorEvent OnCRC32Error;
        PasswordErrorEvent OnPasswordError;
        ExtractOverwriteEvent OnExtractOverwrite;
        ExtractSkippedEvent OnExtractSkipped;
    };

    ArchiverHost *m_host;
    VolumeProbe *m_volumes;
    QString m_zipFileName;
    QString m_dllDirectory;
    QString m_versionInfo = QStringLiteral("2.00");
    quint32 m_passwordReqCount = 1;
    QStringList m_fSpecArgs;
    QStringList m_fSpecArgsExcl;
    Settings m_settings;
    ExecutableOptions m_sfx;
    RunState m_run;
    Listing m_listing;
    Disk m_disk;
    Events m_events;
    BlockCopier m_copier;
    QFile OutHandle; // the joined archive that ReadSpan writes
};
