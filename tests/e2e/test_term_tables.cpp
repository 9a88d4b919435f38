// The sub-commands that read a router's tables: saveconfig, linetarget,
// accounting and linemonitor, with -ip and through the router list.
#include "test_term_fixture.h"

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixture adds nothing; each test starts its own peers and runs the program through the
// fixture's helpers.
class TermTables : public TermE2E {};

constexpr int CODE_OPEN = 0x1001;       // an open request
constexpr int CODE_PUT_ENTRY = 0x1017;  // a put or delete of one table entry

// The data lines of each section of a configuration file (comments and
// empty lines left out).
struct Sections {
    // Data lines of each section, in the order they appear in the file.
    std::vector<std::string> lines, routes, filters;
};

// Lines before the first known heading are dropped because into is still null. After a heading,
// every other line goes to that heading's section, including lines under headings that are not
// recognised.
Sections sections_of(const std::string& text)
{
    Sections s;
    std::vector<std::string>* into = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Comments and blank lines are skipped before the heading checks, so a "#" line never
        // switches sections.
        if (line.empty() || line[0] == '#')
            continue;
        // rfind at position 0 matches only when the line starts with the heading, so text after
        // the colon is ignored.
        if (line.rfind("Line_Targets:", 0) == 0)
            into = &s.lines;
        else if (line.rfind("Routing_Data:", 0) == 0)
            into = &s.routes;
        else if (line.rfind("Filter_Data:", 0) == 0)
            into = &s.filters;
        else if (into != nullptr)
            into->push_back(line);
    }
    return s;
}

// The first word of a line and the words after it.
std::vector<std::string> words(const std::string& line)
{
    // Splits on any run of whitespace, so padded columns give the same words; an empty line gives
    // an empty vector.
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Full tables: 30 line targets, 64 routes, 63 rules and the default rule.
SimRouter full_router(SimRouter r)
{
    for (int i = 0; i < 30; ++i)
        r.lines.push_back(
            term_x75_line(i, "10.1.0." + std::to_string(i + 1), "0721" + std::to_string(100 + i)));
    for (int i = 0; i < 64; ++i)
        r.routes.push_back(
            sim_route(i, "255.255.255.0", "10.2." + std::to_string(i) + ".0", "10.1.0.1"));
    // Sixty-three rules at indexes 0 to 62, each for one 10.3.i.0 network, protocol 6, port
    // 1000+i, with the action alternating 0, 1 by i % 2.
    for (int i = 0; i < 63; ++i)
        r.filters.push_back(sim_filter(i, "0.0.0.0", "0.0.0.0", "255.255.255.0",
                                       "10.3." + std::to_string(i) + ".0", 6, i % 2, 1000 + i));
    // Index 63 is the all-zero catch-all with action 1, which makes 64 rules in all.
    r.filters.push_back(sim_filter(63, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0));
    return r;
}

TEST_F(TermTables, SaveconfigWithPasswordWritesFullTables)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = full_router(router(1));
    r.password = "geheim";
    r.phone = "0721999";
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"saveconfig", "-f", path("saved.cfg"), "-ip", "10.77.0.2"});
    // The password is typed only after the prompt has appeared on standard error.
    ASSERT_TRUE(s.wait_for(PtySession::ERR, " Password --> ", TERM_WAIT_MS)) << s.err();
    s.type("geheim");
    EXPECT_EQ(s.wait_exit(30000), 0) << s.err();
    // Standard error holds only the notice and the prompt, and nothing goes to standard output
    // because the tables go to the file.
    EXPECT_EQ(s.err(), "This Router requires a password\n Password --> \n");
    EXPECT_EQ(s.out(), "");
    // The typed password never shows on the terminal, so the program must read it without echo.
    EXPECT_EQ(s.tty().find("geheim"), std::string::npos);

    std::string file = term_read_file(path("saved.cfg"));
    EXPECT_NE(file.find("# Router Name / IP-Address: 10.77.0.2\n"), std::string::npos);
    EXPECT_NE(file.find("# Router Telephone Number : 0721999\n"), std::string::npos);
    Sections t = sections_of(file);
    ASSERT_EQ(t.lines.size(), 30u);
    ASSERT_EQ(t.routes.size(), 64u);
    // Sixty-four filter lines: the 63 rules and the catch-all at index 63.
    ASSERT_EQ(t.filters.size(), 64u);
    for (int i = 0; i < 30; ++i) {
        std::vector<std::string> w = words(t.lines[i]);
        // A line target line has at least eight words. The first four checked are host, number,
        // protocol and a fourth field of "null".
        ASSERT_GE(w.size(), 8u);
        EXPECT_EQ(w[0], "10.1.0." + std::to_string(i + 1));
        EXPECT_EQ(w[1], "0721" + std::to_string(100 + i));
        EXPECT_EQ(w[2], "x75");
        EXPECT_EQ(w[3], "null");
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(words(t.routes[i]),
                  (std::vector<std::string>{"255.255.255.0", "10.2." + std::to_string(i) + ".0",
                                            "10.1.0.1"}));
    // The catch-all is written with "all" in the protocol column and action 1.
    EXPECT_EQ(words(t.filters[63]),
              (std::vector<std::string>{"0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "all", "1"}));
}

// Line targets as a router may hold them but a person would not type them:
// no telephone number, identifications with blanks, with a second "/", or
// of 40 characters without any "/". The saved file loads back to the same
// entries: writing it into the router changes nothing.
TEST_F(TermTables, SaveconfigOfUnusualLineTargetsLoadsBack)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    SimLine no_phone = term_x75_line(0, "10.1.0.1", "");
    // The two-argument constructor keeps the embedded NUL: "kelp" (4) + NUL + "mars" (4) = 9
    // bytes.
    no_phone.send = std::string("kelp\0mars", 9);
    SimLine blanks = term_x75_line(1, "10.1.0.2", "0721002");
    // "my name" (7) + NUL + "my secret" (9) = 17 bytes, an identification with blanks.
    blanks.send = std::string("my name\0my secret", 17);
    // The length of 8 takes the literal's seven characters and its terminating NUL. The value
    // holds a second "/" inside "a/b".
    blanks.receive = std::string("a/b\0c%d", 8);
    SimLine full = term_x75_line(2, "10.1.0.3", "0721003");
    // Forty characters with no "/" at all.
    full.send = std::string(40, 'n');
    full.receive = std::string(40, 'r');
    r.lines = {no_phone, blanks, full};
    // One catch-all rule, so the filter section is not empty.
    r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& save = run({"saveconfig", "-f", path("saved.cfg"), "-ip", "10.77.0.2"});
    ASSERT_EQ(save.wait_exit(TERM_WAIT_MS), 0) << save.err();
    Sections t = sections_of(term_read_file(path("saved.cfg")));
    // All three line targets were written, none dropped for its odd values.
    ASSERT_EQ(t.lines.size(), 3u);

    PtySession& load = run({"linetarget", "-f", path("saved.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(load.wait_exit(TERM_WAIT_MS), 0) << load.err();
    EXPECT_EQ(load.err(), "");
    EXPECT_EQ(load.out(), "");
    // No put or delete request was received, so loading the saved file found every entry equal to
    // the router's.
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty())
        << term_read_file(path("saved.cfg"));
    peer->stop();
    SimRouter now;
    ASSERT_TRUE(peer->router("r1", &now)) << peer->error();
    // After the load the router still holds the three line targets with their values, including
    // the embedded NUL and the 40-character identification.
    ASSERT_EQ(now.lines.size(), 3u);
    EXPECT_EQ(now.lines[0].phone, "");
    EXPECT_EQ(now.lines[1].send, std::string("my name\0my secret", 17));
    EXPECT_EQ(now.lines[2].receive, std::string(40, 'r'));
}

// The target directory does not exist. The program ends with status 1 and passes on the system's
// reason for the failed write.
TEST_F(TermTables, SaveconfigThatCannotWriteFails)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"saveconfig", "-f", path("missing/saved.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(), "Error: can not write file " + path("missing/saved.cfg") +
                           ": No such file or directory\n");
}

// With no -ip the program lists the routers on standard error and prompts for a number; the typed
// choice decides which router is read.
TEST_F(TermTables, SelectionWithoutIpOpensTheChosenRouter)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r1 = router(1);
    SimRouter r2 = router(2);
    r2.lines.push_back(term_x75_line(0, "10.4.0.1", "0721444"));
    ASSERT_NE(start_peer(1, {r1}), nullptr);
    ASSERT_NE(start_peer(2, {r2}), nullptr);
    PtySession& s = run({"saveconfig", "-f", path("chosen.cfg")});
    ASSERT_TRUE(s.wait_for(PtySession::ERR, "Select router ( 1 - 2 ) --> ", TERM_WAIT_MS))
        << s.err();
    const std::string& err = s.err();
    // rfind at position 0 checks that standard error begins with the list heading.
    EXPECT_EQ(err.rfind("Router list\n-----------\n\n", 0), 0u) << err;
    size_t at = err.find("00-a0-f9-00-00-02     10.77.0.3\n");
    ASSERT_NE(at, std::string::npos) << err;
    ASSERT_NE(err.find("00-a0-f9-00-00-01     10.77.0.2\n"), std::string::npos) << err;
    // "  %2d -> " in front of the hardware address.
    std::string number = words(err.substr(at - 8, 8))[0];
    // Neither "x" nor "7" (outside 1 - 2) is taken. The run ends only after the valid number, and
    // the number is accepted with trailing words.
    s.type("x");
    s.type("7");
    s.type(number + " please");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    Sections t = sections_of(term_read_file(path("chosen.cfg")));
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(words(t.lines[0])[0], "10.4.0.1");
}

// Two routers that answer the scan under one address: both are listed and
// marked, and choosing either sends nothing to that address, which could
// reach the other; the refusal names both and asks for another address.
TEST_F(TermTables, TwoRoutersAtOneAddressAreListedMarkedAndNotOpened)
{
    TERM_NETWORK_REQUIRE();
    SimRouter first = router(1);
    // Same address as router 1 but another hardware address, held in a second peer.
    SimRouter second = sim_router("r2", test_net_dotted(net().router_ip(1)), "00:a0:f9:00:00:02");
    ASSERT_NE(start_peer(1, {first}), nullptr);
    ASSERT_NE(start_peer(2, {second}), nullptr);
    // The same refusal is checked in both languages; each run is a new session.
    for (bool german : {false, true}) {
        PtySession& s = run({"saveconfig", "-f", path("chosen.cfg")}, german);
        const char* prompt =
            german ? "einen Router auswaehlen ( 1 - 2 ) --> " : "Select router ( 1 - 2 ) --> ";
        ASSERT_TRUE(s.wait_for(PtySession::ERR, prompt, TERM_WAIT_MS)) << s.err();
        const std::string mark = german ? "  <- gleiche Adresse\n" : "  <- same address\n";
        for (const char* hw : {"00-a0-f9-00-00-01", "00-a0-f9-00-00-02"})
            EXPECT_NE(s.err().find(std::string(hw) + "     10.77.0.2" + mark), std::string::npos)
                << s.err();
        // Choosing entry 2 picks one of the two routers at the shared address, which must be
        // refused just as entry 1 would be.
        s.type("2");
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
        const std::string refusal =
            german ? "Fehler: die Router 00-a0-f9-00-00-01 und 00-a0-f9-00-00-02 antworten unter "
                     "derselben Adresse 10.77.0.2: bitte zuerst einem von ihnen eine andere "
                     "Adresse geben\n"
                   : "Error: routers 00-a0-f9-00-00-01 and 00-a0-f9-00-00-02 answer at the same "
                     "address 10.77.0.2: give one of them another address first\n";
        // Guards the substr below: it starts at size() - refusal.size(), so a shorter text would
        // give a position past the end.
        ASSERT_GE(s.err().size(), refusal.size());
        // The refusal is the last thing written to standard error.
        EXPECT_EQ(s.err().substr(s.err().size() - refusal.size()), refusal);
    }
    // Across both runs, neither peer received an open request.
    for (const auto& peer : peers_)
        EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_OPEN).empty());
    // The output file was never created.
    EXPECT_NE(access(path("chosen.cfg").c_str(), F_OK), 0);
}

TEST_F(TermTables, LinetargetWritesTheFilesTablesIntoTheRouter)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    // The router starts with three line targets, two routes and one rule, all different from the
    // file, so every change comes from the write.
    r.lines = {term_x75_line(0, "10.1.0.1", "0721001"), term_x75_line(1, "10.1.0.2", "0721002"),
               term_x75_line(2, "10.1.0.3", "0721003")};
    r.routes = {sim_route(0, "255.255.0.0", "10.8.0.0", "10.1.0.1"),
                sim_route(1, "255.255.255.0", "10.9.0.0", "10.1.0.2")};
    r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 0, 0)};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    term_write_file(
        path("new.cfg"),
        "# tables for r1\n"
        "Line_Targets:\n"
        "10.1.0.2             0721002              x75         null        20    0 0 0\n"
        "10.5.0.9             0721999              x75         null        45    1 0 0 kelp/mars /\n"
        "Routing_Data:\n"
        "255.255.255.0   10.6.0.0        10.5.0.9\n"
        "Filter_Data:\n"
        "0.0.0.0 0.0.0.0 255.255.255.0 10.6.0.0 ftp 0\n"
        "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 1\n");
    PtySession& s = run({"linetarget", "-f", path("new.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(30000), 0) << s.err();
    EXPECT_EQ(s.err(), "");
    EXPECT_EQ(s.out(), "");

    PeerProcess& peer = *peers_.back();
    peer.stop();
    SimRouter now;
    ASSERT_TRUE(peer.router("r1", &now)) << peer.error();
    ASSERT_EQ(now.lines.size(), 2u);
    EXPECT_EQ(now.lines[0].host, "10.1.0.2");
    EXPECT_EQ(now.lines[0].phone, "0721002");
    EXPECT_EQ(now.lines[1].host, "10.5.0.9");
    EXPECT_EQ(now.lines[1].phone, "0721999");
    EXPECT_EQ(now.lines[1].timeout, 45);
    EXPECT_EQ(now.lines[1].manual, 1);
    EXPECT_EQ(now.lines[1].l2, 1);
    EXPECT_EQ(now.lines[1].l3, 4);
    ASSERT_EQ(now.routes.size(), 1u);
    EXPECT_EQ(now.routes[0].match, "10.6.0.0");
    EXPECT_EQ(now.routes[0].gateway, "10.5.0.9");
    ASSERT_EQ(now.filters.size(), 2u);
    EXPECT_EQ(now.filters[0].receive_match, "10.6.0.0");
    // The service name "ftp" in the file reaches the router as port 21.
    EXPECT_EQ(now.filters[0].port, 21);
    EXPECT_EQ(now.filters[0].action, 0);
    // The file's last rule, "all 1", arrives as the second rule with action 1.
    EXPECT_EQ(now.filters[1].action, 1);
}

// The filter table's messages the router received, as "put <index>" and
// "delete <index>".
std::vector<std::string> filter_writes(const PeerProcess& peer)
{
    std::vector<std::string> out;
    for (const PeerLogLine& d : peer.requests(PeerLogLine::RX, CODE_PUT_ENTRY)) {
        // Entries shorter than three bytes, or with another first byte, are not filter table
        // messages and are skipped.
        if (d.data.size() < 3 || d.data[0] != 0x0F)
            continue;
        // Bytes 1 and 2 form the big-endian index; for example 0x00, 0x02 give 2. A message of
        // exactly three bytes carries no rule, so it counts as a delete.
        out.push_back((d.data.size() == 3 ? "delete " : "put ") +
                      std::to_string(d.data[1] << 8 | d.data[2]));
    }
    return out;
}

// Routers whose filter table has no closing catch-all, one of them with an
// empty slot: the rule that the read adds is the router's to receive, and
// afterwards it holds exactly the file's three rules.
TEST_F(TermTables, LinetargetPutsTheDefaultRuleTheRouterLacked)
{
    TERM_NETWORK_REQUIRE();
    // A rule for protocol 6, port 21, action 0; the file's "ftp 0" line matches it.
    const SimFilter ftp0 = sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 6, 0, 21);
    SimRouter plain = router(1);
    // Rules at 0 and 1 with no catch-all, so only slot 2 differs from the file.
    plain.filters = {ftp0, sim_filter(1, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 6, 0, 23)};
    SimRouter gap = router(2);
    // Rules at 0 and 2: slot 1 is empty and the telnet rule sits one place too far down.
    gap.filters = {ftp0, sim_filter(2, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 6, 0, 23)};
    ASSERT_NE(start_peer(1, {plain}), nullptr);
    ASSERT_NE(start_peer(2, {gap}), nullptr);
    // Three rules: ftp and telnet with action 0, then the catch-all with action 1.
    term_write_file(path("rules.cfg"),
                    "Line_Targets:\n"
                    "Routing_Data:\n"
                    "Filter_Data:\n"
                    "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 ftp    0\n"
                    "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 telnet 0\n"
                    "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all    1\n");
    struct Case {
        const char* name;
        PeerProcess* peer;
        const char* address;
        std::vector<std::string> writes;
    };
    // r1 gets only the catch-all into slot 2. For r2 the file wants telnet at 1 and the catch-all
    // at 2, so both slots are put. Index 2 is overwritten, not deleted.
    const Case cases[] = {
        {"r1", peers_[0].get(), "10.77.0.2", {"put 2"}},
        {"r2", peers_[1].get(), "10.77.0.3", {"put 1", "put 2"}},
    };
    for (const Case& c : cases) {
        PtySession& s = run({"linetarget", "-f", path("rules.cfg"), "-ip", c.address});
        EXPECT_EQ(s.wait_exit(30000), 0) << c.name << ": " << s.err();
        EXPECT_EQ(s.err(), "") << c.name;
        EXPECT_EQ(filter_writes(*c.peer), c.writes) << c.name;
        c.peer->stop();
        SimRouter now;
        ASSERT_TRUE(c.peer->router(c.name, &now)) << c.peer->error();
        ASSERT_EQ(now.filters.size(), 3u) << c.name;
        // Expected ports per index are ftp 21, telnet 23 and 0 for "all"; only the first two rules
        // carry protocol 6 and action 0.
        const int ports[] = {21, 23, 0};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(now.filters[i].index, i) << c.name;
            EXPECT_EQ(now.filters[i].port, ports[i]) << c.name << " rule " << i;
            EXPECT_EQ(now.filters[i].protocol, i < 2 ? 6 : 0) << c.name << " rule " << i;
            EXPECT_EQ(now.filters[i].action, i < 2 ? 0 : 1) << c.name << " rule " << i;
        }
    }
}

TEST_F(TermTables, LinetargetWithAFaultyFileWritesNothing)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.lines = {term_x75_line(0, "10.1.0.1", "0721001")};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    term_write_file(
        path("bad.cfg"),
        "Line_Targets:\n"
        "10.1.0.2             07210x2              x75         null        20    0 0 0\n"
        "Routing_Data:\n"
        "Filter_Data:\n");
    PtySession& s = run({"linetarget", "-f", path("bad.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(),
              "Error (Wrong Phone Number) during loading configuration. line 2 column 22 "
              "of " +
                  path("bad.cfg") + "\n");
    // The faulty line is echoed at the start of standard output.
    EXPECT_EQ(s.out().rfind("10.1.0.2             07210x2", 0), 0u)
        << "the faulty line is echoed: " << s.out();
    PeerProcess& peer = *peers_.back();
    // The fault is found before anything is sent: no put arrived, and the router still holds only
    // 10.1.0.1.
    EXPECT_TRUE(peer.datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty());
    peer.stop();
    SimRouter now;
    ASSERT_TRUE(peer.router("r1", &now));
    ASSERT_EQ(now.lines.size(), 1u);
    EXPECT_EQ(now.lines[0].host, "10.1.0.1");
}

// A file with 64 rules and behind them a default rule that rejects: the
// router has no slot for it, and dropped on the way it would let everything
// through. The file is refused at its 64th rule and nothing is sent.
TEST_F(TermTables, LinetargetRefusesADefaultRuleThatHasNoRoom)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    std::string text = "Line_Targets:\nRouting_Data:\nFilter_Data:\n";
    for (int i = 0; i < 64; ++i)
        text += "0.0.0.0 0.0.0.0 255.255.255.0 10.4." + std::to_string(i) + ".0 ftp 1\n";
    text += "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 0\n";
    term_write_file(path("full.cfg"), text);
    PtySession& s = run({"linetarget", "-f", path("full.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(),
              "Error (Too Many Entries) during loading configuration. line 67 column 0 "
              "of " +
                  path("full.cfg") + "\n");
    PeerProcess& peer = *peers_.back();
    // Nothing was sent, not even the 64 rules that would have fit.
    EXPECT_TRUE(peer.datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty());
}

// A router that holds 64 rules and no default rule: its saved file holds
// them and the accept-all that stands for what it does on its own, and
// written back into it changes nothing.
TEST_F(TermTables, AFullFilterTableSavedLoadsBackAndWritesNothing)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    // Sixty-four rules fill every slot, with no catch-all among them.
    for (int i = 0; i < 64; ++i)
        r.filters.push_back(sim_filter(i, "0.0.0.0", "0.0.0.0", "255.255.255.0",
                                       "10.4." + std::to_string(i) + ".0", 6, 0, 21));
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& save = run({"saveconfig", "-f", path("full.cfg"), "-ip", "10.77.0.2"});
    ASSERT_EQ(save.wait_exit(30000), 0) << save.err();
    PtySession& load = run({"linetarget", "-f", path("full.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(load.wait_exit(30000), 0) << load.err();
    EXPECT_EQ(load.err(), "");
    // Loading the saved file sends no put, so the accept-all added at saving does not count as a
    // difference.
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty());
}

// A configuration file that another user may have laid where others may
// write (as "/tmp/save.cfg" is) is not loaded into the router: its routes,
// filters and passwords would be that user's. The same file of this user's
// is loaded.
TEST_F(TermTables, LinetargetRefusesAnotherUsersFileWhereOthersMayWrite)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    const std::string shared = path("shared");
    // chmod repeats mkdir's mode because mkdir's mode is reduced by the umask. 01777 makes the
    // directory writable by all, with the sticky bit.
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string file = shared + "/other.cfg";
    // The file carries a route that would reach the router if the file were loaded.
    term_write_file(file,
                    "Line_Targets:\nRouting_Data:\n255.255.0.0 10.9.0.0 10.77.0.9\n"
                    "Filter_Data:\n");
    // Giving the file another owner id makes it some other user's file in a directory that others
    // may write.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    for (bool german : {false, true}) {
        PtySession& s = run({"linetarget", "-f", file, "-ip", "10.77.0.2"}, german);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
        EXPECT_EQ(s.err(),
                  german ? "Fehler beim Laden der Konfiguration. Datei " + file +
                               " kann nicht geoeffnet werden: es ist die Datei eines anderen "
                               "Benutzers in einem Verzeichnis, in das andere schreiben duerfen\n"
                         : "Error during loading configuration. Can not open file " + file +
                               ": it is another user's file in a directory that others may "
                               "write\n");
    }
    // Neither refusal sent a put request.
    PeerProcess& peer = *peers_.back();
    EXPECT_TRUE(peer.datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty());

    // Owner 0 makes the file the running user's own; this relies on the test running as user 0,
    // which the chown calls already need. The same file then loads and produces put requests.
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
    PtySession& s = run({"linetarget", "-f", file, "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(30000), 0) << s.err();
    EXPECT_FALSE(peer.datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty());
}

TEST_F(TermTables, LinetargetWithAMissingFileGerman)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    PtySession& s = run({"linetarget", "-f", path("none.cfg"), "-ip", "10.77.0.2"}, true);
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    // Only the program's own words are German; the system's reason is passed on as given.
    EXPECT_EQ(s.err(), "Fehler beim Laden der Konfiguration. Datei " + path("none.cfg") +
                           " kann nicht geoeffnet werden: No such file or directory\n");
}

// A name that is no regular file would be read for ever or never: it is a
// file that cannot be opened, and nothing reaches the router.
TEST_F(TermTables, LinetargetWithAFileThatIsNoRegularFileEndsPromptly)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    struct Case {
        const char* name;
        const char* setup;  // shell commands in the data directory; they make in.cfg
    };
    const Case cases[] = {
        {"a link to /dev/zero", "ln -s /dev/zero in.cfg"},
        {"a FIFO without a writer", "mkfifo in.cfg"},
    };
    for (const Case& c : cases) {
        // in.cfg is removed first so each setup starts from nothing; dir_ is quoted so the cd
        // works for any data directory without single quotes.
        ASSERT_EQ(system(("cd '" + dir_ + "' && rm -f in.cfg && " + c.setup).c_str()), 0) << c.name;
        PtySession& s = run({"linetarget", "-f", path("in.cfg"), "-ip", "10.77.0.2"});
        // Both cases end with status 1 within TERM_WAIT_MS. The /dev/zero link is never read to
        // its end, and the open does not wait for a writer of the FIFO.
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << c.name;
        EXPECT_EQ(s.err(), "Error during loading configuration. Can not open file " +
                               path("in.cfg") + ": not a regular file\n")
            << c.name;
    }
    // Checked once after both cases: the router received no put.
    EXPECT_TRUE(peers_.back()->datagrams(PeerLogLine::RX, CODE_PUT_ENTRY).empty());
}

SimRouter accounting_router(SimRouter r)
{
    SimLine a = term_x75_line(0, "10.1.0.1", "0301234");
    // Values at and above 2^31, up to 4294967295, must print unsigned. Going by accounting_text,
    // the order is charge, outgoing and incoming calls, outgoing and incoming packets, outgoing
    // and incoming bytes.
    const uint32_t counters[SIM_COUNTERS] = {3000000000u, 1,  2,        2147483648u,
                                             4294967295u, 17, 123456789};
    std::copy(counters, counters + SIM_COUNTERS, a.counters);
    SimLine b = term_x75_line(1, "10.1.0.2", "555");
    // The second line target has only a charge of 4, and all its other counters show as 0.
    b.counters[0] = 4;
    r.lines = {a, b};
    return r;
}

const std::string rule29 = "-----------------------------\n";
// Each line target's block is framed by two rules and followed by an empty line, with numbers
// right-aligned in their columns.
const std::string accounting_text = rule29 +
                                    "Router        10.1.0.1\n"
                                    "Phone number  0301234\n\n"
                                    "         incoming   outgoing\n"
                                    "Calls           2          1\n"
                                    "Packets 4294967295  2147483648\n"
                                    "Bytes   123456789         17\n\n"
                                    "charge    3000000000 units\n" +
                                    rule29 + "\n" + rule29 +
                                    "Router        10.1.0.2\n"
                                    "Phone number  555\n\n"
                                    "         incoming   outgoing\n"
                                    "Calls           0          0\n"
                                    "Packets         0          0\n"
                                    "Bytes           0          0\n\n"
                                    "charge            4 units\n" +
                                    rule29 + "\n";

TEST_F(TermTables, AccountingPrintsCountersFromTwoToThe31Unsigned)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {accounting_router(router(1))}), nullptr);
    PtySession& s = run({"accounting", "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    EXPECT_EQ(s.err(), "");
    EXPECT_EQ(s.out(), accounting_text);
    PeerProcess& peer = *peers_.back();
    peer.stop();
    SimRouter now;
    ASSERT_TRUE(peer.router("r1", &now));
    // A read without -reset leaves the router's counters as they were.
    EXPECT_EQ(now.lines[0].counters[0], 3000000000u) << "read without reset keeps the counters";
}

TEST_F(TermTables, AccountingResetReportsAndClearsTheCounters)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {accounting_router(router(1))}), nullptr);
    PtySession& s = run({"accounting", "-reset", "-ip", "10.77.0.2", "-f", path("acc.txt")});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    // With -f, standard error carries only the note naming the file, and the file holds the same
    // text as the plain read.
    EXPECT_EQ(s.err(), "Output directed to " + path("acc.txt") + "\n");
    EXPECT_EQ(term_read_file(path("acc.txt")), accounting_text);
    PeerProcess& peer = *peers_.back();
    peer.stop();
    SimRouter now;
    ASSERT_TRUE(peer.router("r1", &now));
    // After the reset every counter of both line targets is zero.
    for (const SimLine& l : now.lines)
        for (uint32_t c : l.counters)
            EXPECT_EQ(c, 0u);
}

TEST_F(TermTables, AccountingWithoutLineTargets)
{
    TERM_NETWORK_REQUIRE();
    ASSERT_NE(start_peer(1, {router(1)}), nullptr);
    PtySession& s = run({"accounting", "-ip", "10.77.0.2"}, true);
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    // A router with no line targets ends the run with status 1 and a German error.
    EXPECT_EQ(s.err(), "Fehler: keine Verbindungsziele fuer diesen Router\n");
    PeerProcess& peer = *peers_.back();
    // The router is closed even though there was nothing to read.
    EXPECT_TRUE(peer.wait_event("r1", "close", TERM_WAIT_MS)) << "the opened router is closed";
}

TEST_F(TermTables, LinemonitorShowsScreensUntilQuit)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.phone = "0721999";
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    r.channel[0].state = 3;
    r.channel[0].peer = "10.9.8.7";
    r.channel[0].phone = "0301234";
    r.channel[0].duration = 125;
    r.channel[0].charge = 7;
    r.channel[0].packets_in = 100;
    r.channel[0].packets_out = 2147483648u;
    // The knob sets the peer's interval between line monitor reports.
    r.knobs = {"linemon-interval 200"};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"linemonitor", "-ip", "10.77.0.2"});
    // Waiting for the third screen makes sure several reports went out before input is typed.
    ASSERT_TRUE(s.wait_for(PtySession::OUT, "Changes    : 3\n", TERM_WAIT_MS))
        << s.out() << s.err();
    // "anything" does not end the monitor; only "quit" does, and standard error shows the prompt
    // once for each typed line.
    s.type("anything");
    s.type("quit");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0);
    const std::string screen1 =
        "Changes    : 1\n\n"
        "Router         10.77.0.2\n"
        "Phone number   0721999\n\n"
        "Channel 1       Connected\n"
        " connected to   10.9.8.7\n"
        "                0301234\n";
    // The output begins with the first screen, before the second channel's lines.
    EXPECT_EQ(s.out().substr(0, screen1.size()), screen1);
    // The outgoing packet count 2147483648 prints unsigned, and channel 2 follows as free.
    EXPECT_NE(
        s.out().find(" Packets    -->      100   2147483648 -->\nChannel 2       free\n\n\n\n\n\n"),
        std::string::npos)
        << s.out();
    EXPECT_EQ(s.out().find('\033'), std::string::npos) << "no screen clearing into a pipe";
    EXPECT_NE(s.err().find("Input (quit) --> Input (quit) --> "), std::string::npos);
}

// Any host that answers can put control bytes into its texts; on the
// terminal they would retitle the window or clear the screen.
TEST_F(TermTables, LinemonitorShowsControlBytesOfTheRouterEscaped)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    // The router's number holds ESC and BEL control bytes.
    r.phone = "\x1b]2;owned\x07";
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    r.channel[0].state = 3;
    r.channel[0].peer = "10.9.8.7";
    r.channel[0].phone = "030\x1b[2J";
    r.knobs = {"linemon-interval 200"};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"linemonitor", "-ip", "10.77.0.2"});
    ASSERT_TRUE(s.wait_for(PtySession::OUT, "Changes    : 2\n", TERM_WAIT_MS))
        << s.out() << s.err();
    s.type("quit");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0);
    const std::string screen1 =
        "Changes    : 1\n\n"
        "Router         10.77.0.2\n"
        "Phone number   \\x1b]2;owned\\x07\n\n"
        "Channel 1       Connected\n"
        " connected to   10.9.8.7\n"
        "                030\\x1b[2J\n";
    // The bytes appear as the text \x1b and \x07, so the screen shows them and does not act on
    // them.
    EXPECT_EQ(s.out().substr(0, screen1.size()), screen1);
    // No raw ESC or BEL reaches standard output, standard error or the terminal.
    for (const std::string* text : {&s.out(), &s.err(), &s.tty()}) {
        EXPECT_EQ(text->find('\033'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\007'), std::string::npos) << *text;
    }
}

TEST_F(TermTables, LinemonitorIntoAFile)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = router(1);
    r.lines.push_back(term_x75_line(0, "10.1.0.1", "0721"));
    r.knobs = {"linemon-interval 200"};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"linemonitor", "-ip", "10.77.0.2", "-f", path("lm.txt")});
    ASSERT_TRUE(s.wait_for(PtySession::ERR, "Input (quit) --> ", TERM_WAIT_MS)) << s.err();
    const std::string screen =
        "Router         10.77.0.2\n"
        "Phone number   \n\n"
        "Channel 1       free\n"
        "Channel 2       free\n";
    // A few more reports go to the file, which is written beside its name
    // until the run ends.
    auto written = [this] {
        // The report is counted only while exactly one file with a six-character suffix after the
        // name exists; otherwise the size is 0.
        glob_t found{};
        size_t size = 0;
        if (glob(path("lm.txt.??????").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1)
            size = term_read_file(found.gl_pathv[0]).size();
        globfree(&found);
        return size;
    };
    // Waits at most 100 × 50 ms = 5 s for three screens' worth of text.
    for (int i = 0; i < 100 && written() < 3 * screen.size(); ++i)
        usleep(50 * 1000);
    s.type("quit");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0);
    // Standard error holds the redirection note and one prompt.
    EXPECT_EQ(s.err(), "Output directed to " + path("lm.txt") + "\nInput (quit) --> ");
    std::string file = term_read_file(path("lm.txt"));
    ASSERT_GE(file.size(), 2 * screen.size()) << file;
    // The file starts with two identical screens: both channels are free and the router has no
    // number.
    EXPECT_EQ(file.substr(0, 2 * screen.size()), screen + screen);
}

// A line target whose layer-2 parameters no definition matches: its
// parameters go to "qorvel.add", the known ones to "/tmp/save.cfg", and the
// operation does not run.
TEST_F(TermTables, UnknownProtocolsStopTheOperationAndAreSaved)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    // Any earlier copy is removed, so the sections read below come only from this run.
    std::remove("/tmp/save.cfg");
    SimRouter r = router(1);
    SimLine odd = term_x75_line(1, "10.1.0.2", "0721002");
    odd.blocksize = 1000;
    r.lines = {term_x75_line(0, "10.1.0.1", "0721001"), odd};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"accounting", "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    // The notice names the unknown line target with all its layer-2 values, and gives the
    // definition line to add to the data directory's qorvel.pro.
    EXPECT_EQ(s.err(),
              "Router contains unknown protocols, the\n"
              "definitions of which have been saved in\n"
              "qorvel.add, matching have been saved in\n"
              "/tmp/save.cfg.\n"
              "Line target 10.1.0.2 (0721002): x75 blocksize=1000 addr_a=3 addr_b=1 modulo=8 "
              "windowsize=7\n"
              "  to define it, add this line to " +
                  path("qorvel.pro") +
                  ":\n"
                  "  2:x75_1 base=x75 blocksize=1000 addr_a=3 addr_b=1 modulo=8 windowsize=7\n");
    // The operation stops before its report, so standard output stays empty.
    EXPECT_EQ(s.out(), "") << "no accounting report";
    EXPECT_NE(term_read_file(path("qorvel.add")).find("blocksize=1000"), std::string::npos);
    Sections t = sections_of(term_read_file("/tmp/save.cfg"));
    // The copy holds only the known line target 10.1.0.1.
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(words(t.lines[0])[0], "10.1.0.1");
    // The line the notice gives, added to "qorvel.pro", describes the line
    // target: the accounting runs.
    const std::string notice = s.err();
    // Starting two characters after the last "  2:", only its two leading blanks are skipped, so
    // given is "2:x75_1 base=x75 blocksize=1000 ... windowsize=7\n".
    const std::string given = notice.substr(notice.rfind("  2:") + 2);
    term_write_file(path("qorvel.pro"), given);
    PtySession& again = run({"accounting", "-ip", "10.77.0.2"});
    EXPECT_EQ(again.wait_exit(TERM_WAIT_MS), 0) << again.err();
    // With the definition added, the second run succeeds and reports the line target that was
    // unknown before.
    EXPECT_NE(again.out().find("Router        10.1.0.2\n"), std::string::npos) << again.out();
}

TEST_F(TermTables, UnknownProtocolsBeforeALinetargetWriteNothingGerman)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    SimRouter r = router(1);
    SimLine odd = term_x75_line(0, "10.1.0.2", "0721002");
    odd.window = 3;
    r.lines = {odd};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    // An empty table file: if it were written, it would clear the router's line target.
    term_write_file(path("new.cfg"), "Line_Targets:\nRouting_Data:\nFilter_Data:\n");
    PtySession& s = run({"linetarget", "-f", path("new.cfg"), "-ip", "10.77.0.2"}, true);
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    // The notice shows this line target with the block size of 1500 and the odd window size 3.
    EXPECT_EQ(s.err(),
              "Der Router enthaelt undefinierte Protokolle, deren\n"
              "Definition in qorvel.add gesichert wurden. Die\n"
              "gueltigen Verbindungen wurden nach /tmp/save.cfg\n"
              "gespeichert.\n"
              "Verbindungsziel 10.1.0.2 (0721002): x75 blocksize=1500 addr_a=3 addr_b=1 modulo=8 "
              "windowsize=3\n"
              "  zur Definition diese Zeile in " +
                  path("qorvel.pro") +
                  " eintragen:\n"
                  "  2:x75_1 base=x75 blocksize=1500 addr_a=3 addr_b=1 modulo=8 windowsize=3\n");
    PeerProcess& peer = *peers_.back();
    peer.stop();
    SimRouter now;
    ASSERT_TRUE(peer.router("r1", &now));
    // Nothing was written: the router still holds its one line target with window 3.
    ASSERT_EQ(now.lines.size(), 1u) << "the router's table is untouched";
    EXPECT_EQ(now.lines[0].window, 3);
}

// What an earlier failed download left in "/tmp/save.cfg": the tables of a
// router that was reset, which only this copy still holds.
const std::string earlier_copy = "# tables of a reset router\n";

// The router answers the open and the table reads, then nothing more: the
// accounting request is never acknowledged. The tables read are still safe
// in the router, so the emergency copy is left as it was.
TEST_F(TermTables, SlowRouterThatStopsAnsweringLeavesTheEmergencyCopyAlone)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    // Plants the earlier copy whose content must survive the run.
    term_write_file("/tmp/save.cfg", earlier_copy);
    SimRouter r = router(1);
    r.lines = {term_x75_line(0, "10.1.0.1", "0721001")};
    r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
    // open, one line target, one filter rule
    r.knobs = {"silent-after 3"};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    PtySession& s = run({"accounting", "-ip", "10.77.0.2"});
    // Past the give-up on the unacknowledged request (seven tries, 52 s at
    // the most).
    EXPECT_EQ(s.wait_exit(60000), 1);
    EXPECT_EQ(s.err(),
              "Error: no receipt from remote station\n"
              "Abort...\n");
    // The tables read are still in the router, so the earlier copy is byte-for-byte unchanged.
    EXPECT_EQ(term_read_file("/tmp/save.cfg"), earlier_copy);
    // Removed so later tests start without this copy.
    std::remove("/tmp/save.cfg");
}

// A linetarget write that the router refuses: by then the program's lists
// hold the file's tables, which must never pass for the router's. The copy
// holds the router's tables as read, and the earlier copy is kept.
TEST_F(TermTables, RefusedLinetargetWriteKeepsTheEarlierCopyAndSavesTheRoutersTables)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    term_write_file("/tmp/save.cfg", earlier_copy);
    SimRouter r = router(1);
    r.lines = {term_x75_line(0, "10.1.0.1", "0721001")};
    // The knob makes the router refuse the put with a failing status, reported as "table full".
    r.knobs = {"status put 11"};
    ASSERT_NE(start_peer(1, {r}), nullptr);
    term_write_file(path("new.cfg"),
                    "Line_Targets:\n"
                    "10.5.0.9 0721999 x75 null 20 0 0 0\n"
                    "Routing_Data:\n"
                    "Filter_Data:\n");
    PtySession& s = run({"linetarget", "-f", path("new.cfg"), "-ip", "10.77.0.2"});
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1);
    EXPECT_EQ(s.err(),
              "Error: table full\n"
              "The router's tables may be partly written\n"
              "The tables read before the write were saved to file /tmp/save.cfg\n"
              "Abort...\n");
    // The earlier copy is kept aside, once, with its content unchanged.
    const std::vector<std::string> kept = emergency_copies_since(lock.kept_before());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(term_read_file(kept[0]), earlier_copy);
    Sections t = sections_of(term_read_file("/tmp/save.cfg"));
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(words(t.lines[0])[0], "10.1.0.1");
    std::remove("/tmp/save.cfg");
}

// A router that numbers its replies and loses acknowledgements of ours:
// each numbered reply arrives while its request still awaits the lost
// acknowledgement and stands in for it, so the whole configuration is
// saved; nothing is asked twice.
TEST_F(TermTables, SaveconfigFromARouterThatNumbersItsRepliesAndLosesAcknowledgements)
{
    TERM_NETWORK_REQUIRE();
    // The code of the router's replies to entry requests.
    constexpr int CODE_GET_ENTRY_REPLY = 0x3011;
    struct Case {
        const char* name;
        const char* knob;
        int lost;  // acknowledgements the router loses
    };
    const Case cases[] = {
        {"one entry request's", "lose-acks 1 GET_ENTRY_REQUEST", 1},
        {"every acknowledgement", "lose-acks 1000", 6},  // the open and five entry requests
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peers_.clear();
        SimRouter r = router(1);
        for (int i = 0; i < 2; ++i)
            r.lines.push_back(
                term_x75_line(i, "10.1.0." + std::to_string(i + 1), "0721" + std::to_string(i)));
        r.routes = {sim_route(0, "255.255.255.0", "10.2.0.0", "10.1.0.1"),
                    sim_route(1, "255.255.255.0", "10.2.1.0", "10.1.0.2")};
        r.filters = {sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0)};
        // The router numbers its replies from 65533 and loses acknowledgements as the case's knob
        // sets.
        r.knobs = {"numbered yes", "sequence-start 65533", c.knob};
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        // Removes the previous case's file so that only this case's save is read.
        std::remove(path("saved.cfg").c_str());
        PtySession& s = run({"saveconfig", "-f", path("saved.cfg"), "-ip", "10.77.0.2"});
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
        EXPECT_EQ(s.err(), "");
        Sections t = sections_of(term_read_file(path("saved.cfg")));
        EXPECT_EQ(t.lines.size(), 2u);
        EXPECT_EQ(t.routes.size(), 2u);
        EXPECT_EQ(t.filters.size(), 1u);
        EXPECT_EQ(term_acks_lost(*peer), c.lost);
        std::vector<PeerLogLine> replies = peer->datagrams(PeerLogLine::TX, CODE_GET_ENTRY_REPLY);
        // One reply per entry: 2 line targets + 2 routes + 1 rule = 5.
        EXPECT_EQ(replies.size(), 5u);
        for (const PeerLogLine& l : replies)
            EXPECT_NE(l.seq, 0) << l.raw;
        // Each of the five entries was requested once, so a reply stood in for every lost
        // acknowledgement and no request was repeated.
        EXPECT_EQ(term_entries_asked_once(*peer), 5u);
    }
}

// Values a router may hold although a person may not type them into a
// file: the file that saveconfig writes holds them in marked forms, and
// reading it back gives the router's tables again. Written into the same
// router it changes nothing. A full filter table without a catch-all is
// saved with the default rule that the read added, 65 rules in all, and
// reads back as the read gave it. Written back, that rule, for which the
// full router has no room, is left out: the router keeps its 64 rules and
// is not written at all.
TEST_F(TermTables, SaveconfigOfRouterHeldValuesLoadsBack)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;  // a refused write would save the router's tables as read
    std::remove("/tmp/save.cfg");
    SimRouter odd = router(1);
    // A number with "+" and a blank; the file writes it as "//+49%20721-5", with the blank as %20.
    SimLine phone = term_x75_line(0, "10.1.0.1", "+49 721-5");
    SimLine no_host = term_x75_line(1, "0.0.0.0", "0721");
    no_host.timeout = 3;
    no_host.manual = 2;
    no_host.bundling = 255;
    no_host.compression = 7;
    odd.lines = {phone, no_host};
    odd.routes = {sim_route(0, "255.255.255.0", "10.2.0.5", "10.1.0.1")};
    // The first rule has action 2, written "=2", and its protocol 6 with port 21 is written as
    // ftp. The second rule is an all-zero catch-all with action 0.
    odd.filters = {sim_filter(0, "255.0.0.0", "10.1.0.0", "0.0.0.0", "0.0.0.0", 6, 2, 21),
                   sim_filter(1, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 0, 0)};
    SimRouter full = router(2);
    // Sixty-four rules with action 1 and ports 1000 to 1063, and no catch-all.
    for (int i = 0; i < 64; ++i)
        full.filters.push_back(sim_filter(i, "0.0.0.0", "0.0.0.0", "255.255.255.0",
                                          "10.3." + std::to_string(i) + ".0", 6, 1, 1000 + i));
    ASSERT_NE(start_peer(1, {odd}), nullptr);
    ASSERT_NE(start_peer(2, {full}), nullptr);
    struct Case {
        const char* name;
        PeerProcess* peer;
        const char* address;
        std::vector<std::string> written;  // entry lines of the file, words joined by one blank
        int filters;                       // filter entries in the file
        int status;                        // of linetarget with the file
        std::string err;
        std::vector<std::string> writes;  // filter table messages the router receives
    };
    // r1's file has its 2 rules. r2's has 65, its 64 plus the added "all 1", with rule 63 written
    // as port 1063/tcp. Both loads end with status 0, no error text and no filter write.
    const Case cases[] = {
        {"r1",
         peers_[0].get(),
         "10.77.0.2",
         {"10.1.0.1 //+49%20721-5 x75 null 20 0 0 0 / /",
          "=0.0.0.0 0721 x75 null =3 =2 =255 =7 / /", "255.255.255.0 =10.2.0.5 10.1.0.1",
          "255.0.0.0 =10.1.0.0 0.0.0.0 0.0.0.0 ftp =2"},
         2,
         0,
         "",
         {}},
        {"r2",
         peers_[1].get(),
         "10.77.0.3",
         {"0.0.0.0 0.0.0.0 255.255.255.0 10.3.63.0 1063/tcp 1",
          "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 1"},
         65,
         0,
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".cfg");
        PtySession& save = run({"saveconfig", "-f", file, "-ip", c.address});
        ASSERT_EQ(save.wait_exit(TERM_WAIT_MS), 0) << save.err();
        const std::string text = term_read_file(file);
        Sections t = sections_of(text);
        std::vector<std::string> entries;
        // Words are joined by one blank, so the file's column padding does not affect the
        // comparison.
        for (const std::vector<std::string>* section : {&t.lines, &t.routes, &t.filters}) {
            for (const std::string& line : *section) {
                std::string joined;
                for (const std::string& w : words(line))
                    joined += (joined.empty() ? "" : " ") + w;
                entries.push_back(joined);
            }
        }
        // Each expected entry line is somewhere among the file's entries, whatever its order.
        for (const std::string& w : c.written)
            EXPECT_NE(std::find(entries.begin(), entries.end(), w), entries.end()) << w << " in\n"
                                                                                   << text;
        EXPECT_EQ(t.filters.size(), size_t(c.filters));

        PtySession& load = run({"linetarget", "-f", file, "-ip", c.address});
        EXPECT_EQ(load.wait_exit(TERM_WAIT_MS), c.status) << load.err();
        EXPECT_EQ(load.err(), c.err) << "the file loaded";
        EXPECT_EQ(filter_writes(*c.peer), c.writes);
        std::vector<PeerLogLine> puts = c.peer->requests(PeerLogLine::RX, CODE_PUT_ENTRY);
        // The number of all put requests equals the number of filter writes, so no line target or
        // route was written either.
        EXPECT_EQ(puts.size(), c.writes.size()) << "line targets and routes unchanged";
        c.peer->stop();
        SimRouter now;
        ASSERT_TRUE(c.peer->router(c.name, &now)) << c.peer->error();
        // r1 still holds every odd value it started with.
        if (std::string(c.name) == "r1") {
            ASSERT_EQ(now.lines.size(), 2u);
            EXPECT_EQ(now.lines[0].phone, "+49 721-5");
            EXPECT_EQ(now.lines[1].host, "0.0.0.0");
            EXPECT_EQ(now.lines[1].timeout, 3);
            EXPECT_EQ(now.lines[1].bundling, 255);
            ASSERT_EQ(now.routes.size(), 1u);
            EXPECT_EQ(now.routes[0].match, "10.2.0.5");
            ASSERT_EQ(now.filters.size(), 2u);
            EXPECT_EQ(now.filters[0].action, 2);
        } else {
            // r2 keeps exactly 64 rules, and index 63 still has port 1063, so the added catch-all
            // was never put.
            ASSERT_EQ(now.filters.size(), 64u);
            EXPECT_EQ(now.filters[63].port, 1063) << "the router's last rule as it was";
            // Loading r2's file prints nothing on standard output.
            EXPECT_EQ(load.out(), "") << "the file loaded";
        }
    }
    // Removes any copy this test made.
    std::remove("/tmp/save.cfg");
}

}  // namespace
