#pragma once
// The typing rules of a folder box (an editable combo box holding a
// folder): Return keeps the text in the box's history, and a character no
// folder name may hold here is dropped.

#include <QObject>

class AutoCompleteComboBox;

class FolderBoxFilter : public QObject {
    Q_OBJECT

public:
    // Watches the box's text field; owned by the box.
    explicit FolderBoxFilter(AutoCompleteComboBox *box);

    // Whether a folder box accepts a typed character.
    static bool accepts(QChar c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AutoCompleteComboBox *m_box;
};
