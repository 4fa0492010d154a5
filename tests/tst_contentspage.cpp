// The contents page driven through the main window: the grid over real
// archives, its sort and its status row, the pick of the command to run,
// the test of an archive, and add and delete judged by zipinfo.

#include "FormSandbox.h"
#include "Fixtures.h"
#include "ScriptedDialogs.h"
#include "TLanguage.h"
#include "TNotebook.h"
#include "TWzdForm.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QBrush>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QProgressDialog>
#include <QTest>

namespace {

// A stored archive made by Python's zipfile, one small text per name; the
// entry named damaged gets one byte of its data flipped, so that its CRC
// no longer matches.
bool makeArchive(const QString &path, const QStringList &names, const QString &damaged = QString())
{
    // Python writes stored, uncompressed entries, each holding "content of NAME\n" three times. To
    // damage an entry, the script skips the 30-byte fixed local header plus the file name and
    // extra field, whose lengths sit at offsets 26 and 28. It then inverts the sixth data byte,
    // which breaks that entry's CRC check.
    static const char *script = R"(
import sys, zipfile
path, damaged, names = sys.argv[1], sys.argv[2], sys.argv[3:]
with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
    for n in names:
        z.writestr(n, ("content of %s\n" % n) * 3)
if damaged:
    with zipfile.ZipFile(path) as z:
        at = z.getinfo(damaged).header_offset
    data = bytearray(open(path, "rb").read())
    at += 30 + int.from_bytes(data[at + 26:at + 28], "little") + int.from_bytes(data[at + 28:at + 30], "little")
    data[at + 5] ^= 0xFF
    open(path, "wb").write(bytes(data))
)";
    QProcess python;
    // The script is passed with -c. Its arguments are the archive path, the damaged name (empty
    // for none) and then the entry names.
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QLatin1String(script), path, damaged} + names);
    // Success means the interpreter finished normally and exited with code 0; a crash or a Python
    // exception counts as failure.
    return python.waitForFinished() && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// The archive's names as zipinfo lists them, in directory order.
QStringList zipinfoNames(const QString &path)
{
    QProcess zipinfo;
    zipinfo.start(QStringLiteral("zipinfo"), {QStringLiteral("-1"), path});
    // On failure, a single marker string is returned, so any comparison with the expected names
    // fails and shows why.
    if (!zipinfo.waitForFinished() || zipinfo.exitCode() != 0)
        return {QStringLiteral("zipinfo failed")};
    // zipinfo -1 prints one name per line; empty lines, such as the final newline, are dropped.
    return QString::fromUtf8(zipinfo.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList names(const char *list)
{
    // Splits a space-separated literal into a name list, for example "a.txt b.txt" into two names.
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Each test starts a fresh main window inside its own sandbox and drives it through its widgets.
// Dialogs are answered by ScriptedDialogs, which also records what each dialog said.
class TestContentsPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gridRows_data();
    void gridRows();
    void headingClicksSort();
    void statusRowInTheLanguageShown();
    void deleteSelection_data();
    void deleteSelection();
    void selectionFollowsItsEntries_data();
    void selectionFollowsItsEntries();
    void pickCommand();
    void testArchive_data();
    void testArchive();
    void addFile_data();
    void addFile();

private:
    void start(const QString &archive, const QString &language = QStringLiteral("English"));
    // Page paView in its viewer role, by paZip's View button.
    void view();
    QAbstractItemModel *grid() const { return widget<QTableView>("StringGrid1")->model(); }
    QStringList rows() const;
    QString cell(int row) const { return grid()->index(row, 0).data().toString(); }
    // Reads a message from the language the form has loaded. With the "custom" language it
    // therefore returns that file's texts, not the built-in English.
    QString english(const char *key) const { return m_form->Lg().ReadMessage(QLatin1String(key)); }
    // The status row the grid should show for the archive as it is now
    // (stored entries, so the ratio is 0, and small files, so bytes).
    QString status(const QString &archive, int files) const
    {
        // For three entries this gives, for example, "3" + the files caption + " / Compression: 0%
        // / Archive size: " + the file's byte count + " B".
        return QString::number(files) + english("Cap_StatusExploFiles") + QStringLiteral(" / Compression: 0% / Archive size: ")
            + QString::number(QFileInfo(archive).size()) + QStringLiteral(" B");
    }
    void selectRows(int first, int last);
    void doubleClick(int row);
    template <typename T>
    T *widget(const char *name) const
    {
        // qFatal stops the whole run, so a renamed widget fails at once instead of leading to a
        // null pointer later.
        T *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }

    std::unique_ptr<FormSandbox> m_box;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TWzdForm> m_form;
};

void TestContentsPage::initTestCase()
{
    // Every test builds or inspects archives with these tools, so the whole class is skipped if
    // either one is missing.
    for (const char *tool : {"python3", "zipinfo"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is needed to make and judge the archives").arg(QLatin1String(tool))));
}

void TestContentsPage::init()
{
    // A new sandbox and dialog script for each test keep files, answers and recorded messages from
    // leaking between tests.
    m_box = std::make_unique<FormSandbox>();
    QVERIFY(m_box->make());
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void TestContentsPage::cleanup()
{
    // The form goes first, because it was built with a pointer to the scripted dialogs and runs
    // inside the sandbox; both must still exist while it is destroyed.
    m_form.reset();
    m_dialogs.reset();
    m_box.reset();
}

void TestContentsPage::start(const QString &archive, const QString &language)
{
    // The settings are written before the form starts, so the form loads the chosen language when
    // it is built.
    QVERIFY(m_box->writeSettings(QString(), language));
    m_form = m_box->start(m_dialogs.get());
    // Typing the path into the archive name field is how the tests pick the archive that the later
    // pages open.
    widget<QLineEdit>("EdZipFn")->setText(archive);
}

void TestContentsPage::view()
{
    // The viewer check box is expected to be ticked by default, which is what makes the View
    // button open the contents page.
    widget<QPushButton>("NextBtn")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paZip);
    QVERIFY(widget<QCheckBox>("CbWzdViewer")->isChecked());
    widget<QPushButton>("BtnView")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paView);
    QCOMPARE(m_form->windowTitle(), english("sFileStatus")); // its own, though shown directly
    QVERIFY(widget<QWidget>("PnAddOrDel")->isVisible());
}

QStringList TestContentsPage::rows() const
{
    QStringList texts;
    for (int row = 0; row < grid()->rowCount(); ++row)
        texts << cell(row);
    return texts;
}

void TestContentsPage::selectRows(int first, int last)
{
    QTableView *view = widget<QTableView>("StringGrid1");
    // ClearAndSelect together with Rows replaces any earlier selection with whole rows from first
    // to last.
    view->selectionModel()->select(QItemSelection(grid()->index(first, 0), grid()->index(last, 0)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestContentsPage::doubleClick(int row)
{
    // Qt Test's double click sends no first press, which a view needs to
    // know the row that is double-clicked.
    QTableView *view = widget<QTableView>("StringGrid1");
    // The click lands at the centre of the cell, so it hits the intended row whatever the row
    // height.
    const QPoint at = view->visualRect(grid()->index(row, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// ---- The grid ----

void TestContentsPage::gridRows_data()
{
    QTest::addColumn<QStringList>("entries");
    // An archive without entries, checked through the real page; the model test only covers this
    // with an empty list.
    QTest::newRow("empty archive") << QStringList();
    QTest::newRow("one entry") << names("readme.txt");
    QTest::newRow("three entries, folders shown with backslashes") << names("a.txt docs/b.txt docs/deep/c.txt");
}

void TestContentsPage::gridRows()
{
    QFETCH(QStringList, entries);
    const QString archive = m_box->work + QStringLiteral("shown.zip");
    QVERIFY(makeArchive(archive, entries));
    start(archive);
    view();

    // The heading is the Cap_Cell0 caption followed by the archive's file name only, without its
    // folder.
    QCOMPARE(grid()->headerData(0, Qt::Horizontal).toString(), english("Cap_Cell0") + QStringLiteral("shown.zip"));
    QStringList expected;
    // Folder separators are shown as backslashes, so "docs/b.txt" appears as "docs\\b.txt".
    for (const QString &name : entries)
        expected << QString(name).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // An empty archive shows one empty row and no status.
    expected << (entries.isEmpty() ? QString() : status(archive, static_cast<int>(entries.size())));
    QCOMPARE(rows(), expected);
    // The colour is read from the last row in every case, but it is only compared when that row is
    // a real status row.
    const QColor statusColour = grid()->index(grid()->rowCount() - 1, 0).data(Qt::ForegroundRole).value<QBrush>().color();
    if (!entries.isEmpty()) {
        QCOMPARE(statusColour, QColor(255, 0, 0));
        QVERIFY(!grid()->index(0, 0).data(Qt::ForegroundRole).isValid());
    }
}

void TestContentsPage::statusRowInTheLanguageShown()
{
    const QString archive = m_box->work + QStringLiteral("french.zip");
    QVERIFY(makeArchive(archive, names("a.txt b.txt c.txt")));
    start(archive, QStringLiteral("French"));
    view();
    // With three entries, the status text is row 3. The French words and the "o" unit come from
    // the loaded language, not from the English texts.
    QCOMPARE(cell(3), QStringLiteral("3 fichiers / Compression : 0% / Taille archive : %1 o").arg(QFileInfo(archive).size()));
}

void TestContentsPage::headingClicksSort()
{
    // Directory order differs from either sorted order, and the letter
    // case must not count.
    const QString archive = m_box->work + QStringLiteral("sort.zip");
    QVERIFY(makeArchive(archive, names("b.txt A.txt c.txt")));
    start(archive);
    view();
    const QString statusRow = status(archive, 3);
    // Before any click, the grid already shows ascending order, even though the directory order is
    // b, A, c.
    QCOMPARE(rows(), names("A.txt b.txt c.txt") << statusRow);

    QHeaderView *heading = widget<QTableView>("StringGrid1")->horizontalHeader();
    // A point 10 pixels inside the first section, halfway down the heading, clicks that column's
    // heading.
    const QPoint onHeading(heading->sectionViewportPosition(0) + 10, heading->height() / 2);
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, onHeading);
    // Because the grid starts ascending, the first click turns it to descending.
    QCOMPARE(rows(), names("c.txt b.txt A.txt") << statusRow);
    QCOMPARE(heading->sortIndicatorOrder(), Qt::DescendingOrder);
    QTest::mouseClick(heading->viewport(), Qt::LeftButton, {}, onHeading);
    QCOMPARE(rows(), names("A.txt b.txt c.txt") << statusRow);
    QCOMPARE(heading->sortIndicatorOrder(), Qt::AscendingOrder);
}

// ---- Delete ----

void TestContentsPage::deleteSelection_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("error");
    const QStringList all = names("a.txt b.txt c.txt");
    // The status row in the selection is ignored, so only c.txt is deleted.
    QTest::newRow("last entry and the status row") << "English" << 2 << 3 << names("a.txt b.txt") << QString();
    QTest::newRow("the first two entries") << "English" << 0 << 1 << names("c.txt") << QString();
    // A selection holding only the status row counts as no selection: an error is shown and
    // nothing is deleted.
    QTest::newRow("only the status row") << "English" << 3 << 3 << all << "Select the files to delete first.";
    // A language file without the page's own texts shows the English ones.
    QTest::newRow("only the status row, text missing from the language")
        << "custom" << 3 << 3 << all << "Select the files to delete first.";
}

void TestContentsPage::deleteSelection()
{
    QFETCH(QString, language);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, left);
    QFETCH(QString, error);
    if (language == QLatin1String("custom"))
        QVERIFY(Fixtures::write(m_box->program + QStringLiteral("custom.lgn"),
                                "[Messages]\nMsg_AskDelFiles=Delete them?\nCap_StatusExploFiles=\" files\"\n"));
    const QString archive = m_box->work + QStringLiteral("del.zip");
    QVERIFY(makeArchive(archive, names("a.txt b.txt c.txt")));
    start(archive, language);
    view();
    selectRows(first, last);
    m_dialogs->answers = {true};
    widget<QPushButton>("Btn3dDEL")->click();

    // Asked only when entries are selected, with how many; the English count
    // text stands in for a language file without it.
    const qsizetype chosen = names("a.txt b.txt c.txt").size() - left.size();
    // The custom file lacks the count text, so english() cannot supply it and the English wording
    // is written out here.
    const QString count = language == QLatin1String("custom") ? QStringLiteral("Files selected: ")
                                                               : english("Msg_AskDelCount");
    const QStringList deleted = names("a.txt b.txt c.txt").mid(first, chosen);
    if (error.isEmpty())
        QCOMPARE(m_dialogs->said.first(), QStringLiteral("confirm: ") + english("Msg_AskDelFiles") + QLatin1Char('\n')
                                              + deleted.join(QLatin1Char('\n')) + QLatin1Char('\n') + count
                                              + QString::number(chosen));
    else
        QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("error: ") + error});
    // zipinfo confirms that the archive on disk was rewritten, not just the grid.
    QCOMPARE(zipinfoNames(archive), left);
    // The grid is refilled after the delete, and its status row reflects the new entry count and
    // the new archive size.
    QCOMPARE(rows(), QStringList(left) << status(archive, static_cast<int>(left.size())));
}

void TestContentsPage::selectionFollowsItsEntries_data()
{
    QTest::addColumn<QString>("between"); // what happens between the choice and the delete
    QTest::newRow("a sort") << "sort";
    QTest::newRow("an add that takes the first row") << "add";
}

// The entry the user chose is the one deleted, wherever a sort or an add
// has moved its row meanwhile, and the question names it.
void TestContentsPage::selectionFollowsItsEntries()
{
    QFETCH(QString, between);
    const QString archive = m_box->work + QStringLiteral("follow.zip");
    QVERIFY(makeArchive(archive, names("b.txt A.txt c.txt")));
    start(archive);
    view();
    QCOMPARE(rows().mid(0, 3), names("A.txt b.txt c.txt"));
    // Row 1 holds b.txt in the initial ascending order.
    selectRows(1, 1); // b.txt
    if (between == QLatin1String("sort")) {
        QHeaderView *heading = widget<QTableView>("StringGrid1")->horizontalHeader();
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                          QPoint(heading->sectionViewportPosition(0) + 10, heading->height() / 2));
        QCOMPARE(rows().mid(0, 3), names("c.txt b.txt A.txt"));
        // In descending order, row 0 is c.txt. After the second click, c.txt moves to row 2, but
        // the delete must still remove c.txt.
        selectRows(0, 0); // c.txt, then the order reversed again
        QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                          QPoint(heading->sectionViewportPosition(0) + 10, heading->height() / 2));
        QCOMPARE(rows().mid(0, 3), names("A.txt b.txt c.txt"));
    } else {
        const QString added = m_box->work + QStringLiteral("0.txt");
        // "0.txt" sorts before "A.txt", so the added file takes row 0 and pushes b.txt down to row
        // 2.
        QVERIFY(Fixtures::write(added, "first of all\n"));
        m_dialogs->files = {added};
        m_dialogs->answers = {true};
        widget<QPushButton>("Btn3dADD")->click();
        QCOMPARE(rows().mid(0, 4), names("0.txt A.txt b.txt c.txt"));
    }
    const QString chosen = between == QLatin1String("sort") ? QStringLiteral("c.txt") : QStringLiteral("b.txt");
    // Earlier messages from the add are cleared, so first() is the delete's question.
    m_dialogs->said.clear();
    m_dialogs->answers = {true};
    widget<QPushButton>("Btn3dDEL")->click();
    QCOMPARE(m_dialogs->said.first(), QStringLiteral("confirm: ") + english("Msg_AskDelFiles") + QLatin1Char('\n') + chosen
                                          + QLatin1Char('\n') + english("Msg_AskDelCount") + QStringLiteral("1"));
    QStringList left = between == QLatin1String("sort") ? names("A.txt b.txt") : names("0.txt A.txt c.txt");
    // Only the count and the absence of the chosen name are checked, not the order zipinfo
    // reports.
    QCOMPARE(zipinfoNames(archive).size(), left.size());
    QVERIFY(!zipinfoNames(archive).contains(chosen));
    // Nothing is chosen any more: a second delete asks for a choice.
    m_dialogs->said.clear();
    widget<QPushButton>("Btn3dDEL")->click();
    QCOMPARE(m_dialogs->said, QStringList{QStringLiteral("error: Select the files to delete first.")});
}

// ---- The picker role ----

void TestContentsPage::pickCommand()
{
    const QString archive = m_box->work + QStringLiteral("pick.zip");
    QVERIFY(makeArchive(archive, names("setup.exe docs/readme.txt")));
    start(archive);
    // Ticking run-a-file and then browsing opens the contents page as a picker: the run-file panel
    // is shown and the add and delete panel is hidden.
    widget<QCheckBox>("CbRunAFile")->setChecked(true);
    widget<QPushButton>("BrowseRunFile")->click();
    QCOMPARE(m_form->currentPage(), TWzdForm::paView);
    QVERIFY(widget<QWidget>("PnlRunFile")->isVisible());
    QVERIFY(!widget<QWidget>("PnAddOrDel")->isVisible());

    // "docs\\readme.txt" sorts before "setup.exe", so it is row 0.
    QCOMPARE(cell(0), QStringLiteral("docs\\readme.txt"));
    doubleClick(0);
    // The picked name is shown in upper case, with backslashes, both in the command line field and
    // in the label.
    QCOMPARE(widget<QLineEdit>("EDCmdLn")->text(), QStringLiteral("DOCS\\README.TXT"));
    QCOMPARE(widget<QLabel>("LbSelectedFn")->text(), QStringLiteral("DOCS\\README.TXT"));

    // The status row is no file to run: the pick stays.
    doubleClick(2);
    QCOMPARE(widget<QLineEdit>("EDCmdLn")->text(), QStringLiteral("DOCS\\README.TXT"));
}

// ---- Test ----

void TestContentsPage::testArchive_data()
{
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<bool>("cancelled"); // Cancel pressed in the progress box
    QTest::newRow("all sound") << QString() << false;
    QTest::newRow("one bad entry of ten") << QStringLiteral("f6.txt") << false;
    QTest::newRow("cancelled part way") << QString() << true;
}

void TestContentsPage::testArchive()
{
    QFETCH(QString, damaged);
    QFETCH(bool, cancelled);
    const QString archive = m_box->work + QStringLiteral("ten.zip");
    QStringList entries = names("f1.txt f2.txt f3.txt f4.txt f5.txt f6.txt f7.txt f8.txt f9.txt f10.txt");
    // The cancelled case adds 3000 more entries, so the test is still running when the hooked
    // Cancel press arrives.
    for (int i = 0; cancelled && i < 3000; ++i)
        entries << QStringLiteral("many/%1.txt").arg(i);
    QVERIFY(makeArchive(archive, entries, damaged));
    start(archive);
    widget<QPushButton>("NextBtn")->click();
    QPushButton *test = widget<QPushButton>("BtnTest");
    QVERIFY(test->isEnabled());
    if (cancelled) // the progress box's Cancel, as soon as the test lets events through
        m_dialogs->host.onEventRound = [this] {
            if (auto *box = m_form->findChild<QProgressDialog *>())
                if (auto *cancel = box->findChild<QPushButton *>())
                    cancel->click();
        };
    test->click();

    // The report of the test is the last message the scripted dialogs recorded.
    const QString report = m_dialogs->said.last();
    if (cancelled) {
        QVERIFY2(report.startsWith(QStringLiteral("information: ") + english("Msg_TestCancelled")), qPrintable(report));
        // The last word of the report is read as a number, and it must be below the total entry
        // count, showing the test stopped early.
        QVERIFY(report.section(QLatin1Char(' '), -1).toInt() < entries.size());
    } else if (damaged.isEmpty())
        QVERIFY2(report.startsWith(QStringLiteral("information: ") + english("Msg_TestOkAndTime")), qPrintable(report));
    else
        QCOMPARE(report, QStringLiteral("error: ") + english("Msg_TestError") + QStringLiteral("1"));
    // Whether the test succeeded, failed or was cancelled, the wait cursor must be gone
    // afterwards.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// ---- Add ----

void TestContentsPage::addFile_data()
{
    QTest::addColumn<bool>("folderNames");
    QTest::newRow("names alone") << false;
    QTest::newRow("with folder names") << true;
}

void TestContentsPage::addFile()
{
    QFETCH(bool, folderNames);
    const QString archive = m_box->work + QStringLiteral("add.zip");
    QVERIFY(makeArchive(archive, names("a.txt")));
    const QString added = m_box->work + QStringLiteral("sub/new.txt");
    // The file sits in a subfolder, so the stored name differs between the two data rows.
    QVERIFY(QDir().mkpath(m_box->work + QStringLiteral("sub")));
    QVERIFY(Fixtures::write(added, "added\n"));
    start(archive);
    view();
    // Path is the check box that decides whether folder names are stored with the added file.
    m_form->Path->setChecked(folderNames);
    m_dialogs->files = {added};
    m_dialogs->answers = {true};
    widget<QPushButton>("Btn3dADD")->click();

    // The file dialog opens once, in the archive's own folder, with a trailing slash.
    QCOMPARE(m_dialogs->openedAt, QStringList{QFileInfo(archive).absolutePath() + QLatin1Char('/')}); // the archive's folder
    // value(1) is the second recorded message, which asks to add the chosen file and shows its
    // full path in brackets.
    QCOMPARE(m_dialogs->said.value(1),
             QStringLiteral("confirm: ") + english("Msg_AddThisFile") + QStringLiteral("[ ") + added + QStringLiteral(" ]"));
    // With folder names the file keeps its path, without the leading "/".
    const QString stored = folderNames ? added.mid(1) : QStringLiteral("new.txt");
    QCOMPARE(zipinfoNames(archive), QStringList({QStringLiteral("a.txt"), stored}));
    QCOMPARE(rows().mid(0, 2), QStringList({QStringLiteral("a.txt"), QString(stored).replace(QLatin1Char('/'), QLatin1Char('\\'))}));
    // The added text is deflated, so only the count and the size are sure.
    const QString statusRow = cell(2);
    QVERIFY2(statusRow.startsWith(QStringLiteral("2") + english("Cap_StatusExploFiles") + QStringLiteral(" / Compression: "))
                 && statusRow.endsWith(QStringLiteral(" / Archive size: %1 B").arg(QFileInfo(archive).size())),
             qPrintable(statusRow));
}

// The contents page needs real widgets, so this test runs with a full QApplication.
QTEST_MAIN(TestContentsPage)
#include "tst_contentspage.moc"
