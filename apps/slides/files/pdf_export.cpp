// PDF export in six layouts: full-page slides, handouts of 1, 2, 3 or 6 slides a page, and notes
// pages. Every slide is painted by the editor's own slide painter (shapes, tables, pictures with
// their crop, wrapped text, charts) into a page recording on the UI thread; a scheduler task then
// draws the recordings into the file page by page, with its progress on the status line. Pictures
// whose pixels came from a JPEG file are placed as the file.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "draw_helpers.hpp"
#include "file_support.hpp"
#include "kstv_pdf.h"
#include "kstv_task.h"
#include "line_breaks.hpp"
#include "main_window.hpp"
#include "paper/picture_files.hpp"
#include "pdf_layouts.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

constexpr double kLetterWidth = 612, kLetterHeight = 792;  // handouts and notes pages
constexpr int32_t kPdfTimeLimitMs = 600000;

// The slide painter is laid out for a slide 1280 units wide at scale 1; a page keeps those
// proportions, so its scale is the slide's width over 1280.
float scale_for(double slide_width) { return static_cast<float>(slide_width / 1280.0); }

// The baseline of a line whose top is `top`, in the UI face at `size`.
float baseline_below(kstv_canvas* c, float top, float size) {
    float ascent = 0;
    kstv_canvas_font_metrics(c, size, &ascent, nullptr);
    return top + (ascent > 0 ? ascent : 0.8f * size);
}

}  // namespace

double aspect_of_kind(int32_t slide_size_kind) {
    return slide_size_kind == 1 ? 0.75 : slide_size_kind == 2 ? 0.625 : 0.5625;
}

paper::PictureSource deck_picture_source(const Presentation& deck) {
    std::vector<paper::PictureFile> files;
    for (const std::vector<Slide>* list : {&deck.slides, &deck.backdrops})
        for (const Slide& slide : *list)
            for (const Picture& p : slide.pictures)
                if (p.source && p.has_pixels())
                    files.push_back({p.pixels.data(), p.px_width, p.px_height, paper::FileBytes(p.source)});
    return paper::jpeg_picture_source(files);
}

// ---- Recording the layouts -----------------------------------------------------------------------

std::vector<paper::PageRecording> MainWindow::record_print_pages(int32_t layout) {
    std::vector<paper::PageRecording> pages;
    if (deck.slides.empty() || layout < 0 || layout >= kLayoutCount) return pages;
    // The painters place slides through the window's slide rectangle and animation state; both
    // are put back when the recording ends.
    struct Keep {
        MainWindow& w;
        float x, y, width, height;
        bool animation;
        explicit Keep(MainWindow& m)
            : w(m), x(m.slide_x), y(m.slide_y), width(m.slide_w), height(m.slide_h), animation(m.anim_drawing) {}
        ~Keep() {
            w.slide_x = x, w.slide_y = y, w.slide_w = width, w.slide_h = height;
            w.anim_drawing = animation;
        }
    } keep(*this);
    anim_drawing = false;
    // A picture whose file could not be read (damaged, or too large to decode) has no pixels: the
    // painter leaves it out, and the log says so.
    size_t unreadable = 0;
    for (const Slide& slide : deck.slides)
        for (const Picture& p : slide.pictures)
            if (!p.has_pixels()) ++unreadable;
    if (unreadable > 0) slides_log().warn("slides: the PDF leaves out {} picture(s) that could not be read", unreadable);
    const paper::PictureSource pictures = deck_picture_source(deck);
    const double aspect = aspect_of_kind(slide_size_kind);
    const auto page = [&](double width, double height) -> kstv_canvas* {
        pages.emplace_back(width, height);
        pages.back().set_picture_source(pictures);
        return pages.back().canvas();
    };

    if (layout == kFullSlides) {
        const double W = 720, H = 720 * aspect;
        for (const Slide& slide : deck.slides) {
            kstv_canvas* c = page(W, H);
            if (c == nullptr) continue;
            slide_x = 0, slide_y = 0, slide_w = static_cast<float>(W), slide_h = static_cast<float>(H);
            kstv_canvas_fill_rect(c, 0, 0, slide_w, slide_h, slide_background_color(&slide));
            paint_slide(c, slide, scale_for(W), 1, false);
            pages.back().stop();
        }
        return pages;
    }

    if (layout == kNotesPages) {
        const float t = static_cast<float>(504 * aspect);
        for (const Slide& slide : deck.slides) {
            kstv_canvas* c = page(kLetterWidth, kLetterHeight);
            if (c == nullptr) continue;
            paint_framed_slide(c, &slide, 54, 54, 504, t, 0.5f, 0xFFCCCCCC, scale_for(504));
            for (int j = 0; j < 20; ++j) {
                const float y = t + 78 + 22.0f * static_cast<float>(j);
                kstv_canvas_draw_line(c, 54, y, 558, y, 0xFFC8C8C8, 0.4f, 1);
            }
            // The notes wrapped to the ruled width, one line on each rule, as far as the rules go.
            const std::string& notes = slide.notes;
            const auto measure = [&](size_t from, size_t to) {
                return to > from ? kstv_canvas_measure_text(c, notes.data() + from, static_cast<int32_t>(to - from), 11)
                                 : 0.0f;
            };
            const std::vector<TextLine> lines = break_lines(notes, measure, [](size_t, bool) { return 504.0f; });
            for (size_t k = 0; k < lines.size(); ++k) {
                const float top = t + 90 + 22.0f * static_cast<float>(k);
                if (top >= 738) break;
                const size_t n = lines[k].trimmed_end - lines[k].start;
                if (n > 0)
                    kstv_canvas_draw_text(c, notes.data() + lines[k].start, static_cast<int32_t>(n), 54,
                                          baseline_below(c, top, 11), 11, 0xFF202020);
            }
            pages.back().stop();
        }
        return pages;
    }

    const int32_t per_page = layout == kHandout1 ? 1 : layout == kHandout2 ? 2 : layout == kHandout3 ? 3 : 6;
    int rows = 3, cols = 2;
    double reserve = 0;
    if (per_page == 1) rows = 1, cols = 1;
    else if (per_page == 2) rows = 2, cols = 1;
    else if (per_page == 3) rows = 3, cols = 1, reserve = 200;
    const double g = 684.0 / rows, m = (504 - reserve) / cols;
    double bw = m - 20, bh = aspect * bw;
    if (bh > g - 20) {
        bh = g - 20;
        bw = bh / aspect;
    }
    const size_t per = static_cast<size_t>(rows * cols);
    for (size_t first = 0; first < deck.slides.size(); first += per) {
        kstv_canvas* c = page(kLetterWidth, kLetterHeight);
        if (c == nullptr) continue;
        for (size_t j = 0; j < per && first + j < deck.slides.size(); ++j) {
            const float x = static_cast<float>(static_cast<double>(j % static_cast<size_t>(cols)) * m + 64);
            const float y = static_cast<float>(static_cast<double>(j / static_cast<size_t>(cols)) * g + 64);
            paint_framed_slide(c, &deck.slides[first + j], x, y, static_cast<float>(bw), static_cast<float>(bh), 0.5f,
                               0xFFCCCCCC, scale_for(bw));
            const std::string number = std::to_string(first + j + 1);
            kstv_canvas_draw_text(c, number.c_str(), -1, x, baseline_below(c, y + static_cast<float>(bh) + 12, 9), 9,
                                  0xFF808080);
        }
        if (per_page == 3)
            for (int k = 0; k < 30; ++k) {
                const float y = 60 + 22.8f * static_cast<float>(k);
                kstv_canvas_draw_line(c, 374, y, 558, y, 0xFFC8C8C8, 0.4f, 1);
            }
        pages.back().stop();
    }
    return pages;
}

// ---- Commands ------------------------------------------------------------------------------------

int32_t MainWindow::choose_print_layout() {
    if (window == nullptr) return kFullSlides;
    const char* items[] = {tr("slides_one_per_page"), tr("handouts_1_per_page"), tr("handouts_2_per_page"),
                           tr("handouts_3_per_page"), tr("handouts_6_per_page"), tr("notes_pages")};
    return kstv_ui_list_dialog(window, tr("print_layout"), items, kLayoutCount, 0, nullptr);
}

std::vector<uint8_t> MainWindow::build_print_pdf() {
    if (deck.slides.empty()) return {};
    const int32_t layout = choose_print_layout();
    if (layout < 0) return {};
    return pages_pdf(record_print_pages(layout));
}

namespace {

// One export on its worker: the recorded pages, the file they go to, and the outcome the window
// shows.
struct PdfExportJob {
    std::string path;
    std::vector<paper::PageRecording> pages;
    std::shared_ptr<SaveOutcome> outcome;

    int32_t write(kstv_cancel_token* token) {
        const paper::PagesFile end = paper::write_pages_file(path, pages, {}, {}, [&](size_t done) {
            const float fraction = static_cast<float>(done) / static_cast<float>(pages.size());
            if (token != nullptr) kstv_task_report_progress(token, fraction);
            outcome->progress.store(fraction);
            if (outcome->window != nullptr) kstv_ui_request_repaint(outcome->window);
            return token == nullptr || kstv_cancel_token_is_cancelled(token) == 0;
        });
        const paper::PagesFileEnd result = paper::pages_file_end(end);
        outcome->finish(result.code, result.reason);
        return result.code == KSTV_OK ? 0 : 1;
    }

    static int32_t run(kstv_cancel_token* token, void* user) {
        std::unique_ptr<PdfExportJob> job(static_cast<PdfExportJob*>(user));
        return job->write(token);
    }
    static void release(void* user) {
        std::unique_ptr<PdfExportJob> job(static_cast<PdfExportJob*>(user));
        job->outcome->finish(KSTV_ERR_FAILURE, "the export did not run");
    }
};

}  // namespace

void MainWindow::export_pdf() {
    if (window == nullptr) return;
    const int32_t layout = deck.slides.empty() ? -1 : choose_print_layout();
    if (layout < 0) {
        slides_log().warn("slides: nothing to export to PDF");
        return;
    }
    const char* filters[] = {tr("pdf_document"), "*.pdf", tr("all_files"), "*.*"};
    kstv_ui_file_dialog_options options{sizeof(kstv_ui_file_dialog_options), tr("export_to_pdf"),
                                        nullptr, "pdf", filters, 2, 0, 1};
    char chosen[1040] = {};
    int32_t length = 0;
    kstv_error err{};
    if (kstv_ui_save_file_dialog(window, &options, chosen, sizeof chosen, &length, &err) != KSTV_OK || length <= 0)
        return;
    auto job = std::make_unique<PdfExportJob>();
    job->path.assign(chosen, static_cast<size_t>(length));
    job->pages = record_print_pages(layout);
    job->outcome = std::make_shared<SaveOutcome>();
    job->outcome->path = job->path;
    job->outcome->window = window;
    pdf_exports.push_back(job->outcome);
    if (kstv_task_scheduler_is_initialized() != 0) {
        kstv_task* task = nullptr;
        PdfExportJob* raw = job.get();
        if (kstv_task_submit_v2(&PdfExportJob::run, &PdfExportJob::release, raw, 1, kPdfTimeLimitMs, &task,
                                nullptr) == KSTV_OK) {
            job.release();
            kstv_task_release(task);
            return;
        }
    }
    job->write(nullptr);
}

void MainWindow::finish_pdf_exports(bool wait) {
    app::take_finished(pdf_exports, wait, [&](const SaveOutcome& outcome) {
        if (outcome.result == KSTV_OK) {
            slides_log().info("slides: exported PDF {}", outcome.path);
            return;
        }
        slides_log().error("slides: failed to write PDF {}: {}", outcome.path, outcome.message);
        if (window != nullptr) message(tr("export_to_pdf"), tr_fill("pdf_not_written", {{"path", outcome.path}}));
    });
}

}  // namespace kestova::slides
