#pragma once
// Texts as JSON strings, for list --json and info --json alike: quotes and
// backslashes escaped, control characters as \u00XX, the rest as UTF-8.

#include <QString>

#include <string>
#include <string_view>

std::string jsonString(std::string_view utf8);
std::string jsonString(const QString &text);
QString jsonText(const QString &text);
