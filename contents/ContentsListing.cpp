#include "ContentsListing.h"

#include "ZipDirEntry.h"

#include <algorithm>

namespace {

// Each UTF-16 unit, surrogates too, as UTF-8 encodes a code point: unlike
// UTF-8, the bytes then sort as the units do.
void appendCesu8(std::string &to, QStringView text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            to.push_back(static_cast<char>(unit));
        } else if (unit < 0x800) {
            to.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            to.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        } else {
            to.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            to.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            to.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

void ContentsListing::reserveFor(uint64_t directoryBytes)
{
    // Room reserved and never written costs no memory; a hostile size
    // must not ask for more than a real directory could need.
    const auto bytes = static_cast<size_t>(std::min<uint64_t>(directoryBytes, uint64_t(1) << 28));
    m_names.reserve(bytes);
    m_keys.reserve(bytes);
    m_texts.reserve(bytes / 46); // a central header takes at least 46 bytes
}

void ContentsListing::add(const ZipDirEntry &entry)
{
    const std::string_view name = entry.FileNameUtf8();
    m_texts.push_back({m_names.size(), m_keys.size(), static_cast<uint32_t>(name.size()), 0});
    m_names.append(name);
    appendKey(name);
    m_texts.back().keyLength = static_cast<uint32_t>(m_keys.size() - m_texts.back().keyAt);
    m_compressed += entry.CompressedSize;
    m_uncompressed += entry.UncompressedSize;
}

void ContentsListing::appendKey(std::string_view name)
{
    // Most names are ASCII, whose case folding is lower case: no QString.
    if (isAscii(name)) {
        const size_t at = m_keys.size();
        m_keys.append(name);
        std::transform(m_keys.begin() + static_cast<ptrdiff_t>(at), m_keys.end(), m_keys.begin() + static_cast<ptrdiff_t>(at),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    } else {
        appendCesu8(m_keys, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded());
    }
}

QString ContentsListing::nameAt(size_t entry) const
{
    const EntryText &text = m_texts[entry];
    return QString::fromUtf8(m_names.data() + text.nameAt, static_cast<qsizetype>(text.nameLength));
}
