/*
 * Converts the program's ISO 8859-1 texts into the character set of the locale the environment
 * names, while the process keeps its own locale. locale_codeset looks that set up, and
 * text_in_codeset converts through iconv unless the set already takes Latin-1 bytes unchanged.
 */
#include "locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cctype>
#include <vector>

namespace {

// Upper case without '-' and '_': "iso-8859-1", "ISO_8859-1" and
// "ISO8859-1" are one name.
std::string plain_name(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool takes_latin1_as_is(const std::string& codeset)
{
    // An empty name counts here, so the C locale, or no locale at all, passes the text through.
    const std::string name = plain_name(codeset);
    return name.empty() || name == "ISO88591" || name == "LATIN1" || name == "ANSIX3.41968" ||
           name == "ASCII" || name == "USASCII";
}

}  // namespace

std::string locale_codeset()
{
    // A separate locale object built from the environment, so the process locale stays unchanged;
    // it is freed once its codeset name has been copied.
    locale_t own = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (own == static_cast<locale_t>(nullptr))
        return std::string();
    const char* name = nl_langinfo_l(CODESET, own);
    std::string codeset = name != nullptr ? name : "";
    freelocale(own);
    // The C locale's own character set: its texts stay as they are.
    if (plain_name(codeset) == "ANSIX3.41968")
        return std::string();
    return codeset;
}

std::string text_in_codeset(const std::string& latin1, const std::string& codeset)
{
    if (takes_latin1_as_is(codeset) || latin1.empty())
        return latin1;
    iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "ISO-8859-1");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return latin1;
    std::string out;
    // Four output bytes per input byte plus slack. If that still runs short, E2BIG makes the loop
    // keep what was written and continue into a fresh buffer.
    std::vector<char> buffer(latin1.size() * 4 + 16);
    char* in = const_cast<char*>(latin1.data());
    size_t in_left = latin1.size();
    bool failed = false;
    while (in_left > 0 && !failed) {
        char* to = buffer.data();
        size_t to_left = buffer.size();
        const size_t done = iconv(cd, &in, &in_left, &to, &to_left);
        out.append(buffer.data(), buffer.size() - to_left);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character with no approximation: it keeps its place as '?'.
            if (errno == EILSEQ && in_left > 0) {
                out += '?';
                ++in;
                --in_left;
            } else {
                // Any other error, such as incomplete input, abandons the conversion, and the
                // original text is returned whole.
                failed = true;
            }
        }
    }
    char* to = buffer.data();
    size_t to_left = buffer.size();
    // The call with null input writes any closing shift sequence the target encoding needs.
    if (!failed && iconv(cd, nullptr, nullptr, &to, &to_left) != static_cast<size_t>(-1))
        out.append(buffer.data(), buffer.size() - to_left);
    iconv_close(cd);
    return failed ? latin1 : out;
}

std::string text_for_locale(const std::string& latin1)
{
    return text_in_codeset(latin1, locale_codeset());
}
