/*
 * Tests the helpers behind the router list of the scan dialog. Each scan answer is rendered into a
 * display line and a RouterEntry, repeated answers are recognised against the lines already shown,
 * and routers that answer at one address are found and their lines marked. List items are split
 * back into name and hardware text, hexadecimal text is parsed, and per-router states are cleared.
 * Lists are created through list_init and list_object_instance with the router helper callbacks,
 * and each entry comes from myutil_malloc before it is appended. Any test that switches to German
 * switches back with nullptr.
 */
#include "router_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "list.h"
#include "message_tables.h"
#include "myutil.h"

namespace {

// Addresses render as dotted quads: no name service in a unit test.
class RouterListTest : public ::testing::Test {
protected:
    void SetUp() override { myutil_set_config(0x0A4D0001, 0xFFFFFF00, 0); }
};

// A scan answer with status 0 and a fixed hardware address whose last byte varies; router_ip 0
// stands for a router with no configuration, holder_ip 0 for one nobody holds.
ScanAnswer answer(uint32_t router, uint32_t holder, uint8_t last)
{
    ScanAnswer a{};
    a.status = 0;
    a.router_ip = router;
    a.holder_ip = holder;
    const uint8_t hw[6] = {0x00, 0xa0, 0xf9, 0x0b, 0xcd, last};
    std::memcpy(a.hw, hw, 6);
    return a;
}

TEST_F(RouterListTest, LinesOfFreeHeldAndUnconfiguredRouters)
{
    const uint32_t own = 0x0A4D0001;
    const struct {
        const char* what;
        ScanAnswer in;
        const char* line;
        uint32_t held;
        const char* holder;
    } cases[] = {
        {"free", answer(0x0A4D0002, 0, 0x01), " 00-a0-f9-0b-cd-01      10.77.0.2 ", 0, "0.0.0.0"},
        {"held here", answer(0x0A4D0002, own, 0x01), " 00-a0-f9-0b-cd-01      10.77.0.2 ", 1,
         "10.77.0.1"},
        {"held elsewhere", answer(0x0A4D0003, 0x0A4D0009, 0xfe),
         "(00-a0-f9-0b-cd-fe      10.77.0.3)", 1, "10.77.0.9"},
        {"no configuration", answer(0, 0, 0x10), " 00-a0-f9-0b-cd-10      --------- ", 0,
         "0.0.0.0"},
    };
    for (const auto& c : cases) {
        std::string line;
        RouterEntry entry{};
        // have_state starts at 7 so the test shows that the merge clears it to 0.
        entry.have_state = 7;
        ASSERT_EQ(router_list_merge(c.in, own, {}, &line, &entry), ScanMerge::APPEND) << c.what;
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_EQ(entry.held, c.held) << c.what;
        EXPECT_STREQ(entry.holder, c.holder) << c.what;
        EXPECT_EQ(entry.have_state, 0u) << c.what;
        // The entry's hardware text is characters 1 to 17 of the line, the part after the leading
        // blank or parenthesis.
        EXPECT_EQ(std::string(entry.hw_text), std::string(c.line).substr(1, 17)) << c.what;
    }
}

TEST_F(RouterListTest, RepeatedAnswerIsListedOnceAndADifferentOneAgain)
{
    std::vector<std::string> lines;
    std::string line;
    RouterEntry entry{};
    ScanAnswer a = answer(0x0A4D0002, 0, 1);
    // A merge returns APPEND without adding the line itself; the caller pushes it, and later
    // merges compare against that list.
    ASSERT_EQ(router_list_merge(a, 0x0A4D0001, lines, &line, &entry), ScanMerge::APPEND);
    lines.push_back(line);
    // The same answer renders the same line, already present, so it is ignored as often as it
    // comes.
    EXPECT_EQ(router_list_merge(a, 0x0A4D0001, lines, &line, &entry), ScanMerge::IGNORE);
    EXPECT_EQ(router_list_merge(a, 0x0A4D0001, lines, &line, &entry), ScanMerge::IGNORE);
    // The same router now held by another station reads differently.
    ScanAnswer held = answer(0x0A4D0002, 0x0A4D0050, 1);
    // A holder turns the line into the parenthesised form, which is not yet in the list, so it is
    // appended as new.
    EXPECT_EQ(router_list_merge(held, 0x0A4D0001, lines, &line, &entry), ScanMerge::APPEND);
    ScanAnswer end{};
    end.status = 1;
    // Status 1 ends the scan whatever the other fields hold.
    EXPECT_EQ(router_list_merge(end, 0x0A4D0001, lines, &line, &entry), ScanMerge::END);
}

// Routers at one address: every router there is named, each once, and a
// marked line still takes a repeated answer of its router.
TEST_F(RouterListTest, RoutersThatShareAnAddressAreFoundAndMarked)
{
    list_init();
    ListObject* list = list_object_instance->ops->list_create(
        list_object_instance, listhelp_comp_routers, listhelp_find_routers, listhelp_copy_routers,
        listhelp_free_routers);
    const struct {
        const char* name;
        const char* hw;
    } routers[] = {
        {"10.77.0.2", "00-a0-f9-00-00-02"}, {"10.77.0.3", "00-a0-f9-00-00-03"},
        {"10.77.0.2", "00-a0-f9-00-00-01"}, {"10.77.0.2", "00-a0-f9-00-00-02"},
        {"---------", "00-a0-f9-00-00-07"}, {"---------", "00-a0-f9-00-00-08"},
    };
    for (const auto& r : routers) {
        auto* e = static_cast<RouterEntry*>(myutil_malloc(sizeof(RouterEntry)));
        myutil_copy_text(e->name, r.name);
        myutil_copy_text(e->hw_text, r.hw);
        list->ops->list_append(list, e);
    }
    const std::vector<std::string> two = {"00-a0-f9-00-00-02", "00-a0-f9-00-00-01"};
    // Each hardware address at the name is returned once, in first-seen order: 02, then 01.
    EXPECT_EQ(router_list_sharing(list, "10.77.0.2"), two);
    // A router alone at its address still gives one entry, so a caller needs more than one to call
    // the address shared.
    EXPECT_EQ(router_list_sharing(list, "10.77.0.3").size(), 1u);
    // Unconfigured routers are never reported as sharing, since their dashes are not an address.
    EXPECT_EQ(router_list_sharing(list, "---------").size(), 0u) << "reached by hardware address";
    EXPECT_EQ(router_list_sharing(nullptr, "10.77.0.2").size(), 0u);
    // The text sorts the hardware addresses, so 01 comes before 02 though 02 was given first;
    // three names are joined with commas and a final "And".
    EXPECT_EQ(router_shared_address_text("10.77.0.2", two),
              "Routers 00-a0-f9-00-00-01 And 00-a0-f9-00-00-02 Answer At The Same Address "
              "10.77.0.2:\nGive One Of Them Another Address First");
    EXPECT_EQ(router_shared_address_text("10.77.0.2", {"c", "a", "b"}).substr(0, 22),
              "Routers a, b And c Ans");
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_EQ(router_shared_address_text("10.77.0.2", two),
              "Die Router 00-a0-f9-00-00-01 und 00-a0-f9-00-00-02 antworten unter derselben "
              "Adresse 10.77.0.2:\nBitte zuerst einem von ihnen eine andere Adresse geben");
    // The mark appended to a line is translated as well.
    EXPECT_EQ(router_list_shared_mark(), "  <- gleiche Adresse");
    messages_choose_language(nullptr);
    list->ops->list_destroy(list);

    std::string line;
    RouterEntry entry{};
    ScanAnswer a = answer(0x0A4D0002, 0, 1);
    ASSERT_EQ(router_list_merge(a, 0x0A4D0001, {}, &line, &entry), ScanMerge::APPEND);
    // Marking appends the mark once; marking a marked line again changes nothing, and marking with
    // false removes it.
    const std::string marked = router_list_marked_line(line, true);
    EXPECT_EQ(marked, line + "  <- Same Address");
    EXPECT_EQ(router_list_marked_line(marked, true), marked);
    EXPECT_EQ(router_list_marked_line(marked, false), line);
    // A repeated answer still matches its line after that line was marked.
    EXPECT_EQ(router_list_merge(a, 0x0A4D0001, {marked}, &line, &entry), ScanMerge::IGNORE);
    char name[20], hw[20];
    // Splitting reads past the mark: the name ends where the mark begins.
    ASSERT_EQ(helpfunc_split_list_item(marked.c_str(), name, sizeof name, hw, sizeof hw), 1);
    EXPECT_STREQ(name, "10.77.0.2");
}

TEST_F(RouterListTest, SplitListItem)
{
    const struct {
        const char* item;
        int result;
        const char* name;
        const char* hw;
    } cases[] = {
        {" 00-a0-f9-0b-cd-01      10.77.0.2 ", 1, "10.77.0.2", "00-a0-f9-0b-cd-01"},
        {" 00-a0-f9-0b-cd-10      --------- ", 1, "---------", "00-a0-f9-0b-cd-10"},
        {" 00-a0-f9-0b-cd-10", 1, "", "00-a0-f9-0b-cd-10"},
        {"(00-a0-f9-0b-cd-fe      10.77.0.3)", 0, "old", "old"},
    };
    for (const auto& c : cases) {
        char name[60] = "old";
        char hw[20] = "old";
        EXPECT_EQ(helpfunc_split_list_item(c.item, name, sizeof name, hw, sizeof hw), c.result)
            << c.item;
        EXPECT_STREQ(name, c.name) << c.item;
        EXPECT_STREQ(hw, c.hw) << c.item;
    }
}

TEST_F(RouterListTest, SplitListItemKeepsToItsBuffers)
{
    // The hardware text runs to the first blank even when longer than seventeen characters; each
    // output is cut to its buffer size less one, so 8 bytes hold seven n's and 6 bytes hold
    // "00-a0".
    std::string long_name(100, 'n');
    std::string item = " 00-a0-f9-0b-cd-01-ff-ff-ff      " + long_name + " ";
    char name[8];
    char hw[6];
    ASSERT_EQ(helpfunc_split_list_item(item.c_str(), name, sizeof name, hw, sizeof hw), 1);
    EXPECT_STREQ(name, "nnnnnnn");
    EXPECT_STREQ(hw, "00-a0");
}

TEST_F(RouterListTest, HexPair)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"00", 0x00}, {"a0", 0xa0}, {"f9", 0xf9},
        {"ff", 0xff}, {"09", 0x09}, {"2B", 0x20},  // an upper-case digit counts as 0
        {"2-", 0x20}, {"2", 0x20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(helpfunc_hex_pair(c.text), c.value) << c.text;
}

TEST_F(RouterListTest, HardwareAddressTextAndBack)
{
    const uint8_t hw[6] = {0x00, 0xa0, 0xf9, 0x12, 0xab, 0xff};
    std::string text = router_hw_text(hw);
    EXPECT_EQ(text, "00-a0-f9-12-ab-ff");
    // back starts at all ones so a byte that helpfunc_atohw left unwritten would show.
    uint8_t back[6] = {1, 1, 1, 1, 1, 1};
    helpfunc_atohw(text.c_str(), back);
    EXPECT_EQ(std::memcmp(back, hw, 6), 0);

    // A short text gives 0 for what it does not reach and reads nothing beyond.
    uint8_t part[6] = {1, 1, 1, 1, 1, 1};
    // Two pairs fill the first two bytes, and the remaining four are set to 0.
    helpfunc_atohw("12-34", part);
    const uint8_t expected[6] = {0x12, 0x34, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(part, expected, 6), 0);
}

TEST_F(RouterListTest, ResetRouterStatesForgetsOnlyTheStates)
{
    list_init();
    ListObject* list = list_object_instance->ops->list_create(
        list_object_instance, listhelp_comp_routers, listhelp_find_routers, listhelp_copy_routers,
        listhelp_free_routers);
    for (int i = 0; i < 2; ++i) {
        auto* e = static_cast<RouterEntry*>(myutil_malloc(sizeof(RouterEntry)));
        myutil_copy_text(e->name, i == 0 ? "10.77.0.2" : "10.77.0.3");
        myutil_copy_text(e->hw_text, "00-a0-f9-00-00-01");
        e->have_state = 1;
        e->held = 1;
        e->ch1_state = 3;
        e->ch2_state = 5;
        myutil_copy_text(e->ch1_peer, "10.1.1.1");
        myutil_copy_text(e->ch2_phone, "555");
        e->isdn_mode = 1;
        list->ops->list_append(list, e);
    }
    helpfunc_reset_routerstates(list);
    helpfunc_reset_routerstates(nullptr);
    for (ListNode* n = list->head; n != nullptr; n = n->next) {
        auto* e = static_cast<RouterEntry*>(n->element);
        EXPECT_EQ(e->have_state, 0u);
        EXPECT_EQ(e->ch1_state, 0);
        EXPECT_EQ(e->ch2_state, 0);
        EXPECT_STREQ(e->ch1_peer, "");
        EXPECT_STREQ(e->ch2_phone, "");
        EXPECT_EQ(e->held, 1u);
        EXPECT_EQ(e->isdn_mode, 1);
        EXPECT_STREQ(e->hw_text, "00-a0-f9-00-00-01");
    }
    list->ops->list_destroy(list);
}

}  // namespace
