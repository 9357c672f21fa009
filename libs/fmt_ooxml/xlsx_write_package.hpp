// The package writer behind every workbook export: all parts built in memory, then added to the
// archive in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "xlsx_defined_names.hpp"
#include "xlsx_table_parts.hpp"
#include "xlsx_write_worksheet.hpp"

namespace kestova::ooxml {

// The zip writer calls the package writer makes; tests hand in stand-ins. Without the three entry
// calls every part is built whole and added with `add_entry`.
struct ZipWriterCalls {
    kstv_result (*create)(const char*, kstv_zip_writer**, kstv_error*);
    kstv_result (*add_entry)(kstv_zip_writer*, const char*, const void*, size_t, int32_t, kstv_error*);
    kstv_result (*close)(kstv_zip_writer*, kstv_error*);
    kstv_result (*begin_entry)(kstv_zip_writer*, const char*, int32_t, kstv_error*) = nullptr;
    kstv_result (*write_entry)(kstv_zip_writer*, const void*, size_t, kstv_error*) = nullptr;
    kstv_result (*end_entry)(kstv_zip_writer*, kstv_error*) = nullptr;
};

// kstv_io's zip writer.
const ZipWriterCalls& kstv_zip_writer_calls();

struct XlsxWorkbookInput {
    const char* const* sheet_names = nullptr;  // may be null, as may any entry
    int32_t sheet_count = 0;
    std::vector<std::vector<const kstv_xlsx_cell_ms*>> cells;  // per sheet; missing sheets have none
    std::vector<XlsxSheetSettings> settings;                   // per sheet; may be shorter or empty
    std::vector<kstv_xlsx_range_ms> print_areas;
    std::vector<WorkbookName> names;    // written after the print areas
    std::vector<WorkbookTable> tables;  // each a table part of its sheet (see take_armed_names)
    std::string default_font_name;  // "" Calibri
    double default_font_size = 0;   // 0 11 points
    std::string theme_part;         // written as the workbook's theme when not empty
    std::vector<CfLook> cf_looks;   // the highlight formats the sheets' rules name; empty: the light red one
};

// Creates the archive, adds "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
// "xl/_rels/workbook.xml.rels", "xl/styles.xml" and "xl/sharedStrings.xml" when needed and the
// worksheets, stopping at the first refused part, and always closes it. Returns 0; 4 with the zip
// writer's record when the archive cannot be created; KSTV_ERR_IO "failed writing xlsx parts"
// when an add or the close failed.
//
// With the entry calls each worksheet is streamed into its entry as it is built, so that its
// deflate runs beside the building and no worksheet is held whole; the parts ahead of the
// worksheets are added while the first worksheet's entry is open, once every sheet's styles and
// texts are interned. Without them every part is built before the archive exists. Either way the archive holds the same bytes, and a failure while building
// (out of memory) cannot reach the target: a worksheet left unfinished keeps its entry open, which
// stops the close from publishing.
kstv_result write_xlsx_package(const char* path, const XlsxWorkbookInput& input, kstv_error* error,
                               const ZipWriterCalls& zip = kstv_zip_writer_calls());

}  // namespace kestova::ooxml
