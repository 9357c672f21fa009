// Kestova-Writer: the word processor. Until its shell is built, one window with an editor.
#include <cstdio>
#include <string>

#include "app_shell/ui_language.hpp"
#include "editor_window.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"

int main(int argc, char** argv) {
    kstv_init_options runtime{"writer", KSTV_RUNTIME_ABI_VERSION, 1};
    kstv_error err{};
    if (kstv_init(&runtime, &err) != KSTV_OK) {
        std::fprintf(stderr, "Kestova Writer - runtime init failed: %s\n", err.message);
        return 1;
    }
    kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    if (kstv_ui_init(&ui, &err) != KSTV_OK) {
        kstv_log_fatal("writer", err.message);
        kstv_shutdown();
        std::fprintf(stderr, "Kestova Writer - UI init failed: %s\n", err.message);
        return 2;
    }
    const std::string lang = kestova::app::choose_ui_language();
    int code = 3;
    {
        kestova::writer::TextEditor editor;
        kstv_ui_window_options options{"Kestova Writer", 1280, 800, 0, 1};
        kstv_ui_window* window = nullptr;
        if (editor.init() && kstv_ui_create_window(&options, &window, &err) == KSTV_OK &&
            kestova::writer::attach_editor(editor, window) == KSTV_OK) {
            editor.ui_strings = kestova::writer::load_context_menu_texts(kstv::platform::executable_dir(), lang);
            kstv_ui_show_window(window);
            code = kstv_ui_run_event_loop();
        } else {
            kstv_log_fatal("writer", "MainWindow::create failed");
        }
        kstv_ui_shutdown();
    }
    kstv_shutdown();
    (void)argc;
    (void)argv;
    return code;
}
