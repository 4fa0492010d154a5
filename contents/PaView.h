#pragma once
// Page paView: the archive's entries in a sortable grid, as a viewer that
// adds and deletes, or as a picker of the command run after extraction.

#include <QStringList>
#include <QWidget>

#include <memory>

class ContentsListing;

class ContentsModel;
class ContentsPageHost;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class TLanguage;
class TZipArchiver;

class PaView : public QWidget {
    Q_OBJECT

public:
    PaView(TZipArchiver &za, TLanguage &lg, ContentsPageHost &host);

    // The page as the viewer of archive, with its add and delete commands.
    void showAsViewer(const QString &archive);
    // The page as the picker of the command run after extraction.
    void showAsPicker();
    // Opens archive (none when it is not a file) and shows its entries.
    void UpdateGrid(const QString &archive);
    // Shows the engine's entries as they are now.
    void FillContentsGrid();
    void StringGrid1ClickSort(int column);
    // Adds the files fileSpec names, after asking.
    void ZipAdd(const QString &fileSpec);

    QTableView *StringGrid1;
    ContentsModel *GridModel;
    QString StatusText; // the grid's last row
    QWidget *PanelAddDel, *PanelRunFile;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void collectListings();
    // The engine's entries as they are now: the last listing collected, or
    // one read again when the engine listed before this page collected.
    std::shared_ptr<const ContentsListing> currentListing();
    void StringGrid1DblClick(const QModelIndex &index);
    void AddClick();
    void Delete();
    QString languageMessage(const char *key) const;
    // The names of the entries selected, in the order shown.
    QStringList selectedNames() const;
    // Selects the rows of the entries so named (none: nothing selected).
    void selectNames(const QStringList &names);
    // Fills the grid from the engine; keep: the entries selected stay so.
    void fillKeepingSelection(bool keep);

    TZipArchiver &m_za;
    TLanguage &m_lg;
    ContentsPageHost &m_host;
    QString m_heading; // of the grid
    std::shared_ptr<ContentsListing> m_listing;      // being collected as the engine lists
    std::shared_ptr<const ContentsListing> m_listed; // the last whole listing
    QLabel *LbView1, *LbSelectedFn, *Lb3dAdd, *Lb3dDel;
    QPushButton *Btn3dADD, *Btn3dDEL;
};
