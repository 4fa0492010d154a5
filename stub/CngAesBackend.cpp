// The crypto under the stub's WinZip AES decryption, through Windows' own
// cryptography (CNG).

#include "AesBackend.h"
#include "WinZipAes.h"

#include <windows.h>
#include <bcrypt.h>

using namespace zipformat;

// The CNG handles of one backend. The two providers stay open until the destructor. The key and
// the hash belong to one entry and are dropped in close().
struct AesBackend::Handles {
    // Opened once for the whole run: a provider costs far more than a key.
    BCRYPT_ALG_HANDLE hmacAlgorithm = nullptr;
    BCRYPT_ALG_HANDLE aesAlgorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    BCRYPT_HASH_HANDLE mac = nullptr;

    bool openProviders()
    {
        // Each provider is opened only while its handle is still null. A failed open resets the
        // handle, so a later call tries again. The HMAC flag lets this one handle serve both
        // PBKDF2 in deriveKeys and the keyed hash in open.
        if (!hmacAlgorithm
            && !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hmacAlgorithm, BCRYPT_SHA1_ALGORITHM, nullptr,
                                                           BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
            hmacAlgorithm = nullptr;
            return false;
        }
        if (!aesAlgorithm) {
            if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&aesAlgorithm, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
                aesAlgorithm = nullptr;
                return false;
            }
            // ECB mode with no IV encrypts each 16-byte counter block on its own, as the counter
            // mode built above this backend needs.
            if (!BCRYPT_SUCCESS(BCryptSetProperty(aesAlgorithm, BCRYPT_CHAINING_MODE,
                                                  reinterpret_cast<PUCHAR>(const_cast<wchar_t *>(BCRYPT_CHAIN_MODE_ECB)),
                                                  sizeof BCRYPT_CHAIN_MODE_ECB, 0)))
                return false;
        }
        return true;
    }
};

AesBackend::AesBackend() : m_handles(new Handles) {}

AesBackend::~AesBackend()
{
    // The key and the hash are destroyed before the providers they were made from.
    close();
    if (m_handles->aesAlgorithm)
        BCryptCloseAlgorithmProvider(m_handles->aesAlgorithm, 0);
    if (m_handles->hmacAlgorithm)
        BCryptCloseAlgorithmProvider(m_handles->hmacAlgorithm, 0);
    delete m_handles;
}

void AesBackend::close()
{
    if (m_handles->mac)
        BCryptDestroyHash(m_handles->mac);
    if (m_handles->key)
        BCryptDestroyKey(m_handles->key);
    m_handles->mac = nullptr;
    m_handles->key = nullptr;
}

void AesBackend::wipe(void *data, size_t count)
{
    // SecureZeroMemory is not optimised away, unlike a plain memset on memory that is about to be
    // freed.
    SecureZeroMemory(data, count);
}

bool AesBackend::deriveKeys(const std::string &password, const uint8_t *salt, size_t saltLength, uint8_t *keys,
                            size_t length)
{
    // Only this method opens the providers, so deriveKeys must run before open, which uses the
    // handles directly.
    return m_handles->openProviders()
        && BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(m_handles->hmacAlgorithm,
                                                reinterpret_cast<PUCHAR>(const_cast<char *>(password.data())),
                                                static_cast<ULONG>(password.size()), const_cast<PUCHAR>(salt),
                                                static_cast<ULONG>(saltLength), kAesIterations, keys,
                                                static_cast<ULONG>(length), 0));
}

bool AesBackend::open(const uint8_t *aesKey, const uint8_t *macKey, size_t keyLength)
{
    // The MAC key is taken with the same length as the AES key.
    return BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(m_handles->aesAlgorithm, &m_handles->key, nullptr, 0,
                                                     const_cast<PUCHAR>(aesKey), static_cast<ULONG>(keyLength), 0))
        && BCRYPT_SUCCESS(BCryptCreateHash(m_handles->hmacAlgorithm, &m_handles->mac, nullptr, 0,
                                           const_cast<PUCHAR>(macKey), static_cast<ULONG>(keyLength), 0));
}

bool AesBackend::encryptBlocks(const uint8_t *in, uint8_t *out, size_t length)
{
    ULONG done = 0;
    // Without an open key this fails. Since no padding flag is passed, length must be a whole
    // number of 16-byte blocks, and every byte must come out.
    return m_handles->key
        && BCRYPT_SUCCESS(BCryptEncrypt(m_handles->key, const_cast<PUCHAR>(in), static_cast<ULONG>(length), nullptr,
                                        nullptr, 0, out, static_cast<ULONG>(length), &done, 0))
        && done == length;
}

bool AesBackend::addToMac(const uint8_t *data, size_t count)
{
    return m_handles->mac
        && BCRYPT_SUCCESS(BCryptHashData(m_handles->mac, const_cast<PUCHAR>(data), static_cast<ULONG>(count), 0));
}

bool AesBackend::finishMac(uint8_t (&mac)[20])
{
    // Once finished, the hash takes no more data, so close() and open() are needed before the next
    // entry.
    return m_handles->mac && BCRYPT_SUCCESS(BCryptFinishHash(m_handles->mac, mac, sizeof mac, 0));
}
