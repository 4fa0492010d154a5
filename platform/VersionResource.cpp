/*
 * Writes and reads VS_VERSIONINFO blocks. Every block goes through block(), which writes the
 * header, key and value, pads them, and patches its own length last. build() nests a text block
 * for each non-empty string inside a table keyed by language and code page, then adds the
 * Translation pair and the fixed numbers. Reading goes the other way: readBlock splits one block
 * into key, value and children bytes, readChildren walks sibling blocks, and strings() follows the
 * first StringFileInfo down to its first table.
 */
#include "VersionResource.h"

#include "ByteCursor.h"
#include "LittleEndianBytes.h"

using zipformat::ByteCursor;
using LittleEndianBytes::append16;
using LittleEndianBytes::append32;

namespace {

constexpr quint16 kUnicodeCodePage = 1200;
constexpr quint16 kBinary = 0;
constexpr quint16 kText = 1;

// Writes UTF-16 code units little-endian, followed by a zero terminator.
void appendText(QByteArray &bytes, const QString &text)
{
    for (const QChar c : text)
        append16(bytes, c.unicode());
    append16(bytes, 0);
}

void padTo4(QByteArray &bytes)
{
    // Pads from the start of the buffer. This matches the parent's alignment because each child is
    // itself appended at a 4-byte boundary.
    while (bytes.size() % 4)
        bytes.append('\0');
}

// One block: its length, the value's length, its type, its key, then the
// value and the children, each on a 32-bit boundary. The length leaves out
// the padding after the block.
QByteArray block(const QString &key, quint16 type, const QByteArray &value, quint16 valueLength,
                 const QList<QByteArray> &children = {})
{
    QByteArray b;
    append16(b, 0);
    append16(b, valueLength);
    append16(b, type);
    appendText(b, key);
    padTo4(b);
    b.append(value);
    for (const QByteArray &child : children) {
        padTo4(b);
        b.append(child);
    }
    // The length is filled in once the size is known. Key "Translation" takes 6 + 24 = 30 bytes,
    // padded to 32, plus a 4-byte value, for 36.
    b[0] = char(b.size() & 0xFF);
    b[1] = char(b.size() >> 8);
    return b;
}

QByteArray textBlock(const QString &key, const QString &value)
{
    QByteArray v;
    appendText(v, value);
    // For text, the value length counts UTF-16 units with the terminator, not bytes: "1.0" gives
    // 4.
    return block(key, kText, v, quint16(value.size() + 1));
}

QByteArray fixedInfo(const QList<quint16> &version)
{
    const quint32 high = quint32(version[0]) << 16 | version[1];
    const quint32 low = quint32(version[2]) << 16 | version[3];
    QByteArray f;
    append32(f, 0xFEEF04BD); // the signature
    append32(f, 0x00010000); // the structure's version
    for (int i = 0; i < 2; ++i) { // the file's version, then the product's
        append32(f, high);
        append32(f, low);
    }
    append32(f, 0x3F);    // the flags that are meaningful
    append32(f, 0);       // none set: no debug, pre-release or patched build
    append32(f, 0x40004); // for 32-bit Windows NT
    append32(f, 1);       // an application
    append32(f, 0);
    append32(f, 0);       // no date
    append32(f, 0);
    return f;
}

// A block read back: where its value and its children lie.
struct Block {
    QString key;
    QByteArray value;
    QByteArray children;
};

// Fills next with the following sibling's start, rounded up to 4. Returns nullopt when the header
// cannot be read, the length is under the 6-byte header, or the block or its value overruns the
// bytes.
std::optional<Block> readBlock(const QByteArray &bytes, qsizetype at, qsizetype *next)
{
    ByteCursor c(bytes.constData(), size_t(bytes.size()));
    c.skip(size_t(at));
    const quint16 length = c.u16();
    const quint16 valueLength = c.u16();
    const quint16 type = c.u16();
    if (!c.ok() || length < 6 || at + length > bytes.size())
        return std::nullopt;
    Block b;
    qsizetype pos = at + 6;
    // The key runs to its terminator but never past the block, and pos then rounds up to a 4-byte
    // boundary.
    while (pos + 1 < at + length) {
        const quint16 ch = ByteCursor::loadU16(reinterpret_cast<const uint8_t *>(bytes.constData()) + pos);
        pos += 2;
        if (ch == 0)
            break;
        b.key.append(QChar(ch));
    }
    pos = (pos + 3) & ~qsizetype(3);
    // Text values give their length in UTF-16 units and binary values give it in bytes, as build()
    // writes them.
    const qsizetype valueBytes = type == kText ? 2 * qsizetype(valueLength) : valueLength;
    if (pos + valueBytes > at + length)
        return std::nullopt;
    b.value = bytes.mid(pos, valueBytes);
    pos = (pos + valueBytes + 3) & ~qsizetype(3);
    // Whatever follows the aligned value inside the block is taken as its children.
    b.children = pos < at + length ? bytes.mid(pos, at + length - pos) : QByteArray();
    *next = (at + length + 3) & ~qsizetype(3);
    return b;
}

QList<Block> readChildren(const QByteArray &bytes)
{
    QList<Block> blocks;
    qsizetype at = 0;
    // Stops at the first block that cannot be read, keeping the ones before it; fewer than 6
    // remaining bytes can hold no header.
    while (at + 6 <= bytes.size()) {
        qsizetype next = 0;
        const std::optional<Block> b = readBlock(bytes, at, &next);
        if (!b)
            break;
        blocks.append(*b);
        at = next;
    }
    return blocks;
}

QString textOf(const QByteArray &value)
{
    QString text;
    // Stops at a zero unit or at the end, so a missing terminator is tolerated and an odd last
    // byte is ignored.
    for (qsizetype i = 0; i + 1 < value.size(); i += 2) {
        const quint16 ch = ByteCursor::loadU16(reinterpret_cast<const uint8_t *>(value.constData()) + i);
        if (ch == 0)
            break;
        text.append(QChar(ch));
    }
    return text;
}

} // namespace

bool VersionResource::isEmpty() const
{
    return productName.isEmpty() && productVersion.isEmpty() && companyName.isEmpty() && legalCopyright.isEmpty()
        && fileDescription.isEmpty();
}

quint16 VersionResource::languageId(const QString &isoCode)
{
    if (isoCode == QLatin1String("fr"))
        return 0x040C;
    if (isoCode == QLatin1String("de"))
        return 0x0407;
    if (isoCode == QLatin1String("it"))
        return 0x0410;
    if (isoCode == QLatin1String("es"))
        return 0x0C0A;
    return 0x0409;
}

std::optional<QList<quint16>> VersionResource::numbers(const QString &version)
{
    // Up to four parts, each starting with a digit and parsing whole as 0 to 65535, padded with
    // zeros: "1.2" gives 1, 2, 0, 0, while "" (one empty part) and "1..2" are refused.
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    QList<quint16> result;
    for (const QString &part : parts) {
        bool ok = false;
        const uint n = part.toUInt(&ok);
        if (!ok || n > 0xFFFF || part.isEmpty() || !part.front().isDigit())
            return std::nullopt;
        result.append(quint16(n));
    }
    while (result.size() < 4)
        result.append(0);
    return result;
}

QByteArray VersionResource::build() const
{
    // A version that numbers() refuses still goes into the strings as written, while the fixed
    // numbers fall back to 0.0.0.0.
    const QList<quint16> version = numbers(productVersion).value_or(QList<quint16>{0, 0, 0, 0});
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("CompanyName"), companyName},
        {QStringLiteral("FileDescription"), fileDescription},
        {QStringLiteral("FileVersion"), productVersion},
        {QStringLiteral("LegalCopyright"), legalCopyright},
        {QStringLiteral("OriginalFilename"), originalFilename},
        {QStringLiteral("ProductName"), productName},
        {QStringLiteral("ProductVersion"), productVersion},
    };
    QList<QByteArray> strings;
    for (const auto &[key, value] : fields)
        if (!value.isEmpty())
            strings.append(textBlock(key, value));
    // The language, then the code page, each as four upper-case hex digits: language 0x0409 gives
    // "040904B0".
    const QString tableKey = QStringLiteral("%1%2").arg(language, 4, 16, QLatin1Char('0')).arg(kUnicodeCodePage, 4, 16, QLatin1Char('0')).toUpper();
    const QByteArray stringInfo = block(QStringLiteral("StringFileInfo"), kText, {}, 0, {block(tableKey, kText, {}, 0, strings)});
    QByteArray translation;
    append16(translation, language);
    append16(translation, kUnicodeCodePage);
    const QByteArray varInfo = block(QStringLiteral("VarFileInfo"), kText, {}, 0,
                                     {block(QStringLiteral("Translation"), kBinary, translation, 4)});
    // 52 is the fixed information's byte length: thirteen 32-bit values.
    return block(QStringLiteral("VS_VERSION_INFO"), kBinary, fixedInfo(version), 52, {stringInfo, varInfo});
}

std::optional<QList<QPair<QString, QString>>> VersionResource::strings(const QByteArray &resource, quint16 *language)
{
    qsizetype next = 0;
    // Only the root's key is checked. The first StringFileInfo that has a table returns its first
    // table's pairs, and the language comes from that table key's first four hex digits; with no
    // such table the result is an empty list, not nullopt.
    const std::optional<Block> root = readBlock(resource, 0, &next);
    if (!root || root->key != QLatin1String("VS_VERSION_INFO"))
        return std::nullopt;
    QList<QPair<QString, QString>> result;
    for (const Block &info : readChildren(root->children)) {
        if (info.key != QLatin1String("StringFileInfo"))
            continue;
        const QList<Block> tables = readChildren(info.children);
        if (tables.isEmpty())
            continue;
        if (language)
            *language = quint16(tables.front().key.left(4).toUInt(nullptr, 16));
        for (const Block &string : readChildren(tables.front().children))
            result.append({string.key, textOf(string.value)});
        return result;
    }
    return result;
}
