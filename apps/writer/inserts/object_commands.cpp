// The object commands on the selected image: alignment, position, wrap and size, pixel crops,
// turns and mirror images, drawing order and groups, and the fill and outline of drawing shapes
// (drawn again afterwards). Each checks its target first and counts a change as unsaved work.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "object_target.hpp"
#include "pixel_ops.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The one colour table behind the fill menu, the outline menu and the area dialog. Menu ids and
// dialog choices are turned back into colours by position, so the order of the entries is also the
// order shown to the user. The labels are text keys for tr.
constexpr ColorChoice kPalette[] = {
    {"black", 0xFF000000}, {"white", 0xFFFFFFFF}, {"dark_red", 0xFFC00000},
    {"red", 0xFFFF0000}, {"amber", 0xFFFFC000}, {"yellow", 0xFFFFFF00},
    {"light_green", 0xFF92D050}, {"green", 0xFF00B050}, {"light_blue", 0xFF00B0F0},
    {"blue", 0xFF0070C0}, {"dark_blue", 0xFF002060}, {"purple", 0xFF7030A0},
};
// Bounds every loop and range check over kPalette, so it has to move together with the table: an
// added colour stays out of the menus until this count is raised.
constexpr int32_t kPaletteSize = 12;

// The top byte is masked off before comparing, so 0x80FF0000 and 0xFFFF0000 both tick "red" in a
// menu.
bool same_rgb(uint32_t a, uint32_t b) { return (a & 0xFFFFFFu) == (b & 0xFFFFFFu); }

}  // namespace

// Bounds-checks selected_image before it is used as an index, then takes a negative shape_kind to
// mean that the object is not a drawing shape. The message needs a window, but null comes back
// with or without one, so callers have to test the result. The pointer goes into e.images and
// holds only while that list is neither resized nor reordered.
TextEditor::ImageObject* inserts::object_target(TextEditor& e, const char* title_key, bool shape) {
    const bool valid = e.selected_image >= 0 && e.selected_image < static_cast<int32_t>(e.images.size());
    const char* message = nullptr;
    if (!valid)
        message = e.tr("no_object_selected");
    else if (shape && e.images[static_cast<size_t>(e.selected_image)].shape_kind < 0)
        message = e.tr("no_shape_selected");
    if (message != nullptr) {
        if (e.window != nullptr) kstv_ui_message_box(e.window, e.tr(title_key), message);
        return nullptr;
    }
    return &e.images[static_cast<size_t>(e.selected_image)];
}

namespace {

using inserts::object_target;

// Answers the index of the chosen item. Callers check it against their own range and treat
// anything outside as no choice.
int32_t list(const TextEditor& e, const char* title, const std::vector<const char*>& items) {
    return kstv_ui_list_dialog(e.window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
}

// The field written on the whole group of the object (any paragraph), or on the object alone
// when it belongs to none.
template <typename Fn>
void for_group(TextEditor& e, const TextEditor::ImageObject& selected, Fn fn) {
    // Group id 0 means "in no group". Without this branch the loop below would match every
    // ungrouped object in the document.
    if (selected.group_id == 0) {
        fn(e.images[static_cast<size_t>(e.selected_image)]);
        return;
    }
    const int32_t group = selected.group_id;
    for (TextEditor::ImageObject& o : e.images)
        if (o.group_id == group) fn(o);
}

// Called only after an edit has really been made; the commands return early on a dismissed dialog
// or a refused pixel operation, so those don't count as unsaved work.
void changed(TextEditor& e) {
    e.mark_model_changed();
    e.repaint();
}

}  // namespace

void TextEditor::object_align() {
    ImageObject* o = object_target(*this, "align_objects", false);
    if (o == nullptr || window == nullptr) return;
    // The items stand in the order of the stored values, so the index goes straight into h_align:
    // 0 left, 1 centre, 2 right. A reordered list would need a mapping.
    const int32_t chosen = list(*this, tr("align_objects"),
                                {tr("align_left"), tr("center"), tr("align_right")});
    if (chosen < 0 || chosen > 2) return;
    for_group(*this, *o, [&](ImageObject& each) { each.h_align = static_cast<uint8_t>(chosen); });
    changed(*this);
}

void TextEditor::object_set_position() {
    ImageObject* o = object_target(*this, "position", false);
    if (o == nullptr || window == nullptr) return;
    const int32_t chosen = list(*this, tr("position"),
                                {tr("line_text"), tr("left_of_column"), tr("center_of_column"), tr("right_of_column")});
    if (chosen < 0 || chosen > 3) return;
    // Choice 0 puts the object back in line with the text, resetting wrap and alignment together.
    // Choices 1 to 3 set only the alignment, one lower than the index (3, right of column, stores
    // 2), and leave the wrap alone. Unlike object_align this touches the selected object only, not
    // its group.
    if (chosen == 0) {
        o->wrap = 0;
        o->h_align = 0;
    } else {
        o->h_align = static_cast<uint8_t>(chosen - 1);
    }
    changed(*this);
}

void TextEditor::object_text_wrap() {
    ImageObject* o = object_target(*this, "wrap", false);
    if (o == nullptr || window == nullptr) return;
    // Maps the list position to the stored wrap value. Square and tight share 3, behind the text
    // is 1, in front is 2, and top and bottom is 0, the value object_set_position uses for in
    // line.
    static constexpr uint8_t kWrap[] = {3, 3, 1, 2, 0};
    const int32_t chosen = list(*this, tr("text_wrap"),
                                {tr("square"), tr("tight"), tr("behind_text"), tr("front_text"), tr("top_and_bottom")});
    if (chosen < 0 || chosen > 4) return;
    for_group(*this, *o, [&](ImageObject& each) { each.wrap = kWrap[chosen]; });
    changed(*this);
}

void TextEditor::object_position_size() {
    ImageObject* o = object_target(*this, "position_and_size", false);
    if (o == nullptr || window == nullptr) return;
    char width_text[16];
    // An object without a width of its own shows 3.00 in the field.
    std::snprintf(width_text, sizeof width_text, "%.2f", o->width_in > 0 ? static_cast<double>(o->width_in) : 3.0);
    FormText width(16, width_text);
    // Turns the stored wrap into the position in the dialog's list; wrap 0 and unknown values fall
    // to position 0. The kWrap table below is the exact inverse, so both have to change together:
    // wrap 1 shows as position 2, and kWrap[2] gives 1 again.
    int32_t wrap_choice = 0;
    if (o->wrap == 3) wrap_choice = 1;
    else if (o->wrap == 1) wrap_choice = 2;
    else if (o->wrap == 2) wrap_choice = 3;
    kstv_ui_form_field fields[3] = {};
    fields[0] = {0, tr("width_inches"), width.buffer.data(), 16, 0, nullptr, 0};
    fields[1] = {2, tr("horizontal_position"), nullptr, 0, 0, tr("left_center"), std::clamp<int32_t>(o->h_align, 0, 2)};
    fields[2] = {2, tr("text_wrap_2"), nullptr, 0, 0, tr("line_square_behind"),
                 wrap_choice};
    if (kstv_ui_form_dialog(window, tr("position_and_size"), fields, 3) != 1) return;
    double inches = 0;
    // A width that does not parse, or lies outside 0.1 to 20 inches (both ends excluded), is
    // passed over and the old one stays; alignment and wrap are still applied.
    if (parse_number(width.value(), &inches) && inches > 0.1 && inches < 20) o->width_in = static_cast<float>(inches);
    o->h_align = static_cast<uint8_t>(std::clamp(fields[1].selected, 0, 2));
    static constexpr uint8_t kWrap[] = {0, 3, 1, 2};
    o->wrap = kWrap[std::clamp(fields[2].selected, 0, 3)];
    changed(*this);
}

void TextEditor::object_crop() {
    ImageObject* o = object_target(*this, "crop", false);
    if (o == nullptr || window == nullptr || !pixel_ops::has_pixels(*o)) return;
    const std::string answer = prompt_text(*this, tr("crop"), tr("left_right_top"),
                                           "10 10 10 10", 64)
                                   .text;
    // Four white-space separated decimal integers.
    int64_t margins[4] = {};
    // Parses by hand so that a malformed answer changes nothing: the margins are collected first
    // and crop runs only once all four are read. An empty answer or fewer than four numbers ends
    // at the from_chars error. Text after the fourth number is ignored if a blank or tab separates
    // it.
    const char* at = answer.data();
    const char* const end = answer.data() + answer.size();
    for (int64_t& m : margins) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
        if (at < end && *at == '+') ++at;
        const auto [stop, error] = std::from_chars(at, end, m);
        if (error == std::errc::result_out_of_range) m = *at == '-' ? -1 : 100;
        else if (error != std::errc()) return;
        at = stop;
        if (at < end && *at != ' ' && *at != '\t') return;  // "10x" is not an integer
    }
    // Narrows to 32 bits only after clamping, so a huge entry such as 4294967306 becomes 100 and
    // does not wrap round to 10.
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -1, 100)); };
    if (!pixel_ops::crop(*o, clamp(margins[0]), clamp(margins[1]), clamp(margins[2]), clamp(margins[3]))) return;
    app::default_log().info("object_crop: {}x{}", o->px_width, o->px_height);
    changed(*this);
}

void TextEditor::object_rotate() {
    ImageObject* o = object_target(*this, "rotate", false);
    if (o == nullptr || window == nullptr) return;
    const int32_t chosen = list(*this, tr("rotate"),
                                {"90 deg", "180 deg", "270 deg", tr("flip_horizontal"), tr("flip_vertical")});
    if (chosen < 0 || chosen > 4 || !pixel_ops::has_pixels(*o)) return;
    // A quarter turn needs a new buffer and can fail, in which case nothing is reported as
    // changed. The half turn and the flips work in place and have no result to test, which is why
    // has_pixels is asked before the switch. 270 degrees is done as one quarter turn to the left.
    switch (chosen) {
    case 0:
        if (!pixel_ops::quarter_turn(*o, true)) return;
        break;
    case 1: pixel_ops::half_turn(*o); break;
    case 2:
        if (!pixel_ops::quarter_turn(*o, false)) return;
        break;
    case 3: pixel_ops::flip_horizontal(*o); break;
    default: pixel_ops::flip_vertical(*o); break;
    }
    changed(*this);
}

void TextEditor::object_rotate_left() {
    ImageObject* o = object_target(*this, "rotate_left", false);
    // No separate pixel check is needed, as quarter_turn answers false for an object without
    // pixels.
    if (o == nullptr || !pixel_ops::quarter_turn(*o, false)) return;
    changed(*this);
}

void TextEditor::object_flip_horizontal() {
    ImageObject* o = object_target(*this, "flip_horizontal_2", false);
    // flip_horizontal returns nothing when there are no pixels to flip, so the check here keeps
    // such an object from being marked as changed.
    if (o == nullptr || !pixel_ops::has_pixels(*o)) return;
    pixel_ops::flip_horizontal(*o);
    changed(*this);
}

void TextEditor::object_fill_color() {
    ImageObject* o = object_target(*this, "fill_color_2", true);
    if (o == nullptr || window == nullptr) return;
    // Id 1 is "no fill" and the colours start at 2, so id 5 picks kPalette[3], red. While the fill
    // is off no colour is ticked, even though fill_color keeps its last value.
    std::vector<MenuEntry> menu = {{tr("no_fill"), 1, o->fill_on == 0}};
    for (int32_t i = 0; i < kPaletteSize; ++i)
        menu.push_back({tr(kPalette[i].label), 2 + i,
                        o->fill_on != 0 && same_rgb(o->fill_color, kPalette[i].color)});
    const int32_t chosen = popup_menu(*this, menu, 200, 120);
    if (chosen == 1) {
        o->fill_on = 0;
    } else if (chosen >= 2 && chosen < 2 + kPaletteSize) {
        o->fill_on = 1;
        o->fill_color = kPalette[chosen - 2].color;
    } else {
        return;
    }
    redraw_selected_shape();
}

void TextEditor::object_line_color() {
    ImageObject* o = object_target(*this, "line_color", true);
    if (o == nullptr || window == nullptr) return;
    // With no "none" entry here the ids start at 1, one lower than in the fill menu; id 4 is
    // kPalette[3].
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < kPaletteSize; ++i)
        menu.push_back({tr(kPalette[i].label), 1 + i, same_rgb(o->line_color, kPalette[i].color)});
    const int32_t chosen = popup_menu(*this, menu, 200, 120);
    if (chosen < 1 || chosen > kPaletteSize) return;
    o->line_color = kPalette[chosen - 1].color;
    redraw_selected_shape();
}

void TextEditor::object_line_style() {
    ImageObject* o = object_target(*this, "line_style", true);
    if (o == nullptr || window == nullptr) return;
    // The position of a label is the stored line_style, with 0 for no outline, and the menu id is
    // one higher.
    const char* labels[4] = {"none", "solid", "dashed", "dotted"};
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 4; ++i) menu.push_back({tr(labels[i]), 1 + i, o->line_style == i});
    const int32_t chosen = popup_menu(*this, menu, 200, 120);
    if (chosen < 1 || chosen > 4) return;
    o->line_style = chosen - 1;
    redraw_selected_shape();
}

void TextEditor::object_line_width() {
    ImageObject* o = object_target(*this, "line_width", true);
    if (o == nullptr || window == nullptr) return;
    // The stored pixel width is twice the point size, from 0.5 pt as 1 to 4 pt as 8. A width that
    // is not in the table leaves the menu without a tick.
    static constexpr struct {
        const char* label;
        int32_t pixels;
    } kWidths[] = {{"0.5 pt", 1}, {"1 pt", 2}, {"1.5 pt", 3}, {"2 pt", 4}, {"3 pt", 6}, {"4 pt", 8}};
    std::vector<MenuEntry> menu;
    for (int32_t i = 0; i < 6; ++i) menu.push_back({kWidths[i].label, 1 + i, o->line_width == kWidths[i].pixels});
    const int32_t chosen = popup_menu(*this, menu, 160, 120);
    if (chosen < 1 || chosen > 6) return;
    o->line_width = kWidths[chosen - 1].pixels;
    if (o->line_style == 0) o->line_style = 1;  // a width turns the outline on
    redraw_selected_shape();
}

void TextEditor::object_area_fill() {
    ImageObject* o = object_target(*this, "area", true);
    if (o == nullptr || window == nullptr) return;
    // The labels are joined with ";" for the choice field. The field keeps only a pointer to this
    // text, so the string has to live until the dialog returns.
    std::string palette;
    int32_t selected = 0;
    for (int32_t i = 0; i < kPaletteSize; ++i) {
        palette += (i > 0 ? ";" : "") + std::string(tr(kPalette[i].label));
        // The first match wins; index 0 doubles as "nothing found yet", so a colour outside the
        // palette preselects black.
        if (selected == 0 && same_rgb(o->fill_color, kPalette[i].color)) selected = i;
    }
    // Opacity runs from 0 to 255 and the dialog shows transparency in percent, rounded down: 255
    // shows 0, 0 or less shows 100.
    const int32_t transparency = o->fill_opacity <= 0 ? 100 : (255 - std::min(o->fill_opacity, 255)) * 100 / 255;
    FormText percent(16, std::to_string(transparency));
    kstv_ui_form_field fields[3] = {};
    fields[0] = {1, tr("fill"), nullptr, 0, o->fill_on != 0 ? 1 : 0, nullptr, 0};
    fields[1] = {2, tr("fill_color"), nullptr, 0, 0, palette.c_str(), selected};
    fields[2] = {0, tr("transparency"), percent.buffer.data(), 16, 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("area_fill"), fields, 3) != 1) return;
    o->fill_on = fields[0].checked != 0 ? 1 : 0;
    if (fields[1].selected >= 0 && fields[1].selected < kPaletteSize) o->fill_color = kPalette[fields[1].selected].color;
    // Text without a leading number counts as 0 percent, a fully opaque fill. An entry of 50 gives
    // 255 - 127 = 128, and 100 gives 0.
    const int32_t v = std::clamp(inserts::leading_int(percent.value(), 0), 0, 100);
    o->fill_opacity = 255 - v * 255 / 100;
    redraw_selected_shape();
}

}  // namespace kestova::writer
