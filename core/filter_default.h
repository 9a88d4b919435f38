// The closing default rule of a filter table and the room a router has for
// it. A router holds at most MAX_FILTERS rules, its default rule included;
// one that holds MAX_FILTERS rules of which the last is no catch-all lets
// everything else through, and a read closes such a table with the
// accept-all that stands for that behaviour, as a rule beyond the table's
// end that no slot holds. That accept-all is never written; any other rule
// in its place (a default that rejects, above all) has no room in the router
// and must be refused before anything is sent.
#pragma once

struct FilterEntry;
struct ListObject;

// A catch-all: all four addresses "0.0.0.0", protocol 0, port 0 and the
// action accept or reject (the index is not compared).
bool filter_is_catch_all(const FilterEntry* rule);
// The catch-all that accepts.
bool filter_is_accept_all(const FilterEntry* rule);

// Whether a filter table can be written into a router as it stands.
enum class FilterRoom {
    Fits,              // at most MAX_FILTERS rules, or MAX_FILTERS and the
                       // accept-all a read adds behind them
    NoRoomForDefault,  // MAX_FILTERS rules and behind them a catch-all that
                       // rejects: one rule must go to make room for it
    TooMany,           // any other table of more than MAX_FILTERS rules
};
FilterRoom filter_table_room(const ListObject* filters);
