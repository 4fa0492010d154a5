// Compiled by the mingw-w64 compilers (syntax only): the record layouts, the
// name rule and the entry decoder must build for the Windows extractor stub
// as they do here.

#include "EntryDecoder.h"
#include "EntryName.h"
#include "ZipRecords.h"

namespace {

// The least a crypto backend of WinZipAesReader must offer.
struct NoCrypto {
    static constexpr size_t kStreamBlocks = 1;
    bool deriveKeys(const std::string &, const uint8_t *, size_t, uint8_t *, size_t) { return false; }
    bool open(const uint8_t *, const uint8_t *, size_t) { return false; }
    bool encryptBlocks(const uint8_t *, uint8_t *, size_t) { return false; }
    bool addToMac(const uint8_t *, size_t) { return false; }
    bool finishMac(uint8_t (&)[20]) { return false; }
    void close() {}
    static void wipe(void *, size_t) {}
};

} // namespace

int main()
{
    uint8_t bytes[zipformat::CentralHeader::kSize] = {};
    zipformat::CentralHeader header;
    header.write(bytes);
    zipformat::Zip64Values values;
    if (!zipformat::resolveZip64(zipformat::CentralHeader::parse(bytes), bytes, 0, &values))
        return 1;
    const std::wstring name = zipformat::utf16FromUtf8<std::wstring>(zipformat::entryNameToUtf8(zipformat::DirectoryEntry()));
    zipformat::EntryDecoder<NoCrypto> decoder;
    const zipformat::ZipEntry entry;
    const auto read = [](uint64_t, void *, size_t) { return false; };
    const auto sink = [](const uint8_t *, size_t) { return true; };
    if (decoder.start(read, entry, std::string()) == zipformat::DecodeProblem::None)
        return decoder.copy(read, sink) == zipformat::DecodeProblem::None && name.empty() ? 0 : 1;
    return 1;
}
