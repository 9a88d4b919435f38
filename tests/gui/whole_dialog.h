// Whether a dialog stands whole on the screen: its window inside the
// screen, everything it shows inside its window, and no button under
// anything else (a text running into Yes and No).
#pragma once

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/IntrinsicP.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

struct WidgetBox {
    Widget widget;
    int x, y, width, height;  // inside the dialog's form
};

// Every managed descendant of `form`, with its place inside the form; what
// a scrolled window shows of its contents is its own matter, so its
// children are not walked.
inline void managed_boxes(Widget parent, int x0, int y0, std::vector<WidgetBox>* out)
{
    if (!XtIsComposite(parent) || XmIsScrolledWindow(parent))
        return;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(parent, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        Widget w = children[i];
        if (!XtIsManaged(w))
            continue;
        Position x = 0, y = 0;
        Dimension width = 0, height = 0, border = 0;
        XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, XmNborderWidth,
                      &border, nullptr);
        out->push_back({w, x0 + x, y0 + y, width + 2 * border, height + 2 * border});
        managed_boxes(w, x0 + x, y0 + y, out);
    }
}

inline bool is_button(Widget w)
{
    return XmIsPushButton(w) || XmIsPushButtonGadget(w);
}

inline bool overlap(const WidgetBox& a, const WidgetBox& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// The dialog whose form is `form`, shown: checks it as above on a screen of
// its display's size.
inline void expect_dialog_whole(Widget form, const std::string& what)
{
    SCOPED_TRACE(what);
    Widget shell = XtParent(form);
    ASSERT_TRUE(XtIsRealized(shell));
    Display* display = XtDisplay(shell);
    Screen* screen = XtScreen(shell);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, XtWindow(shell), RootWindowOfScreen(screen), 0, 0, &x, &y,
                          &child);
    Dimension width = 0, height = 0;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + width, WidthOfScreen(screen)) << "at x " << x << ", " << width << " wide";
    EXPECT_LE(y + height, HeightOfScreen(screen)) << "at y " << y << ", " << height << " high";

    std::vector<WidgetBox> boxes;
    managed_boxes(form, 0, 0, &boxes);
    EXPECT_FALSE(boxes.empty()) << "nothing shown";
    for (const WidgetBox& b : boxes) {
        EXPECT_GE(b.x, 0) << XtName(b.widget);
        EXPECT_GE(b.y, 0) << XtName(b.widget);
        EXPECT_LE(b.x + b.width, width) << XtName(b.widget) << " is cut at the right";
        EXPECT_LE(b.y + b.height, height) << XtName(b.widget) << " is cut at the bottom";
    }
    for (const WidgetBox& button : boxes) {
        if (!is_button(button.widget))
            continue;
        for (const WidgetBox& other : boxes) {
            if (other.widget == button.widget || XtParent(other.widget) != XtParent(button.widget))
                continue;
            EXPECT_FALSE(overlap(button, other))
                << XtName(other.widget) << " (" << other.x << "," << other.y << " " << other.width
                << "x" << other.height << ") covers " << XtName(button.widget) << " (" << button.x
                << "," << button.y << " " << button.width << "x" << button.height << ")";
        }
    }
}
