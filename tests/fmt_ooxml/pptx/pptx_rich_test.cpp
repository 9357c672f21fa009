// The rich records: paragraphs and runs, box frames, shape presets and dashes, table text colours,
// charts, the theme and backgrounds and the drawing order, written by the geom export with the
// rich slot armed and read back by the geom import; and what hostile parts do to them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "pptx_fixture.hpp"

namespace kstv::test::pptx {
namespace {

// Writes a small deck through the geom export with extra records armed, reads it back with the
// matching import callbacks, and compares both sides field by field. PptxRich owns the input
// records and write() hands them over; import_rich() arms RichCapture, whose callbacks copy what
// arrives so that the assertions can run after the import has returned. Further tests build
// packages from raw XML with out-of-range numbers and check where each value lands. Arming has to
// come before the export or import call and disarming after it, since the armed records are not
// arguments of that call.
struct RunRead {
    std::string text, font;
    kstv_pptx_run record{};
};
struct BoxText {
    std::vector<kstv_pptx_paragraph> paragraphs;
    std::vector<RunRead> runs;
};
// The preset is held as a string copy, and on_frame nulls the pointer inside record, so a test has
// to read preset here and not record.preset.
struct Frame {
    kstv_pptx_box_frame record{};
    std::string preset;
};
struct Style {
    std::string preset, geometry;
    int32_t dash = 0;
};
// The title, categories, series and part bytes are copied into owned containers. The pointers in
// record are left as the callback gave them, so read just its plain numbers (slide, kind, legend)
// once the import is over.
struct Chart {
    kstv_pptx_chart record{};
    std::string title;
    std::vector<std::string> categories;
    std::vector<std::pair<std::string, std::vector<double>>> series;
    std::map<std::string, std::string> parts;  // name -> bytes
    std::map<std::string, std::string> types;
};
struct Look {
    kstv_pptx_look record{};
    std::string name, major, minor;
    bool seen = false;
};

// What the rich callbacks reported, with the plain capture for the elements themselves.
struct RichCapture {
    // Filled by the ordinary geom callbacks during the same import. Boxes, shapes and tables are
    // looked up here, while the vectors below hold the rich records that go with them, in arrival
    // order.
    Capture plain;
    std::vector<BoxText> texts;
    std::vector<Frame> frames;
    std::vector<Style> styles;
    std::vector<std::vector<uint32_t>> table_colors;
    std::vector<Chart> charts;
    Look look;
    std::map<int, uint32_t> backgrounds;
    std::vector<std::string> order;  // element kinds as they arrive
    std::vector<std::tuple<std::string, std::string, int>> sections;  // name, id, first slide

    // The callbacks are plain function pointers without captures, so the target travels as user.
    // It has to be the RichCapture itself, as import_rich passes it; a pointer to its plain member
    // would be cast wrongly.
    static RichCapture& of(void* user) { return *static_cast<RichCapture*>(user); }
    static void on_text(const kstv_pptx_box_text* t, void* user) {
        BoxText text;
        text.paragraphs.assign(t->paragraphs, t->paragraphs + t->paragraph_count);
        for (int32_t i = 0; i < t->run_count; ++i) {
            // The braces fill text, font and record in the order RunRead declares them, so
            // reordering those fields would break this line. The two borrowed pointers are then
            // nulled, which leaves the string copies as the one source for tests.
            RunRead run{str(t->runs[i].text), str(t->runs[i].font), t->runs[i]};
            run.record.text = run.record.font = nullptr;
            text.runs.push_back(run);
        }
        of(user).texts.push_back(text);
    }
    static void on_frame(const kstv_pptx_box_frame* f, void* user) {
        Frame frame{*f, str(f->preset)};
        frame.record.preset = nullptr;
        of(user).frames.push_back(frame);
    }
    static void on_style(const kstv_pptx_shape_style* s, void* user) {
        of(user).styles.push_back({str(s->preset), str(s->geometry), s->dash});
    }
    static void on_table_text(const kstv_pptx_table_text* t, void* user) {
        // Builds the inner vector from a pointer range, one colour per cell, so each table adds a
        // single entry whose length is the reported count.
        of(user).table_colors.emplace_back(t->colors, t->colors + t->count);
    }
    static void on_chart(const kstv_pptx_chart* c, void* user) {
        Chart chart;
        chart.record = *c;
        chart.title = str(c->title);
        for (int32_t i = 0; i < c->category_count; ++i) chart.categories.push_back(str(c->categories[i]));
        for (int32_t i = 0; i < c->series_count; ++i)
            chart.series.emplace_back(str(c->series[i].name),
                                      std::vector<double>(c->series[i].values, c->series[i].values + c->series[i].count));
        for (int32_t i = 0; i < c->part_count; ++i) {
            // Assigned with an explicit size because part bytes need not end at a null character
            // or be free of them. Indexing by name means that a second part of the same name would
            // replace the first.
            chart.parts[c->parts[i].name].assign(reinterpret_cast<const char*>(c->parts[i].data),
                                                 static_cast<std::size_t>(c->parts[i].size));
            chart.types[c->parts[i].name] = str(c->parts[i].content_type);
        }
        of(user).charts.push_back(chart);
        of(user).order.push_back("chart");
    }
    static void on_look(const kstv_pptx_look* l, void* user) {
        Look& look = of(user).look;
        look.record = *l;
        look.name = str(l->theme_name);
        look.major = str(l->major_font);
        look.minor = str(l->minor_font);
        look.seen = true;
    }
    // A slide for which no background is reported gets no entry at all, which lets a test compare
    // the whole map and so notice an unexpected report as well as a missing one.
    static void on_background(int slide, uint32_t color, void* user) { of(user).backgrounds[slide] = color; }
    static void on_section(const char* name, const char* id, int first, void* user) {
        of(user).sections.emplace_back(name, id, first);
    }
};

// Runs import_geom with the rich callbacks armed and disarms them again before returning, so that
// a later plain import in the same process does not call into this capture. The initialiser is
// positional: seven callbacks, the user pointer, six unused slots, then the section callback. A
// new field in the middle of the struct would shift them.
GeomResult import_rich(const std::string& path, RichCapture& capture) {
    kstv_pptx_rich_import rich{RichCapture::on_text,  RichCapture::on_frame, RichCapture::on_style,
                               RichCapture::on_table_text, RichCapture::on_chart, RichCapture::on_look,
                               RichCapture::on_background, &capture, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, RichCapture::on_section};
    kstv_pptx_import_rich_arm(&rich);
    const GeomResult r = import_geom(path, capture.plain);
    kstv_pptx_import_rich_disarm();
    return r;
}

// Positions and sizes are fractions of the slide, so cx 0.5 is half its width. The text pointer is
// stored, not copied, so pass a literal or a string that outlives the box.
kstv_pptx_box box_at(int slide, double y, const char* text) {
    kstv_pptx_box b{};
    b.slide = slide;
    b.x = 0.1;
    b.y = y;
    b.cx = 0.5;
    b.cy = 0.2;
    b.text = text;
    b.font_size = 20;
    return b;
}

// One deck of every rich record: written, then read back.
class PptxRich : public ::testing::Test {
protected:
    // Builds the records from the inside out: a vector is filled before its data() is stored in
    // the record that refers to it. Growing or reassigning one of these vectors afterwards could
    // move its storage and leave the outer record pointing at freed memory.
    void SetUp() override {
        boxes = {box_at(0, 0.1, "One\nTwo\nThree\n"), box_at(1, 0.5, "Inside")};
        // Box 0: bullet, level-1 bullet, numbered from 3 in roman capitals, an empty last line.
        paragraphs = {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0},
                      {1, 1, 0x25AA, 0, 1, 0, 0, 0, 0, 0},
                      {0, 2, 0, KSTV_PPTX_NUMBER_ROMAN_UC_PERIOD, 3, 3, 0, 0, 0, 0},
                      {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}};
        // Joined, the three runs must spell the text of box 0. The last one starts inside the word
        // "Two" and crosses a line end, so the export has to cut one run over two paragraphs and
        // keep its formatting in both.
        runs.push_back(run("One\n", 0, false, 0, nullptr));
        runs.push_back(run("Tw", 0, false, 0, nullptr));
        runs.push_back(run("o\nThree\n", 28, true, 0xFFFF0000, "Georgia"));
        // The second entry has no paragraphs and no runs, so box 1 is written from its plain text
        // "Inside". The reader still reports a text record for it, which is why two are expected
        // back.
        texts = {{paragraphs.data(), 4, runs.data(), 3}, {nullptr, 0, nullptr, 0}};
        // The entry for box 0 starts as all zeros, which would mean no wrapping and a font scale
        // of nothing, so both are set by hand. Box 1 gets a value in each field the test compares;
        // its rotation 5400000 is 90 degrees, counted in sixty-thousandths of a degree.
        frames = {{}, {}};
        frames[0].wrap = 1;
        frames[0].font_scale = 1;
        frames[1] = {5400000, 1, 0, 0.625, 0xFF1F4E79, 0xFF000000, 2, 1, "roundRect", 0, 0, 0, 0, 0, 0};

        // Kind 2 is a line. Its cy stays zero, which makes it horizontal. Its style names no
        // preset, yet the reader is expected to report "line", derived from the kind.
        kstv_pptx_shape line{};
        line.slide = 0;
        line.x = 0.1;
        line.y = 0.8;
        line.cx = 0.6;
        line.kind = 2;
        line.line = 0xFFFF0000;
        line.line_width = 4;
        // Copied from the line, so position, width, red outline and line width carry over, and
        // just the kind, height and fill change. Kind 0 alone does not say "cloud"; the preset
        // name and geometry in the matching style entry do.
        kstv_pptx_shape cloud = line;
        cloud.kind = 0;
        cloud.cy = 0.1;
        cloud.fill = 0xFF70AD47;
        shapes = {line, cloud};
        styles = {{nullptr, nullptr, 1, 0, nullptr},
                  {"cloud", "<a:prstGeom prst=\"cloud\"><a:avLst><a:gd name=\"adj\" fmla=\"val 1\"/></a:avLst></a:prstGeom>", 8, 0,
                   nullptr}};

        // Both the cells and their strings have to be complete before pointers are taken, since
        // c_str() of a short string points into the string object itself and would not survive a
        // reallocation of cell_texts.
        cells.resize(4);
        cell_texts = {"H1", "H2", "a", "b"};
        for (int i = 0; i < 4; ++i) {
            cells[i].text = cell_texts[i].c_str();
            cells[i].border = 0xFF808080;
        }
        cells[0].has_fill = cells[1].has_fill = 1;
        cells[0].fill = cells[1].fill = 0xFF1F4E79;
        tables = {{1, 0.1, 0.1, 0.5, 0.3, 2, 2, cells.data()}};
        // One colour per cell, in the order of the cells. The header cells get white text on their
        // dark fill, and 0 stands for a cell without a colour of its own; the zeros must come back
        // as zeros.
        cell_colors = {0xFFFFFFFF, 0xFFFFFFFF, 0, 0};
        table_texts = {{cell_colors.data(), 4}};

        categories = {"Q1", "Q2", "Q3"};
        values = {4, 7, 5.5};
        series = {{"Sales", values.data(), 3}};
        stored_bytes = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
                       "<c:barChart><c:barDir val=\"col\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:lineChart>"
                       "<c:grouping val=\"standard\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart></c:plotArea>"
                       "</c:chart></c:chartSpace>";
        // A bar and line combination: a chart the reader keeps as parts only.
        stored = {{"ppt/charts/chart1.xml", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
                   reinterpret_cast<const uint8_t*>(stored_bytes.data()), static_cast<int32_t>(stored_bytes.size())}};
        kstv_pptx_chart own{};
        own.slide = 2;
        own.x = own.y = 0.1;
        own.cx = own.cy = 0.5;
        own.kind = 0;
        own.title = "Quarterly";
        own.legend = 2;
        own.categories = categories.data();
        own.category_count = 3;
        own.series = series.data();
        own.series_count = 1;
        // Starts as a copy of own, then turns into a kept chart: kind -1 tells the export to write
        // the stored parts. Both charts sit on slide 2, so the export must also find a part name
        // for own that does not collide with chart1.xml.
        kstv_pptx_chart kept = own;
        kept.kind = -1;
        kept.parts = stored.data();
        kept.part_count = 1;
        charts = {own, kept};

        // The eight bytes are the PNG signature and are given with their length. No image data
        // follows, so this picture serves to test placement and drawing order and cannot be
        // decoded.
        picture_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "not a real image";
        kstv_pptx_picture pic{};
        pic.slide = 0;
        pic.cx = pic.cy = 0.2;
        pic.data = reinterpret_cast<const uint8_t*>(picture_bytes.data());
        pic.size = static_cast<int32_t>(picture_bytes.size());
        pic.ext = "png";
        pictures = {pic};
        // Slide 0 bottom to top: line, box, picture, cloud.
        order = {{0, 1, 0}, {0, 0, 0}, {0, 2, 0}, {0, 1, 1}};

        look = {"Ion (Navy)", {0xFF1F3864, 0xFFF2F2F2, 0, 0, 0xFF4472C4, 0, 0, 0, 0, 0, 0, 0},
                "Georgia", "Verdana", 0xFF1F3864, 0xFFF2F2F2};
        // Indexed by slide, with 0 meaning no background of its own. Slides 0 and 1 therefore must
        // not be reported on import, and slide 2 must come back with its colour.
        backgrounds = {0, 0, 0xFFFFF2CC};
        // The first holds no slides (the second starts at the same one), "Close" has an id that is
        // no GUID, "Back" starts before it and is left out, "Appendix" is empty at the end of the
        // deck and the last lies past it.
        sections = {{"Intro & <start>", "{11111111-2222-3333-4444-555555555555}", 0},
                    {"Behind", "{11111111-2222-3333-4444-666666666666}", 0},
                    {"Close", "not a guid", 2},
                    {"Back", nullptr, 1},
                    {"Appendix", nullptr, 3},
                    {"Past the end", nullptr, 9}};
    }

    // A colour of 0 means that the run has none and clears has_color. Opaque black is 0xFF000000
    // and so still counts as a colour. The text and font pointers are borrowed and need to outlive
    // the export.
    static kstv_pptx_run run(const char* text, double size, bool bold, uint32_t color, const char* font) {
        kstv_pptx_run r{};
        r.text = text;
        r.font_size = size;
        r.bold = bold;
        r.has_color = color != 0;
        r.color = color;
        r.font = font;
        return r;
    }

    // Exports the fixture as a three-slide deck. The counts next to the pointers are mostly
    // written out as numbers, so adding a box, frame, style, chart, order entry or background in
    // SetUp means changing the count here too; sections take theirs from the vector.
    kstv_result write(const std::string& path, kstv_pptx_progress_fn progress = nullptr, void* user = nullptr) {
        kstv_pptx_rich_export rich{texts.data(),  2, frames.data(), 2, styles.data(), 2, table_texts.data(), 1,
                                   charts.data(), 2, order.data(),  4, &look,        backgrounds.data(), 3,
                                   progress,      user,         nullptr,           0,
                                   nullptr,       0,            nullptr,           0,
                                   nullptr,       0,            0,                 nullptr,
                                   0,             nullptr,      0,                 nullptr,
                                   0,             sections.data(), static_cast<int32_t>(sections.size())};
        // Tables travel through the separate features slot, so both slots are armed for one
        // export. Nothing returns between arming and disarming, which means that a failed export
        // also leaves both slots cleared for the next test.
        kstv_pptx_export_rich_arm(&rich);
        kstv_pptx_export_features_arm(nullptr, 0, nullptr, 0, tables.data(), 1, nullptr, 0, nullptr, 0);
        kstv_error error{};
        const kstv_result r = kstv_fmt_export_pptx_geom(path.c_str(), boxes.data(), nullptr, 2, shapes.data(), nullptr,
                                                        2, pictures.data(), nullptr, 1, nullptr, 0, 3, nullptr,
                                                        nullptr, nullptr, &error);
        kstv_pptx_export_features_disarm();
        kstv_pptx_export_rich_disarm();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. Callers assert on the returned code to stop their
        // own test.
        EXPECT_EQ(r, KSTV_OK) << error.message;
        return r;
    }

    TempDir dir;
    // The members from here on are the storage behind the raw pointers in the records. They live
    // in the fixture and not in SetUp, so the pointers are still valid when write() runs in the
    // test body.
    std::vector<kstv_pptx_box> boxes;
    std::vector<kstv_pptx_paragraph> paragraphs;
    std::vector<kstv_pptx_run> runs;
    std::vector<kstv_pptx_box_text> texts;
    std::vector<kstv_pptx_box_frame> frames;
    std::vector<kstv_pptx_shape> shapes;
    std::vector<kstv_pptx_shape_style> styles;
    std::vector<kstv_pptx_cell> cells;
    std::vector<std::string> cell_texts;
    std::vector<kstv_pptx_table> tables;
    std::vector<uint32_t> cell_colors;
    std::vector<kstv_pptx_table_text> table_texts;
    std::vector<const char*> categories;
    std::vector<double> values;
    std::vector<kstv_pptx_chart_series> series;
    std::string stored_bytes, picture_bytes;
    std::vector<kstv_pptx_stored_part> stored;
    std::vector<kstv_pptx_chart> charts;
    std::vector<kstv_pptx_picture> pictures;
    // Each entry is a slide, a kind and an index into the list of that kind: 0 for boxes, 1 for
    // shapes, 2 for pictures. So {0, 1, 1} means shapes[1] on slide 0, the cloud.
    std::vector<kstv_pptx_element> order;
    kstv_pptx_look look{};
    std::vector<uint32_t> backgrounds;
    std::vector<kstv_pptx_section> sections;
};

TEST_F(PptxRich, ParagraphsAndRunsComeBackAsWritten) {
    const std::string path = (dir / "rich.pptx").string();
    ASSERT_EQ(write(path), KSTV_OK);
    RichCapture got;
    ASSERT_EQ(import_rich(path, got).code, KSTV_OK);
    ASSERT_EQ(got.texts.size(), 2u);
    const BoxText& t = got.texts[0];
    // What a paragraph reads as, which is not always what was written: the first goes out with
    // bullet 0 and comes back as 0x2022, the standard round bullet. Bullet and numbering fields
    // are compared just for the list type they belong to.
    struct Case {
        int32_t level, list;
        uint32_t bullet;
        int32_t scheme, start;
    } expected[] = {{0, 1, 0x2022, 0, 1}, {1, 1, 0x25AA, 0, 1}, {0, 2, 0, KSTV_PPTX_NUMBER_ROMAN_UC_PERIOD, 3}, {0, 0, 0, 0, 1}};
    ASSERT_EQ(t.paragraphs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.paragraphs[i].level, expected[i].level);
        EXPECT_EQ(t.paragraphs[i].list, expected[i].list);
        if (expected[i].list == 1) { EXPECT_EQ(t.paragraphs[i].bullet, expected[i].bullet); }
        if (expected[i].list == 2) {
            EXPECT_EQ(t.paragraphs[i].number_scheme, expected[i].scheme);
            EXPECT_EQ(t.paragraphs[i].start_at, expected[i].start);
        }
    }
    EXPECT_EQ(t.paragraphs[2].align, 3);
    // Run boundaries may differ from those written, because a run that crosses a line end belongs
    // to two paragraphs. Joining the texts checks the content without fixing where the reader
    // splits.
    std::string joined;
    for (const RunRead& r : t.runs) joined += r.text;
    EXPECT_EQ(joined, "One\nTwo\nThree\n");
    EXPECT_EQ(got.plain.boxes[0].text, "One\nTwo\nThree\n");
    // The bold run stays bold, red, 28 points and Georgia across its line end; the others do not.
    bool saw_red = false;
    // Accepts the formatted run whole, as "o\nThree\n", or split into "o\n" and "Three\n". The
    // flag makes sure that at least one such run was met; otherwise the loop could pass with the
    // formatting checks never reached.
    for (const RunRead& r : t.runs) {
        const bool red = r.record.has_color && r.record.color == 0xFFFF0000;
        if (r.text.find("Three") != std::string::npos || r.text == "o\n") {
            EXPECT_TRUE(red) << r.text;
            EXPECT_TRUE(r.record.bold);
            EXPECT_EQ(r.record.font_size, 28);
            EXPECT_EQ(r.font, "Georgia");
            saw_red = true;
        } else {
            EXPECT_FALSE(red) << r.text;
            EXPECT_FALSE(r.record.bold);
        }
    }
    EXPECT_TRUE(saw_red);
}

TEST_F(PptxRich, FramesStylesTablesChartsLookAndOrderComeBack) {
    const std::string path = (dir / "rich.pptx").string();
    std::vector<std::pair<int, int>> progress;
    // The lambda captures nothing, so it converts to the C function pointer, and the vector
    // reaches it through user.
    ASSERT_EQ(write(path, [](int done, int total, void* user) {
                  static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(done, total);
              }, &progress),
              KSTV_OK);
    // The emptiness check has to stop the test, since back() on an empty vector is undefined.
    // After that, done must count 1, 2, 3 and so on without gaps or repeats and end equal to the
    // total.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i].first, static_cast<int>(i) + 1);

    RichCapture got;
    ASSERT_EQ(import_rich(path, got).code, KSTV_OK);
    // Sections in slide order, each from its first slide, the empty ones where they stood; an id
    // that is no GUID is made one from the section's position.
    using Section = std::tuple<std::string, std::string, int>;
    // The made-up ids count the sections that are kept, not those given. "Appendix" is fifth in
    // the input, but "Back" is dropped before it, so it is fourth here and its id begins with
    // 00000004.
    const std::vector<Section> want_sections = {
        {"Intro & <start>", "{11111111-2222-3333-4444-555555555555}", 0},
        {"Behind", "{11111111-2222-3333-4444-666666666666}", 0},
        {"Close", "{00000003-0000-4000-8000-000000000000}", 2},
        {"Appendix", "{00000004-0000-4000-8000-000000000000}", 3},
    };
    EXPECT_EQ(got.sections, want_sections);
    ASSERT_EQ(got.frames.size(), 2u);
    EXPECT_EQ(got.frames[1].record.rotation, 5400000);
    EXPECT_EQ(got.frames[1].record.anchor, 1);
    EXPECT_EQ(got.frames[1].record.wrap, 0);
    EXPECT_NEAR(got.frames[1].record.font_scale, 0.625, 1e-6);
    EXPECT_EQ(got.frames[1].record.fill, 0xFF1F4E79u);
    EXPECT_EQ(got.frames[1].record.line, 0xFF000000u);
    EXPECT_EQ(got.frames[1].record.line_width, 2);
    EXPECT_EQ(got.frames[1].record.dash, 1);
    EXPECT_EQ(got.frames[1].preset, "roundRect");
    EXPECT_EQ(got.frames[0].record.wrap, 1);
    EXPECT_EQ(got.frames[0].record.fill, 0u);

    ASSERT_EQ(got.styles.size(), 2u);
    EXPECT_EQ(got.styles[0].preset, "line");
    EXPECT_EQ(got.styles[0].dash, 1);
    EXPECT_EQ(got.styles[1].preset, "cloud");
    // The geometry is compared as text, so the adjustment value inside the preset has to survive
    // the round trip along with the name.
    EXPECT_EQ(got.styles[1].geometry, styles[1].geometry);
    EXPECT_EQ(got.styles[1].dash, 8);

    ASSERT_EQ(got.table_colors.size(), 1u);
    EXPECT_EQ(got.table_colors[0], cell_colors);

    ASSERT_EQ(got.charts.size(), 2u);
    const Chart& own = got.charts[0];
    EXPECT_EQ(own.record.slide, 2);
    EXPECT_EQ(own.record.kind, 0);
    EXPECT_EQ(own.title, "Quarterly");
    EXPECT_EQ(own.record.legend, 2);
    EXPECT_EQ(own.categories, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
    ASSERT_EQ(own.series.size(), 1u);
    EXPECT_EQ(own.series[0].first, "Sales");
    EXPECT_EQ(own.series[0].second, values);
    // The chart we do not draw comes back with its part byte for byte, under its own name.
    const Chart& kept = got.charts[1];
    EXPECT_EQ(kept.record.kind, -1);
    EXPECT_EQ(kept.parts.at("ppt/charts/chart1.xml"), stored_bytes);
    EXPECT_EQ(kept.types.at("ppt/charts/chart1.xml"), stored[0].content_type);
    // The drawn chart must not be tied to the name that the kept chart holds, or one chart's XML
    // would stand in for the other's.
    EXPECT_EQ(own.parts.count("ppt/charts/chart1.xml"), 0u);

    ASSERT_TRUE(got.look.seen);
    EXPECT_EQ(got.look.name, "Ion (Navy)");
    EXPECT_EQ(got.look.major, "Georgia");
    EXPECT_EQ(got.look.minor, "Verdana");
    EXPECT_EQ(got.look.record.background, 0xFF1F3864u);
    EXPECT_EQ(got.look.record.text_color, 0xFFF2F2F2u);
    EXPECT_EQ(got.look.record.colors[4], 0xFF4472C4u);
    EXPECT_EQ(got.backgrounds, (std::map<int, uint32_t>{{2, 0xFFFFF2CC}}));

    // Slide 0's elements arrive bottom to top as the order put them.
    std::vector<std::string> slide0;
    // The plain capture logs elements of the whole deck, and the box on slide 1 adds another "box"
    // after those of slide 0. So the list is filtered to the kinds placed on slide 0 and its first
    // four entries are compared. Shapes are logged as "geom" and the picture as "crop".
    for (const std::string& kind : got.plain.order)
        if (kind == "box" || kind == "geom" || kind == "crop") slide0.push_back(kind);
    EXPECT_EQ(std::vector<std::string>(slide0.begin(), slide0.begin() + 4),
              (std::vector<std::string>{"geom", "box", "crop", "geom"}));
}

// A round trip cannot show a mistake that writer and reader share, so the package also goes
// through a checker built on outside XML tools. Without those tools the test is skipped, not
// failed.
TEST_F(PptxRich, WrittenPackagePassesTheIndependentChecker) {
    if (!have_package_checker()) GTEST_SKIP() << "xmllint or python3-lxml is not installed";
    const std::string path = (dir / "rich.pptx").string();
    ASSERT_EQ(write(path), KSTV_OK);
    EXPECT_EQ(check_package(path), "");
}

// Values far outside their ranges, from a file another program could have written.
TEST(PptxRichHostile, OutOfRangeNumbersAreClamped) {
    TempDir dir;
    // A million points, matching the count the chart declares, so the size is real and not just
    // claimed. The reader is expected to stop at 4096 values for the series.
    std::string points;
    for (int i = 0; i < 1000000; ++i) points += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>1</c:v></c:pt>";
    const std::string chart =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
        "<c:barChart><c:barDir val=\"col\"/><c:ser><c:val><c:numLit><c:ptCount val=\"1000000\"/>" + points +
        "</c:numLit></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>";
    // One box with a bad value in each list field: level 1000 must become 8, level -3 must become
    // 0, a start of -5 must become 1, and an empty bullet character must read as 0. The graphic
    // frame after it reaches the chart part through relationship rId7.
    const std::string tree =
        text_box("<a:p><a:pPr lvl=\"1000\"><a:buAutoNum type=\"arabicPeriod\" startAt=\"-5\"/></a:pPr><a:r><a:t>x</a:t>"
                 "</a:r></a:p><a:p><a:pPr lvl=\"-3\"><a:buChar char=\"\"/></a:pPr><a:r><a:t>y</a:t></a:r></a:p>",
                 xfrm(0, 0, 10, 10, " rot=\"99999999999\"")) +
        "<p:graphicFrame><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"10\" cy=\"10\"/></p:xfrm><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId7\"/></a:graphicData></a:graphic>"
        "</p:graphicFrame>";
    std::vector<Part> parts = minimal_package({slide_xml(tree)}, {rels_xml(rel("rId7", "chart", "../charts/chart1.xml"))});
    parts.push_back({"ppt/charts/chart1.xml", chart});
    // The chart claims the presentation part as one of its own.
    parts.push_back({"ppt/charts/_rels/chart1.xml.rels", rels_xml(rel("rId1", "package", "../presentation.xml"))});
    const std::string path = (dir / "hostile.pptx").string();
    write_package(path, parts);

    RichCapture got;
    ASSERT_EQ(import_rich(path, got).code, KSTV_OK);
    ASSERT_EQ(got.texts.size(), 1u);
    ASSERT_EQ(got.texts[0].paragraphs.size(), 2u);
    EXPECT_EQ(got.texts[0].paragraphs[0].level, 8);
    EXPECT_EQ(got.texts[0].paragraphs[0].start_at, 1);
    EXPECT_EQ(got.texts[0].paragraphs[1].level, 0);
    EXPECT_EQ(got.texts[0].paragraphs[1].bullet, 0u);
    // The angle is wrapped into one turn, not cut off at its end: 99999999999 modulo 21600000 is
    // 13599999. The number does not fit in 32 bits, so narrowing it before the modulo would give
    // another result.
    const int64_t rotation = got.frames.at(0).record.rotation;
    EXPECT_GE(rotation, 0);
    EXPECT_LT(rotation, 21600000);
    EXPECT_EQ(rotation, 99999999999LL % 21600000);
    ASSERT_EQ(got.charts.size(), 1u);
    ASSERT_EQ(got.charts[0].series.size(), 1u);
    EXPECT_EQ(got.charts[0].series[0].second.size(), 4096u);

    // Written back (as kept parts, the kind being read), the chart never lands on our own parts.
    Chart& chart_read = got.charts[0];
    // These records borrow names and bytes from the maps in chart_read. Map nodes do not move, so
    // the pointers hold even if types[name] has to insert an entry, as long as chart_read outlives
    // the export.
    std::vector<kstv_pptx_stored_part> stored;
    for (const auto& [name, bytes] : chart_read.parts)
        stored.push_back({name.c_str(), chart_read.types[name].c_str(), reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int32_t>(bytes.size())});
    // The chart was read as a bar chart, but kind -1 is set so that the export writes its parts
    // back. That is why the full XML with a million points is expected in the output, although the
    // series that was read holds 4096.
    kstv_pptx_chart record{};
    record.kind = -1;
    record.cx = record.cy = 0.5;
    record.parts = stored.data();
    record.part_count = static_cast<int32_t>(stored.size());
    kstv_pptx_rich_export rich{};
    rich.charts = &record;
    rich.chart_count = 1;
    kstv_pptx_export_rich_arm(&rich);
    const std::string out = (dir / "out.pptx").string();
    kstv_error error{};
    EXPECT_EQ(kstv_fmt_export_pptx_geom(out.c_str(), nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0,
                                        nullptr, 0, 1, nullptr, nullptr, nullptr, &error),
              KSTV_OK)
        << error.message;
    kstv_pptx_export_rich_disarm();
    EXPECT_EQ(read_entry(out, "ppt/charts/chart1.xml"), chart);
    EXPECT_NE(read_entry(out, "ppt/presentation.xml").find("p:sldIdLst"), std::string::npos);
}

// Imports one file twice. The plain import must leave out a shape whose preset it has no kind for,
// while the rich import delivers it as kind 0 with the preset name, geometry text and dash in its
// style. The plain run relies on no rich callbacks being armed.
TEST(PptxRichImport, UnknownPresetsAreDeliveredAsFramesOnlyWhenAsked) {
    TempDir dir;
    const std::string tree =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm(0, 0, 10, 10) +
        "<a:prstGeom prst=\"cloud\"><a:avLst/></a:prstGeom><a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
        "<a:prstDash val=\"sysDot\"/></a:ln></p:spPr></p:sp>";
    const std::string path = (dir / "cloud.pptx").string();
    write_package(path, minimal_package({slide_xml(tree)}));
    Capture plain;
    ASSERT_EQ(import_geom(path, plain).code, KSTV_OK);
    EXPECT_TRUE(plain.shapes.empty());
    RichCapture rich;
    ASSERT_EQ(import_rich(path, rich).code, KSTV_OK);
    ASSERT_EQ(rich.plain.shapes.size(), 1u);
    EXPECT_EQ(rich.plain.shapes[0].record.kind, 0);
    ASSERT_EQ(rich.styles.size(), 1u);
    EXPECT_EQ(rich.styles[0].preset, "cloud");
    EXPECT_EQ(rich.styles[0].geometry, "<a:prstGeom prst=\"cloud\"><a:avLst/></a:prstGeom>");
    EXPECT_EQ(rich.styles[0].dash, 8);
}

// Numbers a crafted deck carries far outside their ranges: each record lands inside the range
// the format allows, through the plain, the effects and the rich records alike.
TEST(PptxBounds, NumbersFromTheFileLandInTheirRanges) {
    // Sizes are in hundredths of a point. Positive values are held between 1 and 4000 points, so
    // "99" is raised to 1 and "400001" lowered to 4000, while "1050" passes as 10.5. Zero,
    // negative and unreadable values count as not given.
    struct Size {
        const char* sz;
        double points;  // 0: not given
    };
    const Size sizes[] = {{"0", 0},          {"1", 1},       {"99", 1},       {"100", 1},
                          {"1050", 10.5},    {"400000", 4000}, {"400001", 4000}, {"2147483647", 4000},
                          {"99999999999999", 4000}, {"-5", 0}, {"1e999", 0},    {"abc", 0}};
    // Angles wrap into 0 up to but not including 21600000, one full turn. So -5400000 becomes
    // 16200000, and 2147483647 leaves 9083647 after 99 turns. The twenty-digit values overflow 64
    // bits, so for them just the range is checked.
    struct Turn {
        const char* rot;
        int32_t wrapped;  // -1: anywhere within the turn
    };
    const Turn turns[] = {{"5400000", 5400000}, {"-5400000", 16200000}, {"21600000", 0},
                          {"2147483647", 9083647}, {"99999999999999999999", -1}, {"-99999999999999999999", -1}};
    // Levels are clamped to 0 to 8. "2147483648" is one more than a signed 32-bit integer holds;
    // it must end at 8 and not wrap to a negative number that would be clamped to 0.
    struct Level {
        const char* lvl;
        int32_t level;
    };
    const Level levels[] = {{"3", 3}, {"-1", 0}, {"9", 8}, {"2147483648", 8}, {"-99999999999", 0}};

    const double k = 27273042316900.0;  // the largest coordinate, EMU
    // The order in which boxes are added fixes the indices used below: the 12 sizes, then the 6
    // turns, then the box of levels at 18 and the far box at 19. A box inserted elsewhere would
    // shift the lookups.
    std::string tree;
    for (const Size& sz : sizes)
        tree += text_box("<a:p><a:r><a:rPr sz=\"" + std::string(sz.sz) + "\"/><a:t>s</a:t></a:r></a:p>",
                         xfrm(0, 0, 914400, 914400));
    for (const Turn& t : turns)
        tree += text_box("<a:p><a:r><a:t>r</a:t></a:r></a:p>",
                         "<a:xfrm rot=\"" + std::string(t.rot) + "\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9\" cy=\"9\"/></a:xfrm>");
    std::string paragraphs;
    // Margin, indent and spacing are out of range as well, but just the level is compared
    // afterwards; the other values have to get through the import without making it fail.
    for (const Level& l : levels)
        paragraphs += "<a:p><a:pPr lvl=\"" + std::string(l.lvl) +
                      "\" marL=\"-99999999999\" indent=\"99999999999999\"><a:spcBef><a:spcPts val=\"-1\"/></a:spcBef>"
                      "</a:pPr><a:r><a:t>l</a:t></a:r></a:p>";
    tree += text_box(paragraphs, xfrm(0, 0, 9, 9));
    // Positions and extents beyond the coordinate range, negative and not numbers at all, for a
    // box, a shape (rotated, with a line too wide) and a table.
    const std::string far = "<a:off x=\"-1e30\" y=\"99999999999999999\"/><a:ext cx=\"1e300\" cy=\"-5\"/>";
    tree += text_box("<a:p><a:r><a:rPr spc=\"-99999999\"><a:effectLst><a:outerShdw blurRad=\"-9\" dist=\"1e300\"/>"
                     "</a:effectLst></a:rPr><a:t>far</a:t></a:r></a:p>",
                     "<a:xfrm>" + far + "</a:xfrm>");
    tree += "<p:sp><p:nvSpPr><p:cNvPr id=\"20\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm rot=\"-1\">" +
            far + "</a:xfrm><a:prstGeom prst=\"rect\"/><a:ln w=\"99999999999\"/></p:spPr></p:sp>";
    tree += "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"21\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
            "</p:nvGraphicFramePr><p:xfrm>" + far + "</p:xfrm><a:graphic><a:graphicData uri=\"x\"><a:tbl><a:tblGrid>"
            "<a:gridCol w=\"-5\"/></a:tblGrid><a:tr h=\"99999999999999\"><a:tc/></a:tr></a:tbl></a:graphicData>"
            "</a:graphic></p:graphicFrame>";
    TempDir dir;
    const std::string path = (dir / "numbers.pptx").string();
    std::vector<Part> parts = minimal_package({slide_xml(tree)});
    // A slide one EMU wide would make every fraction enormous: the side is held to an inch.
    for (Part& part : parts)
        if (part.name == "ppt/presentation.xml")
            part.data.insert(part.data.find("</p:presentation>"), "<p:sldSz cx=\"1\" cy=\"99999999999\"/>");
    write_package(path, parts);

    RichCapture rich;
    const GeomResult r = import_rich(path, rich);
    ASSERT_EQ(r.code, KSTV_OK) << r.error.message;
    // The width of 1 is raised to 914400 EMU, one inch, and the height is lowered to 51206400,
    // which is 56 inches. The fractions checked further down are based on these held sides and not
    // on the numbers in the file.
    EXPECT_EQ(r.cx, 914400);
    EXPECT_EQ(r.cy, 51206400);
    const Capture& plain = rich.plain;
    // The two extra boxes are the one with the levels and the far one. The shape and the table are
    // not counted here, as they arrive through their own callbacks.
    const std::size_t box_count = std::size(sizes) + std::size(turns) + 2;
    ASSERT_EQ(plain.boxes.size(), box_count);
    ASSERT_EQ(rich.texts.size(), box_count);
    ASSERT_EQ(rich.frames.size(), box_count);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i].sz);
        EXPECT_DOUBLE_EQ(plain.boxes[i].record.font_size, sizes[i].points);
        ASSERT_EQ(rich.texts[i].runs.size(), 1u);
        EXPECT_DOUBLE_EQ(rich.texts[i].runs[0].record.font_size, sizes[i].points);
    }
    for (std::size_t i = 0; i < std::size(turns); ++i) {
        SCOPED_TRACE(turns[i].rot);
        const int32_t rotation = rich.frames[std::size(sizes) + i].record.rotation;
        if (turns[i].wrapped >= 0) { EXPECT_EQ(rotation, turns[i].wrapped); }
        EXPECT_GE(rotation, 0);
        EXPECT_LT(rotation, 21600000);
    }
    const BoxText& levelled = rich.texts[std::size(sizes) + std::size(turns)];
    ASSERT_EQ(levelled.paragraphs.size(), std::size(levels));
    for (std::size_t i = 0; i < std::size(levels); ++i)
        EXPECT_EQ(levelled.paragraphs[i].level, levels[i].level) << levels[i].lvl;

    // Coordinates are clamped in EMU first and then divided by the slide's side, so the largest
    // fraction is k over that side.
    const double wide = k / 914400, high = k / 51206400;
    // The box, the shape and the table share the same position text, so one check serves all
    // three: x of -1e30 stops at -k, y and cx stop at k, and the negative height becomes 0.
    const auto in_range = [&](double x, double y, double cx, double cy, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_DOUBLE_EQ(x, -wide);
        EXPECT_DOUBLE_EQ(y, high);
        EXPECT_DOUBLE_EQ(cx, wide);
        EXPECT_EQ(cy, 0);
    };
    const kstv_pptx_box& far_box = plain.boxes.back().record;
    in_range(far_box.x, far_box.y, far_box.cx, far_box.cy, "box");
    ASSERT_EQ(plain.shapes.size(), 1u);
    const Shape& shape = plain.shapes[0];
    in_range(shape.record.x, shape.record.y, shape.record.cx, shape.record.cy, "shape");
    // A rotation of -1 wraps to one unit short of a full turn. The line width stops at 1584
    // points, which is 20116800 EMU at 12700 EMU to a point.
    EXPECT_EQ(shape.geom.rotation, 21599999);
    EXPECT_DOUBLE_EQ(shape.record.line_width, 1584);
    ASSERT_EQ(plain.tables.size(), 1u);
    const kstv_pptx_table& table = plain.tables[0].record;
    in_range(table.x, table.y, table.cx, table.cy, "table");

    // The effects record of the far box: spacing and shadow within their ranges.
    Capture fx;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_import_pptx_fx(path.c_str(), Capture::on_box_fx, Capture::on_shape, &fx, &e), KSTV_OK);
    ASSERT_EQ(fx.effects.size(), box_count);
    const kstv_pptx_box_fx& far_fx = fx.effects.back().fx;
    // The file gives -99999999 hundredths of a point, far below the limit, so the spacing stops at
    // -4000 points. A negative blur becomes 0, and the shadow distance of 1e300 must still give
    // finite offsets.
    EXPECT_DOUBLE_EQ(far_fx.spacing, -4000);
    EXPECT_EQ(far_fx.shadow_blur, 0);
    EXPECT_TRUE(std::isfinite(far_fx.shadow_dx) && std::isfinite(far_fx.shadow_dy));
    // Box 1 carries sz="1", so this confirms that the one-point minimum also applies to boxes
    // delivered through the effects import.
    EXPECT_DOUBLE_EQ(fx.effects[1].box.record.font_size, 1);
}


// Underline kinds, highlights and small capitals as files give them: a box takes the highlight
// and small capitals only when every run shows them alike; a double line is 2, any other kind 1.
TEST(PptxRichImport, UnderlineKindsHighlightsAndSmallCapsOfABox) {
    const std::string yellow = "<a:highlight><a:srgbClr val=\"FFFF00\"/></a:highlight>";
    // The expected values describe the whole box, not single runs. A mixed box reports 0, as does
    // a highlight whose colour cannot be read. The runs are a std::string because several cases
    // are put together from the yellow fragment.
    struct Case {
        const char* name;
        std::string runs;
        int32_t underline;
        uint32_t highlight;
        int32_t small_caps;
    } cases[] = {
        {"double", "<a:r><a:rPr u=\"dbl\"/><a:t>x</a:t></a:r>", 2, 0, 0},
        {"heavy is a line", "<a:r><a:rPr u=\"heavy\"/><a:t>x</a:t></a:r>", 1, 0, 0},
        {"none", "<a:r><a:rPr u=\"none\"/><a:t>x</a:t></a:r>", 0, 0, 0},
        {"every run highlighted",
         "<a:r><a:rPr>" + yellow + "</a:rPr><a:t>a</a:t></a:r><a:r><a:rPr b=\"1\">" + yellow + "</a:rPr><a:t>b</a:t></a:r>",
         0, 0xFFFFFF00u, 0},
        {"one run without", "<a:r><a:rPr>" + yellow + "</a:rPr><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r>", 0, 0, 0},
        {"two colours",
         "<a:r><a:rPr>" + yellow + "</a:rPr><a:t>a</a:t></a:r><a:r><a:rPr><a:highlight><a:srgbClr val=\"00FF00\"/>"
         "</a:highlight></a:rPr><a:t>b</a:t></a:r>",
         0, 0, 0},
        {"a colour that is no colour", "<a:r><a:rPr><a:highlight><a:srgbClr val=\"zz\"/></a:highlight></a:rPr><a:t>a</a:t></a:r>",
         0, 0, 0},
        {"small caps on every run", "<a:r><a:rPr cap=\"small\"/><a:t>a</a:t></a:r><a:r><a:rPr cap=\"small\"/><a:t>b</a:t></a:r>",
         0, 0, 1},
        {"all caps are not small", "<a:r><a:rPr cap=\"all\"/><a:t>a</a:t></a:r>", 0, 0, 0},
        {"small caps on one run only", "<a:r><a:rPr cap=\"small\"/><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r>", 0, 0, 0},
    };
    // Each case gets its own directory and a package with a single box, so one effects record is
    // expected and a failure is traced to the case by its name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "marks.pptx").string();
        write_package(path, minimal_package({slide_xml(text_box("<a:p>" + c.runs + "</a:p>", xfrm(0, 0, 100, 100)))}));
        Capture got;
        kstv_error e{};
        ASSERT_EQ(kstv_fmt_import_pptx_fx(path.c_str(), Capture::on_box_fx, Capture::on_shape, &got, &e), KSTV_OK);
        ASSERT_EQ(got.effects.size(), 1u);
        EXPECT_EQ(got.effects[0].box.record.underline, c.underline);
        EXPECT_EQ(got.effects[0].fx.highlight, c.highlight);
        EXPECT_EQ(got.effects[0].fx.small_caps, c.small_caps);
    }
}

}  // namespace
}  // namespace kstv::test::pptx
