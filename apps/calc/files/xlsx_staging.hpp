// The staging records of an .xlsx open: the import's callbacks fill one ImportedSheet per
// worksheet, and open_xlsx builds the new sheets from them once the file was read whole.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "huge_page_allocator.hpp"
#include "kstv_fmt_ooxml.h"
#include "sheet_state.hpp"
#include "workbook_records.hpp"

namespace kestova::calc {

// One cell as read, 32 bytes: a million of them are staged before the sheets are built, so texts
// and styles stand in tables of the sheet and the cell holds their numbers.
struct ImportedCell {
    int32_t row = 0, col = 0;
    double number = 0;
    int32_t text = -1;   // in ImportedSheet::texts: the formula (with "=") or the text; -1 for numbers
    int32_t style = -1;  // in ImportedSheet::styles; -1 for the default style
    int8_t type = 0;     // 1: the value is `number`
    int8_t number_format = 0;
    bool is_formula = false;  // only a cell the file stores as a formula
};
static_assert(sizeof(ImportedCell) <= 32);

struct ImportedPicture {
    int32_t col = 0, row = 0;
    float x_offset = 0, y_offset = 0;
    float width = 0, height = 0;
    int32_t pixel_width = 0, pixel_height = 0;
    std::shared_ptr<const std::vector<uint32_t>> pixels;
    std::shared_ptr<const wmf::CommandList> metafile;  // a decoded WMF picture instead of pixels
};

struct ImportedSheet {
    std::string name;
    std::vector<ImportedCell, HugePageAllocator<ImportedCell>> cells;
    std::vector<std::string> texts;
    std::vector<CellStyle> styles;  // a run of cells in one style shares its entry
    std::map<int32_t, float> col_widths;   // pixels
    std::map<int32_t, float> row_heights;  // pixels
    std::vector<MergeRange> merges;
    std::vector<ImportedPicture> images;
    bool has_page_setup = false;
    kstv_xlsx_pagesetup page{};
    std::vector<CfRule> cf_rules;
};

// The import's callbacks; `user` is the std::vector<ImportedSheet> being filled.
void open_xlsx_on_sheet(int32_t index, const char* name, void* user);
void open_xlsx_on_cell(const kstv_xlsx_cell_ms* cell, void* user);
void open_xlsx_on_columns(int32_t index, const kstv_xlsx_col* cols, int32_t count, double default_width, void* user);
void open_xlsx_on_merges(int32_t index, const kstv_xlsx_merge* merges, int32_t count, void* user);
void open_xlsx_on_rows(int32_t index, const kstv_xlsx_row* rows, int32_t count, double default_height, void* user);
void open_xlsx_on_page_setup(int32_t index, const kstv_xlsx_pagesetup* setup, void* user);
void open_xlsx_on_image(int32_t index, const kstv_xlsx_image* image, void* user);
void open_xlsx_on_cf_rule(const kstv_xlsx_cf_rule* rule, void* user);

// The reader's style block as a CellStyle (Calibri and 11 points are the defaults).
CellStyle style_from_xlsx(const kstv_xlsx_style& style);

// The reason shown for a failed import: the reader's message, a package that is no zip spelled out.
std::string xlsx_import_failure(const std::string& message, bool spanish);

// Why an import that read only in part (`partial`, the reader's "partial import: ..." message)
// gives no workbook: its workbook part did not read, or no sheet delivered a cell. "" when the
// partly read workbook opens.
std::string xlsx_unusable_import(const std::string& partial, const std::vector<ImportedSheet>& staging, bool spanish);

// Writes a staged cell of `from`: numbers as their shortest exact text, formulas as formulas,
// texts as texts.
void store_imported_cell(kstv_sheet* sheet, const ImportedSheet& from, const ImportedCell& cell);

// Stores a text so that it stays that text: behind an apostrophe when the engine would otherwise
// read it as a formula, a number or a date, or when it begins with an apostrophe itself.
void store_text_cell(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text);

}  // namespace kestova::calc
