/*
 * Builds a throwaway code-signing chain with the openssl command-line tool and checks signed
 * executables with osslsigncode, both run as child processes through the local run helper. The
 * constructor first writes the two password files and an extension file. It then makes a
 * self-signed root, a signer request, the signer certificate issued by that root, and last the
 * PKCS #12 bundle. Each step needs the files of the one before, and the first failure ends the
 * chain with isValid() false. verify() checks against the root file the constructor wrote.
 */
#include "TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The tool's exit code (-1 when it did not end normally) and its words.
int run(const QString &program, const QStringList &args, QByteArray *said = nullptr)
{
    QProcess process;
    // Merged channels put the tool's errors and its normal output into one stream, so one
    // readAll() gets all of it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // After 60 seconds without an exit the helper returns -1 and leaves said untouched.
    if (!process.waitForFinished(60000))
        return -1;
    if (said)
        *said = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as failure, so a half-written password or extension file never reaches
    // openssl.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool TestCertificate::toolsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("osslsigncode")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

TestCertificate::TestCertificate(const QString &folder)
{
    const QDir dir(folder);
    root = dir.filePath(QStringLiteral("root.pem"));
    pkcs12 = dir.filePath(QStringLiteral("signer.pfx"));
    passwordFile = dir.filePath(QStringLiteral("password.txt"));
    wrongPasswordFile = dir.filePath(QStringLiteral("wrong-password.txt"));
    const QString rootKey = dir.filePath(QStringLiteral("root.key"));
    const QString key = dir.filePath(QStringLiteral("signer.key"));
    const QString request = dir.filePath(QStringLiteral("signer.csr"));
    const QString certificate = dir.filePath(QStringLiteral("signer.pem"));
    const QString extensions = dir.filePath(QStringLiteral("extensions.cnf"));
    const QString openssl = QStringLiteral("openssl");
    const QStringList newKey{"-newkey", "rsa:2048", "-nodes", "-days", "2"};
    // The && chain stops at the first false or nonzero exit code, leaving m_valid false. -nodes
    // leaves both private keys unencrypted, and -CAcreateserial also writes a serial file into
    // folder.
    m_valid = writeText(passwordFile, "two words\n") && writeText(wrongPasswordFile, "two words too\n")
        && writeText(extensions, "extendedKeyUsage=codeSigning\n")
        && run(openssl, QStringList{"req", "-x509"} + newKey
                            + QStringList{"-subj", QStringLiteral("/CN=") + kRoot, "-keyout", rootKey, "-out", root}) == 0
        && run(openssl, QStringList{"req"} + newKey
                            + QStringList{"-subj", QStringLiteral("/O=Mantole/CN=") + kSigner, "-keyout", key, "-out", request}) == 0
        && run(openssl, {"x509", "-req", "-in", request, "-CA", root, "-CAkey", rootKey, "-CAcreateserial", "-days", "2",
                         "-extfile", extensions, "-out", certificate}) == 0
        && run(openssl, {"pkcs12", "-export", "-inkey", key, "-in", certificate, "-certfile", root, "-passout",
                         "file:" + passwordFile, "-out", pkcs12}) == 0;
}

QString TestCertificate::verify(const QString &executable) const
{
    QByteArray said;
    const int code = run(QStringLiteral("osslsigncode"), {"verify", "-CAfile", root, "-in", executable}, &said);
    // An empty string means the signature verified against the root alone; otherwise the tool's
    // merged output and its exit code are returned together.
    return code == 0 ? QString() : QString::fromLocal8Bit(said) + QStringLiteral("(exit code %1)").arg(code);
}
