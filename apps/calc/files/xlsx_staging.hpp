// The staging records of an .xlsx open: the import's callbacks fill one ImportedSheet per
// worksheet, and open_xlsx builds the new sheets from them once the file was read whole.
#pragma once

#include <map>
#include <memory>
#include <set>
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
    int32_t code = -1;   // in ImportedSheet::codes: a number-format code; -1 for none
    int8_t type = 0;     // 1: the value is `number`; 2: a logical, `number` 1 or 0
    int8_t number_format = 0;
    bool is_formula = false;     // only a cell the file stores as a formula
    bool spill_member = false;   // a value a dynamic array of the file spilled: its anchor gives it
};
static_assert(sizeof(ImportedCell) <= 32);

// A range of one sheet, as the staged validations and links cover them.
struct StagedRange {
    int32_t first_col = 0, first_row = 0, last_col = 0, last_row = 0;
};

struct StagedNote {
    uint64_t key = 0;  // the cell's
    std::string text, author;  // author "" none
};

struct ImportedSheet {
    std::string name;
    std::vector<ImportedCell, HugePageAllocator<ImportedCell>> cells;
    std::vector<std::string> texts;
    std::vector<CellStyle> styles;  // a run of cells in one style shares its entry
    std::vector<std::string> codes;  // likewise for number-format codes
    std::map<int32_t, float> col_widths;   // pixels
    std::map<int32_t, float> row_heights;  // pixels
    LineRuns hidden_rows, hidden_cols;
    std::vector<MergeRange> merges;
    std::vector<DrawObject> objects;  // pictures and shapes in drawing order
    std::vector<Chart> charts;
    bool has_page_setup = false;
    kstv_xlsx_pagesetup page{};
    std::vector<CfRule> cf_rules;
    std::vector<StagedNote> notes;
    std::vector<std::pair<StagedRange, ValidationRule>> validations;
    std::vector<std::pair<StagedRange, std::string>> links;  // the address, or "#" and a place
    int64_t staged_validation_cells = 0, staged_link_cells = 0;
    uint32_t tab_color = 0;  // 0 none
    int32_t state = 0;       // 1 hidden, 2 very hidden
    SheetState::FilePrint print;
    // Formats of whole columns and rows, and of every column (a span over the whole sheet).
    std::map<int32_t, CellStyle> col_styles, row_styles;
    std::map<int32_t, NumberFormat> col_formats, row_formats;
    CellStyle all_cols_style;
    NumberFormat all_cols_format;
    std::vector<std::pair<std::string, std::string>> protection;
    bool has_autofilter = false;
    FilterRange autofilter_range;
    std::map<int32_t, FilterCriterion> autofilter_criteria;
};

// What an open stages: the sheets, and the workbook's default font, which the cells' fonts are
// told from.
struct ImportedBook {
    std::vector<ImportedSheet> sheets;
    std::string default_font_name;  // "" Calibri
    double default_font_size = 0;   // 0 11 points
    std::set<int32_t> unread;       // what the file holds that is not read (the reader's codes)
    std::string theme_part;         // the theme part as stored; "" none
    int64_t staged_col_formats = 0;  // columns given a format of their own, over all sheets
};

// Drawing objects are placed in EMU in a workbook, 9525 to a pixel of Calc's.
inline constexpr double kEmuPerPixel = 9525.0;

// Columns an open gives formats of their own, over all sheets (a span in a file names thousands
// at once; one over the whole sheet counts as none).
inline constexpr int64_t kMaxStagedColFormats = 1 << 20;

// Cells one sheet's validations and links may cover, each: Calc keeps a rule and a link per cell.
inline constexpr int64_t kMaxStagedRuleCells = 200000;
// Beside the reader's codes of what it does not read: validations over more cells than that.
inline constexpr int32_t kUnreadLargeValidations = 100;
// The reader's codes of AutoFilter conditions it does not read (Calc adds those it cannot
// express) and of tab colours that do not read.
inline constexpr int32_t kUnreadFilterConditions = 9, kUnreadTabColor = 10;

// The import's callbacks; `user` is the ImportedBook being filled.
void open_xlsx_on_sheet(int32_t index, const char* name, void* user);
void open_xlsx_on_cell(const kstv_xlsx_cell_ms* cell, void* user);
void open_xlsx_on_columns(int32_t index, const kstv_xlsx_col* cols, int32_t count, double default_width, void* user);
void open_xlsx_on_merges(int32_t index, const kstv_xlsx_merge* merges, int32_t count, void* user);
void open_xlsx_on_rows(int32_t index, const kstv_xlsx_row* rows, int32_t count, double default_height, void* user);
void open_xlsx_on_page_setup(int32_t index, const kstv_xlsx_pagesetup* setup, void* user);
void open_xlsx_on_cf_rule(const kstv_xlsx_cf_rule* rule, void* user);
void open_xlsx_on_book(const kstv_xlsx_book* book, void* user);
void open_xlsx_on_note(const kstv_xlsx_note* note, void* user);
void open_xlsx_on_validation(const kstv_xlsx_validation* validation, void* user);
void open_xlsx_on_link(const kstv_xlsx_link* link, void* user);
void open_xlsx_on_picture(const kstv_xlsx_picture* picture, void* user);
void open_xlsx_on_chart(const kstv_xlsx_chart* chart, void* user);
void open_xlsx_on_shape(const kstv_xlsx_shape* shape, void* user);
void open_xlsx_on_unread(int32_t sheet, int32_t what, void* user);
void open_xlsx_on_tab_color(const kstv_xlsx_tab_color* tab, void* user);
void open_xlsx_on_autofilter(const kstv_xlsx_autofilter* filter, void* user);
void open_xlsx_on_sheet_state(int32_t index, int32_t state, void* user);
void open_xlsx_on_sheet_print(const kstv_xlsx_sheet_print* print, void* user);
void open_xlsx_on_sheet_protection(const kstv_xlsx_sheet_protection* protection, void* user);
// The sheet a callback's index names, grown to hold it; null for a negative index.
ImportedSheet* staged_sheet(void* user, int32_t index);

// The validation rule a workbook's validation is, checked by Calc where its kinds hold it (whole
// numbers, decimals and text lengths within bounds, lists of items) and kept as read otherwise.
ValidationRule validation_from_xlsx(const kstv_xlsx_validation& v);
// The notes, validations and links of a staged sheet into its sheet record.
void apply_sheet_extras(const ImportedSheet& in, SheetState& out);
// Its tab colour, AutoFilter and whether the file hides it.
void apply_sheet_look(const ImportedSheet& in, SheetState& out);
// The workbook's validation for a rule (its range left to the caller); texts point into `rule`.
kstv_xlsx_validation validation_to_xlsx(const ValidationRule& rule, std::string& formula1, std::string& formula2);
// Every callback of an open, for kstv_fmt_import_xlsx_styled_v10.
kstv_xlsx_read_callbacks open_xlsx_callbacks();

// The reader's style block as a CellStyle: a font like the workbook's default (Calibri and 11
// points unless the book says otherwise) is the default.
CellStyle style_from_xlsx(const kstv_xlsx_style& style, const ImportedBook& book = {});
// The code a cell keeps beside its kind: none for General, and none where the code is the one
// Calc's own kind writes (its formats commands keep working on such cells as before).
bool keeps_format_code(int32_t kind, const char* code);

// The reason shown for a failed import: the reader's message, a package that is no zip spelled out.
std::string xlsx_import_failure(const std::string& message, bool spanish);

// Why an import that read only in part (`partial`, the reader's "partial import: ..." message)
// gives no workbook: its workbook part did not read, or no sheet delivered a cell. "" when the
// partly read workbook opens.
std::string xlsx_unusable_import(const std::string& partial, const std::vector<ImportedSheet>& staging, bool spanish);

// Writes a staged cell of `from`: numbers as their shortest exact text, logicals as logicals,
// formulas as formulas, texts as texts.
void store_imported_cell(kstv_sheet* sheet, const ImportedSheet& from, const ImportedCell& cell);

// Stores a text so that it stays that text: behind an apostrophe when the engine would otherwise
// read it as a formula, a number or a date, or when it begins with an apostrophe itself.
void store_text_cell(kstv_sheet* sheet, int32_t col, int32_t row, const std::string& text);

}  // namespace kestova::calc
