/*
 * Implements the Motif helpers that the dialog builders share. Server resources are made from
 * names with a fallback at each step: built-in bitmaps become pixmaps in the widget's own colours,
 * font names become font lists, and colour names become pixels. Compound strings are converted to
 * and from plain text. Common dialog pieces are built here: the menu bar, the head lines, the
 * bottom-row buttons and list selection. The menu builders route through CreatePulldownMenu, so an
 * option menu's pull-down made by CreateOptionMenu is found again through its subMenuId.
 */
#include "toolkit.h"

#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "builtin_bitmaps.h"
#include "message_tables.h"

Pixmap BitmapFileToPixmap(Widget widget, const char* name)
{
    // An unknown name gives XmUNSPECIFIED_PIXMAP, so the label shows nothing instead of failing.
    const BuiltinBitmap* bitmap = builtin_bitmap(name);
    if (bitmap == nullptr)
        return XmUNSPECIFIED_PIXMAP;
    Pixel foreground = 0;
    Pixel background = 0;
    // The widget's current colours are read so the one-bit image is drawn
    // foreground-on-background, matching the label it will sit on.
    XtVaGetValues(widget, XmNforeground, &foreground, XmNbackground, &background, nullptr);
    Screen* screen = XtScreen(widget);
    // Xlib takes the bits as non-const char*, hence the casts; the pixmap is made on the root
    // window at the screen's default depth and is not freed here.
    return XCreatePixmapFromBitmapData(
        DisplayOfScreen(screen), RootWindowOfScreen(screen),
        reinterpret_cast<char*>(const_cast<unsigned char*>(bitmap->bits)),
        static_cast<unsigned>(bitmap->width), static_cast<unsigned>(bitmap->height), foreground,
        background, static_cast<unsigned>(DefaultDepthOfScreen(screen)));
}

XmFontList FontNameToFontList(Widget widget, const char* name)
{
    Display* display = XtDisplay(widget);
    // A null name goes straight to the fallback; XLoadQueryFont returns null for a font the server
    // lacks.
    XFontStruct* font = name != nullptr ? XLoadQueryFont(display, name) : nullptr;
    if (font == nullptr)
        font = XLoadQueryFont(display, "fixed");
    // Null tells the caller to leave the widget's own font in place.
    if (font == nullptr)
        return nullptr;
    XmFontListEntry entry =
        XmFontListEntryCreate(const_cast<char*>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONT, font);
    // Appending to a null list makes a new one-entry list.
    XmFontList list = XmFontListAppendEntry(nullptr, entry);
    XmFontListEntryFree(&entry);
    return list;
}

Pixel ColorNameToPixel(Widget widget, const char* name)
{
    Display* display = XtDisplay(widget);
    int screen = DefaultScreen(display);
    XColor shown;
    XColor exact;
    // XAllocNamedColor returns nonzero on success, with `shown` holding the closest colour the
    // colormap could give; `exact` is not used.
    if (name != nullptr &&
        XAllocNamedColor(display, DefaultColormap(display, screen), name, &shown, &exact) != 0)
        return shown.pixel;
    return BlackPixel(display, screen);
}

Widget CreateOptionMenu(Widget parent, const char* name, ArgList args, Cardinal count)
{
    // For example, the name "ModeMenu" gives the pull-down "ModeMenuPD".
    std::string pulldown_name = text_format("%sPD", name);
    Widget pulldown =
        XmCreatePulldownMenu(parent, const_cast<char*>(pulldown_name.c_str()), nullptr, 0);
    // The caller's arguments are copied so subMenuId can be appended without touching their array,
    // and the option menu is created with the pull-down already set.
    std::vector<Arg> all(args, args + count);
    Arg sub;
    XtSetArg(sub, XmNsubMenuId, pulldown);
    all.push_back(sub);
    return XmCreateOptionMenu(parent, const_cast<char*>(name), all.data(),
                              static_cast<Cardinal>(all.size()));
}

void helpfunc_select_line(Widget list, int position)
{
    XmListSelectPos(list, position, False);
    int top = 0;
    int visible = 0;
    XtVaGetValues(list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
    if (position < top)
        XmListSetPos(list, position);
    else if (visible > 0 && position >= top + visible)
        XmListSetBottomPos(list, position);
}

void helpfunc_option_menu_in_column(Widget option_menu, Dimension label_width)
{
    // With no margin and no spacing, the button starts right where the fixed-width label ends.
    XtVaSetValues(option_menu, XmNmarginWidth, 0, XmNspacing, 0, nullptr);
    // recomputeSize False keeps the column width when the label text changes.
    XtVaSetValues(XmOptionLabelGadget(option_menu), XmNrecomputeSize, False, XmNwidth, label_width,
                  XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
}

Widget CreatePulldownMenu(Widget cascade, const char* name, ArgList args, Cardinal count)
{
    Widget pulldown = nullptr;
    XtVaGetValues(cascade, XmNsubMenuId, &pulldown, nullptr);
    // An existing pull-down is reused, and the name is ignored.
    if (pulldown != nullptr) {
        if (count > 0)
            XtSetValues(pulldown, args, count);
        return pulldown;
    }
    // The pull-down is made beside the cascade; the cascade itself serves as parent only when it
    // has none.
    Widget parent = XtParent(cascade) != nullptr ? XtParent(cascade) : cascade;
    pulldown = XmCreatePulldownMenu(parent, const_cast<char*>(name), args, count);
    XtVaSetValues(cascade, XmNsubMenuId, pulldown, nullptr);
    return pulldown;
}

// Null text becomes an empty string; XmStringCreateLtoR turns each "\n" into a separator.
CompoundString::CompoundString(const char* text)
    : string_(XmStringCreateLtoR(const_cast<char*>(text != nullptr ? text : ""),
                                 const_cast<char*>(XmFONTLIST_DEFAULT_TAG)))
{
}

CompoundString::~CompoundString()
{
    // Copying is deleted, so each string is freed exactly once.
    XmStringFree(string_);
}

std::string helpfunc_xmstring_text(XmString string)
{
    std::string result;
    if (string == nullptr)
        return result;
    XmStringContext context = nullptr;
    if (!XmStringInitContext(&context, string))
        return result;
    for (;;) {
        unsigned int length = 0;
        XtPointer value = nullptr;
        // Every component comes with a freshly allocated value, which is freed at the end of each
        // pass whatever its type.
        XmStringComponentType type = XmStringGetNextTriple(context, &length, &value);
        if (type == XmSTRING_COMPONENT_END)
            break;
        // Text is appended by its given length; separators become "\n", so text made by
        // CompoundString comes back the same; other components such as tags are dropped.
        if (type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT)
            result.append(static_cast<const char*>(value), length);
        else if (type == XmSTRING_COMPONENT_SEPARATOR)
            result += '\n';
        XtFree(static_cast<char*>(value));
    }
    XmStringFreeContext(context);
    return result;
}

std::string helpfunc_label_text(Widget widget)
{
    XmString string = nullptr;
    XtVaGetValues(widget, XmNlabelString, &string, nullptr);
    std::string text = helpfunc_xmstring_text(string);
    // Getting a compound-string resource hands over a copy.
    if (string != nullptr)
        XmStringFree(string);
    return text;
}

void helpfunc_set_label(Widget widget, const char* text)
{
    CompoundString string(text);
    // The compound string is freed when the function returns, after the widget has been set.
    XtVaSetValues(widget, XmNlabelString, static_cast<XmString>(string), nullptr);
}

void helpfunc_set_dialog_title(Widget form, const char* text)
{
    CompoundString string(text);
    XtVaSetValues(form, XmNdialogTitle, static_cast<XmString>(string), nullptr);
}

void helpfunc_set_field(Widget field, const char* text)
{
    // Text fields and text widgets each have their own setter.
    if (XmIsTextField(field))
        XmTextFieldSetString(field, const_cast<char*>(text));
    else
        XmTextSetString(field, const_cast<char*>(text));
}

void helpfunc_list_colours(Widget form, Widget list)
{
    Pixel background = 0;
    XtVaGetValues(form, XmNbackground, &background, nullptr);
    Widget scroll_bar = nullptr;
    // The list's parent is its scrolled window; without a vertical scroll bar nothing changes.
    XtVaGetValues(XtParent(list), XmNverticalScrollBar, &scroll_bar, nullptr);
    if (scroll_bar != nullptr)
        XtVaSetValues(scroll_bar, XmNbackground, background, XmNtroughColor, background, nullptr);
}

MenuBar helpfunc_menu_bar(Widget form, const MenuBarNames& names)
{
    MenuBar menus = {};
    // The bar is attached to the top, left and right edges of the form.
    Widget bar = va_create(XmCreateMenuBar, form, names.bar, XmNtopAttachment, XmATTACH_FORM,
                           XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM);
    menus.bar = bar;
    menus.file = XtVaCreateManagedWidget(names.file, xmCascadeButtonWidgetClass, bar, nullptr);
    // The new cascade has no subMenuId yet, so CreatePulldownMenu makes the pull-down beside it
    // and attaches it.
    menus.file_menu =
        va_create(CreatePulldownMenu, menus.file, names.file_menu, XmNshadowThickness, 1);
    Widget help = XtVaCreateManagedWidget(names.help, xmCascadeButtonWidgetClass, bar, nullptr);
    menus.help_menu = va_create(CreatePulldownMenu, help, names.help_menu);
    // Zero leaves the toolkit's default shadow.
    if (names.help_menu_shadow > 0)
        XtVaSetValues(menus.help_menu, XmNshadowThickness, names.help_menu_shadow, nullptr);
    // As menuHelpWidget, the help cascade sits at the bar's right end.
    XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
    XtManageChild(bar);
    return menus;
}

Widget helpfunc_head_lines(Widget form, const char* header_name)
{
    // The head line's fixed name lets resources give its text.
    Widget head_line = XtVaCreateManagedWidget(
        "HeadLine", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5,
        XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, 2, nullptr);
    return XtVaCreateManagedWidget(header_name, xmLabelWidgetClass, form, XmNtopAttachment,
                                   XmATTACH_WIDGET, XmNtopWidget, head_line, XmNleftAttachment,
                                   XmATTACH_POSITION, XmNleftPosition, 2, nullptr);
}

Widget helpfunc_row_button(Widget form, const char* name, int left, int right,
                           XtCallbackProc callback, int action)
{
    // Only the bottom is attached, 10 pixels above the form's edge, so the button keeps its own
    // height.
    Widget button = XtVaCreateManagedWidget(
        name, xmPushButtonWidgetClass, form, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
        left, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, right, XmNbottomAttachment,
        XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtAddCallback(button, XmNactivateCallback, callback, action_data(action));
    return button;
}

int helpfunc_first_selected(Widget list)
{
    int* positions = nullptr;
    int count = 0;
    int first = 0;
    // A null list or an empty selection leaves 0.
    if (list != nullptr && XmListGetSelectedPos(list, &positions, &count) && count > 0)
        first = positions[0];
    // Motif allocates the positions array, so it is freed whenever one was returned.
    if (positions != nullptr)
        XtFree(reinterpret_cast<char*>(positions));
    return first;
}
