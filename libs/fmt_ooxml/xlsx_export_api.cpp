// The exported workbook writers: argument checks, the caller's flat lists sorted into per-sheet
// collections, and no exception let through.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "kstv_fmt_ooxml.h"
#include "kstv_platform/error.hpp"
#include "xlsx_autofilter.hpp"
#include "xlsx_names_slot.hpp"
#include "xlsx_write_package.hpp"

namespace ooxml = kestova::ooxml;
using kstv::platform::set_error;
using kstv::platform::set_ok;

namespace {

// A list is bad when its count is negative or when it promises records but has no pointer. A null
// pointer with count 0 is an ordinary empty list, so callers can pass nullptr, 0 for what they
// don't use; nullptr with 3, or any pointer with -1, is refused. The negative check matters
// because counts are later cast to std::size_t, where -1 would turn into a huge size.
template <class T>
bool bad_list(const T* items, int32_t count) {
    return count < 0 || (items == nullptr && count > 0);
}

// Runs the body and hands back its result unchanged; an exception becomes KSTV_ERR_FAILURE, with
// the exception's text when it derives from std::exception. Work that can throw, such as
// allocation while sorting or writing, belongs inside the body, since only that is covered.
template <class Body>
kstv_result guarded_export(kstv_error* error, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "unknown failure");
    }
}

kstv_result null_export_arg(kstv_error* error) { return set_error(error, KSTV_ERR_INVALID_ARG, "null arg"); }

// Works for any record type with a zero-based `sheet` field. Records outside the workbook are
// dropped silently by the loops that ask this, rather than failing the export, and the check must
// come before `sheet` is used as an index.
template <class Record>
bool in_sheets(const Record& r, int32_t sheet_count) {
    return r.sheet >= 0 && r.sheet < sheet_count;
}

// Sorts the flat list into one pointer list per sheet, keeping the caller's order within each
// sheet. The first pass counts so that each list is reserved once. With two sheets and cells on
// sheets 0, 1, 1 and 5, the counts are 1 and 2 and the last cell is dropped. The lists point into
// `cells`, so that array must stay alive and unmoved until the package is written. The sheet count
// must already be set and not negative.
void distribute_cells(ooxml::XlsxWorkbookInput& input, const kstv_xlsx_cell_ms* cells, int32_t count) {
    input.cells.resize(static_cast<std::size_t>(input.sheet_count));
    std::vector<std::size_t> per_sheet(static_cast<std::size_t>(input.sheet_count));
    for (int32_t i = 0; i < count; ++i)
        if (in_sheets(cells[i], input.sheet_count)) ++per_sheet[static_cast<std::size_t>(cells[i].sheet)];
    for (std::size_t s = 0; s < per_sheet.size(); ++s) input.cells[s].reserve(per_sheet[s]);
    for (int32_t i = 0; i < count; ++i)
        if (in_sheets(cells[i], input.sheet_count)) input.cells[static_cast<std::size_t>(cells[i].sheet)].push_back(&cells[i]);
}

}  // namespace

KSTV_API kstv_result kstv_fmt_export_xlsx(const char* path, const char* sheet_name, const kstv_xlsx_cell* cells,
                                          int32_t count, kstv_error* error) {
    if (path == nullptr || bad_list(cells, count)) return null_export_arg(error);
    // The single-sheet form widens its simpler records to the multi-sheet type, so that both forms
    // share the same distribution and writer.
    return guarded_export(error, [&] {
        std::vector<kstv_xlsx_cell_ms> records(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const kstv_xlsx_cell& c = cells[i];
            // The record's sheet also stays 0 from the zeroing, which is the index of the only
            // sheet, so distribute_cells keeps every cell.
            kstv_xlsx_cell_ms& r = records[static_cast<std::size_t>(i)];  // zeroed: no spill
            r.row = c.row;
            r.col = c.col;
            r.type = c.type;
            r.number = c.number;
            r.text = c.text;
            r.formula = c.formula;
            r.num_fmt = c.num_fmt;
            r.style = c.style;
        }
        // Both this array and `records` are only pointed to by the input, so they have to outlive
        // the write_xlsx_package call below.
        const char* const names[] = {sheet_name};
        ooxml::XlsxWorkbookInput input;
        input.sheet_names = names;
        input.sheet_count = 1;
        distribute_cells(input, records.data(), count);
        ooxml::take_armed_names(input);
        const kstv_result r = ooxml::write_xlsx_package(path, input, error);
        if (r != KSTV_OK) return r;
        spdlog::info("kstv_ooxml: exported {} cells to {}", count, path);
        return set_ok(error);
    });
}

KSTV_API kstv_result kstv_fmt_export_xlsx_multi(const char* path, const char* const* sheet_names, int32_t sheet_count,
                                                const kstv_xlsx_cell_ms* cells, int32_t cell_count, kstv_error* error) {
    if (path == nullptr || sheet_count < 1 || bad_list(cells, cell_count)) return null_export_arg(error);
    return guarded_export(error, [&] {
        ooxml::XlsxWorkbookInput input;
        input.sheet_names = sheet_names;
        input.sheet_count = sheet_count;
        // No copy is made here: the per-sheet lists point straight at the caller's cells.
        distribute_cells(input, cells, cell_count);
        ooxml::take_armed_names(input);
        const kstv_result r = ooxml::write_xlsx_package(path, input, error);
        if (r != KSTV_OK) return r;
        spdlog::info("kstv_ooxml: exported {} cells across {} sheets to {}", cell_count, sheet_count, path);
        return set_ok(error);
    });
}

// The older styled forms hold no logic of their own. Each passes its arguments to the next version
// with empty lists for what it lacks, here freezes and header/footers, until v5 checks and writes
// them. A change to checks or distribution therefore belongs in v5 and reaches every styled form.
KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v2(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, kstv_error* error) {
    return kstv_fmt_export_xlsx_styled_v3(path, sheet_names, sheet_count, cells, cell_count, merges, merge_count,
                                          col_widths, col_width_count, row_heights, row_height_count, page_setups,
                                          page_setup_count, print_areas, print_area_count, nullptr, 0, nullptr, 0,
                                          error);
}

KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v3(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, const kstv_xlsx_freeze_ms* freezes, int32_t freeze_count,
    const kstv_xlsx_headerfooter_ms* header_footers, int32_t header_footer_count, kstv_error* error) {
    return kstv_fmt_export_xlsx_styled_v4(path, sheet_names, sheet_count, cells, cell_count, merges, merge_count,
                                          col_widths, col_width_count, row_heights, row_height_count, page_setups,
                                          page_setup_count, print_areas, print_area_count, freezes, freeze_count,
                                          header_footers, header_footer_count, nullptr, 0, error);
}

KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v4(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, const kstv_xlsx_freeze_ms* freezes, int32_t freeze_count,
    const kstv_xlsx_headerfooter_ms* header_footers, int32_t header_footer_count, const kstv_xlsx_cf_rule* cf_rules,
    int32_t cf_rule_count, kstv_error* error) {
    // The null extras record is read by v5 as one with every list empty.
    return kstv_fmt_export_xlsx_styled_v5(path, sheet_names, sheet_count, cells, cell_count, merges, merge_count,
                                          col_widths, col_width_count, row_heights, row_height_count, page_setups,
                                          page_setup_count, print_areas, print_area_count, freezes, freeze_count,
                                          header_footers, header_footer_count, cf_rules, cf_rule_count, nullptr, error);
}

namespace {

// The extras as far as the caller's record holds them; members past its size are absent.
kstv_xlsx_export_extras known_extras(const kstv_xlsx_export_extras* extras) {
    // Zeroed first, so that a member the copy doesn't reach reads as a null pointer or a zero
    // count, which bad_list accepts as an empty list.
    kstv_xlsx_export_extras known{};
    if (extras == nullptr || extras->size <= 0) return known;
    // Copies the smaller of the caller's size and this build's size. A shorter record fills only
    // the front and is never read past its end; a longer one is cut to the members known here. The
    // copy is shallow, so the lists inside still belong to the caller.
    std::memcpy(&known, extras, std::min<std::size_t>(static_cast<std::size_t>(extras->size), sizeof known));
    known.size = static_cast<int32_t>(sizeof known);
    return known;
}

// Expects the copy made by known_extras, not the caller's own record, whose later members may not
// exist. A list added to the extras needs its check here before distribute_extras walks it.
bool bad_extras(const kstv_xlsx_export_extras& x) {
    return bad_list(x.hidden, x.hidden_count) || bad_list(x.notes, x.note_count) ||
           bad_list(x.validations, x.validation_count) || bad_list(x.links, x.link_count) ||
           bad_list(x.pictures, x.picture_count) || bad_list(x.charts, x.chart_count) ||
           bad_list(x.shapes, x.shape_count) || bad_list(x.tab_colors, x.tab_color_count) ||
           bad_list(x.autofilters, x.autofilter_count) || bad_list(x.sheet_states, x.sheet_state_count) ||
           bad_list(x.papers, x.paper_count) || bad_list(x.prints, x.print_count) ||
           bad_list(x.protections, x.protection_count) || bad_list(x.line_styles, x.line_style_count) ||
           bad_list(x.views, x.view_count) || bad_list(x.fits, x.fit_count);
}

// The first table of the filter's sheet that shares a cell with it; null when none. A sheet's
// filter and a table may not overlap in the file: the table has its own filter.
ooxml::WorkbookTable* overlapped_table(const kstv_xlsx_autofilter& f, std::vector<ooxml::WorkbookTable>& tables) {
    // Both ranges include their last row and column, so they meet when each starts no later than
    // the other ends, in rows and in columns alike. A table on rows 1 to 5 and a filter on rows 5
    // to 9 share row 5; a filter starting at row 6 fails f.first_row <= t.last_row.
    const auto it = std::find_if(tables.begin(), tables.end(), [&](const ooxml::WorkbookTable& t) {
        return t.sheet == f.sheet && t.first_row <= f.last_row && f.first_row <= t.last_row && t.first_col <= f.last_col &&
               f.first_col <= t.last_col;
    });
    // The pointer leads into the vector itself, so it holds only while no table is added or
    // removed.
    return it != tables.end() ? &*it : nullptr;
}

// Every extras record goes to the settings of its sheet.
void distribute_extras(ooxml::XlsxWorkbookInput& input, const kstv_xlsx_export_extras& x) {
    // The settings must already have one entry per sheet, because settings_of indexes without a
    // check; each loop tests the record's sheet first.
    const int32_t sheet_count = input.sheet_count;
    auto settings_of = [&](int32_t sheet) -> ooxml::XlsxSheetSettings& {
        return input.settings[static_cast<std::size_t>(sheet)];
    };
    // A null name leaves the input's own default in place, while the size below is copied whatever
    // it is.
    if (x.default_font_name != nullptr) input.default_font_name = x.default_font_name;
    input.default_font_size = x.default_font_size;
    if (x.theme_part != nullptr && x.theme_part_size > 0)
        input.theme_part.assign(reinterpret_cast<const char*>(x.theme_part), static_cast<std::size_t>(x.theme_part_size));
    // Axis 1 means columns and any other value counts as rows; negative indexes are dropped.
    for (int32_t i = 0; i < x.hidden_count; ++i)
        if (in_sheets(x.hidden[i], sheet_count) && x.hidden[i].index >= 0)
            (x.hidden[i].axis == 1 ? settings_of(x.hidden[i].sheet).hidden_cols : settings_of(x.hidden[i].sheet).hidden_rows)
                .insert(x.hidden[i].index);
    // Appends the address of each record to the list the member pointer names, so one loop serves
    // several record types. Records are not copied, and several for one sheet are all kept in the
    // caller's order.
    auto spread = [&](const auto* list, int32_t count, auto member) {
        for (int32_t i = 0; i < count; ++i)
            if (in_sheets(list[i], sheet_count)) (settings_of(list[i].sheet).*member).push_back(&list[i]);
    };
    spread(x.notes, x.note_count, &ooxml::XlsxSheetSettings::notes);
    spread(x.validations, x.validation_count, &ooxml::XlsxSheetSettings::validations);
    spread(x.links, x.link_count, &ooxml::XlsxSheetSettings::links);
    spread(x.pictures, x.picture_count, &ooxml::XlsxSheetSettings::pictures);
    spread(x.charts, x.chart_count, &ooxml::XlsxSheetSettings::charts);
    spread(x.shapes, x.shape_count, &ooxml::XlsxSheetSettings::shapes);
    // Where a sheet has a single value, the last acceptable record wins. A paper size outside 1 to
    // 255 is skipped and leaves an earlier one standing.
    for (int32_t i = 0; i < x.paper_count; ++i)
        if (in_sheets(x.papers[i], sheet_count) && x.papers[i].paper_size >= 1 && x.papers[i].paper_size <= 255)
            settings_of(x.papers[i].sheet).paper_size = x.papers[i].paper_size;
    for (int32_t i = 0; i < x.sheet_state_count; ++i)
        if (in_sheets(x.sheet_states[i], sheet_count) && x.sheet_states[i].state >= 0 && x.sheet_states[i].state <= 2)
            settings_of(x.sheet_states[i].sheet).state = x.sheet_states[i].state;
    for (int32_t i = 0; i < x.print_count; ++i)
        if (in_sheets(x.prints[i], sheet_count)) settings_of(x.prints[i].sheet).print = &x.prints[i];
    for (int32_t i = 0; i < x.protection_count; ++i)
        if (in_sheets(x.protections[i], sheet_count)) settings_of(x.protections[i].sheet).protection = &x.protections[i];
    // Stricter than the hidden list: an axis other than 0 or 1 is dropped instead of being taken
    // as rows. A later record for the same row or column replaces the earlier one.
    for (int32_t i = 0; i < x.line_style_count; ++i) {
        const kstv_xlsx_line_style& l = x.line_styles[i];
        if (!in_sheets(l, sheet_count) || l.index < 0 || (l.axis != 0 && l.axis != 1)) continue;
        (l.axis == 1 ? settings_of(l.sheet).col_styles : settings_of(l.sheet).row_styles)[l.index] = &l;
    }
    for (int32_t i = 0; i < x.view_count; ++i)
        if (in_sheets(x.views[i], sheet_count)) {
            // A zoom outside 10 to 400 is stored as 0 instead of being skipped, so 500 gives 0 and
            // also clears a zoom set by an earlier record for the sheet.
            settings_of(x.views[i].sheet).zoom = x.views[i].zoom >= 10 && x.views[i].zoom <= 400 ? x.views[i].zoom : 0;
            settings_of(x.views[i].sheet).hide_grid = x.views[i].hide_grid != 0;
        }
    for (int32_t i = 0; i < x.fit_count; ++i)
        if (in_sheets(x.fits[i], sheet_count)) settings_of(x.fits[i].sheet).fit = &x.fits[i];
    for (int32_t i = 0; i < x.tab_color_count; ++i)
        if (in_sheets(x.tab_colors[i], sheet_count)) settings_of(x.tab_colors[i].sheet).tab_color = x.tab_colors[i].color;
    for (int32_t i = 0; i < x.autofilter_count; ++i) {
        const kstv_xlsx_autofilter& f = x.autofilters[i];
        if (!in_sheets(f, sheet_count) || !ooxml::autofilter_range_valid(f)) continue;
        // The filter goes either to the table it touches or to the sheet, never to both, which
        // keeps the two from overlapping in the file. A later filter for the same table or sheet
        // replaces the earlier one.
        if (ooxml::WorkbookTable* table = overlapped_table(f, input.tables)) table->filter = &f;
        else settings_of(f.sheet).autofilter = &f;
    }
}

}  // namespace

KSTV_API kstv_result kstv_fmt_export_xlsx_styled_v5(
    const char* path, const char* const* sheet_names, int32_t sheet_count, const kstv_xlsx_cell_ms* cells,
    int32_t cell_count, const kstv_xlsx_range_ms* merges, int32_t merge_count, const kstv_xlsx_colw_ms* col_widths,
    int32_t col_width_count, const kstv_xlsx_rowh_ms* row_heights, int32_t row_height_count,
    const kstv_xlsx_pagesetup_ms* page_setups, int32_t page_setup_count, const kstv_xlsx_range_ms* print_areas,
    int32_t print_area_count, const kstv_xlsx_freeze_ms* freezes, int32_t freeze_count,
    const kstv_xlsx_headerfooter_ms* header_footers, int32_t header_footer_count, const kstv_xlsx_cf_rule* cf_rules,
    int32_t cf_rule_count, const kstv_xlsx_export_extras* given_extras, kstv_error* error) {
    // Taken before the checks, so that they and everything after them see only members the
    // caller's record really holds.
    const kstv_xlsx_export_extras extras = known_extras(given_extras);
    if (path == nullptr || sheet_count < 1 || bad_list(cells, cell_count) || bad_list(merges, merge_count) ||
        bad_list(col_widths, col_width_count) || bad_list(row_heights, row_height_count) ||
        bad_list(page_setups, page_setup_count) || bad_list(print_areas, print_area_count) ||
        bad_list(freezes, freeze_count) || bad_list(header_footers, header_footer_count) ||
        bad_list(cf_rules, cf_rule_count) || bad_extras(extras))
        return null_export_arg(error);
    return guarded_export(error, [&] {
        ooxml::XlsxWorkbookInput input;
        input.sheet_names = sheet_names;
        input.sheet_count = sheet_count;
        distribute_cells(input, cells, cell_count);
        // Sized before the loops below and before distribute_extras, which both index it by sheet
        // number.
        input.settings.resize(static_cast<std::size_t>(sheet_count));
        auto settings_of = [&](int32_t sheet) -> ooxml::XlsxSheetSettings& {
            return input.settings[static_cast<std::size_t>(sheet)];
        };
        for (int32_t i = 0; i < merge_count; ++i)
            if (in_sheets(merges[i], sheet_count)) settings_of(merges[i].sheet).merges.push_back(merges[i]);
        for (int32_t i = 0; i < col_width_count; ++i)
            if (in_sheets(col_widths[i], sheet_count))
                settings_of(col_widths[i].sheet).col_widths.emplace_back(col_widths[i].col, col_widths[i].width);
        for (int32_t i = 0; i < row_height_count; ++i)
            if (in_sheets(row_heights[i], sheet_count))
                settings_of(row_heights[i].sheet).row_heights.emplace_back(row_heights[i].row, row_heights[i].height);
        // The flag records that a setup was given at all, even one whose fields are all zero; a
        // second setup for the sheet replaces the first.
        for (int32_t i = 0; i < page_setup_count; ++i)
            if (in_sheets(page_setups[i], sheet_count)) {
                ooxml::XlsxSheetSettings& s = settings_of(page_setups[i].sheet);
                s.page_setup_present = true;
                s.page_setup = page_setups[i];
            }
        for (int32_t i = 0; i < freeze_count; ++i)
            if (in_sheets(freezes[i], sheet_count)) {
                ooxml::XlsxSheetSettings& s = settings_of(freezes[i].sheet);
                s.freeze_rows = freezes[i].rows;
                s.freeze_cols = freezes[i].cols;
            }
        for (int32_t i = 0; i < header_footer_count; ++i)
            if (in_sheets(header_footers[i], sheet_count)) {
                ooxml::XlsxSheetSettings& s = settings_of(header_footers[i].sheet);
                s.header_footer_present = true;
                // A null text leaves the sheet's text as it was, so the header and footer may come
                // in separate records.
                if (header_footers[i].header) s.header_text = header_footers[i].header;
                if (header_footers[i].footer) s.footer_text = header_footers[i].footer;
            }
        for (int32_t i = 0; i < cf_rule_count; ++i)
            if (in_sheets(cf_rules[i], sheet_count)) settings_of(cf_rules[i].sheet).cf_rules.push_back(cf_rules[i]);
        // Print areas stay in one list for the whole workbook, each still carrying its sheet
        // number, instead of going to the sheet's settings.
        for (int32_t i = 0; i < print_area_count; ++i)
            if (in_sheets(print_areas[i], sheet_count)) input.print_areas.push_back(print_areas[i]);
        // Has to come before distribute_extras, which searches input.tables for a table under each
        // filter; nothing else in this function could have put tables there.
        ooxml::take_armed_names(input);
        distribute_extras(input, extras);
        // The looks of all sheets' rules are gathered into one list first, and then every sheet is
        // given a pointer to it. The pointer leads into `input` itself, so `input` must not be
        // copied or moved from here until the package is written.
        for (const ooxml::XlsxSheetSettings& s : input.settings) ooxml::add_cf_looks(s.cf_rules, input.cf_looks);
        for (ooxml::XlsxSheetSettings& s : input.settings) s.cf_looks = &input.cf_looks;
        const kstv_result r = ooxml::write_xlsx_package(path, input, error);
        if (r != KSTV_OK) return r;
        spdlog::info(
            "kstv_ooxml: styled-v3 exported {} cells / {} merges / {} colW / {} rowH / {} pageSetup / {} printAreas / "
            "{} freeze / {} hf across {} sheets to {}",
            cell_count, merge_count, col_width_count, row_height_count, page_setup_count, print_area_count, freeze_count,
            header_footer_count, sheet_count, path);
        return set_ok(error);
    });
}
