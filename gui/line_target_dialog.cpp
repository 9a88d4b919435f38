/*
 * Builds and runs the line target configuration dialog. Its list, Open, Add and Delete edit
 * main_line_list, and its table buttons reach the route and filter dialogs; edits go to
 * main_line_list, main_route_list and main_filter_list in place. The matching *_copy lists hold
 * what a registration delivered or what was last written. Cancel puts copies of those back, and OK
 * hands both sets to interface_save_config behind the request gate. cbfunc_get_config installs a
 * registration's tables and takes the copies, and cbfunc_put_config, called back when the write
 * ends, makes the written tables the new copies.
 */
#include "line_target_dialog.h"

#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config_file.h"
#include "dialog_builders.h"
#include "dialog_entry_points.h"
#include "dialog_registry.h"
#include "display_services.h"
#include "display_texts.h"
#include "file_messages.h"
#include "filter_default.h"
#include "globals.h"
#include "highstate.h"
#include "line_target_editor.h"
#include "line_target_fields.h"
#include "list.h"
#include "list_lines.h"
#include "main_window_states.h"
#include "message_tables.h"
#include "protocols.h"
#include "record_defaults.h"
#include "request_gate.h"
#include "table_sync.h"
#include "table_write_mark.h"
#include "toolkit.h"
#include "unknown_protocols_notice.h"
#include "widget_table.h"

// Title, menus, labels, buttons and the list, in the order of the widgets.
// The head line's title is one of the application-wide lines.
extern const char* const ConfigDialogResources[] = {
    "XmQORVEL*ConfigDialog.dialogTitle: Target Configuration",
    "XmQORVEL*ConfigDialog*ConfigFileCascade.labelString: File",
    "XmQORVEL*ConfigDialog*ConfigFileCascade.mnemonic: F",
    "XmQORVEL*ConfigFileMenu.ConfigLoad.labelString: Load",
    "XmQORVEL*ConfigFileMenu.ConfigLoad.mnemonic: L",
    "XmQORVEL*ConfigFileMenu.ConfigSave.labelString: Save",
    "XmQORVEL*ConfigFileMenu.ConfigSave.mnemonic: S",
    "XmQORVEL*ConfigDialog*ConfigHelpCascade.labelString: Help",
    "XmQORVEL*ConfigDialog*ConfigHelpCascade.mnemonic: H",
    "XmQORVEL*ConfigHelpMenu.ConfigHelpHelp.labelString: Help",
    "XmQORVEL*ConfigHelpMenu.ConfigHelpHelp.mnemonic: H",
    "XmQORVEL*ConfigDialog.ConfigHeader.labelString: Line Targets",
    "XmQORVEL*ConfigDialog.ConfigHeader.fontList: -adobe-helvetica-bold-r-*--14-*-*-*-*-*-*-1",
    "XmQORVEL*ConfigDialog.ConfigIDLabel.labelString: Router:",
    "XmQORVEL*ConfigDialog.ConfigIDLabel.fontList: -adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "XmQORVEL*ConfigDialog.ConfigOk.labelString: OK",
    "XmQORVEL*ConfigDialog.ConfigClose.labelString: Cancel",
    "XmQORVEL*ConfigDialog*DefineRouteTable.labelString: Routing Table",
    "XmQORVEL*ConfigDialog*DefineFilterTable.labelString: Filter Table",
    "XmQORVEL*ConfigDialog*TableLabel.labelString: Table Definitions",
    "XmQORVEL*ConfigDialog*TableLabel.fontList: -adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "XmQORVEL*ConfigDialog*OpenLine.labelString: Open",
    "XmQORVEL*ConfigDialog*AddLine.labelString: Add",
    "XmQORVEL*ConfigDialog*DeleteLine.labelString: Delete",
    "XmQORVEL*ConfigDialog*LineList.background: cornsilk",
    "XmQORVEL*ConfigDialog*LineList.fontList: -adobe-courier-medium-r-normal--12-120-75-75-m-70-iso8859-1",
    nullptr,
};

namespace {

// Fixed widths for the OK/Cancel pair, the table and line buttons, and the router label, whose
// size is not recomputed from its text.
constexpr int OK_CANCEL_WIDTH = 90;
constexpr int TABLE_BUTTON_WIDTH = 100;
constexpr int ID_LABEL_WIDTH = 70;
// The list's visible item count, which sets the list's height; the line form does not resize, so
// the form must still hold the list at this height.
constexpr int LIST_VISIBLE_LINES = 10;

// Each button built here is wired to ConfigCB with its ConfigAction; the trailing pairs go on as
// resource name/value pairs.
template <typename... Pairs>
Widget push_button(Widget parent, const char* name, ConfigAction a, Pairs... pairs)
{
    return helpfunc_push_button(parent, name, ConfigCB, a, pairs...);
}

// Builds the File and Help menus under the widget names the resource lines above refer to, and
// returns the bar so the head line can hang below it.
Widget menu_bar(Widget form)
{
    MenuBar menus = helpfunc_menu_bar(form, {"ConfigMenuBar", "ConfigFileCascade", "ConfigFileMenu",
                                             "ConfigHelpCascade", "ConfigHelpMenu", 1});
    push_button(menus.file_menu, "ConfigLoad", CONFIG_LOAD);
    push_button(menus.file_menu, "ConfigSave", CONFIG_SAVE);
    push_button(menus.help_menu, "ConfigHelpHelp", CONFIG_HELP);
    return menus.bar;
}

// The list, its buttons and the table buttons, bottom up. The spacings are
// those that leave room for the list's ten lines in the dialog's height.
void line_form_children(Widget line_form, WidgetTable* table)
{
    // Start of a bottom-up chain: each later widget attaches its bottom to the one created before
    // it, so the creation order is the stacking order.
    Widget separator = XtVaCreateManagedWidget(
        "BottomSeparator", xmSeparatorWidgetClass, line_form, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    table->DefineRouteTable =
        push_button(line_form, "DefineRouteTable", CONFIG_ROUTES, XmNleftAttachment, XmATTACH_FORM,
                    XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator,
                    XmNbottomOffset, 5, XmNwidth, TABLE_BUTTON_WIDTH);

    table->DefineFilterTable =
        push_button(line_form, "DefineFilterTable", CONFIG_FILTERS, XmNleftAttachment,
                    XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                    table->DefineRouteTable, XmNbottomOffset, 5, XmNwidth, TABLE_BUTTON_WIDTH);

    Widget table_label = XtVaCreateManagedWidget(
        "TableLabel", xmLabelWidgetClass, line_form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
        table->DefineFilterTable, XmNbottomOffset, 3, nullptr);

    // Open and Delete start insensitive because both need a selected line; line_buttons switches
    // them with the selection.
    table->OpenLine =
        push_button(line_form, "OpenLine", CONFIG_OPEN, XmNleftAttachment, XmATTACH_FORM,
                    XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, table_label,
                    XmNbottomOffset, 6, XmNwidth, TABLE_BUTTON_WIDTH, XmNsensitive, False);

    // Left edge at position 50 (the middle of the form) shifted left by half the button width;
    // with width 100 the offset is -50, which centres the button.
    table->AddLine = push_button(
        line_form, "AddLine", CONFIG_ADD, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 50,
        XmNleftOffset, -TABLE_BUTTON_WIDTH / 2, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, table_label, XmNbottomOffset, 6, XmNwidth, TABLE_BUTTON_WIDTH);

    table->DeleteLine =
        push_button(line_form, "DeleteLine", CONFIG_DELETE, XmNrightAttachment, XmATTACH_FORM,
                    XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, table_label,
                    XmNbottomOffset, 6, XmNwidth, TABLE_BUTTON_WIDTH, XmNsensitive, False);

    Widget list =
        va_create(XmCreateScrolledList, line_form, "LineList", XmNselectionPolicy, XmSINGLE_SELECT,
                  XmNscrollBarDisplayPolicy, XmSTATIC, XmNvisibleItemCount, LIST_VISIBLE_LINES);
    // Hung from the top only: the list keeps the height of its ten lines.
    XtVaSetValues(XtParent(list), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNtopAttachment, XmATTACH_FORM, nullptr);
    // A double click or Return opens the line at once; a single selection only updates Open and
    // Delete.
    XtAddCallback(list, XmNdefaultActionCallback, ConfigCB, action_data(CONFIG_DOUBLE_CLICK));
    XtAddCallback(list, XmNsingleSelectionCallback, ConfigCB, action_data(CONFIG_SELECT));
    XtManageChild(list);
    table->LineList = list;
}

// A missing list counts as zero lines, so the checks below work before any tables exist.
int count_of(const ListObject* list)
{
    return list != nullptr ? list->count : 0;
}

// Open and Delete are always switched together, as both act on the selected line.
void line_buttons(bool sensitive)
{
    XtSetSensitive(XmVANTEROWidgets->OpenLine, sensitive ? True : False);
    XtSetSensitive(XmVANTEROWidgets->DeleteLine, sensitive ? True : False);
}

// Turns a table outcome into a main window state; Unchanged leaves the main window as it is.
void apply_buttons(TablesButtons buttons)
{
    switch (buttons) {
    case TablesButtons::Unchanged:
        break;
    case TablesButtons::WithLineTargets:
        helpfunc_main_state(MainState::REGISTERED_LINES);
        break;
    case TablesButtons::NoLineTargets:
        helpfunc_main_state(MainState::REGISTERED_NO_LINES);
        break;
    case TablesButtons::UnknownProtocols:
        helpfunc_main_state(MainState::REGISTERED_UNKNOWN);
        break;
    }
}

// Destroys the list in *edited and stores what copy's list_copy returns in its place; a null copy
// leaves *edited as it is, so nothing is destroyed without a replacement.
void replace_by_copy(ListObject** edited, ListObject* copy)
{
    if (copy == nullptr)
        return;
    if (*edited != nullptr)
        (*edited)->ops->list_destroy(*edited);
    *edited = copy->ops->list_copy(copy);
}

// Opens the editor on the line target at a 1-based position of the list.
void edit_line(int position)
{
    // Without a list, or for a position outside 1..count, nothing happens; with 3 lines a position
    // of 0 or 4 is ignored.
    if (main_line_list == nullptr || position < 1 || position > main_line_list->count)
        return;
    ListNode* node = main_line_list->ops->list_get_at(main_line_list, position);
    if (node == nullptr || node->element == nullptr)
        return;
    // The editor is built before it is filled: the first use may well be a
    // double click.
    helpfunc_create_layout(Dialog::Config2Dialog);
    // selected_elem records the node under edit; add_line and delete_line clear it.
    selected_elem = node;
    helpfunc_select_line(XmVANTEROWidgets->LineList, position);
    line_buttons(true);
    helpfunc_set_config2_data(static_cast<const LineTarget*>(node->element));
    // CreateRoute is hidden when an existing line is opened and shown again by add_line for a new
    // one.
    XtUnmanageChild(XmVANTEROWidgets->CreateRoute);
    helpfunc_popup(Dialog::Config2Dialog);
}

void add_line()
{
    // No list, or a count at the limit line_target_can_add sets for the selected box's line type,
    // leaves the editor closed.
    if (main_line_list == nullptr ||
        !line_target_can_add(main_line_list->count, helpfunc_selected_box.cfg.line_type))
        return;
    // A new line has no node behind it and starts from line_defaults.
    selected_elem = nullptr;
    helpfunc_create_layout(Dialog::Config2Dialog);
    helpfunc_set_config2_data(&line_defaults);
    XtManageChild(XmVANTEROWidgets->CreateRoute);
    helpfunc_popup(Dialog::Config2Dialog);
}

void delete_line()
{
    // The first selected line is removed from the edited list only; Cancel brings it back from the
    // copy, and OK sends the removal.
    const int position = helpfunc_first_selected(XmVANTEROWidgets->LineList);
    if (main_line_list == nullptr || position < 1)
        return;
    selected_elem = nullptr;
    main_line_list->ops->list_remove_at(main_line_list, position);
    line_buttons(false);
    helpfunc_popup(Dialog::ConfigDialog);
}

void write_tables()
{
    // After a failure the tables are gone; there is nothing left to write.
    if (main_line_list == nullptr || main_line_list_copy == nullptr)
        return;
    // A default rule the router has no room for is refused before anything
    // is sent, or the router would keep letting everything through.
    if (filter_table_room(main_filter_list) != FilterRoom::Fits) {
        helpfunc_error_popup(added_text(AddedText::NoRoomForDefault), 0, 1);
        return;
    }
    if (tables_write_shows_notice(main_line_list, main_line_list_copy, main_route_list,
                                  main_route_list_copy, main_filter_list, main_filter_list_copy))
        helpfunc_scan_popup(message_text(MSG_PUTTING_DATA), 0, 1);
    // The session action begun here ends in cbfunc_put_config, which interface_save_config is
    // given as its callback.
    router_session_begin_action();
    // The cursor, the write mark and the save are all done inside the gate's callback, so they
    // happen together when the gate runs it.
    request_gate_run([] {
        helpfunc_set_cursor(1);
        table_write_started();
        interface_save_config(main_line_list, main_line_list_copy, main_route_list,
                              main_route_list_copy, main_filter_list, main_filter_list_copy,
                              cbfunc_put_config);
    });
}

// Replaces each edited table with a copy of its *_copy list; a table without a copy keeps its
// edits.
void cancel_edits()
{
    selected_elem = nullptr;
    replace_by_copy(&main_line_list, main_line_list_copy);
    replace_by_copy(&main_route_list, main_route_list_copy);
    replace_by_copy(&main_filter_list, main_filter_list_copy);
    helpfunc_popdown(Dialog::ConfigDialog);
    // The selection is cleared along with Open and Delete, so the buttons never stay on without a
    // selected line.
    XmListDeselectAllItems(XmVANTEROWidgets->LineList);
    line_buttons(false);
}

// The resource text of the unknown-protocols notice, taken before the
// program first changes it, so that a translated text comes back whenever
// it tells the truth.
std::string& notice_resource_text()
{
    // Function-local static, filled once on the first notice and kept for the program's run.
    static std::string text;
    return text;
}

void show_unknown_protocols(UnknownDefinitions definitions, bool saved, const char* add_name,
                            const char* save_name)
{
    helpfunc_create_layout(Dialog::Error2Dialog);
    Widget message = XmVANTEROWidgets->Error2DialogMessage;
    if (message != nullptr) {
        // Read once, on the first notice, before helpfunc_set_label ever overwrites the label;
        // later reads would only return the program's own text.
        static bool taken = false;
        if (!taken) {
            notice_resource_text() = helpfunc_label_text(message);
            taken = true;
        }
        // The standard case shows the resource text; any other case builds a text from the
        // definitions, whether the save succeeded and the two file names.
        const std::string text =
            unknown_notice_is_standard(definitions, saved, add_name, save_name)
                ? notice_resource_text()
                : unknown_protocols_notice(definitions, saved, add_name, save_name);
        helpfunc_set_label(message, text.c_str());
    }
    helpfunc_popup(Dialog::Error2Dialog);
}

}  // namespace

// Builds the dialog top down: the menu bar, then the head line and header, then the router label
// and field beside the header, OK and Cancel on the bottom edge, and the line form stretched
// between the header and OK. The form is also stored in table->ConfigDialog.
Widget ConfigDialogLayout(Widget parent, WidgetTable* table)
{
    Widget form = helpfunc_create_form_dialog(parent, Dialog::ConfigDialog);

    Widget bar = menu_bar(form);
    Widget head = XtVaCreateManagedWidget(
        "HeadLine", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, bar, XmNtopOffset, 10, nullptr);
    Widget header = XtVaCreateManagedWidget(
        "ConfigHeader", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, head, XmNtopOffset, 10, nullptr);
    Widget id_label = XtVaCreateManagedWidget(
        "ConfigIDLabel", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING, XmNwidth,
        ID_LABEL_WIDTH, XmNrecomputeSize, False, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
        header, XmNleftOffset, 20, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, header,
        nullptr);
    // A text field that cannot be edited, focused or traversed and has no shadow or highlight, so
    // it looks like a plain label beside the header.
    table->ConfigIDText = XtVaCreateManagedWidget(
        "ConfigIDText", xmTextFieldWidgetClass, form, XmNeditable, False, XmNcursorPositionVisible,
        False, XmNshadowThickness, 0, XmNhighlightThickness, 0, XmNtraversalOn, False,
        XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, id_label, XmNrightAttachment,
        XmATTACH_FORM, XmNrightOffset, 10, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget,
        header, XmNtopOffset, -5, nullptr);
    table->ConfigOk =
        push_button(form, "ConfigOk", CONFIG_OK, XmNleftAttachment, XmATTACH_POSITION,
                    XmNleftPosition, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                    XmNwidth, OK_CANCEL_WIDTH, XmNshowAsDefault, 1);

    table->ConfigClose = push_button(form, "ConfigClose", CONFIG_CANCEL, XmNrightAttachment,
                                     XmATTACH_POSITION, XmNrightPosition, 90, XmNbottomAttachment,
                                     XmATTACH_FORM, XmNbottomOffset, 10, XmNwidth, OK_CANCEL_WIDTH);
    // Return activates OK and the Cancel key activates Cancel.
    XtVaSetValues(form, XmNdefaultButton, table->ConfigOk, XmNcancelButton, table->ConfigClose,
                  nullptr);

    // Created unmanaged and managed only after its children exist, so the form does its layout
    // once; XmRESIZE_NONE keeps its size from following the children.
    Widget line_form = XtVaCreateWidget(
        "LineForm", xmFormWidgetClass, form, XmNresizePolicy, XmRESIZE_NONE, XmNleftAttachment,
        XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, header, XmNtopOffset, 10,
        XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, table->ConfigOk, XmNbottomOffset, 6,
        nullptr);
    line_form_children(line_form, table);
    XtManageChild(line_form);

    helpfunc_list_colours(form, table->LineList);
    // Tab moves through these groups in the order they are added here.
    for (Widget w :
         {table->LineList, table->OpenLine, table->AddLine, table->DeleteLine,
          table->DefineFilterTable, table->DefineRouteTable, table->ConfigClose, table->ConfigOk})
        XmAddTabGroup(w);

    table->ConfigDialog = form;
    return form;
}

// Refills the list from main_line_list. Add is enabled only while line_target_can_add allows
// another line for the current count and the selected box's line type.
void ConfigDialogSetData()
{
    WidgetTable* t = XmVANTEROWidgets;
    helpfunc_fill_line_list(t->LineList);
    const bool can_add =
        line_target_can_add(count_of(main_line_list), helpfunc_selected_box.cfg.line_type);
    XtSetSensitive(t->AddLine, can_add ? True : False);
    // The list comes back without a selection, so there is nothing to open
    // or delete until the user picks a line.
    line_buttons(false);
}

// Rebuilds the items from line_target_list_lines; the positions in this widget are the ones
// edit_line and delete_line pass on to main_line_list.
void helpfunc_fill_line_list(Widget list)
{
    if (list == nullptr)
        return;
    XmListDeleteAllItems(list);
    for (const std::string& line : line_target_list_lines(main_line_list)) {
        CompoundString item(line.c_str());
        XmListAddItemUnselected(list, item, 0);
    }
    XmListDeselectAllItems(list);
}

void ConfigCB(Widget, XtPointer client, XtPointer call)
{
    // Codes outside CONFIG_LOAD..CONFIG_SELECT are dropped before the switch.
    const int code = action_code(client);
    // While the tables are being written every action waits for the end.
    if (action_running || code < CONFIG_LOAD || code > CONFIG_SELECT)
        return;
    WidgetTable* t = XmVANTEROWidgets;
    // call is a list callback record only for the list's own callbacks; CONFIG_DOUBLE_CLICK is the
    // only case that reads it.
    auto* cbs = static_cast<XmListCallbackStruct*>(call);
    switch (code) {
    case CONFIG_LOAD:
        helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
        break;
    case CONFIG_SAVE:
        helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
        break;
    case CONFIG_HELP:
        helpfunc_popup_help(Dialog::ConfigDialog);
        break;
    case CONFIG_OPEN:
        // Opens the first selected line; any position below 1 makes edit_line do nothing.
        edit_line(helpfunc_first_selected(t->LineList));
        break;
    case CONFIG_DOUBLE_CLICK:
        if (cbs != nullptr)
            edit_line(cbs->item_position);
        break;
    case CONFIG_ADD:
        add_line();
        break;
    case CONFIG_DELETE:
        delete_line();
        break;
    case CONFIG_FILTERS:
        helpfunc_popup(Dialog::FilterDialog);
        break;
    case CONFIG_ROUTES:
        helpfunc_popup(Dialog::RouteDialog);
        break;
    case CONFIG_OK:
        write_tables();
        break;
    case CONFIG_CANCEL:
        cancel_edits();
        break;
    case CONFIG_SELECT:
        line_buttons(helpfunc_first_selected(t->LineList) > 0);
        break;
    }
}

// Keeps the three tables a registration delivers, after main_forget_tables has dropped the earlier
// ones, and stores a list_copy of each as the router's state. When file_write_protocols reports
// unknown protocols, the tables are saved to an emergency file. The notice then names that file,
// or CFG_EMERGENCY_PATH if the save failed; otherwise the main state follows the line count.
// Either way the session action ends here.
void cbfunc_get_config(ListObject* lines, ListObject* routes, ListObject* filters)
{
    // A registration hands over the only tables there are.
    main_forget_tables();
    // The write mark is cleared here as well as in cbfunc_put_config.
    table_write_done();
    main_line_list = lines;
    main_line_list_copy = lines != nullptr ? lines->ops->list_copy(lines) : nullptr;
    main_route_list = routes;
    main_route_list_copy = routes != nullptr ? routes->ops->list_copy(routes) : nullptr;
    main_filter_list = filters;
    main_filter_list_copy = filters != nullptr ? filters->ops->list_copy(filters) : nullptr;

    helpfunc_set_cursor(0);
    helpfunc_popdown(Dialog::ScanDialog);

    int unknown = 0;
    SavedName added;
    // add_ok records whether the protocol file write succeeded; unknown_definitions_outcome uses
    // it for the notice.
    const bool add_ok = file_write_protocols(main_line_list, &unknown, &added) != 0;
    if (unknown) {
        apply_buttons(TablesButtons::UnknownProtocols);
        SavedName saved;
        const bool copied = file_save_emergency(main_line_list, main_route_list, main_filter_list,
                                                &helpfunc_selected_box.cfg, &saved) != 0;
        show_unknown_protocols(unknown_definitions_outcome(main_line_list, add_ok), copied,
                               file_add_shown_name(added),
                               copied ? saved.path : CFG_EMERGENCY_PATH);
    } else {
        apply_buttons(tables_buttons_after_read(count_of(main_line_list), false));
        // Focus moves to ConfigureRouter in the main window.
        XmProcessTraversal(XmVANTEROWidgets->ConfigureRouter, XmTRAVERSE_CURRENT);
    }
    router_session_end_action();
}

// Runs when the save ends. Both line counts are read before the copies are replaced, so old_lines
// is still the count the router held; 2 lines held and 3 written gives tables_buttons_after_write
// old 2, new 3. count decides whether the saved message asks for a deregistration.
void cbfunc_put_config(int count)
{
    const int new_lines = count_of(main_line_list);
    const int old_lines = count_of(main_line_list_copy);
    table_write_done();

    // What was written is now what the router holds.
    if (main_line_list != nullptr) {
        // Only with an edited line list are the written tables taken as the new copies; a missing
        // route or filter list keeps its old copy.
        replace_by_copy(&main_line_list_copy, main_line_list);
        if (main_route_list != nullptr)
            replace_by_copy(&main_route_list_copy, main_route_list);
        if (main_filter_list != nullptr)
            replace_by_copy(&main_filter_list_copy, main_filter_list);
    }

    WidgetTable* t = XmVANTEROWidgets;
    helpfunc_set_cursor(0);
    helpfunc_popdown(Dialog::ScanDialog);
    helpfunc_popdown(Dialog::ConfigDialog);
    // The selection is cleared with Open and Delete, but only once the list widget has been built.
    if (t->LineList != nullptr) {
        XmListDeselectAllItems(t->LineList);
        line_buttons(false);
    }
    apply_buttons(tables_buttons_after_write(old_lines, new_lines));
    if (tables_write_shows_saved_message(count))
        helpfunc_error_popup(message_text(MSG_SAVED_DEREGISTER_TO_ACTIVATE), 0, ERROR_KIND_MESSAGE);
    helpfunc_set_cursor(0);
    router_session_end_action();
}
