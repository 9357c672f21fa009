// writer-driver: runs the program's editor window (writer::MainWindow, made by the window manager)
// under SDL's offscreen driver, on a private home, temporary and data folder, and plays a script,
// one command per line, printing one JSON object per answer on standard output.
//
//   writer-driver [--lang en|es] [--resources DIR] [SCRIPT]   (the script from stdin without SCRIPT)
//
// Script lines ("#" starts a comment):
//   key [ctrl+][shift+]NAME        a key press and release; NAME is an SDL key name (Left, Return, B, F3)
//   char TEXT                      typed text, delivered to the editor as UTF-16 units
//   mouse press|move|release|double X Y [shift]   window pixels (the content starts below the band)
//   cmd ID                         a command id through the window's dispatcher ("edit.undo",
//                                  "font.bold", ...), or "style.title" (the Title style)
//   ribbon ID                      a ribbon click: the id through the window's dispatcher
//   argv ARG...                    the program's command-line handling on the window (blank-separated)
//   findbar CODE                   a find-bar action (0 find field ... 8 whole words)
//   find TEXT                      sets the find text
//   clip set TEXT|get              the clipboard's text ("\n" and "\r" in TEXT stand for the breaks)
//   track on|off, lang auto|es|en  tracked changes; the editor's language mode
//   caret P O, anchor P O|none     the caret and the selection anchor
//   image PARA                     an image object anchored at the paragraph
//   answer text TEXT|form F1|F2...|row N|cell N|file PATH|keys K...|ok|cancel
//                                  the answer of the next dialog (queued in order): a text typed over
//                                  a prompt's, texts typed over a form's rows (an empty one keeps its
//                                  row) and Return, a list row, a two-column grid cell, a path in a
//                                  file dialog, key names, Return or Escape. A dialog without an
//                                  answer queued is cancelled.
//   paint W H SCALE [--png FILE]   gives the editor a W x H area at SCALE (the window adds the band
//                                  above it), paints, optionally saves the window as PNG
//   dump text|fmts|paras|caret|tracked|find|status|lines
//   dump windows|ribbon|log        the editor windows, the ribbon as built, the "[writer]" log lines
//   dump objects                   the image objects (with a pixel hash), charts, comments, notes and
//                                  whether the document has unsaved changes
//   dump dialogs                   the "class|title" of the dialogs shown since the last such dump
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <stdlib.h>

#include <filesystem>

#include "app_shell/ui_language.hpp"
#include "byte_hex.hpp"
#include "editor_window.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "kstv_ui_test.h"
#include "support/script_input.hpp"
#include "command_table.hpp"
#include "main_window.hpp"
#include "para_ops.hpp"
#include "program.hpp"
#include "text_editor.hpp"
#include "window_manager.hpp"

using kestova::writer::TextEditor;
using kestova::writer::test::hex_of;
using nlohmann::json;

namespace {

void emit(const json& j) {
    std::cout << j.dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    std::cout.flush();
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char n = text[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Editor calls the driver offers beside the program's command ids.
std::map<std::string, std::function<void(TextEditor&)>> editor_commands() {
    namespace ops = kestova::writer::para_ops;
    using E = TextEditor;
    return {
        {"style.title", [](E& e) { e.for_each_selected_para(ops::set_style(11)); }},
    };
}

json dump_text(const TextEditor& e) {
    json paras = json::array(), hex = json::array();
    for (int32_t p = 0; p < e.paragraph_count(); ++p) {
        const std::string text = e.read_paragraph(p);
        paras.push_back(text);
        hex.push_back(hex_of(text));
    }
    return {{"text", paras}, {"hex", hex}, {"dirty", kstv_text_document_is_dirty(e.doc) != 0}};
}

json fmt_json(const TextEditor::CharFmt& f) {
    return {{"flags", f.flags}, {"color", f.color}, {"highlight", f.highlight}, {"baseline", f.baseline},
            {"family", f.font_family.str()}, {"link", f.link.str()}, {"style", f.style}};
}

// Per paragraph, the runs of equal stored formats.
json dump_fmts(TextEditor& e) {
    e.sync_char_fmts();
    json out = json::array();
    for (const auto& row : e.char_fmts) {
        json runs = json::array();
        for (size_t a = 0; a < row.size();) {
            size_t b = a + 1;
            while (b < row.size() && row[b] == row[a]) ++b;
            json run = fmt_json(row[a]);
            run["start"] = a;
            run["length"] = b - a;
            runs.push_back(run);
            a = b;
        }
        out.push_back(runs);
    }
    return {{"fmts", out}};
}

json dump_paras(TextEditor& e) {
    e.sync_para_fmts();
    json paras = json::array();
    for (const auto& f : e.para_fmts)
        paras.push_back({{"style", f.style}, {"align", f.align}, {"list_kind", f.list_kind}, {"font_size", f.font_size},
                         {"indent_level", f.indent_level}, {"space_after", f.space_after},
                         {"page_break_before", f.page_break_before}, {"first_line", f.first_line}});
    json images = json::array();
    for (const auto& image : e.images) images.push_back(image.anchor_para);
    return {{"paras", paras}, {"images", images}, {"outline", e.outline_levels},
            {"snapshots", e.format_undo.size()}};
}

json dump_find(const TextEditor& e) {
    json hits = json::array();
    for (const auto& h : e.find_hits) hits.push_back({h.paragraph, h.offset, h.length});
    json rects = json::array();
    for (const auto& r : e.find_bar_rects) rects.push_back({{"id", r.id}, {"rect", {r.left, r.top, r.right, r.bottom}}});
    return {{"find",
             {{"text", e.find_text},
              {"text_hex", hex_of(e.find_text)},
              {"replace", e.replace_text},
              {"status", e.find_status},
              {"open", e.find_bar_open},
              {"highlight_all", e.highlight_all},
              {"match_case", e.match_case},
              {"whole_word", e.whole_word},
              {"focus", e.find_focus},
              {"hits", hits},
              {"rects", rects}}}};
}

// The queued dialog answers and the dialogs seen; every dialog passes answer_dialog.
struct DialogAnswers {
    std::deque<std::pair<std::string, std::string>> queued;  // kind, argument
    json seen = json::array();
};

DialogAnswers& dialog_answers() {
    static DialogAnswers answers;
    return answers;
}

void press(kstv_ui_window* window, int32_t key) {
    kstv_ui_test_key(window, key, 1, 0, 0);
    kstv_ui_test_key(window, key, 0, 0, 0);
}

void answer_dialog(kstv_ui_window* dialog, const char* class_name, const char* title, void*) {
    DialogAnswers& a = dialog_answers();
    a.seen.push_back(std::string(class_name != nullptr ? class_name : "") + "|" + (title != nullptr ? title : ""));
    kstv_ui_test_on_next_dialog(&answer_dialog, nullptr);  // nested and later dialogs too
    if (a.queued.empty()) {
        press(dialog, SDLK_ESCAPE);
        return;
    }
    const auto [kind, argument] = a.queued.front();
    a.queued.pop_front();
    const int32_t n = std::max(0, std::atoi(argument.c_str()));
    if (kind == "text" || kind == "file") {
        kstv_ui_test_key(dialog, SDLK_a, 1, KMOD_LCTRL, 0);
        kstv_ui_test_key(dialog, SDLK_a, 0, KMOD_LCTRL, 0);
        press(dialog, SDLK_BACKSPACE);
        kstv::test::play_text(dialog, argument);
        press(dialog, SDLK_RETURN);
        if (kind == "file") press(dialog, SDLK_ESCAPE);  // should the dialog stay open
    } else if (kind == "row" || kind == "cell") {
        const int32_t down = kind == "row" ? n : n / 2;
        for (int32_t i = 0; i < down; ++i) press(dialog, SDLK_DOWN);
        if (kind == "cell" && n % 2 == 1) press(dialog, SDLK_RIGHT);
        press(dialog, SDLK_RETURN);
    } else if (kind == "form") {
        size_t start = 0;
        for (bool first = true;; first = false) {
            const size_t bar = argument.find('|', start);
            const std::string field = argument.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (!first) press(nullptr, SDLK_TAB);
            if (!field.empty()) {
                kstv_ui_test_key(nullptr, SDLK_a, 1, KMOD_LCTRL, 0);
                kstv_ui_test_key(nullptr, SDLK_a, 0, KMOD_LCTRL, 0);
                press(nullptr, SDLK_BACKSPACE);
                kstv::test::play_text(nullptr, field);
            }
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        press(nullptr, SDLK_RETURN);
    } else if (kind == "keys") {
        std::istringstream names(argument);
        for (std::string name; names >> name;) kstv::test::play_key(dialog, name);
    } else if (kind == "ok") {
        press(dialog, SDLK_RETURN);
    } else {
        press(dialog, SDLK_ESCAPE);
    }
}

// FNV-1a over the pixel values, lowest byte first.
uint64_t pixel_hash(const uint32_t* pixels, size_t count) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < count && pixels != nullptr; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (pixels[i] >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    return h;
}

json dump_objects(const TextEditor& e) {
    json images = json::array();
    for (const auto& o : e.images) {
        char hash[20];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(pixel_hash(
                          o.pixels, static_cast<size_t>(std::max(o.px_width, 0)) * static_cast<size_t>(std::max(o.px_height, 0)))));
        images.push_back({{"anchor", o.anchor_para}, {"width", o.px_width}, {"height", o.px_height},
                          {"inches", o.width_in}, {"position", o.h_align}, {"wrap", o.wrap}, {"group", o.group_id},
                          {"kind", o.shape_kind}, {"fill_on", o.fill_on != 0}, {"fill", o.fill_color},
                          {"line", o.line_color}, {"line_style", o.line_style}, {"line_width", o.line_width},
                          {"opacity", o.fill_opacity}, {"hash", hash}});
    }
    json charts = json::array(), comments = json::array(), notes = json::array();
    for (const auto& c : e.charts) charts.push_back({{"anchor", c.anchor_para}, {"title", c.title}, {"values", c.values}});
    for (const auto& c : e.comments)
        comments.push_back({{"anchor", c.anchor_para}, {"author", c.author}, {"text", c.text}});
    for (const auto& n : e.notes)
        notes.push_back({{"anchor", n.anchor_para}, {"mark", n.mark}, {"text", n.text}, {"endnote", n.at_document_end}});
    return {{"objects", images}, {"selected", e.selected_image}, {"charts", charts}, {"comments", comments},
            {"notes", notes}, {"modified", e.is_modified()}};
}

// The area the last paint got, to size the window for the next one.
struct PaintProbe {
    TextEditor* editor = nullptr;
    int32_t y = 0, width = 0, height = 0;
    float scale = 1;
};

void probe_paint(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height, float scale, void* user) {
    auto* probe = static_cast<PaintProbe*>(user);
    probe->y = y;
    probe->width = width;
    probe->height = height;
    probe->scale = scale;
    probe->editor->paint(canvas, x, y, width, height, scale);
}

json dump_windows() {
    json out = json::array();
    for (const auto& w : kestova::writer::WindowManager::instance().windows()) {
        kstv_ui_test_window_state info{};
        kstv_ui_test_window_info(w->window, &info);
        out.push_back({{"title", info.title}, {"x", info.x}, {"y", info.y}, {"width", info.width},
                       {"height", info.height}, {"visible", info.visible != 0}, {"language", w->language}});
    }
    return {{"windows", out}};
}

json dump_ribbon(const kestova::writer::RibbonRecord& r) {
    json groups = json::array(), items = json::array(), launchers = json::array();
    for (const auto& g : r.groups) groups.push_back({{"tab", g.tab}, {"index", g.index}, {"caption", g.caption}});
    for (const auto& i : r.items)
        items.push_back({{"tab", i.tab}, {"group", i.group}, {"command", i.command}, {"label", i.label}});
    for (const auto& l : r.launchers) launchers.push_back({{"tab", l.tab}, {"group", l.group}, {"command", l.command}});
    return {{"ribbon",
             {{"tabs", r.tabs}, {"groups", groups}, {"items", items}, {"launchers", launchers},
              {"corner", {r.corner_label, r.corner_command}}}}};
}

// The "[writer]" lines of today's daily log file so far.
json dump_log() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    std::ifstream file(kstv::platform::local_data_dir() + "/Kestova/writer/logs/writer_" + day + ".log");
    json lines = json::array();
    std::string line;
    while (std::getline(file, line))
        if (const size_t at = line.find("[writer] "); at != std::string::npos) lines.push_back(line.substr(at + 9));
    return {{"log", lines}};
}

// A private home, temporary and data folder for the run, removed at exit.
struct PrivateFolders {
    PrivateFolders() {
        std::string pattern = kstv::platform::temp_dir() + "/writer-driver-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        for (const char* name : {"HOME", "USERPROFILE", "TMPDIR", "XDG_DATA_HOME"}) {
            const std::string folder = root + "/" + name;
            std::filesystem::create_directories(folder);
            ::setenv(name, folder.c_str(), 1);
        }
        ::setenv("USERPROFILE", (root + "/HOME").c_str(), 1);
    }
    ~PrivateFolders() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    std::string root;
};

}  // namespace

int main(int argc, char** argv) {
    const PrivateFolders folders;
    const kstv::test::DriverOptions driver = kstv::test::parse_driver_options(argc, argv, kstv::platform::executable_dir());
    const std::string& resources = driver.resources;
    const std::string& script_path = driver.script_path;
    if (const std::string failed = kstv::test::start_runtime_and_toolkit("writer"); !failed.empty()) {
        emit({{"error", failed}});
        return 2;
    }
    const std::string lang = driver.lang.empty() ? kestova::app::choose_ui_language() : driver.lang;
    int code = 0;
    {
        kestova::writer::MainWindow* main_window = kestova::writer::WindowManager::instance().new_window(lang, resources);
        if (main_window == nullptr) {
            emit({{"error", "editor window failed"}});
            code = 3;
        } else {
            TextEditor& editor = *main_window->editor;
            kstv_ui_window* window = main_window->window;
            PaintProbe probe{&editor};
            kstv_ui_set_paint_callback(window, probe_paint, &probe);
            kstv_ui_request_repaint(window);
            kstv_ui_test_pump(20);
            const auto commands = editor_commands();
            kstv_ui_test_on_next_dialog(&answer_dialog, nullptr);
            std::ifstream file;
            if (!script_path.empty()) file.open(script_path);
            std::istream& in = script_path.empty() ? std::cin : file;
            uint32_t clock_ms = 1000;
            std::string op, rest;
            while (kstv::test::next_script_line(in, op, rest)) {
                if (op == "key" || op == "mouse") {
                    const std::string error = op == "key" ? kstv::test::play_key(window, rest)
                                                          : kstv::test::play_mouse(window, rest, clock_ms);
                    if (!error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
                } else if (op == "char") {
                    kstv::test::play_text(window, rest);
                } else if (op == "cmd") {
                    const auto it = commands.find(rest);
                    if (it != commands.end()) {
                        it->second(editor);
                    } else if (kestova::writer::find_command(rest) != nullptr) {
                        main_window->on_command(rest.c_str());
                    } else {
                        emit({{"error", "unknown command: " + rest}});
                        continue;
                    }
                } else if (op == "ribbon") {
                    main_window->on_command(rest.c_str());
                } else if (op == "argv") {
                    std::vector<std::string> args = {"Kestova-Writer"};
                    std::istringstream words(rest);
                    for (std::string word; words >> word;) args.push_back(word);
                    kestova::writer::handle_command_line(args, *main_window);
                } else if (op == "findbar") {
                    editor.find_bar_action(std::atoi(rest.c_str()));
                } else if (op == "find") {
                    editor.find_text = rest;
                } else if (op == "clip") {
                    if (rest == "get") {
                        int32_t length = 0;
                        kstv_ui_clipboard_get_text(nullptr, 0, &length);
                        std::string text(static_cast<size_t>(length) + 1, '\0');
                        kstv_ui_clipboard_get_text(text.data(), length + 1, &length);
                        text.resize(static_cast<size_t>(length));
                        emit({{"clip", text}});
                        continue;
                    }
                    if (rest.rfind("set ", 0) != 0 && rest != "set") {
                        emit({{"error", "clip needs set TEXT or get"}});
                        continue;
                    }
                    const std::string text = unescape(rest.size() > 4 ? rest.substr(4) : "");
                    kstv_ui_clipboard_set_text(text.data(), static_cast<int32_t>(text.size()));
                } else if (op == "track") {
                    if (rest != "on" && rest != "off") {
                        emit({{"error", "track needs on or off"}});
                        continue;
                    }
                    editor.track_changes = rest == "on";
                } else if (op == "lang") {
                    editor.language_mode = rest == "es" ? 1 : rest == "en" ? 2 : 0;
                } else if (op == "caret" || op == "anchor") {
                    std::istringstream p(rest);
                    int32_t para = 0, offset = 0;
                    if (op == "anchor" && rest == "none") {
                        editor.anchor_para = -1;
                    } else if (!(p >> para >> offset)) {
                        emit({{"error", op + " needs P O"}});
                        continue;
                    } else if (op == "caret") {
                        editor.set_caret(para, offset);
                    } else {
                        editor.anchor_para = para;
                        editor.anchor_offset = offset;
                    }
                } else if (op == "image") {
                    TextEditor::ImageObject image;
                    image.anchor_para = std::atoi(rest.c_str());
                    editor.images.push_back(image);
                } else if (op == "answer") {
                    const size_t space = rest.find(' ');
                    const std::string kind = rest.substr(0, space);
                    if (kind != "text" && kind != "form" && kind != "row" && kind != "cell" && kind != "file" &&
                        kind != "keys" && kind != "ok" && kind != "cancel") {
                        emit({{"error", "answer needs text, form, row, cell, file, keys, ok or cancel"}});
                        continue;
                    }
                    dialog_answers().queued.emplace_back(kind, space == std::string::npos ? "" : rest.substr(space + 1));
                    continue;
                } else if (op == "paint") {
                    std::istringstream p(rest);
                    int32_t w = 0, h = 0;
                    float scale = 1;
                    std::string flag, png;
                    p >> w >> h >> scale >> flag >> png;
                    if (w < 1 || h < 1 || w > 8192 || h > 8192 || !(scale > 0) || scale > 8) {
                        emit({{"error", "paint needs W H SCALE"}});
                        continue;
                    }
                    kstv::test::size_content_frame(window, w, h, scale, [&] { return probe.y; },
                                                   [&] { return probe.height; });
                    json out = {{"paint",
                                 {{"width", probe.width}, {"height", probe.height}, {"top", probe.y},
                                  {"scale", probe.scale}, {"lines", editor.line_boxes.size()},
                                  {"pages", editor.page_tops.size()}}}};
                    if (flag == "--png" && !png.empty())
                        out["paint"]["png_result"] = static_cast<int>(kstv_ui_test_capture_png(window, png.c_str()));
                    emit(out);
                    continue;
                } else if (op == "dump") {
                    if (rest == "text") emit(dump_text(editor));
                    else if (rest == "fmts") emit(dump_fmts(editor));
                    else if (rest == "paras") emit(dump_paras(editor));
                    else if (rest == "caret") {
                        int32_t p = 0, o = 0;
                        editor.caret(&p, &o);
                        emit({{"caret", {p, o}}, {"anchor", {editor.anchor_para, editor.anchor_offset}},
                              {"selection", editor.has_selection()}});
                    } else if (rest == "tracked") {
                        json tracked = json::array();
                        for (const auto& t : editor.tracked_changes)
                            tracked.push_back({{"paragraph", t.paragraph}, {"text", t.text}, {"inserted", t.inserted}});
                        emit({{"tracked", tracked}});
                    } else if (rest == "lines") {
                        json lines = json::array();
                        for (const auto& b : editor.line_boxes)
                            lines.push_back({{"paragraph", b.paragraph}, {"start", b.start}, {"length", b.length},
                                             {"x", b.x}, {"top", b.top}, {"height", b.height}});
                        emit({{"lines", lines}});
                    } else if (rest == "find") {
                        emit(dump_find(editor));
                    } else if (rest == "status") {
                        emit({{"status", editor.status_text()}});
                    } else if (rest == "windows") {
                        emit(dump_windows());
                    } else if (rest == "ribbon") {
                        emit(dump_ribbon(main_window->ribbon));
                    } else if (rest == "log") {
                        emit(dump_log());
                    } else if (rest == "objects") {
                        emit(dump_objects(editor));
                    } else if (rest == "dialogs") {
                        emit({{"dialogs", dialog_answers().seen}});
                        dialog_answers().seen = json::array();
                    } else {
                        emit({{"error", "unknown dump: " + rest}});
                    }
                    continue;
                } else {
                    emit({{"error", "unknown command: " + op}});
                    continue;
                }
                kstv_ui_test_pump(20);
            }
        }
        kestova::writer::WindowManager::instance().close_all();
        kstv_ui_shutdown();
    }
    kstv_shutdown();
    return code;
}
