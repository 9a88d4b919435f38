// Shared set-up of the terminal program's end-to-end tests: a namespace
// network with simulated routers, a data directory with a "qorvel.def" that
// gives the workstation's address, the real qorvel-ascii started in the
// workstation namespace under a pseudo-terminal, and its dialogue answered
// prompt by prompt.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emergency_copies.h"
#include "firmware_fixture.h"
#include "peer_process.h"
#include "pty_session.h"
#include "test_network.h"

constexpr const char* TERM_PROGRAM = QORVEL_BUILD_DIR "/term/qorvel-ascii";
constexpr int TERM_WAIT_MS = 8000;  // a step that needs no time-out of the router protocol

// The prompts of routerconfig's dialogue, English.
namespace term_prompt {
constexpr const char* SELECT = "\nSelect router ( 1 - 1 ) --> ";
constexpr const char* NAME = "New router name          --> ";
constexpr const char* NETMASK = "New net mask             --> ";
constexpr const char* PHONE = "New phone number         --> ";
constexpr const char* MODE = "New operating mode (";  // the modes offered follow
constexpr const char* CHANGE_FW = "Change firmware  (y/n)   --> ";
constexpr const char* SECOND_FW = "New firmware  (1-2)     --> ";
constexpr const char* CHANGE_PW = "Change password  (y/n)   --> ";
constexpr const char* NEW_PW = "New password             --> ";
constexpr const char* RETYPE_PW = "Retype password          --> ";
constexpr const char* EXCLUSIVE = "by this host   (y/n)     --> ";
constexpr const char* SAVE = "Save configuration (y/n)        --> ";
}  // namespace term_prompt

// How often `text` occurs in `in`.
inline size_t term_count(const std::string& in, const std::string& text)
{
    size_t n = 0;
    for (size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + 1))
        ++n;
    return n;
}

inline std::string term_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void term_write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The acknowledgements router r1 lost, by its "ack lost:" events.
inline int term_acks_lost(const PeerProcess& peer)
{
    int lost = 0;
    for (const std::string& e : peer.events("r1"))
        lost += e.compare(0, 9, "ack lost:") == 0;
    return lost;
}

// The table entries the program asked for, each of which it must have
// asked for once: no entry under a second number. A repeat that the
// transport sent before the answer came back carries the same number, and
// is the same request.
inline size_t term_entries_asked_once(const PeerProcess& peer)
{
    constexpr int CODE_GET_ENTRY = 0x1011;
    std::set<std::vector<uint8_t>> asked;
    for (const PeerLogLine& l : peer.requests(PeerLogLine::RX, CODE_GET_ENTRY))
        EXPECT_TRUE(asked.insert(l.data).second) << "asked again: " << l.raw;
    return asked.size();
}

// A line target with the built-in x75 and null definitions, as a router
// holds it.
inline SimLine term_x75_line(int index, const std::string& host, const std::string& phone)
{
    SimLine l = sim_line(index, host, phone);
    l.l2 = 1;
    l.blocksize = 1500;
    l.addr_a = 3;
    l.addr_b = 1;
    l.modulo = 8;
    l.window = 7;
    l.l3 = 4;
    l.byte = 8;
    l.timeout = 20;
    return l;
}

// Taken by tests that make the program write or check "/tmp/save.cfg":
// removes the earlier copies kept beside it ("/tmp/save.cfg.N") that the
// test made. Each test process has a /tmp of its own (private_tmp.cpp), so
// no other test meets it there and the machine's copy is never touched.
class SaveFileLock {
public:
    SaveFileLock() : kept_before_(kept_emergency_copies()) {}
    ~SaveFileLock() { remove_emergency_copies_since(kept_before_); }
    const std::set<std::string>& kept_before() const { return kept_before_; }

private:
    std::set<std::string> kept_before_;
};

class TermE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qorvel-term-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        term_write_file(path("qorvel.def"),
                        "qorvel_hostname 10.77.0.1\n"
                        "qorvel_netmask 255.255.255.0\n"
                        "qorvel_name_resolving off\n");
    }
    void TearDown() override
    {
        session_.reset();
        peers_.clear();
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it)
            umount2(it->c_str(), MNT_DETACH);
        std::string command = "rm -rf '" + dir_ + "'";
        (void)!system(command.c_str());
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Gives this test's process a mount namespace of its own, which the
    // program started later shares; false without the privilege.
    bool own_mounts()
    {
        if (!private_mounts_) {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return false;
            private_mounts_ = true;
        }
        return true;
    }

    // Mounts a tmpfs at `where` in that namespace; gone again after the test.
    bool private_tmpfs(const std::string& where, const char* options)
    {
        if (!own_mounts() || mount("none", where.c_str(), "tmpfs", 0, options) != 0)
            return false;
        mounted_.push_back(where);
        return true;
    }

    // A new empty /tmp of this test's own, in which the trees the test runs
    // from stay in sight; gone again after the test.
    bool private_tmp()
    {
        if (!own_mounts() || !test_cover_tmp())
            return false;
        mounted_.push_back("/tmp");
        return true;
    }

    // The network is built on first use: the usage tests need none.
    TestNetwork& net()
    {
        if (!net_)
            net_ = std::make_unique<TestNetwork>(2);
        return *net_;
    }

    // A simulated router i (1 or 2) at 10.77.0.(1+i) in namespace i.
    SimRouter router(int i)
    {
        return sim_router("r" + std::to_string(i), test_net_dotted(net().router_ip(i)),
                          "00:a0:f9:00:00:0" + std::to_string(i));
    }

    // Starts router-peer in router namespace `ns` serving `routers`.
    PeerProcess* start_peer(int ns, const std::vector<SimRouter>& routers)
    {
        peers_.emplace_back(new PeerProcess(net(), net().router(ns), routers));
        if (!peers_.back()->start()) {
            ADD_FAILURE() << "router-peer: " << peers_.back()->error();
            return nullptr;
        }
        return peers_.back().get();
    }

    // Starts qorvel-ascii with `args`; `german` sets QORVEL_LANG=GERMAN.
    // With `network` it runs in the workstation namespace.
    PtySession& run(const std::vector<std::string>& args, bool german = false, bool network = true)
    {
        std::vector<std::string> argv = {TERM_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_argv(argv, german, network);
    }

    // Starts `argv` (a shell line that runs qorvel-ascii, for instance) the
    // way run() starts the program; `env` adds to or unsets in its
    // environment.
    PtySession& run_argv(const std::vector<std::string>& argv, bool german = false,
                         bool network = true, const std::vector<std::string>& env = {})
    {
        session_ = std::make_unique<PtySession>();
        PtyOptions options;
        options.env = {"QORVEL_PATH=" + dir_, german ? "QORVEL_LANG=GERMAN" : "QORVEL_LANG"};
        options.env.insert(options.env.end(), env.begin(), env.end());
        options.cwd = dir_;
        if (network) {
            TestNetwork* n = &net();
            std::string ns = n->workstation();
            // The scope is never ended: exec takes the namespace along.
            options.in_child = [n, ns] { new TestNetwork::Scope(n->enter(ns)); };
        }
        EXPECT_TRUE(session_->start(argv, options));
        seen_ = 0;
        return *session_;
    }

    // Waits for `text` in the program's standard error after everything
    // consumed so far and consumes it; false when it did not come within
    // timeout_ms or before the program ended, or a fatal failure came first.
    bool expect(const std::string& text, int timeout_ms = TERM_WAIT_MS)
    {
        if (HasFatalFailure())
            return false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            size_t at = session_->err().find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (session_->wait_exit(10) != -1) {
                session_->pump();
                at = session_->err().find(text, seen_);
                if (at == std::string::npos)
                    return false;
                seen_ = at + text.size();
                return true;
            }
        }
    }

    // Waits for `prompt` as expect() does and types `line`. A prompt that
    // does not come is a fatal failure, and once the dialogue is off its
    // track no later prompt is waited for; false then.
    bool ask(const std::string& prompt, const std::string& line, int timeout_ms = TERM_WAIT_MS)
    {
        if (HasFatalFailure())
            return false;
        bool came = expect(prompt, timeout_ms);
        [&] {
            ASSERT_TRUE(came) << "no \"" << prompt << "\" in:\n" << session_->err().substr(seen_);
            ASSERT_TRUE(session_->type(line));
        }();
        return !HasFatalFailure();
    }

    // Starts routerconfig and picks the only router.
    PtySession& start_routerconfig(bool german = false, int timeout_ms = TERM_WAIT_MS)
    {
        PtySession& s = run({"routerconfig"}, german);
        ask(german ? "\neinen Router auswaehlen ( 1 - 1 ) --> " : term_prompt::SELECT, "1",
            timeout_ms);
        return s;
    }
    // Keeps name, netmask and telephone number.
    bool keep_addresses(int timeout_ms = TERM_WAIT_MS)
    {
        using namespace term_prompt;
        return ask(NAME, "", timeout_ms) && ask(NETMASK, "", timeout_ms) &&
               ask(PHONE, "", timeout_ms);
    }
    // Keeps all but the firmware, which becomes the second image of the
    // router's family, and says yes to the save. `modes` is the operating
    // mode prompt as the images in the data directory make it.
    bool new_firmware_saved(const std::string& modes = term_prompt::MODE,
                            int timeout_ms = TERM_WAIT_MS)
    {
        using namespace term_prompt;
        return keep_addresses(timeout_ms) && ask(modes, "", timeout_ms) &&
               ask(CHANGE_FW, "y", timeout_ms) && ask(SECOND_FW, "2", timeout_ms) &&
               ask(CHANGE_PW, "n", timeout_ms) && ask(EXCLUSIVE, "n", timeout_ms) &&
               ask(SAVE, "y", timeout_ms);
    }

    // Writes a firmware image of ISDN mode `mode` (0 1TR6, 1 DSS1) into the
    // data directory for each version.
    void images(int mode, const std::vector<std::string>& versions)
    {
        for (const std::string& v : versions)
            ASSERT_NE(firmware_fixture_write(dir_, mode, v), "");
    }
    // Router 1 running DSS1 firmware 2.10, with the DSS1 images 2.10 and
    // 3.00 in the data directory to download: a firmware download's start.
    SimRouter dss1_router_with_images()
    {
        images(1, {"2.10", "3.00"});
        SimRouter r = router(1);
        r.isdn = 1;
        r.firmware = "2.10";
        return r;
    }

    std::string dir_;
    std::unique_ptr<TestNetwork> net_;
    std::vector<std::unique_ptr<PeerProcess>> peers_;
    std::unique_ptr<PtySession> session_;
    bool private_mounts_ = false;
    std::vector<std::string> mounted_;
    size_t seen_ = 0;  // what expect() has consumed of the session's standard error
};

#define TERM_NETWORK_REQUIRE() TEST_NETWORK_REQUIRE(net())
