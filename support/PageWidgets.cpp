// The factories of the widgets the wizard's pages are drawn with.

#include "PageWidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace PageWidgets {

// Every page label wraps, so long translated texts grow downwards instead of widening the page.
QLabel *textLabel(QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(parent), name);
    label->setWordWrap(true);
    return label;
}

QLabel *titleLabel(QWidget *parent, const char *name)
{
    // Scales the inherited point size, so a 10-point font becomes 12.5 points.
    auto *label = textLabel(parent, name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    return label;
}

QCheckBox *checkBox(QWidget *parent, const char *name)
{
    return named(new QCheckBox(parent), name);
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(false);
    return b;
}

QPushButton *browseButton(QWidget *parent, const char *name)
{
    QPushButton *b = button(parent, name, QStringLiteral("..."));
    // The width is the advance of the three dots plus 24 pixels, so the button stays narrow beside
    // its field.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    return b;
}

// The layout has no parent; the caller adds it to a page. Only the widget at zero-based position
// stretchAt gets stretch factor 1, so an index outside the list, such as -1, leaves all at their
// natural width.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, int stretchAt)
{
    auto *layout = new QHBoxLayout;
    int i = 0;
    for (QWidget *w : widgets)
        layout->addWidget(w, i++ == stretchAt ? 1 : 0);
    return layout;
}

QVBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    return layout;
}

} // namespace PageWidgets
