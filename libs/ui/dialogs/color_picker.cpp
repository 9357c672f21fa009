// The colour picker ("KestovaColorWindow"): 50 swatches, red, green and blue boxes, a
// hexadecimal box and a preview square.
#include <algorithm>
#include <array>
#include <cstdio>

#include "../guarded.hpp"
#include "../utf_text.hpp"
#include "color_model.hpp"
#include "dialog_text.hpp"
#include "dialog_window.hpp"
#include "kstv_ui.h"

namespace kestova::ui::internal {

namespace {

// The red, green and blue fields take the ids kRedId to kBlueId in that order.
constexpr int32_t kRedId = 1101, kBlueId = 1103, kHexId = 1104, kLabelId = 1105;
constexpr uint32_t kSwatchFrame = 0xFF4A4A54;

// Applies f to each channel on its own. f must return at most 255, or its result would spill into
// the next channel.
uint32_t channel_map(uint32_t rgb, uint32_t (*f)(uint32_t)) {
    return (f((rgb >> 16) & 0xFF) << 16) | (f((rgb >> 8) & 0xFF) << 8) | f(rgb & 0xFF);
}

std::array<uint32_t, 50> make_swatches() {
    constexpr uint32_t base[10] = {0xC00000, 0xFF0000, 0xFFC000, 0xFFFF00, 0x92D050,
                                   0x00B050, 0x00B0F0, 0x0070C0, 0x002060, 0x7030A0};
    std::array<uint32_t, 50> s{};
    for (int j = 0; j < 10; ++j) {
        s[j] = base[j];
        // Integer arithmetic, rounding the added part down: 0xC0 gains 63 * 40 / 100 = 25 and 0
        // gains 102, so C00000 becomes D96666.
        s[10 + j] = channel_map(base[j], [](uint32_t c) { return c + (255 - c) * 40 / 100; });
        s[20 + j] = channel_map(base[j], [](uint32_t c) { return c + (255 - c) * 70 / 100; });
        // 0xC0 loses 192 * 35 / 100 = 67, so C00000 becomes 7D0000.
        s[30 + j] = channel_map(base[j], [](uint32_t c) { return c - c * 35 / 100; });
        // Divides by 9, not 10, so that the last grey is exactly 255; j = 4 gives 113.
        const uint32_t g = 255u * static_cast<uint32_t>(j) / 9u;
        s[40 + j] = (g << 16) | (g << 8) | g;
    }
    return s;
}

// A component box: decimal, empty or non-numeric as 0, at most 255.
uint32_t component(const std::u32string& text) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < text.size() && i < 14; ++i) {
        // One bad character voids the whole box: "12a" counts as 0, not 12.
        if (text[i] < U'0' || text[i] > U'9') return 0;
        // The cap stops a long run of digits from overflowing and is still above 255, so the final
        // limit gives the same answer.
        v = std::min<uint32_t>(v * 10 + static_cast<uint32_t>(text[i] - U'0'), 1000);
    }
    return std::min<uint32_t>(v, 255);
}

int hex_digit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

}  // namespace

// Leaves `rgb` untouched on failure, so a caller can keep its old colour.
bool parse_hex_colour(std::u32string_view text, uint32_t& rgb) {
    // The cut cannot make an overlong text pass: at least 13 characters remain, even after a "#"
    // is removed.
    if (text.size() > 14) text = text.substr(0, 14);
    if (!text.empty() && text[0] == U'#') text.remove_prefix(1);
    if (text.size() != 6) return false;
    uint32_t v = 0;
    for (char32_t c : text) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        // Six digits fill 24 bits exactly, so nothing is shifted out.
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    rgb = v;
    return true;
}

// Built on the first call and then shared, so painting and hit testing use the same table and
// index order.
const std::array<uint32_t, 50>& picker_swatches() {
    static const std::array<uint32_t, 50> s = make_swatches();
    return s;
}

namespace {

std::u32string hex_text(uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    return to_chars(buf);
}

std::u32string decimal(uint32_t v) { return to_chars(std::to_string(v)); }

// colour_ is the one value behind the boxes, the marked swatch and the preview. An edit or a
// swatch press changes colour_ first, then copies it to the boxes that have to follow. updating_
// is set during such copies so that changed() ignores them.
class ColorPicker final : public DialogWindow {
public:
    // The top byte is dropped because swatches carry none, and paint_content compares the two
    // directly.
    ColorPicker(std::string title, const Style& s, uint32_t initial)
        : DialogWindow("KestovaColorWindow", std::move(title), s), colour_(initial & 0xFFFFFF) {
        const Style& st = style();
        m_ = st.px(12);
        swatch_ = st.px(24);
        gap_ = st.px(4);
        // Each length is scaled before it is multiplied, as in swatch_rect, so rounding cannot
        // make the grid and the width disagree. Unscaled this is 36 + 240 + 24 = 300.
        width_ = 9 * st.px(4) + 10 * st.px(24) + 2 * st.px(12);
        const int32_t t1 = 5 * st.px(24) + 4 * st.px(4) + st.px(12) + st.px(14);
        const int32_t t2 = t1 + st.px(22) + st.px(6);
        const int32_t t3 = t2 + st.px(22) + st.px(14);
        height_ = t3 + st.px(26) + st.px(12);
        // As tall as the two rows of boxes beside it with their gap: 2 * 22 + 6 = 50 unscaled.
        preview_ = {m_, t1, 2 * st.px(22) + st.px(6), 2 * st.px(22) + st.px(6)};
        const int32_t x0 = preview_.right() + st.px(12);
        int32_t x = x0;
        const char32_t* names[] = {U"R", U"G", U"B"};
        for (int i = 0; i < 3; ++i) {
            add<Label>(kLabelId, names[i], false, false)->rect = {x, t1 + st.px(3), st.px(14), st.px(16)};
            TextEdit::Options o;
            o.digits_only = true;
            // Three digits still allow 999, which component() limits to 255.
            o.max_chars = 3;
            parts_[i] = add<TextEdit>(kRedId + i, o);
            parts_[i]->rect = {x + st.px(14), t1, st.px(36), st.px(22)};
            x += st.px(36) + st.px(14) + st.px(10);
        }
        add<Label>(kLabelId, U"Hex", false, false)->rect = {x0, t2 + st.px(3), st.px(26), st.px(16)};
        TextEdit::Options o;
        // Room for "#" and six digits, the form hex_text produces.
        o.max_chars = 7;
        hex_ = add<TextEdit>(kHexId, o);
        hex_->rect = {x0 + st.px(30), t2, st.px(84), st.px(22)};
        // Placed from the right edge: unscaled, OK starts at 112 and ends at 196, 8 short of
        // Cancel at 204.
        add<Button>(1, U"OK", Button::Kind::primary)->rect = {width_ - 2 * st.px(84) - st.px(8) - st.px(12), t3, st.px(84), st.px(26)};
        add<Button>(2, U"Cancel", Button::Kind::secondary)->rect = {width_ - st.px(84) - st.px(12), t3, st.px(84), st.px(26)};
        // Has to follow the creation of the four boxes, as it writes through parts_ and hex_.
        show_colour();
        set_focus_widget(hex_);
        hex_->select_all();
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint32_t colour() const { return colour_; }

protected:
    void changed(int32_t id) override {
        if (updating_) return;
        if (id >= kRedId && id <= kBlueId) {
            // Rebuilt from all three boxes, but only the hexadecimal box is rewritten, so the text
            // being typed stays put: a box can read 300 while the colour uses 255.
            colour_ = (component(parts_[0]->text()) << 16) | (component(parts_[1]->text()) << 8) |
                      component(parts_[2]->text());
            updating_ = true;
            hex_->set_text(hex_text(colour_));
            updating_ = false;
        } else if (id == kHexId) {
            uint32_t rgb = 0;
            // A half-typed value leaves the colour and the other boxes as they were until six
            // digits are present.
            if (!parse_hex_colour(hex_->text(), rgb)) return;
            colour_ = rgb;
            updating_ = true;
            // The shifts are 16, 8 and 0, for red, green and blue.
            for (int i = 0; i < 3; ++i) parts_[i]->set_text(decimal((colour_ >> (16 - 8 * i)) & 0xFF));
            updating_ = false;
        }
        invalidate_content(false);
    }

    void content_press(int32_t x, int32_t y, int32_t) override {
        const auto& sw = picker_swatches();
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t j = 0; j < 10; ++j) {
                const Rect r = swatch_rect(i, j);
                // A press in the gap between swatches matches none and changes nothing.
                if (!r.contains(x, y)) continue;
                colour_ = sw[static_cast<std::size_t>(i * 10 + j)];
                show_colour();
                return;
            }
    }

    void paint_content(kstv_canvas* c) override {
        const auto& sw = picker_swatches();
        for (int32_t i = 0; i < 5; ++i)
            for (int32_t j = 0; j < 10; ++j) {
                const uint32_t rgb = sw[static_cast<std::size_t>(i * 10 + j)];
                const Rect r = swatch_rect(i, j);
                fill(c, r, 0xFF000000 | rgb);
                frame(c, r, kSwatchFrame);
                // Compares by value, so a typed colour marks its swatch too. The second frame, one
                // pixel further in, makes the mark two pixels thick.
                if (rgb == colour_) {
                    frame(c, r, 0xFFFFFFFF);
                    frame(c, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, 0xFFFFFFFF);
                }
            }
        fill(c, preview_, 0xFF000000 | colour_);
        frame(c, preview_, kSwatchFrame);
    }

private:
    // With 24-pixel swatches, gaps of 4 and a margin of 12, row 1, column 2 starts at x = 12 + 2 *
    // 28 = 68, y = 40.
    Rect swatch_rect(int32_t i, int32_t j) const {
        return {m_ + j * (swatch_ + gap_), m_ + i * (swatch_ + gap_), swatch_, swatch_};
    }
    static void fill(kstv_canvas* c, const Rect& r, uint32_t argb) {
        kstv_canvas_fill_rect(c, static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                              static_cast<float>(r.h), argb);
    }
    static void frame(kstv_canvas* c, const Rect& r, uint32_t argb) {
        // All four edges lie inside the rectangle, so a frame does not run into the gap.
        fill(c, {r.x, r.y, r.w, 1}, argb);
        fill(c, {r.x, r.bottom() - 1, r.w, 1}, argb);
        fill(c, {r.x, r.y, 1, r.h}, argb);
        fill(c, {r.right() - 1, r.y, 1, r.h}, argb);
    }
    // The colour into every box, without the boxes reacting to it.
    void show_colour() {
        updating_ = true;
        for (int i = 0; i < 3; ++i) parts_[i]->set_text(decimal((colour_ >> (16 - 8 * i)) & 0xFF));
        hex_->set_text(hex_text(colour_));
        updating_ = false;
        invalidate_content(false);
    }

    uint32_t colour_;
    bool updating_ = false;
    TextEdit* parts_[3] = {};
    TextEdit* hex_ = nullptr;
    Rect preview_;
    int32_t m_ = 12, swatch_ = 24, gap_ = 4;
    int32_t width_ = 0, height_ = 0;
};

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

// Returns 1 only when the dialog was accepted; in the other cases `out` is left as it was. The
// colour comes back fully opaque, whatever the top byte of `initial` held.
KSTV_API int32_t kstv_ui_pick_color(kstv_ui_window* window, const char* title, uint32_t initial, uint32_t* out) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        if (out == nullptr) return 0;
        const OwnerInfo owner = resolve_owner(window);
        const Style style = make_style(dialog_scale(owner), dark_palette());
        // The shared pointer held here keeps the dialog alive after run_modal returns, when its
        // answer and colour are read.
        auto dialog = std::make_shared<ColorPicker>(title == nullptr ? std::string("Color") : sanitize_utf8(title),
                                                    style, initial);
        if (!dialog->open(owner, dialog->width(), dialog->height())) return 0;
        run_modal(dialog, owner);
        if (!dialog->accepted()) return 0;
        *out = 0xFF000000u | dialog->colour();
        return 1;
    });
}
