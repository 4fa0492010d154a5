#pragma once
// What the readers of this project can extract: stored and deflated data,
// plain, under the traditional PKWARE cipher or under WinZip AES. The
// extractor stub and the extraction library refuse the rest through their
// entry decoder, and the engine names it before it makes an executable
// whose stub would fail on the user's machine.

#include "WinZipAes.h"
#include "ZipRecords.h"

#include <cstdint>

namespace zipformat {

enum class Unsupported {
    None,
    StrongEncryption, // PKWARE's certificate-based schemes (flag bit 6)
    UnknownAes,       // method 99 without an AES field we know
    Method,           // a compression method other than stored and deflated
};

// aesMethod: the method under WinZip AES (method 99), or -1 when the entry
// has no AES field we know.
inline Unsupported unsupportedFeature(uint16_t flags, uint16_t method, int aesMethod)
{
    if (flags & kFlagStrongEncryption)
        return Unsupported::StrongEncryption;
    if (method == kAesMethod && aesMethod < 0)
        return Unsupported::UnknownAes;
    const int data = method == kAesMethod ? aesMethod : method;
    return data == kMethodStored || data == kMethodDeflated ? Unsupported::None : Unsupported::Method;
}

} // namespace zipformat
