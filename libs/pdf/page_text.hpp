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

class FileBytes;

// Where the cleaned text goes, piece by piece, as the pages are read.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view piece) = 0;
};

// Reads the pages of `file` (whose bytes start with "%PDF") and writes the cleaned UTF-8 text
// to `sink` as it goes: each page's text followed by a line break, white space folded. Returns
// the text's length, or 0 when the whole text looks like garbage and is dropped (the sink has
// then received bytes that are not the text).
std::uint64_t extract_text(const FileBytes& file, TextSink& sink);

// Folds white space of a text that arrives in pieces: no leading or trailing white space,
// single spaces between words, no space at either end of a line, at most one empty line in a
// row. Line feeds are held back until more text follows, so the trailing ones never appear.
class TextCleaner {
public:
    // Appends the folded form of `raw` to `out`.
    void feed(std::string_view raw, std::string& out);

    // The garbage test over everything written: more than 40 non-space bytes of which fewer
    // than 55% are letters, digits or bytes of 0x80 and above.
    bool looks_like_garbage() const { return total_ > 40 && good_ * 100 < total_ * 55; }
    std::uint64_t length() const { return length_; }

private:
    bool pending_space_ = false;
    bool wrote_ = false;  // a byte other than white space has been written
    int line_feeds_ = 0;  // in a row, since that byte
    int held_line_feeds_ = 0;
    std::uint64_t length_ = 0, total_ = 0, good_ = 0;
};

}  // namespace kstv::pdf
