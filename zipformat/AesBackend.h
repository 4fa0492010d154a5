#pragma once
// The crypto primitives under WinZip AES, declared once for every platform
// and defined by each: through Windows' CNG for the stub
// (stub/CngAesBackend.cpp), through libcrypto for the extraction library
// (unzlib/LibcryptoAesBackend.cpp). WinZipAesReader runs the format on them.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zipformat {

class AesBackend {
public:
    static constexpr size_t kStreamBlocks = 512; // counter blocks encrypted at once

    AesBackend();
    ~AesBackend();
    AesBackend(const AesBackend &) = delete;
    AesBackend &operator=(const AesBackend &) = delete;

    // PBKDF2-HMAC-SHA1 with kAesIterations rounds.
    bool deriveKeys(const std::string &password, const uint8_t *salt, size_t saltLength, uint8_t *keys, size_t length);
    // Takes the entry's AES key (for ECB) and HMAC-SHA1 key.
    bool open(const uint8_t *aesKey, const uint8_t *macKey, size_t keyLength);
    bool encryptBlocks(const uint8_t *in, uint8_t *out, size_t length);
    bool addToMac(const uint8_t *data, size_t count);
    bool finishMac(uint8_t (&mac)[20]);
    // Drops the entry's keys; what serves every entry stays.
    void close();
    // Clears key material where the compiler cannot leave it out.
    static void wipe(void *data, size_t count);

private:
    struct Handles; // the platform's
    Handles *m_handles;
};

} // namespace zipformat
