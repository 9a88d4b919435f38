// Every dialog on the smallest screen a user is likely to have, 1024 x 768,
// in both languages: each stands whole where it is placed, its texts and
// its buttons inside its window and no text over a button. Each test runs
// on an X server of its own with that screen (ctest runs each test alone).
#include <gtest/gtest.h>

#include <string>

#include "dialog_forms.h"
#include "dialog_names.h"
#include "display_services.h"
#include "display_texts.h"
#include "line_target_fixture.h"
#include "message_tables.h"
#include "whole_dialog.h"

namespace {

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

class SmallScreenTest : public LineTargetTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (!start_on_screen(SCREEN_WIDTH, SCREEN_HEIGHT))
            GTEST_SKIP() << "the toolkit of this process runs on another screen";
        if (!start_in_german(GetParam()))
            GTEST_SKIP() << "the toolkit of this process runs in the other language";
        LineTargetTest::SetUp();
        if (IsSkipped())
            return;
        std::vector<LineTarget> lines;
        for (int n = 1; n <= 12; ++n)
            lines.push_back(line(("10.8.0." + std::to_string(n)).c_str(), "0301"));
        load_tables(lines, 3);
        myutil_copy_text(test_selected_box().name, "gw1");
    }

    void show(Dialog dialog)
    {
        if (dialog == Dialog::HelpDialog)
            helpfunc_popup_help(Dialog::MainWindow);
        else
            helpfunc_popup(dialog);
        pump();
        Widget form = dialog_form(dialog);
        ASSERT_NE(form, nullptr) << dialog_name(dialog);
        ASSERT_TRUE(pump_until([form] { return XtIsRealized(XtParent(form)); }));
        pump();
    }

    void hide(Dialog dialog)
    {
        helpfunc_popdown(dialog);
        pump();
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, SmallScreenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "German" : "English";
                         });

TEST_P(SmallScreenTest, EveryDialogStandsWhole)
{
    ASSERT_EQ(WidthOfScreen(XtScreen(XmVANTERO)), SCREEN_WIDTH);
    ASSERT_EQ(HeightOfScreen(XtScreen(XmVANTERO)), SCREEN_HEIGHT);
    for (int n = 1; n < WINDOW_COUNT; ++n) {
        const Dialog dialog = static_cast<Dialog>(n);
        ASSERT_NO_FATAL_FAILURE(show(dialog));
        expect_dialog_whole(dialog_form(dialog), dialog_name(dialog));
        hide(dialog);
    }
}

// The boxes that grow with their text, with the longest texts of the
// language, at both of their places.
TEST_P(SmallScreenTest, BoxesThatGrowStandWholeWithTheLongestTexts)
{
    std::string longest;
    for (int n = 0; n < MESSAGE_COUNT; ++n) {
        const std::string text = message_text(n);
        if (text.size() > longest.size())
            longest = text;
    }
    for (int n = 0; n < ADDED_TEXT_COUNT; ++n) {
        const std::string text = added_text(static_cast<AddedText>(n));
        if (text.size() > longest.size())
            longest = text;
    }
    for (int right : {0, 1}) {
        helpfunc_error_popup(longest.c_str(), right, ERROR_KIND_ERROR);
        pump();
        ASSERT_TRUE(
            pump_until([] { return XtIsRealized(XtParent(dialog_form(Dialog::ErrorDialog))); }));
        pump();
        expect_dialog_whole(dialog_form(Dialog::ErrorDialog),
                            std::string("error box ") + (right ? "right" : "left"));
        hide(Dialog::ErrorDialog);
        helpfunc_scan_popup(longest.c_str(), right, 1);
        pump();
        expect_dialog_whole(dialog_form(Dialog::ScanDialog),
                            std::string("busy notice ") + (right ? "right" : "left"));
        hide(Dialog::ScanDialog);
    }
}

}  // namespace
