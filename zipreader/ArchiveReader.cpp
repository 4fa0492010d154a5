// The extraction library's reading of an archive: its directory, its
// entries, reads at any offset, the entries a list of names selects.

#include "ArchiveReader.h"

#include "CentralDirectoryReader.h"
#include "EntryName.h"
#include "LocalHeaderCheck.h"
#include "PeLayout.h"
#include "LibraryCaller.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zipformat;

ArchiveReader::~ArchiveReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Stores the text for error() and returns false, so each caller can end with return fail(...); a
// later failure replaces an earlier text.
bool ArchiveReader::fail(const std::string &text)
{
    m_error = text;
    return false;
}

// Loops because pread may return fewer bytes than asked: EINTR retries, while an error or a zero
// read (end of file before count bytes) returns false and leaves dest partly filled.
bool ArchiveReader::readFromFile(uint64_t offset, void *dest, size_t count) const
{
    auto *out = static_cast<uint8_t *>(dest);
    while (count > 0) {
        const ssize_t got = ::pread(m_fd, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool ArchiveReader::readThrough(Window &window, uint64_t offset, void *dest, size_t count) const
{
    // Written as count > m_size - offset so that offset + count cannot wrap; with m_size 100,
    // offset 90 and count 20 the read fails because 20 > 10.
    if (offset > m_size || count > m_size - offset)
        return false;
    if (count == 0)
        return true;
    // Reads above kSmallRead (16 KiB) go straight to the file and leave the window as it was.
    if (count > kSmallRead)
        return readFromFile(offset, dest, count);
    // The window must hold the whole read: one at 1000 with 262144 bytes covers up to 263144, so
    // 30 bytes at 263120 miss it and cause a refill starting at 263120.
    const bool inWindow = offset >= window.at && offset + count <= window.at + window.bytes.size();
    if (!inWindow) {
        // Near the end the window shrinks to what is left: m_size 300000 at offset 200000 gives
        // 100000 bytes, still at least count since the bounds were checked above.
        window.bytes.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, m_size - offset)));
        window.at = offset;
        if (!readFromFile(offset, window.bytes.data(), window.bytes.size())) {
            // An empty window never contains a read of one byte or more, so no later read trusts
            // these partly filled bytes.
            window.bytes.clear();
            return false;
        }
    }
    std::memcpy(dest, window.bytes.data() + (offset - window.at), count);
    return true;
}

bool ArchiveReader::readAt(uint64_t offset, void *dest, size_t count) const
{
    return readThrough(m_window, offset, dest, count);
}

bool ArchiveReader::record(const ArchiveEntry &entry, CentralRecord *out) const
{
    uint8_t fixed[CentralHeader::kSize];
    // Uses the record window, so reading central records in directory order does not evict the
    // read-ahead of local data in m_window.
    if (!readThrough(m_recordWindow, entry.recordOffset, fixed, sizeof fixed)
        || ByteCursor::loadU32(fixed) != kCentralHeaderSignature)
        return false;
    out->header = CentralHeader::parse(fixed);
    out->name.resize(out->header.nameLength);
    out->extra.resize(out->header.extraLength);
    out->comment.resize(out->header.commentLength);
    uint64_t at = entry.recordOffset + CentralHeader::kSize;
    // Name, extra field and comment lie back to back after the fixed header, in this order; each
    // is read into its string, already sized from the header.
    for (std::string *text : {&out->name, &out->extra, &out->comment}) {
        if (!readThrough(m_recordWindow, at, text->data(), text->size()))
            return false;
        at += text->size();
    }
    return true;
}

std::string ArchiveReader::name(const ArchiveEntry &entry) const
{
    CentralRecord r;
    return record(entry, &r) ? std::move(r.name) : std::string();
}

bool ArchiveReader::dataOffset(const ArchiveEntry &entry, uint64_t *offset) const
{
    uint8_t bytes[LocalHeader::kSize];
    // The local name and extra lengths may differ from the central ones, so the data start comes
    // from the local header: at 100 with name 8 and extra 4 it is 100 + kSize + 12.
    if (!readAt(entry.localHeaderOffset, bytes, sizeof bytes) || ByteCursor::loadU32(bytes) != kLocalHeaderSignature)
        return false;
    const LocalHeader h = LocalHeader::parse(bytes);
    *offset = entry.localHeaderOffset + LocalHeader::kSize + h.nameLength + h.extraLength;
    return true;
}

bool ArchiveReader::localHeaderAgrees(const ArchiveEntry &entry) const
{
    uint8_t bytes[LocalHeader::kSize];
    if (!readAt(entry.localHeaderOffset, bytes, sizeof bytes) || ByteCursor::loadU32(bytes) != kLocalHeaderSignature)
        return false;
    const LocalHeader h = LocalHeader::parse(bytes);
    // Name and extra are read in one piece; the name is the first nameLength bytes and the extra
    // field follows it.
    std::vector<uint8_t> nameAndExtra(static_cast<size_t>(h.nameLength) + h.extraLength);
    if (!readAt(entry.localHeaderOffset + LocalHeader::kSize, nameAndExtra.data(), nameAndExtra.size()))
        return false;
    const std::string_view localName(reinterpret_cast<const char *>(nameAndExtra.data()), h.nameLength);
    CentralRecord r;
    if (!record(entry, &r))
        return false;
    // The local header is judged against the central name and the entry's flags and sizes.
    const CentralFacts central{r.name, entry.flags, entry.compressedSize, entry.uncompressedSize};
    return zipformat::localHeaderAgrees(h, localName, nameAndExtra.data() + h.nameLength, h.extraLength, central);
}

bool ArchiveReader::localRecordLength(const ArchiveEntry &entry, uint64_t *length) const
{
    uint64_t data = 0;
    if (!dataOffset(entry, &data))
        return false;
    // Sizes near 2^64 must not wrap round to a short record.
    if (data > m_size || entry.compressedSize > m_size - data)
        return false;
    uint64_t end = data + entry.compressedSize;
    if (entry.flags & kFlagDataDescriptor) {
        // The descriptor's signature is optional; Zip64 descriptors hold
        // 8-byte sizes.
        uint8_t first[4];
        // Without the optional signature the descriptor starts with its CRC at end.
        const bool signature = readAt(end, first, 4) && ByteCursor::loadU32(first) == kDataDescriptorSignature;
        const bool wide = entry.compressedSize >= kSaturated32 || entry.uncompressedSize >= kSaturated32;
        // A CRC plus two sizes: 4 + 8 + 8 = 20 when either size is saturated, else 4 + 4 + 4 = 12;
        // data at 130 of size 500 with a signature and narrow sizes ends at 630 + 4 + 12 = 646.
        end += (signature ? 4 : 0) + (wide ? 20 : 12);
    }
    *length = end - entry.localHeaderOffset;
    // The length is written even when the descriptor runs past the end of the file and false is
    // returned.
    return end <= m_size;
}

namespace {

std::string withSlashes(std::string text)
{
    for (char &c : text)
        if (c == '\\')
            c = '/';
    return text;
}

std::string pathOf(const CentralRecord &r)
{
    return withSlashes(entryNameToUtf8(r.name, r.extra, r.header.flags, r.header.hostSystem, r.header.versionMadeBy));
}

} // namespace

ArchiveEntry::ArchiveEntry(const DirectoryRecord &r) : ZipEntry(r), recordOffset(r.recordOffset)
{
    // The name bytes follow the fixed header in the record's bytes; a final "/" or "\\" makes it a
    // folder.
    const char *name = reinterpret_cast<const char *>(r.bytes + CentralHeader::kSize);
    folder = r.header.nameLength > 0 && (name[r.header.nameLength - 1] == '/' || name[r.header.nameLength - 1] == '\\');
}

std::string ArchiveReader::pathName(const ArchiveEntry &entry) const
{
    CentralRecord r;
    return record(entry, &r) ? pathOf(r) : std::string();
}

bool ArchiveReader::open(const std::string &path)
{
    // Non-blocking, so that a FIFO given as the archive cannot hang us.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return fail(std::string("cannot open the archive (") + std::strerror(errno) + ")");
    return readDirectory();
}

bool ArchiveReader::openDescriptor(int fd)
{
    // A duplicate, so closing m_fd in the destructor leaves the caller's descriptor open; pread
    // ignores the shared file offset.
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(std::string("cannot open the archive (") + std::strerror(errno) + ")");
    return readDirectory();
}

std::vector<bool> ArchiveReader::select(const std::vector<std::string> &patterns) const
{
    // No patterns select every entry; otherwise all start unselected.
    std::vector<bool> chosen(m_entries.size(), patterns.empty());
    if (patterns.empty())
        return chosen;
    std::vector<std::string> wanted;
    for (const std::string &pattern : patterns)
        wanted.push_back(withSlashes(pattern));
    // Exact names first, every pattern in one pass over the entries; only
    // the patterns that named no entry then match with their wildcards.
    std::vector<bool> exact(patterns.size(), false);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        CentralRecord r;
        record(m_entries[i], &r);
        const std::string stored = withSlashes(r.name);
        const std::string path = pathOf(r);
        // One pattern may mark several entries of the same name, and one entry may satisfy several
        // patterns.
        for (size_t p = 0; p < wanted.size(); ++p)
            if (stored == wanted[p] || path == wanted[p]) {
                chosen[i] = true;
                exact[p] = true;
            }
    }
    // When every pattern named an entry, the wildcard pass is skipped.
    if (std::find(exact.begin(), exact.end(), false) == exact.end())
        return chosen;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        CentralRecord r;
        record(m_entries[i], &r);
        const std::string &stored = r.name;
        const std::string path = pathOf(r);
        // This pass gives matchesPattern the pattern and stored name as given, without the
        // backslash change of the exact pass.
        for (size_t p = 0; p < patterns.size(); ++p)
            if (!exact[p] && (matchesPattern(patterns[p], stored) || matchesPattern(patterns[p], path)))
                chosen[i] = true;
    }
    return chosen;
}

bool ArchiveReader::readDirectory()
{
    struct stat st {};
    // The size from fstat bounds every later read in readThrough.
    if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail("not a regular file");
    m_size = static_cast<uint64_t>(st.st_size);

    BasicCentralDirectory<ArchiveEntry> directory;
    const auto read = [this](uint64_t offset, void *dest, size_t count) { return readAt(offset, dest, count); };
    // The directory is read through readAt, so its reads share m_window.
    switch (readCentralDirectory(read, archiveDataEnd(read, m_size), &directory)) {
    case DirectoryError::None: break;
    case DirectoryError::NoEndRecord: return fail("no end of central directory: not a ZIP archive");
    case DirectoryError::CannotRead: return fail("cannot read the central directory");
    case DirectoryError::NotOnThisDisk: return fail("the central directory cannot be found (a volume of a spanned set?)");
    case DirectoryError::DamagedEntry: return fail("a central directory entry is damaged");
    }
    // A comment that cannot be read is left empty rather than failing the open.
    if (directory.end.commentLength > 0) {
        m_comment.resize(directory.end.commentLength);
        if (!readAt(directory.endOffset + EndOfCentralDir::kSize, m_comment.data(), m_comment.size()))
            m_comment.clear();
    }
    // What precedes the first local header (or an empty directory) is not
    // part of the archive.
    m_archiveStart = directory.directoryStart;
    m_countDisagrees = directory.countDisagrees();
    m_entries = std::move(directory.entries);
    for (const ArchiveEntry &e : m_entries)
        m_archiveStart = std::min(m_archiveStart, e.localHeaderOffset);
    return true;
}
