/*
 * Draws the wizard's bottom strip and moves a QStackedWidget between its pages. A Back or Next
 * click passes through makeButton's wrapper into step. step proposes the neighbouring page, lets
 * OnPageChanging alter showPage, switches, updates the buttons, then calls the click and
 * page-change callbacks. SetEnableNext and SetEnableHelp only store a wish, which each paint
 * applies through applyPaintState.
 */
#include "TWizardFrame.h"

#include <QPainter>
#include <QPushButton>

namespace {

// The least size of each button; placeButtons widens a button whose caption needs more.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

} // namespace

TWizardFrame::TWizardFrame(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);

    // Creation order is the tab order: Back, Next, end button, Help.
    m_backCaption = QStringLiteral("< &Back");
    m_backBtn = makeButton(QStringLiteral("BackBtn"), m_backCaption, &TWizardFrame::BackBtnClick);
    m_backBtn->setEnabled(false);
    m_nextCaption = QStringLiteral("&Next >");
    m_nextBtn = makeButton(QStringLiteral("NextBtn"), m_nextCaption, &TWizardFrame::NextBtnClick);
    m_abortCaption = QStringLiteral("&Cancel");
    m_abortBtn = makeButton(QStringLiteral("AbortBtn"), m_abortCaption, &TWizardFrame::AbortBtnClick);
    // The ready caption goes on no button yet; UpdateButtons puts it on the end button on the last
    // page.
    m_readyCaption = QStringLiteral("&Finish");
    m_helpCaption = QStringLiteral("&Help");
    m_helpBtn = makeButton(QStringLiteral("HelpBtn"), m_helpCaption, &TWizardFrame::HelpBtnClick);
    placeButtons();
}

QPushButton *TWizardFrame::makeButton(const QString &name, const QString &caption, void (TWizardFrame::*click)())
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->resize(kButtonWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, [this, click] {
        // Qt cannot unwind an exception through its event loop; the owner
        // decides how to show it.
        try {
            (this->*click)();
        } catch (...) {
            if (OnHandlerError)
                OnHandlerError(this, std::current_exception());
            else
                qWarning("TWizardFrame: a page-change handler failed; the move was abandoned");
        }
    });
    return button;
}

void TWizardFrame::SetEnableHelp(bool enable)
{
    m_enableHelp = enable;
    // update only schedules a paint; applyPaintState applies the flag then.
    update();
}

void TWizardFrame::SetEnableNext(bool enable)
{
    m_enableNext = enable;
    update();
}

void TWizardFrame::SetNoteBook(QStackedWidget *noteBook)
{
    m_noteBook = noteBook;
    if (noteBook) {
        noteBook->setCurrentIndex(0);
        m_backBtn->setEnabled(false);
        // Fewer than two pages leave nowhere to go.
        m_nextBtn->setEnabled(noteBook->count() > 1);
        m_abortBtn->setEnabled(true);
    }
    update();
}

void TWizardFrame::SetBackCaption(const QString &caption)
{
    m_backCaption = caption;
    m_backBtn->setText(caption);
    placeButtons();
    update();
}

void TWizardFrame::SetNextCaption(const QString &caption)
{
    m_nextCaption = caption;
    m_nextBtn->setText(caption);
    placeButtons();
    update();
}

void TWizardFrame::SetAbortCaption(const QString &caption)
{
    m_abortCaption = caption;
    m_abortBtn->setText(caption);
    placeButtons();
    update();
}

// Stored only: the end button shows it at the next UpdateButtons on the last page, or at a paint
// with no notebook.
void TWizardFrame::SetReadyCaption(const QString &caption)
{
    m_readyCaption = caption;
}

void TWizardFrame::SetHelpCaption(const QString &caption)
{
    m_helpCaption = caption;
    m_helpBtn->setText(caption);
    placeButtons();
    update();
}

void TWizardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int right = width() - 9;
    painter.setPen(palette().color(QPalette::Dark));
    // A dark line over a light one, 43 and 42 pixels above the bottom and 9 pixels in from each
    // side, draws an etched groove.
    painter.drawLine(9, height() - 43, right, height() - 43);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(9, height() - 42, right, height() - 42);
    applyPaintState();
}

void TWizardFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

// Fixed distances from the right and bottom edges; Back and Next touch. A
// caption longer than the button widens it to the left, so that no
// language's text is cut.
void TWizardFrame::placeButtons()
{
    // Buttons 23 pixels high with their tops 31 pixels above the bottom leave 8 pixels below them.
    const int top = height() - 31;
    int right = width() - 8;
    const auto place = [&right, top](QPushButton *button, int gapAfter) {
        // Ampersands do not show, so "&Next >" is measured as "Next >". A text 70 pixels wide
        // makes an 84-pixel button; one of 50 keeps 75.
        const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
        const int wide = qMax(kButtonWidth, text + 14);
        button->setGeometry(right - wide, top, wide, kButtonHeight);
        right -= wide + gapAfter;
    };
    // Placed right to left. With 75-pixel buttons in a 447-pixel frame, Cancel spans 364–439, Next
    // 279–354, Back 204–279 and Help 120–195.
    place(m_abortBtn, 10);
    place(m_nextBtn, 0);
    place(m_backBtn, 9);
    place(m_helpBtn, 0);
}

// Every paint re-asserts EnableHelp and EnableNext, so a Next disabled by a
// move comes back at the next repaint, but for the last page, where Next
// leads nowhere. Only real changes are made, since a change schedules
// another paint.
void TWizardFrame::applyPaintState()
{
    if (m_helpBtn->isVisibleTo(this) != m_enableHelp)
        m_helpBtn->setVisible(m_enableHelp);
    // Next is never enabled on the last page, whatever SetEnableNext asked.
    bool nextEnabled = m_enableNext && !m_isLastPage;
    // Without a notebook there is nothing to move: Back and Next are off, and the end button reads
    // the ready caption.
    if (!m_noteBook) {
        if (m_backBtn->isEnabled())
            m_backBtn->setEnabled(false);
        nextEnabled = false;
        if (m_abortBtn->text() != m_readyCaption) {
            m_abortBtn->setText(m_readyCaption);
            placeButtons();
        }
    }
    if (m_nextBtn->isEnabled() != nextEnabled)
        m_nextBtn->setEnabled(nextEnabled);
}

void TWizardFrame::BackBtnClick()
{
    step(wdBack);
}

void TWizardFrame::NextBtnClick()
{
    step(wdNext);
}

void TWizardFrame::step(TWizDirection direction)
{
    if (QStackedWidget *noteBook = m_noteBook) {
        const int current = noteBook->currentIndex();
        // The proposed page is clamped, so Back on page 0 proposes 0 and Next on the last of 9
        // pages proposes 8.
        int showPage = direction == wdBack ? qMax(current - 1, 0) : qMin(current + 1, noteBook->count() - 1);
        if (OnPageChanging)
            OnPageChanging(direction, showPage);
        // The handler may have destroyed the notebook.
        if (m_noteBook) {
            // A showPage out of range or equal to the current page leaves the page as it is, but
            // the buttons are still updated.
            if (showPage >= 0 && showPage < m_noteBook->count() && showPage != m_noteBook->currentIndex())
                m_noteBook->setCurrentIndex(showPage);
            UpdateButtons();
        }
    }
    // The click and page-change callbacks run even when the page did not change or no notebook is
    // set.
    const TNotifyEvent &clicked = direction == wdBack ? OnBackClick : OnNextClick;
    if (clicked)
        clicked(this);
    if (OnPageChange)
        OnPageChange(this);
}

void TWizardFrame::UpdateButtons()
{
    const int index = m_noteBook->currentIndex();
    const int count = m_noteBook->count();
    m_backBtn->setEnabled(index > 0);
    if (m_enableNext)
        m_nextBtn->setEnabled(index < count - 1);
    // With 9 pages, index 8 is the last. The caption swap can change the end button's width, hence
    // the re-placing.
    m_isLastPage = index + 1 == count;
    m_abortBtn->setText(m_isLastPage ? m_readyCaption : m_abortCaption);
    placeButtons();
}

void TWizardFrame::AbortBtnClick()
{
    if (OnEndClick)
        OnEndClick(this);
}

void TWizardFrame::HelpBtnClick()
{
    if (OnHelpClick)
        OnHelpClick(this);
}
