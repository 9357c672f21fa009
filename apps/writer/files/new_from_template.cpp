// "file.newfromtemplate": a new untitled document from a .docx of the templates folder.
#include <filesystem>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

bool is_template_name(const std::string& name) {
    // The size must exceed five, so a file named just ".docx" is refused and the subtraction
    // cannot wrap below zero. Mixed case such as ".Docx" does not match.
    return name.size() > 5 &&
           (name.compare(name.size() - 5, 5, ".docx") == 0 || name.compare(name.size() - 5, 5, ".DOCX") == 0);
}

}  // namespace

void TextEditor::new_from_template() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("template");
    const std::string folder = templates_dir();
    if (folder.empty()) {
        kstv_ui_message_box(window, title, tr("could_not_open_templates"));
        return;
    }
    // In the order the folder lists them, not its subfolders; a listing error keeps what was found.
    std::vector<std::filesystem::path> templates;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // The separate error code keeps an entry whose kind cannot be read from ending the walk;
        // that entry is just skipped.
        if (it->is_regular_file(kind) && is_template_name(it->path().filename().string())) templates.push_back(it->path());
    }
    if (templates.empty()) {
        kstv_ui_message_box(window, title, tr("no_saved_templates"));
        return;
    }
    std::vector<MenuEntry> menu;
    // Ids start at 1, so choice 3 opens templates[2]. Templates past the first 200 are left out of
    // the menu.
    for (size_t i = 0; i < templates.size() && i < 200; ++i)
        menu.push_back({templates[i].stem().string(), static_cast<int32_t>(i) + 1});
    const int32_t choice = popup_menu(*this, menu, 80, 90);
    if (choice < 1 || choice > static_cast<int32_t>(menu.size())) return;
    // Asked only once a template is picked, so leaving the menu raises no question about unsaved
    // work.
    if (!confirm_discard("unsaved_changes")) return;
    const std::string chosen = templates[static_cast<size_t>(choice) - 1].string();
    if (!services.load_docx || !services.load_docx(chosen)) {
        kstv_ui_message_box(window, title, tr("could_not_open_template"));
        return;
    }
    // Reached only after a successful load, so a failed one leaves the path and scroll position as
    // this method found them.
    path.clear();
    scroll_y = 0;
    mark_saved();
    app::default_log().info("new_from_template: loaded '{}'", chosen);
    repaint();
}

}  // namespace kestova::writer
