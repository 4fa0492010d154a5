/*
 * Builds the engine's exceptions from the message table. Each factory looks up the id's text and,
 * when the table has none, takes missingText(id) instead. It then goes through the private
 * constructor, which keeps a UTF-8 copy so that what() returns a pointer living as long as the
 * exception. Only CreateById lets the caller hide the message.
 */
#include "EZipArchiver.h"

#include "ZipMessages.h"

EZipArchiver::EZipArchiver(int id, bool display, const QString &message)
    : m_id(id), m_display(display), m_message(message), m_utf8(message.toUtf8())
{
}

EZipArchiver EZipArchiver::CreateById(int id, bool display)
{
    return EZipArchiver(id, display, ZipMessages::text(id).value_or(ZipMessages::missingText(id)));
}

EZipArchiver EZipArchiver::CreateWithNumber(int id, qint64 number)
{
    const std::optional<QString> pattern = ZipMessages::text(id);
    // Without a pattern the number is dropped: the fallback text names only the id.
    if (!pattern)
        return EZipArchiver(id, true, ZipMessages::missingText(id));
    return EZipArchiver(id, true, ZipMessages::format(*pattern, {number}));
}

EZipArchiver EZipArchiver::CreateWithText(int id, const QString &text)
{
    const std::optional<QString> pattern = ZipMessages::text(id);
    if (!pattern)
        return EZipArchiver(id, true, ZipMessages::missingText(id));
    return EZipArchiver(id, true, ZipMessages::format(*pattern, {text}));
}

EZipArchiver EZipArchiver::CreateForFile(int id, const QString &path)
{
    return EZipArchiver(id, true, ZipMessages::text(id).value_or(ZipMessages::missingText(id)) + QStringLiteral(": ") + path);
}
