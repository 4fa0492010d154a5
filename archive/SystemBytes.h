#pragma once
// The system's bytes (file names, command-line arguments, the environment,
// a password file) as text and back without loss. Qt decodes them as UTF-8
// and turns whatever is not UTF-8 into U+FFFD, so that a Latin-1 file name
// or password no longer leads back to its bytes. Here each such byte is
// kept as one of the lone surrogates U+DC80 to U+DCFF, which no valid text
// holds, and becomes its byte again on the way back; valid UTF-8 reads as
// Qt reads it.

#include <QByteArray>
#include <QString>

namespace SystemBytes {

QString toText(const QByteArray &bytes);
QByteArray toBytes(const QString &text);

} // namespace SystemBytes
