// kstv_path_op: boolean operations on paths through Clipper. Curves are flattened at a fixed
// tolerance and coordinates scaled to Clipper's integers; results are polygons.
#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <new>

#include "path.hpp"

namespace kestova::ui::internal {

namespace {

// Clipper works on integers: 1/1024 of a unit keeps sub-pixel detail.
constexpr double kScale = 1024.0;
// Beyond this a coordinate is not a drawing any more; the limit keeps the scaled values far inside
// the range Clipper accepts (it throws past 2^62) and the float-to-integer cast defined.
constexpr double kMaxCoordinate = 1e9;
// Largest distance between a flattened curve and the true curve, in units.
constexpr double kTolerance = 0.05;

struct Point {
    double x, y;
};

ClipperLib::IntPoint to_int(Point p) {
    return ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                                static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
}

// Segments needed for a curve whose control polygon deviates by `deviation` from its chord.
int segments_for(double deviation) {
    const int n = static_cast<int>(std::ceil(std::sqrt(deviation / kTolerance)));
    return std::clamp(n, 1, 1024);
}

void flatten_cubic(ClipperLib::Path& out, Point p0, Point p1, Point p2, Point p3) {
    const double dx = std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
    const double dy = std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
    const int n = segments_for(0.75 * std::hypot(dx, dy));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(to_int({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y}));
    }
}

void flatten_quad(ClipperLib::Path& out, Point p0, Point p1, Point p2) {
    const int n = segments_for(0.25 * std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, u = 1 - t;
        out.push_back(to_int({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y}));
    }
}

bool in_range(const std::vector<PathCommand>& commands) {
    for (const PathCommand& c : commands)
        for (int i = 0; i < coordinate_count(c.verb); ++i)
            if (!std::isfinite(c.pts[i]) || std::abs(c.pts[i]) > kMaxCoordinate) return false;
    return true;
}

// Closed polygons of a path; every contour counts as closed, as when it is filled.
ClipperLib::Paths polygons_of(const std::vector<PathCommand>& commands) {
    ClipperLib::Paths result;
    ClipperLib::Path current;
    Point start{0, 0}, last{0, 0};
    auto finish = [&] {
        if (current.size() >= 3) result.push_back(std::move(current));
        current.clear();
    };
    auto ensure_open = [&] {
        if (!current.empty()) return;
        current.push_back(to_int(start));
        last = start;
    };
    for (const PathCommand& c : commands) {
        const float* p = c.pts;
        switch (c.verb) {
            case Verb::move:
                finish();
                start = last = {p[0], p[1]};
                current.push_back(to_int(start));
                break;
            case Verb::line:
                ensure_open();
                last = {p[0], p[1]};
                current.push_back(to_int(last));
                break;
            case Verb::quad:
                ensure_open();
                flatten_quad(current, last, {p[0], p[1]}, {p[2], p[3]});
                last = {p[2], p[3]};
                break;
            case Verb::cubic:
                ensure_open();
                flatten_cubic(current, last, {p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]});
                last = {p[4], p[5]};
                break;
            case Verb::close:
                finish();
                last = start;
                break;
        }
    }
    finish();
    return result;
}

ClipperLib::PolyFillType fill_type(const kstv_path* path) {
    return path->fill_rule == 1 ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API kstv_path* kstv_path_op(const kstv_path* a, const kstv_path* b, int32_t op) {
    static constexpr ClipperLib::ClipType kOps[] = {ClipperLib::ctUnion, ClipperLib::ctIntersection,
                                                    ClipperLib::ctDifference, ClipperLib::ctXor};
    if (a == nullptr || b == nullptr || op < 0 || op > 3) return nullptr;
    if (!in_range(a->commands) || !in_range(b->commands)) return nullptr;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(polygons_of(a->commands), ClipperLib::ptSubject, true);
        clipper.AddPaths(polygons_of(b->commands), ClipperLib::ptClip, true);
        ClipperLib::Paths solution;
        if (!clipper.Execute(kOps[op], solution, fill_type(a), fill_type(b))) return nullptr;
        auto* result = new kstv_path();
        for (const ClipperLib::Path& polygon : solution) {
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                const float x = static_cast<float>(polygon[i].X / kScale), y = static_cast<float>(polygon[i].Y / kScale);
                result->commands.push_back(PathCommand{i == 0 ? Verb::move : Verb::line, {x, y}});
            }
            result->commands.push_back(PathCommand{Verb::close, {}});
        }
        return result;
    } catch (...) {
        // Clipper reports coordinate-range and internal failures by throwing; memory may run out.
        return nullptr;
    }
}
