// The base of the wizard's pages: the caption, the moves' checks and the
// settings a page has none of by default.

#include "WizardPage.h"

#include "Dialogs.h"
#include "PageWidgets.h"
#include "TLanguage.h"
#include "TextRoomLabel.h"
#include "WizardState.h"

#include <QVBoxLayout>

// The context is held by reference, so the form's context must outlive every page.
WizardPage::WizardPage(const char *name, const char *captionKey, WizardContext &context)
    : m_context(context), m_captionKey(captionKey), m_layout(PageWidgets::pageLayout(this))
{
    setObjectName(QLatin1String(name));
}

// By default showPage stays as the frame proposed, so the move goes ahead.
void WizardPage::checkNext(int &)
{
}

void WizardPage::checkBack(int &)
{
}

void WizardPage::readSettings(const PageSettings &)
{
}

void WizardPage::writeSettings(PageSettings &) const
{
}

QString WizardPage::languageMessage(const char *key) const
{
    return m_context.lg.ReadMessage(QLatin1String(key));
}

// The room is read from the label, which asks its own header text; text only names the field in
// the message.
bool WizardPage::fitsHeader(const TextRoomLabel *room, const QString &text, QWidget *field)
{
    const int left = room->bytesLeft();
    if (left >= 0)
        return true;
    constexpr int kNamed = 40; // enough to recognise the text
    // A 50-character text is named by its first 40 characters plus an ellipsis; a room of -7
    // reports 7 bytes too many.
    const QString named = text.size() > kNamed ? text.left(kNamed) + QChar(0x2026) : text;
    m_context.dialogs.error(window(), languageMessage("Msg_TextTooLong").arg(named, QString::number(-left)));
    field->setFocus();
    return false;
}

QString WizardPage::openFileWith(const QString &filter, const QString &startFile)
{
    // Recorded before the dialog opens, so it holds even when the user cancels.
    m_context.state.LastOpenFilter = filter;
    return m_context.dialogs.openFile(window(), filter, startFile);
}
