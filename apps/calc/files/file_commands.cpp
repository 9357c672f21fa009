/*
 * Routes save requests to the grid's own save methods or to replacements installed by the caller.
 * file_commands() returns one shared table by reference, and each hook set there takes the place
 * of the built-in action, including the choice dialog. save_shortcut picks the route: with shift
 * it goes straight to the xlsx save, otherwise save_in_own_format decides by the extension of the
 * current path.
 */
#include "file_commands.hpp"

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

void run_save_csv(CellGrid& grid, const std::string& path) {
    const FileCommands& files = file_commands();
    if (files.save_csv != nullptr) files.save_csv(grid, path);
    else grid.save_csv(path);
}

int32_t ask_choice(CellGrid& grid, const char* title_key, const std::vector<std::string>& choices) {
    const FileCommands& files = file_commands();
    const std::string text = ui_text(grid.spanish, title_key);
    if (files.ask_choice != nullptr) return files.ask_choice(grid, text, choices);
    if (grid.window == nullptr) return -1;
    std::vector<const char*> items;
    for (const std::string& c : choices) items.push_back(c.c_str());
    return kstv_ui_list_dialog(grid.window, text.c_str(), items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
}

}  // namespace

FileCommands& file_commands() {
    static FileCommands commands;
    return commands;
}

void save_in_own_format(CellGrid& grid) {
    const std::string ext = file_extension(grid.file_path);
    if (ext == "xlsx") {
        save_xlsx_command(grid, false);
        return;
    }
    if (ext != "csv") {  // a new workbook, or one read from TSV
        save_xlsx_command(grid, true);
        return;
    }
    // The question is asked until the user keeps CSV; the answer is then remembered in the grid
    // and later saves go straight through. Choosing xlsx or cancelling leaves the flag unset and
    // writes no CSV.
    if (!grid.csv_format_chosen) {
        grid.commit_edit();
        const int32_t choice =
            ask_choice(grid, "csv_save_question",
                       {ui_text(grid.spanish, "keep_csv"), ui_text(grid.spanish, "save_as_xlsx_workbook")});
        if (choice == 1) save_xlsx_command(grid, true);
        if (choice != 0) return;
        grid.csv_format_chosen = true;
    }
    run_save_csv(grid, grid.file_path);
}

void save_xlsx_command(CellGrid& grid, bool save_as) {
    const FileCommands& files = file_commands();
    if (files.save_xlsx != nullptr) files.save_xlsx(grid, save_as);
    else grid.save_xlsx(save_as);
}

void save_shortcut(CellGrid& grid, bool shift) {
    if (shift) save_xlsx_command(grid, false);
    else save_in_own_format(grid);
}

}  // namespace kestova::calc
