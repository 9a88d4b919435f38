// What a firmware download will take from the router, said before it
// starts: a change of the permanent-connection type sends empty tables and
// erases every entry the router holds, and a line target whose protocols no
// definition describes has no place in the image. Either way the tables as
// read go to the emergency copy first, and the user answers a question that
// names what is lost and where the copy went ("Question2Dialog"); No keeps
// the router as it is.
//
//     losses = download_losses(sent..., held...);
//     if (losses.erases || !losses.left_out.empty()) {
//         file_save_emergency(held..., &saved) or refuse with
//             download_copy_failed_text();
//         ask download_question_text(losses, saved.path);
//     }
#pragma once

#include <string>
#include <vector>

#include "firmware_image.h"

struct ListObject;

struct DownloadLosses {
    bool erases;                        // the tables sent are empty, the router's are not
    std::vector<LeftOutLine> left_out;  // line targets of the tables sent the image leaves out
};

// The losses of a download that sends the tables `sent_*` (all null: none;
// the class object: empty) to a router that holds `held_*`.
DownloadLosses download_losses(ListObject* sent_lines, ListObject* sent_routes,
                               ListObject* sent_filters, ListObject* held_lines,
                               ListObject* held_routes, ListObject* held_filters);

// Whether the user must be asked before the download.
bool download_loses_entries(const DownloadLosses& losses);

// The question: what is lost (each line target left out on a line of its
// own: its place, host, number and protocols), where the copy went, then
// whether to download all the same.
std::string download_question_text(const DownloadLosses& losses, const char* copy_path);

// Why a download that would lose entries does not start: their copy could
// not be saved.
std::string download_copy_failed_text();

// Why the download that the router's own question (table full, flash memory
// failed) offered does not start: line targets the image cannot carry, each
// named on a line of its own after the message.
std::string download_left_out_refusal(const std::vector<LeftOutLine>& left_out);
