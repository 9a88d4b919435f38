// Files written for the user: refused at once where the name is no regular
// file, written beside the name and put in place only once complete, with
// the mode of a new file as asked and of a replaced one kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "accounting_file.h"
#include "config_file.h"
#include "defaults_file.h"
#include "firmware_image.h"
#include "list.h"
#include "myutil.h"
#include "protocols.h"
#include "record_defaults.h"
#include "safe_file.h"
#include "temp_dir.h"

namespace {

class UserFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    void shell(const std::string& commands) const
    {
        ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && " + commands).c_str()), 0) << commands;
    }
    // Every name in the directory, one a line, sorted.
    std::string listing() const
    {
        std::string out;
        FILE* ls = popen(("ls -A '" + dir_.path() + "'").c_str(), "r");
        char buffer[256];
        while (ls != nullptr && std::fgets(buffer, sizeof buffer, ls) != nullptr)
            out += buffer;
        if (ls != nullptr)
            pclose(ls);
        return out;
    }
    static mode_t mode_of(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    TempDir dir_{"qorvel-safe-file"};
};

bool write_text(const char* path, NewFileMode mode, const char* text)
{
    UserFile file;
    if (!file.open(path, mode))
        return false;
    std::fputs(text, file.stream());
    return file.commit();
}

// What stands at the name decides: a new name or a regular file is written;
// anything else is refused at once, never opened, and stays as it was.
TEST_F(UserFileTest, OnlyANewNameOrARegularFileIsWritten)
{
    struct Case {
        const char* name;
        const char* setup;  // shell commands in the directory; "out" is the name written
        bool written;
        const char* intact;  // a command that holds while what stood there is unchanged
    };
    const Case cases[] = {
        {"new name", "true", true, "true"},
        {"regular file", "echo old > out", true, "true"},
        {"FIFO", "mkfifo out", false, "test -p out"},
        {"directory", "mkdir out", false, "test -d out"},
        {"socket", "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('out')\"", false,
         "test -S out"},
        {"this user's link to a file", "echo old > real && ln -s real out", true,
         "test -L out && grep -qx new real"},
        {"this user's link to a FIFO", "mkfifo real && ln -s real out", false,
         "test -L out && test -p real"},
        {"another user's link", "echo old > real && ln -s real out && chown -h 65534 out", false,
         "grep -qx old real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell("rm -rf ./* && " + std::string(c.setup));
        if (std::string(c.name).find("another user's") != std::string::npos && geteuid() != 0)
            continue;
        EXPECT_EQ(write_text(dir_.file("out").c_str(), NewFileMode::Umask, "new\n"), c.written);
        shell(c.intact);
        if (c.written && !dir_.exists("real")) {
            EXPECT_EQ(dir_.read("out"), "new\n");
        }
        EXPECT_EQ(listing().find("out."), std::string::npos) << "a temporary file was left";
    }
    EXPECT_FALSE(write_text("/dev/null", NewFileMode::Umask, "new\n")) << "a device";
}

// A new configuration file holds PPP passwords and is its owner's only; an
// accounting text is created as any file; a replaced file keeps its mode,
// a configuration file less the read bits of group and others.
TEST_F(UserFileTest, NewFilesGetTheirModeAndReplacedOnesKeepTheirs)
{
    list_init();
    myutil_fill_default_structs();
    RouterSettings settings{};
    const mode_t old_mask = umask(022);
    EXPECT_EQ(file_save_config(dir_.file("new.cfg").c_str(), list_object_instance,
                               list_object_instance, list_object_instance, &settings),
              1);
    EXPECT_EQ(mode_of(dir_.file("new.cfg")), 0600u);
    EXPECT_EQ(file_save_accounting(dir_.file("new.acc").c_str(), "Units: 12\n"), 1);
    EXPECT_EQ(mode_of(dir_.file("new.acc")), 0644u);

    // A configuration file holds passwords: whatever else it keeps of its
    // mode, no one but its owner reads what was written into it.
    shell(
        "echo old > old.cfg && chmod 0640 old.cfg && echo old > old.acc && chmod 0604 old.acc"
        " && echo old > shared.cfg && chmod 0664 shared.cfg");
    EXPECT_EQ(file_save_config(dir_.file("old.cfg").c_str(), list_object_instance,
                               list_object_instance, list_object_instance, &settings),
              1);
    EXPECT_EQ(mode_of(dir_.file("old.cfg")), 0600u);
    EXPECT_EQ(file_save_config(dir_.file("shared.cfg").c_str(), list_object_instance,
                               list_object_instance, list_object_instance, &settings),
              1);
    EXPECT_EQ(mode_of(dir_.file("shared.cfg")), 0620u);
    EXPECT_EQ(file_save_accounting(dir_.file("old.acc").c_str(), "Units: 12\n"), 1);
    EXPECT_EQ(mode_of(dir_.file("old.acc")), 0604u);
    EXPECT_EQ(dir_.read("old.acc"), "Units: 12\n");
    umask(old_mask);
}

// A full disk, met through the file-size limit in a child process: a file
// that does not fit is never put at the name, and the old one stays whole.
TEST_F(UserFileTest, AFileThatDoesNotFitLeavesTheOldOneAsItWas)
{
    const std::string old_text(3000, 'o');
    dir_.write("saved.cfg", old_text);
    dir_.write("saved.acc", old_text);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        struct rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(10);
        list_init();
        myutil_fill_default_structs();
        ListObject* routes = listhelp_new_route_list();
        for (int i = 0; i < 64; ++i) {
            RouteEntry* r = static_cast<RouteEntry*>(myutil_malloc(sizeof(RouteEntry)));
            myutil_copy_text(r->mask, "255.255.255.0");
            myutil_copy_text(r->match, "10.1.2.0");
            myutil_copy_text(r->gateway, "10.1.1.1");
            routes->ops->list_append(routes, r);
        }
        RouterSettings settings{};
        // The system's reason comes back with the failure, for its message.
        int error = 0;
        if (file_save_config(dir_.file("saved.cfg").c_str(), list_object_instance, routes,
                             list_object_instance, &settings, &error) != 0)
            _exit(11);
        if (error != EFBIG)
            _exit(14);
        const std::string long_text(8192, 'n');
        if (file_save_accounting(dir_.file("saved.acc").c_str(), long_text.c_str(), &error) != 0)
            _exit(12);
        if (error != EFBIG)
            _exit(15);
        // What fits is written as before.
        if (file_save_accounting(dir_.file("saved.acc").c_str(), "Units: 12\n", &error) != 1 ||
            error != 0)
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
    EXPECT_EQ(dir_.read("saved.cfg"), old_text);
    EXPECT_EQ(dir_.read("saved.acc"), "Units: 12\n");
    EXPECT_EQ(listing(), "saved.acc\nsaved.cfg\n") << "a temporary file was left";
}

// Nothing to write replaces nothing: a file at the name stays as it was, a
// new name gets its empty file; a file dropped unfinished leaves the name
// as it was, and nothing is left beside it.
TEST_F(UserFileTest, AnEmptyOrDroppedFileReplacesNothing)
{
    dir_.write("old.acc", "Units: 12\n");
    {
        UserFile file;
        ASSERT_TRUE(file.open(dir_.file("old.acc").c_str(), NewFileMode::Umask));
        EXPECT_TRUE(file.replaces());
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(dir_.read("old.acc"), "Units: 12\n");
    EXPECT_EQ(file_save_accounting(dir_.file("old.acc").c_str(), ""), 1);
    EXPECT_EQ(dir_.read("old.acc"), "Units: 12\n");
    {
        UserFile file;
        ASSERT_TRUE(file.open(dir_.file("old.acc").c_str(), NewFileMode::Umask));
        std::fputs("Units: 1", file.stream());
        file.discard();
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(dir_.read("old.acc"), "Units: 12\n");
    {
        UserFile file;
        ASSERT_TRUE(file.open(dir_.file("new.acc").c_str(), NewFileMode::Umask));
        EXPECT_FALSE(file.replaces());
        EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(dir_.read("new.acc"), "");
    EXPECT_EQ(listing(), "new.acc\nold.acc\n") << "a temporary file was left";
}

// Root saving to a name that another user planted where anyone may create
// files would write the routers' passwords into a file its planter reads:
// such a file is refused, with the reason, and stays as it was. Another
// user's file in a directory only its owner writes is written as before.
TEST_F(UserFileTest, AnotherUsersFileWhereOthersMayWriteIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    list_init();
    myutil_fill_default_structs();
    RouterSettings settings{};
    shell(
        "mkdir shared private && chmod 1777 shared && chmod 0755 private"
        " && for d in shared private; do echo planted > $d/router.cfg;"
        " chmod 0666 $d/router.cfg; chown 65534 $d/router.cfg; done");
    int error = 0;
    EXPECT_EQ(file_save_config(dir_.file("shared/router.cfg").c_str(), list_object_instance,
                               list_object_instance, list_object_instance, &settings, &error),
              0);
    EXPECT_EQ(error, EPERM);
    EXPECT_EQ(dir_.read("shared/router.cfg"), "planted\n");
    EXPECT_EQ(file_save_accounting(dir_.file("shared/router.cfg").c_str(), "Units: 1\n", &error),
              0);
    EXPECT_EQ(error, EPERM);
    EXPECT_EQ(listing(), "private\nshared\n");

    EXPECT_EQ(file_save_config(dir_.file("private/router.cfg").c_str(), list_object_instance,
                               list_object_instance, list_object_instance, &settings, &error),
              1);
    EXPECT_EQ(error, 0);
    struct stat st;
    ASSERT_EQ(stat(dir_.file("private/router.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "its owner's still";
    EXPECT_EQ(st.st_mode & 07777, 0622u) << "but no one else reads the passwords";
}

TEST_F(UserFileTest, FailuresToOpenTellTheirReason)
{
    shell("mkfifo fifo && mkdir dir");
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"fifo", ENODEV}, {"dir", EISDIR}, {"gone/file.acc", ENOENT}};
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_EQ(file_save_accounting(dir_.file(c.name).c_str(), "x", &error), 0) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// ----------------------------------------------------------- reading ---

// Every file the programs take in opens through one gate: another user's
// file (or link) where others may write is refused with its reason, as a
// write to it is; root's files and files where only their owner writes are
// read as before, and only a regular file is read at all.
TEST_F(UserFileTest, ReadsRefuseAnotherUsersFileWhereOthersMayWrite)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    shell(
        "mkdir shared private && chmod 1777 shared && chmod 0755 private"
        " && for d in shared private; do echo text > $d/theirs; chown 65534 $d/theirs;"
        " echo text > $d/mine; echo text > $d/roots; done"
        " && ln -s ../private/mine shared/their-link && chown -h 65534 shared/their-link"
        " && ln -s ../shared/theirs private/my-link-to-theirs"
        " && ln -s ../private/theirs shared/my-link-elsewhere"
        " && chown 65534 private && echo text > private/in-their-dir && chown 65534 private/in-their-dir"
        " && chmod 0757 private"
        " && mkfifo shared/fifo && mkdir shared/dir");
    struct Case {
        const char* name;
        int error;  // 0: read
    };
    const Case cases[] = {
        {"shared/theirs", SAFE_OTHER_USERS_FILE},
        {"shared/mine", 0},
        {"shared/roots", 0},
        {"shared/their-link", SAFE_OTHER_USERS_FILE},
        {"private/my-link-to-theirs", SAFE_OTHER_USERS_FILE},
        {"shared/my-link-elsewhere", SAFE_OTHER_USERS_FILE},  // others write there too now
        {"private/in-their-dir", SAFE_OTHER_USERS_FILE},
        {"shared/fifo", EINVAL},
        {"shared/dir", EISDIR},
        {"shared/none", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(c.name);
        EXPECT_EQ(safe_file_read_refusal(path.c_str()), c.error);
        errno = 0;
        const int fd = safe_file_open_read(path.c_str());
        EXPECT_EQ(fd >= 0, c.error == 0);
        if (fd >= 0)
            close(fd);
        else
            EXPECT_EQ(errno, c.error);
    }
    // Where only its owner may write, another user's file is read as before.
    shell("chmod 0755 private");
    EXPECT_EQ(safe_file_read_refusal(dir_.file("private/theirs").c_str()), 0);
    EXPECT_EQ(safe_file_read_refusal(dir_.file("private/in-their-dir").c_str()), 0);
}

// Each reader of the back end goes through that gate: a planted
// configuration file, "qorvel.pro", "qorvel.def" or firmware image is not
// taken in, and the same files of this user's are.
TEST_F(UserFileTest, EveryReaderRefusesAPlantedFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    list_init();
    myutil_fill_default_structs();
    shell(
        "mkdir shared && chmod 1777 shared"
        " && printf 'Line_Targets:\\nRouting_Data:\\nFilter_Data:\\n' > shared/router.cfg"
        " && printf '2:my base=x75 windowsize=3\\n' > shared/qorvel.pro"
        " && printf 'qorvel_netmask 255.0.0.0\\n' > shared/qorvel.def"
        " && head -c 400000 /dev/zero > shared/fw_dss1.9.99");
    const char* saved_path = std::getenv("QORVEL_PATH");
    const std::string restore = saved_path != nullptr ? saved_path : "";
    setenv("QORVEL_PATH", dir_.file("shared").c_str(), 1);
    for (bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "another user's" : "this user's");
        if (planted)
            shell("chown 65534 shared/*");
        ListObject* lines = listhelp_new_line_list();
        ListObject* routes = listhelp_new_route_list();
        ListObject* filters = listhelp_new_filter_list();
        int line = -1, column = -1;
        EXPECT_EQ(file_load_config(dir_.file("shared/router.cfg").c_str(), &lines, &routes,
                                   &filters, &line, &column, 0),
                  planted ? CFG_CANNOT_OPEN : CFG_OK);
        for (ListObject* l : {lines, routes, filters})
            l->ops->list_destroy(l);

        line = column = -1;
        EXPECT_EQ(file_read_protocols(&line, &column), planted ? 0 : 1);
        EXPECT_EQ(no_s2_protocols, planted ? 3 : 4);

        uint32_t address = 0x0A000001, netmask = 0xFFFFFF00;
        int resolving = 1;
        EXPECT_EQ(file_read_config_file(&address, &netmask, &resolving), planted ? 0 : 1);
        EXPECT_EQ(netmask, planted ? 0xFFFFFF00u : 0xFF000000u);

        FirmwareImage* image = file_load_firmware(dir_.file("shared/fw_dss1.9.99").c_str());
        EXPECT_EQ(image != nullptr, !planted);
        file_free_firmware(image);
    }
    if (saved_path != nullptr)
        setenv("QORVEL_PATH", restore.c_str(), 1);
    else
        unsetenv("QORVEL_PATH");
    int line = 0, column = 0;
    file_read_protocols(&line, &column);
}

// ------------------------------------------------- copies that must exist ---

// HOME first, then the account's own home (which an unset HOME does not
// take away), then the working directory; only absolute names, each once.
TEST(SafeFileOtherDirs, HomeThenTheAccountsHomeThenTheWorkingDirectory)
{
    const char* old_home = std::getenv("HOME");
    const std::string kept_home = old_home != nullptr ? old_home : "";
    const struct passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    const std::string account_home = account->pw_dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    auto expected = [&](std::vector<std::string> dirs) {
        std::vector<std::string> unique;
        for (const std::string& d : dirs)
            if (std::find(unique.begin(), unique.end(), d) == unique.end())
                unique.push_back(d);
        return unique;
    };
    struct Case {
        const char* home;  // null: unset
        std::vector<std::string> want;
    } cases[] = {
        {"/nonexistent/home", expected({"/nonexistent/home", account_home, cwd})},
        {nullptr, expected({account_home, cwd})},
        {"relative/home", expected({account_home, cwd})},
        {"", expected({account_home, cwd})},
    };
    for (const Case& c : cases) {
        if (c.home != nullptr)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(safe_file_other_dirs(), c.want) << (c.home != nullptr ? c.home : "unset");
    }
    if (old_home != nullptr)
        setenv("HOME", kept_home.c_str(), 1);
    else
        unsetenv("HOME");
}

// The copy's own directory takes nothing (read-only, gone): the first of
// the others that takes it has it under a name of its own, which the caller
// is told; only when none does is the save a failure.
TEST_F(UserFileTest, ACopyGoesToTheFirstDirectoryThatTakesIt)
{
    shell("mkdir cwd && echo x > notadir");
    const auto write = [](std::FILE* f) { return std::fputs("tables\n", f) >= 0; };
    const std::string gone = dir_.file("gone");
    const std::string notadir = dir_.file("notadir");
    const std::string cwd = dir_.file("cwd");
    SavedName saved;
    ASSERT_EQ(safe_file_save_shared_in((gone + "/save.cfg").c_str(), EarlierFile::Keep, 9,
                                       {notadir, gone + "/home", cwd}, write, &saved),
              1);
    const std::string name = saved.path;
    EXPECT_EQ(name.rfind(cwd + "/save.cfg.", 0), 0u) << name;
    EXPECT_EQ(name.size(), cwd.size() + std::string("/save.cfg.XXXXXX").size()) << name;
    EXPECT_EQ(dir_.read("cwd/" + name.substr(cwd.size() + 1)), "tables\n");
    EXPECT_EQ(mode_of(name), 0600u);

    EXPECT_EQ(safe_file_save_shared_in((gone + "/save.cfg").c_str(), EarlierFile::Keep, 9,
                                       {notadir, gone}, write, &saved),
              0);
    EXPECT_STREQ(saved.path, "");
}

}  // namespace
