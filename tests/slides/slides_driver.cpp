// slides-driver: runs the presentation program's main window under SDL's offscreen driver and
// plays a script, one command per line, printing one JSON object per answer on standard output.
//
//   slides-driver [--demo] [--deliverable-cpm] [--lang en|es] [--resources DIR] [SCRIPT]
//   (the script from stdin without SCRIPT; --deliverable-cpm builds the sample deck first)
//
// Script lines ("#" starts a comment):
//   key [ctrl+][shift+]NAME        a key press and release; NAME is an SDL key name (PageDown, A)
//   char TEXT                      typed text (what an input method sends: UTF-8, split into UTF-16
//                                  units by the toolkit)
//   unit HEX...                    UTF-16 units handed to the character handler as they stand
//   mouse press|move|release|double X Y [shift|ctrl]
//   mouse hover X Y                a move with no button held (a release that was lost)
//   cmd ID                         a ribbon command
//   tab N                          make ribbon tab N (from 0) the active one
//   paint W H SCALE [--png FILE]   give the content area a W x H frame at SCALE, paint, optionally
//                                  save the window as PNG
//   context X Y [KEY...]           a right click at the point; the keys (SDL names) go to the menu
//   answer ok|cancel|keys KEY...|text TEXT
//                                  the answer to the next dialog not yet answered, in order: ok is
//                                  Return, cancel Escape, text replaces an editor's or prompt's text
//                                  ("\n" breaks the line) and accepts; a dialog without an answer
//                                  is cancelled; a dialog still open 10 s after its answer, or 1 s
//                                  after an unanswered one inside it was cancelled, is escaped and
//                                  fails the command ({"error": ...})
//   select N                       make slide N current
//   text BOX TEXT                  set the text of box BOX of the current slide ("\n" breaks, "\xHH"
//                                  a byte)
//   picture W H                    add a W x H picture to the current slide
//   show NAME I...                 add a custom show of the slide indices
//   box X Y W H [TEXT]             add a text box to the current slide
//   shape X Y W H [GROUP]          add a rectangle shape (of group GROUP)
//   table ROWS COLS                add an empty table; cell T R C TEXT sets a cell's text
//   comment PARENT AUTHOR TEXT     add a comment (PARENT -1 for a top-level one)
//   link BOX TARGET                set a box's hyperlink
//   edit BOX CARET [ANCHOR]        edit a box with the caret (and the selection's other end)
//   shapes I...                    select shapes (the last is the primary); picture_select I a picture
//   find TEXT                      the text F3 looks for
//   autocorrect A B C D            the four autocorrect options (cap first, fix caps, sentences,
//                                  typos), 0 or 1
//   clip text TEXT | clip none     what another program put on the clipboard
//   wait MS                        handle events and repaints for MS ms (an assistant answer arrives)
//   dump deck|view|undo|settings|dialogs|edit|clipboard|log|memory
//   dump assist                    the assistant panel: open, text, last operation, attachments
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>

#include "app_shell/default_log.hpp"
#include "clipboard.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "settings.hpp"
#include "support/dialog_guard.hpp"
#include "support/script_input.hpp"
#include "ui_language.hpp"

using kestova::slides::MainWindow;
using nlohmann::json;

namespace {

// One object per line, flushed at once, so a program reading through a pipe gets the answer before
// the next script line is played.
void emit(const json& j) {
    std::cout << j.dump() << "\n";
    std::cout.flush();
}

// "\n" a line feed, "\r" a carriage return, "\xHH" any byte.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // At the last character next is '\0', so a backslash that ends the text matches no escape
        // and is copied as it stands.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == 'n' || next == 'r')) {
            out.push_back(next == 'n' ? '\n' : '\r');
            ++i;
        } else if (text[i] == '\\' && next == 'x' && i + 3 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            // For "\xC3" the two digits give 195, stored as the single byte C3. The i += 3 and the
            // loop's own step together pass the four characters. Without two hex digits, as in
            // "\x4", the backslash is copied as plain text.
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The release carries the same modifiers as the press, so the toolkit sees one complete stroke.
void press(kstv_ui_window* w, SDL_Keycode key, uint16_t mods = 0) {
    kstv_ui_test_key(w, key, 1, mods, 0);
    kstv_ui_test_key(w, key, 0, mods, 0);
}

// Queues the named keys; false for an unknown name.
bool press_names(kstv_ui_window* w, std::istringstream& names) {
    std::string name;
    while (names >> name) {
        // take_modifiers gets the name itself and strips prefixes such as "ctrl+" from it, so the
        // lookup below sees the bare SDL name.
        const uint16_t mods = kstv::test::take_modifiers(name);
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        // Keys before the unknown name have already been sent. Both callers answer false with
        // Escape, so that a half-played dialog or menu doesn't stay open.
        if (key == SDLK_UNKNOWN) return false;
        press(w, key, mods);
    }
    return true;
}

// The answers to dialogs, in order, and what was shown.
struct Answers {
    // The text after "answer" on each script line, still unparsed. Every dialog that opens takes
    // one entry from the front.
    std::deque<std::string> queue;
    // One entry for every dialog that on_dialog saw, in order of opening; "dump dialogs" prints
    // the list and empties it.
    json shown = json::array();
    // Not owned. Null until main has made its guard and again once the script has ended; on_dialog
    // then leaves it out.
    kstv::test::DialogGuard* guard = nullptr;
};

void play_answer(kstv_ui_window* dialog, const char* cls, const std::string& answer);

// The toolkit calls this when a dialog opens, with the Answers object as user. It takes the next
// queued answer, records the dialog, registers itself again and only then plays the keys, because
// those keys may open another dialog that needs an answer too. With an empty queue the dialog is
// cancelled.
void on_dialog(kstv_ui_window* dialog, const char* cls, const char* title, void* user) {
    auto& answers = *static_cast<Answers*>(user);
    std::string answer = "cancel";
    // Tells a scripted "answer cancel" from the cancel used for want of an answer. Both play
    // Escape, but the dump and the guard treat them apart.
    bool answered = false;
    if (!answers.queue.empty()) {
        answer = answers.queue.front();
        answers.queue.pop_front();
        answered = true;
    }
    answers.shown.push_back({{"class", cls}, {"title", title}, {"answered", answered}});
    kstv_ui_test_on_next_dialog(&on_dialog, user);  // a nested or a later dialog
    play_answer(dialog, cls, answer);
    // The guard learns of the dialog after its keys are played, and gets the answered flag since
    // its time allowance depends on it.
    if (answers.guard != nullptr) answers.guard->opened(dialog, title, answered);
}

// The first word chooses the kind of answer. Any word not listed, "cancel" and an empty answer
// included, ends in Escape.
void play_answer(kstv_ui_window* dialog, const char* cls, const std::string& answer) {
    std::istringstream words(answer);
    std::string kind;
    words >> kind;
    if (kind == "ok") {
        press(dialog, SDLK_RETURN);
    } else if (kind == "keys") {
        // The keys named before the unknown one were sent already; Escape then closes the dialog.
        if (!press_names(dialog, words)) press(dialog, SDLK_ESCAPE);
    } else if (kind == "text") {
        std::string rest;
        std::getline(words, rest);
        // getline leaves the space that separates "text" from its argument. Only that one is
        // removed, so "text  a" with two spaces types " a" and a leading space can be scripted.
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        const std::string text = unescape(rest);
        // In the multi-line editor a plain Return breaks the line, so accepting takes Ctrl+Return.
        // Other dialogs accept with Return alone.
        const bool editor = std::string(cls) == "KestovaTextEditorWindow";
        // Selects the present contents, so that the typed text replaces them instead of being
        // added.
        press(dialog, SDLK_a, KMOD_LCTRL);
        size_t at = 0;
        // Types line by line with Return between the lines. For "a\nb" the first round has at 0
        // and end 1: it types "a", presses Return and moves at to 2. The second has end 3, the
        // size, types "b" and stops. For "a\n" the second round finds nothing to type, so the text
        // ends in one Return.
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

// An array in the order x, y, width, height, so readers go by position.
json rect_json(const kestova::slides::HitRect& r) { return {r.x, r.y, r.w, r.h}; }

// Color is 0 for a run without a color of its own. The has_color flag isn't written, so a set
// color of value 0 looks the same.
json runs_json(const kestova::slides::TextBox& b) {
    json runs = json::array();
    for (const auto& r : b.runs)
        runs.push_back({{"text", r.text}, {"bold", r.bold}, {"italic", r.italic}, {"underline", r.underline},
                        {"strike", r.strike}, {"size", r.font_size}, {"baseline", r.baseline}, {"shadow", r.shadow},
                        {"color", r.has_color ? r.color : 0}, {"font", r.font}});
    return runs;
}

// Every line's paragraph: list style, level, and for lists the bullet or the numbering.
json paragraphs_json(const kestova::slides::TextBox& b) {
    json out = json::array();
    // Asks for the paragraph of every line by its index, so the array has as many entries as the
    // box has lines, plain ones included.
    for (size_t k = 0; k < b.line_count(); ++k) {
        const kestova::slides::Paragraph p = b.paragraph(k);
        out.push_back({{"list", p.list_style}, {"level", p.level}, {"bullet", p.bullet},
                       {"scheme", p.number_scheme}, {"start", p.start_at}});
    }
    return out;
}

// The box with its formats; `bytes` lists the text's bytes in hex, so encodings can be checked.
json box_json(const kestova::slides::TextBox& b) {
    std::string hex;
    static const char* digits = "0123456789ABCDEF";
    // The bytes are taken as unsigned because a negative char would give a negative index into
    // digits. C3 splits into 12 and 3 and is written "C3"; a space goes before every byte but the
    // first.
    for (const unsigned char c : b.text) {
        if (!hex.empty()) hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return {{"text", b.text},        {"bytes", hex},
            {"rect", {b.x, b.y, b.w, b.h}},
            {"is_title", b.is_title},  {"placeholder", b.is_placeholder},
            {"kind", b.placeholder_kind}, {"prompt", b.prompt},
            {"runs", runs_json(b)},     {"bold", b.bold},
            {"size", b.font_size},      {"align", b.align},
            {"list", b.list_style},     {"anchor", b.anchor},
            {"indent", b.indent_level}, {"space_after", b.space_after},
            {"entrance", b.entrance_effect}, {"order", b.anim_order},
            {"link", b.hyperlink},      {"paragraphs", paragraphs_json(b)},
            {"font", b.font},           {"italic", b.italic},
            {"color", b.has_color ? b.color : 0},
            {"frame", {{"geometry", b.geometry}, {"fill", b.fill}, {"outline", b.outline},
                       {"outline_width", b.outline_width}, {"rotation", b.rotation}, {"wrap", b.wrap},
                       {"font_scale", b.font_scale}}}};
}

// "rect" holds x, y, width, height, and "flip" the horizontal flag before the vertical one.
json shape_json(const kestova::slides::Shape& sh) {
    return {{"kind", sh.kind},     {"rect", {sh.x, sh.y, sh.w, sh.h}},
            {"fill", sh.fill},     {"line", sh.line},
            {"line_width", sh.line_width}, {"group", sh.group_id},
            {"rotation", sh.rotation}, {"flip", {sh.flip_h, sh.flip_v}},
            {"entrance", sh.entrance_effect}, {"emphasis", sh.emphasis_effect},
            {"exit", sh.exit_effect}, {"order", sh.anim_order},
            {"dash", sh.dash},         {"preset", sh.preset}};
}

// The enum value is the index into the table. The names must stay in the order of ElementKind, and
// a new kind needs its name at the matching place, or the lookup reads a wrong entry or runs past
// the end.
const char* kind_name(kestova::slides::ElementKind kind) {
    static const char* const names[] = {"box", "shape", "picture", "table", "media", "object", "word_art", "chart"};
    return names[static_cast<int>(kind)];
}

// Builds one object per slide and wraps them all under "deck", together with deck-wide data such
// as size, theme and custom shows. "current" and "dirty" come from the window, not from the deck.
// Within a slide "shapes" and "pictures" are counts, while "shape_list" and "picture_list" hold
// the details.
json dump_deck(const MainWindow& w) {
    json slides = json::array();
    for (const auto& s : w.deck.slides) {
        json boxes = json::array(), shapes = json::array(), pictures = json::array(), tables = json::array(),
             comments = json::array(), media = json::array(), objects = json::array(), arts = json::array();
        for (const auto& b : s.boxes) boxes.push_back(box_json(b));
        for (const auto& sh : s.shapes) shapes.push_back(shape_json(sh));
        for (const auto& p : s.pictures)
            pictures.push_back({{"rect", {p.x, p.y, p.w, p.h}},
                                {"px", {p.px_width, p.px_height}},
                                {"crop", {p.crop_x, p.crop_y, p.crop_w, p.crop_h}}});
        for (const auto& t : s.tables) {
            // Three parallel lists, one entry each per cell. A cell without a fill or text color
            // adds 0 instead of being left out, so the same position means the same cell in all
            // three.
            json cells = json::array(), fills = json::array(), colors = json::array();
            for (const auto& c : t.cells) {
                cells.push_back(c.text);
                fills.push_back(c.has_fill ? c.fill_color : 0);
                colors.push_back(c.has_text_color ? c.text_color : 0);
            }
            tables.push_back({{"rows", t.rows}, {"cols", t.cols}, {"cells", cells}, {"fills", fills},
                              {"text_colors", colors}});
        }
        json charts = json::array(), order = json::array();
        for (const auto& chart : s.charts) {
            json series = json::array();
            for (const auto& one : chart.series) series.push_back({{"name", one.name}, {"values", one.values}});
            // "parts" is the number of chart parts, and 0 also when the chart holds none at all.
            charts.push_back({{"kind", chart.kind}, {"title", chart.title}, {"categories", chart.categories},
                              {"series", series}, {"parts", chart.parts ? chart.parts->size() : 0}});
        }
        // Gives pairs such as ["box", 2], the element's kind and its index, in the order in which
        // the slide draws them.
        for (const auto& e : s.drawing_order()) order.push_back({kind_name(e.kind), e.index});
        for (const auto& c : s.comments) comments.push_back({{"text", c.text}, {"parent", c.parent}});
        for (const auto& m : s.media) media.push_back({{"file", m.file_name}, {"video", m.is_video}});
        for (const auto& o : s.objects) objects.push_back({{"file", o.file_name}, {"prog_id", o.prog_id}});
        for (const auto& a : s.word_arts) arts.push_back({{"text", a.text}, {"style", a.style}});
        slides.push_back({{"layout", s.layout}, {"boxes", boxes}, {"shapes", s.shapes.size()},
                          {"pictures", s.pictures.size()}, {"notes", s.notes}, {"hidden", s.hidden},
                          {"transition", s.transition}, {"has_transition", s.has_transition},
                          {"advance_on_click", s.advance_on_click}, {"shape_list", shapes},
                          {"picture_list", pictures}, {"tables", tables}, {"comments", comments}, {"media", media},
                          {"objects", objects}, {"word_arts", arts}, {"charts", charts}, {"order", order},
                          {"background", s.has_background ? s.background : 0}});
    }
    json shows = json::array();
    for (const auto& show : w.deck.custom_shows) shows.push_back({{"name", show.name}, {"slides", show.slide_indices}});
    return {{"deck",
             {{"slides", slides},
              {"size", {w.deck.slide_width_emu, w.deck.slide_height_emu}},
              {"custom_shows", shows},
              {"theme",
               {{"name", w.deck.theme.name},
                {"background", w.deck.theme.background},
                {"text_color", w.deck.theme.text_color}}},
              {"current", w.current_slide},
              {"dirty", w.dirty}}}};
}

// Reports the window's state without changing it. The thumbnails are written as rectangles, but
// the assistant, comment, outline and sorter areas only as counts. "status" is a pair of the
// status text and the mode text. The active tab is asked from the toolkit, which keeps it, and not
// read from a member.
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

// Holds selection, caret and mode state. Several values are arrays read by position: "table" is
// table, row, column; "crop" is the mode, then left, top, width, height; "flags" is grid, guides,
// snap, comments, spelling, hyphenation. Putting a flag anywhere but at the end would shift the
// meaning of those behind it.
json dump_edit(const MainWindow& w) {
    return {{"edit",
             {{"box", w.selected_box},
              {"caret", w.caret},
              {"anchor", w.selection_anchor},
              {"shape", w.selected_shape},
              {"shapes", w.selected_shapes},
              {"picture", w.selected_picture},
              {"table", {w.selected_table_index, w.selected_cell_row, w.selected_cell_col}},
              {"notes_editing", w.notes_editing},
              {"undo_pending", w.undo_pending},
              {"drag_mode", w.drag_mode},
              {"draw_tool", w.draw_tool_armed},
              {"crop", {w.crop_mode, w.crop_left, w.crop_top, w.crop_width, w.crop_height}},
              {"color_mode", w.color_mode},
              {"flags", {w.show_grid, w.show_guides, w.snap_to_grid, w.comments_visible, w.auto_spell, w.hyphenation}},
              {"find", w.find_text},
              {"painter", w.format_painter_armed},
              {"show_running", w.show_running},
              {"current", w.current_slide}}}};
}

// The peak resident size of this process in KiB (VmHWM).
int64_t peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // A line like "VmHWM:   51200 kB" loses its first six characters; stoll then skips the blanks
    // and stops at the unit, which gives 51200.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    // Reached when the file can't be opened or has no such line, so -1 means unknown.
    return -1;
}

// Puts the bytes on disk beside the values in memory, so a test can tell a setting that was only
// changed from one that was saved. "file" is empty when nothing has been written. The four "ac"
// values come in the order of the autocorrect command.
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

// Lists the attachments by name, where the view dump only counts them. "job" is true as long as
// the window holds an assistant job, so a script can wait and dump again to see whether it is
// done.
json dump_assist(const MainWindow& w) {
    json names = json::array();
    for (const auto& a : w.assist_attachments) names.push_back(a.name);
    return {{"assist",
             {{"open", w.assist_panel_open},
              {"text", w.assist_result},
              {"op", w.assist_op},
              {"box", w.assist_box},
              {"attachments", names},
              {"job", w.assist_job != nullptr}}}};
}

}  // namespace

// Starts the toolkit, creates the window, plays the script and shuts down in a fixed order. The
// exit code is 2 when the runtime or toolkit fails to start and 3 when the window can't be
// created. A script line that fails only prints an error object: the script goes on and the code
// stays 0.
int main(int argc, char** argv) {
    const kstv::test::DriverOptions options = kstv::test::parse_driver_options(argc, argv, kstv::platform::executable_dir());
    // An empty string means success; otherwise it is the reason, printed as JSON so that the
    // caller still gets an answer it can parse.
    if (const std::string failed = kstv::test::start_runtime_and_toolkit("slides"); !failed.empty()) {
        emit({{"error", failed}});
        return 2;
    }
    const std::string lang = options.lang.empty() ? kestova::slides::choose_ui_language() : options.lang;
    ::setenv("KESTOVA_LANG", lang.c_str(), 1);  // the toolkit's file chooser reads it too
    int code = 0;
    // The default logger's lines, for "dump log".
    std::ostringstream log_lines;
    // The sink writes into log_lines by reference. The stream is therefore declared outside the
    // window's block, so that it also takes lines logged while the window is destroyed, and the
    // sink is removed again before main returns.
    auto log_sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_lines);
    // Only the message itself, without time or level, so the text doesn't differ from run to run.
    log_sink->set_pattern("%v");
    kestova::app::default_log().sinks().push_back(log_sink);
    {
        // The inner block ends the window's life before the log sink is removed and the runtime
        // shuts down.
        MainWindow main;
        Answers answers;
        if (!main.create(lang, options.has("--demo"), options.resources)) {
            emit({{"error", "MainWindow::create failed"}});
            code = 3;
        } else {
            // A dialog its answer leaves open fails the command instead of holding the script.
            kstv::test::DialogGuard guard;
            answers.guard = &guard;
            // Prints what the guard has gathered and takes it from the guard, so each failure
            // appears once.
            const auto report_failures = [&guard] {
                for (const std::string& failure : guard.take_failures()) emit({{"error", failure}});
            };
            // Registered before the sample deck is built and before the first pump, so a dialog
            // opened by either is handled as well. The queue is still empty then, so such a dialog
            // is cancelled.
            kstv_ui_test_on_next_dialog(&on_dialog, &answers);
            if (options.has("--deliverable-cpm")) main.build_cpm_deliverable();
            kstv_ui_test_pump(20);
            std::ifstream file;
            if (!options.script_path.empty()) file.open(options.script_path);
            std::istream& in = options.script_path.empty() ? std::cin : file;
            // Time stamp for the scripted button events. It moves by fixed steps instead of
            // following the real clock, so the time between two clicks doesn't depend on the speed
            // of the machine.
            uint32_t clock_ms = 1000;
            std::string op, rest;
            while (kstv::test::next_script_line(in, op, rest)) {
                // Catches failures from lines that end in continue, such as "wait", since those
                // skip the report at the end of the loop.
                report_failures();
                std::istringstream p(rest);
                // Hovering and Ctrl with the mouse are played here; all other mouse lines go to
                // the shared play_mouse below. "mouse press 10 20 ctrl" comes here, "mouse press
                // 10 20 shift" doesn't.
                if (op == "mouse" && (rest.rfind("hover ", 0) == 0 || rest.find(" ctrl") != std::string::npos)) {
                    std::string kind, word;
                    int32_t x = 0, y = 0;
                    p >> kind >> x >> y >> word;
                    if (kind == "hover") {
                        // The empty button mask tells the window that nothing is held, even if a
                        // press came before without its release.
                        kstv_ui_test_mouse_move(main.window, x, y, 0, 0);
                    } else if (kind == "press" || kind == "release") {
                        kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_LEFT, kind == "press" ? 1 : 0, x, y,
                                                  KMOD_LCTRL, clock_ms += 10);
                        // With the clock at 1000 a press is stamped 1010 and the clock goes to
                        // 2010, so the release is stamped 2020. Two Ctrl clicks are thus always
                        // more than a second apart.
                        clock_ms += 1000;
                    } else if (kind == "move") {
                        // The move reports the left button as held, so it continues a drag begun
                        // by a press.
                        kstv_ui_test_mouse_move(main.window, x, y, SDL_BUTTON_LMASK, KMOD_LCTRL);
                    } else {
                        // Also reached by "mouse double X Y ctrl", which has no form with Ctrl.
                        emit({{"error", "mouse needs press|move|release X Y ctrl"}});
                        continue;
                    }
                } else if (op == "key" || op == "mouse") {
                    const std::string error = op == "key" ? kstv::test::play_key(main.window, rest)
                                                          : kstv::test::play_mouse(main.window, rest, clock_ms);
                    // An empty string means that the line was played. On an error nothing more is
                    // done for the line, not even the pump.
                    if (!error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
                } else if (op == "char") {
                    kstv::test::play_text(main.window, rest);
                } else if (op == "cmd") {
                    // The command may open a dialog, whose answer is taken from the queue at that
                    // moment. The "answer" line must therefore stand before the "cmd" line.
                    main.on_command(rest.c_str());
                } else if (op == "tab") {
                    kstv_ui_set_active_tab(main.window, std::atoi(rest.c_str()));
                } else if (op == "answer") {
                    // Only stored. Nothing has happened in the window, so the pump at the end of
                    // the loop is skipped.
                    answers.queue.push_back(rest);
                    continue;
                } else if (op == "context") {
                    int32_t x = 0, y = 0;
                    if (!(p >> x >> y)) {
                        emit({{"error", "context needs X Y"}});
                        continue;
                    }
                    // Press and release are 10 ms apart on the script's clock, and the second
                    // added after them separates this click from the next one.
                    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_RIGHT, 1, x, y, 0, clock_ms += 10);
                    kstv_ui_test_mouse_button(main.window, KSTV_TEST_BUTTON_RIGHT, 0, x, y, 0, clock_ms += 10);
                    clock_ms += 1000;
                    // The keys follow the click at once, so they are queued for the menu it opens.
                    // An unknown name sends Escape to close the menu, and without a continue the
                    // pump below still lets the window handle both.
                    if (!press_names(main.window, p)) {
                        press(main.window, SDLK_ESCAPE);
                        emit({{"error", "unknown key in: " + rest}});
                    }
                } else if (op == "paint") {
                    int32_t w = 0, h = 0;
                    // Stays 1 when the line ends after the height, so "paint 800 600" paints at
                    // scale 1.
                    float scale = 1;
                    std::string flag, png;
                    p >> w >> h >> scale >> flag >> png;
                    // Bounds the frame to 8000 x 8000 at scale 8. Written as !(scale > 0), the
                    // test refuses zero, negative values and anything that doesn't compare as
                    // greater.
                    if (w < 1 || h < 1 || w > 8000 || h > 8000 || !(scale > 0) || scale > 8) {
                        emit({{"error", "paint needs W H SCALE"}});
                        continue;
                    }
                    // The first callback reads paint_y from the window whenever it is called, so a
                    // value that changes during the resizing is seen; the second always gives the
                    // wanted height.
                    kstv::test::size_content_frame(
                        main.window, w, h, scale, [&] { return static_cast<int32_t>(main.paint_y); },
                        [&] { return h; });
                    // Width and height repeat the request, while the scale is the one the window
                    // really uses. "png_result" is added only if --png came with a file name.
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
                    // The index is checked against the current slide, since a command may have
                    // removed boxes or changed the slide since the last dump.
                    if (s == nullptr || box >= s->boxes.size()) {
                        emit({{"error", "no such box"}});
                        continue;
                    }
                    s->boxes[box].text = unescape(text);
                } else if (op == "picture") {
                    int32_t w = 0, h = 0;
                    p >> w >> h;
                    kestova::slides::Slide* s = main.current();
                    // The product is formed in 64 bits so that it can't overflow. The limit 1 <<
                    // 26 is 67108864 pixels: 8192 x 8192 just passes and 8192 x 8193 is refused.
                    if (s == nullptr || w < 1 || h < 1 || static_cast<int64_t>(w) * h > (int64_t{1} << 26)) {
                        emit({{"error", "picture needs W H"}});
                        continue;
                    }
                    kestova::slides::Picture picture;
                    // The placed size is the same for every picture and doesn't follow the shape
                    // given by W and H.
                    picture.w = picture.h = 0.2f;
                    picture.px_width = w;
                    picture.px_height = h;
                    // One opaque gray value per pixel; the count has to match px_width times
                    // px_height.
                    picture.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF808080);
                    main.deck.add_picture(main.current_slide, picture);
                } else if (op == "show") {
                    kestova::slides::CustomShow show;
                    // The name is a single word, since reading stops at the first blank. The
                    // numbers after it are taken until one can't be read.
                    p >> show.name;
                    uint64_t index = 0;
                    while (p >> index) show.slide_indices.push_back(index);
                    main.deck.custom_shows.push_back(std::move(show));
                } else if (op == "wait") {
                    int32_t ms = 0;
                    p >> ms;
                    // A negative time counts as 0 and a long one is cut to a minute, so a typing
                    // error can't hold the run for hours. The time spent here replaces the usual
                    // 20 ms pump.
                    kstv_ui_test_pump(std::clamp(ms, 0, 60000));
                    continue;
                } else if (op == "unit") {
                    // Each word is one UTF-16 unit in hex, given straight to on_char and not
                    // through the toolkit's text input. "unit D83D DE00" makes two calls, with
                    // 55357 and 56832, so a test can send the halves of a surrogate pair apart or
                    // only one of them.
                    std::string hex;
                    while (p >> hex) main.on_char(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
                } else if (op == "box" || op == "shape") {
                    float x = 0, y = 0, w = 0, h = 0;
                    // All four numbers are required for both commands, and the slide must exist
                    // because both branches below use it unchecked.
                    if (!(p >> x >> y >> w >> h) || main.current() == nullptr) {
                        emit({{"error", op + " needs X Y W H"}});
                        continue;
                    }
                    if (op == "box") {
                        kestova::slides::TextBox box;
                        box.x = x, box.y = y, box.w = w, box.h = h;
                        std::string text;
                        std::getline(p, text);
                        // Drops the blank after H only, so a box text can begin with spaces.
                        // Without TEXT the box is empty.
                        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                        box.text = unescape(text);
                        main.current()->boxes.push_back(std::move(box));
                    } else {
                        kestova::slides::Shape shape;
                        shape.x = x, shape.y = y, shape.w = w, shape.h = h;
                        // With no GROUP on the line nothing is read, and the shape keeps the
                        // default group.
                        p >> shape.group_id;
                        main.current()->shapes.push_back(shape);
                    }
                } else if (op == "table") {
                    kestova::slides::Table table;
                    p >> table.rows >> table.cols;
                    // At most 400 cells, for example 20 x 20.
                    if (main.current() == nullptr || table.rows < 1 || table.cols < 1 || table.rows * table.cols > 400) {
                        emit({{"error", "table needs ROWS COLS"}});
                        continue;
                    }
                    // The cell list must hold exactly rows times cols entries, as cells are kept
                    // in one flat list.
                    table.cells.resize(static_cast<size_t>(table.rows * table.cols));
                    main.current()->tables.push_back(std::move(table));
                } else if (op == "cell") {
                    int32_t t = 0, r = 0, c = 0;
                    p >> t >> r >> c;
                    std::string text;
                    std::getline(p, text);
                    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                    kestova::slides::Slide* s = main.current();
                    // A negative table number is ruled out before the cast, which would turn it
                    // into a huge index. Row and column are left to cell_text, whose null answer
                    // leads to the same error as a missing table.
                    std::string* cell = s != nullptr && t >= 0 && static_cast<size_t>(t) < s->tables.size()
                                            ? kestova::slides::cell_text(s->tables[static_cast<size_t>(t)], r, c)
                                            : nullptr;
                    if (cell == nullptr) {
                        emit({{"error", "no such cell"}});
                        continue;
                    }
                    *cell = unescape(text);
                } else if (op == "comment") {
                    kestova::slides::Comment comment;
                    // Parent and author are single words; everything behind them is the comment's
                    // text.
                    p >> comment.parent >> comment.author;
                    std::getline(p, comment.text);
                    if (!comment.text.empty() && comment.text[0] == ' ') comment.text.erase(0, 1);
                    if (main.current() != nullptr) main.current()->comments.push_back(std::move(comment));
                } else if (op == "link") {
                    size_t box = 0;
                    std::string target;
                    p >> box;
                    std::getline(p, target);
                    if (!target.empty() && target[0] == ' ') target.erase(0, 1);
                    // The target may contain blanks, since it is the whole rest of the line. An
                    // empty one clears the link.
                    if (main.current() == nullptr || box >= main.current()->boxes.size()) {
                        emit({{"error", "no such box"}});
                        continue;
                    }
                    main.current()->boxes[box].hyperlink = target;
                } else if (op == "edit") {
                    int32_t box = 0;
                    uint64_t at = 0;
                    // Without ANCHOR it stays -1, which stands for no selection.
                    int64_t anchor = -1;
                    p >> box >> at >> anchor;
                    main.begin_text_edit(box, at);
                    // Set after begin_text_edit, so that the anchor from the script is the one
                    // that remains whatever the call does to it.
                    main.selection_anchor = anchor;
                } else if (op == "shapes") {
                    // Starts from an empty selection, so the result depends on this line only and
                    // not on earlier commands. A line without numbers just clears it.
                    main.set_selection(-1);
                    main.selected_box = -1;
                    int32_t i = 0;
                    while (p >> i) main.add_to_selection(i);
                } else if (op == "picture_select") {
                    p >> main.selected_picture;
                    // Box and shapes are deselected, so that the picture is the only thing
                    // selected.
                    main.selected_box = -1;
                    main.set_selection(-1);
                } else if (op == "find") {
                    main.find_text = rest;
                } else if (op == "autocorrect") {
                    // Options left out count as on: "autocorrect 0" turns off the first and turns
                    // on the other three.
                    int a = 1, b = 1, c = 1, d = 1;
                    p >> a >> b >> c >> d;
                    main.ac_cap_first = a != 0, main.ac_fix_caps = b != 0, main.ac_cap_sentence = c != 0,
                    main.ac_replace_typos = d != 0;
                } else if (op == "clip") {
                    std::string kind;
                    p >> kind;
                    std::string text;
                    std::getline(p, text);
                    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                    text = unescape(text);
                    const kstv_ui_clipboard_item item{KSTV_UI_CLIPBOARD_TEXT, text.data(), text.size()};
                    // For "none" the count 0 is passed, so the item above is ignored and the
                    // clipboard is left without one.
                    kstv_ui_test_set_clipboard(&item, kind == "text" ? 1 : 0);
                } else if (op == "dump") {
                    // A dump doesn't pump first. It shows the state as the line before left it,
                    // and prints exactly one object.
                    if (rest == "deck") emit(dump_deck(main));
                    else if (rest == "view") emit(dump_view(main));
                    else if (rest == "undo")
                        emit({{"undo",
                               {{"undo", main.undo_stack.size()},
                                {"redo", main.redo_stack.size()},
                                {"dirty", main.dirty}}}});
                    else if (rest == "settings") emit(dump_settings(main));
                    else if (rest == "assist") emit(dump_assist(main));
                    else if (rest == "edit") emit(dump_edit(main));
                    else if (rest == "clipboard")
                        emit({{"clipboard",
                               {{"kind", main.clipboard_kind},
                                {"shapes", main.clipboard_shapes.size()},
                                {"text", kestova::slides::clipboard_text()}}}});
                    else if (rest == "log") {
                        emit({{"log", log_lines.str()}});
                        // Emptied after printing, so each "dump log" holds only the lines logged
                        // since the last one.
                        log_lines.str("");
                    } else if (rest == "memory") emit({{"memory", {{"peak_kib", peak_resident_kib()}}}});
                    else if (rest == "dialogs") {
                        emit({{"dialogs", answers.shown}});
                        // Cleared like the log, so the next dump lists only dialogs opened after
                        // this one.
                        answers.shown = json::array();
                    } else emit({{"error", "unknown dump: " + rest}});
                    continue;
                } else {
                    emit({{"error", "unknown command: " + op}});
                    continue;
                }
                // Keys and clicks are only queued by the branches above. This gives the window 20
                // ms to handle them and repaint, so the next script line meets the result.
                kstv_ui_test_pump(20);
                report_failures();
            }
            // Covers a script whose last line skipped the report, such as a "wait".
            report_failures();
            // The guard is destroyed at the end of this branch, but the callback stays registered
            // while saves and exports finish, so the pointer must be gone by then.
            answers.guard = nullptr;  // later dialogs are only cancelled
        }
        main.finish_saves(true);  // the program's end waits for files being written
        main.finish_pdf_exports(true);
        // The callback points to answers, which dies with this block.
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        kstv_ui_shutdown();
    }
    auto& sinks = kestova::app::default_log().sinks();
    // The default log is shared by the whole process, while log_lines ends with main. A line
    // logged after that must not reach a sink whose stream is gone.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), log_sink), sinks.end());
    kstv_shutdown();
    return code;
}
