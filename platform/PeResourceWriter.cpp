/*
 * Rebuilds a PE image with a new resource table placed as its last section. Layout reads the
 * header fields and section list through PeImage and sorts the sections by address. checkMovable
 * then requires that every section after the resource section holds only the base relocations and
 * that their bytes run contiguously to the end of the file. withResources keeps the image up to
 * the old resource section, appends each following section at the next free address and lays the
 * tree out after them. It then patches the section table, the relocation and resource directory
 * entries, the image size and the initialized-data size, with the checksum last so that it covers
 * every other change.
 */
#include "PeResourceWriter.h"

#include "LittleEndianBytes.h"
#include "PeImage.h"
#include "PeResourceTree.h"

#include <algorithm>
#include <vector>

using LittleEndianBytes::get32;
using LittleEndianBytes::put32;

namespace {

// Indexes into the data directory, whose entries are 8 bytes each (an RVA, then a size), so entry
// d lies at directoriesAt + 8 * d.
constexpr int kSectionHeaderSize = 40;
constexpr int kResourceDirectory = 2;
constexpr int kCertificateDirectory = 4; // holds a file offset, not an RVA
constexpr int kRelocationDirectory = 5;

// Offsets in the optional header, the same for PE32 and PE32+.
constexpr int kInitializedDataAt = 8;
constexpr int kSizeOfImageAt = 56;
constexpr int kChecksumAt = 64;

// A section's header fields as read, kept with its slot in the original table so the rewrite can
// copy the fields it does not change from the original 40 bytes.
struct SectionHeader {
    qsizetype tableIndex = 0; // where its 40 bytes were
    quint32 virtualSize = 0;
    quint32 virtualAddress = 0;
    quint32 rawSize = 0;
    quint32 rawPointer = 0;
    quint32 characteristics = 0;

    // The memory the section covers: the larger of its virtual and raw sizes rounded up to the
    // alignment. For example, virtualSize 0x1234, rawSize 0x1400 and alignment 0x1000 give 0x2000.
    quint32 span(quint32 alignment) const
    {
        const quint64 size = std::max(virtualSize, rawSize);
        return quint32((size + alignment - 1) / alignment * alignment);
    }
    bool holds(quint32 rva, quint32 alignment) const
    {
        // The subtraction comes after the lower-bound check, so it cannot wrap.
        return rva >= virtualAddress && rva - virtualAddress < span(alignment);
    }
};

struct Directory {
    quint32 rva = 0;
    quint32 size = 0;
};

bool isPowerOfTwo(quint32 v)
{
    // Zero is refused. Otherwise, clearing the lowest set bit leaves nothing only for a single
    // bit: 0x200 & 0x1FF is 0.
    return v && !(v & (v - 1));
}

quint32 alignUp(quint64 value, quint32 alignment)
{
    // Rounds up to a multiple of the alignment, which must not be zero: 0x1234 with 0x200 gives
    // 0x1400.
    return quint32((value + alignment - 1) / alignment * alignment);
}

// The header fields the rewrite reads and changes.
struct Layout {
    qsizetype optionalAt = 0;
    qsizetype directoriesAt = 0;
    qsizetype sectionTableAt = 0;
    quint32 sectionAlignment = 0;
    quint32 fileAlignment = 0;
    std::vector<Directory> directories;
    std::vector<SectionHeader> sections; // in address order

    // Returns the reason at the first failed check, leaving the fields partly filled, and returns
    // nullopt when every check passes.
    std::optional<PeResourceFault> read(const QByteArray &image)
    {
        const std::optional<PeImage> pe = PeImage::parse(image);
        if (!pe)
            return PeResourceFault::NotAProgram;
        const PeImage::Headers &headers = pe->headers();
        if (headers.directoriesAt == 0)
            return PeResourceFault::OptionalHeaderUnknown;
        optionalAt = headers.optionalAt;
        directoriesAt = headers.directoriesAt;
        sectionTableAt = headers.sectionTableAt;
        sectionAlignment = headers.sectionAlignment;
        fileAlignment = headers.fileAlignment;
        // alignUp and span need both alignments to be powers of two, and the file alignment may
        // not exceed the section alignment.
        if (!isPowerOfTwo(sectionAlignment) || !isPowerOfTwo(fileAlignment) || fileAlignment > sectionAlignment)
            return PeResourceFault::AlignmentsUnknown;
        for (const PeImage::DataEntry &entry : pe->directories())
            directories.push_back({entry.rva, entry.size});
        // Entries up to the relocation entry are indexed directly later, so a shorter directory is
        // refused here.
        if (directories.size() <= kRelocationDirectory)
            return PeResourceFault::DataDirectoryShort;
        for (size_t i = 0; i < pe->sections().size(); ++i) {
            const PeImage::Section &read = pe->sections()[i];
            SectionHeader s;
            s.tableIndex = qsizetype(i);
            s.virtualSize = read.virtualSize;
            s.virtualAddress = read.virtualAddress;
            s.rawSize = read.rawSize;
            s.rawPointer = read.rawPointer;
            s.characteristics = read.characteristics;
            // Every section's raw bytes must lie inside the image, because they are copied with
            // mid() later; the 64-bit sum keeps this check from wrapping.
            if (qint64(s.rawPointer) + s.rawSize > image.size())
                return PeResourceFault::SectionBeyondEnd;
            sections.push_back(s);
        }
        // Address order lets an index stand for a position: sections past the resource index are
        // the ones that move.
        std::sort(sections.begin(), sections.end(),
                  [](const SectionHeader &a, const SectionHeader &b) { return a.virtualAddress < b.virtualAddress; });
        return std::nullopt;
    }

    // The index (in address order) of the section holding the RVA, or -1.
    int sectionHolding(quint32 rva) const
    {
        // Returns the first section, in address order, whose aligned span covers the RVA.
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].holds(rva, sectionAlignment))
                return int(i);
        return -1;
    }
};

// Checks that the sections after the resources can move: they hold only
// the base relocations, which nothing but the data directory points at, and
// their bytes follow in the file in the same order. Refused otherwise.
std::optional<PeResourceFault> checkMovable(const Layout &layout, int resources, qsizetype imageSize)
{
    // Any other directory pointing into the resource section or a later one would be left aimed at
    // moved bytes. An RVA of 0 marks an unused entry, and the certificate entry holds a file
    // offset.
    for (size_t d = 0; d < layout.directories.size(); ++d) {
        const Directory &dir = layout.directories[d];
        if (d == kCertificateDirectory || dir.rva == 0 || d == kResourceDirectory || d == kRelocationDirectory)
            continue;
        if (layout.sectionHolding(dir.rva) >= resources)
            return PeResourceFault::OtherDataWithResources;
    }
    // fileEnd walks the file from the resource section's first byte, and each section from there
    // on must start exactly where the previous one ended.
    quint32 fileEnd = layout.sections[size_t(resources)].rawPointer;
    for (size_t i = 0; i < layout.sections.size(); ++i) {
        const SectionHeader &s = layout.sections[i];
        if (int(i) < resources) {
            // Sections that stay in place must start before the resource section's bytes, since
            // everything from there on is rebuilt. Sections with no raw bytes are not checked.
            if (s.rawSize && s.rawPointer >= layout.sections[size_t(resources)].rawPointer)
                return PeResourceFault::SectionsOutOfOrder;
            continue;
        }
        if (s.rawPointer != fileEnd)
            return PeResourceFault::SectionsOutOfOrder;
        fileEnd += s.rawSize;
        // Each section past the resource section must be the one holding the relocation directory,
        // the only data whose pointer the rewrite moves.
        if (int(i) > resources && layout.sectionHolding(layout.directories[kRelocationDirectory].rva) != int(i))
            return PeResourceFault::ImmovableSectionFollows;
    }
    // Bytes after the last section would be lost by the rewrite, so they are refused.
    if (fileEnd != imageSize)
        return PeResourceFault::DataAfterLastSection;
    return std::nullopt;
}

} // namespace

// Reads little-endian 16-bit words, folding each carry back in so the sum stays near 16 bits; a
// last odd byte counts with a zero high byte. The two words at checksumAt are the field itself and
// are skipped. Example: 0xFFFF + 0x0002 gives 0x10001, which folds to 0x0002; a 4-byte image then
// adds 4.
quint32 PeResourceWriter::checksum(const QByteArray &image, qsizetype checksumAt)
{
    quint64 sum = 0;
    const auto *bytes = reinterpret_cast<const uint8_t *>(image.constData());
    for (qsizetype i = 0; i < image.size(); i += 2) {
        if (i == checksumAt || i == checksumAt + 2)
            continue;
        const quint32 word = bytes[i] | (i + 1 < image.size() ? bytes[i + 1] << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return quint32(sum + quint64(image.size()));
}

// Each refusal writes its reason through why, which is dereferenced without a check and so must
// point somewhere.
std::optional<QByteArray> PeResourceWriter::withResources(const QByteArray &image, const PeResourceTree &tree, PeResourceFault *why)
{
    Layout layout;
    if (const std::optional<PeResourceFault> problem = layout.read(image)) {
        *why = *problem;
        return std::nullopt;
    }
    // A signature covers the bytes about to change, so a signed image is not rewritten.
    if (layout.directories[kCertificateDirectory].size != 0) {
        *why = PeResourceFault::Signed;
        return std::nullopt;
    }
    const int resources = layout.sectionHolding(layout.directories[kResourceDirectory].rva);
    // An RVA of 0 means the image has no resource table at all.
    if (layout.directories[kResourceDirectory].rva == 0 || resources < 0) {
        *why = PeResourceFault::NoResourceSection;
        return std::nullopt;
    }
    if (const std::optional<PeResourceFault> problem = checkMovable(layout, resources, image.size())) {
        *why = *problem;
        return std::nullopt;
    }

    const SectionHeader old = layout.sections[size_t(resources)];
    // Everything before the old resource section's bytes, headers included, is kept; the headers
    // are patched in place below.
    QByteArray out = image.left(old.rawPointer);
    quint32 nextAddress = old.virtualAddress;
    // placed collects the headers in their new address order: the sections that stay, then the
    // moved ones, then the table.
    std::vector<SectionHeader> placed(layout.sections.begin(), layout.sections.begin() + resources);
    for (size_t i = size_t(resources) + 1; i < layout.sections.size(); ++i) {
        SectionHeader moved = layout.sections[i];
        const quint32 relocations = layout.directories[kRelocationDirectory].rva;
        // The relocation directory keeps its offset inside its section: relocations at 0x9010 in a
        // section moving from 0x9000 to 0x7000 then lie at 0x7010.
        if (moved.holds(relocations, layout.sectionAlignment))
            put32(out, layout.directoriesAt + 8 * kRelocationDirectory, relocations - moved.virtualAddress + nextAddress);
        out.append(image.mid(moved.rawPointer, moved.rawSize));
        moved.rawPointer = quint32(out.size() - moved.rawSize);
        moved.virtualAddress = nextAddress;
        // Each moved section advances the address by its aligned span, so the sections stay
        // contiguous in memory.
        nextAddress += moved.span(layout.sectionAlignment);
        placed.push_back(moved);
    }

    // The table reuses the old resource header, so the fields not rewritten below carry over.
    // Placed last, its size is not bounded by any section that follows.
    SectionHeader table = old;
    table.virtualAddress = nextAddress;
    // layOut needs the final address because resource data entries hold RVAs.
    const QByteArray bytes = tree.layOut(nextAddress);
    table.virtualSize = quint32(bytes.size());
    // Only the raw size is padded to the file alignment, with zeros; the virtual size keeps the
    // exact length.
    table.rawSize = alignUp(quint64(bytes.size()), layout.fileAlignment);
    table.rawPointer = quint32(out.size());
    out.append(bytes);
    out.append(QByteArray(qsizetype(table.rawSize) - bytes.size(), '\0'));
    placed.push_back(table);
    put32(out, layout.directoriesAt + 8 * kResourceDirectory, table.virtualAddress);
    put32(out, layout.directoriesAt + 8 * kResourceDirectory + 4, table.virtualSize);

    // The section table in the new address order, each header whole.
    for (size_t i = 0; i < placed.size(); ++i) {
        const SectionHeader &s = placed[i];
        // Each header starts from its original 40 bytes, found through tableIndex, and only the
        // fields at 8, 12, 16 and 20 change. It is written into slot i, so the table follows
        // placed.
        QByteArray header = image.mid(layout.sectionTableAt + s.tableIndex * kSectionHeaderSize, kSectionHeaderSize);
        put32(header, 8, s.virtualSize);
        put32(header, 12, s.virtualAddress);
        put32(header, 16, s.rawSize);
        put32(header, 20, s.rawPointer);
        out.replace(layout.sectionTableAt + qsizetype(i) * kSectionHeaderSize, kSectionHeaderSize, header);
    }
    // The image now ends at the table, rounded up to the section alignment.
    put32(out, layout.optionalAt + kSizeOfImageAt, alignUp(quint64(table.virtualAddress) + table.virtualSize, layout.sectionAlignment));
    const quint32 initializedData = get32(image, layout.optionalAt + kInitializedDataAt);
    // The moved sections keep their raw sizes, so only the resource section's change in raw size
    // alters this total.
    put32(out, layout.optionalAt + kInitializedDataAt, initializedData - old.rawSize + table.rawSize);
    // Computed last so that it covers every change above; its own field is skipped, so the stale
    // value there does not count.
    put32(out, layout.optionalAt + kChecksumAt, checksum(out, layout.optionalAt + kChecksumAt));
    return out;
}
