#pragma once
// A command's arguments, read one way for every command: options that take
// a value (the next argument, whatever it looks like), flags, and the
// plain arguments in order. An unknown "--" option or an option without
// its value is an error; a repeated option keeps its last value.

#include <QHash>
#include <QStringList>

class CommandArguments {
public:
    CommandArguments(const QStringList &args, const QStringList &withValue, const QStringList &flags);

    // Why the arguments cannot be used, or empty.
    const QString &error() const { return m_error; }
    const QStringList &plain() const { return m_plain; }
    bool has(const QString &option) const { return m_values.contains(option); }
    // The option's value; a null string when it was not given.
    QString value(const QString &option) const { return m_values.value(option); }

    // The one plain argument of a command that takes a single file: an
    // error names what is missing or too much.
    QString file() const { return m_plain.value(0); }
    CommandArguments &expectingOneFile();

private:
    QStringList m_plain;
    QString m_error;
    QHash<QString, QString> m_values;
};
