#pragma once
// The rules of a folder box (an editable combo box holding a folder):
// Return keeps the text in the box's history, a character no folder name
// may hold there is dropped, and the browse button beside it fills it.
// A box may hold a folder of this machine or one of the Windows machine
// that runs the executable, which keeps Windows' form: "\" between names,
// never "/".

#include <QObject>

class AutoCompleteComboBox;
class Dialogs;

class FolderBoxFilter : public QObject {
    Q_OBJECT

public:
    enum class Form { Local, Windows };

    // Watches the box's text field; owned by the box.
    explicit FolderBoxFilter(AutoCompleteComboBox *box, Form form = Form::Local);

    // Whether a folder box of that form accepts a typed character.
    static bool accepts(QChar c, Form form = Form::Local);
    // A Windows folder as typed, in Windows' form: every "/" turned into
    // "\" and a "\" at the end.
    static QString windowsFolder(const QString &typed);
    // The folder dialog of the browse button beside a local box, opened on
    // the folder last browsed (by either box) or else on the box's own; a
    // folder chosen goes into the box and its history.
    static void browse(AutoCompleteComboBox *box, Dialogs &dialogs, QString &browsedFolder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Return: the text joins the history; in a Windows box an entry of the
    // list (the temporary folder's) stays as it is.
    void keepInHistory();

    AutoCompleteComboBox *m_box;
    Form m_form;
};
