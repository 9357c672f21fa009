// New from Template (the .pptx files saved in the templates folder, opened as an untitled deck)
// and Reuse Slides (every slide of another .pptx copied in after the current slide).
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "file_support.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// Brings slides in from other .pptx files in two ways. A template replaces the open deck through
// open_presentation_file and is then cut loose from its path, whereas reused slides are read into
// a separate Presentation and copied into the open deck one after another. Failures along the way
// are logged or shown, and the reuse path touches the deck only after the source has been read and
// found to contain slides.
constexpr int32_t kReusePathCapacity = 1040;

struct TemplateEntry {
    std::string name, path;
};

bool has_pptx_extension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // Lowers ASCII letters only, so ".PPTX" matches too and other bytes pass unchanged.
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return ext == ".pptx";
}

// The regular .pptx files directly inside the folder, in the order the file system lists them;
// false when stepping through the folder fails.
bool list_templates(const std::string& folder, std::vector<TemplateEntry>& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that does not exist counts as success with no entries, so the caller shows its "no
    // templates yet" message instead of stopping silently.
    if (!fs::is_directory(folder, ec)) return true;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        slides_log().error("slides: templates folder {}: {}", folder, ec.message());
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // Kept apart from ec, so an entry whose type cannot be read is merely skipped and does not
        // end the listing as a failure.
        std::error_code kind;
        if (!it->is_regular_file(kind) || !has_pptx_extension(it->path())) continue;
        out.push_back({it->path().stem().string(), it->path().string()});
    }
    // Tested again after the loop because a failed increment can yield the end iterator, which
    // ends the loop before the inner check runs.
    if (ec) {
        slides_log().error("slides: templates folder {}: directory_iterator::operator++: {}", folder, ec.message());
        return false;
    }
    return true;
}

}  // namespace

void MainWindow::prompt_new_from_template() {
    if (window == nullptr) return;
    std::vector<TemplateEntry> templates;
    if (!list_templates(templates_folder(), templates)) return;
    if (templates.empty()) {
        message(tr("templates"), tr("no_templates_yet"));
        return;
    }
    std::vector<const char*> names;
    // These point into templates, which must stay unchanged until the dialog returns.
    for (const TemplateEntry& t : templates) names.push_back(t.name.c_str());
    const int32_t choice = kstv_ui_list_dialog(window, tr("new_from_template"), names.data(),
                                               static_cast<int32_t>(names.size()), 0, nullptr);
    if (choice < 0 || static_cast<size_t>(choice) >= templates.size()) return;
    const std::string path = templates[static_cast<size_t>(choice)].path;
    if (!open_presentation_file(path)) return;
    // Cleared only after a successful open, so the deck does not keep the template's path as its
    // own. When the open fails, both fields are left alone.
    file_path.clear();
    dirty = false;
    slides_log().info("slides: new document from template {}", path);
}

void MainWindow::prompt_reuse_slides() {
    if (window == nullptr) return;
    const char* title = tr("reuse_slides");
    const char* filters[] = {tr("filter.presentation"), "*.pptx", tr("all_files"), "*.*"};
    kstv_ui_file_dialog_options options{sizeof(kstv_ui_file_dialog_options), title, nullptr, nullptr, filters, 2, 0, 0};
    char chosen[kReusePathCapacity] = {};
    int32_t length = 0;
    kstv_error err{};
    if (const kstv_result r = kstv_ui_open_file_dialog(window, &options, chosen, kReusePathCapacity, &length, &err);
        r != KSTV_OK) {
        slides_log().error("slides: reuse-slides dialog failed: {} ({})", err.message, static_cast<int>(r));
        return;
    }
    // A successful call with no characters means no file was chosen.
    if (length <= 0) return;
    const std::string path(chosen, static_cast<size_t>(length));
    if (is_legacy_ppt_path(path)) {
        message(tr("unsupported_format"), tr("ppt_template_unsupported"));
        return;
    }
    // Reading into a separate object means that a failed or partial read cannot alter the open
    // deck.
    Presentation source;
    std::string why;
    if (!read_slides_for_reuse(path, source, &why)) {
        slides_log().error("slides: reuse-slides import failed: {}", why);
        message(tr("reuse_slides"), tr("source_unreadable"));
        return;
    }
    if (source.slides.empty()) {
        message(tr("reuse_slides"), tr("source_has_no_slides"));
        return;
    }
    push_undo();
    const uint64_t first = current_slide;
    // Each insertion goes after the one before it, which keeps the source order: with current
    // slide 2 and three source slides, they land at 3, 4 and 5.
    uint64_t after = first;
    for (const Slide& s : source.slides) {
        after = deck.insert_slide(after, 2);
        // The copy overwrites the whole newly inserted slide.
        deck.slides[after] = s;
    }
    select_slide(first + 1, false);
    clear_deck_editing_state();
    slides_log().info("slides: reused {} slides from {}", source.slides.size(), path);
    request_repaint();
}

}  // namespace kestova::slides
