// What stands on the last line of standard error, so that every message
// starts on a line of its own: after a prompt that no Enter ended, a message
// first ends the prompt's line; a progress line is cleared before anything
// else is written over it.
//
// Once ASCIIWatchStandardError has run, everything written to stderr passes
// through here, so no message has to remember this itself; prompts and the
// progress line are written through the functions below.
#pragma once

#include <string>

// Makes stderr a stream that keeps track of its last line (the progress line
// only appears while standard error is a terminal). Once per process.
void ASCIIWatchStandardError();

// Writes a prompt (text that waits for a line on the same line).
void ASCIIPrompt(const std::string& text);

// A line has been typed and the terminal's echo of the Enter ended the
// prompt's or progress line (after hidden typing ASCIIEndScreenLine ends it).
void ASCIILineTyped();

// Shows `text` as the progress line, in place of the one before, while
// standard error is a terminal and no prompt waits on its line; otherwise
// nothing is shown. Returns 1 when it was shown.
int ASCIIShowProgress(const std::string& text);

// 1 when a progress line can be shown (standard error is a terminal).
int ASCIIProgressPossible();

// Clears the progress line, if one stands.
void ASCIIClearProgress();

// Clears the progress line, if one stands, and ends a prompt's line that no
// Enter ended: the run ends, or a report follows on the same screen.
void ASCIIEndScreenLine();

// 1 while a prompt waits on the last line.
int ASCIIPromptStands();
