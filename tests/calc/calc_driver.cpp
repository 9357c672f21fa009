// calc-driver: runs the spreadsheet's main window and grid under SDL's offscreen driver and plays a
// script, one command per line, printing one JSON object per answer on standard output.
//
//   calc-driver [--demo] [--lang en|es] [--resources DIR] [SCRIPT]   (the script from stdin without SCRIPT)
//
// Script lines ("#" starts a comment):
//   key [ctrl+][shift+]NAME        a key press and release; NAME is an SDL key name (Right, Return, A)
//   char TEXT                      typed text
//   mouse press|move|release|double X Y [shift]
//   cmd ID                         a ribbon command
//   tab N                          the ribbon shows tab N (painted with the next frame)
//   close                          the window manager's close request; when the window closes the
//                                  driver answers {"closed": true} and reads no further line
//   wheel DX DY [ctrl]             a wheel turn of whole notches over the grid (DY < 0: toward the user),
//                                  with Ctrl held when asked
//   paint W H SCALE [--png FILE]   give the grid view a W x H frame at SCALE (the window adds the
//                                  ribbon band above it), paint, optionally save the window as PNG
//   dump cells [full]|styles|view|status  (cells: input, display and engine kind of each used
//                                   cell, with full also its number, the text the last frame drew
//                                   for it (shown) and the format's kind, decimals and custom code;
//                                   styles: the cell entries and the row, column and sheet
//                                   layers; view holds
//                                   the frame's numbers: visible columns and rows, the client
//                                   rectangle, header bands, tab strip top and height; and zoom,
//                                   split, full screen, the calculation mode, the repeat command
//                                   and the macro recorder's steps)
//   fill REF ARGB                  a fill colour (hex) in the cell's style
//   style ATTRIBUTE [VALUE]        one style attribute on the selection (VALUE decimal or 0x hex)
//   set REF TEXT, width COL PIXELS, hide rows|cols FIRST LAST, freeze COLS ROWS, scroll COL ROW
//   protect on|off, track on|off  sheet protection and change tracking
//   dump edit                      undo and redo depths, the change log, explicit column widths
//   open PATH                      opens a workbook by its extension (.xlsx, .csv, .tsv)
//   save PATH                      saves the workbook (.xlsx) or the active sheet (CSV) there and waits
//   select REF[:REF]               the active cell (the second cell when given) and the anchor
//   clip TEXT                      clipboard text, with \t, \r, \n and \\ escapes
//   dump clipboard                 the clipboard text
//   dump charts                    the charts of the active sheet: kind, range (A1:B5), frame
//                                  (x, y, width, height) and title; the selected index
//   dump objects                   the drawing objects of the active sheet: anchor (A1), offset,
//                                  size, picture size, URI text, frame and group; the selected index
//   answer TEXT                    the next unanswered dialog gets TEXT (same escapes) typed, then Return
//   dialog KEYS                    the next unanswered dialog gets KEYS: text with \t Tab, \s Space,
//                                  \d Down, \u Up, \n Return, \e Escape, \a Ctrl+A (one a line, in order)
//                                  Answer and dialog lines are taken in their order; a dialog left
//                                  without one gets Escape (message boxes, questions and file
//                                  choosers alike), and so does a dialog its keys leave open for
//                                  10 s, or for 1 s after an unanswered one inside it was
//                                  cancelled, so a script never waits on a dialog; such an Escape
//                                  fails the command ({"error": ...}).
//   dump dialogs                   every dialog opened so far: window class and title, in order
//   dump messages                  the data tools' message boxes and questions since the last such
//                                  dump, in order: title and text of each
//   dump assist                    the assistant panel: open, its text and the attached files
//                                  (path, name, text size, image)
//   wait assist                    pumps until the assistant's request has finished and its answer
//                                  reached the panel (at most 20 s); answers whether it did
//
// The assistant's services are the program's own (learn store in the local data folder, the
// local model daemon of KESTOVA_OLLAMA_HOST and KESTOVA_OLLAMA_PORT).
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <vector>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "kstv_runtime.h"
#include "kstv_ui_test.h"
#include "support/dialog_guard.hpp"
#include "support/script_input.hpp"
#include "calc/dialog_player.hpp"
#include "data_messages.hpp"
#include "file_commands.hpp"
#include "main_window.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

using kestova::calc::CellGrid;
using kestova::calc::MainWindow;
using nlohmann::json;

namespace {

void emit(const json& j) {
    std::cout << j.dump() << "\n";
    std::cout.flush();
}

std::string ref_text(int32_t c, int32_t r) { return kestova::calc::a1_reference(c, r); }

int32_t parse_ref(const std::string& text, int32_t* col, int32_t* row) {
    return kstv_compute_parse_ref(text.c_str(), col, row);
}

int32_t column_of(const std::string& text) {
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return std::stoi(text);
    int32_t c = 0, r = 0;
    return parse_ref(text + "1", &c, &r) == KSTV_OK ? c : -1;
}

// "\t", "\r", "\n" and "\\" of a script line.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return out;
}

// The keys of a "dialog" line, in the form DialogPlayer plays them.
std::string dialog_keys(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (const char next = text[++i]) {
            case 't': out += '\t'; break;
            case 's': out += '\x01'; break;
            case 'd': out += '\x02'; break;
            case 'u': out += '\x03'; break;
            case 'n': out += '\n'; break;
            case 'e': out += '\x1b'; break;
            case 'a': out += '\x06'; break;
            default: out += next;
        }
    }
    return out;
}

// The data tools' boxes and questions, kept for "dump messages".
json& data_messages() {
    static json seen = json::array();
    return seen;
}

void keep_data_message(const char* title, const char* text) {
    data_messages().push_back({{"title", title != nullptr ? title : ""}, {"text", text != nullptr ? text : ""}});
}

std::string clipboard_text() {
    int32_t length = 0;
    if (kstv_ui_clipboard_get_text(nullptr, 0, &length) != KSTV_OK || length <= 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    kstv_ui_clipboard_get_text(text.data(), length + 1, &length);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

// Each used cell's input, display and kind; with `full` also its number, its format and the text
// the last frame drew for it.
json dump_cells(const CellGrid& g, bool full) {
    json cells = json::object();
    const kestova::calc::CellRect used = g.used_rect();
    for (int32_t r = 0; r <= used.last_row; ++r)
        for (int32_t c = 0; c <= used.last_col; ++c) {
            const int32_t kind = kstv_sheet_cell_kind(g.sheet, c, r);
            if (kind == 0) continue;
            const std::string display = g.cell_display_text(c, r);
            json cell = {{"input", g.cell_input(c, r)}, {"display", display}, {"kind", kind}};
            if (full) {
                const auto fitted = g.fitted_texts.find(kestova::calc::cell_key(c, r));
                cell["shown"] = fitted != g.fitted_texts.end() ? fitted->second : display;
                cell["number"] = kstv_sheet_cell_number(g.sheet, c, r);
                cell["format"] = {{"kind", g.cell_format_kind(c, r)},
                                  {"decimals", g.cell_decimals(c, r)},
                                  {"code", g.cell_custom_format(c, r)}};
            }
            cells[ref_text(c, r)] = cell;
        }
    return {{"cells", cells}};
}

json style_json(const kestova::calc::CellStyle& s) {
    return {{"bold", s.bold}, {"italic", s.italic}, {"underline", s.underline}, {"font_size", s.font_size},
            {"font_name", s.font_name}, {"font_color", s.font_color}, {"fill_color", s.fill_color},
            {"h_align", s.h_align}};
}

json dump_styles(const CellGrid& g) {
    json styles = json::object();
    for (const auto& [key, s] : g.cell_styles)
        styles[ref_text(kestova::calc::key_col(key), kestova::calc::key_row(key))] = style_json(s);
    // Whole rows (one-based numbers), whole columns (letters) and the sheet.
    json rows = json::object(), cols = json::object();
    for (const auto& [r, s] : g.style_layers.rows) rows[std::to_string(static_cast<int64_t>(r) + 1)] = style_json(s);
    for (const auto& [c, s] : g.style_layers.cols) cols[kestova::calc::column_letters(c)] = style_json(s);
    return {{"styles", styles},
            {"layers", {{"rows", rows}, {"cols", cols}, {"sheet", style_json(g.style_layers.sheet)}}}};
}

json dump_view(const MainWindow& w) {
    const CellGrid& g = *w.grid;
    const kestova::calc::CellRect sel = g.selection_rect();
    json sheets = json::array();
    for (const auto& s : g.sheets) sheets.push_back(s->name);
    json tabs = json::array();
    for (const auto& t : w.ribbon.tabs) tabs.push_back(t);
    json groups = json::array();
    for (const auto& grp : w.ribbon.groups) groups.push_back({{"tab", grp.tab}, {"caption", grp.caption}});
    json items = json::array();
    for (const auto& item : w.ribbon.items)
        items.push_back({{"tab", item.tab}, {"group", item.group}, {"command", item.command}, {"label", item.label}});
    return {{"view",
             {{"sheet", g.active_sheet},
              {"sheets", sheets},
              {"cursor", ref_text(g.cursor_col, g.cursor_row)},
              {"anchor", ref_text(g.anchor_col, g.anchor_row)},
              {"selection", ref_text(sel.first_col, sel.first_row) + ":" + ref_text(sel.last_col, sel.last_row)},
              {"scroll", {g.scroll_col, g.scroll_row}},
              {"frozen", {g.frozen_cols, g.frozen_rows}},
              {"visible", {g.visible_cols, g.visible_rows}},
              {"frame", {g.view_x, g.view_y, g.view_w, g.view_h}},
              {"scale", g.scale},
              {"header_bands", g.header_bands},
              {"row_header_width", g.row_header_width},
              {"tab_strip", {g.tab_strip_y, g.tab_strip_h}},
              {"tab_rects", g.tab_rects},
              {"status_summary", g.status_summary()},
              {"status_indicators", g.status_indicators()},
              {"col_slots", g.col_slots},
              {"editing", g.editing},
              {"zoom", g.zoom},
              {"split", g.split_view},
              {"full_screen", g.full_screen},
              {"auto_calc", g.auto_calc},
              {"repeat_command", g.repeat_command},
              {"macro_steps", g.macro_steps},
              {"macro_recording", g.macro_recording},
              {"edit_text", g.edit_text},
              {"spanish", g.spanish},
              {"tabs", tabs},
              {"tabs_log", w.ribbon.tabs_log_line},
              {"active_tab", kstv_ui_get_active_tab(w.window)},
              {"groups", groups},
              {"items", items}}}};
}

json dump_edit(const CellGrid& g) {
    json changes = json::array();
    for (const auto& c : g.change_log)
        changes.push_back({{"seq", c.seq}, {"sheet", g.sheet_index_of(c.sheet_uid)}, {"cell", ref_text(c.col, c.row)}, {"before", c.before},
                           {"after", c.after}});
    json widths = json::object();
    for (const auto& [col, width] : g.col_widths) widths[kestova::calc::column_letters(col)] = width;
    return {{"edit",
             {{"undo", g.undo_stack.size()},
              {"redo", g.redo_stack.size()},
              {"changes", changes},
              {"widths", widths},
              {"protected", g.sheet_protected}}}};
}

json dump_assist(const CellGrid& g) {
    json files = json::array();
    for (const auto& a : g.attachments)
        files.push_back({{"path", a.path}, {"name", a.name}, {"text_bytes", a.text.size()}, {"image", a.is_image}});
    return {{"assist", {{"open", g.assist_panel_visible}, {"text", g.assist_text}, {"attachments", files}}}};
}

json dump_dialogs() {
    json list = json::array();
    for (const auto& d : kestova::calc::test::DialogPlayer::seen())
        list.push_back({{"class", d.window_class}, {"title", d.title}});
    return {{"dialogs", list}};
}

json dump_charts(const CellGrid& g) {
    json list = json::array();
    for (const auto& c : g.charts)
        list.push_back({{"kind", c.kind},
                        {"range", CellGrid::chart_range_text(c)},
                        {"frame", {c.x, c.y, c.width, c.height}},
                        {"title", c.title},
                        {"labels", c.first_col_labels != 0}});
    return {{"charts", {{"list", list}, {"selected", g.selected_chart}}}};
}

json dump_objects(const CellGrid& g) {
    json list = json::array();
    for (const auto& o : g.objects)
        list.push_back({{"anchor", ref_text(o.col, o.row)},
                        {"offset", {o.x, o.y}},
                        {"size", {o.width, o.height}},
                        {"picture", {o.pixel_width, o.pixel_height}},
                        {"uri", o.uri},
                        {"framed", o.framed},
                        {"group", o.group}});
    return {{"objects", {{"list", list}, {"selected", g.selected_object}}}};
}

}  // namespace

int main(int argc, char** argv) {
    const kstv::test::DriverOptions options = kstv::test::parse_driver_options(argc, argv, kestova::calc::executable_dir());
    const bool demo = options.has("--demo");
    const std::string& resources = options.resources;
    const std::string& script_path = options.script_path;
    if (const std::string failed = kstv::test::start_runtime_and_toolkit("calc"); !failed.empty()) {
        emit({{"error", failed}});
        return 2;
    }
    const std::string lang = options.lang.empty() ? kestova::calc::choose_ui_language() : options.lang;
    ::setenv("KESTOVA_LANG", lang.c_str(), 1);  // the toolkit's file chooser reads it too
    int code = 0;
    kestova::calc::install_assistant_services();
    {
        MainWindow main;
        if (!main.create(lang, demo, resources)) {
            emit({{"error", "MainWindow::create failed"}});
            code = 3;
        } else {
            kstv_ui_test_pump(20);
            // Every dialog is answered: by the script's lines, else with Escape.
            kestova::calc::test::DialogPlayer::queue({});
            kstv::test::DialogGuard guard;
            kestova::calc::test::DialogPlayer::on_open() = [&guard](kstv_ui_window* d, const std::string& title,
                                                                    bool answered) { guard.opened(d, title, answered); };
            const auto report_failures = [&guard] {
                for (const std::string& failure : guard.take_failures()) emit({{"error", failure}});
            };
            kestova::calc::data_message_watcher() = keep_data_message;
            std::ifstream file;
            if (!script_path.empty()) file.open(script_path);
            std::istream& in = script_path.empty() ? std::cin : file;
            uint32_t clock_ms = 1000;
            CellGrid& g = *main.grid;
            std::string op, rest;
            while (kstv::test::next_script_line(in, op, rest)) {
                report_failures();
                if (op == "key" || op == "mouse") {
                    const std::string error = op == "key" ? kstv::test::play_key(main.window, rest)
                                                          : kstv::test::play_mouse(main.window, rest, clock_ms);
                    if (!error.empty()) {
                        emit({{"error", error}});
                        continue;
                    }
                } else if (op == "char") {
                    kstv::test::play_text(main.window, rest);
                } else if (op == "wheel") {
                    std::istringstream p(rest);
                    int32_t dx = 0, dy = 0;
                    std::string held;
                    if (!(p >> dx >> dy) || std::abs(dx) > 1000 || std::abs(dy) > 1000) {
                        emit({{"error", "wheel needs DX DY"}});
                        continue;
                    }
                    p >> held;
                    kstv_ui_test_wheel(main.window, dx * 120, dy * 120, 0, static_cast<int32_t>(g.view_x + g.view_w / 2),
                                       static_cast<int32_t>(g.view_y + g.view_h / 2), held == "ctrl" ? KMOD_LCTRL : 0);
                } else if (op == "cmd") {
                    main.on_ribbon_command(rest.c_str());
                } else if (op == "close") {
                    kstv_ui_test_close(main.window);
                } else if (op == "tab") {
                    kstv_ui_set_active_tab(main.window, std::atoi(rest.c_str()));
                } else if (op == "paint") {
                    std::istringstream p(rest);
                    int32_t w = 0, h = 0;
                    float scale = 1;
                    std::string flag, png;
                    p >> w >> h >> scale >> flag >> png;
                    if (w < 1 || h < 1 || !(scale > 0) || scale > 8) {
                        emit({{"error", "paint needs W H SCALE"}});
                        continue;
                    }
                    // W x H is the grid view's frame; the window adds the ribbon band above it.
                    kstv::test::size_content_frame(
                        main.window, w, h, scale, [&] { return static_cast<int32_t>(g.view_y); },
                        [&] { return static_cast<int32_t>(g.view_h); });
                    json out = {{"paint", {{"width", w}, {"height", h}, {"scale", g.scale},
                                           {"window", {w, h + static_cast<int32_t>(g.view_y)}}}}};
                    if (flag == "--png" && !png.empty())
                        out["paint"]["png_result"] = static_cast<int>(kstv_ui_test_capture_png(main.window, png.c_str()));
                    emit(out);
                    continue;
                } else if (op == "dump") {
                    if (rest == "cells" || rest == "cells full") emit(dump_cells(g, rest == "cells full"));
                    else if (rest == "styles") emit(dump_styles(g));
                    else if (rest == "view") emit(dump_view(main));
                    else if (rest == "edit") emit(dump_edit(g));
                    else if (rest == "clipboard") emit({{"clipboard", clipboard_text()}});
                    else if (rest == "charts") emit(dump_charts(g));
                    else if (rest == "objects") emit(dump_objects(g));
                    else if (rest == "assist") emit(dump_assist(g));
                    else if (rest == "dialogs") emit(dump_dialogs());
                    else if (rest == "messages") {
                        emit({{"messages", data_messages()}});
                        data_messages() = json::array();
                    }
                    else if (rest == "status")
                        emit({{"status", {{"text", g.status_text}, {"ticks", g.status_ticks}, {"last_command", g.last_command}}}});
                    else emit({{"error", "unknown dump: " + rest}});
                    continue;
                } else if (op == "wait") {
                    if (rest != "assist") {
                        emit({{"error", "wait needs assist"}});
                        continue;
                    }
                    const auto settled = [&] {
                        const auto job = g.assist_job;
                        if (!job) return true;
                        std::lock_guard lock(job->mutex);
                        return job->done && !job->has_text;
                    };
                    bool done = false;
                    for (int i = 0; i < 1000 && !(done = settled()); ++i) {
                        kstv_ui_request_repaint(main.window);
                        kstv_ui_test_pump(20);
                    }
                    emit({{"wait", {{"done", done}}}});
                    continue;
                } else if (op == "open") {
                    const bool ok = g.open_path(rest);
                    emit({{"open", {{"path", rest}, {"ok", ok}, {"status", g.status_text}}}});
                    continue;
                } else if (op == "save") {
                    // An .xlsx name saves the workbook there, a .pdf name exports the print range as
                    // PDF, any other the active sheet as CSV; the line answers once the file is
                    // written.
                    static std::string answer;
                    answer = rest;
                    kestova::calc::FileCommands& files = kestova::calc::file_commands();
                    const kestova::calc::FileCommands kept = files;
                    files.ask_path = [](CellGrid&, int32_t, const std::string&) { return answer; };
                    std::string ext = rest.size() >= 5 ? rest.substr(rest.size() - 5) : "";
                    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
                    if (ext == ".xlsx") g.save_xlsx(true);
                    else if (ext.size() == 5 && ext.substr(1) == ".pdf") g.export_to_pdf();
                    else g.save_csv(rest);
                    g.finish_saves(true);
                    files = kept;
                    emit({{"save", {{"path", rest}, {"status", g.status_text}}}});
                    continue;
                } else if (op == "set") {
                    const size_t space = rest.find(' ');
                    int32_t c = 0, r = 0;
                    if (parse_ref(rest.substr(0, space), &c, &r) != KSTV_OK) {
                        emit({{"error", "bad reference: " + rest}});
                        continue;
                    }
                    kstv_sheet_set_cell(g.sheet, c, r, space == std::string::npos ? "" : rest.substr(space + 1).c_str(), nullptr);
                } else if (op == "fill") {
                    std::istringstream p(rest);
                    std::string cell, colour;
                    p >> cell >> colour;
                    int32_t c = 0, r = 0;
                    if (parse_ref(cell, &c, &r) != KSTV_OK || colour.empty() ||
                        colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || colour.size() > 8) {
                        emit({{"error", "fill needs REF ARGB"}});
                        continue;
                    }
                    kestova::calc::CellStyle style = g.cell_style(c, r);
                    style.fill_color = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
                    g.cell_styles[kestova::calc::cell_key(c, r)] = style;
                } else if (op == "style") {
                    std::istringstream p(rest);
                    int32_t attribute = -1;
                    std::string value = "0";
                    p >> attribute >> value;
                    const bool hex = value.rfind("0x", 0) == 0 && value.size() > 2 &&
                                     value.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
                    const bool decimal = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
                    if (attribute < 0 || attribute > 22 || !(hex || decimal) || value.size() > 10) {
                        emit({{"error", "style needs ATTRIBUTE [VALUE]"}});
                        continue;
                    }
                    g.set_selection_style(attribute, static_cast<int32_t>(std::stoul(value, nullptr, 0)));
                } else if (op == "width") {
                    std::istringstream p(rest);
                    std::string col;
                    float px = 0;
                    p >> col >> px;
                    g.store_column_width(column_of(col), px);
                } else if (op == "hide") {
                    std::istringstream p(rest);
                    std::string what;
                    int32_t first = 0, last = -1;
                    p >> what >> first >> last;
                    (what == "rows" ? g.hidden_rows : g.hidden_cols).insert(first, last);
                } else if (op == "freeze") {
                    std::istringstream p(rest);
                    int32_t cols = 0, rows = 0;
                    p >> cols >> rows;
                    g.frozen_cols = std::clamp(cols, 0, kestova::calc::kMaxCol);
                    g.frozen_rows = std::clamp(rows, 0, kestova::calc::kMaxRow);
                    g.ensure_cursor_visible();
                } else if (op == "scroll") {
                    std::istringstream p(rest);
                    int32_t col = 0, row = 0;
                    p >> col >> row;
                    g.scroll_col = std::clamp(col, g.frozen_cols, kestova::calc::kMaxCol);
                    g.scroll_row = std::clamp(row, g.frozen_rows, kestova::calc::kMaxRow);
                    g.reveal_cursor = false;
                } else if (op == "select") {
                    const size_t colon = rest.find(':');
                    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
                    if (parse_ref(rest.substr(0, colon), &c0, &r0) != KSTV_OK ||
                        (colon != std::string::npos && parse_ref(rest.substr(colon + 1), &c1, &r1) != KSTV_OK)) {
                        emit({{"error", "bad reference: " + rest}});
                        continue;
                    }
                    g.set_active_cell(c0, r0);
                    if (colon != std::string::npos) g.extend_selection_to(c1, r1);
                } else if (op == "clip") {
                    const std::string text = unescape(rest);
                    kstv_ui_clipboard_set_text(text.data(), static_cast<int32_t>(text.size()));
                } else if (op == "answer") {
                    kestova::calc::test::DialogPlayer::add(kestova::calc::test::DialogPlayer::typed(unescape(rest)));
                } else if (op == "dialog") {
                    kestova::calc::test::DialogPlayer::add(dialog_keys(rest));
                } else if (op == "protect" || op == "track") {
                    if (rest != "on" && rest != "off") {
                        emit({{"error", op + " needs on or off"}});
                        continue;
                    }
                    (op == "protect" ? g.sheet_protected : g.track_changes) = rest == "on";
                } else {
                    emit({{"error", "unknown command: " + op}});
                    continue;
                }
                kstv_ui_test_pump(20);
                report_failures();
                if (main.window == nullptr) {
                    // The window closed: the lines after it have nothing to act on.
                    emit({{"closed", true}});
                    break;
                }
            }
            report_failures();
            kestova::calc::test::DialogPlayer::on_open() = nullptr;  // before the guard goes
        }
        kstv_ui_shutdown();
    }
    kstv_shutdown();
    return code;
}
