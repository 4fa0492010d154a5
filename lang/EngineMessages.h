#pragma once
// The archive engine's messages in a language file: its [Engine] section,
// by message number, "\n" standing for a line break. A number the file
// lacks is looked up in the built-in English; nullopt when neither has it
// (the engine then keeps its own text).

#include <QString>

#include <functional>
#include <optional>

std::optional<QString> EngineMessage(const QString &languageFile, int id);

// What ZipMessages::setTranslation takes, reading languageFile.
std::function<std::optional<QString>(int)> EngineMessagesOf(const QString &languageFile);
