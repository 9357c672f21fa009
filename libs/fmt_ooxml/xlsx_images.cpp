// Pictures anchored in the first drawing of each worksheet, for the older picture pass.
#include <spdlog/spdlog.h>

#include "opened_package.hpp"
#include "package_reader.hpp"
#include "xlsx_drawings.hpp"
#include "xlsx_import.hpp"
#include "xlsx_workbook.hpp"

namespace kestova::ooxml {

// Only a failure to open the archive gives an error code; whatever the report notes comes back as
// the message beside KSTV_OK.
ImportOutcome import_images(const char* path, kstv_xlsx_image_fn on_image, void* user) {
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, kCannotOpen};
    ImportReport report;
    Package package(archive.get(), report);
    const std::vector<XlsxSheetEntry> sheets = list_sheets(package);
    DrawingCallbacks callbacks;
    callbacks.image = on_image;
    callbacks.user = user;
    int64_t reported = 0;
    // The index handed on is the position in list_sheets, so a sheet without pictures still uses
    // up its number.
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const auto rels = read_relationships(package, relationships_part_name(sheets[s].part));
        reported += read_sheet_drawing(package, static_cast<int32_t>(s), sheets[s], rels, callbacks);
    }
    // The report lives outside the archive, so its message can still be built after the close.
    archive.close();
    spdlog::info("kstv_ooxml: imported {} embedded image(s) from {}", reported, path);
    return {KSTV_OK, report.message()};
}

}  // namespace kestova::ooxml
