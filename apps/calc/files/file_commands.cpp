#include "file_commands.hpp"

#include <cctype>

#include "cell_grid.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kSavePathCapacity = 4096;

std::string ask_with_dialog(CellGrid& grid, const std::string& suggested) {
    if (grid.window == nullptr) return {};
    const char* filters[] = {"CSV", "*.csv"};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = grid.spanish_text("Save CSV", "Guardar CSV");
    options.initial_path = suggested.c_str();
    options.default_extension = "csv";
    options.filters = filters;
    options.filter_count = 1;
    options.overwrite_prompt = 1;
    std::string path(kSavePathCapacity, '\0');
    int32_t length = 0;
    kstv_error err{};
    if (kstv_ui_save_file_dialog(grid.window, &options, path.data(), kSavePathCapacity, &length, &err) != KSTV_OK)
        return {};
    path.resize(static_cast<size_t>(length > 0 ? length : 0));
    return path;
}

// The workbook's path with its extension replaced by ".csv".
std::string csv_sibling(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_ext ? path.substr(0, dot) : path) + ".csv";
}

void run_save_csv(CellGrid& grid, const std::string& path) {
    const FileCommands& files = file_commands();
    if (files.save_csv != nullptr) files.save_csv(grid, path);
    else grid.save_csv(path);
}

}  // namespace

FileCommands& file_commands() {
    static FileCommands commands;
    return commands;
}

namespace {

// The text after the path's last "." in its file name, in lower case; "" without one.
std::string extension_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

bool is_csv_path(const std::string& path) { return extension_of(path) == "csv"; }

void save_csv_command(CellGrid& grid) {
    if (grid.file_path.empty() || is_csv_path(grid.file_path)) {
        run_save_csv(grid, grid.file_path);
        return;
    }
    const FileCommands& files = file_commands();
    const std::string suggested = csv_sibling(grid.file_path);
    std::string path =
        files.ask_csv_path != nullptr ? files.ask_csv_path(grid, suggested) : ask_with_dialog(grid, suggested);
    if (path.empty()) return;
    // Whatever was typed, the workbook's own file is never the target.
    if (!is_csv_path(path)) path += ".csv";
    run_save_csv(grid, path);
}

void save_xlsx_command(CellGrid& grid, bool save_as) {
    const FileCommands& files = file_commands();
    if (files.save_xlsx != nullptr) files.save_xlsx(grid, save_as);
    else grid.save_xlsx(save_as);
}

void save_shortcut(CellGrid& grid, bool shift) {
    if (shift) {
        save_xlsx_command(grid, false);
        return;
    }
    const std::string ext = extension_of(grid.file_path);
    if (grid.file_path.empty() || ext == "csv") run_save_csv(grid, grid.file_path);
    else if (ext == "xlsx") save_xlsx_command(grid, false);
    // A workbook read from another format (TSV, ...) is not overwritten with a package: ask.
    else save_xlsx_command(grid, true);
}

}  // namespace kestova::calc
