// The wizard frame over a nine-page notebook, driven offscreen through its
// buttons: where moves lead, what the owner's handlers may change, what a
// repaint restores, and the captions the translation pass sets.

#include "TLanguage.h"
#include "TNotebook.h"
#include "TWizardFrame.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

// Builds a fresh window per test through Form, in which the notebook sits above the frame and
// every owner handler appends a string to one log, then drives the frame's buttons with simulated
// clicks and keys. Each test compares the log, the notebook's index, the buttons' enabled state
// and the captions against what the move should leave behind. Data-driven slots pair a _data table
// with the slot that reads it through QFETCH, and the two metatype declarations let TWizDirection
// and std::optional<int> be table columns. init runs before every slot and turns stray warnings
// into failures.
Q_DECLARE_METATYPE(TWizDirection)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Page count of the default Form, so the last index is 8, which the moves table writes out as
// literals.
constexpr int kPages = 9;

// The main form's shape: a window "WzdForm" with the notebook above the
// frame "Wzd".
struct Form {
    // The handlers are assigned only after SetNoteBook and show, so nothing the frame reports
    // while being set up reaches the log.
    explicit Form(int pages = kPages)
    {
        window.setObjectName(QStringLiteral("WzdForm"));
        noteBook = new TNotebook(&window);
        for (int i = 0; i < pages; ++i)
            noteBook->AddPage(QStringLiteral("page%1").arg(i), new QWidget);
        frame = new TWizardFrame(&window);
        frame->setObjectName(QStringLiteral("Wzd"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(noteBook);
        layout->addWidget(frame);
        frame->SetNoteBook(noteBook);
        window.resize(520, 360);
        window.show();
        // Kept rather than asserted here; each test checks it with QVERIFY first, since clicks and
        // grabs need a window on screen.
        exposed = QTest::qWaitForWindowExposed(&window);
        // Logs the direction and the page the frame proposes, then overwrites it with redirect
        // when set; a redirect equal to the current page is how the tests refuse a move.
        frame->OnPageChanging = [this](TWizDirection direction, int &showPage) {
            log << QStringLiteral("changing %1 %2").arg(direction == wdNext ? "next" : "back").arg(showPage);
            if (redirect)
                showPage = *redirect;
        };
        // Every click handler logs through sent, so a call with another sender shows up as "wrong
        // sender" in the log comparisons.
        frame->OnBackClick = [this](TWizardFrame *sender) { log << sent(sender, "back"); };
        frame->OnNextClick = [this](TWizardFrame *sender) { log << sent(sender, "next"); };
        frame->OnPageChange = [this](TWizardFrame *sender) { log << sent(sender, "change"); };
        frame->OnEndClick = [this](TWizardFrame *sender) { log << sent(sender, "end"); };
        frame->OnHelpClick = [this](TWizardFrame *sender) { log << sent(sender, "help"); };
    }

    QString sent(TWizardFrame *sender, const char *what) const
    {
        return sender == frame ? QString::fromLatin1(what) : QStringLiteral("wrong sender");
    }

    // Looks a button up by object name and yields nullptr if none has it; construction checks that
    // all four names exist.
    QPushButton *button(const char *name) const { return frame->findChild<QPushButton *>(QLatin1String(name)); }

    // Presses Next until Page shows, then repaints as the screen would, and
    // forgets what the handlers saw on the way.
    void reach(int page)
    {
        // Each press is expected to advance one page, so this relies on redirect being unset;
        // every caller sets it only after reach returns.
        while (noteBook->currentIndex() < page)
            QTest::mouseClick(button("NextBtn"), Qt::LeftButton);
        // The repaint comes before the log is cleared, so a test starts from a painted frame with
        // an empty log.
        frame->repaint();
        log.clear();
    }

    QWidget window;
    bool exposed = false;
    TNotebook *noteBook = nullptr;
    TWizardFrame *frame = nullptr;
    std::optional<int> redirect;
    QStringList log;
};

} // namespace

class TestWizardFrame : public QObject {
    Q_OBJECT

private slots:
    void init();
    void construction();
    void separatorAndPlacement_data();
    void separatorAndPlacement();
    void moves_data();
    void moves();
    void throwingHandlerChangesNothing_data();
    void throwingHandlerChangesNothing();
    void readyCaptionWaitsForAMove();
    void repaintAppliesFlags();
    void attachingANotebook_data();
    void attachingANotebook();
    void withoutNotebook();
    void endAndHelpLeaveItToTheOwner_data();
    void endAndHelpLeaveItToTheOwner();
    void translatedCaptions_data();
    void translatedCaptions();
    void accelerators();
    void notebookIgnoresBadIndices_data();
    void notebookIgnoresBadIndices();
};

// The negative lookahead matches any message not starting with that phrase, so every other warning
// during a slot fails it.
void TestWizardFrame::init()
{
    // A paint that changes a button must not set off recursive repaints;
    // the offscreen platform's own notice is no fault of ours.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support).*")));
}

void TestWizardFrame::construction()
{
    // A frame with no notebook and no parent, checked for its defaults alone.
    TWizardFrame frame;
    QCOMPARE(frame.height(), 44);
    QCOMPARE(frame.minimumHeight(), 44);
    QCOMPARE(frame.maximumHeight(), 44);
    QCOMPARE(frame.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QVERIFY(frame.EnableHelp());
    QVERIFY(frame.EnableNext());
    QVERIFY(!frame.IsLastPage());
    QCOMPARE(frame.NoteBook(), nullptr);
    QCOMPARE(frame.ReadyCaption(), QStringLiteral("&Finish"));

    const QList<std::pair<const char *, QString>> buttons = {
        {"BackBtn", QStringLiteral("< &Back")},
        {"NextBtn", QStringLiteral("&Next >")},
        {"AbortBtn", QStringLiteral("&Cancel")},
        {"HelpBtn", QStringLiteral("&Help")},
    };
    // Back is the only button expected to start disabled; all four are 75 by 23 and owned directly
    // by the frame.
    for (const auto &[name, caption] : buttons) {
        auto *button = frame.findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        QCOMPARE(button->parentWidget(), &frame);
        QCOMPARE(button->size(), QSize(75, 23));
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->isEnabled(), qstrcmp(name, "BackBtn") != 0);
    }
}

void TestWizardFrame::separatorAndPlacement_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 340;
    QTest::newRow("main window") << 520;
    QTest::newRow("wide") << 1200;
}

void TestWizardFrame::separatorAndPlacement()
{
    QFETCH(int, width);
    Form form;
    QVERIFY(form.exposed);
    form.window.resize(width, 360);
    QCOMPARE(form.frame->width(), width);

    // Buttons sit 31 pixels above the frame's bottom edge, so top is 13 and a 23-pixel button ends
    // 8 pixels above it.
    const int top = 44 - 31;
    // Offsets are measured from the right edge; at width 520, Help starts at 193, Back at 277,
    // Next at 352 and Cancel at 437, leaving a 9-pixel gap after Help, none between Back and Next,
    // 10 before Cancel and 8 at the right.
    QCOMPARE(form.button("HelpBtn")->geometry(), QRect(width - 327, top, 75, 23));
    QCOMPARE(form.button("BackBtn")->geometry(), QRect(width - 243, top, 75, 23));
    QCOMPARE(form.button("NextBtn")->geometry(), QRect(width - 168, top, 75, 23));
    QCOMPARE(form.button("AbortBtn")->geometry(), QRect(width - 83, top, 75, 23));

    // An etched line, shadow over highlight, 9 pixels in from both ends.
    const QImage image = form.frame->grab().toImage();
    const QPalette &palette = form.frame->palette();
    const QRgb shadow = palette.color(QPalette::Dark).rgb();
    const QRgb highlight = palette.color(QPalette::Light).rgb();
    const QRgb background = palette.color(QPalette::Window).rgb();
    // Rows 1 and 2 are sampled at both ends and the middle; the pixels at x 8 and width minus 8
    // must show the background, pinning where the line stops.
    for (int x : {9, width / 2, width - 9}) {
        QCOMPARE(image.pixel(x, 1), shadow);
        QCOMPARE(image.pixel(x, 2), highlight);
    }
    QCOMPARE(image.pixel(8, 1), background);
    QCOMPARE(image.pixel(width - 8, 2), background);
}

void TestWizardFrame::moves_data()
{
    // from is the page reached with Next, shownDirectly is a page the owner shows itself (-1 for
    // none), proposed is what OnPageChanging should see, and page and lastPage are the expected
    // result.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("shownDirectly");
    QTest::addColumn<TWizDirection>("direction");
    QTest::addColumn<std::optional<int>>("redirect");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("lastPage");

    const std::optional<int> none;
    QTest::newRow("next from the first page") << 0 << -1 << wdNext << none << 1 << 1 << false;
    QTest::newRow("next onto the last page") << 7 << -1 << wdNext << none << 8 << 8 << true;
    // Next is disabled there: the press does nothing.
    QTest::newRow("next on the last page") << 8 << -1 << wdNext << none << 8 << 8 << true;
    QTest::newRow("back from the last page") << 8 << -1 << wdBack << none << 7 << 7 << false;
    QTest::newRow("back from the middle") << 4 << -1 << wdBack << none << 3 << 3 << false;
    // The owner showed page 0 itself, so Back still works there.
    QTest::newRow("back on the first page") << 2 << 0 << wdBack << none << 0 << 0 << false;
    // The handler is offered 4 but answers 3, so the page stays; the click and change handlers
    // still run.
    QTest::newRow("refused by the handler") << 3 << -1 << wdNext << std::optional(3) << 4 << 3 << false;
    QTest::newRow("back redirected") << 8 << -1 << wdBack << std::optional(5) << 7 << 5 << false;
    QTest::newRow("next redirected to the end") << 1 << -1 << wdNext << std::optional(8) << 2 << 8 << true;
    // Both out-of-range answers, 9 and -1, leave page 2 shown, while the move is still reported as
    // made.
    QTest::newRow("redirected past the end") << 2 << -1 << wdNext << std::optional(9) << 3 << 2 << false;
    QTest::newRow("redirected below zero") << 2 << -1 << wdBack << std::optional(-1) << 1 << 2 << false;
}

void TestWizardFrame::moves()
{
    QFETCH(int, from);
    QFETCH(int, shownDirectly);
    QFETCH(TWizDirection, direction);
    QFETCH(std::optional<int>, redirect);
    QFETCH(int, proposed);
    QFETCH(int, page);
    QFETCH(bool, lastPage);

    Form form;
    QVERIFY(form.exposed);
    form.reach(from);
    if (shownDirectly >= 0)
        form.noteBook->SetPageIndex(shownDirectly);
    form.redirect = redirect;
    QTest::mouseClick(form.button(direction == wdNext ? "NextBtn" : "BackBtn"), Qt::LeftButton);

    const QString move = direction == wdNext ? QStringLiteral("next") : QStringLiteral("back");
    // In this table only Next on the last page meets a disabled button, so that row alone expects
    // an empty log.
    const bool pressable = !(direction == wdNext && from == kPages - 1);
    // The order is fixed: OnPageChanging first, then the click handler for the direction, then
    // OnPageChange.
    QCOMPARE(form.log, pressable ? QStringList({QStringLiteral("changing %1 %2").arg(move).arg(proposed), move,
                                                QStringLiteral("change")})
                                 : QStringList());
    QCOMPARE(form.noteBook->currentIndex(), page);
    // Back and Next follow the resulting page, not the proposed one; after "back redirected" page
    // 5 leaves both enabled.
    QCOMPARE(form.button("BackBtn")->isEnabled(), page > 0);
    QCOMPARE(form.button("NextBtn")->isEnabled(), page < kPages - 1);
    QCOMPARE(form.frame->IsLastPage(), lastPage);
    // The Cancel button shows the ready caption exactly when the move ends on the last page.
    QCOMPARE(form.button("AbortBtn")->text(), lastPage ? QStringLiteral("&Finish") : QStringLiteral("&Cancel"));
    QVERIFY(form.button("AbortBtn")->isEnabled());
}

void TestWizardFrame::throwingHandlerChangesNothing_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<TWizDirection>("direction");
    QTest::newRow("next that would reach the end") << 7 << wdNext;
    QTest::newRow("back that would leave the end") << 8 << wdBack;
}

// Both rows sit at the boundary where a completed move would flip IsLastPage and the Cancel
// caption, so any partial update would show.
void TestWizardFrame::throwingHandlerChangesNothing()
{
    QFETCH(int, from);
    QFETCH(TWizDirection, direction);
    Form form;
    QVERIFY(form.exposed);
    form.reach(from);
    QPushButton *back = form.button("BackBtn");
    QPushButton *next = form.button("NextBtn");
    QPushButton *end = form.button("AbortBtn");
    const bool backEnabled = back->isEnabled();
    const bool nextEnabled = next->isEnabled();
    const bool lastPage = form.frame->IsLastPage();
    const QString endCaption = end->text();

    // The handler writes showPage before throwing, so the test also proves that the frame does not
    // use the written value.
    form.frame->OnPageChanging = [](TWizDirection, int &showPage) {
        showPage = 0;
        throw std::runtime_error("invalid page");
    };
    QString caught;
    // The exception arrives as an exception_ptr; rethrowing is the only way to read its message,
    // and only runtime_error is caught.
    form.frame->OnHandlerError = [&](TWizardFrame *sender, std::exception_ptr error) {
        QCOMPARE(sender, form.frame);
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error &e) {
            caught = QString::fromLatin1(e.what());
        }
    };
    QTest::mouseClick(direction == wdNext ? next : back, Qt::LeftButton);

    QCOMPARE(caught, QStringLiteral("invalid page"));
    // An empty log means neither the click handler nor OnPageChange ran after the failure.
    QCOMPARE(form.log, QStringList());
    QCOMPARE(form.noteBook->currentIndex(), from);
    QCOMPARE(back->isEnabled(), backEnabled);
    QCOMPARE(next->isEnabled(), nextEnabled);
    QCOMPARE(form.frame->IsLastPage(), lastPage);
    QCOMPARE(end->text(), endCaption);
}

void TestWizardFrame::readyCaptionWaitsForAMove()
{
    Form form;
    QVERIFY(form.exposed);
    form.reach(kPages - 1);
    QPushButton *end = form.button("AbortBtn");
    QCOMPARE(end->text(), QStringLiteral("&Finish"));

    // Changing the ready caption and repainting leaves the visible caption alone; only a move
    // applies it.
    form.frame->SetReadyCaption(QStringLiteral("&Quit"));
    form.frame->repaint();
    QCOMPARE(form.frame->ReadyCaption(), QStringLiteral("&Quit"));
    QCOMPARE(end->text(), QStringLiteral("&Finish"));

    // A refused move still brings the buttons up to date.
    form.redirect = kPages - 1;
    QTest::mouseClick(form.button("BackBtn"), Qt::LeftButton);
    QCOMPARE(end->text(), QStringLiteral("&Quit"));

    form.redirect.reset();
    QTest::mouseClick(form.button("BackBtn"), Qt::LeftButton);
    // A real move back to page 7 leaves the last page, so the button returns to the cancel
    // caption.
    QCOMPARE(end->text(), QStringLiteral("&Cancel"));
}

void TestWizardFrame::repaintAppliesFlags()
{
    Form form;
    QVERIFY(form.exposed);
    QPushButton *next = form.button("NextBtn");
    QPushButton *help = form.button("HelpBtn");

    // On the last page Next leads nowhere: disabled, and a repaint does
    // not give it back.
    form.reach(kPages - 1);
    QCOMPARE(form.noteBook->currentIndex(), kPages - 1);
    QVERIFY(!next->isEnabled());
    form.frame->repaint();
    QVERIFY(!next->isEnabled());
    QTest::mouseClick(form.button("BackBtn"), Qt::LeftButton);
    form.frame->repaint();
    QVERIFY(next->isEnabled());
    form.reach(kPages - 1);

    // Without EnableNext, moves leave Next as the last repaint set it.
    form.frame->SetEnableNext(false);
    form.frame->repaint();
    QVERIFY(!next->isEnabled());
    QTest::mouseClick(form.button("BackBtn"), Qt::LeftButton);
    QCOMPARE(form.noteBook->currentIndex(), kPages - 2);
    QVERIFY(!next->isEnabled());
    form.frame->SetEnableNext(true);
    form.frame->repaint();
    QVERIFY(next->isEnabled());

    // Help's visibility follows EnableHelp, applied here by each repaint.
    QVERIFY(help->isVisible());
    form.frame->SetEnableHelp(false);
    form.frame->repaint();
    QVERIFY(!help->isVisible());
    form.frame->SetEnableHelp(true);
    form.frame->repaint();
    QVERIFY(help->isVisible());
}

void TestWizardFrame::attachingANotebook_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("one page") << 1;
    QTest::newRow("two pages") << 2;
    QTest::newRow("nine pages") << 9;
}

void TestWizardFrame::attachingANotebook()
{
    QFETCH(int, pages);
    Form form;
    QVERIFY(form.exposed);
    form.reach(kPages - 1);
    QPushButton *end = form.button("AbortBtn");
    // Disabling the Cancel button by hand shows that attaching a notebook enables it again.
    end->setEnabled(false);

    TNotebook other(&form.window);
    for (int i = 0; i < pages; ++i)
        other.AddPage(QStringLiteral("p%1").arg(i), new QWidget);
    // The new notebook starts on its last page so that resetting it to page 0 on attach is
    // visible.
    other.setCurrentIndex(pages - 1);
    form.frame->SetNoteBook(&other);

    QCOMPARE(form.frame->NoteBook(), &other);
    QCOMPARE(other.currentIndex(), 0);
    QVERIFY(!form.button("BackBtn")->isEnabled());
    // With one page Next stays disabled, since page 0 is then also the last.
    QCOMPARE(form.button("NextBtn")->isEnabled(), pages > 1);
    QVERIFY(end->isEnabled());
    // What the last move set stays until the next one.
    QVERIFY(form.frame->IsLastPage());
    QCOMPARE(end->text(), QStringLiteral("&Finish"));
}

void TestWizardFrame::withoutNotebook()
{
    Form form;
    QVERIFY(form.exposed);
    form.reach(3);
    // Deleting the notebook must clear the frame's pointer to it; NoteBook() returning nullptr
    // shows the frame noticed.
    delete form.noteBook;
    QCOMPARE(form.frame->NoteBook(), nullptr);

    form.frame->SetReadyCaption(QStringLiteral("&Close"));
    // Without a notebook the repaint disables Back and Next and shows the ready caption on the
    // Cancel button.
    form.frame->repaint();
    QVERIFY(!form.button("BackBtn")->isEnabled());
    QVERIFY(!form.button("NextBtn")->isEnabled());
    QCOMPARE(form.button("AbortBtn")->text(), QStringLiteral("&Close"));

    // The owner still hears of a press, though there is nothing to move.
    // Clicked before the next paint disables the button again.
    form.button("NextBtn")->setEnabled(true);
    // click() emits at once on the button enabled by hand; the log holds the click and change
    // handlers but no changing entry, since no page is proposed.
    form.button("NextBtn")->click();
    QCOMPARE(form.log, QStringList({QStringLiteral("next"), QStringLiteral("change")}));
}

void TestWizardFrame::endAndHelpLeaveItToTheOwner_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("event");
    QTest::newRow("end") << QStringLiteral("AbortBtn") << QStringLiteral("end");
    QTest::newRow("help") << QStringLiteral("HelpBtn") << QStringLiteral("help");
}

void TestWizardFrame::endAndHelpLeaveItToTheOwner()
{
    QFETCH(QString, button);
    QFETCH(QString, event);
    Form form;
    QVERIFY(form.exposed);
    form.reach(2);
    // The button is found by the name from the table; the log must hold only its event, with the
    // page and window left as they were.
    QTest::mouseClick(form.frame->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(form.log, QStringList{event});
    QCOMPARE(form.noteBook->currentIndex(), 2);
    QVERIFY(form.window.isVisible());

    // Unset, a press does nothing at all.
    form.frame->OnEndClick = nullptr;
    form.frame->OnHelpClick = nullptr;
    QTest::mouseClick(form.frame->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(form.log, QStringList{event});
}

void TestWizardFrame::translatedCaptions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("button");
    QTest::newRow("back") << QStringLiteral("WzdForm.Wzd.Backcaption") << QStringLiteral("BackBtn");
    QTest::newRow("next") << QStringLiteral("WzdForm.Wzd.Nextcaption") << QStringLiteral("NextBtn");
    QTest::newRow("abort") << QStringLiteral("WzdForm.Wzd.Abortcaption") << QStringLiteral("AbortBtn");
    QTest::newRow("help") << QStringLiteral("WzdForm.Wzd.Helpcaption") << QStringLiteral("HelpBtn");
    QTest::newRow("ready, stored only") << QStringLiteral("WzdForm.Wzd.Readycaption") << QString();
}

void TestWizardFrame::translatedCaptions()
{
    QFETCH(QString, path);
    QFETCH(QString, button);
    Form form;
    QVERIFY(form.exposed);
    const QString text = QStringLiteral("Zurü&ck");
    // The path's first two segments match the object names Form gives the window and the frame.
    TLanguage language;
    language.ApplyTranslation(path, text);

    // Turns the path's last segment into a property name: "Backcaption" loses its 7-letter
    // "caption" to give "Back", then becomes "BackCaption".
    const QString property = path.section('.', -1);
    QCOMPARE(form.frame->property(qPrintable(property.left(property.size() - 7) + "Caption")).toString(), text);
    const QStringList captions = {QStringLiteral("< &Back"), QStringLiteral("&Next >"), QStringLiteral("&Cancel"),
                                  QStringLiteral("&Help")};
    // Only the named button may show the new text; every other keeps a default caption, and for
    // the ready row none changes because page 0 is not the last.
    for (auto *other : form.frame->findChildren<QPushButton *>()) {
        if (other->objectName() == button)
            QCOMPARE(other->text(), text);
        else
            QVERIFY2(captions.contains(other->text()), qPrintable(other->objectName()));
    }
}

void TestWizardFrame::accelerators()
{
    Form form;
    QVERIFY(form.exposed);
    // Key shortcuts only reach an active window, so the test waits until it is active.
    QApplication::setActiveWindow(&form.window);
    QVERIFY(QTest::qWaitForWindowActive(&form.window));

    // A mnemonic animates the press and clicks a moment later.
    QTest::keyClick(&form.window, Qt::Key_N, Qt::AltModifier);
    // QTRY_COMPARE polls because the mnemonic's click arrives after its animation.
    QTRY_COMPARE(form.noteBook->currentIndex(), 1);
    QTest::keyClick(&form.window, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(form.noteBook->currentIndex(), 0);

    // A translated caption brings its own letter.
    form.frame->SetNextCaption(QStringLiteral("&Weiter >"));
    QTest::keyClick(&form.window, Qt::Key_W, Qt::AltModifier);
    QTRY_COMPARE(form.noteBook->currentIndex(), 1);
    // Three moves were made, one per shortcut, and each ended in one change entry.
    QCOMPARE(form.log.count(QStringLiteral("change")), 3);
}

void TestWizardFrame::notebookIgnoresBadIndices_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shown");
    QTest::newRow("another page") << 5 << 4 << 4;
    QTest::newRow("the current page") << 5 << 2 << 2;
    QTest::newRow("negative") << 5 << -1 << 2;
    QTest::newRow("the page count") << 3 << 3 << 2;
}

void TestWizardFrame::notebookIgnoresBadIndices()
{
    QFETCH(int, pages);
    QFETCH(int, index);
    QFETCH(int, shown);
    TNotebook noteBook;
    for (int i = 0; i < pages; ++i)
        noteBook.AddPage(QStringLiteral("pa%1").arg(i), new QWidget);
    // Page 2 is shown before the counter is connected, so only the property write below can count.
    noteBook.SetPageIndex(2);
    int changes = 0;
    connect(&noteBook, &QStackedWidget::currentChanged, this, [&changes] { ++changes; });

    // Written through Qt's property system; an index outside 0 to pages minus 1 must leave page 2
    // shown and emit nothing.
    noteBook.setProperty("PageIndex", index);
    QCOMPARE(noteBook.PageIndex(), shown);
    QCOMPARE(changes, shown == 2 ? 0 : 1);
    QCOMPARE(noteBook.PageName(shown), QStringLiteral("pa%1").arg(shown));
    // The upper-case lookup must still find the page, and a name no page has gives -1.
    QCOMPARE(noteBook.IndexOfPage(QStringLiteral("PA%1").arg(shown)), shown);
    QCOMPARE(noteBook.IndexOfPage(QStringLiteral("pa9")), -1);
}

// QTEST_MAIN creates the QApplication that the widgets need; the moc include supplies the Q_OBJECT
// code for the class defined in this file.
QTEST_MAIN(TestWizardFrame)
#include "tst_wizardframe.moc"
