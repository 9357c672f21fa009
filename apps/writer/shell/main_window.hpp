// writer::MainWindow: one editor window of the word processor: the toolkit window, its ribbon,
// its TextEditor and the macro engine of that editor. create() builds and wires them; every ribbon
// command, macro step and command run by name goes through on_command (dispatcher.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_shell/close_question.hpp"
#include "app_shell/ribbon_builder.hpp"
#include "kstv_ui.h"
#include "macro_engine.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

using app::RibbonRecord;

// The document services: .docx load and save and the other readers. A window fills the members
// that are empty with the documents area's own (attach_documents); tests put stand-ins first.
struct DocumentServices {
    std::function<bool(TextEditor& editor, const std::string& path)> load_docx;
    std::function<bool(TextEditor& editor, const std::string& path)> load_by_extension;  // .rtf, .odt, .doc
    std::function<bool(TextEditor& editor, const std::string& path)> export_docx;
};

// The process's services; tests put stand-ins here.
DocumentServices& document_services();

class MainWindow {
public:
    MainWindow() = default;
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Builds the window for the language ("es" or "en") and shows it; false on any failure, after
    // which the toolkit window, if it was made, is destroyed again. `resource_dir` holds i18n/ and
    // icons/ (empty: the executable's folder).
    bool create(const std::string& lang, const std::string& resource_dir = {});

    // Loads the file into the editor: .rtf, .odt and .doc by their readers, every other path as a
    // .docx package; a file that cannot be opened shows the "Open" message with the reason and
    // leaves the document as it was (documents/file_commands.hpp, open_or_report).
    bool open_document(const std::string& path);

    // The dispatcher: macro recording, the core ids, then the command table (dispatcher.cpp).
    void on_command(const char* command);

    // Closes the window without a question; this object is gone afterwards when the window
    // manager held it.
    void close_now();

    // The unsaved-changes question before the document is replaced or closed: Save, Don't Save,
    // Cancel, under the text of `title_key`. True when the caller may go on (saved, nothing to
    // save, or Don't Save).
    bool confirm_discard(const char* title_key);

    kstv_ui_window* window = nullptr;
    bool spanish = true;
    std::string language = "es";
    std::vector<std::string> tab_titles;
    std::vector<const char*> tab_title_ptrs;
    std::unique_ptr<TextEditor> editor;
    MacroEngine macros;
    RibbonRecord ribbon;
    std::string resource_dir;
    // The window's close callback (title bar, window manager, Alt+F4): the unsaved-changes
    // question, then close_now unless the answer is Cancel.
    app::CloseGuard close_guard;

private:
    void build_ribbon();
    void run_startup_hooks();
};

}  // namespace kestova::writer
