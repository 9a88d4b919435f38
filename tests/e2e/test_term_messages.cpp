// What the terminal program tells the user, end to end: a configuration
// file is checked before the router is touched; a message that follows a
// prompt starts on a line of its own, and a question that the end of the
// write made needless is withdrawn; a router that gave up waiting for the
// password is said to have done so.
#include "test_term_fixture.h"
#include "test_socket.h"

#include <sys/stat.h>
#include <cctype>
#include <csignal>
#include <vector>
#include <thread>
#include <unistd.h>

namespace {

constexpr int CODE_OPEN = 0x1001;
constexpr int CODE_PUT_ENTRY = 0x1017;

class TermMessages : public TermE2E {};

// A forged scan answer names a router at an address this host cannot
// reach: choosing it says why in the user's terms, never "Internal error".
TEST_F(TermMessages, ForgedRouterFromTheListIsNoInternalError)
{
    TERM_NETWORK_REQUIRE();
    TestSocket forger(net(), net().router(1));
    ASSERT_TRUE(forger.ok()) << forger.error();
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        PtySession& s = run({"accounting"}, german);
        TestDatagram scan;
        ASSERT_TRUE(forger.receive(&scan, TERM_WAIT_MS));
        ASSERT_EQ(test_frame_code(scan.bytes), 0xF031);
        // Status, hardware address, the router's address 198.51.100.7 (on
        // no network of the workstation), no holder.
        ASSERT_TRUE(forger.send_to(scan.from, test_frame(0x3031, 0,
                                                         {0, 0, 0x00, 0xA0, 0xF9, 0x09, 0x09, 0x09,
                                                          198, 51, 100, 7, 0, 0, 0, 0})));
        ASSERT_TRUE(
            s.wait_for(PtySession::ERR, german ? "( 1 - 1 ) --> " : "( 1 - 1 ) --> ", TERM_WAIT_MS))
            << s.err();
        s.type("1");
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
        EXPECT_NE(s.err().find(german ? "Fehler: der Router ist nicht erreichbar: "
                                      : "Error: the router cannot be reached: "),
                  std::string::npos)
            << s.err();
        EXPECT_EQ(s.err().find("Internal error"), std::string::npos) << s.err();
        EXPECT_EQ(s.err().find("augetreten"), std::string::npos) << s.err();
        forger.drain();
    }
}

// Every way a report cannot be written, and a router named with -ip that is
// no address, gives the system's reason in the user's terms, and the run
// fails.
TEST_F(TermMessages, ReportsThatCannotBeWrittenGiveTheReason)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    // Enough line targets that the report fills more than one buffer.
    for (int i = 0; i < 30; ++i)
        r.lines.push_back(term_x75_line(i, "10.1.0." + std::to_string(i + 1), "0721"));
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string program = std::string("'") + TERM_PROGRAM + "' ";
    const struct {
        std::string shell;
        bool german;
        std::string error;  // stands in standard error, before `then` when that is not empty
        std::string then;
    } cases[] = {
        {"accounting -ip 10.77.0.2 > /dev/full", false,
         "Error: can not write file /dev/stdout: No space left on device\n", ""},
        {"accounting -reset -ip 10.77.0.2 > /dev/full", true,
         "Fehler: Datei /dev/stdout kann nicht geschrieben werden: No space left on device\n",
         "Die Werte, die nicht geschrieben werden konnten, folgen:\n"},
        {"accounting -reset -ip 10.77.0.2 >&-", false,
         "Error: can not write file /dev/stdout: Bad file descriptor\n",
         "The values that could not be written follow:\n"},
        {"rov -f /dev/null", false,
         "Error: can not write file /dev/null: it is a device, not a regular file\n", ""},
        {"rov -f fifo", false, "Error: can not write file fifo: it is a FIFO, not a regular file\n",
         ""},
        {"saveconfig -f /dev/null -ip 10.77.0.2", true,
         "Fehler: Datei /dev/null kann nicht geschrieben werden: es ist ein Geraet, keine "
         "regulaere Datei\n",
         ""},
        {"accounting -ip no.such.host", false,
         "Error: the router name no.such.host does not resolve to an address\n", ""},
        {"accounting -ip no.such.host", true,
         "Fehler: der Routername no.such.host laesst sich nicht in eine Adresse aufloesen\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        PtySession& s = run_argv({"/bin/sh", "-c", "exec " + program + c.shell}, c.german);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
        const std::string err = s.err();
        const size_t at = err.find(c.error);
        EXPECT_NE(at, std::string::npos) << err;
        if (!c.then.empty()) {
            EXPECT_NE(err.find(c.then), std::string::npos) << err;
            EXPECT_LT(at, err.find(c.then)) << err;
        }
        EXPECT_EQ(err.find("No such device"), std::string::npos) << err;
        EXPECT_EQ(err.find("has not been configured"), std::string::npos) << err;
    }
}

// linetarget with a file that cannot be loaded says so, naming the file,
// before anything is asked of the router.
TEST_F(TermMessages, ConfigurationFileIsCheckedBeforeTheRouterIsOpened)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    term_write_file(path("bad.cfg"), "Line_Targets:\n10.5.0.1 0721x x75 null 20 0 0 0\n");
    ASSERT_EQ(mkdir(path("dir.cfg").c_str(), 0700), 0);
    const struct {
        std::string file;
        bool german;
        std::string err;
    } cases[] = {
        {path("nosuch.cfg"), false,
         "Error during loading configuration. Can not open file " + path("nosuch.cfg") +
             ": No such file or directory\n"},
        {path("nosuch.cfg"), true,
         "Fehler beim Laden der Konfiguration. Datei " + path("nosuch.cfg") +
             " kann nicht geoeffnet werden: No such file or directory\n"},
        {path("dir.cfg"), false,
         "Error during loading configuration. Can not open file " + path("dir.cfg") +
             ": Is a directory\n"},
        {path("bad.cfg"), false,
         "Error (Wrong Phone Number) during loading configuration. line 2 column 10 of " +
             path("bad.cfg") + "\n"},
        {path("bad.cfg"), true,
         "Fehler (ungueltige Telefonnummer) beim Laden der Konfiguration in Zeile 2 Spalte 10 "
         "der Datei " +
             path("bad.cfg") + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PtySession& s = run({"linetarget", "-f", c.file, "-ip", "10.77.0.2"}, c.german);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
        EXPECT_EQ(s.err(), c.err);
    }
    EXPECT_EQ(peer->datagrams(PeerLogLine::RX, CODE_OPEN).size(), 0u) << "the router was opened";
}

// A prompt that no Enter ended (the end of the input, a router that ends the
// wait) is followed by a message on a line of its own.
TEST_F(TermMessages, MessageAfterAPromptStartsOnALineOfItsOwn)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.password = "secret";
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    r.knobs = {"password-timeout 300", "linemon-interval 200"};
    ASSERT_NE(start_peer(1, {r}), nullptr);

    // The router gives up waiting for the password.
    for (bool german : {false, true}) {
        PtySession& s = run({"accounting", "-ip", "10.77.0.2"}, german);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
        EXPECT_EQ(s.err(),
                  german ? "Router verlangt ein Passwort\n Passwort --> \nDer Router hat die "
                           "Verbindung abgelehnt: das Passwort kam nicht rechtzeitig\n"
                         : "This Router requires a password\n Password --> \nThe router refused "
                           "the connection: the password was not given in time\n");
        EXPECT_EQ(s.echo_on(), 1);
    }

    // The end of the input at a prompt of the settings dialogue ends the
    // prompt's line, and nothing else is said.
    PtySession& s = run({"routerconfig"});
    ASSERT_TRUE(s.wait_for(PtySession::ERR, "( 1 - 1 ) --> ")) << s.err();
    s.type("1");
    ASSERT_TRUE(s.wait_for(PtySession::ERR, " Password --> ")) << s.err();
    s.type("secret");
    const std::string name = "New router name          --> ";
    ASSERT_TRUE(s.wait_for(PtySession::ERR, name)) << s.err();
    s.keys("\x04");
    s.wait_exit(TERM_WAIT_MS);
    const std::string err = s.err();
    ASSERT_GE(err.size(), name.size() + 1);
    EXPECT_EQ(err.substr(err.size() - name.size() - 1), name + "\n") << err;
}

// The break-off question that the end of the write made needless is
// withdrawn with a word, not left standing.
TEST_F(TermMessages, BreakOffQuestionIsWithdrawnWhenTheWriteEndsFirst)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.knobs = {"ack-delay 100"};
    std::string text = "Line_Targets:\n";
    for (int i = 1; i <= 8; ++i)
        text +=
            "10.5.0." + std::to_string(i) + " 0721" + std::to_string(i) + " x75 null 20 0 0 0\n";
    text += "Routing_Data:\nFilter_Data:\n0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 1\n";
    term_write_file(path("in.cfg"), text);
    for (bool german : {false, true}) {
        peers_.clear();
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"linetarget", "-f", path("in.cfg"), "-ip", "10.77.0.2"}, german);
        ASSERT_TRUE(peer->wait_log(
            [&](const PeerLogLine&) {
                return !peer->requests(PeerLogLine::RX, CODE_PUT_ENTRY).empty();
            },
            TERM_WAIT_MS))
            << s.err();
        s.type("quit");
        ASSERT_TRUE(s.wait_for(PtySession::ERR, "--> ", TERM_WAIT_MS)) << s.err();
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
        EXPECT_EQ(s.err(), german
                               ? "Der Router wird noch beschrieben. Trotzdem abbrechen (j/n) --> "
                                 "\nDas Schreiben ist beendet; es wird nichts abgebrochen\n"
                               : "The router is still being written. Break off anyway (y/n) --> "
                                 "\nThe write has ended; nothing is broken off\n");
    }
}

// A line monitor whose router stops reporting says so after three missed
// reports, counting the seconds, and says nothing of it once reports return.
TEST_F(TermMessages, SlowSilentLineMonitorSaysSoUntilReportsReturn)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    r.knobs = {"linemon-interval 200"};
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        peers_.clear();
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"linemonitor", "-ip", "10.77.0.2"}, german);
        ASSERT_TRUE(s.wait_for(PtySession::ERR, "(quit) --> ")) << s.err();
        ASSERT_EQ(kill(peer->pid(), SIGSTOP), 0);
        // The seconds said so far, in order. The program wakes once a
        // second, and a wake-up a little late may step over one count.
        const std::string lead = german ? "Seit " : "No report from the router for ";
        const std::string trail = german ? " Sekunden keine Meldung vom Router\n" : " seconds\n";
        auto counts = [&](const std::string& text) {
            std::vector<int> seen;
            for (size_t at = text.find(lead); at != std::string::npos;
                 at = text.find(lead, at + 1)) {
                size_t digits = at + lead.size(), end = digits;
                while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
                    ++end;
                if (end > digits && text.compare(end, trail.size(), trail) == 0)
                    seen.push_back(std::stoi(text.substr(digits, end - digits)));
            }
            return seen;
        };
        std::vector<int> seen;
        for (int waited = 0; seen.size() < 2 && waited < TERM_WAIT_MS; waited += 100) {
            s.wait_for(PtySession::ERR, "\x01", 100);  // reads what came meanwhile
            seen = counts(s.err());
        }
        ASSERT_GE(seen.size(), 2u) << s.err();
        EXPECT_GE(seen[0], 3) << s.err();
        EXPECT_LE(seen[0], 5) << s.err();
        EXPECT_GT(seen[1], seen[0]) << s.err();
        ASSERT_EQ(kill(peer->pid(), SIGCONT), 0);
        const size_t out_before = s.out().size();
        // Reports again: screens come, and once they do the silence is no
        // longer said (a wake-up before the first report may still say it).
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        s.pump();
        EXPECT_GT(s.out().size(), out_before) << "the screens come again";
        const size_t err_before = s.err().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        s.pump();
        s.type("quit");
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
        const std::string after = s.err().substr(err_before);
        EXPECT_TRUE(counts(after).empty()) << after;
    }

    // With the screens in a file, standard error says it once, and says
    // when the reports are back.
    peers_.clear();
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run({"linemonitor", "-ip", "10.77.0.2", "-f", path("monitor.txt")});
    ASSERT_TRUE(s.wait_for(PtySession::ERR, "(quit) --> ")) << s.err();
    ASSERT_EQ(kill(peer->pid(), SIGSTOP), 0);
    // Three seconds or, after a wake-up a little late, four.
    EXPECT_TRUE(s.wait_for(PtySession::ERR, " seconds\n")) << s.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(kill(peer->pid(), SIGCONT), 0);
    EXPECT_TRUE(s.wait_for(PtySession::ERR, "The router reports again\n")) << s.err();
    s.type("quit");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    const std::string said = s.err();
    const std::string before = "Output directed to " + path("monitor.txt") +
                               "\nInput (quit) --> \nNo report from the router for ";
    EXPECT_TRUE(said == before + "3 seconds\nThe router reports again\n" ||
                said == before + "4 seconds\nThe router reports again\n")
        << said;
    EXPECT_EQ(term_read_file(path("monitor.txt")).find("No report"), std::string::npos)
        << "the report file stays as specified";
}

}  // namespace
