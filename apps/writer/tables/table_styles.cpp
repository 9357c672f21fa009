// The style table and "tbl.autoformat", which picks one from a menu.
#include "table_styles.hpp"

#include <vector>

#include "app_shell/default_log.hpp"
#include "table_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace tables {

// Holds the fixed list of table styles and lets the user give one to the target table. A style is
// stored in a table as its index in this list, so the order of the entries is part of what tables
// mean and the menu relies on it too. table_style_of turns a stored index back into colours for
// painting.
const std::array<TableStyle, 8>& table_styles() {
    static const std::array<TableStyle, 8> styles = {{
        {"plain_table", 0, 0, 0, 0},
        {"light_grid", 0xffefefef, 0xfff7f7f7, 0xffb0b0b0, 0xff1a1a1a},
        {"grid_table", 0xffdce6f1, 0xfff2f6fb, 0xff95b3d7, 0xff1f3864},
        {"colorful_grid", 0xff4472c4, 0xffdce6f1, 0xff4472c4, 0xffffffff},
        {"list_table", 0xff5b9bd5, 0xffeaf1fa, 0xff5b9bd5, 0xffffffff},
        {"dark_list", 0xff404040, 0xffededed, 0xff808080, 0xffffffff},
        {"accent_green", 0xff70ad47, 0xffebf3e4, 0xff70ad47, 0xffffffff},
        {"accent_red", 0xffc0504d, 0xfff6e4e3, 0xffc0504d, 0xffffffff},
    }};
    return styles;
}

// Index 7 gives the last style; -1 or 8 gives entry 0, so a stray index never reads outside the
// array.
const TableStyle& table_style_of(int32_t style) {
    const auto& styles = table_styles();
    return styles[style > 0 && style < static_cast<int32_t>(styles.size()) ? static_cast<size_t>(style) : 0];
}

}  // namespace tables

void TextEditor::apply_table_style() {
    if (window == nullptr) return;
    const int32_t t = target_table();
    if (t < 0) return tables::tell_no_table(*this, "table");
    std::vector<tables::MenuChoice> items;
    // Menu ids start at 1 because a result of 0 or less means nothing was chosen; id 3 therefore
    // stands for style 2.
    int32_t id = 1;
    for (const tables::TableStyle& style : tables::table_styles())
        items.push_back({tr(style.name), id++});
    const int32_t chosen = tables::choose(*this, items);
    if (chosen <= 0) return;
    tables[static_cast<size_t>(t)].style = chosen - 1;
    current_table = t;
    app::default_log().info("apply_table_style: table {} -> style {}", t, chosen - 1);
    repaint();
}

}  // namespace kestova::writer
