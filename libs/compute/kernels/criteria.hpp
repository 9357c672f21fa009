// Criteria written the way users write them in cells ("<=10", "ap*", "~*"), and the two
// wildcard matchers behind them.
//
// A criterion is read once (`Criterion::parse`) and then tested against many values; the
// free function `criteria_match` does both for one value. Matching never recurses and keeps
// at most one remembered star, so a test costs at most pattern length times text length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "value.hpp"

namespace kestova::compute::internal {

class Criterion {
public:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

    // Operators only at the very start (">=", "<=", "<>" before ">", "<", "="); a non-text
    // criterion is its own operand under "=". The operand text becomes a number only when it
    // is a plain decimal number (leading white space allowed, nothing after it); a text that is
    // exactly an error code ("#N/A") stands for that error under "=" and "<>".
    static Criterion parse(const Value& criterion);

    bool matches(const Value& v) const;

private:
    enum class Form { Compare, Wildcard };
    Op op_ = Op::Eq;
    Form form_ = Form::Compare;
    Value operand_;
    std::string pattern_;  // Wildcard: the operand text with its "~" escapes in place
};

// One value against one criterion (the criterion must not be an error value to make sense,
// though one is handled: it equals only the same error).
bool criteria_match(const Value& v, const Value& criterion);

// The whole text against the whole pattern (wildcard_match_text): "*" any run, "?" one character,
// "~" makes the next character literal (a final "~" is itself); letters without regard to case.
bool wildcard_match(const std::string& text, const std::string& pattern);

// The 0-based character position of the first match of the pattern inside the text at or after
// `start`, or -1. Both sequences hold one UTF-8 character per element (utf8_chars); the match
// must cover the pattern but only part of the text.
int64_t wildcard_find(const std::vector<std::string>& text, const std::vector<std::string>& pattern,
                      int64_t start);

// A plain decimal number with optional leading white space and sign, nothing after it ("5 " and
// "0x1A", "inf", "nan" are not); read whatever the process locale.
bool parse_criterion_number(const std::string& text, double& out);

}  // namespace kestova::compute::internal
