// The picture benchmarks' deck: each slide a title and its own photograph-like JPEG (the file kept
// as the picture's source, as an opened deck keeps it), filling most of the slide.
#pragma once

#include <memory>
#include <string>

#include "presentation.hpp"
#include "support/photo_jpeg.hpp"

namespace kstv::bench {

inline kestova::slides::Presentation photo_deck(int slides, int width, int height, const std::string& scratch) {
    using namespace kestova::slides;
    Presentation deck;
    for (int i = 0; i < slides; ++i) {
        Slide& s = deck.slides.emplace_back();
        s.boxes.push_back(make_text_box(0.05f, 0.02f, 0.9f, 0.1f, "Photo " + std::to_string(i + 1), 0, true, 0, 0));
        Picture p;
        p.x = 0.05f, p.y = 0.14f, p.w = 0.9f, p.h = 0.8f;
        p.px_width = width;
        p.px_height = height;
        p.source = std::make_shared<const std::vector<uint8_t>>(photo_jpeg(i, width, height, scratch));
        p.source_ext = "jpg";
        s.pictures.push_back(std::move(p));
    }
    return deck;
}

}  // namespace kstv::bench
