// External data ("data.external", "data.refresh"): a CSV or TSV streamed whole into the active
// sheet with its path kept, and the refresh of that streamed connection and of the query
// connection of Get Data, which is replayed on a fresh read of its source on its own sheet.
#include <string>

#include "cell_grid.hpp"
#include "data_messages.hpp"
#include "kstv_query.h"
#include "query_source.hpp"
#include "source_dialog.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The path from its last "." to the end, ASCII capitals lowered: ".TSV" selects tab,
// "data.tsv.bak" does not.
char delimiter_for(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    for (char& ch : extension)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return extension == ".tsv" ? '\t' : ',';
}

}  // namespace

void CellGrid::external_data() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    if (blocked_by_protection()) return;
    const std::string path =
        pick_source_file(*this, ui_text_c(spanish, "connect_to_external_data"), true);
    if (path.empty()) return;
    const char delimiter = delimiter_for(path);
    // No undo step: the import reports itself, and a failure keeps the earlier connection.
    if (!import_csv(path, delimiter)) return;
    ext_data_path = path;
    ext_data_delimiter = delimiter;
}

void CellGrid::refresh_external_data() {
    if (sheet == nullptr) return;
    if (!ext_data_path.empty()) {
        commit_edit();
        if (blocked_by_protection()) return;
        record_undo();
        if (import_csv(ext_data_path, ext_data_delimiter)) {
            set_status(ui_text_c(spanish, "external_data_refreshed"));
            request_repaint();
        }
    } else if (query_spec.empty()) {
        set_status(ui_text_c(spanish, "no_external_data_connection"));
        request_repaint();
        if (window != nullptr)
            show_data_message(window, ui_text_c(spanish, "refresh"),
                                ui_text_c(spanish, "no_external_data_connection_configured"));
        return;
    }
    if (!query_spec.empty()) refresh_query();
}

void CellGrid::refresh_query() {
    if (sheet == nullptr || query_spec.empty()) return;
    const char* title = ui_text_c(spanish, "refresh_query");
    const auto tell = [&](const std::string& text) {
        if (window != nullptr) show_data_message(window, title, text.c_str());
    };
    // The handle counts only while a sheet of this workbook still holds it under the same uid:
    // a destroyed sheet's handle may since have gone to another sheet.
    int32_t index = -1;
    for (size_t i = 0; i < sheets.size() && index < 0; ++i)
        if (sheets[i]->sheet != nullptr && sheets[i]->sheet == query_sheet && sheets[i]->uid == query_sheet_uid)
            index = static_cast<int32_t>(i);
    if (index < 0) {
        query_sheet = nullptr;
        query_sheet_uid = 0;
        query_spec.clear();
        query_source.clear();
        query_col = query_row = query_rows = query_cols = 0;
        tell(ui_text_c(spanish, "query_sheet_gone"));
        return;
    }
    if (index != active_sheet) switch_sheet(index);
    if (blocked_by_protection()) return;
    std::string text;
    if (!read_source_file(query_source, kQuerySourceLimit, text)) {
        tell(std::string(ui_text_c(spanish, "could_not_re_read")) +
             query_source);
        return;
    }
    kstv_query* q = kstv_query_create();
    if (q == nullptr) return;
    const bool ok = kstv_query_apply_spec(q, query_spec.c_str()) == 1 && kstv_query_refresh(q, text.c_str()) == 1;
    std::string().swap(text);
    if (!ok) {
        tell(std::string(ui_text_c(spanish, "query_could_not_refreshed")) +
             kstv_query_error(q));
        kstv_query_destroy(q);
        return;
    }
    commit_edit();
    record_undo();
    write_query_result(q, query_col, query_row);
    if (const char* spec = kstv_query_steps_serialize(q)) query_spec = spec;
    kstv_query_destroy(q);
    set_status(ui_text_c(spanish, "query_refreshed"));
    request_repaint();
}

}  // namespace kestova::calc
