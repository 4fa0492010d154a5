// The libraries' side of the callback protocol, and the matching of entry
// names against the request's patterns.

#include "LibraryCaller.h"

LibraryCaller::Answer LibraryCaller::send(Action action, int32_t code, int32_t value, const std::string &text)
{
    using namespace zipformat::library;
    uint8_t record[CallbackRecord::kSize] = {};
    writeField(record, CallbackRecord::Caller, m_caller);
    writeField(record, CallbackRecord::ActionCode, static_cast<uint32_t>(action));
    writeField(record, CallbackRecord::Code, static_cast<uint32_t>(code));
    writeField(record, CallbackRecord::Value, static_cast<uint32_t>(value));
    setRecordText(record, text);
    Answer answer{false, code, value, text};
    // Without a callback the answer echoes what was sent, with stop false and m_stopped unchanged.
    if (!m_callback)
        return answer;
    answer.stop = m_callback(record) != 0;
    answer.code = static_cast<int32_t>(readField(record, CallbackRecord::Code));
    answer.value = static_cast<int32_t>(readField(record, CallbackRecord::Value));
    answer.text = recordText(record);
    // Stop is sticky: once any answer asks to stop, stopped() stays true for this caller.
    m_stopped = m_stopped || answer.stop;
    return answer;
}

bool matchesPattern(const std::string &pattern, const std::string &name)
{
    const auto norm = [](char c) { return c == '\\' ? '/' : (c >= 'A' && c <= 'Z' ? char(c + 32) : c); };
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Wildcard match with one backtrack point: star is the last '*' seen, and mark is the name
    // position up to which that star has absorbed characters.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || norm(pattern[p]) == norm(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
