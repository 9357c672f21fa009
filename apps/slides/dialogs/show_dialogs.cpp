// The slide show dialogs: custom shows (create, delete, start), Set Up Slide Show (looping, saved
// timings, slide range, pen colour; window settings, not part of the document) and the current
// slide's transition options.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialog_fields.hpp"
#include "main_window.hpp"

namespace kestova::slides {

using ::slides::cut_text;
using ::slides::field_edited;
using ::slides::field_number;
using ::slides::fill_field;

namespace {

// Three flows share one pattern: return early without a window or a slide to work on, show the
// stored state, and write it back only once the user has confirmed. Custom shows live in the deck
// as zero-based slide indices, and starting one copies its usable indices into show_order. The
// set-up form fills that same show_order from a slide range, so whichever ran last decides its
// contents. Changes to the deck or a slide push undo state just before the write; the set-up
// values are window fields and push none.
struct PenColour {
    uint32_t argb;
};
// In the order of the "pen_colors" choices.
const PenColour kPenColours[] = {{0xFFFF0000}, {0xFF00A000}, {0xFF0060FF}, {0xFFFFD000}, {0xFFFFFFFF}, {0xFF000000}};

// The first non-empty box text of the slide, cut to 32 bytes on a character boundary.
std::string show_slide_title(const Slide& slide) {
    for (const TextBox& b : slide.boxes)
        if (!b.text.empty()) return cut_text(b.text, 32);
    return {};
}

}  // namespace

void MainWindow::prompt_custom_shows() {
    if (window == nullptr || deck.slides.empty()) return;
    // Only a delete request repeats the loop, so the list comes back with fresh rows; every other
    // path returns.
    for (;;) {
        // Row 0 creates a show, so the custom show at index k sits in row k + 1. The code below
        // subtracts 1 for that reason.
        std::vector<std::string> rows{tr("new_custom_show")};
        for (const CustomShow& c : deck.custom_shows)
            rows.push_back(tr_fill("custom_show_row", {{"name", c.name}, {"count", std::to_string(c.slide_indices.size())}}));
        // The pointers are taken only after rows is complete, since a later push_back could move
        // the strings and leave them dangling.
        std::vector<const char*> items;
        for (const std::string& r : rows) items.push_back(r.c_str());
        int32_t deleted = -1;
        const int32_t choice = kstv_ui_list_dialog(window, tr("custom_slideshow"),
                                                   items.data(), static_cast<int32_t>(items.size()), 1, &deleted);
        if (choice == -2) {
            // The deleted value is a row number, so 3 erases custom_shows[2]. Row 0 is the
            // creation row and fails the test.
            if (deleted >= 1 && static_cast<size_t>(deleted - 1) < deck.custom_shows.size()) {
                push_undo();
                deck.custom_shows.erase(deck.custom_shows.begin() + (deleted - 1));
                request_repaint();
            }
            continue;
        }
        if (choice < 0 || static_cast<size_t>(choice) >= rows.size()) return;
        if (choice >= 1) {
            std::vector<uint64_t> order;
            // A show can hold indices past the present end of the deck, and these are dropped
            // here: with five slides, {0, 7, 2} plays as {0, 2}. If nothing remains, no show
            // starts.
            for (const uint64_t i : deck.custom_shows[static_cast<size_t>(choice - 1)].slide_indices)
                if (i < deck.slides.size()) order.push_back(i);
            show_order = std::move(order);
            if (show_order.empty()) return;
            current_slide = show_order.front();
            start_slideshow();
            return;
        }
        char name[128];
        fill_field(name, sizeof name, tr("custom_show_default_name"));
        kstv_ui_form_field name_field{0, tr("name"), name, sizeof name, 0, nullptr, 0};
        if (kstv_ui_form_dialog(window, tr("new_custom_show_title"), &name_field, 1) != 1) return;
        const size_t count = deck.slides.size();
        // Sized up front and never grown, so the c_str() pointers stored in boxes stay valid while
        // the form is open.
        std::vector<std::string> labels(count);
        std::vector<kstv_ui_form_field> boxes(count);
        for (size_t i = 0; i < count; ++i) {
            const std::string title = show_slide_title(deck.slides[i]);
            labels[i] = std::to_string(i + 1) + ". " + (title.empty() ? tr("untitled") : title);
            boxes[i] = {1, labels[i].c_str(), nullptr, 0, 1, nullptr, 0};
        }
        if (kstv_ui_form_dialog(window, tr("select_slides"), boxes.data(),
                                static_cast<int32_t>(count)) != 1)
            return;
        CustomShow show;
        show.name = name;
        // Ticked slides are collected in deck order as zero-based indices, although the labels
        // count from 1.
        for (size_t i = 0; i < count; ++i)
            if (boxes[i].checked != 0) show.slide_indices.push_back(i);
        // An empty name or no ticked slide ends the flow before push_undo, so no undo step is left
        // behind for a show that was not added.
        if (show.name.empty() || show.slide_indices.empty()) return;
        push_undo();
        deck.custom_shows.push_back(std::move(show));
        request_repaint();
        return;
    }
}

void MainWindow::prompt_setup_show() {
    if (window == nullptr || deck.slides.empty()) return;
    // Capped at the largest int32_t so that the cast cannot overflow.
    const auto n = static_cast<int32_t>(std::min<size_t>(deck.slides.size(), 0x7FFFFFFF));
    char from[8], to[8];
    // A stored bound of zero or less means none is set, and the form then offers 1 and the last
    // slide.
    fill_field(from, sizeof from, std::to_string(show_from_slide > 0 ? show_from_slide : 1));
    fill_field(to, sizeof to, std::to_string(show_to_slide > 0 ? show_to_slide : n));
    // Stays 0, the first colour, when the stored pen colour matches no row of kPenColours.
    int32_t pen_row = 0;
    for (int32_t k = 0; k < 6; ++k)
        if (kPenColours[k].argb == show_pen_color) pen_row = k;
    kstv_ui_form_field fields[] = {
        {2, tr("show_type"), nullptr, 0, 0, tr("show_types"),
         show_loop ? 1 : 0},
        {2, tr("advance_slides"), nullptr, 0, 0, tr("advance_modes"),
         use_timings ? 1 : 0},
        {0, tr("from_slide"), from, sizeof from, 0, nullptr, 0},
        {0, tr("to_slide"), to, sizeof to, 0, nullptr, 0},
        {2, tr("pen_color"), nullptr, 0, 0, tr("pen_colors"), pen_row},
    };
    if (kstv_ui_form_dialog(window, tr("set_up_slide_show"), fields, 5) != 1) return;
    show_loop = fields[0].selected == 1;
    use_timings = fields[1].selected == 1;
    // The start is read first because it serves as the lower bound for the end.
    const auto first = static_cast<int32_t>(field_number(from, 1, n));
    const auto last = static_cast<int32_t>(field_number(to, first, n));
    show_from_slide = first;
    show_to_slide = last;
    show_pen_color = fields[4].selected >= 0 && fields[4].selected < 6 ? kPenColours[fields[4].selected].argb
                                                                        : kPenColours[0].argb;
    // A range covering the whole deck leaves show_order empty. A narrower one is listed with
    // zero-based indices: slides 2 to 4 give {1, 2, 3}.
    show_order.clear();
    if (first > 1 || last < n)
        for (int32_t i = first; i <= last; ++i) show_order.push_back(static_cast<uint64_t>(i - 1));
}

void MainWindow::prompt_transition_options() {
    if (window == nullptr || current() == nullptr) return;
    const Slide& s = *current();
    char seconds[16], advance[16];
    std::snprintf(seconds, sizeof seconds, "%.2g", s.transition_ms / 1000.0);
    std::snprintf(advance, sizeof advance, "%.4g", static_cast<double>(s.advance_after_s));
    auto sound = std::make_unique<char[]>(512);
    fill_field(sound.get(), 512, s.transition_sound);
    // Copies of what the form first shows. The dialog writes into the buffers, so edits can only
    // be recognised by comparing against these afterwards.
    const std::string shown_seconds = seconds, shown_advance = advance, shown_sound = sound.get();
    kstv_ui_form_field fields[] = {
        {2, tr("direction"), nullptr, 0, 0, tr("transition_directions"),
         s.transition_direction},
        {0, tr("duration_s"), seconds, sizeof seconds, 0, nullptr, 0},
        {0, tr("sound_wav"), sound.get(), 512, 0, nullptr, 0},
        {1, tr("advance_after_s"), nullptr, 0, s.advance_after_s > 0 ? 1 : 0, nullptr, 0},
        {0, tr("seconds"), advance, sizeof advance, 0, nullptr, 0},
    };
    if (kstv_ui_form_dialog(window, tr("transition_options"), fields, 5) != 1) return;
    push_undo();
    // Looked up again after push_undo instead of writing through the earlier reference, which is
    // const and was taken before the dialog.
    Slide& now = *current();
    now.transition_direction = std::clamp(fields[0].selected, 0, 3);
    // Only the texts the user changed are read: "%.2g" shows 1240 ms as 1.2.
    if (field_edited(seconds, shown_seconds)) {
        // The wide bounds let zero and negative input through to the test below, which then keeps
        // the old duration. A positive value is held to 0.1 to 60 seconds and rounded to
        // milliseconds: 0.05 becomes 100 and 90 becomes 60000.
        const double v = field_number(seconds, -1.0e9, 1.0e9);
        if (v > 0) now.transition_ms = static_cast<int32_t>(std::clamp(v, 0.1, 60.0) * 1000 + 0.5);
    }
    if (field_edited(sound.get(), shown_sound)) now.transition_sound = sound.get();
    // Unticking the box stores 0, which is how no automatic advance is represented. With the box
    // ticked, an unedited text keeps an existing delay exactly, because "%.4g" would show 123.456
    // as 123.5.
    if (fields[3].checked == 0) now.advance_after_s = 0;
    else if (field_edited(advance, shown_advance) || !(now.advance_after_s > 0))
        now.advance_after_s = static_cast<float>(field_number(advance, 0, 3600));
    request_repaint();
}

}  // namespace kestova::slides
