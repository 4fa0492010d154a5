/*
 * Colours a bold label by its state through its style sheet. While it runs, a 300 ms timer flips a
 * flag and swaps navy and grey; settle stops the timer on navy for done or red for failed.
 */
#include "ProgressLabel.h"

namespace {
const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);
const QColor kRed(176, 0, 0);
} // namespace

ProgressLabel::ProgressLabel(QWidget *parent) : QLabel(parent)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    m_blink.setInterval(300);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_firstColour = !m_firstColour;
        showColour(m_firstColour ? kNavy : kGrey);
    });
}

void ProgressLabel::showColour(const QColor &colour)
{
    setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void ProgressLabel::setIdle(const QString &text)
{
    m_state = State::Idle;
    m_blink.stop();
    setText(text);
    // An empty style sheet returns the label to the palette's colours.
    setStyleSheet(QString());
}

void ProgressLabel::setRunning(const QString &text)
{
    m_state = State::Running;
    setText(text);
    m_firstColour = true;
    showColour(kNavy);
    m_blink.start();
}

void ProgressLabel::settle(State state, const QString &text, const QColor &colour)
{
    m_state = state;
    m_blink.stop();
    setText(text);
    showColour(colour);
    // repaint paints at once, so the final colour shows even before control returns to the event
    // loop.
    repaint();
}

void ProgressLabel::setDone(const QString &text)
{
    settle(State::Done, text, kNavy);
}

void ProgressLabel::setFailed(const QString &text)
{
    settle(State::Failed, text, kRed);
}
