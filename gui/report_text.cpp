/*
 * Builds and fills the read-only scrolling text of the report windows. report_window_children lays
 * out a heading, a header label and a Close button at the bottom right, then puts the text between
 * the header and Close. report_text_colours makes the text's shadows and scrollbar match the form.
 * report_text_set replaces the contents and shows them from the top, and report_text_get returns
 * them as a std::string.
 */
#include "report_text.h"

#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <cstdint>

#include "toolkit.h"

namespace {
// One margin for all four sides of the text's scrolled window.
constexpr int REPORT_TEXT_MARGIN = 10;  // pixels to the neighbours and the side edges
constexpr int CLOSE_WIDTH = 120;        // a report window's Close
}  // namespace

Widget report_text_create(Widget form, const char* name, Widget above, Widget below)
{
    // XmCreateScrolledText returns the text inside a ScrolledWindow parent; with no horizontal
    // scrolling, only a vertical scrollbar is offered.
    Widget text =
        va_create(XmCreateScrolledText, form, name, XmNeditMode, XmMULTI_LINE_EDIT, XmNeditable,
                  False, XmNcursorPositionVisible, False, XmNscrollHorizontal, False);
    // The attachments go on the ScrolledWindow, because it is the form's child; the text stretches
    // between above and below, so both must already exist in the same form.
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                  XmNtopOffset, REPORT_TEXT_MARGIN, XmNbottomAttachment, XmATTACH_WIDGET,
                  XmNbottomWidget, below, XmNbottomOffset, REPORT_TEXT_MARGIN, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, REPORT_TEXT_MARGIN, XmNrightAttachment,
                  XmATTACH_FORM, XmNrightOffset, REPORT_TEXT_MARGIN, nullptr);
    XtManageChild(text);
    return text;
}

void report_text_colours(Widget form, Widget text)
{
    Pixel background = 0;
    Pixel top = 0;
    Pixel bottom = 0;
    XtVaGetValues(form, XmNbackground, &background, XmNtopShadowColor, &top, XmNbottomShadowColor,
                  &bottom, nullptr);
    // The text keeps its own background; only its shadows take the form's colours.
    XtVaSetValues(text, XmNtopShadowColor, top, XmNbottomShadowColor, bottom, nullptr);
    Widget scrollbar = nullptr;
    // The scrolled window may have no vertical scrollbar to give, hence the null check.
    XtVaGetValues(XtParent(text), XmNverticalScrollBar, &scrollbar, nullptr);
    if (scrollbar != nullptr)
        XtVaSetValues(scrollbar, XmNbackground, background, XmNtroughColor, background,
                      XmNtopShadowColor, top, XmNbottomShadowColor, bottom, nullptr);
}

void report_text_set(Widget text, const std::string& value)
{
    XmTextSetString(text, const_cast<char*>(value.c_str()));
    // After the contents are replaced, the view goes back to the first character, so a new report
    // is not shown scrolled to where the last one was.
    XmTextShowPosition(text, 0);
    XmTextSetTopCharacter(text, 0);
}

std::string report_text_get(Widget text)
{
    // XmTextGetString hands back an allocated copy: it is copied into the string and freed with
    // XtFree, and a null result gives an empty string.
    char* value = XmTextGetString(text);
    std::string result = value != nullptr ? value : "";
    XtFree(value);
    return result;
}

// Close is created before the text because the text is attached to it from below; the caller gets
// Close through the out parameter and the text as the result.
Widget report_window_children(Widget form, const ReportWindowNames& names, Widget* close)
{
    Widget head = XtVaCreateManagedWidget("HeadLine", xmLabelWidgetClass, form, XmNleftAttachment,
                                          XmATTACH_POSITION, XmNleftPosition, 2, XmNtopAttachment,
                                          XmATTACH_FORM, XmNtopOffset, 10, nullptr);
    // The header takes the width of its text: a fixed width would cut it off.
    Widget header = XtVaCreateManagedWidget(
        names.header, xmLabelWidgetClass, form, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10,
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, head, XmNtopOffset, 10, nullptr);

    *close = XtVaCreateManagedWidget(names.close, xmPushButtonWidgetClass, form, XmNrightAttachment,
                                     XmATTACH_FORM, XmNrightOffset, 10, XmNbottomAttachment,
                                     XmATTACH_FORM, XmNbottomOffset, 10, XmNwidth, CLOSE_WIDTH,
                                     XmNshowAsDefault, 1, nullptr);
    // The window's own action code is passed as client data, so one callback can serve the Close
    // of several windows.
    XtAddCallback(*close, XmNactivateCallback, names.callback, action_data(names.close_action));
    // Close answers both Return and Escape.
    XtVaSetValues(form, XmNdefaultButton, *close, XmNcancelButton, *close, nullptr);

    Widget text = report_text_create(form, names.text, header, *close);
    report_text_colours(form, text);
    // Tab moves between the text and Close.
    XmAddTabGroup(text);
    XmAddTabGroup(*close);
    return text;
}
