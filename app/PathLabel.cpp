// A path label: the path elided in its middle, or the placeholder.

#include "PathLabel.h"

#include <QResizeEvent>

PathLabel::PathLabel(QWidget *parent) : QLabel(parent)
{
    // An ignored horizontal policy lets layouts shrink the label below its text's width; the
    // eliding then fits the text to the room.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathLabel::setFileName(const QString &path)
{
    m_fileName = path;
    setToolTip(path);
    showElided();
}

void PathLabel::setPlaceholder(const QString &text)
{
    m_placeholder = text;
    showElided();
}

QSize PathLabel::minimumSizeHint() const
{
    return QSize(40, QLabel::minimumSizeHint().height());
}

void PathLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The room changed, so the text is elided again.
    showElided();
}

void PathLabel::showElided()
{
    const QString &shown = m_fileName.isEmpty() ? m_placeholder : m_fileName;
    // Never elided to less than 40 pixels, the width minimumSizeHint asks for.
    setText(fontMetrics().elidedText(shown, Qt::ElideMiddle, qMax(width(), 40)));
}
