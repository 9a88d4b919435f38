// Ending the program. File Quit and the window manager's close end it, and
// the router that is open, being opened or read gets its close request
// first. Counters that the router has reset exist nowhere but on the
// accounting window until a save has written them: while any are there
// unsaved, or a read and reset is under way, quitting first asks
// "QuitDialog": "Save" (the accounting window's file dialog; the program
// ends once the save has written them), "Quit Anyway", or "Cancel" (the
// default).
#pragma once

#include <X11/Intrinsic.h>

enum QuitAction : int {
    QUIT_ACTION_SAVE = 0,    // "QuitDialogSave"
    QUIT_ACTION_QUIT = 1,    // "QuitDialogQuit": quit anyway
    QUIT_ACTION_CANCEL = 2,  // "QuitDialogCancel"
};

// The question's labels and fonts, for the fallback set.
extern const char* const QuitDialogResources[];

// File Quit and the window manager's close: ends the program now, or asks
// first.
void quit_program();

// The question's buttons.
void QuitCB(Widget widget, XtPointer client, XtPointer call);

// A reading began or ended, or the failure handling dropped one: the
// question offers Save only once the counters are on the window. Handed to
// the accounting window as its listener when the question is built.
void quit_question_update();

// The file dialog has gone: after the question's Save the program ends,
// unless the save left reset counters unsaved (it failed or was
// cancelled). Handed to the file dialog with the question's Save.
void quit_after_save_settled();
