// Saving as .pptx: the deck becomes a self-contained PptxExportJob on the UI thread, written by a
// scheduler task (inline without one). The outcome comes back to the UI thread through a
// SaveOutcome, which the next frame applies (finish_saves).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "file_support.hpp"
#include "kstv_fmt_pptx.h"
#include "kstv_task.h"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

constexpr int32_t kExportTimeLimitMs = 30000;

PptxWriteHook& write_fault() {
    static PptxWriteHook hook;
    return hook;
}

std::mutex& write_fault_mutex() {
    static std::mutex m;
    return m;
}

const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

kstv_pptx_box box_record(const TextBox& b, int32_t slide, const std::string& text, const std::string& font,
                         const std::string& link) {
    kstv_pptx_box r{};
    r.slide = slide;
    r.x = b.x;
    r.y = b.y;
    r.cx = b.w;
    r.cy = b.h;
    r.text = text.c_str();
    r.font_size = b.font_size > 0 ? b.font_size : (b.is_title ? 34 : 20);
    r.bold = b.bold;
    r.italic = b.italic;
    r.underline = b.underline;
    r.strike = b.strike;
    r.has_color = b.has_color;
    r.color = b.color;
    r.font = or_null(font);
    r.align = b.align == 1 ? 2 : b.align == 2 ? 3 : b.align == 3 ? 4 : 1;
    r.link = or_null(link);
    return r;
}

kstv_pptx_shape shape_record(const Shape& sh, int32_t slide) {
    const bool line_kind = sh.kind == 2 || sh.kind == 3 || sh.kind == 27 || sh.kind == 30;
    kstv_pptx_shape r{};
    r.slide = slide;
    r.x = sh.x;
    r.y = sh.y;
    r.cx = sh.w;
    r.cy = sh.h;
    r.kind = sh.kind == 1 ? 1 : sh.kind == 2 ? 3 : (sh.kind == 3 || sh.kind == 27 || sh.kind == 30) ? 2 : 0;
    r.fill = line_kind || (sh.fill >> 24) == 0 ? 0 : sh.fill;
    r.line = (sh.line >> 24) != 0 ? sh.line : 0;
    r.line_width = sh.line_width > 0 ? sh.line_width : 0;
    return r;
}

void set_pptx_write_fault(PptxWriteHook hook) {
    std::lock_guard lock(write_fault_mutex());
    write_fault() = std::move(hook);
}

kstv_result pptx_write_fault(const std::string& path, kstv_error* error) {
    PptxWriteHook hook;
    {
        std::lock_guard lock(write_fault_mutex());
        hook = write_fault();
    }
    return hook ? hook(path, error) : KSTV_OK;
}

std::vector<uint8_t> encode_picture_png(const Picture& picture) {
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
    bytes.resize(length);
    return bytes;
}

// Everything one write needs; every pointer in the records points into the job's own lists, each
// reserved to its final size before it is filled.
struct PptxExportJob {
    std::string path;
    std::vector<std::string> item_texts, item_fonts, item_links, slide_notes;
    std::vector<std::vector<uint8_t>> picture_bytes;
    std::vector<kstv_pptx_box> items;
    std::vector<kstv_pptx_box_fx> item_fx;
    std::vector<kstv_pptx_shape> shapes;
    std::vector<kstv_pptx_shape_geom> shape_xfrms;
    std::vector<kstv_pptx_shape_ext> shape_exts;
    std::vector<kstv_pptx_picture> pictures;
    std::vector<kstv_pptx_picture_crop> picture_crops;
    std::vector<kstv_pptx_slide> slide_records;
    std::vector<kstv_pptx_transition> transitions;
    std::vector<std::string> sound_names;
    std::vector<kstv_pptx_anim> anim_steps;
    std::vector<std::string> show_names;
    std::vector<std::vector<int32_t>> show_slides;
    std::vector<kstv_pptx_custom_show> custom_shows;
    std::vector<kstv_pptx_box_body> text_bodies;
    std::vector<std::string> cell_texts;
    std::vector<kstv_pptx_cell> cells;
    std::vector<kstv_pptx_table> tables;
    int32_t slide_count = 0;
    kstv_pptx_slide_size slide_size{};
    std::string notes_header, notes_footer;
    kstv_pptx_notes_master notes_master{};
    std::string meta_title, meta_author, meta_subject, meta_keywords, meta_comments, meta_language;
    kstv_pptx_meta_in meta{};
    bool has_meta = false;
    std::shared_ptr<SaveOutcome> outcome;

    void add_animation_steps(int32_t slide, bool is_box, int32_t index, const Animation& a);
    kstv_result write(kstv_error* err) const;
    static int32_t run(kstv_cancel_token* token, void* user);
};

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
    if (a.motion_path.size() >= 2) {
        kstv_pptx_anim s = step(3, 0);
        s.path_count = static_cast<int32_t>(std::min<size_t>(a.motion_path.size(), 32));
        for (int32_t k = 0; k < s.path_count; ++k) {
            s.path[k].x = a.motion_path[static_cast<size_t>(k)].dx;
            s.path[k].y = a.motion_path[static_cast<size_t>(k)].dy;
        }
        anim_steps.push_back(s);
    }
}

kstv_result PptxExportJob::write(kstv_error* err) const {
    auto ptr = [](const auto& v) { return v.empty() ? nullptr : v.data(); };
    auto n = [](const auto& v) { return static_cast<int>(v.size()); };
    kstv_pptx_export_motion_arm(ptr(transitions), n(transitions), ptr(anim_steps), n(anim_steps), ptr(custom_shows),
                                n(custom_shows));
    kstv_pptx_export_features_arm(ptr(text_bodies), n(text_bodies), nullptr, 0, ptr(tables), n(tables), nullptr, 0,
                                  nullptr, 0);
    kstv_pptx_export_shape_ext_arm(ptr(shape_exts), n(shape_exts));
    kstv_result r = pptx_write_fault(path, err);
    if (r == KSTV_OK)
        r = kstv_fmt_export_pptx_geom(path.c_str(), ptr(items), ptr(item_fx), n(items), ptr(shapes), ptr(shape_xfrms),
                                      n(shapes), ptr(pictures), ptr(picture_crops), n(pictures), ptr(slide_records),
                                      n(slide_records), slide_count, &slide_size,
                                      notes_master.enabled != 0 ? &notes_master : nullptr,
                                      has_meta ? &meta : nullptr, err);
    kstv_pptx_export_motion_disarm();
    kstv_pptx_export_features_disarm();
    kstv_pptx_export_shape_ext_disarm();
    return r;
}

int32_t PptxExportJob::run(kstv_cancel_token*, void* user) {
    std::unique_ptr<PptxExportJob> job(static_cast<PptxExportJob*>(user));
    kstv_error err{};
    const kstv_result r = job->write(&err);
    if (r != KSTV_OK)
        slides_log().error("slides: export pptx failed: {} ({})", err.message, static_cast<int>(r));
    else
        slides_log().info("slides: exported {} ({} boxes, {} shapes, {} images, {} slides)", job->path,
                          job->items.size(), job->shapes.size(), job->pictures.size(), job->slide_count);
    if (job->outcome) job->outcome->finish(r, err.message);
    return r == KSTV_OK ? 0 : 1;
}

namespace {

std::unique_ptr<PptxExportJob> build_job(const Presentation& deck, const std::string& path) {
    auto job = std::make_unique<PptxExportJob>();
    job->path = path;
    job->slide_count = static_cast<int32_t>(deck.slides.size());
    job->slide_size = {deck.slide_width_emu, deck.slide_height_emu};

    const NotesMaster& nm = deck.master.notes_master;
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
    job->meta = {or_null(job->meta_title),    or_null(job->meta_author),   or_null(job->meta_subject),
                 or_null(job->meta_keywords), or_null(job->meta_comments), or_null(job->meta_language)};
    job->has_meta = !(p.title.empty() && p.author.empty() && p.subject.empty() && p.keywords.empty() &&
                      p.comments.empty() && p.language.empty());

    size_t item_count = 0, shape_count = 0, picture_count = 0, cell_count = 0, table_count = 0;
    for (const Slide& s : deck.slides) {
        item_count += s.boxes.size() + s.word_arts.size();
        shape_count += s.shapes.size();
        picture_count += s.pictures.size();
        table_count += s.tables.size();
        for (const Table& t : s.tables) cell_count += t.cells.size();
    }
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

    const size_t count = deck.slides.size();
    for (size_t si = 0; si < count; ++si) {
        const Slide& s = deck.slides[si];
        const int32_t i = static_cast<int32_t>(si);
        for (const TextBox& b : s.boxes) {
            std::string text = b.text;
            if (b.is_placeholder && b.placeholder_kind == 3 && text.empty())
                text = std::to_string(si + 1) + " / " + std::to_string(count);
            job->item_texts.push_back(std::move(text));
            job->item_fonts.push_back(b.font);
            job->item_links.push_back(b.hyperlink);
            job->items.push_back(
                box_record(b, i, job->item_texts.back(), job->item_fonts.back(), job->item_links.back()));
            kstv_pptx_box_fx fx{};
            if (!b.runs.empty()) {
                const TextRun& run = b.runs.front();
                fx = {run.shadow, run.shadow_dx, run.shadow_dy, run.shadow_blur, run.shadow_color, run.baseline,
                      run.spacing};
            } else {
                fx = {b.shadow, b.shadow_dx, b.shadow_dy, b.shadow_blur, b.shadow_color, b.baseline, b.spacing};
            }
            job->item_fx.push_back(fx);
            job->text_bodies.push_back({b.direction, std::clamp(b.columns, 1, 4)});
        }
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
            r.align = 2;
            job->items.push_back(r);
            job->item_fx.push_back({});
            job->text_bodies.push_back({0, 1});
        }
        for (const Shape& sh : s.shapes) {
            job->shapes.push_back(shape_record(sh, i));
            double deg = std::fmod(static_cast<double>(sh.rotation), 360.0);
            if (deg < 0) deg += 360;
            job->shape_xfrms.push_back({static_cast<int32_t>(deg * 60000 + 0.5), sh.flip_h, sh.flip_v});
            job->shape_exts.push_back({sh.kind, sh.dash, sh.arrow_start, sh.arrow_end});
        }
        for (const Picture& pic : s.pictures) {
            std::vector<uint8_t> png = encode_picture_png(pic);
            if (png.empty()) {
                slides_log().warn("slides: export pptx: PNG encode failed for a {}x{} image on slide {}; picture skipped",
                                  pic.px_width, pic.px_height, si + 1);
                continue;
            }
            job->picture_bytes.push_back(std::move(png));
            const std::vector<uint8_t>& bytes = job->picture_bytes.back();
            kstv_pptx_picture r{};
            r.slide = i;
            r.x = pic.x;
            r.y = pic.y;
            r.cx = pic.w;
            r.cy = pic.h;
            r.data = bytes.data();
            r.size = static_cast<int32_t>(bytes.size());
            r.ext = "png";
            job->pictures.push_back(r);
            auto crop = [](float v) { return static_cast<int32_t>(std::clamp(v, 0.0f, 1.0f) * 100000 + 0.5f); };
            job->picture_crops.push_back({crop(pic.crop_x), crop(pic.crop_y), crop(1 - (pic.crop_x + pic.crop_w)),
                                          crop(1 - (pic.crop_y + pic.crop_h))});
        }
        job->slide_notes.push_back(s.notes);
        job->slide_records.push_back(
            {i, s.transition >= 1 && s.transition <= 3 ? s.transition : 0, or_null(job->slide_notes.back())});
        job->sound_names.push_back(s.transition_sound);
        kstv_pptx_transition t{};
        t.direction = s.transition_direction;
        t.duration_ms = s.transition_ms;
        t.advance_after_ms = s.advance_after_s > 0 ? static_cast<int32_t>(s.advance_after_s * 1000 + 0.5f) : 0;
        t.has_sound = s.transition_sound.empty() ? 0 : 1;
        t.sound_name = or_null(job->sound_names.back());
        t.no_click_advance = s.advance_on_click ? 0 : 1;
        job->transitions.push_back(t);
        auto animated = [](const Animation& a) {
            return a.entrance_effect != 0 || a.emphasis_effect != 0 || a.exit_effect != 0 || a.motion_path.size() >= 2;
        };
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
        const std::vector<int32_t>& kept = job->show_slides.back();
        job->custom_shows.push_back(
            {job->show_names.back().c_str(), kept.empty() ? nullptr : kept.data(), static_cast<int32_t>(kept.size())});
    }
    for (size_t si = 0; si < count; ++si)
        for (const Table& t : deck.slides[si].tables) {
            const size_t first = job->cells.size();
            for (const TableCell& c : t.cells) {
                job->cell_texts.push_back(c.text);
                job->cells.push_back({nullptr, c.has_fill, c.fill_color, c.border_color, c.bold});
            }
            kstv_pptx_table r{};
            r.slide = static_cast<int32_t>(si);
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

std::shared_ptr<SaveOutcome> MainWindow::export_pptx(const std::string& path, bool document_save) {
    std::unique_ptr<PptxExportJob> job = build_job(deck, path);
    auto outcome = std::make_shared<SaveOutcome>();
    outcome->path = path;
    outcome->document = document_save;
    outcome->window = window;
    job->outcome = outcome;
    if (kstv_task_scheduler_is_initialized() != 0) {
        kstv_task* task = nullptr;
        PptxExportJob* raw = job.get();
        if (kstv_task_submit(&PptxExportJob::run, raw, 1, kExportTimeLimitMs, &task, nullptr) == KSTV_OK) {
            job.release();
            kstv_task_release(task);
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
    if (document_save) saves_in_flight.push_back(outcome);
    return outcome;
}

void MainWindow::finish_saves(bool wait) {
    for (size_t i = 0; i < saves_in_flight.size();) {
        const std::shared_ptr<SaveOutcome> outcome = saves_in_flight[i];
        if (wait) outcome->wait();
        if (!outcome->finished()) {
            ++i;
            continue;
        }
        saves_in_flight.erase(saves_in_flight.begin() + static_cast<std::ptrdiff_t>(i));
        if (outcome->result != KSTV_OK) {
            dirty = true;
            show_save_failure(outcome->path);
        }
    }
}

void MainWindow::show_save_failure(const std::string& path) {
    message("Guardar", "Save", "No se pudo guardar la presentación:\n" + path,
            "The presentation could not be saved:\n" + path);
}

}  // namespace kestova::slides
