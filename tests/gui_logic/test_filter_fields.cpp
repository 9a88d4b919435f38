/*
 * Tests the filter rule dialog logic. filter_from_fields checks the seven text fields in dialog
 * order, stops at the first faulty one and fills a FilterEntry. Service text is read into and
 * written back from a protocol and port pair. Rules are formatted as fixed-column list lines. The
 * default rule at the end of every table stays last through the position checks and filter_store.
 * Tests that need particular entries in the system services database skip when those entries are
 * absent.
 */
#include "filter_fields.h"

#include <netdb.h>

#include "dialog_fixture.h"
#include "list_lines.h"
#include "message_tables.h"
#include "record_defaults.h"

namespace {

// Restores the default language after a test switches to German, before the base fixture tears
// down.
class FilterFieldsTest : public DialogLogicTest {
protected:
    void TearDown() override
    {
        messages_choose_language(nullptr);
        DialogLogicTest::TearDown();
    }

    static FilterFields valid(const char* position = "1")
    {
        return {"255.255.255.0", "10.1.2.0", "0.0.0.0", "0.0.0.0", "all", true, position};
    }

    // The services database this test relies on, or a reason to skip.
    static bool database_has(const char* name, const char* proto)
    {
        // getservbyname returns null when the name has no entry for that protocol.
        return getservbyname(name, proto) != nullptr;
    }
};

// Expected outcome of one check: the result code, the message number (-1 when accepted) and the
// field that gets the focus.
struct CheckCase {
    const char* name;
    FilterFields fields;
    int code;
    int message;
    FilterField focus;
};

TEST_F(FilterFieldsTest, ChecksInDialogOrder)
{
    const CheckCase cases[] = {
        {"all zero",
         {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "all", true, "1"},
         0,
         -1,
         FilterField::NO_FIELD},
        {"networks",
         {"255.255.0.0", "10.1.0.0", "255.255.255.0", "10.2.3.0", "ftp", false, "1"},
         0,
         -1,
         FilterField::NO_FIELD},
        {"send mask",
         {"", "10.1.2.0", "0.0.0.0", "0.0.0.0", "all", true, "1"},
         2,
         27,
         FilterField::SendMask},
        {"send compare value",
         {"255.0.0.0", "x", "0.0.0.0", "0.0.0.0", "all", true, "1"},
         3,
         23,
         FilterField::SendMatch},
        {"send combination",
         {"255.255.0.0", "10.1.2.0", "0.0.0.0", "0.0.0.0", "all", true, "1"},
         1,
         24,
         FilterField::SendMask},
        {"receive mask",
         {"0.0.0.0", "0.0.0.0", "255.255.255", "0.0.0.0", "all", true, "1"},
         4,
         28,
         FilterField::ReceiveMask},
        {"receive compare value",
         {"0.0.0.0", "0.0.0.0", "255.0.0.0", "", "all", true, "1"},
         5,
         23,
         FilterField::ReceiveMatch},
        {"receive combination",
         {"0.0.0.0", "0.0.0.0", "255.255.0.0", "10.1.2.0", "all", true, "1"},
         1,
         24,
         FilterField::ReceiveMask},
        {"service",
         {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "nosuchservice", true, "1"},
         6,
         29,
         FilterField::Service},
        {"position",
         {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "all", true, "3"},
         7,
         26,
         FilterField::Position},
        {"send side first", {"x", "x", "x", "x", "x", true, "0"}, 2, 27, FilterField::SendMask},
        {"receive before service",
         {"0.0.0.0", "0.0.0.0", "x", "x", "x", true, "0"},
         4,
         28,
         FilterField::ReceiveMask},
        {"service before position",
         {"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "x", true, "0"},
         6,
         29,
         FilterField::Service},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        FilterEntry f = {};
        // Two elements while adding allow positions 1 and 2, which is why position "3" is refused.
        FilterCheck check = filter_from_fields(c.fields, 2, true, &f);
        EXPECT_EQ(check.code, c.code);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
    }
}

TEST_F(FilterFieldsTest, NewRuleFromDefaultsNeedsReceivingHost)
{
    // The fields as the dialog shows a rule built from filter_defaults.
    FilterView view = filter_view(filter_defaults, 1);
    FilterFields f = {view.send_mask.c_str(),    view.send_match.c_str(),
                      view.receive_mask.c_str(), view.receive_match.c_str(),
                      view.service.c_str(),      view.accept,
                      view.position.c_str()};
    // A null entry runs the checks without storing a rule. The default fields already stop at the
    // receive mask, so a new rule needs a receiving host entered.
    FilterCheck check = filter_from_fields(f, 1, true, nullptr);
    EXPECT_EQ(check.code, FILTER_BAD_RECEIVE_MASK);
    EXPECT_EQ(check.message, 28);
    EXPECT_EQ(check.focus, FilterField::ReceiveMask);
}

TEST_F(FilterFieldsTest, AcceptedRuleIsTrimmedWithActionAndIndex)
{
    FilterEntry f;
    // Every byte is filled with 0x5a first, so any field the function leaves unwritten would show
    // in the checks.
    std::memset(&f, 0x5a, sizeof f);
    // Spaces and tabs around each field are trimmed. " 21/tcp " becomes protocol 6 and port 21,
    // accept false becomes action 0, and position "2" becomes the 0-based index 1.
    FilterFields fields = {" 255.255.0.0", "10.1.0.0\t", "\t0.0.0.0 ", "0.0.0.0",
                           " 21/tcp ",     false,        "2"};
    ASSERT_EQ(filter_from_fields(fields, 3, false, &f).code, 0);
    EXPECT_STREQ(f.send_mask, "255.255.0.0");
    EXPECT_STREQ(f.send_match, "10.1.0.0");
    EXPECT_STREQ(f.receive_mask, "0.0.0.0");
    EXPECT_EQ(f.protocol, 6);
    EXPECT_EQ(f.port, 21);
    EXPECT_EQ(f.action, 0);
    EXPECT_EQ(f.index, 1);
}

struct ServiceCase {
    const char* text;
    int protocol;  // -1: refused with message 29
    int port;
};

TEST_F(FilterFieldsTest, ServiceTexts)
{
    if (!database_has("ftp", "tcp") || getprotobyname("udp") == nullptr)
        GTEST_SKIP() << "no services or protocol database";
    // "all" is 0/0, and a name is looked up in the database. A port/protocol pair reads its port
    // with base prefixes, so "0x15" is 21 and "010" is 8. One leading sign is allowed on the
    // number: "-0" passes while "-1" is refused. Ports go up to 65535 and protocol numbers up to
    // 255. 4294967317 is 2^32 + 21 and is refused rather than wrapping to 21. Case matters, so
    // "ALL" is refused.
    const ServiceCase cases[] = {
        {"all", 0, 0},
        {"ftp", 6, 21},
        {"21/tcp", 6, 21},
        {"53/udp", 17, 53},
        {"0x15/tcp", 6, 21},
        {"010/tcp", 6, 8},
        {"65535/tcp", 6, 65535},
        {"7/200", 200, 7},  // a protocol number the database does not know
        {"+53/udp", 17, 53},
        {"+0x15/tcp", 6, 21},
        {"-0/tcp", 6, 0},
        {"+65536/tcp", -1, 0},
        {"++53/udp", -1, 0},
        {"+-53/udp", -1, 0},
        {"+/tcp", -1, 0},
        {"+ 53/udp", -1, 0},
        {"+ftp", -1, 0},
        {"+all", -1, 0},
        {"ALL", -1, 0},
        {"tcp", -1, 0},
        {"53", -1, 0},
        {"53/xyz", -1, 0},
        {"nosuchservice", -1, 0},
        {"", -1, 0},
        {"21/", -1, 0},
        {"/tcp", -1, 0},
        {"-1/tcp", -1, 0},
        {"65536/tcp", -1, 0},  // no packet carries that port
        {"4294967317/tcp", -1, 0},
        {"7/256", -1, 0},
    };
    for (const ServiceCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from valid fields so that only the service can fail.
        FilterFields fields = valid();
        fields.service = c.text;
        FilterEntry f = {};
        FilterCheck check = filter_from_fields(fields, 1, true, &f);
        if (c.protocol < 0) {
            EXPECT_EQ(check.code, FILTER_BAD_SERVICE);
            EXPECT_EQ(check.message, 29);
            EXPECT_EQ(check.focus, FilterField::Service);
        } else {
            ASSERT_EQ(check.code, 0);
            EXPECT_EQ(f.protocol, c.protocol);
            EXPECT_EQ(f.port, c.port);
        }
    }
}

TEST_F(FilterFieldsTest, ServiceShownAsItReadsBack)
{
    if (!database_has("ftp", "tcp") || !database_has("domain", "udp") ||
        !database_has("domain", "tcp"))
        GTEST_SKIP() << "no services database";
    // 0/0 is written "all". A database name is used only when it belongs to that protocol alone;
    // otherwise the text is port/protocol name, or port/number for an unknown protocol. Every text
    // must read back to the same pair.
    const struct {
        int protocol;
        int port;
        const char* text;
    } cases[] = {
        {0, 0, "all"},           {6, 21, "ftp"},
        {17, 53, "53/udp"},  // domain is tcp and udp: the name would not say which
        {6, 53, "53/tcp"},       {6, 0, "0/tcp"},
        {200, 7, "7/200"},  // unknown protocol: its number
        {6, 65535, "65535/tcp"},
    };
    for (const auto& c : cases) {
        FilterEntry rule = {};
        rule.protocol = c.protocol;
        rule.port = c.port;
        EXPECT_EQ(filter_service_text(rule), c.text);
        EXPECT_EQ(filter_view(rule, 1).service, c.text);
        int32_t protocol = -1, port = -1;
        ASSERT_TRUE(filter_service_read(c.text, &protocol, &port)) << c.text;
        EXPECT_EQ(protocol, c.protocol);
        EXPECT_EQ(port, c.port);
    }
}

TEST_F(FilterFieldsTest, ListLine)
{
    FilterEntry rule = this->rule("10.1.0.0", "0.0.0.0", 0, 0, 1);
    // The columns are fixed. The number is right-aligned in three places with a dot, send and
    // receive take 16 characters each from offsets 8 and 24, the service takes 13 from offset 40,
    // and the action starts at offset 53.
    EXPECT_EQ(filter_list_line(3, rule),
              "  3.    10.1.0.0        0.0.0.0         all          accept");
    rule.action = 0;
    EXPECT_EQ(filter_list_line(3, rule).substr(53), "reject");
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_EQ(filter_list_line(3, rule).substr(53), "ablehnen");
}

TEST_F(FilterFieldsTest, LongServiceNameCutInListOnly)
{
    // Runs only when microsoft-ds exists for tcp alone, because a name shared with udp would be
    // shown as 445/tcp.
    if (!database_has("microsoft-ds", "tcp") || database_has("microsoft-ds", "udp"))
        GTEST_SKIP() << "services database without a tcp-only name of 12 characters";
    FilterEntry rule = this->rule("10.1.0.0", "0.0.0.0", 6, 445, 1);
    EXPECT_EQ(filter_view(rule, 1).service, "microsoft-ds");
    // The list cuts the 12-character name to 11 and pads it to the 13-wide column; filter_view
    // keeps it whole.
    EXPECT_EQ(filter_list_line(1, rule).substr(40, 13), "microsoft-d  ");
}

TEST_F(FilterFieldsTest, ListLeavesOutDefaultRule)
{
    // Two numbered rules plus the default rule. The list shows only the two, and rule 2's send
    // match is 10.0.0.2.
    ListObject* filters = filters_numbered(2, 0);
    std::vector<std::string> lines = filter_list_lines(filters);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 17), "  2.    10.0.0.2 ");
    // A table holding only its default rule, and a new empty filter list, both give no lines.
    // filter_listed_count counts the same rules and gives 0 for a null table.
    EXPECT_TRUE(filter_list_lines(filters_numbered(0)).empty());
    EXPECT_TRUE(filter_list_lines(own(listhelp_new_filter_list())).empty());
    EXPECT_EQ(filter_listed_count(filters), 2);
    EXPECT_EQ(filter_listed_count(nullptr), 0);
}

TEST_F(FilterFieldsTest, DefaultRuleAction)
{
    // The second argument of filters_numbered is the action every rule in the table starts with,
    // the default rule included.
    ListObject* filters = filters_numbered(2, 1);
    EXPECT_EQ(filter_default_action(filters), 1);
    EXPECT_EQ(filter_set_default_action(filters, 0), DefaultChoice::Set);
    EXPECT_EQ(filter_default_action(filters), 0);
    EXPECT_EQ(static_cast<const FilterEntry*>(filters->tail->element)->action, 0);
    // Only the default rule changes.
    EXPECT_EQ(static_cast<const FilterEntry*>(filters->head->element)->action, 1);
    // A choice of 5 is stored as action 1.
    EXPECT_EQ(filter_set_default_action(filters, 5), DefaultChoice::Set);
    EXPECT_EQ(static_cast<const FilterEntry*>(filters->tail->element)->action, 1);
    ListObject* empty = own(listhelp_new_filter_list());
    // A table without a default rule reports -1 and refuses the choice with NoTable; a null table
    // also reports -1.
    EXPECT_EQ(filter_default_action(empty), -1);
    EXPECT_EQ(filter_set_default_action(empty, 1), DefaultChoice::NoTable);
    EXPECT_EQ(filter_default_action(nullptr), -1);
}

// A router that holds 64 rules has no slot for a default rule: the
// accept-all behind them is what it does on its own. A default that rejects
// is refused there, and the table keeps the accept-all; with a rule fewer
// the default takes the last slot and may reject.
TEST_F(FilterFieldsTest, ADefaultThatRejectsNeedsASlotOfItsOwn)
{
    struct Case {
        int listed;
        int choice;
        DefaultChoice result;
        int action;  // of the default rule afterwards
    };
    const Case cases[] = {
        {MAX_FILTERS, 0, DefaultChoice::NoRoom, 1},
        {MAX_FILTERS, 1, DefaultChoice::Set, 1},
        {MAX_FILTERS - 1, 0, DefaultChoice::Set, 0},
        {MAX_FILTERS - 1, 1, DefaultChoice::Set, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listed << " rules, choice " << c.choice);
        ListObject* filters = filters_numbered(c.listed, 1);
        EXPECT_EQ(filter_set_default_action(filters, c.choice), c.result);
        EXPECT_EQ(filter_default_action(filters), c.action);
        // The count stays at the listed rules plus the default rule whatever the choice, so a
        // refused choice adds no entry.
        EXPECT_EQ(filters->count, c.listed + 1);
    }
}

struct PositionCase {
    const char* text;
    int elements;
    bool adding;
    int index;  // -1: refused with message 26
};

TEST_F(FilterFieldsTest, PositionsKeepDefaultRuleLast)
{
    // Editing among N elements allows positions 1 to N-1 and adding allows 1 to N, so the default
    // rule's place is never taken. The text allows base prefixes, so "010" is 8 and gives index 7.
    // It does not allow a trailing space. 4294967297 is 2^32 + 1 and is refused rather than
    // wrapping to 1.
    const PositionCase cases[] = {
        {"4", 5, false, 3},                              // four listed rules: the last of them
        {"5", 5, false, -1},                             // the default rule's place
        {"5", 5, true, 4},                               // a new rule may go just in front of it
        {"6", 5, true, -1},          {"1", 1, true, 0},  // only the default rule
        {"2", 1, true, -1},          {"1", 1, false, -1},  {"0x3", 5, false, 2},
        {"010", 9, false, 7},        {"3 ", 5, false, -1}, {"", 5, false, -1},
        {"0", 5, false, -1},         {"-1", 5, false, -1}, {"4294967297", 5, false, -1},
        {"4294967297", 5, true, -1}, {"1", 0, true, -1},  // a table without its default rule offers
                                                          // no place
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" of " + std::to_string(c.elements) +
                     (c.adding ? " adding" : " editing"));
        FilterEntry f = {};
        // An accepted position is stored 0-based, so position p gives index p - 1.
        FilterCheck check = filter_from_fields(valid(c.text), c.elements, c.adding, &f);
        if (c.index < 0) {
            EXPECT_EQ(check.code, FILTER_BAD_POSITION);
            EXPECT_EQ(check.message, 26);
            EXPECT_EQ(check.focus, FilterField::Position);
        } else {
            EXPECT_EQ(check.code, 0);
            EXPECT_EQ(f.index, c.index);
        }
    }
}

TEST_F(FilterFieldsTest, EditedRuleMovesInFrontOfDefaultRule)
{
    ListObject* filters = filters_numbered(4, 0);
    FilterEntry f = {};
    FilterFields fields = valid("4");
    fields.send_match = "10.0.0.2";
    fields.send_mask = "255.255.255.255";
    ASSERT_EQ(filter_from_fields(fields, filters->count, false, &f).code, 0);
    EXPECT_EQ(filter_store(filters, 2, f), 4);
    EXPECT_EQ(
        texts(filters, &FilterEntry::send_match),
        (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.4", "10.0.0.2", "0.0.0.0"}));
    EXPECT_EQ(filter_default_action(filters), 0);
    EXPECT_EQ(static_cast<const FilterEntry*>(filters->head->next->next->next->element)->index, 3);

    // The default rule can be neither edited nor taken as a place.
    f.index = 4;
    // Index 4 is the default rule's place in a five-element table, so the store is refused with 0.
    // Element 5 in the next call is the default rule itself and is refused as well.
    EXPECT_EQ(filter_store(filters, 4, f), 0);
    f.index = 0;
    EXPECT_EQ(filter_store(filters, 5, f), 0);
    EXPECT_EQ(filters->count, 5);
}

TEST_F(FilterFieldsTest, NewRuleGoesInFrontOfDefaultRule)
{
    ListObject* filters = filters_numbered(4, 0);
    FilterEntry f = {};
    FilterFields fields = valid("5");
    fields.send_match = "10.0.0.9";
    fields.send_mask = "255.255.255.255";
    ASSERT_EQ(filter_from_fields(fields, filters->count, true, &f).code, 0);
    // An element of 0 adds the rule. Position 5 among five elements puts it fifth, just in front
    // of the default rule, and the result is that place.
    EXPECT_EQ(filter_store(filters, 0, f), 5);
    EXPECT_EQ(filters->count, 6);
    EXPECT_EQ(texts(filters, &FilterEntry::send_match),
              (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.9",
                                        "0.0.0.0"}));
    EXPECT_EQ(filter_default_action(filters), 0);

    // filter_can_add takes the element count and is false once the table holds MAX_FILTERS
    // entries.
    EXPECT_TRUE(filter_can_add(MAX_FILTERS - 1));
    EXPECT_FALSE(filter_can_add(MAX_FILTERS));
    ListObject* full = filters_numbered(MAX_FILTERS - 1);
    f.index = 0;
    // MAX_FILTERS - 1 rules plus the default rule fill the table, so adding is refused and the
    // count stays MAX_FILTERS.
    EXPECT_EQ(filter_store(full, 0, f), 0);
    EXPECT_EQ(full->count, MAX_FILTERS);
    // A list with no default rule offers no place, so adding to it is refused.
    EXPECT_EQ(filter_store(own(listhelp_new_filter_list()), 0, f), 0);
}

}  // namespace
