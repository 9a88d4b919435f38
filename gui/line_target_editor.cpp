/*
 * Builds the Motif dialog that edits one line target and moves data between it and the line list.
 * Config2DialogLayout creates every widget and stores it in the WidgetTable, then ties each
 * protocol row to a menu button in both directions: the row goes in the button's userData, and the
 * button goes in row->button. helpfunc_set_config2_data fills the widgets from a record. On OK,
 * Config2CB calls store_line_target, which reads the widgets back, checks them, stores the record
 * and returns to the line list. PPP2CB and PPP3CB keep the two protocol menus agreeing on PPP and
 * switch the identification fields on or off. The file-level state is the view flag and the two
 * field colours; the layout must set the colours before any field is switched.
 */
#include "line_target_editor.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdint>
#include <cstring>

#include "dialog_builders.h"
#include "dialog_entry_points.h"
#include "dialog_registry.h"
#include "display_services.h"
#include "globals.h"
#include "line_target_fields.h"
#include "list.h"
#include "message_tables.h"
#include "protocols.h"
#include "toolkit.h"
#include "widget_table.h"

// Title, labels, fonts and field colours, in the order of the widgets. The
// menu buttons' labels are padded with blanks so that the option menus keep
// one width whatever is chosen.
extern const char* const Config2DialogResources[] = {
    "XmQORVEL*Config2Dialog.dialogTitle: Basic Configuration",
    "XmQORVEL*Config2Dialog.Config2Header.labelString: Network Configuration",
    "XmQORVEL*Config2Dialog.Config2Header.fontList: -adobe-helvetica-bold-r-*--14-*-*-*-*-*-*-1",
    "XmQORVEL*Config2Dialog.Config2Simple.labelString: Basics",
    "XmQORVEL*Config2Dialog.Config2Label.labelString: Target Host",
    "XmQORVEL*Config2Dialog.Config2Label.fontList: -adobe-helvetica-bold-r-normal--12-120-75-75-p-70-iso8859-1",
    "XmQORVEL*Config2Dialog.Config2NameLabel.labelString: Host Name / IP-Address",
    "XmQORVEL*Config2Dialog.Config2Name.background: mistyrose3",
    "XmQORVEL*Config2Dialog.Config2TelefonLabel.labelString: Telephone Number",
    "XmQORVEL*Config2Dialog.Config2Telefon.background: mistyrose3",
    "XmQORVEL*Config2Dialog.CreateRoute.labelString: Create Default Route",
    "XmQORVEL*Config2AdvancedForm.Div_Settings.labelString: Advanced Settings",
    "XmQORVEL*Config2AdvancedForm.Div_Settings.fontList: -adobe-helvetica-bold-r-*--14-*-*-*-*-*-*-1",
    "XmQORVEL*Config2AdvancedForm.TimeOutLabel.labelString: Timeout",
    "XmQORVEL*Config2AdvancedForm.TimeOutText.background: mistyrose3",
    "XmQORVEL*Config2AdvancedForm.Compression.labelString: Compression",
    "XmQORVEL*Config2AdvancedForm.B_Chanal.labelString: B-Channel Bundling",
    "XmQORVEL*Config2AdvancedForm.OnlyManual.labelString: Manual Connection",
    "XmQORVEL*Config2AdvancedForm.Protocol.labelString: Protocols",
    "XmQORVEL*Config2AdvancedForm.Protocol.fontList: -adobe-helvetica-bold-r-*--14-*-*-*-*-*-iso8859-1",
    "XmQORVEL*Config2AdvancedForm.S2ProtocolOpt.labelString: Layer2",
    "XmQORVEL*S2ProtocolOptPD.P2_X75.labelString: X75                 ",
    "XmQORVEL*S2ProtocolOptPD.P2_HDLC.labelString: HDLC               ",
    "XmQORVEL*S2ProtocolOptPD.P2_PPP.labelString: PPP              ",
    "XmQORVEL*Config2AdvancedForm.S3ProtocolOpt.labelString: Layer3",
    "XmQORVEL*S3ProtocolOptPD.P3_NULL.labelString: NULL               ",
    "XmQORVEL*S3ProtocolOptPD.P3_T70NL.labelString: T70NL             ",
    "XmQORVEL*S3ProtocolOptPD.P3_PPP.labelString: PPP              ",
    "XmQORVEL*Config2AdvancedForm.Passwords.labelString: Passwords for PPP",
    "XmQORVEL*Config2AdvancedForm.Passwords.fontList: -adobe-helvetica-bold-r-*--14-*-*-*-*-*-*-1",
    "XmQORVEL*Config2AdvancedForm.AvSendLabel.labelString: Remote Identification",
    "XmQORVEL*Config2AdvancedForm.AvSendPW.background: mistyrose3",
    "XmQORVEL*Config2AdvancedForm.AvReceiveLabel.labelString: Local Identification",
    "XmQORVEL*Config2AdvancedForm.AvReceivePW.background: mistyrose3",
    "XmQORVEL*Config2Dialog.Config2Config.labelString: OK",
    "XmQORVEL*Config2Dialog.Config2Cancel.labelString: Cancel",
    "XmQORVEL*Config2Dialog.Config2Help.labelString: Help",
    nullptr,
};

namespace {

// Starting width of the three bottom buttons. Their left and right position attachments also
// decide how wide they finally are.
constexpr int BUTTON_WIDTH = 90;
// Used as the host field's XmNmaxLength, so typing stops at HOST_LEN characters.
constexpr int HOST_FIELD_LENGTH = HOST_LEN;  // characters
constexpr int PHONE_FIELD_LENGTH = PHONE_LEN;
// Serves both as the maximum length and as the column count, so the timeout field is exactly as
// wide as the longest value it takes.
constexpr int TIMEOUT_FIELD_LENGTH = 5;  // 65535 at most
// The maximum length of both identification fields.
constexpr int PAIR_FIELD_LENGTH = PAIR_FILE_LEN;
// Where the identifications' labels end (% of the width): far enough left
// that the fields show all their characters at once, far enough right for
// the longest label, the German "Kennung der Gegenstelle".
constexpr int IDENTIFICATION_LABEL_EDGE = 35;
// The advanced form hangs between this separator and the bottom one. It fills the band from 33% to
// 89% of the dialog, and the buttons start at 91%.
constexpr int TOP_SEPARATOR_AT = 33;  // % of the dialog's height
constexpr int BOTTOM_SEPARATOR_AT = 89;
constexpr int BUTTONS_AT = 91;
// The protocol heading sits under the first separator. The option menus rest on the second
// separator, and the identifications start below it.
constexpr int ADVANCED_FIRST_SEPARATOR_AT = 44;  // % of the advanced form
constexpr int ADVANCED_SECOND_SEPARATOR_AT = 67;
// A protocol row with this code is coupled with the other layer's PPP button. Every other code is
// coupled with the non-PPP default.
constexpr uint32_t PPP_CODE = 255;

// The targets the menu buttons hand to the coupling callbacks.
constexpr const char TARGET_P3_NULL[] = "P3_NULL";
constexpr const char TARGET_P3_PPP[] = "P3_PPP";
// The callbacks test only for the PPP names. Any other name, TARGET_P2_X75 and TARGET_P3_NULL
// included, just means "not PPP".
constexpr const char TARGET_P2_X75[] = "P2_X75";
constexpr const char TARGET_P2_PPP[] = "P2_PPP";

// The next change of "Basics" shows the advanced view.
bool advanced_next = true;

// Field colours: the editable one is the host field's own, a field that
// takes no input shows the dialog's background.
Pixel editable_colour = 0;
// Both colours stay 0 until Config2DialogLayout reads them, so field_input must not run before the
// layout.
Pixel disabled_colour = 0;

// Xt client data is a plain pointer. The names are static arrays, so the pointer stays valid for
// every later callback, and is_target only reads through it.
XtPointer target(const char* name)
{
    return const_cast<char*>(name);
}

// Switches sensitivity and colour together, so a disabled field also looks empty. For example,
// false greys the field out and paints it with the form's background.
void field_input(Widget field, bool sensitive)
{
    XtSetSensitive(field, sensitive ? True : False);
    XtVaSetValues(field, XmNbackground, sensitive ? editable_colour : disabled_colour, nullptr);
}

// The two PPP identification fields are only switched on or off as a pair.
void pairs_input(bool sensitive)
{
    field_input(XmVANTEROWidgets->AvSendPW, sensitive);
    field_input(XmVANTEROWidgets->AvReceivePW, sensitive);
}

// XmTextFieldGetString hands back an allocated string. It is copied into the std::string before
// XtFree releases it, and a null result becomes an empty string.
std::string field_text(Widget field)
{
    char* text = XmTextFieldGetString(field);
    std::string result = text != nullptr ? text : "";
    XtFree(text);
    return result;
}

void set_text(Widget field, const std::string& text)
{
    XmTextFieldSetString(field, const_cast<char*>(text.c_str()));
}

// XmNmenuHistory names the button the option menu currently shows. The result stays null if the
// menu reports none.
Widget shown_button(Widget option_menu)
{
    Widget button = nullptr;
    XtVaGetValues(option_menu, XmNmenuHistory, &button, nullptr);
    return button;
}

// Reads back the Proto2Def or Proto3Def pointer that helpfunc_add_s2_protocols or
// helpfunc_add_s3_protocols attached to the button. A null button gives a null row.
XtPointer row_of(Widget button)
{
    XtPointer row = nullptr;
    if (button != nullptr)
        XtVaGetValues(button, XmNuserData, &row, nullptr);
    return row;
}

// A null button leaves the menu's current choice alone. This covers a row whose button was never
// set.
void show_button(Widget option_menu, Widget button)
{
    if (button != nullptr)
        XtVaSetValues(option_menu, XmNmenuHistory, button, nullptr);
}

// Compares the text, not the pointer, so any string equal to the name matches. Null client data
// never matches.
bool is_target(XtPointer client, const char* name)
{
    return client != nullptr && std::strcmp(static_cast<const char*>(client), name) == 0;
}

// Counts from 1 and returns 0 when the node is absent or the list is null. For example, the head
// node gives 1 and the third node gives 3. store_line_target reads 0 as "not found".
int position_of(const ListObject* list, const ListNode* node)
{
    int position = 1;
    for (const ListNode* n = list != nullptr ? list->head : nullptr; n != nullptr;
         n = n->next, ++position) {
        if (n == node)
            return position;
    }
    return 0;
}

// The caller's resource pairs are expanded in front of the nullptr that must end an Xt varargs
// list.
template <typename... Pairs>
Widget label(Widget parent, const char* name, Pairs... pairs)
{
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, pairs..., nullptr);
}

// XmNmaxLength is appended after the caller's pairs, so every field made here is length-capped.
template <typename... Pairs>
Widget text_field(Widget parent, const char* name, int max_length, Pairs... pairs)
{
    return XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, parent, pairs..., XmNmaxLength,
                                   max_length, nullptr);
}

template <typename... Pairs>
Widget toggle(Widget parent, const char* name, Pairs... pairs)
{
    return XtVaCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, pairs..., nullptr);
}

// A label whose right edge stands at `right_percent` of the form, and a text
// field from there to the form's right edge, both below `above`.
Widget labelled_field(Widget form, const char* label_name, const char* field_name,
                      int right_percent, int max_length, Widget above, int offset)
{
    // The label is right-aligned so its text ends next to its field. It sits 8 pixels lower than
    // the field: with offset 2, the label is 10 below `above` and the field 2.
    Widget l = label(form, label_name, XmNalignment, XmALIGNMENT_END, XmNleftAttachment,
                     XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment, XmATTACH_POSITION,
                     XmNrightPosition, right_percent, XmNtopAttachment, XmATTACH_WIDGET,
                     XmNtopWidget, above, XmNtopOffset, offset + 8);

    // The field starts 10 pixels right of its label and stretches to 10 pixels from the form's
    // right edge, so it takes whatever width the label leaves.
    return text_field(form, field_name, max_length, XmNleftAttachment, XmATTACH_WIDGET,
                      XmNleftWidget, l, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                      XmNrightOffset, 10, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                      XmNtopOffset, offset);
}

// Spans the full width. Its top follows a percentage of the form's height, so the separator moves
// when the dialog is resized.
Widget separator_at(Widget form, const char* name, int percent)
{
    return XtVaCreateManagedWidget(
        name, xmSeparatorWidgetClass, form, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, percent, nullptr);
}

// The activate callback receives the name of the other layer's button that this choice goes with.
// PPP2CB and PPP3CB act on that name.
Widget menu_button(Widget pulldown, const char* name, XtCallbackProc coupling,
                   const char* goes_with)
{
    Widget button = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, pulldown, XmNalignment,
                                            XmALIGNMENT_BEGINNING, nullptr);
    XtAddCallback(button, XmNactivateCallback, coupling, target(goes_with));
    return button;
}

// The pulldown is fetched so the caller can add buttons to it. The callers manage the menu only
// after attaching it to the form.
Widget option_menu(Widget form, const char* name, Widget* pulldown)
{
    Widget menu = va_create(CreateOptionMenu, form, name, XmNspacing, 20, XmNmarginWidth, 0,
                            XmNmarginHeight, 0);
    XtVaGetValues(menu, XmNsubMenuId, pulldown, nullptr);
    return menu;
}

// Lays out the advanced form. The timeout field and the protocol menus fill the left parts; the
// three flags sit in a column from 55%; the identifications go at the bottom. Every widget a later
// call reads is stored in the table.
void advanced_children(Widget adv, WidgetTable* table)
{
    Widget settings = label(adv, "Div_Settings", XmNleftAttachment, XmATTACH_POSITION,
                            XmNleftPosition, 2, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5);

    Widget timeout_label =
        label(adv, "TimeOutLabel", XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2,
              XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, settings, XmNtopOffset, 18);

    // The timeout field sits level with its label, to the label's right, 10 pixels under the
    // heading.
    table->TimeOutText =
        text_field(adv, "TimeOutText", TIMEOUT_FIELD_LENGTH, XmNcolumns, TIMEOUT_FIELD_LENGTH,
                   XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, timeout_label, XmNleftOffset,
                   10, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, settings, XmNtopOffset, 10);

    // Each toggle hangs under the previous one. The first is 5 pixels under the heading and the
    // rest sit directly below.
    Widget above = settings;
    // Pointers into the table, so the loop fills the table's own members.
    Widget* flags[] = {&table->Compression, &table->B_Chanal, &table->OnlyManual};
    const char* names[] = {"Compression", "B_Chanal", "OnlyManual"};
    for (int i = 0; i < 3; ++i) {
        *flags[i] = toggle(adv, names[i], XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 55,
                           XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset,
                           i == 0 ? 5 : 0);
        above = *flags[i];
    }

    Widget sep1 = separator_at(adv, "Av1Sep", ADVANCED_FIRST_SEPARATOR_AT);
    Widget sep2 = separator_at(adv, "Av2Sep", ADVANCED_SECOND_SEPARATOR_AT);

    label(adv, "Protocol", XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2,
          XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep1, XmNtopOffset, 5);

    // Layer 2 shows X75 at first. X75 and HDLC go with layer-3 NULL, and PPP goes with layer-3
    // PPP.
    table->S2ProtocolOpt = option_menu(adv, "S2ProtocolOpt", &table->Proto2Menu);
    table->P2_X75 = menu_button(table->Proto2Menu, "P2_X75", PPP2CB, TARGET_P3_NULL);
    table->P2_HDLC = menu_button(table->Proto2Menu, "P2_HDLC", PPP2CB, TARGET_P3_NULL);
    table->P2_PPP = menu_button(table->Proto2Menu, "P2_PPP", PPP2CB, TARGET_P3_PPP);
    // Takes the left half up to 49% and rests 10 pixels above the second separator.
    XtVaSetValues(table->S2ProtocolOpt, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5,
                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 49, XmNbottomAttachment,
                  XmATTACH_WIDGET, XmNbottomWidget, sep2, XmNbottomOffset, 10, XmNmenuHistory,
                  table->P2_X75, nullptr);
    XtManageChild(table->S2ProtocolOpt);

    // Layer 3 shows NULL at first. NULL and T70NL go with layer-2 X75, and PPP goes with layer-2
    // PPP. It takes the right half from 51%.
    table->S3ProtocolOpt = option_menu(adv, "S3ProtocolOpt", &table->Proto3Menu);
    table->P3_NULL = menu_button(table->Proto3Menu, "P3_NULL", PPP3CB, TARGET_P2_X75);
    table->P3_T70NL = menu_button(table->Proto3Menu, "P3_T70NL", PPP3CB, TARGET_P2_X75);
    table->P3_PPP = menu_button(table->Proto3Menu, "P3_PPP", PPP3CB, TARGET_P2_PPP);
    XtVaSetValues(table->S3ProtocolOpt, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 51,
                  XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep2, XmNbottomOffset, 10,
                  XmNmenuHistory, table->P3_NULL, nullptr);
    XtManageChild(table->S3ProtocolOpt);

    Widget passwords =
        label(adv, "Passwords", XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2,
              XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, sep2, XmNtopOffset, 5);

    // The receive field is attached under the send field, so the two stack, with their labels
    // ending at the same edge.
    table->AvSendPW = labelled_field(adv, "AvSendLabel", "AvSendPW", IDENTIFICATION_LABEL_EDGE,
                                     PAIR_FIELD_LENGTH, passwords, 5);
    table->AvReceivePW =
        labelled_field(adv, "AvReceiveLabel", "AvReceivePW", IDENTIFICATION_LABEL_EDGE,
                       PAIR_FIELD_LENGTH, table->AvSendPW, 5);
}

// Each button spans its own band of percentages and sends its action code to Config2CB.
Widget bottom_button(Widget form, const char* name, Config2Action a, int left, int right)
{
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNwidth, BUTTON_WIDTH, XmNleftAttachment,
        XmATTACH_POSITION, XmNleftPosition, left, XmNrightAttachment, XmATTACH_POSITION,
        XmNrightPosition, right, XmNtopAttachment, XmATTACH_POSITION, XmNtopPosition, BUTTONS_AT,
        nullptr);
    XtAddCallback(button, XmNactivateCallback, Config2CB, action_data(a));
    return button;
}

// advanced_next flips on each call. The Basics toggle starts set, so its first change shows the
// advanced form and its next change hides it again, with the title following.
void toggle_view()
{
    WidgetTable* t = XmVANTEROWidgets;
    if (advanced_next) {
        helpfunc_set_dialog_title(t->Config2Dialog, message_text(MSG_USER_DEFINED_CONFIGURATION));
        XtManageChild(t->Config2AdvancedForm);
        advanced_next = false;
    } else {
        helpfunc_set_dialog_title(t->Config2Dialog, message_text(MSG_BASIC_CONFIGURATION));
        XtUnmanageChild(t->Config2AdvancedForm);
        advanced_next = true;
    }
}

// Reads the widgets, checks them and stores them. Only after a successful store does it close this
// dialog, reopen the line list and select the stored line.
void store_line_target()
{
    // After a failure the tables are gone, and with them the record this
    // dialog was opened on.
    if (main_line_list == nullptr)
        return;
    Config2Data data;
    helpfunc_get_config2_data(&data);
    LineTarget record;
    const int code = helpfunc_check_config2_data(data, &record);
    // A rejected input shows its message and leaves the dialog open with the user's text intact.
    if (code != 0) {
        helpfunc_input_error(Dialog::Config2Dialog, code);
        return;
    }
    // Stays 0 when no element is selected. If the selected element is no longer in the list,
    // nothing is stored.
    int edit_position = 0;
    if (selected_elem != nullptr) {
        edit_position = position_of(main_line_list, selected_elem);
        if (edit_position == 0)
            return;
    }
    // The store reports the record's 1-based position. A result of 0 means nothing was stored, so
    // the dialog stays open.
    const int position = line_target_store(main_line_list, main_route_list, edit_position, record,
                                           helpfunc_selected_box.cfg.line_type);
    if (position == 0)
        return;
    helpfunc_popdown(Dialog::Config2Dialog);
    helpfunc_popup(Dialog::ConfigDialog);
    WidgetTable* t = XmVANTEROWidgets;
    // The stored line is selected, so the Open and Delete buttons, which act on a selected line,
    // are switched on.
    helpfunc_select_line(t->LineList, position);
    XtSetSensitive(t->OpenLine, True);
    XtSetSensitive(t->DeleteLine, True);
}

}  // namespace

// Builds the dialog once per parent and records each widget in the table. The advanced form is
// built but not managed, and the identification fields start disabled to match the default X75 and
// NULL protocols.
Widget Config2DialogLayout(Widget parent, WidgetTable* table)
{
    Widget form = helpfunc_create_form_dialog(parent, Dialog::Config2Dialog);
    table->Config2Dialog = form;

    Widget head = XtVaCreateManagedWidget("HeadLine", xmLabelWidgetClass, form, XmNalignment,
                                          XmALIGNMENT_BEGINNING, XmNleftAttachment,
                                          XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment,
                                          XmATTACH_FORM, XmNtopOffset, 10, nullptr);
    // Starts set. Each change of its value sends CONFIG2_VIEW, which toggles the view.
    table->Config2Simple =
        XtVaCreateManagedWidget("Config2Simple", xmToggleButtonWidgetClass, form, XmNset, True,
                                XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10,
                                XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10, nullptr);
    XtAddCallback(table->Config2Simple, XmNvalueChangedCallback, Config2CB,
                  action_data(CONFIG2_VIEW));
    Widget header = XtVaCreateManagedWidget(
        "Config2Header", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, head, XmNtopOffset, 5, nullptr);
    Widget target_host = XtVaCreateManagedWidget(
        "Config2Label", xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, header, XmNtopOffset, 8, nullptr);

    // 35% matches IDENTIFICATION_LABEL_EDGE, so the basic and advanced labels end at one edge.
    table->Config2Name = labelled_field(form, "Config2NameLabel", "Config2Name", 35,
                                        HOST_FIELD_LENGTH, target_host, 2);
    table->Config2Telefon = labelled_field(form, "Config2TelefonLabel", "Config2Telefon", 35,
                                           PHONE_FIELD_LENGTH, table->Config2Name, 2);
    // Its left edge at 35% plus 10 pixels lines it up with the fields above.
    table->CreateRoute = XtVaCreateManagedWidget(
        "CreateRoute", xmToggleButtonWidgetClass, form, XmNset, True, XmNleftAttachment,
        XmATTACH_POSITION, XmNleftPosition, 35, XmNleftOffset, 10, XmNtopAttachment,
        XmATTACH_WIDGET, XmNtopWidget, table->Config2Telefon, XmNtopOffset, 2, nullptr);

    Widget top = separator_at(form, "TopSeparator", TOP_SEPARATOR_AT);
    Widget bottom = XtVaCreateManagedWidget("BottomSeparator", xmSeparatorWidgetClass, form,
                                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                            XmATTACH_FORM, XmNbottomAttachment, XmATTACH_POSITION,
                                            XmNbottomPosition, BOTTOM_SEPARATOR_AT, nullptr);

    // Created unmanaged, so it stays hidden until toggle_view manages it. XmRESIZE_NONE keeps it
    // inside the band between the separators.
    table->Config2AdvancedForm = XtVaCreateWidget(
        "Config2AdvancedForm", xmFormWidgetClass, form, XmNshadowThickness, 1, XmNresizePolicy,
        XmRESIZE_NONE, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNrightAttachment,
        XmATTACH_FORM, XmNrightOffset, 5, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, top,
        XmNtopOffset, 5, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, bottom,
        XmNbottomOffset, 5, nullptr);
    advanced_children(table->Config2AdvancedForm, table);

    // The bands 8–32, 38–62 and 68–92 give three buttons each 24% wide with 6% gaps.
    table->Config2Config = bottom_button(form, "Config2Config", CONFIG2_OK, 8, 32);
    XtVaSetValues(table->Config2Config, XmNshowAsDefault, 1, nullptr);
    table->Config2Cancel = bottom_button(form, "Config2Cancel", CONFIG2_CANCEL, 38, 62);
    table->Config2Help = bottom_button(form, "Config2Help", CONFIG2_HELP, 68, 92);
    // Motif activates the default button on Return and the cancel button on Escape.
    XtVaSetValues(form, XmNdefaultButton, table->Config2Config, XmNcancelButton,
                  table->Config2Cancel, nullptr);

    // The basic view first; the identifications wait for PPP.
    XtVaGetValues(table->Config2Name, XmNbackground, &editable_colour, nullptr);
    // The editable colour is taken from the host field before any field_input call changes it. The
    // disabled colour is the form's own background.
    XtVaGetValues(form, XmNbackground, &disabled_colour, nullptr);
    helpfunc_set_dialog_title(form, message_text(MSG_BASIC_CONFIGURATION));
    // Resets the view flag so a rebuilt dialog starts in the basic view.
    advanced_next = true;
    pairs_input(false);
    // Must run after the built-in buttons exist, because their table entries are reused for the
    // first rows.
    helpfunc_add_s2_protocols();
    helpfunc_add_s3_protocols();
    // Registers the tab groups in this order.
    for (Widget w :
         {table->Config2Telefon, table->CreateRoute, table->TimeOutText, table->Compression,
          table->B_Chanal, table->OnlyManual, table->S2ProtocolOpt, table->S3ProtocolOpt,
          table->AvSendPW, table->AvReceivePW, table->Config2Config, table->Config2Cancel,
          table->Config2Help, table->Config2Simple, table->Config2Name})
        XmAddTabGroup(w);
    return form;
}

// The first PROTO_BUILTIN_ROWS rows reuse X75, HDLC and PPP in that order; each later row gets a
// new button, coupled by its code. Rows stop at MAX_PROTO_ROWS. For example, 5 rows give the three
// built-ins plus two new buttons. Each button and row are then linked both ways.
void helpfunc_add_s2_protocols()
{
    WidgetTable* t = XmVANTEROWidgets;
    Widget builtin[PROTO_BUILTIN_ROWS] = {t->P2_X75, t->P2_HDLC, t->P2_PPP};
    for (int i = 0; i < no_s2_protocols && i < MAX_PROTO_ROWS; ++i) {
        Proto2Def* row = &s2_protocols[i];
        Widget button = nullptr;
        if (i < PROTO_BUILTIN_ROWS) {
            button = builtin[i];
        } else {
            button = menu_button(t->Proto2Menu, row->name, PPP2CB,
                                 row->code == PPP_CODE ? TARGET_P3_PPP : TARGET_P3_NULL);
            helpfunc_set_label(button, row->name);
        }
        XtVaSetValues(button, XmNuserData, row, nullptr);
        row->button = button;
    }
}

// Works like the layer-2 version, with NULL, T70NL and PPP as the built-ins. Its new buttons are
// coupled with layer-2 PPP or X75.
void helpfunc_add_s3_protocols()
{
    WidgetTable* t = XmVANTEROWidgets;
    Widget builtin[PROTO_BUILTIN_ROWS] = {t->P3_NULL, t->P3_T70NL, t->P3_PPP};
    for (int i = 0; i < no_s3_protocols && i < MAX_PROTO_ROWS; ++i) {
        Proto3Def* row = &s3_protocols[i];
        Widget button = nullptr;
        if (i < PROTO_BUILTIN_ROWS) {
            button = builtin[i];
        } else {
            button = menu_button(t->Proto3Menu, row->name, PPP3CB,
                                 row->code == PPP_CODE ? TARGET_P2_PPP : TARGET_P2_X75);
            helpfunc_set_label(button, row->name);
        }
        XtVaSetValues(button, XmNuserData, row, nullptr);
        row->button = button;
    }
}

// Dispatches on the action code attached to each button or toggle. Unknown codes are ignored.
void Config2CB(Widget, XtPointer client, XtPointer)
{
    switch (action_code(client)) {
    case CONFIG2_VIEW:
        toggle_view();
        break;
    case CONFIG2_OK:
        store_line_target();
        break;
    case CONFIG2_HELP:
        helpfunc_popup_help(Dialog::Config2Dialog);
        break;
    case CONFIG2_CANCEL:
        helpfunc_popdown(Dialog::Config2Dialog);
        break;
    default:
        break;
    }
}

// A PPP choice pulls layer 3 to PPP and enables the identifications. A non-PPP choice resets layer
// 3 only while it shows PPP. For example, moving from X75 to HDLC with T70NL shown leaves T70NL.
void PPP2CB(Widget, XtPointer goes_with, XtPointer)
{
    WidgetTable* t = XmVANTEROWidgets;
    if (is_target(goes_with, TARGET_P3_PPP)) {
        show_button(t->S3ProtocolOpt, t->P3_PPP);
        pairs_input(true);
    } else if (shown_button(t->S3ProtocolOpt) == t->P3_PPP) {
        show_button(t->S3ProtocolOpt, t->P3_NULL);
        pairs_input(false);
    }
}

// Mirrors PPP2CB. A non-PPP layer-3 choice while layer 2 shows PPP resets layer 2 to X75.
void PPP3CB(Widget, XtPointer goes_with, XtPointer)
{
    WidgetTable* t = XmVANTEROWidgets;
    if (is_target(goes_with, TARGET_P2_PPP)) {
        show_button(t->S2ProtocolOpt, t->P2_PPP);
        pairs_input(true);
    } else if (shown_button(t->S2ProtocolOpt) == t->P2_PPP) {
        show_button(t->S2ProtocolOpt, t->P2_X75);
        pairs_input(false);
    }
}

// Does nothing until the dialog exists. line_target_view decides the texts and the sensitivities
// from the record, the line type and the number of routes.
void helpfunc_set_config2_data(const LineTarget* record)
{
    WidgetTable* t = XmVANTEROWidgets;
    if (record == nullptr || t->Config2Dialog == nullptr)
        return;
    const int routes = main_route_list != nullptr ? main_route_list->count : 0;
    const LineTargetView view =
        line_target_view(*record, helpfunc_selected_box.cfg.line_type, routes);

    set_text(t->Config2Name, view.host);
    field_input(t->Config2Telefon, view.phone_sensitive);
    set_text(t->Config2Telefon, view.phone);
    // Passing False as the notify argument sets the toggle without running its value-changed
    // callbacks.
    XmToggleButtonSetState(t->CreateRoute, view.create_route ? True : False, False);
    XtSetSensitive(t->CreateRoute, view.create_route_sensitive ? True : False);
    // A record with no matching row falls back to the defaults, X75 and NULL.
    show_button(t->S2ProtocolOpt,
                view.proto2 != nullptr ? static_cast<Widget>(view.proto2->button) : t->P2_X75);
    show_button(t->S3ProtocolOpt,
                view.proto3 != nullptr ? static_cast<Widget>(view.proto3->button) : t->P3_NULL);
    set_text(t->TimeOutText, view.timeout);
    XmToggleButtonSetState(t->Compression, view.compression ? True : False, False);
    XmToggleButtonSetState(t->B_Chanal, view.bundling ? True : False, False);
    XmToggleButtonSetState(t->OnlyManual, view.manual_only ? True : False, False);
    set_text(t->AvSendPW, view.send_pair);
    set_text(t->AvReceivePW, view.receive_pair);
    // Runs last, so the sensitivity of the identification fields follows the view rather than any
    // coupling above.
    pairs_input(view.pairs_sensitive);
}

// Copies every field into owned strings. A protocol is the row behind the shown button, or null if
// that button has no row.
void helpfunc_get_config2_data(Config2Data* data)
{
    WidgetTable* t = XmVANTEROWidgets;
    if (data == nullptr || t->Config2Dialog == nullptr)
        return;
    data->host = field_text(t->Config2Name);
    data->phone = field_text(t->Config2Telefon);
    data->timeout = field_text(t->TimeOutText);
    data->send_pair = field_text(t->AvSendPW);
    data->receive_pair = field_text(t->AvReceivePW);
    data->create_route = XmToggleButtonGetState(t->CreateRoute) != False;
    data->manual_only = XmToggleButtonGetState(t->OnlyManual) != False;
    data->bundling = XmToggleButtonGetState(t->B_Chanal) != False;
    data->compression = XmToggleButtonGetState(t->Compression) != False;
    data->proto2 = static_cast<Proto2Def*>(row_of(shown_button(t->S2ProtocolOpt)));
    data->proto3 = static_cast<Proto3Def*>(row_of(shown_button(t->S3ProtocolOpt)));
}

// The fields point into data's strings, so data must outlive the call. On rejection, focus moves
// to the field at fault. The return value is 0 when the input is accepted and an error code
// otherwise.
int helpfunc_check_config2_data(const Config2Data& data, LineTarget* record)
{
    LineTargetFields fields;
    fields.host = data.host.c_str();
    fields.phone = data.phone.c_str();
    fields.timeout = data.timeout.c_str();
    fields.send_pair = data.send_pair.c_str();
    fields.receive_pair = data.receive_pair.c_str();
    fields.create_route = data.create_route;
    fields.manual_only = data.manual_only;
    fields.bundling = data.bundling;
    fields.compression = data.compression;
    fields.proto2 = data.proto2;
    fields.proto3 = data.proto3;
    const LineTargetCheck check =
        line_target_from_fields(fields, helpfunc_selected_box.cfg.line_type, record);
    WidgetTable* t = XmVANTEROWidgets;
    Widget focus = nullptr;
    switch (check.focus) {
    case LineTargetField::Host:
        focus = t->Config2Name;
        break;
    case LineTargetField::Phone:
        focus = t->Config2Telefon;
        break;
    case LineTargetField::Timeout:
        focus = t->TimeOutText;
        break;
    case LineTargetField::SendPair:
        focus = t->AvSendPW;
        break;
    case LineTargetField::ReceivePair:
        focus = t->AvReceivePW;
        break;
    default:
        break;  // accepted
    }
    if (focus != nullptr)
        XmProcessTraversal(focus, XmTRAVERSE_CURRENT);
    return check.code;
}
