// The closing default rule of a filter table and the room a router has for it.
#include "filter_default.h"

#include "list.h"
#include "record_defaults.h"
#include "records.h"

namespace {

// Wraps both rules in temporary list nodes with no successor so that the list's own filter
// comparator can judge them; a result of 0 counts as the same rule.
bool same_rule(const FilterEntry* rule, const FilterEntry* other)
{
    ListNode a = {const_cast<FilterEntry*>(rule), nullptr};
    ListNode b = {const_cast<FilterEntry*>(other), nullptr};
    return listhelp_comp_filter(&a, &b) == 0;
}

}  // namespace

bool filter_is_accept_all(const FilterEntry* rule)
{
    return rule != nullptr && same_rule(rule, &filter_accept);
}

bool filter_is_catch_all(const FilterEntry* rule)
{
    return rule != nullptr && (same_rule(rule, &filter_accept) || same_rule(rule, &filter_reject));
}

// A null table or one of at most MAX_FILTERS rules fits. With MAX_FILTERS + 1 rules only the last
// decides: an accept-all gives Fits, a rejecting catch-all gives NoRoomForDefault, and anything
// else gives TooMany. Any table of MAX_FILTERS + 2 or more is TooMany.
FilterRoom filter_table_room(const ListObject* filters)
{
    if (filters == nullptr || filters->count <= MAX_FILTERS)
        return FilterRoom::Fits;
    if (filters->count > MAX_FILTERS + 1)
        return FilterRoom::TooMany;
    // Without a tail, last is null, both tests below fail, and the result is TooMany.
    const auto* last = filters->tail != nullptr
                           ? static_cast<const FilterEntry*>(filters->tail->element)
                           : nullptr;
    if (filter_is_accept_all(last))
        return FilterRoom::Fits;
    return filter_is_catch_all(last) ? FilterRoom::NoRoomForDefault : FilterRoom::TooMany;
}
