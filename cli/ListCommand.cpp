/*
 * Implements the list command. run takes one archive path and an optional --json flag, opens the
 * archive through TZipArchiver with keepEntries off, and prints it either as a column table or as
 * one JSON document. Both printers walk the directory again through ForEachEntry and write through
 * Output, which gathers up to 64 KiB before each fwrite to stdout. Engine messages are caught by
 * the onMessage callback into a list that only the JSON form prints. Exit codes are 2 for bad
 * arguments, 1 when the archive cannot be taken, opened or fully read, and 0 otherwise.
 */
#include "ListCommand.h"

#include "CliFiles.h"
#include "ControlCharacters.h"
#include "JsonText.h"
#include "TerminalHost.h"
#include "ZipArchiver.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One engine message as --json reports it: the archiver's error code at the moment the message was
// raised, and its text.
struct ReportedMessage {
    int id;
    QString text;
};

// Entry names are shown as the ZIP format stores them, with "/".
std::string displayName(std::string_view fileName)
{
    // Every backslash becomes a slash, so a stored name docs\a.txt shows as docs/a.txt; slashes
    // already there are kept.
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Control characters in names and comments (escape sequences, carriage
// returns, direction overrides) would act on the terminal instead of being
// shown: they appear as \xHH or \uHHHH, as --json writes them, and as the
// extraction library names an entry it refuses for them.
std::string escapeControls(std::string_view text)
{
    return zipformat::escapeControls(text);
}

std::string escapeControls(const QString &text)
{
    return escapeControls(std::string_view(text.toStdString()));
}

std::string dosDateTimeText(uint32_t dateTime, char separator)
{
    // The packed DOS value holds the date in the high 16 bits: year since 1980 in 7 bits, month in
    // 4, day in 5. The time is in the low 16: hour in 5, minute in 6, halved seconds in 5. Time
    // 0x8C2F gives hour 17, minute 33 and 15 * 2 = 30 seconds, so seconds are always even.
    const unsigned date = dateTime >> 16;
    const unsigned time = dateTime & 0xFFFF;
    // 24 bytes hold the 19 characters of YYYY-MM-DD HH:MM:SS and the terminator; the largest year,
    // 1980 + 127, still has four digits.
    char text[24];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u%c%02u:%02u:%02u", 1980 + (date >> 9),
                  (date >> 5) & 15, date & 31, separator, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    return text;
}

const char *methodName(uint16_t method)
{
    // Standard ZIP method numbers; any other number reads Unknown in the table, while --json
    // writes the number itself.
    switch (method) {
    case 0: return "Stored";
    case 8: return "Deflate";
    case 9: return "Defl64";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstd";
    case 95: return "XZ";
    case 99: return "AES";
    default: return "Unknown";
    }
}

// Output goes out in pieces, so memory does not grow with the listing.
class Output {
public:
    // The destructor writes what is left, so an early return from a printer still emits every line
    // appended before it.
    ~Output() { flush(); }
    Output &operator<<(const std::string &text) { return append(text.data(), text.size()); }
    Output &operator<<(const char *text) { return append(text, std::strlen(text)); }
    Output &operator<<(char c) { return append(&c, 1); }
    Output &operator<<(const QString &text) { return *this << text.toStdString(); }
    Output &operator<<(long long n) { return *this << std::to_string(n); }
    Output &operator<<(unsigned long long n) { return *this << std::to_string(n); }
    Output &append(const char *data, size_t size)
    {
        m_buffer.append(data, size);
        // Flushed once 64 KiB have gathered, so one fwrite carries many lines and the buffer stays
        // near that size unless a single piece is larger.
        if (m_buffer.size() >= 64 * 1024)
            flush();
        return *this;
    }
    void flush()
    {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

const char *jsonBool(bool value)
{
    return value ? "true" : "false";
}

// False when the entries could not all be read again.
bool printText(TZipArchiver &za, const QString &path)
{
    Output out;
    // One scratch line is reused for each snprintf-formatted row. Names and comments are appended
    // to out separately, so the 160-byte limit never cuts them.
    char line[160];
    out << "Archive: " << escapeControls(path) << '\n';
    std::snprintf(line, sizeof line,
                  "Start %lld, end %lld, file size %lld, directory at %lld%s%s\n",
                  static_cast<long long>(za.ArchiveStart()), static_cast<long long>(za.ArchiveEnd()),
                  static_cast<long long>(za.PhysicalSize()), static_cast<long long>(za.CentralDirOffset()),
                  za.OffsetsMismatch() ? ", offsets not shifted" : "",
                  za.Spanned() ? ", spans several volumes" : "");
    out << line;
    if (!za.ArchiveComment().isEmpty())
        out << "Comment: " << escapeControls(za.ArchiveComment()) << '\n';
    // The column heads match the row format's widths: 12, 12, 7 and 8 characters, then the
    // 19-character date and time.
    out << "      Length   Compressed  Method   CRC-32    Date       Time      Name\n";
    out << "------------ ------------ ------- -------- ------------------- ----\n";
    uint64_t totalLength = 0;
    uint64_t totalCompressed = 0;
    // Entries are not kept (see run), so the directory is read again here. The callback sees each
    // entry in turn, and ForEachEntry reports false when it could not reach them all.
    const bool read = za.ForEachEntry([&](const ZipDirEntry &e) {
        // A * after the date marks an encrypted entry; otherwise a space keeps the name column
        // aligned.
        std::snprintf(line, sizeof line, "%12llu %12llu %-7s %08x %s%s ",
                      static_cast<unsigned long long>(e.UncompressedSize),
                      static_cast<unsigned long long>(e.CompressedSize), methodName(e.Method), e.CRC32,
                      dosDateTimeText(e.DateTime, ' ').c_str(), e.Encrypted ? "*" : " ");
        // The names the engine reads are those the extraction library
        // reads, so a name typed back from a listing selects its entry.
        out << line << escapeControls(displayName(e.FileNameUtf8()));
        if (!e.FileCommentUtf8().empty())
            out << "  [" << escapeControls(e.FileCommentUtf8()) << ']';
        out << '\n';
        // The totals are 64-bit, so sums past 4 GiB do not wrap.
        totalLength += e.UncompressedSize;
        totalCompressed += e.CompressedSize;
    });
    // Without a full pass the totals would be partial, so no totals line is printed; the rows
    // already written still reach stdout when out is destroyed.
    if (!read)
        return false;
    std::snprintf(line, sizeof line, "------------ ------------\n%12llu %12llu %d entries\n",
                  static_cast<unsigned long long>(totalLength),
                  static_cast<unsigned long long>(totalCompressed), za.Count());
    out << line;
    return true;
}

// False when the entries could not all be read again.
bool printJson(TZipArchiver &za, const QList<ReportedMessage> &messages)
{
    Output out;
    // Archive fields come first, named after the archiver's accessors. Texts go through
    // jsonString, so control characters come out escaped rather than raw.
    out << "{\n  \"archive\": {"
        << "\n    \"ArchiveStart\": " << static_cast<long long>(za.ArchiveStart())
        << ",\n    \"ArchiveEnd\": " << static_cast<long long>(za.ArchiveEnd())
        << ",\n    \"PhysicalSize\": " << static_cast<long long>(za.PhysicalSize())
        << ",\n    \"CentralDirOffset\": " << static_cast<long long>(za.CentralDirOffset())
        << ",\n    \"OffsetsMismatch\": " << jsonBool(za.OffsetsMismatch())
        << ",\n    \"ArchiveComment\": " << jsonString(za.ArchiveComment())
        << ",\n    \"Spanned\": " << jsonBool(za.Spanned())
        << ",\n    \"LastDisk\": " << static_cast<long long>(za.LastDisk())
        << ",\n    \"Count\": " << static_cast<long long>(za.Count()) << "\n  },\n  \"entries\": [";
    // The separator starts as a bare newline and becomes ",\n" after the first element. Elements
    // are thus joined without a trailing comma, and an empty array prints as "[\n  ]".
    const char *separator = "\n";
    bool read = true;
    // With no entries the directory is not read again, and read stays true.
    if (za.Count() > 0) {
        read = za.ForEachEntry([&](const ZipDirEntry &e) {
            out << separator << "    {\"FileName\": " << jsonString(displayName(e.FileNameUtf8()))
                << ", \"CompressedSize\": " << static_cast<unsigned long long>(e.CompressedSize)
                << ", \"UncompressedSize\": " << static_cast<unsigned long long>(e.UncompressedSize)
                << ", \"CRC32\": " << static_cast<unsigned long long>(e.CRC32)
                << ", \"Method\": " << static_cast<long long>(e.Method)
                << ", \"DateTime\": \"" << dosDateTimeText(e.DateTime, 'T') << '"'
                << ", \"Encrypted\": " << jsonBool(e.Encrypted)
                << ", \"FileComment\": " << jsonString(e.FileCommentUtf8())
                << ", \"LocalHeaderOffset\": " << static_cast<unsigned long long>(e.LocalHeaderOffset) << '}';
            separator = ",\n";
        });
    }
    // The messages array is written even when reading failed, so a failed run still yields a
    // complete JSON document carrying the engine's explanations.
    out << "\n  ],\n  \"messages\": [";
    separator = "\n";
    for (const ReportedMessage &m : messages) {
        out << separator << "    {\"id\": " << static_cast<long long>(m.id) << ", \"text\": " << jsonString(m.text)
            << '}';
        separator = ",\n";
    }
    out << "\n  ]\n}\n";
    return read;
}

} // namespace

const char *ListCommand::usage()
{
    return "  mantole-cli list ARCHIVE [--json]\n"
           "      Lists the entries of a ZIP archive or self-extracting executable.\n";
}

int ListCommand::run(const QStringList &args)
{
    QString path;
    bool json = false;
    // An argument beginning with -- other than --json, or a second path, ends the run with exit
    // code 2; a lone - is taken as a path.
    for (const QString &arg : args) {
        if (arg == QLatin1String("--json"))
            json = true;
        else if (arg.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            std::fprintf(stderr, "mantole-cli list: unexpected argument %s\n%s", qPrintable(arg), usage());
            return 2;
        } else
            path = arg;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "mantole-cli list: no archive given\n%s", usage());
        return 2;
    }

    // Scripts read the engine's own texts, whatever the user's language.
    if (json)
        ZipMessages::setTranslation({});
    TerminalHost host;
    TZipArchiver za(&host);
    // Printed as the directory is read again: memory does not grow with
    // the archive.
    za.setKeepEntries(false);
    QList<ReportedMessage> messages;
    // The callback's int argument is ignored; the code recorded is the archiver's ErrCode at the
    // time the message is raised.
    za.setOnMessage([&messages](TZipArchiver *sender, int, const QString &text) {
        messages.append({sender->ErrCode(), text});
    });
    const std::optional<QString> file = CliFiles::readableFile("list", path);
    // When the file cannot be taken, an InputMissing message carrying the path is raised, so
    // --json still prints the archive block and that message.
    if (!file) {
        za.ReportMessage(ZipMessages::InputMissing, QStringLiteral(": ") + path);
        if (json)
            printJson(za, messages);
        return 1;
    }
    za.setZipFileName(*file);
    // An empty name after setZipFileName is how an archive that could not be opened shows here.
    const bool listed = !za.ZipFileName().isEmpty();
    // In JSON mode the document is printed even for an unopened archive, so the messages come out.
    // The table is printed only for an opened one, since && skips printText.
    const bool printed = json ? printJson(za, messages) : listed && printText(za, path);
    return listed && printed ? 0 : 1;
}
