// The rules of the wizard's folder boxes.

#include "FolderBoxFilter.h"

#include "AutoCompleteComboBox.h"
#include "ComboHistory.h"
#include "Dialogs.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

FolderBoxFilter::FolderBoxFilter(AutoCompleteComboBox *box) : QObject(box), m_box(box)
{
    box->lineEdit()->installEventFilter(this);
}

bool FolderBoxFilter::accepts(QChar c)
{
    static const QString allowed = QStringLiteral(" !#$&*-.:@\\_~/");
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || allowed.contains(c);
}

void FolderBoxFilter::browse(AutoCompleteComboBox *box, Dialogs &dialogs, QString &browsedFolder)
{
    browsedFolder = dialogs.folder(box->window(), browsedFolder.isEmpty() ? box->currentText() : browsedFolder);
    if (QFileInfo(browsedFolder).isDir()) {
        box->setEditText(browsedFolder);
        AddComboHistory(box);
    }
}

bool FolderBoxFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            AddComboHistory(m_box);
            return true;
        }
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && !accepts(typed.at(0)))
            return true; // not a character a folder name may hold here
    }
    return QObject::eventFilter(watched, event);
}
