// The open and save file dialogs: the toolkit's own chooser, answered through the test seam.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <fstream>
#include <string>

#include "dialog_support.hpp"
#include "dialogs/folder_listing.hpp"
#include "support/scoped_env.hpp"

namespace kstv::test {
namespace {

// Runs the open and save choosers on a small temporary folder. A test builds its options, and
// run() arms a script, makes the call and gathers the result, path, length, error and title in an
// Outcome. Scripts work by keyboard alone, so they rest on the focus order: folder list, file
// list, name field, filter list, with the name field focused at opening. Where a save raises the
// replace question, the running script arms a second one for it before pressing Enter.
// FolderPatterns at the end checks the matching and path helpers with no dialog.
class FileDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The mixed case of a.CSV and b.csv, and d.tsv against the pattern *.TSV, is what the
        // filter test relies on.
        for (const char* f : {"a.CSV", "b.csv", "c.txt", "d.tsv"}) touch(dir_ / f);
        // Must come before the file inside it: an ofstream creates no folders, and touch does not
        // report a failure.
        std::filesystem::create_directory(dir_ / "sub");
        touch(dir_ / "sub" / "inner.txt");
    }
    static void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

    struct Outcome {
        kstv_result result;
        // Filled only for a chosen path; empty after a cancel or an error.
        std::string path;
        // The path's length without the terminator, 0 after a cancel, or the bytes needed with the
        // terminator when the buffer is too small.
        int32_t len;
        kstv_error err;
        int32_t shown;
        std::string title;
    };
    Outcome run(bool save, kstv_ui_file_dialog_options o, std::function<void(kstv_ui_window*)> steps,
                int32_t cap = 512) {
        DialogScript script(std::move(steps));
        // At least one byte, so back() is valid even for a capacity of 0. The last byte is set to
        // NUL to end the filling.
        std::vector<char> out(static_cast<size_t>(std::max(cap, 1)), 'z');
        out.back() = '\0';
        // The -5 here and the 99 below are marks: a test that expects 0 proves that the call wrote
        // it.
        int32_t len = -5;
        kstv_error err{};
        err.code = 99;
        const kstv_result r = save ? kstv_ui_save_file_dialog(nullptr, &o, out.data(), cap, &len, &err)
                                   : kstv_ui_open_file_dialog(nullptr, &o, out.data(), cap, &len, &err);
        return {r, r == KSTV_OK && len > 0 ? std::string(out.data()) : std::string(), len, err, script.shown, script.title};
    }
    kstv_ui_file_dialog_options options(const char* initial = nullptr) {
        // The options hold only a pointer, so the fixture owns the text. A second options() call
        // replaces it; finish with the earlier options first.
        initial_ = initial != nullptr ? initial : dir_.str();
        kstv_ui_file_dialog_options o{};
        o.struct_size = sizeof o;
        o.initial_path = initial_.c_str();
        o.filters = filters_;
        // Counts pairs, not strings: the six entries of filters_ are three labels, each followed
        // by its patterns.
        o.filter_count = 3;
        return o;
    }
    static void type_and_enter(kstv_ui_window* d, const char* text) {
        // Clears the name already in the field. The focus must be there, as it is at opening and
        // after a typed path was refused or a folder entered.
        press_key(d, SDLK_a, KMOD_LCTRL);
        type_text(d, text);
        press_key(d, SDLK_RETURN);
    }
    std::string at(const std::string& name) const { return dir_.str() + "/" + name; }

    TempDir dir_;
    std::string initial_;
    // Index 0 is the tables, 1 the text files, 2 everything; selected_filter uses these numbers.
    const char* filters_[6] = {"Tables (*.csv;*.tsv)", "*.csv;*.TSV", "Text", "*.txt", "All", "*.*"};
};

TEST_F(FileDialogTest, BadArgumentsShowNothing) {
    DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
    kstv_ui_file_dialog_options o{};
    char out[8];
    int32_t len = 77;
    kstv_error err{};
    // A capacity of 0 here, then null options, then a null buffer, the last with a null error as
    // well. The length keeps its 77 throughout.
    EXPECT_EQ(kstv_ui_open_file_dialog(nullptr, &o, out, 0, &len, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "invalid file-dialog args");
    EXPECT_EQ(kstv_ui_save_file_dialog(nullptr, nullptr, out, 8, &len, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_save_file_dialog(nullptr, &o, nullptr, 8, &len, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(len, 77);
    EXPECT_EQ(script.shown, 0);
}

TEST_F(FileDialogTest, CancelGivesZeroAndAnEmptyMessage) {
    ScopedEnv env;
    // Fixes the language, so the title below does not depend on the machine's settings.
    env.set("KESTOVA_LANG", "en");
    const Outcome o = run(false, options(), [](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
    EXPECT_EQ(o.result, KSTV_OK);
    EXPECT_EQ(o.len, 0);
    // A cancel is a success with length 0, and the error record is cleared from 99.
    EXPECT_EQ(o.err.code, 0);
    EXPECT_STREQ(o.err.message, "");
    EXPECT_EQ(o.title, "Open");
    EXPECT_EQ(o.shown, 1);
}

TEST_F(FileDialogTest, TypedNamesAndPaths) {
    struct Case {
        const char* name;
        bool save;
        const char* typed;
        const char* extension;
        std::string expected;  // empty: the dialog stays open (then Escape)
    } cases[] = {
        {"save adds the extension", true, "data", "csv", at("data.csv")},
        {"save keeps a typed extension", true, "data.txt", "csv", at("data.txt")},
        {"open an existing file", false, "c.txt", nullptr, at("c.txt")},
        {"open finds the name with the extension", false, "c", "txt", at("c.txt")},
        {"open refuses a missing file", false, "missing.txt", nullptr, ""},
        {"a relative path", false, "sub/inner.txt", nullptr, at("sub/inner.txt")},
        {"an absolute path", false, nullptr, nullptr, at("sub/inner.txt")},
        {"save needs an existing folder", true, "nowhere/x.txt", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kstv_ui_file_dialog_options o = options();
        o.default_extension = c.extension;
        // A null `typed` stands for the absolute path, which is known only at run time and needs a
        // string to own it.
        const std::string typed = c.typed != nullptr ? std::string(c.typed) : at("sub/inner.txt");
        const Outcome out = run(c.save, o, [&](kstv_ui_window* d) {
            type_and_enter(d, typed.c_str());
            // Ends the cases where the name was refused and the chooser is still open. Where Enter
            // already accepted the name, this key does not change the result.
            press_key(d, SDLK_ESCAPE);
        });
        EXPECT_EQ(out.result, KSTV_OK);
        EXPECT_EQ(out.path, c.expected);
        EXPECT_EQ(out.len, static_cast<int32_t>(c.expected.size()));
    }
}

// The chooser and its replace question speak the user's UI language, as the programs read it.
TEST_F(FileDialogTest, WordsFollowTheUsersLanguage) {
    // The last two rows rely on LANG alone: en_GB.UTF-8 gives English, while C.UTF-8 names no
    // language and gives Spanish.
    const struct {
        const char* lang_var;
        const char* lang;
        const char* open_title;
        const char* save_title;
        const char* caption;
        const char* missing;  // the message for a folder that is not there
        const char* question_title;
        const char* question;
    } cases[] = {
        {"KESTOVA_LANG", "en", "Open", "Save As", "File name:", "Folder not found: ", "Confirm Save As",
         "\"c.txt\" already exists. Replace it?"},
        {"KESTOVA_LANG", "es", "Abrir", "Guardar como", "Nombre de archivo:", "No se encuentra la carpeta: ",
         "Confirmar Guardar como", "\"c.txt\" ya existe. \u00BFDesea reemplazarlo?"},
        {"LANG", "en_GB.UTF-8", "Open", "Save As", "File name:", "Folder not found: ", "Confirm Save As",
         "\"c.txt\" already exists. Replace it?"},
        {"LANG", "C.UTF-8", "Abrir", "Guardar como", "Nombre de archivo:", "No se encuentra la carpeta: ",
         "Confirmar Guardar como", "\"c.txt\" ya existe. \u00BFDesea reemplazarlo?"},
    };
    const auto labels = [](kstv_ui_window* d) {
        // Lets the window settle before its text is read; the picture itself is not used.
        settled_frame(d);
        char text[2048] = {};
        kstv_ui_test_dialog_text(d, text, sizeof text, nullptr);
        return std::string(text);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang_var) + "=" + c.lang);
        ScopedEnv env;
        // Unset first and set last, since the variable under test can be KESTOVA_LANG itself. LANG
        // is not cleared for the first two rows, so there KESTOVA_LANG has to win over the
        // machine's own setting.
        env.unset("KESTOVA_LANG").unset("LC_ALL").unset("LC_MESSAGES").set(c.lang_var, c.lang);
        std::string shown;
        const Outcome open = run(false, options(), [&](kstv_ui_window* d) {
            shown = labels(d);
            press_key(d, SDLK_ESCAPE);
        });
        EXPECT_EQ(open.title, c.open_title);
        EXPECT_NE(shown.find(c.caption), std::string::npos) << shown;

        // A refused path leaves its message; the question on the next one reads it from the chooser.
        kstv_ui_file_dialog_options o = options();
        o.overwrite_prompt = 1;
        // Declared outside the script, so that it outlives it and its title can be read after the
        // call.
        std::unique_ptr<DialogScript> nested;
        std::string question;
        const Outcome save = run(true, o, [&](kstv_ui_window* d) {
            // d is copied because it is a parameter of the outer script, and a reference to it
            // would dangle once that script returns.
            nested = std::make_unique<DialogScript>([&, d](kstv_ui_window* q) {
                question = labels(q);
                // Read while the question is up, so the chooser still carries the message about
                // the refused path.
                shown = labels(d);
                // The question goes first, then the chooser beneath it.
                press_key(q, SDLK_ESCAPE);
                press_key(d, SDLK_ESCAPE);
            });
            // Refused for its folder, which leaves the message. The next name exists and so raises
            // the question; in the other order there would be no message to read.
            type_and_enter(d, "nowhere/x.txt");
            type_and_enter(d, "c.txt");
        });
        // The message names the full path of the folder, without the x.txt.
        EXPECT_NE(shown.find(std::string(c.missing) + at("nowhere")), std::string::npos) << shown;
        EXPECT_EQ(save.title, c.save_title);
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->title, c.question_title);
        EXPECT_EQ(question, c.question);
        EXPECT_EQ(save.len, 0);
    }
}

TEST_F(FileDialogTest, TypedFolderIsEnteredFirst) {
    const Outcome o = run(false, options(), [](kstv_ui_window* d) {
        // Enter on a folder name goes into it and keeps the chooser open, so the next name is
        // looked up inside sub.
        type_and_enter(d, "sub");
        type_and_enter(d, "inner.txt");
    });
    EXPECT_EQ(o.path, at("sub/inner.txt"));
}

TEST_F(FileDialogTest, PathsAreNeverCut) {
    const std::string name(30 - 5, 'p');  // "/tmp/" + 25 bytes = 30
    const std::string path = "/tmp/" + name;
    kstv_ui_file_dialog_options o = options();
    const auto steps = [&](kstv_ui_window* d) { type_and_enter(d, path.c_str()); };
    // One byte short for 30 characters and a terminator: the call fails and reports the 31 bytes
    // needed, not a shortened path.
    const Outcome small = run(true, o, steps, 30);
    EXPECT_EQ(small.result, KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(small.len, 31);
    EXPECT_STREQ(small.err.message, "out buffer too small");
    const Outcome fits = run(true, o, steps, 31);
    EXPECT_EQ(fits.result, KSTV_OK);
    EXPECT_EQ(fits.len, 30);
    EXPECT_EQ(fits.path, path);
}

TEST_F(FileDialogTest, FileListFollowsTheFilterCaseInsensitively) {
    // Shift+Tab from the name field reaches the file list; End picks its last file.
    const auto last_file = [](kstv_ui_window* d) {
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        keys(d, {SDLK_END, SDLK_RETURN});
    };
    kstv_ui_file_dialog_options o = options();
    // Of a.CSV, b.csv and d.tsv the last is d.tsv, matched by *.TSV.
    EXPECT_EQ(run(false, o, last_file).path, at("d.tsv"));
    o.selected_filter = 1;
    EXPECT_EQ(run(false, o, last_file).path, at("c.txt"));
    o.selected_filter = 5;  // out of range: the first filter
    const Outcome first = run(false, o, [](kstv_ui_window* d) {
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        keys(d, {SDLK_HOME, SDLK_RETURN});
    });
    EXPECT_EQ(first.path, at("a.CSV"));
    // Changing the filter in its list refreshes the files: Tab from the name reaches it.
    o.selected_filter = 0;
    const Outcome all = run(false, o, [](kstv_ui_window* d) {
        // Two steps down from index 0 select "All".
        keys(d, {SDLK_TAB, SDLK_DOWN, SDLK_DOWN});
        // The first Shift+Tab goes back to the name field, the second to the file list.
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        keys(d, {SDLK_END, SDLK_RETURN});
    });
    EXPECT_EQ(all.path, at("d.tsv"));
}

TEST_F(FileDialogTest, FolderListEntersAndLeavesFolders) {
    // Shift+Tab twice reaches the folder list: "..", then "sub".
    kstv_ui_file_dialog_options all = options();
    // The "All" filter, so inner.txt is listed once sub is open.
    all.selected_filter = 2;
    const Outcome o = run(false, all, [](kstv_ui_window* d) {
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        keys(d, {SDLK_DOWN, SDLK_RETURN});  // into sub
        // From the folder list forward to the file list.
        press_key(d, SDLK_TAB);
        keys(d, {SDLK_HOME, SDLK_RETURN});  // the file list: inner.txt
    });
    EXPECT_EQ(o.path, at("sub/inner.txt"));
}

TEST_F(FileDialogTest, InitialPathSplitsAtTheLastSlash) {
    // A file that does not exist yet: its folder opens with the name filled in.
    const std::string initial = at("sub/new.txt");
    // Return with nothing typed, so the result comes from the initial path alone: folder sub, name
    // new.txt.
    const Outcome o = run(true, options(initial.c_str()), [](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    EXPECT_EQ(o.path, at("sub/new.txt"));
    // A bare name opens in Documents (here: missing, so the home folder) with that name.
    const Outcome bare = run(true, options("bare.txt"), [](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    EXPECT_EQ(bare.path, home().str() + "/bare.txt");
}

TEST_F(FileDialogTest, OverwritePromptOnlyWithItsFlag) {
    for (const int32_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        kstv_ui_file_dialog_options o = options();
        o.overwrite_prompt = flag;
        int32_t questions = 0;
        std::unique_ptr<DialogScript> nested;
        const Outcome out = run(true, o, [&](kstv_ui_window* d) {
            // Armed for the nested question, which answers OK (its focus starts on Cancel).
            nested = std::make_unique<DialogScript>([&](kstv_ui_window* q) {
                ++questions;
                // From Cancel to OK, which Space then presses.
                press_key(q, SDLK_TAB, KMOD_LSHIFT);
                press_key(q, SDLK_SPACE);
            });
            // Comes after the arming, because its Enter is what raises the question.
            type_and_enter(d, "c.txt");
        });
        nested.reset();
        EXPECT_EQ(questions, flag);
        EXPECT_EQ(out.path, at("c.txt"));
    }
}

TEST_F(FileDialogTest, AnsweringNoToTheQuestionKeepsTheChooserOpen) {
    kstv_ui_file_dialog_options o = options();
    o.overwrite_prompt = 1;
    std::unique_ptr<DialogScript> nested;
    const Outcome out = run(true, o, [&](kstv_ui_window* d) {
        // No to the question, then the chooser, still open, is cancelled.
        nested = std::make_unique<DialogScript>([d](kstv_ui_window* q) {
            press_key(q, SDLK_ESCAPE);
            // Reaches the chooser from inside the question's script, once the question has been
            // answered.
            press_key(d, SDLK_ESCAPE);
        });
        type_and_enter(d, "c.txt");
    });
    ASSERT_NE(nested, nullptr);
    // Asked once, and the refusal did not return c.txt: the length is 0.
    EXPECT_EQ(nested->shown, 1);
    EXPECT_EQ(out.len, 0);
}

TEST_F(FileDialogTest, HostileFolderListsWithoutBlocking) {
    // Opening a FIFO for reading waits until something opens it for writing, so a listing or
    // chooser that opened it would hang here.
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    // The byte FF cannot occur in UTF-8. The listing keeps it in `name` and shows U+FFFD (EF BF
    // BD) in `display`.
    const std::string bad = at("bad\xFF.txt");
    touch(bad);
    std::filesystem::create_directory(dir_ / "locked");
    // No rights at all, which stops an ordinary user from reading the folder but not root.
    chmod((dir_ / "locked").c_str(), 0);
    const kestova::ui::internal::FolderListing l = kestova::ui::internal::list_folder(dir_.str());
    ASSERT_TRUE(l.readable);
    bool pipe_listed = false, bad_shown = false;
    for (const auto& f : l.files) {
        pipe_listed |= f.name == "pipe";
        bad_shown |= f.display == "bad\xEF\xBF\xBD.txt";
    }
    EXPECT_FALSE(pipe_listed);
    EXPECT_TRUE(bad_shown);
    // Opening the FIFO is refused; the invalid name chosen from the list cannot be converted.
    const Outcome fifo = run(false, options(), [](kstv_ui_window* d) {
        type_and_enter(d, "pipe");
        press_key(d, SDLK_ESCAPE);
    });
    EXPECT_EQ(fifo.len, 0);
    kstv_ui_file_dialog_options all = options();
    all.selected_filter = 2;
    const Outcome chosen = run(false, all, [](kstv_ui_window* d) {
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        keys(d, {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN});  // a.CSV, b.csv, then bad?.txt
    });
    // The choice itself is accepted; the call fails afterwards, because the raw name is not valid
    // UTF-8.
    EXPECT_EQ(chosen.result, KSTV_ERR_FAILURE);
    EXPECT_STREQ(chosen.err.message, "path conversion failed");
    // The locked folder: entering it either works (as root) or leaves the chooser where it was.
    const Outcome locked = run(false, options(), [](kstv_ui_window* d) {
        type_and_enter(d, "locked");
        press_key(d, SDLK_ESCAPE);
    });
    EXPECT_EQ(locked.result, KSTV_OK);
    // Gives the rights back, so that a recursive removal of the tree can open this folder.
    chmod((dir_ / "locked").c_str(), 0700);
}

TEST(FolderPatterns, SplitAndMatch) {
    using namespace kestova::ui::internal;
    // The space after the separator is trimmed and the empty parts at the end are dropped, which
    // leaves two patterns.
    const auto p = split_patterns("*.csv; *.TSV;;");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(matches_any("Data.CSV", p));
    EXPECT_TRUE(matches_any("x.tsv", p));
    // The pattern must cover the whole name, so .csv in the middle is not enough.
    EXPECT_FALSE(matches_any("x.csv.bak", p));
    // "*.*" also takes names without a dot, as on Windows.
    EXPECT_TRUE(matches_any("noext", split_patterns("*.*")));
    // No patterns means no filtering.
    EXPECT_TRUE(matches_any("anything", {}));
    // The root keeps its slash, a bare name has no parent, and joining to the root does not double
    // the slash.
    EXPECT_EQ(parent_of("/a"), "/");
    EXPECT_EQ(parent_of("a"), "");
    EXPECT_EQ(join_path("/", "x"), "/x");
}

}  // namespace
}  // namespace kstv::test
