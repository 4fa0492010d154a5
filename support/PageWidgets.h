#pragma once
// The widgets the wizard's pages are drawn with: every one carries the
// object name the language files and the tests know it by.

#include <QString>

#include <initializer_list>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace PageWidgets {

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A label whose text wraps.
QLabel *textLabel(QWidget *parent, const char *name);
// A page's heading: bold and a quarter larger.
QLabel *titleLabel(QWidget *parent, const char *name);
QCheckBox *checkBox(QWidget *parent, const char *name);
// A button that never takes Return for itself.
QPushButton *button(QWidget *parent, const char *name, const QString &text = QString());
// A "..." button beside a field.
QPushButton *browseButton(QWidget *parent, const char *name);
// The widgets side by side; the one at stretchAt takes the spare width.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets, int stretchAt = 0);
// A page's column, with the margins all pages share.
QVBoxLayout *pageLayout(QWidget *page);

} // namespace PageWidgets
