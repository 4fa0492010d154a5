// Page paView: the archive's entries in a sortable grid, as a viewer that
// adds and deletes, or as a picker for the command run after extraction.

#include "PaView.h"

#include "ContentsListing.h"
#include "ContentsModel.h"
#include "ContentsPageHost.h"
#include "FonctionsUtiles.h"
#include "LibraryProgress.h"
#include "PageWidgets.h"
#include "TLanguage.h"
#include "ZipArchiver.h"
#include "ZipDirEntry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace PageWidgets;

// The picker panel starts hidden, and the listing callbacks are set before any archive is opened
// here.
PaView::PaView(TZipArchiver &za, TLanguage &lg, ContentsPageHost &host) : m_za(za), m_lg(lg), m_host(host)
{
    setObjectName(QStringLiteral("paView"));
    QVBoxLayout *layout = pageLayout(this);
    PanelRunFile = named(new QWidget(this), "PnlRunFile");
    auto *runFile = new QVBoxLayout(PanelRunFile);
    runFile->setContentsMargins(0, 0, 0, 0);
    runFile->addWidget(LbView1 = textLabel(PanelRunFile, "LbView1"));
    LbView1->setStyleSheet(QStringLiteral("color: navy;"));
    runFile->addWidget(LbSelectedFn = textLabel(PanelRunFile, "LbSelectedFn"));
    QFont bold = LbSelectedFn->font();
    bold.setBold(true);
    LbSelectedFn->setFont(bold);
    layout->addWidget(PanelRunFile);
    StringGrid1 = named(new QTableView(this), "StringGrid1");
    GridModel = new ContentsModel(this);
    StringGrid1->setModel(GridModel);
    // Whole rows are selected, so selectedRows gives one index per row.
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->horizontalHeader()->setSectionsClickable(true);
    StringGrid1->horizontalHeader()->setSortIndicatorShown(true);
    StringGrid1->verticalHeader()->hide();
    // Rows one font height plus 4 pixels tall keep long listings compact.
    StringGrid1->verticalHeader()->setDefaultSectionSize(StringGrid1->fontMetrics().height() + 4);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(StringGrid1, 1);
    PanelAddDel = named(new QWidget(this), "PnAddOrDel");
    auto *addDel = new QHBoxLayout(PanelAddDel);
    addDel->setContentsMargins(0, 0, 0, 0);
    Btn3dADD = button(PanelAddDel, "Btn3dADD", QStringLiteral("+"));
    Btn3dDEL = button(PanelAddDel, "Btn3dDEL", QStringLiteral("-"));
    for (QPushButton *b : {Btn3dADD, Btn3dDEL})
        b->setFixedSize(26, 26);
    addDel->addWidget(Btn3dADD);
    addDel->addWidget(Lb3dAdd = textLabel(PanelAddDel, "Lb3dAdd"), 1);
    addDel->addWidget(Btn3dDEL);
    addDel->addWidget(Lb3dDel = textLabel(PanelAddDel, "Lb3dDel"), 1);
    for (QLabel *l : {Lb3dAdd, Lb3dDel})
        l->setCursor(Qt::PointingHandCursor);
    layout->addWidget(PanelAddDel);
    // The page starts as a viewer; showAsPicker swaps the two panels.
    PanelRunFile->hide();

    connect(Btn3dADD, &QPushButton::clicked, this, &PaView::AddClick);
    connect(Btn3dDEL, &QPushButton::clicked, this, &PaView::Delete);
    connect(StringGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &PaView::StringGrid1ClickSort);
    connect(StringGrid1, &QTableView::doubleClicked, this, &PaView::StringGrid1DblClick);
    // eventFilter turns a release on either label into the matching button's action.
    for (QLabel *label : {Lb3dAdd, Lb3dDel})
        label->installEventFilter(this);
    collectListings();
}

void PaView::collectListings()
{
    // The grid's names are collected as the engine lists, whoever asked it
    // to (this page, an add, a conversion): the engine itself need not hold
    // the entries, which for 100,000 of them is most of the memory and time
    // of opening the archive. Those it must look at again it reads again.
    m_za.setKeepEntries(false);
    // The engine numbers names from 1, so the first name starts a fresh listing and a relisting
    // never appends to the last one.
    m_za.setOnNewName([this](TZipArchiver *za, int seqNo, const ZipDirEntry &entry) {
        if (seqNo == 1) {
            m_listing = std::make_shared<ContentsListing>();
            // Space is reserved from the central directory's size in bytes (archive end minus its
            // offset), clamped at 0 when the offset lies past the end.
            m_listing->reserveFor(static_cast<uint64_t>(std::max<int64_t>(0, za->ArchiveEnd() - za->CentralDirOffset())));
        }
        m_listing->add(entry);
    });
    // Done once the engine says so; currentListing judges whether it is
    // whole.
    m_za.setOnDirUpdate([this](TZipArchiver *) { m_listed = std::move(m_listing); });
}

QString PaView::languageMessage(const char *key) const
{
    return m_lg.ReadMessage(QLatin1String(key));
}

bool PaView::eventFilter(QObject *watched, QEvent *event)
{
    // The labels beside the buttons act as the buttons.
    if (event->type() == QEvent::MouseButtonRelease && (watched == Lb3dAdd || watched == Lb3dDel)) {
        // Returning true keeps the release from going further.
        watched == Lb3dAdd ? AddClick() : Delete();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PaView::showAsViewer(const QString &archive)
{
    // The archive is opened first, so the grid shows its entries before the add and delete
    // commands appear.
    UpdateGrid(archive);
    PanelAddDel->show();
    PanelRunFile->hide();
}

void PaView::showAsPicker()
{
    PanelAddDel->hide();
    PanelRunFile->show();
}

void PaView::UpdateGrid(const QString &archive)
{
    // A path that is no regular file gives the engine no name: the grid is empty, but the heading
    // still names the file.
    m_za.setZipFileName(QFileInfo(archive).isFile() ? archive : QString());
    m_heading = languageMessage("Cap_Cell0") + QFileInfo(archive).fileName();
    // A new archive is shown in ascending order; later refills keep the order.
    GridModel->sort(0, Qt::AscendingOrder);
    StringGrid1->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // No selection is kept: the old one belonged to another archive, so the cursor goes to row 0.
    fillKeepingSelection(false);
}

QStringList PaView::selectedNames() const
{
    // In the order shown; the status row is never an entry.
    QList<int> rows;
    // selectedRows follows the order of selection; sorting gives top to bottom.
    for (const QModelIndex &index : StringGrid1->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList names;
    for (int row : rows)
        if (!GridModel->isStatusRow(row))
            names << GridModel->nameAt(row);
    return names;
}

void PaView::selectNames(const QStringList &names)
{
    // Contiguous rows are one range: a selection of 100,000 rows stays fast.
    QItemSelection selection;
    // first..last is the current run of consecutive rows; -1 means no run yet.
    int first = -1, last = -1;
    const auto close = [&] {
        if (first >= 0)
            selection.select(GridModel->index(first, 0), GridModel->index(last, 0));
    };
    // A row that does not follow the last closes the run and starts another; e.g. rows 3, 4, 5, 9
    // give the ranges 3–5 and 9–9.
    for (int row : GridModel->rowsNamed(QSet<QString>(names.begin(), names.end()))) {
        if (row != last + 1) {
            close();
            first = row;
        }
        last = row;
    }
    // The last run is closed after the loop.
    close();
    QItemSelectionModel *model = StringGrid1->selectionModel();
    // ClearAndSelect drops the old selection; Rows widens each range over every column.
    model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The cursor goes to the top of the first range, or to row 0 when no name was found.
    const QModelIndex current = selection.isEmpty() ? GridModel->index(0, 0) : QModelIndex(selection.first().topLeft());
    // NoUpdate moves the cursor without touching the selection just made.
    model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void PaView::FillContentsGrid()
{
    fillKeepingSelection(true);
}

void PaView::fillKeepingSelection(bool keep)
{
    // After an add or a delete the entries the user chose stay chosen
    // (those still there); a new archive starts on its first row.
    const QStringList chosen = keep ? selectedNames() : QStringList();
    const std::shared_ptr<const ContentsListing> listing = currentListing();
    // The status row appears only when there are entries; its text takes the listing, four
    // translated captions and the archive's size on disk.
    StatusText = listing->count() > 0
        ? StatusRowText(*listing,
                        {languageMessage("Cap_StatusExploFiles"), languageMessage("Cap_StatusCompression"),
                         languageMessage("Cap_StatusArchiveSize"), languageMessage("Cap_SizeUnits")},
                        FileSizeOf(m_za.ZipFileName()))
        : QString();
    // The model takes a shared listing, so the page and the grid hold the same one.
    GridModel->reset(listing, m_heading, StatusText);
    if (keep)
        selectNames(chosen);
    else
        StringGrid1->setCurrentIndex(GridModel->index(0, 0));
}

std::shared_ptr<const ContentsListing> PaView::currentListing()
{
    const auto count = static_cast<size_t>(m_za.Count());
    // An empty engine gets a new empty listing, and m_listed is left alone.
    if (count == 0)
        return std::make_shared<const ContentsListing>();
    // The collected listing is used only when its size matches the engine's count; e.g. a listing
    // of 100 held after 3 entries were deleted gives 97 ≠ 100, and the entries are read again.
    if (!m_listed || m_listed->count() != count) {
        auto listing = std::make_shared<ContentsListing>();
        // A failed read gives an empty listing, not a partial one.
        if (!m_za.ForEachEntry([&listing](const ZipDirEntry &e) { listing->add(e); }))
            listing = std::make_shared<ContentsListing>();
        m_listed = std::move(listing);
    }
    return m_listed;
}

void PaView::StringGrid1ClickSort(int column)
{
    // Each heading click reverses the order; the status row stays last.
    const Qt::SortOrder order =
        GridModel->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    GridModel->sort(column, order);
    StringGrid1->horizontalHeader()->setSortIndicator(column, order);
}

void PaView::StringGrid1DblClick(const QModelIndex &index)
{
    // A double-click off any row falls back to the current row; the name is upper-cased before it
    // is shown and handed to the host.
    const QString picked = GridModel->nameAt(index.isValid() ? index.row() : StringGrid1->currentIndex().row()).toUpper();
    // An empty name picks nothing.
    if (picked.isEmpty())
        return;
    LbSelectedFn->setText(picked);
    m_host.commandPicked(picked);
}

void PaView::AddClick()
{
    const QString chosen = m_host.openFileWithLastFilter();
    // An empty choice adds nothing.
    if (!chosen.isEmpty())
        ZipAdd(chosen);
}

void PaView::ZipAdd(const QString &fileSpec)
{
    // Adding needs an archive name; the file itself may not exist yet.
    if (m_za.ZipFileName().isEmpty()) {
        m_host.error(languageMessage("Msg_OpenZipFirst"));
        return;
    }
    if (!m_host.confirm(languageMessage("Msg_AddThisFile") + QStringLiteral("[ ") + fileSpec + QStringLiteral(" ]")))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_za.setAddCompLevel(m_host.compressionLevel());
    // The options start again from AddHiddenFiles, so no flag of an earlier add carries over.
    m_za.setAddOptions(AddOpts{AddHiddenFiles});
    if (m_host.addsFolderNames())
        m_za.setAddOptions(m_za.AddOptions().with(AddDirNames));
    // Update only when the archive is on disk; e.g. the first add to a new archive goes without
    // it.
    if (QFileInfo::exists(m_za.ZipFileName()))
        m_za.setAddOptions(m_za.AddOptions().with(AddUpdate));
    m_za.setFSpecArgs({fileSpec});
    {
        // The progress box lives only for the add; at the end of the block its destructor removes
        // the callback before the cursor is restored and the grid refilled.
        LibraryProgress progress(window(), m_za, true);
        m_za.AddFiles();
    }
    QApplication::restoreOverrideCursor();
    // The entries the user chose stay chosen after the add.
    FillContentsGrid();
}

void PaView::Delete()
{
    // An empty archive gets its own message before the selection is checked.
    if (m_za.Count() == 0) {
        m_host.error(languageMessage("Msg_NoFilesToDelete"));
        return;
    }
    const QStringList names = selectedNames();
    if (names.isEmpty()) {
        m_host.error(languageMessage("Msg_NoFilesSelected"));
        return;
    }
    // Asked only once there is something to delete, naming what (the first
    // few; the box must fit the screen) and how many.
    constexpr qsizetype kNamed = 10;
    QString named;
    // At most kNamed names are listed; e.g. 13 selected show 10 names, then "… (+3)".
    for (qsizetype i = 0; i < names.size() && i < kNamed; ++i)
        named += QLatin1Char('\n') + names[i];
    if (names.size() > kNamed)
        named += QStringLiteral("\n\u2026 (+%1)").arg(names.size() - kNamed);
    if (!m_host.confirm(languageMessage("Msg_AskDelFiles") + named + QLatin1Char('\n')
                        + languageMessage("Msg_AskDelCount") + QString::number(names.size())))
        return;
    // The selected names become the engine's file specs for the delete.
    m_za.setFSpecArgs(names);
    QElapsedTimer clock;
    // The timing covers the whole delete, progress box included.
    clock.start();
    {
        // Not cancellable: a delete runs to its end.
        LibraryProgress progress(window(), m_za, false);
        m_za.DeleteEntries();
    }
    const auto elapsed = static_cast<uint32_t>(clock.elapsed());
    // ProcessedCount gives the engine's own count, which may differ from the number of names asked
    // for.
    m_host.information(QString::number(m_za.ProcessedCount()) + languageMessage("Msg_FilesDeletedAndTIme")
                       + ElapsedText(0, elapsed));
    // Deleted names no longer match any row, so only the survivors stay selected.
    FillContentsGrid();
}
