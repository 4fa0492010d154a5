// Fuzz target: read whatever bytes arrive as an executable's Authenticode
// certificate table. Also built with ReplayMain.cpp for the tests.

#include "AuthenticodeSignature.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<QString> signer = AuthenticodeSignature::signerName(bytes);
    return signer && signer->isEmpty() ? 1 : 0; // a name found is never empty
}
