// The accounting window "AccountingDialog": for every line target of the
// registered router the calls, packets and bytes in both directions and the
// charge units the router has counted. The main window's "Accounting"
// reads them (highstate_get_accounting); the window's "Read And Reset"
// reads them and has the router set them to zero; its File menu saves the
// text shown through the file dialog. cbfunc_accounting
// (dialog_entry_points.h) is the end of every reading.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

enum AccountingAction : int {
    ACCOUNTING_ACTION_SAVE = 0,   // File menu "Save" ("AcountingSave")
    ACCOUNTING_ACTION_HELP = 1,   // Help menu "Help"
    ACCOUNTING_ACTION_RESET = 2,  // "Read And Reset"
    ACCOUNTING_ACTION_CLOSE = 3,  // "Close"
};

// The menu entries' and buttons' callback; every action is ignored while
// the busy flag is set (a reading runs).
void AccountingCB(Widget widget, XtPointer client, XtPointer call);

// The file dialog has written the window's text: counters that the router
// has reset are now kept in a file, and leave the window with the next
// reading. Handed to the file dialog with every save of the window's text.
void accounting_text_saved();

// `listener` is called whenever what accounting_counters_unsaved and
// accounting_reset_running answer may have changed (a reading began or
// ended, the failure handling dropped one); null: none. The window knows
// nothing of who listens (the question before quitting).
void accounting_on_change(void (*listener)());

// Whether counters that the router has reset may be lost if the program
// ended now: the window holds some that no save has written, or a read and
// reset is under way.
bool accounting_counters_unsaved();

// Whether a read and reset is under way: its counters are not on the window
// yet, so a save would miss them.
bool accounting_reset_running();

// The text of the counters that would be lost if the program ended now:
// those on the window that the router has reset and no save has written,
// and those a read and reset under way has read so far, as the window would
// show them; "" when there are none.
std::string accounting_counters_at_risk();
