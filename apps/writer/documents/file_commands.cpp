/*
 * Carries out the open, save and template commands and hooks them to the editor's callbacks.
 * Opening runs from the chooser through open_or_report and open_path to load_any, which picks a
 * reader from the process-wide document_services table; why a file failed is worked out only
 * afterwards. Saving goes through the export_docx entry of the same table. The editor's path,
 * partial_import and load_failure carry state between these steps: partial_import, once set, sends
 * the next save back through the chooser. attach_documents fills the gaps in the table, so it has
 * to run before the commands can load or save with the real readers and writers.
 */
#include "file_commands.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app_shell/default_log.hpp"
#include "app_shell/text_case.hpp"
#include "docx_files.hpp"
#include "editor_aids.hpp"
#include "file_dialogs.hpp"
#include "import_readers.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/utf8.hpp"
#include "kstv_task.h"
#include "remote_open.hpp"
#include "save_warnings.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// Only these two spellings match: "Report.Docx" fails here although path_extension lowers it to
// ".docx", so saving it asks for a name. The size test comes first because size() - 5 would wrap
// around for a shorter path.
bool exact_docx(const std::string& path) {
    return path.size() >= 5 && (path.compare(path.size() - 5, 5, ".docx") == 0 ||
                                path.compare(path.size() - 5, 5, ".DOCX") == 0);
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Swaps the last extension: "notes.rtf" gives "notes.docx" and "a.b.odt" gives "a.b.docx". A dot
// at position 0 belongs to the name, so ".profile" becomes ".profile.docx" rather than a bare
// extension.
std::string with_extension(const std::string& name, const char* extension) {
    const size_t dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + extension;
}

void warn_partial(TextEditor& e) {
    if (e.partial_import.empty() || e.window == nullptr) return;
    const std::string text =
        std::string(e.tr("part_document_could_lead")) +
        e.partial_import +
        e.tr("saving_asks_new_tail");
    kstv_ui_message_box(e.window, e.tr("open"), text.c_str());
}

const char* unsupported_text(const TextEditor& e) {
    return e.tr("unsupported_file_format");
}

// Any other extension is tried as .docx first; only then is the file refused.
void warn_unsupported(TextEditor& e) {
    if (e.window != nullptr) kstv_ui_message_box(e.window, e.tr("open"), unsupported_text(e));
}

bool known_extension(const std::string& ext) { return ext == ".docx" || ext == ".rtf" || ext == ".odt" || ext == ".doc"; }

// What keeps the path from being read at all: missing, a folder, unreadable or empty; "" when
// it is a readable file with content.
std::string file_problem(const TextEditor& e, const std::string& path) {
    const bool es = e.is_spanish();
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing. A status that cannot be
    // determined does not count as existing, so it is reported as not found as well.
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return ui_text(es, "open.not_found");
    if (std::filesystem::is_directory(status)) return ui_text(es, "open.folder");
    if (!std::ifstream(path, std::ios::binary)) return ui_text(es, "open.unreadable");
    // Only a regular file is measured, and a size query that fails sets ec, so it is not mistaken
    // for an empty file.
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) == 0 && !ec)
        return ui_text(es, "open.empty");
    return {};
}

// A readable file a reader refused. The .rtf, .odt and .doc readers' own words say it best; the
// .docx reader's are the package library's, so they follow the plain sentence.
std::string refused_reason(const TextEditor& e, const std::string& path) {
    const std::string ext = path_extension(path);
    // An unfamiliar extension gets the short refusal even if the .docx reader left a message in
    // load_failure, which would speak of a format the file never claimed to be.
    if (!ext.empty() && !known_extension(ext)) return unsupported_text(e);
    if (ext != ".docx" && !ext.empty() && !e.load_failure.empty()) return e.load_failure;
    // A name without an extension was tried as .docx, so the sentence names that type.
    std::string reason = fill_ui_text(ui_text(e.is_spanish(), "open.not_type"), {{"type", ext.empty() ? ".docx" : ext}});
    if (!e.load_failure.empty())
        reason += "\n(" + e.load_failure.substr(0, kstv::platform::utf8_prefix_length(e.load_failure, 300)) + ")";
    return reason;
}

}  // namespace

std::string path_extension(const std::string& path) {
    // Dots in folder names must not count: in "/a.b/file" the last dot is at 2 and the name starts
    // at 5, so the result is "". "/a.b/File.RTF" gives ".rtf".
    const size_t name = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const size_t dot = path.find_last_of('.');
    // A name whose only dot is its first character (".profile") has no extension.
    if (dot == std::string::npos || dot <= name) return {};
    return app::to_lower(path.substr(dot));
}

bool load_by_extension(TextEditor& e, const std::string& path) {
    const std::string ext = path_extension(path);
    if (ext == ".rtf") return load_rtf(e, path);
    if (ext == ".odt") return load_odt(e, path);
    if (ext == ".doc") return load_doc(e, path);
    // An empty service counts as a failed load. The reference is to the shared table entry, so a
    // reader put there by a test is the one used.
    const auto& load = document_services().load_docx;
    if (load && load(e, path)) return true;
    if (ext != ".docx") warn_unsupported(e);
    return false;
}

bool load_any(TextEditor& e, const std::string& path) {
    const std::string ext = path_extension(path);
    const DocumentServices& services = document_services();
    if (ext == ".rtf" || ext == ".odt" || ext == ".doc") {
        const bool loaded = services.load_by_extension && services.load_by_extension(e, path);
        // These formats start with a clean partial_import after a successful load; otherwise a
        // mark left by an earlier document would force the chooser on a later save. The .docx
        // branch leaves the mark as its loader set it.
        if (loaded) e.partial_import.clear();
        return loaded;
    }
    return services.load_docx && services.load_docx(e, path);
}

bool open_path(MainWindow& w, const std::string& path, std::string* reason) {
    if (!w.editor) return false;
    TextEditor& e = *w.editor;
    // Clears the words of an earlier failure, which refused_reason would otherwise quote for this
    // file.
    e.load_failure.clear();
    if (!load_any(e, path)) {
        // The disk is looked at only after the load failed. A cause found there, such as a missing
        // or empty file, takes precedence over what the reader said.
        std::string why = file_problem(e, path);
        if (why.empty()) why = refused_reason(e, path);
        app::default_log().error("open '{}' failed: {}", path, why);
        if (reason != nullptr) *reason = why;
        return false;
    }
    // Reached only after a successful load, so a refused file leaves the path, scroll position and
    // saved mark of the current document alone. The partial-read warning comes after this state is
    // settled.
    e.path = path;
    e.scroll_y = 0;
    e.mark_saved();
    e.recent_add(path);
    app::default_log().info("opened {}", path);
    warn_partial(e);
    e.repaint();
    return true;
}

bool open_or_report(MainWindow& w, const std::string& path) {
    std::string reason;
    if (open_path(w, path, &reason)) return true;
    if (w.editor && w.window != nullptr) {
        const TextEditor& e = *w.editor;
        const std::string text = std::string(e.tr("could_not_open")) +
                                 "\n" + reason;
        kstv_ui_message_box(w.window, e.tr("open"), text.c_str());
    }
    return false;
}

void open_document(MainWindow& w) {
    if (!w.editor || w.window == nullptr) return;
    // Asked before the chooser opens; a refusal ends the command with the document untouched.
    if (!w.confirm_discard("unsaved_changes")) return;
    const std::string path = open_dialog_any(w.window);
    if (path.empty()) return;
    open_or_report(w, path);
}

void save_file(TextEditor& e) {
    if (e.doc == nullptr) return;
    std::string path = e.path.string();
    // A file read in part goes to the chooser even when its name ends in .docx, because writing it
    // straight back would lose what was not read.
    if (path.empty() || !exact_docx(path) || !e.partial_import.empty()) {
        const std::string name =
            path.empty() ? ui_text(e.is_spanish(), "document.default_name") + ".docx" : with_extension(file_name_of(path), ".docx");
        // The chooser starts in the document's folder.
        const size_t slash = path.find_last_of('/');
        // For "/home/u/notes.rtf" the suggestion is "/home/u/notes.docx": the folder with its
        // slash, then the new name.
        const std::string start = slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
        path = file_dialog(e.window, true, start);
        if (path.empty()) return;
    }
    const auto& save = document_services().export_docx;
    // The path is adopted only once the export has succeeded. Clearing partial_import then lets
    // later saves write to the new file without asking. On failure all three stay as they were,
    // and the document remains modified.
    if (save && save(e, path)) {
        e.path = path;
        e.partial_import.clear();
        e.mark_saved();
        e.recent_add(path);
        warn_what_was_dropped(e);
        e.repaint();
        return;
    }
    app::default_log().error("save_file: export to '{}' failed", path);
    if (e.window != nullptr)
        kstv_ui_message_box(e.window, e.tr("save"), e.tr("could_not_save"));
}

bool request_background_save(TextEditor& e) {
    if (e.path.empty() || e.doc == nullptr || !e.is_modified() ||
        kstv_task_scheduler_is_initialized() == 0)
        return false;
    const std::string path = e.path.string();
    // A plain-text file takes its text back, written by a task.
    if (path_extension(path) == ".txt" && e.partial_import.empty()) return e.start_text_save();
    if (!exact_docx(path) || !e.partial_import.empty()) {
        // Never the plain text over an RTF, ODT or DOC source: a .docx name is asked for.
        save_file(e);
        // The document was modified on entry, so being clean now means save_file succeeded; a
        // cancelled chooser or failed export leaves it modified and gives false.
        return !e.is_modified();
    }
    const auto& save = document_services().export_docx;
    // This export runs within the call, not in a task. The path is already right and the file was
    // read whole, so neither e.path nor partial_import needs changing.
    if (save && save(e, path)) {
        e.mark_saved();
        e.recent_add(path);
        warn_what_was_dropped(e);
        return true;
    }
    app::default_log().error("save_file: export to '{}' failed", path);
    if (e.window != nullptr)
        kstv_ui_message_box(e.window, e.tr("save"), e.tr("could_not_save"));
    return false;
}

std::string templates_dir() {
    const std::string home = kstv::platform::home_dir();
    if (home.empty()) return {};
    const std::string dir = home + "/.kestova/templates";
    return kstv::platform::create_directories(dir, nullptr) ? dir : std::string();
}

std::string template_file_name(const std::string& name) {
    std::string out = name;
    // strchr also finds the terminating zero of its list, so the second test keeps a zero byte
    // from being turned into "_". "Q1/Q2: plan" becomes "Q1_Q2_ plan.docx"; replacing the slash
    // keeps the name from pointing into another folder.
    for (char& c : out)
        if (std::strchr("\"*/:<>?\\|", c) != nullptr && c != '\0') c = '_';
    if (!exact_docx(out)) out += ".docx";
    return out;
}

void save_as_template(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const char* title = e.tr("template");
    const std::string dir = templates_dir();
    if (dir.empty()) {
        kstv_ui_message_box(e.window, title, e.tr("could_not_open_templates"));
        return;
    }
    std::string initial = e.tr("my_template");
    // An existing document offers its own name without the extension: "/home/u/letter.docx"
    // suggests "letter".
    if (!e.path.empty()) initial = e.path.stem().string();
    char answer[128] = "";
    int32_t length = 0;
    kstv_ui_prompt_text(e.window, e.tr("save_as_template"),
                        e.tr("template_name_label"), initial.c_str(), answer, sizeof answer,
                        &length);
    if (length <= 0) return;
    const std::string path = dir + "/" + template_file_name(std::string(answer, static_cast<size_t>(length)));
    const auto& save = document_services().export_docx;
    // Unlike save_file, this neither adopts the path nor calls mark_saved: the document stays tied
    // to its own file, and its unsaved changes are still asked about.
    if (save && save(e, path)) {
        app::default_log().info("save_as_template: wrote '{}'", path);
        kstv_ui_message_box(e.window, title, e.tr("template_saved"));
        warn_what_was_dropped(e);
    } else {
        app::default_log().error("save_as_template: export failed '{}'", path);
        kstv_ui_message_box(e.window, title, e.tr("could_not_save_template"));
    }
}

void attach_documents(MainWindow& w) {
    DocumentServices& services = document_services();
    // Each entry is filled only when empty, which keeps a replacement installed earlier. This
    // happens before the editor test, so the table is ready even for a window without an editor.
    if (!services.load_docx) services.load_docx = &load_docx;
    if (!services.load_by_extension) services.load_by_extension = &load_by_extension;
    if (!services.export_docx) services.export_docx = &export_docx;
    if (!w.editor) return;
    // The callbacks keep this raw pointer, and one keeps a reference to the window, so both must
    // outlive them. A window given a new editor needs this function again.
    TextEditor* e = w.editor.get();
    e->services.save_file = [e] { save_file(*e); };
    e->services.request_background_save = [e] { request_background_save(*e); };
    e->services.replace_all = [e] { return replace_all(*e); };
    e->services.replace_next = [e] { replace_next(*e); };
    e->services.autocorrect_on_char = [e](uint32_t c) { return autocorrect_on_char(*e, c); };
    e->services.autoformat_on_enter = [e] { return autoformat_on_enter(*e); };
    e->services.open_document = [&w](const std::string& path) { return open_or_report(w, path); };
    e->services.load_docx = [e](const std::string& path) {
        // Looked up at each call rather than captured, so a reader exchanged in the table later
        // takes effect here too.
        const auto& load = document_services().load_docx;
        return load && load(*e, path);
    };
    e->services.export_docx = [e](const std::string& path) {
        const auto& save = document_services().export_docx;
        return save && save(*e, path);
    };
}

}  // namespace kestova::writer
