#include "main_window.hpp"

#include <cstdlib>

#include "app_shell/child_processes.hpp"
#include "app_shell/program_window.hpp"
#include "calc_log.hpp"
#include "file_commands.hpp"
#include "kstv_task.h"
#include "quick_question.hpp"
#include "ribbon_table.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

void paint_cb(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    app::reap_children();  // windows started by view.newwindow that have closed since
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, scale);
}
void char_cb(uint32_t ch, void* user) { static_cast<CellGrid*>(user)->on_char(ch); }
void key_cb(int32_t vk, int32_t ctrl, int32_t shift, void* user) {
    static_cast<CellGrid*>(user)->on_key(vk, ctrl != 0, shift != 0);
}
void mouse_cb(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t flags, void* user) {
    static_cast<CellGrid*>(user)->on_mouse(kind, x, y, flags);
}
void scroll_cb(int32_t h, int32_t v, int32_t, int32_t, void* user) { static_cast<CellGrid*>(user)->on_scroll(h, v); }
void context_cb(int32_t x, int32_t y, void* user) { static_cast<CellGrid*>(user)->on_context_menu(x, y); }
void drop_cb(const char* const* paths, int32_t count, int32_t, int32_t, void* user) {
    static_cast<CellGrid*>(user)->on_drop_files(paths, count);
}
void command_cb(const char* command, void* user) {
    if (user == nullptr) return;
    static_cast<MainWindow*>(user)->on_ribbon_command(command);
}

}  // namespace

MainWindow::~MainWindow() { grid.reset(); }

bool MainWindow::create(const std::string& lang, bool demo, const std::string& resource_dir) {
    window = app::open_program_window({"Kestova Calc", lang, resource_dir, &load_ribbon_tabs, kRibbonInitialTab},
                                      tab_labels, tab_label_ptrs, ribbon)
                 .window;
    if (window == nullptr) return false;

    grid = std::make_unique<CellGrid>();
    if (!grid->init(demo)) {
        calc_default_log().error("CellGrid::init failed");
        kstv_ui_destroy_window(window);
        window = nullptr;
        return false;
    }
    grid->window = window;
    CellGrid* g = grid.get();
    app::set_window_handlers(window, {&paint_cb, &char_cb, &key_cb, &mouse_cb, &scroll_cb, &context_cb, &drop_cb}, g);

    spanish = lang == "es";
    grid->spanish = spanish;  // before the start-up request answers in the UI language
    // The assistant's start-up variables: the panel, an attachment and a first request.
    if (std::getenv("KSTV_AI_PANEL") != nullptr) grid->assist_panel_visible = !grid->assist_panel_visible;
    if (const char* attach = std::getenv("KSTV_AI_ATTACH"); attach != nullptr) grid->attach_file(attach);
    if (const char* ask = std::getenv("KSTV_AI_ASK"); ask != nullptr) grid->ask_in_panel(ask);

    kstv_ui_set_command_callback(window, &command_cb, this);
    close_guard.modified = [this] { return grid && grid->has_unsaved_changes(); };
    close_guard.save = [this] {
        grid->commit_edit();
        save_in_own_format(*grid);
        grid->finish_saves(true);  // the save's outcome decides
        return !grid->has_unsaved_changes();
    };
    close_guard.close = [this] { close_window(); };
    close_guard.spanish = [this] { return spanish; };
    app::install_close_question(window, &close_guard);
    build_ribbon();
    kstv_ui_set_active_tab(window, kRibbonInitialTab);
    kstv_ui_show_window(window);
    return true;
}

void MainWindow::close_window() {
    if (window == nullptr) return;
    kstv_ui_window* closing = window;
    window = nullptr;
    if (grid) grid->window = nullptr;
    kstv_ui_destroy_window(closing);
}

void MainWindow::build_ribbon() { app::add_ribbon_groups(window, ribbon_groups(), spanish, ribbon); }

void MainWindow::on_ribbon_command(const char* command) {
    const std::string id = command != nullptr ? command : "";
    if (id == "ai.chat") {
        show_assistant_dialog(window, spanish, grid ? grid->assist_context() : std::string());
        return;
    }
    if (grid) grid->dispatch(id);
}

}  // namespace kestova::calc
