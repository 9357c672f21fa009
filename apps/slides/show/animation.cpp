// Animation steps and effect states, and the window's step and transition clocks.
#include "animation.hpp"

#include <algorithm>
#include <cmath>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Any kind other than 1 is looked up among the shapes. The pointer refers into the slide's own
// vectors, so it holds only while they are unchanged; an index out of range gives null.
const Animation* element(const Slide& s, int32_t kind, uint64_t index) {
    if (kind == 1) return index < s.boxes.size() ? &s.boxes[index] : nullptr;
    return index < s.shapes.size() ? &s.shapes[index] : nullptr;
}

const AnimStep* entry_of(const std::vector<AnimStep>& steps, int32_t kind, uint64_t index) {
    for (const AnimStep& st : steps)
        if (st.target_kind == kind && st.target_index == index) return &st;
    return nullptr;
}

// Step 2 of the visibility rule: entrances show from their step on, exits hide after theirs.
bool visible_at(const Animation& a, const AnimStep* entry, uint64_t step) {
    // With number 3, an entrance is hidden at steps 0 to 2 and shown from 3. An exit is shown up
    // to and including 3, so that it can play, and hidden from 4. An element with an entrance
    // follows the entrance rule alone.
    if (entry == nullptr) return true;
    if (a.entrance_effect != 0) return step >= entry->number;
    return entry->number >= step || a.exit_effect == 0;
}

bool visible_at_step(const Slide& s, int32_t kind, uint64_t index, uint64_t step) {
    const Animation* a = element(s, kind, index);
    // An index without an element counts as hidden, while an element without effects is always
    // shown.
    if (a == nullptr) return false;
    if (!is_animated(*a)) return true;
    const std::vector<AnimStep> steps = build_animation_steps(s);
    return visible_at(*a, entry_of(steps, kind, index), step);
}

}  // namespace

// Eases in and out: 0.25 becomes 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5. Input outside 0 to 1 is
// clamped.
float smoothstep(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t * t * (3 - 2 * t);
}

bool is_animated(const Animation& a) {
    return a.entrance_effect != 0 || a.emphasis_effect != 0 || a.exit_effect != 0 || a.motion_path.size() >= 2;
}

// Numbers can only be given after sorting. Shape 0 with order 2, shape 1 with order 1 and box 0
// with order 1 come out as shape 1, box 0, shape 0, numbered 1 to 3.
std::vector<AnimStep> build_animation_steps(const Slide& slide) {
    std::vector<AnimStep> steps;
    for (size_t i = 0; i < slide.shapes.size(); ++i)
        if (is_animated(slide.shapes[i]))
            steps.push_back({0, i, slide.shapes[i].entrance_effect, slide.shapes[i].anim_order, 0});
    for (size_t i = 0; i < slide.boxes.size(); ++i)
        if (is_animated(slide.boxes[i]))
            steps.push_back({1, i, slide.boxes[i].entrance_effect, slide.boxes[i].anim_order, 0});
    std::stable_sort(steps.begin(), steps.end(), [](const AnimStep& a, const AnimStep& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.target_kind != b.target_kind) return a.target_kind < b.target_kind;
        return a.target_index < b.target_index;
    });
    for (size_t i = 0; i < steps.size(); ++i) steps[i].number = i + 1;
    return steps;
}

// Equals the length of build_animation_steps without building it, so both must keep using
// is_animated as their test.
uint64_t animation_step_count(const Slide& slide) {
    uint64_t n = 0;
    for (const Shape& s : slide.shapes) n += is_animated(s) ? 1 : 0;
    for (const TextBox& b : slide.boxes) n += is_animated(b) ? 1 : 0;
    return n;
}

bool box_visible_at_step(const Slide& slide, uint64_t index, uint64_t step) {
    return visible_at_step(slide, 1, index, step);
}

bool shape_visible_at_step(const Slide& slide, uint64_t index, uint64_t step) {
    return visible_at_step(slide, 0, index, step);
}

AnimState playing_state(const Animation& a, float progress) {
    AnimState st;
    const float m = smoothstep(progress);
    // q rises from 0 to 1 at the midpoint and falls back to 0, so the emphasis effects that use it
    // end where they began.
    const float q = std::sin(kPi * m);
    if (a.entrance_effect == 2) st.opacity = m;
    if (a.entrance_effect == 3) {
        // Starts a third of a slide width to the left and moves into place while fading in.
        st.dx = -(1 - m) * 0.33f;
        st.opacity = m;
    }
    switch (a.emphasis_effect) {
    // At the midpoint the scale reaches 1.3 or 0.7, or the opacity is halved; the rotation makes
    // one full turn. Opacity is multiplied so that it combines with an entrance fade.
    case 1: st.scale = 1 + 0.3f * q; break;
    case 2: st.scale = 1 - 0.3f * q; break;
    case 3: st.rotation = 360 * m; break;
    case 4: st.opacity *= 1 - 0.5f * q; break;
    default: break;
    }
    const size_t n = a.motion_path.size();
    if (n >= 2) {
        // A is the position along the path in segments, each taking an equal share of the eased
        // progress. Three points at m = 0.75 give A = 1.5: segment 1, halfway.
        const float A = static_cast<float>(n - 1) * std::clamp(m, 0.0f, 1.0f);
        // At m = 1 A equals n - 1, the last point; the cap keeps j + 1 inside the path and makes f
        // 1.
        const size_t j = std::min(static_cast<size_t>(A), n - 2);
        const float f = A - static_cast<float>(j);
        st.dx += a.motion_path[j].dx + (a.motion_path[j + 1].dx - a.motion_path[j].dx) * f;
        st.dy += a.motion_path[j].dy + (a.motion_path[j + 1].dy - a.motion_path[j].dy) * f;
    }
    if (a.exit_effect == 2) st.opacity *= 1 - m;
    if (a.exit_effect == 3) {
        st.dx += 0.5f * m;
        st.opacity *= 1 - m;
    }
    return st;
}

// Outside animated drawing, and for elements without effects, this is the default state: visible,
// opaque and unmoved.
AnimState MainWindow::animation_state(int32_t kind, uint64_t index) const {
    const Slide* s = current();
    if (!anim_drawing || s == nullptr) return {};
    const Animation* a = element(*s, kind, index);
    if (a == nullptr || !is_animated(*a)) return {};
    const std::vector<AnimStep> steps = build_animation_steps(*s);
    const AnimStep* entry = entry_of(steps, kind, index);
    AnimState st;
    if (!visible_at(*a, entry, anim_step)) {
        st.visible = false;
        return st;
    }
    // Only the element whose step is the current one is in motion; other visible elements are
    // drawn at rest.
    if (entry == nullptr || entry->number != anim_step) return st;
    return playing_state(*a, anim_progress);
}

// Length of the current step in milliseconds, or 260 when anim_step names no step.
uint64_t MainWindow::step_time() const {
    const Slide* s = current();
    if (s == nullptr || anim_step == 0) return 260;
    const std::vector<AnimStep> steps = build_animation_steps(*s);
    if (anim_step > steps.size()) return 260;
    const AnimStep& st = steps[anim_step - 1];
    const Animation* a = element(*s, st.target_kind, st.target_index);
    const int32_t delay = a != nullptr ? std::max(a->anim_delay_ms, 0) : 0;
    // The duration is at least 1, so the total is never zero and step_progress can divide by it.
    const int32_t duration = a != nullptr ? (a->anim_duration_ms > 0 ? a->anim_duration_ms : 1) : 500;
    return static_cast<uint64_t>(delay) + static_cast<uint64_t>(duration);
}

float MainWindow::transition_progress() const {
    if (!transition_playing) return 1;
    const uint64_t now = now_ms();
    // The times are unsigned; a start later than now counts as no time elapsed instead of wrapping
    // to a huge value.
    const uint64_t elapsed = now > transition_start_ms ? now - transition_start_ms : 0;
    const Slide* s = current();
    int32_t duration = s != nullptr && s->transition_ms > 0 ? s->transition_ms : 400;
    // A slide's own time applies when above 0, else 400 ms, and never less than 60. With 400,
    // progress after 100 ms is 0.25.
    duration = std::max(duration, 60);
    if (elapsed >= static_cast<uint64_t>(duration)) return 1;
    return static_cast<float>(elapsed) / static_cast<float>(duration);
}

// Without a playing step this is 1, the finished state.
float MainWindow::step_progress() const {
    if (!anim_step_playing || anim_step == 0) return 1;
    const uint64_t now = now_ms();
    const uint64_t elapsed = now > anim_step_start_ms ? now - anim_step_start_ms : 0;
    const uint64_t total = step_time();
    return elapsed >= total ? 1.0f : static_cast<float>(elapsed) / static_cast<float>(total);
}

void MainWindow::preview_transition() {
    const Slide* s = current();
    if (s == nullptr || deck.slides.size() < 2) return;
    preview_kind = s->transition != 0 ? s->transition : 1;
    // A preview needs a slide to come from: the previous one, or for the first slide the second,
    // which is why two slides are required. A slide without a transition previews kind 1.
    preview_from_slide = current_slide > 0 ? current_slide - 1 : 1;
    preview_start_ms = now_ms();
    preview_playing = true;
    request_repaint();
}

}  // namespace kestova::slides
