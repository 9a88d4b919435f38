/*
 * Tests the texts around configuration files. These cover the directory and name a file dialog
 * proposes, taken from QORVEL_PATH or the working directory, and the mapping of reader error codes
 * to message numbers and texts with line and column. They also cover save failures with the
 * system's reason and the refusal of a file owned by another user in a directory others may write.
 * A fixture saves QORVEL_PATH and restores it and the language after each test, because several
 * tests change both.
 */
#include "file_messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_file.h"
#include "message_tables.h"
#include "safe_file.h"

namespace {

// Restores QORVEL_PATH and the language whatever a test did.
class FileMessagesTest : public ::testing::Test {
protected:
    // Records whether the variable existed at all. An unset variable and an empty one are separate
    // cases, and TearDown must restore them apart.
    void SetUp() override
    {
        const char* path = std::getenv("QORVEL_PATH");
        had_path_ = path != nullptr;
        if (had_path_)
            saved_path_ = path;
    }
    // Puts back the value seen in SetUp, or removes the variable if there was none, and returns to
    // the default language.
    void TearDown() override
    {
        if (had_path_)
            setenv("QORVEL_PATH", saved_path_.c_str(), 1);
        else
            unsetenv("QORVEL_PATH");
        messages_choose_language(nullptr);
    }

private:
    bool had_path_ = false;
    std::string saved_path_;
};

TEST_F(FileMessagesTest, NamesFromQorvelPath)
{
    setenv("QORVEL_PATH", "/opt/data", 1);
    FileDialogNames save = file_dialog_names("gw1", file_dialog_extension(FILE_SAVE_CONFIG));
    EXPECT_EQ(save.pattern, "/opt/data/*.cfg");
    EXPECT_TRUE(save.has_selection);
    EXPECT_EQ(save.selection, "/opt/data/gw1.cfg");
    FileDialogNames accounting =
        file_dialog_names("gw1", file_dialog_extension(FILE_SAVE_ACCOUNTING));
    EXPECT_EQ(accounting.selection, "/opt/data/gw1.acc");
    // Loading passes no router name, so nothing is preselected and the selection is an empty
    // string.
    FileDialogNames load = file_dialog_names(nullptr, file_dialog_extension(FILE_LOAD_CONFIG));
    EXPECT_EQ(load.pattern, "/opt/data/*.cfg");
    EXPECT_FALSE(load.has_selection);
    EXPECT_EQ(load.selection, "");
}

TEST_F(FileMessagesTest, NamesFromWorkingDirectoryOfAnyLength)
{
    unsetenv("QORVEL_PATH");
    // The test needs a working directory that fits in 4096 bytes and stops if getcwd cannot report
    // it.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(file_dialog_names("gw1", "cfg").selection, std::string(cwd) + "/gw1.cfg");
    // An empty value names no directory: the working directory as well.
    setenv("QORVEL_PATH", "", 1);
    EXPECT_EQ(file_dialog_directory(), cwd);
    EXPECT_EQ(file_dialog_names("gw1", "cfg").selection, std::string(cwd) + "/gw1.cfg");

    // Longer than the 511 characters a fixed buffer would have held.
    const std::string deep = "/" + std::string(600, 'd');
    setenv("QORVEL_PATH", deep.c_str(), 1);
    // The expected selection is 1 + 600 + 1 + 300 + 4 = 906 characters long, and it must come back
    // whole.
    const std::string name(300, 'n');
    EXPECT_EQ(file_dialog_names(name.c_str(), "cfg").selection, deep + "/" + name + ".cfg");
}

TEST_F(FileMessagesTest, ReaderCodesAndTheirMessages)
{
    // Each reader code maps to its own message number. Codes 6, 7, 8 and 16 have different numbers
    // (62, 63, 64, 72) but show the same "Wrong Value" text.
    const struct {
        int code;
        int message;
        const char* reason;
    } cases[] = {
        {1, 57, "Too Many Entries"},
        {2, 58, "Wrong IP-Address"},
        {3, 59, "Wrong Phone Number"},
        {4, 60, "Wrong Protocol"},
        {5, 61, "Wrong Timeout Value"},
        {6, 62, "Wrong Value"},
        {7, 63, "Wrong Value"},
        {8, 64, "Wrong Value"},
        {9, 65, "Wrong Password"},
        {10, 66, "Syntax Error"},
        {11, 67, "Wrong Mask"},
        {12, 68, "Wrong Match"},
        {13, 69, "Combination Mask/Match"},
        {14, 70, "Wrong Gateway"},
        {15, 71, "Wrong Service"},
        {16, 72, "Wrong Value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(file_load_message_index(c.code), c.message);
        const std::string expected = std::string(c.reason) + "\nError At Line 12, Column 40";
        EXPECT_EQ(callback_create_message(c.code, 12, 40), expected);
        EXPECT_EQ(file_load_message(c.code, 12, 40), expected);
    }
    // CFG_OK has no message: the index is -1 and the text is empty. CFG_CANNOT_OPEN has its own
    // message and no position. Codes outside the table, such as 99 and -1, fall back to that same
    // "Cannot Read File".
    EXPECT_EQ(file_load_message_index(CFG_OK), -1);
    EXPECT_EQ(file_load_message(CFG_OK, 0, 0), "");
    EXPECT_EQ(file_load_message_index(CFG_CANNOT_OPEN), 36);
    EXPECT_EQ(file_load_message(CFG_CANNOT_OPEN, 0, 0), "Cannot Read File");
    EXPECT_EQ(file_load_message(99, 3, 4), "Cannot Read File");
    EXPECT_EQ(file_load_message(-1, 3, 4), "Cannot Read File");
}

TEST_F(FileMessagesTest, ReaderMessageFollowsLanguage)
{
    // Under German both the reason and the position suffix are translated.
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_EQ(callback_create_message(CFG_BAD_PROTOCOL, 12, 40),
              "Ung\374ltiges Protokoll\nFehler in Zeile 12, Spalte 40");
}

// A save that failed says why, after the message, in both languages.
TEST_F(FileMessagesTest, FailedSaveGivesTheSystemsReason)
{
    // Error 0 gives the message alone. An errno value adds the system's text, which stays English
    // under German. SAFE_OTHER_USERS_FILE adds a reason of its own that is translated.
    const struct {
        int error;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "Cannot Write File", "Kann die Datei nicht schreiben"},
        {ENOSPC, "Cannot Write File\nNo space left on device",
         "Kann die Datei nicht schreiben\nNo space left on device"},
        {EACCES, "Cannot Write File\nPermission denied",
         "Kann die Datei nicht schreiben\nPermission denied"},
        {SAFE_OTHER_USERS_FILE,
         "Cannot Write File\nIt Is Another User's File In A Directory That Others May Write",
         "Kann die Datei nicht schreiben\nEs ist die Datei eines anderen Benutzers in einem "
         "Verzeichnis,\nin das andere schreiben d\374rfen"},
    };
    for (const auto& c : cases) {
        messages_choose_language(nullptr);
        EXPECT_EQ(file_write_failure_text(c.error), c.english);
        messages_choose_language(GERMAN_REGISTER_LABEL);
        EXPECT_EQ(file_write_failure_text(c.error), c.german);
    }
}

// A configuration file refused as another user's where others may write
// says so under the reader's message; other files that cannot be opened
// keep the message alone.
TEST_F(FileMessagesTest, ALoadRefusedAsAnotherUsersFileSaysWhy)
{
    messages_choose_language(nullptr);
    // Only SAFE_OTHER_USERS_FILE adds a second line. ENOENT keeps the message alone, and any other
    // reader code gives exactly what file_load_message gives.
    EXPECT_EQ(file_read_failure_text(CFG_CANNOT_OPEN, 0, 0, SAFE_OTHER_USERS_FILE),
              "Cannot Read File\nIt Is Another User's File In A Directory That Others May Write");
    EXPECT_EQ(file_read_failure_text(CFG_CANNOT_OPEN, 0, 0, ENOENT), "Cannot Read File");
    EXPECT_EQ(file_read_failure_text(CFG_BAD_MASK, 3, 1, 0), file_load_message(CFG_BAD_MASK, 3, 1));
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_NE(file_read_failure_text(CFG_CANNOT_OPEN, 0, 0, SAFE_OTHER_USERS_FILE)
                  .find("\nEs ist die Datei eines anderen Benutzers"),
              std::string::npos);
}

// A data file refused as another user's where others may write is named
// with the reason; the same file of this user's, or a missing one, is not.
TEST_F(FileMessagesTest, DataFileRefusedAsAnotherUsersIsNamedWithTheReason)
{
    // Handing a file to another user with chown needs root, so other users skip this test.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    messages_choose_language(nullptr);
    char dir[] = "/tmp/qorvel-data-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Mode 01777 lets every user write in the directory, with the sticky bit set, which is the
    // situation the refusal reports.
    ASSERT_EQ(chmod(dir, 01777), 0);
    const std::string file = std::string(dir) + "/qorvel.def";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // While the file still belongs to the running user, no refusal text is produced.
    EXPECT_EQ(data_file_refusal_text(file), "");
    // Gives the file another uid and gid than the root user running the test.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    EXPECT_EQ(data_file_refusal_text(file),
              "File " + file +
                  " Not Read:\nIt Is Another User's File In A Directory That Others May Write");
    messages_choose_language(GERMAN_REGISTER_LABEL);
    // rfind with position 0 checks only that the German text starts with the file's heading.
    EXPECT_EQ(data_file_refusal_text(file).rfind("Datei " + file + " nicht gelesen:\n", 0), 0u);
    messages_choose_language(nullptr);
    // A file that does not exist is not refused; the reader's own error handles it.
    EXPECT_EQ(data_file_refusal_text(std::string(dir) + "/none"), "");
    std::remove(file.c_str());
    rmdir(dir);
}

}  // namespace
