// The insert commands through writer-driver scripts: the program's window with its dialogs
// answered by the script, the paragraphs, formats and object lists dumped as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/build_paths.hpp"
#include "support/script_tool.hpp"
#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"

namespace kestova::writer::test {
namespace {

using nlohmann::json;

class DriverInsertsTest : public ::testing::Test {
protected:
    std::vector<json> run(const std::string& script) {
        const auto answers = kstv::test::run_script_tool(
            dir, KSTV_WRITER_DRIVER, script, "--resources '" + kstv::test::source_resources() + "' --lang en");
        exit_code = answers.exit_code;
        return answers.lines;
    }
    kstv::test::TempDir dir;
    int exit_code = -1;
};

TEST_F(DriverInsertsTest, TextInsertsAndALinkOnASelection) {
    const auto r = run(
        "char word\nanchor 0 0\ncaret 0 4\nanswer text https://x.test\nribbon ins.link\n"
        "caret 0 2\nribbon ins.nbsp\ncaret 0 6\nanswer form |;;a; b;\nanswer row 1\nribbon ins.dropdown\n"
        "ribbon ins.pagecount\nanswer what\ndump text\ndump fmts\ndump dialogs\n");
    ASSERT_EQ(r.size(), 4u) << exit_code;
    EXPECT_TRUE(r[0].contains("error"));
    // "wo", C2 A0, "rd", "[ b ", U+25BE, "]", "1 page".
    EXPECT_EQ(r[1]["hex"][0], "77 6F C2 A0 72 64 5B 20 62 20 E2 96 BE 5D 31 20 70 61 67 65");
    EXPECT_EQ(r[2]["fmts"][0][0]["link"], "https://x.test");
    EXPECT_EQ(r[3]["dialogs"], json::parse(R"(["KestovaPromptWindow|Insert Hyperlink",
        "KestovaDialogWindow|Drop-down Content Control", "KestovaListWindow|Choose an item"])"));
}

TEST_F(DriverInsertsTest, ShapesCropAndNotesWithTheUnsavedQuestion) {
    const auto r = run(
        "char abc\nanswer cell 0\nribbon ins.shapes\nanswer text 10 10 10 10\nribbon ins.crop\n"
        "answer text First\nribbon ref.footnote\nanswer text Second\nribbon ref.endnote\nribbon ins.chart\n"
        "dump objects\nanswer cancel\nribbon file.exit\ndump dialogs\ndump windows\n");
    ASSERT_EQ(r.size(), 3u) << exit_code;
    const json& o = r[0];
    ASSERT_EQ(o["objects"].size(), 1u);
    EXPECT_EQ(o["objects"][0]["width"], 320);
    EXPECT_EQ(o["objects"][0]["height"], 240);
    EXPECT_NEAR(o["objects"][0]["inches"].get<double>(), 2.4, 1e-6);
    EXPECT_EQ(o["objects"][0]["kind"], 0);
    EXPECT_EQ(o["selected"], 0);
    EXPECT_EQ(o["notes"].size(), 2u);
    EXPECT_EQ(o["notes"][0]["mark"], "\xC2\xB9");  // superscript one
    EXPECT_EQ(o["notes"][1]["endnote"], true);
    EXPECT_EQ(o["charts"][0]["values"], json::parse("[3,7,5,9,4,6]"));
    EXPECT_TRUE(o["modified"].get<bool>());
    // "file.exit" asks about the unsaved shape; cancelling keeps the window.
    const json& dialogs = r[1]["dialogs"];
    EXPECT_EQ(dialogs, json::parse(R"(["KestovaListWindow|Insert Shape", "KestovaPromptWindow|Crop",
        "KestovaPromptWindow|Insert Footnote", "KestovaPromptWindow|Insert Endnote",
        "KestovaListWindow|Exit: unsaved changes"])"));
    EXPECT_EQ(r[2]["windows"].size(), 1u);
}

// A note inserted before another renumbers it; undo takes the note away with its mark and gives
// the other its number back, redo puts both back raised. Each state saved and read back by
// python3-docx and lxml: a reference for each note at its mark, no mark left as text.
TEST_F(DriverInsertsTest, UndoAndRedoOfANoteReachTheSavedFile) {
    const std::string undone = (dir / "undone.docx").string(), redone = (dir / "redone.docx").string();
    const auto r = run("char one two\ncaret 0 3\nanswer text First\nribbon ref.footnote\ncaret 0 0\n"
                       "answer text Second\nribbon ref.endnote\nkey ctrl+Z\ndump objects\nanswer file " + undone +
                       "\ncmd file.save\nkey ctrl+Y\ndump objects\nset path " + redone + "\ncmd file.save\n");
    std::vector<json> notes;
    for (const json& line : r) {
        EXPECT_FALSE(line.contains("error")) << line.dump();
        if (line.contains("notes")) notes.push_back(line["notes"]);
    }
    ASSERT_EQ(notes.size(), 2u) << exit_code;
    EXPECT_EQ(notes[0], json::parse(R"([{"anchor":0,"endnote":false,"mark":"\u00b9","text":"First"}])"));
    EXPECT_EQ(notes[1], json::parse(R"([{"anchor":0,"endnote":false,"mark":"\u00b2","text":"First"},
                                        {"anchor":0,"endnote":true,"mark":"\u00b9","text":"Second"}])"));
    const std::string reader = std::string(kstv::test::source_dir()) + "/tests/writer/inserts/note_references.py";
    const struct {
        const std::string& file;
        const char* read;
    } cases[] = {{undone, "one two\tFN:First\n"}, {redone, "one two\tEN:Second|FN:First\n"}};
    for (const auto& c : cases) {
        const kstv::test::ToolRun read = kstv::test::run_command("/usr/bin/python3 '" + reader + "' '" + c.file + "'");
        if (read.out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-docx is not installed";
        EXPECT_EQ(read.out, c.read) << c.file;
    }
}

}  // namespace
}  // namespace kestova::writer::test
