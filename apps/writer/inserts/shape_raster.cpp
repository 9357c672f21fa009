/*
 * Turns shape kinds and typed points into pixel buffers. Each gallery or basic shape is a
 * yes-or-no test for a point; the rasterisers run it at every pixel centre and again a few pixels
 * to each side, so that the outline falls out of the same test with no separate geometry. Freeform
 * drawings go another way: text is parsed into points, these are scaled to the canvas, and the
 * area is filled before the segments are stamped over it. The functions share no state, and the
 * caller owns each returned buffer.
 */
#include "shape_raster.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "drawing_helpers.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace shapes {

namespace {

// 2^28 pixels, for example 16384 x 16384, which is 1 GiB at four bytes each.
constexpr int64_t kMaxPixels = int64_t{1} << 28;

// Even-odd crossings of the polygon's edges (each vertex joined to the one before it, the first
// to the last).
bool polygon_inside(const Point* v, size_t n, double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last vertex, which closes the polygon. With n = 0 the
    // start value wraps, but the loop does not run.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        // Only an edge with its ends on different sides of y gets as far as the division, so a
        // level edge cannot divide by zero. For the edge (0,0) to (10,10) at y = 5 the crossing is
        // at x = 5: a point at x = 3 toggles, one at x = 7 does not.
        if ((y < v[i].y) != (y < v[j].y) && x < v[j].x + (y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y))
            inside = !inside;
    }
    return inside;
}

bool star_inside(double x, double y, double w, double h) {
    const double cx = w / 2, cy = h / 2;
    // In a 400 x 300 box the tips lie 142 from the centre and the notches 63.9.
    const double outer = std::min(w, h) * 0.5 - 8;
    Point vertex[10];
    for (int k = 0; k < 10; ++k) {
        // Steps of 36 degrees from -90. As y grows downwards, the first tip points up; even k are
        // tips, odd k notches.
        const double a = k * 0.62831855 - 1.5707963;
        const double r = k % 2 == 0 ? outer : 0.45 * outer;
        vertex[k] = {cx + r * std::cos(a), cy + r * std::sin(a)};
    }
    return polygon_inside(vertex, 10, x, y);
}

// The share (0 to 1) of a head's half-height left at distance `along` from its base over its
// length; a head of no length has none.
double head_share(double along, double length) { return length > 0 ? 1 - along / length : -1; }

uint32_t* allocate(int32_t width, int32_t height) {
    // The product is formed in 64 bits, so large sides cannot overflow before the comparison.
    if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxPixels) return nullptr;
    // calloc clears the buffer, so a pixel the rasterisers skip stays fully transparent.
    return static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4));
}

}  // namespace

uint32_t shape_color(uint32_t accent) { return accent != 0 ? accent : kDefaultShapeColor; }

// The shift drops each channel's lowest bit into the top of its neighbour, and the mask clears it
// there: 0xFF0078D7 becomes 0xFF003C6B.
uint32_t rim_color(uint32_t color) { return ((color >> 1) & 0x7F7F7Fu) | 0xFF000000u; }

bool basic_inside(int32_t kind, double x, double y, double w, double h) {
    constexpr double m = 8;
    const double cx = w / 2, cy = h / 2, rx = w / 2 - m, ry = h / 2 - m;
    // Half-open on both axes: the left and top limits belong to the box, the right and bottom ones
    // do not.
    const bool in_box = m <= x && x < w - m && m <= y && y < h - m;
    switch (kind) {
    case 0: return in_box;
    case 1: {
        if (!in_box) return false;
        // dx and dy measure how far the point lies outside the box shrunk by the 36-pixel corner
        // radius; 1296 is 36 squared. At width 400, x = 10 gives dx = 34: inside halfway down,
        // where dy is 0, but outside at y = 10.
        const double dx = std::max({x - (w - m - 36), (m + 36) - x, 0.0});
        const double dy = std::max({y - (h - m - 36), (m + 36) - y, 0.0});
        return dx * dx + dy * dy <= 1296;
    }
    case 2: {
        // A side of 16 pixels or less leaves nothing between the margins, and the divisions below
        // need positive radii.
        if (rx <= 0 || ry <= 0) return false;
        const double ey = (y - cy) / ry, ex = (x - cx) / rx;
        return ey * ey + ex * ex <= 1;
    }
    // The half-width grows from 0 at the top margin to rx at the bottom. The range test comes
    // first and implies h > 16, so the division is by a positive number.
    case 3: return m <= y && y < h - m && (y - m) / (h - 2 * m) * rx >= std::fabs(x - cx);
    case 4: return rx > 0 && ry > 0 && std::fabs(y - cy) / ry + std::fabs(x - cx) / rx <= 1;
    case 5: {
        if (!(m <= x && x < w - m)) return false;
        const double e = 0.6 * w;
        if (x < e) return std::fabs(y - cy) <= 0.18 * h;
        // The head takes the last 40 percent of the width, less the margin. In a 400 x 300 box it
        // starts at 240 and is 152 long, so at x = 316 half of ry, 71, is left.
        return head_share(x - e, w - m - e) * ry >= std::fabs(y - cy);
    }
    case 6: return star_inside(x, y, w, h);
    // Kinds of 7 and above are the line, 10 pixels thick; negative kinds are outside everywhere.
    default: return kind >= 7 && std::fabs(y - cy) <= 5 && m <= x && x < w - m;
    }
}

bool arrow_inside(int32_t kind, double x, double y) {
    constexpr double W = kGalleryWidth, H = kGalleryHeight, m = 8, cx = 200, cy = 150, t = 48, hh = 102;
    switch (kind) {
    case 0: {  // right
        if (!(m <= x && x < W - m)) return false;
        // The shaft meets the head at x = 240. Halfway along the 152-pixel head, at 316, the
        // allowed distance from the axis is 51.
        const double v = 0.6 * W, d = std::fabs(y - cy);
        return x < v ? d <= t : d <= head_share(x - v, W - m - v) * hh;
    }
    case 1: {  // left
        if (!(m <= x && x < W - m)) return false;
        // The mirror image: the head lies left of 160 and narrows towards x = 8.
        const double v = 0.4 * W, d = std::fabs(y - cy);
        return x > v ? d <= t : d <= head_share(v - x, v - m) * hh;
    }
    case 2: {  // up
        if (!(m <= y && y < H - m)) return false;
        const double v = 0.4 * H, d = std::fabs(x - cx);
        return y > v ? d <= t : d <= head_share(v - y, v - m) * hh;
    }
    case 3: {  // down
        if (!(m <= y && y < H - m)) return false;
        const double v = 0.6 * H, d = std::fabs(x - cx);
        return y < v ? d <= t : d <= head_share(y - v, H - m - v) * hh;
    }
    case 4:    // left-right
    case 5: {  // up-down: the same along the height
        // Swapping the axes lets one set of tests serve both double arrows.
        const double along = kind == 4 ? x : y, across = kind == 4 ? y : x;
        const double length = kind == 4 ? W : H, middle = kind == 4 ? cy : cx;
        if (!(m <= along && along < length - m)) return false;
        // The shaft spans 28 to 72 percent of the length: 112 to 288 across the width, or 84 to
        // 216 down the height, with a head beyond each end.
        const double v = 0.28 * length, w = 0.72 * length, d = std::fabs(across - middle);
        if (v <= along && along <= w) return d <= t;
        if (along < v) return d <= head_share(v - along, v - m) * hh;
        return d <= head_share(along - w, length - m - w) * hh;
    }
    case 6: {  // bent: upright stem, bar to the right, head pointing right
        // The stem is centred on x = 128 and the bar on y = 102, where the stem also begins, so
        // the two overlap in the corner without a gap.
        if (std::fabs(x - 0.32 * W) <= t && 0.34 * H <= y && y < H - m) return true;
        const double d = std::fabs(y - 0.34 * H);
        if (d <= t && 0.32 * W <= x && x < 0.7 * W) return true;
        // The head follows the bar from x = 280 and narrows to its point at 392.
        if (0.7 * W <= x && x < W - m) return d <= head_share(x - 0.7 * W, W - m - 0.7 * W) * hh;
        return false;
    }
    case 7: {  // curved: a quarter ring around the lower-left corner point, head pointing up
        // The ring is centred on (56, 292) with radius 180, so it covers distances 132 to 228. xr
        // >= 0 and the limit on y keep just the upper right quarter.
        const double xr = x - (t + m), r = 0.6 * H;
        if (xr >= 0 && y <= H - m && std::fabs(std::sqrt((y - (H - m)) * (y - (H - m)) + xr * xr) - r) <= t)
            return true;
        const double y0 = H - m - r;
        // The head's base is at y0 = 112, the ring's upper end, and its tip 102 higher at y = 10.
        // Below the base max() yields 0, so the head keeps its full width, capped at 91.8 each
        // way, for another 48 pixels and overlaps the ring.
        return std::fabs(xr) <= 0.9 * hh && y0 - hh <= y && y <= y0 + t &&
               std::fabs(xr) <= (1 - std::max(y0 - y, 0.0) / hh) * hh;
    }
    default: return false;
    }
}

bool flowchart_inside(int32_t kind, double x, double y) {
    constexpr double W = kGalleryWidth, H = kGalleryHeight, m = 10, cx = 200, cy = 150;
    constexpr double r = H / 2 - m;  // the end caps' radius
    const bool rows = m <= y && y < H - m;
    switch (kind) {
    case 0: return m <= x && x < W - m && rows;
    case 1: return std::fabs(y - cy) / (H / 2 - m) + std::fabs(x - cx) / (W / 2 - m) <= 1;
    case 2: {  // terminator
        if (!rows) return false;
        // Between x = 150 and 250 the row test is enough. Outside that, the nearer cap centre
        // decides: (20, 150) is 130 from (150, 150), within the radius of 140.
        if (m + r <= x && x <= W - m - r) return true;
        const double ex = x < m + r ? m + r : W - m - r;
        return std::hypot(x - ex, y - cy) <= r;
    }
    case 3: {  // data: slanted by 60 pixels
        if (!rows) return false;
        // s runs from 0 at the top to 1 at the bottom, so the sides move from 70 and 390 to 10 and
        // 330.
        const double s = (y - m) / (H - 2 * m);
        return (1 - s) * 60 + m <= x && x <= W - m - 60 * s;
    }
    case 4:  // document: a wavy lower edge
        // The lower edge swings by 18 around y = 266 in one full sine wave, so it stays between
        // 248 and 284. This case does not use rows, since the wave replaces the straight lower
        // limit.
        return m <= x && x < W - m && y >= m &&
               y < 18 * std::sin(2 * M_PI * (x - m) / (W - 2 * m)) + (H - m - 24);
    case 5: {  // preparation: 60-pixel points
        if (!rows) return false;
        // The inset is 60 at the top and bottom and 0 at mid-height, which makes the points: the
        // left side goes from x = 70 to 10 and back.
        const double s = 60 * std::fabs(y - cy) / (H / 2 - m);
        return s + m <= x && x <= W - m - s;
    }
    case 6: return std::hypot(x - cx, y - cy) <= std::min(H / 2 - m, W / 2 - m);
    case 7: {  // delay: a semicircular right end
        if (!rows || x < m) return false;
        // Left of x = 250 the shape is a plain rectangle; beyond it the circle around (250, 150)
        // takes over.
        const double c = W - m - r;
        return x <= c || std::hypot(x - c, y - cy) <= r;
    }
    default: return false;
    }
}

uint32_t* rasterize_gallery(Gallery gallery, int32_t kind, uint32_t color) {
    if (kind < 0 || kind > 7) return nullptr;
    uint32_t* pixels = allocate(kGalleryWidth, kGalleryHeight);
    if (pixels == nullptr) return nullptr;
    const auto inside = [&](double x, double y) {
        return gallery == Gallery::arrows ? arrow_inside(kind, x, y) : flowchart_inside(kind, x, y);
    };
    const uint32_t rim = rim_color(color);
    for (int32_t row = 0; row < kGalleryHeight; ++row)
        for (int32_t col = 0; col < kGalleryWidth; ++col) {
            const double x = col + 0.5, y = row + 0.5;
            if (!inside(x, y)) continue;
            // The probes use the inside test, not pixels already written, so the result does not
            // depend on the drawing order and the rim stays within the outline.
            const bool edge = !inside(x - 3, y) || !inside(x + 3, y) || !inside(x, y - 3) || !inside(x, y + 3);
            pixels[static_cast<size_t>(row) * kGalleryWidth + static_cast<size_t>(col)] = edge ? rim : color;
        }
    return pixels;
}

bool leading_decimal(const std::string& text, double* value) {
    size_t i = 0;
    // Blanks and the sign are handled by hand, because std::from_chars accepts neither leading
    // blanks nor a plus.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    // std::from_chars would also accept "inf" and "nan", so a digit, or a point followed by one,
    // is required first: ".5" passes, "." does not.
    if (!digit(i) && !(i < text.size() && text[i] == '.' && digit(i + 1))) return false;
    // Hexadecimal forms are not decimal numbers.
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) return false;
    double v = 0;
    const auto [stop, error] = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: a negative exponent makes it 0, else infinite.
        const char* e = stop;
        while (e > text.data() + i && *(e - 1) != 'e' && *(e - 1) != 'E') --e;
        // std::from_chars leaves v unchanged when out of range, so the exponent's sign decides:
        // "1e-400" gives 0 and "1e400" infinity.
        const bool tiny = e > text.data() + i && e < stop && *e == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return false;
    }
    *value = negative ? -v : v;
    return true;
}

std::vector<Point> parse_freeform_points(const std::string& text) {
    std::vector<Point> points;
    size_t start = 0;
    while (start < text.size()) {
        // With no further separator, find_first_of returns npos; the minimum makes the last token
        // run to the end of the text.
        const size_t end = std::min(text.find_first_of(" \t;\n", start), text.size());
        const std::string token = text.substr(start, end - start);
        start = end + 1;
        // Separators in a row produce empty tokens, which the missing comma filters out.
        const size_t comma = token.find(',');
        if (comma == std::string::npos) continue;
        Point p;
        // Splitting at the first comma and ignoring trailing text means "1,2,3" is read as the
        // point (1, 2).
        if (!leading_decimal(token.substr(0, comma), &p.x) || !leading_decimal(token.substr(comma + 1), &p.y)) continue;
        points.push_back(p);
    }
    return points;
}

bool freeform_closed(const std::vector<Point>& points) {
    if (points.empty()) return false;
    // The limit is strict and in typed units: a gap of 7 closes the drawing, 8 leaves it open. A
    // single point counts as closed, hence the separate count in rasterize_freeform.
    return std::fabs(points.front().x - points.back().x) < 8 && std::fabs(points.front().y - points.back().y) < 8;
}

uint32_t* rasterize_freeform(const std::vector<Point>& typed, uint32_t color) {
    constexpr size_t kSide = kFreeformCanvas;
    std::vector<Point> points;
    points.reserve(typed.size());
    // Points are limited to 0..100 before scaling, which also brings the infinities of
    // leading_decimal back onto the canvas.
    for (const Point& p : typed)
        points.push_back({freeform_to_canvas(static_cast<float>(std::clamp(p.x, 0.0, 100.0))),
                          freeform_to_canvas(static_cast<float>(std::clamp(p.y, 0.0, 100.0)))});
    std::vector<uint32_t> canvas(kSide * kSide, 0);
    // The closed test gets the typed points, because its limit of 8 would mean a different
    // distance in canvas pixels.
    if (points.size() >= 3 && freeform_closed(typed)) {
        // The colour's own alpha is replaced: 0xFF0078D7 fills as 0x400078D7.
        const uint32_t fill = (color & 0xFFFFFFu) | 0x40000000u;
        for (size_t row = 0; row < kSide; ++row)
            for (size_t col = 0; col < kSide; ++col)
                if (polygon_inside(points.data(), points.size(), static_cast<double>(col) + 0.5,
                                   static_cast<double>(row) + 0.5))
                    canvas[row * kSide + col] = fill;
    }
    // Each segment from its first point to its last in steps of about a pixel; no segment joins
    // the last point back to the first.
    for (size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1], b = points[i];
        // One step per pixel of length: offsets of 30 and 40 give 50 steps and 51 stamps. At least
        // one step keeps the division below valid and still marks two equal points.
        const int64_t n = std::max<int64_t>(1, std::llround(std::hypot(b.x - a.x, b.y - a.y)));
        for (int64_t k = 0; k <= n; ++k) {
            const double f = static_cast<double>(k) / static_cast<double>(n);
            freeform_stamp(canvas, kFreeformCanvas, kFreeformCanvas, static_cast<float>(a.x + f * (b.x - a.x)),
                           static_cast<float>(a.y + f * (b.y - a.y)), color);
        }
    }
    // The buffer is allocated after the drawing is finished, so no earlier step has to release it.
    uint32_t* pixels = allocate(kFreeformCanvas, kFreeformCanvas);
    if (pixels != nullptr) std::copy(canvas.begin(), canvas.end(), pixels);
    return pixels;
}

}  // namespace shapes

uint32_t* TextEditor::rasterize_shape(int32_t kind, int32_t width, int32_t height, bool fill_on, uint32_t fill_color,
                                      int32_t fill_opacity, uint32_t line_color, int32_t line_style,
                                      int32_t line_width) {
    // Only negative kinds are refused, because basic_inside draws each kind from 7 up as a line.
    if (kind < 0) return nullptr;
    uint32_t* pixels = shapes::allocate(width, height);
    if (pixels == nullptr) return nullptr;
    // Without a fill the value is fully transparent, yet the pixels are still visited so that the
    // outline can be drawn. An opacity of 128 turns 0xFF0078D7 into 0x800078D7.
    const uint32_t fill =
        fill_on ? (static_cast<uint32_t>(std::clamp(fill_opacity, 0, 255)) << 24) | (fill_color & 0xFFFFFFu) : 0u;
    // A thickness below 1 counts as 1; with 0 the probes would hit the point itself and find no
    // outline.
    const double t = std::max(1, line_width);
    const double w = width, h = height;
    const auto inside = [&](double x, double y) { return shapes::basic_inside(kind, x, y, w, h); };
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < width; ++col) {
            const double x = col + 0.5, y = row + 0.5;
            if (!inside(x, y)) continue;
            // Style 0 means no outline, so every inside pixel is interior and the four probes are
            // skipped.
            const bool interior =
                line_style == 0 || (inside(x - t, y) && inside(x + t, y) && inside(x, y - t) && inside(x, y + t));
            uint32_t value = fill;
            // Where dash_on reports a gap, the outline pixel keeps the fill. The line colour
            // replaces the fill and is not blended with it.
            if (!interior && dash_on(line_style, static_cast<float>(x), static_cast<float>(y))) value = line_color;
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)] = value;
        }
    return pixels;
}

}  // namespace kestova::writer
