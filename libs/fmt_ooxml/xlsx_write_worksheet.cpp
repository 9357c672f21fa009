/*
 * Writes one worksheet part from cell records and optional sheet settings. build_worksheet_xml
 * puts the cells in row order, writes the settings that belong before the cells, merges cells and
 * row settings into the sheet data, and then adds the elements that follow. Formats and constant
 * texts become ids of the shared StyleRegistry and SharedStringTable as they are written.
 * intern_worksheet_cells and intern_line_styles do that registration alone, without text, so their
 * conditions have to match the writing code. With a sink, the text leaves in pieces and the
 * returned string ends up empty.
 */
#include "xlsx_write_worksheet.hpp"

#include "xlsx_autofilter.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_cell_values.hpp"
#include "xlsx_metadata.hpp"
#include "xlsx_conditional_formats.hpp"
#include "xlsx_hyperlinks.hpp"
#include "xlsx_sheet_properties.hpp"
#include "xlsx_validations.hpp"
#include "xlsx_write_attachments.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "part_writer.hpp"
#include "xlsx_formula_prefixes.hpp"
#include "xlsx_table_parts.hpp"
#include "xlsx_write_text.hpp"

namespace kestova::ooxml {

namespace {

using CellList = std::vector<const kstv_xlsx_cell_ms*>;

// A strict order by row, then column: two records of the same cell are not before one another,
// which the sort and the duplicate test both rely on.
bool before(const kstv_xlsx_cell_ms* a, const kstv_xlsx_cell_ms* b) {
    return a->row != b->row ? a->row < b->row : a->col < b->col;
}

}  // namespace

// True when worksheet_cell_order would change nothing: no negative position, and each cell
// strictly after the one before, which also rules out duplicates. An empty list is in order.
bool in_worksheet_order(const CellList& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const kstv_xlsx_cell_ms* c = cells[i];
        if (c->row < 0 || c->col < 0 || (i > 0 && !before(cells[i - 1], c))) return false;
    }
    return true;
}

// Drops cells with a negative position, sorts the rest and keeps one record per cell, the last one
// given. For A1 = 1, B1 = 5, A1 = 2 the result is A1 = 2, B1 = 5. The pointers are copied, not the
// cells, so the records must outlive the result.
CellList worksheet_cell_order(const CellList& cells) {
    CellList kept;
    kept.reserve(cells.size());
    for (const kstv_xlsx_cell_ms* c : cells)
        if (c->row >= 0 && c->col >= 0) kept.push_back(c);
    // The sort must be stable: it keeps records of the same cell in the order given, and the loop
    // below takes the last of them as the winner.
    if (!std::is_sorted(kept.begin(), kept.end(), before)) std::stable_sort(kept.begin(), kept.end(), before);
    CellList unique;
    unique.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A record is skipped when the next one is for the same cell, so only the last of a run
        // gets through.
        if (i + 1 < kept.size() && kept[i + 1]->row == kept[i]->row && kept[i + 1]->col == kept[i]->col) continue;
        unique.push_back(kept[i]);
    }
    return unique;
}

namespace {

// An empty formula counts as none, and the cell is then written as a constant.
bool has_formula_text(const kstv_xlsx_cell_ms& c) { return c.formula != nullptr && c.formula[0] != '\0'; }

// A spill range must fit the sheet from the anchor.
bool is_spill_anchor(const kstv_xlsx_cell_ms& c) {
    // The sums are made in 64 bits so that a large spill count cannot overflow. The - 1 is there
    // because the anchor is part of the range: a one-row spill at row kMaxRow still fits. An
    // anchor that fails the test is written as an ordinary formula.
    return c.spill == 1 && c.spill_rows >= 1 && c.spill_cols >= 1 && int64_t{c.row} + c.spill_rows - 1 <= kMaxRow &&
           int64_t{c.col} + c.spill_cols - 1 <= kMaxCol;
}

// The value is not escaped, so this is for fixed words such as "landscape"; text from the caller
// goes through append_xml_escaped.
void append_attr(std::string& x, const char* name, std::string_view value) {
    x += ' ';
    x += name;
    x += "=\"";
    x += value;
    x += '"';
}

void append_number_attr(std::string& x, const char* name, double value) {
    x += ' ';
    x += name;
    x += "=\"";
    append_number_text(x, value);
    x += '"';
}

void append_int_attr(std::string& x, const char* name, int64_t value) {
    x += ' ';
    x += name;
    x += "=\"";
    append_int(x, value);
    x += '"';
}

// Relies on the row order of the cells: the first and last cell give the rows, and only the
// columns need a search. Cells B2, D2 and A5 give "A2:D5".
void append_dimension(std::string& x, const CellList& cells) {
    x += "<dimension ref=\"";
    if (cells.empty()) {
        x += "A1\"/>";
        return;
    }
    int32_t min_col = cells.front()->col, max_col = min_col;
    for (const kstv_xlsx_cell_ms* c : cells) {
        min_col = std::min(min_col, c->col);
        max_col = std::max(max_col, c->col);
    }
    append_cell_ref(x, cells.front()->row, min_col);
    x += ':';
    append_cell_ref(x, cells.back()->row, max_col);
    x += "\"/>";
}

// Writes the sheet view with frozen panes, zoom and grid lines, or nothing when all three are at
// their defaults. A zoom outside 10 to 400 is ignored.
void append_pane(std::string& x, const XlsxSheetSettings& s) {
    int32_t rows = s.freeze_rows, cols = std::max(s.freeze_cols, 0);
    const char* active = nullptr;
    if (rows > 0)
        active = cols >= 1 ? "bottomRight" : "bottomLeft";
    else if (cols >= 1) {
        // A negative row count is brought to 0 here, because `rows` is also used as a row index
        // for topLeftCell.
        rows = 0;
        active = "topRight";
    }
    const bool zoom = s.zoom >= 10 && s.zoom <= 400;
    if (active == nullptr && !zoom && !s.hide_grid) return;
    x += "<sheetViews><sheetView";
    if (s.hide_grid) x += " showGridLines=\"0\"";
    if (zoom) append_int_attr(x, "zoomScale", s.zoom);
    x += " workbookViewId=\"0\"";
    if (active == nullptr) {
        x += "/></sheetViews>";
        return;
    }
    x += "><pane";
    if (cols > 0) append_int_attr(x, "xSplit", cols);
    if (rows > 0) append_int_attr(x, "ySplit", rows);
    x += " topLeftCell=\"";
    // The number of frozen rows and columns is also the zero-based index of the first cell that
    // scrolls: 1 row and 0 columns give ySplit 1, topLeftCell "A2" and the pane "bottomLeft".
    append_cell_ref(x, rows, cols);
    x += "\"";
    append_attr(x, "activePane", active);
    x += " state=\"frozen\"/></sheetView></sheetViews>";
}

// What a row or column element says beyond its cells: a height or width, and whether it is hidden.
struct LineProps {
    double size = 0;  // 0: none given
    bool hidden = false;
    int32_t style = 0;  // the cell format its cells take; 0 none
    // append_cols joins columns by this comparison. Being defaulted, it takes in a field added
    // later, so columns that differ in it are not joined.
    bool operator==(const LineProps&) const = default;
};

// Both the registering pass and the writing pass get a line's format id through here, so they ask
// the registry with the same arguments.
int32_t line_style_id(const kstv_xlsx_line_style& l, StyleRegistry& registry) {
    return registry.intern_cell_style(l.num_fmt, l.style, l.num_fmt_code);
}

// Gathers sizes, hidden flags and formats into one record per row or column, in ascending order,
// which append_cols and append_sheet_data need. Indexes outside 0 to `last` and sizes that are not
// positive and finite are dropped. If an index has several valid sizes, the last one counts.
std::map<int32_t, LineProps> line_props(const std::vector<std::pair<int32_t, double>>& sizes,
                                        const std::set<int32_t>& hidden,
                                        const std::map<int32_t, const kstv_xlsx_line_style*>& styles, int32_t last,
                                        StyleRegistry& registry) {
    std::map<int32_t, LineProps> props;
    for (const auto& [at, size] : sizes)
        if (at >= 0 && at <= last && size > 0 && std::isfinite(size)) props[at].size = size;
    for (const int32_t at : hidden)
        if (at >= 0 && at <= last) props[at].hidden = true;
    // Format id 0 makes no entry, so a line with nothing but the default format gets no element of
    // its own.
    for (const auto& [at, line] : styles)
        if (at >= 0 && at <= last)
            if (const int32_t id = line_style_id(*line, registry); id != 0) props[at].style = id;
    return props;
}

// Runs of neighbouring columns with the same settings share one element: a sheet may hide
// thousands of columns. Spans never overlap.
void append_cols(std::string& x, const XlsxSheetSettings& s, StyleRegistry& registry) {
    const std::map<int32_t, LineProps> cols = line_props(s.col_widths, s.hidden_cols, s.col_styles, kMaxCol, registry);
    if (cols.empty()) return;
    x += "<cols>";
    for (auto it = cols.begin(); it != cols.end();) {
        auto last = it;
        // The run grows while the next column is adjacent and has equal settings. If columns 2, 3,
        // 4 and 6 are hidden and otherwise alike, this gives min 3 max 5 and then min 7 max 7, as
        // the file counts from 1.
        while (std::next(last) != cols.end() && std::next(last)->first == last->first + 1 &&
               std::next(last)->second == it->second)
            ++last;
        x += "<col";
        append_int_attr(x, "min", int64_t{it->first} + 1);
        append_int_attr(x, "max", int64_t{last->first} + 1);
        if (it->second.size > 0) {
            append_number_attr(x, "width", it->second.size);
            x += " customWidth=\"1\"";
        }
        if (it->second.hidden) x += " hidden=\"1\"";
        if (it->second.style != 0) append_int_attr(x, "style", it->second.style);
        x += "/>";
        it = std::next(last);
    }
    x += "</cols>";
}

// With `empty` the element is closed at once; otherwise the caller must write "</row>" after the
// cells. `props` is null for a row without settings.
void append_row_start(std::string& x, int32_t row, const LineProps* props, bool empty) {
    x += "<row";
    append_int_attr(x, "r", int64_t{row} + 1);
    if (props != nullptr && props->size > 0) {
        append_number_attr(x, "ht", props->size);
        x += " customHeight=\"1\"";
    }
    if (props != nullptr && props->hidden) x += " hidden=\"1\"";
    if (props != nullptr && props->style != 0) {
        append_int_attr(x, "s", props->style);
        // The row's format id takes effect only with customFormat beside it, just as the height
        // goes with customHeight.
        x += " customFormat=\"1\"";
    }
    x += empty ? "/>" : ">";
}

// The value element of a constant or of a formula's cached result.
void append_cached(std::string& x, const kstv_xlsx_cell_ms& c) {
    // The branches have to agree with cached_type, since readers interpret the value by that
    // attribute. A text without a pointer falls through to the last branch and becomes the number
    // 0, which cached_type declares as "n".
    if (c.type == kValueText && c.text != nullptr) {
        x += "<v>";
        append_xml_escaped(x, c.text);
        x += "</v>";
    } else if (c.type == kValueLogical) {
        x += c.number != 0 ? "<v>1</v>" : "<v>0</v>";
    } else if (c.type == kValueError) {
        x += "<v>";
        append_xml_escaped(x, file_error_text(c.text != nullptr ? c.text : ""));
        x += "</v>";
    } else {
        x += "<v>";
        append_number_text(x, c.type == kValueText ? 0.0 : c.number);
        x += "</v>";
    }
}

// The type attribute beside append_cached's value: a text there is a formula string (text
// constants go to the shared strings instead), a type-0 result without a text the number 0.
const char* cached_type(const kstv_xlsx_cell_ms& c) {
    switch (c.type) {
        case kValueText: return c.text != nullptr ? " t=\"str\"" : " t=\"n\"";
        case kValueLogical: return " t=\"b\"";
        case kValueError: return " t=\"e\"";
        default: return " t=\"n\"";
    }
}

// A cell takes one of three forms: a formula with its cached result, a value written in place, or
// a text constant given as an index into the shared strings. The flags are only ever set here,
// never cleared, so they add up over the sheet.
void append_cell(std::string& x, const kstv_xlsx_cell_ms& c, StyleRegistry& registry, SharedStringTable& strings,
                 WorksheetFlags& flags) {
    x += "<c r=\"";
    append_cell_ref(x, c.row, c.col);
    x += '"';
    const int32_t style = registry.intern_cell_style(c.num_fmt, c.style, c.num_fmt_code);
    // Id 0 is the default format, which a cell has without the attribute.
    if (style != 0) append_int_attr(x, "s", style);
    if (has_formula_text(c)) {
        flags.has_formula = true;
        // The file stores formulas without the leading "=", so one is dropped if present.
        std::string_view formula = c.formula[0] == '=' ? c.formula + 1 : c.formula;
        std::string stored;
        // `formula` may now point into `stored`, which is why that string is declared outside the
        // condition and lives until the formula is written.
        if (formula_to_file(formula, stored)) formula = stored;
        x += cached_type(c);
        if (is_spill_anchor(c)) {
            // An array formula over the spill range, marked by the cell metadata as a dynamic array.
            flags.has_dynamic_array = true;
            x += " cm=\"";
            x += kDynamicArrayCellMetadata;
            x += "\"><f t=\"array\" ref=\"";
            append_cell_ref(x, c.row, c.col);
            x += ':';
            // Both ends belong to the range: an anchor at B2 spilling over 3 rows and 1 column
            // gives "B2:B4". is_spill_anchor has checked the bounds, so the additions stay within
            // the sheet.
            append_cell_ref(x, c.row + c.spill_rows - 1, c.col + c.spill_cols - 1);
            x += "\">";
        } else {
            x += "><f>";
        }
        append_xml_escaped(x, formula);
        x += "</f>";
        append_cached(x, c);
        x += "</c>";
        return;
    }
    // A spilled text is the anchor's result, not a text of the sheet.
    if (c.type != kValueText || (c.spill == 2 && c.text != nullptr)) {
        // Numbers, logical values, errors and spilled texts end here, with the value in the cell
        // itself.
        x += cached_type(c);
        x += '>';
        append_cached(x, c);
        x += "</c>";
        return;
    }
    x += " t=\"s\"><v>";
    // Only constant texts reach this point. intern_worksheet_cells uses the same condition, and
    // the two must change together.
    append_int(x, strings.intern_shared_string(c.text));
    x += "</v></c>";
}

// Hands the text so far to `sink`, when there is one and the text has grown past a piece; false
// when the sink refused it.
bool pass_on(std::string& x, const PartSink* sink) {
    // Without a sink the text simply keeps growing in the buffer. The size is a threshold and not
    // a limit: a piece is longer by whatever the last row added.
    if (sink == nullptr || x.size() < kWorksheetPiece) return true;
    const bool taken = (*sink)(x);
    // The buffer is emptied even after a refusal, so the sink has to use or copy the text before
    // it returns.
    x.clear();
    return taken;
}

// Merges two lists sorted by row, the cells and the row settings. With cells in rows 1 and 4 and
// settings for rows 2 and 4, it writes row 1 with cells, row 2 empty with its settings, and row 4
// with both. Returns false as soon as the sink refuses, leaving the element open.
bool append_sheet_data(std::string& x, const CellList& cells, const std::map<int32_t, LineProps>& heights,
                       StyleRegistry& registry, SharedStringTable& strings, WorksheetFlags& flags,
                       const PartSink* sink) {
    x += "<sheetData>";
    auto height = heights.begin();
    std::size_t i = 0;
    while (i < cells.size() || height != heights.end()) {
        // Once the cells run out, INT32_MAX lies above every row that line_props lets through, so
        // the remaining settings are written as empty rows.
        const int32_t cell_row = i < cells.size() ? cells[i]->row : INT32_MAX;
        if (height != heights.end() && height->first < cell_row) {
            append_row_start(x, height->first, &height->second, true);
            ++height;
            continue;
        }
        const bool own_height = height != heights.end() && height->first == cell_row;
        append_row_start(x, cell_row, own_height ? &height->second : nullptr, false);
        if (own_height) ++height;
        for (; i < cells.size() && cells[i]->row == cell_row; ++i) append_cell(x, *cells[i], registry, strings, flags);
        x += "</row>";
        // Text is handed on only after a complete row with cells, so a piece never ends inside a
        // row.
        if (!pass_on(x, sink)) return false;
    }
    x += "</sheetData>";
    return true;
}

// Ends are inclusive, so a single cell is valid; reversed corners are not, and they are not
// swapped.
bool valid_range(const kstv_xlsx_range_ms& r) {
    return r.first_row >= 0 && r.first_col >= 0 && r.last_row >= r.first_row && r.last_col >= r.first_col;
}

void append_merges(std::string& x, const XlsxSheetSettings& s) {
    // The list is built first because the count goes in front of it and must leave out the invalid
    // ranges. If none is valid, the element is omitted.
    std::string list;
    int64_t count = 0;
    for (const kstv_xlsx_range_ms& m : s.merges) {
        if (!valid_range(m)) continue;
        list += "<mergeCell ref=\"" + range_text(m.first_row, m.first_col, m.last_row, m.last_col) + "\"/>";
        ++count;
    }
    if (count == 0) return;
    x += "<mergeCells";
    append_int_attr(x, "count", count);
    x += '>';
    x += list;
    x += "</mergeCells>";
}

void append_page(std::string& x, const XlsxSheetSettings& s) {
    if (!s.page_setup_present && s.paper_size == 0 && s.print == nullptr && s.fit == nullptr) return;
    // Without a page setup, a zeroed record stands in, so its margins, scale and centring all read
    // as not given.
    const kstv_xlsx_pagesetup_ms p = s.page_setup_present ? s.page_setup : kstv_xlsx_pagesetup_ms{};
    const bool grid_lines = s.print != nullptr && s.print->grid_lines != 0;
    const bool headings = s.print != nullptr && s.print->headings != 0;
    if (p.center_horizontally != 0 || p.center_vertically != 0 || grid_lines || headings) {
        x += "<printOptions";
        if (p.center_horizontally != 0) x += " horizontalCentered=\"1\"";
        if (p.center_vertically != 0) x += " verticalCentered=\"1\"";
        if (headings) x += " headings=\"1\"";
        if (grid_lines) x += " gridLines=\"1\"";
        x += "/>";
    }
    if (p.has_margins != 0) {
        x += "<pageMargins";
        append_number_attr(x, "left", p.margin_left);
        append_number_attr(x, "right", p.margin_right);
        append_number_attr(x, "top", p.margin_top);
        append_number_attr(x, "bottom", p.margin_bottom);
        append_number_attr(x, "header", p.margin_header);
        append_number_attr(x, "footer", p.margin_footer);
        x += "/>";
    }
    // Any other orientation value leaves the attribute out and the choice to the reader.
    const bool orientation = p.orientation == 1 || p.orientation == 2;
    // A fit record gives pages across and down as they are, 0 (no limit) included.
    const int32_t fit_width = s.fit != nullptr ? (s.fit->fit_width >= 0 ? s.fit->fit_width : -1)
                                               : (p.fit_width > 0 ? p.fit_width : -1);
    // -1 means that nothing is written. A fit record of 1 across and 0 down gives fitToWidth 1 and
    // fitToHeight 0, while the same numbers in the page setup give only fitToWidth, because 0
    // means unset there.
    const int32_t fit_height = s.fit != nullptr ? (s.fit->fit_height >= 0 ? s.fit->fit_height : -1)
                                                : (p.fit_height > 0 ? p.fit_height : -1);
    if (orientation || p.scale > 0 || fit_width >= 0 || fit_height >= 0 || s.paper_size > 0) {
        x += "<pageSetup";
        if (s.paper_size > 0) append_int_attr(x, "paperSize", s.paper_size);
        if (orientation) append_attr(x, "orientation", p.orientation == 1 ? "portrait" : "landscape");
        if (p.scale > 0) append_int_attr(x, "scale", p.scale);
        if (fit_width >= 0) append_int_attr(x, "fitToWidth", fit_width);
        if (fit_height >= 0) append_int_attr(x, "fitToHeight", fit_height);
        x += "/>";
    }
}

// The worksheet's <hyperlinks> element, nothing when it has none to write.
void append_hyperlinks(std::string& x, const XlsxSheetSettings& settings, const SheetAttachments& attachments) {
    std::string list;
    for (std::size_t i = 0; i < settings.links.size(); ++i) {
        const kstv_xlsx_link& l = *settings.links[i];
        // An invalid link is skipped, but `i` still moves on: link_ids runs parallel to
        // settings.links, so a count of the written links would pair the wrong ids.
        if (!link_valid(l)) continue;
        list += "<hyperlink ref=\"";
        list += area_text(l.first_row, l.first_col, l.last_row, l.last_col);
        list += '"';
        // The id names the relationship of a link with a target outside the workbook. A missing or
        // empty id leaves the attribute out, and the link then rests on its location.
        if (i < attachments.link_ids.size() && !attachments.link_ids[i].empty())
            list += " r:id=\"" + attachments.link_ids[i] + "\"";
        if (l.location != nullptr && l.location[0] != '\0') {
            list += " location=\"";
            append_xml_escaped(list, l.location);
            list += '"';
        }
        if (l.tooltip != nullptr && l.tooltip[0] != '\0') {
            list += " tooltip=\"";
            append_xml_escaped(list, l.tooltip);
            list += '"';
        }
        list += "/>";
    }
    if (!list.empty()) x += "<hyperlinks>" + list + "</hyperlinks>";
}

// A protection as the file stated it: its attributes with letters-only names, values escaped.
void append_protection(std::string& x, const kstv_xlsx_sheet_protection& p) {
    if (p.names == nullptr || p.values == nullptr || p.count <= 0) return;
    std::string attributes;
    // Looks at no more than the first 64 entries, and skipped ones count towards that.
    for (int32_t i = 0; i < p.count && i < 64; ++i) {
        const char* name = p.names[i];
        if (name == nullptr || name[0] == '\0' || p.values[i] == nullptr) continue;
        const std::string_view n(name);
        // The name is written as it is, so it is limited to 64 ASCII letters; anything else could
        // break the tag. An entry that fails is left out, and the others are still written.
        if (n.size() > 64 || !std::all_of(n.begin(), n.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            }))
            continue;
        attributes += ' ';
        attributes += n;
        attributes += "=\"";
        append_xml_escaped(attributes, p.values[i]);
        attributes += '"';
    }
    if (!attributes.empty()) x += "<sheetProtection" + attributes + "/>";
}

// Building a string_view from a null pointer is undefined behaviour, so null becomes an empty
// view.
std::string_view text_or_empty(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

void append_header_footer(std::string& x, const XlsxSheetSettings& s) {
    const kstv_xlsx_sheet_print none{};
    const kstv_xlsx_sheet_print& p = s.print != nullptr ? *s.print : none;
    const bool own = s.header_footer_present;
    // The sheet's own odd texts take the place of those the print record carries.
    const std::string_view texts[6] = {
        own && !s.header_text.empty() ? std::string_view(s.header_text) : text_or_empty(p.odd_header),
        own && !s.footer_text.empty() ? std::string_view(s.footer_text) : text_or_empty(p.odd_footer),
        text_or_empty(p.even_header), text_or_empty(p.even_footer),
        text_or_empty(p.first_header), text_or_empty(p.first_footer)};
    // The names go with `texts` by index, and their order is the one the schema asks for, so both
    // arrays must be changed together.
    static const char* const kNames[6] = {"oddHeader", "oddFooter", "evenHeader", "evenFooter", "firstHeader",
                                          "firstFooter"};
    const bool odd_even = p.different_odd_even != 0, first = p.different_first != 0;
    // A flag alone is enough to write the element: with different_first set and no texts, it comes
    // out with that attribute and no children.
    if (std::all_of(std::begin(texts), std::end(texts), [](std::string_view t) { return t.empty(); }) && !odd_even &&
        !first)
        return;
    x += "<headerFooter";
    if (odd_even) x += " differentOddEven=\"1\"";
    if (first) x += " differentFirst=\"1\"";
    x += '>';
    for (int i = 0; i < 6; ++i) {
        if (texts[i].empty()) continue;
        x += '<';
        x += kNames[i];
        x += '>';
        append_xml_escaped(x, texts[i]);
        x += "</";
        x += kNames[i];
        x += '>';
    }
    x += "</headerFooter>";
}

}  // namespace

// Registers the row and column formats ahead of the writing and discards the ids;
// build_worksheet_xml asks for them again when it writes the lines. Null settings register
// nothing.
void intern_line_styles(const XlsxSheetSettings* settings, StyleRegistry& registry) {
    if (settings == nullptr) return;
    for (const auto* styles : {&settings->row_styles, &settings->col_styles})
        for (const auto& [at, line] : *styles) line_style_id(*line, registry);
}

// Makes the registry and string table calls of append_cell, cell by cell, and sets the same flags
// without writing text. It takes the list as given, whereas build_worksheet_xml sorts and drops
// duplicates, so the two match only for cells already in worksheet order.
WorksheetFlags intern_worksheet_cells(const CellList& cells, StyleRegistry& registry, SharedStringTable& strings) {
    WorksheetFlags flags;
    for (const kstv_xlsx_cell_ms* c : cells) {
        registry.intern_cell_style(c->num_fmt, c->style, c->num_fmt_code);
        if (has_formula_text(*c)) {
            flags.has_formula = true;
            // Spilled texts are left out because append_cell writes them in the cell; registering
            // them would add strings that no cell refers to.
            flags.has_dynamic_array = flags.has_dynamic_array || is_spill_anchor(*c);
        } else if (c->type == kValueText && !(c->spill == 2 && c->text != nullptr)) {
            strings.intern_shared_string(c->text);
        }
    }
    return flags;
}

// Writes the whole part. Without a sink the text is in the result's xml; with one it has gone to
// the sink, and `refused` tells whether the sink turned a piece down. Null settings or attachments
// leave out what they would add.
WorksheetText build_worksheet_xml(const std::vector<const kstv_xlsx_cell_ms*>& input, StyleRegistry& registry,
                                  SharedStringTable& strings, const XlsxSheetSettings* settings,
                                  const PartSink* sink, const SheetAttachments* attachments) {
    // Cells already in order are used without a copy, which saves a second list for large sheets.
    // `sorted` is filled only otherwise, and it must live as long as `cells`, which may refer to
    // it.
    const bool as_given = in_worksheet_order(input);
    CellList sorted;
    if (!as_given) sorted = worksheet_cell_order(input);
    const CellList& cells = as_given ? input : sorted;
    WorksheetText out;
    std::string& x = out.xml;
    // A sink takes the text a piece at a time, so the buffer never holds much more than one.
    x.reserve(sink ? kWorksheetPiece + 64 * 1024 : cells.size() * 48 + 1024);
    x += kXmlDeclaration;
    x += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    if (settings)
        append_sheet_properties(x, settings->tab_color,
                                settings->autofilter != nullptr && autofilter_has_conditions(*settings->autofilter),
                                settings->fit != nullptr && settings->fit->fit_to_page != 0);
    append_dimension(x, cells);
    // Stays empty without settings, and append_sheet_data then writes only rows that have cells.
    std::map<int32_t, LineProps> heights;
    if (settings) {
        append_pane(x, *settings);
        append_cols(x, *settings, registry);
        heights = line_props(settings->row_heights, settings->hidden_rows, settings->row_styles, kMaxRow, registry);
    }
    if (!append_sheet_data(x, cells, heights, registry, strings, out.flags, sink)) {
        // Nothing more is written after a refusal, and the flags cover only the cells written up
        // to then.
        out.refused = true;
        return out;
    }
    if (settings) {
        // The schema fixes the order of the elements from here to the table parts, so the calls
        // cannot be rearranged, and a new element has to go in at its own place.
        if (settings->protection) append_protection(x, *settings->protection);
        if (settings->autofilter) append_autofilter(x, *settings->autofilter);
        append_merges(x, *settings);
        append_conditional_formats(x, settings->cf_rules, settings->cf_looks);
        append_validations(x, *settings);
        // Links to places in the workbook need no relationship: a sheet with only those has none.
        static const SheetAttachments kNoAttachments;
        append_hyperlinks(x, *settings, attachments != nullptr ? *attachments : kNoAttachments);
        append_page(x, *settings);
        append_header_footer(x, *settings);
    }
    if (attachments && !attachments->drawing_id.empty()) x += "<drawing r:id=\"" + attachments->drawing_id + "\"/>";
    if (attachments && !attachments->legacy_drawing_id.empty())
        x += "<legacyDrawing r:id=\"" + attachments->legacy_drawing_id + "\"/>";
    if (attachments) x += table_parts_element(attachments->table_ids);
    x += "</worksheet>";
    if (sink) {
        // The last piece goes out whatever its size. It holds at least the closing tag, so the
        // sink is called even for a sheet without cells.
        out.refused = !(*sink)(x);
        x.clear();
    }
    return out;
}

}  // namespace kestova::ooxml
