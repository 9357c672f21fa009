// Character formats of the edited box: the selection is split into run pieces, each selected
// piece is changed and equal neighbours merge again; without a selection the toggles and the
// size step change the box-level format. Commands push their undo entry and repaint.
#include <algorithm>
#include <cmath>

#include "main_window.hpp"
#include "text_offsets.hpp"

namespace kestova::slides {

namespace {

// Compares everything but the text. A format field added to TextRun has to be compared here too,
// or apply_run_format would merge two runs that differ in it and keep only the first one's value.
bool same_format(const TextRun& a, const TextRun& b) {
    return a.font_size == b.font_size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strike == b.strike && a.has_color == b.has_color && a.color == b.color && a.shadow == b.shadow &&
           a.shadow_dx == b.shadow_dx && a.shadow_dy == b.shadow_dy && a.shadow_blur == b.shadow_blur &&
           a.shadow_color == b.shadow_color && a.baseline == b.baseline && a.spacing == b.spacing &&
           a.font == b.font && a.link == b.link;
}

TextRun with_text(const TextRun& format, std::string text) {
    TextRun piece = format;
    piece.text = std::move(text);
    return piece;
}

}  // namespace

// Moves box-level character formats into one run that holds the whole text, then resets the box
// flags so the run alone carries them. A box that has runs is left alone, and one without text
// still has no runs afterwards, so callers test runs again.
void MainWindow::ensure_runs(TextBox& box) {
    if (!box.runs.empty() || box.text.empty()) return;
    TextRun run;
    run.text = box.text;
    // Zero means the run has no size of its own; step_active_font_size then starts from the box's
    // size.
    run.font_size = 0;
    run.bold = box.bold;
    run.italic = box.italic;
    run.underline = box.underline;
    run.strike = box.strike;
    run.has_color = box.has_color;
    run.color = box.color;
    run.shadow = box.shadow;
    run.shadow_dx = box.shadow_dx;
    run.shadow_dy = box.shadow_dy;
    run.shadow_blur = box.shadow_blur;
    run.shadow_color = box.shadow_color;
    run.baseline = box.baseline;
    run.spacing = box.spacing;
    box.runs.push_back(std::move(run));
    box.bold = box.italic = box.underline = box.strike = box.has_color = box.shadow = false;
    box.baseline = box.spacing = 0;
}

// Puts the text in as a run of its own with TextRun's default format, cutting the run it lands in.
// With a run "Hello" and offset 2, inserting "X" gives "He", "X", "llo". Returns the offset behind
// the new text, moved to a character start.
uint64_t MainWindow::insert_text_run(TextBox& box, uint64_t at, const std::string& text) {
    at = clamp_to_char_start(box.text, at);
    ensure_runs(box);
    // Still no runs means the box has no text, so there is nothing to cut and the plain insertion
    // does.
    if (box.runs.empty()) return box.insert_text(at, text);
    std::vector<TextRun> list;
    // Cutting one run in two and adding the new one makes at most two more runs.
    list.reserve(box.runs.size() + 2);
    bool taken = false;
    uint64_t b = 0;
    for (const TextRun& r : box.runs) {
        const uint64_t c = b + r.text.size();
        // Both ends count as inside, and taken lets the first match win: at a boundary between two
        // runs the new run goes right after the earlier one.
        if (!taken && b <= at && at <= c) {
            const auto cut = static_cast<size_t>(at - b);
            if (cut > 0) list.push_back(with_text(r, r.text.substr(0, cut)));
            list.push_back(with_text(TextRun{}, text));
            if (cut < r.text.size()) list.push_back(with_text(r, r.text.substr(cut)));
            taken = true;
        } else if (!r.text.empty()) {
            list.push_back(r);
        }
        b = c;
    }
    // The offset lies behind the last run when the box text is longer than its runs; the new run
    // then goes last.
    if (!taken) list.push_back(with_text(TextRun{}, text));
    box.runs = std::move(list);
    box.sync_text_from_runs();
    return clamp_to_char_start(box.text, std::min<uint64_t>(at + text.size(), box.text.size()));
}

// -1 stands for no anchor and is ruled out before the cast to unsigned. An anchor equal to the
// caret is an empty selection.
bool MainWindow::has_text_selection() const {
    return selected_box >= 0 && selection_anchor != -1 && static_cast<uint64_t>(selection_anchor) != caret;
}

// Cuts the runs at the selection's ends, hands each piece inside to op, then joins equal
// neighbours. For one run "Hello world" and the selection 2 to 5 the pieces are "He", "llo" and "
// world", and only "llo" is changed. Returns false when there is no active box, no selection or no
// text. Undo and repaint are left to the caller, which must push its undo entry first.
bool MainWindow::apply_run_format(const std::function<void(TextRun&)>& op) {
    TextBox* box = active_text_box();
    if (box == nullptr || selection_anchor == -1) return false;
    const uint64_t lo = selection_start(), hi = selection_end();
    if (lo >= hi) return false;
    ensure_runs(*box);
    if (box->runs.empty()) return false;

    struct Piece {
        TextRun run;
        uint64_t start, end;
    };
    std::vector<Piece> pieces;
    pieces.reserve(box->runs.size() + 2);
    uint64_t s = 0;
    for (const TextRun& r : box->runs) {
        const uint64_t e = s + r.text.size();
        uint64_t from = s;
        // lo comes before hi, so from only moves forward and a run that holds both ends is cut in
        // three. The strict comparisons keep a point on a run's edge from making an empty piece.
        for (const uint64_t point : {lo, hi}) {
            if (s < point && point < e && point > from) {
                pieces.push_back({with_text(r, r.text.substr(from - s, point - from)), from, point});
                from = point;
            }
        }
        pieces.push_back({with_text(r, r.text.substr(from - s)), from, e});
        s = e;
    }
    // After the cuts no piece straddles an end of the selection, so a piece is either wholly
    // inside or not to be changed.
    for (Piece& p : pieces)
        if (p.start >= lo && p.end <= hi && !p.run.text.empty()) op(p.run);

    std::vector<TextRun> merged;
    merged.reserve(pieces.size());
    for (Piece& p : pieces) {
        if (p.run.text.empty()) continue;
        // Without this step each format command would leave its cuts behind, and the list would
        // grow even where op changed nothing.
        if (!merged.empty() && same_format(merged.back(), p.run)) merged.back().text += p.run.text;
        else merged.push_back(std::move(p.run));
    }
    box->runs = std::move(merged);
    box->sync_text_from_runs();
    return true;
}

// True when each run that shares at least one byte with the selection passes the test; a run that
// only touches its edge is not asked. No selection gives false.
bool MainWindow::selection_all_runs(const std::function<bool(const TextRun&)>& test) const {
    const Slide* s = current();
    if (s == nullptr || selected_box < 0 || static_cast<size_t>(selected_box) >= s->boxes.size()) return false;
    if (selection_anchor == -1) return false;
    const uint64_t lo = selection_start(), hi = selection_end();
    if (lo >= hi) return false;
    const TextBox& box = s->boxes[static_cast<size_t>(selected_box)];
    if (box.runs.empty()) {
        // A box without runs is judged by its own flags, since this const method cannot call
        // ensure_runs. A test that reads a field not copied here, such as font_size, would see
        // TextRun's default.
        TextRun substitute;
        substitute.bold = box.bold;
        substitute.italic = box.italic;
        substitute.underline = box.underline;
        substitute.strike = box.strike;
        substitute.shadow = box.shadow;
        substitute.baseline = box.baseline;
        substitute.spacing = box.spacing;
        return test(substitute);
    }
    uint64_t start = 0;
    for (const TextRun& r : box.runs) {
        const uint64_t end = start + r.text.size();
        if (std::max(start, lo) < std::min(end, hi) && !test(r)) return false;
        start = end;
    }
    return true;
}

namespace {

// One character toggle: the run test, what a run gets switched on and off, and the box-level flip.
struct Toggle {
    bool (*test)(const TextRun&);
    void (*set)(TextRun&, bool on);
    void (*flip_box)(TextBox&);
};

// With a selection, a mixed state switches on and only a uniformly set one switches off: if just
// "a" of "ab" is bold, the first call makes both bold and the second makes both plain. Without a
// selection the box-level flag flips.
void toggle(MainWindow& w, const Toggle& t) {
    TextBox* box = w.active_text_box();
    if (box == nullptr) return;
    if (!w.has_text_selection()) {
        w.push_undo();
        t.flip_box(*box);
    } else {
        // Asked once before any run changes, so all pieces get the same new state.
        const bool all = w.selection_all_runs(t.test);
        w.push_undo();
        w.apply_run_format([&](TextRun& r) { t.set(r, !all); });
    }
    w.request_repaint();
}

}  // namespace

void MainWindow::toggle_active_bold() {
    toggle(*this, {[](const TextRun& r) { return r.bold; }, [](TextRun& r, bool on) { r.bold = on; },
                   [](TextBox& b) { b.bold = !b.bold; }});
}

void MainWindow::toggle_active_italic() {
    toggle(*this, {[](const TextRun& r) { return r.italic; }, [](TextRun& r, bool on) { r.italic = on; },
                   [](TextBox& b) { b.italic = !b.italic; }});
}

void MainWindow::toggle_active_underline() {
    toggle(*this, {[](const TextRun& r) { return r.underline; }, [](TextRun& r, bool on) { r.underline = on; },
                   [](TextBox& b) { b.underline = !b.underline; }});
}

void MainWindow::toggle_active_strike() {
    toggle(*this, {[](const TextRun& r) { return r.strike; }, [](TextRun& r, bool on) { r.strike = on; },
                   [](TextBox& b) { b.strike = !b.strike; }});
}

void MainWindow::toggle_active_shadow() {
    toggle(*this, {[](const TextRun& r) { return r.shadow; },
                   [](TextRun& r, bool on) {
                       // Colour 0 marks a run that has no shadow settings yet; it gets an offset,
                       // a blur and half-transparent black. Switching off clears only the flag, so
                       // a later switch on finds the settings again.
                       if (on && r.shadow_color == 0) {
                           r.shadow_dx = r.shadow_dy = 1.5f;
                           r.shadow_blur = 2.0f;
                           r.shadow_color = 0x80000000;
                       }
                       r.shadow = on;
                   },
                   [](TextBox& b) { b.shadow = !b.shadow; }});
}

// Superscript and subscript share the sign of baseline, so they exclude each other: turning this
// on for a run at -0.3 simply overwrites it with 0.3.
void MainWindow::toggle_active_super() {
    toggle(*this, {[](const TextRun& r) { return r.baseline > 0; },
                   [](TextRun& r, bool on) { r.baseline = on ? 0.3f : 0; },
                   [](TextBox& b) { b.baseline = b.baseline > 0 ? 0 : 0.3f; }});
}

void MainWindow::toggle_active_sub() {
    toggle(*this, {[](const TextRun& r) { return r.baseline < 0; },
                   [](TextRun& r, bool on) { r.baseline = on ? -0.3f : 0; },
                   [](TextBox& b) { b.baseline = b.baseline < 0 ? 0 : -0.3f; }});
}

// Works on the whole box even when text is selected. Switching on also sets the plain underline;
// switching off leaves that one set.
void MainWindow::toggle_active_double_underline() {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    push_undo();
    box->double_underline = !box->double_underline;
    if (box->double_underline) box->underline = true;
    request_repaint();
}

void MainWindow::toggle_active_small_caps() {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    push_undo();
    box->small_caps = !box->small_caps;
    request_repaint();
}

void MainWindow::step_active_font_size(float step) {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    // The starting size for the box and for runs without their own: the box size if set, else 34
    // for a title and 20 for other text.
    const float base = box->font_size > 0 ? box->font_size : box->is_title ? 34.0f : 20.0f;
    push_undo();
    if (!has_text_selection()) {
        box->font_size = std::clamp(base + step, 6.0f, 96.0f);
    } else {
        // Runs with their own size step from that size, so a mixed selection keeps its differences
        // until a run meets a limit: with a step of 4, 20 and 95 become 24 and 96.
        apply_run_format([&](TextRun& r) { r.font_size = std::clamp((r.font_size > 0 ? r.font_size : base) + step, 6.0f, 96.0f); });
    }
    request_repaint();
}

// Resets the whole box, whatever is selected. Only the fields copied into fresh survive; all
// others, runs and paragraphs included, fall back to the TextBox defaults. A new field that is not
// formatting must be copied here as well.
void MainWindow::clear_formatting() {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    push_undo();
    TextBox fresh;
    fresh.x = box->x;
    fresh.y = box->y;
    fresh.w = box->w;
    fresh.h = box->h;
    fresh.text = box->text;
    fresh.is_title = box->is_title;
    fresh.is_placeholder = box->is_placeholder;
    fresh.placeholder_kind = box->placeholder_kind;
    fresh.prompt = box->prompt;
    *box = std::move(fresh);
    request_repaint();
}

}  // namespace kestova::slides
