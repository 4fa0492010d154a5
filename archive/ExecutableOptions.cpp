/*
 * Converts between the options a user sets and the SfxHeader a stub reads, and gives a stub its
 * resources. header() maps the option set and overwrite mode to flag bits and stores texts as
 * UTF-8 bytes. takeHeader() does the reverse, reading texts as UTF-8, or as code page 1252 for
 * old-form headers or invalid UTF-8. giveResources() parses the stub as a PE image, edits its
 * resource tree, and replaces the stub only when every step succeeds.
 */
#include "ExecutableOptions.h"

#include "IconGroupResource.h"
#include "PasswordForms.h"
#include "PeImage.h"
#include "PeResourceTree.h"
#include "PeResourceWriter.h"
#include "ZipMessages.h"

#include <QStringDecoder>
#include <QStringList>

using zipformat::SfxHeader;

namespace {

// Windows code page 1252; the five bytes it leaves undefined keep their C1
// code points, as Windows itself converts them.
QString fromWindows1252(const std::string &bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x80 are their own code points; a zero entry in the upper-half table keeps
        // the byte's own value.
        const char16_t mapped = b >= 0x80 ? zipformat::kCp1252UpperHalf[b - 0x80] : char16_t(b);
        text += QChar(mapped != 0 ? mapped : char16_t(b));
    }
    return text;
}

// We write header texts in UTF-8. "MPU" headers, and "MPV" headers of older
// writers, hold the Windows ANSI code page, 1252 in the west.
QString headerText(const std::string &bytes, bool oldForm)
{
    if (oldForm)
        return fromWindows1252(bytes);
    // The decode is checked for errors: any invalid sequence sends the whole text to 1252, while a
    // 1252 text that happens to be valid UTF-8 is read as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return decoder.hasError() ? fromWindows1252(bytes) : text;
}

QString faultText(PeResourceFault fault)
{
    // Faults map onto consecutive message ids from PeResourceFaultBase, so the enumeration's order
    // must follow the message table's.
    return ZipMessages::filled(ZipMessages::PeResourceFaultBase + int(fault));
}

} // namespace

qsizetype ExecutableOptions::textBytes(const QString &text)
{
    // Counted in UTF-8 because header() stores the texts with toStdString, which encodes UTF-8.
    static_assert(kTextLimit == SfxHeader::kMaxText);
    return text.toUtf8().size();
}

SfxHeader ExecutableOptions::header() const
{
    SfxHeader h;
    // No length check here; tooLongTexts reports texts past kMaxText afterwards.
    h.caption = m_caption.toStdString();
    h.defaultDir = m_defaultDir.toStdString();
    h.commandLine = m_commandLine.toStdString();
    h.message = m_message.toStdString();
    const auto flagIf = [&h](bool condition, uint8_t flag) {
        if (condition)
            h.flags |= flag;
    };
    flagIf(m_options.contains(SFXAskCmdLine), SfxHeader::AskCmdLine);
    flagIf(m_options.contains(SFXAskFiles), SfxHeader::AskFiles);
    flagIf(m_options.contains(SFXHideOverWriteBox), SfxHeader::HideOverwriteBox);
    // The mode is one value, so at most one of the two overwrite flags is set; OvrConfirm sets
    // neither.
    flagIf(m_overwriteMode == OvrAlways, SfxHeader::OverwriteAlways);
    flagIf(m_overwriteMode == OvrNever, SfxHeader::OverwriteNever);
    // Stored inverted: the flag marks the check's absence, so a header with no flags checks the
    // size.
    flagIf(!m_options.contains(SFXCheckSize), SfxHeader::NoCheckSize);
    flagIf(m_options.contains(SFXAutoRun), SfxHeader::AutoRun);
    flagIf(m_options.contains(SFXNoSuccessMsg), SfxHeader::NoSuccessMsg);
    return h;
}

QString ExecutableOptions::tooLongTexts(const SfxHeader &header)
{
    const std::pair<const char *, const std::string *> texts[] = {{"SFXCaption", &header.caption},
                                                                  {"SFXDefaultDir", &header.defaultDir},
                                                                  {"SFXCommandLine", &header.commandLine},
                                                                  {"SFXMessage", &header.message}};
    QStringList named;
    for (const auto &[property, text] : texts)
        if (text->size() > SfxHeader::kMaxText)
            named << QStringLiteral("%1 = %2 bytes").arg(QLatin1String(property)).arg(text->size());
    // The leading space lets the result follow a message directly; with nothing too long it is a
    // single space.
    return QLatin1Char(' ') + named.join(QStringLiteral(", "));
}

void ExecutableOptions::takeHeader(const SfxHeader &header)
{
    // Reset first so nothing from earlier options survives; this also drops the default
    // SFXCheckSize, which comes back below unless NoCheckSize is set.
    m_options = SFXOpts();
    m_overwriteMode = OvrConfirm;
    const auto has = [&header](uint8_t flag) { return (header.flags & flag) != 0; };
    if (has(SfxHeader::AskCmdLine))
        m_options.insert(SFXAskCmdLine);
    if (has(SfxHeader::AskFiles))
        m_options.insert(SFXAskFiles);
    if (has(SfxHeader::HideOverwriteBox))
        m_options.insert(SFXHideOverWriteBox);
    if (has(SfxHeader::OverwriteAlways))
        m_overwriteMode = OvrAlways;
    if (has(SfxHeader::OverwriteNever))
        m_overwriteMode = OvrNever; // wins when both are set
    if (!has(SfxHeader::NoCheckSize))
        m_options.insert(SFXCheckSize);
    if (has(SfxHeader::AutoRun))
        m_options.insert(SFXAutoRun);
    m_caption = headerText(header.caption, header.oldForm);
    m_defaultDir = headerText(header.defaultDir, header.oldForm);
    m_commandLine = headerText(header.commandLine, header.oldForm);
    // For an old-form header the message keeps its earlier value and SFXNoSuccessMsg stays
    // cleared.
    if (!header.oldForm) {
        if (has(SfxHeader::NoSuccessMsg))
            m_options.insert(SFXNoSuccessMsg);
        m_message = headerText(header.message, header.oldForm);
    }
}

bool ExecutableOptions::hasResources() const
{
    return !m_icon.isEmpty() || !m_version.isEmpty() || !m_licence.isEmpty();
}

std::optional<ExecutableOptions::Refusal> ExecutableOptions::giveResources(QByteArray &stub) const
{
    const auto stubRefused = [](const QString &detail) {
        // Refusals of the stub itself, under one message with the fault as detail.
        return Refusal{ZipMessages::StubResourcesUnusable, detail};
    };
    PeResourceFault why = PeResourceFault::None;
    const std::optional<PeImage> pe = PeImage::parse(stub);
    // When parsing fails, read never runs and why stays None, hence NotAProgram below.
    std::optional<PeResourceTree> tree = pe ? PeResourceTree::read(*pe, &why) : std::nullopt;
    if (!tree)
        return stubRefused(faultText(pe ? why : PeResourceFault::NotAProgram));
    if (!m_icon.isEmpty()) {
        // The group keeps the stub's number and language, which its windows use.
        const PeResourceTree::Resource *group = nullptr;
        // The first icon group in the tree's order is the one taken.
        for (const PeResourceTree::Resource &r : tree->resources())
            if (!group && r.type == PeResourceTree::Key::number(PeResourceTree::kIconGroup))
                group = &r;
        // A named group, or no group, gives id 1; no group also gives language 0.
        const quint32 groupId = group && !group->name.isNamed() ? group->name.id : 1;
        const quint16 language = group ? group->language : 0;
        if (!IconGroupResource::put(*tree, m_icon, groupId, language, &why))
            return Refusal{ZipMessages::SfxIconUnusable, faultText(why)};
    }
    if (!m_version.isEmpty()) {
        // Every length in the block is 16 bits: a longer block would wrap
        // them and Windows would read the details cut or not at all.
        const QByteArray block = m_version.build();
        // For example, a 70,000-byte block is refused.
        if (block.size() > 0xFFFF)
            return stubRefused(ZipMessages::filled(ZipMessages::VersionBlockTooLong, {block.size()}));
        // Every version resource of the stub goes first, in all languages, so exactly one remains.
        tree->removeType(PeResourceTree::Key::number(PeResourceTree::kVersion));
        tree->put({PeResourceTree::Key::number(PeResourceTree::kVersion), PeResourceTree::Key::number(1),
                   m_version.language, 0, block});
    }
    // The licence becomes a raw-data resource named LICENCE, language 0.
    if (!m_licence.isEmpty())
        tree->put({PeResourceTree::Key::number(PeResourceTree::kRawData), PeResourceTree::Key::named(QStringLiteral("LICENCE")), 0,
                   0, m_licence});
    const std::optional<QByteArray> rewritten = PeResourceWriter::withResources(stub, *tree, &why);
    if (!rewritten)
        return stubRefused(faultText(why));
    // The stub is only assigned after the rewrite succeeded, so every refusal leaves the caller's
    // bytes as they were.
    stub = *rewritten;
    return std::nullopt;
}
