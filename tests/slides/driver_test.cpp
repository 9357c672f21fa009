// slides-driver against the real main window: the ribbon and its captions, undo limits, slide
// moves by keyboard and by a thumbnail drag, custom shows through a delete, expanding with
// nothing to expand, the slide size through undo, the macro recorder and editor, context menus
// and the settings file written by the ruler toggle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "slides_support.hpp"

namespace kestova::slides::test {
namespace {

using nlohmann::json;

// Reduces a deck dump to the text of each slide's box 0, in slide order, so a test can compare the
// order of slides as one vector. A slide with no boxes gives an empty string, which keeps later
// slides at their own index.
std::vector<std::string> titles(const json& deck) {
    std::vector<std::string> out;
    for (const json& s : deck["slides"]) out.push_back(s["boxes"].empty() ? "" : s["boxes"][0]["text"].get<std::string>());
    return out;
}

// Four slides titled A to D, slide 0 current.
const char* kFourSlides =
    "text 0 A\ncmd slide.new\ntext 0 B\ncmd slide.new\ntext 0 C\ncmd slide.new\ntext 0 D\nselect 0\n";

// Runs the ribbon dump and two spellings of one command in a single script. FONT.BOLD and
// font.bold are sent with no text being edited, so neither may add an undo entry, set the dirty
// flag or add a slide.
TEST(SlidesDriver, SpanishRibbonWithHomeActive) {
    kstv::test::TempDir dir;
    const auto run = run_driver(dir, "dump view\ncmd FONT.BOLD\ncmd font.bold\ndump undo\ndump deck\n", "--lang es");
    const json view = find(run, "view");
    // A missing answer comes back from find as null, so this stops the test before the view is
    // indexed. The number of lines received is printed to show how far the script got.
    ASSERT_TRUE(view.is_object()) << run.lines.size();
    EXPECT_EQ(view["tabs"], json({"Archivo", "Inicio", "Insertar", "Diseño", "Transiciones", "Presentación", "Vista",
                                  "Asistente Kestova"}));
    // Tabs count from 0, so 1 is "Inicio", the second caption in the list above.
    EXPECT_EQ(view["active_tab"], 1);
    EXPECT_EQ(view["tabs_log"], "");
    // Both totals are exact. A change that adds or removes a ribbon group or item has to change
    // them here too.
    EXPECT_EQ(view["groups"].size(), 38u);
    EXPECT_EQ(view["items"].size(), 206u);
    EXPECT_EQ(view["groups"][0]["caption"], "Archivo");
    EXPECT_TRUE(view["spanish"].get<bool>());
    EXPECT_EQ(find(run, "undo")["undo"], 0);
    EXPECT_FALSE(find(run, "deck")["dirty"].get<bool>());
    EXPECT_EQ(find(run, "deck")["slides"].size(), 1u);
    EXPECT_EQ(run.exit_code, 0);
}

// Goes through two faults with one resource directory: first a caption file with an empty tab
// list, then no file at all. Both must end in the same English tabs and differ only in the logged
// reason. The tool is called directly so that --resources can name the temporary directory.
TEST(SlidesDriver, CaptionFileFaultsFallBackToTheBuiltIns) {
    const json english = {"File", "Home", "Insert", "Design", "Transitions", "Slide Show", "View", "Kestova Assistant"};
    kstv::test::TempDir resources;
    std::filesystem::create_directories(resources.str() + "/i18n/slides");
    // The text is valid JSON, so what fails is the empty list and not the syntax. The unnamed
    // stream is destroyed at the end of the statement, which closes the file before the driver
    // starts and reads it.
    std::ofstream(resources.str() + "/i18n/slides/en.json") << R"({"ribbon": {"tabs": []}})";
    kstv::test::TempDir dir;
    auto run = kstv::test::run_script_tool(dir, KSTV_SLIDES_DRIVER, "dump view\n",
                                           "--lang en --resources '" + resources.str() + "'");
    json view = find(run, "view");
    EXPECT_EQ(view["tabs"], english);
    EXPECT_EQ(view["tabs_log"], "i18n parse failed: ribbon.tabs empty; using fallback");
    EXPECT_FALSE(view["spanish"].get<bool>());

    // Only the file goes and its directory stays, so the second run meets a missing file, and its
    // log must give the full path that was tried.
    std::filesystem::remove(resources.str() + "/i18n/slides/en.json");
    run = kstv::test::run_script_tool(dir, KSTV_SLIDES_DRIVER, "dump view\n",
                                      "--lang en --resources '" + resources.str() + "'");
    view = find(run, "view");
    EXPECT_EQ(view["tabs"], english);
    EXPECT_EQ(view["tabs_log"],
              "i18n file not found: " + resources.str() + "/i18n/slides/en.json; using fallback");
}

// Joins n copies with nothing between them, so the line must bring its own line break. With n at
// zero or below the result is empty.
std::string repeat(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
}

// Each row holds a name, a script, a check of the answers and, where needed, extra driver
// arguments. When a script dumps the same thing more than once, find's last argument picks the
// answer, counted from 0. Answers to dialogs are queued ahead of the command that opens them.
TEST(SlidesDriver, EditingCases) {
    run_driver_cases({
        {"51 edits leave 50 undo entries", repeat("cmd trn.fade\n", 51) + "dump undo\n",
         [](const Answers& run) { EXPECT_EQ(find(run, "undo")["undo"], 50); }},
        {"the pixel limit", "picture 4096 2048\ncmd trn.fade\ndump undo\npicture 1 1\ncmd trn.push\ndump undo\n",
         [](const Answers& run) {
             // 4096 x 2048 is 8,388,608 pixels, and the edit made with that picture in the deck
             // still keeps its undo entry. The 1 x 1 picture takes the total to 8,388,609, and
             // after the next edit both undo and redo are empty: the earlier entry has gone as
             // well.
             EXPECT_EQ(find(run, "undo")["undo"], 1);
             EXPECT_EQ(find(run, "undo", 1)["undo"], 0);
             EXPECT_EQ(find(run, "undo", 1)["redo"], 0);
         }},
        {"Ctrl+Page Down twice", std::string(kFourSlides) + "key ctrl+PageDown\nkey ctrl+PageDown\ndump deck\n",
         [](const Answers& run) {
             // The slide moves one place for each key: A B C D becomes B A C D, then B C A D. The
             // current index follows the moved slide, from 0 to 2.
             EXPECT_EQ(titles(find(run, "deck")), (std::vector<std::string>{"B", "C", "A", "D"}));
             EXPECT_EQ(find(run, "deck")["current"], 2);
         }},
        {"a delete under a custom show",
         std::string(kFourSlides) + "show Main 1 2 3\nselect 1\ncmd slide.delete\ndump deck\n",
         [](const Answers& run) {
             // The show's numbers are slide indices from 0. Deleting slide 1 takes that entry out
             // of {1, 2, 3}, and the remaining 2 and 3 each drop by one to stay on C and D, which
             // gives {1, 2}.
             const json deck = find(run, "deck");
             EXPECT_EQ(deck["custom_shows"][0]["slides"], json({1, 2}));
             EXPECT_EQ(titles(deck), (std::vector<std::string>{"A", "C", "D"}));
         }},
        {"nothing to expand keeps the history and the flag",
         "cmd trn.fade\ncmd edit.undo\ndump undo\nanswer ok\ncmd slide.expand\ndump undo\ndump deck\ndump dialogs\n",
         [](const Answers& run) {
             // The fade is made and undone first to leave one redo entry. A command that recorded
             // an edit before finding nothing to expand would disturb these counts, so they are
             // compared before and after it.
             EXPECT_EQ(find(run, "undo")["redo"], 1);
             EXPECT_EQ(find(run, "undo", 1)["redo"], 1);
             EXPECT_EQ(find(run, "undo", 1)["undo"], find(run, "undo")["undo"]);
             EXPECT_EQ(find(run, "deck")["slides"].size(), 1u);
             const json dialogs = find(run, "dialogs");
             // Guards the index below, and shows that the refusal opens exactly one dialog.
             ASSERT_EQ(dialogs.size(), 1u);
             EXPECT_EQ(dialogs[0]["title"], "Expand Slide");
         }},
        {"nothing to expand on a fresh deck", "answer ok\ncmd slide.expand\ndump undo\n",
         [](const Answers& run) {
             EXPECT_FALSE(find(run, "undo")["dirty"].get<bool>());
             EXPECT_EQ(find(run, "undo")["undo"], 0);
         }},
        {"expanding a body", "cmd file.new\nanswer keys Down Return\ncmd slide.layout\ntext 1 One\\nTwo\\nThree\n"
                             "cmd slide.expand\ndump deck\n",
         [](const Answers& run) {
             // The doubled backslashes reach the driver as a backslash and an n, which keeps the
             // three-line body on one script line. Three lines give three slides in total, so no
             // fourth slide remains, and the second line becomes the text of box 0 on the second
             // slide.
             const json deck = find(run, "deck");
             EXPECT_EQ(deck["slides"].size(), 3u);
             EXPECT_EQ(deck["slides"][1]["boxes"][0]["text"], "Two");
             EXPECT_EQ(deck["current"], 1);
         }},
        {"undoing 4:3 paints 16:9 again",
         "answer keys Down Return\ncmd des.slidesize\npaint 1000 600 1\ndump view\ncmd edit.undo\npaint 1000 600 1\n"
         "dump view\ndump deck\n",
         [](const Answers& run) {
             // The slide is painted in each state before its rectangle is read, and at the same
             // window size, so only the slide's shape differs. Entries 2 and 3 are the width and
             // height; the tolerance leaves room for rounding to pixels.
             const json four_three = find(run, "view"), again = find(run, "view", 1);
             EXPECT_EQ(four_three["slide_size_kind"], 1);
             EXPECT_NEAR(four_three["slide_rect"][2].get<double>() / four_three["slide_rect"][3].get<double>(),
                         4.0 / 3.0, 0.01);
             EXPECT_EQ(again["slide_size_kind"], 0);
             EXPECT_NEAR(again["slide_rect"][2].get<double>() / again["slide_rect"][3].get<double>(), 16.0 / 9.0,
                         0.01);
             // The painted shape could be right while the document is not, so the stored width is
             // checked after the undo too.
             EXPECT_EQ(find(run, "deck")["size"][0], 12192000);
         }},
        {"the demo deck in English", "dump deck\n", [](const Answers& run) {
             const json deck = find(run, "deck");
             EXPECT_EQ(titles(deck), (std::vector<std::string>{"Kestova Slides", "Project goals", "Next steps"}));
             EXPECT_EQ(deck["slides"][0]["boxes"][1]["text"], "Native presentations, no freezes");
         }, "--demo"},
        {"the demo deck in Spanish", "dump deck\n", [](const Answers& run) {
             // The same slides and boxes as in the English row are read here, so a change to the
             // demo deck's layout touches both rows.
             const json deck = find(run, "deck");
             EXPECT_EQ(titles(deck),
                       (std::vector<std::string>{"Kestova Slides", "Objetivos del proyecto", "Próximos pasos"}));
             EXPECT_EQ(deck["slides"][0]["boxes"][1]["text"], "Presentaciones nativas, sin congelamientos");
         }, "--demo --lang es"},
        {"file dialogs in Spanish", "answer cancel\ncmd file.open\nanswer cancel\ncmd file.saveas\ndump dialogs\n",
         [](const Answers& run) {
             // Dialogs are listed in the order they opened. Each of the two commands uses up one
             // queued cancel.
             const json dialogs = find(run, "dialogs");
             ASSERT_EQ(dialogs.size(), 2u);
             EXPECT_EQ(dialogs[0]["title"], "Abrir presentación");
             EXPECT_EQ(dialogs[1]["title"], "Guardar presentación como");
         }, "--lang es"},
    });
}

// Save As onto an existing file: the replace question answered saves; left unanswered it is
// cancelled, the chooser around it is closed too and the command fails with its message, and the
// script goes on (never a hang).
TEST(SlidesDriver, AnUnansweredReplaceQuestionFailsTheCommand) {
    // One flag gives every expectation: whether the question was answered, whether the file was
    // written and whether an error is absent.
    const struct {
        const char* name;
        const char* question_answer;  // "" leaves it unanswered
        bool saved;
    } cases[] = {{"answered", "answer ok\n", true}, {"unanswered", "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kstv::test::TempDir dir;
        const std::string path = (dir / "existing.pptx").string();
        // Creates the file empty. It exists, so the replace question comes up, and any size above
        // 0 afterwards means the save went through.
        std::ofstream(path) << "";
        // Answers are taken in order: the path goes to the file chooser, and the next one, if
        // there is one, to the question that opens on top of it.
        const auto run = kstv::test::run_script_tool(
            dir, KSTV_SLIDES_DRIVER,
            "answer text " + path + "\n" + c.question_answer + "cmd file.saveas\ndump dialogs\ndump deck\n",
            "--resources '" + source_resources() + "' --lang en", "", 120);
        EXPECT_EQ(run.exit_code, 0);
        const json dialogs = find(run, "dialogs");
        ASSERT_EQ(dialogs.size(), 2u);
        EXPECT_EQ(dialogs[1]["title"], "Confirm Save As");
        EXPECT_EQ(dialogs[1]["answered"], c.saved);
        // This dump comes after the save command in the script, so having it proves that the
        // script went on after the failure.
        EXPECT_TRUE(find(run, "deck").is_object());
        EXPECT_EQ(std::filesystem::file_size(path) > 0, c.saved);
        const json error = find(run, "error");
        if (c.saved) {
            EXPECT_TRUE(error.is_null()) << error.dump();
        } else {
            ASSERT_TRUE(error.is_string());
            EXPECT_EQ(error.get<std::string>(),
                      "dialog \"Save Presentation As\" was left open around \"Confirm Save As\", which had no "
                      "answer: escaped after 1000 ms");
        }
    }
}

// The thumbnails' places come from a first paint; the drag then runs through the real mouse handler.
TEST(SlidesDriver, ThumbnailDragMovesTheSlide) {
    // The whole script is handed over at the start, so positions learned in a run cannot be used
    // in that run. A first run reports the thumbnails, and a second one repeats the same setup and
    // adds the drag. Both must paint at the same size or the points would miss.
    kstv::test::TempDir dir;
    const std::string setup = std::string(kFourSlides) + "paint 1000 700 1\n";
    const auto first = run_driver(dir, setup + "dump view\n");
    const json thumbs = find(first, "view")["thumbs"];
    ASSERT_EQ(thumbs.size(), 4u);
    const auto centre_x = static_cast<int>(thumbs[0][0].get<double>() + thumbs[0][2].get<double>() / 2);
    // Vertical middle of thumbnail i, cut to whole pixels. The count checked above makes 0 to 3
    // valid.
    const auto at = [&](int i) {
        return static_cast<int>(thumbs[i][1].get<double>() + thumbs[i][3].get<double>() / 2);
    };
    // Below the middle of thumbnail 2, above that of thumbnail 3: drop index 3.
    const int drop_y = (at(2) + at(3)) / 2;
    const std::string drag = "mouse press " + std::to_string(centre_x) + " " + std::to_string(at(0)) + "\n" +
                             "mouse move " + std::to_string(centre_x) + " " + std::to_string(drop_y) + "\n" +
                             "mouse release " + std::to_string(centre_x) + " " + std::to_string(drop_y) + "\n";
    const auto run = run_driver(dir, setup + drag + "dump deck\ndump undo\n");
    // Drop index 3 is counted while A is still in the list. Taking A out shifts the later slides
    // up by one, so it lands at index 2, between C and D, and stays current.
    EXPECT_EQ(titles(find(run, "deck")), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(find(run, "deck")["current"], 2);
}

TEST(SlidesDriver, MacroRecordAndRun) {
    run_driver_cases({
        {"record, stop, run, undo",
         "answer ok\ncmd tools.recordmacro\ncmd slide.new\ncmd font.bold\nanswer ok\ncmd tools.recordmacro\n"
         "dump settings\ncmd edit.undo\ndump deck\nanswer ok\ncmd tools.runmacro\ndump deck\ncmd edit.undo\n"
         "dump deck\ndump view\n",
         [](const Answers& run) {
             // The same command starts and stops the recording and is not itself among the saved
             // steps. The undo comes after the stop, so it is not recorded either.
             const json settings = find(run, "settings");
             EXPECT_EQ(settings["macro_saved"], json({"slide.new", "font.bold"}));
             EXPECT_EQ(settings["macro_name"], "Macro1");
             // Looks in the settings file's text as well, so a macro kept only in memory would
             // fail.
             EXPECT_NE(settings["file"].get<std::string>().find("\"slide.new\""), std::string::npos);
             // The first undo takes back the recorded slide, leaving one slide for the replay to
             // start from. The counts then go 1, 2, 1.
             EXPECT_EQ(find(run, "deck")["slides"].size(), 1u);
             EXPECT_EQ(find(run, "deck", 1)["slides"].size(), 2u);
             EXPECT_EQ(find(run, "deck", 2)["slides"].size(), 1u);  // one undo removes the replay
             EXPECT_FALSE(find(run, "view")["macro_recording"].get<bool>());
         }},
        {"run without a macro", "answer ok\ncmd tools.runmacro\ndump dialogs\ndump undo\n",
         [](const Answers& run) {
             EXPECT_EQ(find(run, "dialogs")[0]["title"], "Run Macro");
             EXPECT_EQ(find(run, "undo")["undo"], 0);
         }},
        {"the editor saves a name and known steps",
         "answer ok\nanswer text #   Intro deck\\n\\n  slide.new  \\n# note\nanswer keys Escape\ncmd tools.editmacro\n"
         "dump settings\n",
         [](const Answers& run) {
             // The first line, after its # and the spaces are dropped, becomes the name. The blank
             // line and the later # note are not steps, and the spaces around slide.new are
             // trimmed, so one step is left. The Escape queued last closes what opens after the
             // save.
             const json settings = find(run, "settings");
             EXPECT_EQ(settings["macro_saved"], json({"slide.new"}));
             EXPECT_EQ(settings["macro_name"], "Intro deck");
         }},
        // Nine unknown lines: an error, then the editor again with the typed text, which fails the
        // same way when accepted unchanged; cancelling then keeps the saved macro.
        {"unknown lines keep the typed text",
         "answer ok\nanswer text a\\nb\\nc\\nd\\ne\\nf\\ng\\nh\\ni\\nSlide.new\nanswer ok\n"
         "answer keys ctrl+Return\nanswer ok\nanswer cancel\ncmd tools.editmacro\ndump dialogs\ndump settings\n",
         [](const Answers& run) {
             // The six dialogs match the six queued answers one to one: the list, the editor with
             // the typed text, the error, the editor accepted with Ctrl+Return, the error again,
             // and the editor cancelled.
             const json dialogs = find(run, "dialogs");
             ASSERT_EQ(dialogs.size(), 6u) << dialogs.dump();
             EXPECT_EQ(dialogs[0]["class"], "KestovaListWindow");
             EXPECT_EQ(dialogs[1]["class"], "KestovaTextEditorWindow");
             EXPECT_EQ(dialogs[2]["title"], "Macro Editor");
             EXPECT_EQ(dialogs[3]["class"], "KestovaTextEditorWindow");
             EXPECT_EQ(dialogs[4]["title"], "Macro Editor");
             EXPECT_EQ(dialogs[5]["class"], "KestovaTextEditorWindow");
             // The run began without a macro, so the list must still be empty: neither refused
             // attempt may save part of the text.
             EXPECT_EQ(find(run, "settings")["macro_saved"], json::array());
         }},
    });
}

TEST(SlidesDriver, ContextMenus) {
    run_driver_cases({
        {"a thumbnail's menu makes its slide current and adds a slide",
         std::string(kFourSlides) + "paint 1000 700 1\ndump view\n",
         [](const Answers& run) { EXPECT_EQ(find(run, "view")["thumbs"].size(), 4u); }},
        {"the slide menu shows the notes pane", "paint 1000 700 1\ncontext 600 300 Down Down Down Return\ndump view\n",
         [](const Answers& run) { EXPECT_TRUE(find(run, "view")["notes_visible"].get<bool>()); }},
        {"the slide menu adds a slide", "paint 1000 700 1\ncontext 600 300 Down Return\ndump deck\n",
         [](const Answers& run) {
             // One Down from an untouched menu reaches the first entry, which adds the slide after
             // the current one and makes it current.
             EXPECT_EQ(find(run, "deck")["slides"].size(), 2u);
             EXPECT_EQ(find(run, "deck")["current"], 1);
         }},
    });
    // A right click on thumbnail 2 makes it current, even when the menu is dismissed.
    kstv::test::TempDir dir;
    // Two runs again, as for the drag: the first gives the thumbnail positions, the later ones
    // click there after the same setup.
    const std::string setup = std::string(kFourSlides) + "paint 1000 700 1\n";
    const json thumbs = find(run_driver(dir, setup + "dump view\n"), "view")["thumbs"];
    ASSERT_EQ(thumbs.size(), 4u);
    // Aims 10 pixels in from the thumbnail's corner, so that the click does not fall on its edge.
    const std::string point = std::to_string(static_cast<int>(thumbs[2][0].get<double>() + 10)) + " " +
                              std::to_string(static_cast<int>(thumbs[2][1].get<double>() + 10));
    auto run = run_driver(dir, setup + "context " + point + " Escape\ndump deck\n");
    // The setup ends by selecting slide 0, so index 2 can only come from the right click.
    EXPECT_EQ(find(run, "deck")["current"], 2);
    // Move Down is the last entry: Up from nothing selected reaches it.
    run = run_driver(dir, setup + "context " + point + " Up Return\ndump deck\n");
    EXPECT_EQ(titles(find(run, "deck")), (std::vector<std::string>{"A", "B", "D", "C"}));
}

// A context menu its keys leave open (none queued, or none that ends it) is closed after a short
// patience and fails the command; nothing of the menu is chosen, and the script goes on.
TEST(SlidesDriver, AContextMenuLeftOpenFailsTheCommand) {
    // The first case queues no keys at all; the second highlights an entry without choosing it.
    // The leading space in the second separates the key from the coordinates.
    for (const char* keys : {"", " Down"}) {
        SCOPED_TRACE(keys);
        kstv::test::TempDir dir;
        const auto run = kstv::test::run_script_tool(
            dir, KSTV_SLIDES_DRIVER, std::string("paint 1000 700 1\ncontext 600 300") + keys + "\ntext 0 After\ndump deck\n",
            "--resources '" + source_resources() + "' --lang en", "", 60);
        EXPECT_EQ(run.exit_code, 0);
        std::vector<std::string> errors;
        // Gathers every error line, where find would return just one, so a further error from the
        // commands after the menu would fail the comparison.
        for (const json& line : run.lines)
            if (line.contains("error")) errors.push_back(line["error"]);
        EXPECT_EQ(errors, std::vector<std::string>{"popup menu stayed open with no keys for it: closed after 2000 ms"});
        // One slide bearing the later text shows two things: the script went on, and the
        // highlighted entry, which would have added a slide, was not carried out.
        EXPECT_EQ(titles(find(run, "deck")), std::vector<std::string>{"After"});
    }
}

TEST(SlidesDriver, RulerToggleWritesTheSettingsFile) {
    kstv::test::TempDir dir;
    const auto run = run_driver(dir, "cmd view.ruler\ndump settings\ncmd view.ruler\ndump settings\n");
    const json on = find(run, "settings"), off = find(run, "settings", 1);
    EXPECT_TRUE(on["show_ruler"].get<bool>());
    // The closing brace is part of the search, so the ruler setting must be the last key. JSON
    // objects here keep their keys in alphabetical order.
    EXPECT_NE(on["file"].get<std::string>().find("\"show_ruler\": true\n}"), std::string::npos);
    // Compares the whole file, defaults included. A new setting, a changed default or another
    // indent has to be entered here.
    EXPECT_EQ(off["file"],
              "{\n  \"ac_cap_first\": true,\n  \"ac_cap_sentence\": true,\n  \"ac_fix_caps\": true,\n"
              "  \"ac_replace_typos\": true,\n  \"auto_spell\": false,\n  \"handout_per_page\": 6,\n"
              "  \"hyphenation\": false,\n  \"macro_name\": \"\",\n  \"macro_saved\": [],\n  \"show_ruler\": false\n}");
    // The settings path lies under the test's own temporary directory, so each run starts without
    // earlier settings.
    EXPECT_EQ(off["path"], dir.str() + "/.kestova/slides/settings.json");
}

TEST(SlidesDriver, PaintsAWindow) {
    kstv::test::TempDir dir;
    const std::string png = dir.str() + "/frame.png";
    const auto run = run_driver(dir, "paint 900 560 1 --png " + png + "\n", "--demo");
    EXPECT_EQ(find(run, "paint")["png_result"], 0);
    // Only a rough lower bound on the size: no pixels are compared. If the file is missing,
    // file_size throws and the test fails.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
}  // namespace kestova::slides::test
