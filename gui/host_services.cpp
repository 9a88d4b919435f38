/*
 * Connects the program's callbacks to the Xt event loop and turns error codes into what the user
 * sees. Descriptors are watched for reading; timers come as repeating ones counted in seconds,
 * whose malloc'd record main_timer re-arms after each call and never frees, and one-shot ones in
 * milliseconds, whose record fine_timer frees before calling. main_error_with_reason either
 * switches to the question dialog, or closes dialogs, saves any loaded tables, drops router and
 * tables and shows the composed error text.
 */
#include "host_services.h"

#include <Xm/List.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config_file.h"
#include "dialog_names.h"
#include "display_services.h"
#include "display_texts.h"
#include "download_mark.h"
#include "firmware_download.h"
#include "globals.h"
#include "main_error_rules.h"
#include "myutil.h"
#include "table_write_mark.h"
#include "widget_table.h"

namespace {

constexpr unsigned long MS_PER_SECOND = 1000;

// client is the HostCallback that main_register passed as XtPointer; the descriptor and id are not
// used.
void input_ready(XtPointer client, int*, XtInputId*)
{
    reinterpret_cast<HostCallback>(client)();
}

void close_all(const Dialog* dialogs, int count)
{
    for (int i = 0; i < count; ++i)
        helpfunc_popdown(dialogs[i]);
}

}  // namespace

// The callback runs each time the descriptor is readable; the returned id is the XtInputId cast to
// int.
int main_register(HostCallback callback, int descriptor)
{
    XtInputId id =
        XtAppAddInput(app_context, descriptor, reinterpret_cast<XtPointer>(XtInputReadMask),
                      input_ready, reinterpret_cast<XtPointer>(callback));
    return static_cast<int>(id);
}

int main_add_timer(HostCallback callback, int seconds)
{
    auto* record = static_cast<MainTimerRecord*>(myutil_malloc(sizeof(MainTimerRecord)));
    record->callback = callback;
    // Zero or negative seconds become 0, so the timer fires as soon as the loop next checks timers
    // and, through main_timer, again each time after.
    record->seconds = seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
    XtIntervalId id =
        XtAppAddTimeOut(app_context, record->seconds * MS_PER_SECOND, main_timer, record);
    return static_cast<int>(id);
}

// The callback runs first, then the same record is armed again; the id main_add_timer returned
// names only the first timeout.
void main_timer(XtPointer client, XtIntervalId*)
{
    auto* record = static_cast<MainTimerRecord*>(client);
    record->callback();
    XtAppAddTimeOut(app_context, record->seconds * MS_PER_SECOND, main_timer, record);
}

namespace {

// One call, then the record goes.
void fine_timer(XtPointer client, XtIntervalId*)
{
    auto* record = static_cast<MainTimerRecord*>(client);
    // The callback is read before the free, so nothing touches the record once the callback runs,
    // and the callback may arm new timers.
    HostCallback callback = record->callback;
    std::free(record);
    callback();
}

}  // namespace

int main_add_fine_timer(HostCallback callback, int milliseconds)
{
    auto* record = static_cast<MainTimerRecord*>(myutil_malloc(sizeof(MainTimerRecord)));
    record->callback = callback;
    // Here the seconds field holds milliseconds; zero or negative becomes 1.
    record->seconds = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 1;
    XtIntervalId id = XtAppAddTimeOut(app_context, record->seconds, fine_timer, record);
    return static_cast<int>(id);
}

void main_xt_errorhandler(String message)
{
    // Messages beginning with XtRemoveGrab are dropped; the rest go to stderr and the program goes
    // on.
    if (message != nullptr && std::strncmp(message, "XtRemoveGrab", 12) == 0)
        return;
    std::fprintf(stderr, "%s\n", message != nullptr ? message : "");
}

void main_error(int code)
{
    main_error_with_reason(code, std::string());
}

std::string main_error_with_reason(int code, const std::string& reason)
{
    // The busy notice and the cursor are cleared on both paths.
    helpfunc_popdown(Dialog::ScanDialog);
    helpfunc_set_cursor(0);

    if (main_error_asks_again(code)) {
        // The router refused the new tables: keep them and offer the download
        // of the firmware with them instead.
        int count = 0;
        const Dialog* dialogs = main_error_question_closes(&count);
        close_all(dialogs, count);
        helpfunc_popup(Dialog::QuestionDialog);
        router_session_end_action();
        // No error popup on this path, so the returned text is empty.
        return std::string();
    }

    int count = 0;
    const Dialog* dialogs = main_error_closes(&count);
    close_all(dialogs, count);
    XmListDeselectAllItems(XmVANTEROWidgets->SelectionList);
    helpfunc_main_state(MainState::IDLE);

    // A write that ended part-way leaves the router with some entries of
    // the new tables and some of the old; the user must know that the copy
    // holds what was meant to be there.
    RouterLeft left = download_failure_left(code);
    if (left == RouterLeft::AS_BEFORE && table_write_unfinished() && main_tables_loaded())
        left = RouterLeft::PARTLY_WRITTEN;
    // The mark is cleared on every error that does not ask again, after it was read above.
    table_write_done();
    EmergencySave save = EmergencySave::NO_TABLES;
    SavedName saved;
    saved.path[0] = '\0';
    // main_tables_loaded is read above before the tables are forgotten here; with no tables the
    // message gets NO_TABLES.
    if (main_tables_loaded()) {
        save = file_save_emergency(main_line_list, main_route_list, main_filter_list,
                                   &helpfunc_selected_box.cfg, &saved)
                   ? EmergencySave::SAVED
                   : EmergencySave::FAILED;
        router_session_forget_router();
        main_forget_tables();
    }
    // A router that did not take the image is said as it answered.
    RouterState answer{};
    const bool answered =
        code == STATUS_FIRMWARE_NOT_TAKEN && firmware_download_other_answer(&answer) != 0;
    std::string text = main_error_text_after(
        reason, main_error_text(code, save, saved.path, left, answered ? &answer : nullptr));
    helpfunc_error_popup(text.c_str(), 0, ERROR_KIND_ERROR);
    router_session_end_action();
    return text;
}
