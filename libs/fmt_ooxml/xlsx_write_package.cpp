#include "xlsx_write_package.hpp"

#include <string>

#include "kstv_platform/error.hpp"
#include "part_writer.hpp"
#include "xlsx_write_workbook.hpp"

namespace kestova::ooxml {

const ZipWriterCalls& kstv_zip_writer_calls() {
    static const ZipWriterCalls calls{kstv_zip_writer_create, kstv_zip_writer_add_entry, kstv_zip_writer_close};
    return calls;
}

namespace {

struct NamedPart {
    std::string name;
    std::string text;
};

std::vector<NamedPart> build_parts(const XlsxWorkbookInput& input) {
    StyleRegistry registry;
    SharedStringTable strings;
    std::vector<NamedPart> sheets;
    sheets.reserve(static_cast<std::size_t>(input.sheet_count));
    bool has_formula = false;
    static const std::vector<const kstv_xlsx_cell_ms*> kNoCells;
    for (int32_t i = 0; i < input.sheet_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const auto& cells = at < input.cells.size() ? input.cells[at] : kNoCells;
        const XlsxSheetSettings* settings = at < input.settings.size() ? &input.settings[at] : nullptr;
        WorksheetText sheet = build_worksheet_xml(cells, registry, strings, settings);
        has_formula = has_formula || sheet.has_formula;
        sheets.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", std::move(sheet.xml)});
    }
    const bool styles = registry.has_styles(), has_strings = !strings.empty();
    std::vector<NamedPart> parts;
    parts.reserve(sheets.size() + 6);
    parts.push_back({"[Content_Types].xml", build_xlsx_content_types(input.sheet_count, styles, has_strings)});
    parts.push_back({"_rels/.rels", build_package_rels_xlsx()});
    parts.push_back({"xl/workbook.xml", build_workbook_xml(resolve_sheet_names(input.sheet_names, input.sheet_count),
                                                           input.print_areas, has_formula)});
    parts.push_back({"xl/_rels/workbook.xml.rels", build_workbook_rels(input.sheet_count, styles, has_strings)});
    if (styles) parts.push_back({"xl/styles.xml", build_xlsx_styles_xml(registry)});
    if (has_strings) parts.push_back({"xl/sharedStrings.xml", build_shared_strings_xml(strings)});
    for (NamedPart& sheet : sheets) parts.push_back(std::move(sheet));
    return parts;
}

}  // namespace

kstv_result write_xlsx_package(const char* path, const XlsxWorkbookInput& input, kstv_error* error,
                               const ZipWriterCalls& zip) {
    std::vector<NamedPart> parts = build_parts(input);
    kstv_zip_writer* writer = nullptr;
    const kstv_result created = zip.create(path, &writer, error);
    if (created != KSTV_OK) return KSTV_ERR_IO;  // the zip writer's own code and message stay in the record
    bool ok = true;
    for (NamedPart& part : parts) {
        ok = add_zip_part(zip.add_entry, writer, part.name.c_str(), part.text);
        std::string().swap(part.text);  // the archive holds its own copy now
        if (!ok) break;
    }
    kstv_error close_error{};
    ok = zip.close(writer, &close_error) == KSTV_OK && ok;
    if (!ok) return kstv::platform::set_error(error, KSTV_ERR_IO, "failed writing xlsx parts");
    return KSTV_OK;
}

}  // namespace kestova::ooxml
