// What the accounting window shows and its Save writes: the newest reading,
// and before it every reading of counters that the router has reset and no
// save has written yet. Such counters are zero in the router: closing the
// window or reading again must not lose them, so they stay on the window's
// text, each reading under a line that names its router, until a save has
// written them.
//
// cbfunc_accounting: counters_show(shown, accounting_text(...), router,
//     after a read and reset); "AccountingText" := counters_text(shown).
// Save written: counters_saved(shown).
#pragma once

#include <string>

struct CountersShown {
    std::string kept;     // earlier readings of reset counters, not saved
    std::string current;  // the newest reading's text
    std::string router;   // whose counters `current` holds
    bool current_reset;   // `current` holds counters that the router has reset
};

// A new reading takes the place of the newest; that one is kept when it
// holds reset counters that were not saved. An empty reset reading (no line
// target read) changes nothing.
void counters_show(CountersShown& shown, const std::string& text, const std::string& router,
                   bool reset);

// The window's text: the newest reading alone, or the kept ones and the
// newest, each under its line.
std::string counters_text(const CountersShown& shown);

// The window's text is written: nothing on it is any longer only there.
void counters_saved(CountersShown& shown);

// Whether the text holds counters that the router has reset and no save has
// written: the program must not end without asking.
bool counters_unsaved(const CountersShown& shown);
