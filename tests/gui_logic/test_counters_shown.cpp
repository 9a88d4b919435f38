// The accounting window's text over several readings: counters the router
// has reset stay on it until a save has written them.
#include "counters_shown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_tables.h"

namespace {

// Switches the message language back to the default when the guard leaves scope, so that a failing
// expectation in the German test cannot leave German headings for the tests after it.
struct LanguageGuard {
    ~LanguageGuard() { messages_choose_language(nullptr); }
};

// One reading given to the shown state. READ and RESET carry the counter text and the router name;
// SAVE ignores both fields.
struct Step {
    enum Kind { READ, RESET, SAVE } kind;
    const char* text;
    const char* router;
};

// Replays the steps on a fresh zero-initialised CountersShown and returns the text shown after the
// last step. SAVE goes to counters_saved; READ and RESET go to counters_show, with the reset flag
// set only for RESET.
std::string run(const std::vector<Step>& steps)
{
    CountersShown shown{};
    for (const Step& s : steps) {
        if (s.kind == Step::SAVE)
            counters_saved(shown);
        else
            counters_show(shown, s.text, s.router, s.kind == Step::RESET);
    }
    return counters_text(shown);
}

TEST(CountersShownTest, ResetCountersStayUntilSaved)
{
    using K = Step::Kind;
    // Each case carries a name for the failure message. For example, RESET R1 and then READ A2 on
    // gw keep R1 under a not-saved heading and put A2 under a read-now heading. A lone reading of
    // either kind shows its bare text with no heading.
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* text;
    } cases[] = {
        {"a plain read alone", {{K::READ, "A1", "gw"}}, "A1"},
        {"a read replaces a read", {{K::READ, "A1", "gw"}, {K::READ, "A2", "gw"}}, "A2"},
        {"a reset reading alone", {{K::RESET, "R1", "gw"}}, "R1"},
        {"a read after an unsaved reset keeps it",
         {{K::RESET, "R1", "gw"}, {K::READ, "A2", "gw"}},
         "Counters Reset On gw, Not Saved Yet:\n\nR1Counters Read Now From gw:\n\nA2"},
        {"two unsaved resets, then another router",
         {{K::RESET, "R1", "gw"}, {K::RESET, "R2", "gw"}, {K::READ, "B1", "other"}},
         "Counters Reset On gw, Not Saved Yet:\n\nR1Counters Reset On gw, Not Saved Yet:\n\n"
         "R2Counters Read Now From other:\n\nB1"},
        {"a saved reset goes with the next reading",
         {{K::RESET, "R1", "gw"}, {K::SAVE, "", ""}, {K::READ, "A2", "gw"}},
         "A2"},
        {"a save writes the kept ones too",
         {{K::RESET, "R1", "gw"}, {K::READ, "A2", "gw"}, {K::SAVE, "", ""}, {K::READ, "A3", "gw"}},
         "A3"},
        {"a reset that read nothing changes nothing",
         {{K::RESET, "R1", "gw"}, {K::RESET, "", "gw"}},
         "R1"},
    };
    // A failing case is reported by its name, and the loop goes on to check the cases after it.
    for (const auto& c : cases)
        EXPECT_EQ(run(c.steps), c.text) << c.name;
}

TEST(CountersShownTest, HeadingsInGerman)
{
    // Declared before the language is switched, so that the default language comes back however
    // this test ends.
    LanguageGuard guard;
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_EQ(run({{Step::RESET, "R1", "gw"}, {Step::READ, "A2", "gw"}}),
              "Zur\xFC"
              "ckgesetzte Z\xE4hler von gw,\nnoch nicht gesichert:\n\nR1"
              "Jetzt gelesene Z\xE4hler von gw:\n\nA2");
}

}  // namespace
