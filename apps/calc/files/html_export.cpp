// Export as HTML: the active sheet's used range from A1 as one table with inline styles, streamed
// into a file that replaces the target only when it was written whole.
#include <cstdio>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_platform/atomic_file.hpp"
#include "kstv_runtime.h"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Builds the value of a style attribute, or "" when the cell needs none. It holds only fixed words
// and hex digits, so callers put it between double quotes without escaping.
std::string cell_css(const CellStyle& s, int32_t kind) {
    std::string css;
    if (s.bold) css += "font-weight:bold;";
    if (s.italic) css += "font-style:italic;";
    if (s.underline || s.double_underline) css += "text-decoration:underline;";
    if (s.strike) css += "text-decoration:line-through;";
    if (s.h_align == 2) css += "text-align:center;";
    // An alignment of 0 leaves the choice to the cell's kind: kinds 1 and 3 go to the right,
    // others get no rule and follow the browser's default.
    if (s.h_align == 3 || (s.h_align == 0 && (kind == 1 || kind == 3))) css += "text-align:right;";
    if (s.h_align == 4) css += "text-align:justify;";
    char color[32];
    if (s.font_color != 0) {
        // Zero means no colour set. The mask drops the top byte, so 0xFF1F2937 is written as
        // #1F2937.
        std::snprintf(color, sizeof color, "color:#%06X;", s.font_color & 0xFFFFFFu);
        css += color;
    }
    if (s.fill_color != 0) {
        std::snprintf(color, sizeof color, "background:#%06X;", s.fill_color & 0xFFFFFFu);
        css += color;
    }
    return css;
}

}  // namespace

bool CellGrid::export_to_html(const std::string& target) {
    if (sheet == nullptr) return false;
    // Comes before the used range is read, since a pending edit may change its extent.
    commit_edit();
    const CellRect used = used_rect();
    if (used.empty()) {
        set_status(ui_text(spanish, "empty_sheet_no_export"));
        request_repaint();
        return false;
    }
    if (refuse_large_export(*this, used)) return false;
    std::string path = target;
    if (path.empty()) {
        std::string proposed = file_path.empty() ? default_xlsx_path() : file_path;
        const size_t dot = proposed.find_last_of('.');
        const size_t slash = proposed.find_last_of("/\\");
        // Removes the extension only if the dot lies in the file name; in "/data.v2/book" the dot
        // belongs to a folder and the path stays whole.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) proposed.erase(dot);
        path = ask_file_path(*this, 4, proposed + ".html");
        if (path.empty()) return false;
    }
    kstv::platform::AtomicFile file;
    bool ok = file.open(path);
    if (ok) {
        std::FILE* out = file.stream();
        std::fputs("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                   "<style>table{border-collapse:collapse;font-family:Calibri,Arial,sans-serif;font-size:11pt}"
                   "td{border:1px solid #d0d0d0;padding:2px 6px}</style>\n</head><body>\n<table>\n",
                   out);
        const SheetView view = sheet_view(*this, active_sheet);
        // Rows are written as the walk reaches them; the cells between used ones only carry styles.
        int32_t row_at = 0, next_col = 0;
        auto empty_cells_to = [&](int32_t col) {
            for (; next_col < col; ++next_col) {
                // Kind 0 keeps the number alignment away from blanks, while fills and other styles
                // still show.
                const std::string css = cell_css(layered_style(view, next_col, row_at), 0);
                if (css.empty()) std::fputs("<td></td>", out);
                else std::fprintf(out, "<td style=\"%s\"></td>", css.c_str());
            }
        };
        auto end_row = [&] {
            empty_cells_to(used.last_col + 1);
            std::fputs("</tr>\n", out);
            ++row_at;
            next_col = 0;
            // No row is opened after the last one, so each opening tag has its closing tag.
            if (row_at <= used.last_row) std::fputs("<tr>", out);
        };
        std::fputs("<tr>", out);
        // Depends on the walk going row by row and left to right: rows already closed cannot be
        // reopened.
        walk_used_cells(sheet, used, [&](int32_t col, int32_t row) {
            while (row_at < row) end_row();
            empty_cells_to(col);
            const std::string css = cell_css(layered_style(view, col, row), kstv_sheet_cell_kind(sheet, col, row));
            const std::string text = html_escape(cell_display_text(col, row));
            if (css.empty()) std::fprintf(out, "<td>%s</td>", text.c_str());
            else std::fprintf(out, "<td style=\"%s\">%s</td>", css.c_str(), text.c_str());
            next_col = col + 1;
        });
        while (row_at <= used.last_row) end_row();
        std::fputs("</table>\n</body></html>\n", out);
        // The stream remembers an earlier write error, so one check at the end covers all the
        // output. After an error commit is not called, and the target keeps its old contents.
        ok = std::ferror(out) == 0 && file.commit();
    }
    if (!ok) {
        kstv_log_warn("calc", ("html export to " + path + " failed").c_str());
        set_status(ui_text(spanish, "failed_to_write_html"));
    } else {
        set_status(ui_text(spanish, "html_exported"));
    }
    request_repaint();
    return ok;
}

}  // namespace kestova::calc
