/*
 * Reads a workbook and hands its sheets to callbacks, in a styled form with formats and settings
 * and in two plain forms with values only. An entry point opens the archive, loads the shared
 * strings, finds its sheets and takes them through load_worksheet and then deliver_cells, into a
 * sink that shapes the record for its callback. A part that can be scanned as UTF-8 is read in one
 * pass with some elements kept as fragments, while another part becomes a DOM; worksheet_element
 * hides that difference from the code after it. Strings, styles and marks are read before the
 * sheets because the cells depend on them.
 */
#include "xlsx_import.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

#include "opened_package.hpp"
#include "package_reader.hpp"
#include "xlsx_autofilter.hpp"
#include "xlsx_shared_strings.hpp"
#include "xlsx_sheet_properties.hpp"
#include "xlsx_sheet_reader.hpp"
#include "xlsx_comments.hpp"
#include "xlsx_conditional_formats.hpp"
#include "xlsx_drawings.hpp"
#include "xlsx_hyperlinks.hpp"
#include "xlsx_validations.hpp"
#include "xml_namespaces.hpp"
#include "xlsx_sheet_settings.hpp"
#include "xlsx_styles.hpp"
#include "xlsx_table_parts.hpp"
#include "xlsx_workbook.hpp"
#include "xml_scanner.hpp"

namespace kestova::ooxml {

namespace {

// Skipped parts do not make the import fail: the code stays KSTV_OK and the message alone tells
// what was left out.
ImportOutcome finished(const ImportReport& report) { return {KSTV_OK, report.message()}; }

// A worksheet part read and found well-formed: UTF-8 parts are scanned as a stream in one pass
// (settings and cells, the cells kept for later), others parsed as a DOM.
struct WorksheetPart {
    PartStatus status = PartStatus::missing;
    // Tells which half of the struct holds the sheet: settings and cells when true, dom when
    // false.
    bool scanned = false;
    // On the DOM path the bytes are moved into the parser and must not be read afterwards; on the
    // scan path they stay with the part.
    PartBytes bytes;
    WorksheetSettings settings;
    // Null unless the part was scanned, so it may be followed only after checking that flag.
    std::unique_ptr<SheetDataCells> cells;
    XmlPart dom;
};

// What the cell rules of a sheet need beside its part.
struct CellSources {
    // Held by reference, so the string table must outlive the sources and the parts loaded with
    // them.
    const std::vector<std::string>& strings;
    // Null in the plain readers, which do not look for dynamic arrays.
    const DynamicArrayMarks* marks = nullptr;
};

// False when the sheet has nothing to deliver; what could not be read is noted (refusals are
// noted by read_part).
bool load_worksheet(Package& package, const XlsxSheetEntry& sheet, bool want_rows, const CellSources& sources,
                    WorksheetPart& out) {
    out.bytes = package.read_part(sheet.part);
    PartStatus status = out.bytes.status;
    if (out.bytes.ok()) {
        const std::string_view text(out.bytes.data.get(), out.bytes.size);
        if (scannable_as_utf8(text)) {
            out.scanned = true;
            // The cells are stored and not delivered during the scan, so a part that proves
            // malformed near its end delivers none of its cells instead of the first half.
            out.cells = std::make_unique<SheetDataCells>(sources.strings, sources.marks);
            if (!scan_worksheet(text, want_rows, out.settings, *out.cells)) status = PartStatus::malformed;
        } else {
            Package::parse_xml(std::move(out.bytes), out.dom);
            status = out.dom.status;
        }
    }
    // The status is stored even on failure, because import_plain_first tells a malformed sheet
    // from a missing one by it.
    out.status = status;
    if (status == PartStatus::ok) return true;
    if (status == PartStatus::missing || status == PartStatus::malformed)
        package.report().skipped("sheet '" + sheet.name + "' (" + sheet.part + ") " + status_text(status));
    return false;
}

// Returns the number of cells delivered, which the callers add up for the log. A scanned part
// whose root turned out not to be a worksheet delivers nothing and counts 0. Call it only after
// load_worksheet returned true.
int64_t deliver_cells(WorksheetPart& part, const CellSources& sources, CellSink& sink) {
    if (part.scanned) return part.settings.is_worksheet ? part.cells->deliver(sink) : 0;
    return read_sheet_cells(part.dom.doc.child("worksheet"), sources.strings, sink, sources.marks);
}

// Gives callbacks a plain null for an empty list, since data() of an empty vector may or may not
// be null.
template <class T>
const T* array_or_null(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

// Clamps and does not wrap: a size of 3000000000 becomes 2147483647, where a bare cast could give
// a negative count.
int32_t count_of(std::size_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

// Passes cells on with their resolved formats, through one record that is reused for the whole
// sheet. The callback sees the same address each time and its content changes with the next cell,
// so it must copy what it keeps. fn must be set; blank_fn may be null, and blank cells are then
// dropped.
class StyledSink final : public CellSink {
public:
    StyledSink(int32_t sheet, const XlsxStyles& styles, kstv_xlsx_cell_ms_fn fn, void* user,
               kstv_xlsx_cell_ms_fn blank_fn = nullptr)
        : styles_(styles), fn_(fn), blank_fn_(blank_fn), user_(user) {
        out_.sheet = sheet;
    }
    void cell(const SheetCell& c) override { deliver(c, fn_); }
    void blank(const SheetCell& c) override {
        if (blank_fn_ != nullptr) deliver(c, blank_fn_);
    }

private:
    // One record for the sheet: its style block is copied again only when the style changes.
    void deliver(const SheetCell& c, kstv_xlsx_cell_ms_fn fn) {
        const ResolvedStyle& style = find_style(styles_, c.style);
        // Comparing addresses is enough because equal styles at different addresses only cost one
        // more copy. For cells with styles 4, 4, 7 the block is copied twice.
        if (&style != last_style_) {
            out_.num_fmt = style.num_fmt;
            out_.style = style.style;
            out_.num_fmt_code = style.num_fmt_code;
            last_style_ = &style;
        }
        out_.row = c.row;
        out_.col = c.col;
        out_.type = c.type;
        // Text and formula cells report 0, so no number of an earlier cell remains in the shared
        // record.
        out_.number = c.type != 0 ? c.number : 0;
        out_.text = nullptr;
        out_.formula = nullptr;
        // Both pointers were cleared just above, so at most one is set. Type 0 fills formula or
        // text, type 2 gives its number and its text, and type 1 gives the number alone.
        if (c.type == 0) (c.formula ? out_.formula : out_.text) = c.text;
        else if (c.type == 2) out_.text = c.text;
        out_.spill = c.spill;
        out_.spill_rows = c.spill_rows;
        out_.spill_cols = c.spill_cols;
        fn(&out_, user_);
    }

    const XlsxStyles& styles_;
    kstv_xlsx_cell_ms_fn fn_, blank_fn_;
    void* user_;
    kstv_xlsx_cell_ms out_{};
    const ResolvedStyle* last_style_ = nullptr;
};

// The plain callbacks know text and numbers only: a logical reaches them as its text.
int32_t plain_type(const SheetCell& c) { return c.type == 1 ? 1 : 0; }
// Must agree with plain_type: a cell of type 2 goes out as type 0 with number 0, and only its text
// carries the value.
double plain_number(const SheetCell& c) { return c.type == 1 ? c.number : 0; }

// The plain callbacks carry formulas as text, so a string that begins with "=" gets an apostrophe
// in front and stays text when the caller stores it.
class PlainText {
public:
    // Text "=A1" becomes "'=A1", while a formula cell or a number passes unchanged. The quoted
    // result points into quoted_ and lasts until the next call that quotes, so it must be used
    // before the next cell. Text of a type 0 cell must not be null, as its first character is
    // read.
    const char* of(const SheetCell& c) {
        if (c.type != 0 || c.formula || c.text[0] != '=') return c.text;
        quoted_.clear();
        quoted_.push_back('\'');
        quoted_.append(c.text);
        return quoted_.c_str();
    }

private:
    std::string quoted_;
};

// Feeds the plain callback that also takes a sheet number. Argument order follows
// kstv_xlsx_sheet_cell_fn, and fn must be set because it is called without a check.
class MultiSink final : public CellSink {
public:
    MultiSink(int32_t sheet, kstv_xlsx_sheet_cell_fn fn, void* user) : sheet_(sheet), fn_(fn), user_(user) {}
    void cell(const SheetCell& c) override {
        fn_(sheet_, c.row, c.col, plain_type(c), plain_number(c), text_.of(c), user_);
    }

private:
    int32_t sheet_;
    kstv_xlsx_sheet_cell_fn fn_;
    void* user_;
    PlainText text_;
};

// The same plain conversion as MultiSink, for a callback that has no sheet argument.
class FirstSheetSink final : public CellSink {
public:
    FirstSheetSink(kstv_xlsx_cell_fn fn, void* user) : fn_(fn), user_(user) {}
    void cell(const SheetCell& c) override { fn_(c.row, c.col, plain_type(c), plain_number(c), text_.of(c), user_); }

private:
    kstv_xlsx_cell_fn fn_;
    void* user_;
    PlainText text_;
};

// Relationship types of a sheet whose content the reader does not read, and what it is.
struct UnreadKind {
    std::string_view type;
    int32_t what;
};
// Attributes of a sheet's protection handed on at most.
constexpr std::size_t kMaxProtectionAttributes = 64;
// The unread kinds the worksheet itself gives.
constexpr int32_t kUnreadFilterConditions = 9, kUnreadTabColor = 10;
// Several types may share a number: a sheet with a ctrlProp and an oleObject relationship reports
// 3 once, as deliver_sheet_extras remembers the numbers already told.
constexpr UnreadKind kUnreadRelations[] = {
    {"pivotTable", 4}, {"ctrlProp", 3}, {"oleObject", 3}, {"package", 3}, {"threadedComment", 8},
};

// Decides whether deliver_sheet_extras runs at all. A new callback served there must be added here
// too, or it stays silent unless another one is set.
bool wants_sheet_extras(const StyledCallbacks& cb) {
    return cb.note || cb.validation || cb.link || cb.picture || cb.chart || cb.shape || cb.unread;
}

// The sheet's <hyperlinks> and <dataValidations>, from the DOM or from the scan's fragments.
void deliver_sheet_elements(int32_t i, const XlsxSheetEntry& sheet, const WorksheetPart& part,
                            const std::vector<XlsxRelationship>& rels, const StyledCallbacks& cb, ImportReport& report) {
    pugi::xml_node links, validations;
    // These documents own the nodes that links and validations point to, so they are declared
    // outside the branches and live until both readers have run.
    pugi::xml_document links_doc, validations_doc;
    if (part.scanned) {
        // The parsed fragment sits inside a wrapper element, hence the two first_child steps. An
        // absent fragment or one that does not parse leaves the node empty, and the reader below
        // is not called.
        if (!part.settings.hyperlinks.empty() && parse_worksheet_fragment(part.settings, part.settings.hyperlinks, links_doc))
            links = links_doc.first_child().first_child();
        if (!part.settings.data_validations.empty() &&
            parse_worksheet_fragment(part.settings, part.settings.data_validations, validations_doc))
            validations = validations_doc.first_child().first_child();
    } else {
        const pugi::xml_node worksheet = child_element(part.dom.doc, kNsSpreadsheet, "worksheet");
        links = child_element(worksheet, kNsSpreadsheet, "hyperlinks");
        validations = child_element(worksheet, kNsSpreadsheet, "dataValidations");
    }
    if (cb.link && links) read_hyperlinks(links, i, sheet.name, rels, report, cb.link, cb.user);
    if (cb.validation && validations) read_validations(validations, i, sheet.name, report, cb.validation, cb.user);
}

// What a sheet holds beside its cells: notes, validations, links and the objects of its drawing.
void deliver_sheet_extras(Package& package, int32_t i, const XlsxSheetEntry& sheet, const WorksheetPart& part,
                          const std::vector<XlsxRelationship>& rels, const StyledCallbacks& cb) {
    deliver_sheet_elements(i, sheet, part, rels, cb, package.report());
    if (cb.note) read_sheet_notes(package, i, sheet.name, sheet.part, rels, cb.note, cb.user);
    DrawingCallbacks drawing;
    drawing.picture = cb.picture;
    drawing.chart = cb.chart;
    drawing.shape = cb.shape;
    drawing.unread = cb.unread;
    drawing.user = cb.user;
    // Also read when only unread is wanted, because the drawing reader receives that callback as
    // well.
    if (cb.picture || cb.chart || cb.shape || cb.unread) read_sheet_drawing(package, i, sheet, rels, drawing);
    if (cb.unread) {
        // Lives for one sheet, so each sheet reports its own kinds again.
        std::vector<int32_t> told;
        for (const XlsxRelationship& rel : rels)
            for (const UnreadKind& k : kUnreadRelations)
                if (relationship_type_is(rel.type, k.type) && std::find(told.begin(), told.end(), k.what) == told.end()) {
                    told.push_back(k.what);
                    cb.unread(i, k.what, cb.user);
                }
    }
}

// A kept element of the scan as a node of its own document, or the DOM's child of that name.
pugi::xml_node worksheet_element(const WorksheetPart& part, std::string_view scanned, const char* name,
                                 pugi::xml_document& holder) {
    // The DOM branch leaves holder untouched, while the scan branch returns a node owned by it.
    // The caller must therefore keep holder alive as long as it uses the node or strings taken
    // from it. An empty node stands for both an absent element and a fragment that failed to
    // parse.
    if (!part.scanned) return child_element(child_element(part.dom.doc, kNsSpreadsheet, "worksheet"), kNsSpreadsheet, name);
    if (scanned.empty() || !parse_worksheet_fragment(part.settings, scanned, holder)) return {};
    return holder.first_child().first_child();
}

// The sheet's tab colour and AutoFilter, else its tables' filter; what does not read is told as
// unread.
void deliver_tab_and_filter(Package& package, int32_t i, const XlsxSheetEntry& sheet, const WorksheetPart& part,
                            const std::vector<XlsxRelationship>& rels, const StyledCallbacks& cb,
                            const ThemeColors& theme) {
    if (cb.tab_color || cb.unread) {
        pugi::xml_document holder;
        // Three outcomes follow: a nonzero colour goes to tab_color, a colour that is given but
        // came out as 0 is told as unread, and a sheet without one stays silent. A colour that was
        // read is not reported as unread when tab_color is null.
        const TabColorRead tab =
            read_tab_color(worksheet_element(part, part.settings.sheet_properties, "sheetPr", holder), theme);
        if (tab.color != 0 && cb.tab_color) {
            const kstv_xlsx_tab_color record{i, tab.color};
            cb.tab_color(&record, cb.user);
        } else if (tab.given && tab.color == 0 && cb.unread) {
            cb.unread(i, kUnreadTabColor, cb.user);
        }
    }
    if (cb.autofilter || cb.unread) {
        pugi::xml_document holder;
        AutoFilterRead filter = read_autofilter(worksheet_element(part, part.settings.auto_filter, "autoFilter", holder));
        SheetTableFilter tables = read_sheet_table_filter(package, sheet.part, rels);
        // Taken before the filter may be replaced below, so conditions dropped from the sheet's
        // own filter or from the tables are both counted.
        bool left_out = filter.left_out() || tables.left_out;
        // One filter per sheet is delivered and the sheet's own comes first. If the tables have
        // one as well, it is not delivered and the sheet is told as unread with 9.
        if (!filter.present()) filter = std::move(tables.filter);
        else if (tables.filter.present()) left_out = true;
        if (filter.present() && cb.autofilter) cb.autofilter(&filter.record(i), cb.user);
        if (left_out && cb.unread) cb.unread(i, kUnreadFilterConditions, cb.user);
    }
}

// The sheet's print switches and its headers and footers, when it sets any.
void deliver_print(int32_t i, const WorksheetPart& part, const StyledCallbacks& cb) {
    // Owns the header and footer strings that print points to, so it must outlive the callback.
    pugi::xml_document holder;
    const pugi::xml_node hf = worksheet_element(part, part.settings.header_footer, "headerFooter", holder);
    // With an empty hf pugixml yields "" and not null, so the fields can be dereferenced below
    // without a check.
    const auto text = [&](const char* name) { return hf.child(name).text().get(); };
    const auto on = [&](const char* name) {
        const std::string_view v = hf.attribute(name).value();
        return v == "1" || v == "true" ? 1 : 0;
    };
    const kstv_xlsx_sheet_print print{i,
                                      part.settings.print_grid_lines,
                                      part.settings.print_headings,
                                      on("differentOddEven"),
                                      on("differentFirst"),
                                      text("oddHeader"),
                                      text("oddFooter"),
                                      text("evenHeader"),
                                      text("evenFooter"),
                                      text("firstHeader"),
                                      text("firstFooter")};
    const bool any_text = *print.odd_header || *print.odd_footer || *print.even_header || *print.even_footer ||
                          *print.first_header || *print.first_footer;
    // A sheet with no switch on and six empty texts makes no call, so a caller has to start from
    // those defaults itself.
    if (print.grid_lines || print.headings || print.different_odd_even || print.different_first || any_text)
        cb.sheet_print(&print, cb.user);
}

// The sheet's protection as the file states it, when it has one.
void deliver_protection(int32_t i, const WorksheetPart& part, const StyledCallbacks& cb) {
    pugi::xml_document holder;
    const pugi::xml_node element = worksheet_element(part, part.settings.sheet_protection, "sheetProtection", holder);
    if (!element) return;
    // Parallel lists: names[k] belongs to values[k]. They hold pointers into the document, which
    // stays alive through the callback. An element without attributes is still reported, with a
    // count of 0, because its presence alone is information.
    std::vector<const char*> names, values;
    for (pugi::xml_attribute a = element.first_attribute(); a && names.size() < kMaxProtectionAttributes;
         a = a.next_attribute()) {
        names.push_back(a.name());
        values.push_back(a.value());
    }
    const kstv_xlsx_sheet_protection protection{i, names.data(), values.data(), count_of(names.size())};
    cb.sheet_protection(&protection, cb.user);
}

// Delivers what describes the sheet before its cells. On the DOM path it first fills the settings
// that the scan would have filled, so the rest works on one struct. It changes part.settings in
// place and must run once per part: resolve_line turns a style index into a flag, and a second run
// would take that flag 1 for style index 1.
void deliver_settings(int32_t i, WorksheetPart& part, const StyledCallbacks& cb, const XlsxPrintArea& area,
                      const XlsxStyles& styles) {
    if (!part.scanned) {
        const pugi::xml_node worksheet = part.dom.doc.child("worksheet");
        WorksheetSettings& s = part.settings;
        s.cols = read_columns(worksheet, s.default_col_width);
        s.merges = read_merges(worksheet);
        s.rows = read_rows(worksheet, s.default_row_height);
        s.setup = read_page_setup(worksheet, area);
        read_print_switches(worksheet, s.print_grid_lines, s.print_headings);
    }
    WorksheetSettings& s = part.settings;
    // Style indices of columns and rows become their formats.
    const auto resolve_line = [&](auto& line) {
        // Index 0 is treated as no style of its own, so such a line gets an empty ResolvedStyle.
        const ResolvedStyle r = line.styled > 0 ? lookup_style(styles, line.styled) : ResolvedStyle{};
        // An index past the table is not flagged as styled: with 3 resolved styles, index 5 gives
        // 0 and index 2 gives 1.
        const bool any = line.styled > 0 && static_cast<std::size_t>(line.styled) < styles.resolved.size();
        line.styled = any ? 1 : 0;
        line.num_fmt = r.num_fmt;
        line.num_fmt_code = r.num_fmt_code;
        line.style = r.style;
    };
    for (kstv_xlsx_col& c : s.cols) resolve_line(c);
    for (kstv_xlsx_row& r : s.rows) resolve_line(r);
    if (cb.cols) cb.cols(i, array_or_null(s.cols), count_of(s.cols.size()), s.default_col_width, cb.user);
    if (cb.merges) cb.merges(i, array_or_null(s.merges), count_of(s.merges.size()), cb.user);
    if (cb.rows) cb.rows(i, array_or_null(s.rows), count_of(s.rows.size()), s.default_row_height, cb.user);
    if (cb.page_setup) {
        kstv_xlsx_pagesetup setup = s.setup;
        // The scan was given no print area, so it is put in here, on a copy, for both paths.
        setup.print_first_col = area.first_col;
        setup.print_first_row = area.first_row;
        setup.print_last_col = area.last_col;
        setup.print_last_row = area.last_row;
        pugi::xml_document holder;
        const pugi::xml_node properties = worksheet_element(part, s.sheet_properties, "sheetPr", holder);
        // A missing sheetPr or pageSetUpPr yields an empty string through the empty nodes, and so
        // 0.
        const std::string_view fit =
            child_element(properties, kNsSpreadsheet, "pageSetUpPr").attribute("fitToPage").value();
        setup.fit_to_page = fit == "1" || fit == "true" ? 1 : 0;
        cb.page_setup(i, &setup, cb.user);
    }
    if (cb.sheet_print) deliver_print(i, part, cb);
    if (cb.sheet_protection) deliver_protection(i, part, cb);
    if (cb.cf_rule) {
        // All rules are collected before the callback runs. The text pointers are set in the loop
        // below, when the vector no longer grows, since a reallocation could move the strings and
        // leave earlier pointers dangling.
        std::vector<CfRuleRead> rules;
        if (part.scanned) {
            for (std::string_view fragment : s.conditional_formats) read_cf_fragment(fragment, rules);
        } else {
            for (pugi::xml_node cf : part.dom.doc.child("worksheet").children("conditionalFormatting"))
                read_cf_element(cf, rules);
        }
        for (CfRuleRead& r : rules) {
            r.rule.sheet = i;
            r.rule.text = r.text.c_str();
            // A rule with a negative id or one past the differential formats keeps the fill and
            // font colour it was read with.
            if (r.dxf_id >= 0 && static_cast<std::size_t>(r.dxf_id) < styles.differential.size()) {
                r.rule.fill = styles.differential[static_cast<std::size_t>(r.dxf_id)].first;
                r.rule.font_color = styles.differential[static_cast<std::size_t>(r.dxf_id)].second;
            }
            cb.cf_rule(&r.rule, cb.user);
        }
    }
}

}  // namespace

// Calls back in a fixed order: the book, what is unread in the workbook, then per sheet its name
// and state, its settings, tab and filter, cells, and the extras last. Only a failure to open
// gives an error code; a sheet that cannot be loaded is passed over and the others go on.
ImportOutcome import_styled(const char* path, const StyledCallbacks& cb, int32_t* out_sheet_count) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpen};
    ImportReport report;
    Package package(archive.get(), report);
    const std::vector<std::string> strings = read_shared_strings(package);
    XlsxStyles styles;
    read_styles(package, styles);
    const DynamicArrayMarks marks = read_dynamic_array_marks(package);
    // Borrows strings and marks, which therefore must stay in place until the last sheet is done.
    const CellSources sources{strings, &marks};
    if (cb.book) {
        const XlsxFont* first = styles.fonts.empty() ? nullptr : &styles.fonts[0];
        // Without any font the record carries "" and 0, and an empty theme part is passed as null
        // with size 0. The pointers lead into styles, which outlives the call.
        const kstv_xlsx_book book{first != nullptr ? first->name.c_str() : "", first != nullptr ? first->size : 0,
                                  styles.theme_part.empty() ? nullptr
                                                            : reinterpret_cast<const uint8_t*>(styles.theme_part.data()),
                                  static_cast<int32_t>(styles.theme_part.size())};
        cb.book(&book, cb.user);
    }
    const std::vector<XlsxSheetEntry> sheets = list_sheets(package);
    // Counts the sheets listed, including those that later fail to load.
    if (out_sheet_count != nullptr) *out_sheet_count = count_of(sheets.size());
    // Sheet number -1 marks a finding that belongs to the workbook and not to one sheet.
    if (cb.unread)
        for (const XlsxRelationship& rel : read_relationships(package, "xl/_rels/workbook.xml.rels"))
            if (relationship_type_is(rel.type, "vbaProject")) cb.unread(-1, 5, cb.user);
    // The list is indexed by sheet number below, so it needs an entry per sheet even when no page
    // setup is wanted.
    const std::vector<XlsxPrintArea> areas =
        cb.page_setup ? read_print_areas(package, sheets) : std::vector<XlsxPrintArea>(sheets.size());
    int64_t cells = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const auto i = static_cast<int32_t>(s);
        // The sheet is announced before it is loaded, so an unreadable one still has its name and
        // number, and later sheets keep their index.
        if (cb.sheet) cb.sheet(i, sheets[s].name.c_str(), cb.user);
        if (cb.sheet_state && sheets[s].state != 0) cb.sheet_state(i, sheets[s].state, cb.user);
        WorksheetPart part;
        if (!load_worksheet(package, sheets[s], cb.rows != nullptr, sources, part)) continue;
        // Comes before the cells, so column widths, merges and row formats are known to the caller
        // when the first cell arrives.
        deliver_settings(i, part, cb, areas[s], styles);
        // The sheet's relationships, read once for its tables' filter and its extras.
        const bool extras = wants_sheet_extras(cb);
        // Opening the relationships is spared when no callback needs them, and the functions below
        // then work with an empty list.
        const std::vector<XlsxRelationship> rels =
            extras || cb.autofilter || cb.unread ? read_relationships(package, relationships_part_name(sheets[s].part))
                                                 : std::vector<XlsxRelationship>{};
        deliver_tab_and_filter(package, i, sheets[s], part, rels, cb, styles.theme);
        // A new sink per sheet, since the sheet number is written into its record only in the
        // constructor.
        StyledSink sink(i, styles, cb.cell, cb.user, cb.blank);
        cells += deliver_cells(part, sources, sink);
        if (extras) deliver_sheet_extras(package, i, sheets[s], part, rels, cb);
    }
    spdlog::info("kstv_ooxml: styled-v8 imported {} cells across {} sheets from {}", cells, sheets.size(), path);
    return finished(report);
}

// Reads values of all listed sheets without styles, row settings or dynamic-array marks. on_sheet
// and out_sheet_count may be null, but on_cell is called unchecked. A sheet that fails to load has
// been announced already and simply delivers no cells.
ImportOutcome import_plain_multi(const char* path, kstv_xlsx_sheet_fn on_sheet, kstv_xlsx_sheet_cell_fn on_cell,
                                 void* user, int32_t* out_sheet_count) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpen};
    ImportReport report;
    Package package(archive.get(), report);
    const std::vector<std::string> strings = read_shared_strings(package);
    const std::vector<XlsxSheetEntry> sheets = list_sheets(package);
    if (out_sheet_count != nullptr) *out_sheet_count = count_of(sheets.size());
    const CellSources sources{strings, nullptr};
    int64_t cells = 0;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const auto i = static_cast<int32_t>(s);
        if (on_sheet) on_sheet(i, sheets[s].name.c_str(), user);
        WorksheetPart part;
        if (!load_worksheet(package, sheets[s], false, sources, part)) continue;
        MultiSink sink(i, on_cell, user);
        cells += deliver_cells(part, sources, sink);
    }
    spdlog::info("kstv_ooxml: imported {} cells across {} sheets from {}", cells, sheets.size(), path);
    return finished(report);
}

ImportOutcome import_plain_first(const char* path, kstv_xlsx_cell_fn on_cell, void* user) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpen};
    ImportReport report;
    Package package(archive.get(), report);
    const std::vector<std::string> strings = read_shared_strings(package);
    // The first field serves only as the name in a skip note, such as "sheet 'first worksheet'
    // (...)".
    const XlsxSheetEntry first{"first worksheet", first_sheet_part(package)};
    const CellSources sources{strings, nullptr};
    WorksheetPart part;
    const bool loaded = load_worksheet(package, first, false, sources, part);
    // The part is already in memory, either as bytes with stored cells or as a DOM, so the archive
    // is not needed while the cells are delivered.
    archive.close();
    // A malformed sheet is not an error here: it returns KSTV_OK with no cells and the note from
    // load_worksheet. Any other failure to load means NOT_FOUND.
    if (!loaded && part.status != PartStatus::malformed) return {KSTV_ERR_NOT_FOUND, "first worksheet not found"};
    int64_t cells = 0;
    if (loaded) {
        FirstSheetSink sink(on_cell, user);
        cells = deliver_cells(part, sources, sink);
    }
    spdlog::info("kstv_ooxml: imported {} cells from {}", cells, path);
    return finished(report);
}

}  // namespace kestova::ooxml
