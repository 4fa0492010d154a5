#pragma once
// Whether a name may be a file's on Windows, where the executable goes:
// some characters, a final dot or blank and the devices' names are refused
// there, whatever this machine accepts.

#include <QString>

class WindowsFileName {
public:
    enum class Problem { None, Empty, Character, TrailingDotOrBlank, DeviceName };

    static Problem check(const QString &name);
    // The first character Windows refuses in a name; null when none.
    static QChar refusedCharacter(const QString &name);
};
