/*
 * Builds the spreadsheet window and routes its input. create() loads the tab captions, makes the
 * toolkit window, starts the task scheduler and initialises the grid; only then does it register
 * callbacks, fill the ribbon and show the window. The callbacks are plain functions that cast
 * their user pointer back to the object registered with them: the CellGrid for painting and input,
 * the MainWindow for ribbon commands. Those pointers are raw, so both objects must stay alive and
 * in place for as long as the window can call them.
 */
#include "main_window.hpp"

#include <cstdlib>

#include "app_shell/child_processes.hpp"
#include "app_shell/startup.hpp"
#include "calc_log.hpp"
#include "kstv_task.h"
#include "quick_question.hpp"
#include "ribbon_table.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kWindowWidth = 1280;
constexpr int32_t kWindowHeight = 800;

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

// Members are otherwise destroyed in reverse order of declaration, which would take close_guard
// and ribbon before grid. The reset destroys the grid while they still exist.
MainWindow::~MainWindow() { grid.reset(); }

bool MainWindow::create(const std::string& lang, bool demo, const std::string& resource_dir) {
    const std::string dir = resource_dir.empty() ? executable_dir() : resource_dir;
    RibbonTabs tabs = load_ribbon_tabs(lang, dir);
    app::set_ui_text_folder(dir);
    tab_labels = std::move(tabs.captions);
    ribbon.tabs_log_line = std::move(tabs.log_line);

    app::RibbonWindowOptions options;
    options.title = "Kestova Calc";
    options.width = kWindowWidth;
    options.height = kWindowHeight;
    options.initial_tab = kRibbonInitialTab;
    options.icon_dir = dir + "/icons";
    window = app::create_ribbon_window(options, tab_labels, tab_label_ptrs);
    if (window == nullptr) return false;
    ribbon.tabs = tab_labels;

    app::start_task_scheduler();

    grid = std::make_unique<CellGrid>();
    if (!grid->init(demo)) {
        calc_default_log().error("CellGrid::init failed");
        kstv_ui_destroy_window(window);
        // Cleared so that the destroyed handle is not used again. grid stays set on this path, so
        // a non-null grid alone does not mean that create() succeeded.
        window = nullptr;
        return false;
    }
    grid->window = window;
    // The callbacks receive the CellGrid itself, not the unique_ptr, so putting another grid in
    // its place means registering all seven again.
    CellGrid* g = grid.get();
    kstv_ui_set_paint_callback(window, &paint_cb, g);
    kstv_ui_set_char_callback(window, &char_cb, g);
    kstv_ui_set_key_callback(window, &key_cb, g);
    kstv_ui_set_mouse_callback(window, &mouse_cb, g);
    kstv_ui_set_scroll_callback(window, &scroll_cb, g);
    kstv_ui_set_context_callback(window, &context_cb, g);
    kstv_ui_set_drop_files_callback(window, &drop_cb, g);

    spanish = lang == "es";
    grid->spanish = spanish;  // before the start-up request answers in the UI language
    // The assistant's start-up variables: the panel, an attachment and a first request.
    if (std::getenv("KSTV_AI_PANEL") != nullptr) grid->assist_panel_visible = !grid->assist_panel_visible;
    // Only null is tested, so a variable set to an empty string still counts as set. The file is
    // attached before the request below is made.
    if (const char* attach = std::getenv("KSTV_AI_ATTACH"); attach != nullptr) grid->attach_file(attach);
    if (const char* ask = std::getenv("KSTV_AI_ASK"); ask != nullptr) grid->ask_in_panel(ask);

    // Ribbon commands come to this object instead of the grid because ai.chat is picked out before
    // the grid's dispatcher sees the id.
    kstv_ui_set_command_callback(window, &command_cb, this);
    build_ribbon();
    kstv_ui_set_active_tab(window, kRibbonInitialTab);
    kstv_ui_show_window(window);
    return true;
}

void MainWindow::build_ribbon() { app::add_ribbon_groups(window, ribbon_groups(), spanish, ribbon); }

void MainWindow::on_ribbon_command(const char* command) {
    // Constructing a std::string from a null pointer is undefined, so a null command becomes an
    // empty id.
    const std::string id = command != nullptr ? command : "";
    if (id == "ai.chat") {
        show_assistant_dialog(window, spanish, grid ? grid->assist_context() : std::string());
        return;
    }
    if (grid) grid->dispatch(id);
}

}  // namespace kestova::calc
