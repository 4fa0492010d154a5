#pragma once
// The rules of a folder box (an editable combo box holding a folder):
// Return keeps the text in the box's history, a character no folder name
// may hold here is dropped, and the browse button beside it fills it.

#include <QObject>

class AutoCompleteComboBox;
class Dialogs;

class FolderBoxFilter : public QObject {
    Q_OBJECT

public:
    // Watches the box's text field; owned by the box.
    explicit FolderBoxFilter(AutoCompleteComboBox *box);

    // Whether a folder box accepts a typed character.
    static bool accepts(QChar c);
    // The folder dialog of the browse button beside box, opened on the
    // folder last browsed (by either box) or else on the box's own; a
    // folder chosen goes into the box and its history.
    static void browse(AutoCompleteComboBox *box, Dialogs &dialogs, QString &browsedFolder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AutoCompleteComboBox *m_box;
};
