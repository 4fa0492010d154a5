#pragma once
// Page paName: the executable's name, with its date prefix, and the folder
// it is written to; or the executable made in place of the archive.

#include "WizardPage.h"

class AutoCompleteComboBox;
class PathLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PaName : public WizardPage {
    Q_OBJECT

public:
    explicit PaName(WizardContext &context);

    void checkNext(int &showPage) override;
    void readSettings(const PageSettings &settings) override;
    void writeSettings(PageSettings &settings) const override;
    // The file managers' copy of the naming choices, written after the
    // settings file. Throws RegistryWriteError.
    void writeRegistry() const;
    // The folder box's history, after the settings are read.
    void loadHistory();

    // The archive chosen on paZip: the executable takes its name.
    void setArchive(const QString &archive);
    // The date order changed in the context menu.
    void dateOrderChanged();
    // Whether the archive is kept and a copy converted.
    bool keepsArchive() const;

    // The derived names: the executable, the work copy, the source.
    void UpdateTop();
    void CbKeepZipClick();
    void CBDatePrefixClick();

public:
    // "The archive a.zip will be replaced by a.exe ...": the pattern's %1
    // and %2 filled from the run's files.
    static QString archiveReplacedText(const QString &pattern, const WizardState &state);

private:
    // Why the executable's name or folder cannot be used, in the user's
    // language; empty when they can.
    QString nameProblem() const;
    QString folderProblem() const;
    void BrowPathClick();
    void Bttn3DDelComboPathClick();

    QString m_archive; // as typed on paZip
    // The user typed, picked or browsed a folder in the box this time.
    bool m_folderChosen = false;
    QLabel *LbTopName, *LbName1, *LbName2, *LbName3, *LbDateZip, *LbZipExt, *LbReplacesArchive;
    QLineEdit *EdEXEFn;
    PathLabel *LbFileDest;
    QCheckBox *CbKeepZip, *CBDatePrefix;
    AutoCompleteComboBox *ComboPath;
    QPushButton *BrowPath, *Bttn3DDelComboPath;
};
