/*
 * Shows the platform's open dialog for a data source and hands the chosen path back as a string,
 * with an empty one for every way of not getting a path.
 */
#include "source_dialog.hpp"
#include "ui_language.hpp"

#include <vector>

namespace kestova::calc {

namespace {

constexpr int32_t kSourcePathCapacity = 4096;

}  // namespace

std::string pick_source_file(CellGrid& g, const char* title, bool spanish_filters) {
    if (g.window == nullptr) return {};
    const bool spanish = spanish_filters || g.spanish;
    // Names and patterns alternate, so filter_count below is 3 for six strings; a new filter needs
    // both entries and a higher count.
    const char* filters[] = {
        ui_text_c(spanish, "chooser.filter_csv_values"), "*.csv", ui_text_c(spanish, "chooser.filter_tsv"), "*.tsv",
        ui_text_c(spanish, "chooser.filter_all"), "*.*",
    };
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = title;
    options.default_extension = "csv";
    options.filters = filters;
    options.filter_count = 3;
    options.selected_filter = 0;
    std::vector<char> path(kSourcePathCapacity, '\0');
    int32_t length = 0;
    kstv_error err{};
    if (kstv_ui_open_file_dialog(g.window, &options, path.data(), kSourcePathCapacity, &length, &err) != KSTV_OK || length <= 0)
        return {};
    // Built from the reported length rather than up to a terminator.
    return std::string(path.data(), static_cast<size_t>(length));
}

}  // namespace kestova::calc
