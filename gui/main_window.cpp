/*
 * Builds the main window's Motif form and dispatches its actions. MainFormLayout creates the menu
 * bar, the labels, a right-hand column of action buttons, the bottom buttons and the scrolled
 * router list. The action buttons and the list call MainCB with an action code, which refuses
 * everything but Quit while action_running is set. Selecting a line passes it to the router
 * session through take_line, and registration opens the router at the selected name's address
 * through highstate. cbfunc_net_scan appends one list line and one RouterEntry to main_router_list
 * in step, so a list position also indexes its entry, then re-marks shared addresses and widens
 * the window where needed.
 */
#include "main_window.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_entry_points.h"
#include "display_services.h"
#include "display_texts.h"
#include "globals.h"
#include "record_defaults.h"
#include "request_gate.h"
#include "highstate.h"
#include "line_monitor.h"
#include "list.h"
#include "message_tables.h"
#include "myutil.h"
#include "quit_question.h"
#include "router_list.h"
#include "router_registration.h"
#include "router_overview.h"
#include "toolkit.h"
#include "widget_table.h"

// Labels, mnemonics and fonts of the main window, in the order of its
// widgets. The head line's title is one of the application-wide lines.
extern const char* const MainFormResources[] = {
    "XmQORVEL*MainMenuBar.File.labelString: File",
    "XmQORVEL*MainMenuBar.File.mnemonic: F",
    "XmQORVEL*FileMenu.Exit.labelString: Quit",
    "XmQORVEL*FileMenu.Exit.mnemonic: Q",
    "XmQORVEL*MainMenuBar.Help.labelString: Help",
    "XmQORVEL*MainMenuBar.Help.mnemonic: H",
    "XmQORVEL*HelpMenu.HelpHelp.labelString: Help",
    "XmQORVEL*HelpMenu.HelpHelp.mnemonic: H",
    "XmQORVEL*MainForm.MainLabel.labelString: Router Selection",
    "XmQORVEL*MainForm.MainLabel.fontList: -adobe-helvetica-bold-r-*--14-*-*-*-*-*-*-1",
    "XmQORVEL*MainForm.ConfigLabel.labelString: Configuration",
    "XmQORVEL*MainForm.ConfigLabel.fontList: -adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "XmQORVEL*MainForm.ConfigureRouter.labelString: Router",
    "XmQORVEL*MainForm.ConfigureLines.labelString: Line Targets",
    "XmQORVEL*MainForm.LineMonitorLabel.labelString: Line Monitor",
    "XmQORVEL*MainForm.LineMonitorLabel.fontList: -adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "XmQORVEL*MainForm.LineMonitor.labelString: Connections",
    "XmQORVEL*MainForm.AccountingLabel.labelString: Information",
    "XmQORVEL*MainForm.AccountingLabel.fontList: -adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "XmQORVEL*MainForm.Accounting.labelString: Accounting",
    "XmQORVEL*MainForm*SelectionList.background: cornsilk",
    "XmQORVEL*MainForm*SelectionList.fontList: -adobe-courier-medium-r-normal--12-120-75-75-m-70-iso8859-1",
    "XmQORVEL*MainForm.Open.labelString: Register",
    "XmQORVEL*MainForm.Close.labelString: Deregister",
    "XmQORVEL*MainForm.Overview.labelString: Router Overview",
    nullptr,
};

namespace {

// Sizes in pixels; each column label is four pixels wider than the buttons below it.
constexpr int BUTTON_WIDTH = 130;  // the column of buttons at the right
constexpr int BUTTON_LABEL_WIDTH = 134;
constexpr int BOTTOM_BUTTON_WIDTH = 100;
constexpr int OVERVIEW_WIDTH = 120;
// The number of rows shown at once; the list scrolls for more.
constexpr int LIST_VISIBLE_LINES = 10;

template <typename... Pairs>
Widget push_button(Widget parent, const char* name, MainAction a, Pairs... pairs)
{
    // Every button made here calls MainCB with its action code as client data; extra resource
    // name/value pairs are passed through unchanged.
    return helpfunc_push_button(parent, name, MainCB, a, pairs...);
}

// A column label or button at the right edge, `offset` under `above`.
template <typename... Pairs>
Widget right_column(WidgetClass kind, Widget form, const char* name, Widget above, int offset,
                    int width, Pairs... pairs)
{
    // The trailing nullptr ends the varargs resource list, so pairs must come as name/value pairs.
    // Each widget hangs from the right edge below `above`, so the chain of `above` widgets fixes
    // the column's vertical order.
    return XtVaCreateManagedWidget(name, kind, form, XmNrightAttachment, XmATTACH_FORM,
                                   XmNrightOffset, 10, XmNtopAttachment, XmATTACH_WIDGET,
                                   XmNtopWidget, above, XmNtopOffset, offset, XmNwidth, width,
                                   pairs..., nullptr);
}

Widget column_label(Widget form, const char* name, Widget above, int offset)
{
    return right_column(xmLabelWidgetClass, form, name, above, offset, BUTTON_LABEL_WIDTH,
                        XmNalignment, XmALIGNMENT_BEGINNING);
}

Widget column_button(Widget form, const char* name, Widget above, MainAction a)
{
    // Column buttons start insensitive and nothing in this file enables them.
    Widget button = right_column(xmPushButtonWidgetClass, form, name, above, 0, BUTTON_WIDTH,
                                 XmNsensitive, False);
    XtAddCallback(button, XmNactivateCallback, MainCB, action_data(a));
    return button;
}

Widget left_label(Widget form, const char* name, Widget above)
{
    // With the form's default fraction base of 100, position 2 puts the label at 2 percent of the
    // form's width.
    Widget label = XtVaCreateManagedWidget(name, xmLabelWidgetClass, form, XmNleftAttachment,
                                           XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment,
                                           XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 10,
                                           XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    return label;
}

// The RouterEntry behind a 1-based line of the router list.
RouterEntry* router_at(int position)
{
    // Positions are 1-based as XmList reports them, and the count check bounds them; callers treat
    // a null result as an entry with an empty holder and name.
    if (main_router_list == nullptr || position < 1 || position > main_router_list->count)
        return nullptr;
    ListNode* node = main_router_list->ops->list_get_at(main_router_list, position);
    return node != nullptr ? static_cast<RouterEntry*>(node->element) : nullptr;
}

// A line in parentheses: another station holds the router. It can be
// neither selected nor registered; the previous selection comes back.
void refuse_held_router(int position)
{
    Widget list = XmVANTEROWidgets->SelectionList;
    // After the bell the refused line is deselected, and the earlier selection is restored unless
    // sel_pos is -1.
    XBell(XtDisplay(list), 0);
    XmListDeselectAllItems(list);
    if (helpfunc_selected_box.sel_pos != -1)
        helpfunc_select_line(list, helpfunc_selected_box.sel_pos);
    RouterEntry* entry = router_at(position);
    std::string text =
        message_format(MSG_ONLY_HOLDER_CAN_CONFIGURE, entry != nullptr ? entry->holder : "",
                       entry != nullptr ? entry->name : "");
    helpfunc_error_popup(text.c_str(), 0, ERROR_KIND_ERROR);
}

// Takes the line of a list callback as the selected router: name, hardware
// address, its position and the held flag of its entry as the exclusive
// flag; false, with nothing taken, for a line in parentheses.
bool take_line(XmListCallbackStruct* cbs)
{
    // The entry is looked up by the same position as the item, which relies on the list lines and
    // main_router_list staying in step.
    std::string item = helpfunc_xmstring_text(cbs->item);
    RouterEntry* entry = router_at(cbs->item_position);
    return router_session_select(item.c_str(), cbs->item_position,
                                 entry != nullptr && entry->held != 0);
}

void register_router(uint32_t address)
{
    WidgetTable* t = XmVANTEROWidgets;
    // Sent to an address two routers answer at, the open could reach the
    // router the user did not choose.
    if (address != 0 && !registration_address_unique())
        return;
    // Registration starts before the address test, so a router without an address also becomes the
    // session's router.
    router_session_start_registration();
    if (address == 0) {
        // No address to open: the router can only be given its settings and
        // firmware, or let go.
        helpfunc_main_state(MainState::UNCONFIGURED_ROUTER);
        return;
    }
    // The list and Register are disabled and the busy cursor is set before the open, so a second
    // registration cannot start while cbfunc_open waits for the answer.
    router_session_begin_action();
    XtSetSensitive(t->SelectionList, False);
    XtSetSensitive(t->Open, False);
    helpfunc_set_cursor(1);
    // The unit at the address may have changed since the scan: only the
    // one the line shows is opened.
    if (highstate_open_listed_router(cbfunc_open, address, helpfunc_selected_box.hw) == 0) {
        // The back end did not start the open (busy with a state query, or
        // the address is the broadcast address): no answer will come, so
        // the main window must not wait for one.
        router_session_end_action();
        // These steps undo the ones made before the open.
        helpfunc_set_cursor(0);
        XtSetSensitive(t->SelectionList, True);
        XtSetSensitive(t->Open, True);
    }
}

void select_line(XmListCallbackStruct* cbs)
{
    WidgetTable* t = XmVANTEROWidgets;
    int* positions = nullptr;
    int count = 0;
    // XmListGetSelectedPos returns False when nothing is selected, and the count is forced to 0.
    // In single-select mode, clicking the selected line deselects it, which disables Register
    // here.
    if (!XmListGetSelectedPos(t->SelectionList, &positions, &count))
        count = 0;
    // The position array belongs to the caller and is freed with XtFree.
    if (positions != nullptr)
        XtFree(reinterpret_cast<char*>(positions));
    if (count == 0) {
        XtSetSensitive(t->Open, False);
        return;
    }
    // A held line is refused; the previous selection is restored and Register keeps its state.
    if (!take_line(cbs)) {
        refuse_held_router(cbs->item_position);
        return;
    }
    XtSetSensitive(t->Open, True);
}

// A double click, or Return on the list: Return comes without a selection
// before it, so the line and its position are taken from this call.
void double_click(XmListCallbackStruct* cbs)
{
    if (!take_line(cbs)) {
        refuse_held_router(cbs->item_position);
        return;
    }
    // The line is selected explicitly because Return arrives without a selection; the name
    // take_line stored is then resolved to an address, and 0 leads to the unconfigured state.
    helpfunc_select_line(XmVANTEROWidgets->SelectionList, cbs->item_position);
    register_router(myutil_get_host_addr(helpfunc_selected_box.name));
}

void deregister()
{
    WidgetTable* t = XmVANTEROWidgets;
    // The selection and the main state are cleared first, then the session, the router connection
    // and the tables. Focus returns to Overview, the form's default button.
    XmListDeselectAllItems(t->SelectionList);
    helpfunc_main_state(MainState::IDLE);
    router_session_forget_router();
    highstate_close_router();
    main_forget_tables();
    helpfunc_popdown(Dialog::Error2Dialog);
    XmProcessTraversal(t->Overview, XmTRAVERSE_CURRENT);
}

void router_settings()
{
    // Both dialog layouts are created before any data goes into them. For a name that resolves to
    // address 0, the session's defaults are applied before the router dialog is filled.
    helpfunc_create_layout(Dialog::RConfigDialog);
    helpfunc_create_layout(Dialog::SetPWDialog);
    helpfunc_set_setpw_data(&helpfunc_selected_box.cfg);
    if (myutil_get_host_addr(helpfunc_selected_box.name) == 0)
        router_session_use_defaults();
    helpfunc_set_rconfig_data(&helpfunc_selected_box.cfg);
    helpfunc_popup(Dialog::RConfigDialog);
}

void accounting()
{
    // The work is handed to request_gate_run as a lambda, which reads main_line_list when it runs;
    // the notice appears only for more than ACCOUNTING_NOTICE_LINES lines.
    router_session_begin_action();
    request_gate_run([] {
        int lines = main_line_list != nullptr ? main_line_list->count : 0;
        if (lines > ACCOUNTING_NOTICE_LINES)
            helpfunc_scan_popup(message_text(MSG_GETTING_DATA), 0, 1);
        highstate_get_accounting(cbfunc_accounting, main_line_list);
    });
}

void overview()
{
    router_overview_start();
}

}  // namespace

Widget FileMenuLayout(Widget cascade)
{
    Widget menu = va_create(CreatePulldownMenu, cascade, "FileMenu", XmNshadowThickness, 1);
    push_button(menu, "Exit", MAIN_ACTION_QUIT);
    return menu;
}

Widget MainMenuBarLayout(Widget form)
{
    // The names, in order, are the bar, the File cascade and its menu, then the Help cascade and
    // its menu; the list ends with 0.
    MenuBar menus =
        helpfunc_menu_bar(form, {"MainMenuBar", "File", "FileMenu", "Help", "HelpMenu", 0});
    FileMenuLayout(menus.file);
    push_button(menus.help_menu, "HelpHelp", MAIN_ACTION_HELP);
    return menus.bar;
}

Widget MainFormLayout(Widget shell, WidgetTable* table)
{
    // The form is created unmanaged with a fixed 500 by 450 size and XmRESIZE_NONE, so its
    // children cannot resize it; only the shell is widened, by fit_router_list.
    Widget form = XtVaCreateWidget("MainForm", xmFormWidgetClass, shell, XmNwidth, 500, XmNheight,
                                   450, XmNmarginWidth, 0, XmNmarginHeight, 0, XmNresizePolicy,
                                   XmRESIZE_NONE, XmNshadowThickness, 1, nullptr);

    Widget bar = MainMenuBarLayout(form);
    Widget head = left_label(form, "HeadLine", bar);
    Widget main_label = left_label(form, "MainLabel", head);

    // Each label and button hangs under the one before it: 10 pixels below MainLabel, 5 pixels
    // between groups, and no gap between a label and its button.
    Widget config_label = column_label(form, "ConfigLabel", main_label, 10);
    table->ConfigureRouter =
        column_button(form, "ConfigureRouter", config_label, MAIN_ACTION_ROUTER);
    table->ConfigureLines =
        column_button(form, "ConfigureLines", table->ConfigureRouter, MAIN_ACTION_LINES);
    Widget linemon_label = column_label(form, "LineMonitorLabel", table->ConfigureLines, 5);
    table->LineMonitor = column_button(form, "LineMonitor", linemon_label, MAIN_ACTION_LINEMON);
    Widget accounting_label = column_label(form, "AccountingLabel", table->LineMonitor, 5);
    table->Accounting = column_button(form, "Accounting", accounting_label, MAIN_ACTION_ACCOUNTING);

    // Register and Deregister sit side by side at the bottom left and start insensitive;
    // select_line enables Register.
    table->Open = push_button(form, "Open", MAIN_ACTION_REGISTER, XmNleftAttachment, XmATTACH_FORM,
                              XmNleftOffset, 5, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset,
                              20, XmNwidth, BOTTOM_BUTTON_WIDTH, XmNdefaultButtonShadowThickness, 2,
                              XmNsensitive, False);

    table->Close = push_button(
        form, "Close", MAIN_ACTION_DEREGISTER, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        table->Open, XmNleftOffset, 1, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 20,
        XmNwidth, BOTTOM_BUTTON_WIDTH, XmNdefaultButtonShadowThickness, 2, XmNsensitive, False);

    // The logo is created unmanaged, gets its pixmap and callback, and is then managed.
    // XmMULTICLICK_DISCARD drops the extra clicks of a double click, so About opens once.
    Widget logo = XtVaCreateWidget("IconButton", xmPushButtonWidgetClass, form, XmNlabelType,
                                   XmPIXMAP, XmNrightAttachment, XmATTACH_POSITION,
                                   XmNrightPosition, 98, XmNbottomAttachment, XmATTACH_POSITION,
                                   XmNbottomPosition, 98, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                   XmNshadowThickness, 0, XmNhighlightThickness, 0, XmNtraversalOn,
                                   False, XmNmultiClick, XmMULTICLICK_DISCARD, nullptr);
    XtVaSetValues(logo, XmNlabelPixmap, BitmapFileToPixmap(logo, "quarn"), nullptr);
    XtAddCallback(logo, XmNactivateCallback, AboutCB, nullptr);
    XtManageChild(logo);

    table->Overview =
        push_button(form, "Overview", MAIN_ACTION_OVERVIEW, XmNrightAttachment, XmATTACH_WIDGET,
                    XmNrightWidget, logo, XmNrightOffset, 6, XmNbottomAttachment, XmATTACH_FORM,
                    XmNbottomOffset, 20, XmNwidth, OVERVIEW_WIDTH, XmNshowAsDefault, 1,
                    XmNdefaultButtonShadowThickness, 2, XmNsensitive, False);
    // Return in the form activates Overview, except in the list, where Return is the list's
    // default action.
    XtVaSetValues(form, XmNdefaultButton, table->Overview, nullptr);

    // XmCreateScrolledList returns the list itself; the form attaches its parent, the scrolled
    // window. The list sits left of ConfigureLines, below MainLabel and above Open.
    table->SelectionList =
        va_create(XmCreateScrolledList, form, "SelectionList", XmNselectionPolicy, XmSINGLE_SELECT,
                  XmNscrollBarDisplayPolicy, XmSTATIC, XmNvisibleItemCount, LIST_VISIBLE_LINES);
    XtVaSetValues(XtParent(table->SelectionList), XmNleftAttachment, XmATTACH_FORM, XmNleftOffset,
                  10, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, table->ConfigureLines,
                  XmNrightOffset, 5, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, main_label,
                  XmNtopOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                  table->Open, XmNbottomOffset, 20, nullptr);
    // Single selection handles clicks, and the default action handles double clicks and Return.
    XtAddCallback(table->SelectionList, XmNsingleSelectionCallback, MainCB,
                  action_data(MAIN_ACTION_SELECT));
    XtAddCallback(table->SelectionList, XmNdefaultActionCallback, MainCB,
                  action_data(MAIN_ACTION_DOUBLE_CLICK));
    XtManageChild(table->SelectionList);

    XtManageChild(form);
    return form;
}

void MainCB(Widget, XtPointer client, XtPointer call)
{
    int code = action_code(client);
    // Codes outside 0..MAIN_ACTION_SELECT are ignored; the check treats MAIN_ACTION_SELECT as the
    // highest code.
    if (code < 0 || code > MAIN_ACTION_SELECT)
        return;
    // One operation at a time: while the program waits for the router only
    // Quit is taken.
    if (action_running && code != MAIN_ACTION_QUIT)
        return;
    // The call data is cast for every code, but it is only dereferenced, after a null check, by
    // the two list actions.
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    switch (code) {
    case MAIN_ACTION_QUIT:
        quit_program();
        break;
    case MAIN_ACTION_HELP:
        helpfunc_popup_help(Dialog::MainWindow);
        break;
    case MAIN_ACTION_ROUTER:
        router_settings();
        break;
    case MAIN_ACTION_LINES:
        helpfunc_popup(Dialog::ConfigDialog);
        break;
    case MAIN_ACTION_LINEMON:
        helpfunc_popup(Dialog::LineMonDialog);
        // The dialog is popped up before monitoring starts.
        linemon_start();
        break;
    case MAIN_ACTION_ACCOUNTING:
        accounting();
        break;
    case MAIN_ACTION_OVERVIEW:
        overview();
        break;
    case MAIN_ACTION_REGISTER:
        // Button callbacks carry no list item, so the name stored at selection time is used.
        register_router(myutil_get_host_addr(helpfunc_selected_box.name));
        break;
    case MAIN_ACTION_DOUBLE_CLICK:
        if (cbs != nullptr)
            double_click(cbs);
        break;
    case MAIN_ACTION_DEREGISTER:
        deregister();
        break;
    case MAIN_ACTION_SELECT:
        if (cbs != nullptr)
            select_line(cbs);
        break;
    }
}

void AboutCB(Widget, XtPointer, XtPointer)
{
    helpfunc_popup(Dialog::AboutDialog);
}

namespace {

// The router list shows every line whole, its "<- Same Address" mark
// included: the main window grows by what the widest line lacks, as far as
// the screen allows. It never shrinks on its own: the user may have made it
// wider.
void fit_router_list()
{
    // The width needed is the widest item plus margin, shadow and highlight on both sides. Widest
    // 420 with 2, 2 and 1 needs 430, so a 400-pixel list lacks 30 and the shell grows by 30,
    // capped at the screen width minus the shell's x.
    Widget list = XmVANTEROWidgets->SelectionList;
    XmStringTable items = nullptr;
    int count = 0;
    XmFontList fonts = nullptr;
    Dimension width = 0, margin = 0, shadow = 0, highlight = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, XmNfontList, &fonts, XmNwidth,
                  &width, XmNlistMarginWidth, &margin, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, nullptr);
    if (fonts == nullptr)
        return;
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        const int w = static_cast<int>(XmStringWidth(fonts, items[i]));
        if (w > widest)
            widest = w;
    }
    const int lacking = widest + 2 * (margin + shadow + highlight) - static_cast<int>(width);
    if (lacking <= 0)
        return;
    Widget shell = XmVANTERO;
    Position x = 0;
    Dimension shell_width = 0;
    XtVaGetValues(shell, XmNx, &x, XmNwidth, &shell_width, nullptr);
    int grown = shell_width + lacking;
    // A negative x counts as 0; the shell's width is set only when it grows.
    const int room = WidthOfScreen(XtScreen(shell)) - (x > 0 ? x : 0);
    if (grown > room)
        grown = room;
    if (grown > shell_width)
        XtVaSetValues(shell, XmNwidth, static_cast<Dimension>(grown), nullptr);
}

}  // namespace

void cbfunc_net_scan(ScanAnswer* answer)
{
    // The lines are read fresh from the widget for each answer, so the duplicate check sees the
    // lines added by earlier answers and any marks they carry.
    Widget list = XmVANTEROWidgets->SelectionList;
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(helpfunc_xmstring_text(items[i]));

    std::string line;
    RouterEntry entry{};
    // The station's own address keeps routers it holds out of parentheses.
    switch (router_list_merge(*answer, myutil_get_my_ip(), lines, &line, &entry)) {
    case ScanMerge::END:
        // At the end marker the busy cursor is cleared and the scan dialog closes; nothing is
        // appended.
        helpfunc_set_cursor(0);
        helpfunc_popdown(Dialog::ScanDialog);
        return;
    case ScanMerge::IGNORE:
        return;
    case ScanMerge::APPEND:
        break;
    }
    CompoundString item(line.c_str());
    // Position 0 appends at the end, matching list_append, so line n and entry n stay together.
    XmListAddItemUnselected(list, item, 0);
    // The record is heap-allocated and owned by main_router_list; without a list it is freed at
    // once.
    auto* record = static_cast<RouterEntry*>(myutil_malloc(sizeof(RouterEntry)));
    *record = entry;
    if (main_router_list != nullptr)
        main_router_list->ops->list_append(main_router_list, record);
    else
        std::free(record);
    // Shared addresses are marked after the append so the new line counts, and the list is fitted
    // last because marks lengthen lines.
    registration_mark_shared_addresses();
    fit_router_list();
}
