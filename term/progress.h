// The progress line of long work: what the program is doing, how far it
// has come where that is known (line targets done of all) and for how long.
// It stands on standard error only while that is a terminal (screen_line),
// rewrites itself, and is cleared before anything else is written; scripts
// and reports never see it.
#pragma once

// The work under way.
enum class ASCIIWork {
    NONE,
    READING_TABLES,      // the router's tables are read after the open
    READING_COUNTERS,    // accounting
    RESETTING_COUNTERS,  // accounting -reset
    WRITING_TABLES,      // linetarget writes the file's tables
    DOWNLOADING,         // routerconfig loads a firmware image (a reset first)
};

// Tells how far counted work has come: items done, of all.
using ASCIIWorkCount = void (*)(int* done, int* total);

// The work begins now (its time counts from here). Work on the counters
// hands the function that counts it.
void ASCIIBeginWork(ASCIIWork work, ASCIIWorkCount count = nullptr);

// The work has ended: its progress line goes.
void ASCIIEndWork();

// The share of a download sent so far, in percent (100: all sent, the
// router's restart is awaited).
void ASCIIWorkPercent(int percent);

// Every pass of the main loop: shows the progress line anew when its text
// changed. Work that ends within a second shows none.
void ASCIIProgressStep();
