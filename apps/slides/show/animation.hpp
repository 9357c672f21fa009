// The time side of the slideshow: a slide's ordered animation steps, which elements show at a
// step, and the effect state of the element whose step is playing.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation.hpp"

namespace kestova::slides {

struct AnimStep {
    int32_t target_kind = 0;  // 0 shape, 1 text box
    uint64_t target_index = 0;
    int32_t effect = 0;  // the element's entrance effect
    int32_t order = 0;
    uint64_t number = 0;  // from 1, in list order
};

// The effect state of one element at one moment; text boxes use visible, opacity, dx and dy.
struct AnimState {
    bool visible = true;
    float opacity = 1;
    float dx = 0, dy = 0;  // slide widths and heights
    float scale = 1;
    float rotation = 0;  // degrees about the centre
};

// An entrance, emphasis or exit effect, or a motion path of two points or more.
bool is_animated(const Animation& a);

// Animated shapes, then animated boxes, sorted by order, kind (shapes first) and index.
std::vector<AnimStep> build_animation_steps(const Slide& slide);
uint64_t animation_step_count(const Slide& slide);

// Whether the element shows once `step` steps have played (true when it is not animated).
bool box_visible_at_step(const Slide& slide, uint64_t index, uint64_t step);
bool shape_visible_at_step(const Slide& slide, uint64_t index, uint64_t step);

// The state of an animated element whose own step is the one playing, at eased progress.
AnimState playing_state(const Animation& a, float progress);

float smoothstep(float t);

}  // namespace kestova::slides
