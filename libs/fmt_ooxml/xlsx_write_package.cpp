#include "xlsx_write_package.hpp"

#include <string>

#include "kstv_platform/error.hpp"
#include "part_writer.hpp"
#include "xlsx_metadata.hpp"
#include "xlsx_autofilter.hpp"
#include "xlsx_conditional_formats.hpp"
#include "xlsx_write_attachments.hpp"
#include "xlsx_write_workbook.hpp"

namespace kestova::ooxml {

const ZipWriterCalls& kstv_zip_writer_calls() {
    static const ZipWriterCalls calls{kstv_zip_writer_create,      kstv_zip_writer_add_entry,
                                      kstv_zip_writer_close,       kstv_zip_writer_begin_entry,
                                      kstv_zip_writer_write_entry, kstv_zip_writer_end_entry};
    return calls;
}

namespace {

using CellList = std::vector<const kstv_xlsx_cell_ms*>;

struct NamedPart {
    std::string name;
    std::string text;
};

const CellList& sheet_cells(const XlsxWorkbookInput& input, int32_t sheet) {
    static const CellList kNoCells;
    const auto at = static_cast<std::size_t>(sheet);
    return at < input.cells.size() ? input.cells[at] : kNoCells;
}

const XlsxSheetSettings* sheet_settings(const XlsxWorkbookInput& input, int32_t sheet) {
    const auto at = static_cast<std::size_t>(sheet);
    return at < input.settings.size() ? &input.settings[at] : nullptr;
}

std::string sheet_part_name(int32_t sheet) { return "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml"; }

// The sheets whose print area records the workbook part writes.
std::vector<int32_t> print_area_sheets(const XlsxWorkbookInput& input) {
    std::vector<int32_t> sheets;
    for (const kstv_xlsx_range_ms& a : input.print_areas)
        if (a.sheet >= 0 && a.sheet < input.sheet_count && a.first_row >= 0 && a.first_col >= 0 &&
            a.last_row >= a.first_row && a.last_col >= a.first_col)
            sheets.push_back(a.sheet);
    return sheets;
}

// What every sheet relates to, made before any worksheet names it.
std::vector<SheetAttachments> all_attachments(const XlsxWorkbookInput& input) {
    const std::vector<std::string> names = resolve_sheet_names(input.sheet_names, input.sheet_count);
    AttachmentCounters counters;
    std::vector<SheetAttachments> out(static_cast<std::size_t>(input.sheet_count));
    for (int32_t i = 0; i < input.sheet_count; ++i)
        if (const XlsxSheetSettings* s = sheet_settings(input, i))
            out[static_cast<std::size_t>(i)] = build_sheet_attachments(i, *s, names, counters);
    add_table_attachments(input.tables, out);
    return out;
}

// Whether a sheet's conditional formats name the highlight format of the styles part.
bool any_highlight_rules(const XlsxWorkbookInput& input) {
    for (int32_t i = 0; i < input.sheet_count; ++i)
        if (const XlsxSheetSettings* s = sheet_settings(input, i); s != nullptr && has_highlight_rules(s->cf_rules))
            return true;
    return false;
}

const SheetAttachments* attachments_of(const std::vector<SheetAttachments>& all, int32_t sheet) {
    const SheetAttachments& a = all[static_cast<std::size_t>(sheet)];
    return a.empty() ? nullptr : &a;
}

// The parts ahead of the worksheets, once the worksheets' styles and texts are interned.
std::vector<NamedPart> leading_parts(const XlsxWorkbookInput& input, const StyleRegistry& registry,
                                     const SharedStringTable& strings, const WorksheetFlags& flags,
                                     const std::vector<SheetAttachments>& attachments) {
    const bool highlight = any_highlight_rules(input);
    const bool styles = registry.has_styles() || highlight, has_strings = !strings.empty();
    WorkbookExtraParts extra;
    if (flags.has_dynamic_array)
        extra.push_back({kMetadataPart, kMetadataContentType, kMetadataRelType, build_dynamic_array_metadata()});
    if (!input.theme_part.empty())
        extra.push_back({"xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml",
                         "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme", input.theme_part});
    ContentOverrides overrides;
    for (const WorkbookExtraPart& part : extra) overrides.emplace_back(part.name, part.content_type);
    for (const SheetAttachments& a : attachments)
        for (const ExtraPart& part : a.parts)
            if (!part.content_type.empty()) overrides.emplace_back(part.name, part.content_type);
    std::vector<NamedPart> parts;
    parts.reserve(6 + extra.size());
    parts.push_back({"[Content_Types].xml", build_xlsx_content_types(input.sheet_count, styles, has_strings, overrides)});
    parts.push_back({"_rels/.rels", build_package_rels_xlsx()});
    const std::vector<std::string> sheet_names = resolve_sheet_names(input.sheet_names, input.sheet_count);
    std::vector<const kstv_xlsx_autofilter*> filters(static_cast<std::size_t>(input.sheet_count), nullptr);
    std::vector<int32_t> filter_sheets, states(static_cast<std::size_t>(input.sheet_count), 0);
    for (int32_t i = 0; i < input.sheet_count; ++i) {
        const XlsxSheetSettings* s = sheet_settings(input, i);
        if (s == nullptr) continue;
        states[static_cast<std::size_t>(i)] = s->state;
        if (s->autofilter != nullptr) {
            filters[static_cast<std::size_t>(i)] = s->autofilter;
            filter_sheets.push_back(i);
        }
    }
    parts.push_back({"xl/workbook.xml",
                     build_workbook_xml(sheet_names, input.print_areas, flags.has_formula,
                                        filter_database_names(sheet_names, filters) +
                                            defined_name_elements(input.names, input.sheet_count,
                                                                  print_area_sheets(input), filter_sheets),
                                        std::move(states))});
    parts.push_back({"xl/_rels/workbook.xml.rels", build_workbook_rels(input.sheet_count, styles, has_strings, extra)});
    if (styles)
        parts.push_back({"xl/styles.xml", build_xlsx_styles_xml(registry, highlight ? highlight_formats_element(input.cf_looks) : "")});
    if (has_strings) parts.push_back({"xl/sharedStrings.xml", build_shared_strings_xml(strings)});
    for (WorkbookExtraPart& part : extra) parts.push_back({std::move(part.name), std::move(part.text)});
    return parts;
}

// The worksheets' relationships and the parts they name, after the worksheets.
void append_attachment_parts(std::vector<NamedPart>& parts, std::vector<SheetAttachments>& attachments) {
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        SheetAttachments& a = attachments[i];
        if (a.empty()) continue;
        ExtraPart rels = build_sheet_relationships(static_cast<int32_t>(i), a);
        parts.push_back({std::move(rels.name), std::move(rels.data)});
        for (ExtraPart& part : a.parts) parts.push_back({std::move(part.name), std::move(part.data)});
    }
}

std::vector<NamedPart> build_parts(const XlsxWorkbookInput& input) {
    StyleRegistry registry;
    registry.set_default_font(input.default_font_name.c_str(), input.default_font_size);
    SharedStringTable strings;
    std::vector<SheetAttachments> attachments = all_attachments(input);
    std::vector<NamedPart> sheets;
    sheets.reserve(static_cast<std::size_t>(input.sheet_count));
    WorksheetFlags flags;
    for (int32_t i = 0; i < input.sheet_count; ++i) {
        WorksheetText sheet = build_worksheet_xml(sheet_cells(input, i), registry, strings, sheet_settings(input, i),
                                                  nullptr, attachments_of(attachments, i));
        flags |= sheet.flags;
        sheets.push_back({sheet_part_name(i), std::move(sheet.xml)});
    }
    std::vector<NamedPart> parts = leading_parts(input, registry, strings, flags, attachments);
    for (NamedPart& sheet : sheets) parts.push_back(std::move(sheet));
    append_attachment_parts(parts, attachments);
    return parts;
}

bool add_parts(const ZipWriterCalls& zip, kstv_zip_writer* writer, std::vector<NamedPart>& parts) {
    for (NamedPart& part : parts) {
        const bool ok = add_zip_part(zip.add_entry, writer, part.name.c_str(), part.text);
        std::string().swap(part.text);  // the archive holds its own copy now
        if (!ok) return false;
    }
    return true;
}

kstv_result finish(const ZipWriterCalls& zip, kstv_zip_writer* writer, bool ok, kstv_error* error) {
    kstv_error close_error{};
    const bool closed = zip.close(writer, &close_error) == KSTV_OK;
    if (ok && closed) return KSTV_OK;
    // When only the finish failed, its own reason (a full disk, a name too long for the folder).
    const std::string reason = ok && close_error.message[0] != '\0'
                                   ? std::string("failed writing xlsx parts: ") + close_error.message
                                   : std::string("failed writing xlsx parts");
    return kstv::platform::set_error(error, KSTV_ERR_IO, reason.c_str());
}

// Every part built whole, then added.
kstv_result write_whole_parts(const char* path, const XlsxWorkbookInput& input, kstv_error* error,
                              const ZipWriterCalls& zip) {
    std::vector<NamedPart> parts = build_parts(input);
    kstv_zip_writer* writer = nullptr;
    const kstv_result created = zip.create(path, &writer, error);
    if (created != KSTV_OK) return KSTV_ERR_IO;  // the zip writer's own code and message stay in the record
    return finish(zip, writer, add_parts(zip, writer, parts), error);
}

// Closes the archive when building throws. Only the worksheets and the parts ahead of them are
// built once the archive exists, all while an entry is open, which keeps the close from
// publishing anything.
struct CloseOnThrow {
    const ZipWriterCalls& zip;
    kstv_zip_writer* writer;
    bool armed = true;
    ~CloseOnThrow() {
        if (armed) zip.close(writer, nullptr);
    }
};

// The sheets' cells in the order their worksheets write them; empty where the caller's list
// already is in that order.
std::vector<CellList> reordered_cells(const XlsxWorkbookInput& input) {
    std::vector<CellList> reordered(static_cast<std::size_t>(input.sheet_count));
    for (int32_t i = 0; i < input.sheet_count; ++i)
        if (!in_worksheet_order(sheet_cells(input, i)))
            reordered[static_cast<std::size_t>(i)] = worksheet_cell_order(sheet_cells(input, i));
    return reordered;
}

// Each worksheet goes to the archive as it is built, deflated beside the building, and none is
// held whole. The parts ahead of the worksheets need every sheet's styles and texts, so they are
// added while the first worksheet's entry is still open (it takes its place when it ends): once
// that worksheet is built and the other sheets' cells are interned in the order their worksheets
// meet them.
kstv_result write_streamed_parts(const char* path, const XlsxWorkbookInput& input, kstv_error* error,
                                 const ZipWriterCalls& zip) {
    const std::vector<CellList> reordered = reordered_cells(input);
    auto cells_of = [&](int32_t sheet) -> const CellList& {
        const CellList& mine = reordered[static_cast<std::size_t>(sheet)];
        return mine.empty() ? sheet_cells(input, sheet) : mine;
    };
    std::vector<std::string> names;
    for (int32_t i = 0; i < input.sheet_count; ++i) names.push_back(sheet_part_name(i));
    StyleRegistry registry;
    registry.set_default_font(input.default_font_name.c_str(), input.default_font_size);
    SharedStringTable strings;
    // Built before the archive exists, like everything but the worksheets.
    std::vector<SheetAttachments> attachments = all_attachments(input);
    kstv_zip_writer* writer = nullptr;
    kstv_error local{};
    const PartSink sink = [&](std::string_view text) {
        return zip.write_entry(writer, text.data(), text.size(), &local) == KSTV_OK;
    };
    const kstv_result created = zip.create(path, &writer, error);
    if (created != KSTV_OK) return KSTV_ERR_IO;  // the zip writer's own code and message stay in the record
    CloseOnThrow guard{zip, writer};
    auto add_leading_parts = [&](WorksheetFlags flags) {
        for (int32_t j = 1; j < input.sheet_count; ++j) {
            intern_line_styles(sheet_settings(input, j), registry);
            flags |= intern_worksheet_cells(cells_of(j), registry, strings);
        }
        std::vector<NamedPart> parts = leading_parts(input, registry, strings, flags, attachments);
        append_attachment_parts(parts, attachments);
        return add_parts(zip, writer, parts);
    };
    bool ok = true;
    for (int32_t i = 0; ok && i < input.sheet_count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ok = zip.begin_entry(writer, names[at].c_str(), kPartCompressionLevel, &local) == KSTV_OK;
        if (!ok) break;
        const WorksheetText text = build_worksheet_xml(cells_of(i), registry, strings, sheet_settings(input, i), &sink,
                                                       attachments_of(attachments, i));
        // A refused piece leaves the entry open, so the archive is not published.
        ok = !text.refused && (i > 0 || add_leading_parts(text.flags)) &&
             zip.end_entry(writer, &local) == KSTV_OK;
    }
    guard.armed = false;
    return finish(zip, writer, ok, error);
}

}  // namespace

kstv_result write_xlsx_package(const char* path, const XlsxWorkbookInput& input, kstv_error* error,
                               const ZipWriterCalls& zip) {
    if (input.sheet_count > 0 && zip.begin_entry && zip.write_entry && zip.end_entry)
        return write_streamed_parts(path, input, error, zip);
    return write_whole_parts(path, input, error, zip);
}

}  // namespace kestova::ooxml
