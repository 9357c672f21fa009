/*
 * Turns a worksheet's layout markup into plain records, with values out of range clamped or
 * dropped. Each rule is a template over a source of attributes, so the DOM functions and the
 * streaming scan apply the same limits and differ only in how they find the elements. The scan
 * makes one pass: it tracks depth and the enclosing element, lends the scanner to the cell reader
 * for the sheet data, and keeps some elements as raw slices. Those slices are views, so the
 * scanned bytes must stay alive until parse_worksheet_fragment has made documents of them.
 */
#include "xlsx_sheet_settings.hpp"

#include <cstdint>
#include <string_view>

#include "lenient_number.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_sheet_reader.hpp"
#include "xml_scanner.hpp"

namespace kestova::ooxml {

namespace {

// Attribute access over a DOM node or the scanner's current start tag.
struct DomAttributes {
    // May be null: pugixml then answers with a null attribute and an empty value, so a missing
    // element reads like one without attributes.
    pugi::xml_node node;
    bool has(const char* name) const { return static_cast<bool>(node.attribute(name)); }
    std::string_view get(const char* name) const { return node.attribute(name).value(); }
};

// Refers to the scanner instead of copying from it, so it answers for the tag the scanner stands
// on; the scan makes a new one for each start tag it looks into.
struct ScanAttributes {
    explicit ScanAttributes(const XmlScanner& s) : scanner(s) {}
    const XmlScanner& scanner;
    bool has(const char* name) const {
        std::string_view raw;
        return scanner.attribute(name, raw);
    }
    // Decoded like the DOM reader's values; a view lives until the next get().
    std::string_view get(const char* name) const {
        const std::string_view raw = scanner.attribute_or_empty(name);
        // Without an entity the raw bytes serve as they are, which spares a copy. The cut at the
        // first NUL matches the DOM side, where a value is a C string and ends there.
        if (raw.find('&') == std::string_view::npos) return raw.substr(0, raw.find('\0'));
        store.clear();
        append_decoded(store, raw);
        return store;
    }
    // Mutable so that the const get() can decode into it.
    mutable std::string store;
};

// Goes by the numeric value, so "2" counts as set just as "1" does; switch_on below compares the
// text instead.
template <class A>
int32_t flag(const A& a, const char* name) { return lenient_double(a.get(name)) != 0 ? 1 : 0; }
template <class A>
double decimal(const A& a, const char* name) { return lenient_double(a.get(name)); }
template <class A>
int64_t integer(const A& a, const char* name) { return lenient_int64(a.get(name)); }

// The sheet's size and the format's limits on what a column or row may carry.
constexpr int32_t kLastCol = 16383, kLastRow = 1048575;
constexpr double kMaxColWidth = 255, kMaxRowHeight = 409.5;
constexpr int32_t kMaxOutlineLevel = 7;

// A width or height within 0..most; 0 for one that is not above 0 or not a number.
double measure_within(double value, double most) { return value > 0 ? (value < most ? value : most) : 0; }

// The columns already given by a span. Spans may not overlap: a later one keeps only the columns
// no earlier one gave, up to the first it shares, so that all the spans of a sheet cover each
// column at most once, however many the file lists.
class ColumnCover {
public:
    // Trims [first, last] to its columns not yet covered, from first on, and covers them; false
    // when `first` is covered already.
    bool claim(int32_t first, int32_t& last) {
        // The index is in range only because the caller has clamped both ends to 0..kLastCol.
        if (covered_[static_cast<std::size_t>(first)]) return false;
        // With columns 3 to 5 covered, a claim of 1 to 8 covers 1 and 2 and comes back with last =
        // 2; columns 6 to 8 stay free for a later span.
        int32_t c = first;
        while (c <= last && !covered_[static_cast<std::size_t>(c)]) covered_[static_cast<std::size_t>(c++)] = true;
        // With last not below first on entry, c has moved at least once, so the span that is left
        // is never empty.
        last = c - 1;
        return true;
    }

private:
    // One flag per column. A column is marked once at most, so the work for a sheet is bounded by
    // its 16384 columns plus the number of spans listed.
    std::vector<bool> covered_ = std::vector<bool>(kLastCol + 1, false);
};

template <class A>
void add_column(const A& col, std::vector<kstv_xlsx_col>& cols, ColumnCover& cover) {
    const int64_t min = integer(col, "min");
    const int64_t max = integer(col, "max");
    // File columns count from 1, records from 0. A span that starts past the sheet is dropped (min
    // 16385 gives 16384, above kLastCol), while one that only ends past it is cut at the last
    // column.
    if (min <= 0 || max <= 0 || min - 1 > kLastCol) return;
    kstv_xlsx_col c{};
    c.first = clamp_to(min - 1, 0, kLastCol);
    // A span whose end lies before its start is taken as its first column alone: min 5 and max 3
    // give 4 to 4.
    c.last = max < min ? c.first : clamp_to(max - 1, 0, kLastCol);
    // May shorten c.last, so the record must be filled from the claimed span and not from max.
    if (!cover.claim(c.first, c.last)) return;
    c.width = measure_within(decimal(col, "width"), kMaxColWidth);
    c.hidden = flag(col, "hidden");
    c.outline_level = clamp_to(integer(col, "outlineLevel"), 0, kMaxOutlineLevel);
    // The style index until the caller resolves it.
    c.styled = clamp_to(integer(col, "style"), 0, INT32_MAX);
    cols.push_back(c);
}

// Appends one merged range. A reference without a colon is a single cell and gets equal corners;
// one with an unreadable corner adds nothing.
void add_merge(std::string_view ref, std::vector<kstv_xlsx_merge>& merges) {
    if (ref.empty()) return;
    CellRef first, last;
    const std::size_t colon = ref.find(':');
    if (colon == std::string_view::npos) {
        if (!parse_cell_ref(ref, first)) return;
        last = first;
    } else if (!parse_cell_ref(ref.substr(0, colon), first) || !parse_cell_ref(ref.substr(colon + 1), last)) {
        return;
    }
    merges.push_back({first.col, first.row, last.col, last.row});
}

template <class A>
void add_row(const A& row, std::vector<kstv_xlsx_row>& rows) {
    // Rows are known by their written number only; one without it gives no record, and its
    // position is not worked out here.
    if (!row.has("r")) return;
    const int64_t number = integer(row, "r");
    if (number <= 0 || number - 1 > kLastRow) return;
    // A style index counts only when customFormat is set and the index is above 0.
    const bool formatted = flag(row, "customFormat") != 0 && integer(row, "s") > 0;
    // The test is on presence, not value: hidden="0" still makes a record. A customHeight alone
    // does not.
    if (!row.has("ht") && !row.has("hidden") && !row.has("outlineLevel") && !formatted) return;
    // Rows come in order, each once: a sheet has at most one record for each.
    if (rows.size() > static_cast<std::size_t>(kLastRow)) return;
    kstv_xlsx_row out{};
    // The check above keeps this at 1048575 or less, so the narrowing loses nothing.
    out.row = static_cast<int32_t>(number - 1);
    out.height = measure_within(decimal(row, "ht"), kMaxRowHeight);
    out.hidden = flag(row, "hidden");
    out.custom_height = flag(row, "customHeight");
    out.outline_level = clamp_to(integer(row, "outlineLevel"), 0, kMaxOutlineLevel);
    // The style index until the caller resolves it.
    out.styled = formatted ? clamp_to(integer(row, "s"), 0, INT32_MAX) : 0;
    rows.push_back(out);
}

// Orientation is 0 for anything but the two known words. A scale outside 10 to 400 or a paper size
// outside 1 to 255 leaves its field as it was, so what initial_page_setup put there stands.
template <class A>
void page_setup_from(const A& page, kstv_xlsx_pagesetup& setup) {
    const std::string_view orientation = page.get("orientation");
    setup.orientation = orientation == "portrait" ? 1 : orientation == "landscape" ? 2 : 0;
    const int64_t scale = integer(page, "scale");
    if (scale >= 10 && scale <= 400) setup.scale = static_cast<int32_t>(scale);
    const int64_t paper = integer(page, "paperSize");
    if (paper >= 1 && paper <= 255) setup.paper_size = static_cast<int32_t>(paper);
    // Presence is tested apart from the value: a written 0 is kept as 0, and only a missing
    // attribute gives -1, so the caller can tell the two apart.
    setup.fit_width = page.has("fitToWidth") ? clamp_to(integer(page, "fitToWidth"), 0, 32767) : -1;
    setup.fit_height = page.has("fitToHeight") ? clamp_to(integer(page, "fitToHeight"), 0, 32767) : -1;
}

template <class A>
void view_from(const A& view, kstv_xlsx_pagesetup& setup) {
    const int64_t zoom = integer(view, "zoomScale");
    // An unusable zoom writes 0 here, where an unusable scale above writes nothing.
    setup.zoom = zoom >= 10 && zoom <= 400 ? static_cast<int32_t>(zoom) : 0;
    // Grid lines show unless the file says otherwise, so only an explicit "0" or "false" hides
    // them; a missing attribute gives 0.
    const std::string_view grid = view.get("showGridLines");
    setup.hide_grid = grid == "0" || grid == "false" ? 1 : 0;
}

// Takes the numbers as written, without limits. Both front ends call it only when the element
// exists, so without one the margins stay at their initial zeros.
template <class A>
void margins_from(const A& margins, kstv_xlsx_pagesetup& setup) {
    setup.margin_left = decimal(margins, "left");
    setup.margin_right = decimal(margins, "right");
    setup.margin_top = decimal(margins, "top");
    setup.margin_bottom = decimal(margins, "bottom");
    setup.margin_header = decimal(margins, "header");
    setup.margin_footer = decimal(margins, "footer");
}

template <class A>
void print_options_from(const A& options, kstv_xlsx_pagesetup& setup) {
    setup.h_centered = flag(options, "horizontalCentered");
    setup.v_centered = flag(options, "verticalCentered");
}

// An xsd:boolean: "1" or "true".
template <class A>
int32_t switch_on(const A& a, const char* name) {
    // Any other text, and a missing attribute, is off.
    const std::string_view v = a.get(name);
    return v == "1" || v == "true" ? 1 : 0;
}

template <class A>
void print_switches_from(const A& options, int32_t& grid_lines, int32_t& headings) {
    grid_lines = switch_on(options, "gridLines");
    headings = switch_on(options, "headings");
}

template <class A>
void pane_from(const A& pane, kstv_xlsx_pagesetup& setup) {
    const std::string_view state = pane.get("state");
    // Only frozen panes give counts of columns and rows. In a plain split the same attributes are
    // distances, and reading them as counts would freeze far too much.
    if (state != "frozen" && state != "frozenSplit") return;
    setup.frozen_cols = clamp_to(integer(pane, "xSplit"), 0, 16383);
    setup.frozen_rows = clamp_to(integer(pane, "ySplit"), 0, 1048575);
}

}  // namespace

kstv_xlsx_pagesetup initial_page_setup() {
    kstv_xlsx_pagesetup setup{};
    // Set here because a scan that meets no pageSetup element never runs page_setup_from, and 0
    // would then pass for a written value.
    setup.fit_width = setup.fit_height = -1;
    return setup;
}

std::vector<kstv_xlsx_col> read_columns(pugi::xml_node worksheet, double& default_width) {
    default_width = measure_within(decimal(DomAttributes{worksheet.child("sheetFormatPr")}, "defaultColWidth"), kMaxColWidth);
    std::vector<kstv_xlsx_col> cols;
    // One cover serves all spans of the sheet; a new one for each would let them overlap.
    ColumnCover cover;
    // A null node ends the loop, so a sheet without a cols element gives an empty list.
    for (pugi::xml_node col = worksheet.child("cols").child("col"); col; col = col.next_sibling("col"))
        add_column(DomAttributes{col}, cols, cover);
    return cols;
}

std::vector<kstv_xlsx_merge> read_merges(pugi::xml_node worksheet) {
    std::vector<kstv_xlsx_merge> merges;
    for (pugi::xml_node m = worksheet.child("mergeCells").child("mergeCell"); m; m = m.next_sibling("mergeCell"))
        add_merge(m.attribute("ref").value(), merges);
    return merges;
}

// The DOM counterpart of RowCollector: both pass each row to add_row, so both keep the same rows.
std::vector<kstv_xlsx_row> read_rows(pugi::xml_node worksheet, double& default_height) {
    default_height =
        measure_within(decimal(DomAttributes{worksheet.child("sheetFormatPr")}, "defaultRowHeight"), kMaxRowHeight);
    std::vector<kstv_xlsx_row> rows;
    for (pugi::xml_node row = worksheet.child("sheetData").child("row"); row; row = row.next_sibling("row"))
        add_row(DomAttributes{row}, rows);
    return rows;
}

kstv_xlsx_pagesetup read_page_setup(pugi::xml_node worksheet, const XlsxPrintArea& print_area) {
    kstv_xlsx_pagesetup setup = initial_page_setup();
    // Run even when the element is missing: a null node reads as no attributes and gives
    // orientation 0 and -1 for the pages.
    page_setup_from(DomAttributes{worksheet.child("pageSetup")}, setup);
    view_from(DomAttributes{worksheet.child("sheetViews").child("sheetView")}, setup);
    if (const pugi::xml_node margins = worksheet.child("pageMargins")) margins_from(DomAttributes{margins}, setup);
    print_options_from(DomAttributes{worksheet.child("printOptions")}, setup);
    if (const pugi::xml_node pane = worksheet.child("sheetViews").child("sheetView").child("pane"))
        pane_from(DomAttributes{pane}, setup);
    // The print area does not come from the worksheet element; the caller's values are copied
    // unchanged.
    setup.print_first_col = print_area.first_col;
    setup.print_first_row = print_area.first_row;
    setup.print_last_col = print_area.last_col;
    setup.print_last_row = print_area.last_row;
    return setup;
}

void read_print_switches(pugi::xml_node worksheet, int32_t& grid_lines, int32_t& headings) {
    print_switches_from(DomAttributes{worksheet.child("printOptions")}, grid_lines, headings);
}

namespace {

// The rows of a sheet with their own height, visibility, level or format, as the cells pass them.
class RowCollector final : public SheetDataCells::RowHook {
public:
    explicit RowCollector(std::vector<kstv_xlsx_row>& rows) : rows_(rows) {}
    // Called while the scanner still stands on the row's start tag, since the attributes are read
    // from there.
    void row(const XmlScanner& scanner) override { add_row(ScanAttributes(scanner), rows_); }

private:
    std::vector<kstv_xlsx_row>& rows_;
};

// The xmlns attributes of the current start tag, written out again.
std::string namespace_declarations(const XmlScanner& scanner) {
    // Each declaration starts with a space, so parse_worksheet_fragment can put the result
    // straight behind its tag name.
    std::string out;
    for (const auto& [name, value] : scanner.attributes()) {
        if (name != "xmlns" && name.substr(0, 6) != "xmlns:") continue;
        out += ' ';
        out += name;
        out += "=\"";
        out += value;
        out += '"';
    }
    return out;
}

// Where the scan keeps an element of this name whole; null for one it reads as it goes.
std::string_view* kept_element(WorksheetSettings& out, std::string_view name) {
    // The view pointed to does double duty: scan_worksheet takes it as "not seen yet" while it is
    // empty, and fills it at the end tag.
    if (name == "hyperlinks") return &out.hyperlinks;
    if (name == "dataValidations") return &out.data_validations;
    if (name == "sheetPr") return &out.sheet_properties;
    if (name == "autoFilter") return &out.auto_filter;
    if (name == "headerFooter") return &out.header_footer;
    if (name == "sheetProtection") return &out.sheet_protection;
    return nullptr;
}

}  // namespace

bool parse_worksheet_fragment(const WorksheetSettings& settings, std::string_view element, pugi::xml_document& doc) {
    std::string text = "<fragment" + settings.root_namespaces + ">";
    text += element;
    text += "</fragment>";
    // load_buffer parses a copy of its own, so the document does not depend on the local string.
    return static_cast<bool>(doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8));
}

bool scan_worksheet(std::string_view bytes, bool want_rows, WorksheetSettings& out, SheetDataCells& cells) {
    // A byte order mark is no markup, so the scanner starts behind it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    XmlScanner scanner(bytes.data(), bytes.data() + bytes.size());
    // The first child of each name counts, as a DOM lookup by name would find it.
    enum class Inside { other, cols, merge_cells, sheet_views };
    // Which depth 2 element is open. It is set only for the first of its name and reset at each
    // end tag of that depth, so the children of a second cols or mergeCells are passed over.
    Inside inside = Inside::other;
    ColumnCover cover;
    bool seen_format = false, seen_cols = false, seen_data = false, seen_merges = false, seen_setup = false,
         seen_margins = false, seen_options = false, seen_views = false, seen_view = false, seen_pane = false;
    // True between the first sheetView's start and end tags, so that a pane in a later view is not
    // taken.
    bool in_first_view = false;
    const char* cf_start = nullptr;
    const char* kept_start = nullptr;  // an element kept whole, and where it goes
    std::string_view kept_name;
    std::string_view* kept = nullptr;
    bool in_root = false;
    const char* before = scanner.position();
    for (;;) {
        // Where the last event ended, this one begins: a slice kept from here includes the start
        // tag itself.
        before = scanner.position();
        const XmlScanner::Event e = scanner.next();
        // What was stored before the error stays in out, so the settings are complete only when
        // the result is true.
        if (e == XmlScanner::Event::error) return false;
        if (e == XmlScanner::Event::done) return true;
        if (e == XmlScanner::Event::text) continue;
        const std::size_t d = scanner.depth();
        const std::string_view name = scanner.name();
        // End tags carry the depth of their start tags: 1 for the root, 2 for its children.
        if (e == XmlScanner::Event::end) {
            if (d == 1) in_root = false;
            if (d == 2 && in_root && cf_start != nullptr && name == "conditionalFormatting") {
                // The scanner now stands just past the end tag, so the slice covers the whole
                // element.
                out.conditional_formats.emplace_back(cf_start, static_cast<std::size_t>(scanner.position() - cf_start));
                cf_start = nullptr;
            }
            if (d == 2 && in_root && kept_start != nullptr && kept != nullptr && name == kept_name) {
                *kept = std::string_view(kept_start, static_cast<std::size_t>(scanner.position() - kept_start));
                kept_start = nullptr;
                kept = nullptr;
            }
            if (d == 3 && inside == Inside::sheet_views) in_first_view = false;
            if (d == 2) inside = Inside::other;
            continue;
        }
        if (d == 1) {
            // The first top-level <worksheet> counts, as a DOM lookup by name finds it.
            in_root = !out.is_worksheet && name == "worksheet";
            if (in_root) {
                out.is_worksheet = true;
                out.root_namespaces = namespace_declarations(scanner);
            }
            continue;
        }
        // Other top-level elements are still scanned, so an error in one fails the part, but
        // nothing is taken from them.
        if (!in_root) continue;
        const ScanAttributes a(scanner);
        if (d == 2) {
            if (name == "sheetFormatPr" && !seen_format) {
                seen_format = true;
                out.default_col_width = measure_within(decimal(a, "defaultColWidth"), kMaxColWidth);
                out.default_row_height = measure_within(decimal(a, "defaultRowHeight"), kMaxRowHeight);
            } else if (name == "cols" && !seen_cols) {
                seen_cols = true;
                inside = Inside::cols;
            } else if (name == "sheetData" && !seen_data) {
                // The cells are read in the same pass, up to the element's end; of what lies there
                // the settings want only the rows' own attributes.
                seen_data = true;
                RowCollector rows(out.rows);
                // Returns with the scanner past the element's end tag. This loop therefore gets no
                // end event for it and needs no Inside value.
                if (!cells.read(scanner, d, want_rows ? &rows : nullptr)) return false;
            } else if (name == "mergeCells" && !seen_merges) {
                seen_merges = true;
                inside = Inside::merge_cells;
            } else if (name == "pageSetup" && !seen_setup) {
                seen_setup = true;
                page_setup_from(a, out.setup);
            } else if (name == "pageMargins" && !seen_margins) {
                seen_margins = true;
                margins_from(a, out.setup);
            } else if (name == "conditionalFormatting") {
                // No seen flag here: every such element is kept, in file order.
                cf_start = before;
            } else if (std::string_view* whole = kept_element(out, name); whole != nullptr && whole->empty()) {
                // Only noted here and stored at the end tag. A stored slice holds at least the
                // tags, so it is never empty and a second element of the name is ignored.
                kept_start = before;
                kept_name = name;
                kept = whole;
            } else if (name == "sheetViews" && !seen_views) {
                seen_views = true;
                inside = Inside::sheet_views;
            } else if (name == "printOptions" && !seen_options) {
                seen_options = true;
                // One element feeds two readings: centring goes by number into the setup, the two
                // switches go by text into fields of their own.
                print_options_from(a, out.setup);
                print_switches_from(a, out.print_grid_lines, out.print_headings);
            }
        } else if (d == 3) {
            if (inside == Inside::cols && name == "col") {
                add_column(a, out.cols, cover);
            } else if (inside == Inside::merge_cells && name == "mergeCell") {
                add_merge(a.get("ref"), out.merges);
            } else if (inside == Inside::sheet_views && name == "sheetView" && !seen_view) {
                seen_view = true;
                in_first_view = true;
                view_from(a, out.setup);
            }
        } else if (d == 4 && in_first_view && name == "pane" && !seen_pane) {
            seen_pane = true;
            pane_from(a, out.setup);
        }
    }
}

}  // namespace kestova::ooxml
