// The editor window's paint on a main window object without a window: the layout and the hit
// lists it leaves, thumbnails, zoom, rulers, grid and guides, the transition preview, the colour
// modes, and the notes pane, handout, outline, sorter, notes page, comments pane and assistant
// panel, checked against the calls they make.
#include <algorithm>
#include <cmath>

#include "canvas_record.hpp"
#include "draw_helpers.hpp"

namespace kestova::slides::test {
namespace {

// A slide with one box marked as title, so that tests can find a slide by its drawn title and the
// outline has a title to show.
Slide titled(const std::string& title) {
    Slide s;
    TextBox t = make_text_box(0.1f, 0.1f, 0.8f, 0.2f, title, 0, false, 0, 0xFF000000);
    t.is_placeholder = true;
    t.placeholder_kind = 0;
    t.is_title = true;
    s.boxes.push_back(t);
    return s;
}

class EditorPaint : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample deck has three slides, and the first shows the title "Kestova Slides" that
        // several tests look for.
        w.deck.build_sample_deck(w.spanish);
        w.current_slide = 0;
    }
    // The content area of a window, below a ribbon band of 100 px.
    Calls paint(int32_t width = 1280, int32_t height = 800, float s = 1) {
        // The recorder must exist before the render. Returning it as Calls copies or moves out the
        // list alone, and recording stops when the function ends.
        CanvasRecord r;
        // The frame is 100 px taller than the content, which starts at y = 100: a height of 800
        // ends at 900.
        render(width, height + 100, [&](kstv_canvas* c) { w.paint(c, 0, 100, width, height, s); });
        return r;
    }
    // Keeps its state between the paints of one test, so flags set earlier stay in force and the
    // hit lists describe the latest paint.
    MainWindow w;
};

// With the defaults the content runs from y = 100 to 900 and the status bar fills the last 24 px,
// from 876. Thumbnails are 128 x 72, start 12 px below the top and follow each other every 86 px,
// which leaves 14 px between them.
TEST_F(EditorPaint, LayoutThumbnailsAndStatusLine) {
    const Calls r = paint();
    ASSERT_EQ(w.thumb_rects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(w.thumb_rects[i].x, 28);
        EXPECT_FLOAT_EQ(w.thumb_rects[i].y, 112 + 86 * static_cast<float>(i));
        EXPECT_FLOAT_EQ(w.thumb_rects[i].w, 128);
        EXPECT_FLOAT_EQ(w.thumb_rects[i].h, 72);
    }
    EXPECT_FLOAT_EQ(w.thumb_pane_width, 168);
    // The editing area runs from 168 to the collapsed assistant strip (26 px).
    const float area_w = 1280 - 26 - 168, area_h = 800 - 24;
    // The slide keeps 28 px free on each side: 1086 - 56 = 1030 wide, and 1030 x 0.5625 = 579.375
    // high. Centred in the 776 px above the status bar, its top is 100 + 98.3125.
    EXPECT_NEAR(w.slide_w, area_w - 56, 1e-3);
    EXPECT_NEAR(w.slide_h, (area_w - 56) * 0.5625f, 1e-3);
    EXPECT_NEAR(w.slide_x, 168 + 28, 1e-3);
    EXPECT_NEAR(w.slide_y, 100 + (area_h - w.slide_h) / 2, 1e-3);
    ASSERT_EQ(r.texts("Slide 1 of 3").size(), 1u);
    EXPECT_EQ(r.texts("Slide 1 of 3")[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(r.texts("Slide 1 of 3")[0].x(), 10);
    const auto status = std::find_if(r.calls().begin(), r.calls().end(), [](const Call& c) {
        return c.fn == "fill_rect" && c.colour == 0xFF0E4A8C && c.y() == 876;
    });
    ASSERT_NE(status, r.calls().end());
    EXPECT_EQ(status->v, (std::vector<float>{0, 876, 1280, 24}));
    ASSERT_EQ(r.texts("Ready").size(), 1u);
    // The word is right-aligned: its start plus its measured width, at 10 points or 13.33 px, must
    // end 12 px from the window's edge.
    EXPECT_NEAR(r.texts("Ready")[0].x() + kstv_canvas_measure_text(nullptr, "Ready", 5, 10 * 96 / 72.0f), 1280 - 12, 1e-3);
    ASSERT_EQ(w.assist_hits.size(), 1u) << "the collapsed strip";
    EXPECT_FLOAT_EQ(w.assist_hits[0].left, 1280 - 26);
    EXPECT_TRUE(w.comment_hits.empty());
    EXPECT_FLOAT_EQ(w.notes_w, 0);

    // The thumbnail keeps its 128 px width and grows in height: 128 x 3 / 4 = 96.
    w.slide_size_kind = 1;
    paint();
    ASSERT_EQ(w.thumb_rects.size(), 3u);
    EXPECT_FLOAT_EQ(w.thumb_rects[0].h, 96) << "a 4:3 deck";
}

// Several cases set two states at once to fix which word wins: a reorder drag over notes editing,
// notes over a selected box, the drawing tool over a picture, a picture over a shape, and a shape
// over a box.
TEST_F(EditorPaint, ModeWordsAndLabelsInEachLanguage) {
    struct Case {
        const char* english;
        const char* spanish;
        std::function<void(MainWindow&)> set;
    } cases[] = {
        {"Ready", "Listo", [](MainWindow&) {}},
        {"Reorder", "Reordenar", [](MainWindow& m) { m.drag_mode = 6, m.notes_editing = true; }},
        {"Notes", "Notas", [](MainWindow& m) { m.notes_editing = true, m.selected_box = 0; }},
        {"Draw shape", "Dibujar forma", [](MainWindow& m) { m.draw_tool_armed = true, m.selected_picture = 0; }},
        {"Picture", "Imagen", [](MainWindow& m) { m.selected_picture = 0, m.selected_shape = 0; }},
        {"Shape", "Forma", [](MainWindow& m) { m.selected_shape = 0, m.selected_box = 0; }},
        {"Edit", "Editar", [](MainWindow& m) { m.selected_box = 0; }},
    };
    for (const Case& k : cases)
        for (bool spanish : {false, true}) {
            SCOPED_TRACE(k.english + std::string(spanish ? " es" : " en"));
            // A new window per run, since the states set by one case would otherwise carry over
            // and outrank those of the next.
            MainWindow fresh;
            fresh.spanish = spanish;
            fresh.deck.build_sample_deck(spanish);
            k.set(fresh);
            CanvasRecord r;
            render(1280, 900, [&](kstv_canvas* c) { fresh.paint(c, 0, 100, 1280, 800, 1); });
            EXPECT_EQ(r.texts(spanish ? k.spanish : k.english).size(), 1u);
            EXPECT_TRUE(r.texts(spanish ? k.english : k.spanish).empty());
            EXPECT_EQ(r.texts(spanish ? "Diapositiva 1 de 3" : "Slide 1 of 3").size(), 1u);
            // The sample slide speaks the UI language too.
            const char* const subtitles[] = {"Native presentations, no freezes",
                                             "Presentaciones nativas, sin congelamientos"};
            EXPECT_EQ(r.texts(subtitles[spanish ? 1 : 0]).size(), 1u);
            EXPECT_TRUE(r.texts(subtitles[spanish ? 0 : 1]).empty());
            // The collapsed assistant strip spells its short name.
            EXPECT_EQ(r.texts(spanish ? "I" : "A").size(), 1u);
            EXPECT_EQ(r.texts(spanish ? "A" : "I").size(), 1u);
            // Both letters are drawn once in either language, so the counts above cannot tell AI
            // from IA; the letter drawn first does.
            const auto first = std::find_if(r.calls().begin(), r.calls().end(), [](const Call& c) {
                return c.fn == "text" && (c.text == "A" || c.text == "I");
            });
            ASSERT_NE(first, r.calls().end());
            EXPECT_EQ(first->text, spanish ? "I" : "A");
        }
    // The label joins the slide's number, counted from 1, and its name with two spaces, so index 1
    // reads "2  Intro".
    w.deck.slides[1].name = "Intro";
    const Calls r = paint();
    EXPECT_EQ(r.texts("2  Intro").size(), 1u);
}

// A thumbnail counts if its top is above the status bar, even if its foot is not: the sixth runs
// from 542 to 614 while the bar starts at 576.
TEST_F(EditorPaint, ThumbnailsStopAtTheFirstThatDoesNotFit) {
    w.deck = Presentation{};
    for (int i = 0; i < 20; ++i) w.deck.slides.push_back(titled("S" + std::to_string(i)));
    paint(1280, 500);
    // Tops 112, 198, ... 542: the next top, 628, is below the status top (576).
    EXPECT_EQ(w.thumb_rects.size(), 6u);
    w.drag_mode = 5;
    // Far past the deck's end and past the six drawn thumbnails, to show that the bar is placed by
    // the last rectangle there is.
    w.drop_index = 50;
    const Calls r = paint(1280, 500);
    const auto bar = std::find_if(r.calls().begin(), r.calls().end(), [](const Call& c) {
        return c.fn == "fill_rect" && c.colour == kAccent && std::fabs(c.h() - 3) < 1e-4;
    });
    ASSERT_NE(bar, r.calls().end());
    const HitRect last = w.thumb_rects.back();
    // The bar is 3 px high, so 1.5 gives its middle: 542 + 72 + 7 = 621, halfway into the 14 px
    // gap below the sixth thumbnail.
    EXPECT_NEAR(bar->y() + 1.5f, last.y + last.h + 7, 1e-3) << "after the last drawn thumbnail";
}

// When the panes leave no room the slide rectangle must become exactly zero, not negative, and its
// content is skipped, while the panes' hit lists and the status line are still produced.
TEST_F(EditorPaint, ANarrowWindowHasNoSlideButItsPanesStillPaint) {
    w.comments_visible = true;
    w.notes_visible = true;
    const Calls r = paint(300, 800);
    EXPECT_FLOAT_EQ(w.slide_w, 0);
    EXPECT_FLOAT_EQ(w.slide_h, 0);
    EXPECT_TRUE(r.texts("Kestova Slides").empty()) << "no slide content";
    EXPECT_EQ(w.assist_hits.size(), 1u);
    EXPECT_FALSE(w.comment_hits.empty());
    // The pane ends where the 26 px strip begins, and its first button stops 4.8 px before that:
    // 300 - 26 - 4.8 = 269.2.
    EXPECT_FLOAT_EQ(w.comment_hits[0].right, 300 - 26 - 0.4f * 12) << "the comments pane left of the strip";
    EXPECT_EQ(r.texts("Slide 1 of 3").size(), 1u);
}

TEST_F(EditorPaint, CommentsAndAnOpenAssistantShareTheRightEdge) {
    w.comments_visible = true;
    w.assist_panel_open = true;
    paint();
    // Both panes take a share of the width up to a cap. At 1280 the shares would be 512 and 435.2,
    // so the caps 280 and 260 apply and the panes begin at 740. The slide must then end at 712 or
    // earlier.
    const float assist_w = std::min(0.4f * 1280, 280.0f), comments_w = std::min(0.34f * 1280, 260.0f);
    const float panes_left = 1280 - assist_w - comments_w;
    ASSERT_FALSE(w.comment_hits.empty());
    EXPECT_NEAR(w.comment_hits[0].right, panes_left + comments_w - 0.4f * 12, 1e-3);
    EXPECT_NEAR(w.assist_hits[0].left, 1280 - 32, 1e-3) << "the close button";
    EXPECT_LE(w.slide_x + w.slide_w, panes_left - 28 + 1e-3);
}

TEST_F(EditorPaint, ZoomRulersGridGuidesAndColourVeils) {
    w.show_ruler = true;
    Calls r = paint();
    // The fitted width and centre are the yardstick for the zoom checks: zoom 2 must double 1030
    // to 2060 around the same middle, x = 711.
    const float fitted_w = w.slide_w, cx = w.slide_x + w.slide_w / 2;
    for (int i = 1; i <= 10; ++i) EXPECT_FALSE(r.texts(std::to_string(i)).empty()) << i;

    w.zoom = 2;
    r = paint();
    EXPECT_NEAR(w.slide_w, 2 * fitted_w, 1e-3);
    EXPECT_NEAR(w.slide_x + w.slide_w / 2, cx, 1e-3);
    EXPECT_TRUE(r.texts("10").empty()) << "no rulers when zoomed in";
    const auto clip = r.of("clip");
    ASSERT_FALSE(clip.empty());
    // A zoomed slide is wider than its area, so the first clip must be the editing area, or the
    // slide would paint over the neighbouring panes.
    EXPECT_EQ(clip[0].v, (std::vector<float>{168, 100, 1280 - 26 - 168, 776})) << "clipped to the editing area";

    w.zoom = 0;
    paint();
    EXPECT_NEAR(w.slide_w, fitted_w, 1e-3) << "zoom 0 is fit";

    w.show_ruler = false;
    w.show_grid = w.show_guides = true;
    r = paint();
    size_t grid = 0, guides = 0;
    for (const Call& c : r.of("line")) {
        // Adding the comparison counts a match as 1. Grid and guides are told apart by colour
        // alone.
        grid += c.colour == 0x40406080;
        guides += c.colour == 0xC0E08020;
    }
    EXPECT_EQ(grid, 18u);
    // One guide spans the slide's height and one its width: 579.375 / 13 rounds up to 45 dashes
    // and 1030 / 13 to 80, so about 125. One dash of tolerance covers rounding at the ends.
    EXPECT_NEAR(static_cast<float>(guides), std::ceil(w.slide_h / 13) + std::ceil(w.slide_w / 13), 1) << "a dash every 13 px";

    w.show_grid = w.show_guides = false;
    // Mode 2 lays a half-transparent veil over the slide and reduces the background to black or
    // white: the dark 202020 turns black and the light E0E0E0 white.
    w.color_mode = 2;
    r = paint();
    EXPECT_FALSE(std::none_of(r.calls().begin(), r.calls().end(),
                              [](const Call& c) { return c.fn == "fill_rect" && c.colour == 0x99B0B0B0; }));
    w.deck.theme.background = 0xFF202020;
    EXPECT_EQ(w.slide_background_color(nullptr), 0xFF000000u);
    w.deck.theme.background = 0x80E0E0E0;
    EXPECT_EQ(w.slide_background_color(nullptr), 0xFFFFFFFFu);
    // E0E0E0 is already grey, so mode 1 leaves the colour alone and just makes the alpha FF.
    w.color_mode = 1;
    EXPECT_EQ(w.slide_background_color(nullptr), 0xFFE0E0E0u);
    // The colour mode is still 1 here. 123456 is not a grey, so getting it back unchanged shows
    // that the running show skips the filter, while the alpha still goes from 00 to FF.
    w.show_running = true;
    w.deck.theme.background = 0x00123456;
    EXPECT_EQ(w.slide_background_color(nullptr), 0xFF123456u) << "unfiltered and opaque in the show";
}

// The preview goes from slide 0 to slide 1. The title "Kestova Slides" stands on slide 0, so
// finding it at all means the old slide is being drawn, and its alpha tells how far the fade has
// come.
TEST_F(EditorPaint, TheTransitionPreviewFadesFromTheOldSlideAndEnds) {
    w.current_slide = 1;
    w.preview_playing = true;
    w.preview_kind = 1;
    w.preview_from_slide = 0;
    // The preview lasts 180 ms of the real clock: a paint that a loaded machine delays past its
    // end is tried again, so the fade is seen mid-way.
    Calls r;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Set again on each attempt, because a paint that came too late has ended the preview and
        // cleared the flag.
        w.preview_playing = true;
        w.preview_start_ms = now_ms() - 20;
        r = paint();
        // Measured after the paint: under 170 ms now means the paint itself saw a time inside the
        // 180 ms.
        if (now_ms() - w.preview_start_ms < 170) break;
    }
    ASSERT_EQ(r.texts("Kestova Slides").size(), 1u) << "the old slide";
    EXPECT_LT(r.texts("Kestova Slides")[0].colour >> 24, 0xFFu);
    EXPECT_GT(r.texts("Kestova Slides")[0].colour >> 24, 0u);
    EXPECT_TRUE(w.preview_playing);
    w.preview_start_ms = now_ms() - 500;
    r = paint();
    EXPECT_FALSE(w.preview_playing) << "a finished preview ends itself";
    EXPECT_TRUE(r.texts("Kestova Slides").empty());
    w.preview_playing = true;
    w.preview_kind = 2;
    // A start in the future holds the progress still, so this check does not depend on the
    // machine's speed. Kind 2 moves the slide, which shows up as translate calls.
    w.preview_start_ms = now_ms() + 100000;  // not started yet: progress 0
    r = paint();
    EXPECT_FALSE(r.of("translate").empty());
}

// The pane has 10 px of padding on each side, so a pane of text width + 20 gives the lines exactly
// that text width. An empty line draws no text and therefore does not appear in the expected
// lists.
TEST_F(EditorPaint, NotesPaneBreaksHyphenatesAndPlacesTheCaret) {
    struct Case {
        const char* name;
        std::string notes;
        bool hyphenation, editing;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"an empty middle line", "one\n\nthree", false, false, 400, {"one", "three"}},
        {"greedy by width", "aaa bbb ccc", false, false, 0, {"aaa", "bbb", "ccc"}},
        {"a long word whole when hyphenation is off", "abcdefghijkl xy", false, false, 60, {"abcdefghijkl", "xy"}},
        {"empty notes show the hint", "", false, false, 400, {"Click to add speaker notes."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        w.deck.slides[0].notes = k.notes;
        w.hyphenation = k.hyphenation;
        w.notes_editing = k.editing;
        CanvasRecord r;
        const float size = 11 * 96 / 72.0f;
        // For "greedy by width", the pane holds one three-letter word and its space.
        const float pane_w = std::string(k.name) == "greedy by width"
                                 ? kstv_canvas_measure_text(nullptr, "aaa ", 4, size) + 20 + 1
                                 : k.width + 20;
        render(600, 400, [&](kstv_canvas* c) { w.paint_notes_pane(c, 0, 0, pane_w, 300, 1); });
        std::vector<std::string> lines;
        for (const Call& c : r.of("text"))
            if (c.v[2] == size || c.text.rfind("Click", 0) == 0) lines.push_back(c.text);
        EXPECT_EQ(lines, k.lines);
        EXPECT_FLOAT_EQ(w.notes_w, pane_w);
    }
    // Hyphenation keeps two characters on each side and never splits a character.
    w.hyphenation = true;
    w.notes_editing = false;
    const float size = 11 * 96 / 72.0f;
    // Sixteen letters in 24 bytes, as each ñ takes two in UTF-8. A break made by bytes could fall
    // inside a letter; the right one gives 6 + 6 + 4 letters.
    const std::string word = "ñañañañañañañaña";
    // The hyphen is part of the measured text because it must fit on the line too. Length -1
    // measures up to the null byte, which avoids counting the bytes of the accented letters.
    const float text_w = kstv_canvas_measure_text(nullptr, "ñañaña-", -1, size) + 0.5f;
    w.deck.slides[0].notes = word;
    CanvasRecord r;
    render(600, 400, [&](kstv_canvas* c) { w.paint_notes_pane(c, 0, 0, text_w + 20, 300, 1); });
    std::vector<std::string> lines;
    for (const Call& c : r.of("text"))
        if (c.v[2] == size) lines.push_back(c.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"ñañaña-", "ñañaña-", "ñaña"}));

    // The caret sits after the last visible character, not after trailing spaces.
    w.hyphenation = false;
    w.notes_editing = true;
    w.deck.slides[0].notes = "end   ";
    // The earlier recorder is still alive, but the newest takes the calls, so the two paints do
    // not mix.
    CanvasRecord caret;
    render(600, 400, [&](kstv_canvas* c) { w.paint_notes_pane(c, 0, 0, 400, 300, 1); });
    const auto bar = std::find_if(caret.calls().begin(), caret.calls().end(),
                                  [](const Call& c) { return c.fn == "fill_rect" && c.colour == kAccent; });
    ASSERT_NE(bar, caret.calls().end());
    // The left padding plus the width of "end"; the three spaces behind it add nothing.
    EXPECT_NEAR(bar->x(), 10 + kstv_canvas_measure_text(nullptr, "end", 3, size), 1e-3);
    EXPECT_EQ(caret.texts("Notes (editing)").size(), 1u);

    w.spanish = true;
    // 30 px leave no room for a line of notes below the heading, so neither the notes text nor a
    // cut-off line may appear.
    CanvasRecord short_pane;
    render(600, 400, [&](kstv_canvas* c) { w.paint_notes_pane(c, 0, 0, 400, 30, 1); });
    EXPECT_EQ(short_pane.all_texts(), (std::vector<std::string>{"Notas (editando)"})) << "the heading only";
}

// Five slides on pages of various sizes. An unsupported count such as 4 falls back to 6, footer
// included, and the page for 3 adds five writing lines beside each slide, 15 in all.
TEST_F(EditorPaint, HandoutGrids) {
    w.deck = Presentation{};
    for (int i = 0; i < 5; ++i) w.deck.slides.push_back(titled("Handout " + std::to_string(i + 1)));
    struct Case {
        int32_t per_page;
        size_t boxes;
        const char* footer;
        size_t writing_lines;
    } cases[] = {{6, 5, "Handout: 6 per page", 0}, {4, 5, "Handout: 6 per page", 0}, {3, 3, "Handout: 3 per page", 15},
                 {1, 1, "Handout: 1 per page", 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.per_page);
        w.handout_per_page = k.per_page;
        CanvasRecord r;
        render(900, 900, [&](kstv_canvas* c) { w.paint_handout(c, 0, 0, 900, 900, 1); });
        size_t frames = 0, lines = 0;
        // Cell frames and writing lines are both filled rectangles, so their colours tell them
        // apart.
        for (const Call& c : r.of("fill_rect")) {
            frames += c.colour == 0xFF9AA0A6;
            lines += c.colour == 0xFFDDDDDD;
        }
        EXPECT_EQ(frames, k.boxes);
        EXPECT_EQ(lines, k.writing_lines);
        EXPECT_EQ(r.texts(k.footer).size(), 1u);
        for (size_t i = 0; i < k.boxes; ++i) EXPECT_EQ(r.texts("Handout " + std::to_string(i + 1)).size(), 1u);
        EXPECT_TRUE(r.texts("6").empty()) << "the sixth cell stays empty";
    }
    // The last case left one slide per page, hence the 1 in the Spanish footer.
    w.spanish = true;
    CanvasRecord r;
    render(900, 900, [&](kstv_canvas* c) { w.paint_handout(c, 0, 0, 900, 900, 1); });
    EXPECT_EQ(r.texts("Documento: 1 por pagina").size(), 1u);
}

// A row takes the slide's title, or the text of another box if there is no title, or a fixed
// wording for a slide with no text. The three slides cover these in turn, and the second is also
// hidden.
TEST_F(EditorPaint, OutlineRowsAndHiddenSlides) {
    w.deck = Presentation{};
    w.deck.slides.push_back(titled("First"));
    w.deck.slides.push_back(Slide{});
    w.deck.slides.back().boxes.push_back(make_text_box(0.1f, 0.3f, 0.8f, 0.5f, "body only", 0, false, 0, 0));
    w.deck.slides.back().hidden = true;
    w.deck.slides.push_back(Slide{});
    w.view_mode = 1;
    const Calls r = paint();
    EXPECT_EQ(r.texts("1. First").size(), 1u);
    // The first slide is the current one, and the current row is drawn in the accent colour.
    EXPECT_EQ(r.texts("1. First")[0].colour, kAccent);
    EXPECT_EQ(r.texts("2. body only").size(), 1u);
    EXPECT_EQ(r.texts("3. (empty slide)").size(), 1u);
    EXPECT_EQ(r.texts("Outline").size(), 1u);
    EXPECT_EQ(r.texts("    (hidden)").size(), 1u);
    w.spanish = true;
    const Calls es = paint();
    EXPECT_EQ(es.texts("Esquema").size(), 1u);
    EXPECT_EQ(es.texts("3. (diapositiva vacía)").size(), 1u);
    EXPECT_EQ(es.texts("    (oculta)").size(), 1u);
    EXPECT_TRUE(es.texts("Outline").empty());
    w.spanish = false;
    // The rows come from the Spanish paint just above, as resetting the language does not repaint.
    // Row tops depend on the hidden mark, not on the words.
    ASSERT_EQ(w.outline_rows.size(), 3u);
    EXPECT_NEAR(w.outline_rows[2].y - w.outline_rows[1].y, 42, 1e-3) << "a hidden slide takes 22.4 + 19.6";
    EXPECT_NEAR(w.outline_rows[1].y - w.outline_rows[0].y, 22.4, 1e-3);
    // The outline shows no slide, so the rectangle must be emptied rather than left from an
    // earlier view.
    EXPECT_FLOAT_EQ(w.slide_w, 0);
    EXPECT_FLOAT_EQ(w.slide_h, 0);
}

// The column count follows the width divided by the scale: 800 at scale 2 gives two columns like
// 400 at scale 1, and 686 at 2 gives one like 343 at 1. Six slides are enough to put a cell in a
// second row even with five columns.
TEST_F(EditorPaint, SorterColumnsAndDropBar) {
    for (const auto& [width, s, columns] :
         std::vector<std::tuple<float, float, size_t>>{{400, 1, 2}, {343, 1, 1}, {900, 1, 5}, {800, 2, 2}, {686, 2, 1}}) {
        SCOPED_TRACE(testing::Message() << width << " at scale " << s);
        w.deck = Presentation{};
        for (int i = 0; i < 6; ++i) w.deck.slides.push_back(titled("S"));
        // Emptied by hand so that the list holds the cells of this paint alone when the first row
        // is counted.
        w.sorter_cells.clear();
        CanvasRecord r;
        // Width and scale are copied by name because C++17 lambdas cannot capture structured
        // bindings directly.
        render(1000, 2000, [&, width = width, s = s](kstv_canvas* c) { w.paint_sorter_view(c, 0, 0, width, 2000, s); });
        size_t first_row = 0;
        // Cells of one row share the same top, so those level with the first cell are the columns.
        for (const HitRect& cell : w.sorter_cells) first_row += cell.y == w.sorter_cells[0].y;
        EXPECT_EQ(first_row, columns);
    }
    w.sorter_cells.clear();
    w.drag_mode = 6;
    w.drop_index = 0;
    CanvasRecord r;
    render(1000, 1000, [&](kstv_canvas* c) { w.paint_sorter_view(c, 0, 0, 400, 1000, 1); });
    const auto bar = std::find_if(r.calls().begin(), r.calls().end(), [](const Call& c) {
        return c.fn == "fill_rect" && c.colour == kAccent && std::fabs(c.w() - 3) < 1e-4;
    });
    ASSERT_NE(bar, r.calls().end());
    // The bar is 3 px wide with its middle 6 px left of the first cell, since drop index 0 means
    // before the first slide.
    EXPECT_NEAR(bar->x() + 1.5f, w.sorter_cells[0].x - 6, 1e-3);
}

// A 4:3 slide is limited by the width or by the height, whichever is tighter. On 600 x 2000 the
// width decides, 600 - 24 = 576. On 600 x 400 the upper 55 percent gives 220 - 24 = 196 px of
// height, so the slide is 196 / 0.75 = 261.33 wide.
TEST_F(EditorPaint, NotesPageSlideSize) {
    w.slide_size_kind = 1;
    struct Case {
        float w, h, slide_w;
    } cases[] = {{600, 2000, 600 - 24}, {600, 400, (0.55f * 400 - 24) / 0.75f}};
    for (const Case& k : cases) {
        CanvasRecord r;
        render(1000, 2100, [&](kstv_canvas* c) { w.paint_notes_page_view(c, 0, 0, k.w, k.h, 1); });
        const auto frame = std::find_if(r.calls().begin(), r.calls().end(),
                                        [](const Call& c) { return c.fn == "fill_rect" && c.colour == 0xFF555555; });
        ASSERT_NE(frame, r.calls().end());
        // The frame is a filled rectangle that stands out 1 px on each side of the slide, so 2 is
        // taken off its width.
        EXPECT_NEAR(frame->w() - 2, k.slide_w, 1e-3);
        EXPECT_FLOAT_EQ(w.notes_y, 0.55f * k.h);
    }
}

// A parent is an index into the slide's comment list. The reply is drawn inside the card of
// comment 0 without buttons of its own, and the stray, whose parent 99 does not exist, is not
// drawn at all.
TEST_F(EditorPaint, CommentCardsRepliesAndButtons) {
    Comment a, b, c, stray;
    a.author = "Ana";
    a.text = "first";
    a.date = "2026-01-02";
    b.author = "Bo";
    b.text = "answer";
    b.parent = 0;
    c.author = "Cy";
    c.text = "second";
    stray.parent = 99;
    stray.text = "lost";
    w.deck.slides[0].comments = {a, b, c, stray};
    CanvasRecord r;
    render(400, 800, [&](kstv_canvas* cv) { w.paint_comments_pane(cv, 0, 0, 300, 800, 1); });
    // Cards are numbered by their place among the top-level comments, so the comment at index 2 is
    // "#2". It has no date, and the brackets are left out with it.
    EXPECT_EQ(r.all_texts(), (std::vector<std::string>{"Comments", "+ New", "#1  Ana  (2026-01-02)", "first",
                                                        "  ↳ Bo: answer", "Reply", "Delete", "#2  Cy", "second", "Reply",
                                                        "Delete"}));
    // One button for a new comment, then Reply and Delete for each of the two cards.
    ASSERT_EQ(w.comment_hits.size(), 5u);
    EXPECT_EQ(w.comment_hits[0].action, -1);
    EXPECT_EQ(w.comment_hits[1].action, 1000);
    EXPECT_EQ(w.comment_hits[2].action, 2000);
    // Holds the index in the comment list, which is 2 here, not the number shown on the card.
    EXPECT_EQ(w.comment_hits[3].comment, 2);
    EXPECT_EQ(r.texts("#1  Ana  (2026-01-02)")[0].family, "Calibri");

    CanvasRecord tight;
    // A pane 76 px high holds the heading with its button but no card, and a card that does not
    // fit must leave no hit area behind.
    render(400, 800, [&](kstv_canvas* cv) { w.paint_comments_pane(cv, 0, 0, 300, 34 + 12 + 30, 1); });
    EXPECT_EQ(w.comment_hits.size(), 1u) << "too short for the first card";
    w.spanish = true;
    w.deck.slides[0].comments.clear();
    CanvasRecord none;
    render(400, 800, [&](kstv_canvas* cv) { w.paint_comments_pane(cv, 0, 0, 300, 800, 1); });
    EXPECT_EQ(none.texts("Sin comentarios en esta diapositiva.").size(), 1u);
    EXPECT_EQ(none.texts("+ Nuevo").size(), 1u);
}

// Each label must appear once in its own language and not at all in the other. The lists may
// therefore hold just labels that differ between the two languages.
TEST_F(EditorPaint, AssistantPanelSpeaksTheUiLanguage) {
    struct Case {
        bool spanish;
        std::vector<std::string> shown;
        std::string hint_start;
    };
    const Case cases[] = {
        {false, {"Kestova Assistant", "Summarize slide", "Outline", "Bullets", "Title case", "Count words", "Clear"},
         "Choose"},
        {true, {"Asistente Kestova", "Resumir diapositiva", "Esquema", "Viñetas", "Formato título", "Contar palabras",
                "Limpiar"}, "Selecciona"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spanish ? "es" : "en");
        w.spanish = k.spanish;
        w.assist_panel_open = true;
        CanvasRecord r;
        render(400, 1000, [&](kstv_canvas* c) { w.paint_assistant_panel(c, 0, 0, 280, 900, 1); });
        for (const std::string& text : k.shown) EXPECT_EQ(r.texts(text).size(), 1u) << text;
        EXPECT_TRUE(std::any_of(r.calls().begin(), r.calls().end(), [&](const Call& c) {
            // The hint is wrapped over several calls, so its first line is recognised by its
            // opening word.
            return c.fn == "text" && c.text.rfind(k.hint_start, 0) == 0;
        }));
        for (const Case& other : cases)
            if (other.spanish != k.spanish) {
                for (const std::string& text : other.shown) EXPECT_TRUE(r.texts(text).empty()) << text;
            }
    }
}

TEST_F(EditorPaint, AssistantPanelButtonsAndAnswer) {
    w.assist_panel_open = true;
    // Paints the panel alone and hands back the calls by value, so the recorder ends with each
    // call and the next paint starts a fresh list.
    const auto panel = [&](float h = 900) {
        CanvasRecord r;
        render(400, 1000, [&](kstv_canvas* c) { w.paint_assistant_panel(c, 0, 0, 280, h, 1); });
        return Calls(r);
    };
    Calls r = panel();
    std::vector<int32_t> ids;
    for (const AssistHit& h : w.assist_hits) ids.push_back(h.id);
    // The order is part of the contract for the checks below: three fixed buttons come first, so
    // the first operation is at index 3.
    EXPECT_EQ(ids, (std::vector<int32_t>{-1, -3, -4, 1, 13, 11, 12, 5, 10, 2, 8, 6}));
    const float first_op = w.assist_hits[3].top;
    ASSERT_EQ(r.texts("Choose an action. The AI works locally on the slide's text.").size(), 0u)
        << "wrapped, never on one line";
    const auto hint = std::find_if(r.calls().begin(), r.calls().end(),
                                   [](const Call& c) { return c.fn == "text" && c.text.rfind("Choose", 0) == 0; });
    ASSERT_NE(hint, r.calls().end());
    EXPECT_EQ(hint->colour, 0xFF9090A0u);

    for (int i = 0; i < 6; ++i) w.assist_attachments.push_back({"/p" + std::to_string(i), "f" + std::to_string(i), "", i == 0});
    panel();
    // Each attachment adds a hit of its own ahead of the operations and a row of 23 px. With six,
    // the first operation moves from index 3 to 9 and down by 138 px.
    EXPECT_NEAR(w.assist_hits[3 + 6].top - first_op, 6 * 23, 1e-3) << "six attachments push the operations down";
    EXPECT_EQ(w.assist_hits[3].id, -100);
    w.assist_attachments.clear();

    w.assist_result = "one two\n\nthree";
    w.assist_op = 2;
    r = panel();
    // The last hit is still the final operation, so nothing was added behind the list for a count.
    EXPECT_EQ(w.assist_hits.back().id, 6) << "a count shows no apply button";
    const auto box = [&](const Calls& calls) {
        return *std::find_if(calls.calls().begin(), calls.calls().end(),
                             [](const Call& c) { return c.fn == "fill_rect" && c.colour == 0xFF1E1E22; });
    };
    const float count_box_h = box(r).h();
    std::vector<float> baselines;
    for (const Call& c : r.of("text"))
        if (c.text == "one two" || c.text == "three") baselines.push_back(c.y());
    ASSERT_EQ(baselines.size(), 2u);
    const FontMetrics m = font_metrics(nullptr, 11 * 96 / 72.0f);
    // The baselines of "one two" and "three" are a single line height apart although an empty line
    // stands between them in the answer.
    EXPECT_NEAR(baselines[1] - baselines[0], 1.35f * (m.ascent + m.descent), 1e-3) << "no gap for the empty line";
    w.assist_op = 13;
    r = panel();
    EXPECT_EQ(w.assist_hits.back().id, -2);
    // With an apply button the answer box gives up 32 px of height to make room for it.
    EXPECT_NEAR(count_box_h - box(r).h(), 32, 1e-3);

    // The collapsed panel is one hit area over the full height, with the same id as the first
    // button of the open panel.
    w.assist_panel_open = false;
    panel();
    ASSERT_EQ(w.assist_hits.size(), 1u);
    EXPECT_EQ(w.assist_hits[0].id, -1);
    EXPECT_FLOAT_EQ(w.assist_hits[0].bottom, 900);
}

// The answer reaches the window through a shared job: paint takes it over when updated is set and
// clears the flag, so it is taken once. Without the flag the shown text stays as it was.
TEST_F(EditorPaint, AFinishedAnswerIsTakenUnderTheJobsLock) {
    w.assist_job = std::make_shared<AssistJob>();
    w.assist_result = "Thinking";
    paint();
    EXPECT_EQ(w.assist_result, "Thinking") << "nothing changed yet";
    {
        // The lock ends with the block, before the next paint on this same thread, because a
        // std::mutex must not be locked again by the thread that holds it.
        std::lock_guard<std::mutex> lock(w.assist_job->mutex);
        w.assist_job->answer = "the answer";
        w.assist_job->updated = true;
    }
    paint();
    EXPECT_EQ(w.assist_result, "the answer");
    EXPECT_FALSE(w.assist_job->updated);
}

}  // namespace
}  // namespace kestova::slides::test
