#pragma once
// The engine's host for the main form: every message and question goes to
// the dialogs' host, and the bytes of a long copy also to a listener, so
// the last page can show them whatever host answers the questions.

#include "ArchiverHost.h"

#include <functional>

class CopyProgressHost final : public ArchiverHost {
public:
    explicit CopyProgressHost(ArchiverHost &inner) : m_inner(inner) {}

    void showMessage(const QString &text) override { m_inner.showMessage(text); }
    bool askForDisk(const QString &text, bool stopIcon) override { return m_inner.askForDisk(text, stopIcon); }
    std::optional<QString> askPassword(const QString &caption, const QString &prompt) override
    {
        return m_inner.askPassword(caption, prompt);
    }
    void setBusy(bool busy) override { m_inner.setBusy(busy); }
    void processEvents() override { m_inner.processEvents(); }
    void copyProgress(qint64 done, qint64 total) override;

    std::function<void(qint64 done, qint64 total)> onCopyProgress;

private:
    ArchiverHost &m_inner;
};
