// ECMAScript-style expressions on PCRE2's 8-bit interpreter: see regex_engine.hpp.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "kernels/regex_engine.hpp"

#include <pcre2.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace kestova::compute::internal {

namespace {

// Budgets: a pattern of at most 64 KiB with at most 200 nested groups; a match attempt at one
// start position may take two million backtracking steps, nest 100000 deep and use 64 MiB of
// heap for its frames. The step limit restarts at every start position, so all matching of one
// expression also shares a budget of pattern items visited (counted through callouts).
constexpr PCRE2_SIZE kMaxPatternLength = 65536;
constexpr uint32_t kMaxGroupNesting = 200;
constexpr uint32_t kMatchLimit = 2000000;
constexpr uint32_t kDepthLimit = 100000;
constexpr uint32_t kHeapLimitKiB = 65536;
constexpr uint64_t kTotalSteps = 20000000;

// Counts visited pattern items; past the budget the match is abandoned.
int count_step(pcre2_callout_block*, void* data) {
    auto* steps = static_cast<uint64_t*>(data);
    return ++*steps > kTotalSteps ? PCRE2_ERROR_CALLOUT : 0;
}

// The ECMAScript reading of the grammar: \u and \x as ECMAScript writes them, a backreference to
// an unset group matching nothing, "$" only at the very end, "[]" and "[^]" allowed, no \C; the
// bytes are never UTF.
constexpr uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY |
                                     PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C | PCRE2_NEVER_UTF |
                                     PCRE2_NEVER_UCP | PCRE2_AUTO_CALLOUT;

}  // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    // One match block for every match of this expression: it keeps the matcher's frames, which
    // a block made for each match would allocate again each time.
    pcre2_match_data* data = nullptr;
    uint64_t steps = 0;  // shared by every match of this expression
    ~Impl() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

std::string RegexMatch::text(const std::string& subject, size_t group) const {
    if (group >= groups.size() || !groups[group].matched()) return std::string();
    return subject.substr(groups[group].begin, groups[group].end - groups[group].begin);
}

Regex::~Regex() = default;

std::unique_ptr<Regex> Regex::compile(const std::string& pattern, bool ignore_case) {
    if (pattern.size() > kMaxPatternLength) return nullptr;
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (!cc) throw std::bad_alloc();
    pcre2_set_max_pattern_length(cc, kMaxPatternLength);
    pcre2_set_parens_nest_limit(cc, kMaxGroupNesting);
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     kCompileOptions | (ignore_case ? PCRE2_CASELESS : 0u), &error, &offset, cc);
    pcre2_compile_context_free(cc);
    if (!code) return nullptr;
    std::unique_ptr<Regex> re(new Regex());
    re->impl_ = std::make_unique<Impl>();
    re->impl_->code = code;
    re->impl_->context = pcre2_match_context_create(nullptr);
    if (!re->impl_->context) throw std::bad_alloc();
    pcre2_set_match_limit(re->impl_->context, kMatchLimit);
    pcre2_set_depth_limit(re->impl_->context, kDepthLimit);
    pcre2_set_heap_limit(re->impl_->context, kHeapLimitKiB);
    pcre2_set_callout(re->impl_->context, count_step, &re->impl_->steps);
    re->impl_->data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!re->impl_->data) throw std::bad_alloc();
    uint32_t count = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &count);
    re->groups_ = count;
    return re;
}

bool Regex::run(const std::string& subject, size_t start, unsigned options, RegexMatch& m) const {
    pcre2_match_data* data = impl_->data;
    const int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start,
                               options, data, impl_->context);
    if (rc < 0) {
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
        // Match, depth and heap limits, and anything else the matcher refuses to finish.
        throw std::runtime_error(kRegexTooComplex);
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    m.groups.assign(groups_ + 1, RegexMatch::Span{});
    for (size_t g = 0; g <= groups_; ++g) {
        if (ov[2 * g] == PCRE2_UNSET) continue;
        m.groups[g].begin = ov[2 * g];
        m.groups[g].end = ov[2 * g + 1];
    }
    return true;
}

bool Regex::search(const std::string& subject, size_t start, RegexMatch& m) const {
    if (start > subject.size()) return false;
    return run(subject, start, 0, m);
}

bool Regex::match_nonempty_at(const std::string& subject, size_t pos, RegexMatch& m) const {
    if (pos > subject.size()) return false;
    return run(subject, pos, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, m);
}

bool expand_replacement(const std::string& replacement, const RegexMatch& m, const std::string& subject,
                        size_t group_count, CappedText& out) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string_view all(replacement);
    const RegexMatch::Span whole = m.groups.empty() ? RegexMatch::Span{} : m.groups[0];
    size_t literal = 0;  // start of the literal text not yet added
    // Adds the literal text before `at`, then the expansion of the "$" form that ends at `next`.
    auto flush = [&](size_t at, std::string_view expansion, size_t next) {
        const bool ok = out.append(all.substr(literal, at - literal)) && out.append(expansion);
        literal = next;
        return ok;
    };
    for (size_t i = 0; i + 1 < replacement.size(); ++i) {
        if (replacement[i] != '$') continue;
        const char next = replacement[i + 1];
        bool ok = true;
        if (next == '$') {
            ok = flush(i, "$", i + 2);
        } else if (next == '&') {
            ok = flush(i, m.text(subject, 0), i + 2);
        } else if (next == '`') {
            ok = flush(i, whole.matched() ? std::string_view(subject).substr(0, whole.begin) : "", i + 2);
        } else if (next == '\'') {
            ok = flush(i, whole.matched() ? std::string_view(subject).substr(whole.end) : "", i + 2);
        } else if (is_digit(next)) {
            size_t n = static_cast<size_t>(next - '0');
            size_t used = 1;
            if (i + 2 < replacement.size() && is_digit(replacement[i + 2])) {
                const size_t two = n * 10 + static_cast<size_t>(replacement[i + 2] - '0');
                if (two >= 1 && two <= group_count) {
                    n = two;
                    used = 2;
                }
            }
            if (n < 1 || n > group_count) continue;  // no such group: the "$" stays literal
            ok = flush(i, m.text(subject, n), i + 1 + used);
        } else {
            continue;
        }
        if (!ok) return false;
        i = literal - 1;
    }
    return out.append(all.substr(std::min(literal, all.size())));
}

}  // namespace kestova::compute::internal
