// The crypto under the extraction library's WinZip AES decryption, through
// libcrypto.

#include "AesBackend.h"
#include "WinZipAes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>

using namespace zipformat;

// Holds the two libcrypto contexts. Both stay null until open creates them, and close frees
// whatever is there and resets both to null, so the destructor's call to close frees each context
// only once.
struct AesBackend::Handles {
    EVP_CIPHER_CTX *cipher = nullptr;
    EVP_MAC_CTX *mac = nullptr;
};

AesBackend::AesBackend() : m_handles(new Handles) {}

AesBackend::~AesBackend()
{
    close();
    delete m_handles;
}

bool AesBackend::deriveKeys(const std::string &password, const uint8_t *salt, size_t saltLength, uint8_t *keys,
                            size_t length)
{
    // Runs PBKDF2-HMAC-SHA1 with kAesIterations rounds and fills exactly length bytes of keys. All
    // sizes are narrowed to int because the libcrypto call takes them that way.
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLength),
                             kAesIterations, EVP_sha1(), static_cast<int>(length), keys)
        == 1;
}

bool AesBackend::open(const uint8_t *aesKey, const uint8_t *macKey, size_t keyLength)
{
    // Any key length other than 16 or 24 selects AES-256, e.g. 32. ECB with padding off encrypts
    // each 16-byte counter block on its own.
    const EVP_CIPHER *cipher = keyLength == 16 ? EVP_aes_128_ecb() : keyLength == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    OSSL_PARAM digest[] = {OSSL_PARAM_construct_utf8_string("digest", const_cast<char *>("SHA1"), 0),
                           OSSL_PARAM_construct_end()};
    Handles &h = *m_handles;
    EVP_MAC *hmac = nullptr;
    // Each step runs only if the one before succeeded. Contexts created before a failure stay in
    // the handles until close frees them.
    const bool opened = (h.cipher = EVP_CIPHER_CTX_new()) && EVP_EncryptInit_ex(h.cipher, cipher, nullptr, aesKey, nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(h.cipher, 0) == 1 && (hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr))
        && (h.mac = EVP_MAC_CTX_new(hmac)) && EVP_MAC_init(h.mac, macKey, keyLength, digest) == 1;
    // The fetched HMAC algorithm is only needed to create the MAC context, so it is released on
    // every path. It may still be null here if an earlier step failed.
    EVP_MAC_free(hmac);
    return opened;
}

bool AesBackend::encryptBlocks(const uint8_t *in, uint8_t *out, size_t length)
{
    int done = 0;
    // With padding off, whole blocks come out as exactly length bytes, and done confirms that.
    return m_handles->cipher && EVP_EncryptUpdate(m_handles->cipher, out, &done, in, static_cast<int>(length)) == 1
        && done == static_cast<int>(length);
}

bool AesBackend::addToMac(const uint8_t *data, size_t count)
{
    return m_handles->mac && EVP_MAC_update(m_handles->mac, data, count) == 1;
}

bool AesBackend::finishMac(uint8_t (&mac)[20])
{
    uint8_t full[EVP_MAX_MD_SIZE] = {};
    size_t length = 0;
    // The buffer fits any digest. Only the first 20 bytes of the SHA-1 HMAC are copied out.
    if (!m_handles->mac || EVP_MAC_final(m_handles->mac, full, &length, sizeof full) != 1 || length < 20)
        return false;
    std::memcpy(mac, full, sizeof mac);
    return true;
}

void AesBackend::close()
{
    EVP_CIPHER_CTX_free(m_handles->cipher);
    EVP_MAC_CTX_free(m_handles->mac);
    m_handles->cipher = nullptr;
    m_handles->mac = nullptr;
}

void AesBackend::wipe(void *data, size_t count)
{
    OPENSSL_cleanse(data, count);
}
