// Splitting a call into argument lists and reading arguments: reference arguments cell by cell,
// other arguments by evaluation, numbers gathered under the two counting rules.
#include <algorithm>
#include <cmath>

#include "engine.hpp"

namespace kestova::compute::internal {

namespace {

// Records a reference argument in the analysis record: one cell, or one rectangle.
void note_reference(Engine& e, const TokenVector& arg, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    // A null refs turns recording off, which eval_array_arg_with_tail uses to keep an inner read
    // from recording its range a second time.
    if (!e.refs) return;
    // One token is a single cell and the second corner is ignored. For a range the sheet comes
    // from the token of the first corner alone.
    if (arg.size() == 1) e.refs->cells.push_back(CellRef{c1, r1, arg[0].sheet});
    else e.refs->ranges.push_back(RangeRef{c1, r1, c2, r2, arg[0].sheet});
}

}  // namespace

// Gathers tokens up to the parenthesis that closes the call and consumes it, so the cursor ends
// just after it. The caller has already consumed the opening one. An immediate closing parenthesis
// gives no arguments, while "(,)" gives two empty ones and "(a,)" gives a and an empty one.
Args Engine::split_args() {
    Args args;
    if (cur().kind == TokKind::End) {
        fail("expected )");
        return args;
    }
    TokenVector current;
    int nesting = 0;
    bool seen_comma = false;
    for (;;) {
        const Tok& t = cur();
        if (t.kind == TokKind::End) {
            fail("expected )");
            // The arguments gathered so far are returned even after the failure, so the list alone
            // does not tell a caller that the parenthesis was missing.
            if (!current.empty() || seen_comma) args.push_back(std::move(current));
            return args;
        }
        if (t.kind == TokKind::RParen && nesting == 0) {
            advance();
            break;
        }
        if (t.kind == TokKind::Comma && nesting == 0) {
            seen_comma = true;
            args.push_back(std::move(current));
            // A moved-from container has no guaranteed content, so the next argument starts from a
            // fresh one.
            current = TokenVector();
            advance();
            continue;
        }
        // Parentheses and braces share one depth count, which keeps the commas of nested calls and
        // array constants inside their argument: the tokens of "1,{2,3})" give the two arguments 1
        // and {2,3}. A closing parenthesis at depth 0 has already left the loop, so only the brace
        // needs the guard against going below 0.
        if (t.kind == TokKind::LParen || t.kind == TokKind::LBrace) ++nesting;
        else if (t.kind == TokKind::RParen) --nesting;
        else if (t.kind == TokKind::RBrace && nesting > 0) --nesting;
        current.push_back(t);
        advance();
    }
    if (!current.empty() || seen_comma) args.push_back(std::move(current));
    return args;
}

// Splits a token list that has no closing parenthesis of its own: reaching the end is the normal
// finish, not a failure. Empty arguments follow the same rule as in split_args.
Args Engine::split_inner_args() {
    Args args;
    if (cur().kind == TokKind::End) return args;
    TokenVector current;
    int nesting = 0;
    bool seen_comma = false;
    while (cur().kind != TokKind::End) {
        const Tok& t = cur();
        if (t.kind == TokKind::Comma && nesting == 0) {
            seen_comma = true;
            args.push_back(std::move(current));
            current = TokenVector();
        } else {
            if (t.kind == TokKind::LParen || t.kind == TokKind::LBrace) ++nesting;
            else if ((t.kind == TokKind::RParen || t.kind == TokKind::RBrace) && nesting > 0) --nesting;
            current.push_back(t);
        }
        advance();
    }
    if (!current.empty() || seen_comma) args.push_back(std::move(current));
    return args;
}

std::string token_sheet(const TokenVector& arg) { return arg.empty() ? std::string() : arg[0].sheet; }

// Gives inclusive bounds with c1 <= c2 and r1 <= r2. False means either that the argument is not a
// reference or that its text does not parse, so callers that need the difference test the shape
// separately.
bool ref_bounds(const Engine&, const TokenVector& arg, int32_t& c1, int32_t& r1, int32_t& c2,
                int32_t& r2) {
    if (is_single_reference(arg)) {
        if (!parse_cell_ref(arg[0].text, c1, r1)) return false;
        c2 = c1;
        r2 = r1;
        return true;
    }
    if (!is_simple_range(arg)) return false;
    int32_t a = 0, b = 0, c = 0, d = 0;
    // A range is three tokens, with the corners at 0 and 2 and the separator between them.
    if (!parse_cell_ref(arg[0].text, a, b) || !parse_cell_ref(arg[2].text, c, d)) return false;
    // Columns and rows are ordered independently, so B5:A2 and A5:B2 both give the bounds of
    // A2:B5. The size calculations and loops over the bounds rely on this order.
    c1 = std::min(a, c);
    c2 = std::max(a, c);
    r1 = std::min(b, d);
    r2 = std::max(b, d);
    return true;
}

// An argument's value as an array: an array as it is, any other value as one element.
static void array_of_value(Value v, ArrayData& out) {
    // A value of array kind that carries no data falls through and becomes a single element.
    if (v.is_array() && v.arr) {
        out = *v.arr;
        return;
    }
    out.rows = 1;
    out.cols = 1;
    out.values.assign(1, std::move(v));
}

// False is returned only for a reference whose text does not parse. An error from evaluation comes
// back as an element of the array, with true.
bool Engine::eval_array_arg(const TokenVector& arg, ArrayData& out) {
    if (!is_single_reference(arg) && !is_simple_range(arg)) {
        array_of_value(eval_arg(arg), out);
        return true;
    }
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(*this, arg, c1, r1, c2, r2)) return false;
    note_reference(*this, arg, c1, r1, c2, r2);
    // A range above the cap is answered by one #NUM! element instead of being read. It has been
    // recorded by then, so the analysis record still holds the reference.
    if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) {
        out.rows = 1;
        out.cols = 1;
        out.values.assign(1, Value::error("#NUM!"));
        return true;
    }
    const std::string& sheet = arg[0].sheet;
    // Both bounds are inclusive, so rows 2 to 5 make 4 rows.
    out.rows = r2 - r1 + 1;
    out.cols = c2 - c1 + 1;
    out.values.clear();
    read_block(sheet, c1, r1, c2, r2, out.values);
    return true;
}

bool Engine::eval_array_arg_with_tail(const TokenVector& arg, ArrayData& out) {
    if (!is_single_reference(arg) && !is_simple_range(arg)) {
        array_of_value(eval_arg_with_tail(arg), out);
        return true;
    }
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(*this, arg, c1, r1, c2, r2)) return false;
    // These cases are handed over before anything is recorded here, because eval_array_arg records
    // the reference itself.
    if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells || arg.size() == 1) return eval_array_arg(arg, out);
    note_reference(*this, arg, c1, r1, c2, r2);
    FormulaRefs* const saved = refs;  // recorded once, above
    refs = nullptr;
    Value v = range_value_with_tail(arg[0].sheet, c1, r1, c2, r2);
    refs = saved;
    array_of_value(std::move(v), out);
    return true;
}

// References take the tail path; only other expressions are evaluated with runs. A caller has to
// handle both runs and a tail in the result.
bool Engine::eval_array_arg_with_runs(const TokenVector& arg, ArrayData& out) {
    if (is_single_reference(arg) || is_simple_range(arg)) return eval_array_arg_with_tail(arg, out);
    array_of_value(eval_arg_with_runs(arg), out);
    return true;
}

// Reads a reference into a flat list. The cap is tested before recording, so unlike in
// eval_array_arg a range that is too large leaves no record. Its false result looks the same as
// that of a bad reference or a non-reference; host_arg_text calls ref_bounds again to tell them
// apart.
bool Engine::range_values(const TokenVector& arg, std::vector<Value>& out) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ref_bounds(*this, arg, c1, r1, c2, r2)) return false;
    if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) return false;
    note_reference(*this, arg, c1, r1, c2, r2);
    read_block(arg[0].sheet, c1, r1, c2, r2, out);
    return true;
}

// Applies the A rule to one value: numbers count as they are and a text counts as 0, even one that
// reads as a number. The values 3, "x" and blank therefore append 3 and 0. An error is returned
// for the caller to pass on; an empty Value means success.
Value push_value_a(std::vector<double>& out, const Value& v) {
    switch (v.kind) {
        case Value::Error:
            return v;
        case Value::Number:
            out.push_back(v.num);
            break;
        case Value::Text:
            out.push_back(0.0);
            break;
        case Value::Lambda: {
            double x = 0;
            // A value of this kind that does not convert is skipped without an error.
            if (to_number(v, x)) out.push_back(x);
            break;
        }
        default:
            break;
    }
    return Value();
}

namespace {

// The shared walk of the collectors; `text_as_zero` selects the A rule. With `repeated_zeros`, a
// repeated row whose numbers are all zero is counted there rather than appended.
Value collect(Engine& e, const Args& args, std::vector<double>& out, bool text_as_zero,
              int64_t* repeated_zeros = nullptr) {
    // Arguments are taken in order and the first error met ends the walk. The list may then
    // already hold numbers from before the error.
    for (const TokenVector& arg : args) {
        if (is_single_reference(arg) || is_simple_range(arg)) {
            int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (!ref_bounds(e, arg, c1, r1, c2, r2)) return Value::error("#REF!");
            if (e.refs) {
                if (arg.size() == 1) e.refs->cells.push_back(CellRef{c1, r1, arg[0].sheet});
                else e.refs->ranges.push_back(RangeRef{c1, r1, c2, r2, arg[0].sheet});
            }
            const std::string& sheet = arg[0].sheet;
            // Large ranges try the number scanner first, then the scanner of occupied cells, then
            // the walk over single cells. A scanner that returns false hands the range to the next
            // way.
            if (e.number_scanner && e.cell_getter && range_cell_count(c1, r1, c2, r2) > kSparseReadCells) {
                Value error;
                if ((*e.number_scanner)(sheet, c1, r1, c2, r2, text_as_zero, out, error)) {
                    if (error.is_error()) return error;
                    continue;
                }
            }
            if (e.range_scanner && e.cell_getter &&
                range_cell_count(c1, r1, c2, r2) > kSparseReadCells) {
                // Only the occupied cells of a large range count; blanks add nothing.
                std::vector<Value> occupied;
                if ((*e.range_scanner)(sheet, c1, r1, c2, r2, occupied)) {
                    for (const Value& v : occupied) {
                        if (text_as_zero) {
                            Value err = push_value_a(out, v);
                            if (err.is_error()) return err;
                        } else if (v.is_error()) {
                            return v;
                        } else if (v.is_number()) {
                            out.push_back(v.num);
                        }
                    }
                    continue;
                }
            }
            // The cap binds only the cell-by-cell walk: a range answered by a scanner has already
            // moved on to the next argument, whatever its size.
            if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) return Value::error("#NUM!");
            // Cells are read down each column, so A1:B2 gives A1, A2, B1, B2. The order decides
            // which error is returned and the order in which the numbers are later added.
            for (int32_t c = c1; c <= c2; ++c) {
                for (int32_t r = r1; r <= r2; ++r) {
                    Value v = e.read_cell(sheet, c, r);
                    if (text_as_zero) {
                        Value err = push_value_a(out, v);
                        if (err.is_error()) return err;
                    } else if (v.is_error()) {
                        return v;
                    } else if (v.is_number()) {
                        out.push_back(v.num);
                    }
                }
            }
            continue;
        }
        Value v = e.eval_arg_with_runs(arg);
        if (v.is_error()) return v;
        if (v.is_array()) {
            if (!v.arr) continue;
            // Elements of an array follow the rule for cells: without the A rule a text is
            // skipped, not converted.
            auto take = [text_as_zero](std::vector<double>& to, const Value& el) {
                if (text_as_zero) return push_value_a(to, el);
                if (el.is_error()) return el;
                if (el.is_number()) to.push_back(el.num);
                return Value();
            };
            // Row-major: the stored elements before each run and its laps, the stored elements
            // after the last, then the tail's rows. A lap or tail row repeated gives its numbers again each
            // time (an error in it is the first one met after the elements before it).
            const ArrayData& a = *v.arr;
            auto take_range = [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i) {
                    Value err = take(out, a.values[i]);
                    if (err.is_error()) return err;
                }
                return Value();
            };
            // The lap is filtered once and its numbers are then repeated: a lap of 1, "x", 2 taken
            // three times without the A rule appends 1, 2, 1, 2, 1, 2.
            auto take_repeats = [&](const std::vector<Value>& lap, int64_t repeats) {
                std::vector<double> row;
                for (const Value& el : lap) {
                    Value err = take(row, el);
                    if (err.is_error()) return err;
                }
                // Two zeros repeated 1000 times add 2000 to the count and nothing to the list.
                // Negative zero is left out of this shortcut because a bare count would lose its
                // sign. A lap without numbers also passes the test and adds 0.
                if (repeated_zeros && std::all_of(row.begin(), row.end(), [](double x) { return x == 0 && !std::signbit(x); })) {
                    *repeated_zeros += static_cast<int64_t>(row.size()) * repeats;
                } else if (row.size() == 1) {
                    out.insert(out.end(), static_cast<size_t>(repeats), row.front());
                } else if (!row.empty()) {
                    // Reserving the full size first avoids repeated reallocation while the laps
                    // are appended.
                    out.reserve(out.size() + row.size() * static_cast<size_t>(repeats));
                    for (int64_t r = 0; r < repeats; ++r) out.insert(out.end(), row.begin(), row.end());
                }
                return Value();
            };
            size_t from = 0;
            Value err;
            for (const ArrayData::Run& r : a.runs) {
                // The start is a position in the written-out array; taking off `before` gives the
                // index among the stored values. A start of 10 with 6 before it means that the run
                // follows stored element 3.
                const auto to = static_cast<size_t>(r.start - r.before);
                err = take_range(from, to);
                // The length counts elements, not laps: a length of 12 with a lap of 3 is 4
                // repeats. The lap must not be empty, or this divides by zero.
                if (!err.is_error()) err = take_repeats(r.lap, r.length / static_cast<int64_t>(r.lap.size()));
                if (err.is_error()) return err;
                from = to;
            }
            err = take_range(from, a.values.size());
            if (!err.is_error() && !a.tail.empty()) err = take_repeats(a.tail, a.tail_rows());
            if (err.is_error()) return err;
            continue;
        }
        if (v.is_empty()) continue;
        if (text_as_zero) {
            Value err = push_value_a(out, v);
            if (err.is_error()) return err;
            continue;
        }
        double x = 0;
        // A text given directly as an argument must convert to a number or the whole collection
        // fails, whereas a text in a cell or an array is passed over.
        if (!to_number(v, x)) return Value::error("#VALUE!");
        out.push_back(x);
    }
    return Value();
}

}  // namespace

Value Engine::collect_numbers(const Args& args, std::vector<double>& out) {
    return collect(*this, args, out, false);
}

// The count is added to, not reset, so the caller sets its starting value. Zeros outside repeated
// laps still go to the list, and a count of numbers has to include both.
Value Engine::collect_numbers_counting_zeros(const Args& args, std::vector<double>& out, int64_t& repeated_zeros) {
    return collect(*this, args, out, false, &repeated_zeros);
}

Value Engine::collect_numbers_a(const Args& args, std::vector<double>& out) {
    return collect(*this, args, out, true);
}

// Joins the texts of one argument with single spaces, so "a", blank and 3 give "a 3". Calls that
// share first_error form a chain: once it holds an error, later calls return an empty text without
// evaluating anything. A missing argument gives an empty text and no error.
std::string host_arg_text(const Args& args, Value& first_error, Engine& e, size_t i) {
    if (i >= args.size() || args[i].empty() || first_error.is_error()) return std::string();
    std::vector<Value> values;
    const TokenVector& arg = args[i];
    if (!e.range_values(arg, values)) {
        values.clear();
        if (is_single_reference(arg) || is_simple_range(arg)) {
            // A reference that cannot be read (bad text, or above the range cap).
            int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            // Bounds that can be found mean that the range was refused for its size; otherwise its
            // text did not parse.
            first_error = Value::error(ref_bounds(e, arg, c1, r1, c2, r2) ? "#NUM!" : "#REF!");
            return std::string();
        }
        Value v = e.eval_arg(arg);
        if (v.is_error()) {
            first_error = std::move(v);
            return std::string();
        }
        if (v.is_array() && v.arr) values = v.arr->values;
        else values.push_back(std::move(v));
    }
    std::string joined;
    for (const Value& v : values) {
        if (v.is_error()) {
            first_error = v;
            return std::string();
        }
        if (v.is_empty()) continue;
        const std::string t = v.to_text();
        // Empty texts are passed over so that they do not leave doubled spaces.
        if (t.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += t;
    }
    return joined;
}

}  // namespace kestova::compute::internal
