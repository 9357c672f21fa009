// The slideshow's state machine: starting (from a slide, from the beginning, a custom show,
// rehearsing or recording), steps and slides forwards and back, hidden slides, looping, saved
// timings, blank screens and the end with its rehearsal summary. Nothing here uses a timer: the
// show's paint checks the clocks after each frame (show_bookkeeping).
#include <algorithm>
#include <cstdio>

#include "animation.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"
#include "virtual_keys.hpp"

namespace kestova::slides {

namespace {

// Minutes are not folded into hours, and part seconds are cut off: 125900 ms gives 2:05 and
// 3600000 ms gives 60:00.
std::string minutes_seconds(uint64_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>((ms / 1000) % 60));
    return text;
}

}  // namespace

// Only ever arms. A slide without a timing leaves the flag as it was, so callers clear it first.
// The half added before the cast rounds to the nearest millisecond.
void MainWindow::arm_auto_advance() {
    const Slide* s = current();
    if (s != nullptr && use_timings && s->advance_after_s > 0) {
        auto_advance_armed = true;
        auto_advance_at_ms = now_ms() + static_cast<uint64_t>(s->advance_after_s * 1000 + 0.5f);
    }
}

// The common start for all ways into the show. It can return without starting, so callers that set
// flags beforehand check show_running afterwards. It leaves show_order alone, which is how a
// custom order reaches the show.
void MainWindow::start_slideshow() {
    if (window == nullptr || show_running || deck.slides.empty()) return;
    if (current_slide >= deck.slides.size()) current_slide = 0;
    // The tab and the notes state are kept here for end_slideshow to put back.
    saved_tab = kstv_ui_get_active_tab(window);
    saved_notes_visible = notes_visible;
    // Editing state is dropped so that no selection, drag or armed tool carries over into the
    // show.
    selected_box = selected_shape = selected_picture = -1;
    selected_shapes.clear();
    drag_mode = 0;
    draw_tool_armed = slide_drag_active = notes_editing = preview_playing = false;
    show_blank = 0;
    anim_step = 0;
    anim_step_playing = transition_playing = false;
    const int32_t version = kstv_ui_abi_version();
    // The tests run left to right: the monitor count is asked only from ABI version 8 on, and the
    // split is tried only with two or more monitors. If any of them fails, this window goes full
    // screen instead.
    if (version < 8 || kstv_ui_monitor_count() < 2 || !open_presenter_split()) {
        const kstv_result rc = kstv_ui_set_fullscreen(window, 1);
        if (rc != KSTV_OK) {
            slides_log().error("slides: enter fullscreen failed (rc={})", static_cast<int>(rc));
            return;
        }
    }
    if (version > 4) {
        const kstv_result rc = kstv_ui_set_chrome_visible(window, 0);
        // Visible chrome is only a blemish, so the show goes on, unlike after a failed full
        // screen.
        if (rc != KSTV_OK) slides_log().warn("slides: hide chrome failed (rc={})", static_cast<int>(rc));
    }
    show_running = true;
    show_started_ms = now_ms();
    // Clears any leftover deadline before the first slide sets its own.
    auto_advance_armed = false;
    arm_auto_advance();
    slides_log().info("slides: slideshow started at slide {}", current_slide + 1);
    request_repaint();
}

void MainWindow::start_slideshow_from_current() {
    // An order left from a custom show would otherwise decide which slides follow.
    show_order.clear();
    start_slideshow();
}

void MainWindow::start_slideshow_from_beginning() {
    if (deck.slides.empty()) return;
    show_order.clear();
    current_slide = 0;
    start_slideshow();
}

// Starts a show that measures the time spent on each slide, with one slot per slide in the deck.
// The running check comes first so that a show in progress is not turned into a rehearsal.
void MainWindow::rehearse_timings() {
    if (show_running) return;
    rehearsing = true;
    rehearse_start_ms = rehearse_slide_ms = now_ms();
    rehearse_times.assign(deck.slides.size(), 0);
    start_slideshow();
    // Takes the flag back if the start was refused or failed, so a later ordinary show is not
    // timed.
    if (!show_running) rehearsing = false;
}

// Works like a rehearsal, but save_timings makes end_slideshow write the measured times into the
// slides.
void MainWindow::record_slide_show() {
    if (window == nullptr || show_running || deck.slides.empty()) return;
    const char* items[] = {tr("record_from_beginning"), tr("record_from_current_slide")};
    const int32_t choice =
        kstv_ui_list_dialog(window, tr("record_slide_show"), items, 2, 0, nullptr);
    // A negative choice means the dialog was cancelled; nothing has been changed yet.
    if (choice < 0) return;
    if (choice == 0) select_slide(0, false);
    rehearsing = save_timings = true;
    rehearse_start_ms = rehearse_slide_ms = now_ms();
    rehearse_times.assign(deck.slides.size(), 0);
    start_slideshow();
    if (!show_running) rehearsing = save_timings = false;
}

void MainWindow::choose_custom_show() {
    if (window == nullptr || deck.slides.empty()) return;
    if (deck.custom_shows.empty()) {
        show_order.clear();
        start_slideshow_from_beginning();
        return;
    }
    // Row 0 stands for all slides, so custom show k sits on row k + 1, which is why 1 is taken off
    // the choice below. The items point into the shows' own name strings, so those must stay put
    // until the dialog closes.
    std::vector<const char*> items{tr("all_slides_title")};
    for (const CustomShow& c : deck.custom_shows) items.push_back(c.name.c_str());
    const int32_t choice = kstv_ui_list_dialog(window, tr("choose_slideshow"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    if (choice < 0) return;
    if (choice == 0) {
        show_order.clear();
        current_slide = 0;
        start_slideshow();
        return;
    }
    // Indices beyond the deck are dropped, since slides may have been removed: with 5 slides, {0,
    // 7, 2} becomes {0, 2}. If none is left, the old order stays and no show starts.
    std::vector<uint64_t> order;
    for (const uint64_t i : deck.custom_shows[static_cast<size_t>(choice - 1)].slide_indices)
        if (i < deck.slides.size()) order.push_back(i);
    if (order.empty()) return;
    show_order = std::move(order);
    current_slide = show_order.front();
    // Called directly, because the start_slideshow_from functions would clear the order just set.
    start_slideshow();
}

// Plays the next step if one is left, else moves to the next slide, else loops or ends the show. A
// slide with 2 steps thus takes two calls to play them and a third to leave.
void MainWindow::play_next(bool by_click) {
    const Slide* s = current();
    if (deck.slides.empty() || s == nullptr) return;
    if (anim_step < animation_step_count(*s)) {
        ++anim_step;
        anim_step_start_ms = now_ms();
        anim_step_playing = true;
        request_repaint();
        return;
    }
    // Checked after the steps, so a click still plays animations on a slide that does not leave on
    // click. The automatic advance passes false and gets by.
    if (by_click && !s->advance_on_click) {
        request_repaint();
        return;
    }
    if (show_order.empty()) {
        for (uint64_t i = current_slide + 1; i < deck.slides.size(); ++i)
            if (!deck.slides[i].hidden) return go_to_slide(i, true);
        // The search restarts at slide 0 and runs over the whole deck, so it can come back to the
        // current slide when that is the only one not hidden.
        if (show_loop)
            for (uint64_t i = 0; i < deck.slides.size(); ++i)
                if (!deck.slides[i].hidden) return go_to_slide(i, true);
    } else {
        // If the current slide is not in the custom order there is no successor: a looping show
        // returns to the front and any other one ends.
        const auto at = std::find(show_order.begin(), show_order.end(), current_slide);
        if (at != show_order.end() && at + 1 != show_order.end()) return go_to_slide(*(at + 1), true);
        if (show_loop) return go_to_slide(show_order.front(), true);
    }
    end_slideshow();
}

void MainWindow::play_previous() {
    if (anim_step > 0) {
        // Going back undoes a step at once, without playing it in reverse.
        --anim_step;
        anim_step_playing = false;
        request_repaint();
        return;
    }
    bool moved = false;
    if (show_order.empty()) {
        // Compares before it decrements, so the unsigned index stops cleanly at 0: from slide 2 it
        // tries 1, then 0.
        for (uint64_t i = current_slide; i-- > 0;)
            if (!deck.slides[i].hidden) {
                go_to_slide(i, false);
                moved = true;
                break;
            }
    } else {
        const auto at = std::find(show_order.begin(), show_order.end(), current_slide);
        if (at != show_order.end() && at != show_order.begin()) {
            go_to_slide(*(at - 1), false);
            moved = true;
        }
    }
    if (!moved) return;
    // The slide before appears with all its steps done, as the audience last saw it. This must
    // follow go_to_slide, which sets anim_step to 0.
    if (const Slide* s = current()) anim_step = animation_step_count(*s);
    request_repaint();
}

// The single place where the running show changes slides. It books the rehearsal time and notes
// the old slide while current_slide still holds it, then resets the steps and the advance clock
// for the new one.
void MainWindow::go_to_slide(uint64_t index, bool with_transition) {
    if (index >= deck.slides.size()) return;
    if (show_running && rehearsing && index != current_slide) {
        const uint64_t now = now_ms();
        // Adds rather than assigns, so a slide visited twice collects both stays.
        if (current_slide < rehearse_times.size())
            rehearse_times[current_slide] += now > rehearse_slide_ms ? now - rehearse_slide_ms : 0;
        rehearse_slide_ms = now;
    }
    if (with_transition && index != current_slide) {
        // The incoming slide's own transition is used, not that of the slide being left.
        if (deck.slides[index].transition != 0) {
            transition_from_slide = current_slide;
            transition_kind = deck.slides[index].transition;
            transition_start_ms = now_ms();
            transition_playing = true;
        } else {
            transition_playing = false;
        }
    }
    anim_step = 0;
    anim_step_playing = false;
    auto_advance_armed = false;
    current_slide = index;
    // Must come after current_slide changes, since arm_auto_advance reads the timing of the
    // current slide.
    if (show_running) arm_auto_advance();
    request_repaint();
}

// Restores the window and the editing state, then books and reports a rehearsal. The running check
// makes a second call do nothing.
void MainWindow::end_slideshow() {
    if (window == nullptr || !show_running) return;
    if (kstv_ui_abi_version() > 4) kstv_ui_set_chrome_visible(window, 1);
    kstv_ui_set_fullscreen(window, 0);
    if (presenter_open) close_presenter_window();
    show_running = false;
    show_blank = 0;
    presenter_view = false;
    show_order.clear();
    auto_advance_armed = false;
    notes_visible = saved_notes_visible;
    kstv_ui_set_active_tab(window, saved_tab);
    slides_log().info("slides: slideshow ended");
    if (rehearsing) {
        rehearsing = false;
        const uint64_t now = now_ms();
        // The last slide was not left through go_to_slide, so its time is added here.
        if (current_slide < rehearse_times.size())
            rehearse_times[current_slide] += now > rehearse_slide_ms ? now - rehearse_slide_ms : 0;
        if (save_timings) {
            save_timings = false;
            // Comes before the timings are written, so the undo state is taken from the deck as it
            // was.
            push_undo();
            for (size_t i = 0; i < deck.slides.size() && i < rehearse_times.size(); ++i)
                if (rehearse_times[i] != 0) deck.slides[i].advance_after_s = static_cast<float>(rehearse_times[i]) / 1000;
            use_timings = true;
        }
        std::vector<std::string> lines;
        uint64_t total = 0;
        for (size_t i = 0; i < rehearse_times.size(); ++i) {
            total += rehearse_times[i];
            if (rehearse_times[i] != 0)
                lines.push_back(tr_fill("slide_number", {{"number", std::to_string(i + 1)}}) + " — " +
                                minutes_seconds(rehearse_times[i]));
        }
        lines.push_back("Total — " + minutes_seconds(total));
        rehearsal_summary = lines;
        std::vector<const char*> items;
        // The pointers refer to strings in `lines`, so they are gathered only after the last
        // push_back; a later one could move the strings.
        for (const std::string& l : lines) items.push_back(l.c_str());
        kstv_ui_list_dialog(window, tr("rehearsal_timings"), items.data(),
                            static_cast<int32_t>(items.size()), 0, nullptr);
    }
    request_repaint();
}

void MainWindow::show_key(int32_t vk) {
    if (!show_running) return;
    switch (vk) {
    case kVkBack:
    case kVkPageUp:
    case kVkLeft:
    case kVkUp:
        // On a blank screen the first key only brings the slide back; it does not move the show as
        // well.
        if (show_blank != 0) {
            show_blank = 0;
            request_repaint();
        } else {
            play_previous();
        }
        break;
    case kVkEnter:
    case kVkSpace:
    case kVkPageDown:
    case kVkRight:
    case kVkDown:
        if (show_blank != 0) {
            show_blank = 0;
            request_repaint();
        } else {
            play_next(true);
        }
        break;
    case kVkEscape: end_slideshow(); break;
    case kVkEnd:
        show_blank = 0;
        // An empty deck passes 0, which go_to_slide rejects, instead of taking 1 from a size of
        // zero.
        go_to_slide(deck.slides.empty() ? 0 : deck.slides.size() - 1, false);
        break;
    case kVkHome:
        show_blank = 0;
        go_to_slide(0, false);
        break;
    case 'B':
        // The same key lifts its own blank, while the other key switches colour directly: B on a
        // white screen turns it black.
        show_blank = show_blank == 1 ? 0 : 1;
        request_repaint();
        break;
    case 'W':
        show_blank = show_blank == 2 ? 0 : 2;
        request_repaint();
        break;
    default: break;
    }
}

// In the show the wheel acts like the keys, with a positive dy going back. In the editor it
// selects the neighbouring slide and stops at either end.
void MainWindow::on_scroll(int32_t, int32_t dy) {
    if (dy == 0 || deck.slides.empty()) return;
    if (show_running) {
        if (show_blank != 0) {
            show_blank = 0;
            request_repaint();
        } else if (dy > 0) {
            play_previous();
        } else {
            play_next(true);
        }
        return;
    }
    if (dy < 0 && current_slide + 1 < deck.slides.size()) select_slide(current_slide + 1, true);
    else if (dy > 0 && current_slide > 0) select_slide(current_slide - 1, true);
}

// A click is tried in turn as lifting a blank screen, following a text box's link, and opening a
// media item or object; only if none applies does it advance the show.
void MainWindow::show_click(float x, float y) {
    if (show_blank != 0) {
        show_blank = 0;
        request_repaint();
        return;
    }
    const Slide* s = current();
    if (s != nullptr && slide_w > 0 && slide_h > 0) {
        if (const int32_t box = hit_test_text_box(x, y); box >= 0) {
            // Copied, because following the link may change the slide that owns the string. The
            // current slide is fetched again below for the same reason.
            const std::string link = s->boxes[static_cast<size_t>(box)].hyperlink;
            if (!link.empty() && follow_hyperlink(link, true)) return;
        }
        s = current();
        if (s == nullptr) return;
        // Turns the click into fractions of the slide, the unit the elements are stored in: with
        // slide_x = 100 and slide_w = 800, x = 300 gives 0.25.
        const float fx = (x - slide_x) / slide_w, fy = (y - slide_y) / slide_h;
        auto inside = [&](float ex, float ey, float ew, float eh) {
            // The far edges are excluded, so a click on the border between two touching items
            // matches just one of them.
            return fx >= ex && fx < ex + ew && fy >= ey && fy < ey + eh;
        };
        for (const MediaItem& m : s->media)
            if (!m.path.empty() && inside(m.x, m.y, m.w, m.h)) return open_object_file(std::string(m.path));
        for (const EmbeddedObject& o : s->objects)
            if (!o.path.empty() && inside(o.x, o.y, o.w, o.h)) return open_object_file(std::string(o.path));
    }
    play_next(true);
}

// Outside a show, switching on starts one at the current slide and switching off only repaints.
// Within a show, the presenter view opens or closes in place.
void MainWindow::toggle_presenter_view() {
    const bool was_on = presenter_view;
    presenter_view = !presenter_view;
    if (!show_running) {
        if (!was_on) {
            show_order.clear();
            start_slideshow();
        } else {
            request_repaint();
        }
    } else if (kstv_ui_abi_version() < 8 || kstv_ui_monitor_count() < 2) {
        // With no second window possible, the flag alone is enough: paint_show draws the console
        // band while it is set. The elapsed time starts afresh when the view is switched on.
        if (presenter_view) show_started_ms = now_ms();
        request_repaint();
    } else {
        // Comparing with presenter_open avoids opening a second presenter window or closing one
        // that is not there.
        if (presenter_view && !presenter_open) {
            show_started_ms = now_ms();
            open_presenter_split();
        } else if (!presenter_view && presenter_open) {
            close_presenter_window();
        }
        request_repaint();
    }
    slides_log().info("slides: presenter view {}", presenter_view ? "on" : "off");
}

}  // namespace kestova::slides
