// The one table of step kinds: for each kind its label and the call that replays it with the
// step's fields as the export's arguments.
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "column_functions.hpp"
#include "column_transforms.hpp"
#include "column_types.hpp"
#include "computed_columns.hpp"
#include "grouping.hpp"
#include "loaders.hpp"
#include "merges.hpp"
#include "numbers.hpp"
#include "pivots.hpp"
#include "replacement.hpp"
#include "replay.hpp"
#include "reshaping.hpp"
#include "row_transforms.hpp"
#include "shaping.hpp"
#include "splits.hpp"
#include "step_list.hpp"

namespace kestova::query {
namespace {

// Labels are formatted into 160 bytes, so they hold at most 159.
std::string label(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf stays within the buffer size and ends the text with a null, so a long column name or
// expression shortens the label instead of overrunning the buffer.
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
    // A step's text field cannot be null itself, so the bit keeps "not given" apart from "given
    // but empty". With flags 2, bit 1 yields null and bit 2 the text. The pointer belongs to
    // `text`, which has to outlive the call it is passed to.
    return (flags & bit) ? text.c_str() : nullptr;
}

// data() of an empty vector need not be null, so null is returned explicitly; select_columns and
// dedupe_by refuse it as having no columns.
const int32_t* list_or_null(const std::vector<int32_t>& list) { return list.empty() ? nullptr : list.data(); }
int32_t list_count(const std::vector<int32_t>& list) { return static_cast<int32_t>(list.size()); }

// "all cols" for a negative column (or `all` in its place), else "col N".
std::string column_words(int32_t column, const char* all = "all cols") {
    // -1 gives "all cols" and 3 gives "col 3". The callers use c_str() of the returned string
    // inside the same expression as the label call, so the temporary lives until the label is
    // formatted.
    return column < 0 ? all : "col " + integer_text(column);
}

// The list holds left and right key columns by turns, so it can be used only with an even,
// non-zero length. For other lengths the merge falls back to the single pair in int_a and int_b.
bool merge_uses_pairs(const QueryStep& s) { return s.int_list.size() >= 2 && s.int_list.size() % 2 == 0; }

// The second table of merges and appends, loaded from the step's text onto a temporary handle.
std::unique_ptr<kstv_query> stored_table(const QueryStep& s) {
    // The table is parsed again from the text kept in the step, so a replay does not need the
    // handle that was merged or appended at first. The caller owns the result.
    auto table = std::make_unique<kstv_query>();
    // Cleared before the load, so the loader already runs with recording off on this short-lived
    // handle.
    table->recording = false;
    // Null means that the text did not parse; the two callers turn it into a message that names
    // their own step.
    if (!load_delimited(*table, s.table_text.c_str(), s.table_delimiter, s.table_header)) return nullptr;
    return table;
}

bool replay_conditional(kstv_query& q, const QueryStep& s) {
    // text_d holds both result texts with 0x1F between them: "yes", 0x1F, "no" gives "yes" and
    // "no". Without a separator substr takes the whole field as the first text and the second is
    // empty.
    const size_t unit = s.text_d.find('\x1F');
    const std::string then_text = s.text_d.substr(0, unit);
    const std::string else_text = unit == std::string::npos ? std::string() : s.text_d.substr(unit + 1);
    // Bits 1 and 2 of int_c say which of the two texts were given. The pointers lead into the
    // local strings above, which live until the call returns.
    return conditional_column(q, s.text_a.c_str(), s.int_a, s.text_b.c_str(), s.text_c.c_str(),
                              optional_text(then_text, s.int_c, 1), optional_text(else_text, s.int_c, 2));
}

bool replay_merge(kstv_query& q, const QueryStep& s) {
    // Holds the right table until this function returns, as the merges below are passed only a
    // plain pointer to it.
    const auto right = stored_table(s);
    if (!right) return fail(q, "refresh: merge right table failed to parse");
    if (!merge_uses_pairs(s)) return merge(q, right.get(), s.int_a, s.int_b, s.text_a.c_str());
    std::vector<int32_t> left_keys, right_keys;
    // Takes the list two entries at a time: 0, 2, 3, 1 gives the left keys 0 and 3 and the right
    // keys 2 and 1, so column 0 is matched with 2 and 3 with 1.
    for (size_t i = 0; i + 1 < s.int_list.size(); i += 2) {
        left_keys.push_back(s.int_list[i]);
        right_keys.push_back(s.int_list[i + 1]);
    }
    return merge_multi(q, right.get(), left_keys.data(), right_keys.data(), list_count(left_keys), s.text_a.c_str());
}

bool replay_append(kstv_query& q, const QueryStep& s) {
    // Like the merge's right table, this one is freed on return, after append_table has finished
    // with it.
    const auto other = stored_table(s);
    if (!other) return fail(q, "refresh: append table failed to parse");
    return append_table(q, other.get());
}

bool replay_function_column(kstv_query& q, const QueryStep& s) {
    // A negative count is taken as no arguments, which also keeps the conversions to unsigned
    // types below from turning it into a huge number.
    const int32_t n = s.int_a < 0 ? 0 : s.int_a;
    // Recorded steps carry two list entries per argument; a crafted count beyond that is refused
    // before anything is allocated for it.
    if (static_cast<uint64_t>(n) * 2 > s.int_list.size())
        return fail(q, "add_function_column: wrong argument count for '" + s.text_b + "'");
    std::vector<int32_t> flags(static_cast<size_t>(n)), columns(static_cast<size_t>(n));
    // The literal pointers below lead into these strings, so the vector must stay alive and
    // unchanged until the call is done.
    const std::vector<std::string> pieces = split_function_literals(s.text_c);
    // Starts as all null, so an argument for which text_c has no piece is passed without a
    // literal.
    std::vector<const char*> literals(static_cast<size_t>(n), nullptr);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        // The flag comes first and the column second: the list 1, 4, 0, 2 with n = 2 gives the
        // flags 1, 0 and the columns 4, 2.
        flags[i] = s.int_list[2 * i];
        columns[i] = s.int_list[2 * i + 1];
        if (i < pieces.size()) literals[i] = pieces[i].c_str();
    }
    // Without arguments the arrays are passed as null explicitly, since data() of an empty vector
    // may be either null or not.
    if (n == 0) return add_function_column(q, s.text_a.c_str(), s.text_b.c_str(), nullptr, nullptr, nullptr, 0);
    return add_function_column(q, s.text_a.c_str(), s.text_b.c_str(), flags.data(), columns.data(), literals.data(), n);
}

// One row of the table below. The members are plain function pointers, so a lambda used for them
// cannot capture anything and has to take all it needs from the step.
struct StepKind {
    // Has to equal the number the recording code puts into the step, such as 5 in dedupe. Changing
    // it on one side alone would leave those steps without their label and replay.
    int32_t kind;
    std::string (*label)(const QueryStep&);
    // Returns the result of the step function it calls. Functions such as sort_rows check their
    // arguments again here, so a step that no longer suits the table's columns fails instead of
    // being forced on it.
    bool (*replay)(kstv_query&, const QueryStep&);
};

// Labels are the kinds' formats with the step's fields; replays call the kind's export with the
// fields as its arguments, in the export's order.
const StepKind kStepKinds[] = {
    {0, [](const QueryStep& s) { return label("filter col %d %s %s", s.int_a, s.text_a.c_str(), s.text_b.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return filter_rows(q, s.int_a, s.text_a.c_str(), s.text_b.c_str()); }},
    {1, [](const QueryStep& s) { return label("sort col %d %s", s.int_a, s.int_b ? "desc" : "asc"); },
     [](kstv_query& q, const QueryStep& s) { return sort_rows(q, s.int_a, s.int_b); }},
    {2, [](const QueryStep& s) { return label("keep %d column(s)", list_count(s.int_list)); },
     [](kstv_query& q, const QueryStep& s) { return select_columns(q, list_or_null(s.int_list), list_count(s.int_list)); }},
    {3, [](const QueryStep& s) { return label("remove col %d", s.int_a); },
     [](kstv_query& q, const QueryStep& s) { return remove_column(q, s.int_a); }},
    {4, [](const QueryStep& s) { return label("rename col %d -> %s", s.int_a, s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return rename_column(q, s.int_a, s.text_a.c_str()); }},
    {5, [](const QueryStep&) { return label("remove duplicates"); },
     [](kstv_query& q, const QueryStep&) { return dedupe(q); }},
    {6, [](const QueryStep& s) { return label("trim %s", column_words(s.int_a).c_str()); },
     [](kstv_query& q, const QueryStep& s) { return trim_column(q, s.int_a); }},
    {7, [](const QueryStep& s) { return label("split col %d on \"%s\"", s.int_a, s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return split_column(q, s.int_a, s.text_a.c_str()); }},
    {8, [](const QueryStep& s) { return label("group by col %d, %s col %d", s.int_a, s.text_a.c_str(), s.int_b); },
     [](kstv_query& q, const QueryStep& s) { return group_by(q, s.int_a, s.int_b, s.text_a.c_str()); }},
    {9, [](const QueryStep& s) { return label("fill down col %d", s.int_a); },
     [](kstv_query& q, const QueryStep& s) { return fill_down(q, s.int_a); }},
    {10, [](const QueryStep& s) { return label("fill up col %d", s.int_a); },
     [](kstv_query& q, const QueryStep& s) { return fill_up(q, s.int_a); }},
    {11, [](const QueryStep& s) { return label("conditional col \"%s\"", s.text_a.c_str()); }, replay_conditional},
    {12, [](const QueryStep& s) { return label("combine -> \"%s\"", s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) {
         // Bit 1 of int_c keeps an empty text_b apart from one that was not given.
         return combine_columns(q, s.text_a.c_str(), list_or_null(s.int_list), list_count(s.int_list),
                                optional_text(s.text_b, s.int_c, 1));
     }},
    {13, [](const QueryStep& s) { return label("text %s %s", s.text_a.c_str(), column_words(s.int_a).c_str()); },
     [](kstv_query& q, const QueryStep& s) { return transform_text(q, s.int_a, s.text_a.c_str()); }},
    {14, [](const QueryStep& s) { return label("round col %d to %d dp (%s)", s.int_a, s.int_b, s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return round_column(q, s.int_a, s.int_b, s.text_a.c_str()); }},
    {15, [](const QueryStep& s) { return label("unpivot (%d id col(s))", list_count(s.int_list)); },
     [](kstv_query& q, const QueryStep& s) {
         // The two names have separate bits, 1 for the attribute name and 2 for the value name.
         // With int_c at 2 the attribute name is passed as null and the value name as recorded.
         return unpivot(q, list_or_null(s.int_list), list_count(s.int_list), optional_text(s.text_a, s.int_c, 1),
                        optional_text(s.text_b, s.int_c, 2));
     }},
    {16, [](const QueryStep& s) { return label("pivot key %d attr %d val %d", s.int_a, s.int_b, s.int_c); },
     [](kstv_query& q, const QueryStep& s) { return pivot(q, s.int_a, s.int_b, s.int_c); }},
    {17,
     [](const QueryStep& s) {
         // A list with one pair, or with an odd length, is labelled by int_a and int_b. From two
         // pairs on the label gives their number: 4 entries read as "on 2 key cols".
         if (s.int_list.size() < 4 || s.int_list.size() % 2)
             return label("merge %s on col %d=%d", s.text_a.c_str(), s.int_a, s.int_b);
         // The cast is needed because %d expects an int, while size() has the wider type size_t.
         return label("merge %s on %d key cols", s.text_a.c_str(), static_cast<int>(s.int_list.size() / 2));
     },
     replay_merge},
    {18, [](const QueryStep& s) { return label("replace \"%s\" in %s", s.text_a.c_str(), column_words(s.int_a).c_str()); },
     [](kstv_query& q, const QueryStep& s) {
         return replace_text(q, s.int_a, s.text_a.c_str(), optional_text(s.text_b, s.int_c, 1));
     }},
    {19, [](const QueryStep& s) { return label("add col \"%s\" = %s(col %d)", s.text_a.c_str(), s.text_b.c_str(), s.int_a); },
     [](kstv_query& q, const QueryStep& s) {
         return add_column(q, s.text_a.c_str(), s.int_a, s.text_b.c_str(), optional_text(s.text_c, s.int_c, 1));
     }},
    {20, [](const QueryStep&) { return label("append table"); }, replay_append},
    {21, [](const QueryStep& s) { return label("add computed col \"%s\" = %s", s.text_a.c_str(), s.text_b.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return add_computed(q, s.text_a.c_str(), s.text_b.c_str()); }},
    {22, [](const QueryStep& s) { return label("set col %d type %s", s.int_a, s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return set_column_type(q, s.int_a, s.text_a.c_str()); }},
    {23, [](const QueryStep&) { return label("reverse rows"); },
     [](kstv_query& q, const QueryStep&) { return reverse_rows(q); }},
    {24, [](const QueryStep& s) { return label("remove duplicates by %d key col(s)", list_count(s.int_list)); },
     [](kstv_query& q, const QueryStep& s) { return dedupe_by(q, list_or_null(s.int_list), list_count(s.int_list)); }},
    {25,
     [](const QueryStep& s) {
         // Tests the same mark as the replay below, so the label and the replay agree on whether
         // the list or the width applies.
         if (s.int_c == 1) return label("split col %d at %d position(s)", s.int_a, list_count(s.int_list));
         return label("split col %d every %d char(s)", s.int_a, s.int_b);
     },
     [](kstv_query& q, const QueryStep& s) {
         // Width 0 is passed because the positions decide here. If none of them is above 0, the
         // texts stay whole, as they did when the step was recorded.
         if (s.int_c == 1) return split_column_at(q, s.int_a, 0, list_or_null(s.int_list), list_count(s.int_list));
         // A null list with count 0 selects the width mode of split_column_at, which then refuses
         // a width below 1.
         return split_column_at(q, s.int_a, s.int_b, nullptr, 0);
     }},
    {26,
     [](const QueryStep& s) {
         // Start and step are shown as the texts held in the step, not parsed and formatted again.
         return label("add index col \"%s\" (start %s step %s)", s.text_a.c_str(), s.text_b.c_str(), s.text_c.c_str());
     },
     [](kstv_query& q, const QueryStep& s) {
         // Both numbers are kept as text and parsed here. One that does not read as a number falls
         // back to its default, so two unreadable texts would number from 0 in steps of 1.
         return add_index_column(q, s.text_a.c_str(), parse_number_strict(s.text_b).value_or(0.0),
                                 parse_number_strict(s.text_c).value_or(1.0), s.int_a);
     }},
    {27, [](const QueryStep& s) { return label("transpose%s", s.int_a ? " (headers in row)" : ""); },
     [](kstv_query& q, const QueryStep& s) { return transpose(q, s.int_a); }},
    {28, [](const QueryStep& s) { return label("pivot %s key %d attr %d val %d", s.text_a.c_str(), s.int_a, s.int_b, s.int_c); },
     [](kstv_query& q, const QueryStep& s) { return pivot_agg(q, s.int_a, s.int_b, s.int_c, s.text_a.c_str()); }},
    {29, [](const QueryStep& s) { return label("set col %d type %s", s.int_a, s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return set_column_datetime(q, s.int_a, s.text_a.c_str(), s.int_b); }},
    {30, [](const QueryStep& s) { return label("add mlang col \"%s\" = %s", s.text_a.c_str(), s.text_b.c_str()); },
     [](kstv_query& q, const QueryStep& s) { return add_mlang(q, s.text_a.c_str(), s.text_b.c_str()); }},
    {31,
     [](const QueryStep& s) {
         // Shows the recorded argument count as it is, while the replay reads a negative one as 0.
         return label("add func col \"%s\" = %s(%d arg)", s.text_a.c_str(), s.text_b.c_str(), s.int_a);
     },
     replay_function_column},
    {32, [](const QueryStep& s) { return label("pivot+ %s key %d attr %d val %d", s.text_a.c_str(), s.int_a, s.int_b, s.int_c); },
     [](kstv_query& q, const QueryStep& s) { return pivot_adv(q, s.int_a, s.int_b, s.int_c, s.text_a.c_str()); }},
    {1000, [](const QueryStep& s) { return label("keep rows %s (off %d, n %d)", s.text_a.c_str(), s.int_a, s.int_b); },
     [](kstv_query& q, const QueryStep& s) { return keep_rows(q, s.text_a.c_str(), s.int_a, s.int_b); }},
    {1001, [](const QueryStep& s) { return label("set col %d type %s%s", s.int_a, s.text_a.c_str(), s.int_b ? " (strict)" : ""); },
     [](kstv_query& q, const QueryStep& s) { return set_column_type_ex(q, s.int_a, s.text_a.c_str(), s.int_b); }},
    {1002, [](const QueryStep& s) { return label("set null row %d col %d", s.int_a, s.int_b); },
     [](kstv_query& q, const QueryStep& s) { return set_cell_null(q, s.int_a, s.int_b); }},
    {1010, [](const QueryStep& s) { return label("replace errors in %s", column_words(s.int_a).c_str()); },
     [](kstv_query& q, const QueryStep& s) { return replace_errors(q, s.int_a, s.int_c ? s.text_a.c_str() : nullptr); }},
    {1011,
     [](const QueryStep& s) {
         // "any col" replaces the usual "all cols", because with a negative column one error
         // anywhere in the row is enough to keep or remove it.
         return label("%s errors in %s", s.int_b ? "keep" : "remove", column_words(s.int_a, "any col").c_str());
     },
     [](kstv_query& q, const QueryStep& s) { return s.int_b ? keep_errors(q, s.int_a) : remove_errors(q, s.int_a); }},
    {1012, [](const QueryStep&) { return label("remove blank rows"); },
     [](kstv_query& q, const QueryStep&) { return remove_blank_rows(q); }},
    {1013, [](const QueryStep& s) { return label("try col %d as number otherwise \"%s\"", s.int_a, s.text_a.c_str()); },
     [](kstv_query& q, const QueryStep& s) {
         // A non-zero int_c means that a fallback text was given, even an empty one; otherwise
         // null is passed.
         return try_otherwise_number(q, s.int_a, s.int_c ? s.text_a.c_str() : nullptr);
     }},
    {1020,
     [](const QueryStep& s) { return label("group nested (%d key col(s))", s.int_list.empty() ? 0 : s.int_list.front()); },
     replay_group_nested},
};

// Searches the table from the start, so a kind must appear in it once: a second entry with the
// same number would never be reached. Null means an unknown kind, which the two callers handle
// differently.
const StepKind* find_kind(int32_t kind) {
    for (const StepKind& k : kStepKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

}  // namespace

// Labelling does not fail: a kind that is not in the table gets the plain word "step", so a list
// of steps can still be shown in full.
std::string step_label_text(const QueryStep& step) {
    const StepKind* kind = find_kind(step.kind);
    return kind ? kind->label(step) : "step";
}

// Unlike a label, a replay cannot pass over an unknown kind, since the steps after it would then
// work on a different table from the one they were recorded on.
bool replay_step(kstv_query& q, const QueryStep& step) {
    const StepKind* kind = find_kind(step.kind);
    if (!kind) return fail(q, "refresh: unknown step kind");
    return kind->replay(q, step);
}

}  // namespace kestova::query
