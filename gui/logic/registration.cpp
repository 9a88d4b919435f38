/*
 * Turns a router's OpenReply into what registration needs: a cleared password prompt, the refusal
 * message and its filled text, whether the busy notice shows, and the settings kept after
 * acceptance. Each text field of the reply is read through text_of, bounded by its array size,
 * since the router may fill an array with no terminating null.
 */
#include "registration.h"

#include <cstring>

#include "message_tables.h"
#include "myutil.h"

namespace {

constexpr int kBusyNoticeEntries = 30;

// Texts of a reply may fill their arrays; never read past them.
template <size_t N>
std::string text_of(const char (&field)[N])
{
    // strnlen stops at N, so a field with no null gives all N characters.
    return std::string(field, strnlen(field, N));
}

}  // namespace

void registration_prompt_start(PasswordPrompt* prompt, const OpenReply& reply)
{
    if (prompt == nullptr)
        return;
    // Clearing the typed text keeps an earlier attempt's characters out of the new request.
    std::memset(prompt->typed, 0, sizeof prompt->typed);
    prompt->challenge = reply.seed;
    prompt->seq = reply.seq;
}

int registration_refusal_message(int reason)
{
    switch (reason) {
    case STATUS_WRONG_PASSWORD:
        return MSG_WRONG_PASSWORD;
    case STATUS_ALREADY_CONNECTED:
        return MSG_ALREADY_CONNECTED;
    case STATUS_TIMEOUT:
        return MSG_PASSWORD_TIMEOUT;
    default:
        return MSG_CLOSE_REPLY;
    }
}

std::string registration_refusal_text(const OpenReply& reply, const char* name,
                                      const char* chosen_hw)
{
    if (reply.reason == HIGHSTATE_OTHER_UNIT) {
        const std::string answered = text_of(reply.text);
        // An empty text means nobody answers at the address; otherwise it names the hardware
        // address answering there now.
        if (answered.empty())
            return added_format(AddedText::NoUnit, chosen_hw, name);
        return added_format(AddedText::OtherUnit, chosen_hw, name, answered.c_str());
    }
    const int message = registration_refusal_message(reply.reason);
    if (message == MSG_ALREADY_CONNECTED)
        return message_format(message, text_of(reply.text).c_str());
    return message_text(message);
}

bool registration_shows_busy_notice(const OpenReply& reply)
{
    const int entries = int{reply.n_lines} + int{reply.n_routes} + int{reply.n_filters};
    // Example: 10 lines, 15 routes and 6 filters make 31, which shows the notice; exactly 30 does
    // not.
    return entries > kBusyNoticeEntries;
}

void registration_accept_settings(RouterSettings* settings, const char* router_name,
                                  const OpenReply& reply)
{
    if (settings == nullptr)
        return;
    // A null router name is stored as "".
    myutil_copy_text(settings->name, router_name != nullptr ? router_name : "");
    myutil_copy_text(settings->netmask, text_of(reply.text).c_str());
    myutil_copy_text(settings->phone, text_of(reply.phone).c_str());
    settings->isdn_mode = reply.isdn_mode;
    myutil_copy_text(settings->firmware, text_of(reply.firmware).c_str());
    settings->line_type = reply.line_type;
}
