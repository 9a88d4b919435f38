/*
 * Keeps the state of one piece of long work in file-level variables and turns it into a progress
 * line. ASCIIBeginWork records the kind, an optional count function and the start time;
 * ASCIIProgressStep, called each pass, builds the text from the whole seconds elapsed and shows it
 * only when it differs from the text last shown. ASCIIEndWork clears the line and the remembered
 * text.
 */
#include "progress.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "screen_line.h"
#include "texts.h"

namespace {

using Clock = std::chrono::steady_clock;

ASCIIWork work = ASCIIWork::NONE;
ASCIIWorkCount count_work = nullptr;
Clock::time_point started;
std::string shown;  // the text of the progress line standing, if any
int percent = -1;   // of a download; -1 before the first chunk

std::string progress_text(int seconds)
{
    char text[160];
    int done = 0;
    int total = 0;
    switch (work) {
    case ASCIIWork::READING_TABLES:
        std::snprintf(text, sizeof text, ASCIIText(ASCII_T_PROGRESS_READING), seconds);
        break;
    case ASCIIWork::WRITING_TABLES:
        std::snprintf(text, sizeof text, ASCIIText(ASCII_T_PROGRESS_WRITING), seconds);
        break;
    case ASCIIWork::DOWNLOADING:
        // -1 shows preparing, 0 to 99 the percent, and 100 or more the awaited restart.
        if (percent < 0)
            std::snprintf(text, sizeof text, ASCIIText(ASCII_T_PROGRESS_PREPARING), seconds);
        else if (percent < 100)
            std::snprintf(text, sizeof text, ASCIIText(ASCII_T_PROGRESS_LOADING), percent, seconds);
        else
            std::snprintf(text, sizeof text, ASCIIText(ASCII_T_PROGRESS_RESTART), seconds);
        break;
    case ASCIIWork::READING_COUNTERS:
    case ASCIIWork::RESETTING_COUNTERS:
        // Counted work begun without a count function shows 0 of 0.
        if (count_work != nullptr)
            count_work(&done, &total);
        std::snprintf(text, sizeof text,
                      ASCIIText(work == ASCIIWork::READING_COUNTERS ? ASCII_T_PROGRESS_COUNTERS
                                                                    : ASCII_T_PROGRESS_RESETS),
                      done, total, seconds);
        break;
    default:
        return "";
    }
    return text;
}

}  // namespace

void ASCIIBeginWork(ASCIIWork next, ASCIIWorkCount count)
{
    work = next;
    count_work = count;
    started = Clock::now();
    // A new download starts again at preparing, not at the last download's percent.
    percent = -1;
}

void ASCIIWorkPercent(int sent)
{
    percent = sent;
    ASCIIProgressStep();
}

void ASCIIEndWork()
{
    work = ASCIIWork::NONE;
    ASCIIClearProgress();
    // Forgetting the text lets the next work show a line equal to this one's last.
    shown.clear();
}

void ASCIIProgressStep()
{
    if (work == ASCIIWork::NONE)
        return;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    // Seconds truncate: after 999 ms this is 0, so nothing shows yet.
    if (seconds < 1)
        return;
    std::string text = progress_text(static_cast<int>(seconds));
    if (text == shown)
        return;
    // Not shown while a prompt waits: it is tried again on the next pass.
    if (ASCIIShowProgress(text))
        shown = text;
}
