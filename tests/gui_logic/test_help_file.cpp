/*
 * Checks how help text is found, cut and kept. help_cut_sections splits a file's text at "====>"
 * markers into HELP_SECTION_COUNT sections. help_file_path and help_read_file find and read
 * qorvel.hlp under QORVEL_PATH, and the helpfunc_* calls hold one loaded copy for the whole run. A
 * section the file does not reach reads as the no-section text of the language in force, while a
 * file that cannot be used puts the no-file text, with any reason, into every section. Tests that
 * load the run's copy derive from HelpRunTest so none sees another's table, and those that change
 * language hold a LanguageGuard.
 */
#include "help_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "message_tables.h"
#include "myutil.h"
#include "scratch_data_dir.h"

namespace {

// Expected in every section when no usable help file is read; the texts for another user's file
// extend it with a reason after a colon.
const std::string NO_FILE = "\n\n\n       No Help File Found";
// Expected, in the default language, for each section past the last one the file contains.
const std::string NO_SECTION = "\n\n\n       No Help For This Section Found";

// Puts the default language back when a test ends, even after a failed assertion, so German texts
// never reach the tests that follow.
struct LanguageGuard {
    ~LanguageGuard() { messages_choose_language(nullptr); }
};

// The run's table starts unloaded in every test and is forgotten after it.
class HelpRunTest : public ::testing::Test {
protected:
    void SetUp() override { helpfunc_forget_helptext(); }
    void TearDown() override { helpfunc_forget_helptext(); }
};

// Copies the fixed text array into a vector so that a whole split compares in one EXPECT_EQ and
// prints every section on failure.
std::vector<std::string> sections_of(const HelpSections& s)
{
    return std::vector<std::string>(std::begin(s.text), std::end(s.text));
}

// Pads a case's sections with NO_SECTION up to HELP_SECTION_COUNT; for example {"a\n", "b\n"}
// becomes those two followed by NO_SECTION in every later slot.
std::vector<std::string> expected(std::vector<std::string> found)
{
    while (found.size() < static_cast<size_t>(HELP_SECTION_COUNT))
        found.push_back(NO_SECTION);
    return found;
}

// A marker ends the current section where it starts, the rest of its line and the newline are
// dropped, and the next section begins on the following line.
TEST(HelpCutTest, SectionsAtMarkers)
{
    std::string thirteen_markers;
    std::vector<std::string> thirteen_sections;
    // Each round adds one text line and one marker line, so the thirteen texts fill thirteen
    // sections; the comparison without expected() holds only if the table has exactly that many
    // slots.
    for (int n = 0; n < 13; ++n) {
        thirteen_markers += "text " + std::to_string(n) + "\n====> next\n";
        thirteen_sections.push_back("text " + std::to_string(n) + "\n");
    }
    // Text after the thirteenth marker would open a section beyond the table and must appear
    // nowhere.
    thirteen_markers += "never shown\n";

    const struct {
        const char* name;
        std::string contents;
        std::vector<std::string> sections;
    } cases[] = {
        {"no marker: all is the main window's", "main help\nsecond line\n",
         expected({"main help\nsecond line\n"})},
        {"empty file", "", expected({""})},
        {"text before the first marker is section 0", "intro\n====>\nlines\n",
         expected({"intro\n", "lines\n"})},
        {"marker line and its rest dropped", "a\n====> Line Targets (title)\nb\n",
         expected({"a\n", "b\n"})},
        {"marker mid-line ends the section there", "a\nkeep====>drop\nb\n",
         expected({"a\nkeep", "b\n"})},
        {"marker on a last line without newline begins nothing", "a\n====>tail", expected({"a\n"})},
        {"marker at the very start gives an empty section 0", "====>\nfirst\n",
         expected({"", "first\n"})},
        {"two markers in a row give an empty section", "a\n====>\n====>\nc\n",
         expected({"a\n", "", "c\n"})},
        {"last section without a newline at the end", "a\n====>\nb", expected({"a\n", "b"})},
        {"thirteen markers: twelve sections follow the main one", thirteen_markers,
         thirteen_sections},
        {"a NUL byte ends the text", std::string("a\0\n====>\nb\n", 11), expected({"a"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sections_of(help_cut_sections(c.contents)), c.sections) << c.name;
}

// With the German table chosen, a missing section gets entry 40 of the message table in force
// rather than the English NO_SECTION string.
TEST(HelpCutTest, MissingSectionsTakeTheMessageInForce)
{
    LanguageGuard guard;
    messages_choose_language("Anmelden");
    HelpSections s = help_cut_sections("only the main help\n");
    EXPECT_EQ(s.text[HELP_ACCOUNTING], g_messages[40]);
}

TEST(HelpFileTest, PathFollowsQorvelPath)
{
    {
        // While a ScratchDataDir exists, the help file is looked for in its directory.
        ScratchDataDir dir;
        EXPECT_EQ(help_file_path(), dir.path() + "/qorvel.hlp");
    }
    // The pointer getenv returns may not survive a later setenv or unsetenv, so the value is
    // copied into saved before the variable changes.
    const char* old = std::getenv("QORVEL_PATH");
    std::string saved = old ? old : "";
    unsetenv("QORVEL_PATH");
    EXPECT_EQ(help_file_path(), "qorvel.hlp");
    // An empty value counts as unset, leaving the bare file name relative to the working
    // directory.
    setenv("QORVEL_PATH", "", 1);
    EXPECT_EQ(help_file_path(), "qorvel.hlp") << "an empty value is no directory";
    unsetenv("QORVEL_PATH");
    if (old)
        setenv("QORVEL_PATH", saved.c_str(), 1);
}

TEST(HelpFileTest, LongDataDirectoryPath)
{
    // A data directory far longer than any fixed buffer of a path.
    ScratchDataDir dir;
    std::string deep;
    // Forty names of twenty characters joined by slashes make 40*20+39 = 839 characters below the
    // scratch directory, so the full path passes 800.
    for (int n = 0; n < 40; ++n) {
        deep += (n ? "/" : "") + std::string(20, 'd');
        // Each level is created in turn, since a directory's parent must exist first.
        dir.make_dir(deep);
    }
    dir.write(deep + "/qorvel.hlp", "deep help\n====>\nlines\n");
    setenv("QORVEL_PATH", dir.file(deep).c_str(), 1);
    // Stops the test if the path came out too short to exercise long paths at all.
    ASSERT_GT(help_file_path().size(), 800u);
    HelpSections s = help_read_file(help_file_path());
    EXPECT_EQ(s.text[HELP_MAIN], "deep help\n");
    EXPECT_EQ(s.text[HELP_LINE_TABLE], "lines\n");
}

TEST(HelpFileTest, UnreadableFilesGiveNoHelpFileEverywhere)
{
    ScratchDataDir dir;
    dir.make_dir("a directory");
    dir.make_fifo("a fifo");
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"no file", dir.file("qorvel.hlp")},
        {"a directory", dir.file("a directory")},
        {"a fifo", dir.file("a fifo")},
    };
    // A missing file, a directory and a FIFO all give NO_FILE in every section, not an empty main
    // section followed by NO_SECTION.
    for (const auto& c : cases)
        EXPECT_EQ(sections_of(help_read_file(c.path)),
                  std::vector<std::string>(HELP_SECTION_COUNT, NO_FILE))
            << c.name;
}

// A help file another user may have laid where others may write is not
// shown; every section says so, with the reason, in the language in force.
TEST(HelpFileTest, AnotherUsersFileWhereOthersMayWriteIsNotShown)
{
    // Giving a file to another owner with chown needs root, so any other user skips.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    LanguageGuard guard;
    ScratchDataDir dir;
    dir.write("qorvel.hlp", "Main help\n====>\nLines\n");
    // Mode 01777 makes the directory writable by everyone with the sticky bit set, the kind of
    // directory this rule is about.
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    // The file still belongs to the user running the test, so it is read normally even in such a
    // directory.
    EXPECT_EQ(help_read_file(help_file_path()).text[1], "Lines\n") << "this user's is shown";
    ASSERT_EQ(chown(dir.file("qorvel.hlp").c_str(), 65534, 65534), 0);
    EXPECT_EQ(sections_of(help_read_file(help_file_path())),
              std::vector<std::string>(
                  HELP_SECTION_COUNT,
                  NO_FILE + ":\n\n       It Is Another User's File In A Directory That Others "
                            "May Write"));
    // The reason follows the language chosen when the file is read, so the German phrase appears
    // after the switch.
    messages_choose_language(GERMAN_REGISTER_LABEL);
    EXPECT_NE(help_read_file(help_file_path()).text[0].find("Datei eines anderen Benutzers"),
              std::string::npos);
}

// An empty but readable file is not a missing one: section 0 is empty and the rest get NO_SECTION.
TEST(HelpFileTest, EmptyFileGivesEmptyMainHelp)
{
    ScratchDataDir dir;
    dir.write("qorvel.hlp", "");
    EXPECT_EQ(sections_of(help_read_file(help_file_path())), expected({""}));
}

TEST_F(HelpRunTest, ReadOnceForTheWholeRun)
{
    ScratchDataDir dir;
    // Before the first read nothing is loaded, and any section asked for comes back empty.
    EXPECT_FALSE(helpfunc_helptext_loaded());
    EXPECT_EQ(helpfunc_helptext(HELP_MAIN), "");
    // A read with no help file present still marks the table loaded, filled with NO_FILE.
    helpfunc_read_helpfile();
    EXPECT_TRUE(helpfunc_helptext_loaded());
    EXPECT_EQ(helpfunc_helptext(HELP_MAIN), NO_FILE);

    // Created after the first request: seen only in the next run.
    dir.write("qorvel.hlp", "main\n====>\nlines\n");
    // Once the table is loaded a further read changes nothing, so the file written meanwhile is
    // not seen.
    helpfunc_read_helpfile();
    EXPECT_EQ(helpfunc_helptext(HELP_LINE_TABLE), NO_FILE);

    helpfunc_forget_helptext();
    helpfunc_read_helpfile();
    EXPECT_EQ(helpfunc_helptext(HELP_LINE_TABLE), "lines\n");
    EXPECT_EQ(helpfunc_helptext(HELP_LINE_EDIT), NO_SECTION);
    // -1 and HELP_SECTION_COUNT, one step outside each end of the valid range, give an empty
    // string rather than a section.
    EXPECT_EQ(helpfunc_helptext(-1), "");
    EXPECT_EQ(helpfunc_helptext(HELP_SECTION_COUNT), "");
}

TEST_F(HelpRunTest, WindowTextIsHeaderThenSection)
{
    ScratchDataDir dir;
    dir.write("qorvel.hlp", "main\n====>\nlines\n");
    myutil_set_config(0xC0A80105, 0xFFFFFF00, 0);
    helpfunc_read_helpfile();
    const std::string header =
        " Configuration of the Grafical User Interface\n\n"
        " Hostname          : 192.168.1.5\n"
        " Netmask           : 255.255.255.0\n"
        " Hostname Resolving: off\n\n";
    EXPECT_EQ(help_header(), header);
    EXPECT_EQ(help_window_text(HELP_LINE_TABLE), header + "lines\n");
    EXPECT_EQ(help_window_text(HELP_ROUTER_SETTINGS), header + NO_SECTION);
    // A window without a help section gets no text at all, not even the header.
    EXPECT_EQ(help_window_text(HELP_NONE), "");
    // help_header_text prints the given strings as they are, and a resolving value of 1 shows as
    // on.
    EXPECT_EQ(help_header_text("gw", "255.0.0.0", 1),
              " Configuration of the Grafical User Interface\n\n"
              " Hostname          : gw\n"
              " Netmask           : 255.0.0.0\n"
              " Hostname Resolving: on\n\n");
}

TEST(HelpSectionTest, DialogsAndTheirSections)
{
    const struct {
        const char* dialog;
        int section;
    } cases[] = {
        {"MainForm", HELP_MAIN},
        {"ConfigDialog", HELP_LINE_TABLE},
        {"Config2Dialog", HELP_LINE_EDIT},
        {"FilterDialog", HELP_FILTER_TABLE},
        {"Filter2Dialog", HELP_FILTER_EDIT},
        {"RouteDialog", HELP_ROUTE_TABLE},
        {"Route2Dialog", HELP_ROUTE_EDIT},
        {"RConfigDialog", HELP_ROUTER_SETTINGS},
        {"FirmwareDialog", HELP_FIRMWARE},
        {"SetPWDialog", HELP_PASSWORD},
        {"LineMonDialog", HELP_LINE_MONITOR},
        {"LineMon2Dialog", HELP_CONNECTION_SETUP},
        {"AccountingDialog", HELP_ACCOUNTING},
        {"RouterDialog", HELP_NONE},
        {"ScanDialog", HELP_NONE},
        {"AboutDialog", HELP_NONE},
        {"ErrorDialog", HELP_NONE},
        {"FileDialog", HELP_NONE},
        {"QuestionDialog", HELP_NONE},
        {"Question2Dialog", HELP_NONE},
        {"PWDialog", HELP_NONE},
        {"InputPWDialog", HELP_NONE},
        {"", HELP_NONE},
        {nullptr, HELP_NONE},
    };
    // Only the thirteen dialogs listed first have a section; the other dialogs listed, the empty
    // name and a null pointer all give HELP_NONE.
    for (const auto& c : cases)
        EXPECT_EQ(help_section_of_dialog(c.dialog), c.section) << (c.dialog ? c.dialog : "(null)");
}

TEST(HelpSectionTest, FindString)
{
    const char* text = "abc====>def";
    // The result points into the first argument at the match, here text + 3; a near miss, an empty
    // text or a null for either argument gives nullptr.
    EXPECT_EQ(helpfunc_find_string(text, "====>"), text + 3);
    EXPECT_EQ(helpfunc_find_string(text, "===>>"), nullptr);
    EXPECT_EQ(helpfunc_find_string("", "====>"), nullptr);
    EXPECT_EQ(helpfunc_find_string(nullptr, "x"), nullptr);
    EXPECT_EQ(helpfunc_find_string(text, nullptr), nullptr);
}

}  // namespace
