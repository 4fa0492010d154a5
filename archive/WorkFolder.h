#pragma once
// A folder of ours where a conversion works, made beside its output so that
// the result can take the output's name by a rename. Its name is a working
// name (WorkingName) and it is locked while it lives, so that another run
// never takes it for the leftover of a killed one. It goes, with whatever
// is left in it, when the object does.

#include <QString>

class WorkFolder {
public:
    explicit WorkFolder(const QString &besideFolder);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return m_fd >= 0; }
    QString errorString() const;
    int errorCode() const { return m_errorCode; } // the errno when not valid
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    int m_fd = -1; // holds the folder's lock
    int m_errorCode = 0;
};
