// The routerconfig sub-command end to end: the real qorvel-ascii under a
// pseudo-terminal against simulated routers, answering its questions as a
// user would, and what reaches the router: nothing, the settings and then
// the password, or a reset and a firmware image carrying the configuration.
#include "test_term_fixture.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "firmware_fixture.h"

namespace {

// Wire codes of the requests the workstation sends.
constexpr int CODE_RESET = 0x0004;
constexpr int CODE_FW_REQUEST = 0x0001;
constexpr int CODE_SET_PASSWORD = 0x1005;
constexpr int CODE_ROUTER_DATA = 0x1018;
constexpr int CODE_PUT_ENTRY = 0x1017;

constexpr int DOWNLOAD_WAIT_MS = 60000;  // reset, scans every fourth tick, 787 chunks, restart

using namespace term_prompt;
constexpr const char* MODE_ALL = "New operating mode (1,2,3,4,5) --> ";  // both families of images

// The 70-byte router record that an image carries, built from the record
// layout by hand (little-endian fields, checksum high byte first).
struct ExpectedRouter {
    uint32_t address;
    uint32_t netmask;
    std::string phone;
    int line_type;
    uint32_t exclusive_station;
    std::string password;
    int isdn;
    std::string firmware;
};

std::vector<uint8_t> router_record(const ExpectedRouter& e)
{
    std::vector<uint8_t> r(70, 0);
    auto u16 = [&r](size_t at, uint16_t v) {
        r[at] = uint8_t(v);
        r[at + 1] = uint8_t(v >> 8);
    };
    auto u32 = [&r](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            r[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    auto text = [&r](size_t at, const std::string& t, size_t size) {
        std::memcpy(&r[at], t.data(), std::min(t.size(), size));
    };
    u16(0, 0xBEEF);
    u16(4, 1);
    u16(6, 70);
    u32(10, e.address);
    u32(14, e.netmask);
    u32(18, e.address | ~e.netmask);
    u16(22, 1504);
    text(24, e.phone, 20);
    r[44] = uint8_t(e.line_type);
    u32(45, e.exclusive_station);
    text(49, e.password, 10);
    r[59] = uint8_t(e.isdn);
    text(60, e.firmware, 10);
    uint32_t sum = 0;
    for (size_t i = 0; i < r.size(); i += 2)
        sum += uint32_t(r[i]) << 8 | r[i + 1];
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    uint16_t check = uint16_t(~sum);
    r[2] = uint8_t(check >> 8);
    r[3] = uint8_t(check);
    return r;
}

// The fixture image with only a router record in its patch area.
std::vector<uint8_t> patched_image(const ExpectedRouter& e)
{
    std::vector<uint8_t> image = firmware_fixture_bytes();
    std::vector<uint8_t> record = router_record(e);
    std::copy(record.begin(), record.end(), image.begin());  // the fixture's patch area is at 0
    return image;
}

// Offset of the first byte where two images differ, or -1.
long first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    return a.size() == b.size() ? -1 : long(n);
}

class TermRouterconfig : public TermE2E {
protected:
    // A configured router with two line targets, a route and a filter.
    SimRouter configured_router()
    {
        SimRouter r = router(1);
        r.phone = "0301234";
        r.isdn = 1;
        r.firmware = "2.10";
        r.lines.push_back(term_x75_line(0, "10.1.1.1", "555"));
        r.lines.push_back(term_x75_line(1, "10.1.1.2", "556"));
        r.routes.push_back(sim_route(0, "255.255.255.0", "10.2.0.0", "10.1.1.1"));
        r.filters.push_back(sim_filter(0, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1, 0));
        return r;
    }
    // The emergency copy "/tmp/save.cfg" holds the configured router's
    // tables as read; it is removed after.
    static void expect_tables_saved()
    {
        std::string saved = term_read_file("/tmp/save.cfg");
        for (const char* entry : {"10.1.1.1 ", "10.1.1.2 ", "10.2.0.0 "})
            EXPECT_NE(saved.find(entry), std::string::npos) << entry << " in\n" << saved;
        std::remove("/tmp/save.cfg");
    }
    // One 1TR6 image and two DSS1 images, 2.10 and 3.00.
    void both_families()
    {
        images(0, {"1.00"});
        images(1, {"2.10", "3.00"});
    }

    // Starts routerconfig against `r`, with both families of images in the
    // data directory, and answers for the second DSS1 image and the save;
    // the router's peer, or null when that failed.
    PeerProcess* download_to(const SimRouter& r)
    {
        both_families();
        PeerProcess* peer = start_peer(1, {r});
        if (peer == nullptr)
            return nullptr;
        start_routerconfig();
        return new_firmware_saved(MODE_ALL) ? peer : nullptr;
    }

    // The program hides the typing just after its prompt: wait for it.
    bool echo_becomes(int state)
    {
        for (int i = 0; i < 100; ++i) {
            if (session_->echo_on() == state)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The router as the peer holds it once its work is done. The peer writes
    // its state file after each batch of datagrams it takes from the socket,
    // so the event that a test waits for (the close) can stand in the log
    // while the file still lacks what the same batch changed (the password,
    // the exclusive station); stopping it writes the state as it ends.
    static bool final_state(PeerProcess* peer, SimRouter* now)
    {
        peer->stop();
        return peer->router("r1", now);
    }
};

// ---------------------------------------------------------------- fast ---

TEST_F(TermRouterconfig, NoChangeSendsNothing)
{
    TERM_NETWORK_REQUIRE();
    both_families();
    PeerProcess* peer = start_peer(1, {configured_router()});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    keep_addresses();
    ask(MODE_ALL, "");
    ask(CHANGE_FW, "n");
    ask(CHANGE_PW, "n");
    ask(EXCLUSIVE, "n");
    ASSERT_TRUE(
        expect("  Download required     : no\n"
               "  Change password       : no\n"
               "  Change configuration  : no\n\n"));
    ask(SAVE, "y");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    EXPECT_EQ(s.err().substr(seen_), "") << "nothing started after the save";
    ASSERT_TRUE(peer->wait_event("r1", "closed"));
    for (int code :
         {CODE_ROUTER_DATA, CODE_SET_PASSWORD, CODE_RESET, CODE_FW_REQUEST, CODE_PUT_ENTRY})
        EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, code).empty()) << std::hex << code;
}

// A line target whose protocols no definition describes cannot be in the
// image: it is named under the summary, and after the save's yes the user
// decides; anything but yes sends nothing.
TEST_F(TermRouterconfig, LineTargetLeftOutOfTheImageIsNamedAndNothingIsSentWithoutYes)
{
    TERM_NETWORK_REQUIRE();
    both_families();
    for (const char* answer : {"", "n"}) {
        SCOPED_TRACE(std::string("answer \"") + answer + "\"");
        peers_.clear();
        SimRouter r = configured_router();
        r.lines[1].blocksize = 1000;
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& s = start_routerconfig();
        keep_addresses();
        ask(MODE_ALL, "");
        ask(CHANGE_FW, "y");
        ask(SECOND_FW, "2");
        ask(CHANGE_PW, "n");
        ask(EXCLUSIVE, "n");
        ASSERT_TRUE(expect("  Download required     : yes\n"));
        ASSERT_TRUE(
            expect("No definition describes the protocols of these line targets; they "
                   "cannot be written into the firmware and will be lost:\n"
                   "  2: 10.1.1.2 556 ("));
        EXPECT_EQ(s.err().find("10.1.1.1 555 ("), std::string::npos) << "only the one left out";
        // The line of "qorvel.pro" that would keep it, as accounting and
        // saveconfig give it.
        const std::string definition =
            "  2:x75_1 base=x75 blocksize=1000 addr_a=3 addr_b=1 modulo=8 windowsize=7\n";
        ASSERT_TRUE(expect(")\n  to define it, add this line to " + path("qorvel.pro") + ":\n" +
                           definition))
            << s.err();
        ask(SAVE, "y");
        ask("Download without these line targets (y/n) [n] --> ", answer);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
        EXPECT_TRUE(expect("Do not save configuration\n")) << s.err();
        ASSERT_TRUE(peer->wait_event("r1", "closed"));
        for (int code : {CODE_ROUTER_DATA, CODE_SET_PASSWORD, CODE_RESET, CODE_FW_REQUEST})
            EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, code).empty()) << std::hex << code;
        // "qorvel.add" is written when the tables are read, with its notice.
        EXPECT_NE(s.err().find("Router contains unknown protocols, the\ndefinitions of which have "
                               "been saved in\nqorvel.add.\n"),
                  std::string::npos)
            << s.err();
        EXPECT_NE(term_read_file(path("qorvel.add")).find(definition.substr(2)), std::string::npos)
            << term_read_file(path("qorvel.add"));
        std::remove(path("qorvel.add").c_str());
    }
}

TEST_F(TermRouterconfig, NameAndPasswordSendTheSettingsThenThePassword)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = configured_router();
    r.password = "geheim";
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    // No image: the questions on mode and firmware are left out.
    PtySession& s = run({"routerconfig"});
    ask(SELECT, "1");
    ask(" Password --> ", "geheim");
    ask(NAME, "10.77.0.12");
    ask(NETMASK, "");
    ask(PHONE, "0309999");
    ask(CHANGE_PW, "y");
    ask(NEW_PW, "neu");
    ask(RETYPE_PW, "neu");
    ask(EXCLUSIVE, "n");
    ASSERT_TRUE(
        expect("! Router name          : 10.77.0.12\n"
               "  Net mask             : 255.255.255.0\n"
               "! Router phone number  : 0309999\n"));
    ASSERT_TRUE(
        expect("  Download required     : no\n"
               "  Change password       : yes\n"
               "  Change configuration  : yes\n\n"));
    ask(SAVE, "y");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    EXPECT_EQ(s.err().substr(seen_), "Save configuration\nSet new password\n")
        << "the password only once the settings are written";

    auto data = peer->requests(PeerLogLine::RX, CODE_ROUTER_DATA);
    auto password = peer->requests(PeerLogLine::RX, CODE_SET_PASSWORD);
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(password.size(), 1u);
    std::string log = peer->log_text();
    EXPECT_LT(log.find(data[0].raw), log.find(password[0].raw)) << log;
    ASSERT_TRUE(peer->wait_event("r1", "closed"));
    std::vector<std::string> events = peer->events("r1");
    auto has = [&events](const std::string& text) {
        for (const std::string& e : events)
            if (e.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(
        has("router data address=10.77.0.12 netmask=255.255.255.0 phone=0309999 permanent=0"));
    EXPECT_TRUE(has("password changed to neu exclusive=0.0.0.0"));
    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    EXPECT_EQ(now.address, "10.77.0.12");
    EXPECT_EQ(now.password, "neu");
    EXPECT_EQ(now.lines.size(), 2u) << "the tables are not touched";
}

// The router refuses the new settings while the dialogue's actions run: its
// tables are then at risk, and the emergency copy holds them as read. A copy
// an earlier failure left is kept beside it.
TEST_F(TermRouterconfig, FailedSettingsChangeSavesTheRoutersTables)
{
    TERM_NETWORK_REQUIRE();
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "with an earlier copy" : "first copy");
        SaveFileLock lock;
        std::remove("/tmp/save.cfg");
        if (earlier)
            term_write_file("/tmp/save.cfg", "# an earlier router's tables\n");
        SimRouter r = configured_router();
        r.knobs = {"status router-data 12"};
        peers_.clear();
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        PtySession& s = run({"routerconfig"});
        ask(SELECT, "1");
        ask(NAME, "10.77.0.12");
        ask(NETMASK, "");
        ask(PHONE, "");
        ask(CHANGE_PW, "n");
        ask(EXCLUSIVE, "n");
        ask(SAVE, "y");
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
        EXPECT_EQ(s.err().substr(seen_),
                  "Save configuration\n"
                  "Error: can not access Flash ROM\n"
                  "The router did not take the new settings (name, net mask, phone number)\n"
                  "Configuration saved to file /tmp/save.cfg\n"
                  "Abort...\n");
        std::string saved = term_read_file("/tmp/save.cfg");
        EXPECT_NE(saved.find("# Router Name / IP-Address: 10.77.0.12\n"), std::string::npos)
            << saved;
        EXPECT_NE(saved.find("10.1.1.1 "), std::string::npos) << saved;
        EXPECT_NE(saved.find("10.1.1.2 "), std::string::npos) << saved;
        EXPECT_NE(saved.find("10.2.0.0 "), std::string::npos) << saved;
        const std::vector<std::string> kept = emergency_copies_since(lock.kept_before());
        ASSERT_EQ(kept.size(), earlier ? 1u : 0u);
        if (earlier) {
            EXPECT_EQ(term_read_file(kept[0]), "# an earlier router's tables\n");
        }
        std::remove("/tmp/save.cfg");
    }
}

// A settings save with a new telephone number and a new password, broken
// off by a signal while the router works on one of its requests (each
// reply comes 1.5 s late): what the router took, what it did not, and what
// it may have taken either way.
TEST_F(TermRouterconfig, InterruptedSettingsSaveSaysWhatTheRouterTook)
{
    TERM_NETWORK_REQUIRE();
    const struct {
        const char* name;
        int under_way;  // the request that has reached the router
        const char* said;
    } cases[] = {
        {"during the settings", CODE_ROUTER_DATA,
         "The router may or may not have taken the new settings (name, net mask, phone "
         "number)\n"
         "The router did not take the password change (with the exclusive configuration)\n"},
        {"during the password", CODE_SET_PASSWORD,
         "The router took the new settings (name, net mask, phone number)\n"
         "The router may or may not have taken the password change (with the exclusive "
         "configuration)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFileLock lock;
        std::remove("/tmp/save.cfg");
        SimRouter r = configured_router();
        r.knobs = {"delay 1500"};
        peers_.clear();
        PeerProcess* peer = start_peer(1, {r});
        ASSERT_NE(peer, nullptr);
        // Every answer comes 1.5 s late: the check of the chosen unit, the
        // open and the reads before the first question take several of them.
        constexpr int SLOW_ROUTER_MS = 30000;
        PtySession& s = start_routerconfig(false, SLOW_ROUTER_MS);
        ask(NAME, "", SLOW_ROUTER_MS);
        ask(NETMASK, "");
        ask(PHONE, "0309999");
        ask(CHANGE_PW, "y");
        ask(NEW_PW, "neu");
        ask(RETYPE_PW, "neu");
        ask(EXCLUSIVE, "n");
        ask(SAVE, "y");
        const int code = c.under_way;
        ASSERT_TRUE(peer->wait_log(
            [code](const PeerLogLine& l) { return l.kind == PeerLogLine::RX && l.code == code; },
            TERM_WAIT_MS))
            << s.err();
        s.signal(SIGINT);
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 128 + SIGINT) << s.err();
        EXPECT_TRUE(expect(std::string("Interrupted by SIGINT\n") + c.said +
                           "Configuration saved to file /tmp/save.cfg\nAbort...\n"))
            << s.err();
        std::remove("/tmp/save.cfg");
    }
}

TEST_F(TermRouterconfig, RefusedPasswordsAreNeverSentAndTheExclusiveFlagKeepsTheOldOne)
{
    TERM_NETWORK_REQUIRE();
    SimRouter r = configured_router();
    r.password = "geheim";
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run({"routerconfig"});
    ask(SELECT, "1");
    ask(" Password --> ", "geheim");
    keep_addresses();
    ask(CHANGE_PW, "y");
    ASSERT_TRUE(expect(NEW_PW));
    EXPECT_TRUE(echo_becomes(0)) << "the new password is typed hidden";
    ASSERT_TRUE(s.type("elevenchars"));
    ASSERT_TRUE(expect("\nMax. 10 characters\n"));
    EXPECT_TRUE(echo_becomes(1));
    ask(CHANGE_PW, "y");
    ask(NEW_PW, "first");
    ASSERT_TRUE(expect(RETYPE_PW));
    EXPECT_TRUE(echo_becomes(0)) << "the retyped password too";
    ASSERT_TRUE(s.type("second"));
    ASSERT_TRUE(expect("\nPasswords do not match\n"));
    EXPECT_TRUE(echo_becomes(1));
    ask(CHANGE_PW, "n");
    ask(EXCLUSIVE, "y");
    ASSERT_TRUE(
        expect("  New password         : no\n"
               "! Connfiguration exclu-\n"
               "  sively by this host  : yes\n\n"));
    ask(SAVE, "y");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    EXPECT_EQ(s.err().substr(seen_), "Set new password\n");
    EXPECT_EQ(s.tty().find("elevenchars"), std::string::npos);
    EXPECT_EQ(s.tty().find("first"), std::string::npos);
    EXPECT_EQ(s.tty().find("second"), std::string::npos);

    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_ROUTER_DATA).empty());
    ASSERT_TRUE(peer->wait_event("r1", "closed"));
    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    EXPECT_EQ(now.password, "geheim") << "neither a refused text nor an empty password";
    EXPECT_EQ(now.exclusive, "10.77.0.1");
}

TEST_F(TermRouterconfig, OnlyOneFamilyOfImagesLimitsTheModes)
{
    TERM_NETWORK_REQUIRE();
    images(0, {"1.00", "1.10"});
    PeerProcess* peer = start_peer(1, {configured_router()});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    keep_addresses();
    ASSERT_TRUE(expect("\nRouter operating mode  : DSS1 (international) / \n"));
    ask("New operating mode (1,3,4,5) --> ", "2");
    ask("New operating mode (1,3,4,5) --> ", "1");
    ASSERT_TRUE(expect("Possible firmware versions :\n  1 -> 1.00\n  2 -> 1.10\n"));
    ask(SECOND_FW, "2");
    ask(CHANGE_PW, "n");
    ask(EXCLUSIVE, "n");
    ASSERT_TRUE(
        expect("! Router operating mode: 1TR6 (national)\n"
               "  permanent connections: none \n"
               "! Router firmware      : 1.10\n"));
    ASSERT_TRUE(expect("  Download required     : yes\n"));
    ask(SAVE, "n");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 0) << s.err();
    EXPECT_EQ(s.err().substr(seen_), "Do not save configuration\n");
    ASSERT_TRUE(peer->wait_event("r1", "closed"));
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_FW_REQUEST).empty());
}

// Firmware image names are text from the data directory: listed, their
// control bytes (ESC, a window title, DEL, C1, a line end) are shown as
// escapes and never reach the terminal as they are.
TEST_F(TermRouterconfig, HostileImageNamesAreListedEscaped)
{
    TERM_NETWORK_REQUIRE();
    images(1, {"2.10", "a\x1b[2J",
               "b\x1b"
               "c",
               "c\x1b]0;t\x07", "d\x7f\x9b", "e\nf"});
    PeerProcess* peer = start_peer(1, {configured_router()});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    keep_addresses();
    ask("New operating mode (", "");
    ask(CHANGE_FW, "y");
    ASSERT_TRUE(expect("New firmware  (1-6)     --> ")) << s.err();
    s.type("quit");
    s.wait_exit(TERM_WAIT_MS);
    const std::string err = s.err();
    for (const char* shown : {"-> a\\x1b[2J\n", "-> b\\x1bc\n", "-> c\\x1b]0;t\\x07\n",
                              "-> d\\x7f\\x9b\n", "-> e\\x0af\n"})
        EXPECT_NE(err.find(shown), std::string::npos) << shown << " in\n" << err;
    for (char c : err)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(c) << " reached it";
}

// An image that cannot be used is refused before anything is sent, with its
// reason. The image is a good one when the versions are listed and is
// replaced before the save's yes, so each case meets the download itself.
TEST_F(TermRouterconfig, SlowDownloadThatCannotStartSaysWhyAndLeavesTheRouter)
{
    TERM_NETWORK_REQUIRE();
    const std::string image = dir_ + "/fw_dss1.3.00";
    auto replace = [&image](const std::string& shell) {
        return system(("rm -rf '" + image + "' && " + shell).c_str()) == 0;
    };
    const struct {
        const char* name;
        std::string shell;  // makes what stands at the image's name
        const char* reason;
    } cases[] = {
        {"missing", "true", ": No such file or directory"},
        {"too large", "truncate -s 40M '" + image + "'",
         ": it is too large; a download can carry at most 32767499 bytes"},
        {"FIFO", "mkfifo '" + image + "'", ": it is a FIFO, not a regular file"},
        {"directory", "mkdir '" + image + "'", ": Is a directory"},
        {"loop of links", "ln -s fw_dss1.3.00 '" + image + "'",
         ": Too many levels of symbolic links"},
        {"link to a device", "ln -s /dev/zero '" + image + "'",
         ": it is a device, not a regular file"},
        {"too small", "head -c 1000 /dev/zero > '" + image + "'",
         ": it is smaller than the 393216 bytes of a firmware image"},
        {"no marker", "", ": it is not a firmware image (its marker is missing)"},
    };
    images(0, {"1.00"});
    images(1, {"2.10"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers_.clear();
        ASSERT_TRUE(replace("true"));
        images(1, {"3.00"});
        PeerProcess* peer = start_peer(1, {configured_router()});
        ASSERT_NE(peer, nullptr);
        PtySession& s = start_routerconfig();
        keep_addresses();
        ask(MODE_ALL, "");
        ask(CHANGE_FW, "y");
        ask(SECOND_FW, "2");
        ask(CHANGE_PW, "n");
        ask(EXCLUSIVE, "n");
        ASSERT_TRUE(expect(SAVE));
        if (c.shell.empty()) {
            FirmwareFixtureLayout broken;
            broken.marker = false;
            ASSERT_NE(firmware_fixture_write(dir_, 1, "3.00", broken), "");
        } else {
            ASSERT_TRUE(replace(c.shell));
        }
        ASSERT_TRUE(s.type("y"));
        EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
        EXPECT_EQ(s.err().substr(seen_),
                  "Starting firmware download\nError: firmware download from " + image +
                      " can not be started" + c.reason + "\n");
        ASSERT_TRUE(peer->wait_event("r1", "closed")) << "the router is let go";
        EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
        SimRouter now;
        ASSERT_TRUE(final_state(peer, &now)) << peer->error();
        EXPECT_EQ(now.lines.size(), 2u);
    }
    ASSERT_TRUE(replace("true"));
}

// ---------------------------------------------------------------- slow ---

TEST_F(TermRouterconfig, SlowPermanentTypeChangeResetsAndDownloadsWithEmptyTables)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    std::remove("/tmp/save.cfg");
    both_families();
    PeerProcess* peer = start_peer(1, {configured_router()});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    keep_addresses();
    ask(MODE_ALL, "3");
    ask(CHANGE_FW, "n");
    ask(CHANGE_PW, "n");
    ask(EXCLUSIVE, "n");
    ASSERT_TRUE(
        expect("  Router operating mode: DSS1 (international)\n"
               "! permanent connections: FV64S\n"
               "  Router firmware      : 2.10\n"));
    ASSERT_TRUE(expect("  Download required     : yes\n"));
    ASSERT_TRUE(
        expect("The new permanent connection needs empty tables: the download erases "
               "every line target, route and filter rule\n"));
    ask(SAVE, "y");
    // The tables as read are kept before anything is sent.
    ASSERT_TRUE(expect("Configuration saved to file /tmp/save.cfg\nStarting firmware download\n"))
        << s.err();
    expect_tables_saved();
    EXPECT_EQ(s.wait_exit(DOWNLOAD_WAIT_MS), 0) << s.err();
    EXPECT_TRUE(expect("100 %")) << s.err();
    EXPECT_TRUE(expect("\nReady\n")) << s.err();

    ASSERT_TRUE(peer->wait_event("r1", "restarted address=10.77.0.2"));
    // Counted as requests: a repeat sent before the acknowledgement came
    // back is the same one.
    auto reset = peer->requests(PeerLogLine::RX, CODE_RESET);
    auto request = peer->requests(PeerLogLine::RX, CODE_FW_REQUEST);
    ASSERT_EQ(reset.size(), 1u);
    ASSERT_FALSE(request.empty());
    std::string log = peer->log_text();
    EXPECT_LT(log.find(reset[0].raw), log.find(request[0].raw)) << "the reset goes first";
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_ROUTER_DATA).empty());
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_SET_PASSWORD).empty());

    std::vector<uint8_t> expected =
        patched_image({0x0A4D0002, 0xFFFFFF00, "0301234", 1, 0, "", 1, "2.10"});
    std::vector<uint8_t> got = peer->image("r1");
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(first_difference(got, expected), -1) << "only the router record is patched in";

    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    EXPECT_EQ(now.permanent, 1);
    EXPECT_TRUE(now.lines.empty());
    EXPECT_TRUE(now.routes.empty());
    EXPECT_TRUE(now.filters.empty());
}

// With standard error on the terminal, the download shows one progress
// line (what it does, the percentage sent, the seconds) in place of the
// bare percentages, and clears it before "Ready".
TEST_F(TermRouterconfig, SlowDownloadShowsItsProgressOnTheTerminal)
{
    TERM_NETWORK_REQUIRE();
    both_families();
    SimRouter r = router(1);
    r.configured = false;
    r.knobs = {"ack-delay 5"};
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run_argv(
        {"/bin/sh", "-c", std::string("exec '") + TERM_PROGRAM + "' routerconfig 2>/dev/tty"});
    const std::pair<const char*, const char*> dialogue[] = {
        {"( 1 - 1 ) --> ", "1"}, {NAME, "10.77.0.20"}, {NETMASK, ""},
        {PHONE, "0305555"},      {MODE_ALL, ""},       {"(1-2)     --> ", "2"},
        {CHANGE_PW, "n"},        {EXCLUSIVE, "n"},     {SAVE, "y"},
    };
    for (const auto& step : dialogue) {
        ASSERT_TRUE(s.wait_for(PtySession::TTY, step.first)) << step.first << " in\n" << s.tty();
        s.type(step.second);
    }
    EXPECT_EQ(s.wait_exit(DOWNLOAD_WAIT_MS), 0) << s.tty();
    const std::string tty = s.tty();
    EXPECT_NE(tty.find("\rFirmware download: "), std::string::npos) << tty;
    EXPECT_NE(tty.find(" % sent ... "), std::string::npos) << tty;
    EXPECT_EQ(tty.find("\r 50 %"), std::string::npos) << "no bare percentages";
    const size_t ready = tty.find("Ready\r\n");
    ASSERT_NE(ready, std::string::npos) << tty;
    EXPECT_EQ(tty[ready - 1], '\r') << "Ready stands at the start of the cleared line";
    EXPECT_EQ(s.err(), "");
    ASSERT_TRUE(peer->wait_event("r1", "restarted address=10.77.0.20"));
}

TEST_F(TermRouterconfig, SlowRouterWithoutConfigurationGetsItsImageWithoutReset)
{
    TERM_NETWORK_REQUIRE();
    both_families();
    SimRouter r = router(1);
    r.configured = false;
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    ASSERT_TRUE(expect("Router name              : 0.0.0.0\n"));
    ask(NAME, "");
    ask(NAME, "0.0.0.0");
    ask(NAME, "10.77.0.20");
    ASSERT_TRUE(expect("Net mask                 : 255.255.0.0\n"));
    ask(NETMASK, "");
    ask(PHONE, "0305555");
    ASSERT_TRUE(expect("\nRouter operating mode  : DSS1 (international) / \n"));
    ask(MODE_ALL, "");
    ASSERT_TRUE(expect("Router firmware          : 2.10\n"));
    ask(SECOND_FW, "2");
    ask(CHANGE_PW, "y");
    ask(NEW_PW, "start");
    ask(RETYPE_PW, "start");
    ask(EXCLUSIVE, "y");
    ASSERT_TRUE(expect("  Download required     : yes\n"));
    ask(SAVE, "y");
    EXPECT_EQ(s.wait_exit(DOWNLOAD_WAIT_MS), 0) << s.err();
    EXPECT_TRUE(expect("\nReady\n")) << s.err();

    ASSERT_TRUE(peer->wait_event("r1", "restarted address=10.77.0.20"));
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_RESET).empty());
    EXPECT_TRUE(peer->datagrams(PeerLogLine::RX, CODE_SET_PASSWORD).empty())
        << "the image carries it";
    std::vector<uint8_t> expected =
        patched_image({0x0A4D0014, 0xFFFF0000, "0305555", 0, 0x0A4D0001, "start", 1, "3.00"});
    std::vector<uint8_t> got = peer->image("r1");
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(first_difference(got, expected), -1);

    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    EXPECT_TRUE(now.configured);
    EXPECT_EQ(now.address, "10.77.0.20");
    EXPECT_EQ(now.password, "start");
    EXPECT_EQ(now.firmware, "3.00");
}

TEST_F(TermRouterconfig, SlowNewFirmwareKeepsTablesAndPassword)
{
    TERM_NETWORK_REQUIRE();
    both_families();
    SimRouter r = configured_router();
    r.password = "geheim";
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = run({"routerconfig"});
    ask(SELECT, "1");
    ask(" Password --> ", "geheim");
    new_firmware_saved(MODE_ALL);
    EXPECT_EQ(s.wait_exit(DOWNLOAD_WAIT_MS), 0) << s.err();
    ASSERT_TRUE(peer->wait_event("r1", "restarted address=10.77.0.2"));
    EXPECT_EQ(peer->requests(PeerLogLine::RX, CODE_RESET).size(), 1u);
    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    EXPECT_EQ(now.firmware, "3.00");
    EXPECT_EQ(now.password, "geheim") << "no new password is no empty password";
    ASSERT_EQ(now.lines.size(), 2u) << "the tables as read travel in the image";
    EXPECT_EQ(now.lines[1].host, "10.1.1.2");
    EXPECT_EQ(now.routes.size(), 1u);
    EXPECT_EQ(now.filters.size(), 1u);
}

// Only the D-channel protocol changes (the same version), and the router
// restarts with its old image: no success. The failure says what the
// router answered, and not that it is without configuration.
TEST_F(TermRouterconfig, SlowRouterBackWithItsOldImageIsNoSuccessAndIsSaidAsItAnswered)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    images(0, {"2.10"});
    images(1, {"2.10"});
    SimRouter r = configured_router();
    r.knobs = {"restart-old-image yes"};
    PeerProcess* peer = start_peer(1, {r});
    ASSERT_NE(peer, nullptr);
    PtySession& s = start_routerconfig();
    keep_addresses();
    ask(MODE_ALL, "1");
    ask(CHANGE_PW, "n");
    ask(EXCLUSIVE, "n");
    ask(SAVE, "y");
    ASSERT_TRUE(peer->wait_event("r1", "restarted with its old image", DOWNLOAD_WAIT_MS));
    // The wait for the router loaded runs to the start command's time-out.
    EXPECT_EQ(s.wait_exit(100000), 1) << s.err();
    const std::string err = s.err().substr(seen_);
    EXPECT_EQ(err.find("Ready"), std::string::npos) << err;
    EXPECT_NE(err.find("Error during firmware download: the router came back with its old "
                       "firmware; the new firmware was not loaded\n"
                       "The router answers at 10.77.0.2 with firmware 2.10, DSS1 (international); "
                       "whether it still holds its tables is not known\n"
                       "Configuration saved to file "),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("without configuration"), std::string::npos) << err;
    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    EXPECT_EQ(now.isdn, 1) << "the router runs DSS1 still";
}

TEST_F(TermRouterconfig, SlowQuitWhileTheResetRouterIsLoadedSavesTheTables)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    std::remove("/tmp/save.cfg");
    SimRouter r = configured_router();
    r.knobs = {"restart-delay 60000"};
    PeerProcess* peer = download_to(r);
    ASSERT_NE(peer, nullptr);
    PtySession& s = *session_;
    ASSERT_TRUE(peer->wait_event("r1", "firmware start", DOWNLOAD_WAIT_MS));
    // "quit" asks first whether to break the download off.
    ask("", "quit");
    ask("respond\nThe router is still being written. Break off anyway (y/n) --> ", "y");
    EXPECT_EQ(s.wait_exit(TERM_WAIT_MS), 1) << s.err();
    // The router had its whole image after the reset and restarts with it
    // later: what it runs when the run ends was not seen.
    EXPECT_EQ(s.err().substr(seen_),
              "The router has been reset and sent the whole new image; whether it runs it now "
              "is not known\n"
              "Configuration saved to file /tmp/save.cfg\n"
              "Abort...\n");
    expect_tables_saved();
}

// The reset router stops answering part-way through its image: it is left
// without configuration, and the user is told so and where the tables as
// read went.
TEST_F(TermRouterconfig, SlowDownloadFailingAfterTheResetSaysTheRouterIsWithoutConfiguration)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    std::remove("/tmp/save.cfg");
    SimRouter r = configured_router();
    r.knobs = {"silent-after 200"};
    PeerProcess* peer = download_to(r);
    ASSERT_NE(peer, nullptr);
    PtySession& s = *session_;
    EXPECT_EQ(s.wait_exit(DOWNLOAD_WAIT_MS), 1) << s.err();
    EXPECT_TRUE(
        expect("Error: no receipt from remote station\n"
               "The router has been reset and is now without configuration\n"
               "Configuration saved to file /tmp/save.cfg\n"
               "Abort...\n"))
        << s.err();
    EXPECT_EQ(peer->requests(PeerLogLine::RX, CODE_RESET).size(), 1u);
    expect_tables_saved();
}

// The user takes the download without the line target it cannot hold: the
// tables as read are kept first, and the router ends with the rest.
TEST_F(TermRouterconfig, SlowDownloadWithoutALineTargetKeepsTheTablesFirst)
{
    TERM_NETWORK_REQUIRE();
    SaveFileLock lock;
    std::remove("/tmp/save.cfg");
    SimRouter r = configured_router();
    r.lines[1].blocksize = 1000;
    PeerProcess* peer = download_to(r);
    ASSERT_NE(peer, nullptr);
    PtySession& s = *session_;
    ask("Download without these line targets (y/n) [n] --> ", "y");
    ASSERT_TRUE(expect("Configuration saved to file /tmp/save.cfg\nStarting firmware download\n"))
        << s.err();
    std::string saved = term_read_file("/tmp/save.cfg");
    EXPECT_NE(saved.find("10.1.1.2"), std::string::npos) << "the one left out is kept:\n" << saved;
    EXPECT_EQ(s.wait_exit(DOWNLOAD_WAIT_MS), 0) << s.err();
    ASSERT_TRUE(peer->wait_event("r1", "restarted address=10.77.0.2"));
    SimRouter now;
    ASSERT_TRUE(final_state(peer, &now)) << peer->error();
    ASSERT_EQ(now.lines.size(), 1u);
    EXPECT_EQ(now.lines[0].host, "10.1.1.1");
    std::remove("/tmp/save.cfg");
}

}  // namespace
