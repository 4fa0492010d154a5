#pragma once
// Reads an archive's directory for the extraction library: the archive may
// sit behind other bytes (a self-extracting stub), with offsets shifted or
// not; Zip64 included.

#include "ZipEntry.h"
#include "ZipRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An entry of the archive, its texts left where they lie in the reader's
// copy of the central directory: an archive of many entries costs the
// directory once, not a string per name. Valid while its reader lives.
struct ArchiveEntry : zipformat::ZipEntry {
    explicit ArchiveEntry(const zipformat::DirectoryRecord &r) : ZipEntry(r), m_record(r.bytes) {}
    // The name as stored.
    std::string_view name() const { return text(0, nameLength()); }
    // The name by zipformat's name rule (UTF-8), with "/" separators: the
    // path it is extracted to, and the name listings show.
    std::string pathName() const;
    // The central record as stored, kept whole when the entry is copied.
    zipformat::CentralHeader header() const { return zipformat::CentralHeader::parse(m_record); }
    std::string_view centralExtra() const { return text(nameLength(), extraLength()); }
    std::string_view comment() const { return text(nameLength() + extraLength(), commentLength()); }
    bool isFolder() const
    {
        const std::string_view n = name();
        return !n.empty() && (n.back() == '/' || n.back() == '\\');
    }

private:
    // The lengths as the fixed part of the record holds them.
    size_t nameLength() const { return zipformat::ByteCursor::loadU16(m_record + 28); }
    size_t extraLength() const { return zipformat::ByteCursor::loadU16(m_record + 30); }
    size_t commentLength() const { return zipformat::ByteCursor::loadU16(m_record + 32); }
    std::string_view text(size_t from, size_t length) const
    {
        return {reinterpret_cast<const char *>(m_record) + zipformat::CentralHeader::kSize + from, length};
    }

    const uint8_t *m_record; // in the reader's copy of the directory
};

class ArchiveReader {
public:
    ArchiveReader() = default;
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;
    bool open(const std::string &path);
    // Reads the archive open on fd; the reader keeps its own duplicate.
    bool openDescriptor(int fd);
    const std::string &error() const { return m_error; }
    const std::vector<ArchiveEntry> &entries() const { return m_entries; }
    // Where the archive begins: what lies before it (a self-extracting stub
    // and its header) is kept as it is by a rewrite.
    uint64_t archiveStart() const { return m_archiveStart; }
    uint64_t size() const { return m_size; }
    // The archive comment as stored.
    const std::string &comment() const { return m_comment; }
    // The length of the entry's whole local record: header, name, extra
    // field, data and data descriptor; false when the header is missing.
    bool localRecordLength(const ArchiveEntry &entry, uint64_t *length) const;
    bool readAt(uint64_t offset, void *dest, size_t count) const;
    // Where the entry's data starts, after its local header; false when the
    // local header is missing.
    bool dataOffset(const ArchiveEntry &entry, uint64_t *offset) const;
    // Whether the entry's local header repeats its name and sizes as the
    // directory states them (LocalHeaderCheck.h); false also when it is
    // missing or cut short.
    bool localHeaderAgrees(const ArchiveEntry &entry) const;

    // The entries a list of file patterns selects. A pattern equal to an
    // entry's name (as stored, or as its path name; "\\" counts as "/")
    // selects exactly the entries of that name, letter case included; only
    // one that names no entry is matched with its wildcards. Empty: all.
    std::vector<bool> select(const std::vector<std::string> &patterns) const;

private:
    bool fail(const std::string &text);
    bool readDirectory();
    bool readFromFile(uint64_t offset, void *dest, size_t count) const;

    // Small reads (local headers, small entries, data descriptors) come in
    // file order: they are served from one window read ahead, so that an
    // archive of many small entries costs a read per window, not several
    // per entry.
    static constexpr size_t kWindowSize = 256 * 1024;
    static constexpr size_t kSmallRead = 16 * 1024;
    mutable std::vector<uint8_t> m_window;
    mutable uint64_t m_windowAt = 0;

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_archiveStart = 0;
    std::string m_comment;
    std::vector<uint8_t> m_directory; // the central directory as read: the entries' texts
    std::vector<ArchiveEntry> m_entries;
    std::string m_error;
};
