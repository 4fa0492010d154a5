#pragma once
// What the contents page needs from the window it is shown in: its
// questions, two switches of the window's menu and settings, and where a
// picked name goes.

#include <QString>

class ContentsPageHost {
public:
    virtual ~ContentsPageHost() = default;

    virtual void error(const QString &text) = 0;
    // Yes or No; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    virtual void information(const QString &text) = 0;
    // An open dialog with the filter of the window's last one; empty when
    // cancelled.
    virtual QString openFileWithLastFilter() = 0;
    // Whether added files keep their folder names.
    virtual bool addsFolderNames() const = 0;
    virtual int compressionLevel() const = 0;
    // A name picked as the command run after extraction.
    virtual void commandPicked(const QString &name) = 0;
};
