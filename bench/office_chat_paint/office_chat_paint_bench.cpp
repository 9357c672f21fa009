// A paint of the chat holding 200 messages of 2 KB (every message wrapped again, the visible ones
// drawn) against drawing the same visible lines already wrapped, in the same run, on a 1440 x 920
// off-screen canvas. Targets: at most 2 times, and under 16 ms a paint.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "chat_text.hpp"
#include "chat_window.hpp"
#include "kstv_ui.h"
#include "support/median_ratios.hpp"

namespace {

using kestova::shell::ChatWindow;

constexpr int32_t kWidth = 1440, kHeight = 920;

// Stepping by 7 through 10 words visits each word once per cycle, and i shifts the starting word.
// A cycle is 56 bytes with its spaces, so 2048 bytes hold 36 cycles and 32 bytes of the next. The
// cut counts bytes, so other words or sizes could split the two-byte á.
std::string message_text(int i) {
    std::string t;
    const char* words[] = {"model", "sheet", "the", "quarterly", "figures", "and", "a", "summary", "of", "más"};
    for (int k = 0; t.size() < 2048; ++k) {
        t += words[(k * 7 + i) % 10];
        t += ' ';
    }
    return t.substr(0, 2048);
}

// The window is filled on first use only and then shared by the painting and the line collecting,
// so both see the same messages and layout. Even-numbered messages are the user's.
ChatWindow& chat() {
    static ChatWindow window(false);
    if (window.messages.empty())
        for (int i = 0; i < 200; ++i) window.messages.push_back({i % 2 == 0, message_text(i), ""});
    return window;
}

void paint_chat(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s, void*) {
    chat().paint(c, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), s);
}

// The visible lines of the last paint, with their positions, wrapped once.
struct Line {
    std::string text;
    float x, y;
    uint32_t ink;
};
// Filled by one collect_lines call before the benchmarks run; that function appends without
// clearing, so a second call would double the baseline's work.
std::vector<Line> g_lines;
// 14 points at 96 pixels per inch, about 18.67 pixels; wrapping and drawing must use the same
// size.
float g_size = 14 * 96.0f / 72.0f;

// Reads the list rectangle, content height and scroll left by a paint, so one must have run
// before. The arithmetic has to follow the window's own layout, or the baseline would draw
// different lines.
void collect_lines(kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void*) {
    ChatWindow& w = chat();
    float ascent = 0, descent = 0;
    kstv_canvas_font_metrics(c, g_size, &ascent, &descent);
    const float step = ascent + descent + 5;
    // With P = 1000, R is 720 and the column starts 140 to the right of L. A user message takes
    // the right 78% of it, 561.6 wide, less 11 of padding on each side for its text.
    const float L = w.list_rect.left, P = w.list_rect.right - L, R = std::min(P - 40, 720.0f), col = L + (P - R) / 2;
    // At scroll 0 the end of the content meets the bottom of the view; a larger scroll moves
    // everything down and brings earlier messages in.
    float top = w.list_rect.top + w.view_height - w.content_height + w.scroll + 14;
    for (const auto& m : w.messages) {
        std::vector<std::string> lines;
        kestova::shell::wrap_chat_text(c, m.text, g_size, m.from_user ? 0.78f * R - 22 : R, lines);
        const float height = static_cast<float>(lines.size()) * step + (m.from_user ? 22 : 4);
        // The test is per message: one that is partly in view contributes all its lines.
        if (top < w.list_rect.bottom && top + height > w.list_rect.top) {
            float base = top + (m.from_user ? 11 : 2) + ascent;
            for (const auto& l : lines) {
                g_lines.push_back({l, m.from_user ? col + 0.22f * R + 11 : col, base, m.from_user ? 0xffffffffu : 0xffe8e8eeu});
                base += step;
            }
        }
        top += height + 14;
    }
}

void paint_lines(kstv_canvas* c, int32_t, int32_t, int32_t w, int32_t h, float, void*) {
    kstv_canvas_fill_rect(c, 0, 0, static_cast<float>(w), static_cast<float>(h), 0xff1b1b1f);
    for (const Line& l : g_lines) kstv_canvas_draw_text(c, l.text.data(), static_cast<int32_t>(l.text.size()), l.x, l.y, g_size, l.ink);
}

// One 32-bit value per pixel, 1 324 800 in all, reused by every render so that no run pays for
// allocating it.
std::vector<uint32_t> g_pixels(static_cast<size_t>(kWidth) * kHeight);

void chat_paint(benchmark::State& state) {
    for (auto _ : state) kstv_ui_render_to_pixels(paint_chat, kWidth, kHeight, 1.0f, nullptr, g_pixels.data());
}

void prewrapped_lines(benchmark::State& state) {
    for (auto _ : state) kstv_ui_render_to_pixels(paint_lines, kWidth, kHeight, 1.0f, nullptr, g_pixels.data());
}

}  // namespace

int main(int argc, char** argv) {
    // The order matters: this paint sets the layout that collect_lines reads, and the collected
    // lines must exist before prewrapped_lines is timed.
    kstv_ui_render_to_pixels(paint_chat, kWidth, kHeight, 1.0f, nullptr, g_pixels.data());
    kstv_ui_render_to_pixels(collect_lines, kWidth, kHeight, 1.0f, nullptr, g_pixels.data());
    const auto setup = [](benchmark::internal::Benchmark* b) {
        // Fixed counts give both sides the same work: 7 repetitions of 10 paints each.
        b->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(7)->ReportAggregatesOnly(true);
    };
    setup(benchmark::RegisterBenchmark("chat_paint", chat_paint));
    setup(benchmark::RegisterBenchmark("prewrapped_lines", prewrapped_lines));
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("median of the repetitions",
                          {{"chat paint, 200 messages of 2 KB / the same lines pre-wrapped", "chat_paint",
                            "prewrapped_lines", 2.0}});
    // The 16 ms target is only printed for the reader; the exit code stays 0 whatever the figures
    // are.
    std::printf("chat paint: %.2f ms a paint (target under 16 ms), %zu visible lines\n", reporter.median("chat_paint"),
                g_lines.size());
    return 0;
}
