// Reads the archive inside the stub's own file: the image layout, the
// directory, the entries; and reads at any offset through a buffer filled ahead.

#include "StubArchive.h"

#include "CentralDirectoryReader.h"
#include "PeLayout.h"
#include "StubTexts.h"

#include <cstring>

using namespace zipformat;

// An empty input returns at once. Otherwise each conversion takes two calls: one measures the wide
// length, and one fills a string of exactly that size.
std::wstring decodeText(const std::string &bytes, bool utf8, unsigned fallbackCodePage)
{
    if (bytes.empty())
        return std::wstring();
    const int length = static_cast<int>(bytes.size());
    unsigned codePage = utf8 ? CP_UTF8 : fallbackCodePage;
    // With MB_ERR_INVALID_CHARS, invalid UTF-8 makes the measuring call fail instead of producing
    // replacement characters, so the fallback below can take over.
    DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int wide = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    // Bytes flagged as UTF-8 that do not decode are measured again in the fallback code page, with
    // the flags cleared.
    if (wide <= 0 && codePage == CP_UTF8) {
        codePage = fallbackCodePage;
        flags = 0;
        wide = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    }
    if (wide <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), length, &out[0], wide);
    return out;
}

StubArchive::~StubArchive()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

bool StubArchive::fail(const wchar_t *text)
{
    m_error = text;
    return false;
}

// Each read gives its absolute offset through OVERLAPPED, so the handle's file pointer plays no
// part. A piece is at most 1 GiB because ReadFile takes a DWORD count. A read that returns zero
// bytes before count is met fails rather than looping forever.
bool StubArchive::readFile(uint64_t offset, void *dest, size_t count) const
{
    OVERLAPPED at {};
    auto *out = static_cast<uint8_t *>(dest);
    while (count > 0) {
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD piece = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD got = 0;
        if (!ReadFile(m_file, out, piece, &got, &at) || got == 0)
            return false;
        out += got;
        count -= got;
        offset += got;
    }
    return true;
}

// The check count > m_size - offset keeps offset + count from overflowing. A request lying wholly
// in the current window is copied from it. A request of 512 KiB or more goes straight to the file
// and leaves the window as it was.
bool StubArchive::readAt(uint64_t offset, void *dest, size_t count) const
{
    constexpr size_t kBuffer = 1024 * 1024;
    if (offset > m_size || count > m_size - offset)
        return false;
    if (offset >= m_bufferStart && offset - m_bufferStart <= m_bufferLength
        && count <= m_bufferLength - (offset - m_bufferStart)) {
        memcpy(dest, m_buffer.data() + (offset - m_bufferStart), count);
        return true;
    }
    if (count >= kBuffer / 2)
        return readFile(offset, dest, count);
    m_buffer.resize(kBuffer);
    // The refill starts at the requested offset and stops after 1 MiB or at the end of the file,
    // so count always fits. Example: with m_size at 3 MiB and offset at 2.5 MiB, the window is 0.5
    // MiB.
    const size_t length = m_size - offset < kBuffer ? static_cast<size_t>(m_size - offset) : kBuffer;
    // The window is emptied before the read, so a failed read leaves no old bytes to serve later.
    m_bufferLength = 0;
    if (!readFile(offset, m_buffer.data(), length))
        return false;
    m_bufferStart = offset;
    m_bufferLength = length;
    memcpy(dest, m_buffer.data(), count);
    return true;
}

bool StubArchive::readImageLayout()
{
    PeLayout layout;
    const auto read = [this](uint64_t offset, void *dest, size_t count) { return readAt(offset, dest, count); };
    switch (readPeLayout(read, m_size, &layout)) {
    case PeLayoutError::None: break;
    case PeLayoutError::NotExecutable: return fail(text(Text::ArchiveNotExecutable));
    case PeLayoutError::Damaged: return fail(text(Text::ArchiveProgramDamaged));
    }
    m_imageEnd = layout.imageEnd;
    m_dataEnd = layout.dataEnd;
    return true;
}

// The size comes first because readAt checks every range against m_size. The layout follows
// because the directory search is bounded by m_dataEnd.
bool StubArchive::open(const std::wstring &path)
{
    m_file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return fail(text(Text::ArchiveCannotReadOwn));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size))
        return fail(text(Text::ArchiveCannotReadOwn));
    m_size = static_cast<uint64_t>(size.QuadPart);
    if (!readImageLayout())
        return false;

    CentralDirectory directory;
    const auto read = [this](uint64_t offset, void *dest, size_t count) { return readAt(offset, dest, count); };
    switch (readCentralDirectory(read, m_dataEnd, &directory)) {
    case DirectoryError::None: break;
    case DirectoryError::NoEndRecord:
    case DirectoryError::CannotRead: return fail(text(Text::ArchiveNoArchive));
    case DirectoryError::NotOnThisDisk: return fail(text(Text::ArchiveNoDirectory));
    case DirectoryError::DamagedEntry: return fail(text(Text::ArchiveBrokenEntry));
    }
    m_entries.reserve(directory.entries.size());
    for (const DirectoryEntry &d : directory.entries)
        m_entries.emplace_back(d);
    return true;
}
