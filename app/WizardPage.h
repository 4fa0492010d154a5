#pragma once
// One page of the wizard: its widgets and handlers live in the class of the
// page; the form shows it in the notebook, sets the window's caption from
// it, asks it whether Next and Back may go where the frame proposes, and has
// it read and write its settings.

#include "WizardContext.h"

#include <QWidget>

class PageSettings;
class QVBoxLayout;
class TextRoomLabel;

class WizardPage : public QWidget {
    Q_OBJECT

public:
    // The pages in the notebook's order.
    enum Page { paStart, paZip, paName, paExe, paMsg, paRunFile, paView, paExeZip, paEnd };

    // The page's object name (the language files know its widgets under
    // it) and the language key of the window caption it shows; nullptr:
    // the caption of the page before it stays.
    WizardPage(const char *name, const char *captionKey, WizardContext &context);

    const char *captionKey() const { return m_captionKey; }
    // Next or Back pressed on this page: showPage holds the page the frame
    // proposes and may be set to another (this page's own index keeps it).
    virtual void checkNext(int &showPage);
    virtual void checkBack(int &showPage);
    // The page's keys of the settings file, read at start-up and written at
    // close.
    virtual void readSettings(const PageSettings &settings);
    virtual void writeSettings(PageSettings &settings) const;

protected:
    QVBoxLayout *layout() const { return m_layout; }
    WizardState &state() const { return m_context.state; }
    const ProgramFolder &paths() const { return m_context.paths; }
    Dialogs &dialogs() const { return m_context.dialogs; }
    TLanguage &lg() const { return m_context.lg; }
    TZipArchiver &za() const { return m_context.za; }
    const PrivateProfile &ini() const { return m_context.ini; }
    // A message of the current language.
    QString languageMessage(const char *key) const;
    // A text too long for the executable's header is said, naming it, and
    // its field takes the focus; false then.
    bool fitsHeader(const TextRoomLabel *room, const QString &text, QWidget *field);
    // An open dialog whose filter the contents page's add command reuses.
    QString openFileWith(const QString &filter, const QString &startFile);

private:
    WizardContext &m_context;
    const char *m_captionKey;
    QVBoxLayout *m_layout;
};
