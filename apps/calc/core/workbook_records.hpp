// Workbook-wide records of the grid: the PivotTable definition and result, the document
// properties, the assistant's attachments, and the drawing objects that float over a sheet.
#pragma once

#include <bit>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assistant/attachments.hpp"

namespace kestova::calc {

// The window's one PivotTable: its source range, fields (sheet column indexes), aggregation and
// the block it last wrote. It names no sheet and lives in memory only.
struct PivotSpec {
    bool active = false;
    int32_t src_col0 = 0, src_row0 = 0, src_col1 = 0, src_row1 = 0;
    int32_t row_field = 0;
    int32_t col_field = -1;  // -1: none
    int32_t value_field = 0;
    int32_t aggregation = 0;  // 0 Sum, 1 Count, 2 Average, 3 Max, 4 Min
    int32_t dest_col = 0, dest_row = 0;
    int32_t out_rows = 0, out_cols = 0;
    std::string caption;     // the caption written with the last block ("Sum of Sales")
    std::string value_name;  // the value column's header as the fields form offered it
};

// The computed PivotTable handed to the commands that write it out. Without a column field the
// column keys are one empty key.
struct PivotResult {
    std::string row_label;  // the row field's header text, else its column letters
    std::string caption;    // aggregation " of " value name; set by the caller
    bool has_col_field = false;
    std::vector<std::string> row_keys, col_keys;  // display texts in order of first appearance
    std::vector<std::vector<double>> values;      // [row key][column key]
    std::vector<double> row_totals, col_totals;
    double grand_total = 0;
};

// Kept in "<workbook>.kstvprops.json" under "title", "author", "subject", "keywords", "comments",
// "sigSigner", "sigHash" and "sigWhen".
struct DocProperties {
    std::string title, author, subject, keywords, comments, sig_signer, sig_hash, sig_when;
};

// The assistant's attached files follow the rules the launcher's chat shares.
using Attachment = assistant::Attachment;
inline constexpr size_t kMaxAttachments = assistant::max_attachments;

namespace wmf {

// One drawing command of a decoded metafile picture. Positions are fractions 0..1 of the picture's
// box (x to the right, y downward); stroke widths and text sizes are fractions of its height. The
// command's points, contour counts, texts and pixels live in the arrays of its CommandList, which
// hands them out by the ranges here.
struct DrawCmd {
    uint8_t kind = 0;                // 0 path, 1 text, 2 image, 3 clip
    bool closed = false;             // path: every contour is closed
    int32_t winding = 0;             // path: 1 non-zero rule, 0 even-odd
    uint32_t fill = 0;               // path: 0 no fill
    uint32_t stroke = 0;             // path: 0 no outline
    float stroke_width = 0;
    uint32_t first_point = 0, point_count = 0;      // path: x, y pairs of the list's points
    uint32_t first_contour = 0, contour_count = 0;  // path: points of each contour, in order
    uint32_t text_at = 0, text_length = 0;          // text: UTF-8 bytes of the list's text
    uint32_t face_at = 0, face_length = 0;          // text: the face name there; empty: the UI font
    float text_x = 0, text_y = 0;    // text: baseline start
    float text_size = 0;
    uint32_t text_color = 0;
    uint32_t text_style = 0;         // 1 bold, 2 italic, 4 underline, 8 strike-out
    float text_angle = 0;            // degrees
    int32_t text_align = 0;
    int32_t image = -1;              // image: index into the list's images
    int32_t image_width = 0, image_height = 0;
    float image_x = 0, image_y = 0, image_w = 0, image_h = 0;  // image: destination box
    float clip_x0 = 0, clip_y0 = 0, clip_x1 = 1, clip_y1 = 1;  // clip: corners
};

// An allocator whose resize leaves new elements of trivial types unset, for arrays that are
// written right after they grow.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

// A command as the list stores it: its kind, and for a path the flags and the ranges of its points
// and contours. `item` indexes the kind's own array (a path's paint, a text, an image placement or
// a clip), so a picture of a hundred thousand paths is a few bytes a path beside its points.
struct PackedCmd {
    uint8_t kind = 0;
    bool closed = false;
    bool nonzero = false;  // winding 1
    uint32_t item = 0;
    uint32_t first_point = 0, point_count = 0;
    uint32_t first_contour = 0, contour_count = 0;
};

struct PathPaint {
    uint32_t fill = 0, stroke = 0;
    float stroke_width = 0;
};

struct TextRun {
    uint32_t text_at = 0, text_length = 0, face_at = 0, face_length = 0;
    float x = 0, y = 0, size = 0;
    uint32_t color = 0, style = 0;
    float angle = 0;
    int32_t align = 0;
};

struct ImagePlacement {
    int32_t image = -1, width = 0, height = 0;
    float x = 0, y = 0, w = 0, h = 0;
};

struct ClipRect {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// A decoded picture: its commands in order and the arrays they share, so a picture of a hundred
// thousand paths is a handful of allocations. Reading a command (operator[], iteration) gives its
// whole DrawCmd: the fields of its kind from the arrays, every other field as `defaults` holds it.
// A range or item that does not fit its array (a list built by hand or damaged) reads as empty.
struct CommandList {
    std::vector<PackedCmd> commands;
    std::vector<PathPaint> paints;
    std::vector<TextRun> texts;
    std::vector<ImagePlacement> placements;
    std::vector<ClipRect> clips;
    DrawCmd defaults;
    UnsetVector<float> points;      // x, y pairs of every path, in command order
    std::vector<int32_t> contours;  // contour point counts of every path
    std::string text;               // every text (UTF-8) and face name (the record's bytes)
    std::vector<std::shared_ptr<const std::vector<uint32_t>>> images;  // 0xAARRGGBB, rows top to bottom

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DrawCmd;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DrawCmd;
        Iterator(const CommandList* list, size_t at) : list_(list), at_(at) {}
        DrawCmd operator*() const { return (*list_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }

    private:
        const CommandList* list_;
        size_t at_;
    };

    size_t size() const { return commands.size(); }
    bool empty() const { return commands.empty(); }
    DrawCmd operator[](size_t i) const { return unpack(commands[i]); }
    DrawCmd at(size_t i) const { return unpack(commands.at(i)); }
    DrawCmd back() const { return unpack(commands.back()); }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, commands.size()}; }

    // The command's x, y pairs (2 × point_count values).
    std::span<const float> points_of(const DrawCmd& c) const {
        return fits(c.first_point, c.point_count, points.size() / 2)
                   ? std::span<const float>(points).subspan(2 * size_t{c.first_point}, 2 * size_t{c.point_count})
                   : std::span<const float>();
    }
    std::span<const int32_t> contours_of(const DrawCmd& c) const {
        return fits(c.first_contour, c.contour_count, contours.size())
                   ? std::span<const int32_t>(contours).subspan(c.first_contour, c.contour_count)
                   : std::span<const int32_t>();
    }
    std::string_view text_of(const DrawCmd& c) const { return bytes(c.text_at, c.text_length); }
    std::string_view face_of(const DrawCmd& c) const { return bytes(c.face_at, c.face_length); }
    // The image's pixels, or null.
    const std::vector<uint32_t>* pixels_of(const DrawCmd& c) const {
        if (c.image < 0 || static_cast<size_t>(c.image) >= images.size()) return nullptr;
        return images[static_cast<size_t>(c.image)].get();
    }

    // Building a list: each call appends to an array and points the command's range at it; add
    // stores the command's fields of its kind.
    void add(const DrawCmd& c) {
        PackedCmd p;
        p.kind = c.kind;
        switch (c.kind) {
            case 0:
                p.closed = c.closed;
                p.nonzero = c.winding == 1;
                p.item = add_paint({c.fill, c.stroke, c.stroke_width});
                p.first_point = c.first_point, p.point_count = c.point_count;
                p.first_contour = c.first_contour, p.contour_count = c.contour_count;
                break;
            case 1:
                p.item = static_cast<uint32_t>(texts.size());
                texts.push_back({c.text_at, c.text_length, c.face_at, c.face_length, c.text_x, c.text_y, c.text_size,
                                 c.text_color, c.text_style, c.text_angle, c.text_align});
                break;
            case 2:
                p.item = static_cast<uint32_t>(placements.size());
                placements.push_back({c.image, c.image_width, c.image_height, c.image_x, c.image_y, c.image_w, c.image_h});
                break;
            case 3:
                p.item = static_cast<uint32_t>(clips.size());
                clips.push_back({c.clip_x0, c.clip_y0, c.clip_x1, c.clip_y1});
                break;
            default: break;
        }
        commands.push_back(p);
    }
    // The index of this paint, stored again only when it differs from the last one.
    uint32_t add_paint(const PathPaint& paint) {
        if (paints.empty() || !same(paints.back(), paint)) paints.push_back(paint);
        return static_cast<uint32_t>(paints.size() - 1);
    }
    void add_points(DrawCmd& c, std::span<const float> xy) {
        c.first_point = static_cast<uint32_t>(points.size() / 2);
        c.point_count = static_cast<uint32_t>(xy.size() / 2);
        points.insert(points.end(), xy.begin(), xy.begin() + 2 * static_cast<std::ptrdiff_t>(c.point_count));
    }
    void add_contours(DrawCmd& c, std::span<const int32_t> counts) {
        c.first_contour = static_cast<uint32_t>(contours.size());
        c.contour_count = static_cast<uint32_t>(counts.size());
        contours.insert(contours.end(), counts.begin(), counts.end());
    }
    void add_text(DrawCmd& c, std::string_view utf8) {
        c.text_at = static_cast<uint32_t>(text.size());
        c.text_length = static_cast<uint32_t>(utf8.size());
        text += utf8;
    }
    void add_face(DrawCmd& c, std::string_view face) {
        c.face_at = static_cast<uint32_t>(text.size());
        c.face_length = static_cast<uint32_t>(face.size());
        text += face;
    }
    void add_image(DrawCmd& c, std::shared_ptr<const std::vector<uint32_t>> pixels) {
        c.image = static_cast<int32_t>(images.size());
        images.push_back(std::move(pixels));
    }

    DrawCmd unpack(const PackedCmd& p) const {
        DrawCmd c = defaults;
        c.kind = p.kind;
        switch (p.kind) {
            case 0:
                c.closed = p.closed;
                c.winding = p.nonzero ? 1 : 0;
                c.first_point = p.first_point, c.point_count = p.point_count;
                c.first_contour = p.first_contour, c.contour_count = p.contour_count;
                if (p.item < paints.size()) {
                    const PathPaint& paint = paints[p.item];
                    c.fill = paint.fill, c.stroke = paint.stroke, c.stroke_width = paint.stroke_width;
                }
                break;
            case 1:
                if (p.item < texts.size()) {
                    const TextRun& t = texts[p.item];
                    c.text_at = t.text_at, c.text_length = t.text_length, c.face_at = t.face_at, c.face_length = t.face_length;
                    c.text_x = t.x, c.text_y = t.y, c.text_size = t.size, c.text_color = t.color;
                    c.text_style = t.style, c.text_angle = t.angle, c.text_align = t.align;
                }
                break;
            case 2:
                if (p.item < placements.size()) {
                    const ImagePlacement& i = placements[p.item];
                    c.image = i.image, c.image_width = i.width, c.image_height = i.height;
                    c.image_x = i.x, c.image_y = i.y, c.image_w = i.w, c.image_h = i.h;
                }
                break;
            case 3:
                if (p.item < clips.size()) {
                    const ClipRect& r = clips[p.item];
                    c.clip_x0 = r.x0, c.clip_y0 = r.y0, c.clip_x1 = r.x1, c.clip_y1 = r.y1;
                }
                break;
            default: break;
        }
        return c;
    }

private:
    static bool fits(uint64_t first, uint64_t count, uint64_t size) { return first <= size && count <= size - first; }
    // Bitwise, so a paint of a different zero or a not-a-number width is kept as it came.
    static bool same(const PathPaint& a, const PathPaint& b) {
        return a.fill == b.fill && a.stroke == b.stroke && std::bit_cast<uint32_t>(a.stroke_width) == std::bit_cast<uint32_t>(b.stroke_width);
    }
    std::string_view bytes(uint64_t at, uint64_t length) const {
        return fits(at, length, text.size()) ? std::string_view(text).substr(at, length) : std::string_view();
    }
};

}  // namespace wmf

// A drawing object over the sheet (shape, text box, WordArt, picture, placeholder), anchored to a
// cell. Offsets and sizes are logical pixels: the scale applies on screen, the sheet zoom does not.
// Copies share the picture and the command list, which are never changed in place.
struct DrawObject {
    int32_t col = 0, row = 0;           // anchor cell
    float x = 0, y = 0;                 // offset from the anchor cell's top-left corner, may be negative
    float width = 0, height = 0;        // displayed size
    int32_t pixel_width = 0, pixel_height = 0;
    std::shared_ptr<const std::vector<uint32_t>> pixels;  // 0xAARRGGBB, rows top to bottom
    std::string uri;                    // what the object is: "shape://", "text://...", "wordart://...", a path
    bool framed = false;                // a thin grey frame round the object
    std::shared_ptr<const wmf::CommandList> metafile;  // null or empty for raster objects
    int32_t group = 0;                  // 0: not grouped
    // Kept so that a save writes the object as it came: a picture's file as stored (from the
    // workbook or the file it was inserted from) with its extension ("png", "jpeg", "emf"); a
    // shape's preset geometry ("rect", "ellipse") and colours; whether the workbook anchored it
    // by two cells.
    std::shared_ptr<const std::vector<uint8_t>> source_bytes;
    std::string source_format;
    std::string geometry;
    uint32_t fill = 0, line = 0;
    bool two_cell = false;
};

}  // namespace kestova::calc
