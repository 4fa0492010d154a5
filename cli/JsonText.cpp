#include "JsonText.h"

#include <cstdio>

std::string jsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string jsonString(const QString &text)
{
    return jsonString(std::string_view(text.toStdString()));
}

QString jsonText(const QString &text)
{
    return QString::fromStdString(jsonString(text));
}
