// The exported C functions of kstv_fmt_ooxml: argument checks, and no exception let through.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "kstv_fmt_ooxml.h"
#include "kstv_platform/error.hpp"
#include "xlsx_import.hpp"

namespace ooxml = kestova::ooxml;
using kstv::platform::set_error;
using kstv::platform::set_ok;

namespace {

// Runs one import and turns its outcome into the C result. A KSTV_OK outcome that carries a
// message still goes through set_error, so that the note on a partial import reaches the caller
// along with the success code. Exceptions stop here, since they must not unwind into a C caller.
template <class Body>
kstv_result guarded_import(kstv_error* error, Body&& body) {
    try {
        const ooxml::ImportOutcome outcome = body();
        if (outcome.code == KSTV_OK && outcome.message.empty()) return set_ok(error);
        return set_error(error, outcome.code, outcome.message);
    } catch (const std::exception& e) {
        return set_error(error, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(error, KSTV_ERR_FAILURE, "unknown failure");
    }
}

kstv_result null_arg(kstv_error* error) { return set_error(error, KSTV_ERR_INVALID_ARG, "null arg"); }

}  // namespace

KSTV_API int32_t kstv_fmt_ooxml_abi_version(void) { return KSTV_FMT_OOXML_ABI_VERSION; }

KSTV_API kstv_result kstv_fmt_import_xlsx(const char* path, kstv_xlsx_cell_fn on_cell, void* user, kstv_error* error) {
    if (path == nullptr || on_cell == nullptr) return null_arg(error);
    return guarded_import(error, [&] { return ooxml::import_plain_first(path, on_cell, user); });
}

// Only the path and the cell callback are required here; on_sheet and out_sheet_count are handed
// on as given, null included.
KSTV_API kstv_result kstv_fmt_import_xlsx_multi(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                kstv_xlsx_sheet_cell_fn on_cell, void* user, int32_t* out_sheet_count,
                                                kstv_error* error) {
    if (path == nullptr || on_cell == nullptr) return null_arg(error);
    return guarded_import(error, [&] { return ooxml::import_plain_multi(path, on_sheet, on_cell, user, out_sheet_count); });
}

// The styled entry points form a chain in which each one fills the callbacks it lacks with null
// and calls a later one. The argument checks therefore sit in v10 alone, and a change there
// affects them all.
KSTV_API kstv_result kstv_fmt_import_xlsx_styled(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                 kstv_xlsx_cell_ms_fn on_cell, void* user, int32_t* out_sheet_count,
                                                 kstv_error* error) {
    return kstv_fmt_import_xlsx_styled_v8(path, on_sheet, on_cell, nullptr, nullptr, nullptr, nullptr, user,
                                          out_sheet_count, error);
}

KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v7(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                    kstv_xlsx_cell_ms_fn on_cell, kstv_xlsx_cols_fn on_cols,
                                                    kstv_xlsx_merges_fn on_merges, kstv_xlsx_rows_fn on_rows,
                                                    void* user, int32_t* out_sheet_count, kstv_error* error) {
    return kstv_fmt_import_xlsx_styled_v8(path, on_sheet, on_cell, on_cols, on_merges, on_rows, nullptr, user,
                                          out_sheet_count, error);
}

KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v8(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                    kstv_xlsx_cell_ms_fn on_cell, kstv_xlsx_cols_fn on_cols,
                                                    kstv_xlsx_merges_fn on_merges, kstv_xlsx_rows_fn on_rows,
                                                    kstv_xlsx_pagesetup_fn on_page_setup, void* user,
                                                    int32_t* out_sheet_count, kstv_error* error) {
    return kstv_fmt_import_xlsx_styled_v9(path, on_sheet, on_cell, on_cols, on_merges, on_rows, on_page_setup, nullptr,
                                          user, out_sheet_count, error);
}

KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v9(const char* path, kstv_xlsx_sheet_fn on_sheet,
                                                    kstv_xlsx_cell_ms_fn on_cell, kstv_xlsx_cols_fn on_cols,
                                                    kstv_xlsx_merges_fn on_merges, kstv_xlsx_rows_fn on_rows,
                                                    kstv_xlsx_pagesetup_fn on_page_setup,
                                                    kstv_xlsx_cf_rule_fn on_cf_rule, void* user,
                                                    int32_t* out_sheet_count, kstv_error* error) {
    // Value-initialised first, so a member that this function does not set stays null. The size
    // covers the full record, which lets v10 copy all of it.
    kstv_xlsx_read_callbacks callbacks{};
    callbacks.size = sizeof callbacks;
    callbacks.sheet = on_sheet;
    callbacks.cell = on_cell;
    callbacks.cols = on_cols;
    callbacks.merges = on_merges;
    callbacks.rows = on_rows;
    callbacks.page_setup = on_page_setup;
    callbacks.cf_rule = on_cf_rule;
    return kstv_fmt_import_xlsx_styled_v10(path, &callbacks, user, out_sheet_count, error);
}

// Takes the callbacks as a record whose first bytes state its size, so callers built with a
// shorter or a longer record can both be served.
KSTV_API kstv_result kstv_fmt_import_xlsx_styled_v10(const char* path, const kstv_xlsx_read_callbacks* given, void* user,
                                                     int32_t* out_sheet_count, kstv_error* error) {
    // The smallest record accepted is one that reaches the end of the cell member. The sizeof
    // operand is not evaluated, so this line does not dereference a null record.
    const auto least = static_cast<int32_t>(offsetof(kstv_xlsx_read_callbacks, cell) + sizeof given->cell);
    if (path == nullptr || given == nullptr || given->size < least) return null_arg(error);
    // Members past the caller's record stay NULL.
    ooxml::StyledCallbacks callbacks{};
    // Copies the smaller of the two sizes: a shorter record leaves the remaining members null, and
    // the tail of a longer one is ignored. The cast limits the copy to the C record inside
    // StyledCallbacks, whose user member is set separately below.
    std::memcpy(static_cast<kstv_xlsx_read_callbacks*>(&callbacks), given,
                std::min(static_cast<std::size_t>(given->size), sizeof(kstv_xlsx_read_callbacks)));
    callbacks.user = user;
    // The cell pointer can be tested only now, after the copy; the size check above made sure that
    // the caller's record contains it.
    if (callbacks.cell == nullptr) return null_arg(error);
    return guarded_import(error, [&] { return ooxml::import_styled(path, callbacks, out_sheet_count); });
}

// Unlike the cell imports this one reports no sheet count, and its image callback is mandatory.
KSTV_API kstv_result kstv_fmt_import_xlsx_images(const char* path, kstv_xlsx_image_fn on_image, void* user,
                                                 kstv_error* error) {
    if (path == nullptr || on_image == nullptr) return null_arg(error);
    return guarded_import(error, [&] { return ooxml::import_images(path, on_image, user); });
}
