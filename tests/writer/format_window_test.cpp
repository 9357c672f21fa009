// The formatting, view and file commands in the program's editor window, through its dispatcher:
// menus (recorded where they open and answered by id, or by keys queued before they open), the
// toolkit's dialogs answered from their loops, and the files, the document and the default
// logger's lines checked afterwards.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "fmt_edit.hpp"
#include "app_shell/child_processes.hpp"
#include "docx_files.hpp"
#include "list_labels.hpp"
#include "shell_support.hpp"
#include "support/scoped_env.hpp"

namespace kestova::writer::test {
namespace {

using ::testing::HasSubstr;
using kstv::test::poll_until;
using kstv::test::read_text;

// The menus the commands show: where each opened and its labels; each is answered with the next
// id of `answers` (0, dismissed, when they run out).
struct MenuRecord {
    // The point as the toolkit would receive it, with the UI scale already applied by the command,
    // so tests compare it with scaled values.
    int32_t x = 0, y = 0;
    std::vector<std::string> labels;
    // Runs parallel to `labels`, one entry per item, and keeps the state from the moment the menu
    // opened, before any answer takes effect.
    std::vector<bool> checked;
};
// These are globals because the menu hook is a plain function pointer with nowhere to carry test
// state. SetUp clears both, so no record or unused answer passes from one test to the next.
std::vector<MenuRecord> g_menus;
std::vector<int32_t> g_answers;
// Recording comes before answering, so a menu that ends up dismissed still leaves its entry. Each
// call uses up one answer, so a command that opens two menus takes two ids, in the order of
// opening.
int32_t recording_menu(kstv_ui_window*, const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) {
    MenuRecord record{x, y, {}, {}};
    for (int32_t i = 0; i < count; ++i) {
        // Building a std::string from a null pointer is undefined, so an item without a label is
        // stored as an empty string and keeps its index.
        record.labels.push_back(items[i].label != nullptr ? items[i].label : "");
        record.checked.push_back((items[i].flags & KSTV_MENU_CHECKED) != 0);
    }
    g_menus.push_back(record);
    // The check has to come before front(), which is undefined on an empty vector.
    if (g_answers.empty()) return 0;
    const int32_t id = g_answers.front();
    g_answers.erase(g_answers.begin());
    return id;
}

// Commands run to their end inside on_command, dialogs and menus included. Answers, queued keys
// and a DialogScript must therefore be in place before the call, and results can be checked right
// after it.
class FormatWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        w = open_window("en");
        // A failed open stops here, before the next line reads the editor through the pointer.
        ASSERT_NE(w, nullptr);
        e = w->editor.get();
        g_menus.clear();
        g_answers.clear();
    }
    // The window's menus answered by id from now on.
    void answer_menus(std::vector<int32_t> ids) {
        // Replaces the menu function of this one editor. A test that skips this call gets the
        // toolkit's real menus.
        e->show_context_menu = &recording_menu;
        // Replaces answers left from an earlier call instead of adding to them. The recorded menus
        // stay, so a test that counts them clears g_menus itself or reads back().
        g_answers = std::move(ids);
    }
    // Inserts at the caret, one paragraph per element. {"a", "b"} becomes "a\nb" with no newline
    // at the end, so no empty paragraph follows the last one.
    void text(const std::vector<std::string>& paras) {
        std::string joined;
        for (size_t i = 0; i < paras.size(); ++i) joined += (i ? "\n" : "") + paras[i];
        e->insert_text(joined);
    }
    void styles(const std::vector<int32_t>& values) {
        // The format list may lag behind the text after an insertion. Syncing gives each paragraph
        // its entry before the loop indexes it; `values` must not be longer than the list of
        // paragraphs.
        e->sync_para_fmts();
        for (size_t i = 0; i < values.size(); ++i) e->para_fmts[i].style = values[i];
    }
    // A .docx made by the program's own writer, holding one paragraph.
    std::string make_docx(const std::string& path, const std::string& paragraph) {
        // A separate editor writes the file, so the window's document, path and saved state stay
        // untouched.
        TextEditor maker;
        // EXPECT is used here and not ASSERT, because ASSERT returns without a value and this
        // function has to return the path.
        EXPECT_TRUE(maker.init());
        maker.insert_text(paragraph);
        EXPECT_TRUE(export_docx(maker, path));
        return path;
    }
    // Tells whether a command closed the window: 1 while it is open, 0 after an exit that went
    // through.
    size_t window_count() const { return WindowManager::instance().windows().size(); }

    MainWindow* w = nullptr;
    // Borrowed from w->editor, so it is good only as long as that window keeps its editor.
    TextEditor* e = nullptr;
};

// Commands pass logical points and the editor multiplies them by ui_scale. At 1.5 the columns
// menu, at (130, 96), has to open at (195, 144).
TEST_F(FormatWindowTest, MenusOpenAtTheirPointTimesTheUiScale) {
    text({"abc"});
    e->ui_scale = 1.5f;
    const struct {
        const char* id;
        int32_t x, y;  // logical
    } cases[] = {
        {"lay.columns", 130, 96},    {"lay.margins", 60, 96},        {"lay.orientation", 120, 96},
        {"lay.size", 150, 96},       {"des.pagecolor", 180, 96},     {"font.color", 420, 64},
        {"font.highlight", 450, 64}, {"des.bordercolor", 760, 64},   {"des.borderstyle", 700, 64},
        {"des.themes", 140, 96},     {"rev.language", 640, 64},      {"style.apply", 120, 90},
        {"style.pane", 640, 64},     {"par.linespace", 520, 64},     {"par.shading.dialog", 120, 90},
        {"par.bullets.custom", 240, 120}, {"par.number.custom", 240, 120}, {"font.family", 110, 64},
        {"font.size", 190, 64},      {"style.char", 640, 64},
    };
    // With no answers queued, each menu in the loop returns 0 and counts as dismissed.
    answer_menus({});
    for (const auto& c : cases) {
        // Cleared for each row, so the size check below counts the menus of this command alone.
        g_menus.clear();
        const auto before = paragraphs(*w);
        w->on_command(c.id);
        ASSERT_EQ(g_menus.size(), 1u) << c.id;
        // The product is cut to an integer in the same way on both sides, so a scale with
        // fractional results would still compare equal.
        EXPECT_EQ(g_menus[0].x, static_cast<int32_t>(c.x * 1.5f)) << c.id;
        EXPECT_EQ(g_menus[0].y, static_cast<int32_t>(c.y * 1.5f)) << c.id;
        EXPECT_EQ(paragraphs(*w), before) << c.id;  // dismissed: nothing changes
    }
    // Dismissing the columns and border menus must also leave the page settings, which the
    // paragraph comparison does not cover.
    EXPECT_EQ(e->columns, 1);
    EXPECT_EQ(e->page_border, false);
    // A choice is stored and logged; with a scale of 0 the logical point is used.
    e->ui_scale = 0;
    answer_menus({2});
    testing::internal::CaptureStderr();
    w->on_command("lay.columns");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("columns -> 2"));
    EXPECT_EQ(e->columns, 2);
    // answer_menus keeps the earlier records, so the newest one is read. Multiplying by the 0
    // scale would have given 0 here instead of 130.
    EXPECT_EQ(g_menus.back().x, 130);
    // The check mark shows the value before the choice: One is still marked although `columns` is
    // 2 by now.
    EXPECT_TRUE(g_menus.back().checked[0]);  // the current value was One
}

TEST_F(FormatWindowTest, RealMenusTakeQueuedKeys) {
    text({"red"});
    // Down, Down, Return before the menu opens: its second entry, Red.
    for (const int32_t key : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) press(nullptr, key);
    w->on_command("font.color");
    // Nothing was selected and the caret stood after the last letter, yet the existing text takes
    // the colour.
    EXPECT_EQ(e->char_fmt_at(0, 1).color, 0xFFE53935u);
}

TEST_F(FormatWindowTest, MoreColorsStartsThePickerOnBlackOrYellow) {
    text({"ab"});
    // Id 100 is the entry that opens the colour picker, in the font colour menu and in the
    // highlight menu alike.
    answer_menus({100, 100});
    // Both pickers are accepted untouched, so the colour that arrives in the text is the one the
    // picker started on.
    DialogScript script({DialogScript::accept(), DialogScript::accept()});
    w->on_command("font.color");
    w->on_command("font.highlight");
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[0], "KestovaColorWindow|Font Color");
    EXPECT_EQ(script.seen()[1], "KestovaColorWindow|Highlight Color");
    EXPECT_EQ(e->char_fmt_at(0, 0).color, 0xFF000000u);
    EXPECT_EQ(e->char_fmt_at(0, 0).highlight, 0xFFFFF176u);
}

TEST_F(FormatWindowTest, ChapterNumbersAreStampedAndOnlyThoseAreRemoved) {
    text({"Intro", "Scope", "Terms", "Body", "Detail", "plain"});
    // One value per paragraph: 1 to 3 are heading levels, and 0 is ordinary text that must get no
    // number.
    styles({1, 2, 2, 1, 3, 0});
    {
        // Numbering shows two dialogs, the form and then a closing message, while removal shows
        // only a message. The number of dialogs therefore tells which way the command went.
        DialogScript script({DialogScript::accept(), DialogScript::accept()});
        // The default logger writes to stderr, so the capture has to start before the command
        // runs.
        testing::internal::CaptureStderr();
        w->on_command("style.chapternumber");
        EXPECT_THAT(testing::internal::GetCapturedStderr(),
                    HasSubstr("chapter_numbering: stamped 5 headings sep='.' trailing=false"));
        ASSERT_EQ(script.seen().size(), 2u);
        EXPECT_EQ(script.seen()[0], "KestovaDialogWindow|Chapter Numbering");
    }
    // A level-2 heading counts up under its level 1, and a new level 1 starts the count again.
    // "Detail" is level 3 directly under "2 Body" with no level 2 between them, so the missing
    // level shows as 0: "2.0.1".
    EXPECT_EQ(paragraphs(*w),
              (std::vector<std::string>{"1 Intro", "1.1 Scope", "1.2 Terms", "2 Body", "2.0.1 Detail", "plain"}));
    // The heading's own number survives the removal.
    e->set_caret(3, 2);
    e->insert_text("2024 ");  // "2 2024 Body"
    {
        // The flag is set now, so the same command removes the numbers and asks for no form.
        DialogScript script({DialogScript::accept()});
        w->on_command("style.chapternumber");
    }
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"Intro", "Scope", "Terms", "2024 Body", "Detail", "plain"}));
    EXPECT_FALSE(e->headings_numbered);

    // Numbered, then a new document: the flag stays, the stamps are gone, so the first use
    // removes nothing from a heading that was never stamped.
    {
        DialogScript script({DialogScript::accept(), DialogScript::accept()});
        w->on_command("style.chapternumber");
    }
    ASSERT_TRUE(e->headings_numbered);
    // Without this, file.new would put up its question about unsaved changes, which no script here
    // answers.
    e->mark_saved();
    w->on_command("file.new");
    text({"2024 Budget"});
    styles({1});
    {
        // The flag carried over from the old document makes this use a removal. The heading has no
        // recorded stamp, so "2024" is its own text and has to stay.
        DialogScript script({DialogScript::accept()});
        w->on_command("style.chapternumber");
        EXPECT_EQ(script.seen().size(), 1u);  // the removal's message, no form
    }
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"2024 Budget"});
    // One undo takes a whole numbering back, stamps included.
    {
        // The removal cleared the flag, so this use numbers again: a form and a message.
        DialogScript script({DialogScript::accept(), DialogScript::accept()});
        w->on_command("style.chapternumber");
    }
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"1 2024 Budget"});
    w->on_command("edit.undo");
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"2024 Budget"});
    // The recorded stamp must go back together with the text. If it stayed, the format would claim
    // a number that the paragraph no longer shows.
    EXPECT_TRUE(e->para_fmts[0].chapter_number.empty());
}

TEST_F(FormatWindowTest, TheSeparatorsOfTheNumbering) {
    // `separator` is a position in the choice field and so also the number of Down presses.
    // `trailing` adds a mark after the last number: ")" for the bracket separator, and "." where
    // the separator is a space, as in "1 1. Two".
    const struct {
        int separator;
        bool trailing;
        std::vector<std::string> expected;
    } cases[] = {
        {1, true, {"1) One", "1)1) Two"}},
        {2, true, {"1. One", "1 1. Two"}},
        {0, false, {"1 One", "1.1 Two"}},
    };
    for (const auto& c : cases) {
        // Calling the editor directly skips the question about unsaved work that the file.new
        // command would ask.
        e->new_document();
        // A new document keeps this flag. Left set by the previous case, it would turn the command
        // into a removal.
        e->headings_numbered = false;
        text({"One", "Two"});
        styles({1, 2});
        const int separator = c.separator;
        const bool trailing = c.trailing;
        DialogScript script({[separator, trailing](kstv_ui_window* d) {
                                 // The choice field has the focus: Space opens it, Down moves.
                                 (void)d;
                                 // The first Return only closes the opened choice list. Tab then
                                 // moves on to the trailing option, Space ticks it, and the last
                                 // Return confirms the form. With separator 0 the list opens and
                                 // closes on its first row.
                                 press(nullptr, SDLK_SPACE);
                                 for (int i = 0; i < separator; ++i) press(nullptr, SDLK_DOWN);
                                 press(nullptr, SDLK_RETURN);
                                 press(nullptr, SDLK_TAB);
                                 if (trailing) press(nullptr, SDLK_SPACE);
                                 press(nullptr, SDLK_RETURN);
                             },
                             DialogScript::accept()});
        w->on_command("style.chapternumber");
        EXPECT_EQ(paragraphs(*w), c.expected) << c.separator;
    }
}

// Each command that replaces or closes the document asks first when there is unsaved work, also
// when only the formats changed; Cancel leaves everything as it was.
TEST_F(FormatWindowTest, ReplacingCommandsAskAboutUnsavedWork) {
    const std::string templates = home.str() + "/.kestova/templates";
    // The menu is built from this folder, so the template has to exist before the command runs.
    std::filesystem::create_directories(templates);
    make_docx(templates + "/Memo.docx", "from the template");
    const std::string recent = make_docx(temp.str() + "/recent.docx", "from the recent list");
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"typing", [&] { e->insert_text("!"); }},
        {"font.bold", [&] { w->on_command("font.bold"); }},
        {"style.nospacing", [&] { w->on_command("style.nospacing"); }},
    };
    const struct {
        const char* command;
        const char* question;
    } commands[] = {
        {"file.new", "KestovaListWindow|Unsaved changes"},
        {"file.newfromtemplate", "KestovaListWindow|Unsaved changes"},
        {"file.recent", "KestovaListWindow|Unsaved changes"},
        {"file.exit", "KestovaListWindow|Exit: unsaved changes"},
        {"file.close", "KestovaListWindow|Close Document: unsaved changes"},
    };
    for (const auto& change : changes) {
        for (const auto& c : commands) {
            // Each pair starts from a fresh document, so neither the text nor the modified state
            // of the previous pair can decide the result.
            e->new_document();
            text({"keep me"});
            // Inserting the text already modified the document. Marking it saved leaves the change
            // under test as the only reason for the question.
            e->mark_saved();
            change.change();
            ASSERT_TRUE(e->is_modified()) << change.what;
            e->recent_files = {recent};
            // Marks the list as loaded, so the command works with the entry set above and not with
            // the file in the home folder.
            e->recent_loaded = true;
            answer_menus({1});  // the template menu's first entry
            // The recent list's first row, then Cancel on the question.
            std::vector<DialogScript::Step> steps;
            // The recent list comes up before the question, so this command needs a choice first.
            // For the others the question is the only dialog.
            if (std::string(c.command) == "file.recent") steps.push_back(DialogScript::choose_row(0));
            steps.push_back(DialogScript::cancel());
            DialogScript script(steps);
            w->on_command(c.command);
            ASSERT_FALSE(script.seen().empty()) << c.command;
            // The question is the last dialog in each case, but for file.recent it is the second,
            // so back() is compared and not the first.
            EXPECT_EQ(script.seen().back(), c.question) << c.command << " " << change.what;
            EXPECT_EQ(window_count(), 1u) << c.command;
            // Only the start is compared, because the typing case has made the text "keep me!".
            EXPECT_EQ(paragraphs(*w)[0].rfind("keep me", 0), 0u) << c.command << " " << change.what;
            // Cancel must not mark the work as saved, or the next command would drop it without
            // asking.
            EXPECT_TRUE(e->is_modified());
        }
    }
    // Don't Save goes on: the template comes in as an untitled, saved document.
    DialogScript script({DialogScript::choose_row(1)});
    answer_menus({1});
    w->on_command("file.newfromtemplate");
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"from the template"});
    EXPECT_TRUE(e->path.empty());
    EXPECT_FALSE(e->is_modified());
    // A document without unsaved work closes without a question.
    DialogScript none({});
    w->on_command("file.exit");
    EXPECT_TRUE(none.seen().empty());
    // No member of the window is read from here on, since the exit has closed it.
    EXPECT_EQ(window_count(), 0u);
}

TEST_F(FormatWindowTest, TemplatesListOnlyDocxFiles) {
    const std::string templates = home.str() + "/.kestova/templates";
    // A folder whose name ends in .docx, which must not be offered as a template.
    std::filesystem::create_directories(templates + "/sub.docx");
    // All four files hold the same kind of content, so only the name decides. Extensions all in
    // lower or all in upper case are listed; the mixed "memo.Docx" and "old.doc" are not.
    for (const char* name : {"Report.docx", "notes.DOCX", "memo.Docx", "old.doc"}) make_docx(templates + "/" + name, name);
    answer_menus({});
    w->on_command("file.newfromtemplate");
    ASSERT_EQ(g_menus.size(), 1u);
    std::vector<std::string> labels = g_menus[0].labels;
    // A folder is read in no fixed order, so the labels are sorted. The comparison is by byte,
    // which puts "R" before "n".
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Report", "notes"}));
}

TEST_F(FormatWindowTest, RecentFilesKeepTwelveAndReadCrLf) {
    const std::string file = home.str() + "/.kestova/writer.recent";
    // Thirteen additions to a list of twelve: the newest goes to the front and file1, the oldest,
    // drops off the end. The file is written the same way, from file13 down to file2.
    for (int i = 1; i <= 13; ++i) e->recent_add("/docs/file" + std::to_string(i) + ".docx");
    std::string expected;
    for (int i = 13; i >= 2; --i) expected += "/docs/file" + std::to_string(i) + ".docx\n";
    EXPECT_EQ(read_text(file), expected);
    // A path already in the list moves to the front and is not added twice, so the size stays at
    // 12.
    e->recent_add("/docs/file5.docx");
    EXPECT_EQ(e->recent_files.front(), "/docs/file5.docx");
    EXPECT_EQ(e->recent_files.size(), 12u);
    e->recent_add("/docs/FILE5.docx");  // another path: case counts
    // FILE5 went in as a new front entry and pushed file5 to second place; treated as the same
    // path, it would have replaced it.
    EXPECT_EQ(e->recent_files[1], "/docs/file5.docx");

    // Another editor reads the file once: CR LF ends, blank lines skipped, at most 12 of 20.
    {
        std::ofstream out(file, std::ios::binary);
        // Blank lines stand at the start and between the two paths, where counting them would
        // shift the indexes checked below.
        out << "\r\n/a/one.docx\r\n\r\n/a/two.docx\r\n";
        for (int i = 0; i < 20; ++i) out << "/b/" << i << ".docx\n";
    }
    // A fresh editor is needed, since `e` already holds its own list and would not read the
    // changed file.
    TextEditor other;
    ASSERT_TRUE(other.init());
    other.load_recent();
    // The two CR LF paths and the first ten of the twenty /b/ paths make up the twelve.
    ASSERT_EQ(other.recent_files.size(), 12u);
    EXPECT_EQ(other.recent_files[0], "/a/one.docx");
    EXPECT_EQ(other.recent_files[1], "/a/two.docx");
    // A FIFO in the file's place is not read (no hang) and leaves the list empty.
    std::filesystem::remove(file);
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would stop the test forever.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    TextEditor third;
    ASSERT_TRUE(third.init());
    third.load_recent();
    EXPECT_TRUE(third.recent_files.empty());
}

TEST_F(FormatWindowTest, RecentOpenMovesToTheFrontOrForgetsAMissingFile) {
    const std::string a = make_docx(temp.str() + "/a.docx", "alpha");
    // The missing file comes first, so choosing row 1 opens the real one and moves it ahead.
    e->recent_files = {temp.str() + "/gone.docx", a};
    e->recent_loaded = true;
    {
        DialogScript script({DialogScript::choose_row(1)});
        w->on_command("file.recent");
        EXPECT_EQ(script.seen()[0], "KestovaListWindow|Recent Files");
    }
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"alpha"});
    EXPECT_EQ(e->path.string(), a);
    EXPECT_EQ(e->recent_files.front(), a);
    {
        // The failure is told as File > Open tells it, with its reason.
        std::string shown;
        // Row 1 is now the missing file, because the opened one went to the front. The second step
        // copies the message text while the dialog is still open, then accepts it.
        DialogScript script({DialogScript::choose_row(1), [&shown](kstv_ui_window* d) {
                                 char text[512] = "";
                                 kstv_ui_test_dialog_text(d, text, sizeof text, nullptr);
                                 shown = text;
                                 DialogScript::accept()(d);
                             }});
        w->on_command("file.recent");
        ASSERT_EQ(script.seen().size(), 2u);
        EXPECT_EQ(script.seen()[1], "KestovaPromptWindow|Open");
        // Only the start is compared; the message may go on after the reason.
        EXPECT_EQ(shown.rfind("Could not open the document.\nThe file was not found.", 0), 0u) << shown;
    }
    // A failed open has to leave the current document in place.
    EXPECT_EQ(paragraphs(*w), std::vector<std::string>{"alpha"});
    EXPECT_EQ(e->recent_files, std::vector<std::string>{a});
    // The forgotten entry goes from the file on disk as well as from the list in memory.
    EXPECT_EQ(read_text(home.str() + "/.kestova/writer.recent"), a + "\n");
    // An empty list says so.
    e->recent_files.clear();
    DialogScript script({DialogScript::accept()});
    w->on_command("file.recent");
    EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaPromptWindow|Recent Files"});
}

// Has the signature of the C time() function and fills `out` as well, so it can stand in whichever
// way the caller reads the result.
time_t fixed_time(time_t* out) {
    const time_t t = 1710495005;  // 2024-03-15, local time decides the digits
    if (out != nullptr) *out = t;
    return t;
}

std::vector<std::string> file_names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error_code overload, a folder that does not exist gives an empty list and no
    // exception. Sorting makes the order independent of the file system.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FormatWindowTest, TwoVersionsInOneSecondAreTwoFiles) {
    const std::string report = make_docx(temp.str() + "/Report.docx", "report");
    ASSERT_TRUE(w->open_document(report));
    // With the clock stopped, both snapshots get the same time stamp and so compete for one file
    // name.
    e->wall_time = &fixed_time;
    // Save, save again, then cancel the list.
    DialogScript script({DialogScript::choose_row(0), DialogScript::accept(), DialogScript::choose_row(0),
                         DialogScript::type_and_accept("second"), DialogScript::cancel()});
    testing::internal::CaptureStderr();
    w->on_command("file.versions");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("versions: saved snapshot '"));
    const auto names = file_names(temp.str() + "/Report.versions");
    ASSERT_EQ(names.size(), 2u);
    // Only the shape is checked, because the digits depend on the local time zone.
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Report_\\d{8}_\\d{6}\\.docx"))) << names[0];
    // The 5 characters cut off are ".docx", and "_2" goes before the extension. The plain name
    // sorts first because "." comes before "_" in byte order.
    EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 5) + "_2.docx");
    ASSERT_EQ(e->versions.size(), 2u);
    EXPECT_TRUE(e->versions[0].comment.empty());
    EXPECT_EQ(e->versions[1].comment, "second");
    // If both entries named one file, the second save would have overwritten the first version.
    EXPECT_NE(e->versions[0].path, e->versions[1].path);
    EXPECT_TRUE(std::regex_match(e->versions[0].stamp, std::regex("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d")));
    // Both files are whole documents; saving a version changes neither path nor saved state.
    std::vector<std::string> paras;
    EXPECT_TRUE(read_docx_paragraphs(e->versions[1].path, paras));
    EXPECT_EQ(paras, std::vector<std::string>{"report"});
    EXPECT_EQ(e->path.string(), report);
    EXPECT_FALSE(e->is_modified());
}

TEST_F(FormatWindowTest, AnUnsavedDocumentsVersionsGoToAPrivateTemporaryFolder) {
    // Language mode 1 gives Spanish dialog titles, and the file name takes the Spanish word
    // "Documento" because the document has no name of its own.
    e->language_mode = 1;
    text({"borrador"});
    DialogScript script({DialogScript::choose_row(0), DialogScript::accept(), DialogScript::cancel()});
    w->on_command("file.versions");
    const std::string folder = temp.str() + "/kestova_writer_versions";
    struct stat st {};
    // lstat looks at the entry itself, so a link in this place would show as a link and not as the
    // folder it points to.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    // Only the owner may list, enter or write the folder, since it sits in a temporary directory
    // that users may share.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto names = file_names(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex("Documento_\\d{8}_\\d{6}\\.docx"))) << names[0];
    EXPECT_EQ(script.seen()[0], "KestovaListWindow|Versiones del documento");

    // A link planted in the folder's place is refused: nothing written through it.
    std::filesystem::remove_all(folder);
    const std::string elsewhere = temp.str() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, folder);
    // One step more than a successful save: after the comment prompt comes the message about the
    // refusal, then the list again.
    DialogScript refused({DialogScript::choose_row(0), DialogScript::accept(), DialogScript::accept(),
                          DialogScript::cancel()});
    w->on_command("file.versions");
    EXPECT_EQ(refused.seen()[2], "KestovaPromptWindow|Versiones");
    EXPECT_TRUE(file_names(elsewhere).empty());
    // The one entry is from the earlier save; a refused save must not list a version that has no
    // file.
    EXPECT_EQ(e->versions.size(), 1u);
    // Another user's folder in its place is refused too (only root can hand one over here).
    if (::geteuid() == 0) {
        // Removes the link alone, not the folder it points to, so that a real folder can take its
        // place.
        std::filesystem::remove(folder);
        std::filesystem::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
        DialogScript foreign({DialogScript::choose_row(0), DialogScript::accept(), DialogScript::accept(),
                              DialogScript::cancel()});
        w->on_command("file.versions");
        EXPECT_EQ(foreign.seen()[2], "KestovaPromptWindow|Versiones");
        EXPECT_TRUE(file_names(folder).empty());
    }
}

// A stand-in xdg-open on PATH that records its arguments, one file per call (calls may run at once).
class ShellOpenTest : public FormatWindowTest {
protected:
    void SetUp() override {
        FormatWindowTest::SetUp();
        bin = temp.str() + "/bin";
        record = temp.str() + "/calls";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(record);
        std::ofstream script(bin + "/xdg-open");
        // Each argument is written in its own brackets, so one argument with spaces, "[a b]",
        // differs from two, "[a][b]". The line goes to a .tmp file named by process id and is then
        // renamed to .call, so a reader finds either no file or a complete one.
        script << "#!/bin/sh\ndir='" << record << "'\nline=''\nfor a in \"$@\"; do line=\"$line[$a]\"; done\n"
               << "printf '%s\\n' \"$line\" > \"$dir/$$.tmp\" && mv \"$dir/$$.tmp\" \"$dir/$$.call\"\n";
        // Closing writes out the buffer and lets go of the file; Linux refuses to run a file that
        // is still open for writing.
        script.close();
        ::chmod((bin + "/xdg-open").c_str(), 0755);
        path.set("PATH", bin + ":" + std::string(std::getenv("PATH")));
        output_system().open = &open_with_xdg_open;  // the real opener, found on PATH
    }
    // The lines recorded once `count` calls have ended, sorted (the calls end in any order).
    std::vector<std::string> calls(size_t count) {
        const auto ended = [&] {
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(record))
                if (entry.path().extension() == ".call") files.push_back(entry.path().string());
            return files;
        };
        // A timeout is not reported here. The lines found so far are returned, and the caller's
        // comparison fails showing what is missing.
        poll_until([&] { return ended().size() >= count; }, std::chrono::milliseconds(5000));
        std::vector<std::string> lines;
        for (const std::string& file : ended()) {
            std::istringstream in(read_text(file));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // States of this process's children ('Z' for one that ended and was not reaped).
    static std::string child_states() {
        std::string states;
        DIR* proc = ::opendir("/proc");
        for (dirent* entry; proc != nullptr && (entry = ::readdir(proc)) != nullptr;) {
            // Entries of /proc that are not processes have no readable stat line and are passed
            // over below. So is a process that ends while the folder is being read.
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // The command name stands in brackets and may itself hold spaces or brackets, so the
            // fields are counted from the last one.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            // Skips ") ", which leaves the state letter and the parent's process id as the next
            // two fields.
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent == ::getpid()) states += state;
        }
        if (proc != nullptr) ::closedir(proc);
        return states;
    }
    std::string bin, record;
    kstv::test::ScopedEnv path;
};

TEST_F(ShellOpenTest, TargetsReachXdgOpenAsOneArgumentAndNoZombieStays) {
    // None of these may start a process: file:, javascript: and ftps: are refused as schemes, and
    // the last is not valid UTF-8.
    for (const char* refused : {"file:///etc/passwd", "javascript:x", "ftps://h", "\xC3(bad utf-8)"}) e->shell_open(refused);
    // The space and the semicolon have to arrive as plain characters of one argument, which shows
    // that no shell takes the target apart.
    e->shell_open("/tmp/a b;rm x");
    e->shell_open("HTTPS://h/x");
    // A target that starts with a dash would be read as an option, so it is passed on as "./-rf".
    e->shell_open("-rf");
    // Exactly three lines also shows that the refused targets made no call. Sorted by byte, "."
    // comes before "/" and "/" before "H".
    EXPECT_EQ(calls(3), (std::vector<std::string>{"[./-rf]", "[/tmp/a b;rm x]", "[HTTPS://h/x]"}));
    // Once they have ended, the next frame reaps them.
    ASSERT_TRUE(poll_until([] { return child_states().find_first_not_of('Z') == std::string::npos; },
                           std::chrono::milliseconds(5000)));
    // Reaping happens while a frame is drawn, so a repaint is requested and the loop is run for a
    // moment. Until then the ended children stay as zombies.
    kstv_ui_request_repaint(w->window);
    kstv_ui_test_pump(20);
    EXPECT_EQ(child_states(), "");
}

TEST_F(ShellOpenTest, HelpCommandsOpenTheirAddressesAndSaySo) {
    DialogScript script({DialogScript::accept(), DialogScript::accept(), DialogScript::accept()});
    w->on_command("help.help");
    w->on_command("help.training");
    w->on_command("help.feedback");
    // The three openers run independently and end in any order, so the lines are matched without
    // regard to order. The closing bracket in each pattern pins the end of the address.
    const auto lines = calls(3);
    EXPECT_THAT(lines, testing::UnorderedElementsAre(HasSubstr("/help/writer]"), HasSubstr("/training/writer]"),
                                                     testing::AllOf(testing::StartsWith("[mailto:"),
                                                                    HasSubstr("?subject=Kestova%20Writer%20Feedback]"))));
    EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|Help", "KestovaPromptWindow|Training",
                                                       "KestovaPromptWindow|Feedback"}));
}

TEST_F(FormatWindowTest, WatermarkCancelKeepsAndAConfirmedEmptyTextRemoves) {
    e->watermark = "DRAFT";
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("des.watermark");
        EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaDialogWindow|Watermark"});
    }
    EXPECT_EQ(e->watermark, "DRAFT");
    {
        // The typed text takes the place of the old watermark; it is not added after "DRAFT".
        DialogScript script({DialogScript::type_and_accept("CONFIDENTIAL")});
        w->on_command("des.watermark");
    }
    EXPECT_EQ(e->watermark, "CONFIDENTIAL");
    {
        // The field opens with the current text, so it is selected and deleted before Return. An
        // empty text that was confirmed is a request to remove, unlike Cancel above.
        DialogScript script({[](kstv_ui_window* d) {
            press(d, SDLK_a, KMOD_LCTRL);
            press(d, SDLK_BACKSPACE);
            press(d, SDLK_RETURN);
        }});
        testing::internal::CaptureStderr();
        w->on_command("des.watermark");
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("watermark -> \"\""));
    }
    EXPECT_EQ(e->watermark, "");
}

TEST_F(FormatWindowTest, CustomShadingTakesSixHexDigitsOnly) {
    text({"shade"});
    // Refused in turn: a letter outside A to F, five digits, two # signs and seven digits. One
    // leading # and either letter case are accepted, and the stored colour gets full opacity, FF,
    // in front.
    const struct {
        const char* answer;
        uint32_t shading;  // 0: the answer changes nothing
    } cases[] = {{"1A2B3G", 0}, {"1A2B3", 0}, {"##1A2B3C", 0}, {"1A2B3C4", 0},
                 {"#1a2B3c", 0xFF1A2B3C}, {"1A2B3C", 0xFF1A2B3C}};
    for (const auto& c : cases) {
        e->sync_para_fmts();
        // A starting colour that no answer produces, so a refused answer can be told from an
        // accepted one.
        e->para_fmts[0].shading = 0xFF445566;
        answer_menus({8});  // "Custom…"
        DialogScript script({DialogScript::type_and_accept(c.answer)});
        w->on_command("par.shading.dialog");
        EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaPromptWindow|Custom Shading"});
        EXPECT_EQ(e->para_fmts[0].shading, c.shading != 0 ? c.shading : 0xFF445566u) << c.answer;
    }
}

TEST_F(FormatWindowTest, GoToPageReadsLeadingDigitsWithinThePages) {
    text({"a"});
    // "3rd" reads as page 3 and scrolls to the third top, 2000. "99" is held to page 5 at 4000,
    // and "0" and "abc" both end at the first page.
    const struct {
        const char* answer;
        float scroll;
    } cases[] = {{"3rd", 2000}, {"abc", 0}, {"99", 4000}, {"0", 0}, {"5", 4000}, {"2", 1000}};
    for (const auto& c : cases) {
        // Five pages as a paint leaves them (the window paints again while the prompt is open).
        e->page_tops = {0, 1000, 2000, 3000, 4000};
        // Content of 5000 in a view of 800 can scroll down to 4200, so the last page's top at 4000
        // is within reach.
        e->content_height = 5000;
        e->viewport_height = 800;
        // Matches none of the expected positions, so an answer that leads to the top has to move
        // the view to pass.
        e->scroll_y = 1234;
        DialogScript script({DialogScript::type_and_accept(c.answer)});
        w->on_command("edit.gotopage");
        EXPECT_FLOAT_EQ(e->scroll_y, c.scroll) << c.answer;
        EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaPromptWindow|Go To Page"});
    }
    // Before any paint there are no page tops: the top.
    e->page_tops.clear();
    e->scroll_y = 50;
    DialogScript script({DialogScript::type_and_accept("4")});
    w->on_command("edit.gotopage");
    EXPECT_FLOAT_EQ(e->scroll_y, 0);
}

// A global, because the editor's hook is a plain function pointer; the loop changes it between
// cases.
int32_t g_abi = 10;
int32_t fake_abi() { return g_abi; }

TEST_F(FormatWindowTest, FullScreenAndReadingModeFollowTheToolkitVersion) {
    e->toolkit_abi = &fake_abi;
    // Version 4 is the first with both modes. On version 3 the commands leave them off, so the
    // second full-screen call must not switch anything on either.
    const struct {
        int32_t abi;
        bool full_screen, read_mode;
    } cases[] = {{3, false, false}, {4, true, true}, {10, true, true}};
    for (const auto& c : cases) {
        g_abi = c.abi;
        w->on_command("view.fullscr");
        EXPECT_EQ(e->full_screen, c.full_screen) << c.abi;
        w->on_command("view.fullscr");
        EXPECT_FALSE(e->full_screen);
        w->on_command("view.read");
        EXPECT_EQ(e->read_mode, c.read_mode) << c.abi;
        press(w->window, SDLK_ESCAPE);  // Escape leaves reading mode
        // The key is only queued by press, so the loop has to run before the mode can change.
        kstv_ui_test_pump(10);
        EXPECT_FALSE(e->read_mode);
    }
}

TEST_F(FormatWindowTest, StyleDesignerDeletesAndRenumbers) {
    text({"abc"});
    // Character styles are referred to by position plus one, so 1 is "One" and 3 is "Three"; 0
    // means no character style.
    for (const char* name : {"One", "Two", "Three"}) e->char_styles.push_back({name, {}});
    e->sync_char_fmts();
    // Gives each letter its own style, a to c with 1 to 3, so that each effect of the deletion
    // shows on a different letter.
    for (int32_t i = 0; i < 3; ++i) edit_fmt(*e, 0, static_cast<size_t>(i), [&](TextEditor::CharFmt& f) { f.style = i + 1; });
    answer_menus({3});  // Delete
    // Rows count from 0 and the first eight are paragraph styles, so row 9 is the second character
    // style, "Two".
    DialogScript script({DialogScript::choose_row(9)});  // 8 paragraph styles, then One, Two
    w->on_command("style.designer");
    ASSERT_EQ(e->char_styles.size(), 2u);
    EXPECT_EQ(e->char_styles[1].name, "Three");
    // After "Two" is gone, a reference below it stays at 1, a reference to it falls back to 0, and
    // the 3 for "Three" moves down to 2.
    EXPECT_EQ(e->char_fmt_at(0, 0).style, 1);
    EXPECT_EQ(e->char_fmt_at(0, 1).style, 0);
    EXPECT_EQ(e->char_fmt_at(0, 2).style, 2);
    EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaListWindow|Styles Manager"});
}

TEST_F(FormatWindowTest, EmphasisAndNewCharacterStyle) {
    text({"word"});
    w->on_command("style.emphasis");
    // The second use has to find the style the first one made: it adds no duplicate and does not
    // switch the italics off.
    w->on_command("style.emphasis");
    ASSERT_EQ(e->char_styles.size(), 1u);
    // The character holds only a reference to the style, so it is resolved first to see the flags
    // the style brings.
    EXPECT_EQ(e->resolve_char_fmt(e->char_fmt_at(0, 0)).flags, records::kItalic);
    // An empty table: the menu command opens the new-style prompt instead.
    e->char_styles.clear();
    DialogScript script({DialogScript::type_and_accept("Mine")});
    w->on_command("style.apply_char");
    ASSERT_EQ(e->char_styles.size(), 1u);
    EXPECT_EQ(e->char_styles[0].name, "Mine");
    // The new style is applied to the text as well as added to the table.
    EXPECT_EQ(e->char_fmt_at(0, 2).style, 1);
}

TEST_F(FormatWindowTest, FindDialogsTakeASelectionInOneParagraph) {
    text({"cat dog cat", "bird"});
    // The selection runs from the anchor to the caret, so these lines select the first "cat"
    // without any key presses.
    e->anchor_para = 0;
    e->anchor_offset = 0;
    e->set_caret(0, 3);
    {
        // The first dialog takes the find text already filled in from the selection; the second
        // reports the result.
        DialogScript script({DialogScript::accept(), DialogScript::accept()});
        w->on_command("edit.findall");
        EXPECT_EQ(script.seen()[1], "KestovaPromptWindow|Find All");
    }
    EXPECT_EQ(e->find_text, "cat");
    EXPECT_EQ(e->find_hits.size(), 2u);
    // Across two paragraphs the find text stays.
    e->anchor_para = 0;
    // Moving only the caret to the next paragraph stretches the selection over both. A find text
    // is taken from within one paragraph, so the earlier "cat" has to stay.
    e->set_caret(1, 2);
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("edit.replace");
    }
    EXPECT_EQ(e->find_text, "cat");
}

TEST_F(FormatWindowTest, ThemesFontsAndAccents) {
    text({"one", "two"});
    answer_menus({5});  // Slate
    testing::internal::CaptureStderr();
    w->on_command("des.themes");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("theme -> Slate (font Arial, accent 0xff455a64)"));
    // Checked on the last letter of the second paragraph, which shows that the theme reaches the
    // whole document and not just one paragraph.
    EXPECT_EQ(e->char_fmt_at(1, 2).font_family, "Arial");
    EXPECT_EQ(e->theme_accent, 0xFF455A64u);
    // Applying a theme to the whole text must not leave that text selected, or the next key typed
    // would replace it.
    EXPECT_FALSE(e->has_selection());
    w->on_command("des.fonts");  // the next row, Office: its font, the accent kept
    EXPECT_EQ(e->char_fmt_at(0, 0).font_family, "Calibri");
    // The default changes along with the existing text, so both follow the same font.
    EXPECT_EQ(e->default_font_family, "Calibri");
    EXPECT_EQ(e->theme_accent, 0xFF455A64u);
    w->on_command("des.colors");
    EXPECT_EQ(e->theme_accent, 0xFF7B341Eu);  // Garamond
    // A colour chosen while the border is off switches it on; No border keeps the width.
    answer_menus({3, 1, 2});
    w->on_command("des.borderstyle");  // Thick
    w->on_command("des.borderstyle");  // No border
    EXPECT_FALSE(e->page_border);
    w->on_command("des.bordercolor");  // Black
    EXPECT_TRUE(e->page_border);
    // The width of 3 was set by Thick before the border went off, and it comes back when the
    // colour switches the border on.
    EXPECT_FLOAT_EQ(e->page_border_width, 3.0f);
    EXPECT_EQ(e->page_border_color, 0xFF000000u);
}

TEST_F(FormatWindowTest, IndentFormsAndNumberingStart) {
    text({"para"});
    {
        DialogScript script({DialogScript::type_and_accept("18")});
        w->on_command("lay.indentfrench");
        EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaDialogWindow|Hanging Indent"});
    }
    // A hanging indent is stored as a negative first-line indent, so the typed 18 becomes -18.
    EXPECT_FLOAT_EQ(e->para_fmts[0].first_line, -18);
    // Values outside the range are refused and not moved to the nearest limit, so the -18 from
    // above stays.
    for (const char* out_of_range : {"289", "-1"}) {
        DialogScript script({DialogScript::type_and_accept(out_of_range)});
        w->on_command("lay.indentfirst");
        EXPECT_FLOAT_EQ(e->para_fmts[0].first_line, -18) << out_of_range;
    }
    // Unlike the indents, the start number is held to 1 through 9999: 12345 becomes 9999, and 0
    // and -5 become 1. Cancelling the start prompt still makes the paragraph a numbered one.
    const struct {
        std::function<void(kstv_ui_window*)> answer;
        int32_t start;
    } starts[] = {{DialogScript::type_and_accept("12345"), 9999}, {DialogScript::type_and_accept("0"), 1},
                  {DialogScript::type_and_accept("-5"), 1},      {DialogScript::cancel(), 1},
                  {DialogScript::type_and_accept("7"), 7}};
    for (const auto& c : starts) {
        answer_menus({3});  // i, ii, iii
        DialogScript script({c.answer});
        w->on_command("par.number.custom");
        EXPECT_EQ(e->para_fmts[0].list_kind, 2);
        // The menu ids count from 1 and the stored format from 0, so entry 3 is format 2.
        EXPECT_EQ(e->para_fmts[0].number_format, 2);
        EXPECT_EQ(e->para_fmts[0].number_start, c.start);
    }
}

// Custom Numbering over the last two of five numbered paragraphs starts them as a list of their
// own at the typed start; Enter inside the restarted item carries the list on.
TEST_F(FormatWindowTest, CustomNumberingRestartsTheListAtItsFirstParagraph) {
    text({"one", "two", "three", "four", "five"});
    e->sync_para_fmts();
    for (auto& f : e->para_fmts) f.list_kind = 2;
    // Numbers are not stored in the paragraphs. ListLabels works them out by walking all formats
    // in order from the first, carrying its count along, so each check needs a new one.
    const auto numbers = [&] {
        paint::ListLabels labels;
        std::vector<int32_t> out;
        for (const auto& f : e->para_fmts) {
            labels.next(f);
            out.push_back(labels.number());
        }
        return out;
    };
    ASSERT_EQ(numbers(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // Selects from the start of "four" into "five", the fourth and fifth paragraphs.
    e->anchor_para = 3;
    e->anchor_offset = 0;
    e->set_caret(4, 2);
    answer_menus({1});  // 1, 2, 3
    {
        DialogScript script({DialogScript::type_and_accept("1")});
        w->on_command("par.number.custom");
    }
    // The fourth paragraph starts again at 1 and the fifth follows with 2. The first three keep
    // their numbers, so the restart does not reach backwards.
    EXPECT_EQ(numbers(), (std::vector<int32_t>{1, 2, 3, 1, 2}));
    // An anchor of -1 means no selection, so the split below works on a plain caret.
    e->anchor_para = -1;
    e->set_caret(3, 2);
    // Splits "four" after two letters. The new paragraph takes its format from the restarted one
    // but must not restart as well, or the numbers would end in 1, 1, 2 and not 1, 2, 3.
    e->do_split(3, 2);
    EXPECT_EQ(numbers(), (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
    w->on_command("edit.undo");
    EXPECT_EQ(numbers(), (std::vector<int32_t>{1, 2, 3, 1, 2}));
}

TEST_F(FormatWindowTest, ParagraphStyleMenuChecksNoSpacingAlone) {
    text({"para"});
    w->on_command("style.nospacing");
    answer_menus({4});  // Heading 2
    w->on_command("style.apply");
    ASSERT_EQ(g_menus.size(), 1u);
    // The paragraph's style value is 0 here, the same as a plain paragraph, so the first row has
    // to look at no_spacing too or both rows would be checked.
    EXPECT_EQ(g_menus[0].checked, (std::vector<bool>{false, true, false, false, false, false, false, false}));
    EXPECT_EQ(e->para_fmts[0].style, 2);
    // Choosing a heading clears the no-spacing mark, so the two choices exclude each other.
    EXPECT_FALSE(e->para_fmts[0].no_spacing);
    answer_menus({2});
    w->on_command("style.pane");  // No Spacing again
    EXPECT_TRUE(e->para_fmts[0].no_spacing);
    // The other direction: No Spacing takes the heading level away again.
    EXPECT_EQ(e->para_fmts[0].style, 0);
}

}  // namespace
}  // namespace kestova::writer::test
