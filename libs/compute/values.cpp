// Value constructors, conversions, the comparison order and element-wise operators.
#include "value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <system_error>

#include "unicode_text.hpp"

namespace kestova::compute::internal {


Value Value::number(double x) {
    Value v;
    v.kind = Number;
    v.num = x;
    return v;
}

// A logical is a Number of 1 or 0 with a flag on top, so arithmetic and comparison read num and
// only to_text looks at the flag.
Value Value::boolean(bool b) {
    Value v;
    v.kind = Number;
    v.num = b ? 1.0 : 0.0;
    v.is_logical = true;
    return v;
}

Value Value::text(std::string s) {
    Value v;
    v.kind = Text;
    v.str = std::move(s);
    return v;
}

// The code goes into str, the field texts use too, so a reader has to check kind before taking str
// as text.
Value Value::error(std::string code) {
    Value v;
    v.kind = Error;
    v.str = std::move(code);
    return v;
}

Value Value::omitted() {
    Value v;
    v.is_omitted = true;
    return v;
}

Value Value::array(std::shared_ptr<const ArrayData> data) {
    // A null pointer becomes an empty ArrayData, so an array value built here has a non-null arr.
    if (!data) data = std::make_shared<ArrayData>();
    Value v;
    v.kind = Array;
    v.arr = std::move(data);
    return v;
}

Value Value::lambda(std::shared_ptr<const LambdaData> f) {
    Value v;
    v.kind = Lambda;
    v.fn = std::move(f);
    return v;
}

// Returns a reference into the shared array data, or to this value itself when there is no
// element, so the result must not outlive this value.
const Value& Value::first_element() const {
    if (arr && arr->element_count() > 0) return arr->at(size_t{0});
    return *this;
}

std::string Value::to_text() const {
    switch (kind) {
        case Number:
            if (is_logical) return num != 0.0 ? "TRUE" : "FALSE";  // NaN counts as not 0
            return number_to_text(num);
        case Text:
        case Error:
            return str;
        case Array:
            // An array shows the text of its first element, found by recursion; an empty one gives
            // an empty text.
            return arr && arr->element_count() > 0 ? arr->at(size_t{0}).to_text() : std::string();
        default:
            return std::string();
    }
}

// Finds the last run starting at or before i and works out whether i falls inside or after it.
// With start 4, before 0, length 6 and a lap of 2 cells, index 7 gives k = 3 and reads lap[1],
// while index 10 gives j = 4 and reads values[4].
const Value& ArrayData::at_with_runs(size_t i) const {
    const auto n = static_cast<int64_t>(i);
    auto it = std::upper_bound(runs.begin(), runs.end(), n, [](int64_t x, const Run& r) { return x < r.start; });
    // No run starts at or before i, so nothing shifts the index into values.
    if (it == runs.begin()) return values[i];
    --it;
    const int64_t k = n - it->start;
    if (k < it->length) return it->lap[static_cast<size_t>(k) % it->lap.size()];
    const auto j = static_cast<size_t>(n - it->before - it->length);
    // Past the stored values the tail row repeats. The remainder gives the column of i only when
    // the run cells subtracted above make up whole rows.
    return j < values.size() ? values[j] : tail[j % static_cast<size_t>(cols)];
}

// Writes the runs out into values, in order, and moves the stored cells between them rather than
// copying them.
void ArrayData::expand_run() {
    if (runs.empty()) return;
    std::vector<Value> out;
    out.reserve(values.size() + static_cast<size_t>(run_cells()));
    size_t from = 0;
    for (const Run& r : runs) {
        // The run's start less the run cells ahead of it is its position in values: start 10 with
        // before 6 means the run goes in ahead of values[4].
        const auto to = static_cast<size_t>(r.start - r.before);
        out.insert(out.end(), std::make_move_iterator(values.begin() + from), std::make_move_iterator(values.begin() + to));
        // Each pass adds a full lap, so length must be a multiple of the lap size and the lap must
        // not be empty: length 6 with a lap of 2 takes three passes.
        for (int64_t k = 0; k < r.length; k += static_cast<int64_t>(r.lap.size())) out.insert(out.end(), r.lap.begin(), r.lap.end());
        from = to;
    }
    out.insert(out.end(), std::make_move_iterator(values.begin() + from), std::make_move_iterator(values.end()));
    values = std::move(out);
    // The runs must go once their cells are in values, or at_with_runs would shift indexes for
    // them a second time.
    runs.clear();
}

void ArrayData::expand_numbers() {
    if (numbers.empty()) return;
    values.resize(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        values[i].kind = Value::Number;
        values[i].num = numbers[i];
    }
    numbers = {};
}

// Turns the array into plain stored cells in three steps. Numbers and runs come first because the
// tail rows are appended at the end of values, which must by then hold all the rows above them.
void ArrayData::expand_tail() {
    expand_numbers();
    expand_run();
    if (tail.empty()) return;
    const int64_t from = stored_rows();
    values.reserve(static_cast<size_t>(static_cast<int64_t>(rows) * cols));
    // With 5 rows of which 2 are stored, the tail row is appended three times.
    for (int64_t r = from; r < rows; ++r) values.insert(values.end(), tail.begin(), tail.end());
    tail.clear();
}

// Picks the form in which a finished array leaves: an error when it is null or has no cells, a
// plain scalar when it is one cell, otherwise an array. It may expand data in place, so anyone
// else sharing the pointer sees the change.
Value array_value(std::shared_ptr<ArrayData> data) {
    if (!data || data->rows <= 0 || data->cols <= 0 || data->element_count() == 0) return Value::error("#CALC!");
    // Compact arrays leave here because their cells are in numbers, while the size test below
    // looks at values.
    if (data->is_compact()) {
        if (data->numbers.size() == 1) return Value::number(data->numbers[0]);
        return Value::array(std::move(data));
    }
    // The difference is the number of cells that exist only through a run or tail; below
    // kMinTailCells they are written out.
    if (data->element_count() != data->values.size() &&
        static_cast<int64_t>(data->element_count() - data->values.size()) < kMinTailCells)
        data->expand_tail();
    if (data->rows == 1 && data->cols == 1) return data->at(size_t{0});
    return Value::array(std::move(data));
}

Value dense_value(Value v) {
    if (v.kind != Value::Array || !v.arr || v.arr->element_count() == v.arr->values.size()) return v;
    auto data = std::make_shared<ArrayData>(*v.arr);
    data->expand_tail();
    return Value::array(std::move(data));
}

// Expands numbers and runs on a copy but leaves a uniform tail as it is, unlike dense_value.
Value without_runs(Value v) {
    if (v.kind != Value::Array || !v.arr || !(v.arr->has_run() || v.arr->is_compact())) return v;
    auto data = std::make_shared<ArrayData>(*v.arr);
    data->expand_numbers();
    data->expand_run();
    return Value::array(std::move(data));
}

Value array_value(ArrayData&& data) {
    return array_value(std::make_shared<ArrayData>(std::move(data)));
}

namespace {

// Reads a strict decimal number: [sign] digits [. digits] [e [sign] digits], white space around.
bool parse_decimal_text(const std::string& s, double& out) {
    size_t i = 0, n = s.size();
    while (i < n && is_ascii_space(static_cast<unsigned char>(s[i]))) ++i;
    size_t end = n;
    while (end > i && is_ascii_space(static_cast<unsigned char>(s[end - 1]))) --end;
    bool negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The sign is skipped here and applied at the end, since std::from_chars does not accept a
    // leading plus.
    const size_t start = i;
    size_t digits = 0;
    bool point = false;
    for (; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (is_ascii_digit(c)) {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Refuses an empty text, a lone sign and a lone point, while "5." and ".5" pass with one digit
    // each.
    if (digits == 0) return false;
    if (i < end && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < end && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < end && is_ascii_digit(static_cast<unsigned char>(s[i]))) {
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0) return false;
    }
    // Anything left over fails the text: "1.2.3" stops at the second point. This scan also keeps
    // out "inf" and "nan", which std::from_chars would take.
    if (i != end) return false;
    double x = 0.0;
    auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + end, x);
    // A number out of range, such as "1e999", fails here, and out keeps its former value.
    if (ec != std::errc() || ptr != s.data() + end) return false;
    out = negative ? -x : x;
    return true;
}

}  // namespace

// Reads a value as a number: blank and empty text count as 0, an array stands for its first
// element, and errors and lambdas fail. A text of spaces alone is not empty, so it goes to the
// parser and fails. On false, out is not written.
bool to_number(const Value& v, double& out) {
    switch (v.kind) {
        case Value::Empty:
            out = 0.0;
            return true;
        case Value::Number:
            out = v.num;
            return true;
        case Value::Text:
            if (v.str.empty()) {
                out = 0.0;
                return true;
            }
            return parse_decimal_text(v.str, out);
        case Value::Array:
            if (!v.arr || v.arr->element_count() == 0) return false;
            return to_number(v.arr->at(size_t{0}), out);
        default:
            return false;
    }
}

std::string number_to_text(double x) {
    // The bound lies just under the int64_t maximum of about 9.22e18; converting a larger or
    // non-finite double would be undefined.
    if (std::isfinite(x) && std::fabs(x) < 9.2e18) {
        const auto whole = static_cast<int64_t>(x);
        // Whole numbers print without point or exponent, and negative zero prints as "0".
        if (static_cast<double>(whole) == x) return std::to_string(whole);
    }
    char buf[64];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    if (ec != std::errc()) return "0";
    return std::string(buf, ptr);
}

namespace {

// The text a value takes part with when two values compare as texts.
std::string compare_text(const Value& v) {
    switch (v.kind) {
        case Value::Number: return number_to_text(v.num);
        case Value::Text: return v.str;
        case Value::Empty: return std::string();
        default: return number_to_text(v.num);  // error, lambda, empty array: the text "0"
    }
}

bool is_blank_or_number(const Value& v) { return v.kind == Value::Empty || v.kind == Value::Number; }

}  // namespace

// Orders two values after reducing each through scalar(). Blanks and numbers compare numerically
// with blank as 0, and any number comes before any text, so 3 precedes "2" whatever the text says.
// The remaining pairs compare as texts without regard to case.
int compare_values(const Value& a_in, const Value& b_in) {
    const Value& a = a_in.scalar();
    const Value& b = b_in.scalar();
    if (a.kind == Value::Error && b.kind == Value::Error) return compare_case_blind(a.str, b.str);
    // A blank equals an empty text as well as the number 0.
    if ((a.kind == Value::Empty && b.kind == Value::Text && b.str.empty()) ||
        (b.kind == Value::Empty && a.kind == Value::Text && a.str.empty()))
        return 0;
    if (is_blank_or_number(a) && is_blank_or_number(b)) {
        const double x = a.kind == Value::Number ? a.num : 0.0;
        const double y = b.kind == Value::Number ? b.num : 0.0;
        if (x < y) return -1;
        if (x > y) return 1;
        return 0;
    }
    if (a.kind == Value::Number && b.kind == Value::Text) return -1;
    if (a.kind == Value::Text && b.kind == Value::Number) return 1;
    const int k = compare_case_blind(compare_text(a), compare_text(b));
    if (k != 0) return k;
    // An error ties with the text "0" in the order but equals nothing but itself.
    if (a.kind == Value::Error) return 1;
    if (b.kind == Value::Error) return -1;
    return 0;
}

namespace {

// Applies rule cell by cell, repeating a scalar operand against each cell of an array. Two arrays
// must agree in rows, columns and element count, or the result is #VALUE!.
template <typename Rule>
Value broadcast(const Value& a, const Value& b, Rule rule) {
    const bool a_arr = a.kind == Value::Array;
    const bool b_arr = b.kind == Value::Array;
    if (!a_arr && !b_arr) return rule(a, b);
    // Uniform tails stay tails: the rule is applied once to a tail row, as it would give the same
    // value on each of its rows.
    auto out = std::make_shared<ArrayData>();
    if (a_arr && b_arr) {
        if (!a.arr || !b.arr || a.arr->rows != b.arr->rows || a.arr->cols != b.arr->cols ||
            a.arr->element_count() != b.arr->element_count())
            return Value::error("#VALUE!");
        const ArrayData& x = *a.arr;
        const ArrayData& y = *b.arr;
        out->rows = x.rows;
        out->cols = x.cols;
        const bool tail = x.has_tail() && y.has_tail();
        // The longer stored part decides how many cells are computed; at() supplies tail cells for
        // the shorter one. With one column and 3 and 5 stored rows, five results are stored and
        // one tail cell is added. Unless both have a tail, every cell is computed.
        const size_t stored = tail ? std::max(x.values.size(), y.values.size()) : x.element_count();
        out->values.reserve(stored);
        for (size_t i = 0; i < stored; ++i) out->values.push_back(rule(x.at(i), y.at(i)));
        if (tail)
            for (size_t c = 0; c < x.tail.size(); ++c) out->tail.push_back(rule(x.tail[c], y.tail[c]));
    } else {
        const ArrayData& data = a_arr ? *a.arr : *b.arr;
        out->rows = data.rows;
        out->cols = data.cols;
        out->values.reserve(data.values.size());
        // The array cell stays on the side its array came from, which matters for rules such as
        // subtraction and division.
        for (const Value& e : data.values)
            out->values.push_back(a_arr ? rule(e, b) : rule(a, e));
        for (const Value& e : data.tail) out->tail.push_back(a_arr ? rule(e, b) : rule(a, e));
        for (const ArrayData::Run& r : data.runs) {
            std::vector<Value> lap;
            lap.reserve(r.lap.size());
            for (const Value& e : r.lap) lap.push_back(a_arr ? rule(e, b) : rule(a, e));
            // One lap is computed however often it repeats, and the run keeps its place because
            // the output stores as many values as the input.
            out->add_run(r.start, r.length, std::move(lap));
        }
    }
    return array_value(std::move(out));
}

}  // namespace

// An error operand is passed on unchanged, the left one first. Other operands go through
// to_number, so TRUE + "2" gives 3.
Value apply_arithmetic_operator(const Value& x, const Value& y, char op) {
    if (x.kind == Value::Error) return x;
    if (y.kind == Value::Error) return y;
    double p = 0, q = 0;
    if (!to_number(x, p) || !to_number(y, q)) return Value::error("#VALUE!");
    switch (op) {
        case '*': return Value::number(p * q);
        case '+': return Value::number(p + q);
        case '-': return Value::number(p - q);
        case '/':
            if (q == 0.0) return Value::error("#DIV/0!");
            return Value::number(p / q);
        case '^': {
            const double r = std::pow(p, q);
            // Catches results such as 0 to the power -1, which is infinite, and a negative base
            // with a fractional exponent, which is NaN.
            if (!std::isfinite(r)) return Value::error("#NUM!");
            return Value::number(r);
        }
        default:
            return Value::error("#ERROR!");
    }
}

Value broadcast_compare(const Value& a, const Value& b, const std::string& op) {
    // Capturing op by reference works because broadcast has finished with the rule before it
    // returns.
    return broadcast(a, b, [&op](const Value& x, const Value& y) { return compare_op_values(op, x, y); });
}

Value broadcast_concat(const Value& a, const Value& b) { return broadcast(a, b, concat_values); }

Value broadcast_arith(const Value& a, const Value& b, char op) {
    return broadcast(a, b, [op](const Value& x, const Value& y) {
        return apply_arithmetic_operator(x, y, op);
    });
}

Value broadcast_divide(const Value& a, const Value& b) { return broadcast(a, b, divide_values); }

Value broadcast_negate(const Value& a) {
    if (a.kind != Value::Array) return negate_value(a);
    // The blank second operand is a filler that the rule ignores; it lets the array walk in
    // broadcast serve a one-operand rule.
    return broadcast(a, Value(), [](const Value& x, const Value&) { return negate_value(x); });
}

std::string to_lower(std::string s) { return unicode_lower(s); }

std::string to_upper(std::string s) { return unicode_upper(s); }

void trim_spaces(std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    // Covers empty and all-space texts; going on with npos as the start would make substr throw.
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    const size_t last = s.find_last_not_of(' ');
    s = s.substr(first, last - first + 1);
}

// Cuts the text by the length each lead byte announces, without checking the bytes that follow.
// The pieces joined together give the input again.
std::vector<std::string> utf8_chars(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        if ((c & 0xE0) == 0xC0) len = 2;
        else if ((c & 0xF0) == 0xE0) len = 3;
        else if ((c & 0xF8) == 0xF0) len = 4;
        // A sequence cut off by the end of the text is split into single bytes, so nothing is read
        // past the end.
        if (i + len > s.size()) len = 1;
        out.push_back(s.substr(i, len));
        i += len;
    }
    return out;
}

// Turns a zero-based column into letters, in a base 26 that has no zero digit, hence the n - 1.
// Column 27 starts as n = 28, gives remainder 1 for B, then n = 1 gives A, so the result is "AB".
// Column 25 is "Z" and 26 is "AA"; a negative column gives an empty text.
std::string column_letters_from_index(int32_t col) {
    std::string letters;
    // Widened before adding 1, so the largest int32_t does not overflow.
    int64_t n = static_cast<int64_t>(col) + 1;
    while (n > 0) {
        const int64_t rem = (n - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + rem));
        n = (n - 1) / 26;
    }
    return letters;
}

}  // namespace kestova::compute::internal
