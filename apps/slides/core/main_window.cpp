#include "main_window.hpp"

#include <chrono>
#include <cstdlib>

#include "app_shell/startup.hpp"
#include "kstv_platform/folders.hpp"
#include "ribbon_table.hpp"
#include "slides_log.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

constexpr int32_t kWindowWidth = 1280;
constexpr int32_t kWindowHeight = 800;
constexpr int32_t kAssistWaitMs = 10000;

MainWindow* self(void* user) { return static_cast<MainWindow*>(user); }

void paint_cb(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float scale, void* user) {
    self(user)->paint(canvas, x, y, w, h, scale);
}
void char_cb(uint32_t ch, void* user) { self(user)->on_char(ch); }
void key_cb(int32_t vk, int32_t ctrl, int32_t shift, void* user) { self(user)->on_key(vk, ctrl != 0, shift != 0); }
void mouse_cb(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t flags, void* user) {
    self(user)->on_mouse(kind, static_cast<float>(x), static_cast<float>(y), flags);
}
void scroll_cb(int32_t h, int32_t v, int32_t, int32_t, void* user) { self(user)->on_scroll(h, v); }
void context_cb(int32_t x, int32_t y, void* user) { self(user)->on_context_menu(x, y); }
void command_cb(const char* command, void* user) {
    if (user != nullptr) self(user)->on_command(command);
}
void drop_cb(const char* const* paths, int32_t count, int32_t, int32_t, void* user) {
    self(user)->on_drop_files(paths, count);
}

}  // namespace

uint64_t now_ms() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

MainWindow::~MainWindow() { cancel_assist(kAssistWaitMs); }

bool MainWindow::create(const std::string& lang, bool demo, const std::string& resource_dir) {
    const std::string dir = resource_dir.empty() ? kstv::platform::executable_dir() : resource_dir;
    RibbonTabs tabs = load_ribbon_tabs(lang, dir);
    app::set_ui_text_folder(dir);
    tab_captions = std::move(tabs.captions);
    ribbon.tabs_log_line = std::move(tabs.log_line);

    app::RibbonWindowOptions options;
    options.title = "Kestova Slides";
    options.width = kWindowWidth;
    options.height = kWindowHeight;
    options.initial_tab = kRibbonInitialTab;
    options.icon_dir = dir + "/icons";
    window = app::create_ribbon_window(options, tab_captions, tab_caption_ptrs);
    if (window == nullptr) return false;
    ribbon.tabs = tab_captions;

    app::start_task_scheduler();

    if (demo) {
        deck.build_sample_deck();
    } else {
        deck.insert_slide(0, 0);
    }
    slide_size_kind = slide_size_kind_of(deck.slide_width_emu, deck.slide_height_emu, slide_size_kind);
    current_slide = 0;
    selected_box = -1;

    kstv_ui_set_paint_callback(window, &paint_cb, this);
    kstv_ui_set_char_callback(window, &char_cb, this);
    kstv_ui_set_key_callback(window, &key_cb, this);
    kstv_ui_set_mouse_callback(window, &mouse_cb, this);
    kstv_ui_set_scroll_callback(window, &scroll_cb, this);
    kstv_ui_set_context_callback(window, &context_cb, this);
    kstv_ui_set_command_callback(window, &command_cb, this);
    kstv_ui_set_drop_files_callback(window, &drop_cb, this);

    // The assistant's start-up variables, read once; their requests and descriptions use the UI
    // language like every other.
    spanish = lang == "es";
    if (std::getenv("KSTV_AI_PANEL") != nullptr) {
        assist_panel_open = !assist_panel_open;
        request_repaint();
    }
    if (const char* attach = std::getenv("KSTV_AI_ATTACH"); attach != nullptr) add_attachment(attach);
    if (const char* ask = std::getenv("KSTV_AI_ASK"); ask != nullptr) ask_in_panel(ask);

    load_settings();
    app::add_ribbon_groups(window, ribbon_groups(), spanish, ribbon);
    kstv_ui_set_active_tab(window, kRibbonInitialTab);
    kstv_ui_show_window(window);
    return true;
}

void MainWindow::request_repaint() {
    if (window != nullptr) kstv_ui_request_repaint(window);
    if (presenter_open && presenter_window != nullptr) kstv_ui_request_repaint(presenter_window);
}

void MainWindow::message(const char* title_es, const char* title_en, const std::string& text_es,
                         const std::string& text_en) {
    if (window == nullptr) return;
    kstv_ui_message_box(window, tr(title_es, title_en), spanish ? text_es.c_str() : text_en.c_str());
}

TextBox* MainWindow::active_text_box() {
    Slide* s = current();
    if (s == nullptr || selected_box < 0 || static_cast<size_t>(selected_box) >= s->boxes.size()) return nullptr;
    return &s->boxes[static_cast<size_t>(selected_box)];
}

void MainWindow::on_drop_files(const char* const* paths, int32_t count) {
    if (paths == nullptr || count <= 0) return;
    for (int32_t i = 0; i < count; ++i)
        if (paths[i] != nullptr) add_attachment(paths[i]);
    assist_panel_open = true;
    request_repaint();
}

}  // namespace kestova::slides
