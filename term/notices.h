// What the terminal program tells the user of files and failures, and the
// emergency copies it leaves: shared by every part of the program, and
// calling none of them.
#pragma once

#include <string>

// Writes the emergency copy of the loaded tables with the open router's
// settings to "/tmp/save.cfg" and tells the user whether it was written.
// Does nothing without loaded tables. Returns 1 when the file was written.
int ASCIISaveEmergencyCopy();

// After a failure while linetarget wrote the tables: says that the router
// may hold only part of them, writes its tables as read before the write to
// the emergency copy and tells the user where they are, or that the copy
// could not be written. Returns 1 when the file was written.
int ASCIISavePartlyWritten();

// 1 from the start of linetarget's write of the tables (ASCIIWriteTables)
// until the router has taken the whole write: a failure meanwhile leaves it
// with only part of the file's tables, and main_error saves the tables read.
void ASCIISetTablesWriteUnfinished(int unfinished);
int ASCIITablesWriteUnfinished();

// What the router is left with if the run ended now.
enum class ASCIIWriteState {
    NONE,           // nothing is being written
    TABLES,         // linetarget writes the tables: they may be partly written
    CONFIGURATION,  // a reset and download run: the router may have no configuration
    SETTINGS,       // the dialogue's settings or password change runs
};

ASCIIWriteState ASCIIWriteUnderWay();

// The user-facing text of a failure code of the back end, with its line end.
std::string ASCIIErrorMessage(int code);

// Tells the user, in their language, that `path` could not be written, and
// why (`error`: an errno value; 0 when no reason is known).
void ASCIIReportWriteError(const char* path, int error);

// Why `path` cannot be read as a text file, as ASCIIReason words it (a
// directory, a FIFO or device, a loop of links, no permission), or the
// empty text when it can be opened.
std::string ASCIIFileReason(const char* path);

// Tells the user that no terminal is there to read an answer from.
void ASCIIReportNoTerminal();
