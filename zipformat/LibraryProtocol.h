#pragma once
// The records that cross the boundary to the run-time loaded compression
// libraries: the request handed to "ZipLibExec" and "UnzLibExec", and the
// record with which a library calls the component back. Both are laid out as
// in the memory of a 32-bit process (little-endian, 4-byte pointers, flags of
// 32 bits: -1 true, 0 false), so every offset and width here is binding.
// A 64-bit process cannot put its pointers into 4-byte fields: each pointer
// field holds the 32-bit offset of its target from the start of the request
// block, 0 meaning "no pointer"; the targets follow the fixed part.
// Header-only and free of anything but the C++ standard library, like
// ZipRecords.h.

#include "ByteCursor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zipformat::library {

// One field of a record: where it starts and how many bytes it has (2 or 4).
struct Field {
    uint32_t offset;
    uint32_t width = 4;
};

// What the component speaks and our libraries report.
constexpr int32_t kInterfaceVersion = 160;
// Fields marked "version 160" exist from this library version on; below it
// they stay 0.
constexpr int32_t kExtendedFrom = 160;
constexpr uint32_t kTrue = 0xFFFFFFFF;
// The value of each request's mark field.
constexpr uint32_t kMarkValue = 7;
// The least room given to the password text, NUL included; a longer password
// gets a longer text, never a cut one.
constexpr int kPasswordBuffer = 81;
// The old layouts end in a fixed array of this many text pointers.
constexpr int kOldSpecSlots = 4097;

// The callback: one argument, the callback record; non-zero asks the library
// to stop.
using Callback = int32_t (*)(void *record);

// The first fields of both requests.
struct RequestHeader {
    static constexpr Field OwnerWindow{0};
    static constexpr Field Caller{4};       // handed back in every callback record
    static constexpr Field Version{8};      // kInterfaceVersion
    static constexpr Field CallbackAt{12};  // points to the callback's native address
    static constexpr Field Trace{16};
};

// The request of "ZipLibExec" (add or delete entries).
struct ZipRequest : RequestHeader {
    // From this library version on the request has its current layout.
    static constexpr int32_t kCurrentFrom = 151;
    static constexpr int kSize = 216;
    static constexpr int kOldSize = 16520;

    static constexpr Field Password{20};
    static constexpr Field StoreSuffixes{24}; // ".gif:.png:…", 0 when none
    static constexpr Field Encrypt{28};
    static constexpr Field HiddenFiles{32};
    static constexpr Field NoFolderEntries{44}; // 0: folders get entries of their own
    static constexpr Field Verbose{52};
    static constexpr Field AlwaysTrue{56};
    static constexpr Field Level{60};
    static constexpr Field WithoutFolderNames{72}; // names stored without their folder
    static constexpr Field Recurse{76, 2};         // 0xFFFF
    static constexpr Field Add{80};                // true for an add, false for a delete
    static constexpr Field ForceDos{84};
    static constexpr Field Move{88};
    static constexpr Field Delete{92}; // the file patterns name entries to remove
    static constexpr Field Update{96};
    static constexpr Field Freshen{100};
    static constexpr Field ZipTime{108};
    static constexpr Field PatternCount{120};
    static constexpr Field Archive{124};
    static constexpr Field TempDir{128};
    static constexpr Field Comment{132};          // version 160
    static constexpr Field ArchiveOnly{136, 2};   // version 160: 1 or 0
    static constexpr Field ResetArchive{138, 2};  // version 160: 1 or 0
    static constexpr Field PatternSlots{140};        // a table of kPatternSlotSize-byte slots
    static constexpr Field ExclusionCount{148};   // version 160
    static constexpr Field Exclusions{152};       // version 160: an array of text pointers
    static constexpr Field Mark{212};             // kMarkValue

    // Each pattern slot starts with its text pointer.
    static constexpr uint32_t kPatternSlotSize = 104;

    // The old layout: the fields up to Archive, then the mark and the
    // pointer array.
    static constexpr Field OldMark{128};
    static constexpr Field OldPatterns{132};
};

// The request of "UnzLibExec" (extract or test entries).
struct UnzipRequest : RequestHeader {
    static constexpr int32_t kCurrentFrom = 152;
    static constexpr int kSize = 148;
    static constexpr int kOldSize = 16464;

    static constexpr Field Password{24};
    static constexpr Field Test{28}; // nothing is written
    static constexpr Field AlwaysTrue{40};
    static constexpr Field Verbose{44};
    static constexpr Field Update{48};
    static constexpr Field Freshen{52};
    static constexpr Field DirNames{56};
    static constexpr Field Overwrite{60};
    static constexpr Field PatternCount{64};
    static constexpr Field Archive{68};
    static constexpr Field PatternSlots{72};     // a table of kPatternSlotSize-byte slots
    static constexpr Field PasswordTries{104}; // version 160
    // Our libraries' addition in a field the layout leaves free (version
    // 160): the folder to extract to; 0 for the current folder.
    static constexpr Field BaseFolder{108};
    static constexpr Field Mark{144}; // kMarkValue

    static constexpr uint32_t kPatternSlotSize = 72;

    static constexpr Field OldMark{72};
    static constexpr Field OldPatterns{76};
};

// What a callback record asks; the component answers in the same record.
enum class Action : int32_t {
    KeepAlive = 0,        // asks nothing: the component may process its events and stop
    NewFile = 1,          // value: the file's size; text: its name
    Progress = 2,         // value: bytes done since the last one
    EndOfBatch = 3,
    Message = 4,          // code: the error code; text: the message
    TotalFiles = 5,       // value
    TotalSize = 6,        // value
    SetNewName = 7,       // text: the name, to be changed in place
    PasswordRequest = 8,  // code bit 0: for an add; value: tries left
    CrcError = 9,         // code: the CRC found; value: the CRC expected
    Overwrite = 10,       // code bit 0: the existing file is older; value: overwrite
    Skipped = 11,         // code: the error; value: a SkipReason
};
// The action SetNewName comes back as when the component changed the name.
constexpr Action kNameChanged = Action::PasswordRequest;
constexpr int32_t kPasswordForAdd = 1;      // code bit of PasswordRequest
constexpr int32_t kPasswordGiven = 1;       // answer code of PasswordRequest
constexpr int32_t kOverwriteIsOlder = 1;    // code bit of Overwrite
constexpr int32_t kCrcExtract = 1;          // answer codes of CrcError
constexpr int32_t kCrcDiscard = 0;
constexpr int32_t kCrcNotHandled = 2;

// Why an entry was skipped: the value of a Skipped record, a plain number
// there, hence no scoped enumeration.
enum SkipReason : int32_t {
    SkipOnFreshen = 0,
    SkipNoOverwrite = 1,
    SkipBadPassword = 3,
    SkipError = 8,
    SkipUnsafeName = 9,
};

// The callback record; bytes 0 to 3 and 8 to 15 are not used.
struct CallbackRecord {
    static constexpr Field Caller{4};
    static constexpr Field ActionCode{16};
    static constexpr Field Code{20};
    static constexpr Field Value{24};
    static constexpr uint32_t kTextOffset = 28;
    static constexpr uint32_t kTextSize = 512; // NUL-terminated, so 511 characters at most
    static constexpr uint32_t kSize = kTextOffset + kTextSize;
};

// Reads one field; a field of 2 bytes reads as its 16-bit value.
inline uint32_t readField(const uint8_t *block, Field f)
{
    ByteCursor c(block + f.offset, f.width);
    return f.width == 2 ? c.u16() : c.u32();
}

inline void writeField(uint8_t *block, Field f, uint32_t value)
{
    ByteWriter w(block + f.offset, f.width);
    if (f.width == 2)
        w.u16(static_cast<uint16_t>(value));
    else
        w.u32(value);
}

// The text field of a callback record, up to its NUL.
inline std::string recordText(const uint8_t *record)
{
    const auto *text = reinterpret_cast<const char *>(record + CallbackRecord::kTextOffset);
    const void *end = std::memchr(text, 0, CallbackRecord::kTextSize);
    return std::string(text, end ? static_cast<const char *>(end) - text : CallbackRecord::kTextSize);
}

// Replaces the text field; a longer text is cut to what the field holds.
inline void setRecordText(uint8_t *record, std::string_view text)
{
    uint8_t *field = record + CallbackRecord::kTextOffset;
    std::memset(field, 0, CallbackRecord::kTextSize);
    ByteWriter w(field, CallbackRecord::kTextSize - 1);
    w.bytes(text.data(), std::min<size_t>(text.size(), CallbackRecord::kTextSize - 1));
}

// A request block as the libraries receive it: fields, and the texts and
// callback its pointer fields lead to.
class RequestReader {
public:
    explicit RequestReader(const void *block) : m_block(static_cast<const uint8_t *>(block)) {}

    uint32_t u32(Field f) const { return readField(m_block, f); }
    bool flag(Field f) const { return readField(m_block, f) != 0; }
    // The text a pointer field leads to; empty for no pointer.
    std::string text(Field pointer) const { return textAt(u32(pointer)); }
    std::string textAt(uint32_t offset) const
    {
        return offset ? std::string(reinterpret_cast<const char *>(m_block + offset)) : std::string();
    }
    // The texts of a table whose items of stride bytes each start with a text
    // pointer; count comes from its own field, and no table reads as none.
    std::vector<std::string> texts(Field count, Field table, uint32_t stride) const
    {
        std::vector<std::string> out;
        const uint32_t n = u32(count);
        const uint32_t at = u32(table);
        for (uint32_t i = 0; at && i < n; ++i)
            out.push_back(textAt(u32(Field{at + stride * i})));
        return out;
    }
    Callback callback() const
    {
        Callback callback = nullptr;
        if (const uint32_t at = u32(RequestHeader::CallbackAt))
            std::memcpy(&callback, m_block + at, sizeof callback);
        return callback;
    }

private:
    const uint8_t *m_block;
};

} // namespace zipformat::library
