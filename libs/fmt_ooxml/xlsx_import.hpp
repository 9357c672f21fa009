// The workbook readers behind the exported entry points. Each call opens the package, reads it
// with a budget and a report of its own, and closes it before returning.
#pragma once

#include <string>

#include "kstv_fmt_ooxml.h"

namespace kestova::ooxml {

struct ImportOutcome {
    kstv_result code = KSTV_OK;
    std::string message;  // on success: "" or the "partial import:" note
};

// The callbacks of the full reader, every one the caller did not give NULL, and its pointer.
struct StyledCallbacks : kstv_xlsx_read_callbacks {
    void* user = nullptr;
};

ImportOutcome import_styled(const char* path, const StyledCallbacks& callbacks, int32_t* out_sheet_count);
ImportOutcome import_plain_multi(const char* path, kstv_xlsx_sheet_fn on_sheet, kstv_xlsx_sheet_cell_fn on_cell,
                                 void* user, int32_t* out_sheet_count);
ImportOutcome import_plain_first(const char* path, kstv_xlsx_cell_fn on_cell, void* user);
ImportOutcome import_images(const char* path, kstv_xlsx_image_fn on_image, void* user);

}  // namespace kestova::ooxml
