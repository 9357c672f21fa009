// Pictures (crop source, adjusted cache, the fade's white veil, the editor's frame, handles and
// crop overlay), tables, media and object placeholders, WordArt and comment markers, checked
// against the calls they make, and the layer order of the slide painter.
#include <algorithm>
#include <cmath>

#include "canvas_record.hpp"
#include "draw_helpers.hpp"

namespace kestova::slides::test {
namespace {

// Sized so that pixels.size() equals px_width * px_height, the match the painter asks for before
// it draws. Pixel i holds its own index under a full alpha byte. On the 1280 by 720 slide these
// tests work with, the rectangle is 320 by 180 px at (128, 72).
Picture picture(int32_t w, int32_t h) {
    Picture p;
    p.x = p.y = 0.1f;
    p.w = 0.25f;
    p.h = 0.25f;
    p.px_width = w;
    p.px_height = h;
    p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i);
    return p;
}

// Each test gets its own window, reset in SetUp, and edits slide 0 in place. Whatever a test sets
// on w stays for its later paint() calls, so a test that paints several times has to replace or
// clear what it no longer wants.
class Elements : public ::testing::Test {
protected:
    void SetUp() override { reset_window(w); }
    Slide& slide() { return w.deck.slides[0]; }
    // The recorder isn't handed to render(), so it has to exist before the drawing starts.
    // Recorded calls keep raw pixel pointers: compare them with the slide's data before the
    // slide's pictures are replaced.
    Calls paint(bool editing = false, float opacity = 1) {
        CanvasRecord r;
        render(1300, 740, [&](kstv_canvas* c) { w.paint_slide(c, slide(), 1, opacity, editing); });
        return r;
    }
    MainWindow w;
};

TEST_F(Elements, CropSelectsTheSourceBlock) {
    // The four integers are the expected source block in picture pixels. Where drawn is false they
    // are placeholders, since the loop moves on before reading them.
    struct Case {
        const char* name;
        float x, y, cw, ch;
        bool drawn;
        int32_t left, top, width, height;
    } cases[] = {
        {"0.25 / 0.5 of 100 columns samples 25 to 74", 0.25f, 0, 0.5f, 1, true, 25, 0, 50, 40},
        {"the crop width is cut at the right edge", 0.8f, 0.5f, 0.5f, 0.5f, true, 80, 20, 20, 20},
        {"crop_x 1 leaves no column", 1, 0, 0.5f, 1, false, 0, 0, 0, 0},
        {"crop_x 1.5 leaves no column", 1.5f, 0, 0.5f, 1, false, 0, 0, 0, 0},
        {"crop_y 1 leaves no row", 0, 1, 1, 0.5f, false, 0, 0, 0, 0},
        {"crop_x -0.5 starts at column 0", -0.5f, 0, 0.5f, 1, true, 0, 0, 50, 40},
        {"a crop width of 0 still takes one column", 0.5f, 0, 0, 1, true, 50, 0, 1, 40},
        {"a NaN crop width takes one column", 0.5f, 0, std::nanf(""), 1, true, 50, 0, 1, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Picture p = picture(100, 40);
        p.crop_x = k.x, p.crop_y = k.y, p.crop_w = k.cw, p.crop_h = k.ch;
        // The slide stores a copy of p, so the pointer check below has to look at the slide's
        // picture and not at p.
        slide().pictures = {p};
        const Calls r = paint();
        const auto images = r.of("image");
        // An ASSERT, because images[0] is read next and would be out of range on an empty list.
        ASSERT_EQ(images.size(), k.drawn ? 1u : 0u);
        if (!k.drawn) continue;
        const Picture& held = slide().pictures[0];
        // The image call gets a pointer straight into the full picture, at the block's first
        // pixel. For the second case that is 20 * 100 + 80 = 2080: column 80 of 100, row 20 of 40,
        // with 20 columns left although the crop asks for 50.
        EXPECT_EQ(images[0].pixels, held.pixels.data() + k.top * 100 + k.left);
        EXPECT_EQ(images[0].width, k.width);
        EXPECT_EQ(images[0].height, k.height);
        // The stride stays that of the uncropped picture, 100 pixels of 4 bytes, however narrow
        // the block is; otherwise each row after the first would be read from the wrong place.
        EXPECT_EQ(images[0].row_bytes, 400);
        EXPECT_NEAR(images[0].w(), 0.25f * 1280, 1e-3) << "stretched over the whole picture";
    }
}

TEST_F(Elements, PicturesWhosePixelsDoNotMatchAreSkipped) {
    Picture p = picture(10, 10);
    // 99 pixels for a picture of 10 by 10. It is also selected and painted in editing mode, so an
    // empty record shows that the skip covers the editor's marks as well as the image.
    p.pixels.pop_back();
    slide().pictures = {p};
    w.selected_picture = 0;
    EXPECT_TRUE(paint(true).calls().empty()) << "no image, frame or handles";
    p = picture(10, 10);
    // 100 entries match 10 * 10, so the cache is drawn in place of the pixels. One entry fewer, as
    // below, and the painter falls back to the pixels themselves.
    p.adjusted.assign(100, 0xFF00FF00);
    slide().pictures = {p};
    EXPECT_EQ(paint().of("image")[0].pixels, slide().pictures[0].adjusted.data()) << "the adjusted cache";
    p.adjusted.assign(99, 0xFF00FF00);
    slide().pictures = {p};
    EXPECT_EQ(paint().of("image")[0].pixels, slide().pictures[0].pixels.data()) << "a cache of the wrong size is not read";
    // The 100 pixels are still there, but a width of 0 leaves nothing to draw.
    p.px_width = 0;
    slide().pictures = {p};
    EXPECT_TRUE(paint().calls().empty());
}

TEST_F(Elements, APictureBackgroundFillsTheSlideUnderEverything) {
    // The slide shares this object with the test, so the pop_back further down changes what the
    // slide paints without assigning it again.
    auto background = std::make_shared<Picture>(picture(8, 4));
    slide().background_picture = background;
    // The shape gives the painter something to draw once the background is left out, so front() at
    // the end of the test has a call to return.
    slide().shapes = {Shape{}};
    slide().shapes[0].w = slide().shapes[0].h = 0.1f;
    Calls r = paint();
    ASSERT_FALSE(r.calls().empty());
    const Call& first = r.calls().front();
    EXPECT_EQ(first.fn, "image");
    EXPECT_EQ(first.pixels, background->pixels.data());
    EXPECT_EQ(first.v, (std::vector<float>{w.slide_x, w.slide_y, w.slide_w, w.slide_h}));
    r = paint(false, 0.5f);
    ASSERT_GE(r.calls().size(), 2u);
    EXPECT_EQ(r.calls()[1].fn, "fill_rect") << "a fade veils it in white like a picture";
    // Half opacity leaves a veil of (1 - 0.5) * 255 = 127.5, rounded to 128, or 0x80.
    EXPECT_EQ(r.calls()[1].colour, 0x80FFFFFFu);
    background->pixels.pop_back();  // pixels that do not match its size: left out
    r = paint();
    EXPECT_NE(r.calls().front().fn, "image");
}

TEST_F(Elements, AFadeVeilsPicturesWithWhiteAndTheEditorFramesThem) {
    slide().pictures = {picture(4, 4)};
    Calls r = paint(false, 0.25f);
    ASSERT_EQ(r.of("fill_rect").size(), 1u);
    // The veil's alpha is what the opacity lacks: (1 - 0.25) * 255 = 191.25, which becomes 191, or
    // 0xBF.
    EXPECT_EQ(r.of("fill_rect")[0].colour, 0xBFFFFFFFu) << "alpha 191";
    w.selected_picture = 0;
    w.crop_mode = true;
    w.crop_picture = 0;
    // The crop runs from 0.25 to 0.75 both ways, so there is a margin on all four sides to shade.
    // A crop touching an edge would leave that side without one.
    w.crop_left = w.crop_top = 0.25f;
    w.crop_width = w.crop_height = 0.5f;
    r = paint(true);
    // Each part of the editor's overlay is told apart by its colour, and a comparison adds 0 or 1
    // to its count. The crop handles must also be 9 wide to be counted.
    size_t frame = 0, handles = 0, shade = 0, bars = 0, crop_handles = 0;
    for (const Call& c : r.of("fill_rect")) {
        frame += c.colour == 0xFF555555;
        handles += c.colour == kAccent;
        shade += c.colour == 0x80000000;
        bars += c.colour == 0xFFFFFFFF;
        crop_handles += c.colour == 0xFF1E90FF && std::fabs(c.w() - 9) < 1e-4;
    }
    EXPECT_EQ(frame, 4u);
    EXPECT_EQ(handles, 4u);
    EXPECT_EQ(shade, 4u);
    EXPECT_EQ(bars, 4u);
    EXPECT_EQ(crop_handles, 4u);
}

TEST_F(Elements, TablesDrawMissingCellsEmptyWithGreyBorders) {
    Table t;
    t.rows = 3;
    t.cols = 2;
    // Three rows of two need six cells and only four are given; the last row has none.
    t.cells.resize(4);
    t.cells[0].text = "a";
    t.cells[0].bold = true;
    t.cells[3].text = "d";
    t.cells[1].has_fill = true;
    t.cells[1].fill_color = 0xFF00FF00;
    t.cells[2].border_color = 0xFF0000FF;
    slide().tables = {t};
    const Calls r = paint();
    EXPECT_EQ(r.all_texts(), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(r.texts("a")[0].style, 1);
    EXPECT_EQ(r.texts("a")[0].family, "Calibri");
    // 14 points at 96 pixels to the inch are 18.67 px, above the floor of 8.
    EXPECT_NEAR(r.texts("a")[0].v[2], std::max(14 * 96 / 72.0f, 8.0f), 1e-3);
    size_t grey = 0, blue = 0, fills = 0;
    for (const Call& c : r.of("fill_rect")) {
        grey += c.colour == 0xFF808080;
        blue += c.colour == 0xFF0000FF;
        fills += c.colour == 0xFF00FF00;
    }
    EXPECT_EQ(fills, 1u);
    EXPECT_EQ(blue, 4u);
    // Four sides for each cell: cells 0, 1 and 3 keep the default grey, which makes 12, and the
    // missing cells 4 and 5 add 8. Cell 2 has its own blue border and is counted apart.
    EXPECT_EQ(grey, 4u * 3 + 4u * 2) << "three default-border cells and the two missing ones";
    t.rows = 0;
    slide().tables = {t};
    EXPECT_TRUE(paint().calls().empty());
}

TEST_F(Elements, PicturesTurnAndMirrorAboutTheirCentre) {
    struct Case {
        const char* name;
        float rotation;
        bool flip_h, flip_v;
        std::vector<std::string> calls;
    } cases[] = {
        {"upright", 0, false, false, {"image", "fill_rect"}},
        {"turned", 45, false, false, {"save", "rotate", "image", "restore", "fill_rect"}},
        {"mirrored", 0, true, false, {"save", "translate", "scale", "translate", "image", "restore", "fill_rect"}},
        {"turned and upside down", 90, false, true,
         {"save", "rotate", "translate", "scale", "translate", "image", "restore", "fill_rect"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Picture p = picture(4, 4);
        p.rotation = k.rotation, p.flip_h = k.flip_h, p.flip_v = k.flip_v;
        slide().pictures = {p};
        const Calls r = paint(true);
        std::vector<std::string> fns;
        for (const Call& c : r.calls()) {
            // Keeps just as many names as the case lists, so the rest of the frame and handles
            // doesn't matter. Too few calls still fail, because the lists then differ in length.
            if (fns.size() < k.calls.size()) fns.push_back(c.fn);
        }
        EXPECT_EQ(fns, k.calls) << "the editor's frame comes after the turn is undone";
        // The picture's centre is its corner plus half its size: 1280 * 0.225 = 288 and 720 *
        // 0.225 = 162.
        const float cx = 1280 * (0.1f + 0.125f), cy = 720 * (0.1f + 0.125f);
        for (const Call& c : r.of("rotate")) {
            EXPECT_EQ(c.v, (std::vector<float>{k.rotation, cx, cy}));
        }
        for (const Call& c : r.of("scale")) {
            // A horizontal flip negates x and a vertical one y. The scale stands between two
            // translates, which keeps the mirrored picture in its place.
            EXPECT_EQ(c.v, (std::vector<float>{k.flip_h ? -1.0f : 1.0f, k.flip_v ? -1.0f : 1.0f}));
        }
    }
}

TEST_F(Elements, MergedCellsSpanTheirNeighboursAndKeepTheirSides) {
    Table t;
    t.x = t.y = 0;
    t.w = 0.5f;
    t.h = 0.5f;
    t.rows = 2;
    t.cols = 2;
    t.cells.resize(4);
    for (TableCell& c : t.cells) c.border_color = 0xFF0000FF;
    t.cells[0].grid_span = 2;
    t.cells[0].has_fill = true;
    t.cells[0].fill_color = 0xFF00FF00;
    // The covered cell gets a fill and a text of its own, so that the checks below would notice if
    // it were drawn.
    t.cells[1].h_merge = true;
    t.cells[1].has_fill = true;
    t.cells[1].fill_color = 0xFFFF0000;
    t.cells[1].text = "covered";
    // With has_sides set, the cell's single border_color no longer counts: this cell is still blue
    // from the loop above, yet adds nothing to the blue rectangles. Side 2 is the top one, as it
    // is found at y = 180, where the second row starts.
    t.cells[2].has_sides = true;
    t.cells[2].side_colors[2] = 0xFFCC0000;
    t.cells[2].side_widths[2] = 3;
    t.cells[2].text = "top";
    t.cells[2].anchor = 0;
    t.cells[3].text = "bottom";
    t.cells[3].anchor = 2;
    slide().tables = {t};
    const Calls r = paint();
    std::vector<Call> green, red, blue, side;
    for (const Call& c : r.of("fill_rect")) {
        if (c.colour == 0xFF00FF00) green.push_back(c);
        if (c.colour == 0xFFFF0000) red.push_back(c);
        if (c.colour == 0xFF0000FF) blue.push_back(c);
        if (c.colour == 0xFFCC0000) side.push_back(c);
    }
    ASSERT_EQ(green.size(), 1u);
    EXPECT_NEAR(green[0].w(), 640, 1e-3) << "across both columns";
    EXPECT_TRUE(red.empty()) << "the covered cell draws nothing";
    EXPECT_EQ(r.texts("covered").size(), 0u);
    EXPECT_EQ(blue.size(), 8u) << "the spanning cell's frame and the last cell's";
    ASSERT_EQ(side.size(), 1u) << "only the side the cell gives";
    EXPECT_NEAR(side[0].y(), 180, 1e-3);
    // Side widths are in points: 3 points are 4 px.
    EXPECT_NEAR(side[0].h(), 3 * 96 / 72.0f, 1e-3);
    EXPECT_NEAR(side[0].w(), 320, 1e-3);
    ASSERT_EQ(r.texts("top").size(), 1u);
    ASSERT_EQ(r.texts("bottom").size(), 1u);
    EXPECT_LT(r.texts("top")[0].y(), 180 + 40) << "at the cell's top";
    EXPECT_GT(r.texts("bottom")[0].y(), 360 - 20) << "at the cell's bottom";
}

// A file's grid places the cells: columns a quarter and three quarters wide, rows a third and
// two thirds high; a span covers its columns' widths. A grid that no longer fits the table (a
// column added) splits it evenly, and a click finds the cell under it by the same grid.
TEST_F(Elements, ColumnWidthsAndRowHeightsPlaceTheCells) {
    Table t;
    t.x = t.y = 0;
    t.w = 0.5f;  // 640 px
    t.h = 0.5f;  // 360 px
    t.rows = 2;
    t.cols = 2;
    t.cells.resize(4);
    // One colour for each cell, so a rectangle can be traced back to its cell.
    const uint32_t fills[] = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044};
    for (size_t k = 0; k < 4; ++k) {
        t.cells[k].has_fill = true;
        t.cells[k].fill_color = fills[k];
    }
    // Only the ratios count, as neither list adds up to 1. Widths 1 and 3 split 640 px into 160
    // and 480; heights 0.1 and 0.2 split 360 px into 120 and 240.
    t.column_widths = {1, 3};
    t.row_heights = {0.1f, 0.2f};
    // Returns the cells' rectangles in the order of the fills array, whatever order they were
    // painted in. A cell that isn't drawn leaves no gap, so the indices after it move up.
    const auto rects = [&](const Table& table) {
        slide().tables = {table};
        const Calls r = paint();
        std::vector<std::vector<float>> out;
        for (const uint32_t f : fills)
            for (const Call& c : r.of("fill_rect"))
                if (c.colour == f) out.push_back({c.x(), c.y(), c.w(), c.h()});
        return out;
    };
    EXPECT_EQ(rects(t), (std::vector<std::vector<float>>{
                            {0, 0, 160, 120}, {160, 0, 480, 120}, {0, 120, 160, 240}, {160, 120, 480, 240}}));
    Table spanning = t;
    spanning.cells[2].grid_span = 2;
    spanning.cells[3].h_merge = true;
    const auto spanned = rects(spanning);
    ASSERT_EQ(spanned.size(), 3u);
    EXPECT_EQ(spanned[2], (std::vector<float>{0, 120, 640, 240}));

    // Positions are fractions of the table: the columns part at 1 / 4 and the rows at 1 / 3. A
    // position outside the table is held to the nearest column, so -3 gives the first and 7 the
    // last.
    EXPECT_EQ(t.column_at(0.24f), 0);
    EXPECT_EQ(t.column_at(0.26f), 1);
    EXPECT_EQ(t.row_at(0.5f), 1);
    EXPECT_EQ(t.column_at(-3), 0);
    EXPECT_EQ(t.column_at(7), 1);

    // Cell text in its own alignment, size and slant: centred and right-aligned within the margins.
    Table texts = t;
    texts.column_widths.clear();  // two columns of 320 px
    texts.cells[0].text = "mid";
    texts.cells[0].align = 1;
    texts.cells[0].font_size = 30;
    texts.cells[0].italic = true;
    texts.cells[1].text = "end";
    texts.cells[1].align = 2;
    texts.cells[2].text = "start";
    slide().tables = {texts};
    const Calls drawn = paint();
    ASSERT_EQ(drawn.texts("mid").size(), 1u);
    ASSERT_EQ(drawn.texts("end").size(), 1u);
    ASSERT_EQ(drawn.texts("start").size(), 1u);
    const Call mid = drawn.texts("mid")[0];
    EXPECT_GT(mid.x(), 5 + 20);
    // The middle of the first column is at 160, so a centred text has to start left of it, yet
    // well clear of the 5 px margin.
    EXPECT_LT(mid.x(), 160);
    EXPECT_EQ(mid.style, 2) << "italic";
    EXPECT_NEAR(mid.v.at(2), 30 * 96 / 72.0f, 1e-3) << "its own size";
    EXPECT_GT(drawn.texts("end")[0].x(), 320 + 200) << "against the right margin";
    EXPECT_NEAR(drawn.texts("start")[0].x(), 5, 1e-3) << "left, as before";

    Table grown = t;
    // The grid still holds two widths for four columns, so it is set aside and the columns become
    // quarters.
    grown.cols = 4;
    grown.resize_cells();
    EXPECT_EQ(grown.column_starts(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    // A zero, negative or NaN width spoils the whole grid. The first two lists still add up to 1,
    // so checking the sum alone would let them through.
    for (const std::vector<float>& odd : {std::vector<float>{0, 1}, std::vector<float>{-1, 2}, std::vector<float>{NAN, 1}}) {
        Table bad = t;
        bad.column_widths = odd;
        EXPECT_EQ(bad.column_starts(), (std::vector<float>{0, 0.5f, 1}));
    }
}

// A chart's legend stands where the chart puts it: its swatches right of the plot, below it, or
// nowhere.
TEST_F(Elements, AChartsLegendStandsWhereTheChartPutsIt) {
    Chart chart;
    chart.x = chart.y = 0;
    chart.w = 0.5f;
    chart.h = 0.5f;
    chart.kind = 0;
    chart.categories = {"a", "b"};
    chart.series = {{"One", {1, 2}}, {"Two", {2, 1}}};
    // Repaints the same chart with another legend setting and returns the calls that draw the
    // second series' name. With setting 0 there are none, so the name comes from the legend alone.
    const auto legend_labels = [&](int32_t legend) {
        chart.legend = legend;
        slide().charts = {chart};
        return paint().texts("Two");
    };
    const std::vector<Call> right = legend_labels(1), bottom = legend_labels(2), none = legend_labels(0);
    ASSERT_EQ(right.size(), 1u);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_TRUE(none.empty());
    // The chart is 640 by 360 px at the slide's corner: a legend at the right starts past x = 500
    // near the top, one at the bottom lies below y = 330.
    EXPECT_GT(right[0].x(), 640 - 140);
    EXPECT_LT(right[0].y(), 100);
    EXPECT_GT(bottom[0].y(), 360 - 30) << "along the chart's bottom";
    EXPECT_LT(bottom[0].x(), 640 - 140);
}

TEST_F(Elements, TheLayoutsArtLiesUnderTheSlide) {
    Slide art;
    art.shapes = {Shape{}};
    art.shapes[0].w = art.shapes[0].h = 0.1f;
    art.shapes[0].fill = 0xFF123456;
    w.deck.backdrops = {art};
    slide().boxes = {make_text_box(0.1f, 0.1f, 0.5f, 0.2f, "own", 20, false, 0, 0xFF000000)};
    slide().shapes = {Shape{}};
    slide().shapes[0].w = slide().shapes[0].h = 0.1f;
    // There is one backdrop, so 0 names it, 1 is just past the end and -1 is below the range. The
    // slide's own shape is painted each time, which keeps the list of fills from being empty.
    for (const int32_t backdrop : {0, 1, -1}) {
        SCOPED_TRACE(backdrop);
        slide().backdrop = backdrop;
        const Calls r = paint();
        std::vector<uint32_t> fills;
        for (const Call& c : r.of("fill_path")) fills.push_back(c.colour);
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills.front() == 0xFF123456, backdrop == 0) << "first, and only for a backdrop that exists";
    }
}

TEST_F(Elements, MediaAndObjectPlaceholders) {
    MediaItem video;
    video.file_name = "clip.mp4";
    MediaItem audio = video;
    audio.is_video = false;
    audio.file_name.clear();
    EmbeddedObject object;
    object.file_name = "data.xlsx";
    slide().media = {video, audio};
    slide().objects = {object};
    const Calls r = paint();
    EXPECT_EQ(r.all_texts(), (std::vector<std::string>{"clip.mp4", "Object", "data.xlsx"}));
    EXPECT_EQ(r.texts("Object")[0].style, 1);
    ASSERT_EQ(r.of("polygon").size(), 2u) << "the play triangle and the speaker's cone";
    // Two coordinates for each corner and one value more: 3 * 2 + 1 for the triangle, 4 * 2 + 1
    // for the cone.
    EXPECT_EQ(r.of("polygon")[0].v.size(), 7u);
    EXPECT_EQ(r.of("polygon")[1].v.size(), 9u);
}

TEST_F(Elements, WordArtShrinksToItsBoxAndFollowsItsStyle) {
    WordArt art;
    art.text = "WIDE TEXT";
    art.style = 0;
    art.font_size = 54;
    // 54 points are 72 px, so this is the text's width at its full size. A box half as wide should
    // bring the letters down to 36 px.
    const float full = measure(art.text, 72, 1);
    art.w = full / 2 / 1280;  // twice as wide as its box
    slide().word_arts = {art};
    Calls r = paint();
    ASSERT_EQ(r.of("text_font").size(), 2 * 9u) << "outline and fill of every character";
    EXPECT_NEAR(r.of("text_font")[0].v[2], 36, 0.05) << "half size";
    // A box of 1.28 px would ask for letters far smaller than the floor.
    art.w = 0.001f;
    slide().word_arts = {art};
    EXPECT_FLOAT_EQ(paint().of("text_font")[0].v[2], 8) << "never below 8s";

    WordArt one;
    one.text = "A";
    one.style = 1;
    slide().word_arts = {one};
    r = paint();
    ASSERT_EQ(r.of("text_font").size(), 2u) << "t = 0.5: no rotation";
    // 0.2 and 0.22 are the top and height of a WordArt left at its defaults, so these figures have
    // to follow if the defaults change. They give h = 158.4 and yb = 242.2, and a letter at y =
    // 188.4.
    const float h = 0.22f * 720, yb = 0.2f * 720 + 0.62f * h;
    EXPECT_NEAR(r.of("text_font")[1].y(), yb - 0.34f * h, 1e-3);
    EXPECT_EQ(r.of("text_font")[1].colour, one.fill);
    // The outline is the earlier of the two calls, so the fill lies over it.
    EXPECT_EQ(r.of("text_font")[0].colour, one.outline);

    WordArt arch;
    arch.text = "ABC";
    slide().word_arts = {arch};
    r = paint();
    // Two outer letters, each with an outline and a fill, make the four turned calls.
    EXPECT_EQ(r.of("text_rotated").size(), 4u) << "the outer letters turn, the middle one does not";
    EXPECT_NEAR(r.of("text_rotated")[0].v[3], -17, 1e-4);
}

TEST_F(Elements, CommentMarkersNumberTopLevelCommentsInTheEditorOnly) {
    Comment a, b, c;
    // A reply to comment 0. It gets no marker and uses up no number, so c, third in the list, is
    // marked "2".
    b.parent = 0;
    c.x = 0.5f;
    slide().comments = {a, b, c};
    // An index into the slide's comments, replies included, not the number on the marker.
    w.selected_comment = 2;
    Calls r = paint(true);
    EXPECT_EQ(r.all_texts(), (std::vector<std::string>{"1", "2"}));
    size_t selected = 0;
    for (const Call& call : r.of("fill_rect")) selected += call.colour == 0xFF2F5597;
    EXPECT_EQ(selected, 1u);
    EXPECT_TRUE(paint(false).texts("1").empty());
}

TEST_F(Elements, LayersInTheirOrder) {
    slide().pictures = {picture(2, 2)};
    slide().shapes = {Shape{}};
    slide().shapes[0].w = slide().shapes[0].h = 0.1f;
    Table t;
    t.cells.resize(4);
    slide().tables = {t};
    slide().media = {MediaItem{}};
    slide().objects = {EmbeddedObject{}};
    slide().word_arts = {WordArt{}};
    slide().word_arts[0].text = "W";
    slide().boxes = {make_text_box(0.1f, 0.1f, 0.5f, 0.2f, "box text", 20, false, 0, 0xFF000000)};
    slide().comments = {Comment{}};
    // Painted in editing mode because the comment markers are missing otherwise.
    const Calls r = paint(true);
    std::vector<std::string> firsts;
    // Each layer is known by a call or colour that marks it, and is noted at its first appearance.
    // Calls that fit no mark are passed over. A new default colour for one of these elements has
    // to be carried over here, or its layer drops out of the list.
    for (const Call& c : r.calls()) {
        std::string mark;
        if (c.fn == "image") mark = "picture";
        else if (c.fn == "fill_path") mark = "shape";
        else if (c.colour == 0xFF808080 && c.fn == "fill_rect") mark = "table";
        else if (c.colour == 0xFF1E1E24) mark = "media";
        else if (c.colour == 0xFFF7F7F5) mark = "object";
        else if (c.text == "W") mark = "word art";
        else if (c.text == "box text") mark = "text box";
        else if (c.colour == 0xFFF4B400) mark = "comment";
        if (!mark.empty() && std::find(firsts.begin(), firsts.end(), mark) == firsts.end()) firsts.push_back(mark);
    }
    EXPECT_EQ(firsts, (std::vector<std::string>{"picture", "shape", "table", "media", "object", "word art", "text box",
                                                 "comment"}));
    w.slide_w = 0;
    EXPECT_TRUE(paint(true).calls().empty()) << "an empty slide rectangle draws nothing";
}

}  // namespace
}  // namespace kestova::slides::test
