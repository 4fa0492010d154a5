#pragma once
// Signs a Windows executable with Authenticode through osslsigncode (Debian
// package osslsigncode), run as a separate program. The certificate's
// password is read by the tool from a file: it never appears on a command
// line, where every user of the machine could read it.

#include <QString>

#include <functional>

class AuthenticodeSigner {
public:
    struct Request {
        QString certificate;   // a PKCS #12 file (.pfx, .p12) holding the key and its certificates
        QString passwordFile;  // its first line is the password; empty: the file has none
        QString timestampUrl;  // an RFC 3161 time-stamping service; empty: no time stamp
        bool requested() const { return !certificate.isEmpty(); }
    };

    struct Result {
        bool signedOk = false;
        QString error; // the tool's own words when it failed, or why it could not run
    };

    // The tool's path, empty when it is not installed.
    static QString toolPath();
    static QString packageName() { return QStringLiteral("osslsigncode"); }

    explicit AuthenticodeSigner(const Request &request) : m_request(request) {}

    // Writes a signed copy of `input` as `output`, which must not exist yet
    // (the tool refuses to replace a file). keepWaiting is asked while the
    // tool runs; false stops it. On a failure no file is left at `output`.
    Result sign(const QString &input, const QString &output, const std::function<bool()> &keepWaiting) const;

private:
    QStringList arguments(const QString &input, const QString &output) const;

    Request m_request;
};
