#pragma once
// One entry of an archive's central directory. The sixteen header fields
// come first, in the central header's order; sizes and the local-header
// offset are 64-bit so that entries of Zip64 archives carry their real
// values (from the Zip64 extra field) rather than the 0xFFFFFFFF marks.
// The name and comment, converted, are kept in UTF-8 in one block of texts
// that every entry of a listing shares: an archive of many entries costs
// its names once, not a string each. The QStrings are made when asked for.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct ZipDirEntry {
    uint8_t VersionMadeBy = 0;
    uint8_t HostSystem = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t DateTime = 0; // MS-DOS time in the low 16 bits, date in the high 16
    uint32_t CRC32 = 0;
    uint64_t CompressedSize = 0;
    uint64_t UncompressedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;
    uint16_t CommentLength = 0;
    uint32_t DiskStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint64_t LocalHeaderOffset = 0; // as stored (relative to what the writer counted from)

    bool Encrypted = false;
    // WinZip AES (Method 99): the compression method under the encryption,
    // from its 0x9901 extra field; -1 when that field is missing or unknown.
    int AesMethod = -1;

    // Converted, with "\" separators.
    QString FileName() const { return toQString(FileNameUtf8()); }
    // Converted; empty when there is none.
    QString FileComment() const { return toQString(FileCommentUtf8()); }
    std::string_view FileNameUtf8() const { return text(0, m_nameLength); }
    std::string_view FileCommentUtf8() const { return text(m_nameLength, m_commentLength); }

    // Puts the name and comment (UTF-8) at the end of texts, which the
    // entries listed with this one share.
    void appendTexts(const std::shared_ptr<std::string> &texts, std::string_view name, std::string_view comment)
    {
        const size_t at = texts->size();
        texts->append(name).append(comment);
        takeTexts(texts, at, name.size());
    }
    // Takes what was last appended to texts, from at: the name (UTF-8,
    // nameLength bytes), then the comment.
    void takeTexts(const std::shared_ptr<std::string> &texts, size_t at, size_t nameLength)
    {
        m_textsAt = at;
        m_nameLength = static_cast<uint32_t>(nameLength);
        m_commentLength = static_cast<uint32_t>(texts->size() - at - nameLength);
        m_texts = texts;
    }
    // An entry of its own, not from a listing.
    void setFileName(const QString &name)
    {
        const std::string comment(FileCommentUtf8());
        appendTexts(std::make_shared<std::string>(), name.toStdString(), comment);
    }

private:
    static QString toQString(std::string_view text)
    {
        return text.empty() ? QString() : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    std::string_view text(uint64_t from, uint32_t length) const
    {
        return m_texts ? std::string_view(m_texts->data() + m_textsAt + from, length) : std::string_view();
    }

    std::shared_ptr<const std::string> m_texts;
    uint64_t m_textsAt = 0;
    uint32_t m_nameLength = 0;
    uint32_t m_commentLength = 0;
};
