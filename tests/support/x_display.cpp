/*
 * Starts a private Xvfb and drives other programs' windows on it from outside. XvfbServer forks
 * Xvfb and learns the display number from a pipe the server writes to on descriptor 3; its
 * destructor stops the server. XSession opens one connection and lists mapped top-level windows
 * afresh on every call, so each wait_* method is a loop that polls windows() every POLL_MS until a
 * steady-clock deadline. Input is synthesized through XTest, and each action ends with XSync and a
 * sleep so that the program has reacted before the next step. The click_until methods retry a
 * click through click_while_not until a wait succeeds.
 */
#include "x_display.h"

#include "test_network.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// The steady clock is used so that deadlines are not moved by changes to the wall clock.
int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int POLL_MS = 20;              // how often a wait looks again
constexpr int EVENT_SETTLE_MS = 30;      // between synthetic input events
constexpr int CLICK_APART_MS = 400;      // longer than the toolkit's double-click interval
constexpr int DOUBLE_CLICK_GAP_MS = 50;  // the clicks of a double click, apart in the server
constexpr int TYPE_SETTLE_MS = 10;       // between typed characters and repeated keys
constexpr int MENU_WAIT_MS = 5000;       // a pressed option menu shows its choices by then
constexpr int MENU_HOLD_MS = 500;        // well over the toolkit's multi-click time (200 ms)
constexpr int CLICK_RETRY_MS = 1000;     // a click that opens nothing is made again after

// A window that is gone between listing and asking must not end the test.
int ignore_errors(Display*, XErrorEvent*)
{
    // Returning 0 lets Xlib go on after an error. The constructor installs this handler, and Xlib
    // keeps one handler for the whole process.
    return 0;
}

}  // namespace

XvfbServer::XvfbServer() : XvfbServer("1280x1024x24") {}

XvfbServer::XvfbServer(const std::string& screen)
{
    // The child writes the display number into this pipe, and the parent reads it from the other
    // end.
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    // The pid is taken before the fork so the child can pass its parent to test_child_dies_with.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        test_child_dies_with(parent);
        // The server writes its display number to descriptor 3.
        close(fds[0]);
        // When the write end already is descriptor 3, dup2 would do nothing and the close would
        // remove the very descriptor Xvfb needs.
        if (fds[1] != 3) {
            dup2(fds[1], 3);
            close(fds[1]);
        }
        // Xvfb's output is silenced. If /dev/null cannot be opened, it goes to the test's output
        // instead.
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // -noreset: a server that resets when its last client goes drops a
        // client that connects meanwhile.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        // This is reached only when execlp fails. _exit skips the atexit handlers and stdio
        // buffers copied from the parent.
        _exit(127);
    }
    // The parent closes its write end so that a child exiting without writing gives EOF instead of
    // a wait until the deadline. This also runs before the fork-failure check, so both ends are
    // closed on that path.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "fork failed";
        return;
    }
    std::string number;
    // The number is read one byte at a time until a newline, EOF or XVFB_START_MS. Polling in
    // POLL_MS slices lets the deadline be checked. Example: "1\n" yields number "1" and display
    // ":1".
    int64_t deadline = now_ms() + XVFB_START_MS;
    while (now_ms() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, POLL_MS) <= 0)
            continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    // pid_ is left set here, so the destructor still terminates and reaps the child.
    if (number.empty()) {
        error_ = "Xvfb did not start (is it installed?)";
        return;
    }
    display_ = ":" + number;
}

void XvfbServer::kill_now()
{
    // pid_ is zero or negative when the server never started or was already killed. Setting it to
    // -1 after reaping makes the destructor skip it.
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

XvfbServer::~XvfbServer()
{
    // The server gets SIGTERM, then up to 3000 ms of non-blocking reaping, then SIGKILL and a
    // blocking wait. A waitpid error ends the loop as well.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        int64_t deadline = now_ms() + 3000;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (now_ms() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        }
    }
}

XSession::XSession(const std::string& display) : name_(display)
{
    // A null display makes ok() false. windows(), subwindows() and wait_unmapped check for it.
    display_ = XOpenDisplay(display.c_str());
    if (display_ != nullptr)
        XSetErrorHandler(ignore_errors);
}

XSession::~XSession()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

void XSession::sync()
{
    // XSync flushes the requests and waits until the server has handled them all, so synthetic
    // events have reached the server before the caller sleeps or queries.
    XSync(display_, False);
}

// Only direct children of the root are listed, in XQueryTree's stacking order. Windows that are
// not viewable are skipped, and a window without WM_NAME gets an empty title.
std::vector<XWindowInfo> XSession::windows()
{
    std::vector<XWindowInfo> result;
    if (display_ == nullptr)
        return result;
    Window root = DefaultRootWindow(display_);
    Window parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root, &unused, &parent, &children, &count))
        return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
            continue;
        XWindowInfo info;
        info.id = children[i];
        char* name = nullptr;
        if (XFetchName(display_, children[i], &name) && name != nullptr) {
            info.title = name;
            XFree(name);
        }
        Window child = 0;
        // Translating the corner (0, 0) into root coordinates gives the screen position. The child
        // output is unused.
        XTranslateCoordinates(display_, children[i], root, 0, 0, &info.x, &info.y, &child);
        info.width = a.width;
        info.height = a.height;
        result.push_back(info);
    }
    if (children != nullptr)
        XFree(children);
    return result;
}

bool XSession::wait_window(const std::string& title, XWindowInfo* found, int timeout_ms)
{
    // The do-while looks at least once, so a timeout of 0 still checks. click_while_not relies on
    // this with done(0), which costs one look and one 20 ms sleep.
    int64_t deadline = now_ms() + timeout_ms;
    do {
        for (const XWindowInfo& w : windows()) {
            if (w.title == title) {
                if (found != nullptr)
                    *found = w;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    } while (now_ms() < deadline);
    return false;
}

bool XSession::wait_gone(const std::string& title, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    do {
        bool seen = false;
        for (const XWindowInfo& w : windows())
            seen = seen || w.title == title;
        if (!seen)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    } while (now_ms() < deadline);
    return false;
}

// This also counts as gone when the attributes cannot be fetched, for example when the window was
// destroyed, or when there is no display.
bool XSession::wait_unmapped(unsigned long window, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    do {
        XWindowAttributes a;
        if (display_ == nullptr || !XGetWindowAttributes(display_, window, &a) ||
            a.map_state != IsViewable)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    } while (now_ms() < deadline);
    return false;
}

// The count must match exactly, so this waits for a rise or a fall alike. A count of 0 behaves
// like wait_gone.
bool XSession::wait_count(const std::string& title, size_t count, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    do {
        size_t seen = 0;
        for (const XWindowInfo& w : windows())
            seen += w.title == title ? 1 : 0;
        if (seen == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    } while (now_ms() < deadline);
    return false;
}

// This recurses depth first, each window before its own children. A non-viewable window is skipped
// together with its whole subtree, because the continue also skips the recursion.
void XSession::collect(unsigned long window, std::vector<XWindowInfo>* into)
{
    Window root = DefaultRootWindow(display_);
    Window parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, window, &unused, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
            continue;
        XWindowInfo info;
        info.id = children[i];
        Window child = 0;
        XTranslateCoordinates(display_, children[i], root, 0, 0, &info.x, &info.y, &child);
        info.width = a.width;
        info.height = a.height;
        into->push_back(info);
        collect(children[i], into);
    }
    if (children != nullptr)
        XFree(children);
}

std::vector<XWindowInfo> XSession::subwindows(unsigned long window)
{
    std::vector<XWindowInfo> result;
    if (display_ != nullptr)
        collect(window, &result);
    return result;
}

void XSession::move(int x, int y)
{
    // Screen -1 moves the pointer on the screen it is currently on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(EVENT_SETTLE_MS));
}

void XSession::click(int x, int y, int count)
{
    move(x, y);
    // All in one go, spaced by the server itself: however late this process
    // runs, the clicks are as far apart as a quick hand makes them, well
    // within the toolkit's double-click time.
    for (int i = 0; i < count; ++i) {
        // The last argument is a delay in ms that the server waits before the event. With count 2
        // the sequence is press, release, a 50 ms gap, press, release, all queued before the
        // XSync.
        XTestFakeButtonEvent(display_, 1, True, i == 0 ? CurrentTime : DOUBLE_CLICK_GAP_MS);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    }
    sync();
    // Far enough from the next click that the two never make a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICK_APART_MS));
}

void XSession::key(const char* keysym, bool alt)
{
    KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    KeyCode alt_code = XKeysymToKeycode(display_, XK_Alt_L);
    // Alt is pressed before the key and released after it, so the key arrives with Alt held.
    if (alt)
        XTestFakeKeyEvent(display_, alt_code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (alt)
        XTestFakeKeyEvent(display_, alt_code, False, CurrentTime);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(EVENT_SETTLE_MS));
}

// Only the number of mapped top-level windows is compared, so any new top-level window counts, and
// it must be strictly more than before.
bool XSession::click_opening(int x, int y, int timeout_ms)
{
    const size_t before = windows().size();
    click(x, y);
    const int64_t deadline = now_ms() + timeout_ms;
    while (windows().size() <= before) {
        if (now_ms() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    return true;
}

bool XSession::click_while_not(int x, int y, const std::function<bool(int)>& done, int timeout_ms)
{
    const int64_t deadline = now_ms() + timeout_ms;
    do {
        // Clicked again only while nothing has come of the clicks before.
        if (done(0))
            return true;
        click(x, y);
        if (done(CLICK_RETRY_MS))
            return true;
    } while (now_ms() < deadline);
    return false;
}

bool XSession::click_until(int x, int y, const std::string& title, XWindowInfo* found,
                           int timeout_ms)
{
    // found is filled by wait_window only when the window shows.
    return click_while_not(
        x, y, [&](int wait_ms) { return wait_window(title, found, wait_ms); }, timeout_ms);
}

bool XSession::click_until_gone(int x, int y, const std::string& title, int timeout_ms)
{
    return click_while_not(
        x, y, [&](int wait_ms) { return wait_gone(title, wait_ms); }, timeout_ms);
}

// Shift is held around the key when asked. settle_ms is slept after the XSync.
void XSession::tap(unsigned int keycode, bool shift, int settle_ms)
{
    KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
}

void XSession::key_repeat(const char* keysym, int count)
{
    // The keycode is looked up once. Each tap sleeps TYPE_SETTLE_MS, and the whole run ends with
    // EVENT_SETTLE_MS.
    KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    for (int i = 0; i < count; ++i)
        tap(code, false, TYPE_SETTLE_MS);
    std::this_thread::sleep_for(std::chrono::milliseconds(EVENT_SETTLE_MS));
}

void XSession::type(const std::string& text)
{
    for (char c : text) {
        // The keysyms of printable ASCII are the characters themselves.
        KeySym sym = static_cast<unsigned char>(c);
        KeyCode code = XKeysymToKeycode(display_, sym);
        // A character with no key in the server's keyboard map is skipped silently.
        if (code == 0)
            continue;
        // Shift is needed when the key's unshifted keysym differs from the wanted one. For
        // example, 'A' sits on the 'a' key whose level 0 is 'a', so Shift is held; '1' is level 0
        // of its key, so no Shift is used.
        bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != sym;
        tap(code, shift, TYPE_SETTLE_MS);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(EVENT_SETTLE_MS));
}

bool XSession::choose(int x, int y, int to_x, int to_y)
{
    const size_t before = windows().size();
    move(x, y);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    sync();
    // The menu is a window of its own on top: the choice is taken only
    // once it is there.
    bool up = false;
    const int64_t deadline = now_ms() + MENU_WAIT_MS;
    // up is assigned inside the condition. The loop ends as soon as a new top-level window is
    // mapped or MENU_WAIT_MS has passed.
    while (!(up = windows().size() > before) && now_ms() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    if (up) {
        // A press let go sooner counts as a click, which leaves the menu
        // posted; counted from when the menu is up, the press certainly
        // reached the server before.
        std::this_thread::sleep_for(std::chrono::milliseconds(MENU_HOLD_MS));
        move(to_x, to_y);
    }
    // The button is let go in every case, so no button stays held. Without a menu it is released
    // at x, y.
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    sync();
    // The same pause as click() follows, so a following click is not taken for a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(CLICK_APART_MS));
    return up;
}

bool XSession::close_window(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // With False, XInternAtom creates the atoms if the server does not have them yet.
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. The result
    // says only that the event was sent, not that the program closed anything.
    Status sent = XSendEvent(display_, window, False, NoEventMask, &event);
    sync();
    return sent != 0;
}

bool XSession::destroy_window(unsigned long window)
{
    XDestroyWindow(display_, window);
    sync();
    // This always reports true. Any error the server reports for the window goes to ignore_errors.
    return true;
}

bool XSession::screenshot(const std::string& path)
{
    std::error_code ignored;
    // Missing parent directories are created, and a failure to create them is ignored here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string command =
        "xwd -root -silent -display '" + name_ + "' | convert xwd:- 'png:" + path + "' 2>/dev/null";
    // The shell's status is that of the last command in the pipeline (convert), so the file's
    // existence is checked as well.
    return std::system(command.c_str()) == 0 && std::filesystem::exists(path, ignored);
}
