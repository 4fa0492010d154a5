#include "MenuArguments.h"

#include <QUrl>

QStringList MenuArguments::localFiles(const QStringList &arguments)
{
    QStringList files;
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        // Strict parsing: an invalid or non-local URI stays exactly as given.
        files << (argument.startsWith(QLatin1String("file://")) && url.isValid() && url.isLocalFile() ? url.toLocalFile()
                                                                                                    : argument);
    }
    return files;
}
