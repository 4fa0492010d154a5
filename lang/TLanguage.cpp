/*
 * Runs a translation pass over the application's windows. Each line of Properties is a dotted
 * path: its leading segments find a top-level window and then a component inside it, and its last
 * segment names a Qt property. That property receives the text the language file's Translations
 * section holds under the whole line. Names are matched case-insensitively, with Qt aliases for
 * the older property names, and each text is converted to the property's type. Single texts come
 * from the Messages, Buttons and Thanks sections with the built-in English as backup, and the reg
 * section can be copied into a RegistryStore.
 */
#include "TLanguage.h"

#include "EngineMessages.h"
#include "LanguageFilePath.h"

#include "PrivateProfile.h"
#include "RegistryStore.h"

#include <QApplication>
#include <QFileInfo>
#include <QMetaProperty>
#include <QWidget>

#include <cerrno>
#include <optional>

namespace {

const QString kTranslations = QStringLiteral("Translations");

// Qt widgets call a caption "text", "title" or "windowTitle" and a hint
// "toolTip"; a path may use the older names for them.
const QList<std::pair<QString, QStringList>> kPropertyAliases = {
    {QStringLiteral("caption"), {QStringLiteral("text"), QStringLiteral("title"), QStringLiteral("windowTitle")}},
    {QStringLiteral("hint"), {QStringLiteral("toolTip")}},
};

// The loop starts at index 0, not at propertyOffset, so inherited properties such as QWidget's
// toolTip are searched too; the first case-insensitive match wins.
std::optional<QMetaProperty> propertyNamed(const QObject *component, const QString &name)
{
    const QMetaObject *meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (name.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0)
            return property;
    }
    return std::nullopt;
}

// The property itself, else one that a Qt widget uses for it.
std::optional<QMetaProperty> findProperty(const QObject *component, const QString &name)
{
    // The exact name is tried before any alias, so a component that really has a "caption"
    // property gets that one rather than text.
    if (auto property = propertyNamed(component, name))
        return property;
    for (const auto &[alias, qtNames] : kPropertyAliases) {
        if (name.compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        // The Qt names are tried in list order and the first the component has wins, so a widget
        // with a text property never gets its windowTitle set.
        for (const QString &qtName : qtNames)
            if (auto property = propertyNamed(component, qtName))
                return property;
    }
    return std::nullopt;
}

// Only the first three kinds can take a translated text; every other property type is Other and is
// left unwritten.
enum class PropertyKind { Text, Integer, TextList, Other };

PropertyKind kindOf(const QMetaProperty &property)
{
    // All five integer types count as Integer, but the text is always parsed as an int by
    // integerValue.
    switch (property.metaType().id()) {
    case QMetaType::QString:
        return PropertyKind::Text;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return PropertyKind::Integer;
    case QMetaType::QStringList:
        return PropertyKind::TextList;
    default:
        return PropertyKind::Other;
    }
}

// The first-segment windows are the application's top-level widgets.
QObject *findForm(const QString &name)
{
    // Only top-level widgets are searched, so a path's first segment must name a window; nullptr
    // ends the walk.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (name.compare(window->objectName(), Qt::CaseInsensitive) == 0)
            return window;
    return nullptr;
}

// A window owns every component built into it, however deeply nested; the
// first in creation order wins.
QObject *findComponent(const QObject *owner, const QString &name)
{
    for (QObject *child : owner->findChildren<QObject *>())
        if (name.compare(child->objectName(), Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

int integerValue(const QString &value)
{
    bool ok = false;
    // Blanks around the number are allowed and base 10 is forced, so " 12 " gives 12 while "0x10"
    // or "1.5" throw, which ends the whole Translate pass.
    const int number = value.trimmed().toInt(&ok, 10);
    if (!ok)
        throw TranslationError(QStringLiteral("'%1' is not a valid integer value").arg(value));
    return number;
}

} // namespace

TranslationError::TranslationError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

TLanguage::TLanguage(QObject *owner) : QObject(owner)
{
}

void TLanguage::SetSeparator(const QString &separator)
{
    // Whitespace-only input gives ","; any other separator is stored as given, spaces included, so
    // " | " splits only where those spaces appear.
    m_separator = separator.trimmed().isEmpty() ? QStringLiteral(",") : separator;
}

void TLanguage::Translate()
{
    // The handler runs before the file is read and before Properties is walked, so changes it
    // makes to FN or Properties apply to this pass.
    if (OnBeforeTranslation)
        OnBeforeTranslation(this);
    // One read of the file per pass; an edit shows at the next pass.
    const ProfileEntries translations = PrivateProfile(textFile()).readSection(kTranslations);
    // Each line is both the key in Translations and the path to apply; a line with no entry gets
    // an empty value, which ApplyTranslation ignores.
    for (const QString &line : Properties) {
        if (line.trimmed().isEmpty())
            continue;
        ApplyTranslation(line, PrivateProfile::valueIn(translations, line).value_or(QString()));
    }
    if (OnAfterTranslation)
        OnAfterTranslation(this);
}

void TLanguage::ApplyTranslation(const QString &path, QString value)
{
    QString rest = path.trimmed();
    if (rest.isEmpty())
        return;
    // nullptr while at the application, the owner of all windows.
    QObject *current = nullptr;
    bool found = true;
    // Each turn peels one segment off the front; after the last dot, rest is the property name.
    // E.g. "WzdForm.LbZip2.caption": WzdForm is found among the windows, LbZip2 among its
    // children, and rest becomes "caption".
    while (rest.contains('.')) {
        const qsizetype dot = rest.indexOf('.');
        const QString segment = rest.left(dot).trimmed();
        rest = rest.mid(dot + 1).trimmed();
        // Once a segment is missing, the remaining segments are still consumed but not looked up,
        // and current stays nullptr.
        if (!found)
            continue;
        current = current ? findComponent(current, segment) : findForm(segment);
        found = current != nullptr;
    }
    // A path without a dot leaves current nullptr and does nothing; so does an empty translation,
    // which keeps the component's current text.
    if (!current || value.isEmpty())
        return;

    const std::optional<QMetaProperty> property = findProperty(current, rest);
    // The handler gets the old text only for string properties and an empty one otherwise. It runs
    // even when no property matched, and because value is passed by reference, its edits are what
    // gets written below.
    if (OnTranslate) {
        const bool isText = property && kindOf(*property) == PropertyKind::Text;
        OnTranslate(this, current, rest, isText ? property->read(current).toString() : QString(), value);
    }
    if (!property)
        return;
    switch (kindOf(*property)) {
    case PropertyKind::Text:
        property->write(current, value);
        break;
    case PropertyKind::Integer:
        // A non-numeric text throws out of Translate, so properties later in the list are not set
        // in that pass.
        property->write(current, integerValue(value));
        break;
    case PropertyKind::TextList:
        property->write(current, SplitList(value));
        break;
    case PropertyKind::Other:
        break; // flags, choices and objects have no text form
    }
}

// Cuts at each separator from the front. With ",", "a, b,,c," gives "a", "b", "", "c": the empty
// item between two separators is kept, and only an empty tail is dropped. An empty separator gives
// the whole value as one item.
QStringList TLanguage::SplitList(QString value) const
{
    QStringList items;
    if (!m_separator.isEmpty()) {
        for (qsizetype at = value.indexOf(m_separator); at >= 0; at = value.indexOf(m_separator)) {
            items << value.left(at).trimmed();
            value.remove(0, at + m_separator.size());
        }
    }
    value = value.trimmed();
    if (!value.isEmpty())
        items << value;
    return items;
}

QString TLanguage::BuiltInEnglish()
{
    return BuiltInEnglishFile();
}

QString TLanguage::lookup(const QString &section, const QString &key) const
{
    // A language file written before a text existed gets the English one;
    // the key itself only when no text has that name.
    const std::optional<QString> text = PrivateProfile(textFile()).readValue(section, key);
    if (text)
        return *text;
    return PrivateProfile(BuiltInEnglish()).readString(section, key, key);
}

QString TLanguage::textFile() const
{
    return QFileInfo::exists(FN) ? FN : BuiltInEnglish();
}

QString TLanguage::ReadMessage(const QString &key) const
{
    return lookup(QStringLiteral("Messages"), key);
}

QString TLanguage::ReadButton(const QString &key) const
{
    return lookup(QStringLiteral("Buttons"), key);
}

std::optional<QString> TLanguage::ReadEngineMessage(int id) const
{
    // FN is passed as it stands, without the existence check textFile makes.
    return EngineMessage(FN, id);
}

QString TLanguage::ReadSystemReason(int code, const QString &systemWords) const
{
    // EDQUOT is reported as a full disk and EPERM as refused access, so four texts cover seven
    // codes.
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return ReadMessage(QStringLiteral("Msg_ReasonDiskFull"));
    case EROFS:
        return ReadMessage(QStringLiteral("Msg_ReasonReadOnly"));
    case EACCES:
    case EPERM:
        return ReadMessage(QStringLiteral("Msg_ReasonNoAccess"));
    case ENOENT:
    case ENOTDIR:
        return ReadMessage(QStringLiteral("Msg_ReasonNotFound"));
    default:
        return systemWords;
    }
}

QString TLanguage::ReadThanks(const QString &key) const
{
    return lookup(QStringLiteral("Thanks"), key);
}

void TLanguage::WriteRegistryEntries() const
{
    // Opens a default store for a one-off write; the overload below lets a caller supply its own.
    RegistryStore store;
    WriteRegistryEntries(store);
}

void TLanguage::WriteRegistryEntries(RegistryStore &store) const
{
    // Reads FN directly rather than textFile(), so registry entries never come from the built-in
    // English.
    const ProfileEntries section = PrivateProfile(FN).readSection(QStringLiteral("reg"));
    // The "key" entry is not skipped by the loop below, so it is also written as a value, like
    // every other entry.
    const QString keyPath = PrivateProfile::valueIn(section, QStringLiteral("key")).value_or(QStringLiteral("TEST"));

    // Each name once, with its first value; empty values are left out.
    ProfileEntries entries;
    QStringList seen;
    for (const auto &[name, value] : section) {
        // Names compare case-insensitively, so "Path" after "path" is dropped. An entry with an
        // empty value still claims its name, so a later non-empty duplicate is ignored as well.
        if (name.isEmpty() || seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        if (!value.isEmpty())
            entries.append({name, value});
    }

    // When the key cannot be opened, nothing is written, and the error names the first entry or
    // "key" when there are none.
    if (!store.openKey(keyPath, true))
        throw RegistryWriteError(entries.isEmpty() ? QStringLiteral("key") : entries.first().first);
    for (const auto &[name, value] : entries)
        store.writeString(name, value);
}
