// The shape format dialogs: fill with transparency, fill colour, transparency steps, line (colour,
// width, dash, arrow ends), the line colour menu, line style, arrow ends, position and size (also
// of pictures and text boxes) and rotation. They act on the selected shapes of the current slide;
// the dialogs that show current values take them from the first one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dialog_fields.hpp"
#include "kstv_platform/c_number.hpp"
#include "main_window.hpp"
#include "shape_geometry.hpp"

namespace kestova::slides {

using ::slides::field_edited;
using ::slides::field_number;

namespace {

// The colour choice of the Fill and Line dialogs; index 0 keeps each shape's own colour.
const uint32_t kFormatPalette[] = {0,          0xFF4F81BD, 0xFFC0392B, 0xFF27AE60, 0xFFF1C40F,
                                   0xFFE67E22, 0xFF8E44AD, 0xFF808080, 0xFF000000, 0xFFFFFFFF};

// One entry of the line colour menu; the colour is stored in full, alpha included.
struct LineColourItem {
    const char* key;  // its text in the string table
    uint32_t argb;
};
// Menu ids are the position in this table plus one, so entries can be reordered freely as long as
// there are fewer than 100: id 100 is taken by the "more colours" entry.
const LineColourItem kLineColourItems[] = {
    {"no_outline", 0x00000000}, {"black", 0xFF000000}, {"white", 0xFFFFFFFF},
    {"red", 0xFFC0392B}, {"orange", 0xFFE67E22}, {"yellow", 0xFFF1C40F},
    {"green", 0xFF27AE60}, {"teal", 0xFF16A085},
    {"blue", 0xFF2E74B5}, {"purple", 0xFF8E44AD}, {"gray", 0xFF808080},
};

// Replaces the top byte and keeps the colour: 0xFF4F81BD with alpha 127 becomes 0x7F4F81BD.
uint32_t with_alpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

// An angle in degrees as 0 up to below 360.
float normal_angle(double degrees) {
    // The remainder takes the sign of the input, so -90 stays -90 here and the next step lifts it
    // to 270; 450 becomes 90.
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360;
    const auto f = static_cast<float>(a);
    // A tiny negative angle such as -1e-9 ends just under 360 as a double but rounds to 360 as a
    // float, which would break the range.
    return f >= 360.0f ? 0.0f : f;
}

// The typed number of a geometry field, or false when the text holds none (a value that is not
// finite counts as none).
bool typed_geometry(const char* text, double& value) {
    // On failure the caller's value is left as it was.
    const kstv::platform::CNumber n = kstv::platform::read_c_number(text);
    if (n.length == 0 || !std::isfinite(n.value)) return false;
    value = n.value;
    return true;
}

// Hands back the row index as the dialog gives it; callers check the range before using it.
int32_t format_list(MainWindow& w, const char* title, const std::vector<const char*>& rows) {
    return kstv_ui_list_dialog(w.window, title, rows.data(), static_cast<int32_t>(rows.size()), 0, nullptr);
}

}  // namespace

// The form shows the first selected shape's values, and confirming applies the result to each
// selected shape.
void MainWindow::prompt_area_fill() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) return;
    // The top byte of the fill is its opacity, 0 for none and 255 for solid.
    const uint32_t alpha = current()->shapes[static_cast<size_t>(picked[0])].fill >> 24;
    char percent[8];
    // Transparency is the inverse of alpha, rounded to a whole percent: alpha 200 gives 21.57 and
    // is shown as 22.
    std::snprintf(percent, sizeof percent, "%d", static_cast<int32_t>((255.0 - alpha) * 100.0 / 255.0 + 0.5));
    const std::string shown = percent;
    kstv_ui_form_field fields[] = {
        {1, tr("filled"), nullptr, 0, alpha != 0 ? 1 : 0, nullptr, 0},
        {2, tr("fill_color"), nullptr, 0, 0, tr("format_palette"), 0},
        {0, tr("transparency"), percent, sizeof percent, 0, nullptr, 0},
    };
    if (kstv_ui_form_dialog(window, tr("fill_area"), fields, 3) != 1) return;
    // A transparency confirmed as shown keeps the first shape's alpha instead of its rounding.
    uint32_t new_alpha = alpha;
    if (field_edited(percent, shown)) {
        const auto t = static_cast<int32_t>(field_number(percent, 0, 100));
        // Integer division truncates, so 22 percent gives 78 * 255 / 100 = 198. This is why an
        // untouched field must not be converted back when the alpha was 200.
        new_alpha = static_cast<uint32_t>((100 - t) * 255 / 100);
    }
    // A selection outside the ten palette entries falls back to 0, which keeps each shape's own
    // colour.
    const int32_t colour = fields[1].selected >= 10 || fields[1].selected < 0 ? 0 : fields[1].selected;
    push_undo();
    for (const int32_t i : picked) {
        Shape& sh = current()->shapes[static_cast<size_t>(i)];
        const uint32_t rgb = colour == 0 ? sh.fill : kFormatPalette[colour];
        // Clearing the box zeroes just the alpha. The colour bits stay in the shape, or take the
        // chosen palette colour.
        sh.fill = with_alpha(rgb, fields[0].checked != 0 ? new_alpha : 0);
    }
    request_repaint();
}

void MainWindow::prompt_shape_fill_color() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) return;
    const uint32_t first = current()->shapes[static_cast<size_t>(picked[0])].fill;
    uint32_t chosen = 0;
    // An unfilled shape has no visible colour to start from, so the picker opens with an opaque
    // default instead.
    if (kstv_ui_pick_color(window, tr("fill_color_title"), (first >> 24) == 0 ? 0xFF4F81BD : first,
                           &chosen) != 1)
        return;
    push_undo();
    for (const int32_t i : picked) {
        Shape& sh = current()->shapes[static_cast<size_t>(i)];
        const uint32_t alpha = sh.fill >> 24;
        // Each shape keeps its own transparency, except that alpha 0 becomes 255; otherwise the
        // chosen colour would not show.
        sh.fill = with_alpha(chosen, alpha == 0 ? 255 : alpha);
    }
    request_repaint();
}

void MainWindow::prompt_shape_transparency() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) return;
    // The row index feeds the alpha formula below, so these must stay in even steps from opaque to
    // fully transparent.
    const std::vector<const char*> rows = {tr("transparency_none"), "25%", "50%", "75%", tr("transparency_full")};
    const int32_t k = format_list(*this, tr("transparency_title"), rows);
    if (k < 0 || k > 4) return;
    push_undo();
    for (const int32_t i : picked) {
        Shape& sh = current()->shapes[static_cast<size_t>(i)];
        // Rows 0 to 4 give alpha 255, 191, 127, 63 and 0, the fractions being truncated. The
        // colour bits are kept.
        sh.fill = with_alpha(sh.fill, static_cast<uint32_t>((4 - k) * 6375 / 100));
    }
    request_repaint();
}

void MainWindow::prompt_format_line() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) {
        message(tr("line_title"), tr("select_shape_for_line"));
        return;
    }
    // A copy, not a reference, because the line width is needed again after the dialog has run.
    const Shape first = current()->shapes[static_cast<size_t>(picked[0])];
    char width[16];
    std::snprintf(width, sizeof width, "%g", static_cast<double>(first.line_width));
    // Decides whether the arrow row is offered at all; it depends on the first selected shape
    // alone.
    const bool with_arrows = is_line_kind(first.kind);
    kstv_ui_form_field fields[] = {
        {1, tr("line"), nullptr, 0, (first.line >> 24) != 0 ? 1 : 0, nullptr, 0},
        {2, tr("line_color"), nullptr, 0, 0, tr("format_palette"), 0},
        {0, tr("width_pt"), width, sizeof width, 0, nullptr, 0},
        {2, tr("dash_style"), nullptr, 0, 0, tr("dash_styles"), first.dash},
        {2, tr("arrow_ends"), nullptr, 0, 0, tr("arrow_choices"), first.arrow_end},
    };
    // The arrow row comes last so that it can be dropped by passing a count of 4.
    if (kstv_ui_form_dialog(window, tr("line_fill"), fields, with_arrows ? 5 : 4) != 1) return;
    const int32_t colour = fields[1].selected >= 10 || fields[1].selected < 0 ? 0 : fields[1].selected;
    // The low bound lets a negative number through, so that it can be told from a real width and
    // replaced by the first shape's width.
    double w = field_number(width, -1.0e9, 96);
    if (w < 0) w = first.line_width;
    // The fallback width comes from the shape, not from the bounded field, so the upper limit is
    // applied again.
    w = std::min(w, 96.0);
    const int32_t dash = fields[3].selected >= 5 || fields[3].selected < 0 ? 0 : fields[3].selected;
    const int32_t arrow = std::clamp(fields[4].selected, 0, 4);
    push_undo();
    for (const int32_t i : picked) {
        Shape& sh = current()->shapes[static_cast<size_t>(i)];
        const uint32_t rgb = colour == 0 ? sh.line : kFormatPalette[colour];
        // An outline ends up either opaque or with alpha 0; a partial alpha it had before is not
        // kept.
        sh.line = with_alpha(rgb, fields[0].checked != 0 ? 0xFF : 0);
        sh.line_width = static_cast<float>(w);
        sh.dash = dash;
        // In a mixed selection the shapes that are not lines are passed over. The single choice
        // sets both ends, while prompt_arrow_ends sets them separately.
        if (with_arrows && is_line_kind(sh.kind)) sh.arrow_start = sh.arrow_end = arrow;
    }
    request_repaint();
}

void MainWindow::prompt_shape_line_color() {
    if (window == nullptr || current() == nullptr) return;
    if (selected_shapes.empty() && selected_shape < 0) return;
    const Slide& s = *current();
    // The menu's check mark follows the first selected shape. An index out of range counts as
    // colour 0.
    const int32_t source = selected_shapes.empty() ? selected_shape : selected_shapes.front();
    const uint32_t current_colour =
        source >= 0 && static_cast<size_t>(source) < s.shapes.size() ? s.shapes[static_cast<size_t>(source)].line : 0;
    std::vector<kstv_ui_menu_item> items;
    // Ids start at 1 because the separator uses 0.
    for (size_t k = 0; k < std::size(kLineColourItems); ++k)
        items.push_back({tr(kLineColourItems[k].key), static_cast<int32_t>(k + 1),
                         kLineColourItems[k].argb == current_colour ? KSTV_MENU_CHECKED : 0u});
    items.push_back({"", 0, KSTV_MENU_SEPARATOR});
    items.push_back({tr("more_colors"), 100, 0});
    // Guards against a scale that is not set yet, which would drop the offsets below. At scale 1.5
    // the menu opens 780 to the right of paint_x and 15 below paint_y.
    const float scale = ui_scale > 0 ? ui_scale : 1.0f;
    const int32_t id = kstv_ui_show_context_menu(window, items.data(), static_cast<int32_t>(items.size()),
                                                 static_cast<int32_t>(paint_x + 520 * scale),
                                                 static_cast<int32_t>(paint_y + 10 * scale));
    uint32_t colour = 0;
    if (id >= 1 && id <= static_cast<int32_t>(std::size(kLineColourItems))) {
        colour = kLineColourItems[id - 1].argb;
    } else if (id == 100) {
        // Colour 0 means no outline, so the picker starts from an opaque default.
        if (kstv_ui_pick_color(window, tr("line_color_title"),
                               current_colour == 0 ? 0xFF2E4D74 : current_colour, &colour) != 1)
            return;
    } else {
        // Reached when the menu is dismissed; nothing has been changed and no undo step taken.
        return;
    }
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) return;
    push_undo();
    // The whole value is assigned, alpha included, so "no_outline" stores 0 and removes the
    // outline.
    for (const int32_t i : picked) current()->shapes[static_cast<size_t>(i)].line = colour;
    request_repaint();
}

void MainWindow::prompt_line_dash() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) return;
    // The row index is stored as the shape's dash value, so the order of the rows is part of the
    // data and must not change.
    const std::vector<const char*> rows = {tr("dash_solid"), tr("dash_dashed"), tr("dash_dotted"), tr("dash_dash_dot"),
                                           tr("dash_long")};
    const int32_t dash = format_list(*this, tr("line_style"), rows);
    if (dash < 0 || dash > 4) return;
    push_undo();
    for (const int32_t i : picked) current()->shapes[static_cast<size_t>(i)].dash = dash;
    request_repaint();
}

void MainWindow::prompt_arrow_ends() {
    if (window == nullptr || current() == nullptr) return;
    // Just the line kinds of the selection; the loop after the dialog writes to these and leaves
    // other shapes alone.
    std::vector<int32_t> kept;
    for (const int32_t i : selected_shape_indices())
        if (is_line_kind(current()->shapes[static_cast<size_t>(i)].kind)) kept.push_back(i);
    if (kept.empty()) {
        message(tr("arrow_ends_title"), tr("select_line_for_arrow_ends"));
        return;
    }
    const Shape& first = current()->shapes[static_cast<size_t>(kept[0])];
    kstv_ui_form_field fields[] = {
        {2, tr("start_end"), nullptr, 0, 0, tr("arrow_choices"), first.arrow_start},
        {2, tr("end_end"), nullptr, 0, 0, tr("arrow_choices"), first.arrow_end},
    };
    if (kstv_ui_form_dialog(window, tr("arrow_ends_title"), fields, 2) != 1) return;
    push_undo();
    for (const int32_t i : kept) {
        Shape& sh = current()->shapes[static_cast<size_t>(i)];
        // Clamped so that the stored value stays within 0 to 4 whatever the form returns.
        sh.arrow_start = std::clamp(fields[0].selected, 0, 4);
        sh.arrow_end = std::clamp(fields[1].selected, 0, 4);
    }
    request_repaint();
}

void MainWindow::prompt_position_size() {
    if (window == nullptr || current() == nullptr) return;
    Slide& s = *current();
    int32_t kind = -1;  // 0 shape, 1 picture, 2 text box
    // A shape takes precedence over a picture, and a picture over a text box, when more than one
    // index is valid.
    if (selected_shape >= 0 && static_cast<size_t>(selected_shape) < s.shapes.size()) kind = 0;
    else if (selected_picture >= 0 && static_cast<size_t>(selected_picture) < s.pictures.size()) kind = 1;
    else if (selected_box >= 0 && static_cast<size_t>(selected_box) < s.boxes.size()) kind = 2;
    if (kind < 0) {
        message(tr("position_size"), tr("select_shape_picture_or_text_box"));
        return;
    }
    // Left, top, width and height as fractions of the slide; the form shows them times 100.
    float rect[4] = {};
    float rotation = 0;
    if (kind == 0) {
        const Shape& sh = s.shapes[static_cast<size_t>(selected_shape)];
        rect[0] = sh.x, rect[1] = sh.y, rect[2] = sh.w, rect[3] = sh.h;
        rotation = sh.rotation;
    } else if (kind == 1) {
        const Picture& p = s.pictures[static_cast<size_t>(selected_picture)];
        rect[0] = p.x, rect[1] = p.y, rect[2] = p.w, rect[3] = p.h;
    } else {
        const TextBox& b = s.boxes[static_cast<size_t>(selected_box)];
        rect[0] = b.x, rect[1] = b.y, rect[2] = b.w, rect[3] = b.h;
    }
    char texts[5][16];
    std::string shown[5];
    // One decimal loses precision: 0.12345 is shown as 12.3, so the shown text is kept for
    // comparison.
    for (int i = 0; i < 4; ++i) std::snprintf(texts[i], sizeof texts[i], "%.1f", static_cast<double>(rect[i]) * 100);
    std::snprintf(texts[4], sizeof texts[4], "%.0f", static_cast<double>(rotation));
    for (int i = 0; i < 5; ++i) shown[i] = texts[i];
    const char* const labels[] = {"position_x", "position_y", "width_percent", "height_percent", "rotation_degrees"};
    kstv_ui_form_field fields[5];
    for (int i = 0; i < 5; ++i) fields[i] = {0, tr(labels[i]), texts[i], sizeof texts[i], 0, nullptr, 0};
    const char* const kinds[] = {"kind_shape", "kind_picture", "kind_text_box"};
    const std::string title = std::string(tr("position_size")) + " — " + tr(kinds[kind]);
    // Rotation is the last row and is offered for shapes only, so the others pass a count of 4.
    if (kstv_ui_form_dialog(window, title.c_str(), fields, kind == 0 ? 5 : 4) != 1) return;
    push_undo();
    // Only the fields the user changed are stored: the one-decimal texts would round the rest.
    bool edited[5] = {};
    double typed[5] = {};
    // A field counts as edited when its text changed and holds a finite number; clearing it or
    // typing words keeps the old value.
    for (int i = 0; i < 5; ++i) edited[i] = field_edited(texts[i], shown[i]) && typed_geometry(texts[i], typed[i]);
    for (int i = 0; i < 4; ++i) {
        if (!edited[i]) continue;
        // Positions may be 0, but a width or height is held to at least one percent so that the
        // object cannot vanish.
        const double lo = i < 2 ? 0.0 : 0.01;
        rect[i] = static_cast<float>(std::clamp(typed[i] / 100, lo, 1.0));
    }
    // An object pushed over the right or bottom edge is moved back, not shrunk: x 0.8 with width
    // 0.3 becomes x 0.7. An axis the user did not touch is left alone, even if it already reaches
    // past the edge.
    for (int axis = 0; axis < 2; ++axis)
        if ((edited[axis] || edited[axis + 2]) && rect[axis] + rect[axis + 2] > 1)
            rect[axis] = std::max(0.0f, 1 - rect[axis + 2]);
    // The slide is fetched again for the write instead of using the reference taken before the
    // dialog.
    Slide& now = *current();
    if (kind == 0) {
        Shape& sh = now.shapes[static_cast<size_t>(selected_shape)];
        sh.x = rect[0], sh.y = rect[1], sh.w = rect[2], sh.h = rect[3];
        if (edited[4]) sh.rotation = normal_angle(typed[4]);
    } else if (kind == 1) {
        Picture& p = now.pictures[static_cast<size_t>(selected_picture)];
        p.x = rect[0], p.y = rect[1], p.w = rect[2], p.h = rect[3];
    } else {
        TextBox& b = now.boxes[static_cast<size_t>(selected_box)];
        b.x = rect[0], b.y = rect[1], b.w = rect[2], b.h = rect[3];
    }
    request_repaint();
}

// Sets the same absolute angle on each selected shape; it does not add to the rotation already
// there.
void MainWindow::prompt_rotate() {
    if (window == nullptr || current() == nullptr) return;
    const std::vector<int32_t> picked = selected_shape_indices();
    if (picked.empty()) return;
    const std::vector<const char*> rows = {"0°", "90°", "180°", "270°", "Custom…"};
    const int32_t row = format_list(*this, tr("rotate"), rows);
    if (row < 0 || row > 4) return;
    // Rows 0 to 3 map straight to 0, 90, 180 and 270; for row 4 the value is replaced by the typed
    // angle.
    double angle = 90.0 * row;
    if (row == 4) {
        char answer[64] = {};
        int32_t length = 0;
        // Cancelling or an empty answer leaves before push_undo, so no undo step is recorded.
        if (kstv_ui_prompt_text(window, tr("rotate"), tr("angle_degrees"), "0", answer,
                                sizeof answer, &length) != KSTV_OK ||
            answer[0] == '\0')
            return;
        // The bounds are wide because normal_angle wraps the result: -45 becomes 315 and 720
        // becomes 0.
        angle = field_number(answer, -1.0e300, 1.0e300);
    }
    const float rotation = normal_angle(angle);
    push_undo();
    for (const int32_t i : picked) current()->shapes[static_cast<size_t>(i)].rotation = rotation;
    request_repaint();
}

}  // namespace kestova::slides
