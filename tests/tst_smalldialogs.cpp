// The two-button question, the version table, the programs' --version and
// --help, and the About box.

#include "TAbout.h"
#include "TDlg2Btn.h"
#include "VersionInfo.h"

#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <QTimer>

class TestSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void answers_data();
    void answers();
    void versionTable();
    void helpTexts_data();
    void helpTexts();
    void aboutBox();
};

void TestSmallDialogs::pictures_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("shown");
    // The selector is one character: "?", "!" or "#" each shows one picture, and any other
    // character shows none.
    QTest::newRow("question") << "?" << "ImgAsk";
    QTest::newRow("warning") << "!" << "ImgWar";
    QTest::newRow("no entry") << "#" << "ImgNoWay";
    QTest::newRow("anything else") << "x" << "";
}

void TestSmallDialogs::pictures()
{
    QFETCH(QString, selector);
    QFETCH(QString, shown);
    TDlg2Btn dialog;
    // Chosen before show(), because isVisible() is true only for a widget whose window is shown.
    dialog.showIcon(selector);
    dialog.show();
    // The picture named in the row is the only visible one; for "anything else", all three are
    // hidden.
    for (QLabel *picture : {dialog.ImgAsk, dialog.ImgWar, dialog.ImgNoWay})
        QCOMPARE(picture->isVisible(), picture->objectName() == shown);
}

void TestSmallDialogs::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter: the first button") << "enter" << true;
    QTest::newRow("first button") << "yes" << true;
    QTest::newRow("second button") << "no" << false;
    QTest::newRow("close box") << "close" << false;
}

void TestSmallDialogs::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, answer);
    // A zero timer fires once AskDlg2Btn's modal loop is running, so the lambda finds the dialog
    // as the active modal widget. A failing QVERIFY or QCOMPARE there returns from the lambda
    // only.
    QTimer::singleShot(0, [how] {
        auto *dialog = qobject_cast<TDlg2Btn *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Title"));
        QCOMPARE(dialog->Yes->text(), QStringLiteral("&Oui"));
        // Return activates the default button, which must be the first one.
        if (how == QLatin1String("enter"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (how == QLatin1String("yes"))
            dialog->Yes->click();
        else if (how == QLatin1String("no"))
            dialog->No->click();
        else
            dialog->close();
    });
    // AskDlg2Btn returns true only for the first button; the close box and the second button give
    // false.
    QCOMPARE(AskDlg2Btn(nullptr, QStringLiteral("Title"), QStringLiteral("Leave?"), QStringLiteral("&Oui"),
                        QStringLiteral("&Non"), QStringLiteral("?")),
             answer);
}

void TestSmallDialogs::versionTable()
{
    // One version: the package's, in the table and from every program.
    const QString version = QStringLiteral(MANTOLE_PROJECT_VERSION);
    // The version comes from the build's MANTOLE_PROJECT_VERSION, so the table, the program and
    // the package cannot drift apart.
    QCOMPARE(ProgramVersion(), version);
    QCOMPARE(ReadVersionString(TInfo::ProductVersion), version);
    // The file version adds one more field after the package version; with a version "2.1.0", it
    // must look like "2.1.0.N" with exactly three dots.
    QVERIFY(ReadVersionString(TInfo::FileVersion).startsWith(version + QLatin1Char('.')));
    QCOMPARE(ReadVersionString(TInfo::FileVersion).count(QLatin1Char('.')), 3);
    QCOMPARE(VersionTranslation(), QStringLiteral("040C04E4"));
    // A name missing from the table reads as an empty string.
    QCOMPARE(ReadVersionString(TInfo::LegalCopyright), QString()); // no such entry
    for (const QString &program : {QStringLiteral("mantole"), QStringLiteral("mantole-cli"), QStringLiteral("mantole-shell")}) {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without a display, the programs must answer --version without trying to open a window.
        environment.remove(QStringLiteral("DISPLAY")); // answered without a window
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(MANTOLE_BIN_DIR "/") + program, {QStringLiteral("--version")});
        // A run that takes longer than 20 seconds fails the row.
        QVERIFY(run.waitForFinished(20000));
        QCOMPARE(run.exitCode(), 0);
        // Exactly the program's name, a space, the version and a newline, on stdout.
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()), program + QLatin1Char(' ') + version + QLatin1Char('\n'));
    }
}

void TestSmallDialogs::helpTexts_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::newRow("wizard --help") << "mantole" << "--help";
    QTest::newRow("wizard -h") << "mantole" << "-h";
    QTest::newRow("cli --help") << "mantole-cli" << "--help";
    QTest::newRow("cli help") << "mantole-cli" << "help";
}

void TestSmallDialogs::helpTexts()
{
    // On stdout, exit 0, without a display: the wizard opens no window for it.
    QFETCH(QString, program);
    // Both the wizard and the command-line program are checked, each with its long and short
    // spelling.
    QFETCH(QString, argument);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(MANTOLE_BIN_DIR "/") + program, {argument});
    QVERIFY(run.waitForFinished(20000));
    QCOMPARE(run.exitCode(), 0);
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    // The usage text comes first, mentions --version and leaves stderr empty.
    QVERIFY2(out.startsWith(QStringLiteral("Usage:")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("--version")), qPrintable(out));
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()), QString());
}

void TestSmallDialogs::aboutBox()
{
    // The three strings give the close button's text, the translator label's text and that label's
    // tooltip.
    TAbout about({QStringLiteral("Fermer"), QStringLiteral("Ana"), QStringLiteral("the translator")});
    QCOMPARE(about.OKButton->text(), QStringLiteral("Fermer"));
    QCOMPARE(about.Label11->text(), QStringLiteral(MANTOLE_PROJECT_VERSION));
    QCOMPARE(about.LbWebTrans->text(), QStringLiteral("Ana"));
    QCOMPARE(about.LbWebTrans->toolTip(), QStringLiteral("the translator"));
    QList<QUrl> opened;
    // The hook replaces opening a browser, so the test only collects the URLs asked for.
    about.openUrl = [&opened](const QUrl &url) { opened << url; };
    auto *credits = about.findChild<QLabel *>(QStringLiteral("Label5"));
    QVERIFY(credits);
    // Emitted directly, as a click on a link in the credits label would emit it.
    emit credits->linkActivated(QStringLiteral("https://zlib.net/"));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://zlib.net/"))});
    int helpAsked = 0;
    about.openHelp = [&helpAsked] { ++helpAsked; };
    // The help button goes through openHelp once, with no other route.
    about.BttnHlp->click();
    QCOMPARE(helpAsked, 1);
    about.show();
    // OK hides the box; no result value is checked.
    about.OKButton->click();
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
