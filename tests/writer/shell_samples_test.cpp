// The sample documents, the learn-store seeding and the self-test routines: the report's lines on a
// fresh and a second run, the project data against a critical-path pass, the Gantt cells, the
// context point and the typing and mouse report on a painted window.
#include <fstream>
#include <map>

#include "fmt_edit.hpp"
#include "cpm_project.hpp"
#include "editor_support.hpp"
#include "program.hpp"
#include "sample_documents.hpp"
#include "self_tests.hpp"
#include "shell_support.hpp"

namespace kestova::writer::test {
namespace {

using ::testing::HasSubstr;

// Runs the routines that build the sample documents and the self-test reports, then reads back the
// files and the editor state they leave. The fixture points TMPDIR at a private folder, so the
// reports, the learn store and the documents are looked for there. The project data is checked
// apart from any window by computing the schedule again from durations and predecessors. The
// self-test routines run partly on a bare editor and partly on a full window, because the mouse
// report needs one that has been painted.
class SamplesTest : public ShellTest {
protected:
    // The file is read anew on each call, so the text of one run has to be kept before the next
    // run.
    std::string report() const { return kstv::test::read_text(temp.str() + "/kstv-writer-cpm-learn.txt"); }
    // The value after "key=" on the report's line that starts with key.
    static std::string line_of(const std::string& text, const std::string& start) {
        // Returns the line from the match to its end, start included. The match may lie anywhere
        // in the text, so start must not occur earlier in another line. Without a closing newline
        // the length stays huge and substr stops at the end of the text.
        const size_t at = text.find(start);
        if (at == std::string::npos) return {};
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(SamplesTest, CpmReportOnAFreshFolderThenAgain) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    deliverable_cpm(*w);
    const std::string first = report();
    EXPECT_EQ(line_of(first, "store="), "store=" + temp.str() + "/kestova_writer.learn");
    EXPECT_EQ(line_of(first, "examples_before="), "examples_before=0");
    EXPECT_EQ(line_of(first, "examples_after="), "examples_after=24");
    EXPECT_THAT(line_of(first, "recall_answer("), HasSubstr("(\"cuando es el evento sop\") got=1 sim="));
    EXPECT_THAT(line_of(first, "  answer="), HasSubstr("semana 42"));
    EXPECT_EQ(line_of(first, "predict_command("),
              "predict_command(\"insertar tabla\") got=1 conf=1.000000 id=ins.table");
    EXPECT_EQ(line_of(first, "produce="), "produce=ok");
    EXPECT_EQ(line_of(first, "deliverable="), "deliverable=" + temp.str() + "/" + cpm_output_name());
    EXPECT_NE(line_of(first, "bytes="), "bytes=-1");
    EXPECT_TRUE(kstv::test::path_exists(temp.str() + "/" + cpm_output_name()));
    EXPECT_THAT(line_of(first, "doc_info="), HasSubstr(" tables=3 styled_tables=grid+list header+footer=on"));
    EXPECT_EQ(w->editor->tables.size(), 3u);

    deliverable_cpm(*w);
    // The store outlives the first run: the 24 examples it wrote are the ones the second run
    // finds.
    EXPECT_EQ(line_of(report(), "examples_before="), "examples_before=24");
    const std::string log = kstv::test::read_text(logs.log_file("writer"));
    (void)log;
}

// The store lies in the shared temporary folder: a link planted at its name is neither read nor
// written through.
TEST_F(SamplesTest, PlantedStoreLinkIsReplacedNotFollowed) {
    kstv::test::TempDir elsewhere;
    const std::string victim = (elsewhere / "store.learn").string();
    {
        std::string unused;
        // The seeding finds its store through TMPDIR, so pointing it elsewhere for a moment yields
        // a genuine store for the link to lead to. It must point back at temp before the link is
        // made, or the second seeding would never meet the link.
        setenv("TMPDIR", elsewhere.str().c_str(), 1);
        seed_learn_store(unused);  // a real store of 24 examples elsewhere
        setenv("TMPDIR", temp.str().c_str(), 1);
        std::filesystem::rename(elsewhere / "kestova_writer.learn", victim);
    }
    const std::string before = kstv::test::read_text(victim);
    const std::string store = temp.str() + "/kestova_writer.learn";
    std::filesystem::create_symlink(victim, store);
    std::string text;
    seed_learn_store(text);
    EXPECT_THAT(text, HasSubstr("examples_before=0\n"));  // the link was not loaded
    EXPECT_FALSE(std::filesystem::is_symlink(store));
    // A write that followed the link would land in this file, so its bytes are compared with the
    // copy taken before the seeding.
    EXPECT_EQ(kstv::test::read_text(victim), before);
}

TEST_F(SamplesTest, ReportWithoutAnEditor) {
    // A window made directly, not by the window manager, has no editor. The report then consists
    // of the failure line alone.
    MainWindow empty;
    deliverable_apa(empty);
    EXPECT_EQ(kstv::test::read_text(temp.str() + "/kstv-writer-apa.txt"), "produce=FAIL (no editor)\n");
}

TEST_F(SamplesTest, ApaPaperStructure) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    std::string summary;
    const std::string path = temp.str() + "/paper.docx";
    bool saved_to_writer = false;
    // Stands in for the exporter. The path and the style pack are checked inside the call, which
    // proves they are set before the export and not after it. It captures locals by reference, and
    // the fixture's TearDown does not reset the services, so they are reset before this test
    // returns.
    document_services().export_docx = [&](TextEditor& e, const std::string& p) {
        saved_to_writer = p == path && e.setup.docx_style_pack == 1;
        std::ofstream(p) << "stand-in";
        return true;
    };
    EXPECT_TRUE(build_apa_deliverable(*w->editor, path, summary));
    document_services() = {};
    EXPECT_TRUE(saved_to_writer);
    EXPECT_THAT(summary, HasSubstr("apa7=student paragraphs="));
    EXPECT_THAT(summary, HasSubstr("discussion_source=kstv_ai_text_op"));
    TextEditor& e = *w->editor;
    // The formats are read straight from the vector below, so they are first brought up to date
    // with the paragraphs.
    e.sync_para_fmts();
    std::map<int32_t, int> styles;
    int numbered = 0, bulleted = 0, hanging = 0, breaks = 0;
    for (const auto& f : e.para_fmts) {
        ++styles[f.style];
        // Each comparison adds 0 or 1, so these are counts of paragraphs. A negative first-line
        // indent is what makes a hanging one.
        numbered += f.list_kind == 2;
        bulleted += f.list_kind == 1;
        hanging += f.first_line < 0;
        breaks += f.page_break_before;
    }
    EXPECT_EQ(styles[11], 2);                                             // the title twice
    EXPECT_EQ(styles[1], 5);                                              // Method, Results, Discussion, ...
    EXPECT_EQ(styles[2], 2);
    // Only the sum of the three styles is fixed, not how the paragraphs divide among them.
    EXPECT_EQ(styles[3] + styles[14] + styles[15], 3);
    EXPECT_EQ(styles[5], 1);
    EXPECT_EQ(numbered, 4);
    EXPECT_EQ(bulleted, 3);
    EXPECT_EQ(hanging, 3);
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(e.read_paragraph(e.paragraph_count() - 1), "");  // ends in an empty paragraph
    EXPECT_EQ(e.setup.page_number_position, 5);
    EXPECT_EQ(e.setup.header_text, "CRITICAL PATH IN QUALITY PLANNING");
}

// Computes the early and late times from durations and predecessors alone and compares them with
// the stored ones. Both passes rely on the list order: a predecessor has to stand before the
// activities that need it, since a missing map entry reads as 0.
TEST(CpmProject, TimesAgreeWithAForwardAndBackwardPass) {
    const auto& acts = samples::cpm_activities();
    ASSERT_EQ(acts.size(), 24u);
    std::map<int32_t, std::vector<int32_t>> preds;
    for (const auto& a : acts) {
        std::string p = a.predecessors;
        if (p == "-") continue;
        // Splits at commas. For "3,5" the first round takes "3" and moves to 2; the second finds
        // no comma, takes "5" up to the size 3 and moves to 4, which ends the loop.
        for (size_t at = 0; at <= p.size();) {
            const size_t comma = std::min(p.find(',', at), p.size());
            preds[a.id].push_back(std::stoi(p.substr(at, comma - at)));
            at = comma + 1;
        }
    }
    std::map<int32_t, int32_t> es, ef, ls, lf;
    for (const auto& a : acts) {
        // An activity starts when its latest predecessor ends; one without predecessors keeps the
        // map's default of 0.
        for (int32_t p : preds[a.id]) es[a.id] = std::max(es[a.id], ef[p]);
        ef[a.id] = es[a.id] + a.duration;
    }
    int32_t end = 0;
    for (const auto& [id, f] : ef) end = std::max(end, f);
    EXPECT_EQ(end, samples::kProjectWeeks);
    // Backwards, so the late start of every successor is known already. The late finish begins at
    // the project's end and drops to the smallest late start among the activities that name this
    // one as predecessor.
    for (auto it = acts.rbegin(); it != acts.rend(); ++it) {
        lf[it->id] = end;
        for (const auto& b : acts)
            for (int32_t p : preds[b.id])
                if (p == it->id) lf[it->id] = std::min(lf[it->id], ls[b.id]);
        ls[it->id] = lf[it->id] - it->duration;
    }
    int critical = 0;
    for (const auto& a : acts) {
        EXPECT_EQ(a.es, es[a.id]) << a.id;
        EXPECT_EQ(a.ef, ef[a.id]) << a.id;
        EXPECT_EQ(a.ls, ls[a.id]) << a.id;
        EXPECT_EQ(a.lf, lf[a.id]) << a.id;
        // Slack is how far the start can slip without moving the project's end; none at all makes
        // the activity critical.
        EXPECT_EQ(a.slack, ls[a.id] - es[a.id]) << a.id;
        EXPECT_EQ(a.critical, a.slack == 0) << a.id;
        critical += a.critical;
    }
    EXPECT_EQ(critical, 20);
    EXPECT_EQ(acts[0].slack, 1);
}

TEST_F(SamplesTest, GanttCellsCoverEarlyStartToEarlyFinish) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    std::string summary;
    build_cpm_deliverable(*w->editor, temp.str() + "/r.docx", summary);
    ASSERT_EQ(w->editor->tables.size(), 3u);
    const TextEditor::Table& gantt = w->editor->tables[2];
    // Two leading columns and 21 for the weeks, headed 1, 3, 5 up to 41, each covering two weeks.
    // The 25 rows are the heading and 24 activities.
    ASSERT_EQ(gantt.cols, 23);
    ASSERT_EQ(gantt.rows, 25);
    EXPECT_EQ(gantt.cells[2], "1");
    EXPECT_EQ(gantt.cells[22], "41");
    EXPECT_EQ(gantt.style, 4);
    // Lists the week headings over the non-empty cells of one activity. The cells lie row after
    // row in one vector, and the heading is row 0, so the activity's number is also its row.
    const auto filled = [&](int32_t activity) {
        std::string columns;
        for (int32_t c = 2; c < gantt.cols; ++c)
            if (!gantt.cells[static_cast<size_t>(activity * gantt.cols + c)].empty()) columns += gantt.cells[static_cast<size_t>(c)] + " ";
        return columns;
    };
    EXPECT_EQ(filled(2), "1 ");        // ES 0, EF 2
    EXPECT_EQ(filled(1), "1 ");        // ES 0, EF 1
    // An activity fills the weeks after its early start up to its early finish. Here these are 16,
    // 17 and 18: week 16 falls in the column headed 15, the other two in the one headed 17.
    EXPECT_EQ(filled(12), "15 17 ");   // ES 15, EF 18
    EXPECT_EQ(filled(24), "41 ");      // ES 41, EF 42
    EXPECT_EQ(gantt.cells[static_cast<size_t>(2 * gantt.cols + 2)], "\xE2\x96\x88");  // critical
    EXPECT_EQ(gantt.cells[static_cast<size_t>(1 * gantt.cols + 2)], "\xE2\x96\x92");  // with slack
    const TextEditor::Table& path = w->editor->tables[1];
    // A critical activity carries a mark before its number; the one with slack shows the number
    // alone.
    EXPECT_EQ(path.cells[static_cast<size_t>(2 * path.cols)], "\xE2\x96\xB6 2");
    EXPECT_EQ(path.cells[static_cast<size_t>(1 * path.cols)], "1");
}

class SelfTestTest : public EditorTest {};

TEST_F(SelfTestTest, ContextPointOfTheFirstLineWithText) {
    set_text({"", "abcd"});
    // The first box belongs to the empty paragraph, so the point has to come from the second. With
    // only the empty line left, further down, there is no point and the call returns false.
    editor.line_boxes = {{0, 0, 0, 50, 100, 20, 100, 0}, {1, 0, 4, 100, 200, 20, 100, 0}};
    int32_t x = 0, y = 0;
    ASSERT_TRUE(selftest_context_point(editor, &x, &y));  // 4 bytes at 100 px measure 40
    EXPECT_EQ(context_point_text(x, y), "110 210");
    editor.line_boxes = {{0, 0, 0, 50, 100, 20, 100, 0}};
    EXPECT_FALSE(selftest_context_point(editor, &x, &y));
}

TEST_F(SelfTestTest, LoadMarksAndTyping) {
    set_text({"abcde", "last"});
    editor.sync_char_fmts();
    edit_fmt(editor, 0, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    edit_fmt(editor, 0, 1, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    EXPECT_EQ(selftest_load_format(editor), "BB...");
    // The routine edits the last paragraph: the reported tail ends in X, and the Y comes back with
    // the undo. The print and PDF checks below therefore work on the changed text.
    EXPECT_EQ(selftest_typing(editor), "aligned=1\ntail=lastX\n");
    EXPECT_EQ(editor.read_paragraph(1), "lastXY");  // the undo reverts only the last edit record (a Backspace)
    // The print check reads the print file; the PDF check writes the rendered document.
    const std::string print = selftest_print(editor);
    EXPECT_EQ(print.rfind("ok bytes=", 0), 0u) << print;
    // Nine is the length of "ok bytes=", so the number starts there.
    EXPECT_GT(std::stoi(print.substr(9)), 5);
    const std::string pdf = temp_file_path("x.pdf");
    ASSERT_TRUE(selftest_pdf(editor, pdf));
    std::ifstream in(pdf, std::ios::binary);
    // Filled with zero bytes, so a file shorter than five bytes fails the comparison.
    std::string magic(5, '\0');
    in.read(magic.data(), 5);
    EXPECT_EQ(magic, "%PDF-");
    EXPECT_FALSE(selftest_pdf(editor, ""));
    // An editor made on its own has no document, and both routines must report failure for it.
    TextEditor without_document;
    EXPECT_EQ(selftest_print(without_document), "FAIL build");
    EXPECT_FALSE(selftest_pdf(without_document, pdf));
}

TEST_F(SamplesTest, MouseReportOnAPaintedWindow) {
    MainWindow* w = open_window("en");
    ASSERT_NE(w, nullptr);
    w->editor->insert_text("Kestova writes documents");
    selftest_mouse(*w);
    const std::string text = kstv::test::read_text(temp.str() + "/kstv-selftest.txt");
    EXPECT_THAT(text, HasSubstr("aligned=1\ntail=Kestova writes documentsX\n"));
    EXPECT_THAT(text, HasSubstr("\nword=Kestova\n"));
    // The seven marks match the seven letters of "Kestova". The dot that follows in the next two
    // lines shows that colour and highlight stop at the end of the word.
    EXPECT_THAT(text, HasSubstr("\nfmt=BBBBBBB"));
    EXPECT_THAT(text, HasSubstr("\ncolor=CCCCCCC."));
    EXPECT_THAT(text, HasSubstr("\nhl=HHHHHHH."));
    EXPECT_THAT(text, HasSubstr("\nfmtundo=1\n"));
    selftest_context(*w);
    EXPECT_TRUE(kstv::test::path_exists(temp.str() + "/kstv-ctxpoint.txt"));
}

}  // namespace
}  // namespace kestova::writer::test
