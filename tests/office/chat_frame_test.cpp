// Frames of the chat read back from the window: the empty chat, the collapsed sidebar, messages
// stacked at the bottom, the composer's last two lines and the busy placeholder. Texts are
// compared with the same text drawn by the toolkit at the same place.
#include "chat_support.hpp"

namespace kestova::shell::test {
namespace {

constexpr uint32_t background = 0xff1b1b1f, sidebar = 0xff161619, accent = 0xff2f6fe0, box = 0xff26262c,
                   disabled_send = 0xff3a3a44;

class ChatFrames : public ChatTest {
protected:
    float font14() const { return 14 * 96.0f / 72.0f; }
    // The composer's first text line compared with `text` drawn alone on the composer's fill.
    int first_line_difference(const std::string& text, uint32_t ink) {
        const Frame f = capture(launcher->window);
        auto probe = [](kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
            auto* m = static_cast<float*>(user);
            kstv_canvas_font_metrics(c, 14 * 96.0f / 72.0f, &m[0], &m[1]);
        };
        float m[2] = {0, 0};
        std::vector<uint32_t> scratch(16);
        kstv_ui_render_to_pixels(probe, 4, 4, 1, m, scratch.data());
        const float ascent = m[0], descent = m[1];
        const HitRect& r = chat().composer_rect;
        const float left = r.left + 18, base = r.top + 14 + ascent;
        const Frame ref = render_probe({text, left, base, font14(), ink, box}, f.width, f.height);
        return region_difference(f, ref, left, base - ascent, r.right - 80, base + descent);
    }
};

TEST_F(ChatFrames, EmptyChatShowsTheEmblemAndTheQuestion) {
    redraw();
    shot("chat-empty");
    const Frame f = capture(launcher->window);
    const float cx = mid_x(chat().list_rect), point = chat().list_rect.top + 0.4f * chat().view_height;
    EXPECT_EQ(f.at(cx - 20, point - 70), accent);  // inside the emblem, left of its bars
    EXPECT_EQ(f.at(cx - 10, point - 72 + 0.28f * 54 + 3), 0xffffffff);  // the first bar
    auto probe = [](kstv_canvas* c, int32_t, int32_t, int32_t, int32_t, float, void* user) {
        auto* v = static_cast<float*>(user);
        kstv_canvas_font_metrics(c, 15 * 96.0f / 72.0f, &v[0], &v[1]);
        v[2] = kstv_canvas_measure_text(c, "How can I help?", -1, 15 * 96.0f / 72.0f);
    };
    float v[3] = {0, 0, 0};
    std::vector<uint32_t> scratch(16);
    kstv_ui_render_to_pixels(probe, 4, 4, 1, v, scratch.data());
    const float size = 15 * 96.0f / 72.0f, base = point + 64 + v[0], left = cx - v[2] / 2;
    const Frame ref = render_probe({"How can I help?", left, base, size, 0xff6e6e7a, background}, f.width, f.height);
    EXPECT_LE(region_difference(f, ref, left - 4, base - v[0], left + v[2] + 4, base + v[1]), 8);
}

TEST_F(ChatFrames, CollapsedSidebarIs52PixelsWide) {
    click(mid_x(chat().toggle_rect), mid_y(chat().toggle_rect));
    const Frame f = capture(launcher->window);
    EXPECT_EQ(f.at(51, 600), sidebar);
    EXPECT_EQ(f.at(52, 600), background);
    EXPECT_FLOAT_EQ(chat().list_rect.left, 52);
}

TEST_F(ChatFrames, ShortConversationSitsAtTheBottom) {
    for (int i = 0; i < 7; ++i) chat().messages.push_back({i % 2 == 0, i % 2 == 0 ? "hi" : "hello there", ""});
    redraw();
    shot("chat-messages");
    ASSERT_LT(chat().content_height, chat().view_height);
    const Frame f = capture(launcher->window);
    const HitRect& list = chat().list_rect;
    const float P = list.right - list.left, R = std::min(P - 40, 720.0f), right = list.left + (P - R) / 2 + R;
    // The last message, from the user, ends 14 px above the list's bottom, at the column's right edge.
    EXPECT_EQ(f.at(right - 16, list.bottom - 14 - 3), accent);
    EXPECT_EQ(f.at(right - 16, list.bottom - 14 + 3), background);
    // The top of the list is empty.
    for (float x = list.left; x < list.right; x += 7) ASSERT_EQ(f.at(x, list.top + 30), background) << x;
}

TEST_F(ChatFrames, ComposerShowsItsLastTwoLines) {
    chat().input = "one\ntwo\nthree";
    chat().focused = false;
    redraw();
    EXPECT_LE(first_line_difference("two", 0xfff2f2f6), 8);
    EXPECT_GT(first_line_difference("one", 0xfff2f2f6), 8);
}

TEST_F(ChatFrames, BusyWithAnEmptyComposerSaysGenerating) {
    chat().busy = true;
    chat().focused = false;
    redraw();
    shot("chat-busy");
    EXPECT_LE(first_line_difference("Generating reply\xE2\x80\xA6", 0xff7a7a86), 8);
    const Frame f = capture(launcher->window);
    const HitRect& s = chat().send_rect;
    EXPECT_EQ(f.at(mid_x(s) + 12, mid_y(s)), disabled_send);
    chat().busy = false;
    chat().input = "x";
    redraw();
    EXPECT_EQ(capture(launcher->window).at(mid_x(s) + 12, mid_y(s)), accent);
}

}  // namespace
}  // namespace kestova::shell::test
