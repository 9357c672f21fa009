// What one screen paint laid out, kept for the next: where each paragraph started and ended, its
// line boxes and the pages begun inside it, with everything its layout read. A paragraph off
// screen whose inputs and starting place are unchanged takes its lines and pages from here
// without being measured again, so a keystroke lays out only the paragraph it changed (and those
// after it when its height changed) and draws only what is visible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

struct TextEditor::MemoInputs {
    uint64_t text_hash = 0;
    float avail_w = 0, font_px = 0;
    uint32_t text_style = 0;
    bool operator==(const MemoInputs&) const = default;
};

struct TextEditor::LayoutMemo {
    // The running layout at a paragraph's first line (after its space before) or past its end.
    struct Place {
        float y = 0, page_top = 0;
        int32_t page_index = 0, column = 0;
        int64_t line_number = 0;
        int32_t note_lines = 0;
        float page_x = 0, page_w = 0, page_h = 0;
        bool operator==(const Place&) const = default;
    };
    struct Para {
        bool reusable = false;  // no object or footnote anchored, no float beside it
        MemoInputs inputs;
        ParaFmt fmt;
        uint64_t runs_stamp = 0;  // its character runs, by stamp
        std::size_t run_bytes = 0;
        std::string label;
        Place start, end;
        uint32_t box_begin = 0, box_end = 0;    // its line boxes
        uint32_t page_begin = 0, page_end = 0;  // pages begun inside it
    };

    uint64_t layout = 0;  // what every paragraph's layout shares, as last recorded; 0 none
    bool usable = false;  // this paint may take paragraphs from the last one
    std::vector<Para> paras;
    std::vector<PageMark> pages;  // the last screen paint's pages

    // A usable paint writes its line boxes over the last paint's, in line_boxes itself: a
    // paragraph taken where its boxes already stand costs no copy. Past `high` line_boxes still
    // holds the last paint's boxes; the first box that would overwrite one a later paragraph may
    // take saves the rest of them in `tail` first.
    bool in_place = false;
    std::size_t cursor = 0;                      // boxes of this paint so far
    std::size_t high = 0;                        // line_boxes[0, high) may differ from the last paint's
    std::size_t tail_from = kNoTail;             // where `tail` starts among the last paint's boxes
    std::size_t needed_from = 0;                 // the last paint's boxes from here on may still be taken
    std::vector<LineBox> tail;
    static constexpr std::size_t kNoTail = ~std::size_t{0};
    std::vector<uint8_t> anchored;  // per paragraph of this paint: an image, table or chart
};

}  // namespace kestova::writer
