/*
 * Turns a line-oriented router script into a PeerScript, and turns routers back into text in the
 * same keyword form. script_parse splits each line into whitespace-separated tokens, where '#' at
 * the start of a token ends the line. "router NAME" opens a new router that inherits the knobs
 * gathered so far. "interface NAME" must come before any router. Every other first token is looked
 * up in KEYWORDS and applied to the newest router, or to a defaults router when it is a knob that
 * appears before the first router. The entry keywords channel, line, route and filter read their
 * key=value tails through the per-type Field tables.
 */
#include "script.h"

#include <cstdio>
#include <sstream>

#include "text_escape.h"

namespace {

using Args = std::vector<std::string>;

// ------------------------------------------------------------ values ---

template <typename T>
bool number(const std::string& v, uint64_t max, T* out)
{
    // Parses into a 64-bit value bounded by max, then narrows it to T, so the caller's max must
    // fit in T. For example, number(v, 255, &uint8) is fine. On failure *out is left unchanged.
    uint64_t n = 0;
    if (!wire_parse_number(v, max, &n))
        return false;
    *out = static_cast<T>(n);
    return true;
}

bool address(const std::string& v, uint32_t* out)
{
    return wire_parse_dotted(v, out);
}

// The byte count is checked after unescaping and before trimming, so trailing NUL padding still
// counts toward width. For example, "ab" followed by two NULs with width 10 passes and stores
// "ab". *out is only written on success.
bool text(const std::string& v, size_t width, std::string* out)
{
    std::string raw;
    if (!text_unescape(v, &raw) || raw.size() > width)
        return false;
    while (!raw.empty() && raw.back() == '\0')
        raw.pop_back();
    *out = raw;
    return true;
}

// Only the exact spellings yes, 1, no and 0 are accepted; matching is case-sensitive, so "Yes"
// fails.
bool flag(const std::string& v, bool* out)
{
    if (v == "yes" || v == "1")
        *out = true;
    else if (v == "no" || v == "0")
        *out = false;
    else
        return false;
    return true;
}

// A comma-separated list of exactly n numbers.
template <typename T>
bool number_list(const std::string& v, size_t n, uint64_t max, T* out)
{
    // Items are parsed in order straight into out[0..n-1]. It fails on a bad item, on more than n
    // items, or on fewer than n. For example, "1,2,3" with n=6 ends with i=3 and returns false,
    // but out[0..2] have already been written. An empty v yields no items.
    std::stringstream in(v);
    std::string item;
    size_t i = 0;
    while (std::getline(in, item, ',')) {
        if (i >= n || !number(item, max, &out[i]))
            return false;
        ++i;
    }
    return i == n;
}

// Decimal values separated by commas with no trailing comma, the form number_list reads back; n=0
// gives an empty string.
std::string join(const uint32_t* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(p[i]);
    return s;
}

// Same as join, for 16-bit values such as PeerLine::words.
std::string join16(const uint16_t* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(p[i]);
    return s;
}

// ------------------------------------------------------ entry fields ---

template <typename E>
struct Field {
    // The key as written in the script and in the state text.
    const char* key;
    // Parses the value text into its member of the entry; false means the value was out of range
    // or malformed.
    bool (*set)(E& e, const std::string& v);
};

// The value limits match the widths of the members they fill. The keys send, receive, in and out
// name the members send_pair, receive_pair, packets_in and packets_out; script_format_state writes
// these same keys.
const Field<PeerLine> LINE_FIELDS[] = {
    {"host", [](PeerLine& e, const std::string& v) { return address(v, &e.host); }},
    {"phone", [](PeerLine& e, const std::string& v) { return text(v, PEER_PHONE_LEN, &e.phone); }},
    {"l2", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.l2); }},
    {"blocksize",
     [](PeerLine& e, const std::string& v) { return number(v, 0xFFFF, &e.blocksize); }},
    {"addr_a", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.addr_a); }},
    {"addr_b", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.addr_b); }},
    {"modulo", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.modulo); }},
    {"window", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.window); }},
    {"l3", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.l3); }},
    {"words", [](PeerLine& e, const std::string& v) { return number_list(v, 6, 0xFFFF, e.words); }},
    {"byte", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.byte); }},
    {"timeout", [](PeerLine& e, const std::string& v) { return number(v, 0xFFFF, &e.timeout); }},
    {"manual", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.manual); }},
    {"bundling", [](PeerLine& e, const std::string& v) { return number(v, 255, &e.bundling); }},
    {"compression",
     [](PeerLine& e, const std::string& v) { return number(v, 255, &e.compression); }},
    {"send",
     [](PeerLine& e, const std::string& v) { return text(v, PEER_PAIR_LEN, &e.send_pair); }},
    {"receive",
     [](PeerLine& e, const std::string& v) { return text(v, PEER_PAIR_LEN, &e.receive_pair); }},
    {"counters",
     [](PeerLine& e, const std::string& v) {
         return number_list(v, PEER_COUNTERS, 0xFFFFFFFFu, e.counters);
     }},
};

const Field<PeerRoute> ROUTE_FIELDS[] = {
    {"mask", [](PeerRoute& e, const std::string& v) { return address(v, &e.mask); }},
    {"match", [](PeerRoute& e, const std::string& v) { return address(v, &e.match); }},
    {"gateway", [](PeerRoute& e, const std::string& v) { return address(v, &e.gateway); }},
};

const Field<PeerFilter> FILTER_FIELDS[] = {
    {"send_mask", [](PeerFilter& e, const std::string& v) { return address(v, &e.send_mask); }},
    {"send_match", [](PeerFilter& e, const std::string& v) { return address(v, &e.send_match); }},
    {"receive_mask",
     [](PeerFilter& e, const std::string& v) { return address(v, &e.receive_mask); }},
    {"receive_match",
     [](PeerFilter& e, const std::string& v) { return address(v, &e.receive_match); }},
    {"protocol", [](PeerFilter& e, const std::string& v) { return number(v, 255, &e.protocol); }},
    {"action", [](PeerFilter& e, const std::string& v) { return number(v, 255, &e.action); }},
    {"port", [](PeerFilter& e, const std::string& v) { return number(v, 0xFFFF, &e.port); }},
};

const Field<PeerChannel> CHANNEL_FIELDS[] = {
    {"state", [](PeerChannel& e, const std::string& v) { return number(v, 255, &e.state); }},
    {"code", [](PeerChannel& e, const std::string& v) { return number(v, 0xFFFF, &e.code); }},
    {"peer", [](PeerChannel& e, const std::string& v) { return address(v, &e.peer); }},
    {"phone",
     [](PeerChannel& e, const std::string& v) { return text(v, PEER_PHONE_LEN, &e.phone); }},
    {"duration",
     [](PeerChannel& e, const std::string& v) { return number(v, 0xFFFFFFFFu, &e.duration); }},
    {"charge",
     [](PeerChannel& e, const std::string& v) { return number(v, 0xFFFFFFFFu, &e.charge); }},
    {"out",
     [](PeerChannel& e, const std::string& v) { return number(v, 0xFFFFFFFFu, &e.packets_out); }},
    {"in",
     [](PeerChannel& e, const std::string& v) { return number(v, 0xFFFFFFFFu, &e.packets_in); }},
};

// Reads a[from..] as key=value pairs into *e. It splits at the first '=', so a value may itself
// contain '='. A key repeated on one line is applied again, and the later value wins. It stops at
// the first error and leaves the fields already set in *e, with *why naming the failing token.
template <typename E, size_t N>
bool fields(const Field<E> (&table)[N], const Args& a, size_t from, E* e, std::string* why)
{
    for (size_t i = from; i < a.size(); ++i) {
        size_t eq = a[i].find('=');
        if (eq == std::string::npos) {
            *why = "expected key=value: " + a[i];
            return false;
        }
        std::string key = a[i].substr(0, eq), value = a[i].substr(eq + 1);
        // Linear scan over a small table; if two table entries shared a key, the later one would
        // be used.
        const Field<E>* f = nullptr;
        for (const Field<E>& c : table)
            if (key == c.key)
                f = &c;
        if (!f) {
            *why = "unknown field " + key;
            return false;
        }
        if (!f->set(*e, value)) {
            *why = "bad value for " + key + ": " + value;
            return false;
        }
    }
    return true;
}

// The slot an entry line names; the table grows to hold it.
template <typename E>
E* slot(std::vector<E>& v, const Args& a, size_t capacity, std::string* why)
{
    // a[1] must be an index from 0 to capacity-1. For example, with capacity 8 the text "7" is
    // accepted and "8" is refused.
    uint16_t index = 0;
    if (a.size() < 2 || !number(a[1], capacity - 1, &index)) {
        *why = "bad or missing slot index";
        return nullptr;
    }
    if (v.size() <= index)
        v.resize(index + 1u);
    // The named slot is reset before it is marked used. A second line with the same index
    // therefore replaces the entry wholesale, and fields it omits go back to defaults instead of
    // keeping earlier values.
    v[index] = E();
    v[index].used = true;
    return &v[index];
}

// -------------------------------------------------- router keywords ---

// One value after the keyword (or none for an empty text).
std::string value(const Args& a)
{
    // A keyword given with no value, such as a bare "phone", yields the empty text, which text()
    // accepts as an empty string.
    return a.size() > 1 ? a[1] : std::string();
}

struct Keyword {
    const char* word;
    // Knob keywords may also appear before the first router, where script_parse applies them to
    // the defaults each new router copies.
    bool knob;  // allowed before the first router, as a default
    // Gets the whole token list with a[0] as the keyword itself. Returns false with *why set to a
    // readable reason.
    bool (*apply)(PeerRouter& r, const Args& a, std::string* why);
};

// Exactly one argument after the keyword.
bool one(const Args& a, std::string* why)
{
    if (a.size() == 2)
        return true;
    *why = "expected one value";
    return false;
}

bool at_most_one(const Args& a, std::string* why)
{
    if (a.size() <= 2)
        return true;
    *why = "expected at most one value";
    return false;
}

// One hour in milliseconds; every ms-valued knob and the transit and delay arguments are bounded
// by it.
constexpr uint64_t MAX_MS = 3600000;  // the longest time a knob takes

// When the argument count is wrong, the message set by one() is kept; only a bad number replaces
// it.
bool ms(const Args& a, int* out, std::string* why)
{
    if (!one(a, why))
        return false;
    if (number(a[1], MAX_MS, out))
        return true;
    *why = "bad milliseconds";
    return false;
}

// Any failure, whether the argument count or the spelling, is reported with the same message.
bool yes_no(const Args& a, bool* out, std::string* why)
{
    if (one(a, why) && flag(a[1], out))
        return true;
    *why = "expected yes or no";
    return false;
}

// PERCENT [SEED]
bool chance(const Args& a, PeerChance* out, std::string* why)
{
    // When SEED is omitted, out->seed keeps whatever an earlier line or the defaults left there.
    // percent may already be stored even when the seed then fails to parse.
    if ((a.size() == 2 || a.size() == 3) && number(a[1], 100, &out->percent) &&
        (a.size() == 2 || number(a[2], 0xFFFFFFFFu, &out->seed)))
        return true;
    *why = "expected " + a[0] + " PERCENT [SEED]";
    return false;
}

// delete|add: how the line-target table changes.
bool lines_change_kind(const std::string& v, PeerLinesChangeKind* out)
{
    // Only the two exact words are accepted, and *out is untouched otherwise.
    if (v == "delete" || v == "add") {
        *out = v == "delete" ? LINES_DELETE : LINES_ADD;
        return true;
    }
    return false;
}

// MS [SPREAD [SEED]]
bool transit(const Args& a, PeerTransit* out, std::string* why)
{
    // spread is cleared first so that "transit 50" means 50 ms with no spread instead of
    // inheriting an earlier SPREAD. seed is not cleared, so an omitted SEED keeps its previous
    // value.
    out->spread = 0;
    if (a.size() >= 2 && a.size() <= 4 && number(a[1], MAX_MS, &out->ms) &&
        (a.size() < 3 || number(a[2], MAX_MS, &out->spread)) &&
        (a.size() < 4 || number(a[3], 0xFFFFFFFFu, &out->seed)))
        return true;
    *why = "expected " + a[0] + " MS [SPREAD [SEED]]";
    return false;
}

struct RepeatModeName {
    const char* word;
    PeerRepeatMode mode;
};

// The words accepted by the repeat keyword and the mode each one selects.
constexpr RepeatModeName REPEAT_MODES[] = {
    {"answer", REPEAT_ANSWER},
    {"process", REPEAT_PROCESS},
    {"ack-only", REPEAT_ACK_ONLY},
};

struct StatusKindName {
    const char* word;
    PeerStatusKind kind;
};

// The request kinds that the status and restart-before-reply keywords name; status uses the kind
// as its index into knobs.status.
constexpr StatusKindName STATUS_KINDS[] = {
    {"put", STATUS_KIND_PUT},
    {"delete", STATUS_KIND_DELETE},
    {"set-password", STATUS_KIND_SET_PASSWORD},
    {"router-data", STATUS_KIND_ROUTER_DATA},
    {"accounting", STATUS_KIND_ACCOUNTING},
};

// Looked up linearly by script_parse. Entries marked false are router properties that are only
// accepted after a router line; entries marked true are knobs.
const Keyword KEYWORDS[] = {
    {"address", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Zero is refused because script_parse reads an address of 0 as a router with no address
         // line.
         if (one(a, why) && address(a[1], &r.address) && r.address != 0)
             return true;
         *why = "bad address";
         return false;
     }},
    {"configured", false,
     [](PeerRouter& r, const Args& a, std::string* why) { return yes_no(a, &r.configured, why); }},
    {"hw", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && wire_parse_hw(a[1], r.hw))
             return true;
         *why = "bad hardware address";
         return false;
     }},
    {"netmask", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && address(a[1], &r.netmask))
             return true;
         *why = "bad netmask";
         return false;
     }},
    {"phone", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (at_most_one(a, why) && text(value(a), PEER_PHONE_LEN, &r.phone))
             return true;
         *why = "bad phone";
         return false;
     }},
    {"isdn", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 255, &r.isdn))
             return true;
         *why = "bad ISDN mode";
         return false;
     }},
    {"permanent", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 255, &r.permanent))
             return true;
         *why = "bad permanent-connection type";
         return false;
     }},
    {"firmware", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (at_most_one(a, why) && text(value(a), PEER_FIRMWARE_LEN, &r.firmware))
             return true;
         *why = "bad firmware version";
         return false;
     }},
    {"password", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (at_most_one(a, why) && text(value(a), WIRE_PASSWORD_LEN, &r.password))
             return true;
         *why = "bad password (at most 10 bytes)";
         return false;
     }},
    {"exclusive", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && address(a[1], &r.exclusive))
             return true;
         *why = "bad station address";
         return false;
     }},
    {"holder", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && address(a[1], &r.holder))
             return true;
         *why = "bad station address";
         return false;
     }},
    {"channel", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Only 1 or 2 pass; the text "0" parses but is rejected by n < 1, and it maps to
         // channel[n-1].
         int n = 0;
         if (a.size() < 2 || !number(a[1], 2, &n) || n < 1) {
             *why = "channel 1 or 2";
             return false;
         }
         // The fields go into a fresh channel that is copied in only when every field parsed.
         // Omitted fields take PeerChannel defaults, and a bad line leaves channel[n-1] as it was.
         PeerChannel c;
         if (!fields(CHANNEL_FIELDS, a, 2, &c, why))
             return false;
         r.channel[n - 1] = c;
         return true;
     }},
    {"line", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // The slot is reset and marked used before its fields are read, so a field error leaves a
         // partly filled entry behind; script_parse then stops with that error anyway.
         PeerLine* e = slot(r.lines, a, PEER_MAX_LINES, why);
         return e && fields(LINE_FIELDS, a, 2, e, why);
     }},
    {"route", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         PeerRoute* e = slot(r.routes, a, PEER_MAX_ROUTES, why);
         return e && fields(ROUTE_FIELDS, a, 2, e, why);
     }},
    {"filter", false,
     [](PeerRouter& r, const Args& a, std::string* why) {
         PeerFilter* e = slot(r.filters, a, PEER_MAX_FILTERS, why);
         return e && fields(FILTER_FIELDS, a, 2, e, why);
     }},
    {"image-file", false, [](PeerRouter&, const Args&, std::string*) { return true; }},
    // Knobs.
    {"status", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Form: status KIND CODE. The kind word picks the slot in knobs.status and CODE is at
         // most 0xFFFF.
         if (a.size() == 3) {
             for (const StatusKindName& k : STATUS_KINDS)
                 if (a[1] == k.word && number(a[2], 0xFFFF, &r.knobs.status[k.kind]))
                     return true;
         }
         *why = "expected status put|delete|set-password|router-data|accounting CODE";
         return false;
     }},
    {"refuse", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 0xFFFF, &r.knobs.refuse))
             return true;
         *why = "bad reason";
         return false;
     }},
    {"challenge", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 0xFFFF, &r.knobs.challenge))
             return true;
         *why = "bad challenge";
         return false;
     }},
    {"password-timeout", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return ms(a, &r.knobs.password_timeout_ms, why);
     }},
    {"drop-acks", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 1000000, &r.knobs.drop_acks))
             return true;
         *why = "bad count";
         return false;
     }},
    {"lose-acks", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // The optional third token is a message name resolved by wire_code_of into lose_acks_of;
         // without it lose_acks_of keeps its earlier value.
         if ((a.size() == 2 || a.size() == 3) && number(a[1], 1000000, &r.knobs.lose_acks) &&
             (a.size() == 2 || wire_code_of(a[2], &r.knobs.lose_acks_of)))
             return true;
         *why = "expected lose-acks N [CODE]";
         return false;
     }},
    {"count", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 1000000, &r.knobs.count))
             return true;
         *why = "expected count N";
         return false;
     }},
    {"counter-start", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 0xFFFFFFFFu, &r.knobs.counter_start))
             return true;
         *why = "expected counter-start N";
         return false;
     }},
    {"repeat-late", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return ms(a, &r.knobs.repeat_late_ms, why);
     }},
    {"forge", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if ((a.size() == 2 || a.size() == 3) && number(a[1], 100000, &r.knobs.forge_rate) &&
             (a.size() == 2 || number(a[2], 0xFFFFFFFFu, &r.knobs.forge_seed)))
             return true;
         *why = "expected forge RATE [SEED], RATE at most 100000";
         return false;
     }},
    {"sequence-start", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Zero is parsed and then refused, so the accepted range is 1 to 65535.
         if (one(a, why) && number(a[1], 0xFFFF, &r.knobs.sequence_start) &&
             r.knobs.sequence_start != 0)
             return true;
         *why = "sequence number 1 to 65535";
         return false;
     }},
    {"announce-restart", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.announce_restart, why);
     }},
    {"restart-old-image", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.restart_old_image, why);
     }},
    {"delay", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // delay_max_ms is cleared so that "delay 100" alone does not keep an earlier MAX_MS.
         // "delay 100 250" stores 100 and 250, while "delay 300 200" fails because MAX_MS is below
         // MS.
         r.knobs.delay_max_ms = 0;
         if (a.size() >= 2 && a.size() <= 4 && number(a[1], MAX_MS, &r.knobs.delay_ms) &&
             (a.size() < 3 || (number(a[2], MAX_MS, &r.knobs.delay_max_ms) &&
                               r.knobs.delay_max_ms >= r.knobs.delay_ms)) &&
             (a.size() < 4 || number(a[3], 0xFFFFFFFFu, &r.knobs.delay_seed)))
             return true;
         *why = "expected delay MS [MAX_MS [SEED]] with MAX_MS not below MS";
         return false;
     }},
    {"repeat", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Set from the token count before the words are checked. Three tokens turn it on even if
         // the line is then rejected; "repeat process same-number" selects REPEAT_PROCESS with
         // same-number on.
         r.knobs.repeat_same_number = a.size() == 3;
         if (a.size() == 2 || (a.size() == 3 && a[2] == "same-number")) {
             for (const RepeatModeName& m : REPEAT_MODES)
                 if (a[1] == m.word) {
                     r.knobs.repeat = m.mode;
                     return true;
                 }
         }
         *why = "expected repeat answer|process|ack-only [same-number]";
         return false;
     }},
    {"duplicate", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return chance(a, &r.knobs.duplicate, why);
     }},
    {"send-duplicate", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return chance(a, &r.knobs.send_duplicate, why);
     }},
    {"corrupt", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return chance(a, &r.knobs.corrupt, why);
     }},
    {"send-corrupt", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return chance(a, &r.knobs.send_corrupt, why);
     }},
    {"transit", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return transit(a, &r.knobs.transit, why);
     }},
    {"send-transit", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return transit(a, &r.knobs.send_transit, why);
     }},
    {"late-copy", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Form: late-copy N MS [CODE]. N must be at least 1 and MS is bounded by MAX_MS. The
         // optional CODE is resolved by wire_code_of.
         if ((a.size() == 3 || a.size() == 4) && number(a[1], 1000000, &r.knobs.late_copy) &&
             r.knobs.late_copy > 0 && number(a[2], MAX_MS, &r.knobs.late_copy_ms) &&
             (a.size() == 3 || wire_code_of(a[3], &r.knobs.late_copy_of)))
             return true;
         *why = "expected late-copy N MS [CODE], N from 1";
         return false;
     }},
    {"lose-request", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // N of 0 is refused; an omitted CODE leaves lose_request_of as it was.
         if ((a.size() == 2 || a.size() == 3) && number(a[1], 1000000, &r.knobs.lose_request) &&
             r.knobs.lose_request > 0 &&
             (a.size() == 2 || wire_code_of(a[2], &r.knobs.lose_request_of)))
             return true;
         *why = "expected lose-request N [CODE], N from 1";
         return false;
     }},
    {"lose-reply", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if ((a.size() == 2 || a.size() == 3) && number(a[1], 1000000, &r.knobs.lose_reply) &&
             r.knobs.lose_reply > 0 &&
             (a.size() == 2 || wire_code_of(a[2], &r.knobs.lose_reply_of)))
             return true;
         *why = "expected lose-reply N [CODE], N from 1";
         return false;
     }},
    // The line-target table changed by someone else during a walk.
    {"lines-change", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Form: lines-change delete|add N POS, with POS a line-table index below PEER_MAX_LINES.
         PeerLinesChange& c = r.knobs.lines_change;
         if (a.size() == 4 && lines_change_kind(a[1], &c.kind) &&
             number(a[2], 1000000, &c.after) && number(a[3], PEER_MAX_LINES - 1, &c.position))
             return true;
         // On any failure the whole knob is reset to its default, so fields parsed before the
         // failing token do not stay behind.
         c = PeerLinesChange();
         *why = "expected lines-change delete|add N POS";
         return false;
     }},
    {"lines-change-at-reset", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         PeerLinesChange& c = r.knobs.lines_change_at_reset;
         // Like lines-change but without the count N: kind and position only.
         if (a.size() == 3 && lines_change_kind(a[1], &c.kind) &&
             number(a[2], PEER_MAX_LINES - 1, &c.position))
             return true;
         // Reset on failure, for the same reason as lines-change.
         c = PeerLinesChange();
         *why = "expected lines-change-at-reset delete|add POS";
         return false;
     }},
    {"restart-before-reply", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Exactly one kind word is required, and it is stored as the kind itself, not as a code.
         if (a.size() == 2) {
             for (const StatusKindName& k : STATUS_KINDS)
                 if (a[1] == k.word) {
                     r.knobs.restart_before_reply = k.kind;
                     return true;
                 }
         }
         *why = "expected restart-before-reply put|delete|set-password|router-data|accounting";
         return false;
     }},
    {"hw-change-after", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Both the count and the hardware address must parse; the address is written straight
         // into knobs.hw_change.
         if (a.size() == 3 && number(a[1], 1000000, &r.knobs.hw_change_after) &&
             wire_parse_hw(a[2], r.knobs.hw_change))
             return true;
         *why = "expected hw-change-after N HWADDR";
         return false;
     }},
    {"ack-again", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return ms(a, &r.knobs.ack_again_ms, why);
     }},
    {"loss", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if ((a.size() == 2 || a.size() == 3) && number(a[1], 100, &r.knobs.loss_percent) &&
             (a.size() == 2 || number(a[2], 0xFFFFFFFFu, &r.knobs.loss_seed)))
             return true;
         *why = "expected loss PERCENT [SEED]";
         return false;
     }},
    {"send-loss", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if ((a.size() == 2 || a.size() == 3) && number(a[1], 100, &r.knobs.send_loss_percent) &&
             (a.size() == 2 || number(a[2], 0xFFFFFFFFu, &r.knobs.send_loss_seed)))
             return true;
         *why = "expected send-loss PERCENT [SEED]";
         return false;
     }},
    {"ack-delay", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return ms(a, &r.knobs.ack_delay_ms, why);
     }},
    {"ack-late", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return ms(a, &r.knobs.ack_late_ms, why);
     }},
    {"put-slot", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.put_names_slot, why);
     }},
    {"silent-after", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         if (one(a, why) && number(a[1], 1000000000, &r.knobs.silent_after))
             return true;
         *why = "bad count";
         return false;
     }},
    {"mute", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // At least one message name is required after the keyword.
         if (a.size() < 2) {
             *why = "expected message codes";
             return false;
         }
         // Names add to the set, so several mute lines accumulate and a repeated name has no extra
         // effect. A bad name fails after the earlier names on the line were already inserted.
         for (size_t i = 1; i < a.size(); ++i) {
             uint16_t code = 0;
             if (!wire_code_of(a[i], &code)) {
                 *why = "unknown message " + a[i];
                 return false;
             }
             r.knobs.mute.insert(code);
         }
         return true;
     }},
    {"own", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         uint16_t request = 0, code = 0;
         if (a.size() == 3 && wire_code_of(a[1], &request) && wire_code_of(a[2], &code)) {
             // Maps a request code to the code to answer with; a later own line for the same
             // request replaces the earlier one.
             r.knobs.own[request] = code;
             return true;
         }
         *why = "expected own REQUEST CODE";
         return false;
     }},
    {"numbered", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.numbered, why);
     }},
    {"numbered-linemon", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.numbered_linemon, why);
     }},
    {"short-state", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.short_state, why);
     }},
    {"short-open", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return yes_no(a, &r.knobs.short_open, why);
     }},
    {"restart-delay", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         return ms(a, &r.knobs.restart_delay_ms, why);
     }},
    {"linemon-interval", true,
     [](PeerRouter& r, const Args& a, std::string* why) {
         // Values below 10 ms fail here as well, and the reason replaces whatever ms() set.
         if (ms(a, &r.knobs.linemon_interval_ms, why) && r.knobs.linemon_interval_ms >= 10)
             return true;
         *why = "interval of at least 10 ms";
         return false;
     }},
};

// Splits on space, tab and CR only, with no quoting, so a value cannot hold raw whitespace. '#'
// starts a comment only where a token would begin: "a#b" stays one token, while "a #b" ends after
// "a".
Args split(const std::string& line)
{
    Args a;
    std::string cur;
    bool in_token = false;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (in_token)
                a.push_back(cur);
            cur.clear();
            in_token = false;
        } else if (c == '#' && !in_token) {
            break;
        } else {
            cur.push_back(c);
            in_token = true;
        }
    }
    if (in_token)
        a.push_back(cur);
    return a;
}

}  // namespace

// Builds everything in a local PeerScript and assigns *script only after every check passes, so on
// failure *script is left as it was and *error holds the reason.
bool script_parse(const std::string& text_in, PeerScript* script, std::string* error)
{
    PeerScript out;
    // Holds only the knobs read before the first router line; its other members are never copied.
    PeerRouter defaults;
    std::stringstream in(text_in);
    std::string line;
    int number_of_line = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number_of_line) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Line numbers start at 1 and count blank and comment-only lines, so the numbers in error
        // messages match the file.
        ++number_of_line;
        Args a = split(line);
        if (a.empty())
            continue;
        if (a[0] == "router") {
            if (a.size() != 2)
                return fail("expected router NAME");
            // Router names must be unique across the script; a repeat fails at its router line.
            for (const PeerRouter& r : out.routers)
                if (r.name == a[1])
                    return fail("router " + a[1] + " named twice");
            PeerRouter r;
            // Knobs are copied when the router line is read, so only knob lines above the first
            // router act as defaults. A knob inside a router affects that router alone.
            r.knobs = defaults.knobs;
            r.name = a[1];
            // 0 marks "no address line yet", which the check after the loop relies on.
            r.address = 0;
            out.routers.push_back(r);
            continue;
        }
        if (a[0] == "interface") {
            // Refused once any router exists, or when the line does not have exactly one name.
            if (!out.routers.empty() || a.size() != 2)
                return fail("interface NAME comes before the routers");
            out.interface = a[1];
            continue;
        }
        const Keyword* k = nullptr;
        for (const Keyword& c : KEYWORDS)
            if (a[0] == c.word)
                k = &c;
        if (!k)
            return fail("unknown keyword " + a[0]);
        std::string why;
        // Before the first router only knobs are allowed, and they go into defaults.
        if (out.routers.empty()) {
            if (!k->knob)
                return fail(a[0] + " outside a router");
            if (!k->apply(defaults, a, &why))
                return fail(why);
        } else if (!k->apply(out.routers.back(), a, &why)) {
            return fail(why);
        }
    }
    // Checked only after all lines are read, since a router's address line may come anywhere in
    // its block; this error carries no line prefix.
    for (PeerRouter& r : out.routers) {
        if (r.address == 0) {
            number_of_line = 0;
            *error = "router " + r.name + " has no address";
            return false;
        }
        // Drops trailing entries whose used flag is false. Unused entries between used ones stay,
        // so each used entry keeps the index its script line gave it.
        while (!r.lines.empty() && !r.lines.back().used)
            r.lines.pop_back();
        while (!r.routes.empty() && !r.routes.back().used)
            r.routes.pop_back();
        while (!r.filters.empty() && !r.filters.back().used)
            r.filters.pop_back();
    }
    *script = out;
    return true;
}

// Writes each router in the keyword syntax script_parse reads: a comment header, then the router
// line and its scalar keywords, both channels, and every used line, route and filter entry under
// its own index. The image-file line is added only when one is set.
std::string script_format_state(const std::vector<const PeerRouter*>& routers)
{
    std::string s = "# router-peer state\n";
    for (const PeerRouter* r : routers) {
        s += "router " + r->name + "\n";
        s += "address " + wire_dotted(r->address) + "\n";
        // Written as 1 or 0, both of which flag() accepts.
        s += std::string("configured ") + (r->configured ? "1" : "0") + "\n";
        s += "hw " + wire_hw_text(r->hw) + "\n";
        s += "netmask " + wire_dotted(r->netmask) + "\n";
        s += "phone " + text_escape(r->phone) + "\n";
        s += "isdn " + std::to_string(r->isdn) + "\n";
        s += "permanent " + std::to_string(r->permanent) + "\n";
        s += "firmware " + text_escape(r->firmware) + "\n";
        s += "password " + text_escape(r->password) + "\n";
        s += "exclusive " + wire_dotted(r->exclusive) + "\n";
        s += "holder " + wire_dotted(r->holder) + "\n";
        // Both channels are always written, numbered 1 and 2 as the channel keyword expects.
        for (int i = 0; i < 2; ++i) {
            const PeerChannel& c = r->channel[i];
            // "0x" plus four hex digits plus the terminating NUL needs 7 bytes, which fits any
            // code up to 0xFFFF.
            char code[8];
            std::snprintf(code, sizeof code, "0x%04x", c.code);
            s += "channel " + std::to_string(i + 1) + " state=" + std::to_string(c.state) +
                 " code=" + code + " peer=" + wire_dotted(c.peer) +
                 " phone=" + text_escape(c.phone) + " duration=" + std::to_string(c.duration) +
                 " charge=" + std::to_string(c.charge) + " out=" + std::to_string(c.packets_out) +
                 " in=" + std::to_string(c.packets_in) + "\n";
        }
        for (size_t i = 0; i < r->lines.size(); ++i) {
            const PeerLine& e = r->lines[i];
            // Unused slots are skipped but the index written is the real vector position, so gaps
            // in a table survive a write and read.
            if (!e.used)
                continue;
            s += "line " + std::to_string(i) + " host=" + wire_dotted(e.host) +
                 " phone=" + text_escape(e.phone) + " l2=" + std::to_string(e.l2) +
                 " blocksize=" + std::to_string(e.blocksize) +
                 " addr_a=" + std::to_string(e.addr_a) + " addr_b=" + std::to_string(e.addr_b) +
                 " modulo=" + std::to_string(e.modulo) + " window=" + std::to_string(e.window) +
                 " l3=" + std::to_string(e.l3) + " words=" + join16(e.words, 6) +
                 " byte=" + std::to_string(e.byte) + " timeout=" + std::to_string(e.timeout) +
                 " manual=" + std::to_string(e.manual) + " bundling=" + std::to_string(e.bundling) +
                 " compression=" + std::to_string(e.compression) +
                 " send=" + text_escape(e.send_pair) + " receive=" + text_escape(e.receive_pair) +
                 " counters=" + join(e.counters, PEER_COUNTERS) + "\n";
        }
        for (size_t i = 0; i < r->routes.size(); ++i) {
            const PeerRoute& e = r->routes[i];
            if (!e.used)
                continue;
            s += "route " + std::to_string(i) + " mask=" + wire_dotted(e.mask) +
                 " match=" + wire_dotted(e.match) + " gateway=" + wire_dotted(e.gateway) + "\n";
        }
        for (size_t i = 0; i < r->filters.size(); ++i) {
            const PeerFilter& e = r->filters[i];
            if (!e.used)
                continue;
            s += "filter " + std::to_string(i) + " send_mask=" + wire_dotted(e.send_mask) +
                 " send_match=" + wire_dotted(e.send_match) +
                 " receive_mask=" + wire_dotted(e.receive_mask) +
                 " receive_match=" + wire_dotted(e.receive_match) +
                 " protocol=" + std::to_string(e.protocol) + " action=" + std::to_string(e.action) +
                 " port=" + std::to_string(e.port) + "\n";
        }
        // Only written when non-empty, because an empty path would carry no information.
        if (!r->image_file.empty())
            s += "image-file " + text_escape(r->image_file) + "\n";
    }
    return s;
}
