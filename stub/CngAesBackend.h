#pragma once
// The crypto of WinZip AES for the stub, through Windows' own cryptography
// (CNG): PBKDF2 with HMAC-SHA1, AES in ECB mode for the counter blocks,
// HMAC-SHA1 over the encrypted data. zipformat::WinZipAesReader does the rest.

#include "WinZipAesReader.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <string>

class CngAesBackend {
public:
    static constexpr size_t kStreamBlocks = 512;

    CngAesBackend() = default;
    ~CngAesBackend();
    CngAesBackend(const CngAesBackend &) = delete;
    CngAesBackend &operator=(const CngAesBackend &) = delete;

    bool deriveKeys(const std::string &password, const uint8_t *salt, size_t saltLength, uint8_t *keys, size_t length);
    bool open(const uint8_t *aesKey, const uint8_t *macKey, size_t keyLength);
    bool encryptBlocks(const uint8_t *in, uint8_t *out, size_t length);
    bool addToMac(const uint8_t *data, size_t count);
    bool finishMac(uint8_t (&mac)[20]);
    void close();
    static void wipe(void *data, size_t count) { SecureZeroMemory(data, count); }

private:
    bool openProviders();

    BCRYPT_ALG_HANDLE m_hmacAlgorithm = nullptr;
    BCRYPT_ALG_HANDLE m_aesAlgorithm = nullptr;
    BCRYPT_KEY_HANDLE m_key = nullptr;
    BCRYPT_HASH_HANDLE m_mac = nullptr;
};

using WinZipAesDecrypter = zipformat::WinZipAesReader<CngAesBackend>;
