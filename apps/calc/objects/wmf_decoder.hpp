// The WMF picture decoder: a metafile's record stream, once, into resolution-independent drawing
// commands (wmf::DrawCmd in a wmf::CommandList, positions as fractions of the picture's frame),
// and the uncompressed device-independent bitmaps inside it into opaque pixels.
//
// The input is untrusted (pictures of opened workbooks): every count and offset is checked
// against its record before it is read, and the decoder's state is bounded per metafile (object
// slots, saved states, commands, decoded pixels). Pure functions, callable on any thread; the
// toolkit is not used, so a fuzz harness builds these two sources alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "workbook_records.hpp"

namespace kestova::calc::wmf {

enum DrawCmdKind : uint8_t { kPathCmd = 0, kTextCmd = 1, kImageCmd = 2, kClipCmd = 3 };

// Per-metafile bounds: object indices are 16-bit, so 65,536 slots lose nothing; past a cap the
// record is skipped.
inline constexpr size_t kMaxObjects = 65536;
inline constexpr size_t kMaxSavedStates = 1024;
inline constexpr size_t kMaxCommands = 1000000;
// Decoded bitmap pixels of one metafile in total (256 MiB of 0xFFRRGGBB).
inline constexpr uint64_t kMaxPixels = 67108864;
// Largest bitmap side.
inline constexpr int32_t kMaxDibSide = 20000;

struct ParsedMetafile {
    CommandList commands;           // in record order, with the arrays they index
    bool ok = false;                // recognised, with a usable frame and at least one command
    float aspect = 1;               // frame width / height in device units
};

enum GdiKind : uint8_t { kFree = 0, kPen = 1, kBrush = 2, kFont = 3, kPlaceholder = 4 };

// One slot of the object table.
struct GdiObject {
    uint8_t kind = kFree;
    uint32_t pen_color = 0xFF000000;
    float pen_width = 1;
    bool pen_null = false;
    uint32_t brush_color = 0xFFFFFFFF;
    bool brush_null = false;
    float font_height = 12;
    int32_t font_weight = 400;
    bool italic = false, underline = false, strike_out = false;
    float escapement = 0;  // degrees
    uint8_t charset = 0;   // the font's character set: how its text bytes read
    std::string face;
};

// The device-context state that SaveDC copies and RestoreDC brings back.
struct DcState {
    int32_t map_mode = 1;
    double window_org_x = 0, window_org_y = 0, window_ext_x = 1, window_ext_y = 1;
    double viewport_org_x = 0, viewport_org_y = 0, viewport_ext_x = 1, viewport_ext_y = 1;
    uint32_t pen_color = 0xFF000000;
    float pen_width = 1;
    bool pen_null = false;
    uint32_t brush_color = 0xFFFFFFFF;
    bool brush_null = false;
    GdiObject font = [] {
        GdiObject f;
        f.kind = kFont;
        return f;
    }();
    uint32_t text_color = 0xFF000000;
    uint32_t bk_color = 0xFFFFFFFF;
    int32_t bk_mode = 2;
    int32_t poly_fill_mode = 1;  // 1 alternate, else winding
    int32_t text_align = 0;
    double cur_x = 0, cur_y = 0;  // current position, logical units
};

// One decoded drawing in device units, before it is normalised against the frame: the command
// (kind, style and the ranges of its points, contours, text and image) with every position and
// size as a double. Its points are the decoder's device points over the command's range. Paths
// and texts of a frame known at the first drawing go straight into the list.
struct Shape {
    DrawCmd cmd;
    double stroke_width = 0;
    double text_x = 0, text_y = 0, text_size = 0, text_angle = 0;
    double image_x = 0, image_y = 0, image_w = 0, image_h = 0;
    double clip_x0 = 0, clip_y0 = 0, clip_x1 = 1, clip_y1 = 1;
};

struct Bounds {
    double min_x = 1e30, max_x = -1e30, min_y = 1e30, max_y = -1e30;
    bool set = false;
};

struct Frame {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool set = false;
};

// Device units to fractions of the frame.
struct Normaliser {
    double left = 0, top = 0, w = 1, h = 1;
    // Non-finite values (extents scaled past the double range) become 0 rather than reach the painter.
    static float finite(double v) { return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1e30, 1e30)) : 0.0f; }
    // A fraction pressed into 0..1; not a number becomes 0.
    static float unit(double t) {
        t = t > 0 ? t : 0;
        return static_cast<float>(t < 1 ? t : 1);
    }
    float x(double v) const { return unit((v - left) / w); }
    float y(double v) const { return unit((v - top) / h); }
};

// The working state of one parse_metafile call. When the frame is known and usable at the first
// drawing (a placeable header, or a window extent before any drawing) it is final, so positions
// are normalised as they are decoded and commands go straight into `out`; otherwise they are kept
// in device units (`device_points`, one Shape per command) and normalised into `out` at the end
// against the frame or the drawn bounds.
struct Decoder {
    DcState state;
    std::vector<DcState> saved;
    std::vector<GdiObject> objects;
    std::set<size_t> free_slots;  // deleted slots, so the lowest one is found without a scan
    CommandList out;
    bool decided = false;     // whether the first drawing has chosen how positions are kept
    bool normalising = false;
    Normaliser normaliser;
    UnsetVector<double> device_points;  // x, y pairs, indexed as out.points will be
    std::vector<Shape> shapes;          // every command while positions stay in device units
    UnsetVector<double> scratch;        // the mapped points of the record being handled
    uint32_t face_at = 0, face_length = 0;  // the face name last stored in out.text
    size_t expected_points = 0;             // counted over the records, for one reservation
    Bounds bounds;
    Frame frame;
    uint64_t pixels_left = kMaxPixels;
};

// Decodes a WMF file, placeable or not. Not a metafile (null, under 18 bytes, header type other
// than 1 or 2), nothing drawn or no usable frame: `ok` false and no commands. A damaged record
// stream ends at the first bad record and keeps what came before.
ParsedMetafile parse_metafile(const uint8_t* data, size_t size);

// Decodes an uncompressed DIB of 1, 4, 8, 24 or 32 bits (BITMAPINFOHEADER or larger) into
// width × height opaque 0xFFRRGGBB pixels, rows from the top. False for anything else, for a side
// over 20000, for more than `max_pixels` pixels, for bytes that do not hold every row, and when
// the buffer cannot be allocated; the outputs are then not valid.
bool decode_dib(const uint8_t* data, size_t size, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels,
                uint64_t max_pixels = kMaxPixels);

struct DevicePoint {
    double x = 0, y = 0;
};

// Logical to device units under the state's mapping mode, origins and extents.
DevicePoint map_point(const DcState& state, double x, double y);

// The mapped points (x, y pairs) of an elliptic arc from `start` to `end` radians, one segment per
// 10 degrees and at least 6; an empty sweep is a whole turn.
std::vector<double> arc_points(const DcState& state, double cx, double cy, double rx, double ry, double start, double end);

void grow_bounds(Decoder& d, double x, double y);

// Appends a path (points as device-unit x, y pairs) with the current pen, brush and fill mode and
// widens the drawn bounds. Nothing once the metafile holds kMaxCommands commands or its arrays
// would outgrow their 32-bit ranges.
void emit_path(Decoder& d, std::span<const double> points, std::span<const int32_t> contours, bool closed);
void emit_rectangle(Decoder& d, double left, double top, double right, double bottom);
void emit_ellipse(Decoder& d, double left, double top, double right, double bottom);

// Text bytes of a font with this character set as UTF-8: 238, 204, 161 and 162 as code pages
// 1250, 1251, 1253 and 1254, 2 (symbol) as U+F000 + byte, every other set as Windows-1252; a byte
// the code page leaves undefined becomes U+FFFD.
std::string text_to_utf8(const uint8_t* bytes, size_t length, uint8_t charset);

}  // namespace kestova::calc::wmf
