/*
 * Runs the graphical program's start-up in stages. Host configuration yields the broadcast
 * address. The toolkit stage builds the main window and picks the language. The back-end stage
 * reads the protocol definitions and starts the back end. The first scan shows the window and
 * scans the network. The stages share globals such as app_context, XmVANTERO, XmVANTEROWidgets and
 * main_router_list, so startup_toolkit has to run before any step that realizes the window or
 * reads its widgets. A back-end failure leaves the window up through startup_show_failure instead
 * of ending the program.
 */
#include "startup.h"

#include <Xm/Xm.h>

#include <cstdint>
#include <string>

#include "accounting_window.h"
#include "defaults_file.h"
#include "dialog_entry_points.h"
#include "dialog_registry.h"
#include "display_services.h"
#include "display_texts.h"
#include "ending.h"
#include "fallback_resources.h"
#include "file_messages.h"
#include "globals.h"
#include "highstate.h"
#include "host_services.h"
#include "line_monitor.h"
#include "list.h"
#include "main_window.h"
#include "message_tables.h"
#include "myutil.h"
#include "netmask_probe.h"
#include "protocols.h"
#include "record_defaults.h"
#include "records.h"
#include "startup_rules.h"
#include "textfile.h"
#include "toolkit.h"
#include "widget_table.h"

namespace {
constexpr size_t HOSTNAME_SIZE = 61;  // this host's name: 60 bytes and the terminator

// Quits through MainCB's quit action with no call data, so the display services can end the
// program without reaching into the main window themselves.
void quit(Widget widget)
{
    MainCB(widget, action_data(MAIN_ACTION_QUIT), nullptr);
}

// The services below the dialogs get from here what they must reach above
// them, so that none of them calls up into a window.
const DisplayHooks DISPLAY_HOOKS = {dialog_entry, MainFormLayout, quit, helpfunc_popup_help};
}  // namespace

uint32_t startup_host_config()
{
    // Starts as an empty, terminated string, and sizeof passes all 61 bytes as the limit of the
    // name lookup.
    char hostname[HOSTNAME_SIZE] = "";
    myutil_get_my_hostname(hostname, sizeof hostname);
    // The resolving switch defaults to 1; file_read_config_file gets it by pointer together with
    // address and netmask and can replace all three.
    int resolving = 1;
    // The default records are filled before the netmask probe writes into router_defaults, and the
    // netmask is then taken from router_defaults.netmask, so these three calls must keep this
    // order.
    myutil_fill_default_structs();
    helpfunc_get_netmask(&router_defaults);
    uint32_t address = myutil_get_host_addr(hostname);
    uint32_t netmask = myutil_get_host_addr(router_defaults.netmask);
    // Runs after the host-derived address and netmask are set, so values from the defaults file
    // take their place.
    file_read_config_file(&address, &netmask, &resolving);
    myutil_set_config(address, netmask, resolving);
    // Derived from the final address and netmask, after the defaults file has had its say.
    uint32_t broadcast = startup_broadcast_address(address, netmask);
    router_session_reset_startup();
    return broadcast;
}

void startup_toolkit(int* argc, char** argv)
{
    XmVANTERO = XtAppInitialize(&app_context, "XmQORVEL", nullptr, 0, argc, argv,
                                fallback_resources(), nullptr, 0);
    XtAppSetWarningHandler(app_context, main_xt_errorhandler);
    display_services_start(DISPLAY_HOOKS);
    // The widget table has to exist first, because the language rule reads a button label out of
    // it.
    XmVANTEROWidgets = helpfunc_min_layout(XmVANTERO);
    startup_choose_language();
    helpfunc_main_state(MainState::IDLE);
}

void startup_watch_ending()
{
    ending_watch(app_context, XtDisplay(XmVANTERO),
                 EndingHooks{accounting_counters_at_risk, linemon_stop_at_end});
}

void startup_choose_language()
{
    XmString label = nullptr;
    XtVaGetValues(XmVANTEROWidgets->Open, XmNlabelString, &label, nullptr);
    char* text = nullptr;
    // text stays null when there is no label or the conversion fails, and messages_choose_language
    // is then called with null; both toolkit strings are freed only when they were obtained.
    if (label == nullptr ||
        !XmStringGetLtoR(label, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text))
        text = nullptr;
    messages_choose_language(text);
    if (text != nullptr)
        XtFree(text);
    if (label != nullptr)
        XmStringFree(label);
}

void startup_show_failure(const char* text)
{
    // The window is realized first, so the error appears over a visible main window even though
    // the first scan never runs.
    XtRealizeWidget(XmVANTERO);
    helpfunc_error_popup(text, 0, ERROR_KIND_ERROR);
    helpfunc_main_state(MainState::START_FAILED);
}

int startup_back_end(uint32_t broadcast)
{
    int line = 0;
    int column = 0;
    // When the protocol file fails, a refusal text for that file takes precedence; if that text is
    // empty, the message is built from the line and column that file_read_protocols reported.
    if (file_read_protocols(&line, &column) == 0) {
        const std::string refused = data_file_refusal_text(file_data_path(PROTO_FILE));
        startup_show_failure(
            (refused.empty() ? startup_protocol_file_text(line, column) : refused).c_str());
        return 0;
    }
    // The defaults were read before the toolkit could say anything.
    const std::string defaults_refused = data_file_refusal_text(file_data_path(DEFAULTS_FILE));
    // A refused defaults file is only a warning, and start-up goes on.
    if (!defaults_refused.empty())
        helpfunc_error_popup(defaults_refused.c_str(), 0, ERROR_KIND_WARNING);
    // Whatever kept the back end from its socket (no own address, the port
    // taken, no socket at all), the user can do nothing but quit.
    if (highstate_init(main_error, broadcast) != 0) {
        startup_show_failure(message_text(MSG_PORT_IN_USE));
        return 0;
    }
    return 1;
}

void startup_first_scan()
{
    XtRealizeWidget(XmVANTERO);
    // The router list is created only once; a later call keeps the existing list.
    if (main_router_list == nullptr)
        main_router_list = list_object_instance->ops->list_create(
            list_object_instance, listhelp_comp_routers, listhelp_find_routers,
            listhelp_copy_routers, listhelp_free_routers);
    // The busy notice and busy cursor go up before the scan starts; its outcome arrives through
    // cbfunc_net_scan.
    helpfunc_scan_popup(message_text(MSG_SCANNING), 0, 1);
    helpfunc_set_cursor(1);
    highstate_scan_net(cbfunc_net_scan);
}
