// Regular expressions of REGEXTEST, REGEXEXTRACT and REGEXREPLACE: the ECMAScript grammar over
// the UTF-8 bytes of a text ("." is one byte, ignoring case folds ASCII letters only), matched by
// PCRE2 with budgets on compilation and matching, so that no pattern can overflow the stack or
// run without end. The library itself stays inside this file's implementation.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kernels/text_limit.hpp"

namespace kestova::compute::internal {

// Thrown while matching when an expression exhausts its budget on a text.
inline constexpr const char* kRegexTooComplex = "regular expression too complex";

// One match: byte offsets [begin, end) of the whole match (group 0) and of every capture group;
// a group that took no part has begin = end = npos.
struct RegexMatch {
    struct Span {
        size_t begin = std::string::npos;
        size_t end = std::string::npos;
        bool matched() const { return begin != std::string::npos; }
    };
    std::vector<Span> groups;

    std::string text(const std::string& subject, size_t group) const;
};

class Regex {
public:
    // Null when the pattern does not compile (a syntax error, or beyond the length and nesting
    // budgets).
    static std::unique_ptr<Regex> compile(const std::string& pattern, bool ignore_case);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Capture groups of the expression (group 0 not counted).
    size_t group_count() const { return groups_; }

    // The first match at or after byte `start`. Throws std::runtime_error(kRegexTooComplex) when
    // the step budget of one start position, the depth or heap limit, or the step budget that
    // all matching of this object shares is exhausted. Not for use by two threads at once.
    bool search(const std::string& subject, size_t start, RegexMatch& m) const;

    // Every match from left to right as an iterator visits them: after an empty match, a
    // non-empty match at the same place is tried first, else the search goes on one byte later.
    // `visit` returns false to stop. Throws like search.
    template <typename Visit>
    void for_each_match(const std::string& subject, Visit visit) const {
        RegexMatch m;
        size_t pos = 0;
        bool after_empty = false;
        while (pos <= subject.size()) {
            bool found = false;
            if (after_empty) {
                found = match_nonempty_at(subject, pos, m);
                if (!found) {
                    if (pos >= subject.size()) return;
                    ++pos;
                }
            }
            if (!found && !search(subject, pos, m)) return;
            if (!visit(m)) return;
            after_empty = m.groups[0].begin == m.groups[0].end;
            pos = m.groups[0].end;
        }
    }

private:
    Regex() = default;
    bool run(const std::string& subject, size_t start, unsigned options, RegexMatch& m) const;
    bool match_nonempty_at(const std::string& subject, size_t pos, RegexMatch& m) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    size_t groups_ = 0;
};

// The replacement text of one match under the ECMAScript rules: "$&" the match, "$1".."$99" a
// group (two digits when that group exists, else one; a group beyond the count stays literal;
// an unset group is empty), "$`" the text before the match, "$'" the text after, "$$" one "$".
// It is added to `out`; false when that would pass the text limit.
bool expand_replacement(const std::string& replacement, const RegexMatch& m, const std::string& subject,
                        size_t group_count, CappedText& out);

}  // namespace kestova::compute::internal
