// Files the programs write: always as a new file beside the name, put at the
// name only once it is complete and on disk, so that a full disk or a
// failure half-way leaves the old file as it was. Nothing that is not a
// regular file is ever opened for writing, so a FIFO, a device or a
// directory under the name is refused at once instead of blocking.
//
// Two kinds of names:
// - a file the user named (configuration file, accounting text, report):
//   UserFile below. A new file gets the mode asked for; a file
//   replaced keeps its mode (and its owner where the system allows), but
//   for the read bits of group and others where it holds passwords.
// - a name in a directory other users may share ("/tmp/save.cfg",
//   "qorvel.add" in a shared data directory): safe_file_save_shared. No link
//   is followed and no other user's file is written or replaced; where the
//   name cannot be used safely the file keeps a name of its own that no one
//   else can take, and the caller is told that name; a copy that must not
//   be lost goes elsewhere when the name's directory takes nothing.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr size_t SAFE_PATH_SIZE = 4096;  // bytes of a file name, terminator included

// ---------------------------------------------------------------- reading
//
// A file the programs take in (configuration files, "qorvel.pro",
// "qorvel.def", firmware images, the help file) may have been laid for them
// by another local user wherever anyone may create names ("/tmp/save.cfg"
// above all): whoever reads it would write that user's routes, filters and
// passwords into the router. Such a file is refused as a write to it is.

// The reason (an errno value) for another user's file, or a link of
// another user's, in a directory that others may write; the same for
// reading and for writing.
constexpr int SAFE_OTHER_USERS_FILE = EPERM;

// Opens `path` for reading, never waiting for a FIFO's writer. Returns the
// descriptor, or -1 with errno set: EISDIR for a directory, EINVAL for
// anything else that is not a regular file, SAFE_OTHER_USERS_FILE for a
// file or a link that belongs to another user than this one and root and
// lies in a directory that users other than its owner may write (for a
// link, the directory of the file it leads to as well), or the system's
// reason.
int safe_file_open_read(const char* path);

// The same as a stream.
std::FILE* safe_file_fopen_read(const char* path);

// The reason safe_file_open_read gives for `path`, 0 when it opens it.
int safe_file_read_refusal(const char* path);

// The name a file was saved under; empty when nothing was written.
struct SavedName {
    char path[SAFE_PATH_SIZE];
};

// How long a saver waits for another process of this user to finish putting
// its copy at the same name before it keeps its own under a name of its own.
constexpr int SAFE_LOCK_WAIT_MS = 2000;

// How a file is made: its mode when new (no file at the name before), and
// what it keeps of the mode of a file it replaces.
enum class NewFileMode {
    OwnerOnly,  // it holds passwords: 0600 when new; a file replaced keeps its
                // mode less the read bits of group and others
    Umask,      // 0666 less the process's umask when new; a file replaced keeps its mode
};

class TempFile;  // the new file beside the name (safe_file.cpp)

// A file being written for the user. open() checks the name and creates the
// new file beside the file it names; commit() puts it there. Destroyed
// without a commit, it removes its new file and leaves the name untouched.
class UserFile {
public:
    UserFile();
    ~UserFile();
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    // False, with errno set, when `path` names anything but a regular file or
    // a new name (ENODEV for a FIFO, device or socket, EISDIR for a
    // directory), a file this user may not write (EACCES), a symbolic link of
    // another user's (ELOOP), another user's file in a directory that others
    // may write (EPERM: anyone there may have planted it, to read what is
    // written into it), or when no new file can be made beside it. A link of
    // this user's own is followed to the file it names.
    bool open(const char* path, NewFileMode mode);
    // The stream to write to; null until opened.
    std::FILE* stream() const;
    // Flushes, syncs and puts the file at its name. False when anything
    // written did not reach the disk; the old file is then as it was. A new
    // file with nothing in it replaces no file: one at the name stays as it
    // was (true).
    bool commit();
    // Drops the new file; the name is left as it was.
    void discard();
    // True when a file is at the name now (the one commit() would replace).
    bool replaces() const;
    // The system's reason (an errno value) of the last failure of open() or
    // commit(), or of a write to stream() that the caller noted with fail();
    // 0 when there was none.
    int error() const;
    // Records the errno of a failed write to stream().
    void fail();

private:
    std::unique_ptr<TempFile> temp_;
    std::string target_;
    int error_ = 0;
};

// What happens to a file found at a shared name.
enum class EarlierFile {
    Replace,  // this user's regular file is replaced
    Keep,     // it keeps its contents under "<name>.N" (unless it holds the same bytes)
};

// Where a shared file may go when its name's directory has no room for it.
enum class OtherPlace {
    Nowhere,    // the save fails
    Elsewhere,  // the first of safe_file_other_dirs() that takes it, as
                // "<directory>/<base name>.XXXXXX"
};

// The directories a copy that must not be lost goes to when its own takes
// nothing, in order: $HOME (when set), the home directory of the user's own
// account (from the system's user database, for a HOME that is unset or
// gone), the working directory. Only absolute names, each once.
std::vector<std::string> safe_file_other_dirs();

// Writes a file of mode 0600 with `write` (which returns false on a failure
// of its own) and puts it at `path`. With EarlierFile::Keep an earlier file
// at `path` is never lost to it: it gets the first free of "<path>.1" to
// "<path>.<keep_max>", claimed without replacing anything. When `path` holds
// anything but a regular file of this user's (a link, a FIFO, a directory,
// another user's file), when no number is free, or when another saver does
// not finish in SAFE_LOCK_WAIT_MS, the new file keeps its own name
// "<path>.XXXXXX" beside it. Returns 1 with saved->path the name the file
// got, or 0 (saved->path empty) when no place took it.
int safe_file_save_shared(const char* path, EarlierFile earlier, int keep_max, OtherPlace other,
                          const std::function<bool(std::FILE*)>& write, SavedName* saved);

// The same, with the directories tried after the name's own given.
int safe_file_save_shared_in(const char* path, EarlierFile earlier, int keep_max,
                             const std::vector<std::string>& other_dirs,
                             const std::function<bool(std::FILE*)>& write, SavedName* saved);
