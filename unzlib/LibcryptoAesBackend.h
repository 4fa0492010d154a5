#pragma once
// The crypto of WinZip AES for the extraction library, through libcrypto:
// PBKDF2-HMAC-SHA1, AES in ECB mode for the counter blocks, HMAC-SHA1 over
// the encrypted data. zipformat::WinZipAesReader does the rest, as it does
// for the Windows stub.

#include "WinZipAesReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

class LibcryptoAesBackend {
public:
    static constexpr size_t kStreamBlocks = 256;

    LibcryptoAesBackend() = default;
    ~LibcryptoAesBackend();
    LibcryptoAesBackend(const LibcryptoAesBackend &) = delete;
    LibcryptoAesBackend &operator=(const LibcryptoAesBackend &) = delete;

    bool deriveKeys(const std::string &password, const uint8_t *salt, size_t saltLength, uint8_t *keys, size_t length);
    bool open(const uint8_t *aesKey, const uint8_t *macKey, size_t keyLength);
    bool encryptBlocks(const uint8_t *in, uint8_t *out, size_t length);
    bool addToMac(const uint8_t *data, size_t count);
    bool finishMac(uint8_t (&mac)[20]);
    void close();
    static void wipe(void *data, size_t count);

private:
    EVP_CIPHER_CTX *m_cipher = nullptr;
    EVP_MAC_CTX *m_mac = nullptr;
};
