// The accounting window ("AccountingDialog"): the text of the counters that
// the back end filled into the line targets.
//
// cbfunc_accounting(lines): "AccountingText" := accounting_text(lines); Save
//     (the file dialog) writes exactly that text.
// Before a reading: show the busy notice (message 43) when
//     accounting_needs_busy_notice(main_line_list).
#pragma once

#include <string>

#include "highstate.h"
#include "records.h"

struct ListObject;

// Up to this many line targets a reading is quick enough to need no notice.
constexpr int ACCOUNTING_QUIET_LINES = 20;

// Message 54 for one line target: host, telephone number, then calls,
// packets and bytes incoming and outgoing, then the charge. Counters are
// unsigned 32-bit and are shown as such: 4294967295 and not -1.
std::string accounting_entry_text(const LineTarget& line);

// The texts of the line targets in list order, the first `count` of them
// (every one when `count` is negative); "" for an empty or null list. A
// line target whose 0-based position `doubtful` (may be null) calls
// HIGHSTATE_COUNTERS_AT_LEAST shows its values marked as lower bounds;
// HIGHSTATE_COUNTERS_MOVED says that they are not known (the table changed
// during the reading), and a note after the line targets says why; any
// other non-zero answer shows that its counters are doubtful instead of
// their values. Then, for each position `cleared` (may be null) gives a
// set for, the counts the router cleared there, under the line targets
// they may belong to.
std::string accounting_text(const ListObject* lines, int (*doubtful)(int position) = nullptr,
                            int count = -1,
                            int (*cleared)(int position, HighstateCleared* out) = nullptr);

// Whether a reading of these line targets shows the busy notice (more than
// ACCOUNTING_QUIET_LINES of them).
bool accounting_needs_busy_notice(const ListObject* lines);
