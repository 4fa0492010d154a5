#pragma once
// What the contents grid shows of a listed archive: each entry's name, its
// sort key, and the sums of the sizes for the status row. Collected as the
// engine lists, entry by entry, so that the wizard need not hold the
// engine's entries: the names in one block of UTF-8, the case-folded keys
// in another, and a QString only for a row the view asks for.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ZipDirEntry;

class ContentsListing {
public:
    // Room for the entries of a central directory of that many bytes (a
    // hint: the blocks grow past it when needed).
    void reserveFor(uint64_t directoryBytes);
    void add(const ZipDirEntry &entry);

    size_t count() const { return m_texts.size(); }
    QString nameAt(size_t entry) const;
    // The name case-folded, in the form of UTF-8 whose bytes sort as
    // QString's UTF-16 units do (CESU-8): byte order is QString's order.
    std::string_view keyAt(size_t entry) const
    {
        const EntryText &text = m_texts[entry];
        return std::string_view(m_keys).substr(text.keyAt, text.keyLength);
    }
    uint64_t compressedSize() const { return m_compressed; }
    uint64_t uncompressedSize() const { return m_uncompressed; }

private:
    // Where an entry's name and its key lie in their blocks.
    struct EntryText {
        uint64_t nameAt;
        uint64_t keyAt;
        uint32_t nameLength;
        uint32_t keyLength;
    };
    void appendKey(std::string_view name);

    std::string m_names; // the entries' names, one after the other
    std::string m_keys;  // their keys, likewise
    std::vector<EntryText> m_texts;
    uint64_t m_compressed = 0;
    uint64_t m_uncompressed = 0;
};
