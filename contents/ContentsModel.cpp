/*
 * Backs the contents grid with a shared ContentsListing that is never changed, plus a vector
 * mapping each displayed row to an entry index; the row after the last entry is the status row.
 * reset swaps in a listing, rebuilds the mapping and sorts it in the last order. sort re-sorts the
 * rows and moves persistent indexes so that selections follow their entries. Sorting compares the
 * listing's case-folded byte keys, and StatusRowText turns a listing's size sums into the red
 * status line.
 */
#include "ContentsModel.h"

#include "FonctionsUtiles.h"
#include "ZipDirEntry.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cmath>

ContentsModel::ContentsModel(QObject *parent)
    : QAbstractTableModel(parent), m_listing(std::make_shared<const ContentsListing>())
{
}

void ContentsModel::reset(std::shared_ptr<const ContentsListing> listing, const QString &heading,
                          const QString &statusText)
{
    beginResetModel();
    m_heading = heading;
    m_status = statusText;
    // A null listing becomes an empty one, so m_listing is never null and later calls need no
    // check.
    m_listing = listing ? std::move(listing) : std::make_shared<const ContentsListing>();
    m_rows.resize(m_listing->count());
    // Rows start in entry order, and then sortRows applies the order last chosen.
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = static_cast<int>(i);
    sortRows();
    endResetModel();
}

void ContentsModel::reset(const std::vector<ZipDirEntry> *entries, const QString &heading, const QString &statusText)
{
    auto listing = std::make_shared<ContentsListing>();
    if (entries)
        for (const ZipDirEntry &e : *entries)
            listing->add(e);
    reset(std::move(listing), heading, statusText);
}

void ContentsModel::setHeading(const QString &heading)
{
    m_heading = heading;
    // Only the heading changes, so the rows are not reset.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

bool ContentsModel::isStatusRow(int row) const
{
    // Any row at or past the entry count is the status row. With no entries, row 0 is the status
    // row, and it shows no text.
    return row >= static_cast<int>(m_rows.size());
}

QString ContentsModel::nameAt(int row) const
{
    if (row < 0 || isStatusRow(row))
        return QString();
    return m_listing->nameAt(static_cast<size_t>(m_rows[static_cast<size_t>(row)]));
}

int ContentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size()) + 1;
}

int ContentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ContentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const bool status = isStatusRow(index.row());
    if (role == Qt::DisplayRole)
        return status ? (m_rows.empty() ? QString() : m_status) : nameAt(index.row());
    if (role == Qt::ForegroundRole && status)
        return QBrush(QColor(255, 0, 0));
    return QVariant();
}

QVariant ContentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_heading;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ContentsModel::sort(int column, Qt::SortOrder order)
{
    if (column != 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The views keep their selection and current row as persistent
    // indexes: each follows its entry to the entry's new row, so that what
    // the user chose is what is acted on after the sort.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entryOf;
    entryOf.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex &index : before)
        entryOf.push_back(index.isValid() && !isStatusRow(index.row()) ? m_rows[static_cast<size_t>(index.row())] : -1);
    m_order = order;
    sortRows();
    // This is the inverse of m_rows: for rows [2, 0, 1], entry 2 is on row 0, entry 0 on row 1 and
    // entry 1 on row 2.
    std::vector<int> rowOfEntry(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row)
        rowOfEntry[static_cast<size_t>(m_rows[row])] = static_cast<int>(row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int entry = entryOf[static_cast<size_t>(i)];
        after << (entry < 0 ? before[i] : index(rowOfEntry[static_cast<size_t>(entry)], before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QList<int> ContentsModel::rowsNamed(const QSet<QString> &names) const
{
    QList<int> rows;
    if (names.isEmpty())
        return rows;
    // A linear scan that builds each row's QString, so names are compared exactly, letter case
    // included.
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (names.contains(nameAt(static_cast<int>(row))))
            rows << static_cast<int>(row);
    return rows;
}

void ContentsModel::sortRows()
{
    // Byte order of the keys: the order of QString's UTF-16 units.
    const bool ascending = m_order == Qt::AscendingOrder;
    const ContentsListing &listing = *m_listing;
    const auto key = [&listing](int entry) { return listing.keyAt(static_cast<size_t>(entry)); };
    // The sort is stable, so entries with equal keys keep their previous relative order in either
    // direction. Descending order swaps the operands rather than reversing the result.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&key, ascending](int a, int b) {
        return ascending ? key(a) < key(b) : key(b) < key(a);
    });
}

QString StatusRowText(const std::vector<ZipDirEntry> &entries, const StatusRowWords &words, int64_t archiveSize)
{
    // A temporary listing is built only to reuse the listing overload's count and sums.
    ContentsListing listing;
    for (const ZipDirEntry &e : entries)
        listing.add(e);
    return StatusRowText(listing, words, archiveSize);
}

QString StatusRowText(const ContentsListing &listing, const StatusRowWords &words, int64_t archiveSize)
{
    const uint64_t compressed = listing.compressedSize();
    const uint64_t uncompressed = listing.uncompressedSize();
    long ratio = 0;
    // Both sums must be nonzero. For example, 25 compressed of 100 uncompressed gives lrint(75.0)
    // = 75, and a compressed sum larger than the uncompressed one gives a negative ratio.
    if (compressed != 0 && uncompressed != 0)
        ratio = std::lrint((1.0 - static_cast<double>(compressed) / static_cast<double>(uncompressed)) * 100.0);
    return QString::number(listing.count()) + words.files + QStringLiteral(" / ") + words.compression
        + QString::number(ratio) + QStringLiteral("% / ") + words.archiveSize + SizeText(archiveSize, words.sizeUnits);
}
