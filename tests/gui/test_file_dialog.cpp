// The file selection dialog: what it shows per mode (directory, pattern,
// preset name, title), loading a configuration file into the tables with
// the reader's faults as messages, saving the tables and the accounting
// text, and OK when what it works on is gone.
#include <gtest/gtest.h>

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config_file.h"
#include "dialog_entry_points.h"
#include "dialog_names.h"
#include "display_services.h"
#include "file_dialog.h"
#include "file_messages.h"
#include "globals.h"
#include "gui_fixture.h"
#include "list.h"
#include "myutil.h"
#include "record_defaults.h"
#include "records.h"
#include "temp_dir.h"
#include "toolkit.h"
#include "widget_table.h"

namespace {

// A configuration file with one line target, two routes and two filter
// rules before the default rule.
const char GOOD_CONFIG[] =
    "# saved by hand\n"
    "Line_Targets:\n"
    "10.1.2.3 0721555 x75 null 20 0 1 0 kelp/mars /\n"
    "Routing_Data:\n"
    "255.255.255.0 10.2.0.0 10.1.0.1\n"
    "0.0.0.0 0.0.0.0 10.1.0.1\n"
    "Filter_Data:\n"
    "255.255.0.0 10.1.0.0 0.0.0.0 0.0.0.0 all 1\n"
    "0.0.0.0 0.0.0.0 255.255.255.255 10.3.3.3 8000/tcp 0\n"
    "0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 all 0\n";

class FileDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (IsSkipped())
            return;
        // Each test gets its own temporary data directory and points QORVEL_PATH at it, so the
        // dialog's directory, filter and file list come from there and never from the shared test
        // data.
        dir_ = std::make_unique<TempDir>("qorvel-files");
        setenv("QORVEL_PATH", dir_->path().c_str(), 1);
        // The selected box's name is what a save proposes as the file name: with "gw1" here, the
        // tests expect gw1.cfg or gw1.acc in the selection field.
        myutil_copy_text(test_selected_box().name, "gw1");
        // Tables start empty for every test, so counts such as three filters after a load come
        // only from the file loaded.
        empty_tables();
    }
    void TearDown() override
    {
        // Some tests change the working directory into the temporary directory, or into one they
        // then remove. Restoring both the variable and the directory keeps the next test from
        // starting there.
        if (!IsSkipped()) {
            setenv("QORVEL_PATH", gui_data_dir().c_str(), 1);
            if (chdir(gui_data_dir().c_str()) != 0)
                ADD_FAILURE() << "cannot return to the data directory";
        }
        GuiTest::TearDown();
    }

    // Empty tables as a registration of a router without entries leaves them.
    static void empty_tables()
    {
        // The lists are dropped first and then built anew. Tests that call this again in mid-test
        // get fresh empty tables, not the entries a load put there.
        main_forget_tables();
        main_line_list = listhelp_new_line_list();
        main_route_list = listhelp_new_route_list();
        main_filter_list = listhelp_new_filter_list();
        // The filter table never starts empty: it holds a copy of filter_accept as its one entry.
        // That is why the copies count 1 filter after a load, while the loaded table counts 3.
        main_filter_list->ops->list_append(main_filter_list,
                                           main_filter_list->copy(&filter_accept));
        // The copies are taken from the fresh lists. A load must leave them at 0 routes and 1
        // filter, which SaveThenLoadGivesTheSameTables checks.
        main_line_list_copy = main_line_list->ops->list_copy(main_line_list);
        main_route_list_copy = main_route_list->ops->list_copy(main_route_list);
        main_filter_list_copy = main_filter_list->ops->list_copy(main_filter_list);
    }

    static WidgetTable* t() { return XmVANTEROWidgets; }
    static Widget child(unsigned char which)
    {
        // The child is taken from the dialog as it is now. Each call looks it up afresh and so
        // follows a dialog that is rebuilt.
        return XmFileSelectionBoxGetChild(t()->FileDialog, which);
    }

    // OK with `file` in the selection field, as the dialog calls back.
    static void ok(const std::string& file)
    {
        // The field is set as well as the callback data, so the dialog sees the same name whether
        // it reads the text field or cbs.value.
        helpfunc_set_field(child(XmDIALOG_TEXT), file.c_str());
        CompoundString value(file.c_str());
        // Zero-initialised so that the fields the tests never set, such as the event, mask and
        // pattern, are null rather than stack garbage.
        XmFileSelectionBoxCallbackStruct cbs = {};
        cbs.reason = XmCR_OK;
        cbs.value = value;
        cbs.length = static_cast<int>(file.size());
        // XtCallCallbacks runs the OK callbacks before it returns. The checks right after each
        // ok() therefore see the load or save already done.
        XtCallCallbacks(t()->FileDialog, XmNokCallback, &cbs);
    }

    // The message label of the error dialog. It still holds the last message after the dialog goes
    // down, so tests check managed state separately.
    static std::string error_text() { return label("*ErrorDialog.ErrorDialogMessage"); }

    static std::string read(const std::string& path)
    {
        // A missing file gives an empty string rather than a failure, so a comparison with the
        // expected text is what fails.
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every entry of two lists compares equal, in order.
    static void expect_same(const ListObject* a, const ListObject* b, const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The counts are asserted equal first, so the loop below, which only tests x for its end,
        // never steps y past the end of b.
        ASSERT_EQ(a->count, b->count);
        for (ListNode *x = a->head, *y = b->head; x != nullptr; x = x->next, y = y->next)
            EXPECT_EQ(a->compare(x, y), 0);
    }

    std::unique_ptr<TempDir> dir_;
};

TEST_F(FileDialogTest, SaveShowsTheDataDirectoryAndTheRoutersName)
{
    dir_->write("old.cfg", "");
    dir_->write("old.acc", "");
    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    ASSERT_TRUE(is_managed("*FileDialog"));
    EXPECT_EQ(text_of(child(XmDIALOG_FILTER_TEXT)), dir_->path() + "/*.cfg");
    EXPECT_EQ(text_of(child(XmDIALOG_TEXT)), dir_->path() + "/gw1.cfg");
    // Only old.cfg is listed, although old.acc lies beside it: the *.cfg filter applies to the
    // file list.
    EXPECT_EQ(list_items(child(XmDIALOG_LIST)), std::vector<std::string>{dir_->file("old.cfg")});
    FileCB(t()->FileDialog, action_data(FILE_CANCEL), nullptr);
    EXPECT_FALSE(is_managed("*FileDialog"));

    // Reopened in accounting mode, the same dialog must switch its pattern and proposed name to
    // .acc.
    helpfunc_popup_file_dialog(FILE_SAVE_ACCOUNTING);
    EXPECT_EQ(text_of(child(XmDIALOG_FILTER_TEXT)), dir_->path() + "/*.acc");
    EXPECT_EQ(text_of(child(XmDIALOG_TEXT)), dir_->path() + "/gw1.acc");
    EXPECT_EQ(list_items(child(XmDIALOG_LIST)), std::vector<std::string>{dir_->file("old.acc")});
    FileCB(t()->FileDialog, action_data(FILE_CANCEL), nullptr);

    // Without QORVEL_PATH, or with it empty, the working directory takes
    // its place.
    ASSERT_EQ(chdir(dir_->path().c_str()), 0);
    // The expected paths come from getcwd rather than dir_->path(), so the check holds even where
    // the two spell the same directory differently.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A null pointer stands for unsetting the variable and the empty string for setting it empty.
    // Both must fall back to the working directory without an error.
    for (const char* path : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(path == nullptr ? "QORVEL_PATH unset" : "QORVEL_PATH empty");
        if (path == nullptr)
            unsetenv("QORVEL_PATH");
        else
            setenv("QORVEL_PATH", path, 1);
        helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
        EXPECT_TRUE(is_managed("*FileDialog"));
        EXPECT_FALSE(is_managed("*ErrorDialog")) << error_text();
        EXPECT_EQ(text_of(child(XmDIALOG_TEXT)), std::string(cwd) + "/gw1.cfg");
        EXPECT_EQ(list_items(child(XmDIALOG_LIST)),
                  std::vector<std::string>{std::string(cwd) + "/old.cfg"});
        FileCB(t()->FileDialog, action_data(FILE_CANCEL), nullptr);
        // Any error dialog is taken down so that the next round's check for it starts clean.
        helpfunc_popdown(Dialog::ErrorDialog);
    }
}

// The two lists share the width whatever they hold: a directory without a
// file of the extension, or with names much longer or shorter than its
// subdirectories', leaves the Files list as wide as it was.
TEST_F(FileDialogTest, FilesListKeepsItsWidthWhateverTheDirectoryHolds)
{
    const struct {
        const char* what;
        std::vector<std::string> files;
    } directories[] = {
        {"no matching file", {"notes.txt"}},
        {"one short name", {"a.cfg"}},
        {"a long name", {"a-configuration-file-with-a-rather-long-name-indeed.cfg"}},
        {"no file at all", {}},
    };
    for (const auto& d : directories) {
        SCOPED_TRACE(d.what);
        // Each directory is a fresh TempDir, removed at the end of its round, so the file sets
        // never mix.
        TempDir dir("qorvel-files-width");
        for (const std::string& f : d.files)
            dir.write(f, "");
        setenv("QORVEL_PATH", dir.path().c_str(), 1);
        helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
        ASSERT_TRUE(is_managed("*FileDialog"));
        pump();
        Dimension box = 0, files = 0, directories = 0;
        XtVaGetValues(t()->FileDialog, XmNwidth, &box, nullptr);
        // The lists sit inside scrolled windows. Their parents' widths are what the user sees, so
        // those widths are measured and not the lists'.
        XtVaGetValues(XtParent(child(XmDIALOG_LIST)), XmNwidth, &files, nullptr);
        XtVaGetValues(XtParent(child(XmDIALOG_DIR_LIST)), XmNwidth, &directories, nullptr);
        // Each list must take at least a third of the box. For a box 600 pixels wide, both must be
        // 200 pixels or more.
        EXPECT_GE(files * 3, box) << "Files " << files << " of " << box << " pixels";
        EXPECT_GE(directories * 3, box) << "Directories " << directories << " of " << box;
        // Dimension is unsigned but is promoted to int before subtraction, so the difference can
        // go negative and std::abs gives the gap. A gap of up to 2 pixels counts as the same
        // width.
        EXPECT_LE(std::abs(files - directories), 2) << files << " and " << directories;
        FileCB(t()->FileDialog, action_data(FILE_CANCEL), nullptr);
    }
}

TEST_F(FileDialogTest, BuiltWithoutHelpButtonAndWithItsLabels)
{
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    ASSERT_NE(t()->FileDialog, nullptr);
    // The help button is built but unmanaged, while OK and Apply stay managed.
    EXPECT_FALSE(XtIsManaged(child(XmDIALOG_HELP_BUTTON)));
    EXPECT_TRUE(XtIsManaged(child(XmDIALOG_OK_BUTTON)));
    EXPECT_TRUE(XtIsManaged(child(XmDIALOG_APPLY_BUTTON)));
    EXPECT_EQ(helpfunc_label_text(child(XmDIALOG_CANCEL_BUTTON)), "Cancel");
    EXPECT_EQ(helpfunc_label_text(child(XmDIALOG_DIR_LIST_LABEL)), "Directories");
    EXPECT_EQ(helpfunc_label_text(child(XmDIALOG_LIST_LABEL)), "Files");
    EXPECT_EQ(helpfunc_label_text(child(XmDIALOG_SELECTION_LABEL)), "Selection");
    Pixel background = 0;
    XtVaGetValues(child(XmDIALOG_TEXT), XmNbackground, &background, nullptr);
    // The colour is compared with the pixel the same name gives on this dialog, so the test does
    // not depend on the display's colour map.
    EXPECT_EQ(background, ColorNameToPixel(t()->FileDialog, "mistyrose3"));
    Dimension width = 0;
    XtVaGetValues(t()->FileDialog, XmNwidth, &width, nullptr);
    EXPECT_GE(width, 400);
    // Starts as True, so a query that sets nothing would leave a value that fails the check below.
    unsigned char must_match = True;
    XtVaGetValues(t()->FileDialog, XmNmustMatch, &must_match, nullptr);
    EXPECT_FALSE(must_match);
}

TEST_F(FileDialogTest, TitleIsTheWordOfTheActionThatOpensIt)
{
    helpfunc_create_layout(Dialog::ConfigDialog);
    Widget load = find("*ConfigDialog*ConfigLoad");
    Widget save = find("*ConfigDialog*ConfigSave");
    // The title is compared with the menu entries' labels, so without those entries there is
    // nothing to compare with.
    if (load == nullptr || save == nullptr)
        GTEST_SKIP() << "the line-target table has no File menu in this build";
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    pump();
    EXPECT_EQ(title("*FileDialog"), helpfunc_label_text(load));
    FileCB(t()->FileDialog, action_data(FILE_CANCEL), nullptr);
    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    pump();
    EXPECT_EQ(title("*FileDialog"), helpfunc_label_text(save));
}

TEST_F(FileDialogTest, LoadOfAMissingFileKeepsTheDialogUp)
{
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    // Unlike a save, a load puts no router name into the selection field.
    EXPECT_EQ(text_of(child(XmDIALOG_TEXT)).find("gw1"), std::string::npos)
        << "loading presets no name";
    ok(dir_->file("none.cfg"));
    // A file that cannot be read keeps the dialog up so another name can be chosen. Contrast this
    // with a faulty file, which closes it.
    EXPECT_TRUE(is_managed("*FileDialog"));
    EXPECT_EQ(error_text(), "Cannot Read File");
    int x = 0, y = 0;
    pump();
    // The position is read after pump(), once the error dialog's shell has been placed; it must
    // stand at the left position the program uses.
    shell_position(t()->ErrorDialog, &x, &y);
    EXPECT_EQ(x, POSITION_LEFT_X);
    EXPECT_EQ(main_route_list->count, 0);

    // A directory is no file to load either.
    helpfunc_popdown(Dialog::ErrorDialog);
    // Passing the directory itself as the selection must give the same message as a missing file.
    ok(dir_->path());
    EXPECT_TRUE(is_managed("*FileDialog"));
    EXPECT_EQ(error_text(), "Cannot Read File");
}

// A configuration file another user may have laid where others may write
// is not loaded: the message says why, and the tables stay as they were.
TEST_F(FileDialogTest, LoadOfAnotherUsersFileWhereOthersMayWriteSaysWhy)
{
    // Giving the file to another owner needs chown, which only root may do here.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    const std::string shared = dir_->file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
    // mkdir's mode is cut down by the umask, so chmod sets 01777 in full: writable by everyone,
    // with the sticky bit.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string file = shared + "/other.cfg";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The file is valid and holds one route, so a route count of 0 afterwards shows the refusal
    // and not a parse fault.
    std::fputs("Line_Targets:\nRouting_Data:\n255.255.0.0 10.9.0.0 10.77.0.9\nFilter_Data:\n", f);
    std::fclose(f);
    // The test runs as root, so any owner other than 0 makes this another user's file.
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    ok(file);
    EXPECT_EQ(error_text(),
              "Cannot Read File\nIt Is Another User's File In A Directory That Others May Write");
    EXPECT_EQ(main_route_list->count, 0);
}

TEST_F(FileDialogTest, FaultyFileShowsTheReasonWithLineAndColumn)
{
    struct Case {
        const char* name;
        std::string text;
        int line_type;
        const char* message;
    };
    const Case cases[] = {
        {"bad layer-2 protocol", "Line_Targets:\n\n10.1.2.3 0721 x76 null 20 0 1 0\n", 0,
         "Wrong Protocol\nError At Line 3, Column 15"},
        {"route match outside its mask",
         "Line_Targets:\nRouting_Data:\n255.255.255.0 10.1.2.3 10.1.0.1\nFilter_Data:\n", 0,
         "Combination Mask/Match\nError At Line 3, Column 1"},
        {"filter port beyond 16 bits",
         "Line_Targets:\nRouting_Data:\nFilter_Data:\n0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 70000/tcp 1\n",
         0, "Wrong Service\nError At Line 4, Column 33"},
        {"two line targets on a permanent connection",
         "Line_Targets:\n10.1.2.3 1 x75 null 20 0 1 0\n10.1.2.4 0 x75 null 20 0 1 0\n"
         "Routing_Data:\nFilter_Data:\n",
         1, "Too Many Entries\nError At Line 3, Column 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_->write("bad.cfg", c.text);
        test_selected_box().cfg.line_type = static_cast<uint8_t>(c.line_type);
        // The pointer is kept, not a count, so the check below shows that the tables were not
        // replaced at all.
        ListObject* routes = main_route_list;
        helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
        ok(dir_->file("bad.cfg"));
        // A file that could be read but has a fault closes the file dialog and shows the reason
        // with its place in the file.
        EXPECT_FALSE(is_managed("*FileDialog"));
        EXPECT_TRUE(is_managed("*ErrorDialog"));
        EXPECT_EQ(error_text(), c.message);
        EXPECT_EQ(main_route_list, routes) << "the tables stay";
        EXPECT_EQ(main_line_list->count, 0);
        helpfunc_popdown(Dialog::ErrorDialog);
    }
}

TEST_F(FileDialogTest, SaveThenLoadGivesTheSameTables)
{
    dir_->write("start.cfg", GOOD_CONFIG);
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    ok(dir_->file("start.cfg"));
    ASSERT_FALSE(is_managed("*ErrorDialog")) << error_text();
    EXPECT_FALSE(is_managed("*FileDialog"));
    EXPECT_TRUE(is_managed("*ConfigDialog"));
    // These buttons exist only in some layouts. Where they do, no line target is selected after a
    // load, so both are insensitive.
    if (t()->OpenLine != nullptr) {
        EXPECT_FALSE(XtIsSensitive(t()->OpenLine));
        EXPECT_FALSE(XtIsSensitive(t()->DeleteLine));
    }
    ASSERT_EQ(main_line_list->count, 1);
    ASSERT_EQ(main_route_list->count, 2);
    // Three filters: the file's two rules plus its own default rule, which replaces the one
    // empty_tables put there.
    ASSERT_EQ(main_filter_list->count, 3);
    EXPECT_EQ(main_route_list_copy->count, 0) << "the router's copies stay";
    EXPECT_EQ(main_filter_list_copy->count, 1);

    // The tables as loaded, to compare with.
    ListObject* lines = main_line_list->ops->list_copy(main_line_list);
    ListObject* routes = main_route_list->ops->list_copy(main_route_list);
    ListObject* filters = main_filter_list->ops->list_copy(main_filter_list);

    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    ok(dir_->file("gw1.cfg"));
    ASSERT_FALSE(is_managed("*ErrorDialog")) << error_text();
    EXPECT_FALSE(is_managed("*FileDialog"));
    EXPECT_NE(read(dir_->file("gw1.cfg")).find("Routing_Data:"), std::string::npos);

    // The tables are emptied before reloading, so a match can only come from the saved file.
    empty_tables();
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    ok(dir_->file("gw1.cfg"));
    ASSERT_FALSE(is_managed("*ErrorDialog")) << error_text();
    expect_same(lines, main_line_list, "line targets");
    expect_same(routes, main_route_list, "routes");
    expect_same(filters, main_filter_list, "filters");
    // The copies belong to this test and are destroyed here.
    lines->ops->list_destroy(lines);
    routes->ops->list_destroy(routes);
    filters->ops->list_destroy(filters);
}

TEST_F(FileDialogTest, SaveThatCannotWriteSaysSo)
{
    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    // The file sits in a directory that does not exist. The save closes the dialog and adds the
    // system's reason on a second line.
    ok(dir_->file("no-such-directory/gw1.cfg"));
    EXPECT_FALSE(is_managed("*FileDialog"));
    EXPECT_EQ(error_text(), "Cannot Write File\nNo such file or directory");
}

// A FIFO selected for saving, which nobody reads: the program says at once
// that it cannot write there, never waits for a reader, and goes on working
// (the next save to a file succeeds). The alarm ends a run that hangs.
TEST_F(FileDialogTest, SaveToAFifoSaysSoAtOnce)
{
    helpfunc_create_layout(Dialog::AccountingDialog);
    const struct {
        int mode;
        const char* fifo;
        const char* file;
    } cases[] = {
        {FILE_SAVE_CONFIG, "pipe.cfg", "gw1.cfg"},
        {FILE_SAVE_ACCOUNTING, "pipe.acc", "gw1.acc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fifo);
        // The accounting case is skipped where the layout has no accounting text to save.
        if (c.mode == FILE_SAVE_ACCOUNTING && t()->AccountingText == nullptr)
            continue;
        // Opening a FIFO for writing with no reader blocks in a plain open, so this case shows
        // whether the save waits.
        ASSERT_EQ(mkfifo(dir_->file(c.fifo).c_str(), 0600), 0);
        helpfunc_popup_file_dialog(c.mode);
        // SIGALRM's default action ends the process, so a save that blocks fails the run after 10
        // seconds instead of hanging it.
        alarm(10);
        const auto begun = std::chrono::steady_clock::now();
        ok(dir_->file(c.fifo));
        const auto took = std::chrono::steady_clock::now() - begun;
        alarm(0);
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_FALSE(is_managed("*FileDialog"));
        EXPECT_TRUE(is_managed("*ErrorDialog"));
        // The system's reason follows on a line of its own.
        EXPECT_EQ(error_text().rfind("Cannot Write File\n", 0), 0u) << error_text();
        EXPECT_GT(error_text().size(), std::strlen("Cannot Write File\n")) << error_text();
        struct stat st;
        // lstat is used and not stat, so a link or file put in place of the FIFO is seen as such.
        ASSERT_EQ(lstat(dir_->file(c.fifo).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
        helpfunc_popdown(Dialog::ErrorDialog);

        // A save to a plain file right after must still work, which shows that the program was
        // left in a state where it can go on.
        helpfunc_popup_file_dialog(c.mode);
        ok(dir_->file(c.file));
        EXPECT_FALSE(is_managed("*ErrorDialog")) << error_text();
        EXPECT_TRUE(dir_->exists(c.file));
    }
}

TEST_F(FileDialogTest, LongDirectoryNamesWork)
{
    // A data directory whose name is longer than 600 characters.
    std::string deep = dir_->path();
    // Each step adds 61 characters. From a 20-character path it takes ten steps to reach 630,
    // since nine give only 569.
    while (deep.size() < 620) {
        deep += "/" + std::string(60, 'd');
        // mkdir makes one level at a time, so each level is created as the path grows.
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep;
    }
    setenv("QORVEL_PATH", deep.c_str(), 1);
    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    EXPECT_EQ(text_of(child(XmDIALOG_FILTER_TEXT)), deep + "/*.cfg");
    EXPECT_EQ(text_of(child(XmDIALOG_TEXT)), deep + "/gw1.cfg");
    ok(deep + "/gw1.cfg");
    EXPECT_FALSE(is_managed("*ErrorDialog")) << error_text();
    EXPECT_TRUE(myutil_file_exist((deep + "/gw1.cfg").c_str()));
}

TEST_F(FileDialogTest, WorkingDirectoryThatIsGoneIsReported)
{
    unsetenv("QORVEL_PATH");
    const std::string gone = dir_->file("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    // The working directory is removed while the process is still in it. With QORVEL_PATH unset,
    // the dialog has no directory to list.
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    // Here the dialog does not come up at all; only the error is shown.
    EXPECT_FALSE(is_managed("*FileDialog"));
    EXPECT_EQ(error_text(), "Cannot Read File");
}

TEST_F(FileDialogTest, AccountingSaveWritesTheTextShown)
{
    helpfunc_create_layout(Dialog::AccountingDialog);
    if (t()->AccountingText == nullptr)
        GTEST_SKIP() << "the accounting window has no text in this build";
    // The text is read back byte for byte, blank final line included, so nothing may be added or
    // trimmed on save.
    const char text[] = "Host Name  : 10.1.2.3\nPhone No.  : 0721\n\n";
    XmTextSetString(t()->AccountingText, const_cast<char*>(text));
    helpfunc_popup_file_dialog(FILE_SAVE_ACCOUNTING);
    ok(dir_->file("gw1.acc"));
    EXPECT_FALSE(is_managed("*ErrorDialog")) << error_text();
    EXPECT_EQ(read(dir_->file("gw1.acc")), text);
}

// The German text is ISO 8859-1 on the window; the file is for people, who
// read it under their locale: under a UTF-8 locale it is written in UTF-8
// (it was written in ISO 8859-1, "Gespr\344che" garbled), under the C locale
// as it stands.
TEST_F(FileDialogTest, AccountingTextIsSavedInTheEncodingOfTheLocale)
{
    helpfunc_create_layout(Dialog::AccountingDialog);
    const char* before = std::getenv("LC_ALL");
    // The value is copied, since setenv below may invalidate the pointer that getenv returned.
    const std::string kept = before != nullptr ? before : "";
    const char shown[] =
        "Gespr\344che     ankommend:          3\nGeb\374hren   :          5 Einheiten\n";
    struct Case {
        const char* locale;
        const char* saved;
    } cases[] = {
        {"C.UTF-8",
         "Gespr\303\244che     ankommend:          3\nGeb\303\274hren   :          5 Einheiten\n"},
        {"C", shown},
        {"POSIX", shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        // The text is set again each round, so each save starts from the same window content.
        XmTextSetString(t()->AccountingText, const_cast<char*>(shown));
        helpfunc_popup_file_dialog(FILE_SAVE_ACCOUNTING);
        ok(dir_->file("gw1.acc"));
        EXPECT_FALSE(is_managed("*ErrorDialog")) << error_text();
        EXPECT_EQ(read(dir_->file("gw1.acc")), c.saved);
        // The window keeps the text as the fonts take it.
        EXPECT_EQ(text_of(t()->AccountingText), shown);
    }
    // LC_ALL is restored, or unset again if it was unset, so later tests run under the locale they
    // started with.
    if (before != nullptr)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// A failure of the router drops the tables while the dialog is up: its OK
// then neither loads into nor saves from tables that are gone.
TEST_F(FileDialogTest, OkAfterTheTablesWereDroppedDoesNothing)
{
    dir_->write("start.cfg", GOOD_CONFIG);
    helpfunc_popup_file_dialog(FILE_LOAD_CONFIG);
    // The tables are dropped between opening the dialog and pressing OK.
    main_forget_tables();
    ok(dir_->file("start.cfg"));
    // OK must not build new tables for the load, so both lists are still null.
    EXPECT_EQ(main_line_list, nullptr);
    EXPECT_EQ(main_route_list, nullptr);
    EXPECT_FALSE(is_managed("*FileDialog"));
    EXPECT_FALSE(is_managed("*ConfigDialog"));

    // Tables are rebuilt so the save dialog can open, then dropped again before OK.
    empty_tables();
    helpfunc_popup_file_dialog(FILE_SAVE_CONFIG);
    main_forget_tables();
    ok(dir_->file("gw1.cfg"));
    // No file is created and no error is shown: the save does nothing.
    EXPECT_FALSE(dir_->exists("gw1.cfg"));
    EXPECT_FALSE(is_managed("*FileDialog"));
    EXPECT_FALSE(is_managed("*ErrorDialog"));
}

}  // namespace
