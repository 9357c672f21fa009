// Saving as .pptx: the deck becomes a self-contained PptxExportJob on the UI thread, written by a
// scheduler task (inline without one). The outcome comes back to the UI thread through a
// SaveOutcome, which the next frame applies (finish_saves).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "file_support.hpp"
#include "shape_presets.hpp"
#include "kstv_fmt_pptx.h"
#include "kstv_task.h"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// Passed to the scheduler along with the task in export_pptx; the inline write there runs without
// any time limit.
constexpr int32_t kExportTimeLimitMs = 30000;

// A function-local static, built on first use. It hands out a bare reference, so a caller must
// hold write_fault_mutex while touching it, as the setter and pptx_write_fault below do.
PptxWriteHook& write_fault() {
    static PptxWriteHook hook;
    return hook;
}

std::mutex& write_fault_mutex() {
    static std::mutex m;
    return m;
}

// The result points into s itself, so s has to stay where it is and unchanged while the record is
// in use. A short string may keep its characters inside the string object, so even moving it can
// break the pointer. That is why strings go into the job's lists first and their pointers are
// taken from there.
const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

// Text, font and link come as separate arguments because the record keeps raw pointers to them:
// pass the stored copies, not temporaries. The text may also differ from b.text, since build_job
// fills in slide numbers.
kstv_pptx_box box_record(const TextBox& b, int32_t slide, const std::string& text, const std::string& font,
                         const std::string& link) {
    kstv_pptx_box r{};
    r.slide = slide;
    r.x = b.x;
    r.y = b.y;
    r.cx = b.w;
    r.cy = b.h;
    r.text = text.c_str();
    // A box without a size of its own gets 34 as a title and 20 otherwise.
    r.font_size = b.font_size > 0 ? b.font_size : (b.is_title ? 34 : 20);
    r.bold = b.bold;
    r.italic = b.italic;
    // Double underline wins over single when both flags are set: 2 for double, 1 for single, 0 for
    // none.
    r.underline = b.double_underline ? 2 : b.underline ? 1 : 0;
    r.strike = b.strike;
    r.has_color = b.has_color;
    r.color = b.color;
    r.font = or_null(font);
    r.align = file_align(b.align);
    r.link = or_null(link);
    return r;
}

kstv_pptx_shape shape_record(const Shape& sh, int32_t slide) {
    // These four kinds go out as lines, so they lose their fill below even when the shape carries
    // a fill colour.
    const bool line_kind = sh.kind == 2 || sh.kind == 3 || sh.kind == 27 || sh.kind == 30;
    kstv_pptx_shape r{};
    r.slide = slide;
    r.x = sh.x;
    r.y = sh.y;
    r.cx = sh.w;
    r.cy = sh.h;
    // Folds the deck's kinds into the record's four codes: 1 stays 1, 2 becomes 3, the kinds 3, 27
    // and 30 become 2, and the rest become 0. The unfolded kind travels beside it in shape_exts.
    r.kind = sh.kind == 1 ? 1 : sh.kind == 2 ? 3 : (sh.kind == 3 || sh.kind == 27 || sh.kind == 30) ? 2 : 0;
    // The top byte is alpha, and a fully transparent colour is written as 0, meaning none:
    // 0x00FF0000 becomes 0, while 0x80FF0000 is kept as it is.
    r.fill = line_kind || (sh.fill >> 24) == 0 ? 0 : sh.fill;
    r.line = (sh.line >> 24) != 0 ? sh.line : 0;
    r.line_width = sh.line_width > 0 ? sh.line_width : 0;
    return r;
}

// Installs the hook that write asks before it exports; an empty hook turns the check off again.
// The lock is needed because a write may be reading the hook on a worker at that moment.
void set_pptx_write_fault(PptxWriteHook hook) {
    std::lock_guard lock(write_fault_mutex());
    write_fault() = std::move(hook);
}

// Returns the hook's result, or KSTV_OK without a hook. The hook is copied under the lock and
// called after the lock is released, so it may itself call set_pptx_write_fault without
// deadlocking, and a slow hook does not hold up the setter.
kstv_result pptx_write_fault(const std::string& path, kstv_error* error) {
    PptxWriteHook hook;
    {
        std::lock_guard lock(write_fault_mutex());
        hook = write_fault();
    }
    return hook ? hook(path, error) : KSTV_OK;
}

// Encodes in two calls: the first passes no buffer and asks for the length, the second fills a
// buffer of that length. An empty result is the one sign of failure, so callers test for empty.
std::vector<uint8_t> encode_picture_png(const Picture& picture) {
    // The encoder gets a bare pointer plus the sizes, so the pixel list must hold exactly width
    // times height entries. The product is taken in size_t because 70000 x 70000 would overflow an
    // int.
    if (picture.px_width <= 0 || picture.px_height <= 0 ||
        picture.pixels.size() != static_cast<size_t>(picture.px_width) * static_cast<size_t>(picture.px_height))
        return {};
    size_t length = 0;
    if (kstv_ui_image_encode_png(picture.pixels.data(), picture.px_width, picture.px_height, 0, nullptr, &length) !=
            KSTV_OK ||
        length == 0)
        return {};
    std::vector<uint8_t> bytes(length);
    if (kstv_ui_image_encode_png(picture.pixels.data(), picture.px_width, picture.px_height, 0, bytes.data(),
                                 &length) != KSTV_OK)
        return {};
    // The second call writes the length again, so the buffer is cut to what that call reported.
    bytes.resize(length);
    return bytes;
}

// Everything one write needs; every pointer in the records points into the job's own lists, each
// reserved to its final size before it is filled.
struct PptxExportJob {
    std::string path;
    // The first three run in step with items: one entry for each box or word art, in the same
    // order. slide_notes has one entry per slide.
    std::vector<std::string> item_texts, item_fonts, item_links, slide_notes;
    // Filled by encode_pending alone; pictures that come with their own file bytes have no entry
    // here, so this list is not indexed like pictures.
    std::vector<std::vector<uint8_t>> picture_bytes;
    // Entry k here, in item_fx, text_bodies, box_texts and box_frames describes the same box. The
    // exporter receives one count for items and item_fx together, so whatever adds to one has to
    // add to the other.
    std::vector<kstv_pptx_box> items;
    std::vector<kstv_pptx_box_fx> item_fx;
    // Shares its index with shape_xfrms, shape_exts and shape_styles; shapes and shape_xfrms are
    // passed on under a single count.
    std::vector<kstv_pptx_shape> shapes;
    std::vector<kstv_pptx_shape_geom> shape_xfrms;
    std::vector<kstv_pptx_shape_ext> shape_exts;
    // Shares its index with picture_crops, picture_styles and picture_links. Records are not
    // removed once added, because order and pending refer to them by index.
    std::vector<kstv_pptx_picture> pictures;
    std::vector<kstv_pptx_picture_crop> picture_crops;
    std::vector<kstv_pptx_slide> slide_records;
    std::vector<kstv_pptx_transition> transitions;
    std::vector<std::string> sound_names;
    std::vector<kstv_pptx_anim> anim_steps;
    std::vector<std::string> show_names;
    std::vector<std::vector<int32_t>> show_slides;
    std::vector<kstv_pptx_custom_show> custom_shows;
    std::vector<std::string> section_names, section_ids;
    std::vector<kstv_pptx_section> sections;
    std::vector<kstv_pptx_box_body> text_bodies;
    // One entry per cell, at the same index as in cells, running through all tables one after
    // another.
    std::vector<std::string> cell_texts;
    std::vector<kstv_pptx_cell> cells;
    std::vector<kstv_pptx_table> tables;
    // Counts the deck's slides; the layouts' art, which uses negative slide numbers, is not
    // included.
    int32_t slide_count = 0;
    kstv_pptx_slide_size slide_size{};
    std::string notes_header, notes_footer;
    // While enabled is 0, write passes a null pointer in place of this record.
    kstv_pptx_notes_master notes_master{};
    std::string meta_title, meta_author, meta_subject, meta_keywords, meta_comments, meta_language;
    kstv_pptx_meta_in meta{};
    bool has_meta = false;
    // Shared with the caller of export_pptx, so the result can still be read after the job has
    // been deleted.
    std::shared_ptr<SaveOutcome> outcome;

    // The rich records and what they point into.
    std::vector<std::vector<kstv_pptx_paragraph>> paragraphs;
    std::vector<std::vector<kstv_pptx_run>> runs;
    std::vector<std::string> run_texts, run_fonts, run_links, presets, shape_links, picture_links;
    std::vector<kstv_pptx_picture_style> picture_styles;
    std::vector<std::vector<kstv_pptx_cell_format>> cell_formats;
    std::vector<kstv_pptx_table_format> table_formats;
    std::vector<std::vector<double>> grid_columns, grid_rows;  // in the slide's fractions
    std::vector<int32_t> slide_layouts;  // per slide: 0 the plain layout, k layout k of its own
    int32_t layout_count = 0;
    std::vector<std::string> layout_names;
    std::vector<const char*> layout_name_ptrs;
    std::vector<uint32_t> layout_backgrounds;
    std::vector<kstv_pptx_box_text> box_texts;
    std::vector<kstv_pptx_box_frame> box_frames;
    std::vector<kstv_pptx_shape_style> shape_styles;
    std::vector<std::vector<uint32_t>> cell_colors;
    std::vector<kstv_pptx_table_text> table_texts;
    std::vector<std::vector<const char*>> chart_categories;
    std::vector<std::vector<kstv_pptx_chart_series>> chart_series;
    std::vector<std::vector<kstv_pptx_stored_part>> chart_parts;
    // Holds on to the stored parts that chart_parts points into; their bytes are shared, not
    // copied.
    std::vector<std::shared_ptr<const std::vector<StoredPart>>> kept_parts;
    // The job's own copies of the charts. Each sits behind a shared_ptr, so its address, and the
    // pointers to its names and values, stay put while this list grows.
    std::vector<std::shared_ptr<const Chart>> chart_data;
    std::vector<kstv_pptx_chart> charts;
    // Drawing order as slide, kind code and index, where the index counts through the whole
    // export's list of that kind, not through one slide.
    std::vector<kstv_pptx_element> order;
    std::string theme_name, major_font, minor_font;
    kstv_pptx_look look{};
    std::vector<uint32_t> slide_backgrounds;
    std::vector<uint8_t> hidden_slides;
    std::vector<kstv_pptx_picture> background_pictures;  // into the pictures kept below
    // Keeps the pictures alive whose bytes and extension background_pictures points to.
    std::vector<std::shared_ptr<const Picture>> background_sources;
    // Pictures: a file's own bytes (shared with the deck), or pixels to encode on the worker.
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> sources;
    std::vector<std::string> picture_exts;
    // Pixels are a copy taken on the UI thread, so that the slow PNG encoding can run later on the
    // worker.
    struct PendingPixels {
        size_t picture = 0;  // index into `pictures`
        int32_t slide = 0, width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    std::vector<PendingPixels> pending;
    // Stays null for an inline write; report_progress then updates the outcome alone.
    kstv_cancel_token* token = nullptr;  // progress goes here while a task writes

    void add_animation_steps(int32_t slide, bool is_box, int32_t index, const Animation& a);
    // Encodes the pictures that have no file of their own; those that fail are left out.
    void encode_pending();
    kstv_result write(kstv_error* err);
    // Takes ownership of user, which must be a job released by its former owner, and deletes it at
    // the end.
    static int32_t run(kstv_cancel_token* token, void* user);
    // A job that never ran (dropped when the scheduler stops): its save ends as failed.
    static void drop(void* user);
};

// Turns one animation record into up to four steps, in the order entrance, emphasis, exit, motion
// path, which carry the classes 0 to 3 and share one trigger, delay and duration. Here index is
// the position in the slide's own list of boxes or shapes, unlike the export-wide numbers in
// order.
void PptxExportJob::add_animation_steps(int32_t slide, bool is_box, int32_t index, const Animation& a) {
    auto step = [&](int32_t cls, int32_t effect) {
        kstv_pptx_anim s{};
        s.slide = slide;
        s.is_box = is_box ? 1 : 0;
        s.index = index;
        s.trigger = a.anim_trigger;
        s.delay_ms = a.anim_delay_ms;
        s.duration_ms = a.anim_duration_ms;
        s.anim_class = cls;
        s.effect = effect;
        return s;
    };
    if (a.entrance_effect != 0) anim_steps.push_back(step(0, a.entrance_effect));
    if (a.emphasis_effect != 0) anim_steps.push_back(step(1, a.emphasis_effect));
    if (a.exit_effect != 0) anim_steps.push_back(step(2, a.exit_effect));
    // One point is no movement, so a path needs two. build_job's animated test uses the same four
    // conditions; keep the two in line.
    if (a.motion_path.size() >= 2) {
        kstv_pptx_anim s = step(3, 0);
        // Points after the 32nd are dropped, so a path of 40 points ends at its 32nd.
        s.path_count = static_cast<int32_t>(std::min<size_t>(a.motion_path.size(), 32));
        for (int32_t k = 0; k < s.path_count; ++k) {
            s.path[k].x = a.motion_path[static_cast<size_t>(k)].dx;
            s.path[k].y = a.motion_path[static_cast<size_t>(k)].dy;
        }
        anim_steps.push_back(s);
    }
}

// Gives the waiting records their data and size, which build_job left empty. It is called at the
// start of write, thus on the worker when there is one.
void PptxExportJob::encode_pending() {
    // Failures are marked rather than erased, because erasing would shift the indexes that the
    // crops, the styles and the drawing order rely on.
    std::vector<bool> dropped(pictures.size(), false);
    for (PendingPixels& p : pending) {
        // A temporary Picture carries the pixels to the encoder. They are moved into it and freed
        // at the end of the round, so raw pixels go away as the PNG bytes pile up.
        Picture picture;
        picture.px_width = p.width;
        picture.px_height = p.height;
        picture.pixels = std::move(p.pixels);
        std::vector<uint8_t> png = encode_picture_png(picture);
        if (png.empty()) {
            slides_log().warn("slides: export pptx: PNG encode failed for a {}x{} image on slide {}; picture skipped",
                              p.width, p.height, p.slide + 1);
            dropped[p.picture] = true;
            continue;
        }
        picture_bytes.push_back(std::move(png));
        // The pointer is taken after the bytes have reached their place in the job, since png
        // itself has just been emptied by the move.
        pictures[p.picture].data = picture_bytes.back().data();
        pictures[p.picture].size = static_cast<int32_t>(picture_bytes.back().size());
    }
    pending.clear();
    // A dropped picture keeps its record without bytes, which the writer leaves out.
    for (size_t i = 0; i < pictures.size(); ++i)
        if (dropped[i]) {
            pictures[i].data = nullptr;
            pictures[i].size = 0;
        }
}

namespace {

// Called by the writer with the job as user, on whichever thread is writing. A total of zero or
// less is ignored, which also avoids dividing by zero; 3 of 12 reports 0.25.
void report_progress(int done, int total, void* user) {
    auto* job = static_cast<PptxExportJob*>(user);
    if (job == nullptr || total <= 0) return;
    const float fraction = static_cast<float>(done) / static_cast<float>(total);
    if (job->token != nullptr) kstv_task_report_progress(job->token, fraction);
    if (job->outcome) {
        job->outcome->progress.store(fraction);
        // Asks for a new frame so that the stored fraction gets shown.
        if (job->outcome->window != nullptr) kstv_ui_request_repaint(job->outcome->window);
    }
}

}  // namespace

// The exporter call takes just the basic records. The rest is handed over beforehand by the arm
// calls and withdrawn afterwards by the disarm calls, so the order is arm, export, disarm.
kstv_result PptxExportJob::write(kstv_error* err) {
    // Has to come before any picture pointer is passed on, because the pending pictures receive
    // their bytes here.
    encode_pending();
    // An empty vector's data() may be non-null, so empty lists are turned into a plain null.
    auto ptr = [](const auto& v) { return v.empty() ? nullptr : v.data(); };
    auto n = [](const auto& v) { return static_cast<int>(v.size()); };
    // Filled by position, with each list next to its count, so the entries must follow the order
    // of the struct's fields. The record is a local and has to outlive the export call below.
    const kstv_pptx_rich_export rich{ptr(box_texts),    n(box_texts),    ptr(box_frames), n(box_frames),
                                     ptr(shape_styles), n(shape_styles), ptr(table_texts), n(table_texts),
                                     ptr(charts),       n(charts),       ptr(order),       n(order),
                                     &look,             ptr(slide_backgrounds), n(slide_backgrounds),
                                     report_progress, this,
                                     ptr(hidden_slides), n(hidden_slides),
                                     ptr(background_pictures), n(background_pictures),
                                     ptr(picture_styles), n(picture_styles),
                                     ptr(table_formats), n(table_formats),
                                     layout_count, ptr(slide_layouts), n(slide_layouts),
                                     ptr(layout_name_ptrs), n(layout_name_ptrs),
                                     ptr(layout_backgrounds), n(layout_backgrounds),
                                     ptr(sections), n(sections)};
    kstv_pptx_export_rich_arm(&rich);
    kstv_pptx_export_motion_arm(ptr(transitions), n(transitions), ptr(anim_steps), n(anim_steps), ptr(custom_shows),
                                n(custom_shows));
    // The null and 0 pairs stand for feature lists that this export does not fill.
    kstv_pptx_export_features_arm(ptr(text_bodies), n(text_bodies), nullptr, 0, ptr(tables), n(tables), nullptr, 0,
                                  nullptr, 0);
    kstv_pptx_export_shape_ext_arm(ptr(shape_exts), n(shape_exts));
    // A result other than KSTV_OK from the hook becomes the result of the write, and the exporter
    // is not called.
    kstv_result r = pptx_write_fault(path, err);
    if (r == KSTV_OK)
        r = kstv_fmt_export_pptx_geom(path.c_str(), ptr(items), ptr(item_fx), n(items), ptr(shapes), ptr(shape_xfrms),
                                      n(shapes), ptr(pictures), ptr(picture_crops), n(pictures), ptr(slide_records),
                                      n(slide_records), slide_count, &slide_size,
                                      notes_master.enabled != 0 ? &notes_master : nullptr,
                                      has_meta ? &meta : nullptr, err);
    // Reached after success and failure alike. The armed lists belong to this job, which is
    // deleted soon after, so they must not stay armed for a later export.
    kstv_pptx_export_motion_disarm();
    kstv_pptx_export_features_disarm();
    kstv_pptx_export_shape_ext_disarm();
    kstv_pptx_export_rich_disarm();
    return r;
}

// Wraps the raw pointer again at once, so the job is deleted on return. The outcome survives
// through the shared_ptr that the window's side holds.
int32_t PptxExportJob::run(kstv_cancel_token* token, void* user) {
    std::unique_ptr<PptxExportJob> job(static_cast<PptxExportJob*>(user));
    // Set before write starts, since report_progress reads it from the first callback on.
    job->token = token;
    kstv_error err{};
    const kstv_result r = job->write(&err);
    if (r != KSTV_OK)
        slides_log().error("slides: export pptx failed: {} ({})", err.message, static_cast<int>(r));
    else
        slides_log().info("slides: exported {} ({} boxes, {} shapes, {} images, {} slides)", job->path,
                          job->items.size(), job->shapes.size(), job->pictures.size(), job->slide_count);
    // Comes last, once the file is written or has failed, because finishing is what tells the UI
    // thread that the result can be picked up.
    if (job->outcome) job->outcome->finish(r, err.message);
    return r == KSTV_OK ? 0 : 1;
}

// Takes over and deletes the job just as run does. Finishing the outcome here matters, since
// otherwise the save would stay in flight with nobody left to end it.
void PptxExportJob::drop(void* user) {
    std::unique_ptr<PptxExportJob> job(static_cast<PptxExportJob*>(user));
    slides_log().error("slides: export pptx not run: {}", job->path);
    if (job->outcome) job->outcome->finish(KSTV_ERR_FAILURE, "the save was stopped before it ran");
}

namespace {

// Integer brightness from 0 to 255 with alpha ignored. The weights add up to 1000, so white gives
// 255 and pure red gives 255 * 299 / 1000 = 76.
uint32_t luminance(uint32_t argb) {
    return (((argb >> 16) & 0xFF) * 299 + ((argb >> 8) & 0xFF) * 587 + (argb & 0xFF) * 114) / 1000;
}

// The theme as the package's theme and master: the scheme a file gave, with the deck's text and
// background colours in dk1 and lt1, swapped for a dark theme (the master's colour map follows).
void add_look(PptxExportJob& job, const Presentation& deck) {
    const Theme& theme = deck.theme;
    // The names are copied into the job first, so that the pointers in look refer to the job's
    // strings and not to the deck's.
    job.theme_name = theme.name;
    job.major_font = theme.major_font;
    job.minor_font = theme.minor_font;
    kstv_pptx_look& look = job.look;
    look.theme_name = or_null(job.theme_name);
    look.major_font = or_null(job.major_font);
    look.minor_font = or_null(job.minor_font);
    // Copies the whole scheme; entries 0 and 1 are then overwritten below.
    for (int i = 0; i < 12; ++i) look.colors[i] = theme.scheme[i];
    // Sets alpha to full, so that the comparison and the written colours treat both as opaque.
    const uint32_t text = theme.text_color | 0xFF000000u, background = theme.background | 0xFF000000u;
    // White text on 0xFF202020 compares 32 with 255 and counts as dark, so entry 0 gets the
    // background and entry 1 the text. Entry 0 thus holds the darker of the two; with equal
    // brightness it holds the text. text_color and background below keep their real roles.
    const bool dark = luminance(background) < luminance(text);
    look.colors[0] = dark ? background : text;
    look.colors[1] = dark ? text : background;
    look.text_color = text;
    look.background = background;
    for (size_t i = 0; i < deck.slides.size(); ++i) {
        const Slide& s = deck.slides[i];
        // 0 means the slide has no background of its own. Black stays distinct from that, because
        // with full alpha it is 0xFF000000.
        job.slide_backgrounds.push_back(s.has_background ? s.background | 0xFF000000u : 0);
        job.hidden_slides.push_back(s.hidden ? 1 : 0);
        // A picture background goes back out as the file's own bytes.
        const std::shared_ptr<const Picture>& picture = s.background_picture;
        // A picture without its original bytes, or with more than the record's 32-bit size can
        // express, is left out; the slide still keeps the colour entry pushed above.
        if (picture == nullptr || picture->source == nullptr || picture->source->empty() ||
            picture->source->size() > static_cast<size_t>(INT32_MAX))
            continue;
        job.background_sources.push_back(picture);
        kstv_pptx_picture r{};
        r.slide = static_cast<int32_t>(i);
        // Position 0, 0 and size 1 by 1 cover the whole slide, as positions are fractions of it.
        r.cx = r.cy = 1;
        r.data = picture->source->data();
        r.size = static_cast<int32_t>(picture->source->size());
        r.ext = picture->source_ext.c_str();
        job.background_pictures.push_back(r);
    }
}

// The paragraphs and runs of a box as the writer takes them: the runs' own formats over the box's
// (as the painter draws them), one paragraph record per line.
void add_box_text(PptxExportJob& job, const TextBox& b, const std::string& text) {
    std::vector<kstv_pptx_paragraph> paragraphs;
    // One more line than there are line breaks: "a\nb" gives two paragraphs, and an empty text
    // still gives one.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (size_t k = 0; k < lines; ++k) {
        const Paragraph p = b.paragraph(k);
        // Each paragraph's spacing as it is drawn (its own, else the box's); single spacing is not
        // written.
        const TextBox::LineRule rule = b.line_rule(k);
        // A multiple within 0.0001 of 1 counts as single and becomes 0. When the rule has a point
        // value, the points win below: 18 points with a multiple of 1.5 is written as 0 and 18.
        const double multiple = std::fabs(rule.multiple - 1.0f) > 1e-4f ? rule.multiple : 0.0;
        // Filled by position. Values outside the record's ranges are pulled in or replaced: a
        // level of 12 becomes 8, and an unknown list style or alignment becomes 0.
        paragraphs.push_back({std::clamp(p.level, 0, 8), p.list_style == 1 || p.list_style == 2 ? p.list_style : 0,
                              p.bullet, std::clamp(p.number_scheme, 0, 7), std::clamp(p.start_at, 1, 32767),
                              p.align >= 0 && p.align <= 3 ? file_align(p.align) : 0, b.line_space_before(k),
                              b.line_space_after(k), rule.points > 0 ? 0.0 : multiple, rule.points > 0 ? rule.points : 0.0});
    }
    std::vector<kstv_pptx_run> runs;
    // Adds one run; a null r stands for text in the box's own format. The record points at the
    // strings just pushed, so the three run lists must not grow past what build_job reserved.
    const auto add_run = [&](const std::string& run_text, const TextRun* r) {
        job.run_texts.push_back(run_text);
        job.run_fonts.push_back(r != nullptr && !r->font.empty() ? r->font : b.font);
        // Just the run's own link goes here; the box's link travels in its kstv_pptx_box.
        job.run_links.push_back(r != nullptr ? r->link : std::string());
        kstv_pptx_run out{};
        out.text = job.run_texts.back().c_str();
        // 0 marks a run without a size of its own.
        out.font_size = r != nullptr && r->font_size > 0 ? r->font_size : 0;
        // Box and run formats are added together, so a run cannot switch off the bold, italic,
        // underline or strike that its box has.
        out.bold = b.bold || (r != nullptr && r->bold);
        out.italic = b.italic || (r != nullptr && r->italic);
        out.underline = b.double_underline ? 2 : b.underline || (r != nullptr && r->underline) ? 1 : 0;
        out.strike = b.strike || (r != nullptr && r->strike);
        if (r != nullptr && r->has_color) {
            out.has_color = 1;
            out.color = r->color;
        }
        out.font = or_null(job.run_fonts.back());
        out.link = or_null(job.run_links.back());
        runs.push_back(out);
    };
    // Runs that no longer spell the text (a slide number filled in) give way to the text.
    std::string joined;
    // The runs are used when, joined, they equal the text exactly; otherwise one plain run carries
    // the whole text.
    for (const TextRun& r : b.runs) joined += r.text;
    if (!b.runs.empty() && joined == text) {
        // Empty runs are skipped. If all of them are empty the text is empty too, and the box gets
        // no run at all, passed below as null with a count of 0.
        for (const TextRun& r : b.runs)
            if (!r.text.empty()) add_run(r.text, &r);
    } else {
        add_run(text, nullptr);
    }
    // Both lists move into the job before their addresses are taken, because the pointers must
    // refer to the stored lists and not to these locals.
    job.paragraphs.push_back(std::move(paragraphs));
    job.runs.push_back(std::move(runs));
    job.box_texts.push_back({job.paragraphs.back().data(), static_cast<int32_t>(job.paragraphs.back().size()),
                             job.runs.back().empty() ? nullptr : job.runs.back().data(),
                             static_cast<int32_t>(job.runs.back().size())});
}

// Adds the box's frame record and stores the preset name it points to, one entry for each box.
void add_box_frame(PptxExportJob& job, const TextBox& b) {
    const char* preset = preset_of_kind(b.geometry);
    // The stored preset counts while it still matches the box's geometry. If the geometry has
    // changed since, its usual preset is used instead, except for the line kinds 2 and 3, and
    // "rect" is the last resort.
    job.presets.push_back(!b.preset.empty() && kind_of_preset(b.preset) == b.geometry ? b.preset
                          : preset != nullptr && b.geometry != 2 && b.geometry != 3 ? preset
                                                                                    : "rect");
    double degrees = std::fmod(static_cast<double>(b.rotation), 360.0);
    // fmod keeps the sign, so -90 is turned into 270. The negated test also catches NaN, which
    // becomes 0.
    if (!(degrees >= 0)) degrees = degrees < 0 ? degrees + 360 : 0;
    kstv_pptx_box_frame f{};
    // The file counts 60000ths of a degree, so 270 becomes 16200000. The modulo handles rounding
    // up to a full turn: -0.000001 becomes 359.999999, rounds to 21600000 and ends as 0.
    f.rotation = static_cast<int32_t>(degrees * 60000 + 0.5) % 21600000;
    f.anchor = std::clamp(b.anchor, 0, 2);
    f.wrap = b.wrap ? 1 : 0;
    f.font_scale = std::clamp(b.font_scale, 0.01f, 1.0f);
    f.autofit = b.autofit == 1 || b.autofit == 2 ? b.autofit : 0;
    f.fill = (b.fill >> 24) != 0 ? b.fill : 0;
    f.line = (b.outline >> 24) != 0 ? b.outline : 0;
    f.line_width = b.outline_width > 0 ? b.outline_width : 0;
    f.dash = file_code_of_dash(b.outline_dash);
    f.preset = job.presets.back().c_str();
    f.has_insets = b.has_insets ? 1 : 0;
    // The order is left, top, right, bottom. Without insets the four values stay 0 and has_insets
    // tells that they do not count.
    if (b.has_insets) {
        f.inset_left = b.insets[0];
        f.inset_top = b.insets[1];
        f.inset_right = b.insets[2];
        f.inset_bottom = b.insets[3];
    }
    job.box_frames.push_back(f);
}

void add_shape_style(PptxExportJob& job, const Shape& sh) {
    // The preset kept with the shape is valid while kind equals geometry_kind; after a change of
    // kind the new kind's usual preset is looked up.
    const char* preset = sh.kind == sh.geometry_kind && !sh.preset.empty() ? sh.preset.c_str() : preset_of_kind(sh.kind);
    // Stores an empty string when there is no preset, since a string cannot be built from null; it
    // becomes null again below.
    job.presets.push_back(preset != nullptr ? preset : "");
    kstv_pptx_shape_style style{};
    // Straight lines and arrows are written by their record's kind; the others by their preset.
    const bool line = sh.kind == 2 || sh.kind == 3;
    style.preset = line || job.presets.back().empty() ? nullptr : job.presets.back().c_str();
    style.geometry = sh.kind == sh.geometry_kind && !sh.geometry_xml.empty() ? sh.geometry_xml.c_str() : nullptr;
    style.dash = file_code_of_dash(sh.dash);
    job.shape_links.push_back(sh.hyperlink);
    style.link = or_null(job.shape_links.back());
    job.shape_styles.push_back(style);
}

// Copies the chart into the job, then builds lists of pointers into that copy. The lists are moved
// into the job before the record takes their addresses, which keeps the pointers valid.
void add_chart(PptxExportJob& job, const Chart& chart, int32_t slide) {
    auto data = std::make_shared<const Chart>(chart);
    std::vector<const char*> categories;
    for (const std::string& name : data->categories) categories.push_back(name.c_str());
    std::vector<kstv_pptx_chart_series> series;
    for (const ChartSeries& one : data->series)
        series.push_back({or_null(one.name), one.values.empty() ? nullptr : one.values.data(),
                          static_cast<int32_t>(one.values.size())});
    std::vector<kstv_pptx_stored_part> parts;
    if (chart.parts)
        for (const StoredPart& part : *chart.parts)
            parts.push_back({part.name.c_str(), part.content_type.c_str(), part.bytes.data(),
                             static_cast<int32_t>(part.bytes.size())});
    job.chart_categories.push_back(std::move(categories));
    job.chart_series.push_back(std::move(series));
    job.chart_parts.push_back(std::move(parts));
    // Holding the shared_ptr keeps the parts alive even if the deck lets go of them during the
    // write. A chart without parts adds a null entry, so the list stays in step.
    job.kept_parts.push_back(chart.parts);
    job.chart_data.push_back(data);
    kstv_pptx_chart r{};
    r.slide = slide;
    r.x = chart.x;
    r.y = chart.y;
    r.cx = chart.w;
    r.cy = chart.h;
    // Kinds outside 0 to 3 are written as -1, while an unknown grouping falls back to 0 and the
    // legend is clamped to 0 to 4.
    r.kind = chart.kind >= 0 && chart.kind <= 3 ? chart.kind : -1;
    r.title = or_null(data->title);
    r.legend = std::clamp(chart.legend, 0, 4);
    r.grouping = chart.grouping >= 1 && chart.grouping <= 2 ? chart.grouping : 0;
    r.categories = job.chart_categories.back().empty() ? nullptr : job.chart_categories.back().data();
    r.category_count = static_cast<int32_t>(job.chart_categories.back().size());
    r.series = job.chart_series.back().empty() ? nullptr : job.chart_series.back().data();
    r.series_count = static_cast<int32_t>(job.chart_series.back().size());
    r.parts = job.chart_parts.back().empty() ? nullptr : job.chart_parts.back().data();
    r.part_count = static_cast<int32_t>(job.chart_parts.back().size());
    job.charts.push_back(r);
}

// Reads the deck in passes: it picks the layouts, counts the entries, reserves the lists, then
// fills in slides, custom shows, sections and tables. Counting comes first because many records
// take pointers to strings as soon as these are pushed.
std::unique_ptr<PptxExportJob> build_job(const Presentation& deck, const std::string& path) {
    auto job = std::make_unique<PptxExportJob>();
    job->path = path;
    job->slide_count = static_cast<int32_t>(deck.slides.size());
    job->slide_size = {deck.slide_width_emu, deck.slide_height_emu};

    const NotesMaster& nm = deck.master.notes_master;
    // The notes master is written when it differs from the default, that is with a header, a
    // footer or the page number turned off.
    if (!nm.header.empty() || !nm.footer.empty() || !nm.show_page_number) {
        job->notes_header = nm.header;
        job->notes_footer = nm.footer;
        job->notes_master = {1, or_null(job->notes_header), or_null(job->notes_footer), nm.show_page_number ? 1 : 0};
    }
    const DocProperties& p = deck.properties;
    job->meta_title = p.title;
    job->meta_author = p.author;
    job->meta_subject = p.subject;
    job->meta_keywords = p.keywords;
    job->meta_comments = p.comments;
    job->meta_language = p.language;
    // Built after the strings above are in the job, as the record points to them; blank properties
    // become null.
    job->meta = {or_null(job->meta_title),    or_null(job->meta_author),   or_null(job->meta_subject),
                 or_null(job->meta_keywords), or_null(job->meta_comments), or_null(job->meta_language)};
    job->has_meta = !(p.title.empty() && p.author.empty() && p.subject.empty() && p.keywords.empty() &&
                      p.comments.empty() && p.language.empty());

    // The backdrops the slides use become layouts of their own, numbered in order of first use; their
    // art travels with slide numbers -1, -2, ...
    std::vector<int32_t> layout_of(deck.backdrops.size(), 0);
    std::vector<const Slide*> art;
    for (const Slide& s : deck.slides) {
        int32_t k = 0;
        // A slide with a backdrop index out of range, or a negative one, gets the plain layout, 0.
        if (s.backdrop >= 0 && static_cast<size_t>(s.backdrop) < deck.backdrops.size()) {
            const Slide& b = deck.backdrops[static_cast<size_t>(s.backdrop)];
            // A layout with nothing but the plain layout's name is the plain layout.
            if (!b.boxes.empty() || !b.shapes.empty() || !b.pictures.empty() || !b.tables.empty() ||
                !b.charts.empty() || (!b.name.empty() && b.name != "Blank") || b.has_background) {
                // A reference, so the number assigned below is remembered for later slides with
                // the same backdrop.
                int32_t& number = layout_of[static_cast<size_t>(s.backdrop)];
                if (number == 0) {
                    art.push_back(&b);
                    number = static_cast<int32_t>(art.size());
                }
                k = number;
            }
        }
        job->slide_layouts.push_back(k);
    }
    job->layout_count = static_cast<int32_t>(art.size());
    for (const Slide* a : art) {
        job->layout_names.push_back(a->name);
        job->layout_backgrounds.push_back(a->has_background ? a->background | 0xFF000000u : 0);
    }
    // A separate pass, because layout_names is not reserved: pointers taken while it was still
    // growing could dangle.
    for (const std::string& name : job->layout_names) job->layout_name_ptrs.push_back(name.c_str());
    const size_t count = deck.slides.size();
    // Gives slides and layout art one common index: with ten slides, 0 to 9 are the slides and 11
    // is art[1].
    const auto source = [&](size_t si) -> const Slide& { return si < count ? deck.slides[si] : *art[si - count]; };

    size_t item_count = 0, shape_count = 0, picture_count = 0, cell_count = 0, table_count = 0;
    for (const Slide* a : art) {
        item_count += a->boxes.size();
        shape_count += a->shapes.size();
        picture_count += a->pictures.size();
        table_count += a->tables.size();
        for (const Table& t : a->tables) cell_count += t.cells.size();
    }
    for (const Slide& s : deck.slides) {
        item_count += s.boxes.size() + s.word_arts.size();
        shape_count += s.shapes.size();
        picture_count += s.pictures.size();
        table_count += s.tables.size();
        for (const Table& t : s.tables) cell_count += t.cells.size();
    }
    // The records hold pointers into these lists, and a list that outgrows its reserve moves its
    // strings. Any new kind of entry must therefore be counted in the loops above as well as
    // filled in below.
    job->items.reserve(item_count);
    job->item_fx.reserve(item_count);
    job->text_bodies.reserve(item_count);
    job->item_texts.reserve(item_count);
    job->item_fonts.reserve(item_count);
    job->item_links.reserve(item_count);
    job->shapes.reserve(shape_count);
    job->shape_xfrms.reserve(shape_count);
    job->shape_exts.reserve(shape_count);
    job->pictures.reserve(picture_count);
    job->picture_crops.reserve(picture_count);
    job->picture_bytes.reserve(picture_count);
    job->slide_notes.reserve(deck.slides.size());
    job->slide_records.reserve(deck.slides.size());
    job->transitions.reserve(deck.slides.size());
    job->sound_names.reserve(deck.slides.size());
    job->cell_texts.reserve(cell_count);
    job->cells.reserve(cell_count);
    job->tables.reserve(table_count);
    size_t run_count = 0, chart_count = 0, element_count = 0;
    for (const Slide* a : art) {
        // One more than the box has runs, as add_box_text makes a single run of its own when there
        // are none or when they do not match the text.
        for (const TextBox& b : a->boxes) run_count += b.runs.size() + 1;
        chart_count += a->charts.size();
        element_count += a->drawing_order().size();
    }
    for (const Slide& s : deck.slides) {
        for (const TextBox& b : s.boxes) run_count += b.runs.size() + 1;
        chart_count += s.charts.size();
        element_count += s.drawing_order().size();
    }
    job->paragraphs.reserve(item_count);
    job->runs.reserve(item_count);
    job->run_texts.reserve(run_count);
    job->run_fonts.reserve(run_count);
    job->run_links.reserve(run_count);
    job->shape_links.reserve(shape_count);
    job->picture_links.reserve(picture_count);
    job->picture_styles.reserve(picture_count);
    job->cell_formats.reserve(table_count);
    job->table_formats.reserve(table_count);
    // Both add_box_frame and add_shape_style push to this list, hence the sum.
    job->presets.reserve(item_count + shape_count);
    job->box_texts.reserve(item_count);
    job->box_frames.reserve(item_count);
    job->shape_styles.reserve(shape_count);
    job->cell_colors.reserve(table_count);
    job->table_texts.reserve(table_count);
    job->chart_categories.reserve(chart_count);
    job->chart_series.reserve(chart_count);
    job->chart_parts.reserve(chart_count);
    job->charts.reserve(chart_count);
    job->sources.reserve(picture_count);
    job->picture_exts.reserve(picture_count);
    job->order.reserve(element_count);
    add_look(*job, deck);
    // Index of the current slide's first table in job->tables. Tables are filled in a later loop
    // over the same sequence, so the drawing order has to work out their numbers ahead.
    size_t table_base = 0;

    for (size_t si = 0; si < count + art.size(); ++si) {
        const Slide& s = source(si);
        // Slides keep their index; art counts down from -1, so with ten slides the indexes 10 and
        // 11 become -1 and -2.
        const int32_t i = si < count ? static_cast<int32_t>(si) : -1 - static_cast<int32_t>(si - count);
        for (const TextBox& b : s.boxes) {
            std::string text = b.text;
            // An empty placeholder of kind 3 gets the slide's number and the count: the third of
            // ten slides reads "3 / 10". Just the exported copy changes, not the deck.
            if (b.is_placeholder && b.placeholder_kind == 3 && text.empty())
                text = std::to_string(si + 1) + " / " + std::to_string(count);
            job->item_texts.push_back(std::move(text));
            job->item_fonts.push_back(b.font);
            job->item_links.push_back(b.hyperlink);
            job->items.push_back(
                box_record(b, i, job->item_texts.back(), job->item_fonts.back(), job->item_links.back()));
            const uint32_t highlight = b.highlight ? b.highlight_color : 0;
            kstv_pptx_box_fx fx{};
            // The record has room for one set of effects per box, so a box with runs takes the
            // first run's. Highlight and small caps come from the box in both cases.
            if (!b.runs.empty()) {
                const TextRun& run = b.runs.front();
                fx = {run.shadow,       run.shadow_dx, run.shadow_dy, run.shadow_blur, run.shadow_color,
                      run.baseline,     run.spacing,   highlight,     b.small_caps};
            } else {
                fx = {b.shadow,   b.shadow_dx, b.shadow_dy, b.shadow_blur, b.shadow_color,
                      b.baseline, b.spacing,   highlight,   b.small_caps};
            }
            job->item_fx.push_back(fx);
            job->text_bodies.push_back({b.direction, std::clamp(b.columns, 1, 4)});
            add_box_text(*job, b, job->item_texts.back());
            add_box_frame(*job, b);
        }
        // Word art is exported as a text box, and it takes a slot in each list that is indexed
        // like items, with empty effects and no rich text, so that later boxes keep matching their
        // entries.
        for (const WordArt& wa : s.word_arts) {
            job->item_texts.push_back(wa.text);
            job->item_fonts.push_back(wa.font);
            job->item_links.emplace_back();
            kstv_pptx_box r{};
            r.slide = i;
            r.x = wa.x;
            r.y = wa.y;
            r.cx = wa.w;
            r.cy = wa.h;
            r.text = job->item_texts.back().c_str();
            r.font_size = wa.font_size;
            r.bold = wa.bold;
            r.has_color = 1;
            r.color = wa.fill;
            r.font = or_null(job->item_fonts.back());
            // Already the file's own alignment code, so it does not pass through file_align.
            r.align = 2;
            job->items.push_back(r);
            job->item_fx.push_back({});
            job->text_bodies.push_back({0, 1});
            job->box_texts.push_back({});
            kstv_pptx_box_frame frame{};
            // Wrap and scale are set by hand, because a zeroed frame would mean no wrapping and a
            // font scale of 0.
            frame.wrap = 1;
            frame.font_scale = 1;
            job->box_frames.push_back(frame);
        }
        for (const Shape& sh : s.shapes) {
            job->shapes.push_back(shape_record(sh, i));
            double deg = std::fmod(static_cast<double>(sh.rotation), 360.0);
            // fmod keeps the sign: -45 becomes 315, which is stored as 18900000.
            if (deg < 0) deg += 360;
            job->shape_xfrms.push_back({static_cast<int32_t>(deg * 60000 + 0.5), sh.flip_h, sh.flip_v});
            job->shape_exts.push_back({sh.kind, sh.dash, sh.arrow_start, sh.arrow_end, std::max(sh.group_id, 0)});
            add_shape_style(*job, sh);
        }
        // Worked out backwards, after this slide's entries were added: with 12 items in all, and 3
        // boxes and 1 word art on this slide, its first item is 8.
        const size_t first_item = job->items.size() - s.boxes.size() - s.word_arts.size();
        const size_t first_shape = job->shapes.size() - s.shapes.size();
        // Maps the slide's pictures to their export index; -1 marks one that got no record.
        std::vector<int32_t> picture_index(s.pictures.size(), -1);
        for (size_t k = 0; k < s.pictures.size(); ++k) {
            const Picture& pic = s.pictures[k];
            kstv_pptx_picture r{};
            r.slide = i;
            r.x = pic.x;
            r.y = pic.y;
            r.cx = pic.w;
            r.cy = pic.h;
            if (pic.source && !pic.source->empty() && pic.source->size() <= INT32_MAX && !pic.source_ext.empty()) {
                // The file's own bytes, shared with the deck: nothing is encoded or copied.
                job->sources.push_back(pic.source);
                job->picture_exts.push_back(pic.source_ext);
                r.data = pic.source->data();
                r.size = static_cast<int32_t>(pic.source->size());
                r.ext = job->picture_exts.back().c_str();
            } else if (pic.has_pixels()) {
                r.ext = "png";
                // Remembers the index the record will have once it is pushed below, so this line
                // must come before that push. Data and size stay empty until encode_pending runs.
                job->pending.push_back({job->pictures.size(), i, pic.px_width, pic.px_height, pic.pixels});
            } else {
                slides_log().warn("slides: export pptx: PNG encode failed for a {}x{} image on slide {}; picture skipped",
                                  pic.px_width, pic.px_height, si + 1);
                // Leaves before any of the lists indexed like pictures is touched, so these stay
                // in step and picture_index keeps its -1.
                continue;
            }
            picture_index[k] = static_cast<int32_t>(job->pictures.size());
            job->pictures.push_back(r);
            // The file wants the part cut off each edge in 100000ths, whereas the deck keeps the
            // visible part. With crop_x 0.1 and crop_w 0.6, the left gets 10000 and the right 1 -
            // 0.7, thus 30000.
            auto crop = [](float v) { return static_cast<int32_t>(std::clamp(v, 0.0f, 1.0f) * 100000 + 0.5f); };
            job->picture_crops.push_back({crop(pic.crop_x), crop(pic.crop_y), crop(1 - (pic.crop_x + pic.crop_w)),
                                          crop(1 - (pic.crop_y + pic.crop_h))});
            double degrees = std::fmod(static_cast<double>(pic.rotation), 360.0);
            if (!(degrees >= 0)) degrees = degrees < 0 ? degrees + 360 : 0;
            job->picture_links.push_back(pic.hyperlink);
            job->picture_styles.push_back({static_cast<int32_t>(degrees * 60000 + 0.5) % 21600000, pic.flip_h ? 1 : 0,
                                           pic.flip_v ? 1 : 0, or_null(job->picture_links.back())});
        }
        // Read before the charts are added, unlike first_item, so no subtraction is needed.
        const size_t first_chart = job->charts.size();
        for (const Chart& chart : s.charts) add_chart(*job, chart, i);
        // The drawing order, in the export's own numbering of each kind.
        for (const ElementRef& e : s.drawing_order()) {
            const int32_t k = static_cast<int32_t>(e.index);
            // The middle number is the kind: 0 box, 1 shape, 2 picture, 3 table, 4 chart. Word art
            // shares 0 and follows the slide's boxes: with first_item 8 and 3 boxes, the first
            // word art is 11.
            switch (e.kind) {
            case ElementKind::box: job->order.push_back({i, 0, static_cast<int32_t>(first_item) + k}); break;
            case ElementKind::word_art:
                job->order.push_back({i, 0, static_cast<int32_t>(first_item + s.boxes.size()) + k});
                break;
            case ElementKind::shape: job->order.push_back({i, 1, static_cast<int32_t>(first_shape) + k}); break;
            case ElementKind::picture:
                if (picture_index[e.index] >= 0) job->order.push_back({i, 2, picture_index[e.index]});
                break;
            case ElementKind::table: job->order.push_back({i, 3, static_cast<int32_t>(table_base) + k}); break;
            case ElementKind::chart: job->order.push_back({i, 4, static_cast<int32_t>(first_chart) + k}); break;
            default: break;
            }
        }
        // Must run before the continue below, since layout tables are numbered too.
        table_base += s.tables.size();
        if (si >= count) continue;  // a layout's art: no notes or motion
        job->slide_notes.push_back(s.notes);
        job->slide_records.push_back(
            {i, s.transition >= 1 && s.transition <= 3 ? s.transition : 0, or_null(job->slide_notes.back())});
        job->sound_names.push_back(s.transition_sound);
        kstv_pptx_transition t{};
        t.direction = s.transition_direction;
        t.duration_ms = s.transition_ms;
        // Seconds become whole milliseconds, rounded, so 2.5 gives 2500; zero or less becomes 0.
        t.advance_after_ms = s.advance_after_s > 0 ? static_cast<int32_t>(s.advance_after_s * 1000 + 0.5f) : 0;
        t.has_sound = s.transition_sound.empty() ? 0 : 1;
        t.sound_name = or_null(job->sound_names.back());
        // The record holds the opposite flag, so the value is inverted here.
        t.no_click_advance = s.advance_on_click ? 0 : 1;
        job->transitions.push_back(t);
        auto animated = [](const Animation& a) {
            return a.entrance_effect != 0 || a.emphasis_effect != 0 || a.exit_effect != 0 || a.motion_path.size() >= 2;
        };
        // Steps are added for the shapes first and then for the boxes, with k counting within the
        // slide.
        for (size_t k = 0; k < s.shapes.size(); ++k)
            if (animated(s.shapes[k])) job->add_animation_steps(i, false, static_cast<int32_t>(k), s.shapes[k]);
        for (size_t k = 0; k < s.boxes.size(); ++k)
            if (animated(s.boxes[k])) job->add_animation_steps(i, true, static_cast<int32_t>(k), s.boxes[k]);
    }
    job->show_names.reserve(deck.custom_shows.size());
    job->show_slides.reserve(deck.custom_shows.size());
    for (const CustomShow& show : deck.custom_shows) {
        job->show_names.push_back(show.name);
        std::vector<int32_t> indices;
        for (const uint64_t v : show.slide_indices) indices.push_back(static_cast<int32_t>(v));
        job->show_slides.push_back(std::move(indices));
        // The pointer below must come from the stored list, as indices was emptied by the move.
        const std::vector<int32_t>& kept = job->show_slides.back();
        job->custom_shows.push_back(
            {job->show_names.back().c_str(), kept.empty() ? nullptr : kept.data(), static_cast<int32_t>(kept.size())});
    }
    // Each slide's sections at its index, then those after the last slide at the slide count.
    size_t section_count = deck.trailing_sections.size();
    for (const Slide& s : deck.slides) section_count += s.sections.size();
    job->section_names.reserve(section_count);
    job->section_ids.reserve(section_count);
    // first is the slide the section starts at; trailing sections pass the slide count, so 10 in a
    // deck of ten slides.
    auto add_section = [&](const DeckSection& section, size_t first) {
        job->section_names.push_back(section.name);
        job->section_ids.push_back(section.id);
        job->sections.push_back(
            {job->section_names.back().c_str(), job->section_ids.back().c_str(), static_cast<int32_t>(first)});
    };
    for (size_t i = 0; i < deck.slides.size(); ++i)
        for (const DeckSection& section : deck.slides[i].sections) add_section(section, i);
    for (const DeckSection& section : deck.trailing_sections) add_section(section, deck.slides.size());
    // Has to visit slides and art in the same order as the main loop, because the table numbers in
    // order were worked out from that order.
    for (size_t si = 0; si < count + art.size(); ++si)
        for (const Table& t : source(si).tables) {
            // All tables share one list of cells; this is where the current table's cells begin.
            const size_t first = job->cells.size();
            std::vector<uint32_t> colors;
            std::vector<kstv_pptx_cell_format> formats;
            for (const TableCell& c : t.cells) {
                job->cell_texts.push_back(c.text);
                // The text pointer stays null here and is set in the last loop, when cell_texts is
                // complete.
                job->cells.push_back({nullptr, c.has_fill, c.fill_color, c.border_color, c.bold});
                colors.push_back(c.has_text_color ? c.text_color | 0xFF000000u : 0);
                kstv_pptx_cell_format f{};
                // A span below 1 is written as 1, a cell that covers just itself.
                f.grid_span = std::max(c.grid_span, 1);
                f.row_span = std::max(c.row_span, 1);
                f.h_merge = c.h_merge ? 1 : 0;
                f.v_merge = c.v_merge ? 1 : 0;
                f.anchor = std::clamp(c.anchor, 0, 2);
                f.align = c.align >= 0 && c.align <= 3 ? file_align(c.align) : 0;
                // Sizes are capped at 4000, and 0 means the cell sets none.
                f.font_size = c.font_size > 0 ? std::min(c.font_size, 4000.0f) : 0;
                f.italic = c.italic ? 1 : 0;
                f.has_margins = c.has_margins ? 1 : 0;
                for (int k = 0; k < 4; ++k) {
                    f.margins[k] = c.margins[k];
                    // A side without a visible colour, or a cell without sides of its own, gets 0.
                    f.borders[k] = c.has_sides && (c.side_colors[k] >> 24) != 0 ? c.side_colors[k] : 0;
                    f.border_widths[k] = c.side_widths[k];
                }
                formats.push_back(f);
            }
            job->cell_formats.push_back(std::move(formats));
            // The grid as drawn: each column's and row's share of the table's frame.
            const auto grid = [](const std::vector<float>& starts, float side) {
                std::vector<double> out;
                for (size_t k = 0; k + 1 < starts.size(); ++k) out.push_back((starts[k + 1] - starts[k]) * double{side});
                return out;
            };
            job->grid_columns.push_back(grid(t.column_starts(), t.w));
            job->grid_rows.push_back(grid(t.row_starts(), t.h));
            // These lists are not reserved, but the pointers taken here still hold: when the outer
            // vector grows it moves the inner ones, and their buffers stay where they are.
            const std::vector<double>& columns = job->grid_columns.back();
            const std::vector<double>& rows = job->grid_rows.back();
            job->table_formats.push_back({job->cell_formats.back().empty() ? nullptr : job->cell_formats.back().data(),
                                          static_cast<int32_t>(job->cell_formats.back().size()),
                                          columns.empty() ? nullptr : columns.data(), static_cast<int32_t>(columns.size()),
                                          rows.empty() ? nullptr : rows.data(), static_cast<int32_t>(rows.size())});
            job->cell_colors.push_back(std::move(colors));
            job->table_texts.push_back({job->cell_colors.back().empty() ? nullptr : job->cell_colors.back().data(),
                                        static_cast<int32_t>(job->cell_colors.back().size())});
            kstv_pptx_table r{};
            r.slide = si < count ? static_cast<int32_t>(si) : -1 - static_cast<int32_t>(si - count);
            r.x = t.x;
            r.y = t.y;
            r.cx = t.w;
            r.cy = t.h;
            r.rows = t.rows;
            r.cols = t.cols;
            // The reader expects rows x cols cells; a table whose list disagrees goes without them.
            const bool cells_match = t.cells.size() == static_cast<size_t>(std::max(t.rows, 0)) *
                                                           static_cast<size_t>(std::max(t.cols, 0));
            r.cells = t.cells.empty() || !cells_match ? nullptr : job->cells.data() + first;
            job->tables.push_back(r);
        }
    for (size_t k = 0; k < job->cells.size(); ++k) job->cells[k].text = or_null(job->cell_texts[k]);
    return job;
}

}  // namespace

// With a scheduler this returns at once and the outcome is finished later by run or drop. Without
// one, or if submitting fails, the file is written before the return and the outcome is already
// finished.
std::shared_ptr<SaveOutcome> MainWindow::export_pptx(const std::string& path, bool document_save) {
    std::unique_ptr<PptxExportJob> job = build_job(deck, path);
    auto outcome = std::make_shared<SaveOutcome>();
    outcome->path = path;
    outcome->document = document_save;
    outcome->window = window;
    // Set before the submit, because the task may start, and even finish, before that call
    // returns.
    job->outcome = outcome;
    if (kstv_task_scheduler_is_initialized() != 0) {
        kstv_task* task = nullptr;
        PptxExportJob* raw = job.get();
        if (kstv_task_submit_v2(&PptxExportJob::run, &PptxExportJob::drop, raw, 1, kExportTimeLimitMs, &task, nullptr) ==
            KSTV_OK) {
            // From here on the scheduler's callbacks own the job and may have deleted it already,
            // so neither raw nor job may be used again. If the submit fails, job still owns it for
            // the inline write.
            job.release();
            // The handle is not needed, as the result comes back through the outcome.
            kstv_task_release(task);
            // Just saves of the document are tracked here; for other exports the returned outcome
            // is the way to learn the result.
            if (document_save) saves_in_flight.push_back(outcome);
            return outcome;
        }
    }
    kstv_error err{};
    const kstv_result r = job->write(&err);
    if (r != KSTV_OK)
        slides_log().error("slides: export pptx failed: {} ({})", err.message, static_cast<int>(r));
    else
        slides_log().info("slides: exported {}", path);
    outcome->finish(r, err.message);
    // Added although it is already finished, so that a failed inline save is handled in
    // finish_saves like a failed task.
    if (document_save) saves_in_flight.push_back(outcome);
    return outcome;
}

// Hands the finished saves to the callback below; wait is passed on to take_finished. A successful
// save needs nothing more here.
void MainWindow::finish_saves(bool wait) {
    app::take_finished(saves_in_flight, wait, [&](const SaveOutcome& outcome) {
        if (outcome.result != KSTV_OK) {
            // The file was not written, so the deck counts as having unsaved changes again.
            dirty = true;
            show_save_failure(outcome.path);
        }
    });
}

void MainWindow::show_save_failure(const std::string& path) {
    message(tr("save"), tr_fill("save_failed", {{"path", path}}));
}

}  // namespace kestova::slides
