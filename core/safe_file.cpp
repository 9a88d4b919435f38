// Writes files beside their names and puts them in place once complete.
#include "safe_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "myutil.h"

namespace {

// Guards against a name that keeps changing under a saver for ever; each
// round that starts again means another process has put a copy in place.
constexpr int kMaxRounds = 10000;
constexpr long kLockPollNs = 1000000;  // 1 ms between tries of a lock held by another saver

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool same_inode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether users other than the owner may create names in the directory.
bool others_may_write(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return true;  // unknown: taken as the worse case
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A rename is only as durable as the directory that holds the new name.
void sync_directory(const std::string& path)
{
    Descriptor dir(open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        fsync(dir.get());
}

}  // namespace

// A new file "<prefix>.XXXXXX" of mode 0600, made without replacing anything
// (and so never through a link), removed again unless it was settled.
class TempFile {
public:
    TempFile() = default;
    ~TempFile()
    {
        if (stream_ != nullptr)
            std::fclose(stream_);
        if (!name_.empty())
            unlink(name_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool create(const std::string& prefix)
    {
        std::string name = prefix + ".XXXXXX";
        const int fd = mkostemp(&name[0], O_CLOEXEC);
        if (fd < 0)
            return false;
        stream_ = fdopen(fd, "w");
        if (stream_ == nullptr) {
            const int error = errno;
            close(fd);
            unlink(name.c_str());
            errno = error;
            return false;
        }
        name_ = name;
        return true;
    }
    std::FILE* stream() const { return stream_; }
    int fd() const { return stream_ != nullptr ? fileno(stream_) : -1; }
    const std::string& name() const { return name_; }
    // Everything written is on the disk and the stream closed.
    bool finish()
    {
        if (stream_ == nullptr)
            return false;
        // The first failure's reason is the one to tell.
        int error = 0;
        const auto note = [&error](bool ok) {
            if (!ok && error == 0)
                error = errno != 0 ? errno : EIO;
        };
        errno = 0;
        note(std::fflush(stream_) == 0 && std::ferror(stream_) == 0);
        note(fsync(fileno(stream_)) == 0);
        // A full disk often shows only here.
        note(std::fclose(stream_) == 0);
        stream_ = nullptr;
        errno = error;
        return error == 0;
    }
    // The file has its place (at the name, or under its own): nothing to remove.
    void settle() { name_.clear(); }

private:
    std::FILE* stream_ = nullptr;
    std::string name_;
};

namespace {

// The process's umask, which can only be read by setting it.
mode_t current_umask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Waits for the lock that another saver of this user holds while it puts its
// copy in place; false when it does not come in time. A file system without
// locks leaves the savers as they were before locks.
bool lock_until(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        struct timespec pause = {0, kLockPollNs};
        nanosleep(&pause, nullptr);
    }
}

// Whether the file `name` holds the same bytes as the open file `fd`.
bool same_contents(const std::string& name, int fd)
{
    Descriptor other(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (other.get() < 0)
        return false;
    char a[4096];
    char b[4096];
    for (off_t at = 0;;) {
        const ssize_t na = pread(other.get(), a, sizeof a, at);
        const ssize_t nb = pread(fd, b, sizeof b, at);
        if (na < 0 || nb < 0 || na != nb || std::memcmp(a, b, static_cast<size_t>(na)) != 0)
            return false;
        if (na == 0)
            return true;
        at += na;
    }
}

std::string numbered(const std::string& path, int n)
{
    return path + "." + std::to_string(n);
}

// Whether the copy `st` at `path` already has a numbered name too (a saver
// ended between keeping it and putting its own copy in place).
bool already_kept(const std::string& path, const struct stat& st, int keep_max)
{
    if (st.st_nlink < 2)
        return false;
    for (int n = 1; n <= keep_max; ++n) {
        struct stat other;
        if (lstat(numbered(path, n).c_str(), &other) == 0 && same_inode(st, other))
            return true;
    }
    return false;
}

// Gives the copy at `path`, whose status is `st`, the first free numbered
// name. link() claims a name only where nothing stands, not even a dangling
// link, and never writes through one, so two savers never claim one name.
// Returns the name, or "" when none could be made.
std::string keep_earlier_copy(const std::string& path, const struct stat& st, int keep_max)
{
    for (int n = 1; n <= keep_max; ++n) {
        const std::string kept = numbered(path, n);
        if (link(path.c_str(), kept.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return "";
        }
        // Only the owner can replace a name of his in a sticky directory, but
        // where that does not hold, the name may have changed since the check.
        struct stat now;
        if (lstat(kept.c_str(), &now) != 0 || !same_inode(now, st)) {
            unlink(kept.c_str());
            return "";
        }
        return kept;
    }
    return "";
}

// Puts the finished file `temp` at `path`. A free name is claimed by link(),
// which fails where anything stands. A regular file of this user's there is
// replaced by rename(), which never follows a link; with EarlierFile::Keep
// only under the lock of that file and once it has a numbered name of its
// own, so that of several savers at once each keeps the copy it replaces.
bool put_in_place(const std::string& temp, const std::string& path, EarlierFile earlier,
                  int keep_max)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SAFE_LOCK_WAIT_MS);
    for (int round = 0; round < kMaxRounds; ++round) {
        if (link(temp.c_str(), path.c_str()) == 0) {
            unlink(temp.c_str());
            return true;
        }
        if (errno != EEXIST)
            return false;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT)
                continue;  // gone since: the name is free again
            return false;
        }
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid())
            return false;
        if (earlier == EarlierFile::Replace)
            return std::rename(temp.c_str(), path.c_str()) == 0;

        Descriptor held(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat opened;
        if (held.get() < 0 || fstat(held.get(), &opened) != 0) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        if (!same_inode(st, opened))
            continue;
        if (!lock_until(held.get(), deadline))
            return false;
        // Whoever held the lock has put its own copy at the name meanwhile;
        // that one is the copy to keep now.
        if (lstat(path.c_str(), &st) != 0 || !same_inode(st, opened))
            continue;
        // The same tables saved again (a router read once more) lose nothing
        // when they replace their copy; kept, every run would add one.
        std::string kept;
        if (!same_contents(temp, held.get()) && !already_kept(path, opened, keep_max)) {
            kept = keep_earlier_copy(path, opened, keep_max);
            if (kept.empty())
                return false;
        }
        if (std::rename(temp.c_str(), path.c_str()) == 0)
            return true;
        if (!kept.empty())
            unlink(kept.c_str());  // the earlier copy still stands at `path`
        return false;
    }
    return false;
}

}  // namespace

// --------------------------------------------------------------- reading ---

namespace {

// Neither this user nor root: someone who may have laid the file there.
bool another_user(uid_t uid)
{
    return uid != geteuid() && uid != 0;
}

}  // namespace

int safe_file_open_read(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    struct stat name;
    if (lstat(path, &name) == 0 && S_ISLNK(name.st_mode) && another_user(name.st_uid) &&
        others_may_write(directory_of(path))) {
        errno = SAFE_OTHER_USERS_FILE;
        return -1;
    }
    // Without blocking: a FIFO's open would wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto refuse = [fd](int error) {
        close(fd);
        errno = error;
        return -1;
    };
    struct stat st;
    if (fstat(fd, &st) != 0)
        return refuse(errno);
    if (!S_ISREG(st.st_mode))
        return refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (another_user(st.st_uid)) {
        // Where the file itself lies, whatever links led to it.
        char* real = realpath(path, nullptr);
        const std::string dir = directory_of(real != nullptr ? real : path);
        std::free(real);
        if (others_may_write(dir))
            return refuse(SAFE_OTHER_USERS_FILE);
    }
    return fd;
}

std::FILE* safe_file_fopen_read(const char* path)
{
    const int fd = safe_file_open_read(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

int safe_file_read_refusal(const char* path)
{
    const int fd = safe_file_open_read(path);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    close(fd);
    return 0;
}

// ------------------------------------------------------------ user files ---

UserFile::UserFile() = default;
UserFile::~UserFile() = default;

bool UserFile::open(const char* path, NewFileMode mode)
{
    temp_.reset();
    target_.clear();
    error_ = 0;
    const auto fail_with = [this](int error) {
        error_ = error;
        errno = error;
        return false;
    };
    if (path == nullptr || path[0] == '\0')
        return fail_with(ENOENT);
    std::string target = path;
    struct stat st;
    bool exists = false;
    if (lstat(path, &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // In a shared directory a link may be someone's trap.
            if (st.st_uid != geteuid())
                return fail_with(ELOOP);
            char* real = realpath(path, nullptr);
            if (real == nullptr)
                return fail_with(errno);
            target = real;
            std::free(real);
            if (lstat(target.c_str(), &st) != 0)
                return fail_with(errno);
        }
        if (S_ISDIR(st.st_mode))
            return fail_with(EISDIR);
        if (!S_ISREG(st.st_mode))
            return fail_with(ENODEV);
        // A write-protected file stays protected.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return fail_with(errno);
        // Where others may create files, another user's file may be a trap
        // laid for what this program writes (root's passwords into a file
        // that its planter can read), as the shared names already know.
        if (st.st_uid != geteuid() && others_may_write(directory_of(target)))
            return fail_with(EPERM);
        exists = true;
    } else if (errno != ENOENT) {
        return fail_with(errno);
    }

    auto temp = std::make_unique<TempFile>();
    if (!temp->create(target))
        return fail_with(errno);
    if (exists) {
        // The owner first: a change of owner may clear the set-id bits.
        if (fchown(temp->fd(), st.st_uid, st.st_gid) != 0 &&
            fchown(temp->fd(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Only root may give a file away, and only a member keep its
            // group: the file is then the user's own, in the user's group.
        }
        mode_t kept = st.st_mode & 07777;
        // Passwords written into a file others could read would be theirs.
        if (mode == NewFileMode::OwnerOnly)
            kept &= ~mode_t{S_IRGRP | S_IROTH};
        fchmod(temp->fd(), kept);
    } else if (mode == NewFileMode::Umask) {
        fchmod(temp->fd(), 0666 & ~current_umask());
    }
    temp_ = std::move(temp);
    target_ = target;
    return true;
}

std::FILE* UserFile::stream() const
{
    return temp_ != nullptr ? temp_->stream() : nullptr;
}

bool UserFile::commit()
{
    if (temp_ == nullptr) {
        if (error_ == 0)
            error_ = EBADF;
        return false;
    }
    struct stat written;
    const bool empty = temp_->fd() >= 0 && std::fflush(temp_->stream()) == 0 &&
                       fstat(temp_->fd(), &written) == 0 && written.st_size == 0;
    // Nothing to write: whatever is at the name is kept.
    if (empty && replaces()) {
        temp_.reset();
        return true;
    }
    bool ok = temp_->finish();
    ok = ok && std::rename(temp_->name().c_str(), target_.c_str()) == 0;
    if (ok) {
        temp_->settle();
        sync_directory(target_);
    } else if (error_ == 0) {
        error_ = errno != 0 ? errno : EIO;
    }
    temp_.reset();
    return ok;
}

void UserFile::discard()
{
    temp_.reset();
}

bool UserFile::replaces() const
{
    struct stat st;
    return !target_.empty() && lstat(target_.c_str(), &st) == 0;
}

int UserFile::error() const
{
    return error_;
}

void UserFile::fail()
{
    if (error_ == 0)
        error_ = errno != 0 ? errno : EIO;
}

// ---------------------------------------------------------- shared names ---

std::vector<std::string> safe_file_other_dirs()
{
    std::vector<std::string> dirs;
    const auto add = [&dirs](const char* dir) {
        if (dir == nullptr || dir[0] != '/')
            return;
        for (const std::string& d : dirs) {
            if (d == dir)
                return;
        }
        dirs.emplace_back(dir);
    };
    add(std::getenv("HOME"));
    // A HOME that is unset or gone (a service, "env -i", sudo) does not
    // take the account's own home with it.
    const struct passwd* account = getpwuid(geteuid());
    add(account != nullptr ? account->pw_dir : nullptr);
    char cwd[SAFE_PATH_SIZE];
    add(getcwd(cwd, sizeof cwd));
    return dirs;
}

int safe_file_save_shared(const char* path, EarlierFile earlier, int keep_max, OtherPlace other,
                          const std::function<bool(std::FILE*)>& write, SavedName* saved)
{
    return safe_file_save_shared_in(
        path, earlier, keep_max,
        other == OtherPlace::Elsewhere ? safe_file_other_dirs() : std::vector<std::string>(), write,
        saved);
}

int safe_file_save_shared_in(const char* path, EarlierFile earlier, int keep_max,
                             const std::vector<std::string>& other_dirs,
                             const std::function<bool(std::FILE*)>& write, SavedName* saved)
{
    if (saved != nullptr)
        saved->path[0] = '\0';
    if (path == nullptr || path[0] == '\0')
        return 0;
    std::vector<std::string> places = {path};
    const std::string base = base_name_of(path);
    for (const std::string& dir : other_dirs)
        places.push_back(dir == "/" ? "/" + base : dir + "/" + base);

    for (const std::string& place : places) {
        TempFile temp;
        if (!temp.create(place))
            continue;
        if (!write(temp.stream()) || !temp.finish())
            continue;
        std::string final_name = temp.name();
        if (&place == &places[0] && put_in_place(temp.name(), path, earlier, keep_max))
            final_name = path;
        temp.settle();
        sync_directory(final_name);
        if (saved != nullptr)
            myutil_copy_text(saved->path, final_name.c_str());
        return 1;
    }
    return 0;
}
