// What a user sees of the layouts in both languages, each test run once
// with the built-in English resources and once with the German resource
// file: option menus that stand in a column of fields line up with the
// fields, a list scrolls to show the entry an action selected, and the
// keyboard focus never lands on a control that cannot show it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter_dialogs.h"
#include "message_tables.h"
#include "main_window.h"
#include "line_target_fixture.h"
#include "route_dialogs.h"
#include "table_list_dialog.h"

namespace {

class LayoutTest : public LineTargetTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (!start_in_german(GetParam()))
            GTEST_SKIP() << "the toolkit of this process runs in the other language";
        LineTargetTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(helpfunc_label_text(t()->Open), GetParam() ? "Anmelden" : "Register");
    }

    // Where a widget or gadget stands inside `ancestor`.
    static int x_in(Widget w, Widget ancestor)
    {
        int x = 0;
        for (; w != nullptr && w != ancestor; w = XtParent(w)) {
            Position p = 0;
            XtVaGetValues(w, XmNx, &p, nullptr);
            x += p;
        }
        return x;
    }

    // Where its frame begins inside `ancestor`: a text field and an option
    // menu's button each draw their frame inside their highlight.
    static int frame_x_in(Widget w, Widget ancestor)
    {
        Dimension highlight = 0;
        XtVaGetValues(w, XmNhighlightThickness, &highlight, nullptr);
        return x_in(w, ancestor) + highlight;
    }

    // The entry at `position` is among the lines the list shows.
    static void expect_in_view(Widget list, int position, const char* what)
    {
        int top = 0;
        int visible = 0;
        XtVaGetValues(list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
        EXPECT_EQ(selected_positions(list), std::vector<int>{position}) << what;
        EXPECT_GE(position, top) << what << ": the list shows " << top << " to "
                                 << top + visible - 1;
        EXPECT_LT(position, top + visible)
            << what << ": the list shows " << top << " to " << top + visible - 1;
    }

    // Tables of `lines` line targets, `routes` routes and `rules` filter
    // rules before the default rule, as a registration leaves them.
    static void tables(int lines, int routes, int rules)
    {
        std::vector<LineTarget> targets;
        for (int n = 1; n <= lines; ++n) {
            const std::string host = "10.8.0." + std::to_string(n);
            targets.push_back(line(host.c_str(), "0301"));
        }
        load_tables(targets, routes);
        main_filter_list->ops->list_destroy(main_filter_list);
        main_filter_list = listhelp_new_filter_list();
        for (int n = 1; n <= rules; ++n) {
            FilterEntry f = filter_accept;
            const std::string match = "10.7.0." + std::to_string(n);
            myutil_copy_text(f.send_mask, "255.255.255.255");
            myutil_copy_text(f.send_match, match.c_str());
            main_filter_list->ops->list_append(main_filter_list, main_filter_list->copy(&f));
        }
        main_filter_list->ops->list_append(main_filter_list,
                                           main_filter_list->copy(&filter_accept));
        myutil_copy_text(test_selected_box().name, "gw1");
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "German" : "English";
                         });

// --------------------------------------------------------- option menus ---

TEST_P(LayoutTest, OptionMenusInAColumnOfFieldsStartWhereTheFieldsStart)
{
    helpfunc_popup(Dialog::RConfigDialog);
    helpfunc_popup(Dialog::Filter2Dialog);
    pump();
    struct Column {
        const char* dialog;
        Widget menu;
        std::vector<Widget> fields;
    };
    const Column columns[] = {
        {"RConfigDialog",
         t()->RISDNMode,
         {t()->RNameText, t()->RNetmaskText, t()->RPhoneText, t()->RVersionText}},
        {"Filter2Dialog", t()->Filter2Aktion, {t()->Filter2PortText, t()->Filter2PosText}},
    };
    for (const Column& c : columns) {
        Widget form = XtParent(c.menu);
        const int button = frame_x_in(XmOptionButtonGadget(c.menu), form);
        for (Widget field : c.fields)
            EXPECT_EQ(button, frame_x_in(field, form)) << c.dialog << ": " << XtName(field);
    }
}

// ------------------------------------------------------- fonts and columns ---

// The name of the first font of a widget's or gadget's font list.
std::string font_name(Widget w)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(w, XmNfontList, &fonts, nullptr);
    XmFontContext context = nullptr;
    if (fonts == nullptr || !XmFontListInitFontContext(&context, fonts))
        return "";
    std::string name;
    XmFontListEntry entry = XmFontListNextEntry(context);
    XmFontType type = XmFONT_IS_FONT;
    XtPointer font = entry != nullptr ? XmFontListEntryGetFont(entry, &type) : nullptr;
    unsigned long atom = 0;
    if (font != nullptr && type == XmFONT_IS_FONT &&
        XGetFontProperty(static_cast<XFontStruct*>(font), XA_FONT, &atom)) {
        char* text = XGetAtomName(XtDisplay(XmVANTERO), atom);
        name = text != nullptr ? text : "";
        XFree(text);
    }
    XmFontListFreeFontContext(context);
    return name;
}

// "Operating Mode" is a field label like the others beside it: in their
// bold font, not in the option menu's own.
TEST_P(LayoutTest, OperatingModeLabelIsInTheFieldLabelsBoldFont)
{
    helpfunc_popup(Dialog::RConfigDialog);
    const std::string field_label = font_name(XtNameToWidget(t()->RConfigDialog, "*RNameLabel"));
    ASSERT_NE(field_label.find("-Bold-"), std::string::npos) << field_label;
    EXPECT_EQ(font_name(XmOptionLabelGadget(t()->RISDNMode)), field_label);
    EXPECT_EQ(helpfunc_xmstring_text([] {
                  XmString s = nullptr;
                  XtVaGetValues(XmOptionLabelGadget(t()->RISDNMode), XmNlabelString, &s, nullptr);
                  return s;
              }()),
              GetParam() ? "Betriebsart" : "Operating Mode");
}

// The filter table's heading names each column where its values begin: the
// heading in its proportional font, the lines of the list in a fixed one.
TEST_P(LayoutTest, FilterHeadingsStandOverTheirColumns)
{
    tables(0, 0, 1);
    helpfunc_popup(Dialog::FilterDialog);
    pump();
    Widget heading = XtNameToWidget(t()->FilterDialog, "*FilterListLabel");
    Widget list = t()->FilterList;
    XmString label = nullptr;
    XmFontList fonts = nullptr, list_fonts = nullptr;
    Dimension margin = 0, list_highlight = 0, list_shadow = 0, list_margin = 0;
    XtVaGetValues(heading, XmNlabelString, &label, XmNfontList, &fonts, XmNmarginWidth, &margin,
                  nullptr);
    XtVaGetValues(list, XmNfontList, &list_fonts, XmNhighlightThickness, &list_highlight,
                  XmNshadowThickness, &list_shadow, XmNlistMarginWidth, &list_margin, nullptr);
    const std::string text = helpfunc_xmstring_text(label);
    XmStringFree(label);
    auto width = [](XmFontList f, const std::string& s) {
        XmString x = XmStringCreateLocalized(const_cast<char*>(s.c_str()));
        const int w = XmStringWidth(f, x);
        XmStringFree(x);
        return w;
    };
    const int char_width = width(list_fonts, "0123456789") / 10;
    const int heading_x = x_in(heading, t()->FilterDialog) + margin;
    const int line_x = x_in(list, t()->FilterDialog) + list_highlight + list_shadow + list_margin;
    // Where each column begins in a list line: after the position, the
    // sending and the receiving host.
    const std::string line = list_items(list).at(0);
    const std::string match = "10.7.0.1";
    ASSERT_EQ(line.find(match), 8u) << line;
    const struct {
        const char* english;
        const char* german;
        int column;
    } columns[] = {
        {"Sending", "Sendender", 8}, {"Receiving", "Empfangender", 24}, {"Service", "Service", 40}};
    for (const auto& c : columns) {
        const char* word = GetParam() ? c.german : c.english;
        const size_t at = text.find(word);
        ASSERT_NE(at, std::string::npos) << text;
        const int shown = heading_x + width(fonts, text.substr(0, at));
        EXPECT_NEAR(shown, line_x + c.column * char_width, 4) << word << " in '" << text << "'";
    }
}

// The notes the accounting window adds to the router's counters (lower
// bounds, doubtful counters, the headings of readings not saved) fit its
// text in both languages, with a router name of the longest the list shows:
// the text does not scroll sideways, and a line too long is cut off.
TEST_P(LayoutTest, AccountingNotesFitTheWindow)
{
    helpfunc_popup(Dialog::AccountingDialog);
    pump();
    Widget text = t()->AccountingText;
    XmFontList fonts = nullptr;
    Dimension width = 0, margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(text, XmNfontList, &fonts, XmNwidth, &width, XmNmarginWidth, &margin,
                  XmNshadowThickness, &shadow, XmNhighlightThickness, &highlight, nullptr);
    const int room = width - 2 * (margin + shadow + highlight);
    const std::string router(20, 'W');  // the widest of the list's 20 characters
    const std::string notes[] = {
        added_text(AddedText::CountersAtLeast),
        added_format(AddedText::CountersDoubtful, "10.1.1.1", "0301"),
        added_format(AddedText::CountersMaybeReset, "10.1.1.1", "0301"),
        added_format(AddedText::CountersNotSaved, router.c_str()),
        added_format(AddedText::CountersNewest, router.c_str()),
    };
    ASSERT_EQ(notes[0].find("Mindestens") != std::string::npos, GetParam()) << notes[0];
    for (const std::string& note : notes) {
        size_t from = 0;
        while (from < note.size()) {
            const size_t end = std::min(note.find('\n', from), note.size());
            const std::string line = note.substr(from, end - from);
            XmString shown = XmStringCreateLocalized(const_cast<char*>(line.c_str()));
            EXPECT_LE(XmStringWidth(fonts, shown), room) << "'" << line << "'";
            XmStringFree(shown);
            from = end + 1;
        }
    }
}

// --------------------------------------------- lists follow the selection ---
// The case a user met: 63 rules, the first deleted, a new one added at the
// end; then the last rule moved to the top, and a rule opened by Return far
// down the list.
TEST_P(LayoutTest, FilterListScrollsToTheRuleAnActionSelected)
{
    tables(0, 0, MAX_FILTERS - 1);
    helpfunc_popup(Dialog::FilterDialog);
    auto filter_cb = [](int action, XtPointer call = nullptr) {
        FilterCB(t()->FilterList, action_data(action), call);
    };
    auto filter2_cb = [](int action) { Filter2CB(t()->Filter2Ok, action_data(action), nullptr); };
    XmListSelectPos(t()->FilterList, 1, True);
    filter_cb(FILTER_DELETE);
    filter_cb(FILTER_ADD);
    type(t()->Filter2SMaskText, "255.255.0.0");
    type(t()->Filter2SCompText, "10.9.0.0");
    type(t()->Filter2RMaskText, "0.0.0.0");
    type(t()->Filter2RCompText, "0.0.0.0");
    type(t()->Filter2PortText, "all");
    type(t()->Filter2PosText, "63");
    filter2_cb(EDIT_OK);
    ASSERT_FALSE(is_managed("*Filter2Dialog")) << label("*ErrorDialog.ErrorDialogMessage");
    expect_in_view(t()->FilterList, 63, "the added rule");

    filter_cb(FILTER_OPEN);
    type(t()->Filter2PosText, "1");
    filter2_cb(EDIT_OK);
    ASSERT_FALSE(is_managed("*Filter2Dialog"));
    expect_in_view(t()->FilterList, 1, "the rule moved to the top");

    XmListCallbackStruct cbs{};
    cbs.reason = XmCR_DEFAULT_ACTION;
    cbs.item_position = 50;
    filter_cb(FILTER_DOUBLE_CLICK, &cbs);
    ASSERT_TRUE(is_managed("*Filter2Dialog"));
    expect_in_view(t()->FilterList, 50, "the rule opened");
}

TEST_P(LayoutTest, RouteListScrollsToTheRouteAnActionSelected)
{
    tables(0, 40, 0);
    helpfunc_popup(Dialog::RouteDialog);
    auto route2_cb = [](int action) { Route2CB(t()->Route2Ok, action_data(action), nullptr); };
    RouteCB(t()->RouteList, action_data(ROUTE_ADD), nullptr);
    type(t()->Route2MaskText, "255.255.255.0");
    type(t()->Route2CompText, "10.6.0.0");
    type(t()->Route2GateText, "10.77.0.9");
    type(t()->Route2PosText, "41");
    route2_cb(EDIT_OK);
    ASSERT_FALSE(is_managed("*Route2Dialog")) << label("*ErrorDialog.ErrorDialogMessage");
    expect_in_view(t()->RouteList, 41, "the added route");

    RouteCB(t()->RouteList, action_data(ROUTE_OPEN), nullptr);
    type(t()->Route2PosText, "2");
    route2_cb(EDIT_OK);
    expect_in_view(t()->RouteList, 2, "the route moved up");
}

TEST_P(LayoutTest, LineTargetListScrollsToTheLineTargetAnActionSelected)
{
    tables(MAX_LINE_TARGETS - 1, 0, 0);
    helpfunc_popup(Dialog::ConfigDialog);
    config_cb(CONFIG_ADD);
    type(t()->Config2Name, "10.6.6.6");
    type(t()->Config2Telefon, "0306");
    config2_cb(CONFIG2_OK);
    ASSERT_FALSE(is_managed("*Config2Dialog")) << error_text();
    expect_in_view(t()->LineList, MAX_LINE_TARGETS, "the added line target");
}

// --------------------------------------------------------- the keyboard ---

// Where Tab moves the keyboard focus in the main window, from the list on,
// once round: only the controls that take input and show their focus.
std::vector<std::string> main_window_tab_cycle(Widget from)
{
    std::vector<std::string> cycle;
    XmProcessTraversal(from, XmTRAVERSE_CURRENT);
    for (int step = 0; step < 12; ++step) {
        Widget focus = XmGetFocusWidget(XmVANTERO);
        if (focus == nullptr)
            break;
        cycle.push_back(XtName(focus));
        XmProcessTraversal(focus, XmTRAVERSE_NEXT_TAB_GROUP);
        if (XmGetFocusWidget(XmVANTERO) == from)
            break;
    }
    return cycle;
}

TEST_P(LayoutTest, TabAfterDeregisterMovesToAControlThatShowsItsFocus)
{
    helpfunc_main_state(MainState::REGISTERED_LINES);
    XmProcessTraversal(t()->Close, XmTRAVERSE_CURRENT);
    ASSERT_EQ(XmGetFocusWidget(XmVANTERO), t()->Close);

    MainCB(t()->Close, action_data(MAIN_ACTION_DEREGISTER), nullptr);
    Widget focus = XmGetFocusWidget(XmVANTERO);
    ASSERT_NE(focus, nullptr);
    XmProcessTraversal(focus, XmTRAVERSE_NEXT_TAB_GROUP);
    focus = XmGetFocusWidget(XmVANTERO);
    ASSERT_NE(focus, nullptr);
    EXPECT_STRNE(XtName(focus), "IconButton") << "the logo shows no focus";

    EXPECT_EQ(main_window_tab_cycle(t()->SelectionList),
              (std::vector<std::string>{"SelectionList", "Overview"}));
    helpfunc_main_state(MainState::REGISTERED_LINES);
    EXPECT_EQ(main_window_tab_cycle(t()->ConfigureRouter),
              (std::vector<std::string>{"ConfigureRouter", "ConfigureLines", "LineMonitor",
                                        "Accounting", "Close"}));
}

}  // namespace
