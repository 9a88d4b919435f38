// Text for people converted from the program's ISO 8859-1 to the encoding
// of the user's locale, and left as it is where no conversion applies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "locale_text.h"

namespace {

const std::string GERMAN = "Gespr\344che, Geb\374hren, Gr\366\337e, \304nderung";

TEST(LocaleText, ConvertedToTheCodesetNamed)
{
    struct Case {
        const char* codeset;
        std::string expected;
    } cases[] = {
        {"UTF-8", "Gespr\303\244che, Geb\303\274hren, Gr\303\266\303\237e, \303\204nderung"},
        {"utf8", "Gespr\303\244che, Geb\303\274hren, Gr\303\266\303\237e, \303\204nderung"},
        {"ISO-8859-15", GERMAN},  // the same bytes for these letters
        {"ISO-8859-1", GERMAN},
        {"ISO8859-1", GERMAN},
        {"ANSI_X3.4-1968", GERMAN},  // the C locale's: as it stands
        {"", GERMAN},
        {"NO-SUCH-CODESET", GERMAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset);
        EXPECT_EQ(text_in_codeset(GERMAN, c.codeset), c.expected);
    }
    EXPECT_EQ(text_in_codeset("", "UTF-8"), "");
    EXPECT_EQ(text_in_codeset("plain ASCII\n", "UTF-8"), "plain ASCII\n");
    // A long text goes through whole.
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "\344";
    std::string many_utf8;
    for (int i = 0; i < 2000; ++i)
        many_utf8 += "\303\244";
    EXPECT_EQ(text_in_codeset(many, "UTF-8"), many_utf8);
}

TEST(LocaleText, TheLocaleComesFromTheEnvironment)
{
    const char* before = std::getenv("LC_ALL");
    const std::string kept = before != nullptr ? before : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(locale_codeset(), "UTF-8");
    EXPECT_EQ(text_for_locale("\344"), "\303\244");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(locale_codeset(), "");
    EXPECT_EQ(text_for_locale("\344"), "\344");
    setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);  // no such locale here: left as it is
    EXPECT_EQ(locale_codeset(), "");
    EXPECT_EQ(text_for_locale("\344"), "\344");
    if (before != nullptr)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
