// The object commands of the sheet: the common tail of every insert, deleting, stacking,
// grouping, and turning or mirroring an object's picture. Each change is one undo step; the
// selection changes none.
#include <algorithm>
#include <memory>
#include <vector>

#include "cell_grid.hpp"
#include "picture_objects.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The test before an object is indexed: it rejects -1, which means nothing is selected, and an
// index past the end of the list.
bool valid_index(const std::vector<DrawObject>& objects, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(objects.size());
}

struct ScreenBox {
    float x = 0, y = 0, w = 0, h = 0;
};

// Strict comparisons, so boxes that only touch do not overlap: with a at x 0, width 10 and b at x
// 10, the test 10 < 0 + 10 fails.
bool overlap(const ScreenBox& a, const ScreenBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The source pixel (column j, row i) of a W x H picture lands at this index of the new one.
size_t turned_index(int32_t how, int32_t W, int32_t H, int32_t j, int32_t i) {
    // A quarter turn makes the new picture H pixels wide, so the row stride changes with it. For a
    // 3 x 2 picture turned right, the top-left pixel goes to column 1, row 0, index 1, the new
    // top-right corner; turned left it goes to column 0, row 2, index 4, the bottom-left.
    int32_t col = j, row = i, width = W;
    switch (how) {
        case 0: col = W - 1 - j; break;
        case 1: row = H - 1 - i; break;
        case 2: col = H - 1 - i; row = j; width = H; break;
        default: col = i; row = W - 1 - j; width = H; break;
    }
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
}

}  // namespace

// Appends the object, which puts it at the end that reorder_object treats as the front, then
// selects it and drops the chart selection. An object without pixels is refused before
// record_undo, so a failed insert leaves no undo step.
bool CellGrid::add_drawing_object(DrawObject object, bool fit_size) {
    if (!object.pixels || object.pixels->empty()) return false;
    record_undo();
    object.col = std::clamp(cursor_col, 0, kMaxCol);
    object.row = std::clamp(cursor_row, 0, kMaxRow);
    object.metafile = nullptr;
    // 0 means ungrouped; a number carried in by the caller could tie the new object to an existing
    // group.
    object.group = 0;
    if (fit_size) fit_display_size(object);
    objects.push_back(std::move(object));
    selected_object = static_cast<int32_t>(objects.size()) - 1;
    selected_chart = -1;
    request_repaint();
    return true;
}

void CellGrid::delete_selected_object() {
    if (!valid_index(objects, selected_object)) return;
    record_undo();
    objects.erase(objects.begin() + selected_object);
    selected_object = -1;
    // Ends a move or resize in progress, since these flags would otherwise outlive the object they
    // refer to.
    object_moving = object_resizing = false;
    request_repaint();
}

// The codes of how are 0 to front, 1 to back, 2 one step forward and 3 one step backward, the
// front being the end of the list. Other values return before the status table is indexed.
void CellGrid::reorder_object(int32_t how) {
    if (!valid_index(objects, selected_object) || objects.size() < 2) return;
    const int32_t last = static_cast<int32_t>(objects.size()) - 1;
    int32_t target = selected_object;
    switch (how) {
        case 0: target = last; break;
        case 1: target = 0; break;
        case 2: target = std::min(selected_object + 1, last); break;
        case 3: target = std::max(selected_object - 1, 0); break;
        default: return;
    }
    if (target == selected_object) return;
    record_undo();
    DrawObject moved = std::move(objects[static_cast<size_t>(selected_object)]);
    // The target is an index in the final list, so it needs no adjusting after the erase. With
    // four objects and index 1 selected, bringing to front gives target 3; the erase leaves three,
    // and inserting at 3 appends.
    objects.erase(objects.begin() + selected_object);
    objects.insert(objects.begin() + target, std::move(moved));
    selected_object = target;
    static const char* const kStatus[4][2] = {{"Brought to front", "Traer al frente"},
                                              {"Sent to back", "Enviar al fondo"},
                                              {"Brought forward", "Traer adelante"},
                                              {"Sent backward", "Enviar atr\xC3\xA1s"}};
    set_status(kStatus[how][0], kStatus[how][1]);
    request_repaint();
}

// Puts the selected object, the members of its old group and the objects overlapping it under a
// fresh group number. Overlap is tested against the selected object alone, so an object that
// overlaps just another member is not pulled in.
void CellGrid::group_objects() {
    if (!valid_index(objects, selected_object)) return;
    if (objects.size() < 2) {
        set_status(ui_text(spanish, "select_at_least_two"));
        request_repaint();
        return;
    }
    const DrawObject& selected = objects[static_cast<size_t>(selected_object)];
    ScreenBox box;
    const bool shown = object_rect(selected_object, &box.x, &box.y, &box.w, &box.h);
    const int32_t old_group = selected.group;
    int32_t largest = 0;
    for (const DrawObject& o : objects) largest = std::max(largest, o.group);
    // One above the largest number in use, so the new group cannot merge with an existing one:
    // groups 0, 2 and 5 give 6. It also differs from old_group, so members already renumbered do
    // not disturb later tests in the loop.
    const int32_t group = std::max(largest + 1, 1);

    record_undo();
    int32_t members = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        bool joins = index == selected_object || (old_group != 0 && objects[i].group == old_group);
        ScreenBox other;
        // Members of the old group join without needing a rectangle; joining by overlap needs
        // object_rect to succeed for both objects.
        if (!joins && shown && object_rect(index, &other.x, &other.y, &other.w, &other.h)) joins = overlap(box, other);
        if (!joins) continue;
        objects[i].group = group;
        ++members;
    }
    if (members >= 2) set_status(ui_text(spanish, "objects_grouped"));
    else set_status(ui_text(spanish, "no_overlapping_objects_to"));
    request_repaint();
}

void CellGrid::ungroup_objects() {
    if (!valid_index(objects, selected_object)) return;
    // Copied out because the loop below also resets the selected object's own number.
    const int32_t group = objects[static_cast<size_t>(selected_object)].group;
    if (group == 0) {
        set_status(ui_text(spanish, "object_not_grouped"));
        request_repaint();
        return;
    }
    record_undo();
    for (DrawObject& o : objects)
        if (o.group == group) o.group = 0;
    set_status(ui_text(spanish, "objects_ungrouped"));
    request_repaint();
}

void CellGrid::flip_object(int32_t how) {
    if (!valid_index(objects, selected_object) || how < 0 || how > 3) return;
    DrawObject& o = objects[static_cast<size_t>(selected_object)];
    if (!o.pixels || o.pixel_width < 1 || o.pixel_height < 1) {
        set_status(ui_text(spanish, "this_object_cannot_rotated"));
        request_repaint();
        return;
    }
    const int32_t W = o.pixel_width, H = o.pixel_height;
    const size_t count = static_cast<size_t>(W) * static_cast<size_t>(H);
    if (o.pixels->size() < count) return;  // a damaged record: left as it is
    record_undo();
    // Looked up again after record_undo, so the writes below do not depend on a reference taken
    // before that call.
    DrawObject& target = objects[static_cast<size_t>(selected_object)];
    const std::vector<uint32_t>& source = *target.pixels;
    // A separate buffer, because source still refers to the old picture while the loop reads it;
    // pixels may be replaced only once the loop is done.
    auto turned = std::make_shared<std::vector<uint32_t>>(count, 0u);
    for (int32_t i = 0; i < H; ++i)
        for (int32_t j = 0; j < W; ++j)
            (*turned)[turned_index(how, W, H, j, i)] = source[static_cast<size_t>(i) * static_cast<size_t>(W) + static_cast<size_t>(j)];
    target.pixels = std::move(turned);  // other objects sharing the old picture keep it
    // The pixel sizes must swap to match the new row stride, and the display sizes swap with them
    // so that the turned picture is not stretched.
    if (how >= 2) {
        std::swap(target.pixel_width, target.pixel_height);
        std::swap(target.width, target.height);
    }
    static const char* const kStatus[4][2] = {{"Flipped horizontally", "Voltear horizontalmente"},
                                              {"Flipped vertically", "Voltear verticalmente"},
                                              {"Rotated 90\xC2\xB0 right", "Girar 90\xC2\xB0 a la derecha"},
                                              {"Rotated 90\xC2\xB0 left", "Girar 90\xC2\xB0 a la izquierda"}};
    set_status(kStatus[how][0], kStatus[how][1]);
    request_repaint();
}

void CellGrid::rotate_menu() {
    if (window == nullptr) return;
    if (!valid_index(objects, selected_object)) {
        set_status(ui_text(spanish, "select_object_to_rotate"));
        request_repaint();
        return;
    }
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "rotate_90_right"), 3, 0},
        {ui_text_c(spanish, "rotate_90_left"), 4, 0},
        {ui_text_c(spanish, "flip_vertical"), 2, 0},
        {ui_text_c(spanish, "flip_horizontal"), 1, 0},
    };
    const int32_t id = show_command_menu(items, 4);
    // The menu ids are flip_object's codes plus one, so id 3, rotate right, becomes code 2. A
    // result outside 1 to 4 changes nothing.
    if (id >= 1 && id <= 4) flip_object(id - 1);
}

}  // namespace kestova::calc
