// The extraction library: "UnzLibExec" extracts or tests the entries of an
// archive named in a request block, "GetUnzLibVersion" reports the interface
// version. Progress, messages, questions (overwrite, password, CRC errors)
// and skipped entries go back through the request's callback.

#include "ArchiveReader.h"
#include "ControlCharacters.h"
#include "DosTime.h"
#include "EntryDecoder.h"
#include "AesBackend.h"
#include "LibraryCaller.h"
#include "LibraryProtocol.h"
#include "TargetFolder.h"
#include "WorkingName.h"
#include "ZipRecords.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace zipformat;

namespace {


using enum library::Action;
using enum library::SkipReason;

// The request block's fields, read once into plain members; every later step reads these, never
// the block itself.
struct Request {
    uint32_t caller = 0;
    library::Callback callback = nullptr;
    std::string password;
    bool test = false, update = false, freshen = false, dirNames = false, overwrite = false;
    std::vector<std::string> patterns;
    std::string archive;
    std::string baseFolder; // where names are extracted to; empty: the current folder
    // How many times a wrong password is asked for again; extractWithPassword treats zero as one.
    uint32_t passwordTries = 1;

    // Each field is read from its own slot in the block; the patterns come from a count and a row
    // of fixed-size slots.
    explicit Request(const library::RequestReader &b)
    {
        using library::UnzipRequest;
        caller = b.u32(UnzipRequest::Caller);
        callback = b.callback();
        password = b.text(UnzipRequest::Password);
        test = b.flag(UnzipRequest::Test);
        update = b.flag(UnzipRequest::Update);
        freshen = b.flag(UnzipRequest::Freshen);
        dirNames = b.flag(UnzipRequest::DirNames);
        overwrite = b.flag(UnzipRequest::Overwrite);
        archive = b.text(UnzipRequest::Archive);
        patterns = b.texts(UnzipRequest::PatternCount, UnzipRequest::PatternSlots, UnzipRequest::kPatternSlotSize);
        passwordTries = b.u32(UnzipRequest::PasswordTries);
        baseFolder = b.text(UnzipRequest::BaseFolder);
    }
};

// A path below the target folder, or empty when the name would land outside
// it (absolute, a drive, "..").
std::string safePath(const std::string &name, bool keepFolders)
{
    // A leading slash makes the name absolute, so it is refused at once. A name made only of "."
    // parts leaves out empty, and that is refused too.
    if (name.empty() || name[0] == '/')
        return std::string();
    std::string out;
    size_t start = 0;
    bool first = true;
    // The loop runs while start <= size so that the part after the last slash is still checked,
    // even when it is empty. start ends at size + 1.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        // Any ".." part is refused, wherever it stands, so nothing is resolved upward. For
        // example, "a/../../x" is refused outright.
        if (part == "..")
            return std::string();
        // A drive such as "C:" counts only as the first part, and only when it is exactly two
        // characters ending in a colon.
        if (first && part.size() == 2 && part[1] == ':')
            return std::string();
        first = false;
        // Empty and "." parts are dropped. For example, "./a//b/c.txt" becomes "a/b/c.txt".
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        start = end + 1;
    }
    // Without dirNames, only the last part is kept: "a/b/c.txt" gives "c.txt".
    if (!keepFolders) {
        const size_t slash = out.rfind('/');
        if (slash != std::string::npos)
            out = out.substr(slash + 1);
    }
    return out;
}

// Keeps writing until all n bytes are out. Short writes continue from where they stopped, and a
// write interrupted by a signal is simply tried again.
bool writeAll(int fd, const uint8_t *data, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write that takes nothing sets errno to ENOSPC, so the caller's strerror message
            // still says why it stopped.
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// Empties a file being written, to write it again.
bool startOver(int fd)
{
    // Both steps are needed: truncation alone would leave the offset past the end, and the next
    // write would leave a hole of zeros.
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
}

// Runs one batch over the chosen entries. It reports to the caller through m_caller, and one
// decoder serves each entry in turn.
class Unzipper {
public:
    Unzipper(const Request &r, ArchiveReader &archive, const TargetFolder &target)
        : m_request(r), m_archive(archive), m_target(target), m_caller(r.caller, r.callback)
    {
    }
    int32_t run();

private:
    // Sound is the only result that run() counts. WrongPassword and BadCrc come out of decode and
    // are settled by extractWithPassword.
    enum class Result { Sound, Skipped, Failed, WrongPassword, BadCrc, Stopped };
    // Extracts or tests one entry; the folders made for it go again when it
    // is not extracted.
    Result entry(const ArchiveEntry &e);
    Result placeEntry(const ArchiveEntry &e);
    // The entry's path below the target, or empty after saying why not.
    std::string acceptedPath(const std::string &name);
    // Asks about an existing file as the request says; false skips the entry.
    bool mayWrite(const ArchiveEntry &e, const std::string &name, int folder, const std::string &leaf);
    // Extracts or tests with the password, asking again when it is wrong.
    Result extractWithPassword(const ArchiveEntry &e, const std::string &name, int out);
    // Decodes the entry into out (none: -1, a test) and says what went
    // wrong; the decoder holds the CRC it found.
    Result decode(const ArchiveEntry &e, int out, const std::string &password);
    // Words what the decoder found in the messages the engine shows.
    Result report(zipformat::DecodeProblem problem, const ArchiveEntry &e);

    const Request &m_request;
    ArchiveReader &m_archive;
    const TargetFolder &m_target;
    LibraryCaller m_caller;
    // Starts as the request's password. Once the caller gives a new one, that password serves
    // every later entry too.
    std::string m_password;
    zipformat::EntryDecoder<zipformat::AesBackend> m_decoder;
};

int32_t Unzipper::run()
{
    m_password = m_request.password;
    uint64_t totalSize = 0;
    int32_t totalFiles = 0;
    // select marks, per entry, whether the patterns choose it. Totals count only the marked
    // entries.
    const std::vector<bool> chosen = m_archive.select(m_request.patterns);
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i]) {
            ++totalFiles;
            totalSize += m_archive.entries()[i].uncompressedSize;
        }
    m_caller.send(TotalFiles, 0, totalFiles, std::string());
    // The callback carries an int32, so the total is clamped. For example, 5 GB of entries is
    // reported as INT32_MAX.
    m_caller.send(TotalSize, 0, static_cast<int32_t>(totalSize > INT32_MAX ? INT32_MAX : totalSize), std::string());
    int32_t processed = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        // The stop flag is checked before each entry, so a stop ends the batch after the current
        // entry.
        if (m_caller.stopped())
            break;
        // Folder entries that come out Sound are counted as well; skipped and failed entries are
        // not.
        if (chosen[i] && entry(m_archive.entries()[i]) == Result::Sound)
            ++processed;
    }
    m_caller.send(EndOfBatch, 0, 0, std::string());
    return processed;
}

Unzipper::Result Unzipper::entry(const ArchiveEntry &e)
{
    // For example, if the count is 3 and the entry makes "a" and "a/b", it becomes 5. A result
    // that is not Sound, skips included, removes those two folders, newest first.
    const size_t foldersBefore = m_target.madeCount();
    const Result r = placeEntry(e);
    if (r != Result::Sound)
        m_target.removeMadeSince(foldersBefore);
    return r;
}

std::string Unzipper::acceptedPath(const std::string &name)
{
    // Each refusal posts a message and a Skipped notice with code 1. The empty result makes
    // placeEntry return Failed.
    const auto refuse = [&](const std::string &why) {
        m_caller.message("refused, " + why + ": " + escapeControls(name), 1);
        m_caller.send(Skipped, 1, SkipUnsafeName, name);
        return std::string();
    };
    // A control character would be written into the file name; a NUL
    // would cut it short, onto another entry's name.
    if (holdsControlCharacter(name))
        return refuse("its name holds a control character");
    const std::string path = safePath(name, m_request.dirNames);
    if (path.empty())
        return refuse("it would be written outside the folder");
    // The length limits matter only when something is written, so a test never refuses an entry
    // for them.
    if (const std::string why = m_target.tooLong(path); !m_request.test && !why.empty())
        return refuse(why);
    return path;
}

Unzipper::Result Unzipper::placeEntry(const ArchiveEntry &e)
{
    const std::string name = m_archive.pathName(e);
    const std::string path = acceptedPath(name);
    if (path.empty())
        return Result::Failed;
    // overlaps is set while the directory is read, for entries whose local record shares bytes
    // with another entry's.
    if (e.overlaps) {
        // One compressed record listed under many names: a zip bomb or damage.
        m_caller.message("refused, its data overlaps another entry's (damaged archive): " + name, 5);
        m_caller.send(Skipped, 5, SkipError, name);
        return Result::Failed;
    }
    // The caller hears of the entry before any work on it, and may stop the batch here.
    if (m_caller.send(NewFile, 0, static_cast<int32_t>(e.uncompressedSize), name).stop)
        return Result::Stopped;
    // Other readers go by the local header: a test passes only when it
    // tells the same as the directory.
    if (m_request.test && !m_archive.localHeaderAgrees(e)) {
        m_caller.message("damaged entry (its local header does not match the central directory): " + name, 5);
        return Result::Failed;
    }
    std::string error;
    if (e.isFolder()) {
        // A folder entry makes folders only when extracting with dirNames set. Otherwise it does
        // nothing and still counts as Sound.
        if (!m_request.test && m_request.dirNames && !m_target.makeFolders(path, &error)) {
            m_caller.message("cannot create the folder " + name + " (" + error + ")", 2);
            return Result::Failed;
        }
        return Result::Sound;
    }
    if (m_request.test)
        return extractWithPassword(e, name, -1);

    std::string leaf, temporary;
    // The missing folders it makes are noted in the target, so that entry() can remove them if
    // this entry fails.
    const int folder = m_target.openFolderOf(path, &leaf, &error);
    if (folder < 0) {
        m_caller.message("cannot create the folder of " + name + " (" + error + ")", 2);
        return Result::Failed;
    }
    // It stays Skipped when mayWrite declines, and entry() then removes any folders made for the
    // entry.
    Result r = Result::Skipped;
    if (mayWrite(e, name, folder, leaf)) {
        // The working file is made in the entry's own folder, so the later renameat stays within
        // one folder.
        const int out = WorkingName::createFile(folder, std::string(), leaf, 0666, &temporary);
        if (out < 0) {
            m_caller.message("cannot write " + name + " (" + std::strerror(errno) + ")", 2);
            ::close(folder);
            return Result::Failed;
        }
        r = extractWithPassword(e, name, out);
        if (r == Result::Sound) {
            // The DOS date and time become both the access time and the modification time. They
            // are set only after a sound decode.
            const time_t stamp = timeFromDos(e.dosDate, e.dosTime);
            const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
            ::futimens(out, times);
        }
        // Closed (its lock given up) only once it has its name: with the
        // entry's old date, an unlocked working file would look abandoned.
        // Checked again right before the rename: a link must never be replaced.
        struct stat st {};
        // The leaf was looked at in mayWrite before the decode; a link may have been put there
        // since, so it is looked at again without following links.
        if (r == Result::Sound && ::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            m_caller.message("refused, a symbolic link is in the way: " + name, 2);
            r = Result::Failed;
        }
        if (r == Result::Sound && ::renameat(folder, temporary.c_str(), folder, leaf.c_str()) != 0) {
            m_caller.message("cannot write " + name + " (" + std::strerror(errno) + ")", 2);
            r = Result::Failed;
        }
        // On any failure the working file is removed, so neither name keeps partial data.
        if (r != Result::Sound)
            ::unlinkat(folder, temporary.c_str(), 0);
        ::close(out);
    }
    ::close(folder);
    return r;
}

bool Unzipper::mayWrite(const ArchiveEntry &e, const std::string &name, int folder, const std::string &leaf)
{
    struct stat st {};
    // fstatat does not follow links, so a link at the leaf is seen as a link and not as its
    // target.
    const bool exists = ::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))) {
        m_caller.message(std::string(S_ISLNK(st.st_mode) ? "refused, a symbolic link is in the way: "
                                                           : "refused, a folder is in the way: ")
                             + name,
                         2);
        m_caller.send(Skipped, 2, SkipError, name);
        return false;
    }
    const time_t stamp = timeFromDos(e.dosDate, e.dosTime);
    // Freshen replaces only existing files older than the entry. Update also writes missing files.
    // For example, with a file time of 2000 and an entry time of 1000, both skip it.
    if ((m_request.freshen && (!exists || st.st_mtime >= stamp)) || (m_request.update && exists && st.st_mtime >= stamp)) {
        m_caller.send(Skipped, 0, SkipOnFreshen, name);
        return false;
    }
    // The caller is asked only when none of overwrite, update or freshen is set. The first value
    // is 1 when the existing file is older.
    if (exists && !m_request.overwrite && !m_request.update && !m_request.freshen) {
        const LibraryCaller::Answer a = m_caller.send(Overwrite, st.st_mtime < stamp ? 1 : 0, 0, name);
        // Only the answer's low byte counts; zero means the file is kept and the entry is skipped.
        if ((a.value & 0xFF) == 0) {
            m_caller.send(Skipped, 0, SkipNoOverwrite, name);
            return false;
        }
    }
    return true;
}

Unzipper::Result Unzipper::extractWithPassword(const ArchiveEntry &e, const std::string &name, int out)
{
    // tries is how many more times the caller may be asked after a wrong password.
    uint32_t tries = m_request.passwordTries ? m_request.passwordTries : 1;
    for (;;) {
        // The file is emptied before each attempt, so bytes from a failed try never stay in front
        // of a later one.
        if (out >= 0 && !startOver(out))
            return Result::Failed;
        Result r = decode(e, out, m_password);
        if (r == Result::WrongPassword && tries > 0) {
            const LibraryCaller::Answer a = m_caller.send(PasswordRequest, 0, static_cast<int32_t>(tries), name);
            if (a.code == library::kPasswordGiven && !a.text.empty()) {
                m_password = a.text;
                // The caller's answer sets the tries left, minus this one. For example, an answer
                // value of 1 leaves 0: the new password is tried, but a wrong one is not asked
                // about again.
                tries = static_cast<uint32_t>(a.value) > 0 ? static_cast<uint32_t>(a.value) - 1 : 0;
                continue;
            }
        }
        if (r == Result::BadCrc) {
            // The caller may keep the data all the same.
            const LibraryCaller::Answer a =
                m_caller.send(CrcError, static_cast<int32_t>(m_decoder.crc()), static_cast<int32_t>(e.crc32), name);
            // With kCrcExtract the data counts as Sound and is kept under its name; any other
            // answer fails the entry. The decoder's CRC goes first, then the stored one.
            r = a.code == library::kCrcExtract ? Result::Sound : Result::Failed;
            if (r == Result::Failed)
                m_caller.message("CRC error: " + name, 3);
        }
        // Reached once the tries are spent or the caller gave no password; the entry is reported
        // and skipped.
        if (r == Result::WrongPassword) {
            m_caller.message("wrong password: " + name, 4);
            m_caller.send(Skipped, 0, SkipBadPassword, name);
        }
        return r;
    }
}

Unzipper::Result Unzipper::decode(const ArchiveEntry &e, int out, const std::string &password)
{
    const auto read = [this](uint64_t offset, void *dest, size_t count) { return m_archive.readAt(offset, dest, count); };
    // In a test (-1) nothing is written, but progress is still reported. A stop answer makes the
    // write return false.
    const auto write = [&](const uint8_t *data, size_t n) {
        if (out >= 0 && !writeAll(out, data, n)) {
            m_caller.message("cannot write " + m_archive.pathName(e) + " (" + std::strerror(errno) + ")", 7);
            return false;
        }
        return !m_caller.send(Progress, 0, static_cast<int32_t>(n), std::string()).stop;
    };
    zipformat::DecodeProblem problem = m_decoder.start(read, e, password);
    // After a copy, a password form that passed the check byte but decoded wrongly leads to a
    // restart with the next form on an emptied file. The loop copies again only while the next
    // start succeeds.
    while (problem == zipformat::DecodeProblem::None) {
        problem = m_decoder.copy(read, write);
        // A wrong form of the password that passed the check byte: the
        // next form gets its turn on an empty file.
        if (!m_decoder.anotherFormMayFit(problem) || (out >= 0 && !startOver(out)))
            break;
        const zipformat::DecodeProblem next = m_decoder.startWithNextForm(read);
        // When no further form fits, the copy's own problem is reported, not a wrong password.
        if (next == zipformat::DecodeProblem::WrongPassword)
            break;
        problem = next;
    }
    return report(problem, e);
}

Unzipper::Result Unzipper::report(zipformat::DecodeProblem problem, const ArchiveEntry &e)
{
    using zipformat::DecodeProblem;
    // Each message ends with the entry's name. Code 5 marks damaged data, 6 something not
    // supported.
    const auto failed = [&](const char *text, int32_t code) {
        m_caller.message(text + m_archive.pathName(e), code);
        return Result::Failed;
    };
    switch (problem) {
    case DecodeProblem::None: return Result::Sound;
    case DecodeProblem::NoLocalHeader: return failed("damaged local header: ", 5);
    case DecodeProblem::StrongEncryption:
    case DecodeProblem::UnknownAes:
    case DecodeProblem::AesNotEncrypted: return failed("encryption not supported: ", 6);
    case DecodeProblem::UnsupportedMethod: return failed("compression method not supported: ", 6);
    // A missing password and a cut PKWARE header go the same way as a wrong password, so the
    // caller gets asked for one.
    case DecodeProblem::PasswordNeeded:
    case DecodeProblem::PkHeaderCutShort:
    case DecodeProblem::WrongPassword: return Result::WrongPassword;
    case DecodeProblem::AesHeaderCutShort: return failed("data cut short: ", 5);
    case DecodeProblem::CryptoFailed: return failed("AES decryption failed: ", 6);
    case DecodeProblem::CutShort: return failed("data cut short: ", 5);
    case DecodeProblem::BadData: return failed("damaged data: ", 5);
    case DecodeProblem::TooLong: return failed("damaged data (longer than its stated size): ", 5);
    case DecodeProblem::OutOfMemory:
    case DecodeProblem::SinkStopped: return Result::Failed; // a failed write said why
    case DecodeProblem::MacMismatch: return failed("damaged data (its authentication code does not match): ", 5);
    case DecodeProblem::EndsEarly: return failed("damaged data (the stream ends early): ", 5);
    case DecodeProblem::BadCrc:
    // A wrong size goes through the same CRC question as a bad checksum.
    case DecodeProblem::WrongSize: return Result::BadCrc;
    }
    // Reached only for a value that no case names.
    return Result::Failed;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetUnzLibVersion()
{
    return library::kInterfaceVersion;
}

// Opens the archive, then, unless testing, the target folder; either failure posts a message and
// returns 0. Otherwise it returns the number of entries that came out Sound.
extern "C" __attribute__((visibility("default"))) int32_t UnzLibExec(void *block)
{
    // The block is read once into Request, and the rest works only from that copy.
    const Request request{library::RequestReader(block)};
    ArchiveReader archive;
    if (!archive.open(request.archive)) {
        LibraryCaller(request.caller, request.callback).message(archive.error() + ": " + request.archive, 1);
        return 0;
    }
    TargetFolder target;
    std::string error;
    if (!request.test && !target.open(request.baseFolder, &error)) {
        LibraryCaller(request.caller, request.callback).message("cannot open the folder " + request.baseFolder + " (" + error + ")", 2);
        return 0;
    }
    return Unzipper(request, archive, target).run();
}
