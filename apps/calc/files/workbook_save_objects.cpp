// What a workbook save writes beside the cells: each sheet's notes, validations, links, pictures,
// shapes, charts, tab colour and AutoFilter, as records of the job; and what it still cannot
// keep, named for the user.
#include <algorithm>
#include <cmath>
#include <map>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "save_jobs.hpp"
#include "xlsx_filters.hpp"
#include "xlsx_staging.hpp"

namespace kestova::calc {

namespace {


// Pixels to whole EMUs, held to 0..2147483647: a negative length or offset becomes 0, and a huge
// one stops at the largest value the 32-bit record field can hold.
int32_t emu(double pixels) { return static_cast<int32_t>(std::clamp(std::lround(pixels * kEmuPerPixel), 0L, 2147483647L)); }

// Sizes of the view's columns and rows, as the save sees them.
struct SheetSizes {
    // References into the view's own maps, so a SheetSizes must not outlive them;
    // add_sheet_objects builds one on the stack for the length of its calls.
    const std::map<int32_t, float>& widths;
    const std::map<int32_t, float>& heights;
    // The maps need not name every column: one without an entry counts as 84 pixels wide, and in
    // height() below a row without one counts as 22 pixels high.
    float width(int32_t col) const {
        const auto it = widths.find(col);
        return it == widths.end() ? 84.0f : it->second;
    }
    float height(int32_t row) const {
        const auto it = heights.find(row);
        return it == heights.end() ? 22.0f : it->second;
    }
};

// The cell and the offset within it at `offset` pixels from the left (or top) edge of `start`,
// walking the sizes either way; cells stay inside the sheet and offsets 0 or more. An offset a
// rounding short of a cell's end (sizes are kept as floats) is the next cell's start.
template <class Size>
void walk_to(int32_t& index, double& offset, int32_t last, Size size) {
    // In pixels. With a column 84 wide, an offset of 83.9995 passes the test against 83.999 and
    // becomes offset 0 of the next column; the max() below keeps the tiny negative remainder from
    // surviving.
    constexpr double kSlack = 1e-3;
    while (offset < 0 && index > 0) offset += size(--index);
    // Still negative here means index reached 0 first, so the position is pulled to the sheet's
    // edge.
    if (offset < 0) offset = 0;
    // With columns of 84, an offset of 200 from column 0 goes to 116, then 32, and ends in column
    // 2. The size is read again for each cell, since neighbours may differ. At `last` the walk
    // stops, and the offset may then exceed that cell's size.
    for (double s = size(index); offset >= s - kSlack && index < last && s > 0; s = size(index)) {
        offset = std::max(offset - s, 0.0);
        ++index;
    }
}

// Turns a cell plus a pixel offset into the record's anchor. With default sizes, a 200 by 50 frame
// at x 100, y 30 from A1 starts in column 1 at 16 and row 1 at 8; its end, walked from there, is
// column 3 at 48 and row 3 at 14 (indexes from 0).
kstv_xlsx_anchor anchor_of(const SheetSizes& sizes, int32_t col, int32_t row, double x, double y, double width,
                           double height, bool two_cell) {
    kstv_xlsx_anchor a{};
    // Clamped before the walk, because walk_to moves an index only from where it stands and would
    // ask for sizes outside the sheet.
    int32_t c = std::clamp(col, 0, kMaxCol), r = std::clamp(row, 0, kMaxRow);
    double dx = x, dy = y;
    walk_to(c, dx, kMaxCol, [&](int32_t i) { return sizes.width(i); });
    walk_to(r, dy, kMaxRow, [&](int32_t i) { return sizes.height(i); });
    a.from_col = c;
    a.from_row = r;
    a.from_col_off = emu(dx);
    a.from_row_off = emu(dy);
    a.width_emu = emu(width);
    a.height_emu = emu(height);
    // The size in EMUs is filled in either way; the end cell is set only for a two-cell anchor and
    // otherwise stays zero with its flag.
    if (two_cell) {
        int32_t c2 = c, r2 = r;
        // Measured from the start cell found above, not from the col and row passed in, so dx and
        // dy must already be walked.
        double ex = dx + width, ey = dy + height;
        walk_to(c2, ex, kMaxCol, [&](int32_t i) { return sizes.width(i); });
        walk_to(r2, ey, kMaxRow, [&](int32_t i) { return sizes.height(i); });
        a.to_col = c2;
        a.to_row = r2;
        a.to_col_off = emu(ex);
        a.to_row_off = emu(ey);
        a.two_cell = 1;
    }
    return a;
}

// Gives a text a home in the job, because the records hold bare char pointers. Callers keep
// c_str() from earlier calls while adding more texts, so object_texts must never move its elements
// as it grows, and a kept text must not be changed afterwards.
const std::string& kept(SaveXlsxJob& job, std::string text) { return job.object_texts.emplace_back(std::move(text)); }

// The notes map must be present, while the authors map may be null. A note with no author on
// record gets the empty literal, which needs no keeping.
void add_notes(SaveXlsxJob& job, const SheetView& view, int32_t index) {
    for (const auto& [key, text] : *view.notes) {
        const char* author = "";
        if (view.note_authors != nullptr)
            if (const auto it = view.note_authors->find(key); it != view.note_authors->end())
                author = kept(job, it->second).c_str();
        job.notes.push_back(kstv_xlsx_note{index, key_row(key), key_col(key), kept(job, text).c_str(), author});
    }
}

// Cells of one column with one rule, row after row, share a range.
void add_validations(SaveXlsxJob& job, const SheetView& view, int32_t index) {
    // The rules are gathered by key and sorted because merging below only compares neighbours in
    // this list.
    std::vector<uint64_t> keys;
    keys.reserve(view.validations->size());
    for (const auto& [key, rule] : *view.validations) keys.push_back(key);
    std::sort(keys.begin(), keys.end());  // column, then row
    for (size_t i = 0; i < keys.size();) {
        const ValidationRule& rule = view.validations->at(keys[i]);
        size_t j = i + 1;
        // Extends the run while the column is the same, the row is exactly one further and the
        // rule is equal. One rule on B2, B3, B4 and B6 gives two records, B2:B4 and B6, as the gap
        // at row 5 ends the first.
        while (j < keys.size() && key_col(keys[j]) == key_col(keys[i]) &&
               key_row(keys[j]) == key_row(keys[j - 1]) + 1 && view.validations->at(keys[j]) == rule)
            ++j;
        // Scratch strings that die with this pass of the loop, which is why the record is pointed
        // at kept copies of them further down.
        std::string f1, f2;
        kstv_xlsx_validation v = validation_to_xlsx(rule, f1, f2);
        v.sheet = index;
        v.first_col = v.last_col = key_col(keys[i]);
        v.first_row = key_row(keys[i]);
        v.last_row = key_row(keys[j - 1]);
        v.formula1 = kept(job, f1).c_str();
        v.formula2 = kept(job, f2).c_str();
        v.error_title = kept(job, rule.error_title).c_str();
        v.error = kept(job, rule.error_message).c_str();
        v.prompt_title = kept(job, rule.input_title).c_str();
        v.prompt = kept(job, rule.input_message).c_str();
        job.validations.push_back(v);
        // j is at least i + 1, so the loop always advances, and each cell lands in exactly one
        // range.
        i = j;
    }
}

// An address (its fragment included), or after a leading "#" a place in the workbook.
void add_links(SaveXlsxJob& job, const SheetView& view, int32_t index) {
    for (const auto& [key, text] : *view.links) {
        if (text.empty()) continue;
        // "#Sheet2!A1" gives an empty target and the location "Sheet2!A1"; "page.htm#part" goes
        // whole into the target with an empty location. Empty texts are skipped above, so there is
        // a first character to test.
        const bool place = text[0] == '#';
        const std::string& target = kept(job, place ? std::string() : text);
        const std::string& location = kept(job, place ? text.substr(1) : std::string());
        job.links.push_back(kstv_xlsx_link{index, key_row(key), key_col(key), key_row(key), key_col(key), target.c_str(),
                                           location.c_str(), ""});
    }
}

// Searching backwards from position 0 can match only at the start, so the rest of a long text is
// not scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Sorts each drawing into a picture, a shape or a loss. The tests run in order: stored image bytes
// win over whatever the uri says, then text boxes and shapes, and what is left only raises a flag
// in losses.
void add_objects(SaveXlsxJob& job, const SheetView& view, int32_t index, const SheetSizes& sizes, SaveLosses& losses) {
    int32_t order = 0;  // the stacking order of the list
    for (const DrawObject& o : *view.objects) {
        // Counted before anything is skipped, so pictures and shapes, which go to separate lists,
        // share one sequence. An object that is not written leaves a gap but does not disturb the
        // order of the others.
        ++order;
        const kstv_xlsx_anchor a = anchor_of(sizes, o.col, o.row, o.x, o.y, o.width, o.height, o.two_cell);
        if (o.source_bytes && !o.source_bytes->empty()) {
            // The picture record has only a raw pointer to the image bytes, so the job also holds
            // on to their owner.
            job.object_bytes.push_back(o.source_bytes);
            job.pictures.push_back(kstv_xlsx_picture{index, o.source_bytes->data(),
                                                     static_cast<int32_t>(o.source_bytes->size()),
                                                     kept(job, o.source_format).c_str(), "", a, order});
            continue;
        }
        const bool text_box = starts_with(o.uri, "text://");
        if (text_box || (starts_with(o.uri, "shape://") && !o.geometry.empty())) {
            kstv_xlsx_shape s{};
            s.sheet = index;
            s.geometry = kept(job, o.geometry.empty() ? "rect" : o.geometry).c_str();
            // A text object with no geometry is a plain text box: a rectangle, filled white with a
            // dark grey line. Given a geometry, it is written as that shape with its own fill and
            // line, still carrying its text.
            s.text_box = text_box && o.geometry.empty() ? 1 : 0;
            s.text = kept(job, text_box ? o.uri.substr(7) : std::string()).c_str();
            s.fill = o.geometry.empty() ? 0xFFFFFFFFu : o.fill;
            s.line = o.geometry.empty() ? 0xFF595959u : o.line;
            s.anchor = a;
            s.order = order;
            job.shapes.push_back(s);
            continue;
        }
        if (starts_with(o.uri, "=IMAGE ")) continue;  // the formula makes it again
        if (starts_with(o.uri, "wordart://")) losses.wordart = true;
        else if (starts_with(o.uri, "eq://")) losses.equations = true;
        else if (starts_with(o.uri, "ole://") || starts_with(o.uri, "media://")) losses.embedded = true;
        else losses.shapes = true;
    }
}

// A chart as read is written back with its own part; any other is made from its record, with the
// first row left out when it holds no number (Calc draws no point for it, a header row).
void add_charts(SaveXlsxJob& job, const SheetView& view, int32_t index, const SheetSizes& sizes, SaveLosses& losses) {
    for (const Chart& c : *view.charts) {
        // Frames are placed from the sheet's corner.
        kstv_xlsx_chart out{};
        out.sheet = index;
        out.anchor = anchor_of(sizes, 0, 0, c.x, c.y, c.width, c.height, true);
        out.title = kept(job, c.title).c_str();
        out.show_legend = c.show_legend ? 1 : 0;
        out.kind = c.kind;
        // A negative kind can be written only from its source part. Other charts reuse the part
        // only while their content still equals what was read; once edited, they are made from the
        // record below.
        if (c.source && (c.kind < 0 || c.same_content(c.source->as_read))) {
            // The part and related pointers set below point into this source, so the job must keep
            // it for as long as the records are used.
            job.chart_sources.push_back(c.source);
            out.part = reinterpret_cast<const uint8_t*>(c.source->part.data());
            out.part_size = static_cast<int32_t>(c.source->part.size());
            auto& related = job.chart_related.emplace_back();
            for (const ChartPart& p : c.source->related)
                related.push_back(kstv_xlsx_related_part{p.id.c_str(), p.type.c_str(), p.target.c_str(), p.content_type.c_str(),
                                                         reinterpret_cast<const uint8_t*>(p.bytes.data()),
                                                         static_cast<int32_t>(p.bytes.size()), p.external ? 1 : 0});
            // Taken only after the list is full, since adding to a vector can move its storage.
            out.related = related.empty() ? nullptr : related.data();
            out.related_count = static_cast<int32_t>(related.size());
            job.charts.push_back(out);
            continue;
        }
        // The range may have been stored from either corner, so it is put in order before the
        // checks and the header test.
        const int32_t c0 = std::min(c.first_col, c.last_col), c1 = std::max(c.first_col, c.last_col);
        int32_t r0 = std::min(c.first_row, c.last_row);
        const int32_t r1 = std::max(c.first_row, c.last_row);
        // A chart of negative kind with no source arrives here too, and is reported as lost.
        if (c.kind < 0 || c.kind > 8 || c0 < 0 || r0 < 0 || c1 > kMaxCol || r1 > kMaxRow) {
            losses.charts = true;
            continue;
        }
        // A label column counts only if another column remains to hold values.
        const bool labels = c.first_col_labels != 0 && c0 < c1;
        // A range of one row is never shortened, so the chart keeps at least one row.
        if (r0 < r1 && view.sheet != nullptr) {
            bool number = false;
            // The label column is left out of the search, so a number there does not make a header
            // row look like data. For A1:B5 with labels and text in B1, the range written starts
            // at row 2.
            for (int32_t col = labels ? c0 + 1 : c0; col <= c1 && !number; ++col) {
                const int32_t kind = kstv_sheet_cell_kind(view.sheet, col, r0);
                number = kind == 1 || kind == 3;
            }
            if (!number) ++r0;
        }
        out.first_col = c0;
        out.last_col = c1;
        out.first_row = r0;
        out.last_row = r1;
        out.first_col_labels = labels ? 1 : 0;
        job.charts.push_back(out);
    }
}

// Both ranges include their ends, so touching on a single row or column counts: a filter ending at
// row 10 meets a table starting at row 10 if their columns overlap too.
bool shares_a_cell(const FilterRange& f, const WorkbookTable& t) {
    return t.first_row <= f.last_row && f.header_row <= t.last_row && t.first_col <= f.last_col && f.first_col <= t.last_col;
}

// The tab colour and the AutoFilter with the conditions its columns keep in the file. A filter
// over a table is the table's (the writer puts it there): it covers the table's columns only, and
// a table without a header row has no filter.
void add_tab_and_filter(SaveXlsxJob& job, const SheetView& view, int32_t index, SaveLosses& losses) {
    // Zero stands for no tab colour, and no record is made for it.
    if (view.tab_color != 0) job.tab_colors.push_back(kstv_xlsx_tab_color{index, view.tab_color});
    if (!view.autofilter_on) return;
    const FilterRange& r = view.autofilter_range;
    int32_t first_col = r.first_col, last_col = r.last_col;
    bool headless_table = false;
    // Reads the tables already in the job, so they must be added before the sheet's objects. The
    // first table that meets the filter decides.
    for (const WorkbookTable& t : job.tables)
        if (t.sheet == index && shares_a_cell(r, t)) {
            first_col = t.first_col;
            last_col = t.last_col;
            headless_table = t.header_rows != 1;
            break;
        }
    // Each filter gets its own list in the job, because its record points into that list.
    std::vector<kstv_xlsx_filter_column>& columns = job.filter_columns.emplace_back();
    if (view.autofilter_criteria != nullptr)
        for (const auto& [col, criterion] : *view.autofilter_criteria) {
            // Conditions can be stored for columns outside the filter's present range; these are
            // passed over without being reported.
            if (col < r.first_col || col > r.last_col) continue;
            kstv_xlsx_filter_column column{};
            FilterForFile kept = criterion_to_xlsx(criterion, col, column, job.object_texts, job.filter_values.emplace_back());
            // A condition that could be expressed is still lost if the table has no place for it:
            // with a filter over A:D on a table in B:C, one on column A is reported. A result of
            // `nothing` stays unreported.
            if (kept == FilterForFile::written && (col < first_col || col > last_col || headless_table))
                kept = FilterForFile::lost;
            switch (kept) {
                case FilterForFile::written: columns.push_back(column); break;
                case FilterForFile::lost: losses.filter_conditions = true; break;
                case FilterForFile::nothing: break;
            }
        }
    // Written even with no conditions, so the filter itself is kept, and with its own range, not
    // the table's. The column pointer is taken here because the list no longer grows.
    job.autofilters.push_back(kstv_xlsx_autofilter{index, r.header_row, r.first_col, r.last_row, r.last_col,
                                                   columns.empty() ? nullptr : columns.data(),
                                                   static_cast<int32_t>(columns.size())});
}

}  // namespace

// Called once per sheet, with index as its number in every record. Apart from the note authors and
// filter criteria, the view's maps and lists are used without a null check. Flags in losses are
// only ever raised, so one SaveLosses can gather the whole workbook.
void add_sheet_objects(SaveXlsxJob& job, const SheetView& view, int32_t index, SaveLosses& losses) {
    add_notes(job, view, index);
    add_validations(job, view, index);
    add_links(job, view, index);
    const SheetSizes sizes{*view.col_widths, *view.row_heights};
    add_objects(job, view, index, sizes, losses);
    add_charts(job, view, index, sizes, losses);
    add_tab_and_filter(job, view, index, losses);
}

// Returns one set of hidden rows per sheet, in sheet order, joining those of the AutoFilter with
// those of the in-place filters. The active sheet's state is read from the grid itself, the
// others' from their SheetState, so active_sheet must be a valid index.
std::vector<LineRuns> rows_hidden_by_filters(CellGrid& grid) {
    std::vector<LineRuns> out(grid.sheets.size());
    const int32_t active = grid.active_sheet;
    out[static_cast<size_t>(active)] = grid.autofilter_hidden_rows();
    std::vector<int32_t> others;
    for (size_t i = 0; i < grid.sheets.size(); ++i) {
        const SheetState& state = *grid.sheets[i];
        if (static_cast<int32_t>(i) != active && state.autofilter_on && !state.autofilter_criteria.empty())
            others.push_back(static_cast<int32_t>(i));
    }
    // autofilter_hidden_rows takes no sheet, so it has to run through on_sheets for the others.
    // Only sheets with a filter on and at least one criterion are listed, sparing the rest the
    // visit.
    grid.on_sheets(others, [&](int32_t i) { out[static_cast<size_t>(i)] = grid.autofilter_hidden_rows(); });
    // And the rows a Standard or Advanced Filter hides in place.
    for (size_t i = 0; i < grid.sheets.size(); ++i) {
        const bool active_one = static_cast<int32_t>(i) == active;
        const SheetState& state = *grid.sheets[i];
        if (!(active_one ? grid.filter_active : state.filter_active)) continue;
        // Added to what the AutoFilter gave, so a sheet with both kinds of filter gets the rows of
        // both.
        for (const auto& [first, last] : (active_one ? grid.filtered_rows : state.filtered_rows).runs())
            out[i].insert(first, last);
    }
    return out;
}

// Joins the names of what is lost with ", ", the save's own losses first, then what was not read.
// An empty result means there is nothing to tell the user.
std::string SaveLosses::names(const CellGrid& grid) const {
    std::vector<std::pair<bool, std::pair<const char*, const char*>>> items = {
        {charts, {"charts", "gráficos"}},
        {wordart, {"WordArt", "WordArt"}},
        {equations, {"equations", "ecuaciones"}},
        {embedded, {"media and embedded objects", "multimedia y objetos incrustados"}},
        {shapes, {"shapes", "formas"}},
        {filter_conditions || grid.unread_content.count(kUnreadFilterConditions) > 0,
         {"AutoFilter conditions", "condiciones de Autofiltro"}},
    };
    // What the file held and Calc did not read.
    static const std::pair<int32_t, std::pair<const char*, const char*>> kUnread[] = {
        {1, {"grouped shapes", "formas agrupadas"}},
        {2, {"connectors", "conectores"}},
        {3, {"embedded objects and controls", "objetos incrustados y controles"}},
        {4, {"pivot tables", "tablas dinámicas"}},
        {5, {"macros", "macros"}},
        {6, {"linked pictures", "imágenes vinculadas"}},
        {7, {"SmartArt diagrams", "diagramas SmartArt"}},
        {8, {"threaded comments", "comentarios encadenados"}},
        {kUnreadTabColor, {"tab colors", "colores de pestaña"}},
        {kUnreadLargeValidations, {"validations of large ranges", "validaciones de rangos grandes"}},
    };
    // The code need only be present in unread_content; how often it was met plays no part in the
    // message.
    for (const auto& [code, name] : kUnread) items.push_back({grid.unread_content.count(code) > 0, name});
    std::string out;
    for (const auto& [on, name] : items) {
        if (!on) continue;
        if (!out.empty()) out += ", ";
        // Each item carries its English and Spanish names, and the grid chooses between them.
        out += grid.spanish_text(name.first, name.second);
    }
    return out;
}

}  // namespace kestova::calc
