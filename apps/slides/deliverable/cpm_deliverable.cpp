/*
 * Runs the whole deliverable in one pass: it exercises the learn store, builds the deck, exports
 * it as a pptx package, writes a key=value report and then puts the deck into the window. The
 * helpers in the unnamed namespace each hand back plain data, and
 * MainWindow::build_cpm_deliverable joins them in that order. A failure in the store, the text
 * operation or the export does not stop the run; it shows up as placeholder text, as the fallback
 * conclusions or as a failure note in the summary. The store opener is the one piece of shared
 * state and has to be set before the run to count.
 */
#include "cpm_deliverable.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "assistant/learn_store.hpp"
#include "cpm_data.hpp"
#include "cpm_deck.hpp"
#include "file_support.hpp"
#include "kstv_ai.h"
#include "kstv_io.h"
#include "kstv_platform/folders.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

LearnStoreOpener& opener() {
    static LearnStoreOpener fn;
    return fn;
}

// An empty std::function tests false, which selects kstv_learn_create. The result may be null, and
// the caller has to destroy a store it gets.
kstv_learn* open_store(const std::string& path) {
    return opener() ? opener()(path.c_str()) : kstv_learn_create(path.c_str());
}

// "%f" prints six decimals, so 0.875 becomes "0.875000". A number too long for the buffer is cut
// by snprintf at 63 characters.
std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The defaults are what the report shows when a store cannot be opened. If the first open fails,
// both counts stay 0; if only the second fails, the counts are real and the two strings keep their
// placeholders.
struct LearnOutcome {
    uint64_t before = 0, after = 0;
    std::string recall = "recall: <store unavailable>";
    std::string predict = "predict: <store unavailable>";
};

// Teaches the phrases and answers, saves, then reads them back through a fresh store.
LearnOutcome learn_self_test() {
    LearnOutcome out;
    const std::string path = assistant::learn_store_path(kCpmLearnStore);
    kstv_learn* store = open_store(path);
    if (store == nullptr) return out;
    kstv_learn_load(store);
    // Counted after the load, so examples kept from an earlier run are part of the starting
    // number.
    out.before = kstv_learn_examples(store);
    for (const auto& [question, answer] : cpm_project_answers()) kstv_learn_remember_answer(store, question, answer);
    for (const auto& [phrase, command] : cpm_command_phrases()) kstv_learn_teach_command(store, phrase, command);
    for (const auto& [question, answer] : cpm_presentation_answers()) kstv_learn_remember_answer(store, question, answer);
    // The second store below loads from the same path, so what was just taught reaches it through
    // this save.
    kstv_learn_save(store);
    out.after = kstv_learn_examples(store);
    kstv_learn_destroy(store);

    store = open_store(path);
    if (store == nullptr) return out;
    kstv_learn_load(store);
    char answer[1024] = "";
    double similarity = 0;
    const char* question = "cuando es el evento sop";
    // The comparison with 1 runs before the chosen branch, so the answer and the similarity are
    // filled in by the time the text is put together.
    out.recall = std::string("recall(\"") + question + "\") -> " +
                 (kstv_learn_recall_answer(store, question, answer, sizeof answer, &similarity) == 1
                      ? "sim=" + decimal(similarity) + " | " + answer
                      : std::string("<no hit>"));
    char command[64] = "";
    double confidence = 0;
    const char* phrase = "insertar tabla";
    out.predict = std::string("predict(\"") + phrase + "\") -> " +
                  (kstv_learn_predict_command(store, phrase, command, sizeof command, &confidence) == 1
                       ? std::string("cmd=") + command + " conf=" + decimal(confidence)
                       : std::string("<no confident prediction>"));
    kstv_learn_destroy(store);
    return out;
}

// The bullet list of the conclusions paragraph; empty when the operation gives nothing.
std::string bullet_list(const std::string& text) {
    size_t length = 0;
    // The first call passes no buffer and only asks for the length. KSTV_ERR_FAILURE is the result
    // expected from that probe; every other result, KSTV_OK included, counts as no list.
    if (kstv_ai_text_op(KSTV_AI_OP_BULLETS, text.c_str(), -1, nullptr, &length, nullptr) != KSTV_ERR_FAILURE ||
        length < 2)
        return {};
    // One character more than the reported length leaves room for a terminator, and the final
    // resize drops it: a length of 40 gives a buffer of 41, and a returned size of 41 is cut to
    // 40.
    std::string out(length + 1, '\0');
    size_t got = out.size();
    if (kstv_ai_text_op(KSTV_AI_OP_BULLETS, text.c_str(), -1, out.data(), &got, nullptr) != KSTV_OK) return {};
    out.resize(std::min(got, length));
    return out;
}

// What the package writer is given: text boxes, shapes and one record per slide.
struct CpmExport {
    // Owns the characters that the box and slide records point at, so these lists must stay
    // unchanged and alive until the export call returns.
    std::vector<std::string> texts, fonts, links, notes;
    std::vector<kstv_pptx_box> boxes;
    std::vector<kstv_pptx_shape> shapes;
    std::vector<kstv_pptx_slide> slides;
};

void fill_export(const Presentation& deck, CpmExport& out) {
    // The text lists are shared by all slides, so the capacity has to cover the boxes of the whole
    // deck. A push_back beyond it would move the strings and leave earlier records with dangling
    // pointers.
    size_t box_count = 0;
    for (const Slide& s : deck.slides) box_count += s.boxes.size();
    // Reserved first: the records point into these lists.
    out.texts.reserve(box_count);
    out.fonts.reserve(box_count);
    out.links.reserve(box_count);
    out.notes.reserve(deck.slides.size());
    for (size_t i = 0; i < deck.slides.size(); ++i) {
        const Slide& s = deck.slides[i];
        const auto slide = static_cast<int32_t>(i);
        for (const TextBox& b : s.boxes) {
            out.texts.push_back(b.text);
            out.fonts.push_back(b.font);
            out.links.push_back(b.hyperlink);
            // The record is given the copies just stored in the lists, not the strings of the
            // source box.
            out.boxes.push_back(box_record(b, slide, out.texts.back(), out.fonts.back(), out.links.back()));
        }
        for (const Shape& sh : s.shapes) out.shapes.push_back(shape_record(sh, slide));
        out.notes.push_back(s.notes);
        // A transition outside 1 to 3 is written as 0, and empty notes become a null pointer
        // instead of an empty string.
        out.slides.push_back({slide, s.transition >= 1 && s.transition <= 3 ? s.transition : 0,
                              out.notes.back().empty() ? nullptr : out.notes.back().c_str()});
    }
}

// Gives -1 when stat fails, which keeps a missing file apart from an empty one of size 0.
int64_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

void set_learn_store_opener(LearnStoreOpener fn) { opener() = std::move(fn); }

std::string cpm_package_path() {
    return kstv::platform::temp_dir() + "/Entregable1_" + kCpmFileStem + ".pptx";
}

std::string MainWindow::build_cpm_deliverable() {
    const LearnOutcome learn = learn_self_test();
    std::string summary =
        "learn examples " + std::to_string(learn.before) + "->" + std::to_string(learn.after) + "; ";

    std::string conclusions = bullet_list(cpm_conclusions_paragraph());
    // The source is noted before the fallback fills the string; afterwards the two cases would
    // look the same.
    summary += std::string("conclusiones=") + (conclusions.empty() ? "respaldo" : "IA") + "; ";
    if (conclusions.empty()) conclusions = cpm_conclusions_fallback();

    Presentation built;
    built.slides = build_cpm_slides(conclusions);
    // Styled before the slides are copied, so the copies below carry the result.
    normalize_deck_style(built, kCpmAmber);
    summary += "formato=profesional; ";
    Presentation fresh;
    for (const Slide& slide : built.slides) {
        // The blank slide only provides the place; its content is then overwritten whole. Just the
        // slides cross over from the built deck, and the other settings are those of a default
        // Presentation.
        const uint64_t at = fresh.add_blank_slide();
        fresh.slides[at] = slide;
    }

    const std::string path = cpm_package_path();
    CpmExport records;
    fill_export(fresh, records);
    kstv_error err{};
    const kstv_result rc = kstv_fmt_export_pptx_v4(
        path.c_str(), records.boxes.data(), static_cast<int>(records.boxes.size()), records.shapes.data(),
        static_cast<int>(records.shapes.size()), nullptr, 0, records.slides.data(),
        static_cast<int>(records.slides.size()), static_cast<int>(fresh.slides.size()), &err);
    // Stays -1 when the export fails, and the report then carries that value beside the numeric
    // result code.
    int64_t bytes = -1;
    if (rc != KSTV_OK) {
        summary += std::string("pptx export FAILED: ") + err.message;
    } else {
        bytes = file_size(path);
        summary += "pptx saved " + std::to_string(bytes) + " bytes (" + std::to_string(records.boxes.size()) +
                   " boxes, " + std::to_string(records.shapes.size()) + " shapes)";
    }

    const std::string report = "examples_before=" + std::to_string(learn.before) + "\n" +
                               "examples_after=" + std::to_string(learn.after) + "\n" + learn.recall + "\n" +
                               learn.predict + "\n" + "pptx_path=" + path + "\n" +
                               "pptx_bytes=" + std::to_string(bytes) + "\n" +
                               "pptx_slides=" + std::to_string(fresh.slides.size()) + "\n" +
                               "pptx_boxes=" + std::to_string(records.boxes.size()) + "\n" +
                               "pptx_shapes=" + std::to_string(records.shapes.size()) + "\n" +
                               "export_rc=" + std::to_string(static_cast<int>(rc)) + "\n";
    // A fixed name in a shared folder: the report goes to a fresh sibling renamed over it, so a
    // link planted there is replaced, never written through. A failure is silent.
    const std::string report_path = kstv::platform::temp_dir() + "/" + kCpmReport;
    kstv_io_write_atomic(report_path.c_str(), report.data(), report.size(), nullptr);

    // The old undo entries belong to the deck being replaced, so both stacks are emptied with it.
    undo_stack.clear();
    redo_stack.clear();
    dirty = false;
    // The slide count in the report is read from the fresh deck, so this move has to come after
    // it.
    deck = std::move(fresh);
    // Reads the dimensions of the new deck and therefore follows the move.
    slide_size_kind = slide_size_kind_of(deck.slide_width_emu, deck.slide_height_emu, slide_size_kind);
    current_slide = 0;
    reset_editing_state();
    clear_selection();
    request_repaint();
    slides_log().info("slides: --deliverable-cpm: {}", summary);
    return summary;
}

}  // namespace kestova::slides
