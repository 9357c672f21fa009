// The lines a wrapped cell's text is drawn in: broken at spaces within a width, at its own line
// breaks, and inside a word that is wider than the line by itself.
#pragma once

#include <string>
#include <vector>

#include "number_fit.hpp"

namespace kestova::calc {

// At most `max_lines` lines (at least one) of `text` no wider than `width` by `measure`, each
// without the spaces it was broken at; a line of one character wider than the width stays whole.
std::vector<std::string> wrap_cell_text(const std::string& text, float width, size_t max_lines, const TextWidth& measure);

}  // namespace kestova::calc
