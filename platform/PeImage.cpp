/*
 * Reads a PE executable's headers and resource table out of its bytes. parse steps through the DOS
 * header, the PE signature, the file header, the optional header's data directory and the section
 * table, in that order, because each one's position comes from the one before. The resource table
 * is reached from data directory entry 2 through the section that holds that RVA. directoryAt,
 * dataEntryAt and firstLanguage walk the table's three levels, and iconFile uses them to rebuild a
 * .ico file from an icon group and the icons it names. Reads at computed offsets start from
 * cursorAt, so an offset outside the file reads as failure instead of touching other memory.
 */
#include "PeImage.h"

#include "ByteCursor.h"

#include <algorithm>

using zipformat::ByteCursor;

namespace {

constexpr quint16 kPe32Magic = 0x10B;
constexpr quint16 kPe32PlusMagic = 0x20B;
constexpr int kResourceDirectoryIndex = 2;
constexpr int kCertificateDirectoryIndex = 4;
// directoryAt stops after this many entries whatever the header's counts claim, so one directory
// header cannot make it loop up to 131070 times.
constexpr quint32 kMaxEntriesPerDirectory = 4096; // real files have a handful

// A negative offset, or one at or past the end, becomes the end itself, so one check covers every
// case.
ByteCursor cursorAt(const QByteArray &bytes, qint64 offset)
{
    if (offset < 0 || offset > bytes.size())
        offset = bytes.size();
    ByteCursor c(bytes.constData() + offset, static_cast<size_t>(bytes.size() - offset));
    if (offset == bytes.size())
        c.skip(1); // poisons the cursor: nothing can be read there
    return c;
}

} // namespace

std::optional<PeImage> PeImage::parse(const QByteArray &file)
{
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z')
        return std::nullopt;
    // Offset 60 of the DOS header holds the file offset of the PE signature.
    const quint32 peOffset = ByteCursor::loadU32(reinterpret_cast<const uint8_t *>(file.constData()) + 60);
    ByteCursor pe = cursorAt(file, peOffset);
    if (pe.u32() != 0x00004550) // "PE\0\0"
        return std::nullopt;
    pe.skip(2); // machine
    const quint16 sectionCount = pe.u16();
    // The time stamp, the symbol table's pointer and the symbol count.
    pe.skip(12);
    const quint16 optionalSize = pe.u16();
    pe.skip(2);
    // One check covers all the reads above: a file that ends inside the 20-byte file header is
    // rejected here.
    if (!pe.ok())
        return std::nullopt;

    PeImage image;
    image.m_file = file;
    // The 4-byte signature and the 20-byte file header come before the optional header.
    const qint64 optionalAt = qint64(peOffset) + 24;
    ByteCursor optional = cursorAt(file, optionalAt);
    const quint16 magic = optional.u16();
    // The data directory starts at offset 96 of a PE32 optional header and at 112 of a PE32+ one;
    // an unknown magic leaves the directories unread and directoriesAt at 0.
    const qint64 directoriesAt = magic == kPe32PlusMagic ? 112 : 96;
    image.m_headers.optionalAt = optionalAt;
    image.m_headers.sectionTableAt = optionalAt + optionalSize;
    if ((magic == kPe32Magic || magic == kPe32PlusMagic) && optionalSize >= directoriesAt)
        image.readDirectories(directoriesAt, optionalSize);
    if (magic == kPe32Magic || magic == kPe32PlusMagic) {
        ByteCursor dir = cursorAt(file, optionalAt + directoriesAt + 8 * kResourceDirectoryIndex);
        // The entry is read only when the declared optional header size covers it: a PE32 header
        // needs 96 + 8 * 3 = 120 bytes for the resource entry.
        if (directoriesAt + 8 * (kResourceDirectoryIndex + 1) <= optionalSize)
            image.m_resourceRva = dir.u32();
        ByteCursor certificates = cursorAt(file, optionalAt + directoriesAt + 8 * kCertificateDirectoryIndex);
        // The certificate entry is index 4, so a PE32 header needs 96 + 40 = 136 bytes to hold it.
        if (directoriesAt + 8 * (kCertificateDirectoryIndex + 1) <= optionalSize) {
            image.m_certificateTable.rva = certificates.u32();
            image.m_certificateTable.size = certificates.u32();
        }
    }

    // The section table follows the optional header's declared size, not the size its magic would
    // imply.
    ByteCursor table = cursorAt(file, optionalAt + optionalSize);
    for (int i = 0; i < sectionCount; ++i) {
        Section s;
        // Each entry is 40 bytes: the 8-byte name, four 32-bit fields, 12 bytes of relocation and
        // line number data, then the characteristics.
        const uint8_t *name = table.take(8);
        s.virtualSize = table.u32();
        s.virtualAddress = table.u32();
        s.rawSize = table.u32();
        s.rawPointer = table.u32();
        table.skip(12);
        s.characteristics = table.u32();
        // A section table cut short by the end of the file makes the whole parse fail, not just
        // drop the sections it lacks.
        if (!table.ok())
            return std::nullopt;
        s.name = QByteArray(reinterpret_cast<const char *>(name), 8);
        // A name shorter than 8 bytes is padded with zeros; a name of all 8 bytes has none to
        // strip.
        while (!s.name.isEmpty() && s.name.endsWith('\0'))
            s.name.chop(1);
        image.m_sections.push_back(s);
    }
    return image;
}

void PeImage::readDirectories(qint64 directoriesOffset, quint16 optionalSize)
{
    const qint64 optionalAt = m_headers.optionalAt;
    // The section and file alignments lie at offsets 32 and 36 in both PE32 and PE32+.
    ByteCursor alignments = cursorAt(m_file, optionalAt + 32);
    m_headers.sectionAlignment = alignments.u32();
    m_headers.fileAlignment = alignments.u32();
    // The count of directory entries is the 32-bit field just before the directory.
    ByteCursor count = cursorAt(m_file, optionalAt + directoriesOffset - 4);
    // The count is capped at what the declared header size can hold: a PE32 header of 224 bytes
    // holds (224 - 96) / 8 = 16 entries. The subtraction cannot go negative because parse calls
    // this only when optionalSize is at least directoriesOffset.
    const quint32 declared = std::min<quint32>(count.u32(), quint32(optionalSize - directoriesOffset) / 8);
    // When either read failed, directoriesAt stays 0 and the directory list stays empty.
    if (!alignments.ok() || !count.ok())
        return;
    m_headers.directoriesAt = optionalAt + directoriesOffset;
    ByteCursor entries = cursorAt(m_file, m_headers.directoriesAt);
    for (quint32 i = 0; i < declared; ++i) {
        DataEntry entry;
        entry.rva = entries.u32();
        entry.size = entries.u32();
        if (!entries.ok())
            break;
        m_directories.push_back(entry);
    }
}

const PeImage::Section *PeImage::sectionAt(quint32 rva) const
{
    for (const Section &s : m_sections)
        if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize))
            return &s;
    return nullptr;
}

const PeImage::Section *PeImage::resourceSection() const
{
    // Found by the data directory, as the loader does, whatever its name.
    return m_resourceRva ? sectionAt(m_resourceRva) : nullptr;
}

std::optional<qint64> PeImage::resourceFileOffset(quint32 rva) const
{
    const Section *s = resourceSection();
    // Unlike sectionAt, the RVA must fall within the section's raw bytes, because only those are
    // in the file; an RVA in the zero-filled tail past rawSize gives nullopt.
    if (!s || rva < s->virtualAddress || rva - s->virtualAddress >= s->rawSize)
        return std::nullopt;
    return qint64(s->rawPointer) + (rva - s->virtualAddress);
}

std::optional<qint64> PeImage::resourceTableOffset() const
{
    if (m_resourceRva == 0)
        return std::nullopt;
    return resourceFileOffset(m_resourceRva);
}

std::vector<PeImage::DirectoryEntry> PeImage::directoryAt(quint32 offset) const
{
    const std::optional<qint64> table = resourceTableOffset();
    if (!table)
        return {};
    ByteCursor c = cursorAt(m_file, *table + offset);
    // A directory is a 16-byte header whose last two 16-bit fields count the named entries and
    // then the numbered ones; the 8-byte entries follow in that order.
    c.skip(12);
    const quint32 count = quint32(c.u16()) + c.u16();
    std::vector<DirectoryEntry> entries;
    for (quint32 i = 0; i < count && i < kMaxEntriesPerDirectory; ++i) {
        DirectoryEntry e;
        e.nameOrId = c.u32();
        e.offset = c.u32();
        // The first entry that runs past the end of the file ends the list; those before it are
        // kept.
        if (!c.ok())
            break;
        entries.push_back(e);
    }
    return entries;
}

std::optional<PeImage::DataEntry> PeImage::dataEntryAt(quint32 offset) const
{
    const std::optional<qint64> table = resourceTableOffset();
    if (!table)
        return std::nullopt;
    ByteCursor c = cursorAt(m_file, *table + offset);
    DataEntry d;
    // Only the first 8 bytes of the 16-byte data entry are read: the RVA and the size, not the
    // code page.
    d.rva = c.u32();
    d.size = c.u32();
    if (!c.ok())
        return std::nullopt;
    return d;
}

std::optional<PeImage::DataEntry> PeImage::firstLanguage(const DirectoryEntry &entry) const
{
    // A name entry may point at data directly; otherwise the first data entry in its language
    // directory is taken, and nested subdirectories there are skipped.
    if (!entry.isSubdirectory())
        return dataEntryAt(entry.target());
    for (const DirectoryEntry &language : directoryAt(entry.target()))
        if (!language.isSubdirectory())
            return dataEntryAt(language.target());
    return std::nullopt;
}

QByteArray PeImage::resourceBytes(const DataEntry &data) const
{
    const std::optional<qint64> at = resourceFileOffset(data.rva);
    // Data whose size would run past the end of the file gives empty bytes, not a truncated copy.
    if (!at || *at + data.size > m_file.size())
        return {};
    return m_file.mid(*at, data.size);
}

QByteArray PeImage::iconImage(quint16 id) const
{
    for (const DirectoryEntry &type : directoryAt(0)) {
        if (type.isNamed() || type.nameOrId != kIconType || !type.isSubdirectory())
            continue;
        // The first entry with the id that has data wins; the search goes on through further icon
        // type entries if none does.
        for (const DirectoryEntry &icon : directoryAt(type.target()))
            if (!icon.isNamed() && icon.nameOrId == id)
                if (const std::optional<DataEntry> data = firstLanguage(icon))
                    return resourceBytes(*data);
    }
    return {};
}

QByteArray PeImage::iconFile(int index) const
{
    std::vector<DirectoryEntry> groups;
    for (const DirectoryEntry &type : directoryAt(0))
        if (!type.isNamed() && type.nameOrId == kIconGroupType && type.isSubdirectory())
            groups = directoryAt(type.target());
    if (index < 0 || index >= static_cast<int>(groups.size()))
        return {};
    const std::optional<DataEntry> groupData = firstLanguage(groups[static_cast<size_t>(index)]);
    if (!groupData)
        return {};
    const QByteArray group = resourceBytes(*groupData);

    // GRPICONDIR: a 6-byte header, then 14-byte entries naming RT_ICON ids.
    // The .ico form has 16-byte entries that give each image's file offset.
    ByteCursor g(group.constData(), static_cast<size_t>(group.size()));
    g.skip(4);
    const quint16 count = g.u16();
    std::vector<std::pair<QByteArray, QByteArray>> found; // entry fields, image
    // An entry whose RT_ICON cannot be found is dropped from the result, while an entry cut short
    // by the end of the group bytes makes the whole result empty.
    for (int i = 0; i < count; ++i) {
        const uint8_t *fields = g.take(8); // width, height, colours, reserved, planes, bit count
        g.skip(4);                         // size, taken from the image itself
        const quint16 id = g.u16();
        if (!g.ok())
            return {};
        QByteArray image = iconImage(id);
        if (!image.isEmpty())
            found.emplace_back(QByteArray(reinterpret_cast<const char *>(fields), 8), std::move(image));
    }
    if (found.empty())
        return {};

    // The .ico header: a zero reserved field, type 1 at offset 2 and the image count at offset 4,
    // little-endian.
    QByteArray ico(6, '\0');
    ico[2] = 1;
    ico[4] = static_cast<char>(found.size() & 0xFF);
    ico[5] = static_cast<char>(found.size() >> 8);
    const auto appendU32 = [&ico](quint32 v) {
        for (int b = 0; b < 4; ++b)
            ico.append(static_cast<char>((v >> (8 * b)) & 0xFF));
    };
    // Images start after the header and one 16-byte entry each: with two images the first is at 6
    // + 32 = 38 and the second at 38 plus the first image's size.
    quint32 offset = static_cast<quint32>(6 + 16 * found.size());
    for (const auto &[fields, image] : found) {
        ico.append(fields);
        appendU32(static_cast<quint32>(image.size()));
        appendU32(offset);
        offset += static_cast<quint32>(image.size());
    }
    // Images are appended in the order of their entries, which is what makes the offsets above
    // right.
    for (const auto &entry : found)
        ico.append(entry.second);
    return ico;
}
