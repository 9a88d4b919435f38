// The router list at the main window's default width shows its lines whole
// in both languages: the "<- Same Address" mark of two routers answering at
// one address was cut ("<- Same", German "<- glei"), and a router name of
// the full twenty characters must fit as well.
#include <gtest/gtest.h>

#include <Xm/List.h>

#include <cstring>
#include <string>

#include "dialog_entry_points.h"
#include "globals.h"
#include "gui_fixture.h"
#include "main_window.h"
#include "records.h"
#include "widget_table.h"

namespace {

class RouterListWidthTest : public GuiTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (!start_in_german(GetParam()))
            GTEST_SKIP() << "the toolkit of this process runs in the other language";
        GuiTest::SetUp();
    }

    static void answer(uint32_t router, uint8_t last)
    {
        ScanAnswer a{};
        a.router_ip = router;
        const uint8_t hw[6] = {0x00, 0xa0, 0xf9, 0x00, 0x00, last};
        std::memcpy(a.hw, hw, 6);
        cbfunc_net_scan(&a);
    }

    // Every line of the list is as wide as the list shows, or narrower.
    static void expect_lines_whole(const char* what)
    {
        SCOPED_TRACE(what);
        pump();
        Widget list = XmVANTEROWidgets->SelectionList;
        XmStringTable items = nullptr;
        int count = 0;
        XmFontList fonts = nullptr;
        Dimension width = 0, margin = 0, shadow = 0, highlight = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, XmNfontList, &fonts, XmNwidth,
                      &width, XmNlistMarginWidth, &margin, XmNshadowThickness, &shadow,
                      XmNhighlightThickness, &highlight, nullptr);
        ASSERT_NE(fonts, nullptr);
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; ++i)
            EXPECT_LE(XmStringWidth(fonts, items[i]) + 2 * (margin + shadow + highlight), width)
                << "line " << i + 1 << ": " << list_items(list)[size_t(i)];
        Dimension shell_width = 0;
        XtVaGetValues(XmVANTERO, XmNwidth, &shell_width, nullptr);
        EXPECT_LE(shell_width, WidthOfScreen(XtScreen(XmVANTERO)));
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, RouterListWidthTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "German" : "English";
                         });

TEST_P(RouterListWidthTest, SharedAddressMarkShowsWhole)
{
    answer(0x0A4D0002, 1);
    answer(0x0A4D0003, 3);
    expect_lines_whole("no mark");
    answer(0x0A4D0002, 2);
    ASSERT_NE(list_items(XmVANTEROWidgets->SelectionList)[0].find("<- "), std::string::npos);
    expect_lines_whole("two routers at one address");
}

}  // namespace
