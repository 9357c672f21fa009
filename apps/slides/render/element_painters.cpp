// The slide elements other than text boxes and shapes: pictures (with crop, the opacity veil and
// the editor's frame, handles and crop overlay), tables, media and embedded-object placeholders,
// and the editor's comment markers. None of them animates.
#include <algorithm>
#include <cmath>
#include <string>

#include "draw_helpers.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// A rectangle in canvas pixels, as the painters below pass it to the fill and image calls.
struct Px {
    float x, y, w, h;
};

// Elements store position and size as fractions of the slide, x and w of its width, y and h of its
// height. With slide_x = 100 and slide_w = 800, an x of 0.25 lands at pixel 300. It serves any
// type with those four fields.
template <typename E>
Px pixel_rect(const MainWindow& w, const E& e) {
    return {w.slide_x + w.slide_w * e.x, w.slide_y + w.slide_h * e.y, w.slide_w * e.w, w.slide_h * e.h};
}

// The integer part of v + 0.5, kept within the range of the counts it is compared with.
int64_t round_half(double v) {
    // NaN is unequal to itself; it has to be caught here because converting it to an integer is
    // undefined.
    if (!(v == v)) return 0;
    // Clamped before the cast, since a double outside the integer's range is undefined too. The
    // bounds lie beyond any 32-bit pixel count, so comparisons with the picture's size still come
    // out right.
    return static_cast<int64_t>(std::clamp(v + 0.5, -4.0e9, 4.0e9));
}

// The source block of a crop: first column and row, width and height (0 when nothing is left).
struct CropSource {
    int64_t left = 0, top = 0, width = 0, height = 0;
};

CropSource crop_source(const Picture& p) {
    const int64_t pw = p.px_width, ph = p.px_height;
    CropSource src;
    src.left = std::max<int64_t>(0, round_half(static_cast<double>(p.crop_x) * static_cast<double>(pw)));
    // At least one column, so a very thin crop still shows something; the cut to the picture's
    // edge comes after and may lower it again.
    src.width = std::max<int64_t>(1, round_half(static_cast<double>(pw) * p.crop_w));
    if (src.left + src.width > pw) src.width = pw - src.left;
    src.top = std::max<int64_t>(0, round_half(static_cast<double>(p.crop_y) * static_cast<double>(ph)));
    src.height = std::max<int64_t>(1, round_half(static_cast<double>(ph) * p.crop_h));
    if (src.top + src.height > ph) src.height = ph - src.top;
    return src;
}

// The margin of 0.001 lets fractions that are a rounding error away from 0 or 1 count as
// uncropped, which takes the simpler whole-picture path.
bool is_cropped(const Picture& p) {
    return p.crop_x > 0.001f || p.crop_y > 0.001f || p.crop_w < 0.999f || p.crop_h < 0.999f;
}

// Draws the picture's pixels (or its adjusted cache) into r; false when nothing of it is left.
bool draw_picture_pixels(kstv_canvas* c, const Picture& p, const Px& r) {
    // Widened before multiplying, so large dimensions do not overflow 32 bits. The adjusted pixels
    // are used when their count matches the picture; an empty or differently sized cache falls
    // back to the original ones.
    const size_t count = static_cast<size_t>(p.px_width) * static_cast<size_t>(p.px_height);
    const std::vector<uint32_t>& source = p.adjusted.size() == count ? p.adjusted : p.pixels;
    if (!is_cropped(p)) {
        kstv_canvas_draw_image(c, source.data(), p.px_width, p.px_height, 0, r.x, r.y, r.w, r.h);
        return true;
    }
    const CropSource src = crop_source(p);
    if (src.width <= 0 || src.height <= 0) return false;
    // Points into the full pixel array without copying. For width 200, top 10 and left 50 it is
    // pixel 2050. The block's rows are still a full picture row apart, hence the stride of
    // px_width * 4 bytes in the call.
    const uint32_t* first = source.data() + src.top * p.px_width + src.left;
    kstv_canvas_draw_image(c, first, static_cast<int32_t>(src.width), static_cast<int32_t>(src.height),
                           p.px_width * 4, r.x, r.y, r.w, r.h);
    return true;
}

}  // namespace

// Stretches the picture over the whole slide rectangle, whatever its own proportions.
void MainWindow::paint_background_picture(kstv_canvas* c, const Slide& slide, float opacity) {
    if (slide.background_picture == nullptr || !slide.background_picture->has_pixels() || !(opacity > 0)) return;
    const Picture& p = *slide.background_picture;
    // The stride of a cropped draw is px_width * 4 in 32-bit arithmetic and would overflow above
    // this width.
    if (p.px_width > INT32_MAX / 4) return;
    const Px r{slide_x, slide_y, slide_w, slide_h};
    // The image call takes no opacity, so the picture is drawn in full and faded by white on top.
    // Opacity 0.25 lays white with alpha 191 over it. When the crop leaves nothing to draw, the
    // veil is left out as well.
    if (draw_picture_pixels(c, p, r) && opacity < 1)
        kstv_canvas_fill_rect(c, r.x, r.y, r.w, r.h, scale_alpha(0xFFFFFFFF, 1 - opacity));
}

// A negative `only` paints all pictures, otherwise it is the index of the single one to paint. The
// editor's additions follow each picture directly, so a later picture can cover the frame of an
// earlier one.
void MainWindow::paint_pictures(kstv_canvas* c, const Slide& slide, float s, float opacity, bool editing, int64_t only) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    for (size_t i = 0; i < slide.pictures.size(); ++i) {
        if (only >= 0 && static_cast<size_t>(only) != i) continue;
        // The drawing call reads px_width x px_height pixels from a bare pointer, so a picture
        // whose pixel count disagrees with its dimensions must be skipped before it gets there.
        // The tests on r are negated so that NaN sizes are skipped as well.
        const Picture& p = slide.pictures[i];
        const Px r = pixel_rect(*this, p);
        // Rows are width x 4 bytes apart in a 32-bit stride.
        if (p.px_width <= 0 || p.px_height <= 0 || p.px_width > INT32_MAX / 4 ||
            p.pixels.size() != static_cast<size_t>(p.px_width) * static_cast<size_t>(p.px_height) || !(r.w > 0) ||
            !(r.h > 0))
            continue;
        // Turned and mirrored about its centre; the editor's frame and handles stay upright.
        const bool transformed = p.rotation != 0 || p.flip_h || p.flip_v;
        if (transformed) {
            const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
            kstv_canvas_save(c);
            if (p.rotation != 0) kstv_canvas_rotate(c, p.rotation, cx, cy);
            if (p.flip_h || p.flip_v) {
                // Scaling by -1 mirrors about the origin, so the origin is moved to the picture's
                // centre and back again. With flip_h a point 10 pixels right of cx lands 10 pixels
                // left of it.
                kstv_canvas_translate(c, cx, cy);
                kstv_canvas_scale(c, p.flip_h ? -1.0f : 1.0f, p.flip_v ? -1.0f : 1.0f);
                kstv_canvas_translate(c, -cx, -cy);
            }
        }
        // The veil is drawn before the transform is restored, so it turns with the picture and
        // covers the same area.
        if (draw_picture_pixels(c, p, r) && opacity < 1)
            kstv_canvas_fill_rect(c, r.x, r.y, r.w, r.h, scale_alpha(0xFFFFFFFF, 1 - opacity));
        // Pairs with the save above under the same condition. Nothing between the two may leave
        // the loop body, or the transform would carry over to the next picture.
        if (transformed) kstv_canvas_restore(c);
        if (!editing) continue;
        fill_frame_outside(c, r.x, r.y, r.w, r.h, s, 0xFF555555);
        if (static_cast<int64_t>(i) == selected_picture)
            for (const float hx : {r.x, r.x + r.w})
                for (const float hy : {r.y, r.y + r.h}) fill_centred_square(c, hx, hy, 6 * s, kAccent);
        if (crop_mode && static_cast<int64_t>(i) == crop_picture) {
            // The window's crop values are fractions of the rectangle as shown, so for a picture
            // that is already cropped they refer to its visible part, not to the full source.
            const Px k{r.x + r.w * crop_left, r.y + r.h * crop_top, r.w * crop_width, r.h * crop_height};
            constexpr uint32_t kShade = 0x80000000;
            // The shade is half transparent, so the four pieces must not overlap or the corners
            // would turn darker. Above and below span the full width, the sides just the height of
            // the kept part. For a 100 x 100 picture keeping 25 to 75 both ways, that is two
            // pieces of 100 x 25 and two of 25 x 50.
            kstv_canvas_fill_rect(c, r.x, r.y, r.w, k.y - r.y, kShade);
            kstv_canvas_fill_rect(c, r.x, k.y + k.h, r.w, r.y + r.h - (k.y + k.h), kShade);
            kstv_canvas_fill_rect(c, r.x, k.y, k.x - r.x, k.h, kShade);
            kstv_canvas_fill_rect(c, k.x + k.w, k.y, r.x + r.w - (k.x + k.w), k.h, kShade);
            fill_frame_outside(c, k.x, k.y, k.w, k.h, 2 * s, 0xFFFFFFFF);
            for (const float hx : {k.x, k.x + k.w})
                for (const float hy : {k.y, k.y + k.h}) fill_centred_square(c, hx, hy, 9 * s, 0xFF1E90FF);
        }
    }
}

void MainWindow::paint_tables(kstv_canvas* c, const Slide& slide, float s, float opacity, int64_t only) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    // Default type is 14 points scaled with the slide, but at least 8s. A slide 640 pixels wide
    // gives 9.33; at 320 it would be 4.67, so with s = 1 it is held at 8.
    const float z = std::max(14.0f * (96.0f / 72.0f) * slide_w / 1280.0f, 8 * s);
    const FontMetrics m = font_metrics(c, z);
    // Text without a colour of its own contrasts with what lies under it: the cell's fill, else
    // the slide's background.
    const uint32_t under = slide_background_color(&slide);
    for (size_t k = 0; k < slide.tables.size(); ++k) {
        const Table& t = slide.tables[k];
        if ((only >= 0 && static_cast<size_t>(only) != k) || t.rows <= 0 || t.cols <= 0) continue;
        const Px r = pixel_rect(*this, t);
        // Edges as fractions of the table's size. The loops read up to xs[cols] and ys[rows], so
        // the lists need one entry more than there are columns or rows.
        const std::vector<float> xs = t.column_starts(), ys = t.row_starts();
        if (xs.empty() || ys.empty()) continue;
        const float px_per_point = slide_w / 1280.0f * 96.0f / 72.0f;
        for (int32_t row = 0; row < t.rows; ++row) {
            for (int32_t col = 0; col < t.cols; ++col) {
                const size_t index = static_cast<size_t>(row) * static_cast<size_t>(t.cols) + static_cast<size_t>(col);
                // The cell list may be shorter than rows x cols; a missing cell is still drawn, as
                // an empty one with a grey frame.
                const TableCell* cell = index < t.cells.size() ? &t.cells[index] : nullptr;
                // A merged cell is drawn by the cell that spans it.
                if (cell != nullptr && (cell->h_merge || cell->v_merge)) continue;
                const float cx = r.x + r.w * xs[static_cast<size_t>(col)], cy = r.y + r.h * ys[static_cast<size_t>(row)];
                // A span is kept inside the table, which also keeps the edge lookups below in
                // range: in a table of 4 columns, a span of 3 starting at column 2 becomes 2.
                const int32_t span_c = cell != nullptr ? std::clamp(cell->grid_span, 1, t.cols - col) : 1;
                const int32_t span_r = cell != nullptr ? std::clamp(cell->row_span, 1, t.rows - row) : 1;
                const float w = r.x + r.w * xs[static_cast<size_t>(col + span_c)] - cx;
                const float h = r.y + r.h * ys[static_cast<size_t>(row + span_r)] - cy;
                if (cell != nullptr && cell->has_fill)
                    kstv_canvas_fill_rect(c, cx, cy, w, h, scale_alpha(cell->fill_color, opacity));
                if (cell != nullptr && cell->has_sides) {
                    // Sides in the order left, right, top, bottom; this k hides the table index of
                    // the outer loop. A side without alpha is left out, and one without a width
                    // counts as 1 point.
                    for (int k = 0; k < 4; ++k) {
                        if ((cell->side_colors[k] >> 24) == 0) continue;
                        const float t_px = std::max(s, (cell->side_widths[k] > 0 ? cell->side_widths[k] : 1.0f) * px_per_point);
                        const uint32_t colour = scale_alpha(cell->side_colors[k], opacity);
                        if (k == 0) kstv_canvas_fill_rect(c, cx, cy, t_px, h, colour);
                        else if (k == 1) kstv_canvas_fill_rect(c, cx + w - t_px, cy, t_px, h, colour);
                        else if (k == 2) kstv_canvas_fill_rect(c, cx, cy, w, t_px, colour);
                        else kstv_canvas_fill_rect(c, cx, cy + h - t_px, w, t_px, colour);
                    }
                } else {
                    fill_frame_inside(c, cx, cy, w, h, s,
                                      scale_alpha(cell != nullptr ? cell->border_color : 0xFF808080, opacity));
                }
                if (cell == nullptr || cell->text.empty()) continue;
                const uint32_t text_colour =
                    cell->has_text_color ? cell->text_color : contrasting_text(cell->has_fill ? cell->fill_color : under);
                // Margins a file gives, else the painter's own; the text sits at the cell's anchor,
                // in its own size and alignment.
                const float cz = cell->font_size > 0 ? std::max(cell->font_size * px_per_point, 8 * s) : z;
                // Measured again just for a cell with its own type size; the others share the
                // metrics taken once before the loop.
                const FontMetrics cm = cell->font_size > 0 ? font_metrics(c, cz) : m;
                const int32_t style = (cell->bold ? 1 : 0) | (cell->italic ? 2 : 0);
                const float left = cell->has_margins ? cell->margins[0] * px_per_point : 5 * s;
                const float right = cell->has_margins ? cell->margins[1] * px_per_point : 5 * s;
                // Centres the span from ascent to descent. With h = 40, ascent 12 and descent 4
                // the baseline is 24 down, which leaves 12 pixels above the text and 12 below.
                float baseline = cy + (h + cm.ascent - cm.descent) / 2;
                if (cell->anchor == 0) baseline = cy + cell->margins[2] * px_per_point + cm.ascent;
                else if (cell->anchor == 2) baseline = cy + h - cell->margins[3] * px_per_point - cm.descent;
                const auto n = static_cast<int32_t>(std::min<size_t>(cell->text.size(), INT32_MAX));
                float tx = cx + left;
                if (cell->align == 1 || cell->align == 2) {
                    // Measured with the size, style and face used for drawing, or the alignment
                    // would be off. With w = 100, margins of 5 and a text of 50, 40 is free:
                    // centring moves it by 20, right alignment by 40. A text too wide for the cell
                    // stays at the left margin instead of starting outside it.
                    const float free = w - left - right - kstv_canvas_measure_text_font(c, cell->text.c_str(), n, cz, style, "Calibri");
                    if (free > 0) tx += cell->align == 1 ? free / 2 : free;
                }
                if (drawable_text_size(cz))
                    kstv_canvas_draw_text_font(c, cell->text.c_str(), n, tx, baseline, cz, scale_alpha(text_colour, opacity),
                                               style, "Calibri");
            }
        }
    }
}

void MainWindow::paint_media(kstv_canvas* c, const Slide& slide, float s, float opacity, int64_t only) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    const uint32_t white = scale_alpha(0xFFFFFFFF, opacity);
    for (size_t k = 0; k < slide.media.size(); ++k) {
        if (only >= 0 && static_cast<size_t>(only) != k) continue;
        const MediaItem& item = slide.media[k];
        const Px r = pixel_rect(*this, item);
        kstv_canvas_fill_rect(c, r.x, r.y, r.w, r.h, scale_alpha(0xFF1E1E24, opacity));
        fill_frame_inside(c, r.x, r.y, r.w, r.h, 1.5f * s, scale_alpha(0xFF4F81BD, opacity));
        // q is the unit of the symbol, 0.18 of the shorter side, so it keeps its shape in a wide
        // or tall box: 18 pixels in a box of 200 x 100.
        const float q = 0.18f * std::min(r.w, r.h), cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        if (item.is_video) {
            const float play[] = {cx - 0.6f * q, cy - q, cx - 0.6f * q, cy + q, cx + q, cy};
            kstv_canvas_draw_polygon(c, play, 3, 1, white, 0, 0, 1);
        } else {
            // The loudspeaker's body ends at cx - 0.3q, exactly where the cone begins, so the two
            // shapes join without a gap.
            kstv_canvas_fill_rect(c, cx - 0.8f * q, cy - 0.4f * q, 0.5f * q, 0.8f * q, white);
            const float cone[] = {cx - 0.3f * q, cy - 0.7f * q, cx + 0.5f * q, cy - q,
                                  cx + 0.5f * q, cy + q,        cx - 0.3f * q, cy + 0.7f * q};
            kstv_canvas_draw_polygon(c, cone, 4, 1, white, 0, 0, 1);
        }
        if (!item.file_name.empty())
            kstv_canvas_draw_text_font(c, item.file_name.c_str(), static_cast<int32_t>(item.file_name.size()),
                                       r.x + 5 * s, r.y + r.h - 6 * s, std::max(points_px(11, s), 8 * s),
                                       scale_alpha(0xFFDDDDDD, opacity), 0, "Calibri");
    }
}

void MainWindow::paint_objects(kstv_canvas* c, const Slide& slide, float s, float opacity, int64_t only) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    const float z = std::max(points_px(10, s), 8 * s);
    for (size_t k = 0; k < slide.objects.size(); ++k) {
        if (only >= 0 && static_cast<size_t>(only) != k) continue;
        const EmbeddedObject& o = slide.objects[k];
        const Px r = pixel_rect(*this, o);
        kstv_canvas_fill_rect(c, r.x, r.y, r.w, r.h, scale_alpha(0xFFF7F7F5, opacity));
        fill_frame_inside(c, r.x, r.y, r.w, r.h, 1.5f * s, scale_alpha(0xFF808080, opacity));
        // A page symbol 1.25 times as high as wide, centred across and 0.14 of the height down. A
        // box of 200 x 100 gives a page of 34 x 42.5.
        const float q = 0.34f * std::min(r.w, r.h), ih = 1.25f * q;
        const float ix = r.x + (r.w - q) / 2, iy = r.y + 0.14f * r.h;
        kstv_canvas_fill_rect(c, ix, iy, q, ih, scale_alpha(0xFFFFFFFF, opacity));
        fill_frame_inside(c, ix, iy, q, ih, s, scale_alpha(0xFF808080, opacity));
        // Starts at 0.55 of the page and is 0.45 wide, so it ends flush with the right edge. It
        // comes after the frame and paints over that corner of it.
        kstv_canvas_fill_rect(c, ix + 0.55f * q, iy, 0.45f * q, 0.22f * ih, scale_alpha(0xFF4472C4, opacity));
        // Both branches yield a string value, so the reference keeps a temporary alive until the
        // end of the loop body; c_str() below relies on that.
        const std::string& first = o.prog_id.empty() ? std::string("Object") : o.prog_id;
        const float line = iy + ih + 14 * s;
        kstv_canvas_draw_text_font(c, first.c_str(), static_cast<int32_t>(first.size()), r.x + 6 * s, line, z,
                                   scale_alpha(0xFF555555, opacity), 1, "Calibri");
        if (!o.file_name.empty())
            kstv_canvas_draw_text_font(c, o.file_name.c_str(), static_cast<int32_t>(o.file_name.size()), r.x + 6 * s,
                                       line + 1.3f * z, z, scale_alpha(0xFF222222, opacity), 0, "Calibri");
    }
}

// Numbers count the comments that are not replies, in list order: parents of -1, 0 and -1 give
// markers 1 and 2. The selection is compared with the index in the full list, not with the number
// shown.
void MainWindow::paint_comment_markers(kstv_canvas* c, const Slide& slide, float s) {
    if (slide_w <= 0 || slide_h <= 0) return;
    const float q = 18 * s;
    int32_t number = 0;
    for (size_t i = 0; i < slide.comments.size(); ++i) {
        const Comment& cm = slide.comments[i];
        if (cm.parent >= 0) continue;
        ++number;
        const float left = slide_x + slide_w * cm.x, top = slide_y + slide_h * cm.y;
        // Drawn before the marker, which then covers its middle and leaves a ring 3s wide.
        if (static_cast<int64_t>(i) == selected_comment)
            kstv_canvas_fill_rect(c, left - 3 * s, top - 3 * s, q + 6 * s, q + 6 * s, 0xFF2F5597);
        kstv_canvas_fill_rect(c, left, top, q, q, 0xFFF4B400);
        kstv_canvas_fill_rect(c, left, top, q, 2 * s, 0xFFB8860B);
        const std::string label = std::to_string(number);
        kstv_canvas_draw_text_font(c, label.c_str(), static_cast<int32_t>(label.size()), left + 0.28f * q,
                                   top + 0.72f * q, points_px(11, s), 0xFF3A2E00, 1, "Calibri");
    }
}

}  // namespace kestova::slides
