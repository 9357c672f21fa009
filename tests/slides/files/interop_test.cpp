// A deck from another writer through open and save: pptxgenjs (npm, in build-node/ as scripts/setup
// installs it) builds the eight-slide interchange deck, the program opens and saves it, and
// check_saved_deck.py reads the saved XML back with python3-lxml, case by case. Skipped without
// node, the package or lxml.
#include <cstdlib>
#include <vector>

#include "files_support.hpp"
#include "support/build_paths.hpp"
#include "support/tool_run.hpp"

namespace kestova::slides::test {
namespace {

// Opens decks that pptxgenjs wrote in a real main window, compares the deck in memory with fixed
// expectations, exports it and has a Python script judge the saved file. The shared base fixture
// probes for the tools, starts the window and writes the gradient PNG; each derived fixture then
// runs its own node script, so its test finds source.pptx in the private home folder. The
// in-memory checks come before the export, which separates what the reader got wrong from what the
// writer did. Expected values here mirror the node scripts, so the two must change together.
std::string source_dir() { return std::string(KSTV_SOURCE_DIR); }

std::string node_modules() { return source_dir() + "/build-node/node_modules"; }

// Each probe counts as passed only on exit status 0, and the first miss ends the chain. Node is
// looked up on PATH, while Python is named by its full path because that same interpreter runs the
// checkers later.
bool have_tools() {
    return std::system("command -v node >/dev/null 2>&1") == 0 && fs::exists(node_modules() + "/pptxgenjs") &&
           std::system("/usr/bin/python3 -c 'import lxml' >/dev/null 2>&1") == 0;
}

// A 40 x 30 picture with a gradient, so that a JPEG of it is not trivial.
std::vector<uint32_t> gradient() {
    std::vector<uint32_t> pixels(40 * 30);
    // x feeds bits 16 to 23 and y the lowest byte. The largest values are 39 * 6 = 234 and 29 * 8
    // = 232, so neither spills into its neighbour. Pixel (10, 5) lands at index 210 as 0xFF3C0028.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            pixels[static_cast<size_t>(y * 40 + x)] = 0xFF000000u | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8);
    return pixels;
}

// The tools present, a window, and the gradient as picture.png; make_deck builds source.pptx.
class PptxgenjsDeck : public WindowTest {
protected:
    void SetUp() override {
        // The skip returns before the base SetUp runs, so no runtime or window exists. TearDown
        // still follows, and an empty old_path tells it to leave PATH alone.
        if (!have_tools()) GTEST_SKIP() << "node, pptxgenjs (scripts/setup) or python3-lxml is missing";
        WindowTest::SetUp();
        // Our own PNG writer; Interop adds a JPEG.
        ASSERT_EQ(kstv_ui_image_save_png(at("picture.png").c_str(), pixels.data(), 40, 30, 0), KSTV_OK);
    }

    // Runs the script of tests/slides/files on source.pptx and the given quoted pictures.
    void make_deck(const std::string& script, const std::string& pictures) {
        // Argument order is the module folder, the deck to write, then the pictures. The pictures
        // string is appended as it is, so callers quote each path themselves; an empty string adds
        // no argument.
        const std::string command = "node '" + source_dir() + "/tests/slides/files/" + script + "' '" + node_modules() + "' '" +
                                    at("source.pptx") + "' " + pictures;
        const kstv::test::ToolRun made = kstv::test::run_command(command);
        // An ASSERT leaves only this helper, not the calling SetUp. The fatal failure it records
        // still keeps the test body from running.
        ASSERT_EQ(made.status, 0) << made.out;
    }

    // Built with the fixture object, before SetUp, so derived fixtures can encode the same pixels
    // again. The 40 by 30 size is repeated as literals in each save call and must match
    // gradient().
    const std::vector<uint32_t> pixels = gradient();
};

class Interop : public PptxgenjsDeck {
protected:
    void SetUp() override {
        PptxgenjsDeck::SetUp();
        // A skip or failed ASSERT in the base SetUp returns from that call only. Without this test
        // the steps below would go on without a working runtime.
        if (IsSkipped() || HasFatalFailure()) return;
        // Written before the script runs, since the script takes both pictures. The saved-deck
        // checker is later handed the same file.
        ASSERT_EQ(kstv_ui_image_save_jpeg(at("picture.jpg").c_str(), pixels.data(), 40, 30, 0, 85), KSTV_OK);
        make_deck("make_pptxgenjs_deck.mjs", "'" + at("picture.png") + "' '" + at("picture.jpg") + "'");
    }
};

TEST_F(Interop, TheDeckComesBackFromASaveWhole) {
    // Throughout the test, ASSERT guards what later lines index or dereference, while EXPECT lets
    // the run go on and report further differences.
    ASSERT_TRUE(w.open_presentation_file(at("source.pptx")));
    ASSERT_EQ(w.deck.slides.size(), 8u);
    // What the open made of it, before anything is written.
    const Slide& s2 = w.deck.slides[1];
    ASSERT_GE(s2.boxes.size(), 2u);
    // Two list styles and a nonzero level within one box: a reader that gave the whole box a
    // single paragraph format would fail here.
    EXPECT_EQ(s2.boxes[0].paragraph(0).list_style, 1);
    EXPECT_EQ(s2.boxes[0].paragraph(1).level, 1);
    EXPECT_EQ(s2.boxes[0].paragraph(2).list_style, 2);
    EXPECT_TRUE(s2.boxes[1].wrap);
    const Slide& s3 = w.deck.slides[2];
    ASSERT_EQ(s3.shapes.size(), 4u);
    EXPECT_EQ(s3.shapes[2].kind, 9) << "the rounded rectangle";
    EXPECT_EQ(s3.shapes[3].dash, 1);
    // Sizes and angles are converted from the file's whole-number units to floats, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(s3.shapes[3].line_width, 4, 1e-4);
    ASSERT_EQ(s3.boxes.size(), 1u);
    EXPECT_EQ(s3.boxes[0].fill, 0xFF1F4E79u);
    EXPECT_EQ(s3.boxes[0].anchor, 1);
    ASSERT_NE(w.deck.slides[3].background_picture, nullptr);
    EXPECT_EQ(w.deck.slides[3].background_picture->px_width, 40);
    EXPECT_EQ(w.deck.slides[3].pictures.size(), 2u) << "the background is not one of the slide's pictures";
    EXPECT_EQ(w.deck.slides[5].charts.size(), 1u);
    EXPECT_TRUE(w.deck.slides[6].has_background);
    EXPECT_EQ(w.deck.slides[6].background, 0xFFFFF2CCu);
    EXPECT_NEAR(w.deck.slides[6].boxes.at(1).rotation, 30, 1e-3);
    const Slide& s8 = w.deck.slides[7];
    EXPECT_TRUE(s8.hidden);
    EXPECT_TRUE(s8.has_background) << "its layout's";
    EXPECT_EQ(s8.background, 0xFFE7E6E6u);
    // The counterparts of the checks above: a reader that set either flag on each slide would pass
    // those and fail these.
    EXPECT_FALSE(w.deck.slides[0].has_background);
    EXPECT_FALSE(w.deck.slides[6].hidden);
    ASSERT_EQ(s8.boxes.size(), 1u);
    EXPECT_EQ(s8.boxes[0].line_align(0), 0);
    EXPECT_EQ(s8.boxes[0].line_align(1), 1);
    EXPECT_EQ(s8.boxes[0].line_align(2), 2);
    ASSERT_EQ(s8.shapes.size(), 3u);
    // The top byte is alpha: 0x80 is 128 of 255, about one half, over plain red.
    EXPECT_EQ(s8.shapes[0].fill, 0x80FF0000u) << "half transparent";
    // The shift leaves only the alpha byte, so the colour beneath an invisible outline may be
    // anything.
    EXPECT_EQ(s8.shapes[1].line >> 24, 0u) << "no outline";
    EXPECT_EQ(s8.shapes[2].kind, 3) << "a line with its ends, not a block arrow";
    EXPECT_EQ(s8.shapes[2].arrow_start, 1);
    EXPECT_EQ(s8.shapes[2].arrow_end, 2);

    // The checker runs as a separate process on the file, so the export has to be waited for
    // first.
    w.export_pptx(at("saved.pptx"))->wait();
    const kstv::test::ToolRun check =
        kstv::test::run_command("/usr/bin/python3 '" + source_dir() + "/tests/slides/files/check_saved_deck.py' '" +
                                at("saved.pptx") + "' '" + at("source.pptx") + "' '" + at("picture.jpg") + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    // Output must be empty as well, so a complaint printed with exit status 0 still fails the
    // test.
    EXPECT_EQ(check.out, "");
}

// The deck of what lies beyond plain boxes: run, picture and shape links, turned and mirrored
// pictures, merged and formatted table cells, paragraph spacing and insets.
class RichInterop : public PptxgenjsDeck {
protected:
    void SetUp() override {
        PptxgenjsDeck::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_deck("make_pptxgenjs_rich_deck.mjs", "'" + at("picture.png") + "'");
    }
};

TEST_F(RichInterop, LinksTurnsMergesSpacingAndMarksComeBackFromASave) {
    ASSERT_TRUE(w.open_presentation_file(at("source.pptx")));
    ASSERT_GE(w.deck.slides.size(), 5u);
    const Slide& s1 = w.deck.slides[0];
    ASSERT_FALSE(s1.boxes.empty());
    std::vector<std::pair<std::string, std::string>> links;
    // Text and link are compared as pairs in run order, so a link that spreads to a neighbouring
    // word, or runs that merge, changes the list.
    for (const TextRun& r : s1.boxes[0].runs) links.emplace_back(r.text, r.link);
    EXPECT_EQ(links, (std::vector<std::pair<std::string, std::string>>{
                         {"Visit ", ""}, {"our site", "https://example.com/site"}, {" or ", ""}, {"mail us", "mailto:team@example.com"}}));
    EXPECT_EQ(s1.boxes[0].hyperlink, "") << "the links stay on their runs";
    ASSERT_FALSE(s1.pictures.empty());
    EXPECT_EQ(s1.pictures.back().hyperlink, "https://example.com/pic");
    ASSERT_FALSE(s1.shapes.empty());
    EXPECT_EQ(s1.shapes.back().hyperlink, "https://example.com/shape");
    // The layout's footer band, rule, footer text and logo lie under the slide, not on it.
    EXPECT_EQ(s1.boxes.size(), 1u);
    EXPECT_EQ(s1.shapes.size(), 1u);
    EXPECT_EQ(s1.pictures.size(), 1u);
    // The backdrop is a signed index into the deck's backdrops. The sign is checked before the
    // cast, as a negative value would turn into a huge size_t.
    ASSERT_GE(s1.backdrop, 0);
    ASSERT_LT(static_cast<size_t>(s1.backdrop), w.deck.backdrops.size());
    const Slide& art = w.deck.backdrops[static_cast<size_t>(s1.backdrop)];
    ASSERT_EQ(art.boxes.size(), 1u);
    EXPECT_EQ(art.boxes[0].text, "Kestova Ltd - confidential");
    ASSERT_EQ(art.shapes.size(), 2u);
    EXPECT_EQ(art.shapes[0].fill, 0xFF1F4E79u);
    EXPECT_EQ(art.shapes[1].line, 0xFFC00000u);
    EXPECT_EQ(art.pictures.size(), 1u);
    EXPECT_NE(w.deck.slides[1].backdrop, s1.backdrop) << "slide 2 stands on the plain layout";

    const std::vector<Picture>& turned = w.deck.slides[1].pictures;
    ASSERT_EQ(turned.size(), 3u);
    EXPECT_NEAR(turned[0].rotation, 45, 1e-3);
    EXPECT_TRUE(turned[1].flip_h);
    EXPECT_FALSE(turned[1].flip_v);
    EXPECT_NEAR(turned[2].rotation, 90, 1e-3);
    EXPECT_TRUE(turned[2].flip_v);

    ASSERT_EQ(w.deck.slides[2].tables.size(), 1u);
    const Table& t = w.deck.slides[2].tables[0];
    // Cells are stored row by row, three to a row, so index 3 starts the second row and 6 the
    // third. Cells covered by a merge stay in the list with a flag, which keeps row * 3 + column
    // valid.
    ASSERT_EQ(t.cells.size(), 9u);
    EXPECT_EQ(t.cells[0].grid_span, 2);
    EXPECT_TRUE(t.cells[1].h_merge);
    EXPECT_EQ(t.cells[3].row_span, 2);
    EXPECT_TRUE(t.cells[6].v_merge);
    EXPECT_EQ(t.cells[0].anchor, 1);
    EXPECT_EQ(t.cells[3].anchor, 2);
    EXPECT_TRUE(t.cells[0].has_sides);
    EXPECT_EQ(t.cells[0].side_colors[2], 0xFFFF0000u);
    EXPECT_NEAR(t.cells[0].side_widths[2], 2, 1e-3);

    const std::vector<TextBox>& spaced = w.deck.slides[3].boxes;
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_NEAR(spaced[0].space_before, 12, 1e-3);
    EXPECT_NEAR(spaced[0].space_after, 6, 1e-3);
    // The two boxes cover both kinds of line spacing: a multiple here, a fixed number of points in
    // the second box.
    EXPECT_NEAR(spaced[0].line_spacing, 1.5, 1e-3);
    EXPECT_TRUE(spaced[0].has_insets);
    EXPECT_NEAR(spaced[0].insets[0], 20, 1e-3);
    EXPECT_NEAR(spaced[1].line_points, 30, 1e-3);
    EXPECT_NEAR(spaced[1].insets[3], 36, 1e-3);

    ASSERT_GE(w.deck.slides.size(), 5u);
    const std::vector<TextBox>& marked = w.deck.slides[4].boxes;
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_TRUE(marked[0].double_underline);
    EXPECT_TRUE(marked[0].highlight);
    EXPECT_EQ(marked[0].highlight_color, 0xFFFFFF00u);
    EXPECT_TRUE(marked[1].double_underline) << "runs that differ, all double underlined";
    EXPECT_FALSE(marked[1].highlight);
    // Two sections, starting at slides 1 and 3, and an empty one after the last slide.
    std::vector<std::pair<size_t, std::string>> starts;
    for (size_t i = 0; i < w.deck.slides.size(); ++i)
        for (const DeckSection& section : w.deck.slides[i].sections) starts.emplace_back(i, section.name);
    // Sections hang on the slide they start at. One after the last slide has none to hang on, so
    // it is recorded at the slide count: 5 in a deck of five slides.
    for (const DeckSection& section : w.deck.trailing_sections) starts.emplace_back(w.deck.slides.size(), section.name);
    EXPECT_EQ(starts, (std::vector<std::pair<size_t, std::string>>{
                          {0, "Opening"}, {2, "Details"}, {w.deck.slides.size(), "Appendix"}}));

    w.export_pptx(at("saved.pptx"))->wait();
    const kstv::test::ToolRun check =
        kstv::test::run_command("/usr/bin/python3 '" + source_dir() + "/tests/slides/files/check_saved_rich_deck.py' '" +
                                at("saved.pptx") + "' '" + at("source.pptx") + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
}

// The deck of sizes and places: spacing of single paragraphs, a table's grid, legend positions,
// a named layout with a background, a chart and a table of its own, and text autofit.
class SizesInterop : public PptxgenjsDeck {
protected:
    void SetUp() override {
        PptxgenjsDeck::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_deck("make_pptxgenjs_sizes_deck.mjs", "");
        // Edits source.pptx in place, so it must follow the node script and precede the open. The
        // test later looks for a table in the layout's backdrop.
        const kstv::test::ToolRun added = kstv::test::run_command(check_script() + " --add-layout-table '" + at("source.pptx") + "'");
        ASSERT_EQ(added.status, 0) << added.out;
    }

    // Ends before the arguments, so SetUp can append the editing option and the test the two decks
    // to compare.
    static std::string check_script() {
        return "/usr/bin/python3 '" + source_dir() + "/tests/slides/files/check_saved_sizes_deck.py'";
    }
};

TEST_F(SizesInterop, ParagraphSpacingGridsLegendsAndLayoutsComeBackFromASave) {
    ASSERT_TRUE(w.open_presentation_file(at("source.pptx")));
    ASSERT_EQ(w.deck.slides.size(), 5u);
    ASSERT_EQ(w.deck.slides[0].boxes.size(), 1u);
    const TextBox& b = w.deck.slides[0].boxes[0];
    // Drawn spacing of each paragraph: before, after, exact points, multiple.
    const struct {
        float before, after, points, multiple;
    } spacing[] = {{0, 0, 0, 1}, {18, 0, 0, 1}, {0, 24, 0, 1}, {0, 0, 0, 2}, {0, 0, 40, 1}};
    for (size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(b.line_space_before(k), spacing[k].before, 1e-3);
        EXPECT_NEAR(b.line_space_after(k), spacing[k].after, 1e-3);
        EXPECT_NEAR(b.line_rule(k).points, spacing[k].points, 1e-3);
        // The multiple is compared only where no exact height is set. The fifth paragraph, with 40
        // points, is therefore checked on its points alone.
        if (spacing[k].points == 0) {
            EXPECT_NEAR(b.line_rule(k).multiple, spacing[k].multiple, 1e-3);
        }
    }

    ASSERT_EQ(w.deck.slides[1].tables.size(), 1u);
    const Table& t = w.deck.slides[1].tables[0];
    const std::vector<float> xs = t.column_starts(), ys = t.row_starts();
    // The starts include both outer edges, so three columns give four values and two rows give
    // three. They are fractions of the table: 1/6 and 3/6 mean column widths of 1 : 2 : 3.
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_NEAR(xs[1], 1 / 6.0f, 1e-4);
    EXPECT_NEAR(xs[2], 3 / 6.0f, 1e-4);
    ASSERT_EQ(ys.size(), 3u);
    EXPECT_NEAR(ys[1], 0.25f, 1e-4);
    // The height is a fraction of the slide's: 1.6 / 5.625 is about 0.284. The first row, a
    // quarter of the table, is thus 0.4 of those 1.6.
    EXPECT_NEAR(t.h, 1.6f / 5.625f, 1e-4) << "the rows' height, not the frame's";
    ASSERT_EQ(t.cells.size(), 6u);
    EXPECT_EQ(t.cells[0].align, 1);
    EXPECT_NEAR(t.cells[0].font_size, 20, 1e-3);
    EXPECT_TRUE(t.cells[0].italic);
    EXPECT_EQ(t.cells[1].align, 2);
    EXPECT_NEAR(t.cells[1].font_size, 12, 1e-3);
    EXPECT_FALSE(t.cells[1].italic);

    std::vector<int32_t> legends;
    for (const Chart& c : w.deck.slides[2].charts) legends.push_back(c.legend);
    // Comparing whole vectors checks the number of charts and their order along with each legend
    // value.
    EXPECT_EQ(legends, (std::vector<int32_t>{2, 3, 4, 0}));
    EXPECT_EQ(w.deck.slides[2].charts.back().grouping, 1) << "stacked";
    EXPECT_EQ(w.deck.slides[2].charts.front().grouping, 0);

    const Slide& s4 = w.deck.slides[3];
    ASSERT_GE(s4.backdrop, 0);
    ASSERT_LT(static_cast<size_t>(s4.backdrop), w.deck.backdrops.size());
    const Slide& layout = w.deck.backdrops[static_cast<size_t>(s4.backdrop)];
    EXPECT_EQ(layout.name, "GRID MASTER");
    EXPECT_TRUE(layout.has_background);
    EXPECT_EQ(layout.background, 0xFFFFF2CCu);
    EXPECT_EQ(layout.charts.size(), 1u);
    ASSERT_EQ(layout.tables.size(), 1u);
    // at() throws when the table is too short, and gtest reports that as a failure where an
    // unchecked index would read past the end.
    EXPECT_EQ(layout.tables[0].cells.at(3).text, "L4");
    EXPECT_TRUE(s4.tables.empty() && s4.charts.empty()) << "the layout's art stays off the slide";
    std::vector<int32_t> fits;
    for (const TextBox& fitted : w.deck.slides[4].boxes) fits.push_back(fitted.autofit);
    EXPECT_EQ(fits, (std::vector<int32_t>{1, 2, 0}));

    w.export_pptx(at("saved.pptx"))->wait();
    const kstv::test::ToolRun check =
        kstv::test::run_command(check_script() + " '" + at("saved.pptx") + "' '" + at("source.pptx") + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");

    // And once more through our own reader: what the save wrote opens as it was.
    ASSERT_TRUE(w.open_presentation_file(at("saved.pptx")));
    // Everything is read from w.deck again, because the references taken above point into the deck
    // that the second open replaced.
    ASSERT_EQ(w.deck.slides.size(), 5u);
    EXPECT_NEAR(w.deck.slides[0].boxes.at(0).line_rule(4).points, 40, 1e-3);
    EXPECT_NEAR(w.deck.slides[1].tables.at(0).column_starts().at(2), 0.5f, 1e-4);
    ASSERT_GE(w.deck.slides[3].backdrop, 0);
    EXPECT_EQ(w.deck.backdrops.at(static_cast<size_t>(w.deck.slides[3].backdrop)).name, "GRID MASTER");
}

}  // namespace
}  // namespace kestova::slides::test
