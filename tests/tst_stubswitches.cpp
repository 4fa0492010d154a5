// The extractor stub's command line, checked on Linux through the same
// headers the stub compiles: the switches it reads, the arguments it quotes
// for the run it starts again with administrator rights (split back as
// CommandLineToArgvW documents it), the selected entries as index ranges,
// the help laid out for a message box, the ticks of the pick-files list
// with the count under it, and the licence's text as its box shows it.

#include "../stub/FileSelection.h"
#include "../stub/HandOver.h"
#include "../stub/HelpLayout.h"
#include "../stub/LicenceText.h"
#include "../stub/Switches.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

// The stub's Overwrite (Extractor.h) needs Windows' headers; its values are
// those of kOverwriteModes, which the rows name.
enum class Overwrite { Ask, Always, Never };

namespace {

// Windows compares switch values ignoring case; the rows only use ASCII.
bool sameAscii(const std::wstring &a, const wchar_t *b)
{
    // Copies b so its length can be checked first: strings of different length never match, so
    // "-d" is not taken for "-dx" or the reverse.
    const std::wstring other = b;
    if (a.size() != other.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so "S" matches "s" but any other character, accented letters
        // included, must match exactly.
        const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
        if (lower(a[i]) != lower(other[i]))
            return false;
    }
    return true;
}

// What Switches::parse should give; a value switch not given is nullopt.
struct ExpectedSwitches {
    // Flags default to false so a row names only those it expects set; readsSwitches compares
    // every field, so an unnamed flag that the parser sets fails the row.
    bool silent = false;
    bool overwriteAll = false;
    bool list = false;
    bool test = false;
    bool help = false;
    bool atOnce = false;
    bool acceptLicence = false;
    // These four stand for switches the parser reports with a has-flag, so nullopt means not given
    // and an empty string means given empty, as the "empty values are given" row tells apart.
    std::optional<std::wstring> folder {};
    std::optional<std::wstring> overwrite {}; // the mode's name
    std::optional<std::wstring> selection {};
    std::optional<std::wstring> command {};
    // These have no has-flag on the parser's side, so not given and given empty compare the same.
    std::wstring password {};
    std::wstring passwordFile {};
    // The argument the parser could not read; when several are bad only the last is kept, and it
    // is empty when all were read.
    std::wstring bad {};
};

using Args = std::vector<std::wstring>;

// One argument list after the program's name, as CommandLineToArgvW splits
// it: blanks outside quotes separate; 2n backslashes and a quote give n
// backslashes and open or close the quotes; 2n+1 and a quote give n and a
// literal quote; backslashes before anything else stay as they are.
Args splitLikeWindows(const std::wstring &line)
{
    Args args;
    std::wstring current;
    // inArgument turns true on any non-blank character, quotes included, so a lone pair of quotes
    // still gives one empty argument, which the hand-over of -i "" and -c "" needs.
    bool inArgument = false;
    bool inQuotes = false;
    for (size_t i = 0; i < line.size();) {
        const wchar_t c = line[i];
        // Only a space or a tab separates, and only outside quotes; a run of blanks gives no empty
        // arguments because inArgument is false after the first.
        if ((c == L' ' || c == L'\t') && !inQuotes) {
            if (inArgument)
                args.push_back(current);
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == L'\\') {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            // Worked: three backslashes and a quote give one backslash, then the odd count adds a
            // literal quote and steps past it; two backslashes and a quote give one backslash and
            // leave the quote for the next pass, which opens or closes the quotes.
            if (i < line.size() && line[i] == L'"') {
                current.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    current += L'"';
                    ++i;
                }
            } else {
                // Backslashes not followed by a quote are kept whole, so the two of "\\server"
                // stay two.
                current.append(backslashes, L'\\');
            }
            continue;
        }
        // Quotes only switch the state and are never copied into the argument.
        if (c == L'"')
            inQuotes = !inQuotes;
        else
            current += c;
        ++i;
    }
    // The last argument has no blank after it, so it is pushed here; a line ending in blanks
    // already pushed it in the loop.
    if (inArgument)
        args.push_back(current);
    return args;
}

// Ticks drawn as text: "x" ticked, "." not.
std::vector<bool> ticks(const QString &drawn)
{
    // Any character but "x" counts as unticked.
    std::vector<bool> selected;
    for (QChar c : drawn)
        selected.push_back(c == QLatin1Char('x'));
    return selected;
}

QString drawn(const std::vector<bool> &selected)
{
    // The inverse of ticks, so a comparison of selections prints as a readable row of "x" and "."
    // when it fails.
    QString text;
    for (bool s : selected)
        text += s ? QLatin1Char('x') : QLatin1Char('.');
    return text;
}

QString q(const std::wstring &text)
{
    // QCOMPARE prints QString values on failure, which the wide strings would not give.
    return QString::fromStdWString(text);
}

QString q(const std::optional<std::wstring> &text)
{
    // The marker keeps a switch not given apart from one given empty when the two are compared.
    return text ? QString::fromStdWString(*text) : QStringLiteral("<not given>");
}

} // namespace

// Declared so QTest::addColumn and QFETCH can carry these types in the data tables.
Q_DECLARE_METATYPE(ExpectedSwitches)
Q_DECLARE_METATYPE(Args)
Q_DECLARE_METATYPE(stubhandover::HandOver)

class TestStubSwitches : public QObject {
    Q_OBJECT

private slots:
    void readsSwitches_data();
    void readsSwitches();
    void quotedArgumentComesBack_data();
    void quotedArgumentComesBack();
    void handOverReadsBackAsTheChoices_data();
    void handOverReadsBackAsTheChoices();
    void selectionRangesComeBack_data();
    void selectionRangesComeBack();
    void rangesPastTheEntriesSelectNothing();
    void tickingCountsWhatIsChosen_data();
    void tickingCountsWhatIsChosen();
    void helpInAMessageBox_data();
    void helpInAMessageBox();
    void licenceShownAsWritten_data();
    void licenceShownAsWritten();
};

void TestStubSwitches::readsSwitches_data()
{
    QTest::addColumn<Args>("args");
    QTest::addColumn<ExpectedSwitches>("expected");
    // No arguments leave every flag false and every value not given.
    QTest::newRow("none") << Args{} << ExpectedSwitches{};
    QTest::newRow("flags, either case, - or /")
        << Args{L"/S", L"-Y", L"/l", L"-T", L"/x"}
        << ExpectedSwitches{.silent = true, .overwriteAll = true, .list = true, .test = true, .atOnce = true};
    QTest::newRow("-?") << Args{L"-?"} << ExpectedSwitches{.help = true};
    QTest::newRow("/H") << Args{L"/H"} << ExpectedSwitches{.help = true};
    QTest::newRow("-a with -s") << Args{L"-s", L"/A"} << ExpectedSwitches{.silent = true, .acceptLicence = true};
    QTest::newRow("the licence accepted in words, any case, - or /")
        << Args{L"-accept-licence", L"/ACCEPT-Licence"} << ExpectedSwitches{.acceptLicence = true};
    // A word with neither "-" nor "/" before it is not read as a switch, even when it spells one.
    QTest::newRow("accept-licence needs its mark") << Args{L"accept-licence"} << ExpectedSwitches{.bad = L"accept-licence"};
    // Both are bad; only "-accept" is reported because it comes last.
    QTest::newRow("accept-licence spelt otherwise")
        << Args{L"--accept-licence", L"-accept"} << ExpectedSwitches{.bad = L"-accept"};
    // The argument after -d is taken as its value whatever it looks like, so the licence is not
    // accepted here.
    QTest::newRow("accept-licence is no value of -d")
        << Args{L"-d", L"-accept-licence"} << ExpectedSwitches{.folder = L"-accept-licence"};
    QTest::newRow("values kept as given")
        << Args{L"-d", L"C:\\My Folder\\", L"-p", L" pass word ", L"-k", L"C:\\Temp\\sfx1-key.txt", L"-i", L"0-3,7",
                L"-c", L"\"><setup.exe\" /q"}
        << ExpectedSwitches{.folder = L"C:\\My Folder\\", .selection = L"0-3,7", .command = L"\"><setup.exe\" /q",
                            .password = L" pass word ", .passwordFile = L"C:\\Temp\\sfx1-key.txt"};
    // Same rule: "-s" becomes the password and "/x" the folder, so neither flag is set.
    QTest::newRow("a value that looks like a switch")
        << Args{L"-p", L"-s", L"-d", L"/x"} << ExpectedSwitches{.folder = L"/x", .password = L"-s"};
    QTest::newRow("empty values are given") << Args{L"-c", L"", L"-i", L"", L"-d", L""}
                                             << ExpectedSwitches{.folder = L"", .selection = L"", .command = L""};
    // The mode is matched in any case and compared by its name in kOverwriteModes, which is lower
    // case, so "ALWAYS" reads back as "always".
    QTest::newRow("-o, any case") << Args{L"-O", L"ALWAYS"} << ExpectedSwitches{.overwrite = L"always"};
    QTest::newRow("-o never") << Args{L"-o", L"never"} << ExpectedSwitches{.overwrite = L"never"};
    QTest::newRow("-o ask") << Args{L"-o", L"Ask"} << ExpectedSwitches{.overwrite = L"ask"};
    // The rule stays Ask, but -o was given and the run stops on it.
    QTest::newRow("-o, unknown mode")
        << Args{L"-o", L"sometimes"} << ExpectedSwitches{.overwrite = L"ask", .bad = L"-o sometimes"};
    // A value switch with nothing after it is itself the bad argument, while the flags before it
    // still count.
    QTest::newRow("value missing at the end")
        << Args{L"-s", L"-d"} << ExpectedSwitches{.silent = true, .bad = L"-d"};
    QTest::newRow("unknown letter") << Args{L"-q", L"-s"} << ExpectedSwitches{.silent = true, .bad = L"-q"};
    QTest::newRow("long switch") << Args{L"--silent"} << ExpectedSwitches{.bad = L"--silent"};
    QTest::newRow("a word alone") << Args{L"setup"} << ExpectedSwitches{.bad = L"setup"};
    QTest::newRow("the last bad one is told") << Args{L"-q", L"-z"} << ExpectedSwitches{.bad = L"-z"};
}

void TestStubSwitches::readsSwitches()
{
    QFETCH(Args, args);
    QFETCH(ExpectedSwitches, expected);
    // The parser is given sameAscii to compare switch names, standing in for the Windows
    // comparison.
    const Switches s = Switches::parse(args, sameAscii);
    QCOMPARE(s.silent, expected.silent);
    QCOMPARE(s.overwriteAll, expected.overwriteAll);
    QCOMPARE(s.list, expected.list);
    QCOMPARE(s.test, expected.test);
    QCOMPARE(s.help, expected.help);
    QCOMPARE(s.atOnce, expected.atOnce);
    QCOMPARE(s.acceptLicence, expected.acceptLicence);
    // Each has-flag is turned back into an optional so that a value given empty and one not given
    // fail differently.
    QCOMPARE(q(s.hasFolder ? std::optional(s.folder) : std::nullopt), q(expected.folder));
    // The enum's number indexes kOverwriteModes, which relies on Overwrite here listing Ask,
    // Always, Never in that table's order.
    QCOMPARE(q(s.hasOverwrite ? std::optional<std::wstring>(kOverwriteModes[static_cast<int>(s.overwrite)])
                              : std::nullopt),
             q(expected.overwrite));
    QCOMPARE(q(s.hasSelection ? std::optional(s.selection) : std::nullopt), q(expected.selection));
    QCOMPARE(q(s.hasCommand ? std::optional(s.command) : std::nullopt), q(expected.command));
    QCOMPARE(q(s.password), q(expected.password));
    QCOMPARE(q(s.passwordFile), q(expected.passwordFile));
    QCOMPARE(q(s.bad), q(expected.bad));
}

void TestStubSwitches::quotedArgumentComesBack_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("quoted");
    // No blank or quote needs no quotes, and the trailing backslash stays single because no
    // closing quote follows it.
    QTest::newRow("plain, as it is") << "C:\\Demo\\" << "C:\\Demo\\";
    // Quoted so the empty value still counts as an argument after -c.
    QTest::newRow("empty") << "" << "\"\"";
    QTest::newRow("blank") << "C:\\My Demo" << "\"C:\\My Demo\"";
    QTest::newRow("tab") << "a\tb" << "\"a\tb\"";
    // The closing quote must not read as escaped.
    QTest::newRow("blank and trailing backslash") << "C:\\My Demo\\" << "\"C:\\My Demo\\\\\"";
    QTest::newRow("two trailing backslashes") << "C:\\My Demo\\\\" << "\"C:\\My Demo\\\\\\\\\"";
    QTest::newRow("a quote") << "say \"hi\"" << "\"say \\\"hi\\\"\"";
    // The backslash before the quote is doubled and the quote escaped: three backslashes and a
    // quote split back to one backslash and a literal quote.
    QTest::newRow("backslash before a quote") << "a\\\"b" << "\"a\\\\\\\"b\"";
    // Backslashes not before a quote are left as they are, even inside the quotes.
    QTest::newRow("backslashes inside stay single") << "\\\\server\\share dir\\x" << "\"\\\\server\\share dir\\x\"";
    QTest::newRow("command with marks") << "cmd /c copy ><a.txt \"><b c.txt\""
                                        << "\"cmd /c copy ><a.txt \\\"><b c.txt\\\"\"";
}

void TestStubSwitches::quotedArgumentComesBack()
{
    QFETCH(QString, arg);
    QFETCH(QString, quoted);
    const std::wstring made = stubhandover::quoteArgument(arg.toStdWString());
    QCOMPARE(q(made), quoted);
    // The quoted value sits between -c and -s so that a wrongly closed quote would swallow -s or
    // split the value, which the count of three catches.
    const Args back = splitLikeWindows(L"-c " + made + L" -s");
    QCOMPARE(back.size(), size_t(3));
    QCOMPARE(q(back[1]), arg);
}

void TestStubSwitches::handOverReadsBackAsTheChoices_data()
{
    using stubhandover::HandOver;
    QTest::addColumn<HandOver>("handOver");
    QTest::addColumn<QString>("parameters");
    // The hand-over always starts with -x, -d and -o, even with the mode Ask; other switches
    // follow only when chosen.
    QTest::newRow("folder and rule only")
        << HandOver{.folder = L"C:\\Demo", .overwrite = Overwrite::Never} << "-x -d C:\\Demo -o never";
    QTest::newRow("every choice, with blanks and quotes")
        << HandOver{.folder = L"C:\\Program Files\\My Demo\\",
                    .overwrite = Overwrite::Always,
                    .hasSelection = true,
                    .selection = L"0-41,43",
                    .keyFile = L"C:\\Users\\Jo Doe\\Temp\\sfx1f-key.txt",
                    .hasCommand = true,
                    .command = L"\"><setup.exe\" /log=\"><log.txt\""}
        << "-x -d \"C:\\Program Files\\My Demo\\\\\" -o always -i 0-41,43 -k \"C:\\Users\\Jo Doe\\Temp\\sfx1f-key.txt\" "
           "-c \"\\\"><setup.exe\\\" /log=\\\"><log.txt\\\"\"";
    // A selection that is set but empty goes as -i "", so the restarted run sees a selection of
    // nothing rather than no selection at all.
    QTest::newRow("nothing selected, command cleared")
        << HandOver{.folder = L"D:\\", .hasSelection = true, .hasCommand = true}
        << "-x -d D:\\ -o ask -i \"\" -c \"\"";
    // A selection naming a file with "@" is passed as it is; it has no blank, so it needs no
    // quotes.
    QTest::newRow("selection through a file")
        << HandOver{.folder = L"C:\\Demo", .hasSelection = true, .selection = L"@C:\\Temp\\sfx1f-selection.txt"}
        << "-x -d C:\\Demo -o ask -i @C:\\Temp\\sfx1f-selection.txt";
    QTest::newRow("the licence accepted") << HandOver{.folder = L"C:\\Demo", .licenceAccepted = true}
                                          << "-x -d C:\\Demo -o ask -a";
}

void TestStubSwitches::handOverReadsBackAsTheChoices()
{
    QFETCH(stubhandover::HandOver, handOver);
    QFETCH(QString, parameters);
    const std::wstring made = handOver.parameters();
    QCOMPARE(q(made), parameters);
    // The parameters are split as Windows would and parsed again, so every choice must come back
    // unchanged.
    const Switches s = Switches::parse(splitLikeWindows(made), sameAscii);
    QCOMPARE(q(s.bad), QString());
    // Set by the leading -x.
    QVERIFY(s.atOnce);
    QVERIFY(s.hasFolder);
    QCOMPARE(q(s.folder), q(handOver.folder));
    QVERIFY(s.hasOverwrite);
    QCOMPARE(static_cast<int>(s.overwrite), static_cast<int>(handOver.overwrite));
    QCOMPARE(s.hasSelection, handOver.hasSelection);
    QCOMPARE(q(s.selection), q(handOver.selection));
    QCOMPARE(q(s.passwordFile), q(handOver.keyFile));
    QCOMPARE(s.hasCommand, handOver.hasCommand);
    QCOMPARE(q(s.command), q(handOver.command));
    QCOMPARE(s.acceptLicence, handOver.licenceAccepted);
    // The hand-over sets no flag the choices did not name.
    QVERIFY(!s.silent && !s.overwriteAll && !s.list && !s.test && !s.help);
}

void TestStubSwitches::selectionRangesComeBack_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("ranges");
    // Indexes count from 0; a run of two or more is written first-last, a single index alone, all
    // joined by commas.
    QTest::newRow("none") << "...." << "";
    QTest::newRow("all") << "xxxx" << "0-3";
    QTest::newRow("one") << "..x." << "2";
    QTest::newRow("singles") << "x.x.x" << "0,2,4";
    // Worked: "xx.x.xxx" ticks 0,1, then 3, then 5,6,7, giving "0-1,3,5-7".
    QTest::newRow("runs and singles") << "xx.x.xxx" << "0-1,3,5-7";
    QTest::newRow("the last one") << ".........x" << "9";
    QTest::newRow("two-digit indexes") << "..........xxx.x" << "10-12,14";
}

void TestStubSwitches::selectionRangesComeBack()
{
    QFETCH(QString, selected);
    QFETCH(QString, ranges);
    QCOMPARE(q(stubhandover::selectionRanges(ticks(selected))), ranges);
    // The other way round: the ranges, with the entry count, must draw the same ticks.
    QCOMPARE(drawn(stubhandover::selectionFromRanges(ranges.toStdWString(), size_t(selected.size()))), selected);
}

void TestStubSwitches::rangesPastTheEntriesSelectNothing()
{
    // An archive of 4 entries handed ranges of a bigger one: only what exists.
    QCOMPARE(drawn(stubhandover::selectionFromRanges(L"2-9,12,99999999999999999", 4)), QStringLiteral("..xx"));
    // Every other entry of 20,000: past 8,000 characters, the hand-over goes
    // through a file, read back the same.
    std::vector<bool> alternate(20000);
    // Even indexes only, so no two ticked entries touch and each index stands alone:
    // "0,2,4,...,19998", 10,000 numbers with 9,999 commas.
    for (size_t i = 0; i < alternate.size(); i += 2)
        alternate[i] = true;
    const std::wstring ranges = stubhandover::selectionRanges(alternate);
    QVERIFY(ranges.size() > 8000);
    QVERIFY(stubhandover::selectionFromRanges(ranges, alternate.size()) == alternate);
}

namespace {

// The pick-files list's view of an entry (the stub's StubEntry).
struct ListedEntry {
    std::wstring name;
    uint64_t uncompressedSize = 0;
    // A name ending in "/" is a folder; an empty name is not one.
    bool isFolder() const { return !name.empty() && name.back() == L'/'; }
};

// A folder, what is inside it (one file in a subfolder), a file beside it
// whose name starts like the folder's, and one at the top.
const std::vector<ListedEntry> kListed = {{L"docs/", 0},          {L"docs/a.txt", 1000},    {L"docs/sub/", 0},
                                          {L"docs/sub/b.txt", 200}, {L"docs-old.txt", 30}, {L"readme.txt", 4}};

} // namespace

void TestStubSwitches::tickingCountsWhatIsChosen_data()
{
    QTest::addColumn<QString>("start"); // the ticks before, "x" ticked
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("after");
    QTest::addColumn<qulonglong>("files");
    QTest::addColumn<qulonglong>("bytes");
    // Unticking "docs/" unticks the three entries under it but not "docs-old.txt", whose name only
    // starts the same; what is left is 30 + 4 bytes in 2 files.
    QTest::newRow("unticking a folder unticks its contents") << "xxxxxx" << 0 << false << "....xx" << 2ull << 34ull;
    // Only "docs/sub/" and its file go; the rest is 1000 + 30 + 4 = 1034 bytes in 3 files, folders
    // not counted as files.
    QTest::newRow("a subfolder alone") << "xxxxxx" << 2 << false << "xx..xx" << 3ull << 1034ull;
    // Ticking "docs/" ticks everything under it: a.txt and b.txt, 1000 + 200 = 1200 bytes.
    QTest::newRow("ticking a folder ticks its contents") << "......" << 0 << true << "xxxx.." << 2ull << 1200ull;
    // Leaves a.txt, b.txt and docs-old.txt: 1000 + 200 + 30 = 1230 bytes.
    QTest::newRow("one file") << "xxxxxx" << 5 << false << "xxxxx." << 3ull << 1230ull;
    QTest::newRow("the last file unticked") << ".....x" << 5 << false << "......" << 0ull << 0ull;
}

void TestStubSwitches::tickingCountsWhatIsChosen()
{
    QFETCH(QString, start);
    QFETCH(int, clicked);
    QFETCH(bool, ticked);
    QFETCH(QString, after);
    QFETCH(qulonglong, files);
    QFETCH(qulonglong, bytes);
    std::vector<bool> selected = ticks(start);
    stubselection::tick(kListed, selected, static_cast<size_t>(clicked), ticked);
    QCOMPARE(selected, ticks(after));
    const stubselection::Contents chosen = stubselection::chosenContents(kListed, selected);
    QCOMPARE(chosen.files, files);
    QCOMPARE(chosen.bytes, bytes);
    // Without a list to tick in, everything is extracted and counted.
    QCOMPARE(stubselection::chosenContents(kListed, {}).files, 4ull);
}

void TestStubSwitches::helpInAMessageBox_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("boxed");
    QTest::newRow("columns become dashes")
        << "Usage: demo.exe [switches]\n\n  -s           silent\n  -d FOLDER    extract into FOLDER\n"
        << QString::fromWCharArray(L"Usage: demo.exe [switches]\n\n-s \u2013 silent\n-d FOLDER \u2013 extract into FOLDER\n");
    // A single line break inside a paragraph becomes a blank; a blank line between paragraphs is
    // kept.
    QTest::newRow("paragraph lines join, paragraphs stay apart")
        << "Exit codes: 0 success,\n1 error.\n\nMore text.\n"
        << "Exit codes: 0 success, 1 error.\n\nMore text.\n";
}

void TestStubSwitches::helpInAMessageBox()
{
    QFETCH(QString, help);
    QFETCH(QString, boxed);
    QCOMPARE(q(stubhelp::forMessageBox(help.toStdWString())), boxed);
    // For the console each line feed becomes CR LF and one more CR LF ends the text.
    QCOMPARE(q(stubhelp::forConsole(help.toStdWString())), QString(help).replace('\n', QStringLiteral("\r\n")) + "\r\n");
}

void TestStubSwitches::licenceShownAsWritten_data()
{
    // The resource's UTF-8, decoded as the stub decodes it; the box breaks
    // lines at CR LF only.
    QTest::addColumn<QByteArray>("resource");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Unix line ends") << QByteArray("Terms\n\n1. Use it.\n") << "Terms\r\n\r\n1. Use it.\r\n";
    QTest::newRow("Windows line ends kept") << QByteArray("Terms\r\n\r\n1.") << "Terms\r\n\r\n1.";
    // Worked: LF, a lone CR and CR LF each become CR LF, so "d\n\re" gives "d", two line ends,
    // then "e".
    QTest::newRow("mixed, and a lone CR") << QByteArray("a\r\nb\nc\rd\n\re") << "a\r\nb\r\nc\r\nd\r\n\r\ne";
    QTest::newRow("byte order mark dropped") << QByteArray("\xEF\xBB\xBFLicence \xC3\xA9t\xC3\xA9\n")
                                             << QString::fromUtf8("Licence été\r\n");
    // Only a mark at the very start is dropped; later it is decoded as text.
    QTest::newRow("a mark further on is text") << QByteArray("a\xEF\xBB\xBF") << QString::fromUtf8("a\xEF\xBB\xBF");
    QTest::newRow("only the mark") << QByteArray("\xEF\xBB\xBF") << "";
}

void TestStubSwitches::licenceShownAsWritten()
{
    QFETCH(QByteArray, resource);
    QFETCH(QString, shown);
    // The mark is cut from the bytes before decoding, then line ends are converted on the decoded
    // text.
    const std::string utf8 = stublicence::withoutByteOrderMark(resource.toStdString());
    QCOMPARE(q(stublicence::withWindowsLineEnds(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdWString())),
             shown);
}

QTEST_GUILESS_MAIN(TestStubSwitches)
#include "tst_stubswitches.moc"
