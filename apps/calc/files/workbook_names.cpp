/*
 * Carries defined names and tables both ways between .xlsx records and the engine. On open,
 * read_workbook_names collects copies, and apply_workbook_names empties the engine's registries,
 * then defines tables first and names second, while print titles go to the sheet states and table
 * looks to a map. On save, the gather functions walk the registries by index and turn sheet
 * handles into sheet numbers. The record functions then wrap the result in C structs that borrow
 * its strings. The registries are state shared with the engine, reached without a grid, so entries
 * whose sheet is not in the grid have to be filtered out.
 */
#include "workbook_names.hpp"

#include <algorithm>
#include <cstring>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "file_support.hpp"
#include "kstv_runtime.h"
#include "page_setup.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

constexpr const char* kPrintTitles = "_xlnm.Print_Titles";
constexpr const char* kPrintArea = "_xlnm.Print_Area";
constexpr const char* kFilterDatabase = "_xlnm._FilterDatabase";
// The name the print titles command keeps in the engine for the active sheet.
constexpr const char* kEnginePrintTitles = "print_titles";

// Names compare without regard to ASCII case, so "Print_Titles" matches kEnginePrintTitles.
bool same_name(const std::string& a, const char* b) { return ascii_lower(a) == ascii_lower(b); }

// The pieces of a definition between its commas outside quotes ('A,B'!$1:$1 has one).
std::vector<std::string> areas_of(const std::string& definition) {
    // Starts with one empty piece, so there is a last piece to append to and an empty definition
    // gives one empty area. A doubled quote inside a sheet name flips the flag twice and leaves it
    // as it was.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (const char c : definition) {
        if (c == '\'') quoted = !quoted;
        if (c == ',' && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// The sheet part of a reference, with quotes in the name doubled: Bob's becomes 'Bob''s'!.
std::string quoted_sheet(const std::string& name) {
    std::string out = "'";
    for (const char c : name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'!";
}

// Handles are compared by address. -1 means that the handle belongs to no sheet of this grid,
// which the gather functions take as a reason to leave the entry out.
int32_t sheet_index_of(const CellGrid& grid, kstv_sheet* handle) {
    for (size_t i = 0; i < grid.sheets.size(); ++i)
        if (grid.sheets[i]->sheet == handle) return static_cast<int32_t>(i);
    return -1;
}

// Reads a name, or its definition, in two calls: the first asks for the size, the second fills a
// buffer of that size. The size has room for a terminator, so a good read reports fewer bytes than
// the buffer holds; anything else, a size of 0 included, gives "".
std::string read_text(int32_t index, bool definition) {
    size_t len = 0;
    if (definition ? kstv_sheet_name_at_v2(index, nullptr, nullptr, nullptr, nullptr, &len, nullptr) != KSTV_OK
                   : kstv_sheet_name_at_v2(index, nullptr, &len, nullptr, nullptr, nullptr, nullptr) != KSTV_OK)
        return {};
    std::string text(len, '\0');
    size_t io = len;
    const int32_t r = definition ? kstv_sheet_name_at_v2(index, nullptr, nullptr, nullptr, text.data(), &io, nullptr)
                                 : kstv_sheet_name_at_v2(index, text.data(), &io, nullptr, nullptr, nullptr, nullptr);
    if (r != KSTV_OK || io >= text.size()) return {};
    text.resize(io);
    return text;
}

}  // namespace

bool read_workbook_names(const std::string& path, WorkbookNames& out) {
    // Cleared first, so a failed read leaves no names of an earlier workbook behind. The two
    // callbacks capture nothing, as plain C function pointers require, and reach `out` through the
    // user pointer.
    out = WorkbookNames{};
    kstv_error err{};
    const kstv_result r = kstv_fmt_import_xlsx_names(
        path.c_str(),
        [](const kstv_xlsx_defined_name* n, void* user) {
            if (n == nullptr || n->name == nullptr || n->definition == nullptr) return;
            // The strings are copied here into the WorkbookName, so nothing kept depends on the
            // reader's record.
            static_cast<WorkbookNames*>(user)->names.push_back({n->name, n->sheet, n->definition, n->hidden != 0});
        },
        [](const kstv_xlsx_table* t, void* user) {
            if (t == nullptr || t->name == nullptr) return;
            WorkbookTable table;
            table.sheet = t->sheet;
            table.name = t->name;
            table.first_col = t->first_col;
            table.first_row = t->first_row;
            table.last_col = t->last_col;
            table.last_row = t->last_row;
            table.header_rows = t->header_rows;
            table.totals_rows = t->totals_rows;
            table.look.style = t->style ? t->style : "";
            table.look.show_first_column = t->show_first_column != 0;
            table.look.show_last_column = t->show_last_column != 0;
            table.look.show_row_stripes = t->show_row_stripes != 0;
            table.look.show_column_stripes = t->show_column_stripes != 0;
            table.look.autofilter = t->autofilter != 0;
            // Columns and totals grow together, so one index means the same column in both;
            // table_records relies on that pairing. Null texts become "".
            for (int32_t i = 0; i < t->column_count; ++i) {
                const kstv_xlsx_table_column& c = t->columns[i];
                table.columns.emplace_back(c.name ? c.name : "");
                table.look.totals.emplace_back(c.totals_function ? c.totals_function : "",
                                               c.totals_label ? c.totals_label : "");
            }
            static_cast<WorkbookNames*>(user)->tables.push_back(std::move(table));
        },
        &out, &err);
    if (r != KSTV_OK) return false;
    // A successful import can still leave a message: this prefix, 15 characters long, marks a
    // workbook that was read in part.
    if (std::strncmp(err.message, "partial import:", 15) == 0) out.partial = err.message;
    return true;
}

void clear_engine_names() {
    // Counts down so that removing an entry does not shift the indices still to be visited.
    // Defining a table with an empty range and no columns is how it is removed.
    for (int32_t i = kstv_sheet_table_count() - 1; i >= 0; --i) {
        char name[1024];
        size_t len = sizeof name;
        kstv_sheet* sheet = nullptr;
        if (kstv_sheet_table_at(i, name, &len, &sheet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == KSTV_OK &&
            len < sizeof name)
            kstv_sheet_define_table(sheet, name, 0, 0, 0, 0, "");
    }
    for (int32_t i = kstv_sheet_name_count() - 1; i >= 0; --i) {
        std::string name;
        kstv_sheet* sheet = nullptr;
        kstv_sheet* scope = nullptr;
        if (!read_name_entry(i, &name, &sheet, nullptr, &scope, nullptr)) continue;
        // A name scoped to a sheet has to be removed through that scope, with a null definition; a
        // workbook name is removed with an empty one.
        if (scope != nullptr) kstv_sheet_define_name_v2(scope, name.c_str(), nullptr, 0);
        else kstv_sheet_define_name(sheet, name.c_str(), "");
    }
}

void apply_workbook_names(const WorkbookNames& names, std::vector<std::unique_ptr<SheetState>>& sheets,
                          std::map<std::string, TableLook>& looks) {
    clear_engine_names();
    looks.clear();
    for (const WorkbookTable& t : names.tables) {
        // A table must lie on one of the new sheets; a sheet number out of range drops it.
        if (t.sheet < 0 || static_cast<size_t>(t.sheet) >= sheets.size()) continue;
        // Borrowed pointers into t.columns, good for the call below because the table is not
        // changed meanwhile.
        std::vector<const char*> columns;
        for (const std::string& c : t.columns) columns.push_back(c.c_str());
        if (kstv_sheet_define_table_v2(sheets[static_cast<size_t>(t.sheet)]->sheet, t.name.c_str(), t.first_col,
                                       t.first_row, t.last_row, t.header_rows, t.totals_rows, columns.data(),
                                       static_cast<int32_t>(columns.size())) != KSTV_OK) {
            kstv_log_warn("calc", ("open_xlsx: table '" + t.name + "' left out").c_str());
            continue;
        }
        // Reached only when the engine took the table, so a refused one leaves no look behind. The
        // key is lower case, as gather_workbook_tables looks it up.
        looks[ascii_lower(t.name)] = t.look;
    }
    for (const WorkbookName& n : names.names) {
        const bool on_sheet = n.sheet >= 0 && static_cast<size_t>(n.sheet) < sheets.size();
        if (same_name(n.name, kPrintArea)) continue;  // the page setup's print area
        // The range of a sheet's AutoFilter is the filter's; a sheet without one keeps the name.
        if (same_name(n.name, kFilterDatabase) && on_sheet && sheets[static_cast<size_t>(n.sheet)]->autofilter_on)
            continue;
        // Print titles go to the sheet's own state and are not defined in the engine;
        // gather_workbook_names makes the built-in name anew from there. A definition that does
        // not read leaves the sheet's titles alone.
        if (same_name(n.name, kPrintTitles)) {
            Span4 titles;
            if (on_sheet && read_print_titles(n.definition, titles)) sheets[static_cast<size_t>(n.sheet)]->print_titles = titles;
            continue;
        }
        // A null scope defines the name for the whole workbook, as a sheet of -1 asks.
        kstv_sheet* scope = on_sheet ? sheets[static_cast<size_t>(n.sheet)]->sheet : nullptr;
        if (kstv_sheet_define_name_v2(scope, n.name.c_str(), n.definition.c_str(), n.hidden ? 1 : 0) != KSTV_OK)
            kstv_log_warn("calc", ("open_xlsx: name '" + n.name + "' left out").c_str());
    }
}

std::vector<WorkbookName> gather_workbook_names(const CellGrid& grid) {
    std::vector<WorkbookName> out;
    const int32_t count = kstv_sheet_name_count();
    for (int32_t i = 0; i < count; ++i) {
        kstv_sheet* scope = nullptr;
        int32_t hidden = 0;
        if (kstv_sheet_name_at_v2(i, nullptr, nullptr, &scope, nullptr, nullptr, &hidden) != KSTV_OK) continue;
        WorkbookName n;
        n.name = read_text(i, false);
        n.definition = read_text(i, true);
        // The engine's own print titles entry is passed over because the loop below writes titles
        // from each sheet's record; keeping both would state them twice.
        if (n.name.empty() || n.definition.empty() || same_name(n.name, kEnginePrintTitles)) continue;
        n.sheet = scope != nullptr ? sheet_index_of(grid, scope) : -1;
        if (scope != nullptr && n.sheet < 0) continue;  // its sheet is gone
        n.hidden = hidden != 0;
        out.push_back(std::move(n));
    }
    // The sheet number comes from the loop, so each title is scoped to the sheet it was read from.
    // Sheets without titles give an empty definition and no name.
    for (int32_t i = 0; i < static_cast<int32_t>(grid.sheets.size()); ++i) {
        const SheetView view = sheet_view(grid, i);
        const std::string titles = print_titles_definition(*view.name, view.print_titles);
        if (!titles.empty()) out.push_back({kPrintTitles, i, titles, false});
    }
    return out;
}

std::vector<WorkbookTable> gather_workbook_tables(const CellGrid& grid) {
    std::vector<WorkbookTable> out;
    for (int32_t i = 0; i < kstv_sheet_table_count(); ++i) {
        WorkbookTable t;
        // This first call gets the range and the size of the name; the name itself is read by a
        // second call once the sheet is known to be in the grid.
        size_t len = 0;
        kstv_sheet* sheet = nullptr;
        if (kstv_sheet_table_at(i, nullptr, &len, &sheet, &t.first_col, &t.first_row, &t.last_col, &t.last_row,
                                &t.header_rows, &t.totals_rows) != KSTV_OK)
            continue;
        t.sheet = sheet_index_of(grid, sheet);
        if (t.sheet < 0) continue;
        t.name.assign(len, '\0');
        size_t io = len;
        if (kstv_sheet_table_at(i, t.name.data(), &io, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
                KSTV_OK ||
            io >= len)
            continue;
        t.name.resize(io);
        std::vector<std::string> seen;
        // One name is pushed per column even if it cannot be read, so the list stays as long as
        // the range is wide. With headers "Qty" and "qty", the second counts as a repeat and takes
        // the name the engine keeps.
        for (int32_t c = 0; c <= t.last_col - t.first_col; ++c) {
            std::string name;
            if (t.header_rows == 1) name = read_api_string(&kstv_sheet_cell_display, sheet, t.first_col + c, t.first_row);
            const bool repeated = std::find(seen.begin(), seen.end(), ascii_lower(name)) != seen.end();
            if (name.empty() || repeated) {
                size_t n = 0;
                kstv_sheet_table_column_at(i, c, nullptr, &n);
                name.assign(n, '\0');
                size_t got = n;
                if (kstv_sheet_table_column_at(i, c, name.data(), &got) != KSTV_OK || got >= n) name.clear();
                else name.resize(got);
            }
            seen.push_back(ascii_lower(name));
            t.columns.push_back(std::move(name));
        }
        // A table without a stored look keeps the defaults of TableLook.
        const auto look = grid.table_looks.find(ascii_lower(t.name));
        if (look != grid.table_looks.end()) t.look = look->second;
        out.push_back(std::move(t));
    }
    return out;
}

bool read_print_titles(const std::string& definition, Span4& titles) {
    // Filled apart from `titles`, which is set only on success. If two areas of one kind appear,
    // the later one wins.
    Span4 read;
    for (const std::string& area : areas_of(definition)) {
        // The last "!" is the separator, since a quoted sheet name may hold one of its own.
        const size_t bang = area.rfind('!');
        const std::string span = trim_print_range(bang == std::string::npos ? area : area.substr(bang + 1));
        int32_t first = 0, last = 0;
        if (parse_row_span(span, &first, &last)) {
            read.a = first;
            read.b = last;
        } else if (parse_column_span(span, &first, &last)) {
            read.c = first;
            read.d = last;
        }
    }
    if (read.a < 0 && read.c < 0) return false;
    titles = read;
    return true;
}

// Spans count from 0 and the text from 1. For the sheet Data, rows 0 to 2 and columns 0 to 2 give
// 'Data'!$1:$3,'Data'!$A:$C. A negative start or an end before its start leaves that half out.
std::string print_titles_definition(const std::string& sheet_name, const Span4& t) {
    std::string out;
    const std::string sheet = quoted_sheet(sheet_name);
    if (t.a >= 0 && t.b >= t.a) out = sheet + "$" + std::to_string(t.a + 1) + ":$" + std::to_string(t.b + 1);
    if (t.c >= 0 && t.d >= t.c) {
        if (!out.empty()) out += ",";
        out += sheet + "$" + column_letters(t.c) + ":$" + column_letters(t.d);
    }
    return out;
}

std::vector<kstv_xlsx_table> table_records(const std::vector<WorkbookTable>& tables,
                                           std::vector<std::vector<kstv_xlsx_table_column>>& columns) {
    std::vector<kstv_xlsx_table> out;
    // Sized once before the loop, and each inner list is complete before its data() is taken;
    // growing either later would leave r.columns pointing at freed memory.
    columns.assign(tables.size(), {});
    // Static, so the "" handed out for columns without totals outlives this call.
    static const std::string kNone;
    for (size_t i = 0; i < tables.size(); ++i) {
        const WorkbookTable& t = tables[i];
        for (size_t c = 0; c < t.columns.size(); ++c) {
            const bool has_totals = c < t.look.totals.size();
            columns[i].push_back({t.columns[c].c_str(), has_totals ? t.look.totals[c].first.c_str() : kNone.c_str(),
                                  has_totals ? t.look.totals[c].second.c_str() : kNone.c_str()});
        }
        kstv_xlsx_table r{};
        r.sheet = t.sheet;
        r.name = t.name.c_str();
        r.first_col = t.first_col;
        r.first_row = t.first_row;
        r.last_col = t.last_col;
        r.last_row = t.last_row;
        r.header_rows = t.header_rows;
        r.totals_rows = t.totals_rows;
        r.columns = columns[i].data();
        r.column_count = static_cast<int32_t>(columns[i].size());
        r.style = t.look.style.c_str();
        r.show_first_column = t.look.show_first_column;
        r.show_last_column = t.look.show_last_column;
        r.show_row_stripes = t.look.show_row_stripes;
        r.show_column_stripes = t.look.show_column_stripes;
        r.autofilter = t.look.autofilter;
        out.push_back(r);
    }
    return out;
}

std::vector<kstv_xlsx_defined_name> defined_name_records(const std::vector<WorkbookName>& names) {
    std::vector<kstv_xlsx_defined_name> out;
    out.reserve(names.size());
    for (const WorkbookName& n : names) out.push_back({n.name.c_str(), n.sheet, n.definition.c_str(), n.hidden ? 1 : 0});
    return out;
}

}  // namespace kestova::calc
