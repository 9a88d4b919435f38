/*
 * Holds the accounting window's text as the newest reading plus every earlier reset reading no
 * save has written; counters_show moves such a reading into kept as the next one replaces it, and
 * counters_text joins them.
 */
#include "counters_shown.h"

#include "message_tables.h"

void counters_show(CountersShown& shown, const std::string& text, const std::string& router,
                   bool reset)
{
    if (reset && text.empty())
        return;
    // The line uses the old router's name, read before the new one replaces it.
    if (shown.current_reset)
        shown.kept +=
            added_format(AddedText::CountersNotSaved, shown.router.c_str()) + shown.current;
    shown.current = text;
    shown.router = router;
    shown.current_reset = reset;
}

std::string counters_text(const CountersShown& shown)
{
    if (shown.kept.empty())
        return shown.current;
    return shown.kept + added_format(AddedText::CountersNewest, shown.router.c_str()) +
           shown.current;
}

void counters_saved(CountersShown& shown)
{
    shown.kept.clear();
    shown.current_reset = false;
}

bool counters_unsaved(const CountersShown& shown)
{
    return shown.current_reset || !shown.kept.empty();
}
