// A progress dialog following the engine's library operations.

#include "LibraryProgress.h"

#include "ZipArchiver.h"

#include <algorithm>

LibraryProgress::LibraryProgress(QWidget *parent, TZipArchiver &za, bool cancellable) : m_za(za), m_dialog(parent)
{
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setRange(0, 0);
    if (!cancellable)
        m_dialog.setCancelButton(nullptr);
    QObject::connect(&m_dialog, &QProgressDialog::canceled, [this, &za] {
        za.CancelRequested = true;
        m_cancelled = true;
    });
    za.OnProgress = [this](TZipArchiver *, ProgressType type, const QString &name, int64_t size) {
        if (type == ptTotalSize) {
            m_total = size;
            m_done = 0;
            m_dialog.setRange(0, 1000);
        } else if (type == ptNewFile) {
            m_dialog.setLabelText(name);
        } else if (type == ptUpdate && m_total > 0) {
            m_done += size;
            m_dialog.setValue(static_cast<int>(std::min<int64_t>(1000, m_done * 1000 / m_total)));
        }
    };
}

LibraryProgress::~LibraryProgress()
{
    m_za.OnProgress = nullptr;
    m_dialog.reset();
}
