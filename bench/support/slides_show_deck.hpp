// The slideshow benchmarks' deck: slides of alternating light and dark backgrounds, each with a
// title, three points that fade in and six rectangles and ellipses, one of them spinning and one
// moving along a path, every slide entered with a fade.
#pragma once

#include <string>

#include "presentation.hpp"

namespace kstv::bench {

inline void build_show_deck(kestova::slides::Presentation& deck, int slides, int transition_ms) {
    using namespace kestova::slides;
    deck = Presentation{};
    for (int i = 0; i < slides; ++i) {
        deck.add_blank_slide();
        Slide& s = deck.slides.back();
        s.transition = 1;
        s.transition_ms = transition_ms;
        s.has_background = true;
        s.background = i % 2 == 0 ? 0xFFEFF3FA : 0xFF20304A;
        TextBox title = make_text_box(0.08f, 0.06f, 0.84f, 0.16f, "Slide " + std::to_string(i + 1), 0, true, 1,
                                      i % 2 == 0 ? 0xFF102030 : 0xFFFFFFFF);
        title.is_title = true;
        title.has_color = true;
        s.boxes.push_back(title);
        TextBox body = make_text_box(0.1f, 0.3f, 0.8f, 0.5f, "First point\nSecond point\nThird point", 24, false, 0,
                                     0xFF404040);
        body.entrance_effect = 2;
        body.anim_duration_ms = 500;
        s.boxes.push_back(body);
        for (int k = 0; k < 6; ++k) {
            Shape sh = make_rect_shape(0.1f + 0.13f * static_cast<float>(k), 0.75f, 0.1f, 0.12f, 0xFF4F81BD,
                                       0xFF2E4D74, 1.5f);
            sh.kind = k % 2;
            if (k == 0) {
                sh.emphasis_effect = 3;
                sh.anim_order = 1;
            }
            if (k == 1) sh.motion_path = {{0, 0}, {0.2f, -0.3f}, {0.4f, 0}};
            s.shapes.push_back(sh);
        }
    }
}

}  // namespace kstv::bench
