// The rules of the wizard's folder boxes, for folders of this machine and
// for the Windows folder the executable proposes.

#include "FolderBoxFilter.h"

#include "AutoCompleteComboBox.h"
#include "ComboHistory.h"
#include "Dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QChar kWindowsSeparator = QLatin1Char('\\');

} // namespace

FolderBoxFilter::FolderBoxFilter(AutoCompleteComboBox *box, Form form) : QObject(box), m_box(box), m_form(form)
{
    box->lineEdit()->installEventFilter(this);
}

bool FolderBoxFilter::accepts(QChar c, Form form)
{
    if (form == Form::Windows) {
        // Windows refuses these in names; ":" follows a drive letter, "%"
        // marks an environment variable the executable expands.
        static const QString refused = QStringLiteral("<>\"|?*");
        return c.isPrint() && !refused.contains(c);
    }
    static const QString allowed = QStringLiteral(" !#$&*-.:@\\_~/");
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || allowed.contains(c);
}

QString FolderBoxFilter::windowsFolder(const QString &typed)
{
    QString folder = typed.trimmed();
    folder.replace(QLatin1Char('/'), kWindowsSeparator);
    if (!folder.isEmpty() && !folder.endsWith(kWindowsSeparator))
        folder += kWindowsSeparator;
    return folder;
}

void FolderBoxFilter::browse(AutoCompleteComboBox *box, Dialogs &dialogs, QString &browsedFolder)
{
    browsedFolder = dialogs.folder(box->window(), browsedFolder.isEmpty() ? box->currentText() : browsedFolder);
    if (QFileInfo(browsedFolder).isDir()) {
        box->setEditText(browsedFolder);
        AddComboHistory(box);
    }
}

void FolderBoxFilter::keepInHistory()
{
    if (m_form == Form::Local) {
        AddComboHistory(m_box);
        return;
    }
    if (m_box->findText(m_box->currentText(), Qt::MatchExactly) >= 0)
        return;
    m_box->setEditText(windowsFolder(m_box->currentText()));
    AddComboHistory(m_box, kWindowsSeparator);
}

bool FolderBoxFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keepInHistory();
            return true;
        }
        const QString typed = key->text();
        if (m_form == Form::Windows && typed == QLatin1String("/")) {
            // Typed as the separator it stands for, completion and all.
            QKeyEvent backslash(QEvent::KeyPress, Qt::Key_Backslash, key->modifiers(), QString(kWindowsSeparator));
            QCoreApplication::sendEvent(watched, &backslash);
            return true;
        }
        if (!typed.isEmpty() && typed.at(0).isPrint() && !accepts(typed.at(0), m_form))
            return true; // not a character a folder name may hold here
    }
    return QObject::eventFilter(watched, event);
}
