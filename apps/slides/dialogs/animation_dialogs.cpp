// The animation dialogs: options (start, delay, duration), the pane of the slide's sequence with
// removal and reordering, Add Animation, the emphasis and exit lists, the order list and the
// motion paths. Each works on the selected shape, else the selected text box, of the current
// slide; every change takes one undo entry first.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "animation.hpp"
#include "dialog_fields.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

using ::slides::cut_text;
using ::slides::field_number;

int32_t assign_animation_order(const Slide& slide);  // editing/animation_settings.cpp

namespace {

// A null anim means that nothing usable is selected. The pointer leads into the slide's own lists,
// so it holds only while those lists stay where they are; kind and index name the same object
// without a pointer.
struct AnimTarget {
    Animation* anim = nullptr;
    bool is_box = false;
    uint64_t index = 0;
};

// A shape wins when both indices are set. An index past the end of its list is skipped: with
// selected_shape 5 on a slide of 3 shapes, the selected box is tried next.
AnimTarget anim_dialog_target(MainWindow& w) {
    Slide* s = w.current();
    if (s == nullptr) return {};
    if (w.selected_shape >= 0 && static_cast<size_t>(w.selected_shape) < s->shapes.size())
        return {&s->shapes[static_cast<size_t>(w.selected_shape)], false, static_cast<uint64_t>(w.selected_shape)};
    if (w.selected_box >= 0 && static_cast<size_t>(w.selected_box) < s->boxes.size())
        return {&s->boxes[static_cast<size_t>(w.selected_box)], true, static_cast<uint64_t>(w.selected_box)};
    return {};
}

// Kind 1 is a text box and everything else a shape. The index is used unchecked, so the step must
// come from the slide as it is now.
Animation& step_object(Slide& s, const AnimStep& step) {
    if (step.target_kind == 1) return s.boxes[step.target_index];
    return s.shapes[step.target_index];
}

// Every object of the sequence takes its place in it as its order (1 upward).
void write_sequence_order(Slide& s, const std::vector<AnimStep>& steps) {
    // Numbering by position closes gaps and removes duplicates: orders 2, 5, 5 become 1, 2, 3.
    // Objects that are not in the steps keep their number.
    for (size_t i = 0; i < steps.size(); ++i) step_object(s, steps[i]).anim_order = static_cast<int32_t>(i + 1);
}

// A typed duration in ms: below 1 (or no number) gives 500, then 50..60000.
int32_t typed_duration_ms(const char* text) {
    // The very wide limits let the test below see the number as typed. "0" and "-20" give 500,
    // "20" is raised to 50 and "90000" is lowered to 60000.
    double v = field_number(text, -1e18, 1e18);
    if (v < 1) v = 500;
    return static_cast<int32_t>(std::clamp(v, 50.0, 60000.0));
}


// Builds one row as number, name, effects and trigger. The position counts from 0 and is shown
// from 1; the entrance comes from the step, while the other effects and the trigger come from the
// object itself.
std::string pane_row(const Slide& s, const AnimStep& step, size_t position, bool spanish) {
    // Entry 0 is null because an entrance of 0 is shown as "-" and never looked up. The clamps
    // further down keep both table indices in range.
    static const char* const kEntrance[] = {nullptr, "pane_entrance_appear", "pane_entrance_fade", "pane_entrance_fly"};
    static const char* const kTrigger[] = {"pane_on_click", "pane_with_previous", "pane_after_previous"};
    std::string name;
    const Animation* a = nullptr;
    if (step.target_kind == 1) {
        const TextBox& box = s.boxes[step.target_index];
        name = box.text.empty() ? ui_text(spanish, "pane_text_box") : cut_text(box.text, 18);
        a = &box;
    } else {
        name = fill_ui_text(ui_text(spanish, "pane_shape"), {{"number", std::to_string(step.target_index + 1)}});
        a = &s.shapes[step.target_index];
    }
    const int32_t entrance = std::clamp(step.effect, 0, 3);
    std::string effect = entrance == 0 ? "-" : ui_text(spanish, kEntrance[entrance]);
    // The other effects are appended to the entrance, so an object with emphasis alone reads "-"
    // followed by the emphasis text. A path counts from two points, since a single point gives no
    // movement.
    if (a->emphasis_effect != 0) effect += ui_text(spanish, "pane_emphasis");
    if (a->exit_effect != 0) effect += ui_text(spanish, "pane_exit");
    if (a->motion_path.size() >= 2) effect += ui_text(spanish, "pane_path");
    const int32_t trigger = std::clamp(a->anim_trigger, 0, 2);
    return std::to_string(position + 1) + ". " + name + " — " + effect + " (" +
           ui_text(spanish, kTrigger[trigger]) + ")";
}

// The item pointers borrow from the rows, which must outlive the call. Callers take a result from
// 0 upward as the chosen row and other values as no choice, except that the pane reads -2 as a
// request to delete the row stored in out_value.
int32_t show_list(MainWindow& w, const char* title, const std::vector<std::string>& rows, bool allow_delete,
                  int32_t* out_value = nullptr) {
    std::vector<const char*> items;
    for (const std::string& r : rows) items.push_back(r.c_str());
    return kstv_ui_list_dialog(w.window, title, items.data(), static_cast<int32_t>(items.size()),
                               allow_delete ? 1 : 0, out_value);
}

}  // namespace

void MainWindow::prompt_animation_options() {
    if (window == nullptr || current() == nullptr) return;
    const AnimTarget t = anim_dialog_target(*this);
    // The options need an entrance effect; an object with only an emphasis, an exit or a path gets
    // the message instead.
    if (t.anim == nullptr || t.anim->entrance_effect == 0) {
        message(tr("animation_options"), tr("select_entrance_animation"));
        return;
    }
    // Sixteen characters hold any 32-bit number, as "-2147483648" takes 11 and the terminator one
    // more. The dialog edits these buffers in place, and they are read back after it closes.
    char delay[16], duration[16];
    std::snprintf(delay, sizeof delay, "%d", t.anim->anim_delay_ms);
    std::snprintf(duration, sizeof duration, "%d", t.anim->anim_duration_ms);
    kstv_ui_form_field fields[] = {
        {2, tr("start_label"), nullptr, 0, 0, tr("trigger_choices"), t.anim->anim_trigger},
        {0, tr("delay_ms"), delay, sizeof delay, 0, nullptr, 0},
        {0, tr("duration_ms_label"), duration, sizeof duration, 0, nullptr, 0},
    };
    // Leaving before push_undo means that a cancelled dialog adds no undo entry.
    if (kstv_ui_form_dialog(window, tr("animation_options"), fields, 3) != 1) return;
    push_undo();
    // The target is looked up again after the undo entry instead of reusing the earlier pointer,
    // so the writes go to the current slide whatever taking the entry did to its storage.
    Animation* a = anim_dialog_target(*this).anim;
    a->anim_trigger = std::clamp(fields[0].selected, 0, 2);
    // A delay may be 0, unlike a duration, which is never stored below 50.
    a->anim_delay_ms = static_cast<int32_t>(field_number(delay, 0, 60000));
    a->anim_duration_ms = typed_duration_ms(duration);
    request_repaint();
}

void MainWindow::prompt_animation_pane() {
    if (window == nullptr || current() == nullptr) return;
    const char* title = tr("animation_pane");
    // Each round rebuilds the steps from the slide, so the row numbers match the objects again
    // after a removal or a move. The loop ends when the list is closed without a choice or no step
    // is left.
    for (;;) {
        Slide& s = *current();
        std::vector<AnimStep> steps = build_animation_steps(s);
        if (steps.empty()) {
            message(tr("animation_pane"), tr("no_animations_on_slide"));
            return;
        }
        std::vector<std::string> rows;
        for (size_t i = 0; i < steps.size(); ++i) rows.push_back(pane_row(s, steps[i], i, spanish));
        int32_t deleted = -1;
        const int32_t choice = show_list(*this, title, rows, true, &deleted);
        if (choice == -2) {
            if (deleted >= 0 && static_cast<size_t>(deleted) < steps.size()) {
                push_undo();
                Slide& now = *current();
                Animation& a = step_object(now, steps[static_cast<size_t>(deleted)]);
                // A row stands for the whole object, so every kind of effect is cleared, not just
                // the entrance.
                a.entrance_effect = a.emphasis_effect = a.exit_effect = 0;
                a.motion_path.clear();
                a.anim_order = 0;
                // The steps are built again after the clearing, so the remaining objects close the
                // gap: removing the second of 1, 2, 3 leaves 1, 2.
                write_sequence_order(now, build_animation_steps(now));
                request_repaint();
            }
            continue;
        }
        if (choice < 0 || static_cast<size_t>(choice) >= steps.size()) return;
        const std::vector<std::string> moves = {tr("move_earlier"), tr("move_later")};
        const int32_t move = show_list(*this, tr("mode.reorder"), moves, false);
        const auto row = static_cast<size_t>(choice);
        size_t target = row;
        // The first row cannot move earlier nor the last one later. In those cases, and when the
        // move list is cancelled, the target stays equal to the row and no undo entry is taken.
        if (move == 0) target = row == 0 ? 0 : row - 1;
        else if (move == 1 && row + 1 < steps.size()) target = row + 1;
        if (target != row) {
            push_undo();
            const AnimStep moved = steps[row];
            // Erasing first makes the target the final position in the new list. Moving A later in
            // A, B, C erases it to give B, C and inserts it at 1 to give B, A, C.
            steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(row));
            steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(target), moved);
            write_sequence_order(*current(), steps);
            request_repaint();
        }
    }
}

void MainWindow::prompt_custom_animation() {
    if (window == nullptr || current() == nullptr) return;
    // This tests only whether an index is set; the lookup after the dialog also rejects an index
    // that is past the end of its list.
    if (selected_shape < 0 && selected_box < 0) {
        message(tr("custom_animation"), tr("select_shape_or_text_box"));
        return;
    }
    char duration[16] = "500";
    kstv_ui_form_field fields[] = {
        {2, tr("category"), nullptr, 0, 0, tr("animation_categories"), 0},
        {2, tr("effect"), nullptr, 0, 0, tr("animation_effects"),
         1},
        {2, tr("start"), nullptr, 0, 0, tr("trigger_choices"), 0},
        {0, tr("duration_ms"), duration, sizeof duration, 0, nullptr, 0},
    };
    if (kstv_ui_form_dialog(window, tr("add_animation"), fields, 4) != 1) return;
    const int32_t category = std::clamp(fields[0].selected, 0, 3);
    // Left unclamped here because the valid range depends on the category, which the switch below
    // applies.
    const int32_t effect = fields[1].selected;
    const int32_t trigger = std::clamp(fields[2].selected, 0, 2);
    const int32_t ms = typed_duration_ms(duration);
    const AnimTarget before = anim_dialog_target(*this);
    if (before.anim == nullptr) return;
    // Must be read before the effect is written, since the write itself can make the object
    // animated.
    const bool was_animated = is_animated(*before.anim);
    push_undo();
    Animation* a = anim_dialog_target(*this).anim;
    // One effect list serves all categories, so each case shifts its own span down to start at 1:
    // 4 to 7 become emphasis 1 to 4, and 8 to 10 become exit 1 to 3. Emphasis with effect 6
    // therefore stores 3. For paths, 12 moves down by 0.3 and any other effect moves right by 0.3.
    switch (category) {
    case 0: a->entrance_effect = std::clamp(effect, 0, 3); break;
    case 1: a->emphasis_effect = effect >= 4 && effect <= 7 ? effect - 3 : 0; break;
    case 2: a->exit_effect = effect >= 8 && effect <= 10 ? effect - 7 : 0; break;
    default:
        a->motion_path = effect == 12 ? std::vector<PathPoint>{{0, 0}, {0, 0.3f}}
                                      : std::vector<PathPoint>{{0, 0}, {0.3f, 0}};
        break;
    }
    a->anim_trigger = trigger;
    a->anim_duration_ms = ms;
    // Only an object that was not animated before gets a new order; one already in the sequence
    // keeps its place.
    if (!was_animated) a->anim_order = assign_animation_order(*current());
    request_repaint();
}

void MainWindow::prompt_emphasis() {
    if (window == nullptr) return;
    if (selected_shape < 0 && selected_box < 0) {
        message(tr("emphasis"), tr("select_shape_or_text_box"));
        return;
    }
    std::vector<std::string> rows;
    // The row index is passed on as the effect number, so the order of these keys must match the
    // emphasis values, with none at 0 and pulse at 4.
    for (const char* key : {"emphasis_none", "emphasis_grow", "emphasis_shrink", "emphasis_spin", "emphasis_pulse"})
        rows.emplace_back(tr(key));
    const int32_t choice = show_list(*this, tr("emphasis"), rows, false);
    if (choice < 0 || static_cast<size_t>(choice) >= rows.size()) return;
    set_anim_emphasis(std::min(choice, 4));
}

void MainWindow::prompt_exit() {
    if (window == nullptr) return;
    if (selected_shape < 0 && selected_box < 0) {
        message(tr("exit"), tr("select_shape_or_text_box"));
        return;
    }
    std::vector<std::string> rows;
    // As with emphasis, the position is the value: choosing the third row passes 2 for exit_fade.
    for (const char* key : {"exit_none", "exit_disappear", "exit_fade", "exit_fly"})
        rows.emplace_back(tr(key));
    const int32_t choice = show_list(*this, tr("exit"), rows, false);
    if (choice < 0 || static_cast<size_t>(choice) >= rows.size()) return;
    set_anim_exit(std::min(choice, 3));
}

void MainWindow::prompt_entrance_order() {
    if (window == nullptr || current() == nullptr) return;
    if (anim_dialog_target(*this).anim == nullptr) return;
    // The entrance is set before the steps are counted, so that the list offers a place for this
    // object too.
    if (anim_dialog_target(*this).anim->entrance_effect == 0) set_anim_entrance(1);
    const uint64_t count = animation_step_count(*current());
    if (count == 0) return;
    std::vector<std::string> rows;
    for (uint64_t i = 1; i <= count; ++i) rows.push_back(std::to_string(i));
    const int32_t choice = show_list(*this, tr("animation_order"), rows, false);
    if (choice < 0 || static_cast<uint64_t>(choice) >= count) return;
    push_undo();
    Slide& s = *current();
    const AnimTarget t = anim_dialog_target(*this);
    std::vector<AnimStep> steps = build_animation_steps(s);
    // Describes the selected object as a step even if the list lacks one for it. Writing the order
    // uses only its kind and index.
    AnimStep own{t.is_box ? 1 : 0, t.index, t.anim->entrance_effect, t.anim->anim_order, 0};
    // The object is taken out before it is inserted, or it would stand in the sequence twice. Kind
    // and index are both compared, because a shape and a text box can share an index.
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [&](const AnimStep& e) { return e.target_kind == own.target_kind && e.target_index == own.target_index; }),
                steps.end());
    // The list may be one shorter after the removal. With 3 steps the last row gives 2, which is
    // then the end of the remaining 2 and puts the object last.
    const size_t at = std::min(static_cast<size_t>(choice), steps.size());
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), own);
    write_sequence_order(s, steps);
    request_repaint();
}

void MainWindow::prompt_motion_path() {
    if (window == nullptr || current() == nullptr) return;
    const AnimTarget t = anim_dialog_target(*this);
    if (t.anim == nullptr) {
        message(tr("motion_paths"), tr("select_shape_or_text_box"));
        return;
    }
    // Noted before the path changes, because the path alone may decide whether the object counts
    // as animated.
    const bool was_animated = is_animated(*t.anim);
    std::vector<std::string> rows;
    for (const char* key : {"path_right", "path_left", "path_down", "path_up", "path_diagonal", "path_arc", "path_custom", "path_none"})
        rows.emplace_back(tr(key));
    const int32_t choice = show_list(*this, tr("motion_paths"), rows, false);
    if (choice < 0 || static_cast<size_t>(choice) >= rows.size()) return;
    // Points are offsets from the object's own place in fractions of the slide, starting at 0, 0,
    // with positive y downward. The last row matches no case, so the path stays empty and the old
    // one is removed.
    std::vector<PathPoint> path;
    switch (choice) {
    case 0: path = {{0, 0}, {0.35f, 0}}; break;
    case 1: path = {{0, 0}, {-0.35f, 0}}; break;
    case 2: path = {{0, 0}, {0, 0.35f}}; break;
    case 3: path = {{0, 0}, {0, -0.35f}}; break;
    case 4: path = {{0, 0}, {0.3f, 0.3f}}; break;
    case 5: path = {{0, 0}, {0.12f, -0.10f}, {0.24f, -0.08f}, {0.32f, 0.02f}, {0.35f, 0.15f}}; break;
    case 6: {
        // Typed offsets are percentages: "30" becomes 0.3, and the limit of 1000 becomes 10.
        // Cancelling this form returns before the undo entry, so the present path is kept.
        char x[16] = "30", y[16] = "0";
        kstv_ui_form_field fields[] = {
            {0, tr("end_offset_x"), x, sizeof x, 0, nullptr, 0},
            {0, tr("end_offset_y"), y, sizeof y, 0, nullptr, 0},
        };
        if (kstv_ui_form_dialog(window, tr("custom_motion_path"), fields, 2) != 1) return;
        // Offsets of up to ten slides either way keep the path finite and on the canvas's scale.
        path = {{0, 0},
                {static_cast<float>(field_number(x, -1000, 1000) / 100), static_cast<float>(field_number(y, -1000, 1000) / 100)}};
        break;
    }
    default: break;
    }
    push_undo();
    Animation* a = anim_dialog_target(*this).anim;
    a->motion_path = std::move(path);
    // A new order is given only when a real path was set on an object that had no animation;
    // removing a path never assigns one.
    if (a->motion_path.size() >= 2 && !was_animated) a->anim_order = assign_animation_order(*current());
    request_repaint();
}

}  // namespace kestova::slides
