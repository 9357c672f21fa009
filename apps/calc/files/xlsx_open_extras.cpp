// The staging of what a sheet holds beside its cells (notes, validations, links, pictures, shapes,
// charts, its tab colour and AutoFilter), the rules that turn the workbook's records into Calc's,
// and the callbacks record of an open.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "kstv_ui.h"
#include "picture_objects.hpp"
#include "shape_presets.hpp"
#include "shapes.hpp"
#include "text_helpers.hpp"
#include "text_objects.hpp"
#include "wmf_decoder.hpp"
#include "xlsx_filters.hpp"
#include "xlsx_staging.hpp"

namespace kestova::calc {

namespace {

// Sizes in pixels for lines the workbook gives no size of their own; anchors and chart positions
// are computed with them.
constexpr float kDefaultColWidth = 84, kDefaultRowHeight = 22;

// The cast is unchecked: the pointer handed to the import as its user argument must be an
// ImportedBook.
ImportedBook& staged_book(void* user) { return *static_cast<ImportedBook*>(user); }

std::string staged_text(const char* s) { return s != nullptr ? s : ""; }

// Left edge of a column (x) or top of a row from the staged sizes and the defaults.
float staged_edge(const std::map<int32_t, float>& sizes, int32_t index, float fallback) {
    // Starts as if every line had the default size, then corrects for each staged one before the
    // index. Column 3 with default 84 and column 1 staged at 100 gives 252 + 16 = 268.
    double total = static_cast<double>(index) * fallback;
    for (const auto& [at, size] : sizes) {
        // The map is ordered by index, so nothing after this entry can count; the line at the
        // index itself does not move its own leading edge.
        if (at >= index) break;
        total += static_cast<double>(size) - fallback;
    }
    return static_cast<float>(total);
}

// Where an object lies on its staged sheet, in Calc's pixels: the anchor cell, the offsets within
// it and the size (from the extent, else from the second cell, at least 8 each way; 64 x 64
// without either).
struct Placement {
    int32_t col = 0, row = 0;
    float x = 0, y = 0, width = 64, height = 64;
};

// Reads the column widths and row heights staged up to this call, so sizes that arrive later do
// not change a placement already made.
Placement place(const ImportedSheet& sheet, const kstv_xlsx_anchor& a) {
    Placement p;
    // Only the cell is brought into the grid; the offsets within it are converted as they are.
    p.col = std::clamp(a.from_col, 0, kMaxCol);
    p.row = std::clamp(a.from_row, 0, kMaxRow);
    p.x = static_cast<float>(a.from_col_off / kEmuPerPixel);
    p.y = static_cast<float>(a.from_row_off / kEmuPerPixel);
    // The extent wins over the second cell, but only when both of its sides are at least 1 EMU. An
    // extent of 952500 EMU becomes 100 pixels.
    if (a.width_emu >= 1 && a.height_emu >= 1) {
        p.width = std::max(static_cast<float>(a.width_emu / kEmuPerPixel), 8.0f);
        p.height = std::max(static_cast<float>(a.height_emu / kEmuPerPixel), 8.0f);
    } else if (a.two_cell != 0) {
        // The size is the distance between the two corners, each measured from the sheet's origin.
        // From column 1 plus 10 pixels to column 3 plus 5, at default widths, that is 257 - 94 =
        // 163.
        const float x0 = staged_edge(sheet.col_widths, p.col, kDefaultColWidth) + p.x;
        const float y0 = staged_edge(sheet.row_heights, p.row, kDefaultRowHeight) + p.y;
        const float x1 = staged_edge(sheet.col_widths, std::clamp(a.to_col, 0, kMaxCol), kDefaultColWidth) +
                         static_cast<float>(a.to_col_off / kEmuPerPixel);
        const float y1 = staged_edge(sheet.row_heights, std::clamp(a.to_row, 0, kMaxRow), kDefaultRowHeight) +
                         static_cast<float>(a.to_row_off / kEmuPerPixel);
        // A second corner at or before the first gives zero or a negative distance, which the
        // minimum of 8 also catches.
        p.width = std::max(x1 - x0, 8.0f);
        p.height = std::max(y1 - y0, 8.0f);
    }
    return p;
}

// A picture that cannot be drawn (an EMF, a format the decoder does not know) shows as a framed
// card, and keeps its bytes for the save.
void placeholder_picture(DrawObject& o) {
    // One opaque light grey pixel stands for the image; the object's width and height stay those
    // of the anchor.
    o.pixel_width = o.pixel_height = 1;
    o.pixels = std::make_shared<const std::vector<uint32_t>>(1, 0xFFF2F2F2u);
    o.framed = true;
}

// The picture itself: WMF as drawing commands, the rest through the toolkit's decoder.
void decode_picture(const kstv_xlsx_picture& p, DrawObject& o) {
    const std::string format = staged_text(p.format);
    if (format == "wmf") {
        wmf::ParsedMetafile decoded = wmf::parse_metafile(p.data, static_cast<size_t>(p.size));
        // A metafile that parses but yields no commands counts as a failure too, and gets the
        // placeholder instead of an invisible object.
        if (decoded.ok && !decoded.commands.empty()) {
            o.metafile = std::make_shared<const wmf::CommandList>(std::move(decoded.commands));
            return;
        }
    } else {
        // The decoder fits the object's size to the image, so the anchor's size is saved here and
        // put back once it succeeds.
        const float w = o.width, h = o.height;
        if (picture_from_image(p.data, p.size, o)) {
            o.width = w;  // the anchor's size, not the fitted one
            o.height = h;
            return;
        }
    }
    placeholder_picture(o);
}

// The bounds of a number formula of a validation, or none when it is no plain number.
bool bound_of(const std::string& formula, double& value) {
    // Without this test an empty formula would pass as 0, since strtod would stop at once on the
    // terminating zero.
    if (formula.empty()) return false;
    char* end = nullptr;
    value = std::strtod(formula.c_str(), &end);
    // The whole text must be the number: "10" passes, "A1" and "10+5" do not. Infinities and
    // overflowing numbers fail the finite test. The value is written even on failure, so callers
    // must go by the result.
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// A list of items in double quotes, "a,b,c", as the rule's ";"-separated items.
bool list_items_of(const std::string& formula, std::string& items) {
    // At least two characters are needed, or a lone quote would count as both the opening and the
    // closing one.
    if (formula.size() < 2 || formula.front() != '"' || formula.back() != '"') return false;
    items.clear();
    for (size_t i = 1; i + 1 < formula.size(); ++i) {
        const char c = formula[i];
        // A doubled quote stands for one quote within an item. The bound on i + 2 keeps the
        // closing quote from being taken as the second half of a pair. The formula "a""b,c" gives
        // the items a"b;c.
        if (c == '"' && i + 2 < formula.size() && formula[i + 1] == '"') {
            items += '"';
            ++i;
        } else {
            items += c == ',' ? ';' : c;
        }
    }
    return true;
}

bool is_integer(double v) { return std::floor(v) == v; }

// Bounds of an operator on whole numbers, decimals or lengths; false when the kind cannot hold
// them (not between, not equal, strict bounds of decimals).
bool bounds_of(const ValidationRule& rule, int32_t op, double a, bool has_a, double b, bool has_b,
               ValidationRule& out) {
    // Read before anything is written, because the caller passes the same object as rule and out.
    // Each case also tests its bounds before it writes, so a false result leaves out untouched.
    const bool whole = rule.kind != 1;
    switch (op) {
        case 0:  // between
            if (!has_a || !has_b) return false;
            out.has_min = out.has_max = true;
            // The two bounds may come in either order: 10 and 1 give the range 1 to 10.
            out.min = std::min(a, b);
            out.max = std::max(a, b);
            return true;
        case 2:  // equal
            if (!has_a) return false;
            out.has_min = out.has_max = true;
            out.min = out.max = a;
            return true;
        case 4:  // less than
            // The rule's bounds are inclusive, so a strict one is moved by one, which is exact
            // only for whole values: less than 10 becomes a maximum of 9. A bound such as 9.5 is
            // refused.
            if (!has_a || !whole || !is_integer(a)) return false;
            out.has_max = true;
            out.max = a - 1;
            return true;
        case 5:
            if (!has_a) return false;
            out.has_max = true;
            out.max = a;
            return true;
        case 6:  // greater than
            if (!has_a || !whole || !is_integer(a)) return false;
            out.has_min = true;
            out.min = a + 1;
            return true;
        case 7:
            if (!has_a) return false;
            out.has_min = true;
            out.min = a;
            return true;
        // Not between, not equal and unknown operators have no single inclusive range, so the
        // caller keeps the validation as read.
        default: return false;
    }
}

bool fits_rule_cells(ImportedSheet& sheet, int64_t& used, const StagedRange& r) {
    // Counted in 64 bits, since columns times rows can exceed 32 bits.
    const int64_t cells = (int64_t{r.last_col} - r.first_col + 1) * (int64_t{r.last_row} - r.first_row + 1);
    // The limit is on the running total of the sheet, not on one range. A refused range adds
    // nothing, so a smaller one may still fit: with 150000 used, 60000 more are refused and 50000
    // are taken.
    if (cells <= 0 || used + cells > kMaxStagedRuleCells) return false;
    used += cells;
    (void)sheet;
    return true;
}

// The parameters put the row before the column, as the workbook's records do, while StagedRange
// holds the column first; keep the two orders apart when changing either.
StagedRange clamped(int32_t first_row, int32_t first_col, int32_t last_row, int32_t last_col) {
    return StagedRange{std::clamp(first_col, 0, kMaxCol), std::clamp(first_row, 0, kMaxRow), std::clamp(last_col, 0, kMaxCol),
                       std::clamp(last_row, 0, kMaxRow)};
}

}  // namespace

// Copies the messages and flags first, then tries to express the condition as one of Calc's kinds.
// Any failure on that path ends in kind 4, which carries the file's type, operator and formulas
// unchanged for validation_to_xlsx to write back.
ValidationRule validation_from_xlsx(const kstv_xlsx_validation& v) {
    ValidationRule rule;
    rule.show_input = v.show_input != 0;
    rule.input_title = staged_text(v.prompt_title);
    rule.input_message = staged_text(v.prompt);
    rule.show_error = v.show_error != 0;
    rule.error_style = std::clamp(v.error_style, 0, 2);
    rule.error_title = staged_text(v.error_title);
    rule.error_message = staged_text(v.error);
    // The workbook's flag says that the arrow is hidden and the rule's says that it is shown, so
    // the sense is turned round here and again on saving.
    rule.in_cell_dropdown = v.hide_dropdown == 0;
    rule.allow_blank = v.allow_blank != 0;
    const std::string f1 = staged_text(v.formula1), f2 = staged_text(v.formula2);
    // Whole numbers 0, decimals 1, lists 2, lengths 3.
    static const int32_t kKinds[] = {-1, 0, 1, 2, -1, -1, 3, -1};
    // The index is the workbook's type and -1 marks those Calc has no kind for. Type 6, a text
    // length, gives kind 3; types outside the table are treated as -1 too.
    const int32_t kind = v.type >= 0 && v.type < 8 ? kKinds[v.type] : -1;
    bool checked = false;
    if (kind == 2) {
        rule.kind = 2;
        // Only a quoted list can be split into items; a list given as a cell range fails here and
        // is kept as read.
        checked = list_items_of(f1, rule.list_items);
    } else if (kind >= 0) {
        rule.kind = kind;
        double a = 0, b = 0;
        const bool has_a = bound_of(f1, a), has_b = bound_of(f2, b);
        // A whole number greater than 5 arrives as operator 6 with "5" and leaves as a minimum of
        // 6 without a maximum.
        checked = bounds_of(rule, v.op, a, has_a, b, has_b, rule);
    }
    if (!checked) {
        // Kept as the workbook says, not checked by Calc.
        rule.kind = 4;
        // Clears what the attempt above may have set, so that a rule kept as read carries no
        // bounds or items beside its formulas.
        rule.has_min = rule.has_max = false;
        rule.list_items.clear();
        rule.file_type = v.type;
        rule.file_operator = v.op;
        rule.formula1 = f1;
        rule.formula2 = f2;
    }
    return rule;
}

// The result owns no text: it points into the rule and into the two formula strings, so all three
// must outlive it and stay unchanged while it is used.
kstv_xlsx_validation validation_to_xlsx(const ValidationRule& rule, std::string& formula1, std::string& formula2) {
    kstv_xlsx_validation v{};
    v.allow_blank = rule.allow_blank ? 1 : 0;
    v.hide_dropdown = rule.in_cell_dropdown ? 0 : 1;
    v.show_input = rule.show_input ? 1 : 0;
    v.show_error = rule.show_error ? 1 : 0;
    v.error_style = std::clamp(rule.error_style, 0, 2);
    v.error_title = rule.error_title.c_str();
    v.error = rule.error_message.c_str();
    v.prompt_title = rule.input_title.c_str();
    v.prompt = rule.input_message.c_str();
    auto number = [](double x) { return number_input_text(x); };
    // The caller may reuse its strings from one rule to the next; a formula left from the last one
    // must not reach this record.
    formula1.clear();
    formula2.clear();
    switch (rule.kind) {
        case 0:
        case 1:
        case 3:
            // The reverse of the table in validation_from_xlsx: kinds 0, 1 and 3 become types 1, 2
            // and 6.
            v.type = rule.kind == 0 ? 1 : rule.kind == 1 ? 2 : 6;
            if (rule.has_min && rule.has_max) {
                // Equal bounds are written as "equal" with one formula, others as "between" with
                // two. The range 5 to 5 gives operator 2 and "5", and reads back as the same
                // bounds.
                v.op = rule.min == rule.max ? 2 : 0;
                formula1 = number(rule.min);
                if (v.op == 0) formula2 = number(rule.max);
            } else if (rule.has_min) {
                // Inclusive bounds are written with the inclusive operators, so a rule read as
                // "greater than 5" is saved as "at least 6", which admits the same whole numbers.
                v.op = 7;
                formula1 = number(rule.min);
            } else if (rule.has_max) {
                v.op = 5;
                formula1 = number(rule.max);
            } else {
                // No bound: any number of the kind.
                v.op = 7;
                // The type needs a condition to go with it, so the bound is put so low that it
                // serves only to demand a value of that kind.
                formula1 = rule.kind == 1 ? "-1E+307" : rule.kind == 3 ? "0" : "-2147483648";
            }
            break;
        case 2: {
            v.type = 3;
            formula1 = "\"";
            // Undoes list_items_of: separators turn back into commas and quotes are doubled, so
            // a"b;c becomes "a""b,c" again.
            for (const char c : rule.list_items) {
                if (c == '"') formula1 += "\"\"";
                else formula1 += c == ';' ? ',' : c;
            }
            formula1 += '"';
            break;
        }
        case 4:
            v.type = rule.file_type;
            v.op = rule.file_operator;
            formula1 = rule.formula1;
            formula2 = rule.formula2;
            break;
        default: break;
    }
    // Taken only after the formulas are complete, because assigning or appending to a string can
    // move its characters and leave an earlier pointer dangling.
    v.formula1 = formula1.c_str();
    v.formula2 = formula2.c_str();
    return v;
}

void open_xlsx_on_note(const kstv_xlsx_note* note, void* user) {
    // A note outside the grid is dropped, not clamped, as clamping would attach it to another
    // cell. The test comes before staged_sheet, so such a note does not add a sheet either.
    if (note == nullptr || note->row < 0 || note->row > kMaxRow || note->col < 0 || note->col > kMaxCol) return;
    ImportedSheet* sheet = staged_sheet(user, note->sheet);
    if (sheet == nullptr) return;
    const std::string text = staged_text(note->text);
    if (!text.empty()) sheet->notes.push_back({cell_key(note->col, note->row), text, staged_text(note->author)});
}

void open_xlsx_on_validation(const kstv_xlsx_validation* v, void* user) {
    if (v == nullptr) return;
    ImportedSheet* sheet = staged_sheet(user, v->sheet);
    if (sheet == nullptr) return;
    // Clamped before it is counted, so that a range reaching past Calc's grid is charged only for
    // the cells inside it.
    const StagedRange range = clamped(v->first_row, v->first_col, v->last_row, v->last_col);
    // Calc keeps a rule per cell: a rule over more cells than a sheet may hold is not read.
    if (!fits_rule_cells(*sheet, sheet->staged_validation_cells, range)) {
        // The validation is left out whole, never cut to fit, and the code records that the file
        // held one.
        staged_book(user).unread.insert(kUnreadLargeValidations);
        return;
    }
    sheet->validations.emplace_back(range, validation_from_xlsx(*v));
}

void open_xlsx_on_link(const kstv_xlsx_link* link, void* user) {
    if (link == nullptr) return;
    ImportedSheet* sheet = staged_sheet(user, link->sheet);
    if (sheet == nullptr) return;
    std::string text = staged_text(link->target);
    const std::string location = staged_text(link->location);
    // The place follows the address behind "#". A link within the workbook has no target, so its
    // text is just "#" and the place.
    if (!location.empty()) text += "#" + location;
    if (text.empty()) return;
    const StagedRange range = clamped(link->first_row, link->first_col, link->last_row, link->last_col);
    // Links are counted apart from validations, so neither uses up the other's allowance.
    if (!fits_rule_cells(*sheet, sheet->staged_link_cells, range)) return;
    sheet->links.emplace_back(range, std::move(text));
}

void open_xlsx_on_picture(const kstv_xlsx_picture* p, void* user) {
    if (p == nullptr || p->data == nullptr || p->size <= 0) return;
    ImportedSheet* sheet = staged_sheet(user, p->sheet);
    if (sheet == nullptr) return;
    const Placement at = place(*sheet, p->anchor);
    DrawObject o;
    o.col = at.col;
    o.row = at.row;
    o.x = at.x;
    o.y = at.y;
    o.width = at.width;
    o.height = at.height;
    o.two_cell = p->anchor.two_cell != 0;
    // The object keeps its own copy of the bytes as the file had them, whether or not they can be
    // decoded.
    o.source_bytes = std::make_shared<const std::vector<uint8_t>>(p->data, p->data + p->size);
    o.source_format = staged_text(p->format);
    // Must come after the size is set, since decode_picture saves that size and restores it after
    // decoding.
    decode_picture(*p, o);
    sheet->objects.push_back(std::move(o));
}

void open_xlsx_on_shape(const kstv_xlsx_shape* s, void* user) {
    if (s == nullptr) return;
    ImportedSheet* sheet = staged_sheet(user, s->sheet);
    if (sheet == nullptr) return;
    const Placement at = place(*sheet, s->anchor);
    DrawObject o;
    o.col = at.col;
    o.row = at.row;
    o.x = at.x;
    o.y = at.y;
    o.width = at.width;
    o.height = at.height;
    o.two_cell = s->anchor.two_cell != 0;
    o.geometry = staged_text(s->geometry);
    // The file's own colours are kept here, 0 for none; the fallback fill chosen below affects
    // only the drawn pixels.
    o.fill = s->fill;
    o.line = s->line;
    const std::string text = staged_text(s->text);
    // An empty text box still gets the text form, so it stays a text object; only a shape with
    // neither text nor the text box flag becomes a plain one.
    o.uri = text.empty() && s->text_box == 0 ? "shape://" : "text://" + text;
    o.framed = true;
    // Drawn as the nearest kind at its own size, transparent where the file gives no fill.
    const int32_t w = std::clamp(static_cast<int32_t>(std::lround(at.width)), 1, 2000);
    const int32_t h = std::clamp(static_cast<int32_t>(std::lround(at.height)), 1, 2000);
    const uint32_t fill = s->fill != 0 ? s->fill : (s->text_box != 0 ? kTextBoxFill : 0);
    o.pixels = std::make_shared<const std::vector<uint32_t>>(
        render_shape(shape_kind_of_preset(o.geometry), w, h, fill, s->line, s->line != 0 ? 1 : 0));
    o.pixel_width = w;
    o.pixel_height = h;
    sheet->objects.push_back(std::move(o));
}

void open_xlsx_on_chart(const kstv_xlsx_chart* c, void* user) {
    if (c == nullptr) return;
    ImportedSheet* sheet = staged_sheet(user, c->sheet);
    if (sheet == nullptr) return;
    Chart chart;
    // The kind must lie in 0 to 8 and the data range must be in order. A chart that fails gets
    // kind -1 and no range, but is still staged with its title, place and source part.
    const bool drawable = c->kind >= 0 && c->kind <= 8 && c->first_row >= 0 && c->first_col >= 0 &&
                          c->last_row >= c->first_row && c->last_col >= c->first_col;
    chart.kind = drawable ? c->kind : -1;
    if (drawable) {
        // The lower limits were tested above, so only the upper ones need cutting here.
        chart.first_col = std::min(c->first_col, kMaxCol);
        chart.first_row = std::min(c->first_row, kMaxRow);
        chart.last_col = std::min(c->last_col, kMaxCol);
        chart.last_row = std::min(c->last_row, kMaxRow);
        chart.first_col_labels = c->first_col_labels != 0 ? 1 : 0;
    }
    chart.title = staged_text(c->title);
    chart.show_legend = c->show_legend != 0;
    const Placement at = place(*sheet, c->anchor);
    // Charts are placed from the sheet's origin, unlike pictures and shapes, which keep their
    // anchor cell and the offsets within it.
    chart.x = staged_edge(sheet->col_widths, at.col, kDefaultColWidth) + at.x;
    chart.y = staged_edge(sheet->row_heights, at.row, kDefaultRowHeight) + at.y;
    chart.width = at.width;
    chart.height = at.height;
    if (c->part != nullptr && c->part_size > 0) {
        auto source = std::make_shared<ChartSource>();
        source->part.assign(reinterpret_cast<const char*>(c->part), static_cast<size_t>(c->part_size));
        // The related parts are copied along with the chart's own, so the source depends on none
        // of the reader's buffers. A part without data is still listed, with empty bytes.
        for (int32_t i = 0; i < c->related_count && c->related != nullptr; ++i) {
            const kstv_xlsx_related_part& r = c->related[i];
            ChartPart part{staged_text(r.id), staged_text(r.type), staged_text(r.target), staged_text(r.content_type), {}, r.external != 0};
            if (r.data != nullptr && r.size > 0) part.bytes.assign(reinterpret_cast<const char*>(r.data), static_cast<size_t>(r.size));
            source->related.push_back(std::move(part));
        }
        // Taken once every field is set, as the record of what was read, and before the source is
        // attached, so the copied chart does not point back to its own source.
        source->as_read = chart;
        chart.source = std::move(source);
    }
    sheet->charts.push_back(std::move(chart));
}

// The codes form a set for the whole workbook: the sheet is ignored and a repeated code counts
// once.
void open_xlsx_on_unread(int32_t, int32_t what, void* user) { staged_book(user).unread.insert(what); }

void open_xlsx_on_tab_color(const kstv_xlsx_tab_color* tab, void* user) {
    if (tab == nullptr) return;
    if (ImportedSheet* sheet = staged_sheet(user, tab->sheet)) sheet->tab_color = tab->color;
}

void open_xlsx_on_autofilter(const kstv_xlsx_autofilter* f, void* user) {
    // A range that is reversed or leaves the grid is refused whole instead of being clamped as
    // validations and links are.
    if (f == nullptr || f->first_row < 0 || f->first_col < 0 || f->last_row < f->first_row || f->last_col < f->first_col ||
        f->last_row > kMaxRow || f->last_col > kMaxCol)
        return;
    ImportedSheet* sheet = staged_sheet(user, f->sheet);
    if (sheet == nullptr) return;
    sheet->has_autofilter = true;
    sheet->autofilter_range = FilterRange{f->first_col, f->last_col, f->first_row, f->last_row};
    // A second AutoFilter record for the sheet replaces the first, criteria included.
    sheet->autofilter_criteria.clear();
    for (int32_t i = 0; i < f->column_count && f->columns != nullptr; ++i) {
        const kstv_xlsx_filter_column& c = f->columns[i];
        FilterCriterion criterion;
        // Columns are numbered from the sheet's first column, not from the filter's. A condition
        // outside the range or without a counterpart in Calc is only reported; the filter stays on
        // with the others.
        if (c.col < f->first_col || c.col > f->last_col || !criterion_from_xlsx(c, criterion))
            staged_book(user).unread.insert(kUnreadFilterConditions);
        else
            sheet->autofilter_criteria[c.col] = std::move(criterion);
    }
}

void open_xlsx_on_sheet_state(int32_t index, int32_t state, void* user) {
    // States other than 0 to 2 are ignored, and the sheet keeps the state it had.
    if (ImportedSheet* sheet = staged_sheet(user, index); sheet != nullptr && state >= 0 && state <= 2) sheet->state = state;
}

void open_xlsx_on_sheet_print(const kstv_xlsx_sheet_print* p, void* user) {
    if (p == nullptr) return;
    ImportedSheet* sheet = staged_sheet(user, p->sheet);
    if (sheet == nullptr) return;
    const auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
    // The values are matched to the fields by position, so this order must follow the declaration
    // of FilePrint; swapping two texts would still compile.
    sheet->print = SheetState::FilePrint{p->grid_lines != 0,      p->headings != 0,      p->different_odd_even != 0,
                                         p->different_first != 0, text(p->odd_header),  text(p->odd_footer),
                                         text(p->even_header),    text(p->even_footer), text(p->first_header),
                                         text(p->first_footer)};
}

void open_xlsx_on_sheet_protection(const kstv_xlsx_sheet_protection* p, void* user) {
    if (p == nullptr || p->names == nullptr || p->values == nullptr) return;
    ImportedSheet* sheet = staged_sheet(user, p->sheet);
    if (sheet == nullptr) return;
    // Replaces what an earlier record left; names and values are parallel arrays, paired by index.
    sheet->protection.clear();
    for (int32_t i = 0; i < p->count; ++i)
        sheet->protection.emplace_back(staged_text(p->names[i]), staged_text(p->values[i]));
}

void apply_sheet_look(const ImportedSheet& in, SheetState& out) {
    out.tab_color = in.tab_color;
    out.file_state = in.state;
    out.file_print = in.print;
    out.file_protection = in.protection;
    // Without a staged AutoFilter the three filter fields of the target are left as they are, not
    // cleared.
    if (!in.has_autofilter) return;
    out.autofilter_on = true;
    out.autofilter_range = in.autofilter_range;
    out.autofilter_criteria = in.autofilter_criteria;
}

void apply_sheet_extras(const ImportedSheet& in, SheetState& out) {
    for (const StagedNote& note : in.notes) {
        out.notes[note.key] = note.text;
        // Where a later note of the same cell has no author, the earlier one's is removed, so that
        // it does not stand beside a text it does not belong to.
        if (note.author.empty()) out.note_authors.erase(note.key);
        else out.note_authors[note.key] = note.author;
    }
    // Each range is spread into one entry per cell; the limit checked at staging keeps this loop
    // bounded. Where ranges overlap, the one staged last wins.
    for (const auto& [r, rule] : in.validations)
        for (int32_t col = r.first_col; col <= r.last_col; ++col)
            for (int32_t row = r.first_row; row <= r.last_row; ++row) out.validations[cell_key(col, row)] = rule;
    // Spread in the same way: a link over A1:B2 becomes four entries with the same text.
    for (const auto& [r, text] : in.links)
        for (int32_t col = r.first_col; col <= r.last_col; ++col)
            for (int32_t row = r.first_row; row <= r.last_row; ++row) out.hyperlinks[cell_key(col, row)] = text;
}

kstv_xlsx_read_callbacks open_xlsx_callbacks() {
    // Zeroed first, so a callback that is not assigned below stays null.
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.sheet = open_xlsx_on_sheet;
    cb.cell = open_xlsx_on_cell;
    cb.cols = open_xlsx_on_columns;
    cb.merges = open_xlsx_on_merges;
    cb.rows = open_xlsx_on_rows;
    cb.page_setup = open_xlsx_on_page_setup;
    cb.cf_rule = open_xlsx_on_cf_rule;
    cb.book = open_xlsx_on_book;
    cb.note = open_xlsx_on_note;
    cb.validation = open_xlsx_on_validation;
    cb.link = open_xlsx_on_link;
    cb.picture = open_xlsx_on_picture;
    cb.chart = open_xlsx_on_chart;
    cb.shape = open_xlsx_on_shape;
    cb.unread = open_xlsx_on_unread;
    cb.tab_color = open_xlsx_on_tab_color;
    cb.autofilter = open_xlsx_on_autofilter;
    cb.sheet_state = open_xlsx_on_sheet_state;
    cb.sheet_print = open_xlsx_on_sheet_print;
    cb.sheet_protection = open_xlsx_on_sheet_protection;
    // A formatted empty cell is staged as a cell without a value.
    cb.blank = open_xlsx_on_cell;
    return cb;
}

}  // namespace kestova::calc
