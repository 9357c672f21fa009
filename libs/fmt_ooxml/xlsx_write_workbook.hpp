// The workbook-level parts of an export: content types, package and workbook relationships, the
// workbook part with its sheets, print areas and calculation flag, and the rule that makes the
// caller's sheet names valid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml {

// The names the sheets are written under, one per sheet: "Sheet" + (i + 1) for a missing or
// empty name; ":\/?*[]" and a leading or trailing apostrophe become "_"; at most 31 UTF-16 units,
// cut on a character boundary; a name equal to an earlier one ignoring case gets " (n)" from 2 on,
// its base cut to fit. Invalid UTF-8 becomes U+FFFD and XML-forbidden characters are dropped
// first. `names` may be null.
std::vector<std::string> resolve_sheet_names(const char* const* names, int32_t sheet_count);

// A part the workbook part relates to beyond its sheets, styles and shared strings.
struct WorkbookExtraPart {
    std::string name;          // part name, "xl/..."
    std::string content_type;
    std::string relationship;  // the workbook's relationship type for it
    std::string text;
};
using WorkbookExtraParts = std::vector<WorkbookExtraPart>;

// A part named in the content types by its own entry: part name ("xl/..."), content type.
using ContentOverrides = std::vector<std::pair<std::string, std::string>>;

std::string build_xlsx_content_types(int32_t sheet_count, bool styles, bool strings,
                                     const ContentOverrides& overrides = {});
std::string build_package_rels_xlsx();
// The extra parts follow the shared strings, with the next relationship ids.
std::string build_workbook_rels(int32_t sheet_count, bool styles, bool strings, const WorkbookExtraParts& extra = {});
// `sheet_names` as resolve_sheet_names gives them. Valid print areas become defined names;
// `recalculate` adds the calculation flag that has readers recalculate on open.
// `more_names` are further <definedName> elements, written after the print areas. `states` holds
// each sheet's state (0 visible, 1 hidden, 2 very hidden; missing entries visible): a workbook
// whose first sheet is hidden opens on its first visible one, and one sheet always stays visible.
std::string build_workbook_xml(const std::vector<std::string>& sheet_names,
                               const std::vector<kstv_xlsx_range_ms>& print_areas, bool recalculate,
                               const std::string& more_names = std::string(), std::vector<int32_t> states = {});

}  // namespace kestova::ooxml
