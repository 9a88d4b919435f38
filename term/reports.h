// The terminal program's text output of what the back end delivered: the
// router overview, the router list of a scan, the accounting values and the
// line-monitor screens, and the hidden password prompt for opening a router.
// Reports go to the report stream ASCIIOutFile; the router list and the
// prompts to standard error.
#pragma once

struct LineTarget;

// Prints the block of ASCIIROVData, if any, and forgets it.
void ASCIIROVOut();

// At the end of the overview: routers that answered the scan at one address
// but gave the same state answer get its block each all the same, so that
// every router there is listed (each block of such an address carries the
// mark "<- same address").
void ASCIIROVSharedRest();

// Clears the screen (when standard output is a terminal) and prints the
// numbered router table on standard error.
void ASCIIRCRouterList();

// Starts the accounting walk over the tables read: a plain read, or with
// -reset a read and reset.
void ASCIIStartAccounting();

// How far the accounting walk has come: line targets with their counters,
// of all.
void ASCIIAccountingProgress(int* done, int* total);

// The line target of a read and reset walk whose reset request went out and
// whose counters have not come yet (the exchange an interrupt lets finish),
// or null.
const LineTarget* ASCIIResetAwaited();

// Prints the accounting values of ASCIIAccData, forgets the list and ends
// the run.
void ASCIIAccOut();

// The run ends (quit, a signal, the end of the input, a failure of the
// router) while a read and reset walk is under way: the counters that the
// router has handed over are printed, the user is told how far the walk
// came and which line target's counters the router may have reset unseen
// (only one whose reset request went out), and the run fails. A list handed back in the last pass
// is printed whole.
void ASCIIAccountingBrokenOff();

// Prints one line-monitor screen of ASCIILMData and releases it.
void ASCIILMOut();

// The line monitor has been started: its silence counts from now.
void ASCIILMStarted();

// Every pass while the line monitor runs: once no report has come for
// ASCII_MONITOR_SILENT_S seconds, the screen says so (drawn again every
// second with the seconds counted; off the screen, once on standard error),
// until the next report.
void ASCIILMSilenceStep();

// Seconds without a report (three missed reports) before the screen says so.
constexpr int ASCII_MONITOR_SILENT_S = 3;

// The password prompt of an open: the first call shows the prompt and hides
// the typing; the first later call with a line sends it as the password (a
// line longer than a router password is refused and asked again).
void ASCIIPassWDToOpen(const char* line);

// Clears the screen through the shell, only when standard output is a
// terminal whose type is known (a report written to a file or a pipe gets
// no escape codes, and without TERM nothing complains).
void ASCIIClearScreen();

// Starts the report counters again (the line monitor's screen count, the
// password prompt's state).
void ASCIIResetReports();
