// Insert Function: a form to pick a category and type part of a name, the matching catalogue rows
// in a list, and the chosen function started as "=NAME(" in the active cell's editor.
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "function_catalog.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kSearchCapacity = 64;

}  // namespace

void CellGrid::insert_function() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    int32_t count = 0;
    const char* const* names = spanish ? function_categories_es(&count) : function_categories_en(&count);
    std::string options;
    for (int32_t i = 0; i < count; ++i) options += (i == 0 ? "" : ";") + std::string(names[i]);
    const char* title = ui_text_c(spanish, "insert_function");
    char search[kSearchCapacity] = {};
    int32_t category = 0;
    for (;;) {
        kstv_ui_form_field fields[2] = {
            {2, ui_text_c(spanish, "or_select_category"), nullptr, 0, 0, options.c_str(), category},
            {0, ui_text_c(spanish, "search_for_function"), search, kSearchCapacity, 0, nullptr, 0},
        };
        if (kstv_ui_form_dialog(window, title, fields, 2) != 1) return;
        category = fields[0].selected;
        const std::vector<FunctionChoice> matches = function_choices(category, search);
        std::vector<const char*> items;
        items.reserve(matches.size());
        for (const FunctionChoice& m : matches) items.push_back(m.item.c_str());
        const int32_t chosen = kstv_ui_list_dialog(window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
        if (chosen < 0 || chosen >= static_cast<int32_t>(matches.size())) continue;  // back to the form, as it was
        const FunctionChoice& m = matches[static_cast<size_t>(chosen)];
        commit_edit();
        begin_edit("=" + std::string(m.name) + "(");
        set_status(m.item);
        ensure_cursor_visible();
        request_repaint();
        return;
    }
}

}  // namespace kestova::calc
