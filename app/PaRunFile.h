#pragma once
// Page paRunFile: the command the executable runs after extracting.

#include "WizardPage.h"

class TextRoomLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PaRunFile : public WizardPage {
    Q_OBJECT

public:
    explicit PaRunFile(WizardContext &context);

    void checkNext(int &showPage) override;
    void readSettings(const PageSettings &settings) override;
    void writeSettings(PageSettings &settings) const override;
    // Whether a command is run after extracting.
    bool runsFile() const;
    // A name picked in the contents page becomes the command.
    void setCommand(const QString &command);
    void CbRunAFileClick();
    void BrowseRunFileClick();

signals:
    // The browse button: the contents page as a picker of the command.
    void pickerWanted();

private:
    void EDCmdLnChange();

    QLabel *LbRunTop, *LbRun1, *LbRun2, *LbRun3, *LbRun4, *LbRun5, *LbRun6, *LbRun7;
    QCheckBox *CbRunAFile;
    QLineEdit *EDCmdLn;
    QPushButton *BrowseRunFile;
    TextRoomLabel *LbCmdRoom;
};
