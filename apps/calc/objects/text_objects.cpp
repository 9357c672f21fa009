// Text box, icon, SmartArt, WordArt and equation inserts. Each asks through the toolkit's
// dialogs, then adds its objects at the active cell as one undo step.
#include "text_objects.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "equations.hpp"
#include "object_decorations.hpp"
#include "object_dialogs.hpp"
#include "shapes.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// One page of the icon picker. A glyph's place in the vector is the index the grid dialog returns,
// so reordering the list changes what an answer selects.
struct IconCategory {
    const char* english;
    const char* spanish;
    std::vector<const char*> glyphs;
};

// Built on the first call and kept for the whole run, so insert_icon can hold references into it
// while its two dialogs are open.
const std::vector<IconCategory>& icon_categories() {
    static const std::vector<IconCategory> kCategories = {
        {"Shapes", "Formas", {"★", "☆", "●", "○", "■", "□", "▲", "△", "▼", "◆", "◇", "✓", "✗", "❖"}},
        {"Arrows", "Flechas", {"→", "←", "↑", "↓", "↔", "↕", "⇒", "⇐", "⇑", "⇓", "➤", "✦"}},
        {"Office", "Oficina", {"☑", "☐", "✉", "✎", "✂", "☎", "⌂", "♥", "♦", "♣", "♠", "☼", "☾", "⚑"}},
    };
    return kCategories;
}

constexpr int32_t kTextGridColumns = 8;

// A picture of `w` x `h` pixels as a drawing object of that size.
DrawObject picture_object(std::vector<uint32_t> pixels, int32_t w, int32_t h, std::string uri, bool framed) {
    // Only the picture is filled in here. The cell, the offsets and the drawn size keep their
    // defaults until the code that adds the object sets them.
    DrawObject o;
    o.pixel_width = w;
    o.pixel_height = h;
    o.pixels = std::make_shared<const std::vector<uint32_t>>(std::move(pixels));
    o.uri = std::move(uri);
    o.framed = framed;
    return o;
}

// The white box of text boxes and equations.
DrawObject white_box(std::string uri) {
    return picture_object(render_shape(0, kShapeWidth, kShapeHeight, kTextBoxFill, kTextBoxOutline, 2), kShapeWidth,
                          kShapeHeight, std::move(uri), true);
}

}  // namespace

// Offsets are relative to the active cell, with y growing downwards. Process and list step along
// one axis: box 2 of a process lies at (368, 0), box 2 of a list at (0, 250).
std::pair<float, float> smartart_box_position(int32_t layout, int32_t j, int32_t n) {
    // Also keeps the cycle from dividing by a zero count.
    if (n < 1) return {0, 0};
    switch (layout) {
        case kSmartArtProcess: return {kSmartArtStepX * static_cast<float>(j), 0};
        case kSmartArtList: return {0, kSmartArtStepY * static_cast<float>(j)};
        case kSmartArtCycle: {
            // The quarter turn taken off puts box 0 at the top. With n = 4, box 0 has the angle
            // -pi/2 and lands near (138, 0), and box 1 has the angle 0 and lands near (276,
            // 112.5).
            const float a = static_cast<float>(j) * 6.2831855f / static_cast<float>(n) - 1.5707963f;
            // Adding each radius back moves the centre, so that the offsets start at about 0
            // instead of going left of or above the cell.
            return {138.0f * std::cos(a) + 138.0f, 112.5f * std::sin(a) + 112.5f};
        }
        case kSmartArtHierarchy:
            // Box 0 is the root, centred over the n - 1 children. With n = 4 the children lie at x
            // 0, 184 and 368 and the root at 184. The max keeps a lone root at 0, where n - 2
            // would be -1.
            if (j == 0) return {static_cast<float>(std::max(n - 2, 0)) * kSmartArtStepX * 0.5f, 0};
            return {static_cast<float>(j - 1) * kSmartArtStepX, kSmartArtStepY};
        default: return {0, 0};
    }
}

// Adds a box whose text travels in its URI, and makes it the one selected object. It records no
// undo step and requests no repaint, so the caller does both, which lets several boxes share one
// step.
void CellGrid::add_text_object(int32_t col, int32_t row, float x, float y, uint32_t fill, uint32_t outline,
                               const std::string& text) {
    std::vector<uint32_t> pixels = render_shape(1, kShapeWidth, kShapeHeight, fill, outline, 2);
    // Without a picture nothing is added, and the selection stays as it was.
    if (pixels.empty()) return;
    DrawObject o = picture_object(std::move(pixels), kShapeWidth, kShapeHeight, "text://" + text, true);
    o.col = std::clamp(col, 0, kMaxCol);
    o.row = std::clamp(row, 0, kMaxRow);
    o.x = x;
    o.y = y;
    o.width = kShapeWidth;
    o.height = kShapeHeight;
    objects.push_back(std::move(o));
    // Taken after the push, so the index is that of the new object.
    selected_object = static_cast<int32_t>(objects.size()) - 1;
    selected_chart = -1;
}

// Adds a connector: a single transparent pixel shown at 24 x 24, which only carries the glyph. It
// leaves the selection alone, so after a SmartArt insert the last text box stays selected.
void CellGrid::add_smartart_box(float x, float y, const std::string& glyph) {
    DrawObject o = picture_object({0u}, 1, 1, "text://" + glyph, false);
    o.col = std::clamp(cursor_col, 0, kMaxCol);
    o.row = std::clamp(cursor_row, 0, kMaxRow);
    o.x = x;
    o.y = y;
    o.width = o.height = 24;
    objects.push_back(std::move(o));
}

void CellGrid::insert_textbox() {
    if (window == nullptr) return;
    commit_edit();
    const std::string text = ask_text(window, ui_text_c(spanish, "text_box"), ui_text_c(spanish, "text_box_content"),
                                      ui_text_c(spanish, "text_title"), 512);
    // An empty answer ends here, before any object is made.
    if (text.empty()) return;
    if (add_drawing_object(white_box("text://" + text), true)) set_status(ui_text(spanish, "text_box_inserted"));
}

void CellGrid::insert_icon() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const std::vector<IconCategory>& categories = icon_categories();
    std::string options;
    // The names are joined as "Shapes;Arrows;Office" in list order, so the answer indexes the
    // categories directly. A name must not contain a semicolon.
    for (const IconCategory& c : categories) options += (options.empty() ? "" : ";") + std::string(spanish_text(c.english, c.spanish));
    const int32_t category = ask_choice(window, ui_text_c(spanish, "icons_title"), ui_text_c(spanish, "category"),
                                        options, 0);
    if (category < 0 || category >= static_cast<int32_t>(categories.size())) return;
    const std::vector<const char*>& glyphs = categories[static_cast<size_t>(category)].glyphs;
    const int32_t chosen = kstv_ui_grid_dialog(window, ui_text_c(spanish, "icons_title"), glyphs.data(),
                                               static_cast<int32_t>(glyphs.size()), kTextGridColumns);
    if (chosen < 0 || chosen >= static_cast<int32_t>(glyphs.size())) return;
    // Recorded only after both dialogs gave a valid answer, so a cancelled insert leaves no empty
    // undo step.
    record_undo();
    add_text_object(cursor_col, cursor_row, 0, 0, kIconFill, kIconOutline, glyphs[static_cast<size_t>(chosen)]);
    set_status(ui_text(spanish, "icon_inserted"));
    request_repaint();
}

void CellGrid::insert_smartart() {
    if (window == nullptr) return;
    commit_edit();
    // The form's fields point at these buffers and the texts are read back from them afterwards.
    // The first three are prefilled, and the other three start empty.
    char texts[6][128] = {};
    const char* const starts[3] = {ui_text_c(spanish, "step_1"), ui_text_c(spanish, "step_2"),
                                   ui_text_c(spanish, "step_3")};
    for (int32_t i = 0; i < 3; ++i) std::snprintf(texts[i], sizeof texts[i], "%s", starts[i]);
    const char* const labels[6] = {
        ui_text_c(spanish, "text_1"), ui_text_c(spanish, "text_2"), ui_text_c(spanish, "text_3"),
        ui_text_c(spanish, "text_4_optional"), ui_text_c(spanish, "text_5_optional"),
        ui_text_c(spanish, "text_6_optional"),
    };
    kstv_ui_form_field fields[7] = {};
    // The index chosen here is used as the SmartArtLayout value unchanged, so the translated
    // options must stay in the order of that enum.
    fields[0] = {2, ui_text_c(spanish, "layout"), nullptr, 0, 0, ui_text_c(spanish, "process_list_cycle_hierarchy"), 0};
    for (int32_t i = 0; i < 6; ++i) fields[i + 1] = {0, labels[i], texts[i], 128, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, "SmartArt", fields, 7) != 1) return;

    std::vector<std::string> items;
    // Blank fields are skipped and not left as gaps: with only texts 1 and 4 filled, the boxes
    // become 0 and 1 of 2.
    for (const auto& t : texts)
        if (t[0] != '\0') items.emplace_back(t);
    if (items.empty()) items = {"1", "2", "3"};
    const int32_t layout = fields[0].selected, n = static_cast<int32_t>(items.size());

    // One step covers all the boxes and connectors added below.
    record_undo();
    for (int32_t j = 0; j < n; ++j) {
        const auto [x, y] = smartart_box_position(layout, j, n);
        add_text_object(cursor_col, cursor_row, x, y, kSmartArtFill, kSmartArtOutline, items[static_cast<size_t>(j)]);
    }
    const float step_x = kSmartArtStepX, step_y = kSmartArtStepY;
    if (layout == kSmartArtProcess) {
        // A connector sits between neighbours, so n boxes get n - 1. The first spans x 160 to 184,
        // ending where the second box starts. The list's connector spans y 100 to 124, just above
        // the next box at 125. A cycle gets none.
        for (int32_t j = 0; j + 1 < n; ++j) add_smartart_box(step_x * static_cast<float>(j) + 160, 38, "→");
    } else if (layout == kSmartArtList) {
        for (int32_t j = 0; j + 1 < n; ++j) add_smartart_box(68, step_y * static_cast<float>(j) + 100, "↓");
    } else if (layout == kSmartArtHierarchy) {
        // Starts at 1 because box 0 is the root; each child gets an arrow just above it.
        for (int32_t j = 1; j < n; ++j) add_smartart_box(step_x * static_cast<float>(j - 1) + 68, 100, "↓");
    }
    set_status(ui_text(spanish, "smartart_inserted"));
    request_repaint();
}

void CellGrid::insert_wordart() {
    if (window == nullptr) return;
    commit_edit();
    const std::string text = ask_text(window, "WordArt", ui_text_c(spanish, "wordart_text"),
                                      ui_text_c(spanish, "text_title"), 256);
    if (text.empty()) return;
    // Filled in style order, so the index picked from the list is the style number itself.
    const char* names[kWordArtStyles];
    for (int32_t i = 0; i < kWordArtStyles; ++i) names[i] = wordart_style_name(i, spanish);
    const int32_t style = kstv_ui_list_dialog(window, ui_text_c(spanish, "wordart_style"), names,
                                              kWordArtStyles, 0, nullptr);
    if (style < 0 || style >= kWordArtStyles) return;
    // The picture is fully transparent. The style and the text go into the URI, and the grid
    // paints from there.
    std::vector<uint32_t> clear(static_cast<size_t>(kShapeWidth) * kShapeHeight, 0u);
    if (add_drawing_object(picture_object(std::move(clear), kShapeWidth, kShapeHeight, wordart_uri(style, text), false), true))
        set_status(ui_text(spanish, "wordart_inserted"));
}

void CellGrid::insert_equation() {
    if (window == nullptr) return;
    commit_edit();
    const char* title = ui_text_c(spanish, "equation");
    const std::string typed =
        ask_text(window, title, ui_text_c(spanish, "enter_equation"),
                 title, 512);
    if (typed.empty()) return;
    // The object stores the converted display text, not the text as typed.
    if (add_drawing_object(white_box("eq://" + equation_display_text(typed)), true))
        set_status(ui_text(spanish, "equation_inserted"));
}

}  // namespace kestova::calc
