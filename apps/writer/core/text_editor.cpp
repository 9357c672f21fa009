#include "text_editor.hpp"

#include <chrono>

namespace kestova::writer {

TextEditor::TextEditor() = default;

// Background work first (a job still running keeps its own reference to its record), then the
// pictures, then the text document; the members follow in reverse order of declaration.
TextEditor::~TextEditor() {
    cancel_assist_job();
    cancel_remote_open();
    free_images();
    if (doc != nullptr) kstv_text_document_destroy(doc);
    doc = nullptr;
}

bool TextEditor::init() {
    doc = kstv_text_document_create();
    fmts_aligned_ = false;
    counts_valid_ = false;
    return doc != nullptr;
}

void TextEditor::new_document() {
    if (doc != nullptr) kstv_text_document_destroy(doc);
    doc = kstv_text_document_create();
    if (doc != nullptr) kstv_text_document_clear_dirty(doc);
    char_fmts.clear();
    para_fmts.clear();
    format_undo.clear();
    last_change_was_format = false;
    layout_cache.clear();
    free_images();
    tables.clear();
    current_table = -1;
    setup = {};
    outline_levels.clear();
    tracked_changes.clear();
    find_hits.clear();
    highlight_all = false;
    orientation = 0;
    margins = 0;
    path.clear();
    partial_import.clear();
    scroll_y = 0;
    anchor_para = -1;
    effects_.clear();
    fmts_aligned_ = false;
    counts_valid_ = false;
    pending_high_surrogate_ = 0;
    repaint();
}

bool TextEditor::is_spanish() const {
    if (language_mode == 1) return true;
    if (language_mode == 2) return false;
    const auto copy = ui_strings.find("copy");
    return copy == ui_strings.end() || copy->second != "Copy";
}

void TextEditor::repaint() {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

int64_t TextEditor::now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int32_t TextEditor::double_click_ms() { return kstv_ui_double_click_ms(); }

void TextEditor::exit_fullscreen() {
    if (!read_mode || window == nullptr) return;
    if (kstv_ui_abi_version() >= 5) kstv_ui_set_chrome_visible(window, 1);
    if (kstv_ui_abi_version() >= 4) kstv_ui_set_fullscreen(window, 0);
    read_mode = false;
    repaint();
}

int32_t TextEditor::page_width() const {
    static constexpr int32_t kPortrait[3] = {816, 794, 816};
    static constexpr int32_t kLandscape[3] = {1056, 1123, 1344};
    const int32_t size = page_size >= 0 && page_size <= 2 ? page_size : 0;
    return orientation == 1 ? kLandscape[size] : kPortrait[size];
}

int32_t TextEditor::page_height() const {
    static constexpr int32_t kPortrait[3] = {1056, 1123, 1344};
    static constexpr int32_t kLandscape[3] = {816, 794, 816};
    const int32_t size = page_size >= 0 && page_size <= 2 ? page_size : 0;
    return orientation == 1 ? kLandscape[size] : kPortrait[size];
}

}  // namespace kestova::writer
