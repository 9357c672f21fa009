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
//   wheel DX DY [ctrl]             a wheel turn of whole notches at the middle of the document area
//                                  (DY < 0: toward the user)
//   rclick X Y [DOWNS]             a right click; its menu then gets DOWNS x Down and Return (without
//                                  DOWNS, Escape)
//   cmd ID                         a command id through the window's dispatcher ("edit.undo",
//                                  "font.bold", ...), or "style.title" (the Title style)
//   ribbon ID                      a ribbon click: the id through the window's dispatcher
//   tab N                          make ribbon tab N (from 0) the active one
//   argv ARG...                    the program's command-line handling on the window (blank-separated)
//   findbar CODE                   a find-bar action (0 find field ... 8 whole words)
//   find TEXT                      sets the find text
//   clip set TEXT|get              the clipboard's text ("\n" and "\r" in TEXT stand for the breaks)
//   track on|off, lang auto|es|en  tracked changes; the editor's language mode
//   caret P O, anchor P O|none     the caret and the selection anchor
//   image PARA [INCHES [WRAP [ALIGN]]]   an image object anchored at the paragraph (a 40 x 30 picture
//                                  when INCHES is given)
//   comment PARA AUTHOR TEXT       a comment; note PARA MARK TEXT [end] ("\n" in TEXT breaks the line)
//   chart PARA V,V,...             a bar chart of the values
//   set NAME VALUE                 an editor setting (columns, zoom, view print|web|draft, header,
//                                  footer, page_numbers, page_number_position, current_comment,
//                                  show_comments, hyphenation, scroll_y, ai_panel, ...)
//   para P NAME VALUE              a paragraph format field (style, list_kind, number_start, font_size,
//                                  align, page_break_before, border, indent_level, line_spacing)
//   answer text TEXT|form F1|F2...|row N|cell N|file PATH|keys K...|ok|cancel
//                                  the answer of the next dialog (queued in order): a text typed over
//                                  a prompt's, texts typed over a form's rows (an empty one keeps its
//                                  row) and Return, a list row, a two-column grid cell, a path in a
//                                  file dialog (then Escape, unless an answer is queued behind it:
//                                  "answer ok" answers Save As's replace question), key names,
//                                  Return or Escape. A dialog without an
//                                  answer queued is cancelled; a dialog still open 10 s after its
//                                  answer, or 1 s after an unanswered one inside it was cancelled,
//                                  is escaped and fails the command ({"error": ...}).
//   paint W H SCALE [--png FILE]   gives the editor a W x H area at SCALE (the window adds the band
//                                  above it), paints, optionally saves the window as PNG
//   dump text|fmts|paras|caret|tracked|find|status|lines|layout|pages|hits|chat
//   dump windows|ribbon|log        the editor windows, the ribbon as built, the "[writer]" log lines
//   dump changes                   the tracked changes with their offsets, authors and dates
//   dump tables                    the tables: anchor, rows, columns, cell texts, spans
//   dump objects                   the image objects (with a pixel hash), charts, comments, notes and
//                                  whether the document has unsaved changes
//   dump dialogs                   the "class|title" of the dialogs shown since the last such dump,
//                                  and beside them ("texts") the text of each one's labels
#include <SDL.h>
#include <stdlib.h>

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

#include "app_shell/ui_language.hpp"
#include "byte_hex.hpp"
#include "editor_window.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "kstv_ui_test.h"
#include "support/driver_folders.hpp"
#include "support/poll.hpp"
#include "support/dialog_guard.hpp"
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
        for (size_t r = 0; r < row.runs().size(); ++r) {
            json run = fmt_json(row.runs()[r].fmt);
            run["start"] = row.runs()[r].start;
            run["length"] = row.run_end(r) - row.runs()[r].start;
            runs.push_back(run);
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
            {"snapshots", e.format_undo_steps()}};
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
    json texts = json::array();  // each seen dialog's label texts
    kstv::test::DialogGuard* guard = nullptr;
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
    char text[2048] = "";
    kstv_ui_test_dialog_text(dialog, text, sizeof text, nullptr);
    a.texts.push_back(text);
    kstv_ui_test_on_next_dialog(&answer_dialog, nullptr);  // nested and later dialogs too
    if (a.guard != nullptr) a.guard->opened(dialog, title != nullptr ? title : "", !a.queued.empty());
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
        // Escape should the chooser stay open; with an answer queued behind, the path may raise a
        // question (the replace question of Save As) that the answer is for, and which an Escape
        // queued here would take.
        if (kind == "file" && a.queued.empty()) press(dialog, SDLK_ESCAPE);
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
        notes.push_back({{"anchor", n.anchor_para}, {"mark", n.mark}, {"text", n.text}, {"endnote", n.endnote}});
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

// The "[writer]" lines of today's daily log file so far. The file is written by the logger's own
// thread: a mark logged here is awaited in the file first, so that every line logged before the
// dump is there, however slowly that thread runs.
json dump_log() {
    static int marks = 0;
    const std::string mark = "[writer-driver] log mark " + std::to_string(++marks);
    kstv_log_warn("writer-driver", mark.substr(mark.find(']') + 2).c_str());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    const std::string path = kstv::platform::local_data_dir() + "/Kestova/writer/logs/writer_" + day + ".log";
    json lines = json::array();
    kstv::test::poll_until(
        [&] {
            lines = json::array();
            std::ifstream file(path);
            std::string line;
            while (std::getline(file, line)) {
                if (line.find(mark) != std::string::npos) return true;
                if (const size_t at = line.find("[writer] "); at != std::string::npos) lines.push_back(line.substr(at + 9));
            }
            return false;
        },
        std::chrono::seconds(60));
    return {{"log", lines}};
}

json dump_layout(const TextEditor& e) {
    const kestova::writer::PaintGeometry& g = e.paint_geometry;
    json lines = json::array();
    for (const auto& b : e.line_boxes) {
        const auto index = static_cast<size_t>(b.paragraph);
        const int32_t style = index < e.para_fmts.size() ? e.para_fmts[index].style : 0;
        const uint32_t own = index < e.para_fmts.size() ? e.para_fmts[index].text_color : 0;
        const uint32_t accent = e.theme_accent != 0 ? e.theme_accent : 0xff0e5aa8;
        lines.push_back({{"paragraph", b.paragraph}, {"start", b.start}, {"length", b.length}, {"x", b.x},
                         {"top", b.top}, {"height", b.height}, {"font_px", b.font_px}, {"style", b.text_style},
                         {"page", b.page}, {"column", b.column}, {"number", b.list_number}, {"extra", b.extra},
                         {"color", own != 0 ? own : TextEditor::paragraph_look(style, accent).color}});
    }
    return {{"layout",
             {{"page_tops", e.page_tops}, {"continuous", g.continuous}, {"page_x", g.page_x}, {"page_w", g.page_w},
              {"page_h", g.page_h}, {"side_margin", g.side_margin}, {"top_margin", g.top_margin},
              {"text_left", g.text_left}, {"text_w", g.text_w}, {"columns", g.columns}, {"column_w", g.column_w},
              {"column_gap", g.column_gap}, {"content_height", e.content_height},
              {"viewport_height", e.viewport_height}, {"doc_top", e.doc_area_top}, {"scroll_y", e.scroll_y},
              {"zoom", e.zoom}, {"wraps", e.paint_wraps}, {"lines", lines}}}};
}

json rect_json(float x, float y, float w, float h) { return json::array({x, y, w, h}); }

json dump_hits(const TextEditor& e) {
    json images = json::array(), comments = json::array(), cells = json::array(), panel = json::array();
    for (const auto& r : e.image_rects) images.push_back({{"index", r.index}, {"rect", rect_json(r.x, r.y, r.width, r.height)}});
    for (const auto& r : e.comment_rects)
        comments.push_back({{"index", r.index}, {"rect", rect_json(r.x, r.y, r.width, r.height)}});
    for (const auto& r : e.cell_boxes)
        cells.push_back({{"table", r.table}, {"row", r.row}, {"column", r.col}, {"rect", rect_json(r.x, r.y, r.w, r.h)}});
    for (const auto& a : e.ai_hit_areas)
        panel.push_back({{"id", a.id}, {"rect", rect_json(a.left, a.top, a.right - a.left, a.bottom - a.top)}});
    json widths = json::array();
    for (const auto& image : e.images) widths.push_back(image.width_in);
    return {{"hits",
             {{"images", images}, {"comments", comments}, {"cells", cells}, {"panel", panel},
              {"selected_image", e.selected_image}, {"current_comment", e.current_comment},
              {"image_widths", widths}, {"panel_left", e.ai_panel_left}}}};
}

json dump_chat(const TextEditor& e) {
    json messages = json::array();
    for (const auto& m : e.ai_messages) messages.push_back({{"user", m.from_user}, {"text", m.text}});
    json attachments = json::array();
    for (const auto& a : e.attachments) attachments.push_back(a.name);
    return {{"chat",
             {{"messages", messages}, {"busy", e.ai_busy}, {"answer_index", e.answer_index},
              {"composer", e.composer_text}, {"focused", e.composer_focused}, {"panel", e.ai_panel_visible},
              {"model", e.ai_model_choice}, {"mode", e.ai_mode}, {"attachments", attachments},
              {"scroll", e.ai_scroll}, {"scroll_max", e.ai_scroll_max}}}};
}

// "set NAME VALUE": the editor settings a script may change; "" or the error.
std::string set_field(TextEditor& e, const std::string& name, const std::string& value) {
    const float f = std::strtof(value.c_str(), nullptr);
    const int32_t i = std::atoi(value.c_str());
    const bool on = value == "on" || value == "1" || value == "true";
    const std::map<std::string, std::function<void()>> table = {
        {"columns", [&] { e.columns = i; }},
        {"zoom", [&] { e.zoom = f; }},
        {"view", [&] { e.print_layout = value == "print"; e.draft_view = value == "draft"; }},
        {"header", [&] { e.setup.header_footer = true; e.setup.header_text = unescape(value); }},
        {"footer", [&] { e.setup.header_footer = true; e.setup.footer_text = unescape(value); }},
        {"header_footer", [&] { e.setup.header_footer = on; }},
        {"page_numbers", [&] { e.setup.page_number_field = on; }},
        {"page_number_position", [&] { e.setup.page_number_position = i; }},
        {"current_comment", [&] { e.current_comment = i; }},
        {"show_comments", [&] { e.show_comments = on; }},
        {"hyphenation", [&] { e.hyphenation = on; }},
        {"outline", [&] { e.outline_view = on; }},
        {"line_numbers", [&] { e.line_numbers = on; }},
        {"auto_spell", [&] { e.auto_spell = on; }},
        {"marks", [&] { e.show_marks = on; }},
        {"ruler", [&] { e.show_ruler = on; }},
        {"gridlines", [&] { e.show_gridlines = on; }},
        {"watermark", [&] { e.watermark = unescape(value); }},
        {"page_border", [&] { e.page_border = on; }},
        {"scroll_y", [&] { e.scroll_y = f; }},
        {"font_size", [&] { e.default_font_size = f; }},
        {"ai_panel", [&] { e.ai_panel_visible = on; }},
        {"margins", [&] { e.margins = i; }},
        {"page_size", [&] { e.page_size = i; }},
        {"orientation", [&] { e.orientation = i; }},
        {"path", [&] { e.path = value; }},
        {"markup", [&] { e.show_markup = on; }},
    };
    const auto it = table.find(name);
    if (it == table.end()) return "unknown setting: " + name;
    it->second();
    e.layout_cache.clear();
    return {};
}

std::string set_para_field(TextEditor& e, int32_t p, const std::string& name, const std::string& value) {
    e.sync_para_fmts();
    if (p < 0 || p >= static_cast<int32_t>(e.para_fmts.size())) return "no paragraph " + std::to_string(p);
    TextEditor::ParaFmt& f = e.para_fmts[static_cast<size_t>(p)];
    const int32_t i = std::atoi(value.c_str());
    const float v = std::strtof(value.c_str(), nullptr);
    const std::map<std::string, std::function<void()>> table = {
        {"style", [&] { f.style = i; }},           {"list_kind", [&] { f.list_kind = i; }},
        {"number_start", [&] { f.number_start = i; }}, {"font_size", [&] { f.font_size = v; }},
        {"align", [&] { f.align = i; }},           {"page_break_before", [&] { f.page_break_before = i != 0; }},
        {"border", [&] { f.border = i; }},         {"indent_level", [&] { f.indent_level = i; }},
        {"line_spacing", [&] { f.line_spacing = v; }}, {"shading", [&] { f.shading = static_cast<uint32_t>(std::stoul(value, nullptr, 16)); }},
        {"text_color", [&] { f.text_color = static_cast<uint32_t>(std::stoul(value, nullptr, 16)); }},
    };
    const auto it = table.find(name);
    if (it == table.end()) return "unknown paragraph field: " + name;
    try {
        it->second();
    } catch (const std::exception&) {
        return "bad value for " + name + ": " + value;
    }
    return {};
}

// A w x h picture of one colour, as the toolkit would have decoded it.
uint32_t* solid_picture(int32_t w, int32_t h, uint32_t argb) {
    auto* pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
    if (pixels != nullptr) std::fill(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h), argb);
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    // A private home, temporary and data folder for the run, gone however the run ends.
    const kstv::test::DriverFolders folders("writer-driver");
    const kstv::test::DriverOptions driver = kstv::test::parse_driver_options(argc, argv, kstv::platform::executable_dir());
    const std::string& resources = driver.resources;
    const std::string& script_path = driver.script_path;
    if (const std::string failed = kstv::test::start_runtime_and_toolkit("writer"); !failed.empty()) {
        emit({{"error", failed}});
        return 2;
    }
    const std::string lang = driver.lang.empty() ? kestova::app::choose_ui_language() : driver.lang;
    ::setenv("KESTOVA_LANG", lang.c_str(), 1);  // the toolkit's file chooser reads it too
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
            // A dialog its answer leaves open fails the command instead of holding the script.
            kstv::test::DialogGuard guard;
            dialog_answers().guard = &guard;
            const auto report_failures = [&guard] {
                for (const std::string& failure : guard.take_failures()) emit({{"error", failure}});
            };
            kstv_ui_test_on_next_dialog(&answer_dialog, nullptr);
            std::ifstream file;
            if (!script_path.empty()) file.open(script_path);
            std::istream& in = script_path.empty() ? std::cin : file;
            uint32_t clock_ms = 1000;
            std::string op, rest;
            while (kstv::test::next_script_line(in, op, rest)) {
                report_failures();
                if (op == "key" || op == "mouse") {
                    const std::string error = op == "key" ? kstv::test::play_key(window, rest)
                                                          : kstv::test::play_mouse(window, rest, clock_ms);
                    if (!error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
                } else if (op == "char") {
                    kstv::test::play_text(window, rest);
                } else if (op == "wheel") {
                    std::istringstream p(rest);
                    int32_t dx = 0, dy = 0;
                    std::string ctrl;
                    if (!(p >> dx >> dy)) {
                        emit({{"error", "wheel needs DX DY"}});
                        continue;
                    }
                    p >> ctrl;
                    const float doc_w = static_cast<float>(probe.width) * (editor.ai_panel_visible ? 0.62f : 1.0f);
                    kstv_ui_test_wheel(window, dx * 120, dy * 120, 0, static_cast<int32_t>(doc_w / 2),
                                       probe.y + probe.height / 2, ctrl == "ctrl" ? KMOD_LCTRL : 0);
                } else if (op == "rclick") {
                    std::istringstream p(rest);
                    int32_t x = 0, y = 0, downs = -1;
                    if (!(p >> x >> y)) {
                        emit({{"error", "rclick needs X Y [DOWNS]"}});
                        continue;
                    }
                    p >> downs;
                    kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_RIGHT, 1, x, y, 0, clock_ms += 10);
                    kstv_ui_test_mouse_button(window, KSTV_TEST_BUTTON_RIGHT, 0, x, y, 0, clock_ms += 10);
                    clock_ms += 1000;
                    // Queued behind the click: the menu's own loop takes them.
                    for (int32_t k = 0; k < downs; ++k) {
                        kstv_ui_test_key(nullptr, SDLK_DOWN, 1, 0, 0);
                        kstv_ui_test_key(nullptr, SDLK_DOWN, 0, 0, 0);
                    }
                    const SDL_Keycode close = downs >= 0 ? SDLK_RETURN : SDLK_ESCAPE;
                    kstv_ui_test_key(nullptr, close, 1, 0, 0);
                    kstv_ui_test_key(nullptr, close, 0, 0, 0);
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
                } else if (op == "tab") {
                    kstv_ui_set_active_tab(main_window->window, std::atoi(rest.c_str()));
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
                    std::istringstream p(rest);
                    TextEditor::ImageObject image;
                    float inches = 0;
                    int32_t wrap = 0, align = 0;
                    p >> image.anchor_para;
                    if (p >> inches) {
                        p >> wrap >> align;
                        image.px_width = 40;
                        image.px_height = 30;
                        image.pixels = solid_picture(40, 30, 0xFF2E7D32);
                        image.width_in = inches;
                        image.wrap = static_cast<uint8_t>(wrap);
                        image.h_align = static_cast<uint8_t>(align);
                    }
                    editor.images.push_back(image);
                } else if (op == "comment" || op == "note") {
                    std::istringstream p(rest);
                    int32_t para = 0;
                    std::string who, text;
                    p >> para >> who;
                    std::getline(p, text);
                    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
                    if (op == "comment") {
                        editor.comments.push_back({para, who, unescape(text), false, {}, {}});
                    } else {
                        const bool end = text.size() >= 4 && text.compare(text.size() - 4, 4, " end") == 0;
                        if (end) text.resize(text.size() - 4);
                        editor.notes.push_back({para, who, unescape(text), end});
                    }
                } else if (op == "chart") {
                    std::istringstream p(rest);
                    TextEditor::ChartObject chart;
                    std::string values;
                    p >> chart.anchor_para >> values;
                    std::istringstream v(values);
                    for (std::string item; std::getline(v, item, ',');) chart.values.push_back(std::strtof(item.c_str(), nullptr));
                    editor.charts.push_back(chart);
                } else if (op == "set") {
                    std::istringstream p(rest);
                    std::string name, value;
                    p >> name;
                    std::getline(p, value);
                    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
                    if (const std::string error = set_field(editor, name, value); !error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
                } else if (op == "para") {
                    std::istringstream p(rest);
                    int32_t para = 0;
                    std::string name, value;
                    p >> para >> name >> value;
                    if (const std::string error = set_para_field(editor, para, name, value); !error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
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
                    } else if (rest == "changes") {
                        json changes = json::array();
                        for (const auto& t : editor.tracked_changes)
                            changes.push_back({{"paragraph", t.paragraph}, {"offset", t.offset}, {"text", t.text},
                                               {"inserted", t.inserted}, {"author", t.author}, {"date", t.date}});
                        emit({{"changes", changes}});
                    } else if (rest == "tables") {
                        json tables = json::array();
                        for (const auto& t : editor.tables)
                            tables.push_back({{"anchor", t.anchor_para}, {"rows", t.rows}, {"cols", t.cols},
                                              {"cells", t.cells}, {"col_spans", t.col_spans}, {"row_spans", t.row_spans}});
                        emit({{"tables", tables}});
                    } else if (rest == "lines") {
                        json lines = json::array();
                        for (const auto& b : editor.line_boxes)
                            lines.push_back({{"paragraph", b.paragraph}, {"start", b.start}, {"length", b.length},
                                             {"x", b.x}, {"top", b.top}, {"height", b.height}});
                        emit({{"lines", lines}});
                    } else if (rest == "layout") {
                        emit(dump_layout(editor));
                    } else if (rest == "pages") {
                        emit({{"pages", editor.page_tops}});
                    } else if (rest == "hits") {
                        emit(dump_hits(editor));
                    } else if (rest == "chat") {
                        emit(dump_chat(editor));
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
                        emit({{"dialogs", dialog_answers().seen}, {"texts", dialog_answers().texts}});
                        dialog_answers().seen = json::array();
                        dialog_answers().texts = json::array();
                    } else {
                        emit({{"error", "unknown dump: " + rest}});
                    }
                    continue;
                } else {
                    emit({{"error", "unknown command: " + op}});
                    continue;
                }
                kstv_ui_test_pump(20);
                report_failures();
            }
            report_failures();
            dialog_answers().guard = nullptr;  // later dialogs are only cancelled
        }
        kestova::writer::WindowManager::instance().close_all();
        kstv_ui_shutdown();
    }
    kstv_shutdown();
    return code;
}
