// The list and grid dialogs ("KestovaListWindow"): a scroll list or grid drawn on the canvas
// above plain OK and Cancel buttons.
#include <algorithm>

#include "../guarded.hpp"
#include "../utf_text.hpp"
#include "dialog_window.hpp"
#include "kstv_ui.h"

namespace kestova::ui::internal {

namespace {

// Shows a modal list or grid of texts and returns the index of the chosen one. The constructor
// copies the items and lays out the whole dialog, so its size is known before run_list opens the
// window. Widgets report back through on_command, activated and key_down, which store the outcome
// in result and deleted and then call finish to end the modal loop. run_list reads those fields
// afterwards: -1 stands for a cancel or failure, and -2 for a delete request whose index goes to
// out_value.
constexpr int32_t kListId = 1301;

Palette list_palette() {
    // Fields not set here keep the Palette defaults.
    Palette p;
    p.background = 0xFF1E1E1E;
    p.text = 0xFFEBEBEB;
    p.border = 0xFF3F3F46;
    return p;
}

class ListDialog final : public DialogWindow {
public:
    // columns 0: the list; 1 or more: the grid.
    ListDialog(std::string title, const Style& s, const char* const* items, int32_t count, int32_t columns,
               bool allow_delete)
        : DialogWindow("KestovaListWindow", std::move(title), s), allow_delete_(allow_delete) {
        const Style& st = style();
        std::vector<std::string> texts;
        if (items != nullptr && count > 0) {
            texts.reserve(static_cast<std::size_t>(count));
            // A null entry becomes an empty text instead of being skipped, so an index in the list
            // equals the index in the caller's array.
            for (int32_t i = 0; i < count; ++i) texts.push_back(items[i] == nullptr ? std::string() : sanitize_utf8(items[i]));
        }
        const bool grid = columns > 0;
        const int32_t cols = grid ? columns : 1;
        const int32_t n = static_cast<int32_t>(texts.size());
        // Rounds up so a part-filled last row counts: 10 items in 4 columns need (10 + 3) / 4 = 3
        // rows. An empty list still gets one row, which leaves space for the placeholder text.
        const int32_t rows = std::max(1, (n + cols - 1) / cols);
        // At most 12 rows are shown; the list scrolls through the rest.
        const int32_t visible = std::min(rows, 12);
        const int32_t m = st.px(12);
        int32_t list_w, list_left;
        const int32_t cell_w = grid ? st.px(34) : 0;
        if (grid) {
            list_w = cols * cell_w;
            // The dialog must be wide enough for both buttons even if the grid is narrow. At scale
            // 1, 5 columns take 170 pixels but the buttons need 8 + 168 = 176, so the width is 200
            // and the grid is centred at 15.
            width_ = 2 * m + std::max(list_w, st.px(8) + 2 * st.px(84));
            list_left = (width_ - list_w) / 2;
        } else {
            width_ = st.px(360);
            list_w = width_ - 2 * m;
            list_left = m;
        }
        const int32_t row_h = st.px(24);
        // A cell width of 0 marks the plain list. A grid with one column passes its real cell
        // width, and ScrollList then centres the texts as in wider grids.
        list_ = add<ScrollList>(kListId, std::move(texts), cols, cell_w, row_h, visible);
        list_->rect = {list_left, m, list_w, visible * row_h};
        const int32_t top = visible * row_h + m + m;
        add<Button>(1, U"OK", Button::Kind::plain)->rect = {width_ - 2 * st.px(84) - st.px(8) - m, top, st.px(84), st.px(26)};
        add<Button>(2, U"Cancel", Button::Kind::plain)->rect = {width_ - st.px(84) - m, top, st.px(84), st.px(26)};
        height_ = top + st.px(26) + m;
        // Arrow keys work as soon as the dialog opens, without a click or Tab first.
        set_focus_widget(list_);
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Stays at -1 until a choice is made, so a dialog that ends in some other way reads as
    // cancelled.
    int32_t result = -1;
    int32_t deleted = -1;

protected:
    void key_down(const KeyInput& k) override {
        // With the list focused, Delete ends here even if deleting is not allowed; other keys go
        // on to the base class.
        if (k.key == SDLK_DELETE && focused() == list_) {
            if (allow_delete_ && list_->current() >= 0) {
                deleted = list_->current();
                // The -2 cannot be mistaken for an index or for the -1 of a cancel. The index
                // itself travels in deleted.
                result = -2;
                finish(true);
            }
            return;
        }
        DialogWindow::key_down(k);
    }
    void on_command(int32_t id) override {
        if (id == 1) {
            result = list_->current();
            finish(true);
        } else if (id == 2) {
            result = -1;
            finish(false);
        }
    }
    // A double click on an item takes the same path as the OK button.
    void activated(int32_t) override { on_command(1); }

private:
    ScrollList* list_ = nullptr;
    bool allow_delete_;
    int32_t width_ = 0, height_ = 0;
};

int32_t run_list(kstv_ui_window* window, const char* title, const char* const* items, int32_t count, int32_t columns,
                 bool allow_delete, int32_t* out_value) {
    const OwnerInfo owner = resolve_owner(window);
    const Style style = make_style(dialog_scale(owner), list_palette());
    auto dialog = std::make_shared<ListDialog>(title == nullptr ? std::string("Select") : sanitize_utf8(title), style,
                                               items, count, columns, allow_delete);
    if (!dialog->open(owner, dialog->width(), dialog->height())) return -1;
    // A zero from run_modal means the application is quitting, so whatever was selected is
    // dropped.
    if (run_modal(dialog, owner) == 0 || !dialog->done()) return -1;
    if (dialog->result == -2 && out_value != nullptr) *out_value = dialog->deleted;
    return dialog->result;
}

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API int32_t kstv_ui_list_dialog(kstv_ui_window* window, const char* title, const char* const* items,
                                     int32_t count, int32_t allow_delete, int32_t* out_value) {
    return guarded<int32_t>(-1, [&] { return run_list(window, title, items, count, 0, allow_delete != 0, out_value); });
}

KSTV_API int32_t kstv_ui_grid_dialog(kstv_ui_window* window, const char* title, const char* const* cells,
                                     int32_t count, int32_t columns) {
    return guarded<int32_t>(-1, [&] {
        // The constructor takes 0 columns as a request for the plain list, so counts below 2 are
        // raised to 1 to stay a grid.
        return run_list(window, title, cells, count, columns < 2 ? 1 : columns, false, nullptr);
    });
}
