// The run-time loaded compression libraries: loading them, the request
// blocks they receive and the callback through which they report back.

#include "ZipArchiver.h"

#include "LibraryProtocol.h"
#include "LibraryRequest.h"
#include "LibraryRunner.h"
#include "SystemBytes.h"
#include "ZipMessages.h"

#include <QFileInfo>
#include <QHash>

using zipformat::library::Action;
using zipformat::library::CallbackRecord;
using zipformat::library::RequestHeader;
using zipformat::library::UnzipRequest;
using zipformat::library::ZipRequest;

namespace protocol = zipformat::library;

namespace {

// Callers travel through the libraries as 32-bit handles.
QHash<uint32_t, TZipArchiver *> &callers()
{
    // The table is a function-local static, so it exists from the first registration or callback
    // on. Each handle maps to one archiver until unregisterCaller removes it.
    static QHash<uint32_t, TZipArchiver *> table;
    return table;
}

// A password must be at most kTextSize - 1 bytes to be passed back through the callback record;
// answerPasswordRequest drops any longer one.
constexpr int kTextSize = CallbackRecord::kTextSize;
// The array is indexed by AddStoreSuffixEnum value from 0 to assEXE, so its order must follow that
// enum. A set holding the value 3 yields ".zip".
constexpr const char *kSuffixes[] = {"gif", "png", "z", "zip", "zoo", "arc", "lzh", "arj", "taz", "tgz", "lha", "exe"};

// A text field of a request: file names and passwords reach the libraries
// as the bytes the system gave (see SystemBytes.h).
QByteArray latin(const QString &text)
{
    return SystemBytes::toBytes(text);
}

// The field of item i of a table of stride-byte items at offset.
LibraryRequest::Field item(uint32_t offset, uint32_t stride, int i)
{
    // Each field is the 4-byte pointer slot at the start of an item. For example, offset 100,
    // stride 8 and i = 2 give the field at 116.
    return {offset + stride * static_cast<uint32_t>(i), 4};
}

// Appends a table of stride-byte items, each starting with a pointer to one
// of the texts, and returns its offset; 0 when there are none (the empty
// table still aligns what follows, as every target does).
uint32_t appendTextTable(LibraryRequest &r, const QStringList &texts, uint32_t stride)
{
    // This reserves stride * count zero bytes first, so appending the texts cannot move the table.
    // For example, three texts with stride 8 reserve 24 bytes. Only each item's first 4 bytes get
    // a text's offset; the rest stay zero.
    const uint32_t table = r.appendZeros(static_cast<int>(stride) * static_cast<int>(texts.size()));
    for (int i = 0; i < texts.size(); ++i)
        r.set(item(table, stride, i), r.appendText(latin(texts[i])));
    return texts.isEmpty() ? 0 : table;
}

QString passwordCaption()
{
    // This is the caption shared by both password prompts. The second argument is what ZipLoadStr
    // is given alongside the caption's message id.
    return TZipArchiver::ZipLoadStr(ZipMessages::PasswordCaption, ZipMessages::missingText(ZipMessages::PasswordCaption));
}

} // namespace

// The callback every request carries: one argument, the callback record;
// -1 asks the library to stop.
extern "C" int32_t MantoleLibraryCallback(void *record)
{
    // The handle is the one fillCommonFields put into the request. An unknown or unregistered
    // handle finds no archiver, and the library gets 0, meaning go on.
    const uint32_t caller = protocol::readField(static_cast<const uint8_t *>(record), CallbackRecord::Caller);
    TZipArchiver *za = callers().value(caller, nullptr);
    return za ? za->LibraryCallback(static_cast<uint8_t *>(record)) : 0;
}

uint32_t TZipArchiver::registerCaller(TZipArchiver *za)
{
    // Handles count up from 1, so 0 is never handed out and no handle is given twice while the
    // counter has not wrapped.
    static uint32_t next = 0;
    const uint32_t handle = ++next;
    callers().insert(handle, za);
    return handle;
}

void TZipArchiver::unregisterCaller(uint32_t handle)
{
    // After removal, callbacks carrying this handle reach no archiver and simply return 0.
    callers().remove(handle);
}

bool TZipArchiver::loadLibrary(LibraryRunner::Kind kind)
{
    // Every message id gathered while loading is reported, whether or not the load succeeded.
    const LibraryRunner::Loaded loaded = LibraryRunner::load(kind, m_dllDirectory, m_settings.Trace);
    for (const int id : loaded.messages)
        ReportMessage(id, QString());
    return loaded.loaded;
}

bool TZipArchiver::LoadZipLibrary() { return loadLibrary(LibraryRunner::Zip); }
bool TZipArchiver::LoadUnzipLibrary() { return loadLibrary(LibraryRunner::Unzip); }
void TZipArchiver::UnloadZipLibrary() { LibraryRunner::unload(LibraryRunner::Zip); }
void TZipArchiver::UnloadUnzipLibrary() { LibraryRunner::unload(LibraryRunner::Unzip); }

int TZipArchiver::libraryVersion(LibraryRunner::Kind kind)
{
    // A library that is already loaded stays loaded. One loaded only to read its version is
    // unloaded again, so the query leaves the load state as it found it. The result is 0 when the
    // library cannot be loaded.
    const bool wasLoaded = LibraryRunner::isLoaded(kind);
    if (!wasLoaded && !loadLibrary(kind))
        return 0;
    const int version = LibraryRunner::version(kind);
    if (!wasLoaded)
        LibraryRunner::unload(kind);
    return version;
}

int TZipArchiver::ZipLibraryVersion() { return libraryVersion(LibraryRunner::Zip); }
int TZipArchiver::UnzipLibraryVersion() { return libraryVersion(LibraryRunner::Unzip); }

void TZipArchiver::fillCommonFields(LibraryRequest &request) const
{
    // These header fields are written the same way for both zip and unzip requests, before any
    // layout-specific field.
    request.set(RequestHeader::OwnerWindow, 0); // no owner window: the libraries open none
    request.set(RequestHeader::Caller, m_callerHandle);
    request.set(RequestHeader::Version, protocol::kInterfaceVersion);
    // The function's address is appended to the request's trailing data, and CallbackAt gets the
    // offset of that slot.
    request.set(RequestHeader::CallbackAt,
                request.appendPointer(reinterpret_cast<const void *>(&MantoleLibraryCallback)));
    request.setFlag(RequestHeader::Trace, m_settings.Trace);
}

std::optional<LibraryRequest> TZipArchiver::buildZipRequest(int version, const QString &archive) const
{
    // Layouts are chosen by the library's version. Below kCurrentFrom, the old fixed-size block is
    // used with inline pattern slots. From kExtendedFrom on, the comment, archive-bit and
    // exclusion fields are added.
    const bool current = version >= ZipRequest::kCurrentFrom;
    const bool extended = version >= protocol::kExtendedFrom;
    // The old layout holds at most kOldSpecSlots patterns. More than that gives nullopt, so no
    // request is built at all.
    if (!current && m_fSpecArgs.size() > protocol::kOldSpecSlots)
        return std::nullopt; // the old layout has no room for more
    // The fixed part has the layout's size. Every appended text or table goes after it and is
    // referenced by offset.
    LibraryRequest r(current ? ZipRequest::kSize : ZipRequest::kOldSize);
    fillCommonFields(r);
    // The whole password: the field points to a text of any length.
    r.set(ZipRequest::Password, r.appendText(latin(m_settings.Password), protocol::kPasswordBuffer));
    QByteArrayList suffixes;
    for (int i = 0; i <= assEXE; ++i)
        if (m_settings.AddStoreSuffixes.contains(static_cast<AddStoreSuffixEnum>(i)))
            suffixes << QByteArray(".") + kSuffixes[i];
    r.set(ZipRequest::StoreSuffixes, suffixes.isEmpty() ? 0 : r.appendText(suffixes.join(':')));
    r.setFlag(ZipRequest::Encrypt, m_settings.AddOptions.contains(AddEncrypt));
    r.setFlag(ZipRequest::HiddenFiles, m_settings.AddOptions.contains(AddHiddenFiles));
    // The flag is inverted relative to the option: asking for separate folder entries clears
    // NoFolderEntries. WithoutFolderNames below works the same way.
    r.setFlag(ZipRequest::NoFolderEntries, !m_settings.AddOptions.contains(AddSeparateDirs));
    r.setFlag(ZipRequest::Verbose, m_settings.Verbose || m_settings.Trace);
    r.setFlag(ZipRequest::AlwaysTrue, true);
    r.set(ZipRequest::Level, static_cast<uint32_t>(m_settings.AddCompLevel));
    r.setFlag(ZipRequest::WithoutFolderNames, !m_settings.AddOptions.contains(AddDirNames));
    r.setFlag(ZipRequest::Recurse, m_settings.AddOptions.contains(AddRecurseDirs));
    r.setFlag(ZipRequest::Add, true);
    r.setFlag(ZipRequest::ForceDos, m_settings.AddOptions.contains(AddForceDOS));
    r.setFlag(ZipRequest::Move, m_settings.AddOptions.contains(AddMove));
    r.setFlag(ZipRequest::Delete, false);
    r.setFlag(ZipRequest::Update, m_settings.AddOptions.contains(AddUpdate));
    // Update takes precedence: when both options are set, only Update reaches the library.
    r.setFlag(ZipRequest::Freshen, m_settings.AddOptions.contains(AddFreshen) && !m_settings.AddOptions.contains(AddUpdate));
    r.setFlag(ZipRequest::ZipTime, m_settings.AddOptions.contains(AddZipTime));
    r.set(ZipRequest::PatternCount, static_cast<uint32_t>(m_fSpecArgs.size()));
    r.set(ZipRequest::Archive, r.appendText(latin(archive)));
    // The old layout ends here. Its patterns go into 4-byte slots at OldPatterns, and it has no
    // TempDir, comment or exclusion fields.
    if (!current) {
        r.set(ZipRequest::OldMark, protocol::kMarkValue);
        for (int i = 0; i < m_fSpecArgs.size(); ++i)
            r.set(item(ZipRequest::OldPatterns.offset, 4, i), r.appendText(latin(m_fSpecArgs[i])));
        return r;
    }
    // An empty temp folder is sent as 0 rather than as an empty text.
    r.set(ZipRequest::TempDir, m_settings.TempDir.isEmpty() ? 0 : r.appendText(latin(m_settings.TempDir)));
    if (extended) {
        r.set(ZipRequest::Comment, m_listing.ArchiveComment.isEmpty() ? 0 : r.appendText(latin(m_listing.ArchiveComment)));
        r.set(ZipRequest::ArchiveOnly, m_settings.AddOptions.contains(AddArchiveOnly) ? 1 : 0);
        r.set(ZipRequest::ResetArchive, m_settings.AddOptions.contains(AddResetArchive) ? 1 : 0);
    }
    // In the current layout, patterns go into an appended table of kPatternSlotSize-byte items.
    // Its offset is 0 when there are no patterns.
    r.set(ZipRequest::PatternSlots, appendTextTable(r, m_fSpecArgs, ZipRequest::kPatternSlotSize));
    if (extended) {
        r.set(ZipRequest::ExclusionCount, static_cast<uint32_t>(m_fSpecArgsExcl.size()));
        r.set(ZipRequest::Exclusions, appendTextTable(r, m_fSpecArgsExcl, 4));
    }
    r.set(ZipRequest::Mark, protocol::kMarkValue);
    return r;
}

std::optional<LibraryRequest> TZipArchiver::buildUnzipRequest(int version, const QString &archive,
                                                              const QByteArray &password) const
{
    // Layout selection mirrors buildZipRequest. The password arrives here already as bytes and is
    // passed without conversion.
    const bool current = version >= UnzipRequest::kCurrentFrom;
    if (!current && m_fSpecArgs.size() > protocol::kOldSpecSlots)
        return std::nullopt;
    LibraryRequest r(current ? UnzipRequest::kSize : UnzipRequest::kOldSize);
    fillCommonFields(r);
    r.set(UnzipRequest::Password, r.appendText(password, protocol::kPasswordBuffer));
    r.setFlag(UnzipRequest::Test, m_settings.ExtrOptions.contains(ExtrTest));
    r.setFlag(UnzipRequest::AlwaysTrue, true);
    r.setFlag(UnzipRequest::Verbose, m_settings.Verbose || m_settings.Trace);
    r.setFlag(UnzipRequest::Update, m_settings.ExtrOptions.contains(ExtrUpdate));
    // As in the zip request, Update takes precedence over Freshen.
    r.setFlag(UnzipRequest::Freshen, m_settings.ExtrOptions.contains(ExtrFreshen) && !m_settings.ExtrOptions.contains(ExtrUpdate));
    r.setFlag(UnzipRequest::DirNames, m_settings.ExtrOptions.contains(ExtrDirNames));
    r.setFlag(UnzipRequest::Overwrite, m_settings.ExtrOptions.contains(ExtrOverWrite));
    r.set(UnzipRequest::PatternCount, static_cast<uint32_t>(m_fSpecArgs.size()));
    r.set(UnzipRequest::Archive, r.appendText(latin(archive)));
    if (!current) {
        r.set(UnzipRequest::OldMark, protocol::kMarkValue);
        for (int i = 0; i < m_fSpecArgs.size(); ++i)
            r.set(item(UnzipRequest::OldPatterns.offset, 4, i), r.appendText(latin(m_fSpecArgs[i])));
        return r;
    }
    r.set(UnzipRequest::PatternSlots, appendTextTable(r, m_fSpecArgs, UnzipRequest::kPatternSlotSize));
    if (version >= protocol::kExtendedFrom) {
        // The count of password requests and the base folder exist only from kExtendedFrom on. A
        // base folder that is not an existing folder is not written.
        r.set(UnzipRequest::PasswordTries, m_passwordReqCount);
        if (IsExistingFolder(m_settings.ExtrBaseDir))
            r.set(UnzipRequest::BaseFolder, r.appendText(latin(m_settings.ExtrBaseDir)));
    }
    r.set(UnzipRequest::Mark, protocol::kMarkValue);
    return r;
}

int32_t TZipArchiver::LibraryCallback(uint8_t *record)
{
    const auto action = static_cast<Action>(protocol::readField(record, CallbackRecord::ActionCode));
    const auto code = static_cast<int32_t>(protocol::readField(record, CallbackRecord::Code));
    const uint32_t value = protocol::readField(record, CallbackRecord::Value);
    // `name` is the trimmed text with slashes turned to backslashes. SetNewName instead reads
    // `raw`, untrimmed and unconverted.
    const QByteArray raw = QByteArray::fromStdString(protocol::recordText(record));
    QString text = QString::fromUtf8(raw);
    while (text.endsWith(' '))
        text.chop(1);
    // Names the Windows way; a message stays as the library wrote it, where
    // a backslash is part of a name or of an escaped control character.
    const QString name = SlashToBackslash(text);

    switch (action) {
    case Action::NewFile:
        if (m_events.OnProgress)
            m_events.OnProgress(this, ptNewFile, name, value);
        break;
    case Action::Progress:
        if (m_events.OnProgress)
            m_events.OnProgress(this, ptUpdate, QString(), value);
        break;
    case Action::EndOfBatch:
        if (m_events.OnProgress)
            m_events.OnProgress(this, ptEndOfBatch, QString(), 0);
        break;
    case Action::Message:
        // The last message is always kept. Only a nonzero code replaces the error codes, so a
        // later plain message keeps an earlier error. For example, code 0x0102 gives ErrCode 2 and
        // FullErrCode 0x0102.
        m_run.Message = text;
        if (code != 0) {
            m_run.ErrCode = code & 0xFF;
            m_run.FullErrCode = code;
        }
        if (m_events.OnMessage)
            m_events.OnMessage(this, code, text);
        break;
    case Action::TotalFiles:
        if (m_events.OnProgress)
            m_events.OnProgress(this, ptTotalFiles, QString(), value);
        break;
    case Action::TotalSize:
        if (m_events.OnProgress)
            m_events.OnProgress(this, ptTotalSize, QString(), value);
        break;
    case Action::SetNewName:
        if (m_events.OnSetNewName) {
            // The handler may edit the name in place. Only when it reports a change is the new
            // name written back as UTF-8, with the action code replaced by kNameChanged as the
            // reply.
            QString oldName = QString::fromUtf8(raw);
            bool changed = false;
            m_events.OnSetNewName(this, oldName, changed);
            if (changed) {
                protocol::setRecordText(record, oldName.toUtf8().toStdString());
                protocol::writeField(record, CallbackRecord::ActionCode,
                                     static_cast<uint32_t>(protocol::kNameChanged));
            }
        }
        break;
    case Action::PasswordRequest:
        answerPasswordRequest(record, name);
        break;
    case Action::CrcError:
        if (m_events.OnCRC32Error) {
            // The handler starts from extract = true, and its choice goes back in Code. Without a
            // handler, Code gets kCrcNotHandled.
            bool extract = true;
            m_events.OnCRC32Error(this, name, static_cast<quint32>(code), value, extract);
            protocol::writeField(record, CallbackRecord::Code, extract ? protocol::kCrcExtract : protocol::kCrcDiscard);
        } else {
            protocol::writeField(record, CallbackRecord::Code, protocol::kCrcNotHandled);
        }
        break;
    case Action::Overwrite:
        if (m_events.OnExtractOverwrite) {
            // The library's proposal is in the low byte of Value, and bit kOverwriteIsOlder of
            // Code tells whether the existing file is older. Without a handler, the record is left
            // as the library wrote it.
            bool overwrite = (value & 0xFF) != 0;
            m_events.OnExtractOverwrite(this, name, (code & protocol::kOverwriteIsOlder) != 0, overwrite);
            protocol::writeField(record, CallbackRecord::Value, overwrite ? 1 : 0);
        }
        break;
    case Action::Skipped:
        if (m_events.OnExtractSkipped)
            m_events.OnExtractSkipped(this, name, static_cast<UnZipSkipTypes>(value & 0xFF), code);
        break;
    case Action::KeepAlive:
    default:
        break;
    }
    // Cancel is read before processing events, so a cancel made during processEvents takes effect
    // only at the next callback. Returning -1 asks the library to stop.
    const bool stop = m_run.CancelRequested;
    m_host->processEvents();
    return stop ? -1 : 0;
}

void TZipArchiver::answerPasswordRequest(uint8_t *record, const QString &name)
{
    // The handler receives both the password and the repeat count by reference and may change
    // either.
    uint32_t repeat = protocol::readField(record, CallbackRecord::Value);
    const auto code = static_cast<int32_t>(protocol::readField(record, CallbackRecord::Code));
    QString password;
    if (m_events.OnPasswordError)
        m_events.OnPasswordError(this, password, name, repeat);
    else
        password = (code & protocol::kPasswordForAdd) ? AskAddPassword() : AskExtractPassword();
    int32_t answer = 0;
    const QByteArray bytes = latin(password);
    if (bytes.size() >= kTextSize) {
        // The record's text field cannot carry it, and a cut password would
        // be a different one.
        ReportMessage(ZipMessages::PasswordsDiffer,
                      QStringLiteral(" (") + ZipMessages::filled(ZipMessages::PasswordTooLong, {kTextSize - 1}) + QLatin1Char(')'));
        password.clear();
    }
    // A password is sent back only when non-empty, with kPasswordGiven. Otherwise the answer is 0
    // and the repeat count is reset to 0.
    if (!password.isEmpty()) {
        protocol::setRecordText(record, bytes.toStdString());
        answer = protocol::kPasswordGiven;
    } else {
        repeat = 0;
    }
    protocol::writeField(record, CallbackRecord::Code, static_cast<uint32_t>(answer));
    // The repeat count written back is capped at 15; for example, a handler setting 20 sends 15.
    protocol::writeField(record, CallbackRecord::Value, std::min<uint32_t>(repeat, 15));
}

QString TZipArchiver::AskAddPassword()
{
    // When unattended, no dialog is shown: the missing password is reported and the empty answer
    // declines it.
    if (m_settings.Unattended) {
        ReportMessage(ZipMessages::NoPasswordToAdd, QString());
        return QString();
    }
    const QString caption = passwordCaption();
    // A cancel or an empty entry at either prompt gives an empty password. Two different entries
    // are reported and also give an empty password.
    const std::optional<QString> first = m_host->askPassword(caption, ZipLoadStr(ZipMessages::PasswordPrompt, QString()));
    if (!first || first->isEmpty())
        return QString();
    const std::optional<QString> second =
        m_host->askPassword(caption, ZipLoadStr(ZipMessages::PasswordPromptAgain, QString()));
    if (!second || second->isEmpty())
        return QString();
    if (*first != *second) {
        ReportMessage(ZipMessages::PasswordsDiffer, QString());
        return QString();
    }
    return *first;
}

QString TZipArchiver::AskExtractPassword()
{
    if (m_settings.Unattended) {
        ReportMessage(ZipMessages::NoPasswordToExtract, QString());
        return QString();
    }
    const std::optional<QString> typed =
        m_host->askPassword(passwordCaption(), ZipLoadStr(ZipMessages::PasswordPrompt, QString()));
    // A cancelled prompt gives an empty password, the same as an empty entry.
    return typed.value_or(QString());
}
