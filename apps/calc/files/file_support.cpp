/*
 * Common ground for the export, save and dialog commands: one way to read any sheet, the text
 * rules for HTML, CSV and UTF-8, the sidecar's name and contents, and the questions put to the
 * user. A caller takes a SheetView once and hands it to the layered lookups cell by cell; the view
 * borrows from the grid, so it must be taken again after the active sheet changes. build_sidecar
 * makes the sidecar's text and sidecar_path its place, but writing it is left to the caller. The
 * dialogs consult file_commands() first, so a replaced entry answers even without a window.
 */
#include "file_support.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <nlohmann/json.hpp>

#include "file_commands.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

// A function-local static: it is built on first use, whichever thread comes first, and all
// instances of the walk templates in the header add to the same counter.
std::atomic<int64_t>& cell_walk_visits() {
    static std::atomic<int64_t> visits{0};
    return visits;
}

// Copies no maps, only their addresses, so a view is cheap but lives no longer than the grid's
// data. An index outside the workbook gives a view with null pointers, which the layered lookups
// accept and answer with defaults.
SheetView sheet_view(const CellGrid& grid, int32_t index) {
    SheetView v;
    if (index < 0 || index >= static_cast<int32_t>(grid.sheets.size())) return v;
    const SheetState& state = *grid.sheets[static_cast<size_t>(index)];
    v.name = &state.name;
    // Edits to the active sheet live in the grid's own fields, so its stored record must not be
    // used for them. The name and the tab colour are the exceptions: both branches read them from
    // the record.
    if (index == grid.active_sheet) {
        v.sheet = grid.sheet;
        v.number_formats = &grid.number_formats;
        v.custom_formats = &grid.custom_formats;
        v.cell_styles = &grid.cell_styles;
        v.layers = &grid.style_layers;
        v.format_layers = &grid.format_layers;
        v.merges = &grid.merges;
        v.col_widths = &grid.col_widths;
        v.row_heights = &grid.row_heights;
        v.notes = &grid.notes;
        v.note_authors = &grid.note_authors;
        v.links = &grid.hyperlinks;
        v.validations = &grid.validations;
        v.hidden_rows = &grid.hidden_rows;
        v.hidden_cols = &grid.hidden_cols;
        v.charts = &grid.charts;
        v.objects = &grid.objects;
        v.cf_rules = &grid.cf_rules;
        v.print_titles = grid.print_titles;
        v.tab_color = state.tab_color;
        v.autofilter_on = grid.autofilter_on;
        v.autofilter_range = grid.autofilter_range;
        v.autofilter_criteria = &grid.autofilter_criteria;
        return v;
    }
    v.sheet = state.sheet;
    v.number_formats = &state.number_formats;
    v.custom_formats = &state.custom_formats;
    v.cell_styles = &state.cell_styles;
    v.layers = &state.style_layers;
    v.format_layers = &state.format_layers;
    v.merges = &state.merges;
    v.col_widths = &state.col_widths;
    v.row_heights = &state.row_heights;
    v.notes = &state.notes;
    v.note_authors = &state.note_authors;
    v.links = &state.hyperlinks;
    v.validations = &state.validations;
    v.hidden_rows = &state.hidden_rows;
    v.hidden_cols = &state.hidden_cols;
    v.charts = &state.charts;
    v.objects = &state.objects;
    v.cf_rules = &state.cf_rules;
    v.print_titles = state.print_titles;
    v.tab_color = state.tab_color;
    v.autofilter_on = state.autofilter_on;
    v.autofilter_range = state.autofilter_range;
    v.autofilter_criteria = &state.autofilter_criteria;
    return v;
}

// The first layer that has an entry supplies the whole style; layers are not merged. With row 5
// bold and column 2 italic, the cell at column 2, row 5 is bold only, and an entry of its own
// would hide both.
CellStyle layered_style(const SheetView& view, int32_t col, int32_t row) {
    if (view.cell_styles != nullptr) {
        const auto it = view.cell_styles->find(cell_key(col, row));
        if (it != view.cell_styles->end()) return it->second;
    }
    if (view.layers == nullptr) return CellStyle{};
    if (const auto r = view.layers->rows.find(row); r != view.layers->rows.end()) return r->second;
    if (const auto c = view.layers->cols.find(col); c != view.layers->cols.end()) return c->second;
    return view.layers->sheet;
}

// Uses the same order as layered_style, so a cell's format and its style come from the same level
// when both are set there. Without any layers the answer is kind 0.
int32_t layered_format_kind(const SheetView& view, int32_t col, int32_t row) {
    if (view.number_formats != nullptr) {
        const auto it = view.number_formats->find(cell_key(col, row));
        if (it != view.number_formats->end()) return it->second;
    }
    if (view.format_layers == nullptr) return 0;
    if (const auto r = view.format_layers->rows.find(row); r != view.format_layers->rows.end()) return r->second.kind;
    if (const auto c = view.format_layers->cols.find(col); c != view.format_layers->cols.end()) return c->second.kind;
    return view.format_layers->sheet.kind;
}

// Returns a reference into the view's maps, or to a static empty string when there are no layers.
// It must not be kept past a change to those maps; copy the string if it has to last.
const std::string& layered_custom_format(const SheetView& view, int32_t col, int32_t row) {
    static const std::string none;
    if (view.custom_formats != nullptr) {
        const auto it = view.custom_formats->find(cell_key(col, row));
        if (it != view.custom_formats->end()) return it->second;
    }
    if (view.format_layers == nullptr) return none;
    if (const auto r = view.format_layers->rows.find(row); r != view.format_layers->rows.end()) return r->second.custom;
    if (const auto c = view.format_layers->cols.find(col); c != view.format_layers->cols.end()) return c->second.custom;
    return view.format_layers->sheet.custom;
}

std::string read_cell_text(kstv_sheet* sheet, int32_t col, int32_t row, bool display) {
    const auto getter = display ? &kstv_sheet_cell_display : &kstv_sheet_cell_input;
    // Short texts, the usual case, are read with one engine call and no sizing round; only longer
    // ones pay for a second call.
    char small[128];
    size_t length = sizeof small;
    if (getter(sheet, col, row, small, &length, nullptr) != KSTV_OK) return {};
    // On return, length is the text's size if it fitted, else the size needed. A text of 127 bytes
    // gives 127 and is taken from here; one of 200 bytes gives 201, so the buffer below gets 201
    // bytes and is cut back to 200.
    if (length < sizeof small) return std::string(small, length);
    // Too small: length holds the size needed, terminator included.
    std::string text(length, '\0');
    size_t got = length;
    // The result must leave room for the terminator again. If it does not, the text no longer
    // matches the size asked for, and an empty string is returned rather than a cut one.
    if (getter(sheet, col, row, text.data(), &got, nullptr) != KSTV_OK || got >= length) return {};
    text.resize(got);
    return text;
}

// Works in one pass over the source, so entities it has just written are not escaped again. Text
// that already looks like an entity has its ampersand escaped and therefore shows as typed. Bytes
// of UTF-8 characters pass through untouched.
std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// For example, the field 5" pipe becomes "5"" pipe". Spaces alone do not cause quoting.
std::string csv_quote(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

bool csv_field_needs_guard(const std::string& field, bool text_value) {
    static const char kLeads[] = "=+-@\t\r";
    // The search length of 6 leaves out the array's terminator, so a field starting with a NUL
    // byte does not match.
    if (!text_value || field.empty() || std::char_traits<char>::find(kLeads, 6, field[0]) == nullptr) return false;
    // A sign or a blank after the lead is no plain number: "--5" would be read as 5.
    const char next = field.size() > 1 ? field[1] : '\0';
    // The character after the lead is tested before parse_number sees the rest, so both must
    // agree: "-5 apples" passes the first test and fails the second, and is guarded. A lone "+"
    // has no next character and is guarded too.
    const bool digit_next = (next >= '0' && next <= '9') || next == '.';
    return !(digit_next && parse_number(field.substr(1), nullptr));
}

// Decodes each sequence only to check it; valid ones are copied byte for byte. For E2 82 AC the
// value grows from 2 to 0x82 to 0x20AC, which is in range, so the three bytes are kept.
std::string valid_utf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        size_t len = 0;
        uint32_t cp = 0;
        // Lead bytes C0 and C1 could only start overlong two-byte forms, and those from F5 up only
        // values beyond Unicode. They match no branch, like a stray continuation byte, and leave
        // len at 0.
        if (c < 0x80) len = 1, cp = c;
        else if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are invalid too.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        // Only one byte is skipped, so a good character right after a broken sequence survives: E2
        // 82 41 gives two replacement characters and then "A".
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text, i, len);
        i += len;
    }
    return out;
}

// Empty ranges are not refused here; the caller deals with them. The count starts at A1, whatever
// the range's first cell, because the exports fill the leading blanks as well.
bool refuse_large_export(CellGrid& grid, const CellRect& used) {
    if (used.empty()) return false;
    // Widened before multiplying: 100,000 rows by 50,000 columns is 5 billion, too much for 32
    // bits. A product of exactly kMaxExportCells is still allowed, so 1,000,000 rows pass with 10
    // columns and are refused with 11.
    const int64_t rows = static_cast<int64_t>(used.last_row) + 1;
    const int64_t cols = static_cast<int64_t>(used.last_col) + 1;
    if (rows * cols <= kMaxExportCells) return false;
    grid.set_status(fill_ui_text(ui_text(grid.spanish, "export_too_large"),
                                 {{"rows", std::to_string(rows)}, {"cols", std::to_string(cols)}}));
    grid.request_repaint();
    return true;
}

namespace {

constexpr const char* kSidecarSuffix = ".kstvprops.json";
constexpr size_t kNameMax = 255;  // bytes of one path component (NAME_MAX on Linux file systems)

// 64-bit FNV-1a: a stable name, the same on every run and machine, not a secret.
uint64_t name_hash(const std::string& text) {
    // The multiplication wraps modulo 2^64 by design. Changing either constant would change the
    // names, and hashed sidecars already on disk would no longer be found.
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string plain_sidecar(const std::string& workbook) { return workbook + kSidecarSuffix; }

// The hash covers the whole file name, so two long names that differ only after the kept part
// still get different sidecars. The folder is left out of it, so the name stays the same when the
// workbook and its sidecar move together.
std::string hashed_sidecar(const std::string& workbook) {
    const size_t slash = workbook.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = workbook.substr(start);
    char digits[20];
    std::snprintf(digits, sizeof digits, "~%016llx", static_cast<unsigned long long>(name_hash(name)));
    // 255 bytes less 15 for the suffix and 17 for "~" with its 16 digits leaves 223 for the name.
    const size_t keep_max = kNameMax - std::strlen(kSidecarSuffix) - std::strlen(digits);
    size_t keep = std::min(name.size(), keep_max);
    // Never cut inside a UTF-8 character: back up over continuation bytes.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return workbook.substr(0, start) + name.substr(0, keep) + digits + kSidecarSuffix;
}

// Only the last path component counts, in bytes rather than characters: a name of 240 bytes makes
// exactly 255 with the suffix and fits, one of 241 does not.
bool plain_sidecar_fits(const std::string& workbook) {
    const size_t slash = workbook.rfind('/');
    const size_t name = workbook.size() - (slash == std::string::npos ? 0 : slash + 1);
    return name + std::strlen(kSidecarSuffix) <= kNameMax;
}

}  // namespace

std::string sidecar_path(const std::string& workbook) {
    return plain_sidecar_fits(workbook) ? plain_sidecar(workbook) : hashed_sidecar(workbook);
}

std::vector<std::string> sidecar_paths(const std::string& workbook) {
    if (plain_sidecar_fits(workbook)) return {plain_sidecar(workbook), hashed_sidecar(workbook)};
    return {hashed_sidecar(workbook), plain_sidecar(workbook)};
}

// Stops at the first failure that matters, so a name later in the list may not have been tried. A
// sidecar that does not exist counts as removed.
std::string remove_sidecars(const std::string& workbook) {
    for (const std::string& path : sidecar_paths(workbook))
        // A name too long for the file system names no file.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT && errno != ENAMETOOLONG) return std::strerror(errno);
    return {};
}

// Everything is gathered first and `keep` records whether any of it is worth a file. Change
// tracking that is merely switched on is enough, even with an empty log.
std::string build_sidecar(const CellGrid& grid) {
    const DocProperties& p = grid.props;
    bool keep = !p.title.empty() || !p.author.empty() || !p.subject.empty() || !p.keywords.empty() ||
                !p.comments.empty() || !p.sig_signer.empty() || !p.sig_hash.empty() || !p.sig_when.empty() ||
                !grid.change_log.empty() || grid.track_changes;
    // Each sheet gets an entry, even one with no formats or titles, so that an entry's position in
    // the array is the sheet's index.
    nlohmann::json sheets = nlohmann::json::array();
    for (int32_t i = 0; i < static_cast<int32_t>(grid.sheets.size()); ++i) {
        const SheetView v = sheet_view(grid, i);
        nlohmann::json entry = nlohmann::json::object();
        nlohmann::json formats = nlohmann::json::array();
        // Sorted by cell so the file does not depend on the map's order.
        std::map<uint64_t, std::string> sorted(v.custom_formats->begin(), v.custom_formats->end());
        for (const auto& [key, code] : sorted)
            formats.push_back({{"c", key_col(key)}, {"code", valid_utf8(code)}, {"r", key_row(key)}});
        if (!sorted.empty()) keep = true;
        entry["customFormats"] = formats;
        const Span4& t = v.print_titles;  // first row, last row, first col, last col
        // A negative first row or first column means that no title is set in that direction; one
        // of the two is enough to store all four values.
        if (t.a >= 0 || t.c >= 0) {
            keep = true;
            entry["printTitles"] = {{"c0", t.c}, {"c1", t.d}, {"r0", t.a}, {"r1", t.b}};
        }
        sheets.push_back(entry);
    }
    if (!keep) return {};
    nlohmann::json log = nlohmann::json::array();
    for (const TrackedChange& c : grid.change_log)
        log.push_back({{"after", valid_utf8(c.after)}, {"before", valid_utf8(c.before)}, {"c", c.col}, {"r", c.row},
                       {"seq", c.seq}, {"sheet", grid.sheet_index_of(c.sheet_uid)}});
    // nlohmann::json keeps object keys sorted by bytes.
    nlohmann::json doc = {{"author", valid_utf8(p.author)},   {"changeLog", log},
                          {"changeSeq", grid.change_seq},     {"comments", valid_utf8(p.comments)},
                          {"keywords", valid_utf8(p.keywords)}, {"sheets", sheets},
                          {"sigHash", valid_utf8(p.sig_hash)}, {"sigSigner", valid_utf8(p.sig_signer)},
                          {"sigWhen", valid_utf8(p.sig_when)}, {"subject", valid_utf8(p.subject)},
                          {"title", valid_utf8(p.title)},     {"trackChanges", grid.track_changes}};
    // Characters outside ASCII are written as they are, not as escapes. The replace handler keeps
    // dump from throwing on invalid UTF-8.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string file_extension(const std::string& path) {
    // Both separators are searched, so a dot in a folder name is not taken for an extension:
    // "/data.v2/book" has none. Only ASCII letters are lowered, which keeps the length unchanged;
    // prompt_save_xlsx relies on that.
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

namespace {

constexpr int32_t kPathCapacity = 4096;

// A dialog's texts, as keys of the UI-string table: its title and its filters (display name,
// patterns), with "All files" last.
struct DialogText {
    const char* title;
    std::vector<std::pair<const char*, const char*>> filters;
    const char* extension;
    bool save;
};

// By kind, as FileCommands::ask_path numbers them.
const DialogText& dialog_text(int32_t kind) {
    // The order of the entries is the kind number, and the index is not checked here. A new dialog
    // goes at the end, together with a higher kDialogKinds, which ask_file_path uses as its bound.
    static const DialogText kDialogs[] = {
        {"chooser.open_workbook", {{"chooser.filter_xlsx", "*.xlsx"}, {"chooser.filter_csv_tsv", "*.csv;*.tsv"}}, "xlsx",
         false},
        {"chooser.save_xlsx", {{"chooser.filter_xlsx", "*.xlsx"}, {"chooser.filter_csv", "*.csv"}}, "xlsx", true},
        {"chooser.save_csv", {{"chooser.filter_csv", "*.csv"}}, "csv", true},
        {"chooser.import_csv", {{"chooser.filter_csv_values", "*.csv"}, {"chooser.filter_tsv", "*.tsv"}}, "csv", false},
        {"chooser.export_html", {{"chooser.filter_html", "*.html"}}, "html", true},
        {"chooser.export_pdf", {{"chooser.filter_pdf", "*.pdf"}}, "pdf", true},
    };
    return kDialogs[kind];
}

constexpr int32_t kDialogKinds = 6;

}  // namespace

std::string ask_file_path(CellGrid& grid, int32_t kind, const std::string& suggested) {
    const FileCommands& files = file_commands();
    if (files.ask_path != nullptr) return files.ask_path(grid, kind, suggested);
    if (grid.window == nullptr || kind < 0 || kind >= kDialogKinds) return {};
    const DialogText& d = dialog_text(kind);
    // The texts stay alive while the chooser runs.
    std::vector<std::string> names;
    for (const auto& filter : d.filters) names.push_back(ui_text(grid.spanish, filter.first));
    names.push_back(ui_text(grid.spanish, "chooser.filter_all"));
    std::vector<const char*> filters;
    for (size_t i = 0; i < d.filters.size(); ++i) {
        filters.push_back(names[i].c_str());
        filters.push_back(d.filters[i].second);
    }
    filters.push_back(names.back().c_str());
    filters.push_back("*.*");
    const std::string title = ui_text(grid.spanish, d.title);
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = title.c_str();
    options.initial_path = suggested.empty() ? nullptr : suggested.c_str();
    options.default_extension = d.extension;
    options.filters = filters.data();
    // The list is flat, a display name followed by its patterns, so the dialog gets half its
    // length as the count.
    options.filter_count = static_cast<int32_t>(filters.size() / 2);
    options.overwrite_prompt = d.save ? 1 : 0;
    std::string path(kPathCapacity, '\0');
    int32_t length = 0;
    kstv_error err{};
    const kstv_result r = d.save ? kstv_ui_save_file_dialog(grid.window, &options, path.data(), kPathCapacity, &length, &err)
                                 : kstv_ui_open_file_dialog(grid.window, &options, path.data(), kPathCapacity, &length, &err);
    if (r != KSTV_OK) {
        kstv_log_warn("calc", err.message[0] != '\0' ? err.message : (d.save ? "save dialog failed" : "open dialog failed"));
        return {};
    }
    // Trims the buffer to the length reported; a length of zero or less gives "", which callers
    // treat as a cancel.
    path.resize(static_cast<size_t>(std::max(length, 0)));
    return path;
}

bool ask_yes_no(CellGrid& grid, const std::string& question) {
    const FileCommands& files = file_commands();
    if (files.ask_yes_no != nullptr) return files.ask_yes_no(grid, question);
    if (grid.window == nullptr) return false;
    kstv_ui_form_field field{};
    field.kind = 1;
    field.label = question.c_str();
    const int32_t ok = kstv_ui_form_dialog(grid.window, ui_text_c(grid.spanish, "confirm"), &field, 1);
    // Yes takes both a confirmed form and a ticked box; confirming with the box left empty is a
    // no.
    return ok == 1 && field.checked != 0;
}

// Without a Documents folder the bare file name is returned, a path relative to the working
// directory.
std::string default_csv_path() {
    const std::string docs = kstv::platform::documents_dir();
    return docs.empty() ? "kestova-sheet.csv" : docs + "/kestova-sheet.csv";
}

std::string default_xlsx_path() {
    const std::string docs = kstv::platform::documents_dir();
    return docs.empty() ? "kestova-sheet.xlsx" : docs + "/kestova-sheet.xlsx";
}

std::string CellGrid::prompt_open_xlsx() { return ask_file_path(*this, 0, default_xlsx_path()); }
std::string CellGrid::prompt_save_xlsx() {
    // The workbook's own name with .xlsx, beside its file; a new workbook starts at the default.
    if (file_path.empty()) return ask_file_path(*this, 1, default_xlsx_path());
    const std::string ext = file_extension(file_path);
    // Cuts the extension and its dot, so "/data/Q1/sales.csv" is proposed as
    // "/data/Q1/sales.xlsx".
    const std::string stem = ext.empty() ? file_path : file_path.substr(0, file_path.size() - ext.size() - 1);
    return ask_file_path(*this, 1, stem + ".xlsx");
}
std::string CellGrid::prompt_save_csv() { return ask_file_path(*this, 2, default_csv_path()); }

}  // namespace kestova::calc
