// The form's engine host: the dialogs' host, with the copy progress heard.

#include "CopyProgressHost.h"

void CopyProgressHost::copyProgress(qint64 done, qint64 total)
{
    m_inner.copyProgress(done, total);
    if (onCopyProgress)
        onCopyProgress(done, total);
}
