#pragma once
// Where a Windows program's own image ends in its file, and where a code
// signature begins: the options header of a self-extracting executable
// starts at the image's end, the archive follows the header, and the
// signature (given by file offset) ends the file. The extractor stub reads
// its own file this way, and the engine reads an executable as the stub
// will. Reads go through a callable bool readAt(uint64_t offset, void
// *dest, size_t count).

#include "ByteCursor.h"
#include "SfxHeader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zipformat {

struct PeLayout {
    uint64_t imageEnd = 0; // end of the last section's raw data
    uint64_t dataEnd = 0;  // the file's end, or where its signature starts
    uint64_t signatureSize = 0; // 0: none ends the file
};

enum class PeLayoutError { None, NotExecutable, Damaged };

template <typename ReadAt>
PeLayoutError readPeLayout(ReadAt &&readAt, uint64_t fileSize, PeLayout *out)
{
    uint8_t dos[64];
    if (!readAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return PeLayoutError::NotExecutable;
    const uint32_t pe = ByteCursor::loadU32(dos + 60);
    uint8_t head[24];
    if (!readAt(pe, head, sizeof head) || ByteCursor::loadU32(head) != 0x00004550)
        return PeLayoutError::NotExecutable;
    const uint16_t sections = ByteCursor::loadU16(head + 6);
    const uint16_t optionalSize = ByteCursor::loadU16(head + 20);
    std::vector<uint8_t> optional(optionalSize);
    if (!readAt(pe + 24, optional.data(), optional.size()))
        return PeLayoutError::Damaged;
    const uint16_t magic = optional.size() >= 2 ? ByteCursor::loadU16(optional.data()) : 0;
    const size_t directories = magic == 0x20B ? 112 : 96;
    const size_t security = directories + 8 * 4;
    out->dataEnd = fileSize;
    out->signatureSize = 0;
    if (optional.size() >= security + 8) {
        const uint32_t at = ByteCursor::loadU32(optional.data() + security);
        const uint32_t size = ByteCursor::loadU32(optional.data() + security + 4);
        if (at != 0 && size != 0 && uint64_t(at) + size == fileSize) {
            out->dataEnd = at;
            out->signatureSize = size;
        }
    }
    out->imageEnd = 0;
    for (uint16_t i = 0; i < sections; ++i) {
        uint8_t section[40];
        if (!readAt(pe + 24 + optionalSize + 40ull * i, section, sizeof section))
            return PeLayoutError::Damaged;
        const uint64_t end = uint64_t(ByteCursor::loadU32(section + 20)) + ByteCursor::loadU32(section + 16);
        if (end > out->imageEnd)
            out->imageEnd = end;
    }
    return PeLayoutError::None;
}

// Where an archive's data ends in a file: before a code signature that ends
// a Windows program (signing tools append it after the archive), else at the
// file's end. Every reader looks for the end record from here.
template <typename ReadAt>
uint64_t archiveDataEnd(ReadAt &&readAt, uint64_t fileSize)
{
    PeLayout layout;
    return readPeLayout(readAt, fileSize, &layout) == PeLayoutError::None ? layout.dataEnd : fileSize;
}

// The options header at the image's end, and where what follows it starts:
// an "MPV" block says its own length; an "MPU" block is its three texts
// after seven bytes. Without a block, the archive follows the image.
struct HeaderAtImageEnd {
    std::optional<SfxHeader> header;
    uint64_t end = 0; // where the bytes after the header start
    // end is what the block says of itself: an "MPV" block whose length
    // agrees with its texts, or no block. An "MPU" block may be followed by
    // padding its writer added.
    bool endExact = true;
};

template <typename ReadAt>
HeaderAtImageEnd readHeaderAtImageEnd(ReadAt &&readAt, uint64_t imageEnd)
{
    HeaderAtImageEnd found;
    found.end = imageEnd;
    uint8_t bytes[SfxHeader::kLargestSize] = {};
    size_t available = sizeof bytes;
    while (available > 0 && !readAt(imageEnd, bytes, available))
        available /= 2;
    if (available < 3 || bytes[0] != 'M' || bytes[1] != 'P' || (bytes[2] != 'V' && bytes[2] != 'U'))
        return found; // an archive simply appended
    found.header = SfxHeader::find(bytes, available);
    if (bytes[2] == 'V') {
        const uint64_t length = available >= 8 ? ByteCursor::loadU16(bytes + 6) : 0;
        found.end = imageEnd + length;
        found.endExact = length == found.header->size();
    } else {
        found.end = imageEnd + 7 + found.header->caption.size() + found.header->defaultDir.size()
            + found.header->commandLine.size();
        found.endExact = false;
    }
    return found;
}

} // namespace zipformat
