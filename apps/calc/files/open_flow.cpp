// Which file opens how, and what a failed open tells the user. A path opens by its extension:
// .xlsx as a workbook, .csv and .tsv as a workbook of one sheet. Before anything changes the path
// is checked (a missing path, a folder, a device, an empty workbook file, a damaged package, a zip
// that holds no workbook); a failed open shows its reason in the "Open" message and on the status
// line, the same text from the command line, Open and Recent Files, and the open workbook stays.
#include <algorithm>
#include <memory>
#include <vector>

#include "app_shell/open_failure.hpp"
#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_io.h"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "xlsx_staging.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Why the package at `path` is no workbook to import: it does not open as a zip, or holds no
// workbook part. "" when it may be imported.
std::string xlsx_package_problem(const std::string& path, bool spanish) {
    kstv_zip_reader* zip = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &zip, nullptr) != KSTV_OK || zip == nullptr)
        return ui_text(spanish, "open_not_package");
    const bool has_workbook = kstv_zip_reader_entry_size(zip, "xl/workbook.xml") >= 0;
    kstv_zip_reader_close(zip);
    return has_workbook ? std::string() : ui_text_c(spanish, "open_no_workbook_part");
}

}  // namespace

std::string xlsx_import_failure(const std::string& message, bool spanish) {
    if (message.find("as zip") != std::string::npos) return ui_text_c(spanish, "open_not_package");
    if (message.empty()) return ui_text_c(spanish, "open_reader_failed");
    return ui_text(spanish, "open_reader_failed") + " (" + message + ")";
}

std::string xlsx_unusable_import(const std::string& partial, const std::vector<ImportedSheet>& staging, bool spanish) {
    if (partial.empty()) return {};
    if (partial.find("xl/workbook.xml") != std::string::npos) return ui_text_c(spanish, "open_workbook_not_xml");
    const bool any_cell = std::any_of(staging.begin(), staging.end(), [](const ImportedSheet& s) { return !s.cells.empty(); });
    if (any_cell) return {};
    return ui_text(spanish, "open_nothing_read") + " (" + partial.substr(std::string("partial import: ").size()) + ")";
}

void CellGrid::replace_sheets(std::vector<std::unique_ptr<SheetState>> fresh) {
    for (auto& old : sheets)
        if (old->sheet != nullptr) {
            kstv_sheet_set_name(old->sheet, nullptr);
            kstv_sheet_destroy(old->sheet);
        }
    sheet = nullptr;
    held_sheets.clear();
    sheets = std::move(fresh);
    cf_cache.clear();
    active_sheet = 0;
    // The workbook's own font and what a file held beyond what was read belong to the old one.
    book_font_name.clear();
    book_theme.clear();
    book_font_size = 0;
    unread_content.clear();
    load_sheet(0);
    auto_calc = true;
    recalc_pending = false;
}

bool CellGrid::open_by_extension(const std::string& path) {
    open_error.clear();
    const std::string ext = file_extension(path);
    if (ext != "xlsx" && ext != "csv" && ext != "tsv") {
        open_error = ui_text_c(spanish, "open_unknown_kind");
        return false;
    }
    // An empty CSV file is an empty table; an empty .xlsx file is no package.
    open_error = app::file_open_problem(path, spanish, ext != "xlsx");
    if (open_error.empty() && ext == "xlsx") open_error = xlsx_package_problem(path, spanish);
    if (!open_error.empty()) return false;
    const bool opened = ext == "xlsx" ? open_xlsx(path) : open_csv(path, ext == "tsv" ? '\t' : ',');
    if (opened && ext != "xlsx") {
        // The workbook is the file's now: saving asks once whether to keep it a CSV file.
        file_path = path;
        save_as_next = false;
        save_loss_warned = false;
        csv_format_chosen = false;
    }
    if (opened) saved_change_count = change_count;
    if (!opened && open_error.empty()) open_error = ui_text_c(spanish, "open_reader_failed");
    return opened;
}

bool CellGrid::open_path(const std::string& path) {
    finish_saves(false);
    if (open_by_extension(path)) {
        add_recent_file(path);
        return true;
    }
    kstv_log_warn("calc", ("could not open " + path + ": " + open_error).c_str());
    set_status(app::show_open_failure(window, spanish, path, open_error));
    request_repaint();
    return false;
}

void CellGrid::open_workbook() {
    finish_saves(false);
    commit_edit();
    const std::string path = prompt_open_xlsx();
    if (!path.empty()) open_path(path);
}

}  // namespace kestova::calc
