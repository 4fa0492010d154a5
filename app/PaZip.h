#pragma once
// Page paZip: the archive to convert, its contents shown or tested.

#include "WizardPage.h"

class PathLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PaZip : public WizardPage {
    Q_OBJECT

public:
    explicit PaZip(WizardContext &context);

    void checkNext(int &showPage) override;
    // The archive, as if typed.
    void setArchive(const QString &path);

    void EdZipFnChange();
    void BtnViewClick();

signals:
    // The archive's name changed.
    void archiveChanged(const QString &archive);
    // The browse button chose an executable: paExeZip takes it.
    void executableChosen(const QString &executable);
    // The view button, with the wizard's own viewer: the contents page.
    void viewerWanted(const QString &archive);

private:
    void BttnBrowseClick();
    void BtnTestClick();
    // Tests every entry of the engine's archive and says how it went.
    void Test();

    QLabel *LbZipTop, *LbZip2, *LbZip3;
    QLineEdit *EdZipFn;
    PathLabel *LbZipFN;
    QPushButton *BttnBrowse, *BtnView, *BtnTest;
    QCheckBox *CbWzdViewer;
};
