// The room left for a text of the executable's options header, counted in
// the header's own encoding.

#include "TextRoomLabel.h"

#include "TLanguage.h"
#include "ZipArchiver.h"

#include <QEvent>

TextRoomLabel::TextRoomLabel(QWidget *parent, const TLanguage &lg, std::function<QString()> headerText)
    : QLabel(parent), m_lg(lg), m_headerText(std::move(headerText))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
}

int TextRoomLabel::bytesLeft(const QString &headerText)
{
    return static_cast<int>(TZipArchiver::SFXTextLimit - TZipArchiver::sfxTextBytes(headerText));
}

int TextRoomLabel::bytesLeft() const
{
    return bytesLeft(m_headerText());
}

void TextRoomLabel::refresh()
{
    const int left = bytesLeft();
    setText(left >= 0 ? m_lg.ReadMessage(QStringLiteral("sBytesLeft")).arg(left)
                      : m_lg.ReadMessage(QStringLiteral("sBytesOver")).arg(-left));
    // Red on the window's own background keeps enough contrast in both
    // light and dark themes.
    setStyleSheet(left >= 0 ? QString() : QStringLiteral("color: #c00000;"));
}

void TextRoomLabel::showEvent(QShowEvent *event)
{
    refresh(); // the language may have changed while hidden
    QLabel::showEvent(event);
}

void TextRoomLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QLabel::changeEvent(event);
}
