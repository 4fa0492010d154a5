/*
 * Test helpers: locating and reading fixture archives, reading and writing files, little-endian
 * field access, and building broken or oversized ZIP archives by patching header fields at fixed
 * offsets. withZip64Field and writeBigArchive lay out entries by hand; pendingOutputSize and
 * sha256 inspect what a process under test writes.
 */
#include "Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Fixtures {

QString path(const QString &name)
{
    return QStringLiteral(MANTOLE_FIXTURE_DIR "/") + name;
}

QByteArray read(const QString &name)
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing: run the tests through ctest", qPrintable(name));
    return file.readAll();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void putU16(QByteArray &bytes, qsizetype at, quint16 value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void putU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

quint32 getU32(const QByteArray &bytes, qsizetype at)
{
    quint32 v = 0;
    // Bytes at+3 down to at are shifted in, so 50 4B 05 06 reads as 0x06054B50.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

QString shellBytes(const QByteArray &bytes)
{
    QString octal;
    for (const char c : bytes)
        octal += QStringLiteral("\\%1").arg(static_cast<unsigned char>(c), 3, 8, QChar('0'));
    return QStringLiteral("\"$(printf '%1')\"").arg(octal);
}

QByteArray withZip64Field(QByteArray zip, const QByteArray &values)
{
    // From the last end record, offset 16 holds the central directory's start; in its entry 20/24
    // are the sizes, 28/30 the name and extra lengths, 46 the fixed part.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const qsizetype central = getU32(zip, end + 16);
    const quint16 nameLength = getU32(zip, central + 28) & 0xFFFF;
    const quint16 extraLength = getU32(zip, central + 30) & 0xFFFF;
    QByteArray block(4, '\0');
    putU16(block, 0, 0x0001);
    putU16(block, 2, static_cast<quint16>(values.size()));
    block += values;
    putU32(zip, central + 20, 0xFFFFFFFF);
    putU32(zip, central + 24, 0xFFFFFFFF);
    putU16(zip, central + 30, static_cast<quint16>(extraLength + block.size()));
    // The field goes right after the name; the directory's start stays, but the end record has
    // moved by the block's length, hence end + block.size() + 12 for the directory size.
    zip.insert(central + 46 + nameLength, block);
    putU32(zip, end + block.size() + 12, getU32(zip, end + block.size() + 12) + static_cast<quint32>(block.size()));
    return zip;
}

bool writeBigArchive(const QString &path, const QByteArray &prefix, qint64 entrySize)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray name("big.bin");
    // Sizes go into 32-bit fields, so entrySize must stay under 4 GiB.
    const auto size = static_cast<quint32>(entrySize);
    QByteArray local(30, '\0');
    putU32(local, 0, 0x04034b50);
    putU16(local, 4, 10);
    putU32(local, 10, 0x5A210000); // 2025-01-01
    putU32(local, 18, size);
    putU32(local, 22, size);
    putU16(local, 26, static_cast<quint16>(name.size()));
    const qint64 localAt = prefix.size();
    f.write(prefix + local + name);
    const qint64 directoryAt = f.pos() + entrySize;
    // Resizing leaves the entry data unwritten, and the seek places the central directory after
    // it.
    if (!f.resize(directoryAt) || !f.seek(directoryAt))
        return false;
    QByteArray central(46, '\0');
    putU32(central, 0, 0x02014b50);
    putU16(central, 4, 20);
    putU16(central, 6, 10);
    putU32(central, 12, 0x5A210000);
    putU32(central, 20, size);
    putU32(central, 24, size);
    putU16(central, 28, static_cast<quint16>(name.size()));
    // The local header offset counts the prefix, so offsets are from the file's start.
    putU32(central, 42, static_cast<quint32>(localAt));
    QByteArray end(22, '\0');
    putU32(end, 0, 0x06054b50);
    putU16(end, 8, 1);
    putU16(end, 10, 1);
    putU32(end, 12, static_cast<quint32>(central.size() + name.size()));
    putU32(end, 16, static_cast<quint32>(directoryAt));
    return f.write(central + name + end) == central.size() + name.size() + end.size();
}

QStringList everything(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

qint64 pendingOutputSize(qint64 pid)
{
    qint64 largest = -1;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = fd.symLinkTarget();
        const QString name = QFileInfo(target).fileName();
        // A work file: its path holds /.mantole- and it is deleted or unnamed, or its own name
        // starts with .mantole-; the size is taken through the descriptor entry, which still
        // reaches a nameless file.
        if (target.contains(QLatin1String("/.mantole-"))
            && (target.endsWith(QLatin1String(" (deleted)")) || name.startsWith(QLatin1String(".mantole-"))))
            largest = std::max(largest, QFileInfo(fd.filePath()).size());
    }
    return largest;
}

QByteArray sha256(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
}

} // namespace Fixtures
