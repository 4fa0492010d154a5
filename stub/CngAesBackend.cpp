// The CNG primitives under the stub's WinZip AES decryption.

#include "CngAesBackend.h"

using namespace zipformat;

CngAesBackend::~CngAesBackend()
{
    close();
    if (m_aesAlgorithm)
        BCryptCloseAlgorithmProvider(m_aesAlgorithm, 0);
    if (m_hmacAlgorithm)
        BCryptCloseAlgorithmProvider(m_hmacAlgorithm, 0);
}

bool CngAesBackend::openProviders()
{
    // Opened once for the whole run: a provider costs far more than a key.
    if (!m_hmacAlgorithm
        && !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_hmacAlgorithm, BCRYPT_SHA1_ALGORITHM, nullptr,
                                                       BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        m_hmacAlgorithm = nullptr;
        return false;
    }
    if (!m_aesAlgorithm) {
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&m_aesAlgorithm, BCRYPT_AES_ALGORITHM, nullptr, 0))) {
            m_aesAlgorithm = nullptr;
            return false;
        }
        if (!BCRYPT_SUCCESS(BCryptSetProperty(m_aesAlgorithm, BCRYPT_CHAINING_MODE,
                                              reinterpret_cast<PUCHAR>(const_cast<wchar_t *>(BCRYPT_CHAIN_MODE_ECB)),
                                              sizeof BCRYPT_CHAIN_MODE_ECB, 0)))
            return false;
    }
    return true;
}

void CngAesBackend::close()
{
    if (m_mac)
        BCryptDestroyHash(m_mac);
    if (m_key)
        BCryptDestroyKey(m_key);
    m_mac = nullptr;
    m_key = nullptr;
}

bool CngAesBackend::deriveKeys(const std::string &password, const uint8_t *salt, size_t saltLength, uint8_t *keys,
                               size_t length)
{
    return openProviders()
        && BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(m_hmacAlgorithm,
                                                reinterpret_cast<PUCHAR>(const_cast<char *>(password.data())),
                                                static_cast<ULONG>(password.size()), const_cast<PUCHAR>(salt),
                                                static_cast<ULONG>(saltLength), kAesIterations, keys,
                                                static_cast<ULONG>(length), 0));
}

bool CngAesBackend::open(const uint8_t *aesKey, const uint8_t *macKey, size_t keyLength)
{
    return BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(m_aesAlgorithm, &m_key, nullptr, 0, const_cast<PUCHAR>(aesKey),
                                                     static_cast<ULONG>(keyLength), 0))
        && BCRYPT_SUCCESS(BCryptCreateHash(m_hmacAlgorithm, &m_mac, nullptr, 0, const_cast<PUCHAR>(macKey),
                                           static_cast<ULONG>(keyLength), 0));
}

bool CngAesBackend::encryptBlocks(const uint8_t *in, uint8_t *out, size_t length)
{
    ULONG done = 0;
    return BCRYPT_SUCCESS(BCryptEncrypt(m_key, const_cast<PUCHAR>(in), static_cast<ULONG>(length), nullptr, nullptr, 0,
                                        out, static_cast<ULONG>(length), &done, 0))
        && done == length;
}

bool CngAesBackend::addToMac(const uint8_t *data, size_t count)
{
    return m_mac && BCRYPT_SUCCESS(BCryptHashData(m_mac, const_cast<PUCHAR>(data), static_cast<ULONG>(count), 0));
}

bool CngAesBackend::finishMac(uint8_t (&mac)[20])
{
    return m_mac && BCRYPT_SUCCESS(BCryptFinishHash(m_mac, mac, sizeof mac, 0));
}
