/*
 * Reads a program's resource table into a flat list of resources and writes such a list back out
 * as a table. TableReader walks the directory tree from offset 0 through its three levels (type,
 * name, language) and records each data entry's bytes with the type and name on its path. The tree
 * is then edited as a list with put and removeType, where a resource is identified by type and
 * name alone. layOut sorts the list, groups it back into three levels, computes every directory,
 * data entry, name string and data offset first, and only then fills a zeroed buffer, so each
 * entry can point forward at bytes not yet written.
 */
#include "PeResourceTree.h"

#include "ByteCursor.h"
#include "LittleEndianBytes.h"
#include "PeImage.h"

#include <algorithm>
#include <map>
#include <set>

using zipformat::ByteCursor;
using LittleEndianBytes::put16;
using LittleEndianBytes::put32;

namespace {

constexpr quint32 kHighBit = 0x80000000u;
constexpr int kDirectoryHeader = 16;
constexpr int kDirectoryEntry = 8;
constexpr int kDataEntry = 16;
// Far above any program's resources, far below what would exhaust memory
// when hostile entries all point at the same bytes.
constexpr qint64 kMaxTotalData = 64 * 1024 * 1024;

// Named keys are compared without case, so two names differing only in case sort as equal and keep
// their order from the stable sort.
bool keyLess(const PeResourceTree::Key &a, const PeResourceTree::Key &b)
{
    // The loader searches named entries, sorted by text, before numbered
    // ones, sorted by number.
    if (a.isNamed() != b.isNamed())
        return a.isNamed();
    if (a.isNamed())
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    return a.id < b.id;
}

class TableReader {
public:
    TableReader(const QByteArray &table, quint32 tableRva) : m_table(table), m_tableRva(tableRva) {}

    // The walk starts at the root directory, offset 0 of the table, at level 1.
    bool read(std::vector<PeResourceTree::Resource> *out, PeResourceFault *why)
    {
        m_out = out;
        if (!walk(0, 1, {})) {
            *why = m_why;
            return false;
        }
        return true;
    }

private:
    struct Path {
        PeResourceTree::Key type;
        PeResourceTree::Key name;
    };

    // Only the first fault is kept, so the reported reason is where the walk first went wrong,
    // even though every caller up the recursion also calls back here.
    bool fail(PeResourceFault why)
    {
        if (m_why == PeResourceFault::None)
            m_why = why;
        return false;
    }

    ByteCursor at(quint32 offset) const
    {
        ByteCursor c(m_table.constData(), static_cast<size_t>(m_table.size()));
        c.skip(offset);
        return c;
    }

    // A name is a 16-bit length followed by that many UTF-16 units; a zero length is refused as
    // well as one that runs past the table.
    std::optional<QString> nameAt(quint32 offset) const
    {
        ByteCursor c = at(offset);
        const quint16 length = c.u16();
        const uint8_t *chars = c.take(size_t(length) * 2);
        if (!c.ok() || length == 0)
            return std::nullopt;
        QString text(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            text[i] = QChar(ByteCursor::loadU16(chars + 2 * i));
        return text;
    }

    bool walk(quint32 offset, int level, const Path &path)
    {
        // Every directory offset may be entered once, so a table whose entries point back into
        // their own path stops with DirectoryLoop, and so does one where two entries share a
        // directory.
        if (!m_visited.insert(offset).second)
            return fail(PeResourceFault::DirectoryLoop);
        ByteCursor c = at(offset);
        c.skip(12);
        const quint32 count = quint32(c.u16()) + c.u16();
        // The whole directory must fit before any entry is read: at offset 0 with 3 entries the
        // table needs 16 + 3 * 8 = 40 bytes.
        if (!c.ok() || qint64(offset) + kDirectoryHeader + qint64(count) * kDirectoryEntry > m_table.size())
            return fail(PeResourceFault::DirectoryOutside);
        for (quint32 i = 0; i < count; ++i) {
            const quint32 nameOrId = c.u32();
            const quint32 target = c.u32();
            PeResourceTree::Key key = PeResourceTree::Key::number(nameOrId);
            if (nameOrId & kHighBit) {
                const std::optional<QString> text = nameAt(nameOrId & ~kHighBit);
                // Language entries carry a number only, so a name at level 3 is refused.
                if (!text || level == 3)
                    return fail(PeResourceFault::NameOutside);
                key = PeResourceTree::Key::named(*text);
            }
            const bool subdirectory = target & kHighBit;
            // Levels 1 and 2 must point at subdirectories and level 3 at data; a tree of any other
            // depth is refused.
            if (subdirectory != (level < 3))
                return fail(PeResourceFault::NotThreeLevels);
            Path next = path;
            if (level == 1)
                next.type = key;
            else if (level == 2)
                next.name = key;
            const bool ok = subdirectory ? walk(target & ~kHighBit, level + 1, next)
                                         : readData(target, next, static_cast<quint16>(nameOrId));
            if (!ok)
                return false;
        }
        return true;
    }

    bool readData(quint32 offset, const Path &path, quint16 language)
    {
        ByteCursor c = at(offset);
        const quint32 rva = c.u32();
        const quint32 size = c.u32();
        const quint32 codePage = c.u32();
        if (!c.ok())
            return fail(PeResourceFault::EntryOutside);
        // The data must lie within the table's bytes: its RVA minus the table's RVA gives its
        // offset there, so an RVA below the table's or data running past its end is refused.
        if (rva < m_tableRva || qint64(rva - m_tableRva) + size > m_table.size())
            return fail(PeResourceFault::DataOutside);
        // Every entry counts its size, even when several point at the same bytes, so the limit
        // bounds the copies made.
        m_totalData += size;
        if (m_totalData > kMaxTotalData)
            return fail(PeResourceFault::ClaimsTooMuch);
        m_out->push_back({path.type, path.name, language, codePage, m_table.mid(rva - m_tableRva, size)});
        return true;
    }

    const QByteArray &m_table;
    const quint32 m_tableRva;
    std::vector<PeResourceTree::Resource> *m_out = nullptr;
    std::set<quint32> m_visited;
    qint64 m_totalData = 0;
    PeResourceFault m_why = PeResourceFault::None;
};

// Rounds up to a multiple: alignUp(37, 8) is 40, and 40 stays 40.
qsizetype alignUp(qsizetype value, qsizetype alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

std::optional<PeResourceTree> PeResourceTree::read(const PeImage &image, PeResourceFault *why)
{
    const std::optional<qint64> tableAt = image.resourceTableOffset();
    const PeImage::Section *section = image.sectionAt(image.resourceRva());
    if (!tableAt || !section) {
        *why = PeResourceFault::NoResourceSection;
        return std::nullopt;
    }
    // The table runs from its start to the end of the section's bytes in
    // the file: nothing it points at may lie beyond.
    const qint64 sectionEnd = std::min<qint64>(qint64(section->rawPointer) + section->rawSize, image.bytes().size());
    const QByteArray table = image.bytes().mid(*tableAt, std::max<qint64>(0, sectionEnd - *tableAt));
    PeResourceTree tree;
    TableReader reader(table, image.resourceRva());
    if (!reader.read(&tree.m_resources, why))
        return std::nullopt;
    return tree;
}

const PeResourceTree::Resource *PeResourceTree::find(const Key &type, const Key &name) const
{
    // The first resource of that type and name is returned, whatever its language.
    for (const Resource &r : m_resources)
        if (r.type == type && r.name == name)
            return &r;
    return nullptr;
}

void PeResourceTree::removeType(const Key &type)
{
    std::erase_if(m_resources, [&](const Resource &r) { return r.type == type; });
}

void PeResourceTree::put(Resource resource)
{
    // Every resource with the same type and name is replaced, whatever its language, so a put
    // leaves exactly one resource under that type and name.
    std::erase_if(m_resources, [&](const Resource &r) { return r.type == resource.type && r.name == resource.name; });
    m_resources.push_back(std::move(resource));
}

// The RVAs written into the data entries are sectionRva plus offsets in the result, so the bytes
// are valid only when placed at sectionRva.
QByteArray PeResourceTree::layOut(quint32 sectionRva) const
{
    // Sorted the way the loader's binary search expects.
    std::vector<const Resource *> sorted;
    for (const Resource &r : m_resources)
        sorted.push_back(&r);
    // The sort is stable, so resources with equal type, name and language keep their order in the
    // list.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource *a, const Resource *b) {
        if (!(a->type == b->type))
            return keyLess(a->type, b->type);
        if (!(a->name == b->name))
            return keyLess(a->name, b->name);
        return a->language < b->language;
    });

    // type -> name -> resources, in sorted order.
    struct NameGroup { Key name; std::vector<const Resource *> languages; };
    struct TypeGroup { Key type; std::vector<NameGroup> names; };
    std::vector<TypeGroup> types;
    // Since sorted is ordered, equal types and equal names are adjacent, and comparing with the
    // last group is enough to group them.
    for (const Resource *r : sorted) {
        if (types.empty() || !(types.back().type == r->type))
            types.push_back({r->type, {}});
        std::vector<NameGroup> &names = types.back().names;
        if (names.empty() || !(names.back().name == r->name))
            names.push_back({r->name, {}});
        names.back().languages.push_back(r);
    }

    // Sizes first, so every offset is known before writing.
    qsizetype directories = kDirectoryHeader + kDirectoryEntry * qsizetype(types.size());
    for (const TypeGroup &t : types) {
        directories += kDirectoryHeader + kDirectoryEntry * qsizetype(t.names.size());
        for (const NameGroup &n : t.names)
            directories += kDirectoryHeader + kDirectoryEntry * qsizetype(n.languages.size());
    }
    const qsizetype dataEntries = directories;
    qsizetype names = dataEntries + kDataEntry * qsizetype(sorted.size());
    // The map is keyed by the exact text, so a string shared by a type and a name, or by two
    // types, is written once and both entries point at it.
    std::map<QString, qsizetype> nameOffsets;
    qsizetype cursor = names;
    for (const TypeGroup &t : types) {
        if (t.type.isNamed() && !nameOffsets.count(t.type.text)) {
            nameOffsets[t.type.text] = cursor;
            // A 2-byte length plus 2 bytes per UTF-16 unit, the form nameAt reads.
            cursor += 2 + 2 * t.type.text.size();
        }
        for (const NameGroup &n : t.names)
            if (n.name.isNamed() && !nameOffsets.count(n.name.text)) {
                nameOffsets[n.name.text] = cursor;
                cursor += 2 + 2 * n.name.text.size();
            }
    }
    // Each resource's data starts on an 8-byte boundary: after 37 bytes of names the data begins
    // at 40.
    qsizetype dataAt = alignUp(cursor, 8);
    std::vector<qsizetype> dataOffsets;
    for (const Resource *r : sorted) {
        dataOffsets.push_back(dataAt);
        dataAt = alignUp(dataAt + r->data.size(), 8);
    }

    // The buffer starts zeroed, so the fields never written (each directory's characteristics,
    // time stamp and version, and each data entry's last 4 bytes) are 0, and so is the padding.
    QByteArray out(dataAt, '\0');
    for (const auto &[text, at] : nameOffsets) {
        put16(out, at, quint16(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i)
            put16(out, at + 2 + 2 * i, text[i].unicode());
    }
    const auto entryName = [&](const Key &key) {
        // Every named key has its offset already, so operator[] here only looks it up.
        return key.isNamed() ? quint32(nameOffsets[key.text]) | kHighBit : key.id;
    };
    // The counts go at offsets 12 and 14 of the header, named children first, which matches the
    // sort that puts named keys before numbered ones.
    const auto writeHeader = [&](qsizetype at, const auto &children, auto isNamed) {
        quint16 named = 0;
        for (const auto &child : children)
            named += isNamed(child) ? 1 : 0;
        put16(out, at + 12, named);
        put16(out, at + 14, quint16(children.size() - named));
    };

    // Type directories begin right after the root, and each is followed by the language
    // directories of its names before the next type directory, in the same order the sizes were
    // summed.
    qsizetype nextDirectory = kDirectoryHeader + kDirectoryEntry * qsizetype(types.size());
    qsizetype nextData = 0;
    writeHeader(0, types, [](const TypeGroup &t) { return t.type.isNamed(); });
    for (size_t ti = 0; ti < types.size(); ++ti) {
        const TypeGroup &t = types[ti];
        const qsizetype typeDirectory = nextDirectory;
        put32(out, kDirectoryHeader + kDirectoryEntry * qsizetype(ti), entryName(t.type));
        put32(out, kDirectoryHeader + kDirectoryEntry * qsizetype(ti) + 4, quint32(typeDirectory) | kHighBit);
        writeHeader(typeDirectory, t.names, [](const NameGroup &n) { return n.name.isNamed(); });
        nextDirectory += kDirectoryHeader + kDirectoryEntry * qsizetype(t.names.size());
        for (size_t ni = 0; ni < t.names.size(); ++ni) {
            const NameGroup &n = t.names[ni];
            const qsizetype nameDirectory = nextDirectory;
            put32(out, typeDirectory + kDirectoryHeader + kDirectoryEntry * qsizetype(ni), entryName(n.name));
            put32(out, typeDirectory + kDirectoryHeader + kDirectoryEntry * qsizetype(ni) + 4, quint32(nameDirectory) | kHighBit);
            writeHeader(nameDirectory, n.languages, [](const Resource *) { return false; });
            nextDirectory += kDirectoryHeader + kDirectoryEntry * qsizetype(n.languages.size());
            for (size_t li = 0; li < n.languages.size(); ++li) {
                const Resource *r = n.languages[li];
                const qsizetype entryAt = dataEntries + kDataEntry * nextData;
                put32(out, nameDirectory + kDirectoryHeader + kDirectoryEntry * qsizetype(li), r->language);
                // A language entry points at its data entry without the high bit, which marks it
                // as data for the reader's level check.
                put32(out, nameDirectory + kDirectoryHeader + kDirectoryEntry * qsizetype(li) + 4, quint32(entryAt));
                const qsizetype at = dataOffsets[size_t(nextData)];
                put32(out, entryAt, sectionRva + quint32(at));
                put32(out, entryAt + 4, quint32(r->data.size()));
                put32(out, entryAt + 8, r->codePage);
                // The resource's bytes go at the offset computed for it in sorted order, which is
                // also the order nextData follows here.
                out.replace(at, r->data.size(), r->data);
                ++nextData;
            }
        }
    }
    return out;
}
