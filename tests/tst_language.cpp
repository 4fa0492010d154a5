// The translation component: passes over property paths, list values,
// lookups and the registry copy, on real widgets.

#include "Fixtures.h"
#include "LanguageFilePath.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "TLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// A component with the kinds of property a pass can set.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int Count READ count WRITE setCount)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(bool Flag READ flag WRITE setFlag)

public:
    using QWidget::QWidget;
    // The Q_PROPERTY names start with a capital letter while the files write count, items and
    // caption, so property names are matched without regard to case.
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    QStringList items() const { return m_items; }
    void setItems(const QStringList &items) { m_items = items; }
    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }

private:
    // The start value shows whether a pass wrote to this property.
    QString m_caption = QStringLiteral("before");
    int m_count = 0;
    QStringList m_items;
    bool m_flag = false;
};

// Each slot gets a fresh form from init, so no widget state carries over. One temporary folder
// holds every language file and store, and later slots overwrite files that reuse the same name,
// such as t.lgn.
class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void appliesPaths_data();
    void appliesPaths();
    void integerAndListProperties();
    void badIntegerStopsThePass();
    void notifications();
    void missingEntriesKeepThePreviousLanguage();
    void splitsLists_data();
    void splitsLists();
    void separatorDefaultsToComma();
    void lookups();
    void lookupsReadTheFileAfresh();
    void registryEntries();
    void registryWithoutSection();
    void registryWriteFailure();
    void languageFilePath_data();
    void languageFilePath();

private:
    QString writeLanguageFile(const QString &name, const QByteArray &text);

    // Lives as long as the test object, so files from earlier slots stay until the run ends.
    QTemporaryDir m_dir;
    // Owns the whole widget tree, and the label and gauge are deleted with it.
    std::unique_ptr<QWidget> m_form;
    // Non-owning; valid only between init and cleanup.
    QLabel *m_label = nullptr;
    Gauge *m_gauge = nullptr;
};

QString TestLanguage::writeLanguageFile(const QString &name, const QByteArray &text)
{
    const QString path = m_dir.filePath(name);
    Fixtures::write(path, text);
    return path;
}

// A window "WzdForm" whose components sit inside a page, as in the wizard.
void TestLanguage::init()
{
    // Every path must start with this object name, so a path that begins with another name
    // resolves to nothing.
    m_form = std::make_unique<QWidget>();
    m_form->setObjectName(QStringLiteral("WzdForm"));
    // A known title lets the test see that WzdForm.caption lands on the window title.
    m_form->setWindowTitle(QStringLiteral("window"));
    auto *page = new QWidget(m_form.get());
    // The label and gauge sit under this page, yet paths reach them with or without paZip, so
    // lookup searches all descendants and not only direct children.
    page->setObjectName(QStringLiteral("paZip"));
    auto *layout = new QVBoxLayout(page);
    // The value expected whenever a pass must leave the label alone.
    m_label = new QLabel(QStringLiteral("old"), page);
    m_label->setObjectName(QStringLiteral("LbZip2"));
    layout->addWidget(m_label);
    m_gauge = new Gauge(page);
    m_gauge->setObjectName(QStringLiteral("Gauge"));
    layout->addWidget(m_gauge);
}

void TestLanguage::cleanup()
{
    // Deleting the form here means nothing survives into the next slot's init.
    m_form.reset();
}

void TestLanguage::appliesPaths_data()
{
    // Each row is one Properties entry plus the matching line of a one-section file; the label's
    // text and tool tip are checked afterwards.
    QTest::addColumn<QString>("listLine");
    QTest::addColumn<QByteArray>("fileLine");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedHint");

    const QString old = QStringLiteral("old");
    // A trailing blank in the list entry and mixed case and padding in the file still match, and
    // the value loses its outer blanks.
    QTest::newRow("case and blanks ignored") << QStringLiteral("WzdForm.LbZip2.caption ")
                                            << QByteArray("  wzdform.lbzip2.CAPTION  = Bonjour ") << "Bonjour" << "";
    // Single quotes around a value are removed, but the blanks inside them stay.
    QTest::newRow("quotes dropped") << "WzdForm.LbZip2.caption" << QByteArray("WzdForm.LbZip2.caption=' Hi '")
                                    << " Hi " << "";
    QTest::newRow("blanks around segments") << " WzdForm . LbZip2 . caption" << QByteArray(" WzdForm . LbZip2 . caption=x")
                                            << "x" << "";
    // An empty value is skipped and does not clear the text.
    QTest::newRow("empty value leaves it") << "WzdForm.LbZip2.caption" << QByteArray("WzdForm.LbZip2.caption=") << old << "";
    // A leading // turns the entry off even though the file holds a matching line.
    QTest::newRow("switched off line") << "//WzdForm.LbZip2.caption" << QByteArray("//WzdForm.LbZip2.caption=x")
                                       << old << "";
    // This row and the next three name something that does not exist; the pass ignores them
    // without error.
    QTest::newRow("missing component") << "WzdForm.LbZip9.caption" << QByteArray("WzdForm.LbZip9.caption=x") << old << "";
    QTest::newRow("missing form") << "Other.LbZip2.caption" << QByteArray("Other.LbZip2.caption=x") << old << "";
    QTest::newRow("missing property") << "WzdForm.LbZip2.colour" << QByteArray("WzdForm.LbZip2.colour=x") << old << "";
    QTest::newRow("no dot") << "caption" << QByteArray("caption=x") << old << "";
    // The widget's own Qt property name works as well as the caption alias.
    QTest::newRow("Qt name") << "WzdForm.LbZip2.text" << QByteArray("WzdForm.LbZip2.text=t") << "t" << "";
    // Hint is set as the tool tip and leaves the text alone.
    QTest::newRow("hint is the tool tip") << "WzdForm.LbZip2.Hint" << QByteArray("WzdForm.LbZip2.Hint=tip") << old << "tip";
    QTest::newRow("page on the path") << "WzdForm.paZip.LbZip2.caption"
                                      << QByteArray("WzdForm.paZip.LbZip2.caption=deep") << "deep" << "";
    // A 1500-character value arrives as its first 1023 characters.
    QTest::newRow("value cut at 1023") << "WzdForm.LbZip2.caption"
                                       << "WzdForm.LbZip2.caption=" + QByteArray(1500, 'v') << QString(1023, 'v') << "";
}

void TestLanguage::appliesPaths()
{
    QFETCH(QString, listLine);
    QFETCH(QByteArray, fileLine);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedHint);

    TLanguage language;
    // Only the paths listed in Properties are looked up; lines in the file alone apply nothing.
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[Translations]\n" + fileLine + "\n");
    language.Properties = {listLine};
    language.Translate();
    QCOMPARE(m_label->text(), expectedText);
    QCOMPARE(m_label->toolTip(), expectedHint);
}

void TestLanguage::integerAndListProperties()
{
    TLanguage language;
    // The separator matters only for the list-valued Items property.
    language.SetSeparator(QStringLiteral(";"));
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[Translations]\n"
                                                             "WzdForm.Gauge.count= -42 \n"
                                                             "WzdForm.Gauge.items=a; b;;c;\n"
                                                             "WzdForm.Gauge.flag=1\n"
                                                             "WzdForm.Gauge.caption=text\n"
                                                             "WzdForm.caption=Mantole\n");
    language.Properties = {QStringLiteral("WzdForm.Gauge.count"), QStringLiteral("WzdForm.Gauge.items"),
                           QStringLiteral("WzdForm.Gauge.flag"), QStringLiteral("WzdForm.Gauge.caption"),
                           QStringLiteral("WzdForm.caption")};
    language.Translate();
    // Blanks around the value are trimmed before it is converted, so " -42 " becomes -42.
    QCOMPARE(m_gauge->count(), -42);
    // Each item is trimmed, the empty item between two separators stays, and the empty tail after
    // the last separator is dropped.
    QCOMPARE(m_gauge->items(), QStringList({"a", "b", "", "c"}));
    QVERIFY(!m_gauge->flag()); // no text form for flags
    QCOMPARE(m_gauge->caption(), QStringLiteral("text")); // the own property, not the widget's
    // caption on the form itself sets the window title.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Mantole"));
}

void TestLanguage::badIntegerStopsThePass()
{
    TLanguage language;
    bool afterRaised = false;
    // Raised only when a pass finishes, so it shows that the exception cut the pass short.
    language.OnAfterTranslation = [&](TLanguage *) { afterRaised = true; };
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[Translations]\n"
                                                             "WzdForm.Gauge.count=12abc\n"
                                                             "WzdForm.LbZip2.caption=late\n");
    // count comes first, so the error is thrown before the label's entry is reached.
    language.Properties = {QStringLiteral("WzdForm.Gauge.count"), QStringLiteral("WzdForm.LbZip2.caption")};
    try {
        language.Translate();
        QFAIL("no error for a text that is not a number");
    } catch (const TranslationError &error) {
        // The message quotes the raw value from the file.
        QCOMPARE(error.message(), QStringLiteral("'12abc' is not a valid integer value"));
    }
    QVERIFY(!afterRaised);
    QCOMPARE(m_label->text(), QStringLiteral("old"));
}

void TestLanguage::notifications()
{
    TLanguage language;
    QStringList events;
    language.OnBeforeTranslation = [&](TLanguage *sender) {
        QCOMPARE(sender, &language);
        events << QStringLiteral("before");
    };
    language.OnAfterTranslation = [&](TLanguage *) { events << QStringLiteral("after"); };
    // Called with the current value as text. newValue is passed by reference, so the handler can
    // change what gets set.
    language.OnTranslate = [&](TLanguage *, QObject *component, QString property, QString oldValue, QString &newValue) {
        events << component->objectName() + '.' + property + ':' + oldValue + "->" + newValue;
        if (property == QLatin1String("caption"))
            newValue = newValue.toUpper();
    };
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[Translations]\n"
                                                             "WzdForm.LbZip2.caption=new\n"
                                                             "WzdForm.Gauge.count=3\n"
                                                             "WzdForm.Gauge.missing=x\n"
                                                             "WzdForm.Nobody.caption=x\n");
    language.Properties = {QStringLiteral("WzdForm.LbZip2.caption"), QStringLiteral("WzdForm.Gauge.count"),
                           QStringLiteral("WzdForm.Gauge.missing"), QStringLiteral("WzdForm.Nobody.caption"),
                           QStringLiteral("WzdForm.LbZip2.hint")};
    language.Translate();
    // Order: before first, then entries in Properties order, then after. A missing property on a
    // component that exists still raises OnTranslate, while an unknown component, or an entry
    // absent from the file, raises nothing. Both Gauge entries arrive with an empty old text.
    QCOMPARE(events, QStringList({"before", "LbZip2.caption:old->new", "Gauge.count:->3", "Gauge.missing:->x", "after"}));
    // The capitals come from the handler's edit of newValue.
    QCOMPARE(m_label->text(), QStringLiteral("NEW"));
}

void TestLanguage::missingEntriesKeepThePreviousLanguage()
{
    TLanguage language;
    language.Properties = {QStringLiteral("WzdForm.LbZip2.caption"), QStringLiteral("WzdForm.LbZip2.hint")};
    language.FN = writeLanguageFile(QStringLiteral("french.lgn"), "[Translations]\n"
                                                                  "WzdForm.LbZip2.caption=Archive\n"
                                                                  "WzdForm.LbZip2.hint=Choisir\n");
    language.Translate();
    // This file has no caption entry, so the caption set by the first file stays while the hint
    // changes: a new file overwrites only what it holds.
    language.FN = writeLanguageFile(QStringLiteral("custom.lgn"), "[Translations]\nWzdForm.LbZip2.hint=Choose\n");
    language.Translate();
    QCOMPARE(m_label->text(), QStringLiteral("Archive"));
    QCOMPARE(m_label->toolTip(), QStringLiteral("Choose"));
    language.FN = m_dir.filePath(QStringLiteral("missing.lgn"));
    // A file that does not exist changes nothing and raises no error.
    language.Translate();
    QCOMPARE(m_label->toolTip(), QStringLiteral("Choose"));
}

void TestLanguage::splitsLists_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");

    // "a; b;;c;" gives a, b with its blank trimmed, an empty item, c, and a trailing empty item
    // that is dropped.
    QTest::newRow("empty item kept, last empty dropped") << ";" << "a; b;;c;" << QStringList{"a", "b", "", "c"};
    // Only the final empty item is dropped; a leading one stays.
    QTest::newRow("leading separator") << ";" << ";a" << QStringList{"", "a"};
    // Blanks alone give no items at all, not one empty item.
    QTest::newRow("only blanks") << "," << "   " << QStringList{};
    QTest::newRow("no separator in value") << "," << " one item " << QStringList{"one item"};
    // The separator is matched whole, blanks included: y|z has no spaces around its bar, so it
    // stays one item.
    QTest::newRow("longer separator") << " | " << "x | y|z | " << QStringList{"x", "y|z"};
}

void TestLanguage::splitsLists()
{
    QFETCH(QString, separator);
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    TLanguage language;
    language.SetSeparator(separator);
    QCOMPARE(language.SplitList(value), items);
}

void TestLanguage::separatorDefaultsToComma()
{
    TLanguage language;
    // A new translator has no separator, so SplitList returns the trimmed value as a single item.
    QVERIFY(language.Separator().isEmpty());
    QCOMPARE(language.SplitList(QStringLiteral(" a,b ")), QStringList{"a,b"}); // empty: never found
    // A separator that is empty or made only of blanks falls back to a comma; one with text keeps
    // its blanks.
    language.SetSeparator(QStringLiteral("  "));
    QCOMPARE(language.Separator(), QStringLiteral(","));
    language.SetSeparator(QString());
    QCOMPARE(language.Separator(), QStringLiteral(","));
    language.SetSeparator(QStringLiteral(" ; "));
    QCOMPARE(language.Separator(), QStringLiteral(" ; "));
}

void TestLanguage::lookups()
{
    TLanguage language;
    // No file yet: the built-in English texts, never a raw id.
    QCOMPARE(language.ReadMessage(QStringLiteral("Msg_QuitWizard")),
             PrivateProfile(TLanguage::BuiltInEnglish()).readString(QStringLiteral("Messages"), QStringLiteral("Msg_QuitWizard"), QString()));
    QVERIFY(language.ReadMessage(QStringLiteral("Msg_QuitWizard")) != QLatin1String("Msg_QuitWizard"));
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[messages]\n"
                                                             "Msg_QuitWizard=Quitter ?\n"
                                                             "Msg_DatasErr=\n"
                                                             "Msg_DatasErr=second\n"
                                                             "[Buttons]\nsYes=Oui\n"
                                                             "[Thanks]\nsHint=\"  merci  \"\n");
    // Section and key names are matched without case, so [messages] serves ReadMessage and
    // msg_quitwizard finds Msg_QuitWizard.
    QCOMPARE(language.ReadMessage(QStringLiteral("msg_quitwizard")), QStringLiteral("Quitter ?"));
    // The first of the two equal keys wins, and its empty value is returned as it is, instead of
    // the later line or the English text.
    QCOMPARE(language.ReadMessage(QStringLiteral("Msg_DatasErr")), QString()); // present but empty
    // A text the file lacks is the English one; a name no text has is itself.
    const PrivateProfile builtIn(TLanguage::BuiltInEnglish());
    QCOMPARE(language.ReadMessage(QStringLiteral("Msg_TypeALine")),
             builtIn.readString(QStringLiteral("Messages"), QStringLiteral("Msg_TypeALine"), QString()));
    QCOMPARE(language.ReadButton(QStringLiteral("sNo")), builtIn.readString(QStringLiteral("Buttons"), QStringLiteral("sNo"), QString()));
    QVERIFY(language.ReadButton(QStringLiteral("sNo")) != QLatin1String("sNo"));
    QCOMPARE(language.ReadMessage(QStringLiteral("Msg_NoSuchText")), QStringLiteral("Msg_NoSuchText"));
    QCOMPARE(language.ReadMessage(QStringLiteral("sYes")), QStringLiteral("sYes")); // other section
    QCOMPARE(language.ReadButton(QStringLiteral("sYes")), QStringLiteral("Oui"));
    // Double quotes are removed like single ones, and the blanks inside them stay.
    QCOMPARE(language.ReadThanks(QStringLiteral("sHint")), QStringLiteral("  merci  "));
}

void TestLanguage::lookupsReadTheFileAfresh()
{
    TLanguage language;
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[Messages]\nCap_paZip=one\n");
    QCOMPARE(language.ReadMessage(QStringLiteral("Cap_paZip")), QStringLiteral("one"));
    // Nothing is cached, so rewriting the file between calls changes the answer.
    writeLanguageFile(QStringLiteral("t.lgn"), "[Messages]\nCap_paZip=two\n");
    QCOMPARE(language.ReadMessage(QStringLiteral("Cap_paZip")), QStringLiteral("two"));
}

void TestLanguage::registryEntries()
{
    TLanguage language;
    // The key entry names the key to write into; Menu and menu count as one name, and the first
    // line, Texte, is kept.
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[reg]\n"
                                                             "key=Foo\\Bar\n"
                                                             "Menu=Texte\n"
                                                             "Empty=\n"
                                                             "menu=second\n");
    RegistryStore store(m_dir.filePath(QStringLiteral("classes-root.ini")));
    language.WriteRegistryEntries(store);
    // The key named by the key entry exists after the write.
    QVERIFY(store.openKey(QStringLiteral("Foo\\Bar"), false));
    // The key entry is also stored as a value under that key.
    QCOMPARE(store.readString(QStringLiteral("key")), std::optional<QString>(QStringLiteral("Foo\\Bar")));
    QCOMPARE(store.readString(QStringLiteral("Menu")), std::optional<QString>(QStringLiteral("Texte")));
    // An entry with an empty value is not written.
    QVERIFY(!store.readString(QStringLiteral("Empty")));
}

void TestLanguage::registryWithoutSection()
{
    TLanguage language;
    // With no file there is no [reg] section, yet the key TEST is still created, holding no key
    // value.
    language.FN = m_dir.filePath(QStringLiteral("missing.lgn"));
    RegistryStore store(m_dir.filePath(QStringLiteral("classes-root.ini")));
    language.WriteRegistryEntries(store);
    QVERIFY(store.keyExists(QStringLiteral("TEST")));
    QVERIFY(store.openKey(QStringLiteral("TEST"), false));
    QVERIFY(!store.readString(QStringLiteral("key")));
}

void TestLanguage::registryWriteFailure()
{
    TLanguage language;
    language.FN = writeLanguageFile(QStringLiteral("t.lgn"), "[reg]\nkey=Foo\nMenu=Texte\n");
    // The store's folder is a file, so nothing can be written there.
    writeLanguageFile(QStringLiteral("blocker"), "x");
    RegistryStore store(m_dir.filePath(QStringLiteral("blocker/classes-root.ini")));
    try {
        language.WriteRegistryEntries(store);
        QFAIL("no error for a store that cannot be written");
    } catch (const RegistryWriteError &error) {
        // The error names the first entry that could not be written.
        QCOMPARE(error.message(), QStringLiteral("Erreur à définition des données pour 'key'"));
    }
}

void TestLanguage::languageFilePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");

    // The name is lowered and given .lgn, then joined to the folder with a single slash, whether
    // or not the folder already ends in one.
    QTest::newRow("French") << "French" << "/opt/mantole" << "/opt/mantole/french.lgn";
    QTest::newRow("settings in capitals") << "ENGLISH" << "/opt/mantole/" << "/opt/mantole/english.lgn";
    QTest::newRow("already lower") << "espanol" << "/p" << "/p/espanol.lgn";
    // Only A to Z are lowered: É and Ñ keep their case, while S, P, A, O and L become lowercase.
    QTest::newRow("only A-Z change") << "ÉSPAÑOL" << "/p" << "/p/ÉspaÑol.lgn";
}

void TestLanguage::languageFilePath()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(LanguageFilePath(name, folder), path);
}

// QTEST_MAIN creates a QApplication, which the widgets built in init need.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
