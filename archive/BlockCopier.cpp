#include "BlockCopier.h"

#include "BufferedFile.h"
#include "SfxResult.h"
#include "SystemError.h"

#include <QFileDevice>

#include <cerrno>
#include <vector>

namespace {

constexpr int64_t kCopyPiece = 256 * 1024; // large enough for speed, small enough to keep the UI served
constexpr int64_t kKernelPiece = 16 * 1024 * 1024; // a few ms in the page cache, under 0.1 s on a slow disk

} // namespace

BlockCopier::BlockCopier(AfterPiece afterPiece) : m_afterPiece(std::move(afterPiece)) {}

void BlockCopier::start(int64_t total)
{
    m_done = 0;
    m_total = total;
}

bool BlockCopier::told(int64_t copied)
{
    m_done += copied;
    return m_afterPiece && m_afterPiece(m_done, m_total);
}

int BlockCopier::writeFailed(const QIODevice &output)
{
    // A short write leaves Qt without a reason; the system's is in errno.
    const int error = errno;
    if (output.errorString() == QLatin1String("Unknown error") && error != 0)
        SystemError::noteErrno(error);
    else
        SystemError::note(output.errorString());
    return SfxResult::CopyFailed;
}

int BlockCopier::copy(BufferedFile &input, QIODevice &output, int64_t count)
{
    try {
        if (auto *file = qobject_cast<QFileDevice *>(&output)) {
            const int fast = copyInKernel(input, *file, count);
            if (fast != 1)
                return fast;
        }
        std::vector<char> piece(static_cast<size_t>(kCopyPiece));
        for (;;) {
            const int64_t wanted = count >= 0 && count < kCopyPiece ? count : kCopyPiece;
            const size_t got = input.read(piece.data(), static_cast<size_t>(wanted));
            if (output.write(piece.data(), static_cast<qint64>(got)) != static_cast<qint64>(got))
                return writeFailed(output);
            if (count > 0)
                count -= static_cast<int64_t>(got);
            if (told(static_cast<int64_t>(got)))
                return SfxResult::CopyFailed;
            if (count == 0 || static_cast<int64_t>(got) < wanted)
                return 0;
        }
    } catch (...) {
        return SfxResult::CopyFailed;
    }
}

int BlockCopier::copyInKernel(BufferedFile &input, QFileDevice &output, int64_t &count)
{
    if (output.handle() < 0 || !output.flush())
        return 1;
    for (;;) {
        const int64_t wanted = count >= 0 && count < kKernelPiece ? count : kKernelPiece;
        if (wanted == 0)
            return 0;
        const int64_t copied = input.copyTo(output.handle(), wanted);
        if (copied < 0) {
            const int error = errno;
            if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO) {
                SystemError::noteErrno(error); // the disk's fault, not the copy's way
                return SfxResult::CopyFailed;
            }
            errno = 0; // the memory copy says its own reason
            return 1; // not between these files: copy through memory instead
        }
        if (copied == 0)
            return 0; // end of input
        // Keep the device's idea of its position in step with the kernel's.
        if (copied > 0 && !output.seek(output.pos() + copied))
            return writeFailed(output);
        if (count > 0)
            count -= copied;
        if (told(copied))
            return SfxResult::CopyFailed; // the user stopped it: the caller drops the partial output
        // A short copy is not the end: a filling disk copies what fits,
        // and the next call says why it stops.
    }
}
