// Fitting a number in the General format into a given width, for every place that shows cells
// at a size (the grid, printed pages). A number is never cut mid-digit: it loses decimals, then
// turns scientific, and only when even that does not fit shows "###".
#pragma once

#include <functional>
#include <string>

namespace kestova::calc {

// How wide a text is drawn, in the unit of the width it has to fit.
using TextWidth = std::function<float(const std::string&)>;

// `text` is the General text of `value` (the engine's display). Returns it when it fits `width`;
// else the value rounded to the most decimals that fit (trailing zeros dropped, never rounded to
// a zero that the value is not); else scientific with the most mantissa decimals that fit, as
// 1.23E+06; else "###". A value that is not finite keeps its text.
std::string fit_general_number(double value, const std::string& text, float width, const TextWidth& measure);

}  // namespace kestova::calc
