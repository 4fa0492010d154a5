#pragma once
// A code-signing certificate issued by a root of its own, made by openssl
// for the signing tests: the PKCS #12 file holds the key and the signer's
// certificate with the root's, as a bought one holds its chain, under a
// password kept in a file. The signer's common name is kSigner, the root's
// kRoot.

#include <QString>

class TestCertificate {
public:
    static constexpr const char *kSigner = "Mantole Test Signer";
    static constexpr const char *kRoot = "Mantole Test Root";

    // Whether osslsigncode and openssl, which make and check signatures,
    // are installed.
    static bool toolsInstalled();

    // Made in folder, which must exist; isValid() says whether openssl
    // could.
    explicit TestCertificate(const QString &folder);
    bool isValid() const { return m_valid; }

    QString root;              // the root's certificate, PEM
    QString pkcs12;
    QString passwordFile;      // "two words" and a line feed
    QString wrongPasswordFile; // another password

    // osslsigncode's verdict on a signed executable, trusting the root
    // alone: empty when the signature verifies, else the tool's words.
    QString verify(const QString &executable) const;

private:
    bool m_valid = false;
};
