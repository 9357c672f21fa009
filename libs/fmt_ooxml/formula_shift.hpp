// Moving the relative references of a formula text, for the followers of a shared formula.
#pragma once

#include <string>
#include <string_view>

namespace kestova::ooxml {

// `formula` with every relative A1 reference moved by `dr` rows and `dc` columns. String
// literals, text between apostrophes (quoted sheet names), function names (a candidate followed
// by "(") and names of four or more letters stay as they are; a reference that would leave the
// sheet is kept unchanged.
std::string shift_formula(std::string_view formula, int64_t dr, int64_t dc);

}  // namespace kestova::ooxml
