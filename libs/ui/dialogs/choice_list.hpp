// The form dialog's choice drop-down: a borderless list under the field with its own loop.
#pragma once

#include <string>
#include <vector>

#include "dialog_window.hpp"

namespace kestova::ui::internal {

// Shows the choices under `anchor` (screen pixels: the field's row) and answers the picked
// index, or -1 when closed without a choice. A press outside the list closes it and is then
// delivered where it landed. A quit closes it and is handed on.
int32_t run_choice_list(const DialogWindow& form, const std::vector<std::u32string>& items, int32_t current,
                        const ScreenRect& anchor);

// The list's scrolling: what the drop-down shows and highlights, kept apart for its tests.
struct ChoiceListModel {
    int32_t count = 0;
    int32_t visible = 1;
    int32_t first = 0;
    int32_t current = -1;
    ChoiceListModel(int32_t count, int32_t current);
    // Keys: true when the list closes, with `picked` -1 or the item.
    bool key(SDL_Keycode key, int32_t& picked);
    void wheel(int32_t notches);
    void reveal();
};

}  // namespace kestova::ui::internal
