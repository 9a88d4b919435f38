#include "text_wrap.h"

namespace {

// The first blank of each run of blanks after the line's first word.
bool run_starts(const std::string& s, size_t at)
{
    return s[at] == ' ' && at > 0 && s[at - 1] != ' ';
}

// One line of the text, broken where it must be.
std::string wrap_line(const std::string& line, int room,
                      const std::function<int(const std::string&)>& width)
{
    std::string out;
    std::string rest = line;
    std::string lead;  // nothing on the first line, the indent on the others
    while (width(lead + rest) > room) {
        // The last break that keeps the part before it within the room, or
        // the first one when even the first word is too wide.
        size_t cut = std::string::npos;
        for (size_t at = 1; at < rest.size(); ++at) {
            if (!run_starts(rest, at))
                continue;
            const bool fits = width(lead + rest.substr(0, at)) <= room;
            if (fits || cut == std::string::npos)
                cut = at;
            if (!fits)
                break;
        }
        if (cut == std::string::npos)
            break;  // one word
        out += lead + rest.substr(0, cut) + "\n";
        const size_t next = rest.find_first_not_of(' ', cut);
        rest = next == std::string::npos ? std::string() : rest.substr(next);
        lead = WRAP_INDENT;
        if (rest.empty()) {
            out.pop_back();  // the blanks it broke at ended the line
            return out;
        }
    }
    return out + lead + rest;
}

}  // namespace

std::string wrap_to_width(const std::string& text, int room,
                          const std::function<int(const std::string&)>& width)
{
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t end = text.find('\n', from);
        out +=
            wrap_line(text.substr(from, end == std::string::npos ? end : end - from), room, width);
        if (end == std::string::npos)
            return out;
        out += '\n';
        from = end + 1;
    }
}
