// writer-driver scripts against an editor in a toolkit window under the offscreen driver: the
// primitives' table, formats that follow their text, keys, the clipboard, find and the status line.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "editor_support.hpp"
#include "kstv_io.h"
#include "support/build_paths.hpp"
#include "support/poll.hpp"
#include "support/script_tool.hpp"
#include "support/tool_run.hpp"

namespace kestova::writer::test {
namespace {

using nlohmann::json;

using kstv::test::source_resources;

// Each run() feeds a whole script to the driver program and parses what it prints, so a test
// checks answers by their place in the output. A run starts from an empty document: tests that
// need the same state in a second run send the same lines again.
class DriverTest : public ::testing::Test {
protected:
    // The script's answers, one JSON object per line.
    std::vector<json> run(const std::string& script, const std::string& args = "--lang es",
                          const std::string& resources = source_resources(), const std::string& env = "") {
        // The resources path stands in single quotes so that spaces in it do not split the
        // argument; extra arguments follow it as plain words.
        const auto answers =
            kstv::test::run_script_tool(dir, KSTV_WRITER_DRIVER, script, "--resources '" + resources + "' " + args, env);
        // Kept in the fixture because only the answers are returned. Each run overwrites it.
        exit_code = answers.exit_code;
        return answers.lines;
    }
    // One folder for each test, shared by its runs, so a file written by one run is still there
    // for the next.
    kstv::test::TempDir dir;
    // Stays -1 until a run has finished.
    int exit_code = -1;
};

TEST_F(DriverTest, PrimitivesTable) {
    // The second typed text replaces "abc" because ctrl+A selected it. Two shift+Left steps select
    // "CD", which is made bold; the caret then goes to offset 2 with no anchor, so that Return
    // splits "abCD" exactly where the bold begins.
    const auto r = run(
        "track on\nchar ab\nchar c\ndump tracked\ndump caret\n"
        "track off\nkey ctrl+A\nchar abCD\nkey shift+Left\nkey shift+Left\ncmd font.bold\ncaret 0 2\nanchor none\n"
        "key Return\ndump fmts\ndump text\n");
    // Four dumps, four answers: lines that succeed without anything to report print nothing.
    // Adding a dump to a script shifts the indexes of those after it.
    ASSERT_EQ(r.size(), 4u);
    // "ab" and "c" were typed by two script lines but are one tracked insertion, as the second
    // continues the first.
    EXPECT_EQ(r[0]["tracked"], json::parse(R"([{"paragraph":0,"text":"abc","inserted":true}])"));
    EXPECT_EQ(r[1]["caret"], json::parse("[0,3]"));
    EXPECT_EQ(r[3]["text"], json::parse(R"(["ab","CD"])"));
    // Flag 1 is bold. The run moved to paragraph 1 with its text and starts there with length 2,
    // while paragraph 0 keeps plain text.
    EXPECT_EQ(r[2]["fmts"][1][0]["flags"], 1);
    EXPECT_EQ(r[2]["fmts"][1][0]["length"], 2);
    EXPECT_EQ(r[2]["fmts"][0][0]["flags"], 0);
}

TEST_F(DriverTest, MergeAndBackwardSelection) {
    // Typing x makes paragraph 1 "bx", and BackSpace deletes the d of paragraph 3, both tracked.
    // BackSpace at 1 0 then joins paragraph 1 to 0, which moves every later paragraph up by one.
    // In the second half the anchor lies after the caret in reading order, so Delete gets a
    // selection made backwards.
    const auto r = run(
        "char a\nkey Return\nchar b\nkey Return\nchar c\nkey Return\nchar d\ntrack on\n"
        "caret 1 1\nchar x\ncaret 3 1\nkey BackSpace\ncaret 1 0\nkey BackSpace\ndump tracked\n"
        "key ctrl+A\nchar hello\nkey Return\nchar middle\nkey Return\nchar world!\ntrack off\n"
        "anchor 2 5\ncaret 0 1\nkey Delete\ndump text\ndump caret\n");
    ASSERT_EQ(r.size(), 3u);
    // Tracked changes on paragraphs 1 and 3 follow the merge of 1 into 0.
    EXPECT_EQ(r[0]["tracked"][0]["paragraph"], 0);
    // The deletion was recorded on paragraph 3 and now has to say 2.
    EXPECT_EQ(r[0]["tracked"][1]["paragraph"], 2);
    // The selection runs from offset 1 of "hello" to offset 5 of "world!", so "h" and "!" are left
    // and joined.
    EXPECT_EQ(r[1]["text"], json::parse(R"(["h!"])"));
    EXPECT_EQ(r[2]["caret"], json::parse("[0,1]"));
    // Paragraph -1 in the anchor means that there is no selection; deleting has to clear it, or
    // the next key would act on positions that are gone.
    EXPECT_EQ(r[2]["anchor"][0], -1);
}

TEST_F(DriverTest, HeadingAndImageFollowTheirTextThroughEnter) {
    // Style and image are both set on paragraph 3, "Heading". Return inside "p1" splits a
    // paragraph above it, so everything kept by paragraph index has to move from 3 to 4.
    const auto r = run(
        "char p0\nkey Return\nchar p1\nkey Return\nchar p2\nkey Return\nchar Heading\nkey Return\nchar p4\n"
        "caret 3 0\ncmd style.h1\nimage 3\ncaret 1 1\nkey Return\ndump text\ndump paras\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["text"][4], "Heading");
    EXPECT_EQ(r[1]["paras"][4]["style"], 1);
    // The old index must not keep a copy of the heading style: paragraph 3 is now "p2".
    EXPECT_EQ(r[1]["paras"][3]["style"], 0);
    EXPECT_EQ(r[1]["images"], json::parse("[4]"));
}

TEST_F(DriverTest, UndoOfTypingKeepsTheBoldWord) {
    // The bold word covers offsets 4 to 8, and xyz is typed right at its start, the place where a
    // format run is most easily stretched or moved. Each typed letter is one undo step, hence
    // three ctrl+Z.
    const auto r = run(
        "char say bold now\ncaret 0 4\nanchor 0 8\ncmd font.bold\nanchor none\ncaret 0 4\nchar xyz\n"
        "key ctrl+Z\nkey ctrl+Z\nkey ctrl+Z\ndump text\ndump fmts\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["text"][0], "say bold now");
    // Three runs of length 4 cover the 12 characters without a gap: "say ", "bold" and " now". An
    // undo that put back the text but not the runs would show other starts or lengths here.
    EXPECT_EQ(r[1]["fmts"][0], json::parse(R"([
        {"start":0,"length":4,"flags":0,"color":0,"highlight":0,"baseline":0,"family":"","link":"","style":0},
        {"start":4,"length":4,"flags":1,"color":0,"highlight":0,"baseline":0,"family":"","link":"","style":0},
        {"start":8,"length":4,"flags":0,"color":0,"highlight":0,"baseline":0,"family":"","link":"","style":0}])"));
}

TEST_F(DriverTest, Keys) {
    // Letters of two, three and four bytes go through selection, replacing and deleting. After
    // edit.find the typed text goes to the find bar; the second edit.find gives the keys back to
    // the document, which the following ctrl+A and BackSpace rely on.
    const auto r = run(
        "char h\xC3\xA9llo\nkey shift+Left\nkey shift+Left\nchar X\ndump text\n"
        "key ctrl+A\nchar \xF0\x9F\x98\x80\ndump text\ncmd edit.find\nchar \xF0\x9F\x98\x80\ndump find\ncmd edit.find\n"
        "key ctrl+A\nchar \xE2\x82\xAC\nkey BackSpace\ndump text\n"
        "char ab\nkey ctrl+B\nkey ctrl+Z\ndump fmts\ndump text\nkey ctrl+Z\ndump text\n");
    ASSERT_EQ(r.size(), 7u);
    // Two shift+Left steps select "lo", which X replaces, leaving "hélX". The bytes are compared
    // in hex so that a half-cut é (C3 A9) shows up.
    EXPECT_EQ(r[0]["hex"][0], "68 C3 A9 6C 58");
    EXPECT_EQ(r[1]["hex"][0], "F0 9F 98 80");
    EXPECT_EQ(r[2]["find"]["text_hex"], "F0 9F 98 80");
    // One BackSpace takes away all three bytes of the euro sign.
    EXPECT_EQ(r[3]["text"][0], "");
    // The first ctrl+Z takes back only the ctrl+B and leaves "ab" alone; the second one removes
    // the b.
    EXPECT_EQ(r[4]["fmts"][0][0]["flags"], 0);
    EXPECT_EQ(r[5]["text"][0], "ab");
    EXPECT_EQ(r[6]["text"][0], "a");
}

TEST_F(DriverTest, Clipboard) {
    // The doubled backslashes send the escapes themselves through the script, as a real line break
    // would end the script line. The clipboard text then mixes all three kinds of line end.
    const auto r = run("char first\nkey Return\nchar second\ncaret 0 2\ncmd edit.copy\nclip get\n"
                       "key ctrl+A\nkey Delete\nclip set a\\r\\nb\\rc\\n\ncmd edit.paste\ndump text\ndump caret\n");
    ASSERT_EQ(r.size(), 3u);
    // With no selection, copy takes the whole paragraph the caret is in, not just the part after
    // offset 2.
    EXPECT_EQ(r[0]["clip"], "first");
    // CR LF counts as one break, and so do a lone CR and a lone LF. The break at the end opens a
    // fourth, empty paragraph, where the caret stops.
    EXPECT_EQ(r[1]["text"], json::parse(R"(["a","b","c",""])"));
    EXPECT_EQ(r[2]["caret"], json::parse("[3,0]"));
}

TEST_F(DriverTest, FindStatusInBothLanguages) {
    const std::string script = "char banana\nfind ana\nfindbar 7\ndump find\n";
    const auto en = run(script, "--lang en");
    ASSERT_EQ(en.size(), 1u);
    EXPECT_EQ(en[0]["find"]["status"], "1 match");
    // A hit is paragraph, offset and length. "banana" has "ana" at 1 and again at 3, but the two
    // share a letter, and the search goes on behind the first hit, so only one counts. It also
    // checks the singular wording.
    EXPECT_EQ(en[0]["find"]["hits"], json::parse("[[0,1,3]]"));
    const auto es = run(script, "--lang es");
    EXPECT_EQ(es[0]["find"]["status"], "1 coincidencia");
    // No UI-string file: still the start language; the language mode wins over it.
    const auto none = run(script, "--lang en", dir.str());
    EXPECT_EQ(none[0]["find"]["status"], "1 match");
    // Here the language is changed by a script line after the start, not by the argument.
    const auto mode = run("lang en\n" + script, "--lang es");
    EXPECT_EQ(mode[0]["find"]["status"], "1 match");
}

TEST_F(DriverTest, StatusLineAndCornerFollowTheLanguage) {
    const struct {
        const char* args;
        const char* status;
        // The corner button's caption, the first element of the pair in the ribbon dump.
        const char* corner;
    } cases[] = {
        {"--lang en", "Words: 2   Characters: 11   Paragraph 1/1, Col 12   Page 1/1", "AI"},
        {"--lang es", "Palabras: 2   Caracteres: 11   Parrafo 1/1, Col 12   Pagina 1/1", "IA"},
    };
    for (const auto& c : cases) {
        const auto r = run("char Hello world\ndump status\ndump ribbon\n", c.args);
        ASSERT_EQ(r.size(), 2u) << c.args;
        EXPECT_EQ(r[0]["status"], c.status) << c.args;
        EXPECT_EQ(r[1]["ribbon"]["corner"][0], c.corner) << c.args;
    }
}

// Characters and the column count code points, through typing, moves, new paragraphs, deletes
// and undo (which counts everything again).
TEST_F(DriverTest, StatusCountsCharactersNotBytes) {
    // In "Hello café world" the é takes two bytes, so 17 bytes must count as 16 characters. In
    // "naïve" and "ñu", 5 and 2 make 7: the paragraph break is not counted. After Left in "café"
    // the caret is behind three letters, so the column is 4.
    const struct {
        const char* script;
        const char* counts;
    } cases[] = {
        {"char Hello café world\n", "Characters: 16   Paragraph 1/1, Col 17"},
        {"char 日本語\n", "Characters: 3   Paragraph 1/1, Col 4"},
        {"char \xF0\x9F\x98\x80\n", "Characters: 1   Paragraph 1/1, Col 2"},
        {"char café\nkey Left\n", "Characters: 4   Paragraph 1/1, Col 4"},
        {"char naïve\nkey Return\nchar ñu\n", "Characters: 7   Paragraph 2/2, Col 3"},
        {"char aé€\nkey BackSpace\n", "Characters: 2   Paragraph 1/1, Col 3"},
        {"char añb\nkey Return\nchar ü\nkey ctrl+Z\n", "Characters: 3   Paragraph 2/2, Col 1"},
    };
    for (const auto& c : cases) {
        const auto r = run(std::string(c.script) + "dump status\n", "--lang en");
        ASSERT_EQ(r.size(), 1u) << c.script;
        const std::string status = r[0]["status"];
        // Only the middle of the status line is compared; the word and page counts around it are
        // left to other tests.
        EXPECT_NE(status.find(c.counts), std::string::npos) << c.script << " -> " << status;
    }
}

TEST_F(DriverTest, FindBarPaintedClickedAndTheStatusLine) {
    // The first run is there to learn where the bar's buttons are painted. Its status dump comes
    // before any typing, so it also fixes the line of an empty document: no words, but one
    // paragraph, one page and column 1.
    const auto r = run("dump status\nchar cat sat\ncmd edit.find\nfind at\npaint 800 600 1 --png " +
                       (dir / "frame.png").string() + "\ndump find\n");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["status"], "Palabras: 0   Caracteres: 0   Parrafo 1/1, Col 1   Pagina 1/1");
    EXPECT_EQ(r[1]["paint"]["png_result"], 0);
    EXPECT_EQ(r[1]["paint"]["height"], 600);
    const json& rects = r[2]["find"]["rects"];
    // Fixes the number of clickable places in the bar, so a new button has to be added here too.
    ASSERT_EQ(rects.size(), 8u);
    // Click "Find All" (id 7) in the painted bar.
    json all;
    // If no entry has id 7, this stays null and the number conversions below throw, which fails
    // the test.
    for (const auto& rect : rects)
        if (rect["id"] == 7) all = rect["rect"];
    // The four numbers are edges (left, top, right, bottom), not a size, so the mean of two
    // opposite edges is the centre.
    const int x = static_cast<int>((all[0].get<double>() + all[2].get<double>()) / 2);
    const int y = static_cast<int>((all[1].get<double>() + all[3].get<double>()) / 2);
    // A new run has to repeat the text, the search and the paint size of the first, or the
    // coordinates would not fit. The paint comes before the mouse lines, because the click is
    // meant for the bar as painted.
    const auto clicked = run("char cat sat\ncmd edit.find\nfind at\npaint 800 600 1\nmouse press " +
                             std::to_string(x) + " " + std::to_string(y) + "\nmouse release " + std::to_string(x) +
                             " " + std::to_string(y) + "\ndump find\n");
    ASSERT_EQ(clicked.size(), 2u);
    // "cat sat" has "at" at offsets 1 and 5.
    EXPECT_EQ(clicked[1]["find"]["hits"].size(), 2u);
    EXPECT_TRUE(clicked[1]["find"]["highlight_all"]);
}

TEST_F(DriverTest, MouseSelectsWordsAndParagraphs) {
    // Asks the program for the position of the first line instead of fixing it in the test, so a
    // changed ribbon height or margin does not break the clicks.
    const auto layout = run("char alpha beta\nkey Return\nchar next\npaint 900 600 1\ndump lines\n");
    ASSERT_EQ(layout.size(), 2u);
    const json& line = layout[1]["lines"][0];
    // Three pixels in and five down is still within the first letter, near enough to its left edge
    // for a plain click to put the caret at offset 0.
    const int x = static_cast<int>(line["x"].get<double>()) + 3, y = static_cast<int>(line["top"].get<double>()) + 5;
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    const std::string setup = "char alpha beta\nkey Return\nchar next\npaint 900 600 1\n";
    // The mouse lines depend on each other: a double click takes the word, the press right after
    // it widens that to the paragraph, and the next press starts anew as a plain click. Shift+End
    // then selects from that click to the end of the line.
    const auto r = run(setup + "mouse double " + at + "\ndump caret\nmouse press " + at + "\nmouse release " + at +
                       "\ndump caret\nmouse press " + at + "\nmouse release " + at + "\nkey shift+End\ndump caret\n");
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1]["anchor"], json::parse("[0,0]"));  // the word "alpha"
    EXPECT_EQ(r[1]["caret"], json::parse("[0,5]"));
    EXPECT_EQ(r[2]["caret"], json::parse("[0,10]"));  // a press soon after: the whole paragraph
    EXPECT_EQ(r[3]["anchor"], json::parse("[0,0]"));  // a plain click, then Shift+End
    EXPECT_EQ(r[3]["caret"], json::parse("[0,10]"));
}

TEST_F(DriverTest, LongTypedTextsArriveWhole) {
    // The é take two bytes each, so splitting the text at a fixed byte count could cut one in
    // half; the answer must match the typed text byte for byte.
    const std::string text = "A line longer than one text event of the window system, \xC3\xA9\xC3\xA9\xC3\xA9 included";
    const auto r = run("char " + text + "\ndump text\n");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["text"][0], text);
}

TEST_F(DriverTest, BadLinesAnswerErrors) {
    // One line for each way to go wrong: unknown primitive, key, command and dump, a paint size of
    // zero, and bad words for clip and track. Seven answers to seven lines also show that an error
    // does not end the script.
    const auto r = run("frobnicate\nkey NoSuchKey\npaint 0 0 0\ncmd no.such\nclip put x\ntrack maybe\ndump nothing\n");
    ASSERT_EQ(r.size(), 7u);
    for (const auto& line : r) EXPECT_TRUE(line.contains("error")) << line.dump();
}

TEST_F(DriverTest, ProgramWindowRibbonArgvAndLog) {
    // The argv line hands the program a path as if it had been started with it. The ribbon lines
    // go through the window's own commands, and the last one opens a second window in the same
    // program.
    const auto r = run(
        "dump windows\ndump ribbon\nargv nothere.docx\ndump log\nribbon rev.track\nchar abc\ndump tracked\n"
        "ribbon edit.select\nribbon font.bold\ndump fmts\nribbon view.newwindow\ndump windows\n",
        "--lang en");
    ASSERT_EQ(r.size(), 6u);
    ASSERT_EQ(r[0]["windows"].size(), 1u);
    EXPECT_EQ(r[0]["windows"][0]["title"], "Kestova Writer");
    EXPECT_EQ(r[0]["windows"][0]["language"], "en");
    // These counts pin the whole ribbon: whoever adds or removes a tab, group, item or launcher
    // has to change them here.
    EXPECT_EQ(r[1]["ribbon"]["tabs"].size(), 12u);
    EXPECT_EQ(r[1]["ribbon"]["groups"].size(), 56u);
    EXPECT_EQ(r[1]["ribbon"]["items"].size(), 317u);
    EXPECT_EQ(r[1]["ribbon"]["launchers"].size(), 4u);
    EXPECT_EQ(r[1]["ribbon"]["corner"], json::parse(R"(["AI", "ai.panel"])"));
    bool logged = false;
    // The log may hold other lines too, so it is enough that one of them matches.
    for (const auto& line : r[2]["log"]) logged = logged || line == "could not open nothere.docx";
    EXPECT_TRUE(logged) << r[2].dump();
    EXPECT_EQ(r[3]["tracked"], json::parse(R"([{"paragraph": 0, "text": "abc", "inserted": true}])"));
    EXPECT_EQ(r[4]["fmts"][0][0]["flags"], 1);
    EXPECT_EQ(r[5]["windows"].size(), 2u);
}

// The formatting commands through the window's dispatcher: bold twice, the three cases in turn,
// and an undo after the sort and after the case toggle.
TEST_F(DriverTest, FormattingCommandsAndTheirUndo) {
    // The texts are chosen so that a wrong order shows: b, B, a, A differ in case and letter, and
    // only paragraph 1 is bold. The selection for the sort and for the case toggle runs from 0 0
    // to 3 1, over all four paragraphs.
    const auto r = run(
        "char abcde\nribbon font.bold\ndump fmts\nribbon font.bold\ndump fmts\n"
        "key ctrl+A\nchar \xC3\xA9lan vital\nanchor none\nribbon font.case\ndump text\nanchor none\n"
        "ribbon font.case\ndump text\nanchor none\nribbon font.case\ndump text\n"
        "key ctrl+A\nchar b\nkey Return\nchar B\nkey Return\nchar a\nkey Return\nchar A\n"
        "caret 1 0\nanchor 1 1\nribbon font.bold\nanchor 0 0\ncaret 3 1\n"
        "ribbon par.sort\ndump text\nribbon edit.undo\ndump text\ndump fmts\n"
        "anchor 0 0\ncaret 3 1\nribbon font.togglecase\ndump text\nribbon edit.undo\ndump text\n",
        "--lang en");
    ASSERT_EQ(r.size(), 10u);
    EXPECT_EQ(r[0]["fmts"][0][0]["flags"], 1);
    // Nothing was selected, yet all five letters became bold; the second font.bold takes it off
    // again.
    EXPECT_EQ(r[0]["fmts"][0][0]["length"], 5);
    EXPECT_EQ(r[1]["fmts"][0][0]["flags"], 0);
    // The cycle is capitals, small letters, then a capital on each word. The é has to change with
    // the rest, which a conversion of ASCII letters alone would miss.
    EXPECT_EQ(r[2]["text"][0], "\xC3\x89LAN VITAL");
    EXPECT_EQ(r[3]["text"][0], "\xC3\xA9lan vital");
    EXPECT_EQ(r[4]["text"][0], "\xC3\x89lan Vital");
    // The sort ignores case and keeps equal letters in their old order: a stood before A and b
    // before B. A plain byte order would give A, B, a, b.
    EXPECT_EQ(r[5]["text"], json::parse(R"(["a","A","b","B"])"));
    EXPECT_EQ(r[6]["text"], json::parse(R"(["b","B","a","A"])"));
    EXPECT_EQ(r[7]["fmts"][1][0]["flags"], 1);  // the bold B is back in its place
    EXPECT_EQ(r[7]["fmts"][0][0]["flags"], 0);
    EXPECT_EQ(r[8]["text"], json::parse(R"(["B","b","A","a"])"));
    EXPECT_EQ(r[9]["text"], json::parse(R"(["b","B","a","A"])"));
}

// The three sequences of an everyday session that once went wrong: a rejected deletion and
// insertion leave the sentence as it was; an undo, a bold selection, its undo and redo leave "ab"
// bold; the undo of a table insert takes the table away and leaves the text.
TEST_F(DriverTest, RejectUndoAndRedoOfAnEverydaySession) {
    // Six steps back from offset 10 remove "quick ", offsets 4 to 9.
    const std::string back6 = "key BackSpace\nkey BackSpace\nkey BackSpace\nkey BackSpace\nkey BackSpace\nkey BackSpace\n";
    // Every answer is queued before the command that asks for it, here "2x2" for the size of the
    // table. Two rejects are needed, as the deletion and the insertion are separate changes.
    // Typing "abc" and undoing once leaves "ab", which is then made bold, undone and redone.
    const auto r = run("char The quick brown fox\ntrack on\ncaret 0 10\n" + back6 +
                           "char red\ndump text\ncmd rev.change.reject\ncmd rev.change.reject\ndump text\ndump changes\n"
                           "track off\nkey ctrl+A\nchar abc\nkey ctrl+Z\nkey ctrl+A\nkey ctrl+B\nkey ctrl+Z\nkey ctrl+Y\n"
                           "dump text\ndump fmts\n"
                           "key ctrl+A\nchar Before table\nanswer text 2x2\nribbon ins.table\ndump tables\nkey ctrl+Z\n"
                           "dump tables\ndump text\n",
                       "--lang en");
    ASSERT_EQ(r.size(), 8u) << exit_code;
    EXPECT_EQ(r[0]["text"], json::parse(R"(["The redbrown fox"])"));
    EXPECT_EQ(r[1]["text"], json::parse(R"(["The quick brown fox"])"));
    EXPECT_EQ(r[2]["changes"], json::array());
    EXPECT_EQ(r[3]["text"], json::parse(R"(["ab"])"));
    // Exactly one run, so the redo neither split the word nor left an empty run behind.
    ASSERT_EQ(r[4]["fmts"][0].size(), 1u);
    EXPECT_EQ(r[4]["fmts"][0][0]["flags"], 1);
    EXPECT_EQ(r[4]["fmts"][0][0]["length"], 2);
    ASSERT_EQ(r[5]["tables"].size(), 1u);
    EXPECT_EQ(r[5]["tables"][0]["rows"], 2);
    EXPECT_EQ(r[6]["tables"], json::array());
    EXPECT_EQ(r[7]["text"], json::parse(R"(["Before table"])"));
}

// A popup menu its keys leave open (a button's menu with none queued, a right click's Return with
// no entry selected) is closed after a short patience and fails the command; nothing of the menu
// is chosen, and the script goes on. A menu its keys close fails nothing.
TEST_F(DriverTest, AMenuLeftOpenFailsTheCommandAndTheScriptGoesOn) {
    // Two ways to leave a menu open and one that closes it, so the error is shown to come from the
    // open menu and not from the right click itself.
    const struct {
        const char* opens;
        bool left_open;
    } cases[] = {{"ribbon ins.pagenum", true}, {"rclick 300 300 0", true}, {"rclick 300 300", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opens);
        // Called directly because run() does not pass on the last argument. The script clears the
        // selection and sets the caret behind x before typing y, since a right click may have
        // moved it; the text is then "xy" in all cases.
        const auto answers = kstv::test::run_script_tool(
            dir, KSTV_WRITER_DRIVER, std::string("paint 800 600 1\nchar x\n") + c.opens + "\nanchor none\ncaret 0 1\nchar y\ndump text\n",
            "--resources '" + source_resources() + "' --lang en", "", 60);
        // A command that fails is reported in its answer line and does not change the driver's
        // exit code.
        EXPECT_EQ(answers.exit_code, 0);
        std::vector<std::string> errors;
        for (const json& line : answers.lines)
            if (line.contains("error")) errors.push_back(line["error"]);
        // The whole list is compared, so a second error, or one in the case that should have none,
        // fails as well.
        EXPECT_EQ(errors, c.left_open ? std::vector<std::string>{"popup menu stayed open with no keys for it: closed "
                                                                 "after 2000 ms"}
                                      : std::vector<std::string>{});
        ASSERT_FALSE(answers.lines.empty());
        EXPECT_EQ(answers.lines.back()["text"], json::parse(R"(["xy"])"));
    }
}

// Save onto an existing file with the replace question left unanswered: it is cancelled, the
// chooser around it closed with it, and the command fails with its message instead of holding
// the script, which goes on.
TEST_F(DriverTest, AnUnansweredReplaceQuestionFailsTheCommand) {
    const std::string path = (dir / "existing.docx").string();
    // The file exists but is empty, so any byte found in it later was written by the save.
    std::ofstream(path) << "";
    // Only the path is queued; the chooser uses it up and nothing is left for the replace
    // question.
    const auto r = run("char x\nanswer file " + path + "\ncmd file.save\ndump dialogs\ndump text\n", "--lang es");
    EXPECT_EQ(exit_code, 0);
    std::vector<std::string> errors;
    for (const json& line : r)
        if (line.contains("error")) errors.push_back(line["error"]);
    // One message covers both dialogs, the question and the chooser around it. Their titles are in
    // Spanish because the run is.
    EXPECT_EQ(errors, std::vector<std::string>{"dialog \"Guardar como\" was left open around \"Confirmar Guardar "
                                               "como\", which had no answer: escaped after 1000 ms"});
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back()["text"], json::parse(R"(["x"])"));
}

// Save onto an existing file with "answer ok" queued behind the path: the replace question takes
// it, and the file holds the document, as python3-docx reads it. No Escape meant for the chooser
// reaches the question.
TEST_F(DriverTest, AnAnsweredReplaceQuestionReplacesTheFile) {
    const std::string path = (dir / "existing.docx").string();
    std::ofstream(path) << "old";
    // Answers are used in the order they are queued: the path goes to the chooser, "ok" to the
    // question that opens on top of it.
    const auto r = run("char first line\nkey Return\nchar second\nanswer file " + path +
                           "\nanswer ok\ncmd file.save\ndump dialogs\ndump text\n",
                       "--lang en");
    EXPECT_EQ(exit_code, 0);
    for (const json& line : r) EXPECT_FALSE(line.contains("error")) << line.dump();
    ASSERT_GE(r.size(), 2u);
    // Counted from the end, because saving can put a log line before the two dumps.
    EXPECT_EQ(r[r.size() - 2]["dialogs"],
              json::parse(R"(["KestovaFileWindow|Save As", "KestovaPromptWindow|Confirm Save As"])"));
    // The text dump also tells whether there are unsaved changes; a finished save has cleared
    // that.
    EXPECT_EQ(r.back()["dirty"], false);
    // The path is passed as an argument of the Python program, not written into its source, and
    // the paragraphs come back on one line joined by "|".
    const kstv::test::ToolRun read = kstv::test::run_command(
        "/usr/bin/python3 -c 'import sys, docx; print(\"|\".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))' '" +
        path + "'");
    // Comes before the status check, as a missing module also makes Python fail. Expectations that
    // failed further up still count; the skip does not hide them.
    if (read.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-docx is not installed";
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out, "first line|second\n");
}

// Tracked changes have their offsets, and a saved document holds them as w:ins and w:del.
TEST_F(DriverTest, TrackedChangesAreSavedAsInsertionsAndDeletions) {
    const std::string path = (dir / "tracked.docx").string();
    // The file does not exist yet, so no replace question comes and a single answer is enough.
    const auto r = run("char The quick brown fox\ntrack on\ncaret 0 10\nkey BackSpace\nkey BackSpace\nkey BackSpace\n"
                       "key BackSpace\nkey BackSpace\nkey BackSpace\nchar red\ndump changes\nanswer file " + path +
                           "\ncmd file.save\ndump dialogs\n",
                       "--lang en");
    ASSERT_GE(r.size(), 2u) << exit_code;  // the export's log line may come between
    EXPECT_EQ(r.back()["dialogs"], json::parse(R"(["KestovaFileWindow|Save As"])"));
    ASSERT_EQ(r[0]["changes"].size(), 2u);
    EXPECT_EQ(r[0]["changes"][0]["inserted"], false);
    // The deleted text is no longer in the paragraph, so its offset is the place where it stood,
    // behind "The ". The insertion was typed at the same spot and has offset 4 too.
    EXPECT_EQ(r[0]["changes"][0]["offset"], 4);
    EXPECT_EQ(r[0]["changes"][0]["text"], "quick ");
    EXPECT_EQ(r[0]["changes"][1]["inserted"], true);
    EXPECT_EQ(r[0]["changes"][1]["offset"], 4);
    EXPECT_EQ(r[0]["changes"][1]["text"], "red");
    kstv_zip_reader* zip = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &zip, nullptr), KSTV_OK);
    const int64_t size = kstv_zip_reader_entry_size(zip, "word/document.xml");
    // A missing entry must stop the test here, since the size is used to make the buffer.
    ASSERT_GT(size, 0);
    std::string xml(static_cast<size_t>(size), '\0');
    // Goes in by pointer as the room in the buffer.
    size_t length = xml.size();
    EXPECT_EQ(kstv_zip_reader_read_entry(zip, "word/document.xml", reinterpret_cast<uint8_t*>(xml.data()), &length, nullptr),
              KSTV_OK);
    // Closed before the checks on the text, because a failing ASSERT leaves the function at once.
    kstv_zip_reader_close(zip);
    // The space behind the tag name keeps out longer names that start the same way, such as
    // w:instrText.
    const size_t ins = xml.find("<w:ins "), del = xml.find("<w:del ");
    ASSERT_NE(ins, std::string::npos) << xml;
    ASSERT_NE(del, std::string::npos) << xml;
    EXPECT_NE(xml.find("w:author=\"Kestova\"", ins), std::string::npos);
    EXPECT_NE(xml.find(">red</w:t>", ins), std::string::npos) << xml;
    // Deleted text belongs in w:delText, not w:t, and the blank at its end has to survive the
    // save.
    EXPECT_NE(xml.find(">quick </w:delText>", del), std::string::npos) << xml;
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// The titles the spelling check stopped at (each stop answered "Ignore") and the texts of the
// dialogs it showed.
struct SpellingRun {
    // Titles without the window class in front, in the order of the stops.
    std::vector<std::string> stops;
    // Includes the closing message, which comes last.
    std::vector<std::string> texts;
};

// Adds one helper that types a text, runs the spelling check over it and sorts the dialog dump
// into stops and texts.
class SpellingDriverTest : public DriverTest {
protected:
    SpellingRun check(const std::string& text, const std::string& lang, const std::string& env = "") {
        std::string script = "char " + text + "\n";
        // Twelve answers are more than any text here needs. The number of stops is what is being
        // tested, so it cannot be known beforehand, and answers left over print nothing.
        for (int i = 0; i < 12; ++i) script += "answer row 1\n";
        script += "cmd rev.spelling\ndump dialogs\n";
        const auto r = run(script, "--lang " + lang, source_resources(), env);
        SpellingRun out;
        // Anything but one answer means that a line failed or the dump is missing. ADD_FAILURE is
        // used because ASSERT macros work only in functions returning void; the caller then stops
        // on the empty texts.
        if (r.size() != 1) {
            ADD_FAILURE() << "no dialog dump for " << text;
            return out;
        }
        // Only list windows are stops; the closing message is another kind of window and is passed
        // over. The prefix is 18 characters long, which is what substr cuts off.
        for (const json& d : r[0]["dialogs"])
            if (d.get<std::string>().rfind("KestovaListWindow|", 0) == 0) out.stops.push_back(d.get<std::string>().substr(18));
        for (const json& t : r[0]["texts"]) out.texts.push_back(t);
        return out;
    }
};

// With the installed dictionaries, words they do not know are stopped at, known ones pass, and
// a repetition is still its own stop; the stop's title names the dictionary.
TEST_F(SpellingDriverTest, DictionaryOfTheUiLanguage) {
    // The texts rely on what the installed dictionaries know, so without both files there is
    // nothing to compare.
    if (!std::ifstream("/usr/share/hunspell/en_US.dic") || !std::ifstream("/usr/share/hunspell/es_ES.dic"))
        GTEST_SKIP() << "hunspell-en-us and hunspell-es are not installed";
    // An empty list means the check must go through without stopping. "Más más" counts as a
    // repetition although the capitals differ, and "twice twice" stops once, not at each word.
    const struct {
        const char* lang;
        const char* text;
        std::vector<std::string> stops;
    } cases[] = {
        // Typing autocorrects "teh" and "recieve" before the check sees them.
        {"en", "This sentense has teh mispelled wrds and recieve twice twice.",
         {"Spelling: not in the en_US dictionary - \"sentense\"", "Spelling: not in the en_US dictionary - \"mispelled\"",
          "Spelling: not in the en_US dictionary - \"wrds\"", "Grammar: repeated word - \"twice\""}},
        {"en", "This has words", {}},
        // Apostrophes inside a word, capitals, digits and signs are no misspellings.
        {"en", "Don’t worry, it's 5 A4 pages for €5 (MP3) “quoted”.", {}},
        {"es", "La ortografia importa", {"Ortografía: no está en el diccionario es_ES - \"ortografia\""}},
        {"es", "La ortografía importa, Ñandú y café", {}},
        {"es", "Más más", {"Gramatica: palabra repetida - \"más\""}},
    };
    for (const auto& c : cases) {
        const SpellingRun got = check(c.text, c.lang);
        EXPECT_EQ(got.stops, c.stops) << c.lang << ": " << c.text;
        // An ASSERT, because back() on an empty vector is undefined.
        ASSERT_FALSE(got.texts.empty()) << c.text;
        // The language is made a std::string first; comparing the two char pointers would compare
        // addresses.
        EXPECT_NE(got.texts.back().find(std::string(c.lang) == "es" ? "Revisado con el diccionario es_ES."
                                                                      : "Checked with the en_US dictionary."),
                  std::string::npos)
            << got.texts.back();
    }
}

// Without a dictionary the length and vowel rule runs, and the closing message says so.
TEST_F(SpellingDriverTest, WithoutADictionaryTheHeuristicRunsAndSaysSo) {
    // An empty folder named in the environment variable hides the dictionaries of the machine, so
    // the result is the same whether or not they are installed.
    const std::string empty = (dir / "no-dictionaries").string();
    std::filesystem::create_directories(empty);
    // "rhythms" is long and has none of a, e, i, o, u, so it is stopped at. "wrds" has no vowel
    // either but is short, and "sentense" has vowels, so both pass. Repeated words are found
    // without a dictionary.
    const SpellingRun got = check("rhythms wrds sentense twice twice", "en", "KESTOVA_DICTIONARY_DIR='" + empty + "'");
    EXPECT_EQ(got.stops, (std::vector<std::string>{"Spelling: questionable word - \"rhythms\"",
                                                   "Grammar: repeated word - \"twice\""}));
    ASSERT_FALSE(got.texts.empty());
    EXPECT_NE(got.texts.back().find("No dictionary is installed for this language"), std::string::npos)
        << got.texts.back();
}

// The as-you-type marks ask the same check: red squiggle pixels under "wrds", none under known
// words.
TEST_F(SpellingDriverTest, AsYouTypeMarksUseTheDictionary) {
    if (!std::ifstream("/usr/share/hunspell/en_US.dic")) GTEST_SKIP() << "hunspell-en-us is not installed";
    // Paints the text to a file and counts the red pixels in the whole frame. On failure it gives
    // -1, which satisfies neither of the two expectations below.
    const auto red_pixels = [&](const std::string& text) {
        const std::string png = (dir / "marks.png").string();
        const auto r = run("char " + text + "\nset auto_spell on\npaint 900 500 1 --png " + png + "\n", "--lang en");
        uint32_t* pixels = nullptr;
        int32_t w = 0, h = 0;
        if (r.size() != 1 || kstv_ui_image_decode_file(png.c_str(), &pixels, &w, &h) != KSTV_OK) return -1;
        int count = 0;
        // Red is in bits 16 to 23, green in 8 to 15, blue in the lowest eight. A pixel of
        // 0xFFE03030 counts (224, 48, 48), while white does not, as its green and blue are 255.
        for (int32_t i = 0; i < w * h; ++i)
            if (((pixels[i] >> 16) & 0xFF) >= 0xC0 && ((pixels[i] >> 8) & 0xFF) < 0x90 && (pixels[i] & 0xFF) < 0x90) ++count;
        kstv_ui_image_free(pixels);
        return count;
    };
    // Zero over the whole frame: if anything else in the window were painted in such a red, this
    // would fail too.
    EXPECT_EQ(red_pixels("This has words"), 0);
    EXPECT_GT(red_pixels("This has wrds"), 0);
}

// A path the program is started with that cannot be opened shows the "Open" message File > Open
// shows, with the reason, and the document stays as it was.
TEST_F(DriverTest, CommandLinePathThatFailsShowsTheOpenMessage) {
    const std::string d = dir.str();
    // The quoted 'EOF' keeps the shell from expanding anything in the Python text. The fixed seed
    // makes the random file the same each time. The truncated file needs python3-docx, so it may
    // not be made; the others need only the standard library.
    const std::string make = "/usr/bin/python3 - <<'EOF'\n"
                             "import os, random, zipfile\n"
                             "d = '" + d + "'\n"
                             "for name in ('empty.docx', 'empty.rtf', 'empty.odt', 'empty.doc'):\n"
                             "    open(os.path.join(d, name), 'wb').close()\n"
                             "random.seed(7)\n"
                             "open(os.path.join(d, 'random.docx'), 'wb').write(bytes(random.randrange(256) for _ in range(4096)))\n"
                             "with zipfile.ZipFile(os.path.join(d, 'notes.docx'), 'w') as z:\n"
                             "    z.writestr('notes.txt', 'not a document')\n"
                             "try:\n"
                             "    import docx\n"
                             "    doc = docx.Document(); doc.add_paragraph('whole text ' * 200)\n"
                             "    doc.save(os.path.join(d, 'whole.docx'))\n"
                             "    data = open(os.path.join(d, 'whole.docx'), 'rb').read()\n"
                             "    open(os.path.join(d, 'truncated.docx'), 'wb').write(data[:len(data) // 2])\n"
                             "except ImportError:\n"
                             "    pass\n"
                             "EOF\n";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::filesystem::create_directories(dir / "folder.docx");
    // Shared by three kinds of damage: bytes that are no ZIP at all, a proper ZIP with no document
    // in it, and a ZIP cut in half, which loses the directory at its end.
    const std::string not_docx = "The file is not a .docx document, or it is damaged.";
    const struct {
        std::string name;
        std::string reason;
    } cases[] = {
        {"missing.docx", "The file was not found."},
        {"folder.docx", "The path is a folder, not a file."},
        {"empty.docx", "The file is empty."},
        {"empty.rtf", "The file is empty."},
        {"empty.odt", "The file is empty."},
        {"empty.doc", "The file is empty."},
        {"random.docx", not_docx},
        {"notes.docx", not_docx},
        {"truncated.docx", not_docx},
    };
    for (const auto& c : cases) {
        // Only this name may be absent for want of a tool; "missing.docx" is absent on purpose and
        // has to run.
        if (c.name == "truncated.docx" && !std::filesystem::exists(dir / c.name)) continue;  // no python3-docx
        const std::string path = (dir / c.name).string();
        const auto r = run("char kept\nargv " + path + "\ndump dialogs\ndump text\n", "--lang en");
        ASSERT_EQ(r.size(), 2u) << c.name;
        EXPECT_EQ(r[0]["dialogs"], json::parse(R"(["KestovaPromptWindow|Open"])")) << c.name;
        ASSERT_EQ(r[0]["texts"].size(), 1u) << c.name;
        const std::string shown = r[0]["texts"][0];
        // Compared from the start only, so text after the reason is allowed.
        EXPECT_EQ(shown.rfind("Could not open the document.\n" + c.reason, 0), 0u) << c.name << ": " << shown;
        EXPECT_EQ(r[1]["text"], json::parse(R"(["kept"])")) << c.name;
        // The same file through File > Open: the chooser, then the same message (the chooser
        // itself returns no missing file and opens a folder).
        if (c.name == "missing.docx" || c.name == "folder.docx") continue;
        const auto chosen = run("answer file " + path + "\ncmd file.open\ndump dialogs\n", "--lang en");
        ASSERT_EQ(chosen.size(), 1u) << c.name;
        // One text for the chooser and one for the message, in the order they were shown.
        ASSERT_EQ(chosen[0]["texts"].size(), 2u) << c.name << chosen[0].dump();
        EXPECT_EQ(chosen[0]["dialogs"][1], "KestovaPromptWindow|Open") << c.name;
        EXPECT_EQ(chosen[0]["texts"][1], shown) << c.name;
    }
}

// The driver's private folders are made in its TMPDIR and go however it ends: at the end of its
// input, and by a signal while it waits for the next line.
TEST_F(DriverTest, PrivateFoldersGoHoweverTheDriverEnds) {
    const std::string resources = source_resources();
    // 0 stands for the end of input. SIGKILL cannot be caught, so no code of the killed process
    // gets to clean up, and the folder has to go all the same.
    for (const int sig : {0, SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(sig);
        const kstv::test::TempDir tmp;
        std::vector<std::string> env_words = {"TMPDIR=" + tmp.str()};
        // Leaves out an inherited TMPDIR; with two entries it would be open which one the driver
        // sees.
        for (char** e = ::environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) env_words.emplace_back(*e);
        std::vector<char*> envp;
        // The pointers are taken only once the list is complete, because a growing vector moves
        // its strings and would leave them dangling.
        for (std::string& w : env_words) envp.push_back(w.data());
        envp.push_back(nullptr);
        std::vector<std::string> arg_words = {"writer-driver", "--lang", "en", "--resources", resources};
        std::vector<char*> argv;
        for (std::string& w : arg_words) argv.push_back(w.data());
        argv.push_back(nullptr);
        int input[2], output[2];
        // Close-on-exec keeps the driver from inheriting the test's ends. With its own copy of the
        // writing end it would never see the end of its input. The copies made onto 0 and 1 do not
        // carry the flag and stay open.
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, KSTV_WRITER_DRIVER, &actions, nullptr, argv.data(), envp.data());
        // After this the test closes the ends that now belong to the driver. Otherwise the read
        // below would wait for ever if the driver died before answering.
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        ASSERT_EQ(spawned, 0);
        // Its first answer: the driver is in its loop, its folders made.
        const std::string line = "dump windows\n";
        ASSERT_EQ(::write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        char c = 0;
        // Stops at the end of the line, or when the driver has closed its output.
        while (::read(output[0], &c, 1) == 1 && c != '\n') {
        }
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            made.push_back(entry.path().filename().string());
        // Looked at while the driver is still running: without this, a driver that put its folder
        // somewhere else would pass the empty-folder check at the end.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].rfind("writer-driver-", 0), 0u) << made[0];
        // For a signal the input stays open, so that the signal and not the end of input is what
        // stops the driver.
        if (sig != 0) ::kill(pid, sig);
        else ::close(input[1]);
        int status = 0;
        const bool ended = kstv::test::poll_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; },
                                                  std::chrono::seconds(60));
        // A driver that hangs is killed and waited for, so no process is left behind for the next
        // round.
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (sig != 0) ::close(input[1]);
        ::close(output[0]);
        EXPECT_TRUE(ended);
        // The driver has to die by the very signal it was sent; cleaning up and then exiting
        // normally would not pass.
        if (sig == 0) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        else EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        // Waits, because the folder may be removed a little after the process has ended.
        EXPECT_TRUE(kstv::test::poll_until([&] { return std::filesystem::is_empty(tmp.path()); },
                                           std::chrono::seconds(30)));
    }
}

}  // namespace
}  // namespace kestova::writer::test
