/*
 * Builds one program window with its ribbon and editor, connects them, and takes them down again.
 * create opens the window first, then the editor, then the callbacks, and shows the window at the
 * very end; a failure on the way undoes what was made and returns false. The callbacks hold bare
 * pointers to this object and its editor, so the object must stay at its address while the window
 * lives. Closing runs through the close guard or the editor's service to close_now, after which
 * the object may no longer exist.
 */
#include "main_window.hpp"

#include <cstdlib>
#include <optional>

#include "app_shell/default_log.hpp"
#include "app_shell/program_window.hpp"
#include "app_shell/text_case.hpp"
#include "command_table.hpp"
#include "editor_window.hpp"
#include "file_commands.hpp"
#include "kstv_task.h"
#include "output_commands.hpp"
#include "ribbon_table.hpp"
#include "ui_language.hpp"
#include "window_manager.hpp"

namespace kestova::writer {

namespace {

void command_cb(const char* command, void* user) {
    if (user != nullptr) static_cast<MainWindow*>(user)->on_command(command);
}
// Dropped files go to the assistant's attachments, and the panel opens.
void drop_cb(const char* const* paths, int32_t count, int32_t, int32_t, void* user) {
    // The user pointer here is the editor, not the MainWindow as in command_cb; both must match
    // what create registers.
    auto* editor = static_cast<TextEditor*>(user);
    for (int32_t i = 0; i < count; ++i)
        if (paths[i] != nullptr) editor->ai_attach_file(paths[i]);
    editor->ai_panel_visible = true;
    editor->repaint();
}

// Keeps an unset variable apart from one set to an empty string: KSTV_AI_PANEL with no text still
// counts as present and toggles the panel.
std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

// One object for the whole program, made at the first call and shared by all callers.
DocumentServices& document_services() {
    static DocumentServices services;
    return services;
}

MainWindow::~MainWindow() {
    if (editor) editor->finish_pdf_exports(true);  // at the program's end an export is still written
    // Released in the body, while the other members still exist, because functions stored in the
    // editor refer back to this object.
    editor.reset();
}

bool MainWindow::create(const std::string& lang, const std::string& dir) {
    // Anything but exactly "es" becomes English: "fr" gives "en".
    spanish = lang == "es";
    language = spanish ? "es" : "en";
    const app::ProgramWindow made = app::open_program_window(
        {"Kestova Writer", lang, dir, &load_ribbon_tab_titles, kRibbonInitialTab}, tab_titles, tab_title_ptrs, ribbon);
    window = made.window;
    resource_dir = made.resource_dir;
    if (window == nullptr) return false;
    app::set_ribbon_corner_button(window, ui_text(spanish, "panel.short_name").c_str(), "ai.panel", ribbon);

    editor = std::make_unique<TextEditor>();
    // The editor is dropped before the window is destroyed, and the pointer is cleared so that
    // nothing later uses a window that is gone. The second failure path below keeps the same
    // order.
    if (!editor->init()) {
        app::default_log().error("TextEditor::init failed");
        editor.reset();
        kstv_ui_destroy_window(window);
        window = nullptr;
        return false;
    }
    editor->start_spanish = spanish;
    editor->ui_strings = load_context_menu_texts(resource_dir, language);
    editor->save_warning_texts = load_save_warning_texts(resource_dir, language);
    TextEditor* e = editor.get();
    // The editor's paint, char, key, mouse and scroll handlers, then context and drop files.
    if (attach_editor(*e, window) != KSTV_OK) {
        app::default_log().error("attach_editor failed");
        editor.reset();
        kstv_ui_destroy_window(window);
        window = nullptr;
        return false;
    }
    kstv_ui_set_context_callback(window, &TextEditor::context_callback, e);
    kstv_ui_set_drop_files_callback(window, &drop_cb, e);
    // Closing asks about unsaved changes and closes only this window.
    close_guard.modified = [this] { return editor && editor->window != nullptr && editor->is_modified(); };
    // The service is looked up when the question is answered, so one that is assigned after this
    // point is found as well.
    close_guard.save = [this] {
        if (editor->services.save_file) editor->services.save_file();
        return true;  // a save that did not happen leaves the document modified, which keeps it
    };
    close_guard.close = [this] { close_now(); };
    close_guard.spanish = [this] { return editor && editor->is_spanish(); };
    // The guard is handed over by address and its functions capture this object, which is one more
    // reason why it must not move.
    app::install_close_question(window, &close_guard);

    // The hooks run before the command callback and the document and output services are attached,
    // and before the window is shown, so a hook cannot count on any of these.
    run_startup_hooks();

    kstv_ui_set_command_callback(window, &command_cb, this);
    // Commands started by the editor enter through on_command like those of the window, so the
    // macro recorder sees both.
    e->run_command = [this](const std::string& id) { on_command(id.c_str()); };
    e->services.close_window = [this] { close_now(); };
    e->is_command = [](const std::string& id) { return is_recordable_command(id); };
    attach_documents(*this);
    attach_output(*this);

    // Comes after the command callback is set, so the buttons have a receiver from the start.
    build_ribbon();
    kstv_ui_set_active_tab(window, kRibbonInitialTab);
    kstv_ui_show_window(window);
    return true;
}

void MainWindow::run_startup_hooks() {
    TextEditor& e = *editor;
    if (env_value("KSTV_AI_PANEL")) {
        e.ai_panel_visible = !e.ai_panel_visible;
        e.repaint();
    }
    // The attachment precedes the question, so the file is already there when KSTV_AI_ASK is sent.
    if (const auto path = env_value("KSTV_AI_ATTACH")) e.ai_attach_file(*path);
    if (const auto ask = env_value("KSTV_AI_ASK")) e.composer_ask(*ask);
    if (const auto type = env_value("KSTV_AI_TYPE")) e.composer_set_text(*type);
    if (const auto insert = env_value("KSTV_AI_INSERT")) e.insert_text(*insert);
}

void MainWindow::build_ribbon() { app::add_ribbon_groups(window, ribbon_groups(), spanish, ribbon); }

bool MainWindow::open_document(const std::string& path) { return open_or_report(*this, path); }

bool MainWindow::confirm_discard(const char* title_key) {
    // True means go on; without an editor there is nothing to lose.
    return !editor || editor->confirm_discard(title_key);
}

void MainWindow::close_now() {
    if (editor) editor->finish_pdf_exports(true);  // a PDF being written is finished, or its failure shown
    // The manager destroys this object: nothing of it may be touched afterwards.
    if (WindowManager::instance().close_window(this)) return;
    if (window != nullptr) kstv_ui_destroy_window(window);  // a window the manager does not hold
    window = nullptr;
    // The guard's test for changes looks at this pointer, so an editor whose window is gone no
    // longer counts as modified.
    if (editor) editor->window = nullptr;
}

}  // namespace kestova::writer
