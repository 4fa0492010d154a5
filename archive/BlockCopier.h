#pragma once
// Copies the bytes of a file being read into the file being written: in
// the kernel where both are files (no copy through memory, and blocks
// shared where the file system can), else through memory in pieces. After
// every piece the progress is told, and the copy stops when asked to.

#include <QIODevice>

#include <cstdint>
#include <functional>

class BufferedFile;
class QFileDevice;

class BlockCopier {
public:
    // Told after every piece with the bytes copied since start() and the
    // total given there; true stops the copy.
    using AfterPiece = std::function<bool(int64_t done, int64_t total)>;
    explicit BlockCopier(AfterPiece afterPiece);

    // Counts the bytes of a new output from zero, total of them expected
    // (-1: unknown).
    void start(int64_t total);
    // Copies count bytes (-1: to the end of input) at the input's and
    // output's positions. SfxResult Ok, or CopyFailed with the system's
    // reason noted (see SystemError).
    int copy(BufferedFile &input, QIODevice &output, int64_t count);

    // Notes the system's reason for a write to output that failed;
    // SfxResult CopyFailed.
    static int writeFailed(const QIODevice &output);

private:
    // 1 when the kernel cannot copy between these files (the input's
    // position and count then tell what is left), else copy()'s result.
    int copyInKernel(BufferedFile &input, QFileDevice &output, int64_t &count);
    bool told(int64_t copied);

    AfterPiece m_afterPiece;
    int64_t m_done = 0;
    int64_t m_total = -1;
};
