/*
 * Builds and drives the generic table dialogs: a list dialog showing the entries of one router
 * table, and an edit dialog for a single entry. A TableListDialog tailors both to one table
 * through widget-table member pointers, a pointer to the entry list, and functions such as lines,
 * listed, can_add and show. The actions keep the list's lines, the Add button and the Open and
 * Delete buttons in step with the entries. They pass the chosen node to the editor through the
 * global selected_elem, which table_list_edit_position looks up again before a store. The builders
 * lay out Motif forms with attachments: head line, router field, an inner form ending in a
 * separator, and bottom buttons.
 */
#include "table_list_dialog.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>

#include <cstdint>

#include "dialog_registry.h"
#include "display_services.h"
#include "globals.h"
#include "list.h"
#include "toolkit.h"

namespace {

constexpr int LIST_VISIBLE_LINES = 10;
constexpr int TABLE_BUTTON_WIDTH = 100;  // Open, Add, Delete
constexpr int BOTTOM_BUTTON_WIDTH = 90;  // Close, Help
constexpr int ID_LABEL_WIDTH = 70;
constexpr int ROW_LABEL_MARGIN = 9;  // lets a label stand as high as its field

// Reads a widget from the global widget table through a member pointer and gives null while that
// table does not exist; sensitive and table_list_set_lines skip a null widget.
Widget slot(Widget WidgetTable::*member)
{
    return XmVANTEROWidgets != nullptr ? XmVANTEROWidgets->*member : nullptr;
}

void sensitive(Widget w, bool on)
{
    if (w != nullptr)
        XtSetSensitive(w, on ? True : False);
}

// Open and Delete both act on the selected line, so they are switched on and off together.
void open_and_delete(const TableListDialog& d, bool on)
{
    sensitive(slot(d.open), on);
    sensitive(slot(d.remove), on);
}

// The pairs are resource name and value pairs, and the trailing nullptr ends Xt's varargs list, so
// callers must always pass them two by two.
template <typename... Pairs>
Widget label(Widget parent, const char* name, Pairs... pairs)
{
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, pairs..., nullptr);
}

// Head line, header and the router field that both kinds of dialog open
// with. Returns the router field.
Widget dialog_head(Widget form, const char* header_name, const char* id_label_name,
                   const char* id_text_name)
{
    Widget head = label(form, "HeadLine", XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2,
                        XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10);

    Widget header = label(form, header_name, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                          2, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, head, XmNtopOffset,
                          10, XmNalignment, XmALIGNMENT_BEGINNING);

    Widget id_label =
        label(form, id_label_name, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2,
              XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, header, XmNtopOffset, 8, XmNwidth,
              ID_LABEL_WIDTH, XmNrecomputeSize, False, XmNalignment, XmALIGNMENT_BEGINNING);

    // Read-only, without cursor, shadow, highlight or keyboard traversal, so the router field
    // reads like a label; its top is aligned with its label through the opposite-widget
    // attachment.
    Widget id_text = XtVaCreateManagedWidget(
        id_text_name, xmTextFieldWidgetClass, form, XmNleftAttachment, XmATTACH_WIDGET,
        XmNleftWidget, id_label, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
        XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, id_label, XmNeditable, False,
        XmNcursorPositionVisible, False, XmNshadowThickness, 0, XmNhighlightThickness, 0,
        XmNtraversalOn, False, XmNmarginHeight, 0, nullptr);
    return id_text;
}

// The inner form between the router field and the bottom buttons, with its
// separator along the bottom. Returns the separator through *separator.
Widget inner_form(Widget form, const char* name, Widget above, Widget below, Widget* separator)
{
    // Spans from the widget above to the one below and is managed only after its separator exists;
    // XmRESIZE_NONE keeps it from resizing itself as children are added.
    Widget inner = XtVaCreateWidget(
        name, xmFormWidgetClass, form, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
        XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, above, XmNtopOffset, 10, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, below, XmNbottomOffset, 10, XmNresizePolicy, XmRESIZE_NONE, nullptr);

    *separator = XtVaCreateManagedWidget(
        "BottomSeparator", xmSeparatorWidgetClass, inner, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(inner);
    return inner;
}

}  // namespace

// ------------------------------------------------------------- actions ---

void table_list_set_lines(Widget list, const std::vector<std::string>& lines)
{
    // An empty vector simply clears the list.
    if (list == nullptr)
        return;
    XmListDeleteAllItems(list);
    for (const std::string& line : lines) {
        CompoundString item(line.c_str());
        // Position 0 appends the item as the last line, so lines keep the vector's order.
        XmListAddItemUnselected(list, item, 0);
    }
    // Leaves nothing selected, so no stale selection survives a refill.
    XmListDeselectAllItems(list);
}

void table_list_fill(const TableListDialog& d)
{
    // d.entries points to the list pointer and is read on each call, so a list created or replaced
    // after the description was set up is still seen.
    ListObject* entries = *d.entries;
    table_list_set_lines(slot(d.list),
                         entries != nullptr ? d.lines(entries) : std::vector<std::string>());
    // Add is enabled only when a list exists and can_add accepts its current count.
    sensitive(slot(d.add), entries != nullptr && d.can_add(entries->count));
}

int table_list_selected(const TableListDialog& d)
{
    return helpfunc_first_selected(slot(d.list));
}

void table_list_open(const TableListDialog& d, int position)
{
    ListObject* entries = *d.entries;
    // Positions are 1-based like Motif list positions and are bounded by listed rather than the
    // list's count; with 3 listed entries, position 4 returns without opening anything.
    if (entries == nullptr || position < 1 || position > d.listed(entries))
        return;
    ListNode* node = entries->ops->list_get_at(entries, position);
    if (node == nullptr || node->element == nullptr)
        return;
    // The editor is created before show fills it, and selected_elem records which node a later
    // store writes back to.
    helpfunc_create_layout(d.editor);
    selected_elem = node;
    helpfunc_select_line(slot(d.list), position);
    d.show(node->element, position);
    helpfunc_popup(d.editor);
}

void table_list_add(const TableListDialog& d, const void* defaults)
{
    ListObject* entries = *d.entries;
    if (entries == nullptr || !d.can_add(entries->count))
        return;
    // A null selected_elem marks a new entry, for which table_list_edit_position gives 0; with 5
    // listed entries the new one is shown as position 6.
    selected_elem = nullptr;
    helpfunc_create_layout(d.editor);
    d.show(defaults, d.listed(entries) + 1);
    helpfunc_popup(d.editor);
}

void table_list_delete(const TableListDialog& d)
{
    ListObject* entries = *d.entries;
    const int position = table_list_selected(d);
    if (entries == nullptr || position < 1 || position > d.listed(entries))
        return;
    // After the removal no line is selected, so Open and Delete are switched off.
    entries->ops->list_remove_at(entries, position);
    open_and_delete(d, false);
    helpfunc_popup(d.table);
}

void table_list_selection(const TableListDialog& d)
{
    open_and_delete(d, table_list_selected(d) > 0);
}

void table_list_close(const TableListDialog& d)
{
    // Deselecting here means a reopened dialog starts with no selection and with Open and Delete
    // off.
    helpfunc_popdown(d.table);
    if (Widget list = slot(d.list))
        XmListDeselectAllItems(list);
    open_and_delete(d, false);
}

// Gives -1 when there is no list or the remembered node is no longer among the listed entries, 0
// for a new entry, and otherwise the node's 1-based place; a node third in the list gives 3.
int table_list_edit_position(const TableListDialog& d)
{
    ListObject* entries = *d.entries;
    if (entries == nullptr)
        return -1;
    if (selected_elem == nullptr)
        return 0;
    // The node must still be one of this table's listed entries: its place
    // is looked up rather than remembered, so nothing freed is ever written.
    const int listed = d.listed(entries);
    int position = 1;
    for (ListNode* node = entries->head; node != nullptr && position <= listed;
         node = node->next, ++position) {
        if (node == selected_elem)
            return position;
    }
    return -1;
}

void table_list_stored(const TableListDialog& d, int position)
{
    helpfunc_popdown(d.editor);
    // A position of 0 or below only closes the editor; otherwise the table comes back with the
    // stored line selected, so Open and Delete are enabled to match.
    if (position <= 0)
        return;
    helpfunc_popup(d.table);
    if (Widget list = slot(d.list))
        helpfunc_select_line(list, position);
    open_and_delete(d, true);
}

// XmTextFieldGetString returns an allocated copy that is copied into the std::string and then
// freed with XtFree; a null field or null text gives an empty string.
std::string table_field_text(Widget field)
{
    if (field == nullptr)
        return std::string();
    char* text = XmTextFieldGetString(field);
    if (text == nullptr)
        return std::string();
    std::string result(text);
    XtFree(text);
    return result;
}

// ------------------------------------------------------------ builders ---

TableLayout table_list_layout(Widget parent, Dialog dialog, const TableLayoutNames& names,
                              const TableLayoutCodes& codes, XtCallbackProc callback,
                              TableLayoutExtra extra, WidgetTable* table)
{
    TableLayout l = {};
    l.form = helpfunc_create_form_dialog(parent, dialog);
    l.id_text = dialog_head(l.form, names.header, names.id_label, names.id_text);
    // Close is built before the inner form, because the inner form is attached above it; it is
    // also the form's default button, so Return activates it.
    l.close = helpfunc_push_button(l.form, names.close, callback, codes.close, XmNleftAttachment,
                                   XmATTACH_POSITION, XmNleftPosition, 10, XmNbottomAttachment,
                                   XmATTACH_FORM, XmNbottomOffset, 10, XmNwidth,
                                   BOTTOM_BUTTON_WIDTH, XmNshowAsDefault, 1);
    XtVaSetValues(l.form, XmNdefaultButton, l.close, nullptr);

    l.help =
        helpfunc_push_button(l.form, names.help, callback, codes.help, XmNrightAttachment,
                             XmATTACH_POSITION, XmNrightPosition, 90, XmNbottomAttachment,
                             XmATTACH_FORM, XmNbottomOffset, 10, XmNwidth, BOTTOM_BUTTON_WIDTH);

    Widget separator = nullptr;
    l.inner = inner_form(l.form, names.form, l.id_text, l.close, &separator);

    // Open and Delete start insensitive and are enabled only once a line is selected.
    l.open = helpfunc_push_button(l.inner, names.open, callback, codes.open, XmNleftAttachment,
                                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                                  XmNbottomWidget, separator, XmNbottomOffset, 20, XmNwidth,
                                  TABLE_BUTTON_WIDTH, XmNsensitive, False);

    l.add = helpfunc_push_button(l.inner, names.add, callback, codes.add, XmNleftAttachment,
                                 XmATTACH_WIDGET, XmNleftWidget, l.open, XmNleftOffset, 5,
                                 XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, separator,
                                 XmNbottomOffset, 20, XmNwidth, TABLE_BUTTON_WIDTH);

    l.remove = helpfunc_push_button(l.inner, names.remove, callback, codes.remove,
                                    XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                    XmATTACH_WIDGET, XmNbottomWidget, separator, XmNbottomOffset,
                                    20, XmNwidth, TABLE_BUTTON_WIDTH, XmNsensitive, False);

    // Whatever extra builds sits in the inner form; the widget it returns only joins the tab
    // groups below, since the list is attached to its label and not to that widget.
    Widget list_floor = extra != nullptr ? extra(l.inner, l.open, callback, table) : l.open;

    Widget list_label = label(l.inner, names.list_label, XmNleftAttachment, XmATTACH_FORM,
                              XmNtopAttachment, XmATTACH_FORM, XmNalignment, XmALIGNMENT_BEGINNING);

    // XmCreateScrolledList returns the list itself, whose parent is the scrolled window that
    // belongs to the form, so the attachments are set on XtParent.
    l.list =
        va_create(XmCreateScrolledList, l.inner, names.list, XmNselectionPolicy, XmSINGLE_SELECT,
                  XmNvisibleItemCount, LIST_VISIBLE_LINES, XmNscrollBarDisplayPolicy, XmSTATIC);
    // Hung from its label only: the list keeps the height of its ten lines,
    // and what room the dialog has left stays free above the buttons.
    XtVaSetValues(XtParent(l.list), XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, list_label,
                  XmNtopOffset, 5, nullptr);
    // Single selection and double-click both reach the same callback and are told apart by their
    // action codes.
    XtAddCallback(l.list, XmNsingleSelectionCallback, callback, action_data(codes.select));
    XtAddCallback(l.list, XmNdefaultActionCallback, callback, action_data(codes.double_click));
    XtManageChild(l.list);
    helpfunc_list_colours(l.form, l.list);

    // Tab groups are added in traversal order: the list, the extra area if there is one, then the
    // buttons.
    XmAddTabGroup(l.list);
    if (extra != nullptr)
        XmAddTabGroup(list_floor);
    table_tab_groups({l.open, l.add, l.remove, l.close, l.help});
    return l;
}

EditLayout edit_dialog_layout(Widget parent, Dialog dialog, const EditLayoutNames& names,
                              XtCallbackProc callback)
{
    EditLayout l = {};
    l.form = helpfunc_create_form_dialog(parent, dialog);
    l.id_text = dialog_head(l.form, names.header, names.id_label, names.id_text);

    struct Button {
        const char* name;
        int action;
        int left, right;  // % of the width
        Widget* widget;
    };
    // Each button spans a percentage range of the width, 10–30, 40–60 and 70–90, so the three stay
    // evenly spaced.
    const Button buttons[] = {
        {names.ok, EDIT_OK, 10, 30, &l.ok},
        {names.cancel, EDIT_CANCEL, 40, 60, &l.cancel},
        {names.help, EDIT_HELP, 70, 90, &l.help},
    };
    for (const Button& b : buttons)
        *b.widget = helpfunc_row_button(l.form, b.name, b.left, b.right, callback, b.action);
    XtVaSetValues(l.ok, XmNshowAsDefault, 1, nullptr);
    // OK answers the form's default key and Cancel its cancel key.
    XtVaSetValues(l.form, XmNdefaultButton, l.ok, XmNcancelButton, l.cancel, nullptr);

    Widget separator = nullptr;
    // The inner form lies between the router field and the OK row; rows from edit_dialog_row are
    // meant to go into it.
    l.inner = inner_form(l.form, names.form, l.id_text, l.ok, &separator);
    return l;
}

EditRow edit_dialog_row(Widget inner, const char* label_name, const char* field_name, Widget above,
                        int offset, int right_offset, int max_length)
{
    EditRow row = {};
    // The first row, with a null above, hangs from the top of the form, and later rows hang below
    // the given widget; the fixed width and recomputeSize False keep every label equally wide, so
    // the fields line up.
    row.label = XtVaCreateManagedWidget(
        label_name, xmLabelWidgetClass, inner, XmNleftAttachment, XmATTACH_FORM, XmNtopAttachment,
        above != nullptr ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNtopOffset,
        offset, XmNwidth, EDIT_ROW_LABEL_WIDTH, XmNmarginHeight, ROW_LABEL_MARGIN, XmNrecomputeSize,
        False, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    row.field = XtVaCreateManagedWidget(
        field_name, xmTextFieldWidgetClass, inner, XmNleftAttachment, XmATTACH_WIDGET,
        XmNleftWidget, row.label, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, right_offset,
        XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, row.label, nullptr);
    // A max_length of 0 or less leaves the field's length limit at its default.
    if (max_length > 0)
        XtVaSetValues(row.field, XmNmaxLength, max_length, nullptr);
    return row;
}

// Null entries are skipped, so callers can pass widgets that were never built.
void table_tab_groups(std::initializer_list<Widget> widgets)
{
    for (Widget w : widgets) {
        if (w != nullptr)
            XmAddTabGroup(w);
    }
}
