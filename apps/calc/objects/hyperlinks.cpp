// Cell hyperlinks: one link per cell of the active sheet, set through a prompt, shown as
// underlined blue text, opened by Ctrl+click with the desktop's opener once both link checks pass.
#include <string>

#include "cell_grid.hpp"
#include "link_checks.hpp"
#include "object_dialogs.hpp"
#include "window_system.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr uint32_t kLinkColour = 0xFF0563C1;
constexpr int32_t kLinkCapacity = 1024;

std::string trimmed_link(const std::string& text) {
    const char* blanks = " \t\n\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::string CellGrid::hyperlink_at(int32_t col, int32_t row) const {
    const auto it = hyperlinks.find(cell_key(col, row));
    return it != hyperlinks.end() ? it->second : std::string();
}

void CellGrid::set_hyperlink() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    if (blocked_by_protection()) return;  // the link may become the cell's text
    const int32_t col = cursor_col, row = cursor_row;
    const std::string answer = ask_text(window, ui_text_c(spanish, "insert_hyperlink"),
                                        ui_text_c(spanish, "address_url"), hyperlink_at(col, row),
                                        kLinkCapacity);
    if (answer.empty()) return;
    record_undo();
    const std::string link = trimmed_link(answer);
    const uint64_t key = cell_key(col, row);
    CellStyle style = cell_style(col, row);
    if (!link.empty()) {
        hyperlinks[key] = link;
        style.set_underline(true);
        style.font_color = kLinkColour;
        cell_styles[key] = style;
        if (cell_input(col, row).empty()) kstv_sheet_set_cell(sheet, col, row, link.c_str(), nullptr);
        set_status(ui_text(spanish, "hyperlink_added_ctrl_click"));
    } else {
        hyperlinks.erase(key);
        style.underline = false;
        style.font_color = 0;
        if (style == inherited_style(col, row)) cell_styles.erase(key);
        else cell_styles[key] = style;
    }
    request_repaint();
}

bool CellGrid::open_hyperlink(int32_t col, int32_t row) {
    const std::string link = hyperlink_at(col, row);
    if (link.empty()) return false;
    if (validate_request(link) && validate_url(link)) {
        // One argument and no shell: the checks above keep shell syntax out, and nothing reads it.
        if (app::start_program_on_path("xdg-open", {link}) > 0) return true;
        set_status(ui_text(spanish, "could_not_start_xdg"));
        request_repaint();
        return true;
    }
    set_status(std::string(ui_text_c(spanish, "link")) + link);
    request_repaint();
    return true;
}

}  // namespace kestova::calc
