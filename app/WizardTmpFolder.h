#pragma once
// This wizard's own folder inside the working folder tmp/, for its working
// copies: made at start-up, locked (an flock on the file ".lock" inside)
// while the wizard lives, and removed with whatever is in it when the
// object goes. A wizard that was killed leaves its folder unlocked, so the
// next wizard to start removes it, together with the loose files older
// versions left directly in tmp/; a folder whose lock is held belongs to a
// wizard still running and stays.

#include <QString>
#include <QTemporaryDir>

#include <memory>

class WizardTmpFolder {
public:
    explicit WizardTmpFolder(const QString &tmpRoot);
    ~WizardTmpFolder();
    WizardTmpFolder(const WizardTmpFolder &) = delete;
    WizardTmpFolder &operator=(const WizardTmpFolder &) = delete;

    bool isValid() const { return m_lockFd >= 0; }
    // The folder, ending in "/".
    QString path() const;

    // Removes what wizards that are gone left in tmpRoot; returns how many
    // entries went.
    static int removeAbandoned(const QString &tmpRoot);
    static constexpr const char *kLockName = ".lock";
    // A folder without its lock file is taken for a wizard's that is being
    // made only this long.
    static constexpr int kUnlockedGraceSeconds = 60;

private:
    bool claim();

    QString m_root;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_lockFd = -1;
};
