// The exported calls of a workbook's names and tables: the reader's pass and the slot that hands
// them to the next export of the thread.
#include <spdlog/spdlog.h>

#include <exception>

#include "kstv_fmt_ooxml.h"
#include "kstv_platform/error.hpp"
#include "opened_package.hpp"
#include "xlsx_names_slot.hpp"
#include "xlsx_write_package.hpp"
#include "xlsx_workbook.hpp"

namespace ooxml = kestova::ooxml;
using kstv::platform::set_error;
using kstv::platform::set_ok;

namespace kestova::ooxml {

namespace {

// Building a std::string from a null pointer is undefined, so a null text becomes an empty one.
std::string text_or_empty(const char* s) { return s ? s : ""; }

// The sheets are listed first because the defined names are read against their count and each
// table is reported with its sheet's position in that list. Either callback may be null; without
// `on_table` the tables are not even read, and the log counts 0. The text and column pointers
// handed to a callback belong to locals of this function, so a callback must copy what it keeps.
kstv_result import_names(const char* path, kstv_xlsx_defined_name_fn on_name, kstv_xlsx_table_fn on_table, void* user,
                         kstv_error* error) {
    OpenedArchive archive(path);
    if (!archive.ok()) return set_error(error, KSTV_ERR_NOT_FOUND, kCannotOpen);
    ImportReport report;
    Package package(archive.get(), report);
    const std::vector<XlsxSheetEntry> sheets = list_sheets(package);
    const std::vector<WorkbookName> names = read_defined_names(package, sheets.size());
    if (on_name)
        for (const WorkbookName& n : names) {
            const kstv_xlsx_defined_name out{n.name.c_str(), n.sheet, n.definition.c_str(), n.hidden ? 1 : 0};
            on_name(&out, user);
        }
    std::size_t table_count = 0;
    if (on_table)
        for (std::size_t s = 0; s < sheets.size(); ++s)
            for (const WorkbookTable& t : read_sheet_tables(package, sheets[s].part, static_cast<int32_t>(s))) {
                std::vector<kstv_xlsx_table_column> columns;
                columns.reserve(t.columns.size());
                for (const WorkbookTableColumn& c : t.columns)
                    columns.push_back({c.name.c_str(), c.totals_function.c_str(), c.totals_label.c_str()});
                kstv_xlsx_table out{};
                out.sheet = t.sheet;
                out.name = t.name.c_str();
                out.first_col = t.first_col;
                out.first_row = t.first_row;
                out.last_col = t.last_col;
                out.last_row = t.last_row;
                out.header_rows = t.header_rows;
                out.totals_rows = t.totals_rows;
                // Taken once all columns are in, since a growing vector can move its elements. The
                // array lasts only for this table's turn of the loop.
                out.columns = columns.data();
                out.column_count = static_cast<int32_t>(columns.size());
                out.style = t.style.c_str();
                out.show_first_column = t.show_first_column;
                out.show_last_column = t.show_last_column;
                out.show_row_stripes = t.show_row_stripes;
                out.show_column_stripes = t.show_column_stripes;
                out.autofilter = t.autofilter;
                on_table(&out, user);
                ++table_count;
            }
    spdlog::info("kstv_ooxml: read {} defined names and {} tables from {}", names.size(), table_count, path);
    const std::string note = report.message();
    // A partial import still counts as a success: the code is KSTV_OK and the note travels in
    // `error`, so a caller has to look there as well.
    return note.empty() ? set_ok(error) : set_error(error, KSTV_OK, note);
}

}  // namespace

// Each thread has its own slot, made on first use and kept until the thread ends, so an export on
// another thread does not see what was armed here.
ArmedNames& armed_names() {
    thread_local ArmedNames slot;
    return slot;
}

// Copies rather than moves, so a second export on the thread gets the same set until the slot is
// disarmed or armed anew. With both lists empty the input is left as it is; with just one filled,
// both are assigned and the other becomes empty in the input.
void take_armed_names(XlsxWorkbookInput& input) {
    const ArmedNames& slot = armed_names();
    if (slot.names.empty() && slot.tables.empty()) return;
    input.names = slot.names;
    input.tables = slot.tables;
}

}  // namespace kestova::ooxml

KSTV_API kstv_result kstv_fmt_import_xlsx_names(const char* path, kstv_xlsx_defined_name_fn on_name,
                                                kstv_xlsx_table_fn on_table, void* user, kstv_error* error) {
    if (path == nullptr) return set_error(error, KSTV_ERR_INVALID_ARG, "null arg");
    // Exceptions must not cross the C interface, so one thrown while reading or by a callback ends
    // here as KSTV_ERR_FAILURE.
    try {
        return ooxml::import_names(path, on_name, on_table, user, error);
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "unknown failure");
    }
}

KSTV_API void kstv_xlsx_export_names_arm(const kstv_xlsx_defined_name* names, int32_t name_count,
                                         const kstv_xlsx_table* tables, int32_t table_count) {
    try {
        // Filled aside and moved in at the end, so it replaces what was armed before instead of
        // adding to it. Texts are copied, so the caller's arrays are needed only during the call.
        // A null array or a count of 0 or less gives no entries: 2 names with null tables arm 2
        // names and no table.
        ooxml::ArmedNames slot;
        for (int32_t i = 0; names != nullptr && i < name_count; ++i) {
            const kstv_xlsx_defined_name& n = names[i];
            slot.names.push_back({ooxml::text_or_empty(n.name), n.sheet, ooxml::text_or_empty(n.definition), n.hidden != 0});
        }
        for (int32_t i = 0; tables != nullptr && i < table_count; ++i) {
            const kstv_xlsx_table& t = tables[i];
            ooxml::WorkbookTable out;
            out.sheet = t.sheet;
            out.name = ooxml::text_or_empty(t.name);
            out.first_col = t.first_col;
            out.first_row = t.first_row;
            out.last_col = t.last_col;
            out.last_row = t.last_row;
            out.header_rows = t.header_rows;
            out.totals_rows = t.totals_rows;
            for (int32_t c = 0; t.columns != nullptr && c < t.column_count; ++c)
                out.columns.push_back({ooxml::text_or_empty(t.columns[c].name),
                                       ooxml::text_or_empty(t.columns[c].totals_function),
                                       ooxml::text_or_empty(t.columns[c].totals_label)});
            out.style = ooxml::text_or_empty(t.style);
            out.show_first_column = t.show_first_column != 0;
            out.show_last_column = t.show_last_column != 0;
            out.show_row_stripes = t.show_row_stripes != 0;
            out.show_column_stripes = t.show_column_stripes != 0;
            out.autofilter = t.autofilter != 0;
            slot.tables.push_back(std::move(out));
        }
        ooxml::armed_names() = std::move(slot);
    } catch (...) {
        // The call returns nothing, so a failed copy, such as one out of memory, empties the slot:
        // neither half of the new set nor the previous one stays armed.
        ooxml::armed_names() = ooxml::ArmedNames();
    }
}

KSTV_API void kstv_xlsx_export_names_disarm(void) { ooxml::armed_names() = ooxml::ArmedNames(); }
