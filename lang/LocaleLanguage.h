#pragma once
// The desktop's language among the five the program speaks, read as the C
// library chooses the language of messages: LC_ALL, else LC_MESSAGES, else
// LANG, with GNU's LANGUAGE list first unless the locale is C.

#include <QProcessEnvironment>
#include <QString>

// "French", "English", "Deutsch", "italiano" or "espanol", the names the
// settings keep; "English" for the C and POSIX locales; empty for a
// language the program does not speak.
QString LocaleLanguageName(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The wizard's language before the user chose one: the desktop's, else
// French, the program's own.
QString FirstStartLanguageName(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The language of the command line's messages: the desktop's, else
// English, which a terminal user reads more often than French.
QString CommandLineLanguageName(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
