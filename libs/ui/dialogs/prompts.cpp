// The message box and the text and password prompts ("KestovaPromptWindow").
#include <cstring>

#include "../guarded.hpp"
#include "../utf_text.hpp"
#include "dialog_text.hpp"
#include "dialog_window.hpp"
#include "kstv_ui.h"

namespace kestova::ui::internal {

namespace {

// Implements the message box and the text and password prompts on top of DialogWindow. Each
// constructor lays out its widgets and works out its height, which the caller passes to open
// before run_modal takes over. Prompt copies the edited text into answer when OK is chosen, and
// run_prompt then converts it to UTF-8 and writes it to the caller's buffer. The exported
// functions are thin wrappers that run this inside guarded and fix the options.
constexpr const char* kPromptClass = "KestovaPromptWindow";
constexpr int32_t kStaticId = 1002, kEditId = 1001;

std::string title_or(const char* title, const char* fallback) {
    // The fallback replaces a null title; an empty string does not trigger it.
    return title == nullptr ? std::string(fallback) : sanitize_utf8(title);
}

// A wrapped label above a single OK button. Its height follows from the text, within limits.
class MessageBox final : public DialogWindow {
public:
    MessageBox(std::string title, const Style& s, const std::u32string& text) : DialogWindow(kPromptClass, std::move(title), s) {
        const Style& st = style();
        const int32_t m = st.px(12);
        const int32_t width = st.px(360) - 2 * m;
        // The text area is at least one 18-pixel row and at most 480, both scaled. At scale 1 a
        // wrapped height of 45 becomes 49, while 600 is held to 480 and the label clips the rest.
        int32_t text_h = std::max(st.px(18), Label::wrapped_height(text, static_cast<float>(width), st.font) + st.px(4));
        text_h = std::min(text_h, st.px(480));
        // Wrapping is on and mnemonic handling is off, so the message is shown as passed, unlike
        // the label of a prompt.
        auto* label = add<Label>(kStaticId, text, true, false);
        label->rect = {m, m, width, text_h};
        const int32_t top = m + text_h + st.px(14);
        auto* ok = add<Button>(1, U"OK", Button::Kind::primary);
        ok->rect = {st.px(360) - st.px(84) - m, top, st.px(84), st.px(26)};
        // Adds the button and the bottom margin: with a text area of 49 at scale 1, top is 12 + 49
        // + 14 = 75 and the height is 75 + 26 + 12 = 113.
        height_ = top + st.px(26) + m;
        set_focus_widget(ok);
    }
    int32_t height() const { return height_; }
    // Enter and Escape both close the box, as does its button.
    bool prefilter(const KeyInput& k) override {
        // Other keys pass through, so Space still reaches the focused button and closes the box by
        // way of its command.
        if (k.key != SDLK_RETURN && k.key != SDLK_KP_ENTER && k.key != SDLK_ESCAPE) return false;
        finish(true);
        return true;
    }

private:
    int32_t height_ = 0;
};

// One edit box with an optional label above it and OK and Cancel below. The answer field is filled
// on OK and stays empty on Cancel.
class Prompt final : public DialogWindow {
public:
    Prompt(std::string title, const Style& s, const char* label, const char* initial, bool password)
        : DialogWindow(kPromptClass, std::move(title), s), password_(password) {
        const Style& st = style();
        const int32_t m = st.px(12);
        const int32_t width = st.px(360) - 2 * m;
        // Without a label the edit box moves up to the top margin. With one, at scale 1, it starts
        // at 18 + 12 + 6 = 36, and all that follows is placed relative to it.
        int32_t edit_top = m;
        if (label != nullptr && label[0] != '\0') {
            auto* l = add<Label>(kStaticId, to_chars(label), false, true);
            l->rect = {m, m, width, st.px(18)};
            edit_top = st.px(18) + m + st.px(6);
        }
        TextEdit::Options o;
        o.password = password;
        edit_ = add<TextEdit>(kEditId, o);
        edit_->rect = {m, edit_top, width, st.px(24)};
        // set_text filters the text for a single-line box, so an initial value with line breaks is
        // cut at the first one.
        if (initial != nullptr) edit_->set_text(to_chars(initial));
        const int32_t top = edit_top + st.px(24) + st.px(14);
        add<Button>(1, U"OK", Button::Kind::primary)->rect = {st.px(360) - 2 * st.px(84) - st.px(8) - m, top, st.px(84), st.px(26)};
        add<Button>(2, U"Cancel", Button::Kind::secondary)->rect = {st.px(360) - st.px(84) - m, top, st.px(84), st.px(26)};
        height_ = top + st.px(26) + m;
        set_focus_widget(edit_);
        // The initial text starts out selected, so typing replaces it. This has to follow
        // set_text, which puts the caret and anchor back at the start.
        edit_->select_all();
    }
    // Runs for both kinds of prompt, so the answer is erased before its memory is released.
    ~Prompt() override { wipe(answer); }
    int32_t height() const { return height_; }

    std::u32string answer;

protected:
    void on_command(int32_t id) override {
        if (id == 1) {
            // Erases the old characters first, because the assignment may move to another buffer
            // or leave a tail of the old one.
            if (password_) wipe(answer);
            answer = edit_->text();
            finish(true);
        } else if (id == 2) {
            finish(false);
        }
    }

private:
    TextEdit* edit_ = nullptr;
    bool password_;
    int32_t height_ = 0;
};

kstv_result run_prompt(kstv_ui_window* window, const char* title, const char* label, const char* initial, char* out,
                       int32_t capacity, int32_t* out_len, int32_t* accepted, bool password) {
    // Cleared ahead of the argument check, so the caller can read it even after
    // KSTV_ERR_INVALID_ARG. The length and the buffer are reset after that check.
    if (accepted != nullptr) *accepted = 0;
    if (out == nullptr || capacity <= 0) return KSTV_ERR_INVALID_ARG;
    if (out_len != nullptr) *out_len = 0;
    out[0] = '\0';
    const OwnerInfo owner = resolve_owner(window);
    const Style style = make_style(dialog_scale(owner), dark_palette());
    auto dialog = std::make_shared<Prompt>(title_or(title, "Input"), style, label, initial, password);
    if (!dialog->open(owner, style.px(360), dialog->height())) return KSTV_ERR_FAILURE;
    run_modal(dialog, owner);
    // A cancel is not an error: the call returns KSTV_OK with an empty buffer and accepted at 0.
    // That flag is what tells it apart from an empty answer, which returns with 1.
    if (!dialog->accepted()) return KSTV_OK;
    if (accepted != nullptr) *accepted = 1;
    if (dialog->answer.empty()) return KSTV_OK;
    std::string utf8 = to_utf8(dialog->answer);
    // Counts the terminating zero. An answer of 5 bytes needs a capacity of 6; with 5 the call
    // fails and out_len says 6, the size to allocate, whereas on success it says 5.
    const std::size_t needed = utf8.size() + 1;
    kstv_result result = KSTV_OK;
    if (needed > static_cast<std::size_t>(capacity)) {
        if (out_len != nullptr) *out_len = needed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(needed);
        // Nothing of the answer is copied in this case, so the buffer still holds the empty string
        // written earlier.
        result = KSTV_ERR_INVALID_ARG;
    } else {
        // A std::string keeps a zero after its last character, so copying needed bytes brings the
        // terminator along.
        std::memcpy(out, utf8.data(), needed);
        if (out_len != nullptr) *out_len = static_cast<int32_t>(utf8.size());
    }
    // Reached both after a copy and after a buffer that was too small, so the UTF-8 form of a
    // password is erased either way.
    if (password) wipe(utf8);
    return result;
}

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API int32_t kstv_ui_message_box(kstv_ui_window* window, const char* title, const char* text) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        const OwnerInfo owner = resolve_owner(window);
        const Style style = make_style(dialog_scale(owner), dark_palette());
        auto dialog = std::make_shared<MessageBox>(title_or(title, "Information"), style, to_chars(text));
        if (!dialog->open(owner, style.px(360), dialog->height())) return 0;
        run_modal(dialog, owner);
        // Says that the box was shown, not how it was closed; 0 is returned if the window could
        // not be opened.
        return 1;
    });
}

KSTV_API kstv_result kstv_ui_prompt_text_ex(kstv_ui_window* window, const char* title, const char* label,
                                            const char* initial, char* out, int32_t capacity, int32_t* out_len,
                                            int32_t* accepted) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&] {
        return run_prompt(window, title, label, initial, out, capacity, out_len, accepted, false);
    });
}

KSTV_API kstv_result kstv_ui_prompt_text(kstv_ui_window* window, const char* title, const char* label,
                                         const char* initial, char* out, int32_t capacity, int32_t* out_len) {
    // Passes no accepted pointer, so a caller of this form sees a cancel and an empty answer
    // alike: KSTV_OK with an empty string.
    return kstv_ui_prompt_text_ex(window, title, label, initial, out, capacity, out_len, nullptr);
}

KSTV_API kstv_result kstv_ui_prompt_password_ex(kstv_ui_window* window, const char* title, const char* label,
                                                char* out, int32_t capacity, int32_t* out_len, int32_t* accepted) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE, [&] {
        // A password prompt takes no initial text, so its box opens empty.
        return run_prompt(window, title, label, nullptr, out, capacity, out_len, accepted, true);
    });
}

KSTV_API kstv_result kstv_ui_prompt_password(kstv_ui_window* window, const char* title, const char* label, char* out,
                                             int32_t capacity, int32_t* out_len) {
    return kstv_ui_prompt_password_ex(window, title, label, out, capacity, out_len, nullptr);
}
