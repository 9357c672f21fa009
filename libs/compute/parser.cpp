// The evaluating recursive-descent parser: precedence levels, literals, ranges, array constants.
#include <algorithm>

#include "engine.hpp"

namespace kestova::compute::internal {

// Evaluates a token list while parsing it, with no tree in between: each precedence level calls
// the next tighter one and combines the returned values at once. Control runs from comparison down
// through concatenation, sums, products and powers to the primaries, and parentheses lead back to
// the top. The levels share the position `pos` and the first failure kept by `fail`, while error
// values travel as ordinary results. Without a cell_getter, ranges and spills read no cells and
// only note their dependencies in `refs`.
Engine::Engine() = default;

// The shared pointer is kept because `tokens` is a bare pointer into it. A null list switches back
// to the engine's own tokens.
void Engine::set_tokens(SharedTokens shared) {
    shared_tokens = std::move(shared);
    tokens = shared_tokens ? shared_tokens.get() : &own_tokens;
}

const Tok& Engine::end_token() {
    // Static, since peek hands out a reference to it that must outlive the call.
    static const Tok end;  // kind End
    return end;
}

// The walk stops on an End token, so looking too far ahead answers End rather than reading outside
// the list.
const Tok& Engine::peek(uint64_t ahead) const {
    uint64_t p = pos;
    for (uint64_t i = 0; i < ahead && p < tokens->size() && (*tokens)[p].kind != TokKind::End; ++i) ++p;
    return p < tokens->size() ? (*tokens)[p] : end_token();
}

void Engine::advance() {
    if (pos < tokens->size() && (*tokens)[pos].kind != TokKind::End) ++pos;
}

void Engine::fail(const std::string& message) {
    // The first failure wins, as later ones are often only its consequences.
    if (!ok) return;
    ok = false;
    error = message;
}

bool is_comparison_operator(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Groups from the left: 3>2>1 compares the result of 3>2 with 1.
Value Engine::parse_comparison() {
    Value v = parse_concat();
    while (cur().kind == TokKind::Op && is_comparison_operator(cur().text)) {
        // Copied, because cur() is another token after the advance.
        const std::string op = cur().text;
        advance();
        Value r = parse_concat();
        // The right side is parsed before this test, so its tokens are consumed and its references
        // noted even when the left is already an error.
        if (v.is_error()) continue;
        if (r.is_error()) v = std::move(r);
        else v = broadcast_compare(v, r, op);
    }
    return v;
}

// Binds tighter than comparison, so "a"&"b"="ab" compares the joined text. Of two errors the left
// one is kept.
Value Engine::parse_concat() {
    Value v = parse_additive();
    while (at_op("&")) {
        advance();
        Value r = parse_additive();
        if (v.is_error()) continue;
        if (r.is_error()) v = std::move(r);
        else v = broadcast_concat(v, r);
    }
    return v;
}

Value Engine::parse_additive() {
    Value v = parse_multiplicative();
    while (at_op("+") || at_op("-")) {
        const char op = cur().text[0];
        advance();
        Value r = parse_multiplicative();
        // Errors are not filtered here, unlike in the two levels above: both operands reach
        // broadcast_arith as they are.
        v = broadcast_arith(v, r, op);
    }
    return v;
}

Value Engine::parse_multiplicative() {
    Value v = parse_power();
    while (at_op("*") || at_op("/")) {
        const char op = cur().text[0];
        advance();
        Value r = parse_power();
        v = broadcast_arith(v, r, op);
    }
    return v;
}

// Groups from the right through its own recursion: 2^3^2 is 2^9, or 512. Each recursion among
// these levels passes through here or parse_primary, so guarding these two bounds the stack depth.
Value Engine::parse_power() {
    DepthGuard guard(*this);
    if (guard.too_deep()) {
        fail("formula nested too deeply");
        return Value::error("#NUM!");
    }
    Value v = apply_postfix_percent(*this, parse_primary());
    if (at_op("^")) {
        advance();
        Value r = parse_power();
        v = apply_postfix_percent(*this, broadcast_arith(v, r, '^'));
    }
    return v;
}

Value Engine::parse_primary() {
    DepthGuard guard(*this);
    if (guard.too_deep()) {
        fail("formula nested too deeply");
        return Value::error("#NUM!");
    }
    const Tok& t = cur();
    switch (t.kind) {
        case TokKind::Op:
            if (t.text == "-") {
                advance();
                // The sign takes just the next primary and so binds tighter than ^: -2^2 is
                // (-2)^2, or 4.
                Value v = parse_primary();
                if (v.is_error()) return v;
                return broadcast_negate(v);
            }
            if (t.text == "+") {
                advance();
                // A plus leaves its operand unchanged, text included.
                return parse_primary();
            }
            break;
        case TokKind::Number: {
            Value v = Value::number(t.number);
            advance();
            return v;
        }
        case TokKind::String: {
            Value v = Value::text(t.text);
            advance();
            return v;
        }
        case TokKind::Ref:
            return parse_reference();
        case TokKind::LParen: {
            advance();
            Value v = parse_comparison();
            if (cur().kind == TokKind::RParen) advance();
            else fail("expected )");
            return apply_lambda_calls(*this, std::move(v));
        }
        case TokKind::Name:
            return apply_lambda_calls(*this, parse_name());
        case TokKind::StructRef: {
            const std::string text = t.text;
            advance();
            return apply_lambda_calls(*this, name_value(text));
        }
        case TokKind::LBrace:
            return parse_array_constant();
        case TokKind::Error: {
            Value v = Value::error(t.text);
            advance();
            return v;
        }
        default:
            break;
    }
    fail("unexpected token");
    // Steps over the offending token so that parsing moves on; at End the position stays.
    advance();
    return Value::error("#ERROR!");
}

Value Engine::parse_reference() {
    int32_t c1 = 0, r1 = 0;
    if (!parse_cell_ref(cur().text, c1, r1)) {
        fail("bad ref");
        advance();
        return Value::error("#REF!");
    }
    // The first corner's sheet serves the whole range.
    const std::string sheet = cur().sheet;
    if (peek(1).kind == TokKind::Colon && peek(2).kind == TokKind::Ref) {
        int32_t c2 = 0, r2 = 0;
        const bool valid = parse_cell_ref(peek(2).text, c2, r2);
        // All three tokens are consumed before the second corner is judged, so the position is
        // past the range either way.
        advance();
        advance();
        advance();
        if (!valid) {
            fail("bad ref");
            return Value::error("#REF!");
        }
        return range_value_with_tail(sheet, std::min(c1, c2), std::min(r1, r2), std::max(c1, c2),
                                     std::max(r1, r2));
    }
    advance();
    if (cur().kind == TokKind::Spill) {
        advance();
        return spill_value(sheet, c1, r1);
    }
    return ref_value(sheet, c1, r1);
}

Value Engine::spill_value(const std::string& sheet, int32_t col, int32_t row) {
    // The anchor is what the formula depends on: its spill changes only when it is evaluated.
    if (refs) refs->cells.push_back(CellRef{col, row, sheet});
    if (!cell_getter) return Value();
    int32_t last_col = col, last_row = row;
    // The last column and row start at the anchor and are filled in by the getter; an anchor it
    // refuses gives #REF!.
    if (!spill_getter || !(*spill_getter)(sheet, col, row, last_col, last_row)) return Value::error("#REF!");
    return range_value(sheet, col, row, last_col, last_row);
}

Value Engine::range_value(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    // Noted before the size check, so a formula whose range is too large still depends on it.
    if (refs) refs->ranges.push_back(RangeRef{c1, r1, c2, r2, sheet});
    if (!cell_getter) return Value();  // analysis: the rectangle is all that matters
    if (range_cell_count(c1, r1, c2, r2) > kMaxRangeCells) return Value::error("#NUM!");
    auto data = std::make_shared<ArrayData>();
    data->rows = r2 - r1 + 1;
    data->cols = c2 - c1 + 1;
    read_block(sheet, c1, r1, c2, r2, data->values);
    return array_value(std::move(data));
}

// Stores a long range's rows only down to its extent, plus one `tail` row that stands for all the
// rest, while `rows` keeps the full height. Ranges that are small, oversized or save too little go
// to range_value.
Value Engine::range_value_with_tail(const std::string& sheet, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const int64_t cells = range_cell_count(c1, r1, c2, r2);
    if (!block_extent || !cell_getter || cells <= kSparseReadCells || cells > kMaxRangeCells)
        return range_value(sheet, c1, r1, c2, r2);
    // Held at r1 - 1 or more, so an empty block stores no rows and the read below is skipped.
    const int32_t last = std::max((*block_extent)(sheet, c1, r1, c2, r2), r1 - 1);
    // Counts the cells that would not be stored: for A1:B1000 filled down to row 10, (999 - 9) * 2
    // = 1980.
    if ((static_cast<int64_t>(r2) - last) * (c2 - c1 + 1) < kMinTailCells) return range_value(sheet, c1, r1, c2, r2);
    // Noted only now, because the early returns leave it to range_value and the range would be
    // listed twice.
    if (refs) refs->ranges.push_back(RangeRef{c1, r1, c2, r2, sheet});
    auto data = std::make_shared<ArrayData>();
    data->rows = r2 - r1 + 1;
    data->cols = c2 - c1 + 1;
    if (last >= r1) read_block(sheet, c1, r1, c2, last, data->values);
    // Every row past `last` reads as the rectangle's last row does (blank, or "#REF!" for a
    // sheet that does not exist).
    data->tail.reserve(static_cast<size_t>(data->cols));
    for (int32_t c = c1; c <= c2; ++c) data->tail.push_back(read_cell(sheet, c, r2));
    return array_value(std::move(data));
}

// Commas part columns and semicolons rows: {1,2;3,4} gives two rows of two, stored row by row.
// Elements are literals, so {1+1} fails at the plus.
Value Engine::parse_array_constant() {
    advance();  // past "{"
    std::vector<std::vector<Value>> rows(1);
    for (;;) {
        double sign = 1.0;
        if (at_op("-") || at_op("+")) {
            sign = at_op("-") ? -1.0 : 1.0;
            advance();
        }
        const Tok& t = cur();
        if (t.kind == TokKind::Number) {
            rows.back().push_back(Value::number(sign * t.number));
        } else if (sign > 0 && t.kind == TokKind::String) {
            rows.back().push_back(Value::text(t.text));
        } else if (sign > 0 && t.kind == TokKind::Name && t.sheet.empty() && (t.text == "TRUE" || t.text == "FALSE")) {
            rows.back().push_back(Value::boolean(t.text == "TRUE"));
        } else if (sign > 0 && t.kind == TokKind::Error) {
            rows.back().push_back(Value::error(t.text));
        } else {
            // An empty {} and a trailing separator end here too, since a value must follow the
            // brace and each separator.
            fail("array constant: only numbers, text, TRUE/FALSE and errors");
            return Value::error("#VALUE!");
        }
        advance();
        const TokKind sep = cur().kind;
        if (sep == TokKind::Comma) {
            advance();
        } else if (sep == TokKind::Semicolon) {
            advance();
            rows.emplace_back();
        } else if (sep == TokKind::RBrace) {
            advance();
            break;
        } else {
            fail("array constant: expected , ; or }");
            return Value::error("#VALUE!");
        }
    }
    // Each row holds at least one value by now, so the first sets a width above zero; {1,2;3} is
    // refused.
    const size_t width = rows.front().size();
    for (const auto& row : rows) {
        if (row.size() != width) {
            fail("ragged array constant");
            return Value::error("#VALUE!");
        }
    }
    auto data = std::make_shared<ArrayData>();
    data->rows = static_cast<int32_t>(rows.size());
    data->cols = static_cast<int32_t>(width);
    data->values.reserve(rows.size() * width);
    for (auto& row : rows)
        for (auto& v : row) data->values.push_back(std::move(v));
    return array_value(std::move(data));
}

// Reads letters and then digits into zero-based indexes: B3 gives column 1, row 2. A "$" is not
// accepted, and `col` and `row` are written only on success.
bool parse_cell_ref(std::string_view text, int32_t& col, int32_t& row) {
    size_t i = 0;
    int64_t c = 0, r = 0;
    while (i < text.size() && is_ascii_alpha(static_cast<unsigned char>(text[i]))) {
        // Letters are digits 1 to 26 in base 26, in either case: AA is 1 * 26 + 1 = 27, index 26.
        c = c * 26 + ((text[i] | 0x20) - 'a' + 1);
        // Checked at each letter, so long text stops here before the sum can overflow; the rows
        // below do the same.
        if (c > kMaxColumns) return false;
        ++i;
    }
    if (i == 0 || i == text.size()) return false;
    while (i < text.size() && is_ascii_digit(static_cast<unsigned char>(text[i]))) {
        r = r * 10 + (text[i] - '0');
        if (r > kMaxRows) return false;
        ++i;
    }
    // Refuses trailing characters, as in A1x, and row zero, as in A0.
    if (i != text.size() || r == 0) return false;
    col = static_cast<int32_t>(c - 1);
    row = static_cast<int32_t>(r - 1);
    return true;
}

}  // namespace kestova::compute::internal
