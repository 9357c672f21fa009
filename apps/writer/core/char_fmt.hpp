// The format of one byte of text, and its flag bits (also the paragraph-level text-style bits).
#pragma once

#include <cstdint>

#include "fmt_text.hpp"

namespace kestova::writer::records {

// Character format flag bits (also the paragraph-level text-style bits).
inline constexpr uint32_t kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kStrike = 0x8, kDoubleUnderline = 0x100,
                          kOverline = 0x200, kShadow = 0x400, kSmallCaps = 0x800;

// The format of a byte of text; the default is all zero and empty. Plain bytes to copy. The
// paragraph's rows hold it once per run of equal bytes (CharRuns).
struct CharFmt {
    uint32_t flags = 0;      // kBold, kItalic, ...
    uint32_t color = 0;      // 0 automatic
    uint32_t highlight = 0;  // 0 none
    int8_t baseline = 0;     // 1 superscript, -1 subscript
    FmtText font_family;     // empty: the default family
    FmtText link;            // hyperlink or media target; empty: none
    int32_t style = 0;       // 0 none, i + 1 for character style i
    float size = 0;          // points; 0: the paragraph's size
    bool operator==(const CharFmt&) const = default;
};

}  // namespace kestova::writer::records
