#pragma once
// Reads one entry's data for both extractors (the Windows stub and the
// extraction library): finds it behind its local header, refuses what no
// reader here knows (EntrySupport.h), checks the password (the traditional
// check byte, the AES verifier, which tell each of the password's byte
// forms of PasswordForms.h apart cheaply), decrypts, inflates and checks the result:
// never more bytes than the directory declares, the AES code, the CRC, the
// size. What goes wrong comes back as a DecodeProblem, which each caller
// words in its own way.
// Reads go through a callable bool readAt(uint64_t offset, void *dest,
// size_t count); the data goes to a callable bool sink(const uint8_t *data,
// size_t count), which stops the entry by returning false. AesBackend is
// the crypto of WinZipAesReader.h.
// One decoder serves a whole run: its buffers and its inflater are made
// once and reset for each entry, so thousands of small entries cost no more
// than their own bytes.

#include "EntrySupport.h"
#include "PasswordForms.h"
#include "PkCrypt.h"
#include "WinZipAesReader.h"
#include "ZipEntry.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zipformat {

enum class DecodeProblem {
    None,
    NoLocalHeader,     // none where the directory says
    StrongEncryption,  // the three that EntrySupport.h names
    UnknownAes,
    UnsupportedMethod,
    AesNotEncrypted,   // method 99 without the encryption flag
    PasswordNeeded,    // encrypted, and the password is empty
    AesHeaderCutShort, // the salt and the verifier are missing
    PkHeaderCutShort,  // the 12-byte encryption header is missing
    WrongPassword,
    CryptoFailed,      // the AES backend failed (no AES on this system)
    OutOfMemory,       // no inflater
    CutShort,          // the data cannot be read whole
    BadData,           // the deflate stream is damaged
    TooLong,           // more data than the directory declares
    SinkStopped,       // the sink refused the data; it knows why
    MacMismatch,       // the AES authentication code does not match
    EndsEarly,         // the deflate stream stops before its end mark
    BadCrc,
    WrongSize,         // fewer bytes than declared, with the right CRC
};

template <typename AesBackend>
class EntryDecoder {
public:
    static constexpr size_t kPiece = 256 * 1024;

    EntryDecoder() = default;
    ~EntryDecoder()
    {
        if (m_inflating)
            inflateEnd(&m_z);
    }
    EntryDecoder(const EntryDecoder &) = delete;
    EntryDecoder &operator=(const EntryDecoder &) = delete;

    // Finds the entry's data and gets its decryption ready with the first
    // of the password's forms that passes the check: a wrong password shows
    // here, before anything is written. The entry must live until copy() is
    // done with it.
    template <typename ReadAt>
    DecodeProblem start(ReadAt &&readAt, const ZipEntry &entry, const std::string &password)
    {
        m_entry = &entry;
        m_forms.clear();
        uint8_t local[LocalHeader::kSize];
        if (!readAt(entry.localHeaderOffset, local, sizeof local) || ByteCursor::loadU32(local) != kLocalHeaderSignature)
            return DecodeProblem::NoLocalHeader;
        const LocalHeader header = LocalHeader::parse(local);
        m_dataStart = entry.localHeaderOffset + LocalHeader::kSize + header.nameLength + header.extraLength;
        m_at = m_dataStart;
        m_remaining = entry.compressedSize;
        switch (unsupportedFeature(entry.flags, entry.method, entry.aes.version != 0 ? entry.aes.method : -1)) {
        case Unsupported::None: break;
        case Unsupported::StrongEncryption: return DecodeProblem::StrongEncryption;
        case Unsupported::UnknownAes: return DecodeProblem::UnknownAes;
        case Unsupported::Method: return DecodeProblem::UnsupportedMethod;
        }
        if (!entry.encrypted())
            return entry.isAes() ? DecodeProblem::AesNotEncrypted : DecodeProblem::None;
        if (password.empty())
            return DecodeProblem::PasswordNeeded;
        m_forms = passwordForms(password);
        return startWithForm(readAt, 0);
    }

    // After copy() found the password wrong although its form had passed the
    // check (the traditional cipher's one check byte lets one wrong password
    // in 256 through), starts again with the forms after that one;
    // WrongPassword when none is left.
    template <typename ReadAt>
    DecodeProblem startWithNextForm(ReadAt &&readAt)
    {
        return startWithForm(readAt, m_form + 1);
    }

    // True when what copy() found may come from a wrong form that passed
    // the check byte, and another form is left to try.
    bool anotherFormMayFit(DecodeProblem found) const
    {
        const bool garbled = found == DecodeProblem::WrongPassword || found == DecodeProblem::BadData
            || found == DecodeProblem::TooLong || found == DecodeProblem::EndsEarly || found == DecodeProblem::BadCrc
            || found == DecodeProblem::WrongSize;
        return garbled && m_entry && m_entry->isPkEncrypted() && m_form + 1 < m_forms.size();
    }

    // Decrypts, inflates and checks the data of the entry start() got
    // ready, handing it to the sink piece by piece.
    template <typename ReadAt, typename Sink>
    DecodeProblem copy(ReadAt &&readAt, Sink &&sink)
    {
        const ZipEntry &entry = *m_entry;
        const bool deflated = entry.dataMethod() == kMethodDeflated;
        if (deflated) {
            const int status = m_inflating ? inflateReset(&m_z) : inflateInit2(&m_z, -MAX_WBITS);
            if (status != Z_OK)
                return DecodeProblem::OutOfMemory;
            m_inflating = true;
        }
        m_crc = crc32(0, nullptr, 0);
        m_written = 0;
        bool finished = !deflated;
        DecodeProblem problem = DecodeProblem::None;
        const auto emit = [&](const uint8_t *data, size_t count) {
            // Never more than the directory declares: a forged size cannot fill the disk.
            if (count > entry.uncompressedSize - m_written) {
                problem = DecodeProblem::TooLong;
                return false;
            }
            m_crc = crc32(m_crc, data, static_cast<uInt>(count));
            m_written += count;
            if (!sink(data, count)) {
                problem = DecodeProblem::SinkStopped;
                return false;
            }
            return true;
        };
        while (problem == DecodeProblem::None && m_remaining > 0) {
            const size_t piece = m_remaining < kPiece ? static_cast<size_t>(m_remaining) : kPiece;
            uint8_t *in = m_in.data();
            if (!readAt(m_at, in, piece))
                return DecodeProblem::CutShort;
            m_at += piece;
            m_remaining -= piece;
            if (entry.isPkEncrypted())
                m_crypt.decrypt(in, piece);
            if (entry.isAes() && !m_aes.decrypt(in, piece))
                return DecodeProblem::CryptoFailed;
            if (!deflated) {
                emit(in, piece);
                continue;
            }
            m_z.next_in = in;
            m_z.avail_in = static_cast<uInt>(piece);
            // Until the piece is used up and inflate holds no more output.
            while (!finished && (m_z.avail_in > 0 || m_z.avail_out == 0)) {
                m_z.next_out = m_out.data();
                m_z.avail_out = static_cast<uInt>(m_out.size());
                const int status = inflate(&m_z, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                    return DecodeProblem::BadData;
                const size_t produced = m_out.size() - m_z.avail_out;
                if (produced > 0 && !emit(m_out.data(), produced))
                    break;
                finished = status == Z_STREAM_END;
                if (status == Z_BUF_ERROR && produced == 0)
                    break;
            }
        }
        if (problem != DecodeProblem::None)
            return problem;
        return finish(readAt, entry, finished);
    }

    // The CRC-32 of the data copied (the stored one for an AES entry that
    // carries none), and how many bytes went to the sink.
    uint32_t crc() const { return static_cast<uint32_t>(m_crc); }
    uint64_t written() const { return m_written; }

private:
    template <typename ReadAt>
    DecodeProblem startWithForm(ReadAt &&readAt, size_t first)
    {
        for (m_form = first; m_form < m_forms.size(); ++m_form) {
            m_at = m_dataStart;
            m_remaining = m_entry->compressedSize;
            const std::string &form = m_forms[m_form];
            const DecodeProblem problem =
                m_entry->isAes() ? startAes(readAt, *m_entry, form) : startPkCrypt(readAt, *m_entry, form);
            if (problem != DecodeProblem::WrongPassword)
                return problem;
        }
        return DecodeProblem::WrongPassword;
    }

    template <typename ReadAt>
    DecodeProblem startAes(ReadAt &&readAt, const ZipEntry &entry, const std::string &password)
    {
        uint8_t head[16 + kAesVerifierLength];
        const size_t headLength = entry.aes.saltLength() + kAesVerifierLength;
        if (m_remaining < entry.aes.overhead() || !readAt(m_at, head, headLength))
            return DecodeProblem::AesHeaderCutShort;
        switch (m_aes.start(entry.aes, password, head)) {
        case WinZipAesReader<AesBackend>::Start::Ready: break;
        case WinZipAesReader<AesBackend>::Start::WrongPassword: return DecodeProblem::WrongPassword;
        case WinZipAesReader<AesBackend>::Start::Failed: return DecodeProblem::CryptoFailed;
        }
        m_at += headLength;
        m_remaining -= entry.aes.overhead();
        return DecodeProblem::None;
    }

    template <typename ReadAt>
    DecodeProblem startPkCrypt(ReadAt &&readAt, const ZipEntry &entry, const std::string &password)
    {
        uint8_t header[12];
        if (m_remaining < sizeof header || !readAt(m_at, header, sizeof header))
            return DecodeProblem::PkHeaderCutShort;
        m_crypt = PkCrypt(password);
        // With a data descriptor the CRC was not known when the header was
        // made: the check byte comes from the time instead.
        const uint8_t check = (entry.flags & kFlagDataDescriptor) ? static_cast<uint8_t>(entry.dosTime >> 8)
                                                                  : static_cast<uint8_t>(entry.crc32 >> 24);
        if (!m_crypt.acceptHeader(header, check))
            return DecodeProblem::WrongPassword;
        m_at += sizeof header;
        m_remaining -= sizeof header;
        return DecodeProblem::None;
    }

    template <typename ReadAt>
    DecodeProblem finish(ReadAt &&readAt, const ZipEntry &entry, bool finished)
    {
        if (entry.isAes()) {
            // The password passed the verifier; a code that does not match
            // means the data was changed.
            uint8_t mac[kAesMacLength];
            if (!readAt(m_at, mac, sizeof mac) || !m_aes.macMatches(mac))
                return DecodeProblem::MacMismatch;
            // AE-2 stores no CRC: the code stands for it.
            if (!entry.aes.checksCrc(entry.crc32))
                m_crc = entry.crc32;
        }
        // With traditional encryption a wrong password passes the one-byte
        // check one time in 256 and only shows here.
        if (!finished)
            return entry.isPkEncrypted() ? DecodeProblem::WrongPassword : DecodeProblem::EndsEarly;
        if (m_crc != entry.crc32)
            return entry.isPkEncrypted() ? DecodeProblem::WrongPassword : DecodeProblem::BadCrc;
        if (m_written != entry.uncompressedSize)
            return DecodeProblem::WrongSize;
        return DecodeProblem::None;
    }

    const ZipEntry *m_entry = nullptr;
    std::vector<std::string> m_forms; // the password's forms (PasswordForms.h)
    size_t m_form = 0;                // the one in use
    uint64_t m_dataStart = 0;
    uint64_t m_at = 0;        // where the data still to read starts
    uint64_t m_remaining = 0; // how much of it is left
    std::vector<uint8_t> m_in = std::vector<uint8_t>(kPiece);
    std::vector<uint8_t> m_out = std::vector<uint8_t>(kPiece);
    z_stream m_z {};
    bool m_inflating = false;
    PkCrypt m_crypt {std::string()};
    WinZipAesReader<AesBackend> m_aes;
    uLong m_crc = 0;
    uint64_t m_written = 0;
};

} // namespace zipformat
