// The View tab: print and web layout, draft and outline views, zoom and fitting, the view flags,
// full screen and reading mode (behind the toolkit's version), and the heading navigator. Only
// view fields change; the next paint shows them.
#include <algorithm>

#include "editor_dialogs.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// Switches how the document is shown and moves the view to a chosen heading. The commands set view
// fields, clear layout_cache where the layout depends on them, and call repaint, leaving the
// actual layout to the painting code. Draft and outline view exclude each other, while
// print_layout is kept beside them. Full screen and reading mode first ask the toolkit for its
// version, and the outline and the navigator both depend on paragraphs with heading styles 1 to 3.
void say(const TextEditor& e, const char* title, const char* text) {
    if (e.window != nullptr) kstv_ui_message_box(e.window, title, text);
}

bool has_headings(TextEditor& e) {
    // The formats are brought in line with the document before they are searched, so the answer
    // does not rest on an outdated list.
    e.sync_para_fmts();
    return std::any_of(e.para_fmts.begin(), e.para_fmts.end(), [](const TextEditor::ParaFmt& f) {
        return f.style >= 1 && f.style <= 3;
    });
}

// Without a version function the answer is 0, which fails the version checks below.
int32_t abi(const TextEditor& e) { return e.toolkit_abi != nullptr ? e.toolkit_abi() : 0; }

}  // namespace

void TextEditor::set_print_layout() {
    // Read before the flags change, since the message afterwards depends on the earlier view.
    const bool already = print_layout && !draft_view && !outline_view;
    print_layout = true;
    draft_view = outline_view = false;
    layout_cache.clear();
    repaint();
    say(*this, tr("print_layout"),
        already ? tr("already_print_layout")
                : tr("print_layout_paginated"));
}

void TextEditor::set_web_layout() {
    const bool already = !print_layout && !draft_view && !outline_view;
    print_layout = draft_view = outline_view = false;
    layout_cache.clear();
    repaint();
    say(*this, tr("web_layout"),
        already ? tr("already_web_layout")
                : tr("web_layout_one"));
}

void TextEditor::toggle_draft() {
    // print_layout is left as it was, so leaving the draft returns to the page or web layout in
    // use before.
    draft_view = !draft_view;
    outline_view = false;
    layout_cache.clear();
    repaint();
}

void TextEditor::toggle_outline() {
    // Headings are required only on the way in; an open outline can be closed even after the last
    // heading is gone.
    if (!outline_view && !has_headings(*this)) {
        say(*this, tr("outline"), tr("document_has_no_headings"));
        return;
    }
    outline_view = !outline_view;
    draft_view = false;
    layout_cache.clear();
    repaint();
}

void TextEditor::view_zoom_in() {
    // Zoom steps by 0.1 and stops at 3.0 here and at 0.5 in view_zoom_out.
    zoom = std::min(zoom + 0.1f, 3.0f);
    repaint();
}

void TextEditor::view_zoom_out() {
    zoom = std::max(zoom - 0.1f, 0.5f);
    repaint();
}

void TextEditor::view_zoom_reset() {
    zoom = 1.0f;
    repaint();
}

void TextEditor::view_multi_page() {
    zoom = 0.65f;
    // Withdraws a fit that is still waiting, as this command sets a fixed zoom.
    fit_page_pending = false;
    repaint();
}

void TextEditor::view_page_width() {
    // The zoom is not worked out here; the flag only asks for a fit later.
    fit_page_pending = true;
    repaint();
}

void TextEditor::view_one_page() {
    print_layout = true;
    draft_view = false;
    scroll_y = 0;
    fit_page_pending = true;
    layout_cache.clear();
    repaint();
}

void TextEditor::show_zoom_list() {
    if (window == nullptr) return;
    static constexpr const char* kItems[6] = {"50%", "75%", "100%", "125%", "150%", "200%"};
    // Runs parallel to kItems, so both lists must keep the same order and length: choice 3 is
    // "125%" and gives 1.25.
    static constexpr float kZooms[6] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f};
    const int32_t choice = kstv_ui_list_dialog(window, "Zoom", kItems, 6, 0, nullptr);
    if (choice < 0 || choice > 5) return;
    zoom = kZooms[choice];
    repaint();
}

void TextEditor::toggle_ruler() {
    show_ruler = !show_ruler;
    repaint();
}

void TextEditor::toggle_gridlines() {
    show_gridlines = !show_gridlines;
    repaint();
}

void TextEditor::toggle_marks() {
    show_marks = !show_marks;
    repaint();
}

void TextEditor::toggle_status_bar() {
    show_status_bar = !show_status_bar;
    layout_cache.clear();
    repaint();
}

void TextEditor::toggle_ai_panel() {
    ai_panel_visible = !ai_panel_visible;
    // A hidden panel must not keep the keyboard focus.
    if (!ai_panel_visible) composer_focused = false;
    repaint();
}

void TextEditor::toggle_spell_as_you_type() {
    auto_spell = !auto_spell;
    say(*this, tr("spell_check_you"),
        auto_spell ? fill_ui_text(ui_text(is_spanish(), "spelling.marks_on"), {{"check", spell_check_kind()}})
                   : std::string(tr("off")));
    repaint();
}

// Full screen keeps the ribbon: the chrome is shown on the way in and on the way out.
void TextEditor::toggle_full_screen() {
    const int32_t version = abi(*this);
    // Full screen needs version 4 and showing the ribbon version 5, so version 4 switches the
    // screen and skips the chrome call.
    if (window == nullptr || version <= 3) return;
    if (full_screen) {
        if (version > 4) kstv_ui_set_chrome_visible(window, 1);
        kstv_ui_set_fullscreen(window, 0);
        full_screen = false;
    } else {
        kstv_ui_set_fullscreen(window, 1);
        if (version > 4) kstv_ui_set_chrome_visible(window, 1);
        full_screen = true;
    }
    repaint();
}

// Reading mode hides the ribbon where the toolkit can (version 5 on) and is full screen from
// version 4; older toolkits leave it off.
void TextEditor::toggle_read_mode() {
    // Leaving is handled before the window and version checks, which guard only the way in.
    if (read_mode) {
        exit_fullscreen();
        return;
    }
    if (window == nullptr) return;
    const int32_t version = abi(*this);
    if (version < 4) return;
    kstv_ui_set_fullscreen(window, 1);
    if (version >= 5) kstv_ui_set_chrome_visible(window, 0);
    read_mode = true;
    repaint();
}

void TextEditor::show_navigator() {
    if (doc == nullptr || window == nullptr) return;
    sync_para_fmts();
    std::vector<std::string> labels;
    std::vector<int32_t> targets;
    // The smaller count bounds the loop, because both the paragraph and its format are read by the
    // same index.
    const int32_t count = std::min(paragraph_count(), static_cast<int32_t>(para_fmts.size()));
    for (int32_t p = 0; p < count; ++p) {
        const int32_t style = para_fmts[static_cast<size_t>(p)].style;
        if (style < 1 || style > 3) continue;
        std::string text = read_paragraph(p);
        if (text.empty()) text = tr("empty_heading");
        // Six spaces for each level below the first: a heading of style 3 is indented by 12.
        labels.push_back(std::string(static_cast<size_t>((style - 1) * 6), ' ') + text);
        // labels and targets grow together, so the chosen list position leads straight to the
        // paragraph.
        targets.push_back(p);
    }
    if (labels.empty()) {
        say(*this, tr("navigator"), tr("there_no_headings"));
        return;
    }
    std::vector<const char*> items;
    // The items point into the strings of labels, which must stay unchanged until the dialog
    // returns.
    for (const std::string& label : labels) items.push_back(label.c_str());
    const int32_t choice = kstv_ui_list_dialog(window, tr("navigator_go_heading"),
                                               items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
    if (choice < 0 || choice >= static_cast<int32_t>(targets.size())) return;
    const int32_t target = targets[static_cast<size_t>(choice)];
    set_caret(target, 0);
    clear_selection();
    const auto line = std::find_if(line_boxes.begin(), line_boxes.end(), [&](const LineBox& b) { return b.paragraph == target; });
    // A heading without a line box has no known position; the caret still moves there but the
    // scroll position stays.
    if (line != line_boxes.end()) {
        const float scale = ui_scale > 0 ? ui_scale : 1.0f;
        // Adding scroll_y turns the line's place in the window into one in the document, and 48
        // scaled units are left above it. With top 700, scroll 1000, area top 150 and scale 1, the
        // new scroll is 1502.
        float y = line->top + scroll_y - doc_area_top - 48.0f * scale;
        y = std::max(y, 0.0f);
        // Applied only when both heights are known; it stops the view at the end of the content,
        // or at 0 when everything fits.
        if (content_height > 0 && viewport_height > 0) y = std::min(y, std::max(0.0f, content_height - viewport_height));
        scroll_y = y;
    }
    repaint();
}

}  // namespace kestova::writer
