#pragma once
// Page paExeZip: an executable of ours turned back into its archive.

#include "WizardPage.h"

class PathLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PaExeZip : public WizardPage {
    Q_OBJECT

public:
    explicit PaExeZip(WizardContext &context);

    // Next goes to the archive page, with the archive just made back, if any.
    void checkNext(int &showPage) override;
    void checkBack(int &showPage) override;
    // The executable to turn back, as if typed.
    void setExecutable(const QString &path);
    // The user asked for the executable to go to the Trash once its
    // archive is written; it is kept otherwise.
    bool trashesExecutable() const;
    void readSettings(const PageSettings &settings) override;
    void writeSettings(PageSettings &settings) const override;

signals:
    // An archive chosen here: the archive page takes it; shown says the
    // archive page is to be shown at once.
    void archiveChosen(const QString &archive, bool shown);
    // The convert button: the executable is in SourceFile.
    void conversionWanted();

private:
    void BtnBrowseExeClick();
    void EdExeZipFnChange();
    void BtnExeZipClick();

    QLabel *LbExeZipTop, *LbExeZip1, *LbExeZip2;
    QLineEdit *EdExeZipFn;
    PathLabel *LbFileExe;
    QPushButton *BtnBrowseExe, *BtnExeZip;
    QCheckBox *CbExeZipTrash;
};
