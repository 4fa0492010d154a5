// Extracts the stub's archive into a folder: the names made safe, the
// folders, the overwrite question, the password asked again, progress; the
// data itself comes through zipformat's entry decoder.

#include "Extractor.h"

#include "WindowsNames.h"

#include "AesBackend.h"
#include "EntryDecoder.h"
#include "StubFiles.h"
#include "StubStrings.h"

#include <set>

using namespace zipformat;

namespace {

size_t rootLength(const std::wstring &path)
{
    auto isSlash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    size_t start = 0;
    if (path.compare(0, 4, L"\\\\?\\") == 0) {
        if (path.compare(4, 4, L"UNC\\") != 0)
            return path.size() >= 7 && path[5] == L':' ? 7 : 4;
        start = 8; // "\\?\UNC\server\share\"
    } else if (path.size() >= 2 && isSlash(path[0]) && isSlash(path[1])) {
        start = 2; // "\\server\share\"
    } else if (path.size() >= 3 && path[1] == L':' && isSlash(path[2])) {
        return 3;
    } else if (path.size() >= 2 && path[1] == L':') {
        return 2;
    } else {
        return !path.empty() && isSlash(path[0]) ? 1 : 0;
    }
    // Past the server and the share.
    size_t at = start;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
        while (at < path.size() && !isSlash(path[at]))
            ++at;
        if (at < path.size())
            ++at;
    }
    return at;
}

bool isFolder(const wchar_t *path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Problem folderProblem()
{
    return GetLastError() == ERROR_ACCESS_DENIED ? Problem::AccessDenied : Problem::CannotCreateFolder;
}

Problem writeProblem()
{
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED: return Problem::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Problem::DiskFull;
    default: return Problem::CannotWrite;
    }
}

// An absolute folder in its long-path form: "C:\x" as "\\?\C:\x",
// "\\server\share" as "\\?\UNC\server\share". That form takes no "/", "."
// or "..", so the folder is made whole first.
std::wstring longPathForm(const std::wstring &folder)
{
    const bool drive = folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool unc = folder.size() >= 3 && (folder[0] == L'\\' || folder[0] == L'/')
        && (folder[1] == L'\\' || folder[1] == L'/') && folder[2] != L'?' && folder[2] != L'.';
    if (!drive && !unc)
        return folder;
    const std::wstring full = fullPath(folder);
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

uint64_t ticks(const FILETIME &t)
{
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Empties a file being written (none in a test), to write it again.
bool emptyAgain(HANDLE out)
{
    LARGE_INTEGER zero {};
    return out == INVALID_HANDLE_VALUE || (SetFilePointerEx(out, zero, nullptr, FILE_BEGIN) && SetEndOfFile(out));
}

// A new file beside `path` for its replacement to be written into, so that
// the file there stays whole until the replacement is complete and sound.
HANDLE createReplacement(const std::wstring &path, std::wstring &replacement)
{
    const std::wstring stem = path.substr(0, path.rfind(L'\\') + 1) + L"~sfx" + stubstrings::hex(GetCurrentProcessId())
        + L"-";
    for (uint32_t attempt = 0; attempt < 1000; ++attempt) {
        replacement = stem + stubstrings::hex(attempt) + L".tmp";
        const HANDLE out = CreateFileW(replacement.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out != INVALID_HANDLE_VALUE || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS))
            return out;
    }
    return INVALID_HANDLE_VALUE;
}

// Moves the complete replacement over the file; a read-only file is
// replaced too, as it was when written over directly.
bool putReplacement(const std::wstring &replacement, const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (MoveFileExW(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    const DWORD error = GetLastError();
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(path.c_str(), attributes);
    SetLastError(error);
    return false;
}

// How the window words what the decoder found (a stopped sink says why itself).
Problem problemOf(DecodeProblem decoded, const StubEntry &entry)
{
    switch (decoded) {
    case DecodeProblem::None: return Problem::None;
    case DecodeProblem::StrongEncryption:
    case DecodeProblem::UnknownAes:
    case DecodeProblem::UnsupportedMethod:
    case DecodeProblem::CryptoFailed: return Problem::Unsupported; // no AES on this system
    case DecodeProblem::PasswordNeeded: return Problem::PasswordNeeded;
    case DecodeProblem::WrongPassword: return Problem::WrongPassword;
    case DecodeProblem::OutOfMemory: return Problem::OutOfMemory;
    case DecodeProblem::EndsEarly:
    case DecodeProblem::BadCrc: return Problem::BadCrc;
    // Too much data, or too little with the right CRC: under the traditional
    // cipher, the mark of a wrong password that passed the check byte.
    case DecodeProblem::TooLong:
        return entry.isPkEncrypted() ? Problem::WrongPassword : entry.isAes() ? Problem::Damaged : Problem::BadCrc;
    case DecodeProblem::WrongSize: return entry.isPkEncrypted() ? Problem::WrongPassword : Problem::BadCrc;
    case DecodeProblem::SinkStopped: return Problem::Cancelled;
    case DecodeProblem::NoLocalHeader:
    case DecodeProblem::AesNotEncrypted:
    case DecodeProblem::AesHeaderCutShort:
    case DecodeProblem::PkHeaderCutShort:
    case DecodeProblem::CutShort:
    case DecodeProblem::BadData:
    case DecodeProblem::MacMismatch: break;
    }
    return Problem::Damaged;
}

} // namespace

// What a run keeps from entry to entry, so that each small file costs no
// more than its own bytes: the decoder (buffers, inflater, decrypters), the
// folders known to exist.
struct Extractor::Work {
    EntryDecoder<AesBackend> decoder;
    std::set<std::wstring> folders; // relative to the folder, made or found
    int64_t bias = 0;               // local time minus UTC, in FILETIME ticks
    bool biasKnown = false;
    ULONGLONG lastProgress = 0;
    bool progressShown = false;
};

Extractor::Extractor(const StubArchive &archive, std::wstring folder, Overwrite mode, std::string password)
    : m_archive(archive), m_shownFolder(std::move(folder)), m_mode(mode), m_password(std::move(password)),
      m_work(new Work)
{
    if (!m_shownFolder.empty() && m_shownFolder.back() != L'\\' && m_shownFolder.back() != L'/')
        m_shownFolder += L'\\';
    m_folder = longPathForm(m_shownFolder);
    if (!m_folder.empty() && m_folder.back() != L'\\')
        m_folder += L'\\';
}

Extractor::~Extractor() = default;

std::wstring Extractor::safeRelativePath(const std::wstring &name)
{
    if (name.empty() || name[0] == L'/' || name[0] == L'\\' || name.find(L':') != std::wstring::npos)
        return std::wstring();
    std::wstring out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = name.size();
        std::wstring part = name.substr(start, end - start);
        if (part == L"..")
            return std::wstring();
        if (!part.empty() && part != L".") {
            while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
                part.pop_back();
            if (part.empty() || zipformat::isWindowsDeviceName(std::wstring_view(part)))
                return std::wstring();
            if (characterNotAllowed(part) != 0)
                return std::wstring();
            if (!out.empty())
                out += L'\\';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

wchar_t Extractor::characterNotAllowed(const std::wstring &name)
{
    return zipformat::windowsRefusedCharacter(std::wstring_view(name));
}

bool Extractor::makeFolders(const std::wstring &relative, bool includingLast)
{
    const size_t end = includingLast ? relative.size() : relative.rfind(L'\\');
    if (end == std::wstring::npos || end == 0)
        return true;
    std::set<std::wstring> &known = m_work->folders;
    if (known.count(relative.substr(0, end)))
        return true;
    // Each folder is created once a run: parents already made or found are
    // not asked for again.
    for (size_t at = 0;;) {
        size_t slash = relative.find(L'\\', at);
        if (slash == std::wstring::npos || slash > end)
            slash = end;
        std::wstring part = relative.substr(0, slash);
        if (!known.count(part)) {
            const std::wstring path = m_folder + part;
            if (CreateDirectoryW(path.c_str(), nullptr))
                m_created.push_back(path);
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                return false;
            known.insert(std::move(part));
        }
        if (slash == end)
            return true;
        at = slash + 1;
    }
}

bool Extractor::fileTime(const StubEntry &entry, FILETIME &utc)
{
    FILETIME local;
    if (!DosDateTimeToFileTime(entry.dosDate, entry.dosTime, &local))
        return false;
    // LocalFileTimeToFileTime applies today's offset whatever the date, so
    // one call gives the offset for the whole run.
    if (!m_work->biasKnown) {
        FILETIME converted;
        if (!LocalFileTimeToFileTime(&local, &converted))
            return false;
        m_work->bias = static_cast<int64_t>(ticks(local) - ticks(converted));
        m_work->biasKnown = true;
    }
    const uint64_t value = ticks(local) - static_cast<uint64_t>(m_work->bias);
    utc.dwLowDateTime = static_cast<DWORD>(value);
    utc.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return true;
}

bool Extractor::tellProgress(const StubEntry &entry, bool now)
{
    if (!progress)
        return true;
    const ULONGLONG tick = GetTickCount64();
    if (!now && m_work->progressShown && tick - m_work->lastProgress < 40)
        return true;
    m_work->lastProgress = tick;
    m_work->progressShown = true;
    return progress(m_done, m_total, entry.name);
}

void Extractor::removeEmptyFolders()
{
    std::vector<std::wstring> kept;
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        const DWORD attributes = GetFileAttributesW(it->c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        if (!folder || !RemoveDirectoryW(it->c_str())) // a folder with anything in it stays
            kept.push_back(std::move(*it));
    }
    m_created.assign(kept.rbegin(), kept.rend());
    m_work->folders.clear();
}

ExtractResult Extractor::run(const std::vector<bool> &selected, bool testOnly)
{
    ExtractResult result;
    const auto &entries = m_archive.entries();
    m_total = 0;
    m_work->progressShown = false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (selected.empty() || selected[i])
            m_total += entries[i].uncompressedSize;
    if (!testOnly && !m_folder.empty()) {
        // The folder itself, with its parents, after its root ("C:\",
        // "\\server\share\", "\\?\C:\", "\" or none for a relative folder).
        std::wstring folder = m_folder;
        for (size_t i = rootLength(folder); i < folder.size(); ++i)
            if (folder[i] == L'\\') {
                folder[i] = 0;
                if (CreateDirectoryW(folder.c_str(), nullptr)) {
                    m_created.push_back(folder.c_str());
                } else if (GetLastError() == ERROR_ACCESS_DENIED && !isFolder(folder.c_str())) {
                    // A new folder where the user may not make one (under
                    // C:\Program Files): every write would fail for a
                    // missing folder, so stop here and say it is the rights.
                    result.accessDenied = true;
                    return result;
                }
                folder[i] = L'\\';
            }
    }
    const StubEntry *last = nullptr;
    for (size_t i = 0; i < entries.size() && !result.cancelled && !result.accessDenied; ++i) {
        if (!selected.empty() && !selected[i])
            continue;
        last = &entries[i];
        switch (extractEntry(entries[i], testOnly, result)) {
        case Outcome::Done: ++result.extracted; break;
        case Outcome::Skipped: ++result.skipped; break;
        case Outcome::Failed:
            ++result.failed;
            // No right to write into the folder: stop at once, so that the
            // run can start again elevated instead of failing file by file.
            if (result.extracted == 0 && result.problems.back().problem == Problem::AccessDenied)
                result.accessDenied = true;
            break;
        case Outcome::Cancelled: result.cancelled = true; break;
        }
    }
    if (last && !result.cancelled)
        tellProgress(*last, true);
    return result;
}

int Extractor::removeCreated()
{
    int removed = 0;
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it) {
        const DWORD attributes = GetFileAttributesW(it->c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        const bool gone = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(it->c_str())
                                                                  : DeleteFileW(it->c_str());
        removed += gone ? 1 : 0;
    }
    m_created.clear();
    m_work->folders.clear();
    return removed;
}

Extractor::Outcome Extractor::extractEntry(const StubEntry &entry, bool testOnly, ExtractResult &result)
{
    const std::wstring relative = safeRelativePath(entry.name);
    if (relative.empty()) {
        const bool refused = characterNotAllowed(entry.name) != 0;
        result.problems.push_back({refused ? Problem::NameNotAllowed : Problem::OutsideFolder, entry.name});
        return Outcome::Failed;
    }
    if (entry.isFolder()) {
        if (!testOnly && !makeFolders(relative, true)) {
            result.problems.push_back({folderProblem(), entry.name});
            return Outcome::Failed;
        }
        return Outcome::Done;
    }
    const auto fail = [&](Problem problem) {
        result.wrongPassword = result.wrongPassword || problem == Problem::WrongPassword
            || problem == Problem::PasswordNeeded;
        result.diskFull = result.diskFull || problem == Problem::DiskFull;
        result.problems.push_back({problem, entry.name});
        return Outcome::Failed;
    };

    // One open for a new file: CREATE_NEW both makes it and says whether
    // one was there. An existing file is only replaced once the password
    // is known to be right.
    const std::wstring path = m_folder + relative;
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!testOnly) {
        if (!makeFolders(relative, false))
            return fail(folderProblem());
        out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out != INVALID_HANDLE_VALUE) {
            m_created.push_back(path);
        } else if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
            WIN32_FILE_ATTRIBUTE_DATA existing {};
            GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &existing);
            if (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                return fail(Problem::CannotWrite); // a folder of that name is in the way
            Overwrite rule = m_mode;
            if (rule == Overwrite::Ask) {
                OverwriteQuestion question;
                question.path = m_shownFolder + relative;
                question.existingSize = (uint64_t(existing.nFileSizeHigh) << 32) | existing.nFileSizeLow;
                question.existingTime = existing.ftLastWriteTime;
                question.newSize = entry.uncompressedSize;
                fileTime(entry, question.newTime);
                const OverwriteAnswer answer = askOverwrite ? askOverwrite(question) : OverwriteAnswer::No;
                if (answer == OverwriteAnswer::Cancel)
                    return Outcome::Cancelled;
                if (answer == OverwriteAnswer::YesToAll)
                    m_mode = Overwrite::Always;
                if (answer == OverwriteAnswer::NoToAll)
                    m_mode = Overwrite::Never;
                rule = answer == OverwriteAnswer::Yes || answer == OverwriteAnswer::YesToAll ? Overwrite::Always
                                                                                           : Overwrite::Never;
            }
            if (rule == Overwrite::Never) {
                m_done += entry.uncompressedSize;
                return Outcome::Skipped;
            }
        } else {
            return fail(writeProblem());
        }
    }
    // An existing file is replaced through a new file beside it, moved over
    // it only once complete and sound: a failure or a cancel leaves it as it
    // was.
    std::wstring replacement;
    const auto discard = [&]() {
        if (out != INVALID_HANDLE_VALUE) {
            CloseHandle(out);
            DeleteFileW((replacement.empty() ? path : replacement).c_str());
            if (replacement.empty() && !m_created.empty() && m_created.back() == path)
                m_created.pop_back();
        }
    };

    const uint64_t doneBefore = m_done;
    for (;;) {
        Problem problem = startData(entry);
        if (problem == Problem::None && !testOnly && out == INVALID_HANDLE_VALUE) {
            out = createReplacement(path, replacement);
            if (out == INVALID_HANDLE_VALUE)
                return fail(writeProblem());
        }
        if (problem == Problem::None && copyData(entry, out, problem)) {
            FILETIME utc;
            if (!testOnly && fileTime(entry, utc))
                SetFileTime(out, nullptr, nullptr, &utc);
            if (out != INVALID_HANDLE_VALUE)
                CloseHandle(out);
            if (!replacement.empty() && !putReplacement(replacement, path)) {
                const Problem refused = writeProblem();
                DeleteFileW(replacement.c_str());
                return fail(refused);
            }
            return Outcome::Done;
        }
        m_done = doneBefore;
        const bool wrongPassword = problem == Problem::WrongPassword || problem == Problem::PasswordNeeded;
        std::string password = m_password;
        if (wrongPassword && askPassword && askPassword(entry.name, password)) {
            m_password = password;
            // Written with the wrong password (it passed the check byte):
            // start the file again.
            if (!emptyAgain(out)) {
                discard();
                return fail(writeProblem());
            }
            continue;
        }
        discard();
        if (problem == Problem::Cancelled || (wrongPassword && askPassword))
            return Outcome::Cancelled;
        return fail(problem);
    }
}

Problem Extractor::startData(const StubEntry &entry)
{
    const auto read = [this](uint64_t offset, void *dest, size_t count) { return m_archive.readAt(offset, dest, count); };
    return problemOf(m_work->decoder.start(read, entry, m_password), entry);
}

bool Extractor::copyData(const StubEntry &entry, HANDLE out, Problem &problem)
{
    const auto read = [this](uint64_t offset, void *dest, size_t count) { return m_archive.readAt(offset, dest, count); };
    Problem stopped = Problem::None;
    const auto write = [&](const uint8_t *data, size_t count) {
        m_done += count;
        DWORD put = 0;
        if (out != INVALID_HANDLE_VALUE && (!WriteFile(out, data, static_cast<DWORD>(count), &put, nullptr) || put != count)) {
            stopped = writeProblem() == Problem::DiskFull ? Problem::DiskFull : Problem::CannotWrite;
            return false;
        }
        if (!tellProgress(entry, false)) {
            stopped = Problem::Cancelled;
            return false;
        }
        return true;
    };
    const uint64_t doneBefore = m_done;
    DecodeProblem decoded = m_work->decoder.copy(read, write);
    // A wrong form of the password that passed the check byte: the next
    // form gets its turn, on an empty file.
    while (m_work->decoder.anotherFormMayFit(decoded) && emptyAgain(out)
           && m_work->decoder.startWithNextForm(read) == DecodeProblem::None) {
        m_done = doneBefore;
        decoded = m_work->decoder.copy(read, write);
    }
    problem = decoded == DecodeProblem::SinkStopped ? stopped : problemOf(decoded, entry);
    return problem == Problem::None;
}
