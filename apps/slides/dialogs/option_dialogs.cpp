// User options (ruler, spelling, hyphenation, handout slides per page), the AutoCorrect switches,
// the five built-in macros over all slides, Zoom and Handouts per page.
#include <cstdio>
#include <string>

#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

// Shows user settings as forms and runs whole-deck macros. The two settings forms copy the members
// into fields, copy them back only when the dialog returns 1, and save at once; they push no undo
// entry, as the deck is not touched. prompt_macros pushes one entry for the whole run, calls a
// helper or loops over the slides, then clears the selection and reports a slide count. Forms are
// read back by position, so field order and the assignments after the dialog must change together.
constexpr int32_t kHandoutChoices[] = {1, 2, 3, 6};

// Position of a stored count in the choice list: 6 gives 3. A value not in the list, such as 4,
// gives 0, which is one slide per page.
int32_t handout_choice_index(int32_t per_page) {
    for (int32_t i = 0; i < 4; ++i)
        if (kHandoutChoices[i] == per_page) return i;
    return 0;
}

// a to z upper-cased; every other byte, those of multi-byte characters included, kept. True
// when anything changed.
bool upper_ascii(std::string& text) {
    bool changed = false;
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
            changed = true;
        }
    return changed;
}

// Boxes count only by their text, so a slide holding nothing but unfilled placeholders or a slide
// number box is still empty. Notes do count as content.
bool slide_is_empty(const Slide& s) {
    if (!s.shapes.empty() || !s.pictures.empty() || !s.tables.empty() || !s.media.empty() || !s.word_arts.empty() ||
        !s.objects.empty() || !s.notes.empty())
        return false;
    for (const TextBox& b : s.boxes)
        if (!b.text.empty()) return false;
    return true;
}

// Gives a number box to each slide that has none and returns how many were added, so a second run
// adds nothing and returns 0.
int32_t macro_number_slides(Presentation& deck) {
    int32_t n = 0;
    for (Slide& s : deck.slides) {
        bool has = false;
        for (const TextBox& b : s.boxes) has = has || (b.is_placeholder && b.placeholder_kind == 3);
        if (has) continue;
        TextBox b;
        b.is_placeholder = true;
        b.placeholder_kind = 3;
        b.x = 0.86f;
        b.y = 0.93f;
        b.w = 0.11f;
        b.h = 0.05f;
        b.align = 2;
        s.boxes.push_back(std::move(b));
        ++n;
    }
    return n;
}

// The title (the first title placeholder, else the first box) of every slide upper-cased in its
// runs, from which the text is rebuilt, so the change survives every later edit and the save.
int32_t macro_uppercase_titles(Presentation& deck) {
    int32_t n = 0;
    for (Slide& s : deck.slides) {
        if (s.boxes.empty()) continue;
        // Falls back to the first box when the search below finds no title placeholder.
        TextBox* title = &s.boxes.front();
        for (TextBox& b : s.boxes)
            if (b.is_placeholder && b.placeholder_kind == 0) {
                title = &b;
                break;
            }
        if (title->text.empty()) continue;
        bool changed = false;
        if (title->runs.empty()) {
            changed = upper_ascii(title->text);
        } else {
            // upper_ascii stands left of the || so that it runs for every run. The other way
            // round, evaluation would stop short after the first change and leave later runs in
            // lower case.
            for (TextRun& run : title->runs) changed = upper_ascii(run.text) || changed;
            title->sync_text_from_runs();
        }
        // Counts slides whose title changed; one already in capitals is not counted.
        if (changed) ++n;
    }
    return n;
}

int32_t macro_remove_empty_slides(Presentation& deck) {
    int32_t n = 0;
    // Goes from the last slide to the first, so a deletion shifts only slides already visited. The
    // size test keeps one slide: with three empty slides, indices 2 and 1 go and 0 remains. Since
    // i is unsigned, it holds the index plus one and stops at 0 without wrapping.
    for (uint64_t i = deck.slides.size(); i > 0 && deck.slides.size() > 1; --i) {
        if (!slide_is_empty(deck.slides[i - 1])) continue;
        if (deck.delete_slide(i - 1)) ++n;
    }
    return n;
}

}  // namespace

void MainWindow::prompt_options() {
    if (window == nullptr) return;
    // The first value of a field is its kind: 1 is a check box read through checked, 2 a choice
    // read through selected.
    kstv_ui_form_field fields[4] = {
        {1, tr("show_ruler"), nullptr, 0, show_ruler ? 1 : 0, nullptr, 0},
        {1, tr("auto_spellcheck"), nullptr, 0, auto_spell ? 1 : 0, nullptr, 0},
        {1, tr("automatic_hyphenation"), nullptr, 0, hyphenation ? 1 : 0, nullptr,
         0},
        {2, tr("handout_slides_per_page"), nullptr, 0, 0, "1;2;3;6",
         handout_choice_index(handout_per_page)},
    };
    if (kstv_ui_form_dialog(window, tr("options"), fields, 4) != 1) return;
    show_ruler = fields[0].checked != 0;
    auto_spell = fields[1].checked != 0;
    hyphenation = fields[2].checked != 0;
    const int32_t chosen = fields[3].selected;
    // A position outside the list falls back to the first entry, so the array is never read out of
    // bounds.
    handout_per_page = kHandoutChoices[chosen >= 0 && chosen < 4 ? chosen : 0];
    save_settings();
    request_repaint();
}

void MainWindow::prompt_autocorrect() {
    if (window == nullptr) return;
    kstv_ui_form_field fields[4] = {
        {1, tr("capitalize_sentences"), nullptr,
         0, ac_cap_first ? 1 : 0, nullptr, 0},
        {1, tr("correct_two_capitals"), nullptr, 0, ac_fix_caps ? 1 : 0,
         nullptr, 0},
        {1, tr("capitalize_after_period"), nullptr, 0,
         ac_cap_sentence ? 1 : 0, nullptr, 0},
        {1, tr("replace_common_typos"), nullptr, 0,
         ac_replace_typos ? 1 : 0, nullptr, 0},
    };
    if (kstv_ui_form_dialog(window, tr("autocorrect_options"), fields, 4) != 1) return;
    // Same order as the fields above. Nothing on the slide changes, so no repaint is asked for.
    ac_cap_first = fields[0].checked != 0;
    ac_fix_caps = fields[1].checked != 0;
    ac_cap_sentence = fields[2].checked != 0;
    ac_replace_typos = fields[3].checked != 0;
    save_settings();
    slides_log().info("slides: autocorrect flags cap_first={} fix_caps={} cap_sentence={} replace_typos={}",
                      ac_cap_first, ac_fix_caps, ac_cap_sentence, ac_replace_typos);
}

void MainWindow::prompt_macros() {
    if (window == nullptr) return;
    if (deck.slides.empty()) {
        kstv_ui_message_box(window, tr("dialog.macros"), tr("no_slides"));
        return;
    }
    const char* items[] = {tr("number_all_slides"), tr("uppercase_every_title"), tr("remove_empty_slides"),
                           tr("reset_every_layout"), tr("apply_fade_to_all")};
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.macros"), items, 5, 0, nullptr);
    if (choice < 0 || choice > 4) return;
    // Pushed before the macro runs, so one undo covers every slide it touches.
    push_undo();
    int32_t n = 0;
    switch (choice) {
    case 0: n = macro_number_slides(deck); break;
    case 1: n = macro_uppercase_titles(deck); break;
    case 2:
        n = macro_remove_empty_slides(deck);
        // Removal can leave the current index past the end: on slide index 4 with three slides
        // left, it moves to 2.
        if (!deck.slides.empty() && current_slide >= deck.slides.size()) current_slide = deck.slides.size() - 1;
        break;
    case 3:
        for (uint64_t i = 0; i < deck.slides.size(); ++i) deck.reset_slide(i);
        // The last two macros act on every slide, so they report the slide count rather than the
        // number of changes.
        n = static_cast<int32_t>(deck.slides.size());
        break;
    // The range check above leaves only choice 4 for this branch.
    default:
        for (uint64_t i = 0; i < deck.slides.size(); ++i) deck.set_transition(i, 1);
        n = static_cast<int32_t>(deck.slides.size());
        break;
    }
    clear_deck_editing_state();
    char text[96];
    if (spanish) std::snprintf(text, sizeof text, "Macro ejecutada (%d diapositivas).", n);
    else std::snprintf(text, sizeof text, "Macro applied (%d slides).", n);
    kstv_ui_message_box(window, tr("dialog.macros"), text);
    request_repaint();
}

// Zoom and Handouts per page were built with the view commands; these are their names in the
// dialog set.
void MainWindow::prompt_zoom() { choose_zoom(); }

void MainWindow::prompt_handouts_per_page() { choose_handout_layout(); }

}  // namespace kestova::slides
