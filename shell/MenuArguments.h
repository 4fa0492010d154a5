#pragma once
// The files a file manager's menu entry passes: paths, or file:// URIs
// where the entry asks for URIs (Nemo's, whose command line carries a
// percent-encoded URI safely whatever the file's name holds).

#include <QStringList>

class MenuArguments {
public:
    // Each file:// URI as its local path; anything else as it is.
    static QStringList localFiles(const QStringList &arguments);
};
