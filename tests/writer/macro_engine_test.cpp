// Macro files and macro text: stems, the exact file, loading hand-made files, listing, replacing
// a macro that shares a stem, playing, the editor's lines and labels, and the macro commands
// driven through their dialogs.
#include <sys/stat.h>

#include <fstream>

#include "macro_engine.hpp"
#include "shell_support.hpp"

namespace kestova::writer::test {
namespace {

// Saves, loads, lists and plays macros through the real file system, inside a temporary directory
// that stands in for the user's home. Tests either let the engine write a file and compare its
// bytes, or place a file by hand and check what the engine makes of it. The text functions for
// steps, messages and labels are checked on their own with tables of cases, without a folder. The
// last group sends command ids to a main window, answers its dialogs from a script, and then looks
// at the dialogs seen and the steps stored.
class MacroEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The engine member is already constructed when this runs, so the tests depend on the
        // macro folder being looked up at use and not at construction. Both variables are set so
        // that neither one can lead to the real home.
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
    }
    std::string folder() const { return home.str() + "/.kestova/writer_macros"; }
    // Creates the folder first, because a hand-made file may come before any save. The stream is a
    // temporary, so the file is flushed and closed when the statement ends and can be loaded at
    // once.
    void write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(folder());
        std::ofstream(folder() + "/" + file, std::ios::binary) << text;
    }
    kstv::test::TempDir home;
    MacroEngine engine;
};

// Characters outside the kept set are replaced byte by byte: the two bytes C3 B1 give two
// underscores. Dots are replaced too, so ".." cannot name the parent folder. Outer spaces are
// trimmed, and a name with nothing left becomes "macro".
TEST_F(MacroEngineTest, FileStems) {
    const struct {
        const char* name;
        const char* stem;
    } cases[] = {{"My Macro", "My Macro"}, {"a/b", "a_b"},     {"\xC3\xB1", "__"},  {"  padded  ", "padded"},
                 {"   ", "macro"},        {"", "macro"},      {"x-y_z 9", "x-y_z 9"}, {"..", "__"},
                 {"a\\b:c", "a_b_c"}};
    for (const auto& c : cases) EXPECT_EQ(macro_file_stem(c.name), c.stem) << c.name;
    EXPECT_EQ(macro_file_path("a/b"), folder() + "/a_b.json");
}

// The empty id is dropped while the unknown "zzz" is kept, so three calls give two steps:
// recording doesn't check ids against a list of commands. The comparison is byte for byte,
// including the indentation and the absence of a final newline.
TEST_F(MacroEngineTest, RecordingWritesTheExactFile) {
    engine.start_recording("My Macro");
    engine.record_step("font.bold");
    engine.record_step("");
    engine.record_step("zzz");
    const MacroEngine::StopResult stop = engine.stop_recording();
    EXPECT_EQ(stop.steps, 2u);
    EXPECT_TRUE(stop.saved);
    EXPECT_EQ(kstv::test::read_text(folder() + "/My Macro.json"),
              "{\n  \"name\": \"My Macro\",\n  \"steps\": [\n    \"font.bold\",\n    \"zzz\"\n  ]\n}");
    EXPECT_FALSE(engine.is_recording());
    EXPECT_EQ(engine.stop_recording().steps, 0u);  // not recording: nothing
}

TEST_F(MacroEngineTest, EmptyRecordingWritesNothingAndEmptyNameIsMacro1) {
    engine.start_recording("");
    EXPECT_EQ(engine.stop_recording().steps, 0u);
    // The check uses the default name because an empty name would have been saved under it; the
    // second half proves that the same start with one step does create this file.
    EXPECT_FALSE(kstv::test::path_exists(folder() + "/Macro1.json"));
    engine.start_recording("");
    engine.record_step("font.bold");
    EXPECT_TRUE(engine.stop_recording().saved);
    EXPECT_TRUE(kstv::test::path_exists(folder() + "/Macro1.json"));
}

// Only the file name loses the letter. The JSON holds its UTF-8 bytes unescaped, and listing reads
// the name from there, which is why it returns the letter and not "__".
TEST_F(MacroEngineTest, NonAsciiNamesKeepTheirTextInsideTheFile) {
    ASSERT_TRUE(engine.save({"\xC3\xB1", {"font.bold"}}));
    EXPECT_EQ(kstv::test::read_text(folder() + "/__.json"),
              "{\n  \"name\": \"\xC3\xB1\",\n  \"steps\": [\n    \"font.bold\"\n  ]\n}");
    EXPECT_EQ(engine.list(), std::vector<std::string>{"\xC3\xB1"});
    EXPECT_FALSE(engine.save({"bad \xC3", {"font.bold"}}));  // cut inside a character
}

// Entries that are not strings are skipped and a missing name falls back to the stem, but a name
// of the wrong type or a top level that is not an object fails the load.
TEST_F(MacroEngineTest, HandMadeFilesLoad) {
    write("mixed.json", R"({"name": "mixed", "steps": ["font.bold", 5, null, "par.center"]})");
    write("noname.json", R"({"steps": ["edit.copy"]})");
    write("nosteps.json", R"({"name": "nosteps", "steps": "font.bold"})");
    write("broken.json", R"({"name": )");
    write("badname.json", R"({"name": 7, "steps": []})");
    write("array.json", R"(["font.bold"])");
    write("upper.JSON", R"({"name": "upper", "steps": []})");
    write("other.json", R"({"name": "Elsewhere", "steps": ["x.y"]})");
    Macro m;
    ASSERT_TRUE(engine.load("mixed", m));
    EXPECT_EQ(m.steps, (std::vector<std::string>{"font.bold", "par.center"}));
    ASSERT_TRUE(engine.load("noname", m));
    EXPECT_EQ(m.name, "noname");
    ASSERT_TRUE(engine.load("nosteps", m));
    // The same object still held "edit.copy" from the load before, so this also shows that loading
    // replaces old steps instead of adding to them.
    EXPECT_TRUE(m.steps.empty());
    EXPECT_FALSE(engine.load("broken", m));
    EXPECT_FALSE(engine.load("badname", m));
    EXPECT_FALSE(engine.load("array", m));
    EXPECT_FALSE(engine.load("missing", m));
    // Files that fail to load are still listed, under their stems. "upper.JSON" is absent because
    // the extension is matched by case, and "Elsewhere" comes first because capitals sort before
    // small letters in byte order.
    EXPECT_EQ(engine.list(), (std::vector<std::string>{"Elsewhere", "array", "badname", "broken", "mixed",
                                                       "noname", "nosteps"}));
    EXPECT_EQ(engine.play("Elsewhere", nullptr), -1);  // listed under its name, no file of that name
}

TEST_F(MacroEngineTest, HostileFilesAreRefusedWithoutHanging) {
    std::filesystem::create_directories(folder());
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that simply
    // opened it would hang the test.
    ASSERT_EQ(::mkfifo((folder() + "/fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(folder() + "/dir.json");
    // Nesting this deep could exhaust the stack of a recursive parser. It is a regular file, so it
    // stays in the list although it cannot be loaded, unlike the FIFO and the directory.
    write("deep.json", std::string(100000, '[') + std::string(100000, ']'));
    Macro m;
    EXPECT_FALSE(engine.load("fifo", m));
    EXPECT_FALSE(engine.load("dir", m));
    EXPECT_FALSE(engine.load("deep", m));
    EXPECT_EQ(engine.list(), std::vector<std::string>{"deep"});
}

// "a/b" and "a_b" both map to a_b.json, so the name stored inside the file decides whether a save
// is a plain update or would overwrite a different macro. The callback gets the stored name first,
// and a refusal leaves the file as it was.
TEST_F(MacroEngineTest, SavingOverAnotherNameWithTheSameStemAsksFirst) {
    ASSERT_TRUE(engine.save({"a/b", {"font.bold"}}));
    std::vector<std::string> asked;
    engine.confirm_replace = [&](const std::string& stored, const std::string& incoming) {
        asked.push_back(stored + ">" + incoming);
        return false;
    };
    EXPECT_FALSE(engine.save({"a_b", {"edit.copy"}}));
    EXPECT_EQ(asked, std::vector<std::string>{"a/b>a_b"});
    Macro m;
    ASSERT_TRUE(engine.load("a/b", m));
    EXPECT_EQ(m.name, "a/b");
    EXPECT_EQ(m.steps, std::vector<std::string>{"font.bold"});
    // The same name replaces without a question; a yes replaces the other name.
    EXPECT_TRUE(engine.save({"a/b", {"par.left"}}));
    EXPECT_EQ(asked.size(), 1u);
    engine.confirm_replace = [](const std::string&, const std::string&) { return true; };
    EXPECT_TRUE(engine.save({"a_b", {"edit.copy"}}));
    ASSERT_TRUE(engine.load("a_b", m));
    EXPECT_EQ(m.name, "a_b");
    engine.confirm_replace = nullptr;  // nobody to ask: kept
    // The file now belongs to "a_b", so "a/b" is the foreign name this time.
    EXPECT_FALSE(engine.save({"a/b", {"x.y"}}));
}

TEST_F(MacroEngineTest, PlayHandsOutEveryStepAndRefusesToNest) {
    ASSERT_TRUE(engine.save({"m", {"font.bold", "zzz", "macro.run"}}));
    std::vector<std::string> ran;
    // Starts at 99 so that the 0 expected from the nested call cannot be mistaken for a value that
    // was never assigned.
    int nested = 99;
    // The result counts the steps handed out, including the unknown "zzz". It is 0 for a call made
    // during playback and -1 when the macro cannot be loaded.
    EXPECT_EQ(engine.play("m",
                          [&](const std::string& id) {
                              ran.push_back(id);
                              if (id == "macro.run") nested = engine.play("m", nullptr);
                          }),
              3);
    EXPECT_EQ(ran, (std::vector<std::string>{"font.bold", "zzz", "macro.run"}));
    EXPECT_EQ(nested, 0);
    EXPECT_FALSE(engine.is_playing());
    EXPECT_TRUE(engine.edit("m", {"par.left"}));
    std::vector<std::string> steps;
    ASSERT_TRUE(engine.steps_of("m", steps));
    EXPECT_EQ(steps, std::vector<std::string>{"par.left"});
    EXPECT_TRUE(engine.remove("m"));
    EXPECT_FALSE(engine.remove("m"));
}

TEST_F(MacroEngineTest, NoHomeFolderMeansNoMacros) {
    // /dev/null is not a directory, so no folder can be created beneath it, whatever the user's
    // permissions.
    setenv("USERPROFILE", "/dev/null/nowhere", 1);
    setenv("HOME", "/dev/null/nowhere", 1);
    EXPECT_EQ(macro_folder(), "");
    EXPECT_FALSE(engine.save({"m", {"font.bold"}}));
    EXPECT_TRUE(engine.list().empty());
    EXPECT_EQ(engine.play("m", nullptr), -1);
}

TEST(MacroText, ParsingLines) {
    // Accepts "font bold", so the refusal of ids with inner blanks in the table comes from the
    // parser itself and not from this check.
    const auto valid = [](const std::string& id) { return id != "zzz"; };
    const struct {
        const char* text;
        bool ok;
        std::vector<std::string> steps;
        int32_t line;
        const char* rejected;
    } cases[] = {
        {"font.bold  # Font: bold\n", true, {"font.bold"}, 0, ""},
        {"font.bold\n \t \r\n\npar.left", true, {"font.bold", "par.left"}, 0, ""},
        {"\tfont.bold\r\n", true, {"font.bold"}, 0, ""},
        {"", true, {}, 0, ""},
        {"# only a comment", true, {}, 0, ""},
        {"font bold", false, {}, 1, "font bold"},
        {"font.bold\npar.left\nzzz\nedit.copy", false, {"font.bold", "par.left"}, 3, "zzz"},
        {"a\tb # x", false, {}, 1, "a\tb"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> steps;
        int32_t line = -1;
        std::string rejected = "x";
        EXPECT_EQ(parse_macro_steps(c.text, valid, steps, &line, &rejected), c.ok) << c.text;
        EXPECT_EQ(steps, c.steps) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(rejected, c.rejected) << c.text;
    }
    EXPECT_EQ(invalid_step_message(1, "font bold", false), "Line 1: \"font bold\" is not a valid command.");
    EXPECT_EQ(invalid_step_message(3, "x", true), "Linea 3: \"x\" no es un comando valido.");
    EXPECT_EQ(invalid_step_message(2, std::string(400, 'a'), false).size(), 255u);
    // Cut between characters: "Line 12: \"" then whole two-byte letters.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    const std::string cut = invalid_step_message(12, accents, false);
    EXPECT_LE(cut.size(), 255u);
    // The prefix takes 10 bytes, leaving 245 of the 255. That is an odd number, so filling it
    // would split a two-byte letter; an even remainder shows that only whole letters were kept.
    EXPECT_EQ((cut.size() - 10) % 2, 0u);
}

// Only the part before the first dot is translated; the rest stays as written, further dots
// included. An unknown group, or an empty part on either side of the dot, leaves the whole id as
// the label.
TEST(MacroText, StepLabels) {
    const struct {
        const char* id;
        bool spanish;
        const char* label;
    } cases[] = {{"font.bold", false, "Font: bold"},     {"font.bold", true, "Fuente: bold"},
                 {"deliverable.apa", false, "Deliverable: apa"}, {"rev.comment.new", false, "Review: comment.new"},
                 {"nodot", false, "nodot"},              {".bold", false, ".bold"},
                 {"font.", false, "font."},              {"zzz.top", false, "zzz.top"}};
    for (const auto& c : cases) EXPECT_EQ(macro_step_label(c.id, c.spanish), c.label) << c.id;
}

class MacroCommandsTest : public ShellTest {};

TEST_F(MacroCommandsTest, RecordThroughTheDispatcher) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    {
        // Answers are used in the order the dialogs open: the name is typed into the first and the
        // second is accepted. Each block has its own script, so the dialogs seen belong to that
        // command alone.
        DialogScript script({DialogScript::type_and_accept("My Macro"), DialogScript::accept()});
        w->on_command("macro.record");
        EXPECT_EQ(script.seen().size(), 2u);
    }
    EXPECT_TRUE(w->macros.is_recording());
    w->on_command("font.bold");
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("tool.macros");  // stops the recording ("Macro saved."), is not recorded
        EXPECT_EQ(script.seen(), std::vector<std::string>{"KestovaPromptWindow|Record Macro"});
    }
    EXPECT_FALSE(w->macros.is_recording());
    const std::string file = home.str() + "/.kestova/writer_macros/My Macro.json";
    EXPECT_EQ(kstv::test::read_text(file), "{\n  \"name\": \"My Macro\",\n  \"steps\": [\n    \"font.bold\"\n  ]\n}");
}

TEST_F(MacroCommandsTest, RecordingKeepsUnknownIdsAndSkipsMacroCommands) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    // Starting on the engine directly skips the name dialog, so the script needs answers only for
    // the notices.
    w->macros.start_recording("steps");
    {
        // "Finish recording before ..." for run and edit, then "Macro saved." for the stop.
        DialogScript script({DialogScript::accept(), DialogScript::accept(), DialogScript::accept()});
        for (const char* id : {"font.bold", "zzz", "macro.run", "macro.edit", "", "file.print"}) w->on_command(id);
        w->on_command("macro.record");
        EXPECT_EQ(script.seen().size(), 3u);
    }
    std::vector<std::string> steps;
    ASSERT_TRUE(w->macros.steps_of("steps", steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"font.bold", "zzz", "file.print"}));
}

TEST_F(MacroCommandsTest, EditKeepsTheUsersTextAfterABadLine) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->macros.save({"one", {"font.bold"}}));
    const std::string file = home.str() + "/.kestova/writer_macros/one.json";
    const std::string before = kstv::test::read_text(file);
    // Ctrl+A selects the existing steps so that the typed text replaces them, and Ctrl+Return
    // accepts the editor.
    auto type_steps = [](kstv_ui_window* d) {
        press(d, SDLK_a, KMOD_LCTRL);
        kstv_ui_test_text(d, "font bold", 0);
        press(d, SDLK_RETURN, KMOD_LCTRL);
    };
    auto accept_as_is = [](kstv_ui_window* d) { press(d, SDLK_RETURN, KMOD_LCTRL); };
    // The five answers follow two refused rounds: editor, message, reopened editor, message, and
    // then a cancel that ends the loop. Without the cancel the editor would keep coming back, and
    // the file must still hold its old bytes afterwards.
    DialogScript script({type_steps, DialogScript::accept(), accept_as_is, DialogScript::accept(),
                         DialogScript::cancel()});
    w->on_command("macro.edit");  // one macro: the editor opens without a list
    // The reopened editor still held "font bold": accepting it as it was is refused again.
    ASSERT_EQ(script.seen().size(), 5u);
    EXPECT_EQ(script.seen()[0], "KestovaTextEditorWindow|Edit Macro: one");
    EXPECT_EQ(script.seen()[1], "KestovaPromptWindow|Edit Macro");
    EXPECT_EQ(script.seen()[2], "KestovaTextEditorWindow|Edit Macro: one");
    EXPECT_EQ(kstv::test::read_text(file), before);
}

TEST_F(MacroCommandsTest, RunWithoutMacrosSaysSo) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    DialogScript script({DialogScript::accept()});
    w->on_command("macro.run");
    // Exactly one dialog means the notice takes the place of a list to choose from.
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(script.seen()[0], "KestovaPromptWindow|Run Macro");
}

}  // namespace
}  // namespace kestova::writer::test
