// Configuration files: what the writer produces reads back to the same
// tables; the reader's faults, limits and echo; the emergency copy.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config_file.h"
#include "fake_resolver.h"
#include "list.h"
#include "myutil.h"
#include "protocols.h"
#include "record_defaults.h"
#include "records.h"
#include "temp_dir.h"
#include "textfile.h"

namespace {

// ------------------------------------------------------------ records ---

LineTarget line_target(const char* host, const char* phone, int row2, int row3, int timeout,
                       int manual, int bundling, int compression, const char* send,
                       const char* receive)
{
    // Builds one line-target record from plain values, the way a router's table would hold it, so
    // tests can compare it with what a read gives back.
    LineTarget t;
    // Zeroing the whole record first leaves every field this helper does not set at zero, such as
    // the protocol parameters and the index. Two records built from the same arguments therefore
    // start out alike.
    std::memset(&t, 0, sizeof t);
    myutil_copy_text(t.host, host);
    myutil_copy_text(t.phone, phone);
    // The row selects an entry of the layer-2 table, and the code is copied from that same row so
    // pointer and code agree. Row 0 is written as x75 and row 1 as hdlc. The row must be a valid
    // index into the table.
    t.proto2 = &s2_protocols[row2];
    t.proto2_code = t.proto2->code;
    // The layer-3 table works the same way: row 0 is written as null and row 1 as t70nl.
    t.proto3 = &s3_protocols[row3];
    t.proto3_code = t.proto3->code;
    t.timeout = timeout;
    t.manual_only = manual;
    t.bundling = bundling;
    t.compression = compression;
    myutil_copy_text(t.send_pair, send);
    myutil_copy_text(t.receive_pair, receive);
    return t;
}

// Builds a route record from three texts. Each text is copied into a record that was zeroed first.
RouteEntry route(const char* mask, const char* match, const char* gateway)
{
    RouteEntry r;
    std::memset(&r, 0, sizeof r);
    myutil_copy_text(r.mask, mask);
    myutil_copy_text(r.match, match);
    myutil_copy_text(r.gateway, gateway);
    return r;
}

// Builds a filter rule. The index is left at zero, because tests that care about it set it
// themselves or read it back.
FilterEntry filter(const char* send_mask, const char* send_match, const char* receive_mask,
                   const char* receive_match, int protocol, int port, int action)
{
    FilterEntry f;
    std::memset(&f, 0, sizeof f);
    myutil_copy_text(f.send_mask, send_mask);
    myutil_copy_text(f.send_match, send_match);
    myutil_copy_text(f.receive_mask, receive_mask);
    myutil_copy_text(f.receive_match, receive_match);
    f.protocol = protocol;
    f.port = port;
    f.action = action;
    return f;
}

// Copies the record into memory from myutil_malloc and hands that copy to the list. Records built
// on the stack can therefore be appended, and the caller's own record is never linked into the
// list.
template <typename T>
void append(ListObject* list, const T& record)
{
    // The size comes from the template type, so the record passed must be exactly the type the
    // list holds.
    T* copy = static_cast<T*>(myutil_malloc(sizeof(T)));
    *copy = record;
    list->ops->list_append(list, copy);
}

// Returns the element at a 1-based position. Every caller counts from 1, up to and including
// count.
template <typename T>
const T& at(ListObject* list, int position)
{
    return *static_cast<const T*>(list->ops->list_get_at(list, position)->element);
}

// Entry by entry with the list's own compare, and every index in order.
void expect_same_entries(ListObject* expected, ListObject* actual, const char* table)
{
    // The counts are asserted first, so the walk below never steps past the end of the shorter
    // list.
    ASSERT_EQ(actual->count, expected->count) << table;
    // The second list is walked in step with the expected one; a moves on each time e does.
    ListNode* a = actual->head;
    int place = 0;
    // place counts from 0, and the message prints place + 1, so it names entries from 1 as at()
    // does.
    for (ListNode* e = expected->head; e != nullptr; e = e->next, a = a->next, ++place) {
        // The compare function takes two list nodes and returns 0 when the entries are equal. It
        // is the expected list's own compare, so each table is judged by its own rules.
        EXPECT_EQ(expected->compare(e, a), 0) << table << " entry " << place + 1;
    }
}

// --------------------------------------------------------- the fixture ---

class ConfigFileTest : public ::testing::Test {
protected:
    // Sets up each test from the same state: fresh list machinery, default records, no echo, a
    // resolver that knows only what is added, and three empty tables.
    void SetUp() override
    {
        // List support is initialised before any list is created below.
        list_init();
        myutil_fill_default_structs();
        // The reader echoes nothing unless a test switches echo on. Tests that do so capture
        // stdout around the load.
        file_echo_errors = 0;
        // Host names resolve exactly as the tests say, whatever ran before.
        myutil_set_config(0, 0, 1);
        // After installation only the names added here resolve. "localhost" is added because the
        // round-trip test uses it as a host.
        fake_resolver_install();
        fake_resolver_add("localhost", 0x7F000001);
        // The temporary directory must exist, because every file path is built inside it.
        ASSERT_FALSE(dir_.empty());
        // These three lists are what save() writes and what load() replaces on success.
        lines_ = listhelp_new_line_list();
        routes_ = listhelp_new_route_list();
        filters_ = listhelp_new_filter_list();
        // With zeroed settings the writer sees empty texts and line type 0 unless a test fills
        // them in.
        std::memset(&settings_, 0, sizeof settings_);
    }
    // Destroys whatever lists the fixture holds at the end. These may be lists a successful load()
    // put in place of the ones made in SetUp.
    void TearDown() override
    {
        for (ListObject* l : {lines_, routes_, filters_})
            l->ops->list_destroy(l);
        // The resolver is removed so no added names carry over to later tests.
        fake_resolver_uninstall();
    }

    // Every file a test touches lives in the temporary directory. test.cfg is the usual name.
    std::string path(const char* name = "test.cfg") const { return dir_ + "/" + name; }

    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any load reads it.
    void write_file(const std::string& text, const char* name = "test.cfg")
    {
        std::ofstream(path(name)) << text;
    }

    // Reads the whole file into a string, so tests can search the text or compare it exactly.
    static std::string read_file(const std::string& p)
    {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Writes the fixture's three tables and settings. The writer returns 1 on success and 0 on
    // failure.
    int save(const char* name = "test.cfg")
    {
        return file_save_config(path(name).c_str(), lines_, routes_, filters_, &settings_);
    }

    // Loads into fresh lists that replace the fixture's on success.
    int load(int line_type = 0, const char* name = "test.cfg")
    {
        // Starting at -1 shows whether the reader wrote a position. For example, a file that
        // cannot be opened leaves both at 0.
        line_ = column_ = -1;
        return file_load_config(path(name).c_str(), &lines_, &routes_, &filters_, &line_, &column_,
                                line_type);
    }

    // Saves the fixture's tables, then loads them back into new lists.
    void round_trip(ListObject** lines, ListObject** routes, ListObject** filters)
    {
        // A failed save stops the helper before it creates any lists to load into.
        ASSERT_EQ(save(), 1);
        *lines = listhelp_new_line_list();
        *routes = listhelp_new_route_list();
        *filters = listhelp_new_filter_list();
        // The failure message prints the reader's line and column together with the whole file, so
        // a refused round trip shows where the reader stopped.
        int line = -1, column = -1;
        ASSERT_EQ(file_load_config(path().c_str(), lines, routes, filters, &line, &column, 0),
                  CFG_OK)
            << "line " << line << " column " << column << "\n"
            << read_file(path());
    }

    // tmp_ is declared before dir_, and members are initialised in declaration order. That is why
    // dir_ can take tmp_'s path.
    TempDir tmp_{"config"};
    const std::string dir_ = tmp_.path();
    ListObject* lines_ = nullptr;
    ListObject* routes_ = nullptr;
    ListObject* filters_ = nullptr;
    // Filled field by field by tests that check the comment block of the file. Tests that need no
    // settings save it zeroed.
    RouterSettings settings_;
    // These are where the last load() reported a fault, 0 when there was none to report.
    int line_ = -1;
    int column_ = -1;
};

// ---------------------------------------------------------- round trip ---

TEST_F(ConfigFileTest, FullTablesReadBackEntryByEntry)
{
    // 19 + 1 + 20 makes 40 characters with a slash inside. This is the longest pair the
    // Identifications cases accept.
    const std::string forty = std::string(19, 'n') + "/" + std::string(20, 'p');
    struct Pairs {
        const char* send;
        const char* receive;
    };
    // Five pairs are used in turn, i % 5, so each form appears several times across the 30
    // targets.
    const Pairs pairs[] = {
        {"", ""},  // both written as "/"
        {"kelp/mars", "kelp/mars"},
        {"", "local/secret"},  // an empty send pair keeps its column
        {"user/", "/secret"},
        {forty.c_str(), "a/b"},  // a router may report a pair that fills the record
    };
    // The timeouts include 0 and 65535, the smallest and largest the reader accepts.
    const int timeouts[] = {0, 5, 20, 65535};
    for (int i = 0; i < MAX_LINE_TARGETS; ++i) {
        char host[32], phone[32];
        std::snprintf(host, sizeof host, "10.1.%d.%d", i, i + 1);
        // Every fourth number ends in "s". The ProtocolNamesInAnyCase case shows the reader takes
        // that form without encoding.
        std::snprintf(phone, sizeof phone, i % 4 == 3 ? "0721%02ds" : "0721%02d", i);
        const Pairs& p = pairs[i % 5];
        append(lines_,
               line_target(i == 7 ? "localhost" : host, phone, i % 3, (i / 3) % 3, timeouts[i % 4],
                           i & 1, (i >> 1) & 1, (i >> 2) & 1, p.send, p.receive));
    }
    for (int i = 0; i < MAX_ROUTES; ++i) {
        char match[32], gateway[32];
        std::snprintf(match, sizeof match, "10.2.%d.0", i);
        std::snprintf(gateway, sizeof gateway, "10.1.0.%d", i + 1);
        if (i == 0)
            append(routes_, route("0.0.0.0", "0.0.0.0", "10.1.0.254"));
        else if (i == 1)
            append(routes_, route("255.255.255.255", "10.3.3.3", "10.3.3.3"));
        else
            append(routes_, route("255.255.255.0", match, gateway));
    }
    struct Service {
        int protocol;
        int port;
    };
    // These services cover names, numbered forms, a port-less protocol and a protocol number the
    // service database does not know. Each must come back as the same protocol and port pair.
    const Service services[] = {
        {0, 0},      // all
        {6, 21},     // a named one: ftp
        {17, 69},    // tftp
        {6, 53},     // domain, a name of both transports, so numbered
        {6, 31337},  // a numbered one
        {1, 0},      // icmp without a port
        {0, 80},     // the ip pseudo-protocol with a port
        {200, 7},    // a protocol the database does not know
    };
    for (int i = 0; i < MAX_FILTERS - 1; ++i) {
        char match[32];
        std::snprintf(match, sizeof match, "10.4.%d.0", i);
        const Service& s = services[i % 8];
        append(filters_,
               filter("0.0.0.0", "0.0.0.0", "255.255.255.0", match, s.protocol, s.port, i & 1));
    }
    // The table ends in a catch-all of its own, so the reader has no reason to append its default
    // rule. Read back, the table has the same count.
    append(filters_, filter_reject);

    ListObject *lines, *routes, *filters;
    round_trip(&lines, &routes, &filters);
    expect_same_entries(lines_, lines, "line targets");
    expect_same_entries(routes_, routes, "routes");
    expect_same_entries(filters_, filters, "filters");
    // Each rule read back carries its 0-based place in the router as its index.
    for (int i = 1; i <= filters->count; ++i)
        EXPECT_EQ(at<FilterEntry>(filters, i).index, i - 1);
    // Only the lists made by round_trip are destroyed here. The fixture's own lists are destroyed
    // in TearDown.
    for (ListObject* l : {lines, routes, filters})
        l->ops->list_destroy(l);
}

// A router may hold 64 rules of which the last is no catch-all; a read
// closes them with the default rule as a 65th, in no slot of the router.
// Saved by either program, the tables read back as the read gave them.
TEST_F(ConfigFileTest, FullFilterTableWithoutADefaultRuleReadsBack)
{
    // Fills all MAX_FILTERS slots with ftp rules, none of which is a catch-all, so the table as a
    // router reports it has no default rule.
    for (int i = 0; i < MAX_FILTERS; ++i) {
        char match[32];
        std::snprintf(match, sizeof match, "10.4.%d.0", i);
        append(filters_, filter("0.0.0.0", "0.0.0.0", "255.255.255.0", match, 6, 21, i & 1));
    }
    // The accept-all added after them stands for the rule a read appends. Its index says it is in
    // no slot of the router.
    FilterEntry added = filter_accept;
    added.index = INDEX_NOT_IN_ROUTER;
    append(filters_, added);
    // The built table is kept aside, and filters_ gets a fresh list, so load() replaces that fresh
    // list and the built one survives for comparison. It is destroyed at the end.
    ListObject* const written = filters_;
    filters_ = listhelp_new_filter_list();
    // Both writers must produce a file that reads back to the same 65 entries.
    for (bool emergency : {false, true}) {
        SCOPED_TRACE(emergency ? "emergency copy" : "saved file");
        ASSERT_EQ(emergency
                      ? file_save_emergency_at(path().c_str(), lines_, routes_, written, &settings_)
                      : file_save_config(path().c_str(), lines_, routes_, written, &settings_),
                  1);
        ASSERT_EQ(load(), CFG_OK) << "line " << line_ << "\n" << read_file(path());
        expect_same_entries(written, filters_, "filters");
        // 64 rules plus the closing rule make 65 entries, one more than the router holds.
        ASSERT_EQ(filters_->count, MAX_FILTERS + 1);
        for (int i = 1; i <= MAX_FILTERS; ++i)
            EXPECT_EQ(at<FilterEntry>(filters_, i).index, i - 1);
        // Only the appended rule lacks a router slot; the 64 before it are indexed 0 to 63.
        EXPECT_EQ(at<FilterEntry>(filters_, MAX_FILTERS + 1).index, INDEX_NOT_IN_ROUTER);
    }
    written->ops->list_destroy(written);
}

// Entries as a router may report them, none of which a person would type:
// they are written in forms that read back to the same entries.
TEST_F(ConfigFileTest, RouterReportedLineTargetsReadBack)
{
    // Each case gives a phone and two pairs, and the text the writer must put in the file for
    // them.
    struct Case {
        const char* name;
        const char* phone;
        std::string send;
        std::string receive;
        std::string written;  // what stands in the file for phone, send and receive
    };
    // The plain form is a bare token, with "/" for an empty pair. Anything a plain token cannot
    // carry is written with a leading "//" and percent escapes. For example, "my name/my secret"
    // has blanks and becomes "//my%20name/my%20secret". A send pair "//x" is itself prefixed,
    // giving "////x", so the reader does not take it as already encoded. An empty phone is written
    // as "-".
    const Case cases[] = {
        {"no phone number", "", "kelp/mars", "", "- kelp/mars /"},
        {"blanks", "0721", "my name/my secret", "a/b c", "0721 //my%20name/my%20secret //a/b%20c"},
        {"a second slash", "0721", "a/b/c", "x%y/z", "0721 //a/b/c x%y/z"},
        {"forty without a slash", "0721", std::string(40, 'n'), std::string(39, 'r') + "%",
         "0721 //" + std::string(40, 'n') + " //" + std::string(39, 'r') + "%25"},
        {"forty with a slash", "0721", std::string(20, 'n') + "/" + std::string(19, 'p'), "\t/\x7f",
         "0721 " + std::string(20, 'n') + "/" + std::string(19, 'p') + " //%09/%7F"},
        {"a name that looks encoded", "0721", "//x", "", "0721 ////x /"},
        {"a lone slash", "0721", "/", "", "0721 /// /"},
    };
    // Each case saves one target with the fixture's empty routes and filters, then reloads it.
    for (const Case& c : cases) {
        ListObject* expected = listhelp_new_line_list();
        append(expected, line_target("10.1.2.3", c.phone, 0, 0, 20, 0, 0, 0, c.send.c_str(),
                                     c.receive.c_str()));
        ASSERT_EQ(file_save_config(path().c_str(), expected, routes_, filters_, &settings_), 1)
            << c.name;
        std::string words;
        // Only the target's own line is read; it is the one starting with its host and a blank.
        for (std::istringstream in(read_file(path())); in.good();) {
            std::string line;
            std::getline(in, line);
            // rfind with start position 0 can only match at the very start, so this is a prefix
            // test.
            if (line.rfind("10.1.2.3 ", 0) != 0)
                continue;
            std::istringstream fields(line);
            std::string w;
            // Word 0 is the host, and words 2 to 7 are the protocols, timeout and three flags.
            // Word 1, the phone, and words 8 onward, the two pairs, are joined with single blanks
            // for comparison.
            for (int i = 0; fields >> w; ++i) {
                if (i == 1 || i >= 8)
                    words += (words.empty() ? "" : " ") + w;
            }
        }
        EXPECT_EQ(words, c.written) << c.name;
        // The same file must load back to exactly the one target written.
        ASSERT_EQ(load(), CFG_OK) << c.name << ": line " << line_ << " column " << column_;
        expect_same_entries(expected, lines_, c.name);
        expected->ops->list_destroy(expected);
    }
}

// The entry lines of a file, each with its words joined by one blank.
std::vector<std::string> entry_lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string joined, w;
        while (fields >> w)
            joined += (joined.empty() ? "" : " ") + w;
        // The test is on the joined text, so an indented comment or header is skipped as well.
        if (joined.empty() || joined[0] == '#' || joined.back() == ':')
            continue;
        out.push_back(joined);
    }
    return out;
}

// Values a router may hold and report although the reader refuses them as
// a person's input: the writer marks each ("=" for a value taken as the
// router holds it, "//" for a telephone number written byte by byte), and
// the file, also as the emergency copy, reads back to the same tables.
TEST_F(ConfigFileTest, RouterHeldValuesReadBack)
{
    // Each case is built both ways, saved by each writer, searched for the entry lines it must
    // hold, then reloaded and compared table by table.
    struct Case {
        const char* name;
        int line_type;
        std::vector<LineTarget> lines;
        std::vector<RouteEntry> routes;
        std::vector<FilterEntry> filters;  // closed with a catch-all, as a read closes them
        std::vector<std::string> written;  // entry lines the file must hold
    };
    // Rows 0 and 0 write as "x75 null". "kelp/mars" stays plain and the empty receive pair becomes
    // "/", so only the value under test changes from line to line.
    auto target = [](const char* host, const char* phone, int timeout, int manual, int bundling,
                     int compression) {
        return line_target(host, phone, 0, 0, timeout, manual, bundling, compression, "kelp/mars",
                           "");
    };
    const Case cases[] = {
        {"telephone numbers that are no plain numbers",
         0,
         {target("10.1.0.1", "+49 721-5", 20, 0, 0, 0), target("10.1.0.2", "07s21", 20, 0, 0, 0),
          target("10.1.0.3", "\t%\x7f", 20, 0, 0, 0), target("10.1.0.4", "1s2", 20, 0, 0, 0),
          target("10.1.0.5", std::string(20, '-').c_str(), 20, 0, 0, 0)},
         {},
         {filter_accept},
         {"10.1.0.1 //+49%20721-5 x75 null 20 0 0 0 kelp/mars /",
          "10.1.0.2 //07s21 x75 null 20 0 0 0 kelp/mars /",
          "10.1.0.3 //%09%25%7F x75 null 20 0 0 0 kelp/mars /",
          "10.1.0.4 //1s2 x75 null 20 0 0 0 kelp/mars /",
          "10.1.0.5 //" + std::string(20, '-') + " x75 null 20 0 0 0 kelp/mars /"}},
        {"a leased line's number other than 0 or 1",
         1,
         {target("10.1.0.1", "0721", 20, 0, 0, 0)},
         {},
         {filter_accept},
         {"10.1.0.1 //0721 x75 null 20 0 0 0 kelp/mars /"}},
        {"a leased line's 0 and 1 stay plain",
         1,
         {target("10.1.0.1", "1", 20, 0, 0, 0)},
         {},
         {filter_accept},
         {"10.1.0.1 1 x75 null 20 0 0 0 kelp/mars /"}},
        {"a line target without an address",
         0,
         {target("0.0.0.0", "0721", 20, 0, 0, 0)},
         {},
         {filter_accept},
         {"=0.0.0.0 0721 x75 null 20 0 0 0 kelp/mars /"}},
        {"timeouts 1 to 4",
         0,
         {target("10.1.0.1", "1", 1, 0, 0, 0), target("10.1.0.2", "2", 2, 0, 0, 0),
          target("10.1.0.3", "3", 3, 0, 0, 0), target("10.1.0.4", "4", 4, 0, 0, 0),
          target("10.1.0.5", "5", 5, 0, 0, 0)},
         {},
         {filter_accept},
         {"10.1.0.1 1 x75 null =1 0 0 0 kelp/mars /", "10.1.0.4 4 x75 null =4 0 0 0 kelp/mars /",
          "10.1.0.5 5 x75 null 5 0 0 0 kelp/mars /"}},
        {"flags above 1",
         0,
         {target("10.1.0.1", "0721", 20, 2, 255, 7), target("10.1.0.2", "0721", 20, 1, 0, 1)},
         {},
         {filter_accept},
         {"10.1.0.1 0721 x75 null 20 =2 =255 =7 kelp/mars /",
          "10.1.0.2 0721 x75 null 20 1 0 1 kelp/mars /"}},
        {"matches outside their masks",
         0,
         {},
         {route("255.255.255.0", "10.2.0.5", "10.1.0.1"), route("0.0.0.0", "10.2.0.0", "10.1.0.1"),
          route("255.255.0.0", "10.2.0.0", "10.1.0.1")},
         {filter("255.0.0.0", "10.1.0.0", "0.0.0.0", "10.9.9.9", 6, 21, 1), filter_reject},
         {"255.255.255.0 =10.2.0.5 10.1.0.1", "0.0.0.0 =10.2.0.0 10.1.0.1",
          "255.255.0.0 10.2.0.0 10.1.0.1", "255.0.0.0 =10.1.0.0 0.0.0.0 =10.9.9.9 ftp 1"}},
        {"filter actions above 1",
         0,
         {},
         {},
         {filter("0.0.0.0", "0.0.0.0", "255.255.255.0", "10.4.0.0", 6, 21, 2),
          filter("0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 0, 255), filter_accept},
         {"0.0.0.0 0.0.0.0 255.255.255.0 10.4.0.0 ftp =2",
          "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all =255"}},
    };
    // Every case is run through both writers: the ordinary save and the emergency copy.
    for (const Case& c : cases) {
        for (bool emergency : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (emergency ? ", emergency copy" : ""));
            ListObject* lines = listhelp_new_line_list();
            ListObject* routes = listhelp_new_route_list();
            ListObject* filters = listhelp_new_filter_list();
            for (const LineTarget& t : c.lines)
                append(lines, t);
            for (const RouteEntry& r : c.routes)
                append(routes, r);
            for (const FilterEntry& f : c.filters)
                append(filters, f);
            // The writer takes the line type from the settings, and the same type is passed to the
            // reader. A leased line's phone is therefore judged alike on both sides.
            settings_.line_type = static_cast<uint8_t>(c.line_type);
            ASSERT_EQ(
                emergency
                    ? file_save_emergency_at(path().c_str(), lines, routes, filters, &settings_)
                    : file_save_config(path().c_str(), lines, routes, filters, &settings_),
                1);
            const std::string text = read_file(path());
            const std::vector<std::string> entries = entry_lines(text);
            // Each required line only has to appear somewhere among the entry lines; their order
            // is not checked.
            for (const std::string& w : c.written) {
                EXPECT_NE(std::find(entries.begin(), entries.end(), w), entries.end()) << w << "\n"
                                                                                       << text;
            }
            // The reload must succeed with the case's line type. Otherwise the file text is
            // printed with the reader's position.
            ASSERT_EQ(load(c.line_type), CFG_OK)
                << "line " << line_ << " column " << column_ << "\n"
                << text;
            expect_same_entries(lines, lines_, "line targets");
            expect_same_entries(routes, routes_, "routes");
            expect_same_entries(filters, filters_, "filters");
            // Only the expected lists are destroyed here. The ones load() put in the fixture go in
            // TearDown or are replaced by the next load.
            for (ListObject* l : {lines, routes, filters})
                l->ops->list_destroy(l);
        }
    }
}

// The router's settings stand in comments; a line end in one of its texts
// must not end the comment and leave the rest to be read as an entry.
TEST_F(ConfigFileTest, SettingsWithControlBytesStayComments)
{
    // Each settings text holds a line end or a DEL byte. Written raw, it would end the "#" comment
    // and leave text that reads as a header or an entry.
    myutil_copy_text(settings_.name, "r1\nLine_Targets:");
    myutil_copy_text(settings_.netmask, "255.255.255.0\r");
    myutil_copy_text(settings_.phone, "0721\n10.1.2.3 1");
    myutil_copy_text(settings_.firmware, "2.1\n0\x7f");
    // One ordinary target, plus a catch-all to close the filters, so the round trip can prove the
    // file still reads as just that.
    append(lines_, line_target("10.1.2.3", "0721", 0, 0, 20, 0, 0, 0, "", ""));
    append(filters_, filter_accept);
    ListObject *lines, *routes, *filters;
    // A successful round trip shows that none of the embedded text was read as a header or an
    // entry.
    round_trip(&lines, &routes, &filters);
    expect_same_entries(lines_, lines, "line targets");
    const std::string text = read_file(path());
    // Line feeds are written as %0A, so the comment stays on one line.
    EXPECT_NE(text.find("# Router Name / IP-Address: r1%0ALine_Targets:\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("# Router Telephone Number : 0721%0A10.1.2.3 1\n"), std::string::npos)
        << text;
    // DEL becomes %7F. With isdn_mode 0 and line_type 0 the line ends in " / 1TR6" and has no
    // third part.
    EXPECT_NE(text.find("# Firmware                : 2.1%0A0%7F / 1TR6\n"), std::string::npos)
        << text;
    for (ListObject* l : {lines, routes, filters})
        l->ops->list_destroy(l);
}

// Saves with the shared empty list instance for all three tables and no settings at all, then
// checks what the reader makes of the file.
TEST_F(ConfigFileTest, EmptyTablesReadBackWithTheDefaultRule)
{
    // A null settings pointer is accepted by the writer, which still returns 1.
    ASSERT_EQ(file_save_config(path().c_str(), list_object_instance, list_object_instance,
                               list_object_instance, nullptr),
              1);
    ASSERT_EQ(load(), CFG_OK);
    EXPECT_EQ(lines_->count, 0);
    EXPECT_EQ(routes_->count, 0);
    // Even an empty filter section loads as a table of one rule, which equals filter_accept.
    ASSERT_EQ(filters_->count, 1);
    // The compare function works on nodes, so the accept rule is wrapped in a stack node with no
    // successor.
    ListNode accept = {&filter_accept, nullptr};
    EXPECT_EQ(listhelp_comp_filter(filters_->head, &accept), 0);
}

// A route whose gateway is "0.0.0.0" (every address of a default route
// zero) is what the route dialog takes; a person may not write it, but the
// writer marks it, and it reads back as written.
TEST_F(ConfigFileTest, ZeroGatewayReadsBack)
{
    append(routes_, route("0.0.0.0", "0.0.0.0", "0.0.0.0"));
    append(routes_, route("255.255.255.0", "10.2.0.0", "0.0.0.0"));
    append(filters_, filter_accept);
    ListObject *lines = nullptr, *routes = nullptr, *filters = nullptr;
    round_trip(&lines, &routes, &filters);
    expect_same_entries(routes_, routes, "routes");
    for (ListObject* l : {lines, routes, filters})
        l->ops->list_destroy(l);
    const std::vector<std::string> entries = entry_lines(read_file(path()));
    // Exactly one entry line is the marked default route. The /24 route is a different line, so it
    // is not counted here.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "0.0.0.0 0.0.0.0 =0.0.0.0"), 1);
}

// A line target whose protocol parameters no definition matches has no
// name a reader could take back, and no image holds it: saved or as the
// emergency copy, it stays in the file as a comment that names its
// parameters, and the file loads, without it.
TEST_F(ConfigFileTest, EntriesWithoutADefinitionStayAsCommentsAndTheFileLoads)
{
    // The first target has no layer-2 row. It keeps code 1 and parameters that no definition
    // matches, and its comment line names each parameter.
    LineTarget no_layer2 = line_target("10.1.1.1", "0721", 0, 0, 20, 0, 0, 0, "kelp/mars", "");
    no_layer2.proto2 = nullptr;
    no_layer2.proto2_code = 1;
    // In order, the parameters are block size, two addresses, modulo and window size, as the
    // expected comment spells out.
    no_layer2.proto2_params = {2048, 3, 1, 8, 7};
    // Rows 1 and 1 are hdlc and t70nl. Dropping the layer-3 row keeps t70nl's code but with other
    // parameters.
    LineTarget no_layer3 = line_target("10.1.1.2", "0722", 1, 1, 20, 0, 0, 0, "", "");
    no_layer3.proto3 = nullptr;  // code 1 names the t70nl row, but not these parameters
    no_layer3.proto3_params = {{1, 2, 3, 4, 5, 6}, 9};
    // Code 77 is in no layer-3 row. Its parameters stay zero from the memset in line_target, so
    // the comment shows them as zeros.
    LineTarget unknown_code = line_target("10.1.1.3", "0723", 0, 0, 20, 0, 0, 0, "", "");
    unknown_code.proto3 = nullptr;
    unknown_code.proto3_code = 77;
    append(lines_, no_layer2);
    // This is the only target a definition fits, and the only one the file loads.
    append(lines_, line_target("10.1.1.4", "0724", 0, 0, 20, 0, 0, 0, "", ""));
    append(lines_, no_layer3);
    append(lines_, unknown_code);
    // The rule's protocol 250 and port 9 have no service name. They must still load, in the
    // numbered form the Services cases accept.
    append(filters_, filter("0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 250, 9, 1));
    // Each unmatched target is written as a comment naming its parameters, followed by the
    // commented entry with "?" in place of the protocol name it cannot have.
    const std::vector<std::string> comments = {
        "# No protocol definition matches (L2 code=1 blocksize=2048 addr_a=3 addr_b=1 modulo=8 "
        "windowsize=7, L3 null):",
        "#10.1.1.1 0721 ? null 20 0 0 0 kelp/mars /",
        "# No protocol definition matches (L2 hdlc, L3 code=1 words=1,2,3,4,5,6 byte=9):",
        "#10.1.1.2 0722 hdlc ? 20 0 0 0 / /",
        "# No protocol definition matches (L2 x75, L3 code=77 words=0,0,0,0,0,0 byte=0):",
        "#10.1.1.3 0723 x75 ? 20 0 0 0 / /",
    };
    for (bool emergency : {false, true}) {
        SCOPED_TRACE(emergency ? "emergency copy" : "saved file");
        ASSERT_EQ(emergency ? file_save_emergency_at(path().c_str(), lines_, routes_, filters_,
                                                     &settings_)
                            : save(),
                  1);
        const std::string text = read_file(path());
        std::vector<std::string> lines_of_text;
        std::istringstream in(text);
        // Every line is kept here, comments included, with its words joined by one blank. The
        // padded "#" entry lines can then be compared exactly.
        for (std::string l; std::getline(in, l);) {
            std::istringstream words(l);
            std::string joined;
            for (std::string w; words >> w;)
                joined += (joined.empty() ? "" : " ") + w;
            lines_of_text.push_back(joined);
        }
        for (const std::string& c : comments) {
            EXPECT_NE(std::find(lines_of_text.begin(), lines_of_text.end(), c), lines_of_text.end())
                << c << "\n"
                << text;
        }
        ListObject* lines = listhelp_new_line_list();
        ListObject* routes = listhelp_new_route_list();
        ListObject* filters = listhelp_new_filter_list();
        int line = -1, column = -1;
        // Loaded into local lists, so the fixture's lists stay as saved for the second writer.
        ASSERT_EQ(file_load_config(path().c_str(), &lines, &routes, &filters, &line, &column, 0),
                  CFG_OK)
            << "line " << line << "\n"
            << text;
        ASSERT_EQ(lines->count, 1);
        EXPECT_STREQ(at<LineTarget>(lines, 1).host, "10.1.1.4");
        // Two rules: the 250/9 rule, and the default rule that closes the table.
        ASSERT_EQ(filters->count, 2);
        EXPECT_EQ(at<FilterEntry>(filters, 1).protocol, 250);
        EXPECT_EQ(at<FilterEntry>(filters, 1).port, 9);
        for (ListObject* l : {lines, routes, filters})
            l->ops->list_destroy(l);
    }
}

TEST_F(ConfigFileTest, WriteFailuresAreReported)
{
    // One route makes the writer emit an entry line, so the failure cannot be one that an empty
    // file would avoid.
    append(routes_, route("255.255.255.0", "10.2.0.0", "10.1.0.1"));
    // The directory "absent" does not exist, so the file cannot be created and the writer returns
    // 0.
    EXPECT_EQ(
        file_save_config((dir_ + "/absent/x.cfg").c_str(), lines_, routes_, filters_, &settings_),
        0);
    // /dev/full opens, but every write to it fails for lack of space. The check runs only where
    // that device is writable.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(file_save_config("/dev/full", lines_, routes_, filters_, &settings_), 0);
    }
}

// ------------------------------------------------------------- layout ---

TEST_F(ConfigFileTest, GoldenLayout)
{
    // These settings fill every part of the comment block. isdn_mode 1 is shown as DSS1, and
    // line_type 2 as Digital FVS01.
    myutil_copy_text(settings_.name, "router1");
    myutil_copy_text(settings_.netmask, "255.255.255.0");
    myutil_copy_text(settings_.phone, "0721");
    settings_.isdn_mode = 1;
    myutil_copy_text(settings_.firmware, "2.10");
    settings_.line_type = 2;
    // Bundling is on, so the flag columns read "0 1 0".
    append(lines_, line_target("10.1.2.3", "0721555", 0, 0, 20, 0, 1, 0, "kelp/mars", ""));
    append(routes_, route("255.255.255.0", "10.2.0.0", "10.1.2.3"));
    append(filters_, filter("0.0.0.0", "0.0.0.0", "255.255.255.0", "10.2.0.0", 6, 21, 0));
    append(filters_, filter_accept);
    // The file must match byte for byte, including the trailing blanks that pad each column to its
    // width.
    ASSERT_EQ(save(), 1);

    const std::string expected =
        "#\n"
        "# quarn VANTERO Configuration File\n"
        "# Tables of one router; the settings below are for information only\n"
        "#\n"
        "#\n"
        "# The Entries of a Line must be separated by Blanks or Tabs \n"
        "#\n"
        "\n"
        "# Router Configuration:\n"
        "#\n"
        "# Router Name / IP-Address: router1\n"
        "# Netmask                 : 255.255.255.0\n"
        "# Router Telephone Number : 0721\n"
        "# Firmware                : 2.10 / DSS1 / Digital FVS01\n"
        "#\n"
        "\n"
        "# The defined Protocols are:\n"
        "#\n"
        "# Name         | Definition\n"
        "# -------------+-------------------------------------------\n"
        "# x75          | base=x75 blocksize=1500 addr_a=3 addr_b=1 modulo=8 windowsize=7\n"
        "# hdlc         | base=hdlc blocksize=1500 addr_a=0 addr_b=0 modulo=0 windowsize=0\n"
        "# ppp          | base=ppp\n"
        "#\n"
        "\n"
        "Line_Targets:\n"
        "\n"
        "# M = Only Manual   B = B-Chanal Bundling   C = Compression  (1 = On / 0 = Off)\n"
        "#\n"
        "#Example:\n"
        "#124.50.16.101       072418563            x75         null        20    0 1 0 "
        "kelp/mars                      kelp/mars                     \n"
        "#\n"
        "#Hostname            Phone Number         Proto2      Proto3      Time  M B C "
        "Sender Password                Receiver Password             \n"
        "10.1.2.3             0721555              x75         null        20    0 1 0 "
        "kelp/mars                      /                             \n"
        "\n"
        "\n"
        "Routing_Data:\n"
        "\n"
        "#Example:\n"
        "#255.255.255.0  124.50.16.0     124.50.16.101       \n"
        "#\n"
        "#Netmask        Match           Gateway             \n"
        "255.255.255.0   10.2.0.0        10.1.2.3            \n"
        "\n"
        "\n"
        "Filter_Data:\n"
        "\n"
        "# Action = 1 -> accept          Action = 0 -> reject\n"
        "#\n"
        "#Example:\n"
        "#0.0.0.0        0.0.0.0         255.255.255.0   124.50.16.0     ftp        0\n"
        "#\n"
        "#Send Netmask   Send Match      Receive Netmask Receive Match   Service    Action\n"
        "0.0.0.0         0.0.0.0         255.255.255.0   10.2.0.0        ftp          0\n"
        "\n"
        "# The Following Entry is the Default for all other Connections.\n"
        "# Please change only the Action Field.\n"
        "\n"
        "0.0.0.0         0.0.0.0         0.0.0.0         0.0.0.0         all          1\n";
    // Column widths and every comment are part of the expectation, so any change to the layout
    // must be made here too.
    EXPECT_EQ(read_file(path()), expected);
}

TEST_F(ConfigFileTest, FirmwareLineBySettings)
{
    // Each case gives a firmware text, isdn_mode and line_type, and the firmware line they must
    // produce. A null line means the firmware line must be absent.
    struct Case {
        const char* firmware;
        uint8_t isdn_mode;
        uint8_t line_type;
        const char* line;  // null: no firmware line
    };
    // An empty firmware text gives "? / ?" whatever the mode. isdn_mode 0 is shown as 1TR6 and 1
    // as DSS1. Line types 1 and 3 add a third part, line type 0 adds none, and line type 4 leaves
    // the whole line out.
    const Case cases[] = {
        {"", 1, 0, "# Firmware                : ? / ?\n"},
        {"1.7", 0, 0, "# Firmware                : 1.7 / 1TR6\n"},
        {"1.7", 1, 1, "# Firmware                : 1.7 / DSS1 / Digital FV64S\n"},
        {"1.7", 0, 3, "# Firmware                : 1.7 / 1TR6 / Digital FVS02\n"},
        {"1.7", 1, 4, nullptr},
    };
    for (const Case& c : cases) {
        myutil_copy_text(settings_.firmware, c.firmware);
        settings_.isdn_mode = c.isdn_mode;
        settings_.line_type = c.line_type;
        // Each case overwrites the same file, so the search sees only that case's output.
        ASSERT_EQ(save(), 1);
        const std::string text = read_file(path());
        if (c.line != nullptr) {
            EXPECT_NE(text.find(c.line), std::string::npos) << c.line;
        } else {
            // For line type 4 not even the label may appear.
            EXPECT_EQ(text.find("# Firmware"), std::string::npos) << int{c.line_type};
        }
    }
}

// ------------------------------------------------------------- faults ---

// A file with the three sections after a comment and an empty line: the
// first line-target entry is line 4.
std::string config_text(const std::string& lines, const std::string& routes = "",
                        const std::string& filters = "")
{
    return "# test\n\nLine_Targets:\n" + lines + "Routing_Data:\n" + routes + "Filter_Data:\n" +
           filters;
}

// An entry with no pairs. MissingIdentificationsAreEmpty shows that missing pairs load as empty.
const std::string kGoodLine = "10.1.2.3 0721 x75 null 20 0 1 0\n";
const std::string kGoodRoute = "255.255.255.0 10.2.0.0 10.1.0.1\n";
// Four all-zero addresses with service "all": a catch-all rule.
const std::string kGoodFilter = "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 1\n";

// `text` with a NUL byte in place of its character at 1-based `column`.
std::string nul_at(std::string text, size_t column)
{
    // The column is 1-based and must lie within the text. Only that one byte changes, so the
    // length stays the same.
    text[column - 1] = '\0';
    return text;
}

TEST_F(ConfigFileTest, FaultsWithLineAndColumnLeaveTheListsAlone)
{
    // Each case gives a file, the line type to read it as, and the expected code, line and column.
    // Column 0 means the fault concerns the line as a whole.
    struct Case {
        const char* name;
        std::string text;
        int line_type;
        int code;
        int line;
        int column;
    };
    const Case cases[] = {
        {"second line target of a permanent line", config_text(kGoodLine + kGoodLine), 2,
         CFG_TOO_MANY_ENTRIES, 5, 0},
        {"host", config_text("10.1.2 0721 x75 null 20 0 1 0\n"), 0, CFG_BAD_ADDRESS, 4, 1},
        {"phone", config_text("10.1.2.3 07a1 x75 null 20 0 1 0\n"), 0, CFG_BAD_PHONE, 4, 10},
        {"phone of a leased line", config_text("10.1.2.3 5 x75 null 20 0 1 0\n"), 1, CFG_BAD_PHONE,
         4, 10},
        {"layer 2", config_text("10.1.2.3 0721 x76 null 20 0 1 0\n"), 0, CFG_BAD_PROTOCOL, 4, 15},
        {"layer 3", config_text("10.1.2.3 0721 X75 nul 20 0 1 0\n"), 0, CFG_BAD_PROTOCOL, 4, 19},
        {"timeout", config_text("10.1.2.3 0721 x75 null 4 0 1 0\n"), 0, CFG_BAD_TIMEOUT, 4, 24},
        {"manual", config_text("10.1.2.3 0721 x75 null 20 2 1 0\n"), 0, CFG_BAD_MANUAL, 4, 27},
        {"bundling", config_text("10.1.2.3 0721 x75 null 20 0 x 0\n"), 0, CFG_BAD_BUNDLING, 4, 29},
        {"compression, missing", config_text("10.1.2.3 0721 x75 null 20 0 1\n"), 0,
         CFG_BAD_COMPRESSION, 4, 30},
        {"pair after tabs", config_text("10.1.2.3\t0721\tx75\tnull\t20\t0\t1\t0\tab/c/d\n"), 0,
         CFG_BAD_PASSWORD, 4, 33},
        {"extra token", config_text("10.1.2.3 0721 x75 null 20 0 1 0 / / more\n"), 0,
         CFG_SYNTAX_ERROR, 4, 37},
        {"wrong first header", "# test\nLines:\n", 0, CFG_SYNTAX_ERROR, 2, 1},
        {"wrong first header indented", "# test\n\n   Lines: x\n", 0, CFG_SYNTAX_ERROR, 3, 1},
        {"another header first, indented", "\t  Routing_Data:\n", 0, CFG_SYNTAX_ERROR, 1, 1},
        {"an entry first", "  10.1.2.3 0721 x75 null 20 0 1 0\n", 0, CFG_SYNTAX_ERROR, 1, 1},
        {"comments only", "# a\n#b\n\n", 0, CFG_SYNTAX_ERROR, 3, 0},
        {"no filter header", "Line_Targets:\nRouting_Data:\n" + kGoodRoute, 0, CFG_SYNTAX_ERROR, 3,
         0},
        {"headers out of order", "Line_Targets:\nFilter_Data:\n", 0, CFG_SYNTAX_ERROR, 2, 1},
        {"route mask", config_text("", "255.255.255.x 10.2.0.0 10.1.0.1\n"), 0, CFG_BAD_MASK, 5, 1},
        {"route match", config_text("", "255.255.255.0 10.2.0.x 10.1.0.1\n"), 0, CFG_BAD_MATCH, 5,
         15},
        {"route match outside its mask", config_text("", "255.255.255.0 10.1.2.3 10.1.0.1\n"), 0,
         CFG_MASK_MATCH_MISMATCH, 5, 1},
        {"route gateway no address", config_text("", "255.255.255.0 10.2.0.0 10.1.0\n"), 0,
         CFG_BAD_GATEWAY, 5, 24},
        {"route gateway 0.0.0.0", config_text("", "255.255.255.0 10.2.0.0 0.0.0.0\n"), 0,
         CFG_BAD_GATEWAY, 5, 24},
        {"default route via 0.0.0.0", config_text("", "0.0.0.0 0.0.0.0 0.0.0.0\n"), 0,
         CFG_BAD_GATEWAY, 5, 17},
        {"route gateway 0.0.0.0 written otherwise",
         config_text("", kGoodRoute + "255.255.255.0\t10.2.0.0   0.0.0.00\n"), 0, CFG_BAD_GATEWAY,
         6, 26},
        {"route gateway unknown name", config_text("", "255.255.255.0 10.2.0.0 nowhere\n"), 0,
         CFG_BAD_GATEWAY, 5, 24},
        {"route without gateway", config_text("", "255.255.255.0 10.2.0.0\n"), 0, CFG_BAD_GATEWAY,
         5, 23},
        {"route extra token", config_text("", "0.0.0.0 0.0.0.0 10.1.0.1 x\n"), 0, CFG_SYNTAX_ERROR,
         5, 26},
        {"filter receive match outside its mask",
         config_text("", "", "0.0.0.0 0.0.0.0 255.0.0.0 10.1.0.0 all 1\n"), 0,
         CFG_MASK_MATCH_MISMATCH, 6, 17},
        {"filter port without protocol",
         config_text("", "", "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 80 1\n"), 0, CFG_BAD_SERVICE, 6, 33},
        {"filter action", config_text("", "", "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 2\n"), 0,
         CFG_BAD_ACTION, 6, 37},
        {"filter extra token", config_text("", "", "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 1 1\n"), 0,
         CFG_BAD_ACTION, 6, 39},
        {"NUL in a line target", config_text(nul_at(kGoodLine, 12)), 0, CFG_SYNTAX_ERROR, 4, 12},
        {"NUL in a comment", nul_at(config_text(kGoodLine), 3), 0, CFG_SYNTAX_ERROR, 1, 3},
        {"NUL at the start of a line", config_text(kGoodLine, nul_at(kGoodRoute, 1)), 0,
         CFG_SYNTAX_ERROR, 6, 1},
        {"NUL as a filter's last byte",
         config_text("", "", nul_at(kGoodFilter, kGoodFilter.size())), 0, CFG_SYNTAX_ERROR, 6, 38},
        {"a file of NULs", std::string(100000, '\0'), 0, CFG_SYNTAX_ERROR, 1, 1},
    };

    // One entry in each fixture list, so every refused load can be shown to leave these tables as
    // they were.
    append(lines_, line_target("10.9.9.9", "01", 0, 0, 20, 0, 0, 0, "", ""));
    append(routes_, route("255.0.0.0", "10.0.0.0", "10.9.9.9"));
    append(filters_, filter_reject);
    // The pointers are kept to check that no refused load swapped in a new list.
    ListObject* const lines = lines_;
    ListObject* const routes = routes_;
    ListObject* const filters = filters_;
    for (const Case& c : cases) {
        write_file(c.text);
        EXPECT_EQ(load(c.line_type), c.code) << c.name;
        EXPECT_EQ(line_, c.line) << c.name;
        EXPECT_EQ(column_, c.column) << c.name;
        // The same list objects must still be in place, not merely lists with equal content.
        ASSERT_EQ(lines_, lines) << c.name;
        ASSERT_EQ(routes_, routes) << c.name;
        ASSERT_EQ(filters_, filters) << c.name;
        // Each list still holds its single entry, with the host it was built with.
        EXPECT_EQ(lines_->count, 1) << c.name;
        EXPECT_EQ(routes_->count, 1) << c.name;
        EXPECT_EQ(filters_->count, 1) << c.name;
        EXPECT_STREQ(at<LineTarget>(lines_, 1).host, "10.9.9.9") << c.name;
    }
}

TEST_F(ConfigFileTest, MissingFileCannotBeOpened)
{
    // A file that does not exist is refused as unopenable. The reader sets both positions to 0,
    // over the -1 set by load().
    EXPECT_EQ(load(0, "absent.cfg"), CFG_CANNOT_OPEN);
    EXPECT_EQ(line_, 0);
    EXPECT_EQ(column_, 0);
}

// A name that is no regular file would be read for ever (a device) or never
// (a FIFO without a writer): it cannot be opened as a configuration file.
TEST_F(ConfigFileTest, OnlyARegularFileIsOpened)
{
    // Each case puts something at test.cfg that is not a regular file, using shell commands run in
    // the temporary directory.
    struct Case {
        const char* name;
        const char* setup;  // shell commands in the directory; they make test.cfg
    };
    const Case cases[] = {
        {"a link to /dev/zero", "ln -s /dev/zero test.cfg"},
        {"a FIFO without a writer", "mkfifo test.cfg"},
        {"a directory", "mkdir test.cfg"},
    };
    // Echo is on to show that an unopenable name prints nothing.
    file_echo_errors = 1;
    for (const Case& c : cases) {
        // Whatever the last case left at test.cfg is removed before the next case builds its own.
        ASSERT_EQ(std::system(("cd '" + dir_ + "' && rm -rf test.cfg && " + c.setup).c_str()), 0)
            << c.name;
        testing::internal::CaptureStdout();
        EXPECT_EQ(load(), CFG_CANNOT_OPEN) << c.name;
        // Nothing is printed, so no line is echoed from a device or a directory.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(line_, 0) << c.name;
        EXPECT_EQ(column_, 0) << c.name;
    }
    // Removes the directory the last case left, so nothing remains at test.cfg.
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "/test.cfg'").c_str()), 0);
}

TEST_F(ConfigFileTest, EchoMarksTheFaultyColumn)
{
    // With echo on, a refused line is printed, followed by dashes up to the faulty column and a
    // caret.
    file_echo_errors = 1;
    // The phone has 11 digits, so "xyz" starts at 8+1+11+1+1 = 22. The echo is the line, 21 dashes
    // and a caret.
    const std::string faulty = "10.1.2.3 07211234567 xyz null 20 0 1 0\n";
    write_file(config_text(faulty));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_BAD_PROTOCOL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), faulty + std::string(21, '-') + "^\n");
    EXPECT_EQ(column_, 22);

    // A file with only a comment has no header. The echo has no text to show and prints the caret
    // alone.
    write_file("# nothing but a comment\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_SYNTAX_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "^\n");

    testing::internal::CaptureStdout();
    // A file that cannot be opened echoes nothing.
    EXPECT_EQ(load(0, "absent.cfg"), CFG_CANNOT_OPEN);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The text before a NUL byte, and the caret under it.
    write_file(config_text(nul_at(kGoodLine, 12)));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_SYNTAX_ERROR);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              kGoodLine.substr(0, 11) + "\n" + std::string(11, '-') + "^\n");
}

// `text` with every line end written as CRLF.
std::string crlf(const std::string& text)
{
    // Every "\n" becomes "\r\n". A last line without a line end gains no CR.
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A file saved with CRLF line ends reads as the same file with LF ones: the
// same tables, and a fault at the same line and column, echoed without the
// CR.
TEST_F(ConfigFileTest, CrlfLineEndsReadAsLineEnds)
{
    // Each case is read once with LF line ends and once with CRLF, and everything observable is
    // collected for both runs.
    const struct {
        const char* name;
        std::string text;
        int code;
        int line;
        int column;
    } cases[] = {
        {"a whole file", config_text(kGoodLine + kGoodLine, "\n" + kGoodRoute, kGoodFilter), CFG_OK,
         0, 0},
        {"a last line without its line end",
         config_text(kGoodLine, "", "") + "0.0.0.0 0.0.0.0 "
                                          "0.0.0.0 0.0.0.0 all 0",
         CFG_OK, 0, 0},
        {"a fault at the end of a line", config_text("10.1.2.3 0721 x75 null 20 0 1\n"),
         CFG_BAD_COMPRESSION, 4, 30},
        {"an extra token", config_text("", "0.0.0.0 0.0.0.0 10.1.0.1 x\n"), CFG_SYNTAX_ERROR, 5,
         26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 collects the LF run and index 1 the CRLF run, so the two can be compared as
        // wholes.
        std::vector<std::string> results[2];  // LF, CRLF
        for (int i = 0; i < 2; ++i) {
            const std::string text = i == 0 ? c.text : crlf(c.text);
            // Echo is on only around the load, so its output can be compared and nothing later
            // prints.
            file_echo_errors = 1;
            write_file(text);
            testing::internal::CaptureStdout();
            const int code = load();
            const std::string echo = testing::internal::GetCapturedStdout();
            file_echo_errors = 0;
            ASSERT_EQ(code, c.code);
            if (code != CFG_OK) {
                EXPECT_EQ(line_, c.line);
                EXPECT_EQ(column_, c.column);
            }
            // No CR may reach the echo, since the CR is part of the line end and not of the text.
            EXPECT_EQ(echo.find('\r'), std::string::npos) << echo;
            std::vector<std::string>& result = results[i];
            result.push_back(echo);
            // On success the three counts and the entry lines of a re-saved file are collected.
            // The two reads must give the same tables.
            if (code == CFG_OK) {
                for (ListObject* list : {lines_, routes_, filters_})
                    result.push_back(std::to_string(list->count));
                // The re-save overwrites test.cfg. The next run writes its own text before it
                // loads.
                ASSERT_EQ(save(), 1);
                for (const std::string& entry : entry_lines(read_file(path())))
                    result.push_back(entry);
            }
        }
        // The echo, counts and entry lines of the LF and CRLF runs must be identical.
        EXPECT_EQ(results[0], results[1]);
    }
}

// A faulty line of a file that someone planted escape sequences or binary
// bytes in reaches the terminal escaped, the dashes up to the column as it
// is shown.
TEST_F(ConfigFileTest, EchoShowsControlBytesEscaped)
{
    // Echo is on throughout and turned off at the end.
    file_echo_errors = 1;
    // The host field is made of escape sequences. The fault is at column 1, so the echo is the
    // line with each control byte written as \xNN, then a caret with no dashes.
    write_file(config_text("\x1b]2;owned\x07\x1b[2J 0721 x75 null 20 0 1 0\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_BAD_ADDRESS);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\\x1b]2;owned\\x07\\x1b[2J 0721 x75 null 20 0 1 0\n^\n");

    // An identification may hold any byte; the fault after it is shown
    // three places further right than its column, past the escaped ESC.
    write_file(config_text("10.1.2.3 0721 x75 null 20 0 1 0 a\x1b[2J/b c/d/e\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_BAD_PASSWORD);
    EXPECT_EQ(column_, 41);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "10.1.2.3 0721 x75 null 20 0 1 0 a\\x1b[2J/b c/d/e\n" + std::string(43, '-') + "^\n");

    // The three bytes form the match field at column 15. Nothing before it is escaped, so 14
    // dashes put the caret under its first shown byte.
    write_file(config_text("", "255.255.255.0 \xff\xfe\x01 10.1.0.1\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_BAD_MATCH);
    EXPECT_EQ(column_, 15);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "255.255.255.0 \\xff\\xfe\\x01 10.1.0.1\n" + std::string(14, '-') + "^\n");

    // The gateway at column 24 is an escape sequence. The caret comes after 23 dashes, since only
    // the bytes after it are widened.
    write_file(config_text("", "255.255.255.0 10.2.0.0 \x1b[31m\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_BAD_GATEWAY);
    EXPECT_EQ(column_, 24);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "255.255.255.0 10.2.0.0 \\x1b[31m\n" + std::string(23, '-') + "^\n");

    // The mask at column 1 is refused, and the caret stands alone even though the line holds an
    // extra token.
    write_file(config_text("", "\x1b[2J\x1b 10.2.0.0 10.1.0.1 extra\n"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load(), CFG_BAD_MASK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\\x1b[2J\\x1b 10.2.0.0 10.1.0.1 extra\n^\n");
    file_echo_errors = 0;
}

// ------------------------------------------------------------- limits ---

std::string repeated(const std::string& line, int times)
{
    // Repeats a line a given number of times, to build tables of an exact length.
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

// A rule that is no catch-all, since it names a receive network and a service.
const std::string kRule = "0.0.0.0 0.0.0.0 255.255.255.0 10.4.0.0 ftp 1\n";
// A catch-all whose action is 0, so it rejects.
const std::string kRejectAll = "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 0\n";

TEST_F(ConfigFileTest, TableLimits)
{
    // Each case gives a file, a line type and the expected code. For a fault it gives the line;
    // for a loaded file it gives the length of each table.
    struct Case {
        const char* name;
        std::string text;
        int line_type;
        int code;
        int line;   // for faults
        int lines;  // for loaded files
        int routes;
        int filters;
    };
    const Case cases[] = {
        {"30 line targets", config_text(repeated(kGoodLine, 30)), 0, CFG_OK, 0, 30, 0, 1},
        {"31st line target", config_text(repeated(kGoodLine, 31)), 0, CFG_TOO_MANY_ENTRIES, 34, 0,
         0, 0},
        {"one target of a leased line", config_text("10.1.2.3 1 x75 null 20 0 1 0\n"), 1, CFG_OK, 0,
         1, 0, 1},
        {"64 routes", config_text("", repeated(kGoodRoute, 64)), 0, CFG_OK, 0, 0, 64, 1},
        {"65th route", config_text("", repeated(kGoodRoute, 65)), 0, CFG_TOO_MANY_ENTRIES, 69, 0, 0,
         0},
        {"no rules", config_text(""), 0, CFG_OK, 0, 0, 0, 1},
        {"63 rules closed by the file", config_text("", "", repeated(kRule, 63) + kRejectAll), 0,
         CFG_OK, 0, 0, 0, 64},
        {"63 rules closed by the reader", config_text("", "", repeated(kRule, 63)), 0, CFG_OK, 0, 0,
         0, 64},
        {"64th rule no catch-all", config_text("", "", repeated(kRule, 64)), 0,
         CFG_TOO_MANY_ENTRIES, 69, 0, 0, 0},
        {"rule after the 64th", config_text("", "", repeated(kRule, 63) + kRejectAll + kRejectAll),
         0, CFG_TOO_MANY_ENTRIES, 70, 0, 0, 0},
    };
    for (const Case& c : cases) {
        write_file(c.text);
        ASSERT_EQ(load(c.line_type), c.code) << c.name;
        // Every limit is a fault of the line as a whole, so the column is 0.
        if (c.code != CFG_OK) {
            EXPECT_EQ(line_, c.line) << c.name;
            EXPECT_EQ(column_, 0) << c.name;
            continue;
        }
        EXPECT_EQ(lines_->count, c.lines) << c.name;
        EXPECT_EQ(routes_->count, c.routes) << c.name;
        EXPECT_EQ(filters_->count, c.filters) << c.name;
    }
}

TEST_F(ConfigFileTest, ClosingRuleAsWritten)
{
    // The file's own reject-all closes the 63 rules. The reader keeps it as the 64th, with action
    // 0, and adds no rule of its own.
    write_file(config_text("", "", repeated(kRule, 63) + kRejectAll));
    ASSERT_EQ(load(), CFG_OK);
    EXPECT_EQ(at<FilterEntry>(filters_, 64).action, 0);
    // A single ftp rule is no catch-all, so the reader appends one equal to filter_accept and the
    // table has 2 rules.
    write_file(config_text("", "", kRule));
    ASSERT_EQ(load(), CFG_OK);
    ASSERT_EQ(filters_->count, 2);
    ListNode accept = {&filter_accept, nullptr};
    EXPECT_EQ(listhelp_comp_filter(filters_->tail, &accept), 0);
}

// The marks are the writer's: what they carry is checked for its form and
// width, and a person's plain values keep every check they had.
TEST_F(ConfigFileTest, MarkedValuesAreCheckedForTheirForm)
{
    // Each case gives a file, the line type and the expected code and column. These cases test
    // what each mark carries.
    struct Case {
        const char* name;
        std::string text;
        int line_type;
        int code;
        int column;
    };
    const Case cases[] = {
        {"marked host that is no address", config_text("=nowhere 0721 x75 null 20 0 1 0\n"), 0,
         CFG_BAD_ADDRESS, 1},
        {"bare mark for a host", config_text("= 0721 x75 null 20 0 1 0\n"), 0, CFG_BAD_ADDRESS, 1},
        {"plain host 0.0.0.0", config_text("0.0.0.0 0721 x75 null 20 0 1 0\n"), 0, CFG_BAD_ADDRESS,
         1},
        {"encoded number of 21 bytes",
         config_text("10.1.2.3 //" + std::string(21, '1') + " x75 null 20 0 1 0\n"), 0,
         CFG_BAD_PHONE, 10},
        {"encoded number with a NUL", config_text("10.1.2.3 //07%00 x75 null 20 0 1 0\n"), 0,
         CFG_BAD_PHONE, 10},
        {"plain number of a leased line", config_text("10.1.2.3 0721 x75 null 20 0 1 0\n"), 1,
         CFG_BAD_PHONE, 10},
        {"marked timeout above 16 bits", config_text("10.1.2.3 0721 x75 null =65536 0 1 0\n"), 0,
         CFG_BAD_TIMEOUT, 24},
        {"marked timeout with a sign", config_text("10.1.2.3 0721 x75 null =-1 0 1 0\n"), 0,
         CFG_BAD_TIMEOUT, 24},
        {"marked flag above a byte", config_text("10.1.2.3 0721 x75 null 20 =256 1 0\n"), 0,
         CFG_BAD_MANUAL, 27},
        {"marked flag that is no number", config_text("10.1.2.3 0721 x75 null 20 0 =x 0\n"), 0,
         CFG_BAD_BUNDLING, 29},
        {"plain flag 2", config_text("10.1.2.3 0721 x75 null 20 0 1 2\n"), 0, CFG_BAD_COMPRESSION,
         31},
        {"marked mask", config_text("", "=255.255.255.0 10.2.0.0 10.1.0.1\n"), 0, CFG_BAD_MASK, 1},
        {"marked match that is no address", config_text("", "255.255.255.0 =10.2.0 10.1.0.1\n"), 0,
         CFG_BAD_MATCH, 15},
        {"marked gateway", config_text("", "255.255.255.0 10.2.0.0 =10.1.0.1\n"), 0,
         CFG_BAD_GATEWAY, 24},
        {"bare mark for a gateway", config_text("", "255.255.255.0 10.2.0.0 =\n"), 0,
         CFG_BAD_GATEWAY, 24},
        {"marked gateway 0 written otherwise", config_text("", "255.255.255.0 10.2.0.0 =0\n"), 0,
         CFG_BAD_GATEWAY, 24},
        {"marked action above a byte",
         config_text("", "", "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all =256\n"), 0, CFG_BAD_ACTION, 37},
    };
    // Only the code and column are checked here. The fixture's lists are not looked at.
    for (const Case& c : cases) {
        write_file(c.text);
        EXPECT_EQ(load(c.line_type), c.code) << c.name;
        EXPECT_EQ(column_, c.column) << c.name;
    }
}

// A filter table holds 64 rules with its default rule: 63 rules of any kind
// and a 64th only when it is a catch-all; past that the file is refused at
// the first rule that does not fit, as a whole (column 0), and the echo
// shows that rule with the caret alone.
TEST_F(ConfigFileTest, FilterTableKeepsItsLastPlaceForACatchAll)
{
    // The accept-all is the catch-all a read would append. The comment block ends in an empty
    // line, so trailing comments can be added after a table.
    const std::string accept_all = "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 1\n";
    const std::string comment = "# a comment\n\n";
    struct Case {
        const char* name;
        std::string filters;
        int code;
        int line;            // of the fault; the filter section's first rule is line 6
        std::string faulty;  // the line echoed
        int rules;           // when loaded: the table's length, its default rule counted
    };
    const Case cases[] = {
        // A router's full table without a default rule, as a read closes it.
        {"64 rules and a catch-all", repeated(kRule, 64) + accept_all, CFG_OK, 0, "", 65},
        {"64 rules and the accept-all, comments after it",
         repeated(kRule, 64) + accept_all + comment, CFG_OK, 0, "", 65},
        // A default that rejects has no room in a router that holds 64 rules:
        // taken, it would be dropped on the way and everything let through.
        {"64 rules and a reject-all", repeated(kRule, 64) + kRejectAll, CFG_TOO_MANY_ENTRIES, 69,
         kRule, 0},
        {"64 rules and a reject-all, comments after it", repeated(kRule, 64) + kRejectAll + comment,
         CFG_TOO_MANY_ENTRIES, 69, kRule, 0},
        {"64 rules", repeated(kRule, 64), CFG_TOO_MANY_ENTRIES, 69, kRule, 0},
        {"64 rules, a catch-all and a rule", repeated(kRule, 64) + accept_all + kRule,
         CFG_TOO_MANY_ENTRIES, 69, kRule, 0},
        {"64 rules and two catch-alls", repeated(kRule, 64) + accept_all + kRejectAll,
         CFG_TOO_MANY_ENTRIES, 69, kRule, 0},
        {"64 rules and a rule", repeated(kRule, 65), CFG_TOO_MANY_ENTRIES, 69, kRule, 0},
        {"63 rules and a catch-all", repeated(kRule, 63) + accept_all, CFG_OK, 0, "", 64},
        {"63 rules, a catch-all and comments", repeated(kRule, 63) + kRejectAll + comment, CFG_OK,
         0, "", 64},
        {"63 rules, the reader adds the catch-all", repeated(kRule, 63), CFG_OK, 0, "", 64},
        {"a catch-all 64th and a catch-all", repeated(kRule, 63) + kRejectAll + accept_all,
         CFG_TOO_MANY_ENTRIES, 70, accept_all, 0},
        {"a catch-all 64th and a rule", repeated(kRule, 63) + kRejectAll + kRule,
         CFG_TOO_MANY_ENTRIES, 70, kRule, 0},
        {"64 catch-alls", repeated(kRejectAll, 64), CFG_OK, 0, "", 64},
        {"65 catch-alls", repeated(kRejectAll, 65), CFG_TOO_MANY_ENTRIES, 70, kRejectAll, 0},
        {"a faulty line after a full table is a fault of its own",
         repeated(kRule, 63) + kRejectAll + "junk\n", CFG_BAD_MASK, 70, "junk\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file_echo_errors = 1;
        write_file(config_text("", "", c.filters));
        // The pointer is kept to show that a refused load leaves the caller's list in place.
        const ListObject* const before = filters_;
        testing::internal::CaptureStdout();
        const int code = load();
        const std::string echo = testing::internal::GetCapturedStdout();
        file_echo_errors = 0;
        ASSERT_EQ(code, c.code);
        if (c.code != CFG_OK) {
            EXPECT_EQ(line_, c.line);
            if (c.code == CFG_TOO_MANY_ENTRIES) {
                EXPECT_EQ(column_, 0);
                // The fault is of the line as a whole, so the echo is the refused line followed by
                // a caret at the start.
                EXPECT_EQ(echo, c.faulty + "^\n");
            }
            EXPECT_EQ(filters_, before) << "the caller's list stays as it was";
            continue;
        }
        EXPECT_EQ(echo, "");
        ASSERT_EQ(filters_->count, c.rules);
        ListNode accept = {&filter_accept, nullptr};
        ListNode reject = {&filter_reject, nullptr};
        // The last entry is the table's default rule, either accepting or rejecting.
        ListNode* last = filters_->tail;
        EXPECT_TRUE(listhelp_comp_filter(last, &accept) == 0 ||
                    listhelp_comp_filter(last, &reject) == 0)
            << "the table ends in its default rule";
        // A default rule past the router's 64 is in no slot of it, as after a read.
        EXPECT_EQ(at<FilterEntry>(filters_, c.rules).index,
                  c.rules > MAX_FILTERS ? INDEX_NOT_IN_ROUTER : c.rules - 1);
    }
}

// ----------------------------------------------------- field by field ---

TEST_F(ConfigFileTest, Identifications)
{
    // Each case gives a token used for both pairs, the code it must give and what must be stored.
    // A null stored value means the token is stored as given, except for the 38-character case,
    // which gains "/".
    struct Case {
        std::string token;
        int code;
        const char* stored;
    };
    // 38 characters without a slash are stored with "/" appended. One more character is refused.
    const std::string n38(38, 'k');
    // A token without a slash is stored with "/" appended, as "kelp" becomes "kelp/". "/" alone
    // stores an empty pair. A pair with a slash may be 40 characters but not 41. A second slash is
    // refused.
    const Case cases[] = {
        {"/", CFG_OK, ""},
        {"kelp/mars", CFG_OK, "kelp/mars"},
        {"kelp", CFG_OK, "kelp/"},
        {n38, CFG_OK, nullptr},  // stored with "/" appended
        {n38 + "k", CFG_BAD_PASSWORD, nullptr},
        {std::string(19, 'n') + "/" + std::string(20, 'p'), CFG_OK, nullptr},
        {std::string(20, 'n') + "/" + std::string(20, 'p'), CFG_BAD_PASSWORD, nullptr},
        {"a/b/c", CFG_BAD_PASSWORD, nullptr},
    };
    for (const Case& c : cases) {
        write_file(config_text("10.1.2.3 0721 ppp ppp 20 0 1 0 " + c.token + " " + c.token + "\n"));
        ASSERT_EQ(load(), c.code) << c.token;
        if (c.code != CFG_OK) {
            EXPECT_EQ(column_, 32) << c.token;
            continue;
        }
        std::string expected = c.stored != nullptr ? c.stored : c.token;
        // The one case whose stored text is not the token or the case's own stored value.
        if (c.token == n38)
            expected = n38 + "/";
        EXPECT_EQ(std::string(at<LineTarget>(lines_, 1).send_pair), expected) << c.token;
        EXPECT_EQ(std::string(at<LineTarget>(lines_, 1).receive_pair), expected) << c.token;
    }
}

TEST_F(ConfigFileTest, MissingIdentificationsAreEmpty)
{
    // Only the send pair is given, so the receive pair loads empty.
    write_file(config_text("10.1.2.3 0721 ppp ppp 20 0 1 0 kelp/mars\n"));
    ASSERT_EQ(load(), CFG_OK);
    EXPECT_STREQ(at<LineTarget>(lines_, 1).send_pair, "kelp/mars");
    EXPECT_STREQ(at<LineTarget>(lines_, 1).receive_pair, "");
}

TEST_F(ConfigFileTest, EncodedIdentificationsAndTheEmptyPhoneMark)
{
    // Each case gives three tokens, for the phone, the send pair and the receive pair, and what
    // each must load as. A null send means 40 x's.
    struct Case {
        std::string tokens;  // phone, send, receive
        int code;
        const char* phone;
        const char* send;
        const char* receive;
    };
    // After "//", each "%" must be followed by two hex digits of either case, so "%2f" and "%2F"
    // both give "/". An encoded pair gains no "/". "%00" is refused, and so are a short or non-hex
    // escape. "-" is the empty phone, and "--" is refused.
    const Case cases[] = {
        {"- / /", CFG_OK, "", "", ""},
        {"0721 //a%20b/c //%25", CFG_OK, "0721", "a b/c", "%"},
        {"0721 //abc //", CFG_OK, "0721", "abc", ""},  // no "/" appended
        {"0721 //A%2fb%2F /", CFG_OK, "0721", "A/b/", ""},
        {"0721 //" + std::string(40, 'x') + " /", CFG_OK, "0721", nullptr, ""},
        {"0721 //" + std::string(41, 'x') + " /", CFG_BAD_PASSWORD, nullptr, nullptr, nullptr},
        {"0721 //a%2 /", CFG_BAD_PASSWORD, nullptr, nullptr, nullptr},
        {"0721 //a%zz /", CFG_BAD_PASSWORD, nullptr, nullptr, nullptr},
        {"0721 //a%00b /", CFG_BAD_PASSWORD, nullptr, nullptr, nullptr},
        {"0721 //a% /", CFG_BAD_PASSWORD, nullptr, nullptr, nullptr},
        {"-- / /", CFG_BAD_PHONE, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        write_file(config_text("10.1.2.3 " + c.tokens.substr(0, c.tokens.find(' ')) +
                               " x75 null 20 0 1 0" + c.tokens.substr(c.tokens.find(' ')) + "\n"));
        ASSERT_EQ(load(), c.code) << c.tokens;
        if (c.code != CFG_OK)
            continue;
        const LineTarget& t = at<LineTarget>(lines_, 1);
        EXPECT_STREQ(t.phone, c.phone) << c.tokens;
        EXPECT_EQ(std::string(t.send_pair), c.send != nullptr ? c.send : std::string(40, 'x'))
            << c.tokens;
        EXPECT_STREQ(t.receive_pair, c.receive) << c.tokens;
    }
    // The mark stands for "no number" on leased lines too.
    write_file(config_text("10.1.2.3 - x75 null 20 0 1 0\n"));
    // On a leased line "-" is taken as no number.
    ASSERT_EQ(load(1), CFG_OK);
    EXPECT_STREQ(at<LineTarget>(lines_, 1).phone, "");
}

TEST_F(ConfigFileTest, Timeouts)
{
    struct Case {
        const char* token;
        int timeout;  // -1: refused
    };
    // 0 and 5 to 65535 are taken, and so are the forms "0x14" and "024", both read as 20. Timeouts
    // 1 to 4, values past 16 bits, signs, trailing characters and an overlong number are refused.
    const Case cases[] = {
        {"0", 0},
        {"5", 5},
        {"0x14", 20},
        {"024", 20},
        {"65535", 65535},
        {"4", -1},
        {"65536", -1},
        {"20x", -1},
        {"-5", -1},
        {"+20", -1},
        {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        // Only the timeout token differs from one case to the next.
        write_file(config_text(std::string("10.1.2.3 0721 x75 null ") + c.token + " 0 1 0\n"));
        const int code = load();
        if (c.timeout < 0) {
            EXPECT_EQ(code, CFG_BAD_TIMEOUT) << c.token;
            continue;
        }
        ASSERT_EQ(code, CFG_OK) << c.token;
        EXPECT_EQ(at<LineTarget>(lines_, 1).timeout, c.timeout) << c.token;
    }
}

TEST_F(ConfigFileTest, ProtocolNamesInAnyCase)
{
    // Protocol names are matched in any case, and a phone may end in "s" without encoding.
    write_file(config_text("10.1.2.3 0721s HDLC T70nl 20 1 0 1\n"));
    ASSERT_EQ(load(), CFG_OK);
    const LineTarget& t = at<LineTarget>(lines_, 1);
    // HDLC is found as the hdlc row of the layer-2 table and carries code 2.
    EXPECT_EQ(t.proto2, &s2_protocols[1]);
    EXPECT_EQ(t.proto2_code, 2u);
    // T70nl is found as the t70nl row of the layer-3 table and carries code 1.
    EXPECT_EQ(t.proto3, &s3_protocols[1]);
    EXPECT_EQ(t.proto3_code, 1u);
    EXPECT_STREQ(t.phone, "0721s");
    EXPECT_EQ(t.manual_only, 1);
    EXPECT_EQ(t.compression, 1);
}

TEST_F(ConfigFileTest, Services)
{
    struct Case {
        const char* token;
        int protocol;  // -1: refused
        int port;
    };
    // Numbered forms are port, slash, then a protocol name or number. The port may be hex and must
    // fit 16 bits; the protocol number must fit a byte. A bare port, an empty part, a sign and an
    // unknown name are refused. Unlike protocol names, "all" must be lower case.
    const Case cases[] = {
        {"all", 0, 0},         {"ftp", 6, 21},           {"tftp", 17, 69},
        {"8080/tcp", 6, 8080}, {"0x50/tcp", 6, 80},      {"53/udp", 17, 53},
        {"0/icmp", 1, 0},      {"7/200", 200, 7},        {"65535/udp", 17, 65535},
        {"80", -1, 0},         {"65536/tcp", -1, 0},     {"80/nosuchproto", -1, 0},
        {"-1/tcp", -1, 0},     {"/tcp", -1, 0},          {"80/", -1, 0},
        {"80/256", -1, 0},     {"nosuchservice", -1, 0}, {"ALL", -1, 0},
    };
    for (const Case& c : cases) {
        write_file(config_text("", "",
                               std::string("0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 ") + c.token + " 1\n"));
        const int code = load();
        if (c.protocol < 0) {
            EXPECT_EQ(code, CFG_BAD_SERVICE) << c.token;
            EXPECT_EQ(column_, 33) << c.token;
            continue;
        }
        ASSERT_EQ(code, CFG_OK) << c.token;
        EXPECT_EQ(at<FilterEntry>(filters_, 1).protocol, c.protocol) << c.token;
        EXPECT_EQ(at<FilterEntry>(filters_, 1).port, c.port) << c.token;
    }
}

// --------------------------------------- names of the full 20 characters ---

// Runs the rest of the test with a /tmp of its own, so the emergency copy's
// fixed name can be planted without touching the machine's.
bool private_tmp()
{
    // Moves the calling process into a mount namespace of its own. This needs privileges, and the
    // function returns false when any step fails.
    if (unshare(CLONE_NEWNS) != 0)
        return false;
    // Makes every mount below / private, so the tmpfs mounted next does not propagate back to the
    // namespace this process came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // Mode 1777 gives the new /tmp the usual sticky, everyone-writable mode.
    return mount("none", "/tmp", "tmpfs", 0, "mode=1777") == 0;
}

TEST_F(ConfigFileTest, TwentyCharacterNamesReadBack)
{
    // Both names are exactly 20 characters long, which the two asserts below make sure of.
    const char* kHost = "a-twenty-char-name-x";
    const char* kNet = "twenty-char-network1";
    ASSERT_EQ(std::strlen(kHost), 20u);
    ASSERT_EQ(std::strlen(kNet), 20u);
    // The resolver is given an address for each name, so the reader can take them as hosts and
    // networks.
    fake_resolver_add(kHost, 0x0A090807);
    fake_resolver_add(kNet, 0x0A090800);
    append(lines_, line_target(kHost, "0721", 0, 0, 20, 0, 0, 0, "", ""));
    append(routes_, route("255.255.255.0", kNet, kHost));
    // The host name also serves as a filter match under a full mask, so names must read back in
    // every address field.
    append(filters_, filter("255.255.255.255", kHost, "255.255.255.0", kNet, 6, 21, 1));
    append(filters_, filter_accept);
    ListObject *lines, *routes, *filters;
    round_trip(&lines, &routes, &filters);
    expect_same_entries(lines_, lines, "line targets");
    expect_same_entries(routes_, routes, "routes");
    expect_same_entries(filters_, filters, "filters");
    for (ListObject* l : {lines, routes, filters})
        l->ops->list_destroy(l);
}

// ------------------------------------------------------ emergency copy ---

TEST_F(ConfigFileTest, EmergencyCopyIsPrivateAndReadsBack)
{
    // Layer-2 and layer-3 rows 2 and 2 differ from the defaults the other targets use.
    append(lines_, line_target("10.1.2.3", "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
    const std::string target = path("save.cfg");
    // An earlier copy, readable by everyone, is already at the name.
    std::ofstream(target) << "an older copy";
    chmod(target.c_str(), 0644);
    ASSERT_EQ(file_save_emergency_at(target.c_str(), lines_, routes_, filters_, &settings_), 1);
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The new copy is private whatever mode the file it replaced had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_file(target).find("an older copy"), std::string::npos);
    // The older copy is kept beside it, and no temporary file is left behind.
    EXPECT_EQ(read_file(path("save.cfg.1")), "an older copy");
    // Only the new copy and save.cfg.1 are in the directory.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 2").c_str()), 0);

    ListObject* lines = listhelp_new_line_list();
    ListObject* routes = listhelp_new_route_list();
    ListObject* filters = listhelp_new_filter_list();
    // Both are written by the reader before the code is checked, so they need no start value.
    int line, column;
    ASSERT_EQ(file_load_config(target.c_str(), &lines, &routes, &filters, &line, &column, 0),
              CFG_OK);
    expect_same_entries(lines_, lines, "line targets");
    for (ListObject* l : {lines, routes, filters})
        l->ops->list_destroy(l);
}

// Whether `name` is a name of its own that a copy took beside `planned`:
// "<planned>.XXXXXX".
bool own_name_beside(const std::string& name, const std::string& planned)
{
    // The name must be the planned one, a dot and six more characters. The tail must not be all
    // digits, so a numbered kept copy such as ".000123" is not taken for a name of its own. For
    // example, "save.cfg.Ab12Cd" passes and "save.cfg.1" fails on length.
    if (name.size() != planned.size() + 7 ||
        name.compare(0, planned.size() + 1, planned + ".") != 0)
        return false;
    const std::string tail = name.substr(planned.size() + 1);
    return !std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whatever another user plants at the name, the copy is written, private,
// and named; what was planted stays as it was, and no link is followed.
TEST_F(ConfigFileTest, EmergencyCopyPassesPlantedNamesAndNamesWhereItWent)
{
    // The same single target is saved in every case, so each copy can be found by its host.
    append(lines_, line_target("10.1.2.3", "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
    struct Case {
        const char* name;
        const char* setup;    // shell commands run in the directory; save.cfg is the name
        const char* planted;  // a command that holds while the planted thing is unchanged
        bool at_name;         // the copy takes the name itself
    };
    // save.cfg holds "earlier", and every numbered name from 1 to CFG_EMERGENCY_KEEP_MAX exists as
    // an empty file.
    const std::string all_taken = "echo earlier > save.cfg && for n in $(seq 1 " +
                                  std::to_string(CFG_EMERGENCY_KEEP_MAX) +
                                  "); do : > save.cfg.$n; done";
    // Each case gives the shell commands that plant something at save.cfg, a command that succeeds
    // only while the planted thing is unchanged, and whether the copy takes the name itself. Only
    // the hard link of this user's own file counts as an earlier copy that may be moved aside.
    const Case cases[] = {
        {"symbolic link", "echo victim > victim && ln -s victim save.cfg", "test -L save.cfg",
         false},
        {"dangling symbolic link", "ln -s victim save.cfg", "test -L save.cfg && ! test -e victim",
         false},
        {"another user's file", "echo victim > save.cfg && chown 65534 save.cfg",
         "test $(stat -c %u save.cfg) = 65534 && grep -qx victim save.cfg", false},
        {"another user's FIFO", "mkfifo save.cfg && chown 65534 save.cfg", "test -p save.cfg",
         false},
        {"FIFO", "mkfifo save.cfg", "test -p save.cfg", false},
        {"directory", "mkdir save.cfg", "test -d save.cfg", false},
        {"every number taken", all_taken.c_str(),
         "grep -qx earlier save.cfg && test -e save.cfg.999", false},
        // A hard link of this user's (as left by a saver that ended between
        // keeping the earlier copy and putting its own in place) is an
        // earlier copy like any other; the file it shares stays as it was.
        {"hard link", "echo victim > victim && ln victim save.cfg", "grep -qx victim victim", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is emptied, and the case's planted name is made fresh.
        ASSERT_EQ(std::system(("cd '" + dir_ + "' && rm -rf ./* && " + c.setup).c_str()), 0);
        // Files given to another user id can only be made by root. Those cases are skipped
        // otherwise.
        if (std::string(c.name).find("another user's") != std::string::npos && geteuid() != 0)
            continue;
        SavedName saved;
        ASSERT_EQ(file_save_emergency_at(path("save.cfg").c_str(), lines_, routes_, filters_,
                                         &settings_, &saved),
                  1);
        // Except at the name itself, the copy goes under a name of its own beside the planted one,
        // and saved.path tells which.
        if (c.at_name)
            EXPECT_EQ(std::string(saved.path), path("save.cfg"));
        else
            EXPECT_TRUE(own_name_beside(saved.path, path("save.cfg"))) << saved.path;
        struct stat st;
        // lstat looks at the name itself, so a link there would show as a link and fail the
        // regular-file check.
        ASSERT_EQ(lstat(saved.path, &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The copy belongs to the user who saved it.
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_NE(read_file(saved.path).find("10.1.2.3"), std::string::npos);
        // The planted check runs in the directory. Its failure means the save altered, followed or
        // removed what was there.
        EXPECT_EQ(std::system(("cd '" + dir_ + "' && " + c.planted).c_str()), 0)
            << "the planted name was changed";
        if (access(path("victim").c_str(), F_OK) == 0) {
            EXPECT_EQ(read_file(path("victim")), "victim\n");
        }
        // Counts names of the form save.cfg plus six letters or digits. There must be one when the
        // copy took a name of its own and none otherwise, so no temporary file was left.
        const std::string listing = "cd '" + dir_ + "' && test $(ls -A | grep -Ec " +
                                    "'^save[.]cfg[.][A-Za-z0-9]{6}$') -eq " +
                                    (c.at_name ? "0" : "1");
        EXPECT_EQ(std::system(listing.c_str()), 0) << "a temporary file was left";
    }
}

// A saver that ended half-way leaves the copy it replaced with a second
// name; the next copy is saved at the name all the same, and the earlier
// one stays under the name it already has.
TEST_F(ConfigFileTest, EmergencyCopyAfterASaverThatEndedHalfWay)
{
    // The earlier copy states are those a saver leaves when it stops part-way through keeping an
    // older copy.
    append(lines_, line_target("10.1.2.3", "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
    struct Case {
        const char* name;
        const char* setup;
        const char* earlier_at;  // where the earlier copy is afterwards
    };
    // In the first case save.cfg and save.cfg.1 are the same file, linked twice. In the second a
    // temporary name and save.cfg are the same file. Either way the earlier copy must end up once,
    // under save.cfg.1.
    const Case cases[] = {
        {"kept, not replaced", "echo earlier > save.cfg && ln save.cfg save.cfg.1", "save.cfg.1"},
        {"linked, not yet unlinked",
         "echo earlier > save.cfg.Ab12Cd && ln save.cfg.Ab12Cd save.cfg", "save.cfg.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(std::system(("cd '" + dir_ + "' && rm -rf ./* && " + c.setup).c_str()), 0);
        SavedName saved;
        ASSERT_EQ(file_save_emergency_at(path("save.cfg").c_str(), lines_, routes_, filters_,
                                         &settings_, &saved),
                  1);
        // The new copy is at the name itself, not under a name of its own.
        EXPECT_EQ(std::string(saved.path), path("save.cfg"));
        EXPECT_NE(read_file(path("save.cfg")).find("10.1.2.3"), std::string::npos);
        EXPECT_EQ(read_file(path(c.earlier_at)), "earlier\n");
        // Had the earlier copy been kept a second time, it would appear as save.cfg.2.
        EXPECT_NE(access(path("save.cfg.2").c_str(), F_OK), 0) << "kept twice";
    }
}

// Many processes of one user save at once, each other tables: every one is
// told its copy was saved, and every copy is on disk afterwards, the newest
// at the name and each other one under a number of its own.
TEST_F(ConfigFileTest, EmergencyCopiesOfManySaversAtOnceAreAllKept)
{
    // 24 processes save at once, and the whole run is repeated five times to give overlaps more
    // chances to happen.
    constexpr int kSavers = 24;
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts from an empty directory, so the counts below refer only to that round.
        ASSERT_EQ(std::system(("cd '" + dir_ + "' && rm -rf ./*").c_str()), 0);
        // The pipe holds the children back until the parent closes it. A child's read returns 0
        // only once every write end is closed.
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> savers;
        for (int i = 0; i < kSavers; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Each child closes its inherited write end. Otherwise its own copy would keep the
                // pipe open and its read would never end.
                close(start[1]);
                char go;
                if (read(start[0], &go, 1) != 0)  // all start when the pipe closes
                    _exit(2);
                const std::string host = "10.0." + std::to_string(i) + ".1";
                // After fork the child changes only its own copy of lines_, so each saver writes a
                // table with its own host.
                append(lines_, line_target(host.c_str(), "0721", 2, 2, 20, 0, 0, 0, "", ""));
                // _exit returns the result as the exit status without running the test framework's
                // exit handlers inside the child. Status 0 means the save reported success.
                _exit(file_save_emergency_at(path("save.cfg").c_str(), lines_, routes_, filters_,
                                             &settings_) == 1
                          ? 0
                          : 1);
            }
            savers.push_back(child);
        }
        // Closing both ends in the parent releases all the children at once.
        close(start[0]);
        close(start[1]);
        int reported_saved = 0;
        for (pid_t child : savers) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                ++reported_saved;
        }
        EXPECT_EQ(reported_saved, kSavers);
        std::string all;
        int files = 0;
        // Counts save.cfg and save.cfg.1 to save.cfg.24. There is exactly one name for each saver
        // when all copies are kept.
        for (int n = 0; n <= kSavers; ++n) {
            const std::string numbered = "save.cfg." + std::to_string(n);
            const std::string name = path(n == 0 ? "save.cfg" : numbered.c_str());
            if (access(name.c_str(), F_OK) != 0)
                continue;
            ++files;
            all += read_file(name);
        }
        EXPECT_EQ(files, kSavers) << "every copy under a name of its own";
        for (int i = 0; i < kSavers; ++i) {
            // The leading line end and trailing blank tie each marker to a host at the start of an
            // entry line.
            const std::string marker = "\n10.0." + std::to_string(i) + ".1 ";
            EXPECT_NE(all.find(marker), std::string::npos) << "lost: the copy of saver " << i;
        }
        // Exactly 24 names may be in the directory, so no temporary file and no copy under a name
        // of its own remains.
        EXPECT_EQ(
            std::system(
                ("test $(ls -A '" + dir_ + "' | wc -l) -eq " + std::to_string(kSavers)).c_str()),
            0)
            << "a temporary file or a copy under a name of its own was left";
    }
}

// With nothing to be written beside the name (no such directory here; a
// full or read-only /tmp alike), the copy goes to the home directory.
TEST_F(ConfigFileTest, EmergencyCopyGoesHomeWhenItsDirectoryTakesNothing)
{
    append(lines_, line_target("10.1.2.3", "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
    // A home directory inside the temporary directory, so the copy can be found and removed with
    // it.
    const std::string home = path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    // The old value is copied into a string before HOME is changed, because the pointer getenv
    // returned may not survive setenv.
    const char* old_home = std::getenv("HOME");
    const std::string kept_home = old_home != nullptr ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    SavedName saved;
    // The directory "gone" does not exist, so nothing can be written beside the name.
    const int result = file_save_emergency_at(path("gone/save.cfg").c_str(), lines_, routes_,
                                              filters_, &settings_, &saved);
    // HOME is put back only when it had a value before.
    if (old_home != nullptr)
        setenv("HOME", kept_home.c_str(), 1);
    ASSERT_EQ(result, 1);
    // In the home directory the copy takes a name of its own beside save.cfg there.
    EXPECT_TRUE(own_name_beside(saved.path, home + "/save.cfg")) << saved.path;
    EXPECT_NE(read_file(saved.path).find("10.1.2.3"), std::string::npos);
}

// Three failures in a row, each with other tables: the newest copy is at
// the name, each earlier one under the next free number, every one private
// and loadable to exactly its own tables.
TEST_F(ConfigFileTest, EmergencyCopiesOfFailuresInARowAreAllKept)
{
    // Three saves, each with a table of its own host, at the same name.
    const char* hosts[] = {"10.1.0.1", "10.2.0.2", "10.3.0.3"};
    std::vector<ListObject*> saved;
    for (const char* host : hosts) {
        ListObject* lines = listhelp_new_line_list();
        append(lines, line_target(host, "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
        ASSERT_EQ(
            file_save_emergency_at(path("save.cfg").c_str(), lines, routes_, filters_, &settings_),
            1)
            << host;
        saved.push_back(lines);
    }
    // Newest first: the name, then the copies in the order they were kept.
    const char* names[] = {"save.cfg", "save.cfg.1", "save.cfg.2"};
    // The first save takes save.cfg. The second moves it to .1 and takes the name. The third moves
    // the second to the next free number, .2. So save.cfg holds the third table, .1 the first and
    // .2 the second.
    const int holds[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        struct stat st;
        ASSERT_EQ(lstat(path(names[i]).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // A link count of 1 shows that no kept copy still shares its file with another name.
        EXPECT_EQ(st.st_nlink, 1u);
        ListObject* lines = listhelp_new_line_list();
        ListObject* routes = listhelp_new_route_list();
        ListObject* filters = listhelp_new_filter_list();
        int line, column;
        ASSERT_EQ(
            file_load_config(path(names[i]).c_str(), &lines, &routes, &filters, &line, &column, 0),
            CFG_OK);
        expect_same_entries(saved[holds[i]], lines, "line targets");
        for (ListObject* l : {lines, routes, filters})
            l->ops->list_destroy(l);
    }
    // Only the three copies are in the directory.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 3").c_str()), 0)
        << "a temporary file was left";
    for (ListObject* l : saved)
        l->ops->list_destroy(l);
}

// The same tables saved once more (the same router read again) keep no
// second copy of themselves: nothing is lost, and runs that repeat do not
// fill the numbered names.
TEST_F(ConfigFileTest, EmergencyCopyOfTheSameTablesAgainKeepsNoTwin)
{
    append(lines_, line_target("10.1.2.3", "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
    // Three saves of unchanged tables.
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(
            file_save_emergency_at(path("save.cfg").c_str(), lines_, routes_, filters_, &settings_),
            1)
            << run;
    // Saving equal tables again keeps no copy aside, so one file remains.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 1").c_str()), 0);
    const std::string first = read_file(path("save.cfg"));
    // A new route changes the tables, so the next save keeps the earlier copy under save.cfg.1.
    append(routes_, route("255.255.255.0", "10.2.0.0", "10.1.0.1"));
    ASSERT_EQ(
        file_save_emergency_at(path("save.cfg").c_str(), lines_, routes_, filters_, &settings_), 1);
    EXPECT_EQ(read_file(path("save.cfg.1")), first) << "other tables keep the earlier copy";
    EXPECT_NE(read_file(path("save.cfg")), first);
}

// A numbered name that something else holds is passed over, never written
// through or replaced; when every number is taken, the copy at the name
// stays and the new one is saved under a name of its own.
TEST_F(ConfigFileTest, EmergencyCopyKeepsTheEarlierOneOnlyUnderAFreeName)
{
    append(lines_, line_target("10.1.2.3", "0721", 2, 2, 20, 0, 0, 0, "kelp/mars", "kelp/mars"));
    struct Case {
        const char* name;
        const char* setup;  // shell commands run in the directory after the earlier copy
        const char* kept;   // where the earlier copy then is; null: refused
    };
    // Every numbered name from 1 to CFG_EMERGENCY_KEEP_MAX exists.
    const std::string all_taken = "for n in $(seq 1 " + std::to_string(CFG_EMERGENCY_KEEP_MAX) +
                                  "); do : > save.cfg.$n; done";
    // Each case gives the shell commands that plant things after the earlier copy is made, and
    // where the earlier copy must end up. Anything at save.cfg.1 that is not a plain number to use
    // is passed over for .2. With .1 and .3 taken, the first free number, .2, is used. With none
    // free, kept is null.
    const Case cases[] = {
        {"nothing in the way", "true", "save.cfg.1"},
        {"symbolic link", "echo victim > victim && ln -s victim save.cfg.1", "save.cfg.2"},
        {"dangling symbolic link", "ln -s victim save.cfg.1", "save.cfg.2"},
        {"another user's file", "echo victim > save.cfg.1 && chown 65534 save.cfg.1", "save.cfg.2"},
        {"directory", "mkdir save.cfg.1", "save.cfg.2"},
        {"a gap", ": > save.cfg.1 && : > save.cfg.3", "save.cfg.2"},
        {"every number taken", all_taken.c_str(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            std::system(("cd '" + dir_ + "' && rm -rf ./* && echo earlier > save.cfg && " + c.setup)
                            .c_str()),
            0);
        // Giving a file to another user id needs root, so that case is skipped otherwise.
        if (std::string(c.name) == "another user's file" && geteuid() != 0)
            continue;
        SavedName saved;
        const int result = file_save_emergency_at(path("save.cfg").c_str(), lines_, routes_,
                                                  filters_, &settings_, &saved);
        ASSERT_EQ(result, 1);
        // With no number free, the earlier copy is not moved, and the new copy takes a name of its
        // own instead of the name.
        if (c.kept == nullptr) {
            // No number left for the earlier copy: it stays, and the new one
            // takes a name of its own.
            EXPECT_EQ(read_file(path("save.cfg")), "earlier\n");
            EXPECT_TRUE(own_name_beside(saved.path, path("save.cfg"))) << saved.path;
        } else {
            EXPECT_EQ(std::string(saved.path), path("save.cfg"));
            EXPECT_EQ(read_file(path(c.kept)), "earlier\n");
        }
        EXPECT_NE(read_file(saved.path).find("10.1.2.3"), std::string::npos);
        if (access(path("victim").c_str(), F_OK) == 0) {
            EXPECT_EQ(read_file(path("victim")), "victim\n");
        }
        // A name of its own is allowed in the listing only when every number was taken.
        const std::string own_name = c.kept == nullptr ? "|save[.]cfg[.][A-Za-z0-9]{6}" : "";
        // grep -Evq succeeds if any name falls outside save.cfg, its numbered names, victim and
        // the allowed name of its own. The "!" turns that into success only when none does.
        const std::string listing = "cd '" + dir_ +
                                    "' && ! ls -A | grep -Evq '^(save[.]cfg([.][0-9]+)?|victim" +
                                    own_name + ")$'";
        EXPECT_EQ(std::system(listing.c_str()), 0) << "a temporary file was left";
    }
}

// Runs in a child process: the private /tmp (a mount namespace of its own)
// must not outlive the test, or every later test of this process would see
// it. The child's exit status names the first check that failed.
TEST_F(ConfigFileTest, EmergencyCopyGoesToTmp)
{
    // One route gives the copy something to compare after the reload.
    append(routes_, route("255.255.255.0", "10.2.0.0", "10.1.0.1"));
    // Each value names the step at which the child stopped. kDone means every check held, and
    // kNoPrivateTmp means the namespace could not be made.
    enum Step {
        kDone,
        kNoPrivateTmp,
        kPlanted,
        kLinkFollowed,
        kVictimTouched,
        kUnlink,
        kNotWritten,
        kNotRead,
        kWrongRoutes
    };
    // The child runs in a mount namespace of its own, so the private /tmp disappears with it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!private_tmp())
            _exit(kNoPrivateTmp);
        // A link to a file in the private /tmp is planted at /tmp/save.cfg, which the checks below
        // take as the copy's fixed name.
        if (std::system("echo victim > /tmp/victim && ln -s /tmp/victim /tmp/save.cfg") != 0)
            _exit(kPlanted);
        SavedName saved;
        // With the link at the name, the copy must go under a name of its own beside it.
        if (file_save_emergency(lines_, routes_, filters_, &settings_, &saved) != 1 ||
            !own_name_beside(saved.path, CFG_EMERGENCY_PATH))
            _exit(kLinkFollowed);
        // The file the link points at must be untouched.
        if (read_file("/tmp/victim") != "victim\n")
            _exit(kVictimTouched);
        if (unlink("/tmp/save.cfg") != 0)
            _exit(kUnlink);
        // With the name free, the next copy takes it exactly.
        if (file_save_emergency(lines_, routes_, filters_, &settings_, &saved) != 1 ||
            std::strcmp(saved.path, CFG_EMERGENCY_PATH) != 0)
            _exit(kNotWritten);
        ListObject* lines = listhelp_new_line_list();
        ListObject* routes = listhelp_new_route_list();
        ListObject* filters = listhelp_new_filter_list();
        int line, column;
        // The copy at the name must load as a configuration file.
        if (file_load_config(CFG_EMERGENCY_PATH, &lines, &routes, &filters, &line, &column, 0) !=
            CFG_OK) {
            _exit(kNotRead);
        }
        ListNode* want = routes_->head;
        // The copy must hold exactly the one route.
        const bool same = routes->count == 1 && listhelp_comp_route(want, routes->head) == 0;
        _exit(same ? kDone : kWrongRoutes);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Creating a mount namespace needs root, so the test is skipped rather than failed without it.
    if (WEXITSTATUS(status) == kNoPrivateTmp)
        GTEST_SKIP() << "needs root for a mount namespace";
    // Any other status names the first step that failed.
    EXPECT_EQ(WEXITSTATUS(status), kDone) << "failed at step " << WEXITSTATUS(status);
}

}  // namespace
