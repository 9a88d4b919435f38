// The ways qorvel-ascii fails: start-up faults, routers that cannot be
// opened, a router that stops answering. Each ends with status 1 and its
// text on the right stream.
#include "test_term_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

// Adds one helper to the shared fixture, for the tests that stop the program at its password
// prompt and then type, signal or hang up there.
class TermFailures : public TermE2E {
protected:
    // Runs the program against a router that wants the password "geheim" and
    // waits for its prompt; null (with the reason reported) when either fails.
    PtySession* at_password_prompt(const std::vector<std::string>& args, bool german = false)
    {
        SimRouter r = router(1);
        r.password = "geheim";
        if (start_peer(1, {r}) == nullptr) {
            ADD_FAILURE() << "the simulated router did not start";
            return nullptr;
        }
        // With `german` the prompt is looked for in German, since run() then sets
        // QORVEL_LANG=GERMAN.
        PtySession& s = run(args, german);
        if (!s.wait_for(PtySession::ERR, german ? " Passwort --> " : " Password --> ",
                        TERM_WAIT_MS)) {
            ADD_FAILURE() << "no password prompt: " << s.err();
            return nullptr;
        }
        // The session is owned by the fixture's session_, so the pointer stays valid only until
        // the next run() or TearDown.
        return &s;
    }
};

TEST_F(TermFailures, FaultyProtocolFileIsEchoedOnStandardOutput)
{
    TERM_NETWORK_REQUIRE();
    term_write_file(path("qorvel.pro"), "# site protocols\n2:abc base=x25\n");
    PtySession& s = run({"rov"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.out(),
              "2:abc base=x25\n"
              "______^\n"
              "syntax error in protocol file: line: 2 column: 7\n");
    // A faulty definition is reported on standard output, not on standard error.
    EXPECT_EQ(s.err(), "");
}

// A faulty line is echoed as router text is shown: a title sequence, a
// screen clear or the bytes of a binary file planted in a data file never
// reach the terminal as they are, and the caret stands under the faulty
// column as shown. A file with CRLF line ends is read as with LF ones.
TEST_F(TermFailures, FaultyLinesReachTheTerminalEscaped)
{
    TERM_NETWORK_REQUIRE();
    using namespace std::string_literals;
    SimRouter r = router(1);
    r.lines = {term_x75_line(0, "10.1.0.1", "0721001")};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    struct Case {
        const char* name;
        std::string protocols;  // "qorvel.pro"; empty: none
        std::string config;     // given to linetarget; empty: rov
        std::string out;
        std::string err;
    };
    // Columns count raw bytes, but the caret follows the escaped text. In the first case, column
    // 18 is the "b" after 17 bytes, and these show as 26 characters because each of the three
    // control bytes becomes four ("\x1b"). So 26 underscores come before the caret.
    const Case cases[] = {
        {"a title sequence in a definition", "# site\r\n2:\x1b]2;owned\x07\x1b[2J base=x25\r\n", "",
         "2:\\x1b]2;owned\\x07\\x1b[2J base=x25\n"
         "__________________________^\n"
         "syntax error in protocol file: line: 2 column: 18\n",
         ""},
        {"a binary file as definitions",
         "\x7f"
         "ELF\x02\x01\x01\0\0\x1b[H\n"s,
         "",
         "\\x7fELF\\x02\\x01\\x01\n___________________^\n"
         "syntax error in protocol file: line: 1 column: 8\n",
         ""},
        {"a screen clear in a configuration file", "2:myx75 base=x75 windowsize=3\r\n",
         "Line_Targets:\r\n"
         "10.1.0.2 0721 myx75 null 20 0 0 0 a\x1b[2J/b \x1b[H/\x1b]0;x/\x07\r\n"
         "Routing_Data:\r\nFilter_Data:\r\n",
         "10.1.0.2 0721 myx75 null 20 0 0 0 a\\x1b[2J/b \\x1b[H/\\x1b]0;x/\\x07\n" +
             std::string(45, '-') + "^\n",
         "Error (Wrong Password) during loading configuration. line 2 column 43 of " +
             path("planted.cfg") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a definitions file left by the case before it.
        std::remove(path("qorvel.pro").c_str());
        if (!c.protocols.empty())
            term_write_file(path("qorvel.pro"), c.protocols);
        std::vector<std::string> args = {"rov"};
        if (!c.config.empty()) {
            term_write_file(path("planted.cfg"), c.config);
            // The planted configuration is loaded through linetarget, which names the file with
            // -f; the router is given by its address.
            args = {"linetarget", "-f", path("planted.cfg"), "-ip", "10.77.0.2"};
        }
        PtySession& s = run(args);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
        EXPECT_EQ(s.out(), c.out);
        EXPECT_EQ(s.err(), c.err);
        // Besides the exact texts, every byte of both streams must be a newline or printable
        // ASCII, so no raw control byte reaches the terminal.
        for (char ch : s.out() + s.err())
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << int(ch);
        // Ends this case's program before the next case rewrites its files.
        session_.reset();
    }
}

TEST_F(TermFailures, FaultyProtocolFileGerman)
{
    TERM_NETWORK_REQUIRE();
    term_write_file(path("qorvel.pro"), "2:abc\n");
    PtySession& s = run({"rov"}, true);
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    // Column 6 is one past the five characters of "2:abc". Only the last line is compared, because
    // the echoed line and caret come before it.
    const std::string last = "Fehler beim Lesen der Protokoll Datei: Zeile: 1 Spalte: 6\n";
    ASSERT_GE(s.out().size(), last.size());
    EXPECT_EQ(s.out().substr(s.out().size() - last.size()), last);
}

// No network is needed here: the program is run outside the workstation namespace (third argument
// false).
TEST_F(TermFailures, ProtocolFileThatCannotBeReadEndsTheStart)
{
    ASSERT_EQ(mkdir(path("qorvel.pro").c_str(), 0755), 0);
    PtySession& s = run({"rov"}, false, false);
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.out(), "syntax error in protocol file: line: 0 column: 0: Is a directory\n");
    EXPECT_EQ(s.err(), "");
}

// Data files that another user may have laid where others may write are
// not taken in: the definitions end the start with their reason, the
// defaults are passed over with a warning, in both languages.
TEST_F(TermFailures, DataFilesOfAnotherUserWhereOthersMayWriteAreRefused)
{
    // A sticky, world-writable directory, with both files then given to uid 65534. The chown needs
    // privilege, and without it the test fails its assertion.
    ASSERT_EQ(chmod(dir_.c_str(), 01777), 0);
    term_write_file(path("qorvel.def"), "qorvel_netmask 255.0.0.0\n");
    term_write_file(path("qorvel.pro"), "2:myx75 base=x75 windowsize=3\n");
    ASSERT_EQ(chown(path("qorvel.def").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path("qorvel.pro").c_str(), 65534, 65534), 0);
    for (bool german : {false, true}) {
        PtySession& s = run({"rov"}, german, false);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
        // The fault in the definitions ends the start on standard output, while the refused
        // defaults only give a warning on standard error.
        EXPECT_EQ(s.out(), german ? "Fehler beim Lesen der Protokoll Datei: Zeile: 0 Spalte: 0: es "
                                    "ist die Datei eines anderen Benutzers in einem Verzeichnis, "
                                    "in das andere schreiben duerfen\n"
                                  : "syntax error in protocol file: line: 0 column: 0: it is "
                                    "another user's file in a directory that others may write\n");
        EXPECT_EQ(s.err(), german ? "Warnung: " + path("qorvel.def") +
                                        " nicht gelesen: es ist die Datei eines anderen Benutzers "
                                        "in einem Verzeichnis, in das andere schreiben duerfen\n"
                                  : "Warning: " + path("qorvel.def") +
                                        " not read: it is another user's file in a directory that "
                                        "others may write\n");
        session_.reset();
    }
}

// Data files that never end or never come: a definition file that is a link
// to /dev/zero or a FIFO is refused at once, one full of NULs is a fault at
// its first line, and a defaults file like them is not read (the protocol
// file's fault then shows that the start went on past it).
TEST_F(TermFailures, DataFilesThatNeverEndEndTheStartPromptly)
{
    struct Case {
        const char* name;
        // The setup removes both files first, so each case starts from nothing.
        const char* setup;  // shell commands in the data directory
        std::string out;
    };
    const Case cases[] = {
        {"definitions linked to /dev/zero", "ln -s /dev/zero qorvel.pro",
         "syntax error in protocol file: line: 0 column: 0: not a regular file\n"},
        {"definitions as a FIFO", "mkfifo qorvel.pro",
         "syntax error in protocol file: line: 0 column: 0: not a regular file\n"},
        {"definitions as a loop of links", "ln -s qorvel.pro qorvel.pro",
         "syntax error in protocol file: line: 0 column: 0: Too many levels of symbolic links\n"},
        {"definitions full of NULs", "head -c 1000000 /dev/zero > qorvel.pro",
         "^\nsyntax error in protocol file: line: 1 column: 1\n"},
        {"defaults linked to /dev/zero", "ln -s /dev/zero qorvel.def && mkdir qorvel.pro",
         "syntax error in protocol file: line: 0 column: 0: Is a directory\n"},
        {"defaults full of NULs", "head -c 1000000 /dev/zero > qorvel.def && mkdir qorvel.pro",
         "syntax error in protocol file: line: 0 column: 0: Is a directory\n"},
    };
    for (const Case& c : cases) {
        std::string setup = "cd '" + dir_ + "' && rm -rf qorvel.pro qorvel.def && " + c.setup;
        ASSERT_EQ(system(setup.c_str()), 0) << c.name;
        PtySession& s = run({"rov"}, false, false);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << c.name;
        EXPECT_EQ(s.out(), c.out) << c.name;
        EXPECT_EQ(s.err(), "") << c.name;
        session_.reset();
    }
}

// Binds the program's UDP port inside the workstation namespace first. The socket keeps that
// namespace's stack after the scope ends, so the program, started in the same namespace, finds the
// port taken.
TEST_F(TermFailures, PortInUse)
{
    TERM_NETWORK_REQUIRE();
    int taken = -1;
    {
        auto inside = net().enter(net().workstation());
        ASSERT_TRUE(inside.ok());
        taken = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(TEST_NET_PORT);
        ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    }
    PtySession& s = run({"rov"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(), "Error: Port in use. Can not connect to Router\n");
    EXPECT_EQ(s.out(), "");
    // The port is held until the program has ended.
    close(taken);
}

TEST_F(TermFailures, BroadcastAddressIsNoRouter)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    PtySession& s = run({"accounting", "-ip", "10.77.0.255"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(), "Error: router 10.77.0.255 has not been configured\n");
}

TEST_F(TermFailures, RouterHeldByAnotherStationRefusesTheOpen)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    // The simulated router reports itself held by this other station.
    r.holder = "10.77.0.9";
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"saveconfig", "-f", path("out.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(), "Router is already connected to station 10.77.0.9\n");
    // A refused open must not leave even an empty output file.
    EXPECT_FALSE(std::ifstream(path("out.cfg")).good());
}

TEST_F(TermFailures, WrongPasswordIsRefusedAndNotEchoed)
{
    TERM_NETWORK_REQUIRE();
    PtySession* prompt = at_password_prompt({"accounting", "-ip", "10.77.0.2"}, true);
    ASSERT_NE(prompt, nullptr);
    PtySession& s = *prompt;
    // The echo is off while the prompt waits, and the typed password must not appear anywhere in
    // the terminal's output.
    EXPECT_EQ(s.echo_on(), 0);
    s.type("falsch");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(),
              "Router verlangt ein Passwort\n"
              " Passwort --> \n"
              "ungueltiges Passwort  Router kann nicht geoeffnet werden\n");
    EXPECT_EQ(s.tty().find("falsch"), std::string::npos);
    EXPECT_EQ(s.echo_on(), 1);
}

TEST_F(TermFailures, OverlongPasswordIsAskedAgainAndQuitRestoresTheEcho)
{
    TERM_NETWORK_REQUIRE();
    PtySession* prompt = at_password_prompt({"linemonitor", "-ip", "10.77.0.2"});
    ASSERT_NE(prompt, nullptr);
    PtySession& s = *prompt;
    // Eleven characters, one more than the limit, bring the prompt back.
    s.type("abcdefghijk");
    ASSERT_TRUE(s.wait_for(PtySession::ERR, "Max. 10 characters\n Password --> ", TERM_WAIT_MS))
        << s.err();
    EXPECT_EQ(s.echo_on(), 0);
    // "quit" at the prompt ends the run with status 0.
    s.type("quit");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0);
    EXPECT_EQ(s.echo_on(), 1);
    EXPECT_EQ(
        s.err(),
        "This Router requires a password\n Password --> \nMax. 10 characters\n Password --> \n")
        << "the line end that the hidden Enter did not show";
}

TEST_F(TermFailures, SignalAtThePasswordPromptRestoresTheEcho)
{
    TERM_NETWORK_REQUIRE();
    PtySession* prompt = at_password_prompt({"accounting", "-ip", "10.77.0.2"});
    ASSERT_NE(prompt, nullptr);
    PtySession& s = *prompt;
    EXPECT_EQ(s.echo_on(), 0);
    s.signal(SIGTERM);
    // This status is 128+15 = 143 for SIGTERM.
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 128 + SIGTERM);
    EXPECT_EQ(s.echo_on(), 1);
}

TEST_F(TermFailures, EndOfInputEndsTheRunAndRestoresTheEcho)
{
    TERM_NETWORK_REQUIRE();
    PtySession* prompt = at_password_prompt({"accounting", "-ip", "10.77.0.2"});
    ASSERT_NE(prompt, nullptr);
    PtySession& s = *prompt;
    // Ctrl-D at an empty line is end of input for the terminal, and it ends the run with status 0.
    s.keys("\x04");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0);
    EXPECT_EQ(s.echo_on(), 1);
}

TEST_F(TermFailures, HangUpEndsTheRun)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    PtySession& s = run({"accounting"});
    ASSERT_TRUE(s.wait_for(PtySession::ERR, "Select router ( 1 - 1 ) --> ", TERM_WAIT_MS))
        << s.err();
    s.hang_up();
    // This status is 128+1 = 129 for SIGHUP.
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 128 + SIGHUP);
}

TEST_F(TermFailures, NoRouterFoundBySelection)
{
    TERM_NETWORK_REQUIRE();
    // No router is started, so the selection finds none and the program lists an empty table
    // before giving up.
    PtySession& s = run({"accounting"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(), "Router list\n-----------\n\nCan not find any router. Exit program.\n");
    EXPECT_EQ(s.out(), "");
}

}  // namespace
