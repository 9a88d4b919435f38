/*
 * Builds the texts around a firmware download that would lose router entries. download_losses
 * gathers whether the tables are erased and which line targets the image leaves out,
 * download_loses_entries decides whether to ask, and the text functions join the added messages
 * with the left-out list.
 */
#include "download_question.h"

#include "message_tables.h"

namespace {

// Each line target on a line of its own, each line led by a line break:
// its place, host, number and protocols.
std::string left_out_lines(const std::vector<LeftOutLine>& left_out)
{
    std::string text;
    // Each line starts with its own break, so the list follows the message that leads it directly;
    // an empty list gives an empty text.
    for (const LeftOutLine& l : left_out)
        text += "\n" + text_format("%d: %s %s (%s)", l.position, l.line->host, l.line->phone,
                                   firmware_line_params_text(*l.line).c_str());
    return text;
}

}  // namespace

DownloadLosses download_losses(ListObject* sent_lines, ListObject* sent_routes,
                               ListObject* sent_filters, ListObject* held_lines,
                               ListObject* held_routes, ListObject* held_filters)
{
    DownloadLosses losses;
    losses.erases = firmware_download_erases(sent_lines, sent_routes, sent_filters, held_lines,
                                             held_routes, held_filters);
    losses.left_out = firmware_left_out_lines(sent_lines);
    return losses;
}

bool download_loses_entries(const DownloadLosses& losses)
{
    return losses.erases || !losses.left_out.empty();
}

std::string download_question_text(const DownloadLosses& losses, const char* copy_path)
{
    std::string text;
    if (losses.erases)
        text += std::string(added_text(AddedText::DownloadErasesTables)) + "\n";
    if (!losses.left_out.empty()) {
        text += added_text(AddedText::DownloadLeavesOut) + left_out_lines(losses.left_out) + "\n";
    }
    // The copy's path is named whatever was lost; the closing question has no break after it.
    text += added_format(AddedText::SavedTo, copy_path) + "\n";
    return text + added_text(AddedText::DownloadAnyway);
}

std::string download_copy_failed_text()
{
    return std::string(added_text(AddedText::SaveFailed)) + "\n" +
           added_text(AddedText::DownloadNotStarted);
}

std::string download_left_out_refusal(const std::vector<LeftOutLine>& left_out)
{
    return added_text(AddedText::DownloadUnknownProtocols) + left_out_lines(left_out);
}
