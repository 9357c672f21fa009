// The assistant panel's quick operations on the slide's text, run at once on the UI thread. The
// keywords and the outline are computed here; summary, counts and bullets come from kstv_ai's
// text operations, the case changes from title_case and sentence_case. Their labels are in the UI
// language.
#pragma once

#include <cstdint>
#include <string>

#include "presentation.hpp"

namespace kestova::slides {

// The panel's kinds and their command ids ("ai.summarize" 1, "ai.wordcount" 2, "ai.title" 5,
// "ai.clear" 6, "ai.charcount" 8, "ai.sentence" 10, "ai.bullets" 11, "ai.keywords" 12,
// "ai.outline" 13). "Apply to slide" writes back the results of 5, 10, 11 and 13.
inline bool applies_to_slide(int32_t kind) { return kind == 5 || kind == 10 || kind == 11 || kind == 13; }

// "Keywords: " ("Palabras clave: ") and the eight most frequent words of more than 3 bytes (ASCII
// letters and digits lowered, bytes of 0x80 and above kept as they are, ties in order of first
// appearance), or "No keywords." ("Sin palabras clave.").
std::string slide_keywords(const std::string& text, bool spanish);

// One line per non-empty text line of the slide's boxes, in order: a title box's lines as they
// are, every other line after "  - ".
std::string slide_outline(const Slide& slide);

}  // namespace kestova::slides
