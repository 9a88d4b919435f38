#include "main_error_rules.h"

#include <cstring>

#include "dialog_table.h"
#include "firmware_download.h"
#include "message_tables.h"
#include "myutil.h"
#include "records.h"

namespace {

// The two windows close with every dialog opened from them. Those whose
// shell lies below theirs go with them; the file dialog and the subnet
// question stand beside them under the top-level shell and are named, or
// they would stay up over the question, working on windows that are gone.
const Dialog QUESTION_CLOSES[] = {Dialog::FileDialog, Dialog::Question2Dialog, Dialog::ConfigDialog,
                                  Dialog::RConfigDialog};

// A dialog left up after the tables are gone would work on freed lists; the
// seven table and router windows come last, in the order they always closed.
constexpr Dialog FAILURE_CLOSES[] = {
    Dialog::PWDialog,       Dialog::FileDialog,    Dialog::Question2Dialog,  Dialog::InputPWDialog,
    Dialog::RepeatPWDialog, Dialog::SetPWDialog,   Dialog::FirmwareDialog,   Dialog::Config2Dialog,
    Dialog::Route2Dialog,   Dialog::Filter2Dialog, Dialog::AccountingDialog, Dialog::LineMon2Dialog,
    Dialog::LineMonDialog,  Dialog::ConfigDialog,  Dialog::RouteDialog,      Dialog::FilterDialog,
    Dialog::RConfigDialog,
};
static_assert(dialogs_match(FAILURE_CLOSES, sizeof FAILURE_CLOSES / sizeof FAILURE_CLOSES[0],
                            [](const DialogRow& row) { return row.closes_on_failure; }),
              "the dialogs closed on a failure are those the dialog table marks so");

}  // namespace

bool main_error_asks_again(int code)
{
    return code == STATUS_TABLE_FULL || code == STATUS_FLASH_ERROR;
}

const Dialog* main_error_question_closes(int* count)
{
    *count = static_cast<int>(sizeof QUESTION_CLOSES / sizeof QUESTION_CLOSES[0]);
    return QUESTION_CLOSES;
}

const Dialog* main_error_closes(int* count)
{
    *count = static_cast<int>(sizeof FAILURE_CLOSES / sizeof FAILURE_CLOSES[0]);
    return FAILURE_CLOSES;
}

namespace {

// A router that stopped answering (no acknowledgement, or no reply in time)
// broke no rule of the protocol, and the message says what happened.
bool no_answer(int code)
{
    return code == STATUS_TIMEOUT || code == STATUS_NO_RESPONSE || code == LOWSTATE_NO_ACK;
}

AddedText left_text(RouterLeft left)
{
    switch (left) {
    case RouterLeft::PARTLY_WRITTEN:
        return AddedText::PartlyWritten;
    case RouterLeft::RESET:
        return AddedText::ResetWithoutConfiguration;
    case RouterLeft::NOT_KNOWN:
        return AddedText::DownloadOutcomeUnknown;
    default:
        return AddedText::MaybeResetWithoutConfiguration;
    }
}

// The names the router settings dialog gives the ISDN modes and the
// permanent-connection types; "?" for a value it has none for.
const char* mode_name(int isdn_mode)
{
    static const char* const names[] = {"1TR6 (national)", "DSS1 (international)"};
    return isdn_mode == 0 || isdn_mode == 1 ? names[isdn_mode] : "?";
}

const char* line_type_name(int line_type)
{
    static const char* const names[] = {"Digital FV64S", "Digital FVS01", "Digital FVS02"};
    return line_type >= 1 && line_type <= 3 ? names[line_type - 1] : "?";
}

std::string answer_text(const RouterState& state)
{
    char address[HOST_LEN + 1] = "";
    myutil_get_host_name(state.router_ip, address);
    const std::string firmware(state.firmware, strnlen(state.firmware, sizeof state.firmware));
    std::string mode = mode_name(state.isdn_mode);
    if (state.line_type != 0)
        mode += std::string(" / ") + line_type_name(state.line_type);
    return added_format(AddedText::DownloadAnswered, address, firmware.c_str(), mode.c_str());
}

}  // namespace

std::string main_error_text(int code, EmergencySave save, const char* path, RouterLeft left,
                            const RouterState* answered)
{
    const bool firmware = code == STATUS_FIRMWARE_FAILED;
    const bool not_taken = code == STATUS_FIRMWARE_NOT_TAKEN;
    // A change the router acknowledged and never answered may have been made.
    const bool unanswered =
        code == HIGHSTATE_CHANGE_UNANSWERED || code == HIGHSTATE_PASSWORD_UNANSWERED;
    std::string text =
        no_answer(code) ? added_text(AddedText::NoAnswer)
        : not_taken     ? added_text(AddedText::FirmwareNotTaken)
        : unanswered
            ? added_text(code == HIGHSTATE_PASSWORD_UNANSWERED ? AddedText::PasswordUnanswered
                                                               : AddedText::ChangeUnanswered)
            : message_text(firmware ? MSG_FIRMWARE_FAILED : MSG_PROTOCOL_VIOLATION);
    // The copy is said on a line of its own, after what the router holds.
    const bool own_lines = no_answer(code) || not_taken || unanswered ||
                           left != RouterLeft::AS_BEFORE || answered != nullptr;
    if (answered != nullptr)
        text += "\n" + answer_text(*answered);
    if (left != RouterLeft::AS_BEFORE)
        text += std::string("\n") + added_text(left_text(left));
    switch (save) {
    case EmergencySave::SAVED:
        if (!own_lines)
            return message_format(
                firmware ? MSG_FIRMWARE_FAILED_SAVED : MSG_PROTOCOL_VIOLATION_SAVED, path);
        return text + "\n" + added_format(AddedText::SavedTo, path);
    case EmergencySave::FAILED:
        return text + "\n" + added_text(AddedText::SaveFailed);
    case EmergencySave::NO_TABLES:
        break;
    }
    return text;
}

std::string main_error_text_after(const std::string& reason, const std::string& failure_text)
{
    if (reason.empty())
        return failure_text;
    return reason + "\n" + failure_text;
}
