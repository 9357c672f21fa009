// The WMF record loop: headers, device-context state, the object table, the drawing records in
// device units, and their normalisation into commands over the picture's frame.
#include "wmf_decoder.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "kstv_platform/cpu_clones.hpp"

namespace kestova::calc::wmf {

namespace {

// Slightly below twice kPi. A whole turn divided by kPi / 18 therefore comes out just under 36,
// which is why append_arc adds an allowance before it truncates.
constexpr double kTwoPi = 6.28318530717958;
constexpr double kPi = 3.14159265358979323846;

// Little-endian reads; callers have checked the bounds.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Reads the same two bytes as signed: FF FF gives -1.
int16_t s16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
uint32_t u32(const uint8_t* p) { return static_cast<uint32_t>(u16(p)) | static_cast<uint32_t>(u16(p + 2)) << 16; }
// Opaque ARGB from red, green and blue bytes: 12 34 56 becomes 0xFF123456. The top byte is always
// set, so a colour read here never equals 0, the value that path_style uses for no paint.
uint32_t colour(const uint8_t* p) {
    return 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

// ---- Text bytes to UTF-8 ----

// The upper halves (0x80..0xFF) of the code pages, as code points; U+FFFD where a byte is undefined.
using UpperHalf = std::array<char32_t, 128>;

// Converts each of the 128 bytes on its own, so an undefined one keeps U+FFFD without disturbing
// its neighbours.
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
        // Returns the converter to its initial state, so a byte that failed leaves nothing behind
        // for the next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Accepts a byte only when it was consumed and gave exactly one four-byte code point.
        if (iconv(cd, &src, &in_left, &dst, &out_left) != static_cast<size_t>(-1) && in_left == 0 &&
            out_left == sizeof out - 4)
            table[i] = static_cast<char32_t>(u32(out));
    }
    iconv_close(cd);
    return table;
}

const UpperHalf& code_page_for(uint8_t charset) {
    // All five tables are built on the first call and shared from then on, so iconv is not opened
    // for every text record.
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

// Writes one to four bytes by the size of the code point. U+20AC takes the three-byte branch and
// gives E2 82 AC.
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

void append_text_utf8(std::string& out, const uint8_t* bytes, size_t length, uint8_t charset) {
    // Bytes of this charset are glyph numbers, not letters, so they go to the private-use range:
    // 0x41 becomes U+F041.
    if (charset == 2) {
        for (size_t i = 0; i < length; ++i) append_utf8(out, 0xF000 + bytes[i]);
        return;
    }
    const UpperHalf& table = code_page_for(charset);
    // Each round copies a run of ASCII whole, then converts the one byte that ended it and resumes
    // after it.
    for (size_t i = 0; i < length;) {
        // Runs of ASCII are the same in every code page, and in UTF-8.
        size_t ascii = i;
        while (ascii < length && bytes[ascii] < 0x80) ++ascii;
        out.append(reinterpret_cast<const char*>(bytes + i), ascii - i);
        if (ascii == length) break;
        append_utf8(out, table[bytes[ascii] - 0x80]);
        i = ascii + 1;
    }
}

// ---- Mapping ----

// The state's logical-to-device mapping, worked out once for a record's points.
struct Mapping {
    double fx = 1, fy = 1;
    double window_x = 0, window_y = 0, viewport_x = 0, viewport_y = 0;
    // Device = viewport origin + (logical - window origin) * factor. With a window origin of 100,
    // a viewport origin of 10 and a factor of 0.5, x = 300 gives 110.
    DevicePoint operator()(double x, double y) const {
        return {viewport_x + (x - window_x) * fx, viewport_y + (y - window_y) * fy};
    }
};

// Turns the map mode into one factor per axis. The origins apply in every mode, including those
// that keep the factors at 1.
Mapping mapping_of(const DcState& s) {
    Mapping m{1, 1, s.window_org_x, s.window_org_y, s.viewport_org_x, s.viewport_org_y};
    switch (s.map_mode) {
        // Modes 2 to 6 have fixed scales and ignore the extents: in mode 2, 254 logical units make
        // 96 device units. The y factor is negative because logical y grows upwards there while
        // device y grows downwards.
        case 2: m.fx = 96.0 / 254, m.fy = -96.0 / 254; break;
        case 3: m.fx = 96.0 / 2540, m.fy = -96.0 / 2540; break;
        case 4: m.fx = 0.96, m.fy = -0.96; break;
        case 5: m.fx = 0.096, m.fy = -0.096; break;
        case 6: m.fx = 1.0 / 15, m.fy = -1.0 / 15; break;
        case 7:
        case 8:
            // A zero window extent gives the factor 1 instead of a division by zero. A window
            // extent of 1000 on a viewport extent of 500 gives 0.5.
            m.fx = s.window_ext_x != 0 ? s.viewport_ext_x / s.window_ext_x : 1;
            m.fy = s.window_ext_y != 0 ? s.viewport_ext_y / s.window_ext_y : 1;
            break;
        default: break;
    }
    return m;
}

// cos and sin of the 37 angles of a whole turn in 36 segments from 0, computed as the arc loop
// computes them: ellipses are most of a drawing's arcs.
struct TurnTable {
    std::array<double, 37> cos{}, sin{};
};

const TurnTable& whole_turn() {
    static const TurnTable table = [] {
        TurnTable t;
        for (int32_t i = 0; i <= 36; ++i) {
            // Must stay the same expression as the angle in append_arc with start 0, the sweep
            // kTwoPi and k = 36, or ellipses would differ from the computed path.
            const double a = 0.0 + i * kTwoPi / 36;
            t.cos[static_cast<size_t>(i)] = std::cos(a);
            t.sin[static_cast<size_t>(i)] = std::sin(a);
        }
        return t;
    }();
    return table;
}

// Appends the mapped arc points (arc_points) to `out`.
void append_arc(const DcState& state, double cx, double cy, double rx, double ry, double start, double end,
                UnsetVector<double>& out) {
    // The sweep is brought above zero by adding whole turns: from 3 to -3 is -6, which becomes
    // about 0.283. Equal angles become a whole turn. A sweep that is not finite is replaced first,
    // since adding turns to minus infinity would never end.
    double sweep = end - start;
    if (!std::isfinite(sweep)) sweep = kTwoPi;
    while (sweep <= 0) sweep += kTwoPi;
    // The small allowance keeps a whole turn at 36 segments despite rounding.
    const int32_t k = std::max(6, static_cast<int32_t>(std::min(sweep / (kPi / 18) + 1e-9, 1e6)));
    // Segments span about 10 degrees, with at least 6 of them: a quarter turn takes 9 segments and
    // so 10 points. The upper cap keeps the conversion to int32_t in range.
    const Mapping map = mapping_of(state);
    const size_t at = out.size();
    // Room for k + 1 points is made before the pointer is taken; growing `out` inside the loop
    // would invalidate it.
    out.resize(at + 2 * static_cast<size_t>(k + 1));
    double* p = out.data() + at;
    // Exact comparison is intended: emit_ellipse passes 0 and kTwoPi themselves, and any other arc
    // computes its angles.
    const bool turn = start == 0 && sweep == kTwoPi && k == 36;
    const TurnTable& table = whole_turn();
    for (int32_t i = 0; i <= k; ++i) {
        double c, s;
        if (turn) {
            c = table.cos[static_cast<size_t>(i)];
            s = table.sin[static_cast<size_t>(i)];
        } else {
            const double a = start + i * sweep / k;
            c = std::cos(a);
            s = std::sin(a);
        }
        // The ellipse is worked out in logical units and each point mapped afterwards, so uneven
        // scales and flipped axes apply to the curve as well.
        const DevicePoint m = map(cx + c * rx, cy + s * ry);
        *p++ = m.x;
        *p++ = m.y;
    }
}

// ---- Commands ----

// The frame normalises when it is set and not flat; the drawn bounds stand in for it otherwise.
bool frame_applies(const Frame& f) { return f.set && f.left != f.right && f.top != f.bottom; }

Normaliser frame_normaliser(const Frame& f) {
    // A frame may run backwards, for example from y 0 to -100 under a flipped axis; the smaller
    // edge becomes the origin and the size comes out positive.
    const double left = std::min(f.left, f.right), top = std::min(f.top, f.bottom);
    return Normaliser{left, top, std::max(f.left, f.right) - left, std::max(f.top, f.bottom) - top};
}

// A frame of finite, positive size; any other makes the picture unusable.
bool usable(const Normaliser& n) { return std::isfinite(n.w) && std::isfinite(n.h) && n.w > 0 && n.h > 0; }

// The shape's positions and sizes as fractions of the frame, into its command. Fields of other
// kinds hold what normalising their zero gives (`zero`), as a command of every kind always did.
void normalise(const Shape& s, const Normaliser& n, const DrawCmd& zero, DrawCmd& c) {
    // Stroke widths and text sizes are both divided by the frame's height, so they stay in
    // proportion to each other. The angle is not scaled. Path points are not handled here: they go
    // through normalise_points.
    c.stroke_width = Normaliser::finite(s.stroke_width / n.h);
    c.text_angle = Normaliser::finite(s.text_angle);
    c.text_x = zero.text_x, c.text_y = zero.text_y, c.text_size = zero.text_size;
    c.image_x = zero.image_x, c.image_y = zero.image_y, c.image_w = zero.image_w, c.image_h = zero.image_h;
    switch (c.kind) {
        case kTextCmd:
            c.text_x = n.x(s.text_x);
            c.text_y = n.y(s.text_y);
            c.text_size = Normaliser::finite(s.text_size / n.h);
            break;
        case kImageCmd:
            c.image_x = n.x(s.image_x);
            c.image_y = n.y(s.image_y);
            c.image_w = Normaliser::finite(s.image_w / n.w);
            c.image_h = Normaliser::finite(s.image_h / n.h);
            break;
        case kClipCmd:
            c.clip_x0 = n.x(s.clip_x0);
            c.clip_y0 = n.y(s.clip_y0);
            c.clip_x1 = n.x(s.clip_x1);
            c.clip_y1 = n.y(s.clip_y1);
            break;
        default: break;
    }
}

// What normalising a shape of zeros gives under `n`.
DrawCmd normalised_zero(const Normaliser& n) {
    DrawCmd zero;
    // Zero does not always normalise to 0: with the left edge at -100 and a width of 200 it lands
    // at 0.5.
    zero.text_x = zero.image_x = n.x(0);
    zero.text_y = zero.image_y = n.y(0);
    zero.text_size = zero.image_h = Normaliser::finite(0 / n.h);
    zero.image_w = Normaliser::finite(0 / n.w);
    return zero;
}

// A decoder fills just one of the two lists, depending on d.normalising, so the sum is the number
// of commands so far.
size_t command_count(const Decoder& d) { return d.out.commands.size() + d.shapes.size(); }

// Room for one more command; the first one decides whether positions are normalised as they come.
bool begin_command(Decoder& d) {
    if (command_count(d) >= kMaxCommands) return false;
    // Decided once for the whole picture: switching later would split the points between two
    // arrays and make the first_point indexes ambiguous.
    if (!d.decided) {
        d.decided = true;
        // A set frame never changes, so once it applies at the first drawing it is the final one.
        if (frame_applies(d.frame)) d.normaliser = frame_normaliser(d.frame);
        // A frame that is missing, flat or not finite leaves this false. Everything then stays in
        // device units until finish knows the final frame.
        d.normalising = frame_applies(d.frame) && usable(d.normaliser);
        if (d.normalising) {
            // Must be set before the first command is normalised, because normalise copies the
            // fields a kind does not use from here.
            d.out.defaults = normalised_zero(d.normaliser);
            d.out.points.reserve(d.expected_points);
        } else {
            d.device_points.reserve(d.expected_points);
            d.shapes.reserve(d.out.commands.capacity());
        }
    }
    return true;
}

// A text, image or clip: into the list when normalising, else kept for finish.
void commit(Decoder& d, const Shape& s) {
    // Paths do not come through here; add_path stores them itself, since their points are kept
    // apart from the command.
    if (d.normalising) {
        DrawCmd c = s.cmd;
        normalise(s, d.normaliser, d.out.defaults, c);
        d.out.add(c);
    } else {
        d.shapes.push_back(s);
    }
}

// The largest value a 32-bit index or count can hold, kept in 64 bits so that the sums checked
// against it do not wrap.
constexpr uint64_t kMaxRange = UINT32_MAX;

// Normaliser::x and ::y on `pairs` x, y pairs, two pairs at a time (one AVX division where the
// processor has it; the quotients are the same either way).
KSTV_CPU_CLONES void normalise_points(const Normaliser& n, const double* xy, size_t pairs, float* out) {
    using Quad = double __attribute__((vector_size(32)));
    using Pair = double __attribute__((vector_size(16)));
    // The lanes hold x, y, x, y, so one subtraction and one division handle two points.
    const Quad origin = {n.left, n.top, n.left, n.top}, size = {n.w, n.h, n.w, n.h};
    const Quad zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    size_t i = 0;
    for (; i + 2 <= pairs; i += 2) {
        Quad t;
        // Copied because the input is aligned only for double, not for a 32-byte vector.
        std::memcpy(&t, &xy[2 * i], sizeof t);
        t = (t - origin) / size;
        // Clamps each lane to 0..1: -0.2 becomes 0 and 1.3 becomes 1. A NaN fails the comparison
        // and so becomes 0.
        t = t > zero ? t : zero;
        t = t < one ? t : one;
        for (int k = 0; k < 4; ++k) out[2 * i + k] = static_cast<float>(t[k]);
    }
    // With an odd number of points the last one is left over and gets the same steps in a two-lane
    // vector.
    if (i < pairs) {
        Pair t = {xy[2 * i], xy[2 * i + 1]};
        t = (t - Pair{n.left, n.top}) / Pair{n.w, n.h};
        t = t > Pair{0, 0} ? t : Pair{0, 0};
        t = t < Pair{1, 1} ? t : Pair{1, 1};
        out[2 * i] = static_cast<float>(t[0]);
        out[2 * i + 1] = static_cast<float>(t[1]);
    }
}

// Appends device-unit points to the command: normalised, or kept with the bounds widened. The
// caller has checked that they fit (path_fits).
void add_points(Decoder& d, DrawCmd& c, std::span<const double> xy) {
    const size_t pairs = xy.size() / 2;
    UnsetVector<float>& normal = d.out.points;
    // Indexes count points, not single values: with 8 values stored, the next path starts at point
    // 4.
    const size_t have = (d.normalising ? normal.size() : d.device_points.size()) / 2;
    c.first_point = static_cast<uint32_t>(have);
    c.point_count = static_cast<uint32_t>(pairs);
    if (d.normalising) {
        // Normaliser::x and ::y on both coordinates at once.
        const size_t at = normal.size();
        normal.resize(at + 2 * pairs);
        normalise_points(d.normaliser, xy.data(), pairs, normal.data() + at);
    } else {
        // Bounds are needed only on this side, where finish may have to use them in place of a
        // frame.
        for (size_t i = 0; i < pairs; ++i) grow_bounds(d, xy[2 * i], xy[2 * i + 1]);
        d.device_points.insert(d.device_points.end(), xy.begin(), xy.begin() + static_cast<std::ptrdiff_t>(2 * pairs));
    }
}

// Whether a path's points and contours still fit the 32-bit ranges of the list.
bool path_fits(const Decoder& d, size_t pairs, size_t contours) {
    // Measures the array chosen by begin_command, so that call has to come first.
    const size_t have = (d.normalising ? d.out.points.size() : d.device_points.size()) / 2;
    return have + pairs <= kMaxRange && d.out.contours.size() + contours <= kMaxRange;
}

// How a path is drawn, before its stroke width is normalised.
struct PathStyle {
    // A fill or stroke of 0 means none; it cannot be mistaken for black, which is 0xFF000000.
    bool closed = false, nonzero = false;
    uint32_t fill = 0, stroke = 0;
    double stroke_width = 0;
};

// The state's pen, brush and fill mode.
PathStyle path_style(const DcState& s, bool closed) {
    PathStyle path;
    path.closed = closed;
    // An open path is never filled, whatever brush is selected.
    path.fill = closed && !s.brush_null ? s.brush_color : 0;
    path.stroke = s.pen_null ? 0 : s.pen_color;
    path.stroke_width = s.pen_null ? 0 : s.pen_width;
    // Only mode 1 gives the even-odd rule; any other value counts as nonzero winding.
    path.nonzero = s.poly_fill_mode != 1;
    return path;
}

void add_path(Decoder& d, const PathStyle& style, std::span<const double> points, std::span<const int32_t> contours) {
    // The order matters: begin_command settles d.normalising, which path_fits and add_points read.
    // Past either limit the path is dropped and decoding goes on.
    if (!begin_command(d) || !path_fits(d, points.size() / 2, contours.size())) return;
    DrawCmd ranges;
    add_points(d, ranges, points);
    d.out.add_contours(ranges, contours);
    if (d.normalising) {
        PackedCmd c;
        c.kind = kPathCmd;
        c.closed = style.closed;
        c.nonzero = style.nonzero;
        // The width is divided by the frame height here because a packed path skips normalise. The
        // returned index ties the command to its paint.
        c.item = d.out.add_paint({style.fill, style.stroke, Normaliser::finite(style.stroke_width / d.normaliser.h)});
        c.first_point = ranges.first_point, c.point_count = ranges.point_count;
        c.first_contour = ranges.first_contour, c.contour_count = ranges.contour_count;
        d.out.commands.push_back(c);
        return;
    }
    Shape path;
    // Without a settled frame the stroke width stays in device units in the Shape, and finish
    // normalises it. The contours are already in the output list either way.
    path.cmd = ranges;
    path.cmd.kind = kPathCmd;
    path.cmd.closed = style.closed;
    path.cmd.winding = style.nonzero ? 1 : 0;
    path.cmd.fill = style.fill;
    path.cmd.stroke = style.stroke;
    path.stroke_width = style.stroke_width;
    d.shapes.push_back(path);
}

// ---- Decoder helpers ----

// Puts a new object into the lowest free slot, or appends it; false when the table is full.
bool add_object(Decoder& d, const GdiObject& object) {
    // Later records name objects by slot number, so the lowest free slot must be reused. Any other
    // choice would make them select the wrong pen or brush.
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
    // Deleting a free or unknown slot does nothing. Deleting a selected object does not change the
    // drawing state, because select_object copied its values.
    if (index >= d.objects.size() || d.objects[index].kind == kFree) return;
    d.objects[index] = GdiObject{};
    d.free_slots.insert(index);
}

void select_object(Decoder& d, size_t index) {
    if (index >= d.objects.size()) return;
    const GdiObject& o = d.objects[index];
    DcState& s = d.state;
    // Copies only the fields of the object's own kind, so selecting a pen keeps the brush and
    // font. Placeholders and free slots change nothing.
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
    // A short record still gives a pen, with default values, so it takes its slot and the numbers
    // of later objects stay right. make_brush and make_font do the same.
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
        // Style 1 draws no fill. All other styles are reduced to their plain colour.
        o.brush_null = u16(p) == 1;
        o.brush_color = colour(p + 2);
    }
    return o;
}

GdiObject make_font(const uint8_t* p, size_t n) {
    GdiObject o;
    o.kind = kFont;
    if (n >= 18) {
        // The sign is dropped, so heights of -12 and 12 give the same size.
        o.font_height = static_cast<float>(std::abs(static_cast<int32_t>(s16(p))));
        // Stored in tenths of a degree: 900 becomes 90.
        o.escapement = static_cast<float>(s16(p + 4)) / 10.0f;
        o.font_weight = u16(p + 8);
        o.italic = p[10] != 0;
        o.underline = p[11] != 0;
        o.strike_out = p[12] != 0;
        o.charset = p[13];
        // The face name runs from byte 18 to the first zero byte or the end of the record, so a
        // missing terminator cannot read past it.
        size_t end = 18;
        while (end < n && p[end] != 0) ++end;
        o.face.assign(reinterpret_cast<const char*>(p + 18), end - 18);
    }
    return o;
}

// The text's face name in the list's text, stored once while the same face stays selected.
void set_face(Decoder& d, DrawCmd& c, const std::string& face) {
    if (face.empty()) return;
    // Compares with the face stored last, not with all earlier ones: the sequence A, A, B, A
    // stores A, B, A.
    if (std::string_view(d.out.text).substr(d.face_at, d.face_length) != face) {
        d.out.add_face(c, face);
        d.face_at = c.face_at;
        d.face_length = c.face_length;
    }
    c.face_at = d.face_at;
    c.face_length = d.face_length;
}

void emit_text(Decoder& d, double x, double y, const uint8_t* bytes, size_t length) {
    if (!begin_command(d)) return;
    const DcState& s = d.state;
    // Converted text is at most three bytes a byte; a face name is shorter than its record.
    if (d.out.text.size() + 3 * length + s.font.face.size() > kMaxRange) return;
    Shape t;
    t.cmd.kind = kTextCmd;
    t.cmd.text_at = static_cast<uint32_t>(d.out.text.size());
    append_text_utf8(d.out.text, bytes, length, s.font.charset);
    // Measured before set_face, which may append the face name to the same string and would
    // otherwise be counted as text.
    t.cmd.text_length = static_cast<uint32_t>(d.out.text.size() - t.cmd.text_at);
    set_face(d, t.cmd, s.font.face);
    const DevicePoint at = map_point(s, x, y);
    t.text_x = at.x;
    t.text_y = at.y;
    t.text_size = s.font.font_height;
    t.text_angle = s.font.escapement;
    t.cmd.text_color = s.text_color;
    // One bit per trait, with bold from weight 600 up: bold and underlined gives 1 + 4 = 5.
    t.cmd.text_style = (s.font.font_weight >= 600 ? 1u : 0u) | (s.font.italic ? 2u : 0u) |
                       (s.font.underline ? 4u : 0u) | (s.font.strike_out ? 8u : 0u);
    t.cmd.text_align = s.text_align;
    if (d.normalising) {
        // What commit gives, without the whole command in between.
        const Normaliser& n = d.normaliser;
        PackedCmd c;
        c.kind = kTextCmd;
        // The index is taken before the push to texts below, so it is that of the entry about to
        // be added.
        c.item = static_cast<uint32_t>(d.out.texts.size());
        d.out.commands.push_back(c);
        d.out.texts.push_back({t.cmd.text_at, t.cmd.text_length, t.cmd.face_at, t.cmd.face_length, n.x(t.text_x),
                               n.y(t.text_y), Normaliser::finite(t.text_size / n.h), t.cmd.text_color,
                               t.cmd.text_style, Normaliser::finite(t.text_angle), t.cmd.text_align});
        return;
    }
    // The bounds take in the anchor and a point one font height away from it in y. The width of
    // the text does not count.
    grow_bounds(d, at.x, at.y);
    const DevicePoint top = map_point(s, x, y - s.font.font_height);
    grow_bounds(d, top.x, top.y);
    commit(d, t);
}

// A bitmap record: destination at the given parameter offsets, the DIB from `dib` to the end.
void emit_bitmap(Decoder& d, const uint8_t* p, size_t n, size_t h_at, size_t w_at, size_t y_at, size_t x_at,
                 size_t dib) {
    // The caller has checked that the record reaches `dib`, and the parameter offsets all lie
    // before it. A record with no bitmap bytes after that point adds nothing.
    if (n <= dib || !begin_command(d)) return;
    int32_t pw = 0, ph = 0;
    auto pixels = std::make_shared<std::vector<uint32_t>>();
    // pixels_left is a budget for the whole picture: every decoded bitmap uses some of it up, so
    // many small images are limited just as one large image is.
    if (!decode_dib(p + dib, n - dib, &pw, &ph, pixels.get(), d.pixels_left)) return;
    d.pixels_left -= static_cast<uint64_t>(pw) * static_cast<uint64_t>(ph);
    double dh = s16(p + h_at), dw = s16(p + w_at);
    const double y = s16(p + y_at), x = s16(p + x_at);
    // A zero width or height means the bitmap's own size.
    if (dw == 0) dw = pw;
    if (dh == 0) dh = ph;
    const DevicePoint a = map_point(d.state, x, y), b = map_point(d.state, x + dw, y + dh);
    Shape img;
    img.cmd.kind = kImageCmd;
    d.out.add_image(img.cmd, std::move(pixels));
    img.cmd.image_width = pw;
    img.cmd.image_height = ph;
    // Two opposite corners are mapped and then sorted, so a negative size or a flipped axis still
    // gives a top-left corner and positive sizes.
    img.image_x = std::min(a.x, b.x);
    img.image_y = std::min(a.y, b.y);
    img.image_w = std::abs(b.x - a.x);
    img.image_h = std::abs(b.y - a.y);
    grow_bounds(d, a.x, a.y);
    grow_bounds(d, b.x, b.y);
    commit(d, img);
}

// The mapped points of a polygon or polyline record, or false when the count reaches past the record.
bool read_points(const DcState& s, const uint8_t* p, size_t n, UnsetVector<double>* points) {
    if (n < 2) return false;
    const uint64_t count = u16(p);
    // Two bytes of count and four for each point: 3 points need 14 bytes. Tested before the
    // resize, so a false count allocates nothing.
    if (2 + 4 * count > n) return false;
    const Mapping map = mapping_of(s);
    points->resize(2 * count);
    double* out = points->data();
    for (uint64_t i = 0; i < count; ++i) {
        const DevicePoint m = map(s16(p + 2 + 4 * i), s16(p + 4 + 4 * i));
        out[2 * i] = m.x;
        out[2 * i + 1] = m.y;
    }
    return true;
}

// ARC, PIE and CHORD; nothing when the record is short.
void emit_arc(Decoder& d, const uint8_t* p, size_t n, bool with_centre, bool closed) {
    if (n < 16) return;
    // The parameters come in reverse order, each y before its x: the end point, the start point,
    // then the bottom, right, top and left of the box.
    const double end_y = s16(p), end_x = s16(p + 2), start_y = s16(p + 4), start_x = s16(p + 6);
    const double bottom = s16(p + 8), right = s16(p + 10), top = s16(p + 12), left = s16(p + 14);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    // The scratch buffer is reused between records to save allocations. append_arc adds to what is
    // there, so it must be cleared first.
    UnsetVector<double>& points = d.scratch;
    points.clear();
    append_arc(d.state, cx, cy, rx, ry, std::atan2(start_y - cy, start_x - cx), std::atan2(end_y - cy, end_x - cx),
               points);
    // The centre goes in after the last arc point. Closing the path then draws both straight sides
    // of the pie; without the centre, closing gives the chord.
    if (with_centre) {
        const DevicePoint c = map_point(d.state, cx, cy);
        points.push_back(c.x);
        points.push_back(c.y);
    }
    const int32_t count = static_cast<int32_t>(points.size() / 2);
    emit_path(d, points, {&count, 1}, closed);
}

// Applies one record, given its parameters without the 6-byte header. Each case checks `n` before
// it reads, and a record that is too short or not known is ignored.
void handle_record(Decoder& d, uint16_t function, const uint8_t* p, size_t n) {
    DcState& s = d.state;
    switch (function) {
        case 0x001E:  // SAVEDC
            if (d.saved.size() < kMaxSavedStates) d.saved.push_back(s);
            break;
        case 0x0127:  // RESTOREDC
            // A restore with nothing saved leaves the state as it is.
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
                // As in the other coordinate records, y is stored before x.
                s.window_org_y = s16(p);
                s.window_org_x = s16(p + 2);
            }
            break;
        case 0x020C:
            if (n >= 4) {
                s.window_ext_y = s16(p);
                s.window_ext_x = s16(p + 2);
                // Without a frame from the file header, the first window extent sets it, once. The
                // new extent must already be in the state, since the mapping may depend on it. In
                // mode 1 with zero origins, an extent of 1000 x 500 gives the frame (0, 0) to
                // (1000, 500).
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
                // Moves the origin by an amount, where 0x020B replaces it.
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
                // One case scales either the window or the viewport extent. An extent of 1000 with
                // 3 over 2 becomes 1500, and an axis whose denominator is zero stays as it is.
                double& ex = function == 0x0410 ? s.window_ext_x : s.viewport_ext_x;
                double& ey = function == 0x0410 ? s.window_ext_y : s.viewport_ext_y;
                const int16_t y_den = s16(p), y_num = s16(p + 2), x_den = s16(p + 4), x_num = s16(p + 6);
                if (x_den != 0) ex = ex * x_num / x_den;
                if (y_den != 0) ey = ey * y_num / y_den;
            }
            break;
        case 0x0214:
            if (n >= 4) {
                // The position is kept in logical units and mapped only when a line is drawn, so a
                // mapping changed in between applies to both ends.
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
            // These objects are not drawn with, but each must take a slot or every later object
            // number would be off by one.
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
                const double line[] = {a.x, a.y, b.x, b.y};
                const int32_t two = 2;
                emit_path(d, line, {&two, 1}, false);
                // The end becomes the start of the next line, so a run of LINETO records draws
                // connected segments as separate two-point paths.
                s.cur_x = x;
                s.cur_y = y;
            }
            break;
        case 0x0324:  // POLYGON
        case 0x0325: {  // POLYLINE
            // Both records have the same layout and differ only in whether the path is closed and
            // so may be filled.
            if (!read_points(s, p, n, &d.scratch)) break;
            const int32_t count = static_cast<int32_t>(d.scratch.size() / 2);
            emit_path(d, d.scratch, {&count, 1}, function == 0x0324);
            break;
        }
        case 0x0538: {  // POLYPOLYGON
            if (n < 2) break;
            const uint64_t polygons = u16(p);
            // The list of counts must fit before it is read. With polygons of 3 and 4 points, the
            // points start at byte 6 and the record needs 6 + 28 = 34 bytes, which is tested
            // before the buffer is sized.
            if (2 + 2 * polygons > n) break;
            uint64_t total = 0;
            std::vector<int32_t> contours(polygons);
            for (uint64_t i = 0; i < polygons; ++i) {
                contours[i] = u16(p + 2 + 2 * i);
                total += static_cast<uint64_t>(contours[i]);
            }
            const uint64_t at = 2 + 2 * polygons;
            if (at + 4 * total > n) break;
            const Mapping map = mapping_of(s);
            UnsetVector<double>& points = d.scratch;
            points.resize(2 * total);
            for (uint64_t i = 0; i < total; ++i) {
                const DevicePoint m = map(s16(p + at + 4 * i), s16(p + at + 4 * i + 2));
                points[2 * i] = m.x;
                points[2 * i + 1] = m.y;
            }
            emit_path(d, points, contours, true);
            break;
        }
        case 0x041B:  // RECTANGLE
            // Stored as bottom, right, top, left; the offsets run backwards to pass left first.
            if (n >= 8) emit_rectangle(d, s16(p + 6), s16(p + 4), s16(p + 2), s16(p));
            break;
        case 0x061C:  // ROUNDRECT, drawn square-cornered
            // The first four bytes, the corner sizes, are skipped.
            if (n >= 12) emit_rectangle(d, s16(p + 10), s16(p + 8), s16(p + 6), s16(p + 4));
            break;
        case 0x0418:  // ELLIPSE
            if (n >= 8) emit_ellipse(d, s16(p + 6), s16(p + 4), s16(p + 2), s16(p));
            break;
        case 0x0817: emit_arc(d, p, n, false, false); break;
        case 0x081A: emit_arc(d, p, n, true, true); break;
        case 0x0830: emit_arc(d, p, n, false, true); break;
        case 0x041F:  // SETPIXEL: a one-point path in the pixel's colour
            if (n >= 8) {
                // Calls add_path directly, because emit_path would use the selected pen and not
                // the pixel's own colour.
                const DevicePoint m = map_point(s, s16(p + 6), s16(p + 4));
                PathStyle dot = path_style(s, false);
                dot.stroke = colour(p);
                dot.stroke_width = 1;
                dot.fill = 0;
                const double at[] = {m.x, m.y};
                const int32_t one = 1;
                add_path(d, dot, at, {&one, 1});
            }
            break;
        case 0x0416:  // INTERSECTCLIPRECT
            // The length is tested first, so a short record does not trigger begin_command's
            // one-time decision. A clip takes its place among the commands but does not widen the
            // bounds, as it draws nothing.
            if (n >= 8 && begin_command(d)) {
                const DevicePoint a = map_point(s, s16(p + 6), s16(p + 4)), b = map_point(s, s16(p + 2), s16(p));
                Shape clip;
                clip.cmd.kind = kClipCmd;
                clip.clip_x0 = std::min(a.x, b.x);
                clip.clip_y0 = std::min(a.y, b.y);
                clip.clip_x1 = std::max(a.x, b.x);
                clip.clip_y1 = std::max(a.y, b.y);
                commit(d, clip);
            }
            break;
        case 0x0521: {  // TEXTOUT
            if (n < 2) break;
            const uint64_t length = u16(p);
            // The string is padded to an even length, and y and x follow it. With 5 characters the
            // padded length is 6, y is at byte 8 and x at byte 10, so 12 bytes are needed.
            const uint64_t even = (length + 1) & ~uint64_t{1};
            if (length + 2 > n || even + 6 > n) break;
            emit_text(d, s16(p + 4 + even), s16(p + 2 + even), p + 2, length);
            break;
        }
        case 0x0A32: {  // EXTTEXTOUT
            if (n < 8) break;
            const uint64_t length = u16(p + 4);
            const uint16_t options = u16(p + 6);
            // Either of these option bits means that an 8-byte rectangle stands before the text,
            // which moves it from byte 8 to byte 16.
            const uint64_t text_at = (options & 0x0006) != 0 ? 16 : 8;
            if (text_at + length > n) break;
            emit_text(d, s16(p + 2), s16(p), p + text_at, length);
            break;
        }
        // The offsets are those of height, width, y, x and the bitmap. Each case tests `n` against
        // the bitmap's offset, which covers the four parameters before it.
        case 0x0940: if (n >= 16) emit_bitmap(d, p, n, 8, 10, 12, 14, 16); break;        // DIBBITBLT
        case 0x0B41: if (n >= 20) emit_bitmap(d, p, n, 12, 14, 16, 18, 20); break;       // DIBSTRETCHBLT
        case 0x0D33: if (n >= 18) emit_bitmap(d, p, n, 10, 12, 14, 16, 18); break;       // SETDIBTODEV
        case 0x0F43: if (n >= 22) emit_bitmap(d, p, n, 14, 16, 18, 20, 22); break;       // STRETCHDIB
        default: break;
    }
}

// ---- Finishing ----

void finish(Decoder& d, ParsedMetafile& out) {
    // Stays false on each early return: no commands, no frame and flat bounds, or a frame of
    // unusable size.
    out.ok = false;
    if (command_count(d) == 0) return;
    Normaliser n = d.normaliser;
    if (!d.normalising) {
        const Bounds& b = d.bounds;
        // A frame may have been set after the first drawing record, so it is tried again here.
        // Failing that, the drawn bounds take its place.
        if (frame_applies(d.frame)) n = frame_normaliser(d.frame);
        else if (b.set && b.max_x > b.min_x && b.max_y > b.min_y)
            n = Normaliser{b.min_x, b.min_y, b.max_x - b.min_x, b.max_y - b.min_y};
        else return;
        if (!usable(n)) return;
        // Positions kept in device units, normalised now in the order they were decoded.
        const size_t pairs = d.device_points.size() / 2;
        // Points keep their number and order, so the first_point values given out during decoding
        // still hold.
        d.out.points.resize(2 * pairs);
        normalise_points(n, d.device_points.data(), pairs, d.out.points.data());
        d.out.defaults = normalised_zero(n);
        for (const Shape& s : d.shapes) {
            DrawCmd c = s.cmd;
            normalise(s, n, d.out.defaults, c);
            d.out.add(c);
        }
    }
    out.aspect = Normaliser::finite(n.w / n.h);
    // Moves the lists out of the decoder, which must not be used for decoding afterwards.
    out.commands = std::move(d.out);
    out.ok = true;
}

constexpr size_t kPrefetchAhead = 1024;

// What the drawing records will add, counted over the record headers (commands capped), so the
// command list and its arrays are each sized once. Points are upper bounds (a whole ellipse, an
// arc with its centre) and only records whose counts fit them are counted.
struct DrawingSizes {
    size_t commands = 0, points = 0, contours = 0, text = 0;
    size_t texts = 0, images = 0, clips = 0;
};

DrawingSizes drawing_sizes(const uint8_t* data, size_t size, size_t at) {
    DrawingSizes n;
    // The stopping rules match the loop in parse_metafile, apart from the cap on commands, so both
    // walk the same records.
    while (size - at >= 6 && n.commands < kMaxCommands) {
        // Each header's place depends on the one before, so its load waits out a cache miss
        // unless the bytes ahead are on their way.
        __builtin_prefetch(data + at + kPrefetchAhead);
        const uint64_t words = u32(data + at);
        const uint16_t function = u16(data + at + 4);
        if (words < 3 || words * 2 > size - at || function == 0) break;
        const uint8_t* p = data + at + 6;
        // At least 3 words were required above, so this cannot go below zero; a record of 3 words
        // has no parameters.
        const uint64_t length = words * 2 - 6;
        size_t points = 0, contours = 1;
        switch (function) {
            case 0x0324: case 0x0325:
                // The same test as in read_points, so a record that will be skipped there reserves
                // no points.
                if (length >= 2 && 2 + 4 * uint64_t{u16(p)} <= length) points = u16(p);
                break;
            case 0x0538:
                if (length >= 2 && 2 + 2 * uint64_t{u16(p)} <= length) {
                    uint64_t total = 0;
                    for (uint64_t i = 0; i < u16(p); ++i) total += u16(p + 2 + 2 * i);
                    if (2 + 2 * uint64_t{u16(p)} + 4 * total <= length) {
                        points = static_cast<size_t>(total);
                        contours = u16(p);
                    }
                }
                break;
            case 0x0213: points = 2; break;
            case 0x041B: case 0x061C: points = 4; break;
            // 37 points for a whole turn in 36 segments, plus the centre of a pie.
            case 0x0418: case 0x0817: case 0x0830: case 0x081A: points = 38; break;
            case 0x041F: points = 1; break;
            case 0x0521: case 0x0A32:
                n.text += static_cast<size_t>(length);
                ++n.texts;
                break;
            case 0x0416: ++n.clips; break;
            case 0x0940: case 0x0B41: case 0x0D33: case 0x0F43: ++n.images; break;
            // State and object records are stepped over without counting; the `continue` skips the
            // totals below.
            default: at += static_cast<size_t>(words * 2); continue;
        }
        ++n.commands;
        // Text, image and clip records keep the starting value of 1 contour, so the contour total
        // is an upper bound too.
        n.points += points;
        n.contours += contours;
        at += static_cast<size_t>(words * 2);
    }
    return n;
}

}  // namespace

std::string text_to_utf8(const uint8_t* bytes, size_t length, uint8_t charset) {
    std::string out;
    out.reserve(length);
    append_text_utf8(out, bytes, length, charset);
    return out;
}

// Works the mapping out anew for each call; loops over many points take mapping_of once instead.
DevicePoint map_point(const DcState& s, double x, double y) { return mapping_of(s)(x, y); }

std::vector<double> arc_points(const DcState& state, double cx, double cy, double rx, double ry, double start,
                               double end) {
    UnsetVector<double> points;
    append_arc(state, cx, cy, rx, ry, start, end, points);
    return {points.begin(), points.end()};
}

void grow_bounds(Decoder& d, double x, double y) {
    // A NaN coordinate loses both comparisons and leaves the bounds as they were.
    Bounds& b = d.bounds;
    b.min_x = std::min(b.min_x, x);
    b.max_x = std::max(b.max_x, x);
    b.min_y = std::min(b.min_y, y);
    b.max_y = std::max(b.max_y, y);
    b.set = true;
}

void emit_path(Decoder& d, std::span<const double> points, std::span<const int32_t> contours, bool closed) {
    add_path(d, path_style(d.state, closed), points, contours);
}

void emit_rectangle(Decoder& d, double left, double top, double right, double bottom) {
    // All four corners are mapped and listed in order around the rectangle, so the closed path
    // follows its edges and does not cross itself.
    const Mapping map = mapping_of(d.state);
    const DevicePoint a = map(left, top), b = map(right, top), c = map(right, bottom), e = map(left, bottom);
    const double corners[] = {a.x, a.y, b.x, b.y, c.x, c.y, e.x, e.y};
    const int32_t four = 4;
    emit_path(d, corners, {&four, 1}, true);
}

void emit_ellipse(Decoder& d, double left, double top, double right, double bottom) {
    UnsetVector<double>& points = d.scratch;
    points.clear();
    // Passes exactly 0 and kTwoPi, which lets append_arc use the precomputed table. Swapped edges
    // are fine, as the radii are taken without sign.
    append_arc(d.state, (left + right) / 2, (top + bottom) / 2, std::abs(right - left) / 2, std::abs(bottom - top) / 2,
               0, kTwoPi, points);
    const int32_t count = static_cast<int32_t>(points.size() / 2);
    emit_path(d, points, {&count, 1}, true);
}

// Decodes in two passes: the first only sizes the arrays, the second runs the records. A damaged
// or cut-off record ends the decoding, and what was drawn before it is kept.
ParsedMetafile parse_metafile(const uint8_t* data, size_t size) {
    ParsedMetafile out;
    if (data == nullptr || size < 18) return out;
    Decoder d;
    size_t at = 0;
    // An optional 22-byte header is recognised by its first four bytes. Its box becomes the frame,
    // and a later window extent then does not replace it.
    if (size >= 22 && u32(data) == 0x9AC6CDD7u) {
        d.frame = Frame{static_cast<double>(s16(data + 6)), static_cast<double>(s16(data + 8)),
                        static_cast<double>(s16(data + 10)), static_cast<double>(s16(data + 12)), true};
        at = 22;
    }
    if (size - at < 18) return out;
    const uint16_t type = u16(data + at);
    if (type != 1 && type != 2) return out;
    // The declared object count is only a hint; the cap of 1024 keeps a large false value from
    // reserving much memory.
    const uint16_t declared = u16(data + at + 10);
    // Only room: the table grows past it when the records need more.
    d.objects.reserve(std::min<size_t>(declared == 0 ? 64 : declared, 1024));
    at += 18;
    const DrawingSizes sizes = drawing_sizes(data, size, at);
    d.out.commands.reserve(sizes.commands);
    // Cannot go below zero: each text, image and clip was also counted as a command, and what
    // remains are the paths.
    d.out.paints.reserve(sizes.commands - sizes.texts - sizes.images - sizes.clips);
    d.out.texts.reserve(sizes.texts);
    d.out.placements.reserve(sizes.images);
    d.out.clips.reserve(sizes.clips);
    d.out.contours.reserve(sizes.contours);
    d.out.text.reserve(sizes.text);
    // Two values, x and y, for each point.
    d.expected_points = 2 * sizes.points;
    while (size - at >= 6) {
        const uint64_t words = u32(data + at);
        const uint16_t function = u16(data + at + 4);
        // Sizes are in 16-bit words and include the 6-byte header: 7 words are 14 bytes, 8 of them
        // parameters. Requiring the record to fit keeps `at` within `size`, so the unsigned
        // subtraction does not wrap. Function 0 marks the end.
        if (words < 3 || words * 2 > size - at || function == 0) break;
        handle_record(d, function, data + at + 6, static_cast<size_t>(words * 2 - 6));
        at += static_cast<size_t>(words * 2);
    }
    finish(d, out);
    return out;
}

}  // namespace kestova::calc::wmf
