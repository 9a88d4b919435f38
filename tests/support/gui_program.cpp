/*
 * Shared fixture for the graphical end-to-end tests. SetUp skips the test unless the program
 * binary is executable and an X server starts, then writes the definition file into the data
 * directory. The test network is only made on the first net() call, which start_peer and
 * start_program both go through. TearDown takes a screenshot on failure while the X session still
 * exists, stops the program, then releases the peers, the session and the server, in that order.
 * program_ holds the spawned pid until wait_exit sees it end.
 */
#include "gui_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

void GuiProgramTest::SetUp()
{
    if (access(GUI_PROGRAM, X_OK) != 0)
        GTEST_SKIP() << GUI_PROGRAM << " is not built";
    server_ = std::make_unique<XvfbServer>();
    if (!server_->ok())
        GTEST_SKIP() << "no X server for the test: " << server_->error();
    x_ = std::make_unique<XSession>(server_->display());
    ASSERT_TRUE(x_->ok());
    data_.write("qorvel.def",
                "qorvel_hostname 10.77.0.1\n"
                "qorvel_netmask 255.255.255.0\n"
                "qorvel_name_resolving off\n");
}

void GuiProgramTest::TearDown()
{
    if (HasFailure() && x_ && x_->ok())
        shot("at-failure");
    // Tests net_ rather than calling net(), so teardown never builds a network just to find
    // nothing to stop; a program already reaped by wait_exit has program_ at -1 and is skipped.
    if (program_ > 0 && net_)
        net_->stop(program_);
    peers_.clear();
    x_.reset();
    server_.reset();
}

TestNetwork& GuiProgramTest::net()
{
    if (!net_)
        net_ = std::make_unique<TestNetwork>(2);
    return *net_;
}

PeerProcess* GuiProgramTest::start_peer(int ns, const std::vector<SimRouter>& routers)
{
    peers_.emplace_back(new PeerProcess(net(), net().router(ns), routers));
    if (!peers_.back()->start()) {
        ADD_FAILURE() << "router-peer: " << peers_.back()->error();
        return nullptr;
    }
    return peers_.back().get();
}

void GuiProgramTest::start_program(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {GUI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    SpawnOptions options;
    options.env = {"DISPLAY=" + server_->display(), "QORVEL_PATH=" + data_.path()};
    options.cwd = data_.path();
    // The file is opened in the parent and closed right after the spawn; if opening fails, -1 is
    // passed on as the child's stderr descriptor.
    const int stderr_fd =
        open(data_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    options.stderr_fd = stderr_fd;
    program_ = net().spawn(net().workstation(), argv, options);
    if (stderr_fd >= 0)
        close(stderr_fd);
    ASSERT_GT(program_, 0) << net().error();
}

int GuiProgramTest::wait_exit(int timeout_ms)
{
    const int status = net().wait(program_, timeout_ms);
    // A status of 0 or more means the program ended, so program_ is cleared and TearDown will not
    // try to stop it.
    if (status >= 0)
        program_ = -1;
    return status;
}

std::string GuiProgramTest::standard_error() const
{
    return data_.read("stderr");
}

bool GuiProgramTest::wait_scan_end()
{
    // Returns false at once if the notice never appears within GUI_STEP_MS, without waiting for it
    // to go.
    return x_->wait_window(GUI_NOTICE_TITLE, nullptr, GUI_STEP_MS) &&
           x_->wait_gone(GUI_NOTICE_TITLE, GUI_SCAN_END_MS);
}

bool GuiProgramTest::shot(const std::string& what)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return x_->screenshot(std::string(GUI_ARTIFACTS) + "/" + test->test_suite_name() + "." +
                          test->name() + "-" + what + ".png");
}

void GuiProgramTest::lose_display()
{
    x_.reset();
    if (server_)
        server_->kill_now();
}

SimLine gui_x75_line(int index, const std::string& host, const std::string& phone)
{
    // Index, host and phone come from sim_line; only the layer fields are overwritten.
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
