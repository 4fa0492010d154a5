#pragma once
// The wizard's section of MANTOLE.INI as the pages see it. Reads go to the
// file at once; writes are gathered and written in one pass, in the order
// the keys have always had in a new file, whichever page gave them first.

#include <QList>
#include <QString>

#include <utility>

class PrivateProfile;

class PageSettings {
public:
    explicit PageSettings(const PrivateProfile &ini) : m_ini(ini) {}

    QString text(const char *key, const QString &defaultValue = QString()) const;
    bool flag(const char *key, bool defaultValue) const;
    int number(const char *key, int defaultValue) const;

    void setText(const char *key, const QString &value);
    void setFlag(const char *key, bool on);
    void setNumber(const char *key, int value);
    // Writes the values set: the known keys in their order, others after
    // them as they came. Throws ProfileWriteError.
    void write() const;

private:
    const PrivateProfile &m_ini;
    QList<std::pair<QString, QString>> m_values;
};
