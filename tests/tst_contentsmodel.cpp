// The contents grid's rows: entries, the red status row kept last through
// every sort, and the status text's ratio and size.

#include "ContentsModel.h"
#include "ZipDirEntry.h"

#include <QBrush>
#include <QTest>

namespace {

// Builds directory entries that carry only a file name; every other ZipDirEntry field keeps its
// default, which is enough for the name sorting checked here.
std::vector<ZipDirEntry> entries(const QStringList &names)
{
    std::vector<ZipDirEntry> list;
    for (const QString &name : names) {
        ZipDirEntry e;
        e.setFileName(name);
        list.push_back(e);
    }
    return list;
}

// Collects the display text of column 0 for every row, the status row included, so a whole grid
// can be compared in one QCOMPARE.
QStringList shown(const ContentsModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.data(model.index(row, 0), Qt::DisplayRole).toString();
    return rows;
}

} // namespace

class TestContentsModel : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void statusRowStaysLast();
    void statusText_data();
    void statusText();
};

void TestContentsModel::rows_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    // With no entries the model still shows one row, and its text is empty rather than the status
    // text.
    QTest::newRow("none: one empty row") << QStringList{} << QStringList{""};
    QTest::newRow("one") << QStringList{"a.txt"} << QStringList{"a.txt", "status"};
    // Sorting ignores letter case: "A.txt" comes before "b\\x.txt", and the backslash inside a
    // name does not change its place.
    QTest::newRow("three, sorted") << QStringList{"c.txt", "A.txt", "b\\x.txt"}
                                   << QStringList{"A.txt", "b\\x.txt", "c.txt", "status"};
    // Folded as QString folds: "Ä" sorts as "ä", after every ASCII letter.
    QTest::newRow("non-ASCII names") << QStringList{"ä2", "b.txt", "Ä.txt", "a.txt", "Straße", "STRASSE"}
                                     << QStringList{"a.txt", "b.txt", "STRASSE", "Straße", "Ä.txt", "ä2", "status"};
    // By UTF-16 units, as QString sorts: a surrogate pair comes before U+FF21.
    QTest::newRow("past U+FFFF") << QStringList{"\uFF21.txt", "\U0001F600.txt", "z"}
                                 << QStringList{"z", "\U0001F600.txt", "\uFF21.txt", "status"};
}

void TestContentsModel::rows()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    // The list is passed to reset by address; it is declared before the model, so it outlives the
    // model.
    const std::vector<ZipDirEntry> list = entries(names);
    ContentsModel model;
    model.reset(&list, QStringLiteral("Contents of x.zip"), QStringLiteral("status"));
    QCOMPARE(shown(model), expected);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Contents of x.zip"));
    const QModelIndex last = model.index(model.rowCount() - 1, 0);
    // This holds in every data row. For "none", the single empty row is itself the status row, so
    // it also reports no name and is painted red.
    QVERIFY(model.isStatusRow(last.row()));
    QCOMPARE(model.nameAt(last.row()), QString());
    QCOMPARE(model.data(last, Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    // Only with more than one row is row 0 an entry rather than the status row, and entries carry
    // no foreground colour.
    if (model.rowCount() > 1)
        QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
}

void TestContentsModel::statusRowStaysLast()
{
    const std::vector<ZipDirEntry> list = entries({"b", "a", "C"});
    ContentsModel model;
    model.reset(&list, QString(), QStringLiteral("3 files"));
    // Descending order is case-insensitive ("C", "b", "a"), and the status row still stays below
    // the entries.
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(shown(model), (QStringList{"C", "b", "a", "3 files"}));
    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(shown(model), (QStringList{"a", "b", "C", "3 files"}));
    // A refill keeps the last order.
    model.sort(0, Qt::DescendingOrder);
    // After a refill with the same list, the descending order chosen before reset is applied
    // again.
    model.reset(&list, QString(), QStringLiteral("3 files"));
    QCOMPARE(shown(model), (QStringList{"C", "b", "a", "3 files"}));
}

void TestContentsModel::statusText_data()
{
    QTest::addColumn<QList<qint64>>("sizes"); // compressed, uncompressed, …
    QTest::addColumn<qint64>("archiveSize");
    QTest::addColumn<QString>("text");
    // Compressed 1000+3000=4000 and uncompressed 2000+6000=8000 give 50%. An archive size of 1023
    // stays in bytes, while 1024 becomes "1 KB" in the next row.
    QTest::newRow("half") << QList<qint64>{1000, 2000, 3000, 6000} << qint64(1023)
                          << "2 files / Compression: 50% / Archive size: 1023 B";
    // With nothing uncompressed, the test expects 0% rather than a division by zero.
    QTest::newRow("all empty") << QList<qint64>{0, 0} << qint64(1024)
                               << "1 files / Compression: 0% / Archive size: 1 KB";
    // Compressed 150 over uncompressed 100 is expected to read -50%.
    QTest::newRow("grown: negative") << QList<qint64>{150, 100} << qint64(200)
                                     << "1 files / Compression: -50% / Archive size: 200 B";
    // Past 32 bits, where 32-bit sums would wrap.
    QTest::newRow("Zip64 sizes") << QList<qint64>{qint64(3) << 31, qint64(6) << 31, qint64(3) << 31, qint64(6) << 31}
                                 << (qint64(6) << 30) << "2 files / Compression: 50% / Archive size: 6 GB";
}

void TestContentsModel::statusText()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, archiveSize);
    QFETCH(QString, text);
    std::vector<ZipDirEntry> list;
    // Sizes are read in pairs of compressed then uncompressed, so {a, b, c, d} makes two entries;
    // a trailing odd value is ignored.
    for (int i = 0; i + 1 < sizes.size(); i += 2) {
        ZipDirEntry e;
        e.CompressedSize = static_cast<uint64_t>(sizes[i]);
        e.UncompressedSize = static_cast<uint64_t>(sizes[i + 1]);
        list.push_back(e);
    }
    // The words are the files suffix, the compression label, the size label, and the unit names
    // separated by spaces, from smallest to largest.
    const StatusRowWords words{QStringLiteral(" files"), QStringLiteral("Compression: "), QStringLiteral("Archive size: "),
                               QStringLiteral("B KB MB GB")};
    // StatusRowText is called directly, without a model, so only the wording and arithmetic are
    // under test.
    QCOMPARE(StatusRowText(list, words, archiveSize), text);
}

// The model test needs no widgets, so it runs without a GUI application.
QTEST_GUILESS_MAIN(TestContentsModel)
#include "tst_contentsmodel.moc"
