// The two confirmations of the router settings: "QuestionDialog", raised by
// the failure handling when the router could not take a new configuration
// (table full, flash memory not writable), offers the firmware download with
// that configuration instead; "Question2Dialog" asks before a router is
// given an address outside the local network, and before a firmware
// download that would lose entries of the router (what, and where their
// copy went). Both show the question mark, the question, Yes and No (the
// default).
#include "question_dialogs.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>

#include "dialog_builders.h"
#include "dialog_registry.h"
#include "display_services.h"
#include "display_texts.h"
#include "globals.h"
#include "host.h"
#include "message_tables.h"
#include "router_settings_dialog.h"
#include "router_settings_fields.h"
#include "text_wrap.h"
#include "toolkit.h"
#include "widget_table.h"

extern const char* const QuestionDialogResources[] = {
    "XmQORVEL*QuestionDialog.dialogTitle: Confirmation",
    "XmQORVEL*QuestionDialog.QuestionDialogMessage.labelString: Writing Into The Flashrom failed!\\nDo You Want A New Download With The New\\nConfiguration Data?",
    "XmQORVEL*QuestionDialog.QuestionDialogMessage.fontList: -adobe-helvetica-bold-r-*--12-120-*-*-*-*-iso8859-1",
    "XmQORVEL*QuestionDialog.QuestionDialogYes.labelString: Yes ",
    "XmQORVEL*QuestionDialog.QuestionDialogNo.labelString: No",
    nullptr,
};

extern const char* const Question2DialogResources[] = {
    "XmQORVEL*Question2Dialog.dialogTitle: Confirmation",
    "XmQORVEL*Question2Dialog.Question2DialogMessage.labelString: This IP-Address Do Not Belong\\nTo Your Local Network! Are You Sure?",
    "XmQORVEL*Question2Dialog.Question2DialogMessage.fontList: -adobe-helvetica-bold-r-*--12-120-*-*-*-*-iso8859-1",
    "XmQORVEL*Question2Dialog.Question2DialogYes.labelString: Yes ",
    "XmQORVEL*Question2Dialog.Question2DialogNo.labelString: No",
    nullptr,
};

namespace {

constexpr int QUESTION_X = 703;  // where the program puts "QuestionDialog"
constexpr int QUESTION_Y = 504;
constexpr int ANSWER_WIDTH = 80;
constexpr int ANSWER_GAP = 15;  // pixels between the question and its answers
constexpr int MESSAGE_MARGIN =
    15;  // pixels between the question and the right edge, as at the left

struct QuestionNames {
    const char* icon;
    const char* message;
    const char* yes;
    const char* no;
    int message_top;  // pixels from the top
    QuestionAction yes_action;
    QuestionAction no_action;
};

struct QuestionWidgets {
    Widget message, yes, no;
};

Widget answer_button(Widget form, const char* name, QuestionAction action)
{
    Widget button =
        XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, form, XmNwidth, ANSWER_WIDTH,
                                XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtAddCallback(button, XmNactivateCallback, QuestionCB, action_data(action));
    return button;
}

QuestionWidgets question_children(Widget form, const QuestionNames& names)
{
    Widget icon =
        XtVaCreateManagedWidget(names.icon, xmLabelWidgetClass, form, XmNlabelType, XmPIXMAP,
                                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 15,
                                XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 26, nullptr);
    XtVaSetValues(icon, XmNlabelPixmap, BitmapFileToPixmap(icon, "question32x32"), nullptr);

    QuestionWidgets w;
    w.yes = answer_button(form, names.yes, names.yes_action);
    // The question stands above its answers: a long one makes the box
    // taller instead of running into them.
    w.message = XtVaCreateManagedWidget(
        names.message, xmLabelWidgetClass, form, XmNalignment, XmALIGNMENT_BEGINNING,
        XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, icon, XmNleftOffset, 15,
        XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, MESSAGE_MARGIN, XmNtopAttachment,
        XmATTACH_FORM, XmNtopOffset, names.message_top, XmNbottomAttachment, XmATTACH_WIDGET,
        XmNbottomWidget, w.yes, XmNbottomOffset, ANSWER_GAP, nullptr);
    XtVaSetValues(w.yes, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 10, nullptr);
    w.no = answer_button(form, names.no, names.no_action);
    XtVaSetValues(w.no, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 90,
                  XmNshowAsDefault, 1, nullptr);
    XtVaSetValues(form, XmNdefaultButton, w.no, nullptr);
    return w;
}

void question_raised(Widget, XtPointer, XtPointer)
{
    rconfig_question_raised();
}

// The subnet question as the resources give it, for the times the dialog
// asks it after it asked about a download.
XmString subnet_question = nullptr;

// The room the screen leaves a question's lines: the icon's column, the
// margins and a window manager's frame aside.
constexpr int QUESTION_FRAME_ROOM = 100;  // pixels beside the message
constexpr int QUESTION_MIN_ROOM = 300;    // pixels, however narrow the screen
// Where the resources place the question is near the right edge of a small
// screen: a question with many lines is not squeezed into the room left
// there, but gets this much and moves left as far as it must.
constexpr int QUESTION_WIDE_ROOM = 560;  // pixels for the lines of a long question
constexpr int SCREEN_MARGIN = 10;        // pixels kept from the screen's edges

// The place the resources give "Question2Dialog", taken when it is first
// raised; each question starts from it again.
bool question2_placed = false;
Position question2_x = 0, question2_y = 0;

int screen_room(Widget form)
{
    const int room = WidthOfScreen(XtScreen(form)) - QUESTION_FRAME_ROOM;
    return room > QUESTION_MIN_ROOM ? room : QUESTION_MIN_ROOM;
}

int message_room(Widget form)
{
    const int here =
        WidthOfScreen(XtScreen(form)) - (question2_x > 0 ? question2_x : 0) - QUESTION_FRAME_ROOM;
    const int wide = here > QUESTION_WIDE_ROOM ? here : QUESTION_WIDE_ROOM;
    const int all = screen_room(form);
    return wide < all ? wide : all;
}

// The download's question names each line target it leaves out with all
// its protocol parameters: a line long enough to carry the dialog off the
// screen is broken, so that the question stands wholly on the screen.
std::string fitted(Widget label, const std::string& text)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(label, XmNfontList, &fonts, nullptr);
    if (fonts == nullptr)
        return text;
    return wrap_to_width(text, message_room(XtParent(label)), [fonts](const std::string& line) {
        CompoundString shown(line.c_str());
        return static_cast<int>(XmStringWidth(fonts, shown));
    });
}

// From the resources' place, as far left and up as the box must go to stand
// whole on the screen.
void place_question2(Widget form)
{
    XtWidgetGeometry wanted{};
    XtQueryGeometry(form, nullptr, &wanted);
    Dimension width = 0, height = 0;
    XtVaGetValues(form, XmNwidth, &width, XmNheight, &height, nullptr);
    const int w = wanted.width > width ? wanted.width : width;
    const int h = wanted.height > height ? wanted.height : height;
    Screen* screen = XtScreen(form);
    int x = question2_x, y = question2_y;
    if (x + w + SCREEN_MARGIN > WidthOfScreen(screen))
        x = WidthOfScreen(screen) - w - SCREEN_MARGIN;
    if (y + h + SCREEN_MARGIN > HeightOfScreen(screen))
        y = HeightOfScreen(screen) - h - SCREEN_MARGIN;
    XtVaSetValues(form, XmNx, static_cast<Position>(x > 0 ? x : 0), XmNy,
                  static_cast<Position>(y > 0 ? y : 0), nullptr);
}

void question2_raised(Widget, XtPointer, XtPointer)
{
    Widget message = XmVANTEROWidgets->Question2DialogMessage;
    if (!question2_placed) {
        XtVaGetValues(XmVANTEROWidgets->Question2Dialog, XmNx, &question2_x, XmNy, &question2_y,
                      nullptr);
        question2_placed = true;
    }
    const std::string text = rconfig_question2_text();
    if (!text.empty())
        helpfunc_set_label(message, fitted(message, text).c_str());
    else if (subnet_question != nullptr)
        XtVaSetValues(message, XmNlabelString, subnet_question, nullptr);
    place_question2(XmVANTEROWidgets->Question2Dialog);
}

}  // namespace

Widget QuestionDialogLayout(Widget parent, WidgetTable* table)
{
    Widget form = helpfunc_create_form_dialog(parent, Dialog::QuestionDialog);
    QuestionWidgets w = question_children(
        form, {"QuestionDialogIconLabel", "QuestionDialogMessage", "QuestionDialogYes",
               "QuestionDialogNo", 18, QUESTION_ACTION_DOWNLOAD_YES, QUESTION_ACTION_DOWNLOAD_NO});
    XtVaSetValues(form, XmNx, QUESTION_X, XmNy, QUESTION_Y, nullptr);
    // The failure handling pops the question up right after it took the
    // settings dialog down: the moment to learn which proposal was refused.
    XtAddCallback(XtParent(form), XmNpopupCallback, question_raised, nullptr);
    table->QuestionDialogMessage = w.message;
    table->QuestionDialogYes = w.yes;
    table->QuestionDialogNo = w.no;
    table->QuestionDialog = form;
    return form;
}

Widget Question2DialogLayout(Widget parent, WidgetTable* table)
{
    Widget form = helpfunc_create_form_dialog(parent, Dialog::Question2Dialog);
    QuestionWidgets w = question_children(
        form, {"Question2DialogIconLabel", "Question2DialogMessage", "Question2DialogYes",
               "Question2DialogNo", 25, QUESTION_ACTION_SUBNET_YES, QUESTION_ACTION_SUBNET_NO});
    XtVaGetValues(w.message, XmNlabelString, &subnet_question, nullptr);
    XtAddCallback(XtParent(form), XmNpopupCallback, question2_raised, nullptr);
    table->Question2DialogMessage = w.message;
    table->Question2DialogYes = w.yes;
    table->Question2DialogNo = w.no;
    table->Question2Dialog = form;
    return form;
}

void QuestionCB(Widget, XtPointer client, XtPointer)
{
    switch (action_code(client)) {
    case QUESTION_ACTION_DOWNLOAD_YES:
        helpfunc_popdown(Dialog::QuestionDialog);
        rconfig_download_again();
        break;
    case QUESTION_ACTION_DOWNLOAD_NO:
        helpfunc_popdown(Dialog::QuestionDialog);
        rconfig_forget_refusal();
        // As any other failure: the tables go to the emergency copy and the
        // registration ends.
        main_error(0);
        break;
    case QUESTION_ACTION_SUBNET_YES: {
        helpfunc_popdown(Dialog::Question2Dialog);
        if (rconfig_download_confirmed())
            break;
        // The settings dialog took no input meanwhile; read it again all the
        // same, as OK does, and apply without asking again.
        RouterSettings proposal{};
        helpfunc_get_rconfig_data(&proposal);
        int change = helpfunc_check_rconfig_data(&helpfunc_selected_box.cfg, &proposal);
        if (change > 0) {
            helpfunc_error_popup(message_text(change), 1, ERROR_KIND_ERROR);
            break;
        }
        if (change < 0)
            rconfig_apply_change(proposal, change);
        else
            helpfunc_popdown(Dialog::RConfigDialog);
        break;
    }
    case QUESTION_ACTION_SUBNET_NO:
        helpfunc_popdown(Dialog::Question2Dialog);
        rconfig_download_declined();
        break;
    default:
        break;
    }
}
