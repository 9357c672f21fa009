// The shape classifier and renderer: each kind's geometry in picture coordinates (v, c the last
// column and row, cx, cy the centre), the polygon vertex lists, and the border distance that
// decides the outline.
#include "shapes.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::calc {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kQuarterTurn = 1.5707963268;

struct Names {
    const char* english;
    const char* spanish;
};
// Indexed by kind, so the order must match the case numbers in polygon and classify and the preset
// table.
constexpr Names kNames[kShapeKinds] = {
    {"Rectangle", "Rect\xC3\xA1ngulo"},
    {"Rounded Rectangle", "Rect\xC3\xA1ngulo redondeado"},
    {"Ellipse", "Elipse"},
    {"Triangle", "Tri\xC3\xA1ngulo"},
    {"Right Triangle", "Tri\xC3\xA1ngulo rect\xC3\xA1ngulo"},
    {"Diamond", "Rombo"},
    {"Parallelogram", "Paralelogramo"},
    {"Trapezoid", "Trapecio"},
    {"Pentagon", "Pent\xC3\xA1gono"},
    {"Hexagon", "Hex\xC3\xA1gono"},
    {"Right Arrow", "Flecha derecha"},
    {"Left Arrow", "Flecha izquierda"},
    {"Up Arrow", "Flecha arriba"},
    {"Down Arrow", "Flecha abajo"},
    {"Process", "Proceso"},
    {"Decision", "Decisi\xC3\xB3n"},
    {"Terminator", "Terminador"},
    {"Data", "Datos"},
    {"Rectangular Callout", "Llamada rectangular"},
    {"Rounded Callout", "Llamada redondeada"},
    {"5-Point Star", "Estrella de 5 puntas"},
    {"4-Point Star", "Estrella de 4 puntas"},
    {"6-Point Star", "Estrella de 6 puntas"},
    {"Banner", "Cinta"},
};

// The picture's frame of reference for one size.
struct ShapeFrame {
    // Pixel positions run from 0 to the last index, hence the minus one: a 160 x 100 picture has v
    // = 159, c = 99 and its centre at (79.5, 49.5), between pixels. A side of one pixel gives 0,
    // which the divisions below have to allow for.
    double v, c, cx, cy;
    explicit ShapeFrame(int32_t w, int32_t h)
        : v(w - 1), c(h - 1), cx((w - 1) / 2.0), cy((h - 1) / 2.0) {}
    double radius() const { return std::min(v, c) / 2; }
};

using Points = std::vector<double>;

// Points round the centre at `count` angles a = i * step - a quarter turn, the radius alternating
// between `outer` (even i) and `inner` (odd i).
Points star(const ShapeFrame& f, int32_t count, double step, double outer, double inner) {
    // Rows grow downwards, so the quarter turn taken off puts point 0 straight above the centre
    // and the rest follow clockwise. Tips and notches alternate properly only with an even count;
    // the pentagon passes 5 with equal radii, where the alternation has no effect.
    Points p;
    p.reserve(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
        const double a = i * step - kQuarterTurn;
        const double r = i % 2 == 0 ? outer : inner;
        p.push_back(f.cx + r * std::cos(a));
        p.push_back(f.cy + r * std::sin(a));
    }
    return p;
}

// The vertices of a polygon kind; empty for the kinds with their own geometry.
Points polygon(ShapeKind kind, const ShapeFrame& f) {
    const double v = f.v, c = f.c, cx = f.cx, cy = f.cy, R = f.radius();
    // Upper and lower edge of a horizontal arrow's shaft, which is half the picture's height: rows
    // 24.75 and 74.25 when c is 99.
    const double m1 = cy - 0.25 * c, m2 = cy + 0.25 * c;
    // Each list walks round the border as x, y pairs. The last vertex is not repeated, since
    // point_in_polygon joins it to the first itself.
    switch (kind) {
        case 4: return {0, 0, 0, c, v, c};
        case 5:
        case 15: return {cx, 0, v, cy, cx, c, 0, cy};
        case 6:
        case 17: return {0.22 * v, 0, v, 0, v - 0.22 * v, c, 0, c};
        case 7: return {0.22 * v, 0, v - 0.22 * v, 0, v, c, 0, c};
        // The step is a fifth of a full turn, 72 degrees.
        case 8: return star(f, 5, 1.2566370614, R, R);
        case 9: return {0.25 * v, 0, v - 0.25 * v, 0, v, cy, v - 0.25 * v, c, 0.25 * v, c, 0, cy};
        case 10: return {0, m1, 0.6 * v, m1, 0.6 * v, 0, v, cy, 0.6 * v, c, 0.6 * v, m2, 0, m2};
        case 11: return {v, m1, 0.4 * v, m1, 0.4 * v, 0, 0, cy, 0.4 * v, c, 0.4 * v, m2, v, m2};
        case 12:
            return {cx - 0.25 * v, c, cx - 0.25 * v, 0.4 * c, 0, 0.4 * c, cx, 0,
                    v, 0.4 * c, cx + 0.25 * v, 0.4 * c, cx + 0.25 * v, c};
        case 13:
            return {cx - 0.25 * v, 0, cx - 0.25 * v, 0.6 * c, 0, 0.6 * c, cx, c,
                    v, 0.6 * c, cx + 0.25 * v, 0.6 * c, cx + 0.25 * v, 0};
        case 18: return {0, 0, v, 0, v, 0.72 * c, 0.42 * v, 0.72 * c, 0.2 * v, c, 0.28 * v, 0.72 * c, 0, 0.72 * c};
        // Ten steps of 36 degrees: five tips at R and five notches at 0.4 R.
        case 20: return star(f, 10, kPi / 5, R, 0.4 * R);
        case 21: return star(f, 8, 0.7853981634, R, 0.38 * R);
        case 22: return star(f, 12, kPi / 6, R, 0.55 * R);
        case 23: return {0, 0.18 * c, 0.12 * v, cy, 0, 0.82 * c, v, 0.82 * c, v - 0.12 * v, cy, v, 0.18 * c};
        default: return {};
    }
}

// An ellipse centred at (ex, ey) with half axes rx, ry (each at least 1 for the division); the
// outline is the ring outside (1 - t / r) of the smaller radius.
ShapePixel ellipse(double x, double y, double ex, double ey, double rx, double ry, double t) {
    const double nx = (x - ex) / std::max(rx, 1.0), ny = (y - ey) / std::max(ry, 1.0);
    const double e = nx * nx + ny * ny;
    if (e > 1) return {};
    const double r = std::min(rx, ry);
    // The ring is a share of the radius, not a fixed width. With half axes 79.5 and 49.5 and t =
    // 2, k is about 0.96, so pixels with e from about 0.921 up are outline: 2 pixels thick at the
    // top but about 3.2 at the sides.
    const double k = r <= 0 ? 0 : 1 - t / r;
    return {true, k * k <= e};
}

// For a pixel already known to be inside. The comparison is strict, so with t = 2 a rectangle's
// border takes the pixels at distances 0 and 1.
ShapePixel by_distance(double distance, double t) { return {true, distance < t}; }

// Every kind's pixel, given the frame, the polygon of a polygon kind and the outline width.
ShapePixel classify(ShapeKind kind, const ShapeFrame& f, const Points& poly, int32_t ix, int32_t iy, double t) {
    const double x = ix, y = iy, v = f.v, c = f.c, cx = f.cx, cy = f.cy;
    const double d_rect = std::min({x, v - x, y, c - y});
    switch (kind) {
        case 0:
        case 14: return by_distance(d_rect, t);
        case 1: {
            // A fifth of the shorter side in whole pixels: 20 for 160 x 100. Below 5 pixels it is
            // 0 and the corners stay square.
            const int32_t r = static_cast<int32_t>(std::min(v + 1, c + 1)) / 5;
            // Distances to the nearer side fold the four corners into one. With r = 20, pixel (5,
            // 5) is about 21.2 from the arc's centre and so outside, while (6, 6) is about 19.8
            // and falls on the outline.
            const double ex = std::min(x, v - x), ey = std::min(y, c - y);
            if (r > 0 && ex < r && ey < r) {
                const double q = std::sqrt((r - ey) * (r - ey) + (r - ex) * (r - ex));
                if (q > r) return {};
                return by_distance(r - q, t);
            }
            return by_distance(d_rect, t);
        }
        case 2: return ellipse(x, y, cx, cy, cx, cy, t);
        case 3: {
            // Half the triangle's width at this row, 0 at the top and cx at the bottom. The
            // divisor of 1 keeps a one-row picture from dividing by zero.
            const double hw = y / (c >= 1 ? c : 1) * cx;
            if (x < cx - hw || x > cx + hw) return {};
            // The distances to the slanted sides are taken along the row, not at right angles to
            // them.
            return by_distance(std::min({x - (cx - hw), cx + hw - x, c - y}), t);
        }
        case 16: {
            // Between the two cap centres only the top and bottom edges count. For 160 x 100 the
            // centres are at x = 49.5 and 109.5; beyond them a pixel is measured against a half
            // circle of radius cy.
            if (x >= cy && x <= v - cy) return by_distance(std::min(y, c - y), t);
            const double ox = x < cy ? cy : v - cy;
            const double q = std::hypot(x - ox, y - cy);
            if (q > cy) return {};
            return by_distance(cy - q, t);
        }
        case 19: {
            // The balloon is an ellipse over the top 72% of the height. The tail's base lies at
            // 0.9 of that, inside the ellipse, so the two overlap without a gap. The tail is
            // tested first and decides the pixels they share.
            const double j = 0.72 * c;
            const double tail[6] = {0.2 * v, c, 0.28 * v, 0.9 * j, 0.42 * v, 0.9 * j};
            const PolygonHit hit = point_in_polygon(tail, 3, x, y);
            if (hit.inside) return by_distance(hit.distance, t);
            return ellipse(x, y, cx, j / 2, cx, j / 2, t);
        }
        default: {
            // Reached by kinds outside 0..23, for which polygon returns no vertices.
            if (poly.empty()) return {};
            const PolygonHit hit = point_in_polygon(poly.data(), static_cast<int32_t>(poly.size() / 2), x, y);
            if (!hit.inside) return {};
            return by_distance(hit.distance, t);
        }
    }
}

bool in_picture(int32_t w, int32_t h, int32_t x, int32_t y) { return w >= 1 && h >= 1 && x >= 0 && x < w && y >= 0 && y < h; }

}  // namespace

const char* shape_kind_name(ShapeKind kind, bool spanish) {
    if (kind < 0 || kind >= kShapeKinds) return "";
    return spanish ? kNames[kind].spanish : kNames[kind].english;
}

PolygonHit point_in_polygon(const double* points, int32_t count, double x, double y) {
    PolygonHit out;
    if (points == nullptr || count < 3) return out;
    double nearest = 1e30;
    // j trails i by one and starts at the last point, which brings in the closing edge.
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        const double xi = points[2 * i], yi = points[2 * i + 1];
        const double xj = points[2 * j], yj = points[2 * j + 1];
        // Only edges that span this row count. Treating a vertex on the row as below it for both
        // its edges means that a ray through a vertex is not counted twice where the border passes
        // through.
        if ((y < yi) != (y < yj)) {
            double denominator = yj - yi;
            if (denominator == 0) denominator = 1e-9;
            // Flips for each edge to the right of the point. In a square from 0 to 10, point (5,
            // 5) has one such edge and ends up inside.
            if (x < (xj - xi) * (y - yi) / denominator + xi) out.inside = !out.inside;
        }
        const double dx = xj - xi, dy = yj - yi, length2 = dx * dx + dy * dy;
        // Position of the closest point along the edge, clamped so that it stays between the end
        // points. An edge of no length, as when a tiny picture makes a star's points coincide, is
        // measured to its one point.
        const double u = length2 == 0 ? 0 : std::clamp(((x - xi) * dx + (y - yi) * dy) / length2, 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(x - (xi + u * dx), y - (yi + u * dy)));
    }
    out.distance = nearest;
    return out;
}

// Builds the vertex list anew for each call, so whole pictures should go through render_shape. The
// width is used as given here, while render_shape raises it to at least 1.
ShapePixel shape_pixel(ShapeKind kind, int32_t w, int32_t h, int32_t x, int32_t y, double t) {
    if (!in_picture(w, h, x, y)) return {};
    const ShapeFrame f(w, h);
    return classify(kind, f, polygon(kind, f), x, y, t);
}

std::vector<uint32_t> render_shape(ShapeKind kind, int32_t w, int32_t h, uint32_t fill, uint32_t outline,
                                   double outline_width) {
    if (w < 1 || h < 1) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // An unknown kind still gets a full-size transparent picture; only a bad size gives an empty
    // vector.
    if (kind < 0 || kind >= kShapeKinds) return pixels;
    const double t = std::max(outline_width, 1.0);
    const ShapeFrame f(w, h);
    const Points poly = polygon(kind, f);  // once per picture, not per pixel
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const ShapePixel p = classify(kind, f, poly, x, y, t);
            if (p.inside) pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = p.on_outline ? outline : fill;
        }
    return pixels;
}

std::vector<uint32_t> render_line_picture() {
    constexpr int32_t w = kShapeWidth, h = kShapeHeight;
    // length2 is 151 * 151 + 91 * 91 and must change along with dx and dy.
    constexpr double x0 = 4, y0 = 4, dx = 151, dy = 91, length2 = 31082;
    // The alpha byte is cleared so that the fading edge can put its own there.
    constexpr uint32_t kColour = kShapeOutline & 0x00FFFFFFu;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double u = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
            const double d = std::hypot(x - (x0 + dx * u), y - (y0 + dy * u));
            uint32_t& p = pixels[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
            if (d <= 1.1) p = kShapeOutline;
            else if (d < 2.1) p = (static_cast<uint32_t>((2.1 - d) * 255 + 0.5) << 24) | kColour;
        }
    return pixels;
}

}  // namespace kestova::calc
