// The WMF record loop: headers, device-context state, the object table, the drawing records in
// device units, and their normalisation into commands over the picture's frame.
#include "wmf_decoder.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kestova::calc::wmf {

namespace {

constexpr double kTwoPi = 6.28318530717958;
constexpr double kPi = 3.14159265358979323846;

// Little-endian reads; callers have checked the bounds.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const uint8_t* p) { return static_cast<uint32_t>(u16(p)) | static_cast<uint32_t>(u16(p + 2)) << 16; }
uint32_t colour(const uint8_t* p) {
    return 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// ---- Text bytes to UTF-8 ----

// The upper halves (0x80..0xFF) of the code pages, as code points; U+FFFD where a byte is undefined.
using UpperHalf = std::array<char32_t, 128>;

UpperHalf upper_half(const char* code_page) {
    UpperHalf table;
    table.fill(0xFFFD);
    iconv_t cd = iconv_open("UTF-32LE", code_page);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter Latin-1 is the nearest reading.
        for (size_t i = 0; i < 128; ++i) table[i] = static_cast<char32_t>(0x80 + i);
        return table;
    }
    for (size_t i = 0; i < 128; ++i) {
        char in = static_cast<char>(0x80 + i);
        uint8_t out[8] = {};
        char* src = &in;
        char* dst = reinterpret_cast<char*>(out);
        size_t in_left = 1, out_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &in_left, &dst, &out_left) != static_cast<size_t>(-1) && in_left == 0 &&
            out_left == sizeof out - 4)
            table[i] = static_cast<char32_t>(u32(out));
    }
    iconv_close(cd);
    return table;
}

const UpperHalf& code_page_for(uint8_t charset) {
    static const UpperHalf cp1252 = upper_half("CP1252"), cp1250 = upper_half("CP1250"),
                           cp1251 = upper_half("CP1251"), cp1253 = upper_half("CP1253"),
                           cp1254 = upper_half("CP1254");
    switch (charset) {
        case 238: return cp1250;
        case 204: return cp1251;
        case 161: return cp1253;
        case 162: return cp1254;
        default: return cp1252;
    }
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ---- Decoder helpers ----

bool shapes_full(const Decoder& d) { return d.shapes.size() >= kMaxCommands; }

// Puts a new object into the lowest free slot, or appends it; false when the table is full.
bool add_object(Decoder& d, const GdiObject& object) {
    if (!d.free_slots.empty()) {
        d.objects[*d.free_slots.begin()] = object;
        d.free_slots.erase(d.free_slots.begin());
        return true;
    }
    if (d.objects.size() >= kMaxObjects) return false;
    d.objects.push_back(object);
    return true;
}

void delete_object(Decoder& d, size_t index) {
    if (index >= d.objects.size() || d.objects[index].kind == kFree) return;
    d.objects[index] = GdiObject{};
    d.free_slots.insert(index);
}

void select_object(Decoder& d, size_t index) {
    if (index >= d.objects.size()) return;
    const GdiObject& o = d.objects[index];
    DcState& s = d.state;
    switch (o.kind) {
        case kPen:
            s.pen_color = o.pen_color;
            s.pen_width = o.pen_width;
            s.pen_null = o.pen_null;
            break;
        case kBrush:
            s.brush_color = o.brush_color;
            s.brush_null = o.brush_null;
            break;
        case kFont: s.font = o; break;
        default: break;
    }
}

GdiObject make_pen(const uint8_t* p, size_t n) {
    GdiObject o;
    o.kind = kPen;
    if (n >= 10) {
        o.pen_null = u16(p) == 5;
        o.pen_width = s16(p + 2);
        o.pen_color = colour(p + 6);
    }
    return o;
}

GdiObject make_brush(const uint8_t* p, size_t n) {
    GdiObject o;
    o.kind = kBrush;
    if (n >= 8) {
        o.brush_null = u16(p) == 1;
        o.brush_color = colour(p + 2);
    }
    return o;
}

GdiObject make_font(const uint8_t* p, size_t n) {
    GdiObject o;
    o.kind = kFont;
    if (n >= 18) {
        o.font_height = static_cast<float>(std::abs(static_cast<int32_t>(s16(p))));
        o.escapement = static_cast<float>(s16(p + 4)) / 10.0f;
        o.font_weight = u16(p + 8);
        o.italic = p[10] != 0;
        o.underline = p[11] != 0;
        o.strike_out = p[12] != 0;
        o.charset = p[13];
        size_t end = 18;
        while (end < n && p[end] != 0) ++end;
        o.face.assign(reinterpret_cast<const char*>(p + 18), end - 18);
    }
    return o;
}

void emit_text(Decoder& d, double x, double y, const uint8_t* bytes, size_t length) {
    if (shapes_full(d)) return;
    const DcState& s = d.state;
    Shape t;
    t.kind = kTextCmd;
    t.text = text_to_utf8(bytes, length, s.font.charset);
    const DevicePoint at = map_point(s, x, y);
    t.text_x = at.x;
    t.text_y = at.y;
    t.text_size = s.font.font_height;
    t.font_face = s.font.face;
    t.text_angle = s.font.escapement;
    t.text_color = s.text_color;
    t.text_style = (s.font.font_weight >= 600 ? 1u : 0u) | (s.font.italic ? 2u : 0u) | (s.font.underline ? 4u : 0u) |
                   (s.font.strike_out ? 8u : 0u);
    t.text_align = s.text_align;
    grow_bounds(d, at.x, at.y);
    const DevicePoint top = map_point(s, x, y - s.font.font_height);
    grow_bounds(d, top.x, top.y);
    d.shapes.push_back(std::move(t));
}

// A bitmap record: destination at the given parameter offsets, the DIB from `dib` to the end.
void emit_bitmap(Decoder& d, const uint8_t* p, size_t n, size_t h_at, size_t w_at, size_t y_at, size_t x_at,
                 size_t dib) {
    if (n <= dib || shapes_full(d)) return;
    int32_t pw = 0, ph = 0;
    auto pixels = std::make_shared<std::vector<uint32_t>>();
    if (!decode_dib(p + dib, n - dib, &pw, &ph, pixels.get(), d.pixels_left)) return;
    d.pixels_left -= static_cast<uint64_t>(pw) * static_cast<uint64_t>(ph);
    double dh = s16(p + h_at), dw = s16(p + w_at);
    const double y = s16(p + y_at), x = s16(p + x_at);
    if (dw == 0) dw = pw;
    if (dh == 0) dh = ph;
    const DevicePoint a = map_point(d.state, x, y), b = map_point(d.state, x + dw, y + dh);
    Shape img;
    img.kind = kImageCmd;
    img.pixels = std::move(pixels);
    img.image_width = pw;
    img.image_height = ph;
    img.image_x = std::min(a.x, b.x);
    img.image_y = std::min(a.y, b.y);
    img.image_w = std::abs(b.x - a.x);
    img.image_h = std::abs(b.y - a.y);
    grow_bounds(d, a.x, a.y);
    grow_bounds(d, b.x, b.y);
    d.shapes.push_back(std::move(img));
}

// The points of a polygon or polyline record, or false when the count reaches past the record.
bool read_points(const uint8_t* p, size_t n, std::vector<double>* points) {
    if (n < 2) return false;
    const uint64_t count = u16(p);
    if (2 + 4 * count > n) return false;
    points->resize(2 * count);
    for (uint64_t i = 0; i < count; ++i) {
        (*points)[2 * i] = s16(p + 2 + 4 * i);
        (*points)[2 * i + 1] = s16(p + 4 + 4 * i);
    }
    return true;
}

void map_all(const DcState& s, std::vector<double>& points) {
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const DevicePoint m = map_point(s, points[i], points[i + 1]);
        points[i] = m.x;
        points[i + 1] = m.y;
    }
}

// ARC, PIE and CHORD: the arc's mapped points, or empty when the record is short.
void emit_arc(Decoder& d, const uint8_t* p, size_t n, bool with_centre, bool closed) {
    if (n < 16) return;
    const double end_y = s16(p), end_x = s16(p + 2), start_y = s16(p + 4), start_x = s16(p + 6);
    const double bottom = s16(p + 8), right = s16(p + 10), top = s16(p + 12), left = s16(p + 14);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    std::vector<double> points = arc_points(d.state, cx, cy, rx, ry, std::atan2(start_y - cy, start_x - cx),
                                            std::atan2(end_y - cy, end_x - cx));
    if (with_centre) {
        const DevicePoint c = map_point(d.state, cx, cy);
        points.push_back(c.x);
        points.push_back(c.y);
    }
    const int32_t count = static_cast<int32_t>(points.size() / 2);
    emit_path(d, std::move(points), {count}, closed);
}

void handle_record(Decoder& d, uint16_t function, const uint8_t* p, size_t n) {
    DcState& s = d.state;
    switch (function) {
        case 0x001E:  // SAVEDC
            if (d.saved.size() < kMaxSavedStates) d.saved.push_back(s);
            break;
        case 0x0127:  // RESTOREDC
            if (!d.saved.empty()) {
                s = std::move(d.saved.back());
                d.saved.pop_back();
            }
            break;
        case 0x0102: if (n >= 2) s.bk_mode = s16(p); break;
        case 0x0103: if (n >= 2) s.map_mode = s16(p); break;
        case 0x0106: if (n >= 2) s.poly_fill_mode = s16(p); break;
        case 0x012E: if (n >= 2) s.text_align = u16(p); break;
        case 0x0201: if (n >= 4) s.bk_color = colour(p); break;
        case 0x0209: if (n >= 4) s.text_color = colour(p); break;
        case 0x020B:
            if (n >= 4) {
                s.window_org_y = s16(p);
                s.window_org_x = s16(p + 2);
            }
            break;
        case 0x020C:
            if (n >= 4) {
                s.window_ext_y = s16(p);
                s.window_ext_x = s16(p + 2);
                if (!d.frame.set) {
                    const DevicePoint a = map_point(s, s.window_org_x, s.window_org_y);
                    const DevicePoint b = map_point(s, s.window_org_x + s.window_ext_x, s.window_org_y + s.window_ext_y);
                    d.frame = Frame{a.x, a.y, b.x, b.y, true};
                }
            }
            break;
        case 0x020D:
            if (n >= 4) {
                s.viewport_org_y = s16(p);
                s.viewport_org_x = s16(p + 2);
            }
            break;
        case 0x020E:
            if (n >= 4) {
                s.viewport_ext_y = s16(p);
                s.viewport_ext_x = s16(p + 2);
            }
            break;
        case 0x020F:
            if (n >= 4) {
                s.window_org_y += s16(p);
                s.window_org_x += s16(p + 2);
            }
            break;
        case 0x0211:
            if (n >= 4) {
                s.viewport_org_y += s16(p);
                s.viewport_org_x += s16(p + 2);
            }
            break;
        case 0x0410:
        case 0x0412:
            if (n >= 8) {
                double& ex = function == 0x0410 ? s.window_ext_x : s.viewport_ext_x;
                double& ey = function == 0x0410 ? s.window_ext_y : s.viewport_ext_y;
                const int16_t y_den = s16(p), y_num = s16(p + 2), x_den = s16(p + 4), x_num = s16(p + 6);
                if (x_den != 0) ex = ex * x_num / x_den;
                if (y_den != 0) ey = ey * y_num / y_den;
            }
            break;
        case 0x0214:
            if (n >= 4) {
                s.cur_y = s16(p);
                s.cur_x = s16(p + 2);
            }
            break;
        case 0x02FA: add_object(d, make_pen(p, n)); break;
        case 0x02FC: add_object(d, make_brush(p, n)); break;
        case 0x02FB: add_object(d, make_font(p, n)); break;
        case 0x00F7:
        case 0x0142:
        case 0x01F9:
        case 0x06FF: {
            GdiObject placeholder;
            placeholder.kind = kPlaceholder;
            add_object(d, placeholder);
            break;
        }
        case 0x012D: if (n >= 2) select_object(d, u16(p)); break;
        case 0x01F0:
            if (n >= 2) delete_object(d, u16(p));
            break;

        // ---- Drawing ----
        case 0x0213:  // LINETO
            if (n >= 4) {
                const double y = s16(p), x = s16(p + 2);
                const DevicePoint a = map_point(s, s.cur_x, s.cur_y), b = map_point(s, x, y);
                emit_path(d, {a.x, a.y, b.x, b.y}, {2}, false);
                s.cur_x = x;
                s.cur_y = y;
            }
            break;
        case 0x0324:  // POLYGON
        case 0x0325: {  // POLYLINE
            std::vector<double> points;
            if (!read_points(p, n, &points)) break;
            map_all(s, points);
            const int32_t count = static_cast<int32_t>(points.size() / 2);
            emit_path(d, std::move(points), {count}, function == 0x0324);
            break;
        }
        case 0x0538: {  // POLYPOLYGON
            if (n < 2) break;
            const uint64_t polygons = u16(p);
            if (2 + 2 * polygons > n) break;
            uint64_t total = 0;
            std::vector<int32_t> contours(polygons);
            for (uint64_t i = 0; i < polygons; ++i) {
                contours[i] = u16(p + 2 + 2 * i);
                total += static_cast<uint64_t>(contours[i]);
            }
            const uint64_t at = 2 + 2 * polygons;
            if (at + 4 * total > n) break;
            std::vector<double> points(2 * total);
            for (uint64_t i = 0; i < total; ++i) {
                const DevicePoint m = map_point(s, s16(p + at + 4 * i), s16(p + at + 4 * i + 2));
                points[2 * i] = m.x;
                points[2 * i + 1] = m.y;
            }
            emit_path(d, std::move(points), std::move(contours), true);
            break;
        }
        case 0x041B:  // RECTANGLE
            if (n >= 8) emit_rectangle(d, s16(p + 6), s16(p + 4), s16(p + 2), s16(p));
            break;
        case 0x061C:  // ROUNDRECT, drawn square-cornered
            if (n >= 12) emit_rectangle(d, s16(p + 10), s16(p + 8), s16(p + 6), s16(p + 4));
            break;
        case 0x0418:  // ELLIPSE
            if (n >= 8) emit_ellipse(d, s16(p + 6), s16(p + 4), s16(p + 2), s16(p));
            break;
        case 0x0817: emit_arc(d, p, n, false, false); break;
        case 0x081A: emit_arc(d, p, n, true, true); break;
        case 0x0830: emit_arc(d, p, n, false, true); break;
        case 0x041F:  // SETPIXEL
            if (n >= 8 && !shapes_full(d)) {
                const DevicePoint m = map_point(s, s16(p + 6), s16(p + 4));
                emit_path(d, {m.x, m.y}, {1}, false);
                Shape& dot = d.shapes.back();
                dot.stroke = colour(p);
                dot.stroke_width = 1;
                dot.fill = 0;
            }
            break;
        case 0x0416:  // INTERSECTCLIPRECT
            if (n >= 8 && !shapes_full(d)) {
                const DevicePoint a = map_point(s, s16(p + 6), s16(p + 4)), b = map_point(s, s16(p + 2), s16(p));
                Shape clip;
                clip.kind = kClipCmd;
                clip.clip_x0 = std::min(a.x, b.x);
                clip.clip_y0 = std::min(a.y, b.y);
                clip.clip_x1 = std::max(a.x, b.x);
                clip.clip_y1 = std::max(a.y, b.y);
                d.shapes.push_back(std::move(clip));
            }
            break;
        case 0x0521: {  // TEXTOUT
            if (n < 2) break;
            const uint64_t length = u16(p);
            const uint64_t even = (length + 1) & ~uint64_t{1};
            if (length + 2 > n || even + 6 > n) break;
            emit_text(d, s16(p + 4 + even), s16(p + 2 + even), p + 2, length);
            break;
        }
        case 0x0A32: {  // EXTTEXTOUT
            if (n < 8) break;
            const uint64_t length = u16(p + 4);
            const uint16_t options = u16(p + 6);
            const uint64_t text_at = (options & 0x0006) != 0 ? 16 : 8;
            if (text_at + length > n) break;
            emit_text(d, s16(p + 2), s16(p), p + text_at, length);
            break;
        }
        case 0x0940: if (n >= 16) emit_bitmap(d, p, n, 8, 10, 12, 14, 16); break;        // DIBBITBLT
        case 0x0B41: if (n >= 20) emit_bitmap(d, p, n, 12, 14, 16, 18, 20); break;       // DIBSTRETCHBLT
        case 0x0D33: if (n >= 18) emit_bitmap(d, p, n, 10, 12, 14, 16, 18); break;       // SETDIBTODEV
        case 0x0F43: if (n >= 22) emit_bitmap(d, p, n, 14, 16, 18, 20, 22); break;       // STRETCHDIB
        default: break;
    }
}

// ---- Normalisation ----

struct Normaliser {
    double left, top, w, h;
    // Non-finite values (extents scaled past the double range) become 0 rather than reach the painter.
    static float finite(double v) { return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1e30, 1e30)) : 0.0f; }
    float x(double v) const { return finite(std::clamp((v - left) / w, 0.0, 1.0)); }
    float y(double v) const { return finite(std::clamp((v - top) / h, 0.0, 1.0)); }
};

DrawCmd normalise(Shape& s, const Normaliser& n) {
    DrawCmd c;
    c.kind = s.kind;
    c.points.resize(s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i) c.points[i] = i % 2 == 0 ? n.x(s.points[i]) : n.y(s.points[i]);
    c.contours = std::move(s.contours);
    c.closed = s.closed;
    c.fill = s.fill;
    c.stroke = s.stroke;
    c.stroke_width = Normaliser::finite(s.stroke_width / n.h);
    c.winding = s.winding;
    c.text = std::move(s.text);
    c.font_face = std::move(s.font_face);
    c.text_x = n.x(s.text_x);
    c.text_y = n.y(s.text_y);
    c.text_size = Normaliser::finite(s.text_size / n.h);
    c.text_color = s.text_color;
    c.text_style = s.text_style;
    c.text_angle = Normaliser::finite(s.text_angle);
    c.text_align = s.text_align;
    c.pixels = std::move(s.pixels);
    c.image_width = s.image_width;
    c.image_height = s.image_height;
    c.image_x = n.x(s.image_x);
    c.image_y = n.y(s.image_y);
    c.image_w = Normaliser::finite(s.image_w / n.w);
    c.image_h = Normaliser::finite(s.image_h / n.h);
    if (s.kind == kClipCmd) {
        c.clip_x0 = n.x(s.clip_x0);
        c.clip_y0 = n.y(s.clip_y0);
        c.clip_x1 = n.x(s.clip_x1);
        c.clip_y1 = n.y(s.clip_y1);
    }
    return c;
}

void finish(Decoder& d, ParsedMetafile& out) {
    out.ok = false;
    if (d.shapes.empty()) return;
    double left = 0, top = 0, right = 0, bottom = 0;
    const Frame& f = d.frame;
    const Bounds& b = d.bounds;
    if (f.set && f.left != f.right && f.top != f.bottom) {
        left = std::min(f.left, f.right);
        right = std::max(f.left, f.right);
        top = std::min(f.top, f.bottom);
        bottom = std::max(f.top, f.bottom);
    } else if (b.set && b.max_x > b.min_x && b.max_y > b.min_y) {
        left = b.min_x;
        right = b.max_x;
        top = b.min_y;
        bottom = b.max_y;
    } else {
        return;
    }
    const Normaliser n{left, top, right - left, bottom - top};
    if (!std::isfinite(n.w) || !std::isfinite(n.h) || !(n.w > 0) || !(n.h > 0)) return;
    out.aspect = Normaliser::finite(n.w / n.h);
    out.commands.reserve(d.shapes.size());
    for (Shape& s : d.shapes) out.commands.push_back(normalise(s, n));
    out.ok = true;
}

// The records that can make a shape, counted over the record headers (capped), so the shape list
// is sized once instead of moving its large records at every doubling.
size_t drawing_records(const uint8_t* data, size_t size, size_t at) {
    size_t count = 0;
    while (size - at >= 6 && count < kMaxCommands) {
        const uint64_t words = u32(data + at);
        const uint16_t function = u16(data + at + 4);
        if (words < 3 || words * 2 > size - at || function == 0) break;
        switch (function) {
            case 0x0213: case 0x0324: case 0x0325: case 0x0538: case 0x041B: case 0x061C: case 0x0418:
            case 0x0817: case 0x081A: case 0x0830: case 0x041F: case 0x0416: case 0x0521: case 0x0A32:
            case 0x0940: case 0x0B41: case 0x0D33: case 0x0F43:
                ++count;
                break;
            default: break;
        }
        at += static_cast<size_t>(words * 2);
    }
    return count;
}

}  // namespace

std::string text_to_utf8(const uint8_t* bytes, size_t length, uint8_t charset) {
    std::string out;
    out.reserve(length);
    const UpperHalf* table = charset == 2 ? nullptr : &code_page_for(charset);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (table == nullptr) append_utf8(out, 0xF000 + b);
        else append_utf8(out, b < 0x80 ? b : (*table)[b - 0x80]);
    }
    return out;
}

DevicePoint map_point(const DcState& s, double x, double y) {
    double fx = 1, fy = 1;
    switch (s.map_mode) {
        case 2: fx = 96.0 / 254, fy = -96.0 / 254; break;
        case 3: fx = 96.0 / 2540, fy = -96.0 / 2540; break;
        case 4: fx = 0.96, fy = -0.96; break;
        case 5: fx = 0.096, fy = -0.096; break;
        case 6: fx = 1.0 / 15, fy = -1.0 / 15; break;
        case 7:
        case 8:
            fx = s.window_ext_x != 0 ? s.viewport_ext_x / s.window_ext_x : 1;
            fy = s.window_ext_y != 0 ? s.viewport_ext_y / s.window_ext_y : 1;
            break;
        default: break;
    }
    return {s.viewport_org_x + (x - s.window_org_x) * fx, s.viewport_org_y + (y - s.window_org_y) * fy};
}

std::vector<double> arc_points(const DcState& state, double cx, double cy, double rx, double ry, double start,
                               double end) {
    double sweep = end - start;
    if (!std::isfinite(sweep)) sweep = kTwoPi;
    while (sweep <= 0) sweep += kTwoPi;
    // The small allowance keeps a whole turn at 36 segments despite rounding.
    const int32_t k = std::max(6, static_cast<int32_t>(std::min(sweep / (kPi / 18) + 1e-9, 1e6)));
    std::vector<double> points;
    points.reserve(2 * static_cast<size_t>(k + 1));
    for (int32_t i = 0; i <= k; ++i) {
        const double a = start + i * sweep / k;
        const DevicePoint m = map_point(state, cx + std::cos(a) * rx, cy + std::sin(a) * ry);
        points.push_back(m.x);
        points.push_back(m.y);
    }
    return points;
}

void grow_bounds(Decoder& d, double x, double y) {
    Bounds& b = d.bounds;
    b.min_x = std::min(b.min_x, x);
    b.max_x = std::max(b.max_x, x);
    b.min_y = std::min(b.min_y, y);
    b.max_y = std::max(b.max_y, y);
    b.set = true;
}

void emit_path(Decoder& d, std::vector<double> points, std::vector<int32_t> contours, bool closed) {
    if (shapes_full(d)) return;
    const DcState& s = d.state;
    Shape path;
    path.kind = kPathCmd;
    for (size_t i = 0; i + 1 < points.size(); i += 2) grow_bounds(d, points[i], points[i + 1]);
    path.points = std::move(points);
    path.contours = std::move(contours);
    path.closed = closed;
    path.fill = closed && !s.brush_null ? s.brush_color : 0;
    path.stroke = s.pen_null ? 0 : s.pen_color;
    path.stroke_width = s.pen_null ? 0 : s.pen_width;
    path.winding = s.poly_fill_mode != 1 ? 1 : 0;
    d.shapes.push_back(std::move(path));
}

void emit_rectangle(Decoder& d, double left, double top, double right, double bottom) {
    const DcState& s = d.state;
    const DevicePoint a = map_point(s, left, top), b = map_point(s, right, top), c = map_point(s, right, bottom),
                      e = map_point(s, left, bottom);
    emit_path(d, {a.x, a.y, b.x, b.y, c.x, c.y, e.x, e.y}, {4}, true);
}

void emit_ellipse(Decoder& d, double left, double top, double right, double bottom) {
    std::vector<double> points = arc_points(d.state, (left + right) / 2, (top + bottom) / 2, std::abs(right - left) / 2,
                                            std::abs(bottom - top) / 2, 0, kTwoPi);
    const int32_t count = static_cast<int32_t>(points.size() / 2);
    emit_path(d, std::move(points), {count}, true);
}

ParsedMetafile parse_metafile(const uint8_t* data, size_t size) {
    ParsedMetafile out;
    if (data == nullptr || size < 18) return out;
    Decoder d;
    size_t at = 0;
    if (size >= 22 && u32(data) == 0x9AC6CDD7u) {
        d.frame = Frame{static_cast<double>(s16(data + 6)), static_cast<double>(s16(data + 8)),
                        static_cast<double>(s16(data + 10)), static_cast<double>(s16(data + 12)), true};
        at = 22;
    }
    if (size - at < 18) return out;
    const uint16_t type = u16(data + at);
    if (type != 1 && type != 2) return out;
    const uint16_t declared = u16(data + at + 10);
    // Only room: the table grows past it when the records need more.
    d.objects.reserve(std::min<size_t>(declared == 0 ? 64 : declared, 1024));
    at += 18;
    d.shapes.reserve(drawing_records(data, size, at));
    while (size - at >= 6) {
        const uint64_t words = u32(data + at);
        const uint16_t function = u16(data + at + 4);
        if (words < 3 || words * 2 > size - at || function == 0) break;
        handle_record(d, function, data + at + 6, static_cast<size_t>(words * 2 - 6));
        at += static_cast<size_t>(words * 2);
    }
    finish(d, out);
    if (!out.ok) out.commands.clear();
    return out;
}

}  // namespace kestova::calc::wmf
