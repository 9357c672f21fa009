// The Layout and Design tabs' page settings: columns, margins, orientation, paper size, page
// colour, watermark, page border, line numbers, hyphenation and the default font size. None of
// them touches the text or its undo history.
#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

struct Choice {
    const char* label;  // its text key
};

// A menu of the choices with ids 1.. and `current` (1-based) checked; the chosen id or 0.
template <size_t N>
int32_t choose(const TextEditor& e, const Choice (&choices)[N], int32_t current, float x, float y) {
    std::vector<MenuEntry> menu;
    for (size_t i = 0; i < N; ++i)
        menu.push_back({e.tr(choices[i].label), static_cast<int32_t>(i) + 1,
                        current == static_cast<int32_t>(i) + 1});
    const int32_t id = popup_menu(e, menu, x, y);
    return id >= 1 && id <= static_cast<int32_t>(N) ? id : 0;
}

// A page setting stored as the chosen row (0-based): the layout is made again.
template <size_t N>
void choose_setting(TextEditor& e, const Choice (&choices)[N], int32_t& setting, float x, float y) {
    const int32_t id = choose(e, choices, setting + 1, x, y);
    if (id == 0) return;
    setting = id - 1;
    e.layout_cache.clear();
    e.repaint();
}

}  // namespace

void TextEditor::set_columns() {
    static constexpr Choice kChoices[] = {{"one"}, {"two"}, {"three"}};
    const int32_t id = choose(*this, kChoices, columns, 130, 96);
    if (id == 0) return;
    columns = id;
    layout_cache.clear();
    app::default_log().info("columns -> {}", columns);
    repaint();
}

void TextEditor::set_margins() {
    static constexpr Choice kChoices[] = {
        {"margins_normal"}, {"margins_narrow"}, {"margins_wide"}};
    choose_setting(*this, kChoices, margins, 60, 96);
}

void TextEditor::set_orientation() {
    static constexpr Choice kChoices[] = {{"portrait"}, {"landscape"}};
    choose_setting(*this, kChoices, orientation, 120, 96);
}

void TextEditor::set_page_size() {
    static constexpr Choice kChoices[] = {
        {"paper_letter"}, {"paper_a4"}, {"paper_legal"}};
    choose_setting(*this, kChoices, page_size, 150, 96);
}

void TextEditor::set_page_color() {
    static constexpr Choice kChoices[] = {{"no_color"}, {"cream"}, {"mint"},
                                          {"light_blue"}, {"pink"}, {"lavender"}};
    static constexpr uint32_t kColors[] = {0x00000000, 0xFFFFF8E1, 0xFFE8F5E9, 0xFFE3F2FD, 0xFFFCE4EC, 0xFFF3E5F5};
    int32_t current = 0;
    for (int32_t i = 0; i < 6; ++i)
        if (kColors[i] == page_color) current = i + 1;
    const int32_t id = choose(*this, kChoices, current, 180, 96);
    if (id == 0) return;
    page_color = kColors[id - 1];
    repaint();
}

// A form, not a prompt, so that Cancel keeps the watermark and only a confirmed empty text
// removes it. A text longer than 255 bytes keeps the old one too.
void TextEditor::set_watermark() {
    if (window == nullptr) return;
    FormText text(257, watermark);
    kstv_ui_form_field field = {0, tr("watermark_text_empty"),
                                text.buffer.data(), 257, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("watermark"), &field, 1) != 1) return;
    const std::string answer = text.value();
    if (answer.size() > 255) return;
    watermark = answer;
    app::default_log().info("watermark -> \"{}\"", watermark);
    repaint();
}

void TextEditor::toggle_page_border() {
    page_border = !page_border;
    app::default_log().info("page border -> {}", page_border ? "on" : "off");
    repaint();
}

void TextEditor::toggle_line_numbers() {
    line_numbers = !line_numbers;
    layout_cache.clear();
    repaint();
}

void TextEditor::toggle_hyphenation() {
    hyphenation = !hyphenation;
    layout_cache.clear();
    repaint();
}

void TextEditor::set_default_format() {
    float size = caret_para_fmt().font_size;
    if (size <= 0) size = default_font_size;
    if (size >= 6) default_font_size = size;
    if (window != nullptr)
        kstv_ui_message_box(window, tr("set_as_default"), tr("current_formatting_saved"));
}

}  // namespace kestova::writer
