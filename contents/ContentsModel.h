#pragma once
// The rows of the contents grid: one per entry of the archive, in the order
// of the last sort, then the status row, drawn in red, which never takes
// part in a sort. With no entries there is one empty row and no status.
// The model shares a listing (ContentsListing) that nothing changes once
// made, so that the engine may list again while the grid still shows the
// last listing.

#include "ContentsListing.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

struct ZipDirEntry;

class ContentsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ContentsModel(QObject *parent = nullptr);

    // Shows the entries' names under the heading, with the status text in
    // the last row, sorted as last asked.
    void reset(std::shared_ptr<const ContentsListing> listing, const QString &heading, const QString &statusText);
    void reset(const std::vector<ZipDirEntry> *entries, const QString &heading, const QString &statusText);
    void setHeading(const QString &heading);
    // Whether a row is the status row (or the empty row of an empty list).
    bool isStatusRow(int row) const;
    // The entry's name shown on a row; empty for the status row.
    QString nameAt(int row) const;
    // The rows, in order, whose entries bear one of the names.
    QList<int> rowsNamed(const QSet<QString> &names) const;
    Qt::SortOrder sortOrder() const { return m_order; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts the entries' rows by name, letter case ignored; a selection
    // follows its entries.
    void sort(int column, Qt::SortOrder order) override;

private:
    void sortRows();

    std::shared_ptr<const ContentsListing> m_listing;
    std::vector<int> m_rows; // entry index of each row
    QString m_heading;
    QString m_status;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

// The words of the status row, from the language shown.
struct StatusRowWords {
    QString files;       // after the count, with its blanks: " files"
    QString compression; // before the ratio: "Compression: "
    QString archiveSize; // before the size: "Archive size: "
    QString sizeUnits;   // as SizeText takes them: "B KB MB GB"
};

// "N files / Compression: R% / Archive size: S": the count, the ratio of
// the compressed to the uncompressed sizes (64-bit sums) and the archive's
// size, as the status row shows them.
QString StatusRowText(const std::vector<ZipDirEntry> &entries, const StatusRowWords &words, int64_t archiveSize);
QString StatusRowText(const ContentsListing &listing, const StatusRowWords &words, int64_t archiveSize);
