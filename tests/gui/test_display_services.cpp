// The display services and the registry: every dialog built once with the
// registry's shape, popup and popdown with their fill steps, router field,
// help window and the window manager's close, the error box, the busy
// notice, the validation messages and the busy cursor.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <cstring>
#include <string>

#include "dialog_entry_points.h"
#include "dialog_registry.h"
#include "display_services.h"
#include "globals.h"
#include "help_window.h"
#include "gui_fixture.h"
#include "message_tables.h"
#include "myutil.h"
#include "toolkit.h"
#include "widget_table.h"

namespace {

class DisplayServicesTest : public GuiTest {
protected:
    [[noreturn]] static void close_over_a_waiting_dialog();
};

TEST_F(DisplayServicesTest, EveryDialogIsBuiltOnceWithTheRegistrysShape)
{
    const Dialog* order = dialogs_in_table_order();
    for (int i = 0; i < DIALOG_COUNT; ++i) {
        Dialog d = order[i];
        const DialogEntry& e = dialog_entry(d);
        ASSERT_EQ(e.dialog, d) << "registry row " << i;
        helpfunc_create_layout(d);
        Widget form = dialog_form(d);
        ASSERT_NE(form, nullptr) << dialog_name(d);
        EXPECT_STREQ(XtName(form), dialog_name(d));
        helpfunc_create_layout(d);
        EXPECT_EQ(dialog_form(d), form) << dialog_name(d) << " built twice";

        // Its shell's parent is its parent dialog's form, or the top-level shell.
        Widget shell = XtParent(form);
        EXPECT_TRUE(XmIsDialogShell(shell)) << dialog_name(d);
        Widget parent = e.parent == Dialog::MainWindow ? XmVANTERO : dialog_form(e.parent);
        EXPECT_EQ(XtParent(shell), parent) << dialog_name(d);
        EXPECT_FALSE(XtIsManaged(form)) << dialog_name(d);

        unsigned char style = 0;
        Boolean auto_unmanage = False, default_position = False;
        XtVaGetValues(form, XmNdialogStyle, &style, XmNautoUnmanage, &auto_unmanage,
                      XmNdefaultPosition, &default_position, nullptr);
        unsigned char expected_style =
            e.modality == Modality::FULL      ? XmDIALOG_FULL_APPLICATION_MODAL
            : e.modality == Modality::PRIMARY ? XmDIALOG_PRIMARY_APPLICATION_MODAL
                                              : XmDIALOG_MODELESS;
        EXPECT_EQ(style, expected_style) << dialog_name(d);
        EXPECT_EQ(auto_unmanage != False, e.closes_itself) << dialog_name(d);
        EXPECT_EQ(default_position != False, e.placement == Placement::CENTRED) << dialog_name(d);
        if (!e.grows) {
            Dimension width = 0, height = 0;
            XtVaGetValues(form, XmNwidth, &width, XmNheight, &height, nullptr);
            EXPECT_EQ(width, e.width) << dialog_name(d);
            EXPECT_EQ(height, e.height) << dialog_name(d);
        }
        // Each dialog is closed by its own buttons, never by the window manager.
        unsigned char response = 0;
        XtVaGetValues(shell, XmNdeleteResponse, &response, nullptr);
        EXPECT_EQ(response, XmDO_NOTHING) << dialog_name(d);
    }
    // The two that close themselves.
    EXPECT_TRUE(dialog_entry(Dialog::AboutDialog).closes_itself);
    EXPECT_TRUE(dialog_entry(Dialog::Error2Dialog).closes_itself);
}

TEST_F(DisplayServicesTest, EveryDialogHasItsOwnRowAndResources)
{
    for (int n = 1; n < WINDOW_COUNT; ++n) {
        const Dialog d = static_cast<Dialog>(n);
        const DialogEntry& e = dialog_entry(d);
        EXPECT_EQ(e.dialog, d) << dialog_name(d);
        EXPECT_NE(e.build, nullptr) << dialog_name(d);
        ASSERT_NE(e.resources, nullptr) << dialog_name(d);
        ASSERT_NE(e.resources[0], nullptr) << dialog_name(d) << " has no resource lines";
        const std::string own = std::string("*") + dialog_name(d);
        bool named = false;
        for (const char* const* line = e.resources; *line != nullptr; ++line)
            named = named || std::strstr(*line, own.c_str()) != nullptr;
        EXPECT_TRUE(named) << dialog_name(d) << ": no line of its own";
    }
}

TEST_F(DisplayServicesTest, NoValueOutsideTheDialogsIsAnsweredWithADialogsRow)
{
    for (int n : {-1, 0, WINDOW_COUNT, WINDOW_COUNT + 7}) {
        const Dialog d = static_cast<Dialog>(n);
        const DialogEntry& e = dialog_entry(d);
        EXPECT_EQ(e.build, nullptr) << n;
        EXPECT_EQ(e.fill, nullptr) << n;
        EXPECT_EQ(e.resources, nullptr) << n;
        EXPECT_STREQ(e.name, "") << n;
        EXPECT_EQ(dialog_form(d), nullptr) << n;
        Widget field = nullptr;
        EXPECT_EQ(helpfunc_get_id_text(d, &field), 0) << n;
        // Nothing is built or shown for it.
        helpfunc_popup(d);
        helpfunc_popdown(d);
    }
    EXPECT_EQ(dialog_form(Dialog::AboutDialog), nullptr);
}

TEST_F(DisplayServicesTest, DialogsPlacedByResourcesStandAtTheirPositions)
{
    const struct {
        Dialog dialog;
        int x, y;
    } cases[] = {
        {Dialog::ConfigDialog, 10, 35},     {Dialog::Config2Dialog, 525, 35},
        {Dialog::LineMonDialog, 525, 35},   {Dialog::LineMon2Dialog, 525, 480},
        {Dialog::FirmwareDialog, 625, 135}, {Dialog::Question2Dialog, 625, 180},
    };
    for (const auto& c : cases) {
        helpfunc_popup(c.dialog);
        Widget form = dialog_form(c.dialog);
        ASSERT_TRUE(pump_until([&] {
            int x, y;
            shell_position(form, &x, &y);
            return x == c.x && y == c.y;
        })) << dialog_name(c.dialog);
    }
    EXPECT_EQ(title("*ConfigDialog"), "Target Configuration");
    EXPECT_EQ(title("*LineMon2Dialog"), "Setup Connection");
}

TEST_F(DisplayServicesTest, PopupFillsTheRouterFieldEveryTime)
{
    // Give the line-target table a router field, as its builder will.
    helpfunc_create_layout(Dialog::ConfigDialog);
    Widget field = XtVaCreateManagedWidget("ConfigIDText", xmTextFieldWidgetClass,
                                           XmVANTEROWidgets->ConfigDialog, nullptr);
    XmVANTEROWidgets->ConfigIDText = field;
    Widget out = nullptr;
    ASSERT_EQ(helpfunc_get_id_text(Dialog::ConfigDialog, &out), 1);
    EXPECT_EQ(out, field);
    EXPECT_EQ(helpfunc_get_id_text(Dialog::PWDialog, &out), 0);

    myutil_copy_text(test_selected_box().name, "10.77.0.2");
    helpfunc_popup(Dialog::ConfigDialog);
    char* text = XmTextFieldGetString(field);
    EXPECT_STREQ(text, "10.77.0.2");
    XtFree(text);
    EXPECT_TRUE(is_managed("*ConfigDialog"));

    helpfunc_popdown(Dialog::ConfigDialog);
    EXPECT_FALSE(is_managed("*ConfigDialog"));
    myutil_copy_text(test_selected_box().name, "other");
    helpfunc_popup(Dialog::ConfigDialog);
    text = XmTextFieldGetString(field);
    EXPECT_STREQ(text, "other");
    XtFree(text);
    XtDestroyWidget(field);
    XmVANTEROWidgets->ConfigIDText = nullptr;
}

TEST_F(DisplayServicesTest, PopdownOfADialogNeverBuiltDoesNothing)
{
    if (!first_test_of_process())
        GTEST_SKIP() << "needs a process in which no dialog was built";
    helpfunc_popdown(Dialog::Filter2Dialog);
    EXPECT_EQ(XmVANTEROWidgets->Filter2Dialog, nullptr);
}

// The close asks the screen, not a mark left by an earlier popup: a dialog
// that waits for the user holds it while it is up, and no dialog holds it
// once it is gone, the password prompt, the help window and the error box
// included. Messages (the busy notice, the error boxes) and the modeless
// windows never hold it.
TEST_F(DisplayServicesTest, WindowManagerCloseIsHeldExactlyWhileADialogWaitsForTheUser)
{
    const struct {
        Dialog dialog;
        bool waits;
    } cases[] = {
        {Dialog::PWDialog, true},       {Dialog::ConfigDialog, true},
        {Dialog::RouteDialog, true},    {Dialog::Route2Dialog, true},
        {Dialog::RConfigDialog, true},  {Dialog::AccountingDialog, true},
        {Dialog::RouterDialog, true},   {Dialog::LineMonDialog, false},
        {Dialog::QuestionDialog, true}, {Dialog::Question2Dialog, true},
        {Dialog::InputPWDialog, true},  {Dialog::FileDialog, true},
        {Dialog::ScanDialog, false},    {Dialog::ErrorDialog, false},
        {Dialog::Error2Dialog, false},  {Dialog::AboutDialog, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helpfunc_main_window_closable(), 1) << "before " << dialog_name(c.dialog);
        helpfunc_popup(c.dialog);
        EXPECT_EQ(helpfunc_main_window_closable(), c.waits ? 0 : 1) << dialog_name(c.dialog);
        helpfunc_popdown(c.dialog);
        EXPECT_EQ(helpfunc_main_window_closable(), 1) << "after " << dialog_name(c.dialog);
    }
    helpfunc_popup_help(Dialog::MainWindow);
    EXPECT_EQ(helpfunc_main_window_closable(), 1) << "the help window";
    helpfunc_popdown(Dialog::HelpDialog);
    helpfunc_error_popup("x", 0, 1);
    EXPECT_EQ(helpfunc_main_window_closable(), 1) << "the error box";

    // A dialog over another: held until the last one that waits is gone.
    helpfunc_popup(Dialog::RouteDialog);
    helpfunc_popup(Dialog::Route2Dialog);
    helpfunc_popdown(Dialog::Route2Dialog);
    EXPECT_EQ(helpfunc_main_window_closable(), 0) << "the route table is still up";
    helpfunc_popdown(Dialog::RouteDialog);
    EXPECT_EQ(helpfunc_main_window_closable(), 1);
}

// The window manager's close as it arrives: a client message on the shell.
void send_delete_window()
{
    Display* display = XtDisplay(XmVANTERO);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = XtWindow(XmVANTERO);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, XtWindow(XmVANTERO), False, NoEventMask, &event);
    XFlush(display);
}

TEST_F(DisplayServicesTest, WindowManagerCloseIsIgnoredWhileHeld)
{
    // In a process of its own: a close that is not ignored ends it with 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            helpfunc_popup(Dialog::QuestionDialog);
            send_delete_window();
            pump_until([] { return false; }, 500);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(DisplayServicesTest, WindowManagerCloseQuits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            send_delete_window();
            pump_until([] { return false; }, 3000);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// After registration with a password the main window ignored the close for
// good: the prompt, the error box and the help window had each been up once.
TEST_F(DisplayServicesTest, WindowManagerCloseQuitsOnceTheDialogsThatWereUpAreGone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            helpfunc_popup(Dialog::PWDialog);
            helpfunc_popdown(Dialog::PWDialog);
            helpfunc_popup_help(Dialog::MainWindow);
            helpfunc_popdown(Dialog::HelpDialog);
            helpfunc_popup(Dialog::Question2Dialog);
            helpfunc_popdown(Dialog::Question2Dialog);
            send_delete_window();
            pump_until([] { return false; }, 3000);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A message waits for nothing: the close quits over it, as Quit would.
TEST_F(DisplayServicesTest, WindowManagerCloseQuitsOverAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            helpfunc_scan_popup("busy", 0, 1);
            helpfunc_error_popup("a message", 0, 1);
            send_delete_window();
            pump_until([] { return false; }, 3000);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// The line monitor only shows what the router reports: a user who closes
// the main window over it wants to quit (the close was refused with a bell
// that was easily missed, both windows staying up).
TEST_F(DisplayServicesTest, WindowManagerCloseQuitsOverTheLineMonitor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            helpfunc_popup(Dialog::LineMonDialog);
            send_delete_window();
            pump_until([] { return false; }, 3000);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Its set-up dialog waits for a choice: over it the close is refused, and
// the set-up stays above the monitor.
TEST_F(DisplayServicesTest, WindowManagerCloseOverTheConnectionSetUpIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            helpfunc_popup(Dialog::LineMonDialog);
            helpfunc_popup(Dialog::LineMon2Dialog);
            send_delete_window();
            pump_until([] { return false; }, 500);
            std::exit(helpfunc_main_window_closable() == 0 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    helpfunc_popdown(Dialog::LineMon2Dialog);
    helpfunc_popdown(Dialog::LineMonDialog);
}

// The stacking order of the root's children, bottom first: where a shell's
// window stands (-1: not there).
int stacking_place(Widget form)
{
    Display* display = XtDisplay(XmVANTERO);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int place = -1;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == XtWindow(form))
                place = static_cast<int>(i);
        XFree(children);
    }
    return place;
}

// The refused close, in the process of the death test: exits 3 when the
// bell rang and the dialog came to the front, with another code for what
// went wrong.
void DisplayServicesTest::close_over_a_waiting_dialog()
{
    Display* display = XtDisplay(XmVANTERO);
    Display* listener = XOpenDisplay(DisplayString(display));
    int xkb_event = 0, xkb_error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (listener == nullptr ||
        !XkbQueryExtension(listener, nullptr, &xkb_event, &xkb_error, &major, &minor) ||
        !XkbSelectEvents(listener, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask))
        std::exit(5);
    XSync(listener, False);

    helpfunc_popup(Dialog::RouteDialog);
    Widget shell = XtParent(XmVANTEROWidgets->RouteDialog);
    pump_until([&] { return XtIsRealized(shell) && stacking_place(shell) >= 0; });
    XLowerWindow(display, XtWindow(shell));
    XSync(display, False);
    if (stacking_place(shell) > stacking_place(XmVANTERO))
        std::exit(6);  // not behind the main window: nothing to show

    send_delete_window();
    bool rang = false;
    pump_until(
        [&] {
            while (XPending(listener) > 0) {
                XEvent event{};
                XNextEvent(listener, &event);
                if (event.type == xkb_event)
                    rang = true;
            }
            return rang && stacking_place(shell) > stacking_place(XmVANTERO);
        },
        3000);
    if (!rang)
        std::exit(7);
    if (stacking_place(shell) < stacking_place(XmVANTERO))
        std::exit(8);
    std::exit(3);
}

// A close refused while a dialog waits is seen and heard: the bell rings
// (another client of the server is told of it), and the dialog that holds
// the main window comes out from behind it. Run in a process of its own: a
// close that quits ends it with 0.
TEST_F(DisplayServicesTest, WindowManagerCloseOverAWaitingDialogRingsAndRaisesIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(close_over_a_waiting_dialog(), ::testing::ExitedWithCode(3), "");
}

TEST_F(DisplayServicesTest, ErrorBoxPlacesTitlesAndClosesOnOk)
{
    helpfunc_error_popup("first line\nsecond line", 1, 2);
    ASSERT_TRUE(is_managed("*ErrorDialog"));
    EXPECT_EQ(label("*ErrorDialog.ErrorDialogMessage"), "first line\nsecond line");
    Widget form = XmVANTEROWidgets->ErrorDialog;
    ASSERT_TRUE(pump_until([&] {
        int x, y;
        shell_position(form, &x, &y);
        return x == 605 && y == 205;
    })) << "right position";
    EXPECT_EQ(title("*ErrorDialog"), "Message");

    const struct {
        int kind;
        const char* title;
    } kinds[] = {{0, "Warning"}, {1, "Error"}, {2, "Message"}, {7, "Message"}, {-1, "Message"}};
    for (const auto& k : kinds) {
        helpfunc_error_popup("x", 0, k.kind);
        ASSERT_TRUE(pump_until([&] { return title("*ErrorDialog") == k.title; }))
            << "kind " << k.kind << " shows " << title("*ErrorDialog");
    }
    ASSERT_TRUE(pump_until([&] {
        int x, y;
        shell_position(form, &x, &y);
        return x == 100 && y == 205;
    })) << "left position";

    XtCallCallbacks(find("*ErrorDialog.ErrorDialogOk"), XmNactivateCallback, nullptr);
    EXPECT_FALSE(is_managed("*ErrorDialog"));
}

TEST_F(DisplayServicesTest, BusyNoticeTextChangesInPlace)
{
    helpfunc_scan_popup("one", 1, 1);
    ASSERT_TRUE(is_managed("*ScanDialog"));
    Widget form = XmVANTEROWidgets->ScanDialog;
    auto at = [&](int want_x) {
        return pump_until([&] {
            int x, y;
            shell_position(form, &x, &y);
            return x == want_x && y == 230;
        });
    };
    ASSERT_TRUE(at(605));
    helpfunc_scan_popup("two", 0, 0);
    EXPECT_EQ(label("*ScanDialog.ScanDialogMessage"), "two");
    EXPECT_TRUE(at(605)) << "not moved";
    helpfunc_popdown(Dialog::ScanDialog);
    EXPECT_FALSE(is_managed("*ScanDialog"));
    helpfunc_scan_popup("three", 0, 1);
    EXPECT_TRUE(at(100));
}

// The notice stands over grey dialogs (the router settings at the right
// position): without a window manager nothing but its own frame sets it off
// from the window behind it, whose texts it cuts.
TEST_F(DisplayServicesTest, BusyNoticeHasAFrameThatStandsOutFromTheDialogsBehindIt)
{
    helpfunc_scan_popup("framed", 1, 1);
    Widget form = XmVANTEROWidgets->ScanDialog;
    Widget shell = XtParent(form);
    XWindowAttributes window{};
    ASSERT_TRUE(pump_until([&] {
        return XtIsRealized(shell) &&
               XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &window) != 0 &&
               window.map_state == IsViewable;
    }));
    EXPECT_GE(window.border_width, 1) << "no border around the notice's window";
    Pixel border = 0, background = 0, notice_background = 0;
    XtVaGetValues(shell, XmNborderColor, &border, nullptr);
    XtVaGetValues(XmVANTERO, XmNbackground, &background, nullptr);
    XtVaGetValues(form, XmNbackground, &notice_background, nullptr);
    EXPECT_NE(border, background) << "the border has the dialogs' grey";
    EXPECT_NE(border, notice_background);
    Dimension shadow = 0;
    unsigned char type = 0;
    XtVaGetValues(form, XmNshadowThickness, &shadow, XmNshadowType, &type, nullptr);
    EXPECT_GE(shadow, 2) << "a shadow of one pixel is not seen on grey";
    EXPECT_EQ(type, XmSHADOW_OUT);
    helpfunc_popdown(Dialog::ScanDialog);
}

TEST_F(DisplayServicesTest, ValidationCodesShowTheirMessageAtTheRight)
{
    const struct {
        Dialog dialog;
        int code;
        const char* text;
    } cases[] = {
        {Dialog::Filter2Dialog, 5, "Match Not Correct"},
        {Dialog::Filter2Dialog, 3, "Match Not Correct"},
        {Dialog::Config2Dialog, 5, "Timeout Too Small Or Wrong Format"},
        {Dialog::Route2Dialog, 4, "Gateway Not Correct"},
    };
    for (const auto& c : cases) {
        helpfunc_input_error(c.dialog, c.code);
        ASSERT_TRUE(is_managed("*ErrorDialog"));
        EXPECT_EQ(label("*ErrorDialog.ErrorDialogMessage"), c.text);
        EXPECT_TRUE(pump_until([] { return title("*ErrorDialog") == "Error"; }));
        helpfunc_popdown(Dialog::ErrorDialog);
    }
    helpfunc_input_error(Dialog::Config2Dialog, 6);
    EXPECT_FALSE(is_managed("*ErrorDialog")) << "a code the dialog does not have";
}

TEST_F(DisplayServicesTest, BusyCursorReachesOnlyWindowsThatExist)
{
    // A dialog that is built but was never shown has no window yet.
    helpfunc_create_layout(Dialog::FirmwareDialog);
    helpfunc_popup(Dialog::AboutDialog);
    helpfunc_set_cursor(1);
    helpfunc_set_cursor(0);
    XSync(XtDisplay(XmVANTERO), False);
    pump();
    EXPECT_EQ(x_errors(), 0);
}

TEST_F(DisplayServicesTest, HelpWindowFollowsTheDialogsAndIsDestroyedOnClose)
{
    helpfunc_create_layout(Dialog::HelpDialog);
    Widget help = XmVANTEROWidgets->HelpDialog;
    ASSERT_NE(help, nullptr);
    helpfunc_help_shown = 1;
    helpfunc_popdown(Dialog::HelpDialog);
    EXPECT_EQ(helpfunc_help_shown, 0);
    EXPECT_EQ(XmVANTEROWidgets->HelpDialog, nullptr);
    EXPECT_EQ(XmVANTEROWidgets->HelpText, nullptr);
    pump();
    helpfunc_create_layout(Dialog::HelpDialog);
    EXPECT_NE(XmVANTEROWidgets->HelpDialog, nullptr) << "built anew";

    // Which section the help window turns to when a dialog closes.
    const struct {
        Dialog dialog;
        bool follows;
        Dialog beneath;
    } popdowns[] = {
        {Dialog::ConfigDialog, true, Dialog::MainWindow},
        {Dialog::Config2Dialog, true, Dialog::ConfigDialog},
        {Dialog::Route2Dialog, true, Dialog::RouteDialog},
        {Dialog::Filter2Dialog, true, Dialog::FilterDialog},
        {Dialog::LineMon2Dialog, true, Dialog::LineMonDialog},
        {Dialog::SetPWDialog, true, Dialog::RConfigDialog},
        {Dialog::FirmwareDialog, true, Dialog::RConfigDialog},
        {Dialog::ErrorDialog, false, Dialog::MainWindow},
        {Dialog::PWDialog, false, Dialog::MainWindow},
    };
    for (const auto& p : popdowns) {
        const DialogEntry& e = dialog_entry(p.dialog);
        EXPECT_EQ(e.help_on_popdown, p.follows) << dialog_name(p.dialog);
        if (p.follows) {
            EXPECT_EQ(e.help_parent, p.beneath) << dialog_name(p.dialog);
        }
    }
    for (Dialog d :
         {Dialog::ScanDialog, Dialog::AboutDialog, Dialog::ErrorDialog, Dialog::FileDialog,
          Dialog::QuestionDialog, Dialog::Question2Dialog, Dialog::PWDialog})
        EXPECT_FALSE(dialog_entry(d).help_on_popup) << dialog_name(d);
    for (Dialog d : {Dialog::Route2Dialog, Dialog::ConfigDialog, Dialog::LineMonDialog})
        EXPECT_TRUE(dialog_entry(d).help_on_popup) << dialog_name(d);
}

}  // namespace
