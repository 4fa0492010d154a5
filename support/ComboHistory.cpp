/*
 * Keeps a combo box's folder list in a settings section through PrivateProfile. Loading reads keys
 * n0, n1, … and "last" back into the box. Saving drops blank entries, renumbers the rest and then
 * replaces the whole section, so stale keys do not survive. Adding appends the typed folder when
 * no entry matches it. showText puts the chosen text in the edit field with the caret at its end,
 * and loading, adding and resetting to drives all set the text through it.
 */
#include "ComboHistory.h"

#include "FilePaths.h"
#include "FonctionsUtiles.h"
#include "PrivateProfile.h"
#include "VolumeProbe.h"

#include <QDir>
#include <QLineEdit>

namespace {

const QString kLastKey = QStringLiteral("last");

QString entryKey(int position)
{
    return QStringLiteral("n%1").arg(position);
}

void showText(QComboBox *combo, const QString &text)
{
    combo->setEditText(text);
    if (QLineEdit *edit = combo->lineEdit())
        edit->setCursorPosition(text.size()); // caret after the text, nothing selected
}

} // namespace

void LoadComboHistory(QComboBox *combo, const QString &settingsFile, const QString &section,
                      const QString &defaultEntry)
{
    const PrivateProfile settings(settingsFile);
    // The key count bounds the probe of n0 … n(count−1); a missing or empty value is skipped, so a
    // gap in the numbering does not stop the load.
    const qsizetype keyCount = settings.readSectionKeys(section).size();
    QStringList entries;
    QString last;
    if (keyCount == 0) {
        if (defaultEntry.isEmpty())
            return;
        entries << defaultEntry;
    } else {
        const ProfileEntries saved = settings.readSection(section);
        const auto valueOf = [&saved](const QString &key) {
            return PrivateProfile::valueIn(saved, key).value_or(QString());
        };
        // "last" is one of the keys, so the final probe normally finds nothing.
        for (qsizetype i = 0; i < keyCount; ++i)
            if (const QString entry = valueOf(entryKey(static_cast<int>(i))); !entry.isEmpty())
                entries << entry;
        last = valueOf(kLastKey);
    }
    combo->clear();
    combo->addItems(entries);
    // Without a saved "last" the first entry is shown; value(0) gives an empty text when the
    // section held no entries.
    showText(combo, !last.isEmpty() ? last : entries.value(0));
}

void SaveComboHistory(QComboBox *combo, const QString &settingsFile, const QString &section)
{
    if (combo->count() == 0)
        return;
    // Removing from the end keeps the indexes still to visit valid.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemText(i).trimmed().isEmpty())
            combo->removeItem(i);

    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    SaveHistoryEntries(entries, combo->currentText(), settingsFile, section);
}

void SaveHistoryEntries(const QStringList &entries, const QString &last, const QString &settingsFile,
                        const QString &section)
{
    ProfileEntries saved;
    for (const QString &entry : entries)
        if (!entry.trimmed().isEmpty())
            saved.append({entryKey(static_cast<int>(saved.size())), entry});
    if (saved.isEmpty())
        return;
    saved.append({kLastKey, last});
    PrivateProfile(settingsFile).replaceSection(section, saved);
}

void AddComboHistory(QComboBox *combo, QChar separator)
{
    QString folder = combo->currentText();
    // For example "C:\Temp" becomes "C:\Temp\", so the check below compares it with saved entries
    // that already end with the separator.
    if (!folder.isEmpty() && !folder.endsWith(separator))
        folder += separator;
    if (folder.isEmpty())
        return; // an empty entry would only be dropped when saving
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(folder, Qt::CaseInsensitive) == 0)
            return;
    combo->addItem(folder);
    showText(combo, folder);
}

void ResetComboToDrives(QComboBox *combo, const QStringList &roots)
{
    combo->clear();
    combo->addItems(roots);
    showText(combo, roots.value(1));
}

void ResetComboToDrives(QComboBox *combo)
{
    ResetComboToDrives(combo, VolumeProbe::driveRoots());
}

QString DefaultHistoryEntry()
{
    return FilePaths::withSeparator(QDir::homePath());
}
