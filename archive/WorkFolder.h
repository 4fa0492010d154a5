#pragma once
// A folder of ours where a conversion works, made beside its output so that
// the result can take the output's name by a rename. Its name starts with
// PendingFile's prefix and this process's id, and it is locked while it
// lives, so that another run never takes it for the leftover of a killed
// one (see PendingFile::isStaleTemporary). It goes, with whatever is left in
// it, when the object does.

#include <QString>
#include <QTemporaryDir>

class WorkFolder {
public:
    explicit WorkFolder(const QString &besideFolder);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    int errorCode() const { return m_errorCode; } // the errno when not valid
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
    int m_errorCode = 0;
};
