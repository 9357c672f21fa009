// The recent-files list: home/.kestova/writer.recent, UTF-8 paths one a line, newest first, at
// most 12. Each editor reads the file once, the first time it needs the list; from then on its own
// list is the truth and every change rewrites the whole file (through a renamed sibling).
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "file_commands.hpp"
#include "import_readers.hpp"
#include "kstv_io.h"
#include "kstv_platform/folders.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

constexpr size_t kMaxRecent = 12;
// Twelve paths of the longest kind fit many times over; a larger file is not read.
constexpr size_t kMaxRecentFileBytes = 256 * 1024;

// The text after the last '/', or the whole path when that is empty.
std::string display_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

}  // namespace

std::string TextEditor::recent_file_path() {
    const std::string home = kstv::platform::home_dir();
    if (home.empty()) return {};
    const std::string folder = home + "/.kestova";
    if (!kstv::platform::create_directories(folder, nullptr)) return {};
    return folder + "/writer.recent";
}

std::string TextEditor::templates_dir() { return writer::templates_dir(); }

void TextEditor::load_recent() {
    if (recent_loaded) return;
    recent_loaded = true;
    const std::string path = recent_file_path();
    std::string text;
    if (path.empty() || !read_whole_file(path, text, kMaxRecentFileBytes)) return;
    size_t start = 0;
    while (start < text.size() && recent_files.size() < kMaxRecent) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Carriage returns end a line written elsewhere; a path cannot keep one at its end, as
        // the next write would lose it.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) recent_files.push_back(std::move(line));
        start = end + 1;
    }
}

void TextEditor::save_recent() {
    const std::string path = recent_file_path();
    if (path.empty()) return;
    std::string text;
    for (const std::string& entry : recent_files) text += entry + "\n";
    kstv_error error{};
    if (kstv_io_write_atomic(path.c_str(), text.data(), text.size(), &error) != KSTV_OK)
        app::default_log().warn("recent files: '{}' not written: {}", path, error.message);
}

void TextEditor::recent_add(const std::string& entry) {
    if (entry.empty()) return;
    load_recent();
    const auto same = std::find(recent_files.begin(), recent_files.end(), entry);
    if (same != recent_files.end()) recent_files.erase(same);
    recent_files.insert(recent_files.begin(), entry);
    if (recent_files.size() > kMaxRecent) recent_files.resize(kMaxRecent);
    save_recent();
}

void TextEditor::show_recent_files() {
    if (window == nullptr) return;
    load_recent();
    const char* title = tr("recent_files");
    if (recent_files.empty()) {
        kstv_ui_message_box(window, title, tr("no_recent_files"));
        return;
    }
    std::vector<std::string> names;
    for (const std::string& entry : recent_files) names.push_back(display_name(entry));
    std::vector<const char*> items;
    for (const std::string& name : names) items.push_back(name.c_str());
    const int32_t choice = kstv_ui_list_dialog(window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
    if (choice < 0 || choice >= static_cast<int32_t>(recent_files.size())) return;
    const std::string chosen = recent_files[static_cast<size_t>(choice)];
    if (!confirm_discard("unsaved_changes")) return;
    // The open moves the entry to the front; a failure has shown its reason, and the entry goes.
    if (services.open_document && services.open_document(chosen)) return;
    const auto gone = std::find(recent_files.begin(), recent_files.end(), chosen);
    if (gone != recent_files.end()) recent_files.erase(gone);
    save_recent();
}

}  // namespace kestova::writer
