// Text for people leaves the program in the encoding of the user's locale.
//
// The program's own texts are ISO 8859-1, as the fonts of the fallback
// resources take them, and the program keeps the C locale for the toolkit.
// A file written for people to read (the accounting text) and what goes to
// standard error are read under the locale the environment names, though:
// under a UTF-8 locale the German texts' umlauts would be garbled. They are
// converted on their way out; under the C locale, and where no conversion
// is known, they leave as they are.
#pragma once

#include <string>

// The character set of the locale the environment names (LC_ALL, LC_CTYPE,
// LANG), as the C library names it ("UTF-8"); "" when the environment names
// the C locale or one that does not exist here.
std::string locale_codeset();

// `latin1` converted from ISO 8859-1 to `codeset`; unchanged when `codeset`
// is empty, names ISO 8859-1 or ASCII (the C locale's), or cannot be
// converted to. A character the codeset lacks is written as the conversion
// approximates it.
std::string text_in_codeset(const std::string& latin1, const std::string& codeset);

// The same for the locale of the environment.
std::string text_for_locale(const std::string& latin1);
