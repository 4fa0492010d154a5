#pragma once
// Progress of a long library operation, with a cancel button when the
// operation may be stopped. Nothing of the archive is lost by a cancel: the
// libraries replace it only when done.

#include <QElapsedTimer>
#include <QProgressDialog>

#include <cstdint>

class TZipArchiver;

class LibraryProgress {
public:
    // Follows za's progress in a dialog over parent while it lives.
    LibraryProgress(QWidget *parent, TZipArchiver &za, bool cancellable);
    ~LibraryProgress();
    // The user pressed Cancel (the operation stopped early on purpose).
    bool cancelled() const { return m_cancelled; }
    LibraryProgress(const LibraryProgress &) = delete;
    LibraryProgress &operator=(const LibraryProgress &) = delete;

private:
    // The box is redrawn, and events are let through, a few times a second:
    // per entry, the box would cost more than the work it follows.
    void refresh();

    TZipArchiver &m_za;
    QProgressDialog m_dialog;
    int64_t m_total = 0;
    int64_t m_done = 0;
    QString m_name;            // the entry at work
    QElapsedTimer m_sinceRefresh;
    bool m_cancelled = false;
};
