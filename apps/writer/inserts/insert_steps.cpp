/*
 * Carries out the steps the insert commands share: editing at the caret, formatting the paragraphs
 * made, and turning times, numbers and file paths into usable values. Functions that write several
 * pieces read the caret anew before each, so they rely on do_insert and do_split moving it along.
 * insert_at_caret and the insert_block functions open no edit group, which is left to the caller,
 * while split_at_caret, open_empty_paragraph and append_titled_list open their own. para_fmts runs
 * parallel to the paragraphs and must be synced after a split before a new entry is used.
 */
#include "insert_steps.hpp"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "kstv_platform/percent.hpp"
#include "para_ops.hpp"
#include "text_bytes.hpp"

namespace kestova::writer::inserts {

void replace_selection(TextEditor& e) {
    if (e.has_selection()) e.delete_selection();
}

void insert_at_caret(TextEditor& e, const std::string& text) {
    if (text.empty()) return;
    int32_t p = 0, o = 0;
    e.caret(&p, &o);
    e.do_insert(p, o, text.data(), static_cast<int32_t>(text.size()));
}

void insert_as_one_step(TextEditor& e, const std::string& text) {
    e.begin_edit_group();
    insert_at_caret(e, text);
    e.end_edit_group();
    e.repaint();
}

// Splits at each line feed and answers how many splits it made: "a\nb\n" makes two and leaves the
// caret in front of the text that followed it.
int32_t insert_block(TextEditor& e, const std::string& block) {
    int32_t splits = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = block.find('\n', start);
        insert_at_caret(e, block.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        int32_t p = 0, o = 0;
        e.caret(&p, &o);
        e.do_split(p, o);
        ++splits;
        start = end + 1;
    }
    return splits;
}

// The old first paragraph moves down by the number of splits and gets its format back there; those
// above it become plain. For "A\nB\n" entries 0 and 1 are reset and 2 takes the saved format. The
// block should end in a line feed, or its last line joins the old paragraph.
void insert_block_at_start(TextEditor& e, const std::string& block) {
    e.sync_para_fmts();
    const TextEditor::ParaFmt first = e.para_fmts.empty() ? TextEditor::ParaFmt{} : e.para_fmts.front();
    e.set_caret(0, 0);
    const int32_t made = insert_block(e, block);
    e.sync_para_fmts();
    for (int32_t i = 0; i < made && i < static_cast<int32_t>(e.para_fmts.size()); ++i)
        e.para_fmts[static_cast<size_t>(i)] = TextEditor::ParaFmt{};
    if (made < static_cast<int32_t>(e.para_fmts.size())) e.para_fmts[static_cast<size_t>(made)] = first;
}

int32_t split_at_caret(TextEditor& e, const std::string& text) {
    e.sync_para_fmts();
    e.begin_edit_group();
    replace_selection(e);
    int32_t p = 0, o = 0;
    e.caret(&p, &o);
    e.do_split(p, o);
    // The text goes in front of what followed the caret: "X" between "ab" and "cd" gives "ab" and
    // "Xcd".
    if (!text.empty()) e.do_insert(p + 1, 0, text.data(), static_cast<int32_t>(text.size()));
    e.end_edit_group();
    return p;
}

int32_t open_empty_paragraph(TextEditor& e) {
    e.sync_para_fmts();
    int32_t p = 0, o = 0;
    e.caret(&p, &o);
    e.begin_edit_group();
    e.do_split(p, o);
    // The second split, at offset 0, leaves p + 1 empty and moves the rest to p + 2.
    e.do_split(p + 1, 0);
    e.end_edit_group();
    return p;
}

void append_titled_list(TextEditor& e, const std::string& title, const std::vector<std::string>& entries) {
    const int32_t last = e.paragraph_count() - 1;
    e.begin_edit_group();
    e.do_split(last, e.paragraph_length(last));
    e.do_insert(last + 1, 0, title.data(), static_cast<int32_t>(title.size()));
    e.end_edit_group();
    // This leaves the caret at the end of the title, where the loop below starts splitting.
    make_heading_1(e, last + 1);
    e.begin_edit_group();
    for (const std::string& entry : entries) {
        int32_t p = 0, o = 0;
        e.caret(&p, &o);
        e.do_split(p, o);
        insert_at_caret(e, entry);
    }
    e.end_edit_group();
    e.clear_selection();
}

// The pointer reaches into the vector, so use it before paragraphs are added or removed.
TextEditor::ParaFmt* para_fmt(TextEditor& e, int32_t p) {
    e.sync_para_fmts();
    return p >= 0 && p < static_cast<int32_t>(e.para_fmts.size()) ? &e.para_fmts[static_cast<size_t>(p)] : nullptr;
}

void make_heading_1(TextEditor& e, int32_t p) {
    // Without a selection, only the caret's paragraph takes the style.
    e.clear_selection();
    e.set_caret(p, e.paragraph_length(p));
    e.for_each_selected_para(para_ops::set_style(1));
}

int32_t leading_int(const std::string& text, int32_t fallback) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return fallback;
    // std::from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
    if (text[i] == '+') ++i;
    int64_t v = 0;
    const auto [stop, error] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    // Too large even for 64 bits, so the sign picks the limit; the clamp below handles smaller
    // overflows such as "3000000000".
    if (error == std::errc::result_out_of_range) return text[i] == '-' ? INT32_MIN : INT32_MAX;
    if (error != std::errc() || stop == text.data() + i) return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void select_in_paragraph(TextEditor& e, int32_t paragraph, int32_t from, int32_t to) {
    e.anchor_para = paragraph;
    e.anchor_offset = from;
    e.set_caret(paragraph, to);
}

std::tm local_now(const TextEditor& e) {
    // A wall_time function, when set, takes the place of the system clock.
    time_t now = e.wall_time != nullptr ? e.wall_time(nullptr) : ::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

std::string format_date(const std::tm& t) {
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900, so 2 prints as 03 and 124 as 2024.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return text;
}

std::string format_time(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
    return text;
}

std::string format_date_time(const std::tm& t) { return format_date(t) + " " + format_time(t); }

std::string file_link(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        std::error_code ec;
        const std::filesystem::path made = std::filesystem::absolute(path, ec);
        // If the path cannot be made absolute, it is used as given.
        if (!ec) absolute = made.string();
    }
    return "file://" + kstv::platform::percent_encode(absolute, "/");
}

std::string file_name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension_of(const std::string& path) {
    // Searching the name alone keeps a dot in a folder name from counting: "/a.b/file" has no
    // extension.
    const std::string name = file_name_of(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : text_bytes::to_lower_copy(name.substr(dot + 1));
}

// Expects the form extension_of gives: lower case, without the dot.
bool is_picture_extension(const std::string& extension) {
    for (const char* known : {"png", "jpg", "jpeg", "bmp", "gif", "tif", "tiff"})
        if (extension == known) return true;
    return false;
}

}  // namespace kestova::writer::inserts
