// The longest text a formula may build: 32,767 UTF-16 units, the cell limit of the workbook
// format, counted as the format counts them (a character beyond U+FFFF takes two). Every
// function that joins, repeats or replaces text (the "&" operator, CONCAT, CONCATENATE,
// TEXTJOIN, SUBSTITUTE, REPLACE, REGEXREPLACE, REPT, TEXT, ARRAYTOTEXT, VALUETOTEXT) measures a
// piece before it adds it and gives "#VALUE!" when the result would pass the limit, so no formula
// makes a buffer larger than a cell can hold, whatever it repeats or nests.
//
// A built text's length is the sum of its pieces' lengths; for well-formed UTF-8 that is the
// length of the whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::compute::internal {

inline constexpr int64_t kMaxTextUnits = 32767;

// UTF-16 units of a UTF-8 text whose characters are cut as utf8_chars cuts them: 2 for a
// character of four bytes, 1 for every other character (a stray byte included).
int64_t utf16_units(std::string_view s);

// True when the text is within the limit; texts of up to kMaxTextUnits bytes are not scanned.
bool within_text_limit(std::string_view s);

// A text assembled piece by piece that never passes the limit: a piece that would is refused,
// nothing of it is added and the builder stays refused.
class CappedText {
public:
    // Adds the piece; false (and the builder refused) when the text would pass the limit.
    bool append(std::string_view piece);
    // Adds the piece `times` times, measured once.
    bool append_repeated(std::string_view piece, int64_t times);

    bool refused() const { return refused_; }
    int64_t units() const { return units_; }
    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    bool admit(int64_t units);

    std::string text_;
    int64_t units_ = 0;
    bool refused_ = false;
};

}  // namespace kestova::compute::internal
