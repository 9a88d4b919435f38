// Breaking a message's lines to the room a screen leaves, measured here in
// characters of ten pixels.
#include <gtest/gtest.h>

#include "text_wrap.h"

namespace {

// Every character counts ten pixels, so a room of 70 holds seven characters.
int ten_per_character(const std::string& s)
{
    return static_cast<int>(s.size()) * 10;
}

TEST(TextWrapTest, LinesWiderThanTheRoomBreakAtBlanks)
{
    const struct {
        const char* name;
        const char* text;
        int room;
        const char* wrapped;
    } cases[] = {
        {"lines that fit stay", "abc def\nghi", 70, "abc def\nghi"},
        {"a line exactly as wide as the room stays", "abcd efgh", 90, "abcd efgh"},
        {"broken at the last blank that fits", "one two three four", 100,
         "one two\n    three\n    four"},
        {"blanks at the break are dropped", "one   two", 50, "one\n    two"},
        {"a word wider than the room stays whole", "abcdefghijkl mn", 50, "abcdefghijkl\n    mn"},
        {"an empty line stays", "a\n\nb", 10, "a\n\nb"},
        {"each line on its own", "aa bb\ncc dd", 30, "aa\n    bb\ncc\n    dd"},
        {"a trailing blank at the break goes", "abc ", 30, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap_to_width(c.text, c.room, ten_per_character), c.wrapped) << c.name;
}

// Every line of the result fits the room unless it is a single word.
TEST(TextWrapTest, EveryLineFitsOrIsOneWord)
{
    const std::string text =
        "2: 10.1.1.2 666 (L2 code=2 blocksize=1000 addr_a=3 addr_b=1 modulo=8 window=7; L3 "
        "code=4 words=0,0,0,0,0,0 byte=8)";
    // Rooms from eight to sixty characters, so the long text breaks many times in some runs and
    // few in others.
    for (int room : {80, 150, 300, 600}) {
        const std::string out = wrap_to_width(text, room, ten_per_character);
        size_t from = 0;
        std::string joined;
        while (from <= out.size()) {
            const size_t end = std::min(out.find('\n', from), out.size());
            std::string line = out.substr(from, end - from);
            // A line counts as one word when no blank follows its first non-blank character, that
            // is, nothing but the indent.
            const bool one_word = line.find(' ', line.find_first_not_of(' ')) == std::string::npos;
            EXPECT_TRUE(ten_per_character(line) <= room || one_word) << room << ": " << line;
            // Strips each indent and rejoins the lines with single blanks; matching the source,
            // which has single blanks between words, shows that no word was lost or moved.
            joined += (joined.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
            from = end + 1;
        }
        EXPECT_EQ(joined, text) << "the words, in order, at room " << room;
    }
}

}  // namespace
