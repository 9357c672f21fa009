// calc::MainWindow: the spreadsheet's top-level window. create() builds the toolkit window, the
// ribbon with every tab, group and item, the task scheduler when none runs, the workbook grid and
// the callbacks that route the window's input to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app_shell/close_question.hpp"
#include "app_shell/ribbon_builder.hpp"
#include "cell_grid.hpp"
#include "kstv_ui.h"

namespace kestova::calc {

using app::RibbonRecord;

class MainWindow {
public:
    MainWindow() = default;
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Builds the window for the language ("es" or "en") and shows it; false when the window, the
    // ribbon or the workbook cannot be made. `resource_dir` holds i18n/ and icons/ (empty: the
    // executable's folder).
    bool create(const std::string& lang, bool demo, const std::string& resource_dir = {});

    // The ribbon command callback's work: "ai.chat" asks the assistant, every other id goes to
    // the grid's dispatcher.
    void on_ribbon_command(const char* command);
    // Destroys the window, which ends the event loop; the grid stays until the object goes.
    void close_window();

    kstv_ui_window* window = nullptr;
    bool spanish = true;
    std::vector<std::string> tab_labels;
    std::vector<const char*> tab_label_ptrs;
    std::unique_ptr<CellGrid> grid;
    RibbonRecord ribbon;
    // The window's close callback: Save / Don't Save / Cancel while the workbook has unsaved
    // changes, then close_window.
    app::CloseGuard close_guard;

private:
    void build_ribbon();
};

}  // namespace kestova::calc
