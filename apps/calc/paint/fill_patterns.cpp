#include "fill_patterns.hpp"

#include <algorithm>

namespace kestova::calc {

namespace {

// The share of the pattern's colour in the grey kinds, by kind; 0 for the kinds drawn as lines.
double grey_share(int32_t kind) {
    switch (kind) {
        case 2: return 0.5;     // mediumGray
        case 3: return 0.75;    // darkGray
        case 4: return 0.25;    // lightGray
        case 17: return 0.125;  // gray125
        case 18: return 0.0625; // gray0625
        default: return 0;
    }
}

uint32_t mix(uint32_t over, uint32_t under, double share) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        out |= static_cast<uint32_t>(a * share + b * (1 - share) + 0.5) << shift;
    }
    return out;
}

}  // namespace

PatternLook pattern_look(const CellStyle& st, double x, double y, double w, double h, double step) {
    PatternLook look;
    const int32_t kind = st.fill_pattern;
    if (st.fill_color != 0 || kind < 2 || kind > 18 || !(w > 0) || !(h > 0) || !(step > 0)) return look;
    look.background = st.pattern_background;
    look.color = st.pattern_color != 0 ? st.pattern_color : 0xFF000000u;
    if (const double share = grey_share(kind); share > 0) {
        look.shade = mix(look.color, look.background != 0 ? look.background : 0xFFFFFFFFu, share);
        return look;
    }
    // Dark kinds (5 to 10) draw thick lines, light ones (11 to 16) thin lines.
    const bool dark = kind <= 10;
    const int32_t shape = dark ? kind - 5 : kind - 11;  // 0 horizontal, 1 vertical, 2 down, 3 up, 4 grid, 5 trellis
    look.width = dark ? step / 2 : step / 4;
    const bool horizontal = shape == 0 || shape == 4, vertical = shape == 1 || shape == 4;
    const bool down = shape == 2 || shape == 5, up = shape == 3 || shape == 5;
    if (horizontal)
        for (double at = step / 2; at < h; at += step) look.lines.push_back({x, y + at, x + w, y + at});
    if (vertical)
        for (double at = step / 2; at < w; at += step) look.lines.push_back({x + at, y, x + at, y + h});
    // Diagonals at 45 degrees, cut to the rectangle.
    if (down)
        for (double k = -h + step / 2; k < w; k += step) {
            const double sx = std::max(k, 0.0), sy = std::max(-k, 0.0);
            const double len = std::min(w - sx, h - sy);
            if (len > 0) look.lines.push_back({x + sx, y + sy, x + sx + len, y + sy + len});
        }
    if (up)
        for (double k = step / 2; k < w + h; k += step) {
            const double y0 = std::max(0.0, k - w), y1 = std::min(h, k);
            if (y1 > y0) look.lines.push_back({x + k - y0, y + y0, x + k - y1, y + y1});
        }
    return look;
}

}  // namespace kestova::calc
