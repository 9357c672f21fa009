// The text of a PDF file's pages: page discovery, resources, content interpretation, clean-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kstv::pdf {

// The allowance of one extraction, for inflated stream bytes, for stored stream bytes handed
// out and for the text: a base for ordinary documents (a 50 MB text-heavy file inflates to
// about three times its size) plus a multiple of the file size, so the work and memory of a
// call stay in proportion to the file however many deflate bombs it holds or references.
constexpr std::uint64_t kBaseStreamBudget = 256ull << 20;
constexpr std::uint64_t kStreamBudgetPerFileByte = 8;

// The cleaned UTF-8 text of the PDF file bytes `file` (which start with "%PDF"): each page's
// text followed by a line break, white space folded, and empty when it looks like garbage.
std::string extract_text(std::string_view file);

// Folds white space: no leading or trailing white space, single spaces between words, no space
// at either end of a line, at most one empty line in a row.
void clean_text(std::string& text);

// True when the text has more than 40 non-space bytes of which fewer than 55% are letters,
// digits or bytes of 0x80 and above.
bool looks_like_garbage(std::string_view text);

}  // namespace kstv::pdf
