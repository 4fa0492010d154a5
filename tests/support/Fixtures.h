#pragma once
// Where the archives made by outside tools for the tests are
// (tests/fixtures/make_fixtures.py, run by CTest before the suites), and
// small helpers to derive broken variants of them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Fixtures {

QString path(const QString &name);
QByteArray read(const QString &name);
// The bytes of any file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes bytes to a file; fails the calling test's QVERIFY when it cannot.
bool write(const QString &path, const QByteArray &bytes);
void putU16(QByteArray &bytes, qsizetype at, quint16 value);
void putU32(QByteArray &bytes, qsizetype at, quint32 value);
quint32 getU32(const QByteArray &bytes, qsizetype at);
// Bytes as one word of a shell command line, given back exactly by printf
// whatever they are (QProcess would re-encode arguments that are no UTF-8).
QString shellBytes(const QByteArray &bytes);
// An archive without a stub whose first entry has its central sizes
// saturated and a Zip64 extra field holding only `values` (a whole one
// holds both sizes, 16 bytes).
QByteArray withZip64Field(QByteArray zip, const QByteArray &values);
// One stored entry of entrySize bytes (under 4 GiB) behind `prefix`, its
// offsets counted from the start of the file (as in an executable we
// write). The data is a hole, quick to make: converting never reads an
// entry's contents.
bool writeBigArchive(const QString &path, const QByteArray &prefix, qint64 entrySize);
// Everything in the folder, hidden names and folders' contents included,
// relative to it and sorted.
QStringList everything(const QString &folder);
// The size of the output process `pid` is writing in a work folder of ours,
// or -1. It is found through the process's open files: the output may have
// no name until it is complete (O_TMPFILE).
qint64 pendingOutputSize(qint64 pid);
// The file's SHA-256; empty when it cannot be read.
QByteArray sha256(const QString &path);

} // namespace Fixtures
