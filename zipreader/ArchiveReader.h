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

// An entry of the archive. Its texts are not kept: an archive of many
// entries would hold them all. The reader reads them again from the
// central record when asked (ArchiveReader::record).
struct ArchiveEntry : zipformat::ZipEntry {
    explicit ArchiveEntry(const zipformat::DirectoryRecord &r);
    bool folder = false;       // its name ends in a separator
    uint64_t recordOffset = 0; // of its central record
    bool isFolder() const { return folder; }
};

// An entry's central record as stored.
struct CentralRecord {
    zipformat::CentralHeader header;
    std::string name;
    std::string extra;
    std::string comment;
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
    // The entry's central record, read again; false when it cannot be read
    // or no longer is what the directory held.
    bool record(const ArchiveEntry &entry, CentralRecord *out) const;
    // The name as stored; empty when the record cannot be read.
    std::string name(const ArchiveEntry &entry) const;
    // The name by zipformat's name rule (UTF-8), with "/" separators: the
    // path it is extracted to, and the name listings show.
    std::string pathName(const ArchiveEntry &entry) const;
    // Where the archive begins: what lies before it (a self-extracting stub
    // and its header) is kept as it is by a rewrite.
    uint64_t archiveStart() const { return m_archiveStart; }
    // The end record counts other entries than the directory holds (all of
    // which are in entries()): an archive no one should rewrite as it is.
    bool countDisagrees() const { return m_countDisagrees; }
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
    // file order: they are served from a window read ahead, so that an
    // archive of many small entries costs a read per window, not several
    // per entry. The central records, read in their own order, have a
    // window of their own.
    struct Window {
        std::vector<uint8_t> bytes;
        uint64_t at = 0;
    };
    bool readThrough(Window &window, uint64_t offset, void *dest, size_t count) const;
    static constexpr size_t kWindowSize = 256 * 1024;
    static constexpr size_t kSmallRead = 16 * 1024;
    mutable Window m_window;
    mutable Window m_recordWindow;

    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_archiveStart = 0;
    bool m_countDisagrees = false;
    std::string m_comment;
    std::vector<ArchiveEntry> m_entries;
    std::string m_error;
};
