// Styling the selection: one attribute at a time, the toggle taken from the active cell. A
// selection of whole rows, whole columns or the whole sheet changes the style layers and the cell
// entries that already exist there, so select-all then bold stores no record per empty cell.
// Entries left equal to what the cell would inherit are erased.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cell_grid.hpp"
#include "formatting.hpp"
#include "style_attributes.hpp"

namespace kestova::calc {

bool style_toggle(int32_t attribute, const CellStyle& active) {
    switch (attribute) {
        case kAttrBold: return !active.bold;
        case kAttrItalic: return !active.italic;
        case kAttrUnderline: return !active.underline;
        case kAttrStrike: return !active.strike;
        case kAttrWrap: return !active.wrap;
        case kAttrDoubleUnderline: return !active.double_underline;
        case kAttrAllBorders: return active.borders == 0;
        case kAttrSuperscript: return active.script != 1;
        case kAttrSubscript: return active.script != 2;
        default: return false;
    }
}

void apply_style_attribute(CellStyle& st, int32_t attribute, int32_t value, bool toggle) {
    switch (attribute) {
        case kAttrBold: st.bold = toggle; break;
        case kAttrItalic: st.italic = toggle; break;
        case kAttrUnderline: st.set_underline(toggle); break;
        case kAttrFontColor: st.font_color = static_cast<uint32_t>(value); break;
        case kAttrFillColor: st.fill_color = static_cast<uint32_t>(value); break;
        case kAttrAlignLeft: st.h_align = 1; break;
        case kAttrAlignCenter: st.h_align = 2; break;
        case kAttrAlignRight: st.h_align = 3; break;
        case kAttrJustify: st.h_align = 4; break;
        case kAttrStrike: st.strike = toggle; break;
        case kAttrAlignTop: st.v_align = 1; break;
        case kAttrAlignMiddle: st.v_align = 2; break;
        case kAttrAlignBottom: st.v_align = 3; break;
        case kAttrWrap: st.wrap = toggle; break;
        case kAttrIndentMore: if (st.indent < 15) ++st.indent; break;
        case kAttrIndentLess: if (st.indent > 0) --st.indent; break;
        case kAttrAllBorders: st.borders = toggle ? 15 : 0; break;
        case kAttrSuperscript: st.script = toggle ? 1 : 0; break;
        case kAttrSubscript: st.script = toggle ? 2 : 0; break;
        case kAttrRotation:
            st.rotation = static_cast<int16_t>(std::clamp<int64_t>(static_cast<int64_t>(value) - 90, -90, 90));
            break;
        case kAttrRotateUp: st.rotation = 45; break;
        case kAttrRotateDown: st.rotation = -45; break;
        case kAttrDoubleUnderline: st.set_double_underline(toggle); break;
        default: break;
    }
}

std::string thumbprint_text(const uint8_t digest[32]) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(79);
    for (int i = 0; i < 32; ++i) {
        if (i > 0 && i % 2 == 0) out += ' ';
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

CellStyle CellGrid::inherited_style(int32_t col, int32_t row) const { return style_layers.at(col, row); }

CellStyle CellGrid::cell_style(int32_t col, int32_t row) const {
    const auto it = cell_styles.find(cell_key(col, row));
    if (it != cell_styles.end()) return it->second;
    if (style_layers.empty()) return CellStyle{};
    return inherited_style(col, row);
}

void CellGrid::restyle_selection(const std::function<void(CellStyle&)>& change) {
    restyle_rect(selection_rect(), change);
}

bool CellGrid::restyle_rect(const CellRect& sel, const std::function<void(CellStyle&)>& change) {
    if (sel.empty()) return true;
    const bool all_cols = sel.first_col == 0 && sel.last_col == kMaxCol;
    const bool all_rows = sel.first_row == 0 && sel.last_row == kMaxRow;
    if (!all_cols && !all_rows && block_too_large(sel)) return false;
    StyleLayers& layers = style_layers;
    auto changed = [&](CellStyle st) {
        change(st);
        return st;
    };

    if (!all_cols && !all_rows) {
        // A block of cells: one entry per cell, as the cell shows it now.
        for (int32_t r = sel.first_row; r <= sel.last_row; ++r)
            for (int32_t c = sel.first_col; c <= sel.last_col; ++c) {
                const CellStyle st = changed(cell_style(c, r));
                if (st == inherited_style(c, r)) cell_styles.erase(cell_key(c, r));
                else cell_styles[cell_key(c, r)] = st;
            }
        request_repaint();
        return true;
    }

    // Entries to write after the layers change, worked out from the styles shown before.
    std::vector<std::pair<uint64_t, CellStyle>> updates;
    auto inside = [&](int32_t c, int32_t r) {
        return c >= sel.first_col && c <= sel.last_col && r >= sel.first_row && r <= sel.last_row;
    };
    for (const auto& [key, st] : cell_styles)
        if (inside(key_col(key), key_row(key))) updates.emplace_back(key, changed(st));
    if (all_cols && !all_rows) {
        // Whole rows: where a styled column crosses a row without a style of its own, the cell
        // showed the column's style and keeps it, changed, as its own entry.
        for (const auto& [c, cst] : layers.cols)
            for (int32_t r = sel.first_row; r <= sel.last_row; ++r)
                if (layers.rows.count(r) == 0 && cell_styles.count(cell_key(c, r)) == 0)
                    updates.emplace_back(cell_key(c, r), changed(cst));
        layers.change_rows(sel.first_row, sel.last_row, changed);
    } else if (all_rows && !all_cols) {
        // Whole columns: a styled row wins over a column, so its crossings take entries.
        for (const auto& [r, rst] : layers.rows)
            for (int32_t c = sel.first_col; c <= sel.last_col; ++c)
                if (cell_styles.count(cell_key(c, r)) == 0) updates.emplace_back(cell_key(c, r), changed(rst));
        layers.change_cols(sel.first_col, sel.last_col, changed);
    } else {
        layers.change_all(change);
    }

    // Layers equal to what lies under them go. A column over the sheet always can; a row only
    // when every styled column it crosses has a cell entry there, which the row shadowed.
    layers.drop_cols_like_sheet();
    std::vector<uint64_t> pending;
    pending.reserve(updates.size());
    for (const auto& u : updates) pending.push_back(u.first);
    std::sort(pending.begin(), pending.end());
    auto has_entry = [&](int32_t c, int32_t r) {
        const uint64_t key = cell_key(c, r);
        return cell_styles.count(key) > 0 || std::binary_search(pending.begin(), pending.end(), key);
    };
    for (auto it = layers.rows.begin(); it != layers.rows.end();) {
        bool removable = it->second == layers.sheet;
        for (auto c = layers.cols.begin(); removable && c != layers.cols.end(); ++c)
            removable = has_entry(c->first, it->first);
        it = removable ? layers.rows.erase(it) : std::next(it);
    }
    for (auto& [key, st] : updates) {
        if (st == inherited_style(key_col(key), key_row(key))) cell_styles.erase(key);
        else cell_styles[key] = std::move(st);
    }
    request_repaint();
    return true;
}

void CellGrid::set_selection_style(int32_t attribute, int32_t value) {
    if (selection_too_large()) return;
    record_undo();
    const bool toggle = style_toggle(attribute, cell_style(cursor_col, cursor_row));
    restyle_selection([&](CellStyle& st) { apply_style_attribute(st, attribute, value, toggle); });
}

}  // namespace kestova::calc
