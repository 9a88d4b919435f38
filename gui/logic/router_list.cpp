/*
 * Turns scan answers into router-list lines plus RouterEntry records, and reads those lines back.
 * router_list_merge builds a line with router_list_line and compares it with the lines already
 * shown, each with its shared-address mark taken off; only a new text yields a line and an entry.
 * The mark helpers add or strip one trailing localized suffix, so a line compares the same whether
 * or not it is marked. The remaining helpers split a line into hardware text and name, convert
 * hardware text back to bytes, and clear the per-router state fields of a RouterEntry list.
 */
#include "router_list.h"

#include <algorithm>
#include <cstring>

#include "list.h"
#include "message_tables.h"
#include "myutil.h"

std::string router_hw_text(const uint8_t hw[6])
{
    // "%02x" yields lowercase digits, which are the only letters hex_digit accepts, so
    // helpfunc_atohw converts the result back; bytes 0a ff 00 01 02 03 give "0a-ff-00-01-02-03",
    // 17 characters.
    return text_format("%02x-%02x-%02x-%02x-%02x-%02x", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
}

std::string router_list_line(const char* hw_text, const char* name, bool held_by_other)
{
    // Both forms have the same length, two framing characters around the hardware text, six blanks
    // and the name, so the columns line up in the list's courier font; helpfunc_split_list_item
    // rejects a line by its leading '('.
    return held_by_other ? text_format("(%s      %s)", hw_text, name)
                         : text_format(" %s      %s ", hw_text, name);
}

bool router_held_by_other(uint32_t holder_ip, uint32_t own_ip)
{
    // A holder of 0 means no holder, so a free router is never shown in parentheses, and neither
    // is one this station holds.
    return holder_ip != 0 && holder_ip != own_ip;
}

ScanMerge router_list_merge(const ScanAnswer& answer, uint32_t own_ip,
                            const std::vector<std::string>& lines, std::string* line,
                            RouterEntry* entry)
{
    // Any nonzero status counts as the end marker; *line and *entry are then left untouched.
    if (answer.status != 0)
        return ScanMerge::END;

    char name[HOST_LEN + 1] = "";
    // Address 0 gets the fixed placeholder name instead of a host lookup; the name buffer holds
    // HOST_LEN characters plus the terminator.
    if (answer.router_ip == 0)
        myutil_copy_text(name, ROUTER_NO_ADDRESS_NAME);
    else
        myutil_get_host_name(answer.router_ip, name);
    std::string hw = router_hw_text(answer.hw);

    // The scan is broadcast three times, so every router answers more than
    // once; only an answer that reads differently earns a line of its own.
    std::string text =
        router_list_line(hw.c_str(), name, router_held_by_other(answer.holder_ip, own_ip));
    for (const std::string& listed : lines) {
        // Listed lines may already carry the shared-address mark, while text never does, so each
        // one is compared in its unmarked form.
        if (router_list_unmarked_line(listed) == text)
            return ScanMerge::IGNORE;
    }

    *line = text;
    *entry = RouterEntry{};
    myutil_copy_text(entry->name, name);
    myutil_copy_text(entry->hw_text, hw.c_str());
    entry->held = answer.holder_ip != 0 ? 1 : 0;
    char holder[HOST_LEN + 1] = "";
    myutil_get_host_name(answer.holder_ip, holder);
    myutil_copy_text(entry->holder, holder);
    return ScanMerge::APPEND;
}

std::string router_list_shared_mark()
{
    return std::string("  ") + added_text(AddedText::SharedAddressMark);
}

std::string router_list_marked_line(const std::string& line, bool shared)
{
    // Stripping first makes marking idempotent: a line that is already marked does not get a
    // second mark, and unmarking works on either form.
    const std::string bare = router_list_unmarked_line(line);
    return shared ? bare + router_list_shared_mark() : bare;
}

std::string router_list_unmarked_line(const std::string& line)
{
    const std::string mark = router_list_shared_mark();
    // The strict comparison means a line consisting only of the mark is returned unchanged, and
    // only one trailing mark is removed.
    if (line.size() > mark.size() &&
        line.compare(line.size() - mark.size(), mark.size(), mark) == 0)
        return line.substr(0, line.size() - mark.size());
    return line;
}

std::vector<std::string> router_list_sharing(const ListObject* routers, const char* name)
{
    std::vector<std::string> hw_texts;
    // A null list, a null or empty name, or the placeholder name give an empty result, so callers
    // see no sharing.
    if (routers == nullptr || name == nullptr || name[0] == '\0' ||
        std::strcmp(name, ROUTER_NO_ADDRESS_NAME) == 0)
        return hw_texts;
    for (const ListNode* n = routers->head; n != nullptr; n = n->next) {
        const auto* entry = static_cast<const RouterEntry*>(n->element);
        if (entry == nullptr || std::strcmp(entry->name, name) != 0)
            continue;
        // The linear search keeps the order of first appearance and drops repeated entries of one
        // router, which occur when its answers differed; entries A, B, A under one name give {A,
        // B}.
        if (std::find(hw_texts.begin(), hw_texts.end(), entry->hw_text) == hw_texts.end())
            hw_texts.emplace_back(entry->hw_text);
    }
    return hw_texts;
}

std::string router_shared_address_text(const char* name, const std::vector<std::string>& shared)
{
    // In the order of their addresses, whichever answered first.
    std::vector<std::string> hw_texts = shared;
    std::sort(hw_texts.begin(), hw_texts.end());
    std::string routers;
    for (size_t i = 0; i < hw_texts.size(); ++i) {
        if (i > 0)
            routers += i + 1 == hw_texts.size() ? added_text(AddedText::SharedAddressAnd) : ", ";
        routers += hw_texts[i];
    }
    // A null name is replaced by an empty string.
    return added_format(AddedText::SharedAddress, routers.c_str(), name != nullptr ? name : "");
}

int helpfunc_split_list_item(const char* item, char* name, size_t name_size, char* hw_text,
                             size_t hw_size)
{
    // For a null item or a parenthesized line, neither buffer is written.
    if (item == nullptr || item[0] == '(')
        return 0;
    // The lambda skips leading blanks and then a run of non-blanks. p moves past the whole word
    // even when the copy is cut short, so the second call starts after the full first word. A size
    // of 0 writes nothing.
    auto next_word = [](const char*& p, char* out, size_t size) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p != '\0' && *p != ' ')
            ++p;
        size_t length = static_cast<size_t>(p - start);
        if (size == 0)
            return;
        // With hw_size 10, a 17-character word keeps 9 characters plus the terminator.
        length = std::min(length, size - 1);
        std::memcpy(out, start, length);
        out[length] = '\0';
    };
    const char* p = item;
    next_word(p, hw_text, hw_size);
    next_word(p, name, name_size);
    return 1;
}

namespace {

// -1 for a character that is no digit of the hardware-address texts.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

int helpfunc_hex_pair(const char* text)
{
    int high = hex_digit(text[0]);
    // A first character that is not a digit counts as 0 instead of failing: "g5" gives 0*16+5 = 5.
    if (high < 0)
        high = 0;
    // Testing text[0] keeps an empty text from being read past its terminator. A one-character
    // text such as "a" reads the terminator as its second digit, which counts as 0 and gives 160.
    int low = text[0] != '\0' ? hex_digit(text[1]) : -1;
    if (low < 0)
        low = 0;
    return high * 16 + low;
}

void helpfunc_atohw(const char* text, uint8_t hw[6])
{
    size_t length = std::strlen(text);
    for (int i = 0; i < 6; ++i) {
        // Pair i starts at 3*i and the separators are skipped without being checked. For "00-1a"
        // (length 5), pair 1 at offset 3 gives 26, and pair 2 at offset 6 lies beyond the length
        // and gives 0.
        size_t at = static_cast<size_t>(i) * 3;
        hw[i] = at < length ? static_cast<uint8_t>(helpfunc_hex_pair(text + at)) : 0;
    }
}

void helpfunc_reset_routerstates(ListObject* routers)
{
    if (routers == nullptr)
        return;
    for (ListNode* node = routers->head; node != nullptr; node = node->next) {
        auto* entry = static_cast<RouterEntry*>(node->element);
        if (entry == nullptr)
            continue;
        // Only the state fields are cleared; name, hw_text, held and holder stay, so the entries
        // still match their list lines.
        entry->have_state = 0;
        entry->ch1_state = 0;
        entry->ch2_state = 0;
        entry->ch1_peer[0] = '\0';
        entry->ch1_phone[0] = '\0';
        entry->ch2_peer[0] = '\0';
        entry->ch2_phone[0] = '\0';
    }
}
