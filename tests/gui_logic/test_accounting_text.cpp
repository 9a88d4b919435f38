/*
 * Tests the accounting text: one fixed-width counter block per line target, and a whole-list text
 * that joins those blocks in list order. Callbacks that map a list position (from 0) to a state,
 * or to counts the router cleared, make entries be hidden, marked as lower bounds, or followed by
 * separate cleared-count blocks. Each state is checked in English and, after a language switch, in
 * German. The list fixture builds a fresh line-target list per test and destroys it afterwards.
 */
#include "accounting_text.h"

#include <gtest/gtest.h>

#include <string>

#include "highstate.h"
#include "list.h"
#include "message_tables.h"
#include "myutil.h"

namespace {

// Passes null to the language choice when it leaves scope, even when a failed ASSERT returns
// early, so later tests do not run in the language chosen here.
struct LanguageGuard {
    ~LanguageGuard() { messages_choose_language(nullptr); }
};

// Builds a zeroed record, so fields other than host, phone and counters stay empty.
LineTarget line(const char* host, const char* phone, AccountingCounters counters)
{
    LineTarget t{};
    myutil_copy_text(t.host, host);
    myutil_copy_text(t.phone, phone);
    t.counters = counters;
    return t;
}

// The seven counters are all different, so any value printed in the wrong slot changes the text.
// Values are right-aligned in ten columns: 1 prints as nine spaces and "1".
TEST(AccountingTextTest, CountersInTheirPlaces)
{
    // charge, calls out, calls in, packets out, packets in, bytes out, bytes in
    LineTarget t = line("gw1", "0815", {7, 2, 1, 4, 3, 6, 5});
    EXPECT_EQ(accounting_entry_text(t),
              "Host Name  : gw1\nPhone No.  : 0815\n\n"
              "Calls      incoming:          1    outgoing:          2\n"
              "Packets    incoming:          3    outgoing:          4\n"
              "Bytes      incoming:          5    outgoing:          6\n"
              "Charge     :          7 Units\n\n\n");
}

// Values from 2147483648 up would show a minus sign if printed as signed 32-bit numbers; the
// largest, 4294967295, still fits the ten columns with no leading space.
TEST(AccountingTextTest, LargeCountersStayUnsigned)
{
    const struct {
        uint32_t value;
        const char* shown;
    } cases[] = {
        {0, "         0"},           {2147483647u, "2147483647"}, {2147483648u, "2147483648"},
        {3000000000u, "3000000000"}, {4294967295u, "4294967295"},
    };
    for (const auto& c : cases) {
        uint32_t v = c.value;
        // The same value in all seven counters lets one expected string match both the calls line
        // and the charge line.
        std::string text = accounting_entry_text(line("h", "1", {v, v, v, v, v, v, v}));
        EXPECT_EQ(text.find('-'), std::string::npos) << c.value;
        std::string calls =
            std::string("Calls      incoming: ") + c.shown + "    outgoing: " + c.shown;
        EXPECT_NE(text.find(calls), std::string::npos) << c.value << "\n" << text;
        EXPECT_NE(text.find(std::string("Charge     : ") + c.shown + " Units"), std::string::npos)
            << c.value;
    }
}

// Only the order and alignment of the German labels are checked, not the full text.
TEST(AccountingTextTest, GermanTextTakesTheSameOrder)
{
    LanguageGuard guard;
    messages_choose_language("Anmelden");
    std::string text = accounting_entry_text(line("gw1", "0815", {7, 2, 1, 4, 3, 6, 5}));
    EXPECT_NE(text.find("eingehend:          1    ausgehend:          2"), std::string::npos)
        << text;
    EXPECT_NE(text.find(":          7 Einheiten"), std::string::npos) << text;
}

class AccountingListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list_init();
        lines_ = listhelp_new_line_list();
    }
    void TearDown() override { lines_->ops->list_destroy(lines_); }
    // The list gets the record from listhelp_copy_line rather than the caller's local, and
    // TearDown releases it with the list.
    void add(const LineTarget& t) { lines_->ops->list_append(lines_, listhelp_copy_line(&t)); }
    ListObject* lines_ = nullptr;
};

TEST_F(AccountingListTest, EveryLineTargetInListOrder)
{
    LineTarget a = line("a", "1", {1, 0, 0, 0, 0, 0, 0});
    LineTarget b = line("b", "2", {2, 0, 0, 0, 0, 0, 0});
    add(a);
    add(b);
    // The list text is exactly the per-entry texts joined in list order, with nothing between
    // them.
    EXPECT_EQ(accounting_text(lines_), accounting_entry_text(a) + accounting_entry_text(b));
}

// Counters the router may have reset twice are not shown: the window says
// they are doubtful, under the line target's name and number.
TEST_F(AccountingListTest, DoubtfulCountersAreSaidToBeDoubtfulInsteadOfShown)
{
    LineTarget a = line("a", "1", {101, 0, 0, 0, 0, 0, 0});
    LineTarget b = line("b", "2", {3, 0, 0, 0, 0, 0, 0});
    add(a);
    add(b);
    // A nonzero state for position 1 only, the second line target, b.
    auto second = [](int position) { return position == 1 ? 1 : 0; };
    // b keeps its name and number, but a doubtful notice replaces all of its counters.
    EXPECT_EQ(accounting_text(lines_, second),
              accounting_entry_text(a) +
                  "Host Name  : b\nPhone No.  : 2\n\nCounters Doubtful: The Router May Have "
                  "Reset Them Twice\n\n\n");
    LanguageGuard guard;
    messages_choose_language("Anmelden");
    std::string german = accounting_text(lines_, second);
    EXPECT_NE(german.find("Z\xE4hler zweifelhaft"), std::string::npos) << german;
    // The first and last match being the same place means "Einheiten" appears once, so only a's
    // entry shows values.
    EXPECT_EQ(german.find("Einheiten"), german.rfind("Einheiten")) << "one entry with values";
}

// A line target whose reset reply was lost or came twice holds a lower bound
// of what the router cleared: its values are shown and marked as such, in
// the saved text too, which is the window's text.
TEST_F(AccountingListTest, LowerBoundsAreShownMarkedAtLeast)
{
    LineTarget a = line("a", "1", {101, 0, 0, 0, 0, 0, 0});
    LineTarget b = line("b", "2", {7, 2, 1, 4, 3, 6, 5});
    add(a);
    add(b);
    // b keeps its values here; only the at-least mark is added.
    auto second = [](int position) { return position == 1 ? HIGHSTATE_COUNTERS_AT_LEAST : 0; };
    EXPECT_EQ(accounting_text(lines_, second),
              accounting_entry_text(a) +
                  "Host Name  : b\nPhone No.  : 2\n\n"
                  "At Least These Counts (The Router May Have Reset Them Twice):\n"
                  "Calls      incoming:          1    outgoing:          2\n"
                  "Packets    incoming:          3    outgoing:          4\n"
                  "Bytes      incoming:          5    outgoing:          6\n"
                  "Charge     :          7 Units\n\n\n");
    LanguageGuard guard;
    messages_choose_language("Anmelden");
    std::string german = accounting_text(lines_, second);
    const size_t mark = german.find("Mindestens diese Z\xE4hlerst\xE4nde");
    ASSERT_NE(mark, std::string::npos) << german;
    // The mark must come after b's phone line and before its first counter line.
    EXPECT_GT(mark, german.find("Telefonnr. : 2\n\n")) << german;
    EXPECT_LT(mark, german.find("eingehend:          1    ausgehend:          2")) << german;
}

// The line-target table changed during the reading: from the first line
// target that moved, no value is shown under a name; the window says why,
// and what the router cleared there stands apart, under its position (from
// 1) and the line targets it may belong to, marked where it is a lower
// bound. In both languages.
TEST_F(AccountingListTest, ATableChangedDuringTheReadingShowsNoValueUnderAMovedLineTarget)
{
    LineTarget a = line("a", "1", {101, 0, 0, 0, 0, 0, 0});
    LineTarget b = line("b", "2", {0, 0, 0, 0, 0, 0, 0});
    LineTarget c = line("c", "3", {0, 0, 0, 0, 0, 0, 0});
    add(a);
    add(b);
    add(c);
    // From position 1 on, both b and c count as moved, so neither shows values under its name.
    auto moved = [](int position) { return position >= 1 ? HIGHSTATE_COUNTERS_MOVED : 0; };
    // Nothing was cleared at position 0. Position 1 cleared 303 (charge) and 9 (the last counter,
    // bytes in); position 2 cleared 404 and is a lower bound.
    auto cleared = [](int position, HighstateCleared* out) {
        if (position < 1)
            return 0;
        *out = HighstateCleared{};
        // Shown counted from 1: position 1 reads "Position 2".
        out->position = position;
        out->counters = {uint32_t(position == 1 ? 303 : 404), 0, 0, 0, 0, 0, 9};
        out->at_least = position == 2;
        myutil_copy_text(out->listed_host, position == 1 ? "b" : "c");
        myutil_copy_text(out->listed_phone, position == 1 ? "2" : "3");
        // Only position 1 names a line target there now (c), which gives "Of b (2) Or Of c (3)".
        // Without one, position 2 reads "Of c (3) Or Of Another Line Target".
        if (position == 1) {
            myutil_copy_text(out->now_host, "c");
            myutil_copy_text(out->now_phone, "3");
        }
        return 1;
    };
    // The explanation block comes after every entry and before the cleared-count blocks; only
    // position 2's block carries the at-least line.
    const std::string text = accounting_text(lines_, moved, -1, cleared);
    EXPECT_EQ(text,
              accounting_entry_text(a) +
                  "Host Name  : b\nPhone No.  : 2\n\nCounters Not Known: The Line-Target Table "
                  "Changed\nDuring The Reading\n\n\n"
                  "Host Name  : c\nPhone No.  : 3\n\nCounters Not Known: The Line-Target Table "
                  "Changed\nDuring The Reading\n\n\n"
                  "The Line-Target Table Of The Router Changed During The Reading:\n"
                  "Counters That May Belong To Another Line Target\n"
                  "Are Not Shown As Any Line Target's\n\n\n"
                  "Counts The Router Cleared At Position 2,\nOf b (2) Or Of c (3):\n"
                  "Calls      incoming:          0    outgoing:          0\n"
                  "Packets    incoming:          0    outgoing:          0\n"
                  "Bytes      incoming:          9    outgoing:          0\n"
                  "Charge     :        303 Units\n\n\n"
                  "Counts The Router Cleared At Position 3,\nOf c (3) Or Of Another Line Target:\n"
                  "At Least These Counts (The Router May Have Reset Them Twice):\n"
                  "Calls      incoming:          0    outgoing:          0\n"
                  "Packets    incoming:          0    outgoing:          0\n"
                  "Bytes      incoming:          9    outgoing:          0\n"
                  "Charge     :        404 Units\n\n\n");
    LanguageGuard guard;
    messages_choose_language("Anmelden");
    const std::string german = accounting_text(lines_, moved, -1, cleared);
    EXPECT_NE(german.find("Z\xE4hler nicht bekannt"), std::string::npos) << german;
    EXPECT_NE(
        german.find("Vom Router an Position 2 gel\xF6schte Z\xE4hler,\nvon b (2) oder von c (3)"),
        std::string::npos)
        << german;
    EXPECT_NE(german.find("Tabelle der Verbindungsziele des Routers"), std::string::npos) << german;
    EXPECT_NE(german.find("404 Einheiten"), std::string::npos) << german;
}

TEST_F(AccountingListTest, NoLineTargetsGiveAnEmptyWindow)
{
    // Both an empty list and no list give an empty text.
    EXPECT_EQ(accounting_text(lines_), "");
    EXPECT_EQ(accounting_text(nullptr), "");
}

TEST_F(AccountingListTest, BusyNoticeAboveTwentyLineTargets)
{
    // The check runs after each append: false through 20 line targets, true at the 21st.
    for (int n = 1; n <= 21; ++n) {
        add(line("h", "1", {}));
        EXPECT_EQ(accounting_needs_busy_notice(lines_), n > 20) << n << " line targets";
    }
    // A missing list needs no notice.
    EXPECT_FALSE(accounting_needs_busy_notice(nullptr));
}

}  // namespace
