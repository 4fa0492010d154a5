#pragma once
// Page paExe: how the executable extracts: the folder it proposes and its
// switches.

#include "WizardPage.h"

class AutoCompleteComboBox;
class TextRoomLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

class PaExe : public WizardPage {
    Q_OBJECT

public:
    explicit PaExe(WizardContext &context);

    void checkNext(int &showPage) override;
    void readSettings(const PageSettings &settings) override;
    void writeSettings(PageSettings &settings) const override;
    // The folder box's history, after the settings are read.
    void loadHistory();

    // What the executable gets from this page.
    // The box "always extract every file": checked, the user has no choice
    // of files.
    bool alwaysExtractAll() const;
    bool autoRun() const;
    bool successMessage() const;
    bool forceOverwrite() const;
    // Existing files are kept, without asking (the opposite of forcing).
    bool keepExisting() const;
    // The folder proposed: "><" for the temporary folder, whose name the
    // box shows in the current language.
    QString extractionFolder() const;
    // The common Windows places the "..." button offers, for an executable
    // of that name: the temporary folder first.
    QStringList places(const QString &exeName) const;

private:
    // Opens the list of places below the "..." button.
    void Bttn3dBrowseDefExtractClick();
    // The temporary folder heads the box's list, in the current language.
    void showTemporaryItem();

    QLabel *LbExeTop, *LbExe1, *LbExe2, *LbExe3;
    AutoCompleteComboBox *ComboDefDirExtr;
    QPushButton *Bttn3dBrowseDefExtract;
    QMenu *MnuPlaces;
    TextRoomLabel *LbExtrRoom;
    QCheckBox *CBForceOverWrite, *CBNeverOverWrite, *CbSuccesMsg, *CbAutoRun, *CbAskFiles;
};
