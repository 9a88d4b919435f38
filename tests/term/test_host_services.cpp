// The host services and polls: error texts and the end of the program, the
// socket watch, the keyboard reader.
#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "capture.h"
#include "globals.h"
#include "notices.h"
#include "host_services.h"
#include "list.h"
#include "router_actions.h"
#include "terminal.h"
#include "timers.h"

namespace {

// Checks host-side services and polls. ASCIIErrorMessage is checked code by code in both
// languages, and ASCIIReportWriteError is checked against real files. main_error is run in death
// tests, since it writes its text and exits with status 1. The Polls fixture makes two pipes: the
// read end of one is registered with main_register for ASCIIDoConnectRead, and the read end of the
// other is handed to ASCIIUseTerminal for ASCIIReadKeyboard. The timer functions are tested
// through the same fixture. English and the other globals outlive a test, so tests that change the
// language set it back to 1.
struct MessageCase {
    int code;
    const char* english;
    const char* german;
};

// Names each case by its code only.
void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << "code" << c.code;
}

class ErrorMessage : public ::testing::TestWithParam<MessageCase> {};

// Both languages come from one case. English is restored because later tests without a reset read
// it.
TEST_P(ErrorMessage, BothLanguages)
{
    English = 1;
    EXPECT_EQ(ASCIIErrorMessage(GetParam().code), GetParam().english);
    English = 0;
    EXPECT_EQ(ASCIIErrorMessage(GetParam().code), GetParam().german);
    English = 1;
}

// Codes 1, 3, 11 and 14 are router status texts, and 8555 to 8999 are the program's own
// conditions. 0 and 70000 fall to the internal-error text, which carries the number. 9999 and -1
// name what the network or router did. 101 and 111 append the system's text for that error number,
// and 5000 is printed as an unknown status.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorMessage,
    ::testing::Values(
        MessageCase{1, "Error: wrong message at this moment\n",
                    "Fehler: Nachricht in diesem Zustand unerwartet\n"},
        MessageCase{3, "Error: Wrong Password\n", "Fehler: Falsches Passwort\n"},
        MessageCase{11, "Error: table full\n", "Fehler: Tabelle voll\n"},
        MessageCase{14, "Error: Error During Reset\n", "Fehler: Reset ist fehlgeschlagen\n"},
        MessageCase{8777, "Error: protocol violation\n", "Fehler: Protokollverletzung\n"},
        MessageCase{8888, "Error: no receipt from remote station\n",
                    "Fehler: Keine Quittung empfangen\n"},
        MessageCase{8999, "error: currently no data transfer possible\n",
                    "Fehler: Zur Zeit koennen keine Daten gesendet werden\n"},
        MessageCase{8555,
                    "Error during firmware download: the router came back with its old "
                    "firmware; the new firmware was not loaded\n",
                    "Fehler waehrend des Firmwaredownloads: der Router meldet sich mit seiner "
                    "alten Firmware; die neue Firmware wurde nicht geladen\n"},
        // A change that may have been made is not said to have failed.
        MessageCase{8666,
                    "Error: the router acknowledged the change but never answered; it may or "
                    "may not have taken it\n",
                    "Fehler: der Router hat die Aenderung quittiert, aber nie beantwortet; er "
                    "hat sie moeglicherweise uebernommen, moeglicherweise nicht\n"},
        MessageCase{8667,
                    "Error: the router acknowledged the password change but never answered; it "
                    "may or may not have taken it, and the old password may no longer open the "
                    "router\n",
                    "Fehler: der Router hat die Passwortaenderung quittiert, aber nie "
                    "beantwortet; er hat sie moeglicherweise uebernommen, moeglicherweise "
                    "nicht, und das alte Passwort oeffnet ihn moeglicherweise nicht mehr\n"},
        MessageCase{0, "Internal error (0)!\n", "Fehler 0 augetreten!\n"},
        // What the network or a router did is never an internal error.
        MessageCase{9999, "Error: the router sent a message outside the protocol\n",
                    "Fehler: der Router hat eine Nachricht ausserhalb des Protokolls gesendet\n"},
        MessageCase{-1, "Error: the router cannot be reached\n",
                    "Fehler: der Router ist nicht erreichbar\n"},
        MessageCase{101, "Error: the router cannot be reached: Network is unreachable\n",
                    "Fehler: der Router ist nicht erreichbar: Network is unreachable\n"},
        MessageCase{111, "Error: the router cannot be reached: Connection refused\n",
                    "Fehler: der Router ist nicht erreichbar: Connection refused\n"},
        MessageCase{5000,
                    "Error: the router answered with status 5000, which this program does not "
                    "know\n",
                    "Fehler: der Router antwortete mit dem unbekannten Status 5000\n"},
        MessageCase{70000, "Internal error (70000)!\n", "Fehler 70000 augetreten!\n"}));

// A file that cannot be written is reported with the reason; a file of
// another user's in a directory that others may write (which the back end
// refuses with EPERM) is said to be that.
TEST(WriteError, SaysWhy)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array.
    char dir_template[] = "/tmp/qorvel-write-error-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string shared = dir + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // 01777 makes the directory writable by everyone with the sticky bit set, the kind of
    // directory the special message is about.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string planted = shared + "/router.cfg";
    const std::string own = shared + "/own.cfg";
    // Creates both files empty; a failed open is not checked here.
    for (const std::string& name : {planted, own})
        close(open(name.c_str(), O_WRONLY | O_CREAT, 0666));
    // Giving the file to another owner needs privilege; without it the test is skipped instead of
    // failing.
    if (chown(planted.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "needs the privilege to give a file away";
    // Only the planted file with EPERM gets the explanation. The caller's own file with the same
    // EPERM gets the plain system text, so ownership and directory decide the message, not the
    // error number alone. ENOENT gets its system text, error 0 adds no reason, and a control byte
    // in the path is printed as \x1b.
    const struct {
        std::string path;
        int error;
        bool german;
        std::string text;
    } cases[] = {
        {planted, EPERM, false,
         "Error: can not write file " + planted +
             ": it is another user's file in a directory that others may write\n"},
        {planted, EPERM, true,
         "Fehler: Datei " + planted +
             " kann nicht geschrieben werden: es ist die Datei eines anderen Benutzers in einem "
             "Verzeichnis, in das andere schreiben duerfen\n"},
        {own, EPERM, false, "Error: can not write file " + own + ": Operation not permitted\n"},
        {dir + "/none/x", ENOENT, false,
         "Error: can not write file " + dir + "/none/x: No such file or directory\n"},
        {dir + "/a\x1b[2J", 0, false, "Error: can not write file " + dir + "/a\\x1b[2J\n"},
    };
    for (const auto& c : cases) {
        English = c.german ? 0 : 1;
        Capture err(2);
        ASCIIReportWriteError(c.path.c_str(), c.error);
        EXPECT_EQ(err.text(), c.text);
    }
    // Restores English, then removes the whole temporary tree; the shell's result is ignored.
    English = 1;
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

using MainErrorDeathTest = ::testing::Test;

// The threadsafe style runs the test again in a child process, so the settings made before each
// EXPECT_EXIT are redone there. The ^...$ pattern requires standard error to be exactly the
// message followed by the abort line.
TEST(MainErrorDeathTest, WritesTheTextAndAbortsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASCIIResetGlobals();
    EXPECT_EXIT(main_error(11), ::testing::ExitedWithCode(1), "^Error: table full\nAbort...\n$");
    English = 0;
    EXPECT_EXIT(main_error(8888), ::testing::ExitedWithCode(1),
                "^Fehler: Keine Quittung empfangen\nProgramm wird abgebrochen...\n$");
    English = 1;
}

// A download is marked in progress but no lists were made, so only the error and the abort line
// appear.
TEST(MainErrorDeathTest, WithoutTablesNothingIsSaved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASCIIResetGlobals();
    ASCIIDLInP = 1;
    EXPECT_EXIT(main_error(9999), ::testing::ExitedWithCode(1),
                "^Error: the router sent a message outside the protocol\nAbort...\n$");
}

// Outside the dialogue's actions the tables read are still safe in their
// router (for linetarget the lists even hold the file's tables): a failure
// must not overwrite the emergency copy with them.
TEST(MainErrorDeathTest, TablesOutsideTheActionsAreNotSaved)
{
    // Lists exist, but no download is in progress; for each of the four programs the output is
    // still only the error and the abort line, with nothing about a save.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASCIIResetGlobals();
    list_init();
    main_line_list = listhelp_new_line_list();
    main_route_list = listhelp_new_route_list();
    main_filter_list = listhelp_new_filter_list();
    for (int program :
         {ASCII_OP_ACCOUNTING, ASCII_OP_LINETARGET, ASCII_OP_SAVECONFIG, ASCII_OP_ROUTERCONFIG}) {
        ASCIIProgram = program;
        ASCIIDLInP = 0;
        EXPECT_EXIT(main_error(11), ::testing::ExitedWithCode(1), "^Error: table full\nAbort...\n$")
            << program;
    }
}

// A failure in the middle of a download: the progress line is ended before
// the error, and the router may be left without its configuration.
TEST(MainErrorDeathTest, FailureDuringADownloadEndsTheProgressLineAndSaysWhatIsLeft)
{
    // With a router configuration download under way (asked but not yet done), the open 38 % line
    // is ended first. The message then adds the warning that the router may be left without
    // configuration.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASCIIResetGlobals();
    ASCIIResetActions();
    ASCIIProgram = ASCII_OP_ROUTERCONFIG;
    ASCIIDLInP = 1;
    ASCIIDoDownLoad = 1;
    ASCIIDoDownLoadF = 0;
    EXPECT_EXIT(
        {
            ASCIIGetPCB(38);
            main_error(8888);
        },
        ::testing::ExitedWithCode(1),
        "^\r 38 %\nError: no receipt from remote station\n"
        "The router may be left without configuration\nAbort...\n$");
}

// Counts calls. Reading 4 bytes empties the pipe after the 4-byte write, so the next poll finds
// nothing waiting.
int socket_calls = 0;
void on_socket()
{
    ++socket_calls;
    char buffer[64];
    // Takes one datagram's worth, as the back end's reader does.
    (void)!read(ASCIISocketFd, buffer, 4);
}
// Counts calls without reading, so its pipe stays readable.
int other_calls = 0;
void on_other()
{
    ++other_calls;
}

class Polls : public ::testing::Test {
protected:
    // Both pipes are fresh for each test. The terminal is the read end of keys_, which keys()
    // writes into.
    void SetUp() override
    {
        ASCIIResetGlobals();
        ASSERT_EQ(pipe(socket_), 0);
        ASSERT_EQ(pipe(keys_), 0);
        socket_calls = other_calls = 0;
        ASCIIUseTerminal(keys_[0]);
    }
    void TearDown() override
    {
        // The callback and terminal are unregistered before the descriptors are closed, so no
        // later poll uses a closed descriptor. A value of -1 is skipped because one test closes
        // keys_[1] itself.
        main_register(nullptr, -1);
        ASCIIUseTerminal(-1);
        for (int fd : {socket_[0], socket_[1], keys_[0], keys_[1]})
            if (fd >= 0)
                close(fd);
        ASCIIClearTimers();
    }
    void keys(const std::string& text)
    {
        ASSERT_EQ(write(keys_[1], text.data(), text.size()), ssize_t(text.size()));
    }
    int socket_[2];
    int keys_[2];
};

// Returns 0 when nothing waits. It returns 1 after running the callback once, then 0 again because
// the callback drained the pipe.
TEST_F(Polls, SocketCallbackRunsOnlyWhenSomethingWaits)
{
    main_register(on_socket, socket_[0]);
    EXPECT_EQ(ASCIIDoConnectRead(), 0);
    ASSERT_EQ(write(socket_[1], "abcd", 4), 4);
    EXPECT_EQ(ASCIIDoConnectRead(), 1);
    EXPECT_EQ(ASCIIDoConnectRead(), 0);
    EXPECT_EQ(socket_calls, 1);
}

// After the second registration, data on the first pipe goes unnoticed (0 and no call). Data on
// the second pipe runs on_other.
TEST_F(Polls, SecondRegistrationReplacesTheFirst)
{
    int second[2];
    ASSERT_EQ(pipe(second), 0);
    main_register(on_socket, socket_[0]);
    main_register(on_other, second[0]);
    ASSERT_EQ(write(socket_[1], "abcd", 4), 4);
    EXPECT_EQ(ASCIIDoConnectRead(), 0);
    ASSERT_EQ(write(second[1], "x", 1), 1);
    EXPECT_EQ(ASCIIDoConnectRead(), 1);
    EXPECT_EQ(other_calls, 1);
    EXPECT_EQ(socket_calls, 0);
    close(second[0]);
    close(second[1]);
}

// The descriptor is closed before registration. The poll reports nothing and never runs the
// callback.
TEST_F(Polls, ClosedSocketDescriptorIsNotReportedReady)
{
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    close(gone[0]);
    close(gone[1]);
    main_register(on_other, gone[0]);
    EXPECT_EQ(ASCIIDoConnectRead(), 0);
    EXPECT_EQ(other_calls, 0);
}

// With nothing typed, no line is returned and the call does not wait. Lines come back without
// their line end. Only the exact text quit sets ASCIIExit; Quit and "quit " do not.
TEST_F(Polls, KeyboardLines)
{
    EXPECT_FALSE(ASCIIReadKeyboard().has_value()) << "nothing typed: none, at once";
    struct Line {
        const char* typed;
        const char* read;
        int exit;
    };
    const Line lines[] = {{"hello\n", "hello", 0},
                          {"\n", "", 0},
                          {"Quit\n", "Quit", 0},
                          {"quit \n", "quit ", 0},
                          {"quit\n", "quit", 1}};
    for (const Line& l : lines) {
        keys(l.typed);
        std::optional<std::string> got = ASCIIReadKeyboard();
        ASSERT_TRUE(got.has_value()) << l.typed;
        EXPECT_EQ(*got, l.read);
        EXPECT_EQ(ASCIIExit, l.exit) << l.typed;
    }
}

// Worked numbers: of the 12000 characters, the first call returns 10239, ending with the 'A' at
// index 10238. The second returns the remaining 1761, starting with the 'B', without the line end.
TEST_F(Polls, OverlongLineArrivesInPiecesWithoutLosingACharacter)
{
    std::string line(12000, 'x');
    line[10238] = 'A';
    line[10239] = 'B';
    keys(line + "\n");
    std::optional<std::string> first = ASCIIReadKeyboard();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 10239u);
    EXPECT_EQ(first->back(), 'A');
    std::optional<std::string> rest = ASCIIReadKeyboard();
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(rest->size(), 12000u - 10239u);
    EXPECT_EQ(rest->front(), 'B');
}

// Closing the write end gives end of input: no line, and the run ends with status 0, not as a
// failure.
TEST_F(Polls, EndOfInputEndsTheRunCleanly)
{
    close(keys_[1]);
    keys_[1] = -1;
    EXPECT_FALSE(ASCIIReadKeyboard().has_value());
    EXPECT_EQ(ASCIIExit, 1);
    EXPECT_EQ(ASCIIExitStatus, 0);
}

// With no terminal descriptor nothing is read and no exit is asked.
TEST_F(Polls, NoTerminalIsNeverPolled)
{
    ASCIIUseTerminal(-1);
    EXPECT_FALSE(ASCIIReadKeyboard().has_value());
    EXPECT_EQ(ASCIIExit, 0);
}

int ticks = 0;
void on_tick()
{
    ++ticks;
}

TEST_F(Polls, AddTimerIsPeriodic)
{
    // Static, so the captureless lambda can read it and move it forward between polls.
    static int64_t now = 0;
    ASCIISetTimerClock([] { return now; }, 1000);
    ticks = 0;
    EXPECT_EQ(main_add_timer(on_tick, 1), 1);
    // The clock moves forward by 1000 before each read, and the timer of 1 fires every time. Three
    // ticks show that it re-arms itself.
    for (int second = 1; second <= 3; ++second) {
        now += 1000;
        ASCIIReadTimer();
    }
    EXPECT_EQ(ticks, 3);
}

// Input is already waiting, so a wait of up to 5000 returns after well under 1000.
TEST_F(Polls, WaitReturnsWhenTheTerminalHasInput)
{
    keys("x\n");
    auto start = ASCIIClockNow();
    ASCIIWaitForEvents(5000);
    EXPECT_LT(ASCIIClockNow() - start, 1000);
}

TEST_F(Polls, WaitIsBoundedByTheNextTimer)
{
    // A timer of 0.05 without a callback cuts the 5000 wait short. The elapsed clock value must be
    // at least 40 and under 1000.
    ASCIISetTimer(0.05, 0, nullptr);
    auto start = ASCIIClockNow();
    ASCIIWaitForEvents(5000);
    auto waited = ASCIIClockNow() - start;
    EXPECT_GE(waited, 40);
    EXPECT_LT(waited, 1000);
}

}  // namespace
