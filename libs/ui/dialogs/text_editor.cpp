// The text editor dialog ("KestovaTextEditorWindow"), its kept results for callers whose buffer
// was too small, and its still picture for visual checks.
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "../guarded.hpp"
#include "../utf_text.hpp"
#include "dialog_text.hpp"
#include "dialog_window.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"

namespace kestova::ui::internal {

namespace {

// Must differ from the button ids 1 and 2, since on_command() and prefilter() tell widgets apart
// by id alone.
constexpr int32_t kTextEditorEditId = 1201;
// The warning in keep_pending() spells this number out, so change both together.
constexpr std::size_t kMaxPending = 16;

// A result kept for the next call with the same title and starting text. Keyed by both fields
// compared separately, so no title or text can pose as another call's key.
struct Pending {
    std::string title, initial, text;
};

struct PendingResults {
    // Guards `list`. It is not recursive, so keep_pending() must not be called with it held.
    std::mutex lock;
    std::deque<Pending> list;
};

// Allocated once and never freed, so the list stays valid even for calls made while static objects
// are being destroyed.
PendingResults& pending() {
    static PendingResults* p = new PendingResults();
    return *p;
}

// The caller holds the lock, and keeps it for as long as it uses the returned iterator.
std::deque<Pending>::iterator find_pending(std::deque<Pending>& list, const std::string& title,
                                           const std::string& initial) {
    return std::find_if(list.begin(), list.end(),
                        [&](const Pending& p) { return p.title == title && p.initial == initial; });
}

void keep_pending(const std::string& title, const std::string& initial, std::string text) {
    PendingResults& p = pending();
    std::lock_guard guard(p.lock);
    const auto it = find_pending(p.list, title, initial);
    // Dropping the older entry keeps at most one result per key, and the new one goes to the back,
    // so the front is the oldest when the limit is passed.
    if (it != p.list.end()) p.list.erase(it);
    p.list.push_back({title, initial, std::move(text)});
    if (p.list.size() > kMaxPending) {
        p.list.pop_front();
        kstv_log_warn("kstv_ui", "edit_text: more than 16 kept results, the oldest was dropped");
    }
}

// LF, CRLF and lone CR come in; the editor keeps LF only, so every CR goes.
std::u32string without_cr(std::u32string text) {
    text.erase(std::remove(text.begin(), text.end(), U'\r'), text.end());
    return text;
}

class TextEditor final : public DialogWindow {
public:
    // Lays the widgets out once, each length scaled and truncated on its own. At scale 1 the edit
    // box is 576 x 340 at (12, 12), the buttons start at x 388 and 492 on y 364, and the content
    // measures 600 x 402.
    TextEditor(std::string title, const Style& s, const char* initial)
        : DialogWindow("KestovaTextEditorWindow", std::move(title), s) {
        const Style& st = style();
        const int32_t m = st.px(12);
        width_ = st.px(600);
        TextEdit::Options o;
        o.multiline = true;
        o.family = kMonoFamily;
        // A size of 0 would make TextEdit fall back to the style's font, so a tiny scale is held
        // at 1.
        o.font_size = static_cast<float>(std::max(1, st.px(15)));
        edit_ = add<TextEdit>(kTextEditorEditId, o);
        edit_->rect = {m, m, width_ - 2 * m, st.px(340)};
        edit_->set_text(without_cr(to_chars(initial)));
        const int32_t top = st.px(340) + m + m;
        accept_ = add<Button>(1, U"Aceptar", Button::Kind::primary);
        accept_->rect = {width_ - 2 * st.px(96) - st.px(8) - m, top, st.px(96), st.px(26)};
        add<Button>(2, U"Cancelar", Button::Kind::secondary)->rect = {width_ - st.px(96) - m, top, st.px(96), st.px(26)};
        height_ = top + st.px(26) + m;
        set_focus_widget(edit_);
        // Puts the caret at the start with nothing selected; it has to follow set_text(), which
        // supplies the text.
        edit_->set_selection(0, 0);
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    TextEdit& edit() { return *edit_; }
    // Filled only when the dialog is accepted; edit_text() reads it after run_modal() returns.
    std::u32string answer;

    // Returns true for keys the dialog uses up itself. Plain Enter in the edit box falls through
    // to false, so it stays available to the editor, while Ctrl+Enter accepts from any widget.
    bool prefilter(const KeyInput& k) override {
        if ((k.key == SDLK_RETURN || k.key == SDLK_KP_ENTER) && k.ctrl) {
            command(1);
            return true;
        }
        if (k.key == SDLK_ESCAPE) {
            command(2);
            return true;
        }
        // Tab is text here, so Ctrl+Tab or Shift+Tab is the way out of the edit box, to the accept
        // button. On the buttons Tab is not intercepted.
        if (k.key == SDLK_TAB && focused() == edit_) {
            if (k.ctrl || k.shift) set_focus_widget(accept_);
            else edit_->replace_selection(U"  ");
            return true;
        }
        // A button's id is also its command, so Enter on a focused button runs that button.
        if ((k.key == SDLK_RETURN || k.key == SDLK_KP_ENTER) && focused() != edit_ && focused() != nullptr) {
            command(focused()->id());
            return true;
        }
        return false;
    }

protected:
    void on_command(int32_t id) override {
        if (id == 1) {
            // Copied before finish() so the answer is in place once the modal run ends.
            answer = edit_->text();
            finish(true);
        } else if (id == 2) {
            finish(false);
        }
    }

private:
    TextEdit* edit_ = nullptr;
    Button* accept_ = nullptr;
    int32_t width_ = 0, height_ = 0;
};

// Returns 1 with a result and 0 on cancel or failure. With "hello", a buffer of 8 receives 6 bytes
// and *io_len becomes 5; a buffer of 4 receives nothing, *io_len becomes 6, and the text is kept.
// The caller then repeats the call with the same title and initial text and gets it without a
// second dialog.
int32_t edit_text(kstv_ui_window* window, const char* title, const char* initial, char* out, size_t* io_len) {
    if (io_len == nullptr) return 0;
    // Keys use the raw arguments, before any clean-up, with null and "" counting as the same. The
    // window is not part of the key.
    const std::string key_title = title == nullptr ? std::string() : std::string(title);
    const std::string key_initial = initial == nullptr ? std::string() : std::string(initial);
    {
        PendingResults& p = pending();
        std::lock_guard guard(p.lock);
        const auto it = find_pending(p.list, key_title, key_initial);
        if (it != p.list.end()) {
            const std::size_t len = it->text.size();
            if (out != nullptr && *io_len >= len + 1) {
                std::memcpy(out, it->text.c_str(), len + 1);
                *io_len = len;
                // Erased only after a successful copy, so a caller may ask for the size several
                // times. The text must not be touched after this.
                p.list.erase(it);
            } else {
                *io_len = len + 1;
            }
            return 1;
        }
    }
    // The lock is released by now: the dialog can stay open for long, and keep_pending() takes the
    // same lock later.
    const OwnerInfo owner = resolve_owner(window);
    const bool dark = !owner.known || owner.dark;
    const Style style = make_style(dialog_scale(owner), dark ? dark_palette() : light_palette());
    auto dialog = std::make_shared<TextEditor>(title == nullptr ? std::string("Editor") : sanitize_utf8(title), style,
                                               initial);
    if (!dialog->open(owner, dialog->width(), dialog->height())) {
        *io_len = 0;
        return 0;
    }
    run_modal(dialog, owner);
    if (!dialog->accepted()) {
        *io_len = 0;
        return 0;
    }
    // From here sizes are UTF-8 bytes, not characters: "ñ" needs 3 bytes with its terminator.
    std::string text = to_utf8(without_cr(dialog->answer));
    if (out != nullptr && *io_len >= text.size() + 1) {
        std::memcpy(out, text.c_str(), text.size() + 1);
        *io_len = text.size();
    } else {
        *io_len = text.size() + 1;
        // Moves the text away, so its size has to be stored in *io_len first.
        keep_pending(key_title, key_initial, std::move(text));
    }
    return 1;
}

// ---- The still picture

constexpr const char* kSampleLines[10] = {
    "' Macro: informe mensual",
    "Sub FormatearInforme()",
    "    Dim fila As Integer",
    "    For fila = 2 To 48",
    "        Celda(fila, 1).Negrita = Verdadero",
    "        Celda(fila, 2).Formato = \"#,##0.00\"",
    "    Next fila",
    "End Sub",
    "",
    "' Ctrl+Enter acepta; Tab inserta dos espacios",
};

struct QaColours {
    uint32_t background, border, box, track, thumb, text, comment, selection, primary, secondary;
};

constexpr QaColours kQaDark{0xFF1E1E20, 0xFF4A4A54, 0xFF2A2A30, 0xFF232329, 0xFF4A4A54,
                            0xFFF0F0F4, 0xFFA0A0A0, 0x4D0E76FF, 0xFF4A6FB0, 0xFF3A3A42};
constexpr QaColours kQaLight{0xFFFAFAFA, 0xFFE1E1E1, 0xFFFFFFFF, 0xFFF0F0F0, 0xFFC8C8CC,
                             0xFF1A1A1A, 0xFF5A5A5A, 0x4D0E76FF, 0xFF4A6FB0, 0xFFE1E1E1};

// Repeats the dialog's layout in unrounded floats. At 600 x 402 and scale 1 the box is 576 x 340,
// as in TextEditor. An area too small for the box gets only the background.
void qa_draw(kstv_canvas* c, int32_t width, int32_t height, float scale, bool light) {
    const QaColours& k = light ? kQaLight : kQaDark;
    const float s = scale;
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    const float f = 12 * s;
    kstv_canvas_fill_rect(c, 0, 0, W, H, k.background);
    const float g = W - 2 * f;
    if (g <= 0) return;
    const float b = 26 * s;
    const float t = H - 2 * f - b - f;
    if (t <= 0) return;
    // The box is painted over this larger rectangle, leaving a frame one scaled pixel wide.
    kstv_canvas_fill_rect(c, f - s, f - s, g + 2 * s, t + 2 * s, k.border);
    kstv_canvas_fill_rect(c, f, f, g, t, k.box);
    const float o = 10 * s, v = 4 * s;
    kstv_canvas_fill_rect(c, f + g - o, f, o, t, k.track);
    // Stops short of the corner, which the vertical track already covers.
    kstv_canvas_fill_rect(c, f, f + t - o, g - o, o, k.track);
    kstv_canvas_fill_rect(c, f + g - o + 2 * s, f + v, o - v, 0.32f * t, k.thumb);
    kstv_canvas_fill_rect(c, f + v, f + t - o + 2 * s, 0.45f * g, o - v, k.thumb);
    const float z = 13 * s;
    float a = 0, d = 0;
    kstv_canvas_font_metrics(c, z, &a, &d);
    const float m = kstv_canvas_measure_text_font(c, "M", 1, z, 0, "Consolas");
    for (int i = 0; i < 10; ++i) {
        const float y = f + 6 * s + a + 1.35f * (a + d) * static_cast<float>(i);
        // Stops before a line whose descent would reach into the horizontal track.
        if (y + d > f + t - o) break;
        const char* line = kSampleLines[i];
        const float x = f + 8 * s;
        kstv_canvas_draw_text_font(c, line, -1, x, y, z, line[0] == '\'' ? k.comment : k.text, 0, "Consolas");
        if (i == 4) {
            // Covers the 25 characters after the 8-space indent, up to "Verdadero", where the
            // caret is drawn next. The colour is translucent, so the text painted before it shows
            // through.
            kstv_canvas_fill_rect(c, x + 8 * m, y - a, 25 * m, a + d, k.selection);
            kstv_canvas_fill_rect(c, x + 8 * m + 25 * m, y - a, s < 1 ? 1.0f : 2 * s, a + d, k.text);
        }
    }
    float a2 = 0, d2 = 0;
    kstv_canvas_font_metrics(c, f, &a2, &d2);
    const float w = 96 * s;
    const float top = 2 * f + t;
    const float sx = W - f - w;
    const float px = sx - 8 * s - w;
    kstv_canvas_fill_rect(c, sx, top, w, b, k.secondary);
    kstv_canvas_fill_rect(c, px, top, w, b, k.primary);
    // Centres ascent plus descent in the button: with a2 = 11, d2 = 3 and b = 26 the baseline is
    // 17 below the top, leaving 6 above and below.
    const float baseline = top + (a2 + b - d2) / 2;
    const float aw = kstv_canvas_measure_text(c, "Aceptar", -1, f);
    const float cw = kstv_canvas_measure_text(c, "Cancelar", -1, f);
    kstv_canvas_draw_text(c, "Aceptar", -1, px + (w - aw) / 2, baseline, f, 0xFFFFFFFF);
    kstv_canvas_draw_text(c, "Cancelar", -1, sx + (w - cw) / 2, baseline, f, k.text);
}

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API int32_t kstv_ui_edit_text(kstv_ui_window* window, const char* title, const char* initial, char* out,
                                   size_t* io_len) {
    return guarded<int32_t>(0, [&] { return edit_text(window, title, initial, out, io_len); });
}

// The two unnamed integers are ignored. A null or zero `light` gives the dark colours, and a scale
// that is not positive counts as 1.
KSTV_API void kstv_ui_edit_text_qa_draw(kstv_canvas* canvas, int32_t, int32_t, int32_t width, int32_t height,
                                        float scale, const int32_t* light) {
    guarded([&] {
        if (canvas == nullptr || width <= 0 || height <= 0) return;
        qa_draw(canvas, width, height, scale > 0 ? scale : 1.0f, light != nullptr && *light != 0);
    });
}
