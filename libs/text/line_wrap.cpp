#include "line_wrap.hpp"

namespace kestova::text::internal {

namespace {

// The remembered break opportunity: the last space cluster on the current line.
struct Space {
    bool set = false;
    uint32_t cluster = 0;
    std::size_t glyph = 0;   // its first glyph
    float width_before = 0;  // line width before the space
    float advance = 0;       // advances of the space cluster's glyphs
};

// Where the cluster of glyph i ends: the next glyph's cluster, or the end of the text.
uint32_t cluster_end(const ShapedGlyphs& glyphs, std::size_t i, std::size_t text_size) {
    for (std::size_t j = i + 1; j < glyphs.size(); ++j)
        if (glyphs.cluster(j) != glyphs.cluster(i)) return glyphs.cluster(j);
    return static_cast<uint32_t>(text_size);
}

}  // namespace

int32_t wrap_lines(const ShapedGlyphs& glyphs, std::string_view text, float max_width, int32_t* breaks,
                   int32_t capacity) {
    int32_t written = 0;
    int64_t last_break = -1;     // breaks must grow strictly; the first may be 0
    float width = 0;             // of the current line
    float cluster_before = 0;    // line width before the current cluster began
    Space space;

    for (std::size_t i = 0; i < glyphs.size() && written < capacity; ++i) {
        const uint32_t cluster = glyphs.cluster(i);
        const float advance = glyphs.x_advance(i);
        // A break may only fall where a cluster begins: never between a base and its marks.
        const bool cluster_start = i == 0 || cluster != glyphs.cluster(i - 1);
        if (cluster_start) {
            cluster_before = width;
            if (cluster < text.size() && text[cluster] == ' ') space = {true, cluster, i, width, 0};
        }
        if (space.set && cluster == space.cluster) space.advance += advance;
        width += advance;
        if (!(width > max_width)) continue;

        if (space.set) {
            // The next line starts after the space, which stays at the end of this one.
            const uint32_t at = cluster_end(glyphs, space.glyph, text.size());
            if (static_cast<int64_t>(at) > last_break) {
                breaks[written++] = static_cast<int32_t>(at);
                last_break = at;
                // Subtracted one after the other, so the widths round as the line's did.
                width = width - space.width_before - space.advance;
                cluster_before = cluster_before - space.width_before - space.advance;
                space.set = false;
                continue;
            }
        }
        if (static_cast<int64_t>(cluster) > last_break) {
            // The overflowing cluster begins the next line.
            breaks[written++] = static_cast<int32_t>(cluster);
            last_break = cluster;
            width = cluster_start ? advance : width - cluster_before;
            cluster_before = 0;
            space.set = false;
        }
        // Otherwise the cluster already begins its line and is wider than it: it stays.
    }
    return written;
}

}  // namespace kestova::text::internal
