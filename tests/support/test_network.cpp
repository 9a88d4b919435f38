// The namespace network of the tests (see test_network.h).
#include "test_network.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// `ip netns add` keeps each named namespace as a file here; opening that file gives a descriptor
// for setns.
constexpr const char* NETNS_DIR = "/run/netns/";
constexpr const char* NAME_START = "qvt";  // qvt<pid>x<instance>-<role>
constexpr int POLL_STEP_MS = 5;

std::string netns_path(const std::string& ns)
{
    return NETNS_DIR + ns;
}

// Writes to an existing file only, with no create, and needs the whole text taken in one write, as
// the /proc files below expect.
bool write_text(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// A mount namespace of our own, once. As root it only stops our mounts from
// reaching the machine; otherwise the process first becomes root of a user
// namespace of its own (one-way, like `unshare -Urm`), which the mounts of
// the network below need as well.
bool own_mount_namespace(std::string* why)
{
    // The static state makes the unshare happen once per process; later calls return the first
    // outcome and its reason.
    static int state = 0;  // 0 untried, 1 done, -1 failed
    static std::string failure;
    if (state == 0) {
        if (geteuid() == 0) {
            // MS_SLAVE lets mounts made outside still show here, while mounts made here stay here.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0)
                failure = std::string("no mount namespace: ") + std::strerror(errno);
        } else {
            // The ids are read before unshare, because inside the new user namespace they would
            // show as unmapped.
            uid_t uid = geteuid();
            gid_t gid = getegid();
            // setgroups must be denied before an unprivileged process may write gid_map. Each map
            // makes the current user root inside, one id wide: uid 1000 gives "0 1000 1".
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                failure = std::string("not root, and no user namespace: ") + std::strerror(errno);
            } else if (!write_text("/proc/self/setgroups", "deny") ||
                       !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                       !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
                failure = "cannot map this user into the user namespace";
            } else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                failure = std::string("cannot make the mounts private: ") + std::strerror(errno);
            }
        }
        state = failure.empty() ? 1 : -1;
    }
    if (state < 0 && why != nullptr)
        *why = failure;
    return state > 0;
}

// Where not root, also a network namespace of our own once (so that `ip` may
// return to where it started), with a private /run so that `ip netns` can
// keep its mount points there.
bool gain_privileges(std::string* why)
{
    // Root needs nothing more. Otherwise the user namespace made by own_mount_namespace gives the
    // rights that unshare(CLONE_NEWNET) and the mounts need, so it must come first.
    static int state = 0;  // 0 untried, 1 done, -1 failed
    static std::string failure;
    if (state == 0) {
        if (geteuid() == 0) {
            state = 1;
        } else {
            // The reason of a failed mount namespace is already in failure. The tmpfs then covers
            // /run in this mount namespace only, so the names added below live in a /run/netns of
            // this process's own.
            if (!own_mount_namespace(&failure)) {
            } else if (unshare(CLONE_NEWNET) != 0) {
                failure = std::string("no network namespace: ") + std::strerror(errno);
            } else if (mount("tmpfs", "/run", "tmpfs", 0, nullptr) != 0 ||
                       mkdir("/run/netns", 0755) != 0) {
                failure = std::string("cannot make a private /run/netns: ") + std::strerror(errno);
            }
            state = failure.empty() ? 1 : -1;
        }
    }
    if (state < 0 && why != nullptr)
        *why = failure;
    return state > 0;
}

constexpr const char* X_SOCKETS = "/tmp/.X11-unix";

// The X servers whose sockets are in X_SOCKETS now ("X0" gives 0).
std::vector<int> x_displays()
{
    // A missing folder gives an empty list.
    std::vector<int> displays;
    DIR* d = opendir(X_SOCKETS);
    if (d == nullptr)
        return displays;
    while (dirent* entry = readdir(d)) {
        char* end = nullptr;
        // Only 'X' followed by digits alone counts: "X12" gives 12, while "X" and "Xa" are
        // skipped.
        if (entry->d_name[0] != 'X' || entry->d_name[1] == '\0')
            continue;
        long n = std::strtol(entry->d_name + 1, &end, 10);
        // AT_SYMLINK_NOFOLLOW keeps a link named like a socket from counting; only real sockets
        // are kept.
        struct stat info {};
        if (*end == '\0' && n >= 0 &&
            fstatat(dirfd(d), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(info.st_mode))
            displays.push_back(int(n));
    }
    closedir(d);
    return displays;
}

// An X server that runs outside stays reachable from the new /tmp: its
// socket is mounted over a name of the same kind, and a lock file with a
// live process keeps an X server started inside off its display.
bool keep_x_server(int outside, int display)
{
    const std::string name = "X" + std::to_string(display);
    // Reaches the socket of the outside folder through the descriptor opened before the cover,
    // since the path itself now shows the new tmpfs.
    const std::string from = "/proc/self/fd/" + std::to_string(outside) + "/" + name;
    const std::string to = std::string(X_SOCKETS) + "/" + name;
    // A bind mount needs an existing target; O_EXCL fails when the name already exists in the new
    // /tmp.
    int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        // A server that ended since its socket was listed needs no place.
        const bool gone = errno == ENOENT;
        unlink(to.c_str());
        return gone;
    }
    // The pid is written as ten columns and a newline, the layout X servers read from their lock
    // files. This process is alive, so a server started inside finds the display taken.
    const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
    fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0)
        return false;
    // Sixteen bytes hold the ten columns, the newline and the terminator.
    char pid[16];
    std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
    bool ok = write(fd, pid, std::strlen(pid)) == ssize_t(std::strlen(pid));
    close(fd);
    return ok;
}

// Namespaces of ours whose process is gone (a test that crashed).
void remove_stale_namespaces()
{
    // With no directory there are no namespaces to clean.
    DIR* dir = opendir(NETNS_DIR);
    if (dir == nullptr)
        return;
    std::vector<std::string> stale;
    size_t start = std::strlen(NAME_START);
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Only names with the prefix, a decimal pid greater than zero and then 'x' are considered;
        // the pid is that of the process that made them.
        if (name.compare(0, start, NAME_START) != 0)
            continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + start, &end, 10);
        if (end == name.c_str() + start || *end != 'x' || pid <= 0)
            continue;
        // This process's own namespaces are still in use.
        if (pid == getpid())
            continue;
        // Signal 0 only checks that the process exists; ESRCH means it is gone, while EPERM, a
        // live process of another user, keeps its namespaces.
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    closedir(dir);
    // Each deletion runs `ip netns del` with its standard error discarded, and is waited for
    // before the next; its result is ignored.
    for (const std::string& name : stale) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 2);
            execlp("ip", "ip", "netns", "del", name.c_str(), (char*)nullptr);
            _exit(127);
        }
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
}

// An exit code as it is, a signal as 128 plus its number, -1 for anything else.
int decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

// Runs in the child between fork and exec. The parent's pid must be taken before the fork and
// passed in, since it is compared with getppid. Exit code 126 keeps this failure apart from a
// failed exec (127).
void test_child_dies_with(pid_t parent)
{
    // The process group of its own keeps a test's signal to the child off
    // the test; the parent-death signal reaches the child however its
    // parent ends. A parent gone before the request would never send it:
    // the child is then an orphan already.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(126);
}

std::string test_net_dotted(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

namespace {

// The folders under /tmp that the tests need to see again once /tmp is
// covered: the source and build trees, when they lie there (a checkout under
// /tmp). Each is the tree's top folder under /tmp, opened before the cover.
struct KeptTree {
    std::string path;  // "/tmp/<name>"
    int fd;            // O_PATH descriptor of the folder outside
};

// realpath resolves links first, so a link into /tmp counts. Each tree under /tmp is cut to its
// first folder there: /tmp/a/b/src gives /tmp/a. A top shared by both trees is kept once.
std::vector<KeptTree> trees_under_tmp()
{
    std::vector<KeptTree> kept;
    for (const char* tree : {QORVEL_SOURCE_DIR, QORVEL_BUILD_DIR}) {
        char real[PATH_MAX];
        if (realpath(tree, real) == nullptr || std::strncmp(real, "/tmp/", 5) != 0)
            continue;
        std::string top(real);
        size_t end = top.find('/', 5);
        if (end != std::string::npos)
            top.resize(end);
        bool known = false;
        for (const KeptTree& k : kept)
            known = known || k.path == top;
        if (known)
            continue;
        // An O_PATH descriptor taken now still reaches the folder after the tmpfs hides its path.
        int fd = open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            kept.push_back({top, fd});
    }
    return kept;
}

// Binds each tree back to its name in the new /tmp and closes its
// descriptor; false (errno set) when one could not be bound.
bool bind_trees_back(std::vector<KeptTree>* kept)
{
    // After the first failure nothing more is bound, but every descriptor is still closed. errno
    // is saved around close so the caller's message shows the mount's error.
    bool ok = true;
    for (KeptTree& k : *kept) {
        const std::string from = "/proc/self/fd/" + std::to_string(k.fd);
        if (ok && (mkdir(k.path.c_str(), 0700) != 0 ||
                   mount(from.c_str(), k.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0))
            ok = false;
        int error = errno;
        close(k.fd);
        errno = error;
    }
    kept->clear();
    return ok;
}

}  // namespace

// The X folder, its display list and the trees are opened before the mount, since afterwards /tmp
// shows only the empty tmpfs. The trees are bound back even after an X step fails, so their
// descriptors are always closed; the first failure is the one reported.
bool test_cover_tmp(std::string* why)
{
    std::string failure;
    // The machine's X sockets and the trees, to be reached again once /tmp
    // is covered.
    int outside = open(X_SOCKETS, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::vector<int> displays = outside >= 0 ? x_displays() : std::vector<int>();
    std::vector<KeptTree> trees = trees_under_tmp();
    // mode=1777 gives the sticky, writable-by-all mode that /tmp has.
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        failure = std::string("cannot mount a tmpfs on /tmp: ") + std::strerror(errno);
    } else if (mkdir(X_SOCKETS, 01777) != 0 || chmod(X_SOCKETS, 01777) != 0) {
        failure = std::string("cannot make ") + X_SOCKETS + ": " + std::strerror(errno);
    } else {
        for (int display : displays) {
            if (!keep_x_server(outside, display)) {
                failure = "cannot keep X display :" + std::to_string(display) + ": " +
                          std::strerror(errno);
                break;
            }
        }
    }
    if (!bind_trees_back(&trees) && failure.empty())
        failure = std::string("cannot bind the source and build trees back into /tmp: ") +
                  std::strerror(errno);
    if (outside >= 0)
        close(outside);
    if (!failure.empty() && why != nullptr)
        *why = failure;
    return failure.empty();
}

// Done once per process. The mount namespace comes first, so the cover never reaches the machine's
// /tmp; if it fails, the cover is not tried. The first reason is returned on every later call.
bool test_private_tmp(std::string* why)
{
    static int state = 0;  // 0 untried, 1 done, -1 failed
    static std::string failure;
    if (state == 0) {
        if (own_mount_namespace(&failure))
            test_cover_tmp(&failure);
        state = failure.empty() ? 1 : -1;
    }
    if (state < 0 && why != nullptr)
        *why = failure;
    return state > 0;
}

void PrivateTmpEnvironment::SetUp()
{
    std::string why;
    // GTEST_SKIP here skips the tests instead of failing them.
    if (!test_private_tmp(&why))
        GTEST_SKIP() << "no /tmp of the test's own, so the machine's would be written: " << why;
}

// Prefixes are unique per process and per instance: with pid 4321 the first network is qvt4321x0
// and the second qvt4321x1. build's result goes to ok_, and its first error to error_.
TestNetwork::TestNetwork(int routers)
{
    static int instances = 0;
    prefix_ =
        std::string(NAME_START) + std::to_string(getpid()) + "x" + std::to_string(instances++);
    ok_ = build(routers);
}

TestNetwork::~TestNetwork()
{
    // A copy is walked because stop erases from children_. Grace 0 means SIGKILL follows SIGTERM
    // at once.
    std::set<pid_t> left = children_;
    for (pid_t pid : left)
        stop(pid, 0);
    // Namespaces go in reverse creation order, so the hub goes last.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        ip({"netns", "del", *it});
}

void TestNetwork::fail(const std::string& why)
{
    // Only the first error is kept; later ones usually follow from it.
    if (error_.empty())
        error_ = why;
}

// Runs in the current namespace with output and errors captured. A nonzero status records the
// command line, the status and ip's output.
bool TestNetwork::ip(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"ip"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    int status = run("", argv, &output);
    if (status == 0)
        return true;
    std::string line = "ip";
    for (const std::string& a : args)
        line += " " + a;
    fail(line + " failed (" + std::to_string(status) + "): " + output);
    return false;
}

bool TestNetwork::build(int routers)
{
    if (routers < 0 || routers > TEST_NET_MAX_ROUTERS) {
        fail("router count out of range");
        return false;
    }
    std::string why;
    if (!gain_privileges(&why)) {
        fail(why);
        return false;
    }
    // Done before this network's names are made, so only namespaces of dead processes go.
    remove_stale_namespaces();

    hub_ = prefix_ + "-hub";
    workstation_ = prefix_ + "-ws";
    for (int i = 1; i <= routers; i++)
        routers_.push_back(prefix_ + "-r" + std::to_string(i));

    std::vector<std::string> nodes{workstation_};
    nodes.insert(nodes.end(), routers_.begin(), routers_.end());
    // Each namespace joins made_ right after it is created, so the destructor removes it even if a
    // later step fails.
    if (!ip({"netns", "add", hub_}))
        return false;
    made_.push_back(hub_);
    if (!ip({"-n", hub_, "link", "add", "br0", "type", "bridge"}) ||
        !ip({"-n", hub_, "link", "set", "br0", "up"}))
        return false;
    // Node k gets hub port "ws" or "rk" on bridge br0 and address TEST_NET_WORKSTATION_IP + k in a
    // /24: the workstation is +0 and router i is +i. The veth end in the node is eth0, and
    // "broadcast +" derives its broadcast address from the prefix.
    for (size_t k = 0; k < nodes.size(); k++) {
        const std::string& ns = nodes[k];
        std::string port = k == 0 ? "ws" : "r" + std::to_string(k);
        std::string cidr = test_net_dotted(TEST_NET_WORKSTATION_IP + uint32_t(k)) + "/24";
        if (!ip({"netns", "add", ns}))
            return false;
        made_.push_back(ns);
        if (!ip({"-n", hub_, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns",
                 ns}) ||
            !ip({"-n", hub_, "link", "set", port, "master", "br0", "up"}) ||
            !ip({"-n", ns, "addr", "add", cidr, "broadcast", "+", "dev", "eth0"}) ||
            !ip({"-n", ns, "link", "set", "eth0", "up"}) ||
            !ip({"-n", ns, "link", "set", "lo", "up"}))
            return false;
    }
    return true;
}

const std::string& TestNetwork::router(int i) const
{
    // Router numbers start at 1; any other number gives an empty name.
    static const std::string none;
    if (i < 1 || i > int(routers_.size()))
        return none;
    return routers_[size_t(i - 1)];
}

TestNetwork::Scope::~Scope()
{
    // -1 means enter changed nothing, so there is nothing to restore.
    if (original_ < 0)
        return;
    if (setns(original_, CLONE_NEWNET) != 0) {
        // Staying in a test namespace would make every later socket lie.
        std::fprintf(stderr, "test network: cannot return to the original namespace\n");
        std::abort();
    }
    close(original_);
}

// The thread's own namespace is saved through /proc/thread-self, so only this thread moves, and
// the Scope moves it back when destroyed. An empty name still saves it. On failure the thread
// stays where it was and the Scope holds -1.
TestNetwork::Scope TestNetwork::enter(const std::string& ns)
{
    int original = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (ns.empty())
        return Scope(original);  // stay where we are
    int target = open(netns_path(ns).c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = original >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        close(target);
    if (!ok) {
        fail("cannot enter namespace " + ns + ": " + std::strerror(errno));
        if (original >= 0)
            close(original);
        return Scope(-1);
    }
    return Scope(original);
}

bool TestNetwork::add_address(const std::string& ns, const std::string& cidr)
{
    return ip({"-n", ns, "addr", "add", cidr, "dev", "eth0"});
}

bool TestNetwork::add_default_route(const std::string& ns)
{
    return ip({"-n", ns, "route", "add", "default", "dev", "eth0"});
}

pid_t TestNetwork::spawn(const std::string& ns, const std::vector<std::string>& argv,
                         const SpawnOptions& options)
{
    if (argv.empty()) {
        fail("spawn without a program");
        return -1;
    }
    int target = -1;
    if (!ns.empty()) {
        target = open(netns_path(ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (target < 0) {
            fail("no namespace " + ns);
            return -1;
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Flushing before the fork keeps buffered stdio output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        test_child_dies_with(parent);
        // A process group of its own, so stop's signal to -pid reaches the program and its
        // children and not the test.
        setpgid(0, 0);
        if (target >= 0 && setns(target, CLONE_NEWNET) != 0)
            _exit(126);
        // A negative descriptor leaves that stream as inherited; one already in place is not
        // duplicated onto itself. A dup2 copy drops O_CLOEXEC, so the descriptor survives the
        // exec.
        const int wanted[3] = {options.stdin_fd, options.stdout_fd, options.stderr_fd};
        for (int fd = 0; fd < 3; fd++)
            if (wanted[fd] >= 0 && wanted[fd] != fd)
                dup2(wanted[fd], fd);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(126);
        for (const std::string& e : options.env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        if (options.in_child)
            options.in_child();
        execvp(args[0], args.data());
        _exit(127);
    }
    if (target >= 0)
        close(target);
    if (pid < 0) {
        fail(std::string("fork: ") + std::strerror(errno));
        return -1;
    }
    setpgid(pid, pid);  // also from here, so a signal right away reaches the group
    children_.insert(pid);
    return pid;
}

// Polls with WNOHANG every POLL_STEP_MS. -1 for a pid not started here, for a timeout (the child
// stays known) and for ECHILD. A child that has ended leaves children_.
int TestNetwork::wait(pid_t pid, int timeout_ms)
{
    if (children_.count(pid) == 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            children_.erase(pid);
            return done == pid ? decode_status(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_STEP_MS));
    }
}

// SIGTERM goes to the group, or to the process alone when there is no group. The process then has
// grace_ms to end before SIGKILL and a blocking wait. Grace 0 still checks once before the kill.
int TestNetwork::stop(pid_t pid, int grace_ms)
{
    if (children_.count(pid) == 0)
        return -1;
    if (kill(-pid, SIGTERM) != 0)
        kill(pid, SIGTERM);
    int status = wait(pid, grace_ms);
    if (status >= 0)
        return status;
    if (kill(-pid, SIGKILL) != 0)
        kill(pid, SIGKILL);
    int raw = 0;
    pid_t done = waitpid(pid, &raw, 0);
    children_.erase(pid);
    return done == pid ? decode_status(raw) : -1;
}

// Output and errors share one pipe, and input is /dev/null, so a program that reads sees end of
// file. The parent's write end is closed right after spawn, so reading sees end of file once the
// child and what it started have closed theirs.
int TestNetwork::run(const std::string& ns, const std::vector<std::string>& argv,
                     std::string* output, int timeout_ms)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        fail(std::string("pipe: ") + std::strerror(errno));
        return -1;
    }
    SpawnOptions options;
    options.stdout_fd = pipe_fds[1];
    options.stderr_fd = pipe_fds[1];
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    options.stdin_fd = null;
    pid_t pid = spawn(ns, argv, options);
    close(pipe_fds[1]);
    if (null >= 0)
        close(null);
    if (pid < 0) {
        close(pipe_fds[0]);
        return -1;
    }
    std::string collected;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool timed_out = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{pipe_fds[0], POLLIN, 0};
        int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll that timed out goes back to the top, where no time is left and the loop ends as a
        // time-out.
        if (ready <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;  // every writer closed: the program has ended
        collected.append(buffer, size_t(n));
    }
    close(pipe_fds[0]);
    if (output != nullptr)
        *output = collected;
    // The child is killed, and the output collected so far is still handed back.
    if (timed_out) {
        stop(pid, 0);
        return -1;
    }
    // The pipe can close before the exit, so the status is awaited for a fresh timeout_ms, and the
    // child is killed if that runs out too.
    int status = wait(pid, timeout_ms);
    if (status < 0)
        stop(pid, 0);
    return status;
}
