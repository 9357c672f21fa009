#include "workbook_names.hpp"

#include <cstring>

#include "cell_grid.hpp"
#include "edit_routines.hpp"
#include "file_support.hpp"
#include "kstv_runtime.h"
#include "page_setup.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

constexpr const char* kPrintTitles = "_xlnm.Print_Titles";
constexpr const char* kPrintArea = "_xlnm.Print_Area";
// The name the print titles command keeps in the engine for the active sheet.
constexpr const char* kEnginePrintTitles = "print_titles";

bool same_name(const std::string& a, const char* b) { return ascii_lower(a) == ascii_lower(b); }

// The pieces of a definition between its commas outside quotes ('A,B'!$1:$1 has one).
std::vector<std::string> areas_of(const std::string& definition) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (const char c : definition) {
        if (c == '\'') quoted = !quoted;
        if (c == ',' && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

std::string quoted_sheet(const std::string& name) {
    std::string out = "'";
    for (const char c : name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'!";
}

int32_t sheet_index_of(const CellGrid& grid, kstv_sheet* handle) {
    for (size_t i = 0; i < grid.sheets.size(); ++i)
        if (grid.sheets[i]->sheet == handle) return static_cast<int32_t>(i);
    return -1;
}

std::string read_text(int32_t index, bool definition) {
    size_t len = 0;
    if (definition ? kstv_sheet_name_at_v2(index, nullptr, nullptr, nullptr, nullptr, &len, nullptr) != KSTV_OK
                   : kstv_sheet_name_at_v2(index, nullptr, &len, nullptr, nullptr, nullptr, nullptr) != KSTV_OK)
        return {};
    std::string text(len, '\0');
    size_t io = len;
    const int32_t r = definition ? kstv_sheet_name_at_v2(index, nullptr, nullptr, nullptr, text.data(), &io, nullptr)
                                 : kstv_sheet_name_at_v2(index, text.data(), &io, nullptr, nullptr, nullptr, nullptr);
    if (r != KSTV_OK || io >= text.size()) return {};
    text.resize(io);
    return text;
}

}  // namespace

bool read_workbook_names(const std::string& path, WorkbookNames& out) {
    out = WorkbookNames{};
    kstv_error err{};
    const kstv_result r = kstv_fmt_import_xlsx_names(
        path.c_str(),
        [](const kstv_xlsx_defined_name* n, void* user) {
            if (n == nullptr || n->name == nullptr || n->definition == nullptr) return;
            static_cast<WorkbookNames*>(user)->names.push_back({n->name, n->sheet, n->definition, n->hidden != 0});
        },
        nullptr, &out, &err);
    if (r != KSTV_OK) return false;
    if (std::strncmp(err.message, "partial import:", 15) == 0) out.partial = err.message;
    return true;
}

void clear_engine_names() {
    for (int32_t i = kstv_sheet_name_count() - 1; i >= 0; --i) {
        std::string name;
        kstv_sheet* sheet = nullptr;
        kstv_sheet* scope = nullptr;
        if (!read_name_entry(i, &name, &sheet, nullptr, &scope, nullptr)) continue;
        if (scope != nullptr) kstv_sheet_define_name_v2(scope, name.c_str(), nullptr, 0);
        else kstv_sheet_define_name(sheet, name.c_str(), "");
    }
}

void apply_workbook_names(const WorkbookNames& names, std::vector<std::unique_ptr<SheetState>>& sheets) {
    clear_engine_names();
    for (const WorkbookName& n : names.names) {
        const bool on_sheet = n.sheet >= 0 && static_cast<size_t>(n.sheet) < sheets.size();
        if (same_name(n.name, kPrintArea)) continue;  // the page setup's print area
        if (same_name(n.name, kPrintTitles)) {
            Span4 titles;
            if (on_sheet && read_print_titles(n.definition, titles)) sheets[static_cast<size_t>(n.sheet)]->print_titles = titles;
            continue;
        }
        kstv_sheet* scope = on_sheet ? sheets[static_cast<size_t>(n.sheet)]->sheet : nullptr;
        if (kstv_sheet_define_name_v2(scope, n.name.c_str(), n.definition.c_str(), n.hidden ? 1 : 0) != KSTV_OK)
            kstv_log_warn("calc", ("open_xlsx: name '" + n.name + "' left out").c_str());
    }
}

std::vector<WorkbookName> gather_workbook_names(const CellGrid& grid) {
    std::vector<WorkbookName> out;
    const int32_t count = kstv_sheet_name_count();
    for (int32_t i = 0; i < count; ++i) {
        kstv_sheet* scope = nullptr;
        int32_t hidden = 0;
        if (kstv_sheet_name_at_v2(i, nullptr, nullptr, &scope, nullptr, nullptr, &hidden) != KSTV_OK) continue;
        WorkbookName n;
        n.name = read_text(i, false);
        n.definition = read_text(i, true);
        if (n.name.empty() || n.definition.empty() || same_name(n.name, kEnginePrintTitles)) continue;
        n.sheet = scope != nullptr ? sheet_index_of(grid, scope) : -1;
        if (scope != nullptr && n.sheet < 0) continue;  // its sheet is gone
        n.hidden = hidden != 0;
        out.push_back(std::move(n));
    }
    for (int32_t i = 0; i < static_cast<int32_t>(grid.sheets.size()); ++i) {
        const SheetView view = sheet_view(grid, i);
        const std::string titles = print_titles_definition(*view.name, view.print_titles);
        if (!titles.empty()) out.push_back({kPrintTitles, i, titles, false});
    }
    return out;
}

bool read_print_titles(const std::string& definition, Span4& titles) {
    Span4 read;
    for (const std::string& area : areas_of(definition)) {
        const size_t bang = area.rfind('!');
        const std::string span = trim_print_range(bang == std::string::npos ? area : area.substr(bang + 1));
        int32_t first = 0, last = 0;
        if (parse_row_span(span, &first, &last)) {
            read.a = first;
            read.b = last;
        } else if (parse_column_span(span, &first, &last)) {
            read.c = first;
            read.d = last;
        }
    }
    if (read.a < 0 && read.c < 0) return false;
    titles = read;
    return true;
}

std::string print_titles_definition(const std::string& sheet_name, const Span4& t) {
    std::string out;
    const std::string sheet = quoted_sheet(sheet_name);
    if (t.a >= 0 && t.b >= t.a) out = sheet + "$" + std::to_string(t.a + 1) + ":$" + std::to_string(t.b + 1);
    if (t.c >= 0 && t.d >= t.c) {
        if (!out.empty()) out += ",";
        out += sheet + "$" + column_letters(t.c) + ":$" + column_letters(t.d);
    }
    return out;
}

std::vector<kstv_xlsx_defined_name> defined_name_records(const std::vector<WorkbookName>& names) {
    std::vector<kstv_xlsx_defined_name> out;
    out.reserve(names.size());
    for (const WorkbookName& n : names) out.push_back({n.name.c_str(), n.sheet, n.definition.c_str(), n.hidden ? 1 : 0});
    return out;
}

}  // namespace kestova::calc
