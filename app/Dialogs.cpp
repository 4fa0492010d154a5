/*
 * Shows the form's questions with Qt's standard message, file, folder and colour boxes, and hands
 * files, folders and links to the desktop through QDesktopServices and D-Bus. Each method returns
 * the answer of its single dialog or call. The exceptions are archiverHost, which builds a
 * WidgetHost on the first request and returns that same host afterwards, and qtFilter, which
 * converts a pipe-separated filter into Qt's form for openFile.
 */
#include "Dialogs.h"

#include "TDlg2Btn.h"
#include "WidgetHost.h"

#include <QColorDialog>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

Dialogs::Dialogs() = default;
Dialogs::~Dialogs() = default;

ArchiverHost *Dialogs::archiverHost(QWidget *owner)
{
    // Only the first caller's owner is used; later owners are ignored. The host lives as long as
    // this object.
    if (!m_host)
        m_host = std::make_unique<WidgetHost>(owner);
    return m_host.get();
}

void Dialogs::error(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QString(), text);
}

bool Dialogs::errorQuestion(QWidget *parent, const QString &text)
{
    // Any answer other than Yes, closing the box included, gives false.
    return QMessageBox::critical(parent, QString(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool Dialogs::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QString(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void Dialogs::information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QString(), text);
}

void Dialogs::preview(QWidget *parent, const QString &text, bool okCancel)
{
    // The result is discarded; okCancel only chooses which pair of buttons the preview shows.
    QMessageBox::question(parent, QString(), text,
                          okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No);
}

bool Dialogs::twoButtons(QWidget *parent, const QString &title, const QString &question,
                         const QString &firstButton, const QString &secondButton, Icon icon)
{
    // The icon reaches the two-button dialog as one character: "?" for Question, "!" for Warning,
    // and "#" for any other value.
    return AskDlg2Btn(parent, title, question, firstButton, secondButton,
                      icon == Icon::Question ? QStringLiteral("?") : icon == Icon::Warning ? QStringLiteral("!") : QStringLiteral("#"));
}

QString Dialogs::qtFilter(const QString &filter)
{
    // The text alternates description and patterns. A trailing description without patterns is
    // dropped by the i + 1 bound. For "Archives|*.zip|All|*.*" the result is "Archives (*.zip
    // *.ZIP);;All (*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (p == QLatin1String("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << p.toLower();
            // A pattern without letters, such as "*.7", is added only once because its two cases
            // are equal.
            if (p.toUpper() != p.toLower())
                patterns << p.toUpper();
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

QString Dialogs::openFile(QWidget *parent, const QString &filter, const QString &startFile)
{
    return QFileDialog::getOpenFileName(parent, QString(), startFile, qtFilter(filter));
}

QString Dialogs::folder(QWidget *parent, const QString &startFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, QString(), startFolder);
    // A cancelled dialog returns an empty string. Replacing it with the start folder means a
    // cancel looks the same as choosing the start folder.
    return chosen.isEmpty() ? startFolder : chosen;
}

bool Dialogs::startFile(const QString &path)
{
    // Because && short-circuits, openUrl is never asked to open a missing file.
    return QFileInfo::exists(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Dialogs::showInFileManager(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // The file managers' common interface selects the file; a desktop
    // without it still opens the folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, which is passed empty.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The call blocks for at most 5000 ms. An error reply, a timeout or a missing session bus all
    // fall through to opening the file's folder.
    if (bus.isConnected() && bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool Dialogs::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QColor Dialogs::colour(QWidget *parent, const QColor &initial)
{
    return QColorDialog::getColor(initial, parent);
}

void Dialogs::run(QDialog &dialog)
{
    // The dialog's result is not returned.
    dialog.exec();
}
