// Drawing order and groups of the image objects. Objects on one paragraph are drawn in the order
// of the object list, so a later one covers an earlier one; a group moves to the front or back of
// its paragraph as a block and the others keep their order.
#include <algorithm>

#include "app_shell/default_log.hpp"
#include "drawing_helpers.hpp"
#include "object_target.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

using inserts::object_target;

void mark_order_changed(TextEditor& e) {
    e.mark_model_changed();
    e.repaint();
}

// Moves the selected object's set (its group on its paragraph, or itself) to the front or the
// back of the paragraph's slots.
void restack(TextEditor& e, bool to_front) {
    // Needs a valid selected_image, which both callers get from object_target. The paragraph and
    // group are copied out because the reference points into the list that is rewritten below.
    const TextEditor::ImageObject& selected = e.images[static_cast<size_t>(e.selected_image)];
    const int32_t paragraph = selected.anchor_para, group = selected.group_id;
    // The list positions held by this paragraph's objects, in ascending order. Only these are
    // refilled, so objects on other paragraphs keep their indexes.
    std::vector<size_t> slots;
    for (size_t i = 0; i < e.images.size(); ++i)
        if (e.images[i].anchor_para == paragraph) slots.push_back(i);
    std::vector<size_t> moving, others;
    for (const size_t i : slots) {
        const bool in_set = group != 0 ? in_current_group(e.images, static_cast<int32_t>(i), paragraph, group, e.selected_image)
                                       : static_cast<int32_t>(i) == e.selected_image;
        (in_set ? moving : others).push_back(i);
    }
    // Earlier in the list means further back, so the set goes last for the front and first for the
    // back. With slots 1, 3, 4 and object 3 alone going to the front, the order becomes 1, 4, 3.
    std::vector<size_t> order = to_front ? others : moving;
    const std::vector<size_t>& rest = to_front ? moving : others;
    order.insert(order.end(), rest.begin(), rest.end());
    // The objects are gathered in a separate list first, since writing straight into the slots
    // would overwrite ones still to be read.
    std::vector<TextEditor::ImageObject> refilled;
    refilled.reserve(order.size());
    int32_t now_selected = e.selected_image;
    for (size_t k = 0; k < order.size(); ++k) {
        refilled.push_back(e.images[order[k]]);
        // The selection follows its object to the new slot. In the example above object 3 comes
        // last (k = 2) and lands in slots[2], so selected_image becomes 4.
        if (static_cast<int32_t>(order[k]) == e.selected_image) now_selected = static_cast<int32_t>(slots[k]);
    }
    for (size_t k = 0; k < slots.size(); ++k) e.images[slots[k]] = refilled[k];
    e.selected_image = now_selected;
    if (to_front)
        app::default_log().info("object_bring_to_front: para {} set {} of {} slots", paragraph, moving.size(), slots.size());
    else
        app::default_log().info("object_send_to_back: para {} set {} of {} slots", paragraph, moving.size(), slots.size());
    mark_order_changed(e);
}

}  // namespace

// Swaps places with the next object on the same paragraph, skipping those of other paragraphs in
// between. When no later one exists, the object is anchored to the following paragraph instead,
// and on the last paragraph a message says that it is already in front. Groups are not considered;
// only the selected object moves.
void TextEditor::object_bring_forward() {
    const char* title = "bring_forward";
    ImageObject* o = object_target(*this, title, false);
    if (o == nullptr) return;
    const size_t at = static_cast<size_t>(selected_image);
    for (size_t i = at + 1; i < images.size(); ++i)
        if (images[i].anchor_para == o->anchor_para) {
            // After the swap `o` points at the other object, as it refers to the slot and not to
            // what was in it; the index is updated and the function left without using `o` again.
            std::swap(images[at], images[i]);
            selected_image = static_cast<int32_t>(i);
            return mark_order_changed(*this);
        }
    if (o->anchor_para + 1 >= paragraph_count()) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr(title), tr("image_already_front"));
        return;
    }
    ++o->anchor_para;
    mark_order_changed(*this);
}

// The mirror of object_bring_forward: the nearest earlier object on the paragraph is the partner,
// then the preceding paragraph is tried, and the message comes on the first one.
void TextEditor::object_send_backward() {
    const char* title = "send_backward";
    ImageObject* o = object_target(*this, title, false);
    if (o == nullptr) return;
    const size_t at = static_cast<size_t>(selected_image);
    // Tests before decrementing, so i runs from at - 1 down to 0 and the loop is skipped for at =
    // 0 without the unsigned index wrapping round.
    for (size_t i = at; i-- > 0;)
        if (images[i].anchor_para == o->anchor_para) {
            std::swap(images[at], images[i]);
            selected_image = static_cast<int32_t>(i);
            return mark_order_changed(*this);
        }
    if (o->anchor_para <= 0) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr(title), tr("image_already_back"));
        return;
    }
    --o->anchor_para;
    mark_order_changed(*this);
}

void TextEditor::object_bring_to_front() {
    if (object_target(*this, "bring_to_front", false) != nullptr) restack(*this, true);
}

void TextEditor::object_send_to_back() {
    if (object_target(*this, "send_to_back", false) != nullptr) restack(*this, false);
}

// Works as a switch: a grouped object has its whole group dissolved, an ungrouped one is grouped
// with everything on its paragraph. The selected object alone decides which of the two happens.
void TextEditor::object_group() {
    ImageObject* o = object_target(*this, "group_objects", false);
    if (o == nullptr) return;
    // The id is copied because the loop sets the selected object's own group_id to 0 as well;
    // comparing against o->group_id would stop matching from there on. Members are looked for in
    // all paragraphs, since object_bring_forward and object_send_backward can move one away.
    if (const int32_t group = o->group_id; group != 0) {
        int32_t count = 0;
        for (ImageObject& each : images)
            if (each.group_id == group) {
                each.group_id = 0;
                ++count;
            }
        mark_order_changed(*this);
        if (window != nullptr)
            kstv_ui_message_box(window, tr("ungroup_objects"), tr("objects_ungrouped"));
        app::default_log().info("object_group: ungrouped {} images (gid {})", count, group);
        return;
    }
    const int32_t paragraph = o->anchor_para;
    const auto count = std::count_if(images.begin(), images.end(),
                                     [&](const ImageObject& each) { return each.anchor_para == paragraph; });
    const char* title = tr("group_objects");
    // The count includes the selected object, so 2 means at least one partner.
    if (count < 2) {
        if (window != nullptr)
            kstv_ui_message_box(window, title, tr("grouping_needs_two"));
        return;
    }
    const int32_t group = next_group_id++;
    // Objects on the paragraph that already belong to another group are taken into the new one.
    for (ImageObject& each : images)
        if (each.anchor_para == paragraph) each.group_id = group;
    mark_order_changed(*this);
    if (window != nullptr) kstv_ui_message_box(window, title, tr("objects_grouped"));
    app::default_log().info("object_group: grouped {} images as gid {}", count, group);
}

}  // namespace kestova::writer
