#include "accounting_text.h"

#include "highstate.h"
#include "list.h"
#include "message_tables.h"

namespace {

// The message's "%ld" conversions take a long; a long holds every unsigned
// 32-bit value on this platform, so no counter turns negative.
static_assert(sizeof(long) > sizeof(uint32_t), "counters must fit a long");
long counter(uint32_t value)
{
    return static_cast<long>(value);
}

}  // namespace

std::string accounting_entry_text(const LineTarget& line)
{
    const AccountingCounters& c = line.counters;
    return message_format(MSG_ACCOUNTING_ENTRY, line.host, line.phone, counter(c.calls_in),
                          counter(c.calls_out), counter(c.packets_in), counter(c.packets_out),
                          counter(c.bytes_in), counter(c.bytes_out), counter(c.charge));
}

namespace {

// Message 54's values, without the name and number above them.
std::string values_text(const std::string& entry)
{
    const size_t values = entry.find("\n\n");
    return values == std::string::npos ? entry : entry.substr(values + 2);
}

// Counts cleared where the table changed: each set under its position and
// the line targets it may belong to, as a lower bound where it is one.
std::string cleared_text(const HighstateCleared& c)
{
    std::string text = c.now_host[0] != '\0'
                           ? added_format(AddedText::CountersClearedAt, int(c.position + 1),
                                          c.listed_host, c.listed_phone, c.now_host, c.now_phone)
                           : added_format(AddedText::CountersClearedAtGone, int(c.position + 1),
                                          c.listed_host, c.listed_phone);
    if (c.at_least)
        text += added_text(AddedText::CountersAtLeast);
    LineTarget values{};
    values.counters = c.counters;
    return text + values_text(accounting_entry_text(values));
}

}  // namespace

std::string accounting_text(const ListObject* lines, int (*doubtful)(int position), int count,
                            int (*cleared)(int position, HighstateCleared* out))
{
    std::string text;
    if (lines == nullptr)
        return text;
    int position = 0;
    bool moved = false;
    for (const ListNode* node = lines->head; node != nullptr && (count < 0 || position < count);
         node = node->next, ++position) {
        if (node->element == nullptr)
            continue;
        const auto& line = *static_cast<const LineTarget*>(node->element);
        const int doubt = doubtful != nullptr ? doubtful(position) : 0;
        if (doubt == HIGHSTATE_COUNTERS_AT_LEAST) {
            // The values are a lower bound of what the router cleared: shown,
            // and said to be no more than that, under the name and number.
            std::string entry = accounting_entry_text(line);
            const size_t values = entry.find("\n\n");
            entry.insert(values == std::string::npos ? entry.size() : values + 2,
                         added_text(AddedText::CountersAtLeast));
            text += entry;
        } else if (doubt == HIGHSTATE_COUNTERS_MOVED) {
            // The position may have answered for another line target.
            moved = true;
            text += added_format(AddedText::CountersMoved, line.host, line.phone);
        } else if (doubt != 0) {
            text += added_format(AddedText::CountersDoubtful, line.host, line.phone);
        } else {
            text += accounting_entry_text(line);
        }
    }
    if (moved)
        text += added_text(AddedText::LinesChanged);
    for (int p = 0; cleared != nullptr && p < position; ++p) {
        HighstateCleared c{};
        if (cleared(p, &c))
            text += cleared_text(c);
    }
    return text;
}

bool accounting_needs_busy_notice(const ListObject* lines)
{
    return lines != nullptr && lines->count > ACCOUNTING_QUIET_LINES;
}
