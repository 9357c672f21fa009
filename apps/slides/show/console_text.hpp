// Texts of the show's screens: the clock format and the wrap of the presenter consoles' notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kstv_ui.h"

namespace kestova::slides {

// Minutes, a colon and two-digit seconds ("62:05"); minutes are not wrapped at 60.
std::string format_mm_ss(uint64_t ms);

// Cuts each paragraph of `text` into lines no wider than `width` in the UI face at `size`: back
// to the last space before the end (not the line's first character), else by whole characters;
// a paragraph whose first character alone is too wide goes on one line. One space at a cut is
// skipped. `line` gets each line's byte range and answers false to stop.
void console_wrap(kstv_canvas* c, const std::string& text, float size, float width,
                  const std::function<bool(size_t, size_t)>& line);

}  // namespace kestova::slides
