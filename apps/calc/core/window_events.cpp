// The context-menu, wheel and drop-files callbacks: the sheet-tab menu, scrolling three rows or
// columns per notch or zooming with Ctrl, and dropped files handed to the assistant.
#include "window_events.hpp"

#include <algorithm>

#include "cell_grid.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kWheelStep = 3;
constexpr float kWheelZoom = 1.1f;
constexpr int32_t kVkControl = 0x11;

// The file-name part of a path.
std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first scrolled row or column after `steps` notches, kept after the frozen panes and short
// of the sheet's end by what the last frame showed.
int32_t scrolled(int32_t first, int64_t delta, int32_t frozen, int32_t visible, int64_t extent) {
    const int64_t upper = std::max<int64_t>(frozen, extent - std::max(1, visible - frozen));
    return static_cast<int32_t>(std::clamp<int64_t>(first + delta, frozen, upper));
}

}  // namespace

std::vector<TabMenuItem> sheet_tab_menu(const CellGrid& g, float x, float y, int32_t* target) {
    bool in_strip = false;
    const int32_t tab = g.tab_at(x, y, &in_strip);
    if (target != nullptr) *target = -1;
    if (!in_strip) return {};
    // A point on no tab acts on the active sheet, except the new-sheet button, which has none.
    const int32_t sheet = tab >= 0 ? tab : tab == -2 ? -1 : g.active_sheet;
    if (target != nullptr) *target = sheet;
    const bool has = sheet >= 0;
    const bool deletable = has && g.sheets.size() > 1;
    return {{ui_text_c(g.spanish, "insert_sheet"), 1, true},
            {ui_text_c(g.spanish, "rename"), 2, has},
            {ui_text_c(g.spanish, "tab_color"), 4, has},
            {ui_text_c(g.spanish, "move_or_copy"), 5, has},
            {ui_text_c(g.spanish, "duplicate_sheet"), 6, has},
            {ui_text_c(g.spanish, "delete"), 3, deletable}};
}

void CellGrid::on_context_menu(int32_t x, int32_t y) {
    if (window == nullptr) return;
    int32_t target = -1;
    const std::vector<TabMenuItem> menu = sheet_tab_menu(*this, static_cast<float>(x), static_cast<float>(y), &target);
    if (menu.empty()) return;
    std::vector<kstv_ui_menu_item> items;
    for (const TabMenuItem& item : menu)
        items.push_back({item.label.c_str(), item.id, item.enabled ? 0u : KSTV_MENU_DISABLED});
    const int32_t chosen = kstv_ui_show_context_menu(window, items.data(), static_cast<int32_t>(items.size()), x, y);
    if (chosen == 1) add_sheet();
    if (target < 0) return;
    switch (chosen) {
        case 2: rename_sheet(target); break;
        case 3: delete_sheet(target); break;
        case 4: set_sheet_tab_color(target); break;
        case 5: move_copy_sheet(target); break;
        case 6: duplicate_sheet(target); break;
        default: break;
    }
}

void CellGrid::on_scroll(int32_t dx, int32_t dy) { scroll_or_zoom(dx, dy, kstv_ui_key_held(kVkControl) != 0); }

void CellGrid::scroll_or_zoom(int32_t dx, int32_t dy, bool ctrl) {
    if (ctrl) {
        // A horizontal step or a partial notch reaches here as dy 0: it zooms neither way.
        if (dy != 0) set_zoom(dy >= 1 ? zoom * kWheelZoom : zoom / kWheelZoom);
        return;
    }
    reveal_cursor = false;  // the wheel moves the view, not the active cell
    scroll_row = scrolled(scroll_row, -static_cast<int64_t>(kWheelStep) * dy, frozen_rows, visible_rows, kMaxRow + 1);
    scroll_col = scrolled(scroll_col, static_cast<int64_t>(kWheelStep) * dx, frozen_cols, visible_cols, kMaxCol + 1);
    request_repaint();
}

void CellGrid::attach_file(const std::string& path) {
    if (const auto attach = assistant_services().add_attachment; attach != nullptr) {
        attach(*this, path);
    } else if (attachments.size() < kMaxAttachments) {
        Attachment a;
        a.path = path;
        a.name = file_name_of(a.path);
        attachments.push_back(std::move(a));
    }
}

void CellGrid::on_drop_files(const char* const* paths, int32_t count) {
    for (int32_t i = 0; paths != nullptr && i < count; ++i)
        if (paths[i] != nullptr) attach_file(paths[i]);
    assist_panel_visible = true;
    request_repaint();
}

}  // namespace kestova::calc
