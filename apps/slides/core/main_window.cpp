/*
 * Ties the toolkit's window to the one MainWindow object, from start-up to shutdown. Plain
 * callback functions get the object back from their user pointer and pass each event to its member
 * function. Creation opens the window, fills the deck, registers the callbacks and the close
 * question, and shows the window last. Closing first settles pending file writes, then clears the
 * window pointer, which the repaint and message helpers test before they use it.
 */
#include "main_window.hpp"

#include <chrono>
#include <cstdlib>

#include "app_shell/program_window.hpp"
#include "file_support.hpp"
#include "ribbon_table.hpp"
#include "slides_log.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

constexpr int32_t kAssistWaitMs = 10000;

// The pointer must be the one create registered, so the object has to stay at its address while
// the window can still send events.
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

// Counts from the steady clock's own start, so only differences between two values mean something;
// changes to the system time do not disturb them.
uint64_t now_ms() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The assistant's request is given up to ten seconds to end, while the file writes are waited for
// without a limit.
MainWindow::~MainWindow() {
    cancel_assist(kAssistWaitMs);
    // A file still being written is finished before the deck goes (and before the program ends).
    for (const auto& outcome : saves_in_flight) outcome->wait();
    for (const auto& outcome : pdf_exports) outcome->wait();
}

bool MainWindow::create(const std::string& lang, bool demo, const std::string& resource_dir) {
    window = app::open_program_window({"Kestova Slides", lang, resource_dir, &load_ribbon_tabs, kRibbonInitialTab},
                                      tab_captions, tab_caption_ptrs, ribbon)
                 .window;
    if (window == nullptr) return false;
    // Set before the deck is filled, because the sample deck takes its language from it. Values
    // other than "es" mean English.
    spanish = lang == "es";

    if (demo) {
        deck.build_sample_deck(spanish);
    } else {
        // Layout 0 makes this a title slide with empty title and subtitle placeholders.
        deck.insert_slide(0, 0);
    }
    slide_size_kind = slide_size_kind_of(deck.slide_width_emu, deck.slide_height_emu, slide_size_kind);
    current_slide = 0;
    selected_box = -1;

    // Registered once the deck is filled and the selection set, so the handlers start from a ready
    // document.
    app::set_window_handlers(window, {&paint_cb, &char_cb, &key_cb, &mouse_cb, &scroll_cb, &context_cb, &drop_cb}, this);
    kstv_ui_set_command_callback(window, &command_cb, this);
    close_guard.modified = [this] {
        finish_saves(true);  // a save still being written decides: a failed one leaves the deck dirty
        return dirty;
    };
    close_guard.save = [this] {
        save_document();
        finish_saves(true);  // a failed write marks the deck dirty again
        return !dirty;
    };
    close_guard.close = [this] {
        finish_pdf_exports(true);  // a PDF being written is finished, or its failure shown
        kstv_ui_window* closing = window;
        // Cleared before the destroy call, so a repaint or message asked for meanwhile finds no
        // window and does nothing.
        window = nullptr;
        kstv_ui_destroy_window(closing);
    };
    close_guard.spanish = [this] { return spanish; };
    app::install_close_question(window, &close_guard);

    // The assistant's start-up variables, read once; their requests and descriptions use the UI
    // language like every other.
    if (std::getenv("KSTV_AI_PANEL") != nullptr) {
        assist_panel_open = !assist_panel_open;
        request_repaint();
    }
    if (const char* attach = std::getenv("KSTV_AI_ATTACH"); attach != nullptr) add_attachment(attach);
    // Comes after the attachment, because the question is sent with the attachments' context in
    // front.
    if (const char* ask = std::getenv("KSTV_AI_ASK"); ask != nullptr) ask_in_panel(ask);

    load_settings();
    app::add_ribbon_groups(window, ribbon_groups(), spanish, ribbon);
    kstv_ui_set_active_tab(window, kRibbonInitialTab);
    kstv_ui_show_window(window);
    return true;
}

void MainWindow::request_repaint() {
    if (window != nullptr) kstv_ui_request_repaint(window);
    // Tested apart from the main window, so either can be repainted without the other.
    if (presenter_open && presenter_window != nullptr) kstv_ui_request_repaint(presenter_window);
}

const char* MainWindow::tr(const char* key) const { return ui_text_c(spanish, key); }

std::string MainWindow::tr_fill(const char* key,
                                std::initializer_list<std::pair<const char*, std::string>> values) const {
    return fill_ui_text(ui_text(spanish, key), values);
}

void MainWindow::message(const char* title, const std::string& text) {
    if (window == nullptr) return;
    kstv_ui_message_box(window, title, text.c_str());
}

// The index is checked on each call, since it may outlive the box or slide it was set for. The
// pointer leads into the slide's vector, so adding or removing boxes can invalidate it.
TextBox* MainWindow::active_text_box() {
    Slide* s = current();
    if (s == nullptr || selected_box < 0 || static_cast<size_t>(selected_box) >= s->boxes.size()) return nullptr;
    return &s->boxes[static_cast<size_t>(selected_box)];
}

// Null entries are skipped, and the panel opens even when add_attachment returns false for a file.
void MainWindow::on_drop_files(const char* const* paths, int32_t count) {
    if (paths == nullptr || count <= 0) return;
    for (int32_t i = 0; i < count; ++i)
        if (paths[i] != nullptr) add_attachment(paths[i]);
    assist_panel_open = true;
    request_repaint();
}

}  // namespace kestova::slides
