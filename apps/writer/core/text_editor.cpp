/*
 * Sets up, resets and tears down an editor, and answers questions about its modified state,
 * language and page sizes. The constructor only installs the table hooks; init creates the text
 * document, and new_document later replaces it while leaving the view and style settings alone.
 * Unsaved changes are held in two places, the document's own dirty flag and model_changed, which
 * are read together and cleared together. Page questions go through a section index, where the
 * index just past page_sections stands for the body section.
 */
#include "text_editor.hpp"

#include "table_changes.hpp"
#include "ui_language.hpp"

#include <time.h>

namespace kestova::writer {

// The hooks capture this editor's address, so the object must stay where it was built for as long
// as they can be called.
TextEditor::TextEditor() {
    // Typed characters and keys go to the current table cell first.
    services.table_on_char = [this](uint32_t code_point) {
        return tracking_tables(*this, [&] { return table_on_char(code_point); });
    };
    services.table_on_key = [this](int32_t key, bool ctrl, bool shift) {
        return tracking_tables(*this, [&] { return table_on_key(key, ctrl, shift); });
    };
    services.paint_table = [this](kstv_canvas* canvas, int32_t index, float left, float width, float* page_top,
                                  float page_h, float top_margin, bool paginate, const std::function<void()>& next_page,
                                  float* y, float zs) {
        paint_table(canvas, index, left, width, page_top, page_h, top_margin, paginate, next_page, y, zs);
    };
}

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
    // Both flags are reset whenever doc is replaced, here and in new_document.
    fmts_aligned_ = false;
    counts_valid_ = false;
    return doc != nullptr;
}

// Everything that belongs to the document goes; character styles, theme, page border and
// colour, watermark, columns, view settings, language, recent files and the assistant stay. The
// headings-numbered flag stays too, but the numbers it stamped went with their paragraphs.
void TextEditor::new_document() {
    if (doc == nullptr) return;
    kstv_text_document_destroy(doc);
    // Creation can fail and leave doc null. The rest of the reset still runs, but later calls
    // return at once until init has made a document.
    doc = kstv_text_document_create();
    // Together with clearing model_changed below, this makes is_modified answer false for the new
    // document.
    if (doc != nullptr) kstv_text_document_clear_dirty(doc);
    char_fmts.clear();
    para_fmts.clear();
    format_undo = {};
    format_pending_ = false;
    last_change_was_format = false;
    model_changed = false;
    layout_cache.clear();
    free_images();
    tables.clear();
    current_table = -1;
    cell_boxes.clear();
    setup = {};
    notes.clear();
    index_present = false;
    clear_insert_state();
    outline_levels.clear();
    tracked_changes.clear();
    find_hits.clear();
    highlight_all = false;
    orientation = 0;
    page_size = 0;
    margins = 0;
    page_sections.clear();
    body_section = {};
    body_section_from_file = false;
    stories.clear();
    kept_styles.clear();
    kept_numbering.clear();
    file_default_size = 0;
    unkept = {};
    last_save_warning.clear();
    content_height = 0;
    path.clear();
    partial_import.clear();
    scroll_y = 0;
    // An old anchor would refer to paragraphs that are gone; -1 is the value has_selection takes
    // as no selection.
    anchor_para = -1;
    effects_.clear();
    fmts_aligned_ = false;
    counts_valid_ = false;
    pending_high_surrogate_ = 0;
    repaint();
}

bool TextEditor::is_modified() const {
    if (doc == nullptr) return false;
    // Either source is enough: model_changed covers changes that the text document's own flag does
    // not show.
    return kstv_text_document_is_dirty(doc) != 0 || model_changed;
}

void TextEditor::mark_saved() {
    if (doc != nullptr) kstv_text_document_clear_dirty(doc);
    model_changed = false;
}

// Mode 1 forces Spanish and mode 2 rules it out; any other value follows start_spanish.
bool TextEditor::is_spanish() const {
    if (language_mode == 1) return true;
    if (language_mode == 2) return false;
    return start_spanish;
}

// The language is worked out at each call, so a changed language_mode applies from the next
// lookup.
const char* TextEditor::tr(const char* key) const { return ui_c_text(is_spanish(), key); }

// Without a window the request is dropped, so callers such as new_document need no check of their
// own.
void TextEditor::repaint() {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

// The monotonic clock is not moved by changes to the wall time, so differences between two results
// are usable, but a result is not a date. 12 s and 345678901 ns give 12345.
int64_t TextEditor::now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int32_t TextEditor::double_click_ms() { return kstv_ui_double_click_ms(); }

void TextEditor::exit_fullscreen() {
    if (!read_mode) return;
    // Without a version function the version counts as 0 and both toolkit calls are skipped.
    // Version 4 gets only the fullscreen call, and read_mode is cleared in every case.
    const int32_t abi = toolkit_abi != nullptr ? toolkit_abi() : 0;
    if (window != nullptr && abi > 4) kstv_ui_set_chrome_visible(window, 1);
    if (window != nullptr && abi > 3) kstv_ui_set_fullscreen(window, 0);
    read_mode = false;
    repaint();
}

// The two tables are those of page_height swapped, so a changed size has to be changed in both
// methods. A page_size outside 0 to 2 uses entry 0.
int32_t TextEditor::page_width() const {
    static constexpr int32_t kPortrait[3] = {816, 794, 816};
    static constexpr int32_t kLandscape[3] = {1056, 1123, 1344};
    const int32_t size = page_size >= 0 && page_size <= 2 ? page_size : 0;
    return orientation == 1 ? kLandscape[size] : kPortrait[size];
}

// Each entry names the last paragraph of its section, so the entries must be in ascending order.
// With sections ending at 4 and 9, paragraph 4 gives 0, paragraph 5 gives 1 and paragraph 10 gives
// 2, the body section.
int32_t TextEditor::section_of_paragraph(int32_t paragraph) const {
    for (size_t i = 0; i < page_sections.size(); ++i)
        if (page_sections[i].paragraph >= paragraph) return static_cast<int32_t>(i);
    return static_cast<int32_t>(page_sections.size());
}

void TextEditor::section_page_size(int32_t section, int32_t* width, int32_t* height) const {
    if (section == static_cast<int32_t>(page_sections.size())) {
        *width = page_width();
        *height = page_height();
        return;
    }
    // This return and the size check below write nothing, so the caller must fill in width and
    // height beforehand.
    if (section < 0 || section > static_cast<int32_t>(page_sections.size())) return;
    const PageSection& p = page_sections[static_cast<size_t>(section)];
    // Twentieths of a point to pixels; sizes a page view cannot show fall back to the settings'.
    const int32_t w = p.page_width / 15, h = p.page_height / 15;
    if (w < 96 || h < 96 || w > 96 * 60 || h > 96 * 60) return;
    *width = w;
    *height = h;
}

// Any index outside page_sections, including the one section_of_paragraph returns for the body, is
// answered from body_section.
bool TextEditor::section_starts_page(int32_t section) const {
    const PageSection& p = section >= 0 && section < static_cast<int32_t>(page_sections.size())
                               ? page_sections[static_cast<size_t>(section)]
                               : body_section;
    // Kinds 1 and 4 carry on without a new page; every other value starts one.
    return p.break_kind != 1 && p.break_kind != 4;
}

int32_t TextEditor::page_height() const {
    static constexpr int32_t kPortrait[3] = {1056, 1123, 1344};
    static constexpr int32_t kLandscape[3] = {816, 794, 816};
    const int32_t size = page_size >= 0 && page_size <= 2 ? page_size : 0;
    return orientation == 1 ? kLandscape[size] : kPortrait[size];
}

}  // namespace kestova::writer
