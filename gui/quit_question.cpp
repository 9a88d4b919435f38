#include "quit_question.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>

#include <cstdlib>

#include "accounting_window.h"
#include "dialog_entry_points.h"
#include "file_messages.h"
#include "globals.h"
#include "highstate.h"
#include "line_monitor.h"
#include "toolkit.h"
#include "widget_table.h"

extern const char* const QuitDialogResources[] = {
    "XmQORVEL*QuitDialog.dialogTitle: Quit",
    "XmQORVEL*QuitDialog.QuitDialogMessage.labelString: Counters Reset In The Router Are Not Saved Yet:\\nThey Are Lost When The Program Ends.\\nSave Them Before Quitting?",
    "XmQORVEL*QuitDialog.QuitDialogMessage.fontList: -adobe-helvetica-bold-r-*--12-120-*-*-*-*-iso8859-1",
    "XmQORVEL*QuitDialog.QuitDialogSave.labelString: Save",
    "XmQORVEL*QuitDialog.QuitDialogQuit.labelString: Quit Anyway",
    "XmQORVEL*QuitDialog.QuitDialogCancel.labelString: Cancel",
    nullptr,
};

namespace {

constexpr int MARGIN = 15;        // pixels around the question
constexpr int BUTTON_SHARE = 28;  // percent of the width each answer takes
constexpr int MIN_WIDTH = 300;    // pixels, as the other questions

// The question, built on its first use: it is no dialog of the widget
// table, which holds the dialogs every part of the program may reach.
struct QuitQuestion {
    Widget form = nullptr;
    Widget save = nullptr;
};
QuitQuestion question;

// The question's Save opened the file dialog: its end decides.
bool save_then_quit = false;

[[noreturn]] void end_program()
{
    // A router being registered, read or written is released too: a
    // program that is gone can never close it later.
    linemon_stop_at_end();
    highstate_abandon_router();
    std::exit(0);
}

Widget answer(Widget form, const char* name, QuitAction action, int left)
{
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
        left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, left + BUTTON_SHARE,
        XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtAddCallback(button, XmNactivateCallback, QuitCB, action_data(action));
    return button;
}

void build()
{
    Widget form =
        va_create(XmCreateFormDialog, XmVANTERO, "QuitDialog", XmNdialogStyle,
                  XmDIALOG_FULL_APPLICATION_MODAL, XmNautoUnmanage, False, XmNdefaultPosition, True,
                  XmNresizePolicy, XmRESIZE_GROW, XmNshadowThickness, 1, XmNminWidth, MIN_WIDTH);
    // Closed by its own buttons only, as every dialog.
    XtVaSetValues(XtParent(form), XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Widget icon =
        XtVaCreateManagedWidget("QuitDialogIconLabel", xmLabelWidgetClass, form, XmNlabelType,
                                XmPIXMAP, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, MARGIN,
                                XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 26, nullptr);
    XtVaSetValues(icon, XmNlabelPixmap, BitmapFileToPixmap(icon, "question32x32"), nullptr);
    Widget save = answer(form, "QuitDialogSave", QUIT_ACTION_SAVE, 5);
    answer(form, "QuitDialogQuit", QUIT_ACTION_QUIT, 36);
    Widget cancel = answer(form, "QuitDialogCancel", QUIT_ACTION_CANCEL, 67);
    XtVaSetValues(cancel, XmNshowAsDefault, 1, nullptr);
    XtVaCreateManagedWidget("QuitDialogMessage", xmLabelWidgetClass, form, XmNalignment,
                            XmALIGNMENT_BEGINNING, XmNleftAttachment, XmATTACH_WIDGET,
                            XmNleftWidget, icon, XmNleftOffset, MARGIN, XmNrightAttachment,
                            XmATTACH_FORM, XmNrightOffset, MARGIN, XmNtopAttachment, XmATTACH_FORM,
                            XmNtopOffset, 20, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
                            save, XmNbottomOffset, 20, nullptr);
    // Return and Escape both keep the program: the counters are worth a
    // deliberate answer.
    XtVaSetValues(form, XmNdefaultButton, cancel, XmNcancelButton, cancel, nullptr);
    question.form = form;
    question.save = save;
    // While the question is there, Save follows the readings.
    accounting_on_change(quit_question_update);
}

void ask()
{
    if (question.form == nullptr)
        build();
    quit_question_update();
    XtManageChild(question.form);
    Widget shell = XtParent(question.form);
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

void save_first()
{
    XtUnmanageChild(question.form);
    save_then_quit = true;
    helpfunc_popup_file_dialog(FILE_SAVE_ACCOUNTING,
                               {accounting_text_saved, quit_after_save_settled});
    // A dialog that could not be opened (its message says why) ends nothing.
    Widget box = XmVANTEROWidgets->FileDialog;
    if (box == nullptr || !XtIsManaged(box))
        save_then_quit = false;
}

}  // namespace

void quit_program()
{
    if (!accounting_counters_unsaved())
        end_program();
    ask();
}

void QuitCB(Widget, XtPointer client, XtPointer)
{
    switch (action_code<QuitAction>(client)) {
    case QUIT_ACTION_SAVE:
        save_first();
        break;
    case QUIT_ACTION_QUIT:
        end_program();
    case QUIT_ACTION_CANCEL:
        XtUnmanageChild(question.form);
        break;
    }
}

void quit_question_update()
{
    if (question.save != nullptr)
        XtSetSensitive(question.save, accounting_reset_running() ? False : True);
}

void quit_after_save_settled()
{
    if (!save_then_quit)
        return;
    save_then_quit = false;
    if (!accounting_counters_unsaved())
        end_program();
}
