// slides-driver: runs the presentation program's main window under SDL's offscreen driver and
// plays a script, one command per line, printing one JSON object per answer on standard output.
//
//   slides-driver [--demo] [--lang en|es] [--resources DIR] [SCRIPT]   (the script from stdin without SCRIPT)
//
// Script lines ("#" starts a comment):
//   key [ctrl+][shift+]NAME        a key press and release; NAME is an SDL key name (PageDown, A)
//   char TEXT                      typed text
//   mouse press|move|release|double X Y [shift]
//   cmd ID                         a ribbon command
//   paint W H SCALE [--png FILE]   give the content area a W x H frame at SCALE, paint, optionally
//                                  save the window as PNG
//   context X Y [KEY...]           a right click at the point; the keys (SDL names) go to the menu
//   answer ok|cancel|keys KEY...|text TEXT
//                                  the answer to the next dialog not yet answered, in order: ok is
//                                  Return, cancel Escape, text replaces an editor's or prompt's text
//                                  ("\n" breaks the line) and accepts; a dialog without an answer
//                                  is cancelled
//   select N                       make slide N current
//   text BOX TEXT                  set the text of box BOX of the current slide ("\n" breaks)
//   picture W H                    add a W x H picture to the current slide
//   show NAME I...                 add a custom show of the slide indices
//   dump deck|view|undo|settings|dialogs
#include <SDL.h>

#include <deque>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "settings.hpp"
#include "support/script_input.hpp"
#include "ui_language.hpp"

using kestova::slides::MainWindow;
using nlohmann::json;

namespace {

void emit(const json& j) {
    std::cout << j.dump() << "\n";
    std::cout.flush();
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void press(kstv_ui_window* w, SDL_Keycode key, uint16_t mods = 0) {
    kstv_ui_test_key(w, key, 1, mods, 0);
    kstv_ui_test_key(w, key, 0, mods, 0);
}

// Queues the named keys; false for an unknown name.
bool press_names(kstv_ui_window* w, std::istringstream& names) {
    std::string name;
    while (names >> name) {
        const uint16_t mods = kstv::test::take_modifiers(name);
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN) return false;
        press(w, key, mods);
    }
    return true;
}

// The answers to dialogs, in order, and what was shown.
struct Answers {
    std::deque<std::string> queue;
    json shown = json::array();
};

void on_dialog(kstv_ui_window* dialog, const char* cls, const char* title, void* user) {
    auto& answers = *static_cast<Answers*>(user);
    std::string answer = "cancel";
    bool answered = false;
    if (!answers.queue.empty()) {
        answer = answers.queue.front();
        answers.queue.pop_front();
        answered = true;
    }
    answers.shown.push_back({{"class", cls}, {"title", title}, {"answered", answered}});
    kstv_ui_test_on_next_dialog(&on_dialog, user);  // a nested or a later dialog
    std::istringstream words(answer);
    std::string kind;
    words >> kind;
    if (kind == "ok") {
        press(dialog, SDLK_RETURN);
    } else if (kind == "keys") {
        if (!press_names(dialog, words)) press(dialog, SDLK_ESCAPE);
    } else if (kind == "text") {
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        const std::string text = unescape(rest);
        const bool editor = std::string(cls) == "KestovaTextEditorWindow";
        press(dialog, SDLK_a, KMOD_LCTRL);
        size_t at = 0;
        while (at <= text.size()) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (end > at) kstv::test::play_text(dialog, text.substr(at, end - at));
            if (end == text.size()) break;
            press(dialog, SDLK_RETURN);
            at = end + 1;
        }
        press(dialog, SDLK_RETURN, editor ? KMOD_LCTRL : 0);
    } else {
        press(dialog, SDLK_ESCAPE);
    }
}

json rect_json(const kestova::slides::HitRect& r) { return {r.x, r.y, r.w, r.h}; }

json dump_deck(const MainWindow& w) {
    json slides = json::array();
    for (const auto& s : w.deck.slides) {
        json boxes = json::array();
        for (const auto& b : s.boxes)
            boxes.push_back({{"text", b.text}, {"rect", {b.x, b.y, b.w, b.h}}, {"is_title", b.is_title},
                             {"placeholder", b.is_placeholder}, {"kind", b.placeholder_kind}, {"prompt", b.prompt}});
        slides.push_back({{"layout", s.layout}, {"boxes", boxes}, {"shapes", s.shapes.size()},
                          {"pictures", s.pictures.size()}, {"notes", s.notes}, {"hidden", s.hidden},
                          {"transition", s.transition}, {"has_transition", s.has_transition}});
    }
    json shows = json::array();
    for (const auto& show : w.deck.custom_shows) shows.push_back({{"name", show.name}, {"slides", show.slide_indices}});
    return {{"deck",
             {{"slides", slides},
              {"size", {w.deck.slide_width_emu, w.deck.slide_height_emu}},
              {"custom_shows", shows},
              {"current", w.current_slide},
              {"dirty", w.dirty}}}};
}

json dump_view(const MainWindow& w) {
    json groups = json::array();
    for (const auto& g : w.ribbon.groups) groups.push_back({{"tab", g.tab}, {"caption", g.caption}});
    json items = json::array();
    for (const auto& item : w.ribbon.items)
        items.push_back({{"tab", item.tab}, {"group", item.group}, {"command", item.command}, {"label", item.label}});
    json thumbs = json::array();
    for (const auto& r : w.thumb_rects) thumbs.push_back(rect_json(r));
    return {{"view",
             {{"tabs", w.ribbon.tabs},
              {"tabs_log", w.ribbon.tabs_log_line},
              {"active_tab", kstv_ui_get_active_tab(w.window)},
              {"groups", groups},
              {"items", items},
              {"spanish", w.spanish},
              {"slide_rect", {w.slide_x, w.slide_y, w.slide_w, w.slide_h}},
              {"thumbs", thumbs},
              {"status", {w.status_text(), w.status_mode()}},
              {"assist_hits", w.assist_hits.size()},
              {"comment_hits", w.comment_hits.size()},
              {"notes_rect", {w.notes_x, w.notes_y, w.notes_w, w.notes_h}},
              {"outline_rows", w.outline_rows.size()},
              {"sorter_cells", w.sorter_cells.size()},
              {"slide_size_kind", w.slide_size_kind},
              {"view_mode", w.view_mode},
              {"zoom", w.zoom},
              {"notes_visible", w.notes_visible},
              {"selected_box", w.selected_box},
              {"selected_shapes", w.selected_shapes},
              {"drag_mode", w.drag_mode},
              {"macro_recording", w.macro_recording},
              {"macro_steps", w.macro_steps},
              {"assist_panel_open", w.assist_panel_open},
              {"attachments", w.assist_attachments.size()}}}};
}

json dump_settings(const MainWindow& w) {
    const std::string path = kestova::slides::settings_path();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return {{"settings",
             {{"path", path},
              {"file", bytes.str()},
              {"show_ruler", w.show_ruler},
              {"handout_per_page", w.handout_per_page},
              {"auto_spell", w.auto_spell},
              {"hyphenation", w.hyphenation},
              {"ac", {w.ac_cap_first, w.ac_fix_caps, w.ac_cap_sentence, w.ac_replace_typos}},
              {"macro_saved", w.saved_macro},
              {"macro_name", w.macro_name}}}};
}

}  // namespace

int main(int argc, char** argv) {
    const kstv::test::DriverOptions options = kstv::test::parse_driver_options(argc, argv, kstv::platform::executable_dir());
    if (const std::string failed = kstv::test::start_runtime_and_toolkit("slides"); !failed.empty()) {
        emit({{"error", failed}});
        return 2;
    }
    const std::string lang = options.lang.empty() ? kestova::slides::choose_ui_language() : options.lang;
    int code = 0;
    {
        MainWindow main;
        Answers answers;
        if (!main.create(lang, options.has("--demo"), options.resources)) {
            emit({{"error", "MainWindow::create failed"}});
            code = 3;
        } else {
            kstv_ui_test_on_next_dialog(&on_dialog, &answers);
            kstv_ui_test_pump(20);
            std::ifstream file;
            if (!options.script_path.empty()) file.open(options.script_path);
            std::istream& in = options.script_path.empty() ? std::cin : file;
            uint32_t clock_ms = 1000;
            std::string op, rest;
            while (kstv::test::next_script_line(in, op, rest)) {
                std::istringstream p(rest);
                if (op == "key" || op == "mouse") {
                    const std::string error = op == "key" ? kstv::test::play_key(main.window, rest)
                                                          : kstv::test::play_mouse(main.window, rest, clock_ms);
                    if (!error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
                } else if (op == "char") {
                    kstv::test::play_text(main.window, rest);
                } else if (op == "cmd") {
                    main.on_command(rest.c_str());
                } else if (op == "answer") {
                    answers.queue.push_back(rest);
                    continue;
                } else if (op == "context") {
                    int32_t x = 0, y = 0;
                    if (!(p >> x >> y)) {
                        emit({{"error", "context needs X Y"}});
                        continue;
                    }
                    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_RIGHT, 1, x, y, 0, clock_ms += 10);
                    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_RIGHT, 0, x, y, 0, clock_ms += 10);
                    clock_ms += 1000;
                    if (!press_names(main.window, p)) {
                        press(main.window, SDLK_ESCAPE);
                        emit({{"error", "unknown key in: " + rest}});
                    }
                } else if (op == "paint") {
                    int32_t w = 0, h = 0;
                    float scale = 1;
                    std::string flag, png;
                    p >> w >> h >> scale >> flag >> png;
                    if (w < 1 || h < 1 || w > 8000 || h > 8000 || !(scale > 0) || scale > 8) {
                        emit({{"error", "paint needs W H SCALE"}});
                        continue;
                    }
                    kstv::test::size_content_frame(
                        main.window, w, h, scale, [&] { return static_cast<int32_t>(main.paint_y); },
                        [&] { return h; });
                    json out = {{"paint", {{"width", w}, {"height", h}, {"scale", main.ui_scale}}}};
                    if (flag == "--png" && !png.empty())
                        out["paint"]["png_result"] = static_cast<int>(kstv_ui_test_capture_png(main.window, png.c_str()));
                    emit(out);
                    continue;
                } else if (op == "select") {
                    uint64_t n = 0;
                    p >> n;
                    main.select_slide(n, false);
                } else if (op == "text") {
                    size_t box = 0;
                    p >> box;
                    std::string text;
                    std::getline(p, text);
                    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                    kestova::slides::Slide* s = main.current();
                    if (s == nullptr || box >= s->boxes.size()) {
                        emit({{"error", "no such box"}});
                        continue;
                    }
                    s->boxes[box].text = unescape(text);
                } else if (op == "picture") {
                    int32_t w = 0, h = 0;
                    p >> w >> h;
                    kestova::slides::Slide* s = main.current();
                    if (s == nullptr || w < 1 || h < 1 || static_cast<int64_t>(w) * h > (int64_t{1} << 26)) {
                        emit({{"error", "picture needs W H"}});
                        continue;
                    }
                    kestova::slides::Picture picture;
                    picture.w = picture.h = 0.2f;
                    picture.px_width = w;
                    picture.px_height = h;
                    picture.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF808080);
                    main.deck.add_picture(main.current_slide, picture);
                } else if (op == "show") {
                    kestova::slides::CustomShow show;
                    p >> show.name;
                    uint64_t index = 0;
                    while (p >> index) show.slide_indices.push_back(index);
                    main.deck.custom_shows.push_back(std::move(show));
                } else if (op == "dump") {
                    if (rest == "deck") emit(dump_deck(main));
                    else if (rest == "view") emit(dump_view(main));
                    else if (rest == "undo")
                        emit({{"undo",
                               {{"undo", main.undo_stack.size()},
                                {"redo", main.redo_stack.size()},
                                {"dirty", main.dirty}}}});
                    else if (rest == "settings") emit(dump_settings(main));
                    else if (rest == "dialogs") {
                        emit({{"dialogs", answers.shown}});
                        answers.shown = json::array();
                    } else emit({{"error", "unknown dump: " + rest}});
                    continue;
                } else {
                    emit({{"error", "unknown command: " + op}});
                    continue;
                }
                kstv_ui_test_pump(20);
            }
        }
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        kstv_ui_shutdown();
    }
    kstv_shutdown();
    return code;
}
