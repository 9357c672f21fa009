// Opening a .pptx package: the reader's records become model objects in a fresh deck, which
// replaces the open one only when the package was read. Every record index is bounded, so a small
// package cannot ask for millions of slides, and pictures are probed before they are decoded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "file_support.hpp"
#include "shape_presets.hpp"
#include "kstv_fmt_pptx.h"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// State for one read, handed to the callbacks as their user pointer. Slides and their elements go
// straight into the deck; transitions, animations, custom shows and sections wait in lists,
// because they name slides or elements by number and those may not have arrived yet. The apply_
// functions settle them once the reader has returned.
struct PptxImportContext {
    Presentation deck;
    // Indexed by slide number and grown on demand, so a slide passed over on the way holds a
    // zeroed record.
    std::vector<kstv_pptx_transition> transitions;
    // In order of arrival; each record names its target by slide and by its place among that
    // slide's boxes or shapes.
    std::vector<kstv_pptx_anim> animations;
    std::vector<std::pair<std::string, std::vector<uint64_t>>> custom_shows;
    struct Section {
        // The section starts at slide number first, which may equal the slide count when the
        // section is empty and last.
        std::string name, id;
        int32_t first = 0;
    };
    std::vector<Section> sections;
    // The last_ pairs tell follow-up records, which carry no slide number, which element they
    // complete. The slide half is an owner code, as owner_code makes it, and an index of -1 means
    // there is nothing to complete. Numbers rather than pointers are kept, so they hold while the
    // containers grow.
    int32_t last_box_slide = -1, last_box_index = -1;
    int32_t last_shape_slide = -1, last_shape_index = -1;
    int32_t last_table_slide = -1, last_table_index = -1;
    int32_t last_picture_slide = -1, last_picture_index = -1;
    // Set when on_import_shape_ext gave the last shape its kind, so that on_import_shape_style
    // does not replace it with the kind of the preset. Each new shape clears it.
    bool last_shape_kind_from_ext = false;
    bool refused = false;  // a record named a slide at or beyond the limit
    // While a layout's art is delivered, the backdrop it goes into; the backdrop of each layout.
    int32_t collecting = -1;
    std::map<std::string, int32_t> backdrop_of;
};

// State for the second pass over the file, which reads text effects. counters[i] is how many boxes
// of slide i have been met so far, so the n-th record of a slide is matched to the n-th box of
// that slide.
struct PptxEffectsCursor {
    Presentation* deck = nullptr;
    std::vector<int32_t> counters;
};

PptxImportContext* ctx(void* user) { return static_cast<PptxImportContext*>(user); }

// A file's distance in points, within 0..1584; 0 for what is not a number.
float clamped_points(double v) { return std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.0, 1584.0)) : 0.0f; }

// The slide for a record's index, appended up to it; null (and the open marked refused) for an
// index at or beyond the limit, null for a negative one.
Slide* slide_for(PptxImportContext* c, int32_t index) {
    if (index < 0) return nullptr;
    if (index >= kMaxImportSlides) {
        c->refused = true;
        return nullptr;
    }
    while (c->deck.slides.size() <= static_cast<size_t>(index)) c->deck.add_blank_slide();
    // During a layout's art the slide is still appended if needed, but the caller gets the
    // backdrop, so the element callbacks work unchanged for both. The pointer is for immediate
    // use: a later record may grow the container it points into.
    if (c->collecting >= 0) return &c->deck.backdrops[static_cast<size_t>(c->collecting)];
    return &c->deck.slides[static_cast<size_t>(index)];
}

// Where the last element went: its slide's number, or -2 - k for backdrop k.
int32_t owner_code(const PptxImportContext* c, int32_t slide) { return c->collecting >= 0 ? -2 - c->collecting : slide; }

// The reverse of owner_code: 3 is slide 3, -2 is backdrop 0 and -3 is backdrop 1. The initial -1
// gives k = -1 and so null, which is why it can stand for no element yet.
Slide* owner(PptxImportContext* c, int32_t code) {
    if (code >= 0) return c->deck.slide(static_cast<uint64_t>(code));
    const int64_t k = -2 - int64_t{code};
    return k >= 0 && static_cast<size_t>(k) < c->deck.backdrops.size() ? &c->deck.backdrops[static_cast<size_t>(k)] : nullptr;
}

// Sets the notes and the kind of transition; the direction, timing and sound come through
// on_import_transition and are added by apply_transitions. A record without notes clears them.
void on_import_slide(const kstv_pptx_slide* rec, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    Slide* s = slide_for(c, rec->slide);
    if (s == nullptr) return;
    s->notes = rec->notes != nullptr ? rec->notes : "";
    // Kinds 1 to 3 are kept and any other number becomes 0.
    const int32_t kind = rec->transition >= 1 && rec->transition <= 3 ? rec->transition : 0;
    c->deck.set_transition(static_cast<uint64_t>(rec->slide), kind);
}

// A font size of a record in points, within the 1-4000 the format allows; 0 when not given.
float file_font_points(double points) {
    // Written as a negation so that NaN is caught too, since every comparison with NaN is false. A
    // size of 0.5 becomes 1 and one of 9000 becomes 4000.
    if (!(points > 0)) return 0;
    return static_cast<float>(std::clamp(points, 1.0, 4000.0));
}

// The part of a text box that opening a file and reusing slides have in common. The link is left
// out here and added by on_import_text_box, so a reused box gets none.
TextBox text_box_of(const kstv_pptx_box& rec, bool first_on_slide) {
    TextBox b;
    b.x = static_cast<float>(rec.x);
    b.y = static_cast<float>(rec.y);
    b.w = static_cast<float>(rec.cx);
    b.h = static_cast<float>(rec.cy);
    b.text = rec.text != nullptr ? rec.text : "";
    b.font_size = file_font_points(rec.font_size);
    b.bold = rec.bold != 0;
    b.italic = rec.italic != 0;
    b.underline = rec.underline != 0;
    // The record's underline is a number, and 2 means a double line; such a box has both flags
    // set.
    b.double_underline = rec.underline == 2;
    b.strike = rec.strike != 0;
    if (rec.has_color != 0) {
        b.has_color = true;
        b.color = rec.color;
    }
    if (rec.font != nullptr && rec.font[0] != '\0') b.font = rec.font;
    b.align = model_align(rec.align);
    // The title is guessed from position: it must be the first box on its slide and have y under
    // 0.3. A first box at 0.5 is not a title, nor is a second box at 0.1.
    b.is_title = first_on_slide && rec.y < 0.3;
    return b;
}

// Adds the box and makes it the target of the body, text and frame records that follow.
void on_import_text_box(const kstv_pptx_box* rec, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    Slide* s = slide_for(c, rec->slide);
    if (s == nullptr) return;
    // Whether the box is the slide's first must be asked before the push_back below.
    TextBox b = text_box_of(*rec, s->boxes.empty());
    if (rec->link != nullptr && rec->link[0] != '\0') b.hyperlink = rec->link;
    s->boxes.push_back(std::move(b));
    // Each kind of element has its own vector, so order is what keeps the sequence between the
    // kinds. An entry is the kind and the index in that kind's vector, and it has to be added
    // after the element itself.
    s->order.push_back({ElementKind::box, static_cast<uint32_t>(s->boxes.size() - 1)});
    c->last_box_slide = owner_code(c, rec->slide);
    c->last_box_index = static_cast<int32_t>(s->boxes.size() - 1);
}

// Completes the box that on_import_text_box added last. Without such a box the record is ignored;
// values out of range are cut to the nearest allowed one, so 9 columns become 4.
void on_import_body_props(const kstv_pptx_box_body* rec, void* user) {
    PptxImportContext* c = ctx(user);
    if (rec == nullptr || c->last_box_index < 0) return;
    Slide* s = owner(c, c->last_box_slide);
    if (s == nullptr || static_cast<size_t>(c->last_box_index) >= s->boxes.size()) return;
    TextBox& b = s->boxes[static_cast<size_t>(c->last_box_index)];
    b.direction = std::clamp(rec->direction, 0, 2);
    b.columns = std::clamp(rec->columns, 1, 4);
}

// Builds a shape from the plain record, for both opening and reuse. Rotation and flips are not
// part of it; on_import_shape sets them from the geometry record.
Shape shape_of(const kstv_pptx_shape& rec) {
    Shape sh;
    // Codes 2 and 3 change places between the record and the model: 2 becomes kind 3, 3 becomes
    // kind 2. 1 stays 1, and everything else is kind 0.
    sh.kind = rec.kind == 1 ? 1 : rec.kind == 2 ? 3 : rec.kind == 3 ? 2 : 0;
    sh.x = static_cast<float>(rec.x);
    sh.y = static_cast<float>(rec.y);
    sh.w = static_cast<float>(rec.cx);
    sh.h = static_cast<float>(rec.cy);
    sh.fill = rec.fill;
    sh.line = rec.line;  // 0: the file draws no outline
    // A width that is zero, negative or NaN falls back to 1.5; whether an outline is drawn at all
    // is decided by line, not by the width.
    sh.line_width = rec.line_width > 0 ? static_cast<float>(rec.line_width) : 1.5f;
    return sh;
}

// Adds the shape and makes it the target of the ext and style records. A null geom leaves the
// rotation and flips at the model's defaults.
void on_import_shape(const kstv_pptx_shape* rec, const kstv_pptx_shape_geom* geom, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    Slide* s = slide_for(c, rec->slide);
    if (s == nullptr) return;
    Shape sh = shape_of(*rec);
    if (geom != nullptr) {
        // The file counts in 60000ths of a degree. 5400000 gives 90, and -5400000 gives -90, which
        // becomes 270 below. The integer division drops fractions of a degree.
        int32_t degrees = (geom->rotation / 60000) % 360;
        if (degrees < 0) degrees += 360;
        sh.rotation = static_cast<float>(degrees);
        sh.flip_h = geom->flip_h != 0;
        sh.flip_v = geom->flip_v != 0;
    }
    s->shapes.push_back(std::move(sh));
    s->order.push_back({ElementKind::shape, static_cast<uint32_t>(s->shapes.size() - 1)});
    c->last_shape_slide = owner_code(c, rec->slide);
    c->last_shape_index = static_cast<int32_t>(s->shapes.size() - 1);
    c->last_shape_kind_from_ext = false;
}

// Completes the last shape with this program's own attributes. It has to come before
// on_import_shape_style for the same shape, since that callback checks whether a kind was set
// here. Group numbers wrap within 1 to 1000000, so 1000001 becomes 1.
void on_import_shape_ext(const kstv_pptx_shape_ext* rec, void* user) {
    PptxImportContext* c = ctx(user);
    if (rec == nullptr || c->last_shape_index < 0) return;
    Slide* s = owner(c, c->last_shape_slide);
    if (s == nullptr || static_cast<size_t>(c->last_shape_index) >= s->shapes.size()) return;
    Shape& sh = s->shapes[static_cast<size_t>(c->last_shape_index)];
    // Only kinds 4 to 30 are taken from here; for the lower ones the kind from shape_of stands.
    if (rec->shape >= 4 && rec->shape <= 30) {
        sh.kind = rec->shape;
        c->last_shape_kind_from_ext = true;
    }
    // A dash or arrow code outside 0 to 4 leaves the shape's value as it was rather than being cut
    // into range.
    if (rec->dash >= 0 && rec->dash <= 4) sh.dash = rec->dash;
    if (rec->arrow_start >= 0 && rec->arrow_start <= 4) sh.arrow_start = rec->arrow_start;
    if (rec->arrow_end >= 0 && rec->arrow_end <= 4) sh.arrow_end = rec->arrow_end;
    // A file's group stands for one of ours on its slide (the number cut into our range).
    sh.group_id = rec->group > 0 ? 1 + (rec->group - 1) % 1000000 : 0;
    // A file's line with ends is a line with those ends, not this program's block arrow, unless
    // the file names it as one.
    if (sh.kind == 2 && rec->shape != 2 && (sh.arrow_start != 0 || sh.arrow_end != 0)) sh.kind = 3;
}

// The picture decoded from the record's bytes, or false (with the warning) when it cannot be or
// its header asks for more than kMaxPicturePixels.
bool decode_picture(const kstv_pptx_picture& rec, Picture& out, bool log_failure) {
    int32_t pw = 0, ph = 0;
    // The probe yields the dimensions without a pixel buffer, so an oversized picture is turned
    // away before the decoder allocates one. The product is taken in 64 bits because two 32-bit
    // sides can overflow it.
    const bool probed = kstv_ui_image_probe_memory(rec.data, rec.size, &pw, &ph) == KSTV_OK && pw > 0 && ph > 0 &&
                        static_cast<int64_t>(pw) * ph <= kMaxPicturePixels;
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    // The decoder's own dimensions are checked again, since the copy below relies on them and not
    // on the probed ones. If the probe failed the decoder is not called and pixels stays null.
    const bool decoded =
        probed && kstv_ui_image_decode_memory(rec.data, rec.size, &pixels, &w, &h) == KSTV_OK && pixels != nullptr &&
        w > 0 && h > 0 && static_cast<int64_t>(w) * h <= kMaxPicturePixels;
    if (!decoded) {
        // The buffer can exist even here, when the decoder succeeded but its dimensions failed the
        // check, so it has to be released on this path too.
        if (pixels != nullptr) kstv_ui_image_free(pixels);
        if (log_failure)
            slides_log().warn("slides: import pptx: undecodable {} picture ({} bytes) on slide {}; skipped",
                              rec.ext != nullptr ? rec.ext : "?", rec.size, rec.slide + 1);
        return false;
    }
    // out is written only from here on, so a failed decode leaves the caller's picture untouched.
    out.x = static_cast<float>(rec.x);
    out.y = static_cast<float>(rec.y);
    out.w = static_cast<float>(rec.cx);
    out.h = static_cast<float>(rec.cy);
    out.px_width = w;
    out.px_height = h;
    // The pixels are copied, one 32-bit value each, so the picture does not depend on the
    // decoder's buffer, which is released through the library's own function.
    out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
    kstv_ui_image_free(pixels);
    return true;
}

// Decodes and adds a picture and makes it the target of on_import_picture_style. One that cannot
// be decoded is logged and skipped, and the open goes on.
void on_import_picture(const kstv_pptx_picture* rec, const kstv_pptx_picture_crop* crop, void* user) {
    if (rec == nullptr || rec->data == nullptr || rec->size <= 0) return;
    PptxImportContext* c = ctx(user);
    // Cleared before decoding: if this picture is skipped, its style record then finds no target
    // instead of changing the picture before it.
    c->last_picture_index = -1;
    Slide* s = slide_for(c, rec->slide);
    if (s == nullptr) return;
    Picture p;
    if (!decode_picture(*rec, p, true)) return;
    if (crop != nullptr) {
        // Crops come in 100000ths of the picture's side. With left and right both 25000, crop_x is
        // 0.25 and crop_w is 1 - 0.25 - 0.25 = 0.5.
        const float l = crop->left / 100000.0f, t = crop->top / 100000.0f;
        const float r = crop->right / 100000.0f, b = crop->bottom / 100000.0f;
        p.crop_x = l;
        p.crop_y = t;
        // Crops that meet or overlap would leave a zero or negative size, so at least a hundredth
        // of the side is kept.
        p.crop_w = std::max(0.01f, 1 - l - r);
        p.crop_h = std::max(0.01f, 1 - t - b);
    }
    // The file's own bytes go back out on save; only a type a package names is kept.
    if (rec->ext != nullptr && rec->ext[0] != '\0') {
        // The bytes are copied out of the record and held as shared, constant data, so copies of
        // the picture can share one buffer.
        p.source = std::make_shared<const std::vector<uint8_t>>(rec->data, rec->data + rec->size);
        p.source_ext = rec->ext;
    }
    s->pictures.push_back(std::move(p));
    s->order.push_back({ElementKind::picture, static_cast<uint32_t>(s->pictures.size() - 1)});
    c->last_picture_slide = owner_code(c, rec->slide);
    c->last_picture_index = static_cast<int32_t>(s->pictures.size() - 1);
}

// The picture behind a slide, or behind a layout's art while that is being collected. It is not
// added to pictures or order and leaves the last-picture slot alone; a second one for the same
// slide replaces the first.
void on_import_background_picture(const kstv_pptx_picture* rec, void* user) {
    if (rec == nullptr || rec->data == nullptr || rec->size <= 0) return;
    Slide* s = slide_for(ctx(user), rec->slide);
    if (s == nullptr) return;
    auto p = std::make_shared<Picture>();
    if (!decode_picture(*rec, *p, true)) return;
    p->w = p->h = 1;
    if (rec->ext != nullptr && rec->ext[0] != '\0') {
        p->source = std::make_shared<const std::vector<uint8_t>>(rec->data, rec->data + rec->size);
        p->source_ext = rec->ext;
    }
    s->background_picture = std::move(p);
}

// Adds a table and makes it the target of the text and format records. Cells are stored row by
// row.
void on_import_table(const kstv_pptx_table* rec, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    Slide* s = slide_for(c, rec->slide);
    // slide_for has run by now, so the slide exists even when its table is turned away here.
    if (s == nullptr || rec->rows < 1 || rec->cols < 1) return;
    Table t;
    t.x = static_cast<float>(rec->x);
    t.y = static_cast<float>(rec->y);
    t.w = static_cast<float>(rec->cx);
    t.h = static_cast<float>(rec->cy);
    t.rows = rec->rows;
    t.cols = rec->cols;
    // The reader skips larger tables; resize_cells keeps the same cap whatever a record claims.
    t.resize_cells();
    // No cells after resizing means the table was not accepted; it is dropped before it reaches
    // the slide or the slot.
    if (t.cells.empty()) return;
    if (rec->cells != nullptr)
        for (size_t i = 0; i < t.cells.size(); ++i) {
            // The loop is bounded by the cells the table really has, so the record's array must
            // hold at least that many. A record without an array gives a table of blank cells.
            const kstv_pptx_cell& in = rec->cells[i];
            TableCell& cell = t.cells[i];
            cell.text = in.text != nullptr ? in.text : "";
            cell.has_fill = in.has_fill != 0;
            cell.fill_color = in.fill;
            cell.border_color = in.border;
            cell.bold = in.bold != 0;
        }
    s->tables.push_back(std::move(t));
    s->order.push_back({ElementKind::table, static_cast<uint32_t>(s->tables.size() - 1)});
    c->last_table_slide = owner_code(c, rec->slide);
    c->last_table_index = static_cast<int32_t>(s->tables.size() - 1);
}

// ---- The rich records ----

TextBox* last_box(PptxImportContext* c) {
    // Null when no box has arrived or the slot no longer fits its slide, which callers take as a
    // reason to ignore the record.
    Slide* s = owner(c, c->last_box_slide);
    return s != nullptr && c->last_box_index >= 0 && static_cast<size_t>(c->last_box_index) < s->boxes.size()
               ? &s->boxes[static_cast<size_t>(c->last_box_index)]
               : nullptr;
}

// The same lookup for shapes. The pointer is good until another shape is added to that slide.
Shape* last_shape(PptxImportContext* c) {
    Slide* s = owner(c, c->last_shape_slide);
    return s != nullptr && c->last_shape_index >= 0 && static_cast<size_t>(c->last_shape_index) < s->shapes.size()
               ? &s->shapes[static_cast<size_t>(c->last_shape_index)]
               : nullptr;
}

// Refines the last box with its runs and paragraphs. Runs that spell the box's text are either
// folded into the box, when they all look alike, or kept as runs. The paragraphs are rebuilt in
// every case, even when the runs are ignored.
void on_import_box_text(const kstv_pptx_box_text* rec, void* user) {
    TextBox* b = rec != nullptr ? last_box(ctx(user)) : nullptr;
    if (b == nullptr) return;
    std::string joined;
    std::vector<TextRun> runs;
    bool all_double = true;
    for (int32_t i = 0; rec->runs != nullptr && i < rec->run_count; ++i) {
        const kstv_pptx_run& in = rec->runs[i];
        // Double underline has no field of its own on a run, so it is tracked across them: a
        // single run without it makes the whole box lose it.
        all_double = all_double && in.underline == 2;
        TextRun r;
        r.text = in.text != nullptr ? in.text : "";
        r.font_size = file_font_points(in.font_size);
        r.bold = in.bold != 0;
        r.italic = in.italic != 0;
        r.underline = in.underline != 0;
        r.strike = in.strike != 0;
        if (in.has_color != 0) {
            r.has_color = true;
            r.color = in.color;
        }
        // A run in the box's own face keeps an empty font and so follows the box. This also lets
        // it count as the same format as a run that names no face.
        if (in.font != nullptr && in.font[0] != '\0' && b->font != in.font) r.font = in.font;
        if (in.link != nullptr) r.link = in.link;
        joined += r.text;
        runs.push_back(std::move(r));
    }
    // Runs that do not spell the box's text would break the box; the plain text then stays. Runs
    // that all look alike are the box's own format.
    const auto same_format = [](const TextRun& a, const TextRun& r) {
        return a.font_size == r.font_size && a.bold == r.bold && a.italic == r.italic && a.underline == r.underline &&
               a.strike == r.strike && a.has_color == r.has_color && (!a.has_color || a.color == r.color) &&
               a.font == r.font && a.link == r.link;
    };
    // With no runs all_of returns true without calling the lambda, so front() is not reached on an
    // empty vector. The tests below still check for emptiness.
    const bool uniform = std::all_of(runs.begin(), runs.end(), [&](const TextRun& r) { return same_format(runs.front(), r); });
    if (!runs.empty() && joined == b->text && uniform) {
        const TextRun& r = runs.front();
        // A size of 0 and an empty face mean the runs did not give one; the values from the box
        // record then stay.
        if (r.font_size > 0) b->font_size = r.font_size;
        b->bold = r.bold;
        b->italic = r.italic;
        b->underline = r.underline;
        b->double_underline = all_double;
        b->strike = r.strike;
        if (r.has_color) {
            b->has_color = true;
            b->color = r.color;
        }
        if (!r.font.empty()) b->font = r.font;
    } else if (!runs.empty() && joined == b->text) {
        // Links stay on their own runs rather than spreading over the box.
        if (std::any_of(runs.begin(), runs.end(), [](const TextRun& r) { return !r.link.empty(); })) b->hyperlink.clear();
        // The runs are moved away here, so anything that needs them, such as the search for links
        // above, has to come earlier.
        b->runs = std::move(runs);
        // Each run now carries its own format; the box keeps its size and face as the default.
        b->bold = b->italic = b->underline = b->strike = b->has_color = false;
        // A double line is the box's own: kept only when every run has it.
        b->double_underline = all_double;
    }
    // Paragraphs left from before would be mixed with those of this record.
    b->paragraphs.clear();
    // The box's spacing is its first paragraph's; a later paragraph keeps what differs from it.
    const auto multiple_of = [](double v) { return v > 0 && std::isfinite(v) ? static_cast<float>(std::clamp(v, 0.01, 10.0)) : 0.0f; };
    if (rec->paragraphs != nullptr && rec->paragraph_count > 0) {
        const kstv_pptx_paragraph& first = rec->paragraphs[0];
        b->space_before = clamped_points(first.space_before);
        b->space_after = clamped_points(first.space_after);
        b->line_points = clamped_points(first.line_points);
        // Zero, negative and non-finite spacings count as not given and leave the box's value;
        // others are cut to 0.01 to 10.
        if (multiple_of(first.line_spacing) > 0) b->line_spacing = multiple_of(first.line_spacing);
    }
    // Paragraphs aligned alike take the box's alignment; where they differ each keeps its own, and
    // one the file leaves unaligned is left-aligned.
    bool mixed_align = false;
    // Comparing each paragraph with the first is enough to find any difference. A single paragraph
    // is not mixed and needs no alignment of its own.
    for (int32_t i = 1; rec->paragraphs != nullptr && i < rec->paragraph_count; ++i)
        mixed_align = mixed_align || rec->paragraphs[i].align != rec->paragraphs[0].align;
    for (int32_t i = 0; rec->paragraphs != nullptr && i < rec->paragraph_count; ++i) {
        const kstv_pptx_paragraph& in = rec->paragraphs[i];
        Paragraph p;
        // Only list styles 1 and 2 are known here; another number makes a plain paragraph.
        p.list_style = in.list == 1 || in.list == 2 ? in.list : 0;
        // Level, numbering scheme and start number are cut to the nearest allowed value, so a
        // start of 0 becomes 1.
        p.level = std::clamp(in.level, 0, 8);
        p.bullet = in.bullet;
        p.number_scheme = std::clamp(in.number_scheme, 0, 7);
        p.start_at = std::clamp(in.start_at, 1, 32767);
        if (mixed_align) p.align = model_align(in.align);
        // Both sides went through the same conversion, so comparing floats for equality is sound
        // here. With 6 points on the box, a paragraph with 6 stores nothing and one with 12 stores
        // 12; the first paragraph matches by construction.
        if (const float before = clamped_points(in.space_before); before != b->space_before) p.space_before = before;
        if (const float after = clamped_points(in.space_after); after != b->space_after) p.space_after = after;
        const float points = clamped_points(in.line_points), multiple = multiple_of(in.line_spacing);
        // Fixed line height wins over a multiple. A paragraph equal to the box stores nothing. If
        // the box has a fixed height, say 18 points, and the paragraph has none, it must store a
        // multiple, 1 if the file gives none, or it would inherit the 18. Otherwise multiples are
        // compared with a missing one read as 1: under a box of 1.5, a paragraph without one
        // stores 1.
        if (points > 0 && points != b->line_points) {
            p.line_points = points;
        } else if (points <= 0 && b->line_points > 0) {
            p.line_spacing = multiple > 0 ? multiple : 1;
        } else if (points <= 0 && (multiple > 0 ? multiple : 1) != (b->line_spacing > 0 ? b->line_spacing : 1)) {
            p.line_spacing = multiple > 0 ? multiple : 1;
        }
        b->paragraphs.push_back(p);
    }
}

// Completes the last box with its frame: turn, anchor, fitting, fill, outline, preset shape and
// insets.
void on_import_box_frame(const kstv_pptx_box_frame* rec, void* user) {
    TextBox* b = rec != nullptr ? last_box(ctx(user)) : nullptr;
    if (b == nullptr) return;
    // fmod keeps the sign, so -5400000 gives -90 and then 270, while 21600000 gives 0. Unlike the
    // rotation in on_import_shape, fractions of a degree survive.
    const double degrees = std::fmod(static_cast<double>(rec->rotation) / 60000.0, 360.0);
    b->rotation = static_cast<float>(degrees < 0 ? degrees + 360 : degrees);
    b->anchor = std::clamp(rec->anchor, 0, 2);
    b->wrap = rec->wrap != 0;
    // The scale can only shrink text: 1.5 becomes 1, 0 becomes 0.01, and a value that is not a
    // number means full size.
    b->font_scale = std::isfinite(rec->font_scale) ? std::clamp(static_cast<float>(rec->font_scale), 0.01f, 1.0f) : 1.0f;
    b->autofit = rec->autofit == 1 || rec->autofit == 2 ? rec->autofit : 0;
    b->fill = rec->fill;
    b->outline = rec->line;
    // Here a width out of range becomes 0, without the 1.5 fallback that shape_of uses; NaN fails
    // both comparisons and also ends as 0.
    b->outline_width = rec->line_width > 0 && rec->line_width < 1584 ? static_cast<float>(rec->line_width) : 0;
    b->outline_dash = dash_of_file_code(rec->dash);
    b->preset = rec->preset != nullptr ? rec->preset : "";
    // The preset's name is kept even when it maps to no kind of ours; geometry is then 0.
    const int32_t kind = kind_of_preset(b->preset);
    b->geometry = kind > 0 ? kind : 0;
    b->has_insets = rec->has_insets != 0;
    // Without insets in the record the box keeps the model's defaults. The order is left, top,
    // right, bottom.
    if (b->has_insets) {
        const double sides[] = {rec->inset_left, rec->inset_top, rec->inset_right, rec->inset_bottom};
        for (int k = 0; k < 4; ++k)
            b->insets[k] = clamped_points(sides[k]);
    }
}

// Completes the last shape with its preset, custom geometry and link. It also serves the reuse
// read, where on_reuse_shape sets the slot it looks up.
void on_import_shape_style(const kstv_pptx_shape_style* rec, void* user) {
    PptxImportContext* c = ctx(user);
    Shape* sh = rec != nullptr ? last_shape(c) : nullptr;
    if (sh == nullptr) return;
    sh->preset = rec->preset != nullptr ? rec->preset : "";
    // A kind of our own (from our attributes) stays; a plain rectangle takes its preset's kind.
    if (!c->last_shape_kind_from_ext && sh->kind == 0) {
        const int32_t kind = kind_of_preset(sh->preset);
        if (kind > 0) sh->kind = kind;
    }
    sh->geometry_xml = rec->geometry != nullptr ? rec->geometry : "";
    sh->hyperlink = rec->link != nullptr ? rec->link : "";
    // Taken after the preset may have changed the kind above, so the two agree when this returns.
    sh->geometry_kind = sh->kind;
    // A dash already set by on_import_shape_ext wins; the file's code only fills in where there is
    // none.
    if (rec->dash != 0 && sh->dash == 0) sh->dash = dash_of_file_code(rec->dash);
}

// Adds text colours to the last table's cells; a colour of 0 leaves the cell without one of its
// own.
void on_import_table_text(const kstv_pptx_table_text* rec, void* user) {
    PptxImportContext* c = ctx(user);
    Slide* s = rec != nullptr ? owner(c, c->last_table_slide) : nullptr;
    if (s == nullptr || c->last_table_index < 0 || static_cast<size_t>(c->last_table_index) >= s->tables.size()) return;
    Table& t = s->tables[static_cast<size_t>(c->last_table_index)];
    // Bounded by both the table and the record. A negative count is raised to 0 first, since the
    // cast to size_t would turn it into a huge number.
    for (size_t i = 0; rec->colors != nullptr && i < t.cells.size() && i < static_cast<size_t>(std::max(rec->count, 0)); ++i)
        if (rec->colors[i] != 0) {
            t.cells[i].has_text_color = true;
            t.cells[i].text_color = rec->colors[i];
        }
}

// Completes the last picture. After a picture that failed to decode the slot is -1, and the record
// is ignored.
void on_import_picture_style(const kstv_pptx_picture_style* rec, void* user) {
    PptxImportContext* c = ctx(user);
    Slide* s = rec != nullptr ? owner(c, c->last_picture_slide) : nullptr;
    if (s == nullptr || c->last_picture_index < 0 || static_cast<size_t>(c->last_picture_index) >= s->pictures.size()) return;
    Picture& p = s->pictures[static_cast<size_t>(c->last_picture_index)];
    // In 60000ths of a degree and brought into one turn, as for a box: -2700000 gives -45 and then
    // 315.
    const double degrees = std::fmod(static_cast<double>(rec->rotation) / 60000.0, 360.0);
    p.rotation = static_cast<float>(degrees < 0 ? degrees + 360 : degrees);
    p.flip_h = rec->flip_h != 0;
    p.flip_v = rec->flip_v != 0;
    p.hyperlink = rec->link != nullptr ? rec->link : "";
}

// Completes the last table with column and row sizes and the format of its cells.
void on_import_table_format(const kstv_pptx_table_format* rec, void* user) {
    PptxImportContext* c = ctx(user);
    Slide* s = rec != nullptr ? owner(c, c->last_table_slide) : nullptr;
    if (s == nullptr || c->last_table_index < 0 || static_cast<size_t>(c->last_table_index) >= s->tables.size()) return;
    Table& t = s->tables[static_cast<size_t>(c->last_table_index)];
    // The grid a file gives for every column (row) sizes the table, as it is drawn.
    const auto grid = [](const double* values, int32_t count, int32_t want, float& side, std::vector<float>& shares) {
        // A grid is used whole or not at all: it must have one value per column or row, and one
        // bad value leaves both the side and the shares as they were. Widths of 2, 3 and 5 for
        // three columns make the table 10 wide; a sum of 80 keeps the frame's width and uses the
        // values only as proportions.
        if (values == nullptr || count != want || want < 1) return;
        double total = 0;
        for (int32_t k = 0; k < count; ++k) {
            if (!(values[k] > 0) || !std::isfinite(values[k])) return;
            total += values[k];
        }
        shares.assign(values, values + count);
        if (total <= 64) side = static_cast<float>(total);  // else the frame's, the shares kept
    };
    grid(rec->column_widths, rec->column_count, t.cols, t.w, t.column_widths);
    grid(rec->row_heights, rec->row_count, t.rows, t.h, t.row_heights);
    for (size_t i = 0; rec->cells != nullptr && i < t.cells.size() && i < static_cast<size_t>(std::max(rec->count, 0)); ++i) {
        const kstv_pptx_cell_format& in = rec->cells[i];
        TableCell& cell = t.cells[i];
        // Cells run row by row: in a table of 3 columns, cell 7 is in row 2, column 1, counting
        // from 0.
        const int32_t row = static_cast<int32_t>(i / static_cast<size_t>(t.cols));
        const int32_t col = static_cast<int32_t>(i % static_cast<size_t>(t.cols));
        // A span may not reach past the table's edge. In column 1 of 3 a grid_span of 5 is cut to
        // 2, and a missing span of 0 becomes 1.
        cell.grid_span = std::clamp(in.grid_span, 1, t.cols - col);
        cell.row_span = std::clamp(in.row_span, 1, t.rows - row);
        cell.h_merge = in.h_merge != 0;
        cell.v_merge = in.v_merge != 0;
        cell.anchor = std::clamp(in.anchor, 0, 2);
        // -1 marks a cell whose record gives no alignment from 1 to 4.
        cell.align = in.align >= 1 && in.align <= 4 ? model_align(in.align) : -1;
        cell.font_size = file_font_points(in.font_size);
        cell.italic = in.italic != 0;
        cell.has_margins = in.has_margins != 0;
        for (int k = 0; k < 4; ++k) {
            if (cell.has_margins) cell.margins[k] = clamped_points(in.margins[k]);
            cell.side_colors[k] = in.borders[k];
            cell.side_widths[k] = clamped_points(in.border_widths[k]);
            // One coloured side is enough to mark the cell as having sides of its own; a width
            // without a colour is not.
            cell.has_sides = cell.has_sides || in.borders[k] != 0;
        }
    }
}

// Brackets the art of a slide's layout. The first slide to name a layout creates its backdrop and
// turns collecting on, so the elements that follow land there until the closing call. Later slides
// with the same layout get only the backdrop's number, so shared art is stored once.
void on_import_layout(int slide, const char* layout, int begin, void* user) {
    PptxImportContext* c = ctx(user);
    // Collecting must be off before slide_for is called, or it would return the previous backdrop
    // and the number would be set on that instead of the slide.
    c->collecting = -1;
    if (begin == 0 || layout == nullptr) return;
    Slide* s = slide_for(c, slide);
    if (s == nullptr) return;
    // The value offered is the index the next backdrop will have. If the layout is already known,
    // emplace keeps the old number and added is false. The first layout gets 0, the next new one
    // 1.
    const auto [at, added] = c->backdrop_of.emplace(layout, static_cast<int32_t>(c->deck.backdrops.size()));
    if (added) c->deck.backdrops.emplace_back();
    s->backdrop = at->second;
    if (added) c->collecting = at->second;
}

// Name and background of the layout being collected; outside such a bracket the record is ignored.
// A background of 0 means none.
void on_import_layout_info(const char* name, uint32_t background, void* user) {
    PptxImportContext* c = ctx(user);
    if (c->collecting < 0 || static_cast<size_t>(c->collecting) >= c->deck.backdrops.size()) return;
    Slide& art = c->deck.backdrops[static_cast<size_t>(c->collecting)];
    art.name = name != nullptr ? name : "";
    art.has_background = background != 0;
    if (art.has_background) art.background = background;
}

// Adds a chart with its data as plain values and its package parts as stored bytes. No later
// record refines a chart, so it has no last_ slot.
void on_import_chart(const kstv_pptx_chart* rec, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    Slide* s = slide_for(c, rec->slide);
    if (s == nullptr) return;
    Chart chart;
    chart.x = static_cast<float>(rec->x);
    chart.y = static_cast<float>(rec->y);
    chart.w = static_cast<float>(rec->cx);
    chart.h = static_cast<float>(rec->cy);
    // Kinds outside 0 to 3 become -1; the chart is still added, with its title, data and parts.
    chart.kind = rec->kind >= 0 && rec->kind <= 3 ? rec->kind : -1;
    chart.title = rec->title != nullptr ? rec->title : "";
    chart.legend = std::clamp(rec->legend, 0, 4);
    // Only kinds 0 to 2 have a grouping, and it depends on the kind settled just above. Every
    // other case is 0.
    chart.grouping = chart.kind >= 0 && chart.kind <= 2 && rec->grouping >= 1 && rec->grouping <= 2 ? rec->grouping : 0;
    for (int32_t i = 0; rec->categories != nullptr && i < rec->category_count; ++i)
        chart.categories.emplace_back(rec->categories[i] != nullptr ? rec->categories[i] : "");
    for (int32_t i = 0; rec->series != nullptr && i < rec->series_count; ++i) {
        const kstv_pptx_chart_series& in = rec->series[i];
        ChartSeries series;
        series.name = in.name != nullptr ? in.name : "";
        if (in.values != nullptr && in.count > 0) series.values.assign(in.values, in.values + in.count);
        // A value that is not finite becomes 0 rather than being removed, so the ones after it
        // keep their positions in the series.
        for (double& v : series.values)
            if (!std::isfinite(v)) v = 0;
        chart.series.push_back(std::move(series));
    }
    auto parts = std::make_shared<std::vector<StoredPart>>();
    for (int32_t i = 0; rec->parts != nullptr && i < rec->part_count; ++i) {
        const kstv_pptx_stored_part& in = rec->parts[i];
        // A part needs a name and data; one of size 0 is kept as an empty part.
        if (in.name == nullptr || in.data == nullptr || in.size < 0) continue;
        parts->push_back({in.name, in.content_type != nullptr ? in.content_type : "",
                          std::vector<uint8_t>(in.data, in.data + in.size)});
    }
    // With nothing stored, chart.parts is left unset instead of pointing to an empty list.
    if (!parts->empty()) chart.parts = std::move(parts);
    s->charts.push_back(std::move(chart));
    s->order.push_back({ElementKind::chart, static_cast<uint32_t>(s->charts.size() - 1)});
}

// Takes the file's theme into the deck. The twelve scheme colours and both fonts are replaced
// whatever they hold, while an empty name or a 0 for background or text keeps the deck's own.
void on_import_look(const kstv_pptx_look* rec, void* user) {
    if (rec == nullptr) return;
    Theme& theme = ctx(user)->deck.theme;
    if (rec->theme_name != nullptr && rec->theme_name[0] != '\0') theme.name = rec->theme_name;
    for (int i = 0; i < 12; ++i) theme.scheme[i] = rec->colors[i];
    theme.major_font = rec->major_font != nullptr ? rec->major_font : "";
    theme.minor_font = rec->minor_font != nullptr ? rec->minor_font : "";
    if (rec->background != 0) theme.background = rec->background;
    if (rec->text_color != 0) theme.text_color = rec->text_color;
}

// A colour of 0 means no background of its own, though the slide is appended even then.
void on_import_background(int slide, uint32_t color, void* user) {
    Slide* s = slide_for(ctx(user), slide);
    if (s == nullptr || color == 0) return;
    s->has_background = true;
    s->background = color;
}

void on_import_hidden(int slide, void* user) {
    if (Slide* s = slide_for(ctx(user), slide); s != nullptr) s->hidden = true;
}

// Keeps the record for apply_transitions. It does not go through slide_for, so a transition alone
// creates no slide.
void on_import_transition(const kstv_pptx_transition* rec, int slide, void* user) {
    if (rec == nullptr || slide < 0) return;
    PptxImportContext* c = ctx(user);
    // The limit is checked before the resize below, so one record with a huge number cannot claim
    // memory for all the slides up to it.
    if (slide >= kMaxImportSlides) {
        c->refused = true;
        return;
    }
    if (c->transitions.size() <= static_cast<size_t>(slide)) c->transitions.resize(static_cast<size_t>(slide) + 1);
    c->transitions[static_cast<size_t>(slide)] = *rec;
    // The struct is copied but the text it points to is not, so the pointer is dropped. has_sound
    // still tells that there was one.
    c->transitions[static_cast<size_t>(slide)].sound_name = nullptr;
}

// Keeps a copy for apply_animations. A negative slide is let through here and dropped there.
void on_import_animation(const kstv_pptx_anim* rec, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    if (rec->slide >= kMaxImportSlides) {
        c->refused = true;
        return;
    }
    c->animations.push_back(*rec);
}

// Numbers outside the import limit are left out at once; whether a slide really exists can be told
// only later, in apply_custom_shows.
void on_import_custom_show(const char* name, const int32_t* slides, int count, void* user) {
    PptxImportContext* c = ctx(user);
    std::vector<uint64_t> kept;
    for (int i = 0; slides != nullptr && i < count; ++i)
        if (slides[i] >= 0 && slides[i] < kMaxImportSlides) kept.push_back(static_cast<uint64_t>(slides[i]));
    c->custom_shows.emplace_back(name != nullptr ? name : "", std::move(kept));
}

// Called in the second pass, with a PptxEffectsCursor as the user pointer and not the import
// context. It relies on this pass delivering a slide's boxes in the same order as the first.
void on_import_text_effects(const kstv_pptx_box* box, const kstv_pptx_box_fx* fx, void* user) {
    if (box == nullptr || fx == nullptr) return;
    auto* cursor = static_cast<PptxEffectsCursor*>(user);
    const int32_t index = box->slide;
    if (index < 0 || static_cast<size_t>(index) >= cursor->counters.size()) return;
    Slide* s = cursor->deck->slide(static_cast<uint64_t>(index));
    if (s == nullptr) return;
    // Counted up even if no box turns out to match, so later records stay in step. The third
    // record for slide 4 gets n = 2 and so boxes[2].
    const int32_t n = cursor->counters[static_cast<size_t>(index)]++;
    if (n < 0 || static_cast<size_t>(n) >= s->boxes.size()) return;
    TextBox& b = s->boxes[static_cast<size_t>(n)];
    if (fx->shadow != 0) {
        b.shadow = true;
        b.shadow_dx = static_cast<float>(fx->shadow_dx);
        b.shadow_dy = static_cast<float>(fx->shadow_dy);
        b.shadow_blur = static_cast<float>(fx->shadow_blur);
        // A shadow without a colour keeps the model's default one.
        if (fx->shadow_color != 0) b.shadow_color = fx->shadow_color;
    }
    b.baseline = static_cast<float>(fx->baseline);
    b.spacing = static_cast<float>(fx->spacing);
    if (fx->highlight != 0) {
        b.highlight = true;
        b.highlight_color = fx->highlight;
    }
    b.small_caps = fx->small_caps != 0;
}

void on_import_section(const char* name, const char* id, int first, void* user) {
    if (first >= 0 && first < kMaxImportSlides)
        ctx(user)->sections.push_back({name != nullptr ? name : "", id != nullptr ? id : "", first});
}

// Sections in the file's order; one at the slide count holds no slides and comes after the last.
void apply_sections(PptxImportContext& c) {
    for (const PptxImportContext::Section& section : c.sections) {
        Slide* s = c.deck.slide(static_cast<uint64_t>(section.first));
        // A slide holds a list of sections, so several can start at the same slide, the earlier
        // ones being empty.
        if (s != nullptr) s->sections.push_back({section.name, section.id});
        else if (static_cast<uint64_t>(section.first) == c.deck.slides.size())
            c.deck.trailing_sections.push_back({section.name, section.id});
    }
}

// Adds the details to slides whose kind of transition on_import_slide has already set. Slides past
// the end of the list keep the model's defaults.
void apply_transitions(PptxImportContext& c) {
    for (size_t i = 0; i < c.transitions.size(); ++i) {
        Slide* s = c.deck.slide(i);
        if (s == nullptr) continue;
        const kstv_pptx_transition& t = c.transitions[i];
        s->transition_direction = t.direction >= 0 && t.direction <= 3 ? t.direction : 0;
        // A missing duration keeps the model's default.
        if (t.duration_ms > 0) s->transition_ms = t.duration_ms;
        // Milliseconds become seconds: 2500 gives 2.5. 0 means the slide does not advance by
        // itself.
        s->advance_after_s = t.advance_after_ms > 0 ? t.advance_after_ms / 1000.0f : 0;
        s->advance_on_click = t.no_click_advance == 0;
        // The sound's name was dropped when the record was stored, so a fixed text marks that
        // there is one.
        if (t.has_sound != 0) s->transition_sound = "(sound)";
    }
}

// Gives boxes and shapes their effects. It runs after the read, when the indexes can be checked
// against complete lists; a record whose target does not exist is skipped.
void apply_animations(PptxImportContext& c) {
    for (const kstv_pptx_anim& a : c.animations) {
        Slide* s = a.slide >= 0 ? c.deck.slide(static_cast<uint64_t>(a.slide)) : nullptr;
        if (s == nullptr || a.index < 0) continue;
        Animation* target = nullptr;
        const size_t i = static_cast<size_t>(a.index);
        // The index counts within boxes or within shapes, so the flag must be read first: index 0
        // can name either.
        if (a.is_box != 0) {
            if (i < s->boxes.size()) target = &s->boxes[i];
        } else if (i < s->shapes.size()) {
            target = &s->shapes[i];
        }
        if (target == nullptr) continue;
        // Trigger, delay and duration are held once per element, so when several records name the
        // same element the last one sets them.
        target->anim_trigger = a.trigger == 1 ? 1 : a.trigger == 2 ? 2 : 0;
        target->anim_delay_ms = std::max(a.delay_ms, 0);
        target->anim_duration_ms = a.duration_ms > 0 ? a.duration_ms : 500;
        // Each class writes its own field, so one element can have an entrance, an emphasis, an
        // exit and a path together. A class other than 1 to 3 counts as an entrance.
        switch (a.anim_class) {
        case 1: target->emphasis_effect = std::clamp(a.effect, 0, 4); break;
        case 2: target->exit_effect = std::clamp(a.effect, 0, 3); break;
        case 3: {
            // At most 32 points are read, whatever count the record claims: 40 gives the first 32,
            // and a negative count gives an empty path.
            const int32_t n = std::clamp(a.path_count, 0, 32);
            target->motion_path.clear();
            for (int32_t k = 0; k < n; ++k) target->motion_path.push_back(PathPoint{a.path[k].x, a.path[k].y});
            break;
        }
        default: target->entrance_effect = std::clamp(a.effect, 0, 3); break;
        }
    }
}

// Settles the shows against the deck. In a deck of 5 slides, a show of 0, 2 and 9 keeps 0 and 2.
// One without a name or with no slides left is dropped.
void apply_custom_shows(PptxImportContext& c) {
    for (auto& [name, indices] : c.custom_shows) {
        CustomShow show;
        show.name = name;
        for (const uint64_t i : indices)
            if (i < c.deck.slides.size()) show.slide_indices.push_back(i);
        if (!show.name.empty() && !show.slide_indices.empty()) c.deck.custom_shows.push_back(std::move(show));
    }
}

// The reduced set the reuse-slides command reads another file with: no armed slots, no links,
// no rotation and no crop. The user pointer is a PptxImportContext over the target deck.
void on_reuse_slide(const kstv_pptx_slide* rec, void* user) { on_import_slide(rec, user); }

// Adds the box without an order entry or a link, and leaves the last-box slot alone.
void on_reuse_text_box(const kstv_pptx_box* rec, void* user) {
    if (rec == nullptr) return;
    Slide* s = slide_for(ctx(user), rec->slide);
    if (s != nullptr) s->boxes.push_back(text_box_of(*rec, s->boxes.empty()));
}

// Unlike the other reuse callbacks this one sets its slot, because on_import_shape_style is armed
// for the reuse read and has to find the shape. No layouts are collected there, so the plain slide
// number is the owner code.
void on_reuse_shape(const kstv_pptx_shape* rec, void* user) {
    if (rec == nullptr) return;
    PptxImportContext* c = ctx(user);
    Slide* s = slide_for(c, rec->slide);
    if (s == nullptr) return;
    s->shapes.push_back(shape_of(*rec));
    c->last_shape_slide = rec->slide;
    c->last_shape_index = static_cast<int32_t>(s->shapes.size() - 1);
    c->last_shape_kind_from_ext = false;
}

// Decodes quietly, without the log entry, and keeps neither the crop nor the file's own bytes.
void on_reuse_picture(const kstv_pptx_picture* rec, void* user) {
    if (rec == nullptr || rec->data == nullptr || rec->size <= 0) return;
    Slide* s = slide_for(ctx(user), rec->slide);
    Picture p;
    if (s != nullptr && decode_picture(*rec, p, false)) s->pictures.push_back(std::move(p));
}

}  // namespace

// Reads another file's slides into out. On failure it returns false, leaves out as it was and
// fills error if the caller gave one. Having too many slides counts as a failure even when the
// reader succeeded.
bool read_slides_for_reuse(const std::string& path, Presentation& out, std::string* error) {
    PptxImportContext c;
    int slide_count = 0;
    kstv_error err{};
    // Only the shapes' presets: the reused slides take their geometry, nothing else rich.
    const kstv_pptx_rich_import rich{nullptr, nullptr, on_import_shape_style, nullptr, nullptr, nullptr, nullptr, &c,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The armed callbacks work on the local context, so they must be disarmed before this function
    // returns; doing it right after the import covers the failure path as well.
    kstv_pptx_import_rich_arm(&rich);
    const kstv_result r = kstv_fmt_import_pptx_v4(path.c_str(), on_reuse_text_box, on_reuse_shape, on_reuse_picture,
                                                  on_reuse_slide, &c, &slide_count, &err);
    kstv_pptx_import_rich_disarm();
    if (r != KSTV_OK || c.refused || slide_count > kMaxImportSlides) {
        if (error != nullptr)
            *error = r != KSTV_OK ? std::string(err.message) + " (" + std::to_string(static_cast<int>(r)) + ")"
                                  : std::string("too many slides (2)");
        return false;
    }
    while (c.deck.slides.size() < static_cast<size_t>(std::max(slide_count, 0))) c.deck.add_blank_slide();
    // Reached only after the checks, with blank slides added up to the reader's count so that
    // slides without records keep their numbers.
    out = std::move(c.deck);
    return true;
}

// Looks only at the ending, in either case: "Talk.PPT" is true, "talk.pptx" and "talk." are false.
bool is_legacy_ppt_path(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 >= path.size()) return false;
    std::string ext = path.substr(dot + 1);
    // Lowers A to Z by hand, so the result does not depend on the locale.
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return ext == "ppt";
}

// Logs the refusal in fixed English and tells the user in the chosen language.
void MainWindow::show_open_failure(const std::string& path, OpenFailure reason) {
    // Indexed by the enum's value, so the names must stay in the order of OpenFailure and a new
    // reason needs an entry here.
    static const char* const names[] = {"not found", "empty", "not a presentation", "damaged"};
    slides_log().warn("slides: open refused ({}): {}", names[static_cast<int>(reason)], path);
    switch (reason) {
    case OpenFailure::not_found:
        message(tr("open"), tr_fill("file_not_found", {{"path", path}}));
        break;
    case OpenFailure::empty:
        message(tr("open"), tr_fill("file_empty", {{"path", path}}));
        break;
    case OpenFailure::not_a_presentation:
        message(tr("open"), tr_fill("file_not_presentation", {{"path", path}}));
        break;
    case OpenFailure::damaged:
        message(tr("open"), tr_fill("file_damaged", {{"path", path}}));
        break;
    }
}

// Reads into a separate context and moves its deck into the window only after every check, so a
// false result leaves the open presentation, its undo history and its path as they were. A partly
// read file still returns true, with a message.
bool MainWindow::open_presentation_file(const std::string& path) {
    if (window == nullptr) return false;
    if (is_legacy_ppt_path(path)) {
        message(tr("unsupported_format"), tr("ppt_unsupported"));
        slides_log().warn("slides: rejected legacy binary .ppt: {}", path);
        return false;
    }
    // This one object is the user pointer of every callback below, so it has to live until they
    // are disarmed.
    auto c = std::make_unique<PptxImportContext>();
    int slide_count = 0;
    int64_t width = 0, height = 0;
    kstv_pptx_notes_master_info notes{};
    kstv_error err{};
    // The import call itself takes only the four basic callbacks; those for the other kinds of
    // record are armed beforehand and must all be in place when it starts.
    kstv_pptx_import_motion_arm(on_import_transition, on_import_animation, on_import_custom_show, c.get());
    kstv_pptx_import_features_arm(on_import_body_props, on_import_table, nullptr, nullptr, c.get());
    kstv_pptx_import_shape_ext_arm(on_import_shape_ext, c.get());
    const kstv_pptx_rich_import rich{on_import_box_text,  on_import_box_frame, on_import_shape_style, on_import_table_text,
                                     on_import_chart,     on_import_look,      on_import_background,  c.get(),
                                     on_import_hidden,    on_import_background_picture, on_import_picture_style,
                                     on_import_table_format, on_import_layout, on_import_layout_info,
                                     on_import_section};
    kstv_pptx_import_rich_arm(&rich);
    const kstv_result r = kstv_fmt_import_pptx_geom(path.c_str(), on_import_text_box, on_import_shape,
                                                    on_import_picture, on_import_slide, c.get(), &slide_count,
                                                    &width, &height, &notes, &err);
    // Disarmed before the result is looked at, so the early returns below leave no callback
    // pointing at a context that is gone.
    kstv_pptx_import_motion_disarm();
    kstv_pptx_import_features_disarm();
    kstv_pptx_import_shape_ext_disarm();
    kstv_pptx_import_rich_disarm();
    if (r != KSTV_OK) {
        slides_log().error("slides: import pptx failed: {} ({})", err.message, static_cast<int>(r));
        show_open_failure(path, open_failure_reason(path, err.message));
        return false;
    }
    // The reader stops listing at the same limit and names the rest as left out.
    const bool listed_too_many = std::strstr(err.message, "partial import:") == err.message &&
                                 std::strstr(err.message, "slides after ") != nullptr;
    // Three signs of too many slides: a callback met a number at the limit, the reader's count is
    // above it, or its message says slides were left out. That message can come with a successful
    // result, so KSTV_OK alone does not settle it.
    if (c->refused || slide_count > kMaxImportSlides || listed_too_many) {
        slides_log().error("slides: import pptx failed: too many slides ({})", 2);
        show_open_failure(path, OpenFailure::damaged);
        return false;
    }
    // Other losses do not stop the open; the text is copied now and shown once the new deck is in
    // place.
    const std::string partial = std::strncmp(err.message, "partial import:", 15) == 0 ? err.message : "";

    // The held records are applied here, when the slides and elements they name have been read,
    // and before the deck is moved out of the context.
    apply_transitions(*c);
    apply_animations(*c);
    apply_custom_shows(*c);
    apply_sections(*c);
    // The two sizes are taken together or not at all; otherwise the deck keeps its default size.
    if (width > 0 && height > 0) {
        c->deck.slide_width_emu = width;
        c->deck.slide_height_emu = height;
    }
    if (notes.present != 0) {
        NotesMaster& nm = c->deck.master.notes_master;
        // The fields are fixed arrays that may be filled to the end without a terminating zero, so
        // the length is bounded by the array's size.
        nm.header.assign(notes.header, strnlen(notes.header, sizeof notes.header));
        nm.footer.assign(notes.footer, strnlen(notes.footer, sizeof notes.footer));
        nm.show_page_number = notes.slide_number != 0;
    }
    PptxEffectsCursor cursor;
    cursor.deck = &c->deck;
    // One counter per slide, all starting at 0; on_import_text_effects ignores slides beyond them.
    cursor.counters.assign(static_cast<size_t>(std::max(slide_count, 1)), 0);
    kstv_error fx_err{};
    // A second pass over the same file, possible only now that the boxes exist. Its result is not
    // checked: text effects are an extra, and the deck opens without them.
    kstv_fmt_import_pptx_fx(path.c_str(), on_import_text_effects, nullptr, &cursor, &fx_err);
    while (c->deck.slides.size() < static_cast<size_t>(std::max(slide_count, 0))) c->deck.add_blank_slide();
    // A file with no slides still gives one, since current_slide is set to 0 below.
    if (c->deck.slides.empty()) c->deck.add_blank_slide();

    // The steps belong to the deck about to be replaced and would make no sense on the new one.
    undo_stack.clear();
    redo_stack.clear();
    undo_pending = false;
    deck = std::move(c->deck);
    c.reset();
    slide_size_kind = slide_size_kind_of(deck.slide_width_emu, deck.slide_height_emu, slide_size_kind);
    // Selections, drags, note editing and the preview refer to elements of the old deck by index,
    // so they are all reset along with it.
    current_slide = 0;
    selected_box = -1;
    selected_shape = -1;
    selected_shapes.clear();
    selected_picture = -1;
    draw_tool_armed = false;
    drag_mode = 0;
    dragged_slide = -1;
    slide_drag_active = false;
    notes_editing = false;
    preview_playing = false;
    file_path = path;
    dirty = false;
    save_as_next = false;

    kstv_pptx_meta meta{};
    kstv_error meta_err{};
    // The document properties are a read of their own, written to the deck already in the window.
    // If it fails the file stays open with the default properties.
    if (kstv_fmt_import_pptx_meta(path.c_str(), &meta, &meta_err) == KSTV_OK) {
        DocProperties& p = deck.properties;
        p.title = meta.title;
        p.author = meta.creator;
        p.subject = meta.subject;
        p.keywords = meta.keywords;
        p.comments = meta.description;
        // An empty language keeps the default one, whereas the other fields are taken even when
        // empty.
        if (meta.language[0] != '\0') p.language = meta.language;
    }
    slides_log().info("slides: opened {} ({} slides)", path, deck.slides.size());
    request_repaint();
    if (!partial.empty()) {
        // The file lost something on the way in: its first save asks for a new name.
        save_as_next = true;
        slides_log().warn("slides: {}: {}", path, partial);
        message(tr("partial_import"), tr_fill("read_in_part", {{"partial", partial}}));
    }
    return true;
}

}  // namespace kestova::slides
