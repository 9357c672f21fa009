// The slideshow screen and the presenter console on a main window object without a window:
// letterboxing, the counter, the rehearsal clock, blank screens, the in-window console band, the
// presenter window's texts, banner, next slide and notes scroll, the clock format and the
// console wrap.
#include <algorithm>

#include "canvas_record.hpp"
#include "console_text.hpp"
#include "draw_helpers.hpp"

namespace kestova::slides::test {
namespace {

// Paints a running three-slide show into an off-screen image and checks the pixels, the drawn
// texts and the state that painting leaves in the window. Painting is not read-only here: it
// stores the slide rectangle, ends transitions, fires the automatic advance and corrects the notes
// scroll, so many tests paint first and read the window afterwards. The free test covers the clock
// format and line wrapping without a window. The derived fixture uses the same deck but paints the
// presenter console.
class ShowPaint : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            w.deck.add_blank_slide();
            w.deck.slides.back().boxes.push_back(
                make_text_box(0.1f, 0.1f, 0.8f, 0.2f, "Slide " + std::to_string(i + 1), 0, true, 0, 0xFF000000));
            w.deck.slides.back().has_background = true;
            // A colour that differs from black bars and from blank screens, so a single pixel
            // tells them apart. The text box covers only 0.1 to 0.3 of the height and leaves the
            // slide's centre plain.
            w.deck.slides.back().background = 0xFF3060A0;
        }
        w.show_running = true;
        // Starting the clock now keeps the elapsed time in the first seconds, which the check for
        // "Elapsed 0:0" depends on.
        w.show_started_ms = now_ms();
    }
    std::pair<Calls, std::vector<uint32_t>> show(int32_t width = 1600, int32_t height = 900) {
        CanvasRecord r;
        auto px = render(width, height, [&](kstv_canvas* c) { w.paint(c, 0, 0, width, height, 1); });
        // Copies the calls out, because the recorder ends with this function.
        return {Calls(r), px};
    }
    MainWindow w;
};

TEST_F(ShowPaint, LetterboxAndCounter) {
    w.slide_size_kind = 1;
    auto [r, px] = show();
    EXPECT_FLOAT_EQ(w.slide_h, 900);
    // A 4:3 slide at the full height of 900 is 1200 wide, which leaves (1600 - 1200) / 2 = 200 on
    // each side.
    EXPECT_FLOAT_EQ(w.slide_w, 1200);
    EXPECT_FLOAT_EQ(w.slide_x, 200) << "pillarboxed";
    // Row 450, column 100 lies in the left bar; column 800 below is the middle of the slide. The
    // mask drops the alpha byte.
    EXPECT_EQ(px[450 * 1600 + 100] & 0xFFFFFF, 0u) << "a black bar";
    EXPECT_EQ(px[450 * 1600 + 800] & 0xFFFFFF, 0x3060A0u);
    ASSERT_EQ(r.texts("1 / 3").size(), 1u);
    EXPECT_EQ(r.texts("Slide 1").size(), 1u);
    EXPECT_TRUE(r.texts("Ensayo  0:00  /  0:00").empty());
    w.rehearsing = true;
    w.spanish = true;
    // Both clocks start at the same moment, one for the whole rehearsal and one for the slide, so
    // both read 0:00.
    w.rehearse_start_ms = w.rehearse_slide_ms = now_ms();
    r = show().first;
    EXPECT_EQ(r.texts("Ensayo  0:00  /  0:00").size(), 1u);
}

TEST_F(ShowPaint, BlankScreensCoverEverything) {
    // The rehearsal clock and the console are switched on so that the blank screen has something
    // to hide.
    w.rehearsing = true;
    w.presenter_view = true;
    for (const auto& [blank, colour] : std::vector<std::pair<int32_t, uint32_t>>{{1, 0x000000}, {2, 0xFFFFFF}}) {
        SCOPED_TRACE(blank);
        w.show_blank = blank;
        const auto [r, px] = show();
        // The name is copied into c because a structured binding cannot be captured directly
        // before C++20.
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [c = colour](uint32_t p) { return (p & 0xFFFFFF) == c; }));
        EXPECT_TRUE(r.all_texts().empty()) << "no counter, clock or console";
    }
}

TEST_F(ShowPaint, TheConsoleBandShowsTheNextSlideOrTheEnd) {
    w.presenter_view = true;
    w.deck.slides[0].notes = "Speak about the first slide";
    auto [r, px] = show();
    EXPECT_EQ(r.texts("Next slide").size(), 1u);
    EXPECT_EQ(r.texts("Speak about the first slide").size(), 1u);
    EXPECT_TRUE(r.texts("End").empty());
    // Not none of them, so at least one call has to match. Only the start of the text is compared,
    // since the seconds may have moved on.
    EXPECT_FALSE(std::none_of(r.calls().begin(), r.calls().end(), [](const Call& c) {
        return c.fn == "text" && c.text.rfind("Elapsed 0:0", 0) == 0 && c.colour == 0xFFFFB300;
    }));
    // A custom show whose last entry is on screen ends there, though later slides exist.
    w.show_order = {2, 0};
    w.current_slide = 0;
    r = show().first;
    EXPECT_EQ(r.texts("End").size(), 1u);
    EXPECT_EQ(r.texts("(no notes)").size(), 0u);
    // Slide index 2 is the first entry of the custom order and has no notes, so the placeholder
    // appears.
    w.current_slide = 2;
    w.spanish = true;
    r = show().first;
    EXPECT_EQ(r.texts("(sin notas)").size(), 1u);
    EXPECT_EQ(r.texts("Siguiente").size(), 1u);
    w.presenter_open = true;
    EXPECT_TRUE(show().first.texts("Siguiente").empty()) << "the console has its own window";
}

TEST_F(ShowPaint, FramesKeepComingOnlyWhileSomethingMoves) {
    w.transition_playing = true;
    w.transition_kind = 1;
    w.transition_from_slide = 0;
    w.current_slide = 1;
    // Long enough that a slow frame (sanitizers, a loaded machine) is still inside it.
    w.deck.slides[1].transition_ms = 10000;
    w.transition_start_ms = now_ms();
    show();
    EXPECT_TRUE(w.transition_playing) << "under 10 s";
    // One millisecond more than the transition lasts, so this paint is the one that must end it.
    w.transition_start_ms = now_ms() - 10001;
    show();
    EXPECT_FALSE(w.transition_playing) << "a transition of 10 s ends after 10 s";
    w.auto_advance_armed = true;
    // A time long past, so the next paint has to move from slide 1 to slide 2 and disarm the
    // advance, or it would fire again.
    w.auto_advance_at_ms = 0;
    show();
    EXPECT_FALSE(w.auto_advance_armed);
    EXPECT_EQ(w.current_slide, 2u) << "the automatic advance fired";
}

TEST(ShowText, ClockFormatAndConsoleWrap) {
    // 3725 seconds are 62 x 60 + 5: minutes run on past 60 and are not turned into hours.
    EXPECT_EQ(format_mm_ss(3725000), "62:05");
    EXPECT_EQ(format_mm_ss(0), "0:00");
    // The part of a second is cut off, not rounded, or this would read 1:00.
    EXPECT_EQ(format_mm_ss(59999), "0:59");
    const float size = 16;
    // Limits are measured from the text itself, so the cases do not depend on the widths of one
    // font; the extra half pixel keeps a line that just fits from failing by rounding.
    const auto width = [&](const char* t) { return kstv_canvas_measure_text(nullptr, t, -1, size); };
    // In the last case the cut after "aa" skips one space and the next line begins with the other.
    // That line has no later space to go back to, so " bb" is cut by characters into " b" and "b".
    // Where not even one character fits, taking the whole rest keeps the wrap moving forward.
    struct Case {
        const char* name;
        std::string text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"back to the last space", "aa bb cc", width("aa bb") + 0.5f, {"aa bb", "cc"}},
        {"a word too wide is cut by characters", "abcdef", width("abc") + 0.5f, {"abc", "def"}},
        {"never inside a character", "ñññ", width("ñ") + 0.5f, {"ñ", "ñ", "ñ"}},
        {"a first character too wide takes the whole rest", "Wide text", 1, {"Wide text"}},
        {"paragraphs wrap on their own; empty ones keep their line", "a\n\nb", 100, {"a", "", "b"}},
        {"one space at the cut is skipped, a second one starts the next line", "aa  bb", width("aa") + 0.5f,
         {"aa", " b", "b"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> lines;
        // The callback gets byte offsets, from a up to but not including b; a cut inside the two
        // bytes of "ñ" would show up as a broken string.
        console_wrap(nullptr, k.text, size, k.width, [&](size_t a, size_t b) {
            lines.push_back(k.text.substr(a, b - a));
            return true;
        });
        EXPECT_EQ(lines, k.lines);
    }
}

class PresenterPaint : public ShowPaint {
protected:
    Calls presenter(int32_t width = 1100, int32_t height = 700) {
        CanvasRecord r;
        render(width, height, [&](kstv_canvas* c) { w.paint_presenter(c, 0, 0, width, height, 1); });
        return r;
    }
};

TEST_F(PresenterPaint, WithoutAShowInBothLanguages) {
    w.show_running = false;
    // Compares the full list of texts, so any header, clock or slide text drawn next to the
    // message fails.
    EXPECT_EQ(presenter().all_texts(), (std::vector<std::string>{"(no presentation running)"}));
    w.spanish = true;
    EXPECT_EQ(presenter().all_texts(), (std::vector<std::string>{"(sin presentación activa)"}));
    w.show_running = true;
    // The show is running again, so the message now comes from the empty deck alone, where there
    // is no current slide to index.
    w.deck.slides.clear();
    EXPECT_EQ(presenter().all_texts(), (std::vector<std::string>{"(sin presentación activa)"}));
}

TEST_F(PresenterPaint, ConsoleTextsBannerAndTheEndOfACustomShow) {
    Calls r = presenter();
    EXPECT_EQ(r.texts("Slide 1 / 3").size(), 1u);
    EXPECT_EQ(r.texts("Current slide").size(), 1u);
    EXPECT_EQ(r.texts("Slide 1").size(), 1u) << "the current slide";
    EXPECT_EQ(r.texts("Slide 2").size(), 1u) << "the next slide";
    EXPECT_EQ(r.texts("(no notes)").size(), 1u);
    w.show_blank = 1;
    r = presenter();
    EXPECT_EQ(r.texts("Screen blacked out").size(), 1u);
    EXPECT_EQ(r.texts("Slide 1").size(), 1u) << "the slides stay on the console";
    w.show_blank = 2;
    w.spanish = true;
    EXPECT_EQ(presenter().texts("Pantalla en blanco").size(), 1u);
    w.show_blank = 0;
    // Slide index 0 is now the last entry, so the console shows the end although slide index 1
    // follows in the deck.
    w.show_order = {1, 0};
    r = presenter();
    EXPECT_EQ(r.texts("Fin de la presentación").size(), 1u);
    EXPECT_TRUE(r.texts("Slide 2").empty());
    // A height of 98 is used up by these three parts, which leaves nothing for the body.
    const Calls flat = presenter(1100, 46 + 36 + 16);
    EXPECT_TRUE(flat.texts("Diapositiva actual").empty()) << "no body: header, key help and separator only";
    EXPECT_EQ(flat.texts("Diapositiva 1 / 3").size(), 1u);
}

TEST_F(PresenterPaint, NotesScrollIsPulledBackToItsMaximum) {
    std::string notes;
    for (int i = 0; i < 80; ++i) notes += "Line " + std::to_string(i) + "\n";
    w.deck.slides[0].notes = notes;
    // The first paint measures the notes and stores the largest scroll; until then there is no
    // limit to read.
    presenter();
    const float max = w.presenter_notes_scroll_max;
    ASSERT_GT(max, 0);
    // The next paint has to write the corrected value back to the window, not just draw with it,
    // or later scrolling would start from a position far beyond the end.
    w.presenter_notes_scroll = max + 5000;
    Calls r = presenter();
    EXPECT_FLOAT_EQ(w.presenter_notes_scroll, max);
    EXPECT_FALSE(r.texts("Line 79").empty()) << "scrolled to the end";
    EXPECT_TRUE(r.texts("Line 0").empty());
    size_t bar = 0;
    // Adds one for each rectangle in the thumb's colour, as that colour is what sets it apart from
    // the other filled rectangles.
    for (const Call& c : r.of("fill_rect")) bar += c.colour == 0xFF5A6068;
    EXPECT_EQ(bar, 1u) << "the scroll thumb";
    w.current_slide = 1;
    presenter();
    EXPECT_FLOAT_EQ(w.presenter_notes_scroll, 0) << "another slide starts at the top";
}

}  // namespace
}  // namespace kestova::slides::test
