#pragma once
// Decrypts a WinZip AES entry (see WinZipAes.h) over a crypto backend: the
// keys, the verifier check, the counter-mode keystream and the MAC compare
// are the same for every platform; the backend (AesBackend.h, or any class
// with its members) brings only the primitives.

#include "WinZipAes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zipformat {

template <typename Backend>
class WinZipAesReader {
public:
    WinZipAesReader() = default;
    WinZipAesReader(const WinZipAesReader &) = delete;
    WinZipAesReader &operator=(const WinZipAesReader &) = delete;

    enum class Start { Ready, WrongPassword, Failed };
    // Derives the keys from the password and the salt at the start of
    // `head`, and checks the 2-byte verifier that follows the salt.
    Start start(const AesField &field, const std::string &password, const uint8_t *head)
    {
        m_backend.close();
        m_ready = false;
        m_counter = AesCounter();
        m_used = sizeof m_stream;
        const size_t keyLength = field.keyLength();
        const size_t saltLength = field.saltLength();
        uint8_t keys[2 * 32 + kAesVerifierLength];
        if (!m_backend.deriveKeys(password, head, saltLength, keys, 2 * keyLength + kAesVerifierLength))
            return Start::Failed;
        Start result = Start::Ready;
        if (keys[2 * keyLength] != head[saltLength] || keys[2 * keyLength + 1] != head[saltLength + 1])
            result = Start::WrongPassword;
        else if (!m_backend.open(keys, keys + keyLength, keyLength))
            result = Start::Failed;
        Backend::wipe(keys, sizeof keys);
        if (result != Start::Ready)
            m_backend.close();
        m_ready = result == Start::Ready;
        return result;
    }

    // Decrypts in place, adding the encrypted bytes to the MAC first.
    bool decrypt(uint8_t *data, size_t count)
    {
        if (!m_ready || !m_backend.addToMac(data, count))
            return false;
        for (size_t i = 0; i < count; ++i) {
            if (m_used == sizeof m_stream && !refill())
                return false;
            data[i] ^= m_stream[m_used++];
        }
        return true;
    }

    // True when the stored 10-byte code is the MAC of the data read; ends
    // the entry either way.
    bool macMatches(const uint8_t *stored)
    {
        uint8_t mac[20] = {};
        const bool finished = m_ready && m_backend.finishMac(mac);
        m_backend.close();
        m_ready = false;
        // Compared in constant time: how far a forged code matches must not show.
        uint8_t difference = 0;
        for (size_t i = 0; i < kAesMacLength; ++i)
            difference |= static_cast<uint8_t>(mac[i] ^ stored[i]);
        return finished && difference == 0;
    }

private:
    bool refill()
    {
        m_counter.next(m_counters, Backend::kStreamBlocks);
        m_used = 0;
        return m_backend.encryptBlocks(m_counters, m_stream, sizeof m_stream);
    }

    Backend m_backend;
    bool m_ready = false;
    AesCounter m_counter;
    uint8_t m_counters[Backend::kStreamBlocks * kAesBlock];
    uint8_t m_stream[Backend::kStreamBlocks * kAesBlock];
    size_t m_used = sizeof m_stream;
};

} // namespace zipformat
