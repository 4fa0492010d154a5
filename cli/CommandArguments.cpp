/*
 * Splits a command line into options with values, flags and plain arguments in one pass, stopping
 * at the first error. expectingOneFile then checks that exactly one plain argument remains.
 */
#include "CommandArguments.h"

CommandArguments::CommandArguments(const QStringList &args, const QStringList &withValue, const QStringList &flags)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (withValue.contains(a)) {
            if (i + 1 >= args.size()) {
                m_error = a + QStringLiteral(" needs a value");
                return;
            }
            // The next argument is taken even if it starts with "--".
            m_values.insert(a, args[++i]);
        } else if (flags.contains(a)) {
            m_values.insert(a, QString());
        } else if (a.startsWith(QLatin1String("--"))) {
            m_error = QStringLiteral("unexpected argument ") + a;
            return;
        } else {
            m_plain << a;
        }
    }
}

// An earlier error is kept. With "a b", the error names "b".
CommandArguments &CommandArguments::expectingOneFile()
{
    if (!m_error.isEmpty())
        return *this;
    if (m_plain.isEmpty())
        m_error = QStringLiteral("no file given");
    else if (m_plain.size() > 1)
        m_error = QStringLiteral("unexpected argument ") + m_plain.at(1);
    return *this;
}
