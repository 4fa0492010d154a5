// A progress dialog following the engine's library operations.

#include "LibraryProgress.h"

#include "ZipArchiver.h"

#include <algorithm>

namespace {

// Minimum gap between two redraws of the box: 50 ms, so at most about twenty a second.
constexpr qint64 kRefreshMs = 50;

} // namespace

LibraryProgress::LibraryProgress(QWidget *parent, TZipArchiver &za, bool cancellable) : m_za(za), m_dialog(parent)
{
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    // The empty range 0..0 shows a busy bar until the engine reports a total size.
    m_dialog.setRange(0, 0);
    if (!cancellable)
        m_dialog.setCancelButton(nullptr);
    // Cancel only raises the engine's flag; the engine stops when it next checks it, and
    // cancelled() then reports true.
    QObject::connect(&m_dialog, &QProgressDialog::canceled, [this, &za] {
        za.setCancelRequested(true);
        m_cancelled = true;
    });
    // ptTotalSize restarts the count on a 0–1000 scale, ptNewFile keeps the entry's name, and
    // ptUpdate adds bytes only once a total is known.
    za.setOnProgress([this](TZipArchiver *, ProgressType type, const QString &name, int64_t size) {
        if (type == ptTotalSize) {
            m_total = size;
            m_done = 0;
            m_dialog.setRange(0, 1000);
            m_dialog.setValue(0);
            m_sinceRefresh.start();
        } else if (type == ptNewFile) {
            m_name = name;
        } else if (type == ptUpdate && m_total > 0) {
            m_done += size;
        }
        // Before the first total the timer is invalid, so every report redraws.
        if (!m_sinceRefresh.isValid() || m_sinceRefresh.hasExpired(kRefreshMs))
            refresh();
    });
}

void LibraryProgress::refresh()
{
    // Restarting here spaces the redraws; e.g. 3 MB done of 12 MB gives 3×1000/12 = 250.
    m_sinceRefresh.start();
    m_dialog.setLabelText(m_name);
    // A modal box lets events through here: its Cancel button answers.
    if (m_total > 0)
        m_dialog.setValue(static_cast<int>(std::min<int64_t>(1000, m_done * 1000 / m_total)));
    else
        m_dialog.setValue(0);
}

LibraryProgress::~LibraryProgress()
{
    // The callback captures this, so it is removed before the object goes.
    m_za.setOnProgress(nullptr);
    m_dialog.reset();
}
