// The one table of step kinds: for each kind its label and the call that replays it with the
// step's fields as the export's arguments.
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "column_functions.hpp"
#include "computed_columns.hpp"
#include "loaders.hpp"
#include "merges.hpp"
#include "replay.hpp"
#include "step_list.hpp"

namespace kestova::query {
namespace {

// Labels are formatted into 160 bytes, so they hold at most 159.
std::string label(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string label(const char* format, ...) {
    char buf[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// An optional text argument: the field when its flag bit is set, else null.
const char* optional_text(const std::string& text, int32_t flags, int32_t bit) {
    return (flags & bit) ? text.c_str() : nullptr;
}

int32_t list_count(const std::vector<int32_t>& list) { return static_cast<int32_t>(list.size()); }

bool merge_uses_pairs(const QueryStep& s) { return s.int_list.size() >= 2 && s.int_list.size() % 2 == 0; }

// The second table of merges and appends, loaded from the step's text onto a temporary handle.
std::unique_ptr<kstv_query> stored_table(const QueryStep& s) {
    auto table = std::make_unique<kstv_query>();
    table->recording = false;
    if (!load_delimited(*table, s.table_text.c_str(), s.table_delimiter, s.table_header)) return nullptr;
    return table;
}

bool replay_conditional(kstv_query& q, const QueryStep& s) {
    const size_t unit = s.text_d.find('\x1F');
    const std::string then_text = s.text_d.substr(0, unit);
    const std::string else_text = unit == std::string::npos ? std::string() : s.text_d.substr(unit + 1);
    return conditional_column(q, s.text_a.c_str(), s.int_a, s.text_b.c_str(), s.text_c.c_str(),
                              optional_text(then_text, s.int_c, 1), optional_text(else_text, s.int_c, 2));
}

bool replay_merge(kstv_query& q, const QueryStep& s) {
    const auto right = stored_table(s);
    if (!right) return fail(q, "refresh: merge right table failed to parse");
    if (!merge_uses_pairs(s)) return merge(q, right.get(), s.int_a, s.int_b, s.text_a.c_str());
    std::vector<int32_t> left_keys, right_keys;
    for (size_t i = 0; i + 1 < s.int_list.size(); i += 2) {
        left_keys.push_back(s.int_list[i]);
        right_keys.push_back(s.int_list[i + 1]);
    }
    return merge_multi(q, right.get(), left_keys.data(), right_keys.data(), list_count(left_keys), s.text_a.c_str());
}

bool replay_append(kstv_query& q, const QueryStep& s) {
    const auto other = stored_table(s);
    if (!other) return fail(q, "refresh: append table failed to parse");
    return append_table(q, other.get());
}

bool replay_function_column(kstv_query& q, const QueryStep& s) {
    const int32_t n = s.int_a < 0 ? 0 : s.int_a;
    // Recorded steps carry two list entries per argument; a crafted count beyond that is refused
    // before anything is allocated for it.
    if (static_cast<uint64_t>(n) * 2 > s.int_list.size())
        return fail(q, "add_function_column: wrong argument count for '" + s.text_b + "'");
    std::vector<int32_t> flags(static_cast<size_t>(n)), columns(static_cast<size_t>(n));
    const std::vector<std::string> pieces = split_function_literals(s.text_c);
    std::vector<const char*> literals(static_cast<size_t>(n), nullptr);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        flags[i] = s.int_list[2 * i];
        columns[i] = s.int_list[2 * i + 1];
        if (i < pieces.size()) literals[i] = pieces[i].c_str();
    }
    if (n == 0) return add_function_column(q, s.text_a.c_str(), s.text_b.c_str(), nullptr, nullptr, nullptr, 0);
    return add_function_column(q, s.text_a.c_str(), s.text_b.c_str(), flags.data(), columns.data(), literals.data(), n);
}

struct StepKind {
    int32_t kind;
    std::string (*label)(const QueryStep&);
    bool (*replay)(kstv_query&, const QueryStep&);
};

const StepKind kStepKinds[] = {
    {0,
     [](const QueryStep& s) { return label("filter col %d %s %s", s.int_a, s.text_a.c_str(), s.text_b.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return filter_rows(q, s.int_a, s.text_a.c_str(), s.text_b.c_str()); }},
    {11, [](const QueryStep& s) { return label("conditional col \"%s\"", s.text_a.c_str()); }, replay_conditional},
    {17,
     [](const QueryStep& s) {
         if (s.int_list.size() < 4 || s.int_list.size() % 2)
             return label("merge %s on col %d=%d", s.text_a.c_str(), s.int_a, s.int_b);
         return label("merge %s on %d key cols", s.text_a.c_str(), static_cast<int>(s.int_list.size() / 2));
     },
     replay_merge},
    {20, [](const QueryStep&) { return label("append table"); }, replay_append},
    {21, [](const QueryStep& s) { return label("add computed col \"%s\" = %s", s.text_a.c_str(), s.text_b.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return add_computed(q, s.text_a.c_str(), s.text_b.c_str()); }},
    {30, [](const QueryStep& s) { return label("add mlang col \"%s\" = %s", s.text_a.c_str(), s.text_b.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return add_mlang(q, s.text_a.c_str(), s.text_b.c_str()); }},
    {31,
     [](const QueryStep& s) {
         return label("add func col \"%s\" = %s(%d arg)", s.text_a.c_str(), s.text_b.c_str(), s.int_a);
     },
     replay_function_column},
};

const StepKind* find_kind(int32_t kind) {
    for (const StepKind& k : kStepKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

}  // namespace

std::string step_label_text(const QueryStep& step) {
    const StepKind* kind = find_kind(step.kind);
    return kind ? kind->label(step) : "step";
}

bool replay_step(kstv_query& q, const QueryStep& step) {
    const StepKind* kind = find_kind(step.kind);
    if (!kind) return fail(q, "refresh: unknown step kind");
    return kind->replay(q, step);
}

}  // namespace kestova::query
