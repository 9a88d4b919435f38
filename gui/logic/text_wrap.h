// A message wider than the screen leaves room for: each line longer than
// the room is broken at its last blank that keeps it within, and the rest
// goes on, indented, on lines of its own. The words stay as they are; only
// where the lines break changes.
//
//     message := wrap_to_width(text, room, width of a line in the label's font)
#pragma once

#include <functional>
#include <string>

// The indent of a line that continues a broken one.
constexpr const char WRAP_INDENT[] = "    ";

// `text` with every line that `width` measures wider than `room` broken at
// blanks; a word wider than the room stays whole on its own line.
std::string wrap_to_width(const std::string& text, int room,
                          const std::function<int(const std::string&)>& width);
