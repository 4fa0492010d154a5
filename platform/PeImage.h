#pragma once
// A read-only view of a Windows PE executable (PE32 or PE32+) held in
// memory: its sections and its resource table, as far as icons need them.
// Every read is bounds-checked; a hostile file yields "nothing found", never
// a read outside the bytes.

#include <QByteArray>

#include <optional>
#include <vector>

class PeImage {
public:
    struct Section {
        QByteArray name; // up to 8 bytes, without trailing zeros
        quint32 virtualSize = 0;
        quint32 virtualAddress = 0;
        quint32 rawSize = 0;
        quint32 rawPointer = 0;
        quint32 characteristics = 0;
    };
    struct DirectoryEntry {
        quint32 nameOrId = 0;
        quint32 offset = 0;
        bool isNamed() const { return nameOrId & 0x80000000u; }
        bool isSubdirectory() const { return offset & 0x80000000u; }
        quint32 target() const { return offset & 0x7FFFFFFFu; } // from the table's start
    };
    struct DataEntry {
        quint32 rva = 0;
        quint32 size = 0;
    };
    // Where the headers lie, for a writer that changes them.
    struct Headers {
        qint64 optionalAt = 0;     // the optional header's file offset
        qint64 directoriesAt = 0;  // the data directory's; 0 when the optional header is not understood
        qint64 sectionTableAt = 0;
        quint32 sectionAlignment = 0;
        quint32 fileAlignment = 0;
    };

    static constexpr quint32 kIconType = 3;
    static constexpr quint32 kIconGroupType = 14;

    // nullopt unless the bytes hold "MZ", a "PE\0\0" signature where offset
    // 60 points and a complete section table.
    static std::optional<PeImage> parse(const QByteArray &file);

    const QByteArray &bytes() const { return m_file; }
    // In the section table's order.
    const std::vector<Section> &sections() const { return m_sections; }
    const Headers &headers() const { return m_headers; }
    // The data directory's entries, as many as the header both declares and
    // holds.
    const std::vector<DataEntry> &directories() const { return m_directories; }
    // The section whose addresses hold the RVA, if any.
    const Section *sectionAt(quint32 rva) const;
    // The resource table's RVA from the optional header's data directory.
    quint32 resourceRva() const { return m_resourceRva; }
    // The Authenticode signatures' table: unlike the other directories', its
    // `rva` is a file offset, and the table is not loaded into memory. Its
    // size is 0 in an image that is not signed.
    DataEntry certificateTable() const { return m_certificateTable; }
    // File offset of the resource table: in the section that holds the
    // table's RVA within its raw data.
    std::optional<qint64> resourceTableOffset() const;
    // File offset of an RVA inside the resource section.
    std::optional<qint64> resourceFileOffset(quint32 rva) const;

    // Entries of the resource directory at a table-relative offset.
    std::vector<DirectoryEntry> directoryAt(quint32 offset) const;
    std::optional<DataEntry> dataEntryAt(quint32 offset) const;

    // The icon group at the index (in directory order) as the bytes of an
    // .ico file; empty when there is no such group or it is broken.
    QByteArray iconFile(int index) const;

private:
    void readDirectories(qint64 directoriesOffset, quint16 optionalSize);
    const Section *resourceSection() const;
    std::optional<DataEntry> firstLanguage(const DirectoryEntry &entry) const;
    QByteArray resourceBytes(const DataEntry &data) const;
    QByteArray iconImage(quint16 id) const;

    QByteArray m_file;
    std::vector<Section> m_sections;
    Headers m_headers;
    std::vector<DataEntry> m_directories;
    quint32 m_resourceRva = 0;
    DataEntry m_certificateTable;
};
