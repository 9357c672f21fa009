// The right-click menus: the image menu over a picture (larger, smaller, remove), the table menu
// over a table cell, else the text menu (clipboard, bold, italic, underline, colours, select all),
// whose labels come from the UI-string file's "context_menu" object.
#include <algorithm>

#include "table_changes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Width limits for the image menu, in inches. A 6.0 wide picture enlarged by 1.25 would be 7.5 and
// stops at 6.5; a 0.6 one shrunk by 0.8 would be 0.48 and stops at 0.5.
constexpr float kMaxImageInches = 6.5f, kMinImageInches = 0.5f;

kstv_ui_menu_item separator() { return {"", 0, KSTV_MENU_SEPARATOR}; }

void image_menu(TextEditor& e, int32_t index, int32_t x, int32_t y) {
    const kstv_ui_menu_item items[] = {{e.tr("larger"), 101, 0},
                                       {e.tr("smaller"), 102, 0},
                                       separator(),
                                       {e.tr("remove_image"), 100, 0}};
    const int32_t choice = e.show_context_menu(e.window, items, 4, x, y);
    // The index is checked once the menu has returned, just before it is used. A choice that
    // matches no id changes nothing.
    if (index < 0 || index >= static_cast<int32_t>(e.images.size())) return;
    TextEditor::ImageObject& image = e.images[static_cast<size_t>(index)];
    if (choice == 101) {
        image.width_in = std::min(image.width_in * 1.25f, kMaxImageInches);
    } else if (choice == 102) {
        image.width_in = std::max(image.width_in * 0.8f, kMinImageInches);
    } else if (choice == 100) {
        // The pixels are freed while the entry still holds their pointer. Erasing shifts later
        // pictures down by one, so the selection is cleared or it would name the next picture.
        kstv_ui_image_free(image.pixels);
        e.images.erase(e.images.begin() + index);
        e.selected_image = -1;
    }
}

void text_menu(TextEditor& e, int32_t x, int32_t y) {
    const bool selection = e.has_selection();
    // Cut and copy are greyed without a selection. on_context_menu tries to select a word first,
    // so this is left for spots such as an empty paragraph.
    const uint32_t clip = selection ? 0 : KSTV_MENU_DISABLED;
    // The items below point into these strings, so the array has to live until the menu returns.
    const std::string labels[] = {
        e.context_menu_label("cut", "cut"),         e.context_menu_label("copy", "copy"),
        e.context_menu_label("paste", "paste"),     e.context_menu_label("bold", "bold"),
        e.context_menu_label("italic", "italic"),   e.context_menu_label("underline", "underline"),
        e.context_menu_label("fontColor", "font_color"), e.context_menu_label("highlight", "highlight"),
        e.context_menu_label("selectAll", "select_all"),
    };
    // Each id is matched by a case in the switch below, and the 12 passed there counts the three
    // separators.
    const kstv_ui_menu_item items[] = {
        {labels[0].c_str(), 1, clip}, {labels[1].c_str(), 2, clip}, {labels[2].c_str(), 3, 0}, separator(),
        {labels[3].c_str(), 10, 0},   {labels[4].c_str(), 11, 0},   {labels[5].c_str(), 12, 0}, separator(),
        {labels[6].c_str(), 30, 0},   {labels[7].c_str(), 31, 0},   separator(),           {labels[8].c_str(), 20, 0},
    };
    const auto command = [&](const char* id) {
        if (e.run_command) e.run_command(id);
    };
    switch (e.show_context_menu(e.window, items, 12, x, y)) {
    case 1: e.clipboard_cut(); break;
    case 2: e.clipboard_copy(); break;
    case 3: e.clipboard_paste(); break;
    case 10: e.apply_sel_toggle(records::kBold); break;
    case 11: e.apply_sel_toggle(records::kItalic); break;
    case 12: e.apply_sel_toggle(records::kUnderline); break;
    case 30: command("font.color"); break;
    case 31: command("font.highlight"); break;
    case 20: e.select_all(); break;
    default: return;
    }
    e.repaint();
}

}  // namespace

void TextEditor::on_context_menu(int32_t x, int32_t y) {
    if (doc == nullptr || window == nullptr) return;
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    for (const ObjectRect& r : image_rects)
        if (r.contains(fx, fy) && r.index >= 0 && r.index < static_cast<int32_t>(images.size())) {
            const int32_t index = r.index;
            selected_image = index;
            image_menu(*this, index, x, y);
            repaint();
            return;
        }
    if (tracking_tables(*this, [&] { return table_context_menu(x, y); })) return;
    // An existing selection is kept so the commands act on it; otherwise the word under the
    // pointer is selected. Clearing drag_state stops later mouse moves from stretching that word.
    if (!has_selection()) {
        int32_t p = 0, o = 0;
        if (hit_test(fx, fy, &p, &o)) {
            select_word_at(p, o);
            drag_state = 0;
        }
    }
    text_menu(*this, x, y);
}

void TextEditor::context_callback(int32_t x, int32_t y, void* user) { static_cast<TextEditor*>(user)->on_context_menu(x, y); }

}  // namespace kestova::writer
