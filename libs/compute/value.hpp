// Values of the formula engine: the one type every result, argument and array element has.
//
// A logical is a Number with `is_logical` set; an error is nothing but its text. Copies share the
// array and lambda payloads, so passing a large range between parser levels copies no elements.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "token.hpp"

namespace kestova::compute::internal {

// The quiet NaN numeric kernels give for "no result".
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ArrayData;
struct LambdaData;

// A range or generated array above this many cells is refused with "#NUM!" before anything is
// read or allocated. A whole column (1,048,576 cells) fits; a whole sheet does not.
inline constexpr int64_t kMaxRangeCells = 4194304;
inline constexpr int32_t kMaxColumns = 16384;
inline constexpr int32_t kMaxRows = 1048576;

struct Value {
    enum Kind : int32_t { Empty = 0, Number = 1, Text = 2, Error = 3, Array = 4, Lambda = 5 };

    Kind kind = Empty;
    double num = 0.0;
    std::string str;
    std::shared_ptr<const ArrayData> arr;
    std::shared_ptr<const LambdaData> fn;
    bool is_logical = false;
    bool is_omitted = false;

    Value() = default;
    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
    Value(Value&& other) noexcept { *this = std::move(other); }
    // A moved-from value is left empty.
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            kind = other.kind;
            num = other.num;
            str = std::move(other.str);
            arr = std::move(other.arr);
            fn = std::move(other.fn);
            is_logical = other.is_logical;
            is_omitted = other.is_omitted;
            other.kind = Empty;
            other.num = 0.0;
            other.str.clear();
            other.is_logical = false;
            other.is_omitted = false;
        }
        return *this;
    }

    static Value number(double x);
    static Value boolean(bool b);
    static Value text(std::string s);
    static Value error(std::string code);
    static Value omitted();
    static Value array(std::shared_ptr<const ArrayData> data);
    static Value lambda(std::shared_ptr<const LambdaData> fn);

    bool is_empty() const { return kind == Empty; }
    bool is_number() const { return kind == Number; }
    bool is_text() const { return kind == Text; }
    bool is_error() const { return kind == Error; }
    bool is_array() const { return kind == Array; }
    bool is_lambda() const { return kind == Lambda; }
    bool is_error(const char* code) const { return kind == Error && str == code; }

    // Display text: TRUE/FALSE for logicals, number_to_text for numbers, the text of a text or an
    // error, the first element of an array, "" for empty and lambda values.
    std::string to_text() const;

    // The value itself, or the first element of an array that has one.
    const Value& scalar() const { return kind == Array ? first_element() : *this; }

private:
    const Value& first_element() const;
};

struct ArrayData {
    ArrayData() = default;
    ArrayData(int32_t rows_, int32_t cols_, std::vector<Value> values_ = {})
        : rows(rows_), cols(cols_), values(std::move(values_)) {}

    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<Value> values;  // row-major: element (r, c) at r * cols + c
    // A uniform tail, one value a column, or empty. When set, `values` holds only the first
    // values.size() / cols rows and every later row equals `tail`: a whole column read past the
    // sheet's used rows. Only the evaluator's operators, the argument readers and the functions
    // that say so see such arrays; everything else is given them expanded (dense_value).
    std::vector<Value> tail;
    // Runs of repeated elements among the stored ones, in order and apart: elements start ..
    // start + length - 1 of the row-major order repeat `lap` (element start + k is
    // lap[k % lap.size()], and length is a whole number of laps), and `values` holds the
    // elements before, between and after them. A sort that moves a column's tail rows into the
    // middle gives one, so do TOROW of a column and a stack of a tailed part above others; a
    // transposed block of columns gives one a row. With a tail too, the run is of whole rows.
    // Only readers that ask for runs see them (Engine::eval_arg_with_runs, the spill writer);
    // every other reader is given such an array with its runs written out (without_runs).
    struct Run {
        int64_t start = 0;
        int64_t length = 0;
        int64_t before = 0;  // elements of the earlier runs
        std::vector<Value> lap;
    };
    std::vector<Run> runs;
    // The compact form: every element a number, row-major, eight bytes each; `values`, `tail` and
    // `runs` are then empty. Only a generator that is the whole formula of a cell makes one
    // (Engine::compact_result_wanted), for the spill writer; every other reader is given the
    // elements as values (dense_value, without_runs), and `at` must not be called on it.
    std::vector<double> numbers;

    bool is_compact() const { return !numbers.empty(); }
    // A tail of last rows and no run.
    bool has_tail() const { return !tail.empty() && runs.empty(); }
    bool has_run() const { return !runs.empty(); }
    // Appends a run after the earlier ones (a run of no elements is dropped).
    void add_run(int64_t start, int64_t length, std::vector<Value> lap) {
        if (length <= 0) return;
        const int64_t before = runs.empty() ? 0 : runs.back().before + runs.back().length;
        runs.push_back(Run{start, length, before, std::move(lap)});
    }
    // Elements of all runs.
    int64_t run_cells() const { return runs.empty() ? 0 : runs.back().before + runs.back().length; }
    // Rows held in `values`.
    int64_t stored_rows() const { return cols > 0 ? static_cast<int64_t>(values.size()) / cols : 0; }
    // Element i of the row-major order, stored, of a run or of the tail.
    const Value& at(size_t i) const {
        if (!runs.empty()) return at_with_runs(i);
        return i < values.size() ? values[i] : tail[i % static_cast<size_t>(cols)];
    }
    const Value& at(int64_t r, int64_t c) const { return at(static_cast<size_t>(r * cols + c)); }
    // Every element, the run and the tail's rows included.
    size_t element_count() const {
        if (!numbers.empty()) return numbers.size();
        return tail.empty() && runs.empty() ? values.size() : static_cast<size_t>(static_cast<int64_t>(rows) * cols);
    }
    // Rows of the tail.
    int64_t tail_rows() const {
        return tail.empty() ? 0 : (static_cast<int64_t>(rows) * cols - static_cast<int64_t>(values.size()) - run_cells()) / cols;
    }
    // Writes the runs into `values` and drops them.
    void expand_run();
    // Writes the compact numbers into `values` and drops them.
    void expand_numbers();
    // Writes the compact numbers, the runs and the tail's rows into `values` and drops them.
    void expand_tail();

private:
    const Value& at_with_runs(size_t i) const;
};

// A LET scope: names bound to values, shared by child evaluations.
using Scope = std::map<std::string, Value>;

// Filled by LET and LAMBDA; this layer only carries it.
struct LambdaData {
    std::vector<std::string> params;  // optional parameters last
    int32_t optional_count = 0;
    std::vector<Tok> body;
    std::shared_ptr<const Scope> captured_scope;
};

// 1 x 1 gives its element (empty when there is none), no rows, columns or elements "#CALC!",
// anything else an Array value sharing the data. A tail of a few rows is expanded.
Value array_value(std::shared_ptr<ArrayData> data);
Value array_value(ArrayData&& data);

// Tails of fewer cells than this are written out by array_value.
inline constexpr int64_t kMinTailCells = 4096;

// The value with an array's uniform tail, run or compact numbers written out (a copy of the array
// when it had one).
Value dense_value(Value v);
// The value with an array's runs or compact numbers written out (a copy of the array when it had
// them); a tail of last rows is kept.
Value without_runs(Value v);

// Numeric value of a Value. A text converts only when it is an optional sign, digits with at
// most one point (at least one digit), an optional exponent and white space around; "." is the
// decimal point whatever the locale. Hex, infinity and NaN texts and out-of-range numbers fail.
// On failure `out` is left unchanged.
bool to_number(const Value& v, double& out);

// Whole numbers below 9.2e18 as plain digits ("-0" as "0"), everything else as "%.15g" in the
// classic locale.
std::string number_to_text(double x);

// Total order of comparisons, lookups and sorts: -1, 0 or 1. Arrays take part through their
// first element; a blank equals 0 and ""; numbers sort before texts; texts compare
// case-insensitively, letters of every script (compare_case_blind). An error keeps the place of the text "0" in the order, but it is
// equal only to an error of the same code: against anything else that would tie, the error sorts
// just after. Lookups, criteria and UNIQUE therefore never match an error cell for 0 or "0".
int compare_values(const Value& a, const Value& b);

// Element-wise operators. Arrays of equal shape pair up, an array with a scalar pairs each
// element with the scalar, any other shape pair is "#VALUE!" (no stretching).
Value broadcast_compare(const Value& a, const Value& b, const std::string& op);
Value broadcast_concat(const Value& a, const Value& b);
Value broadcast_arith(const Value& a, const Value& b, char op);
Value broadcast_divide(const Value& a, const Value& b);
Value broadcast_negate(const Value& a);

// The scalar rule of + - * / ^: the left error wins, then the right; non-numbers are "#VALUE!";
// "/" by zero "#DIV/0!"; a non-finite power "#NUM!"; other operator characters "#ERROR!".
Value apply_arithmetic_operator(const Value& x, const Value& y, char op);

// Scalar kernels of the operators, one pair (or operand) at a time; the left error wins.
Value compare_op_values(const std::string& op, const Value& x, const Value& y);
Value concat_values(const Value& x, const Value& y);
Value divide_values(const Value& x, const Value& y);  // no zero test: only "%" divides by it
Value negate_value(const Value& y);                   // a logical loses its flag

// Text helpers: case mapping of every letter (unicode_text.hpp), trimming of blanks, cutting UTF-8
// into characters.
std::string to_lower(std::string s);
std::string to_upper(std::string s);
void trim_spaces(std::string& s);
std::vector<std::string> utf8_chars(const std::string& s);

// Bijective base-26 letters of a zero-based column: 0 A, 25 Z, 26 AA, 16383 XFD.
std::string column_letters_from_index(int32_t col);
inline std::string column_name(int32_t col) { return column_letters_from_index(col); }

// Locale-free character classes of formula text (bytes outside ASCII are none of these).
inline bool is_ascii_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace kestova::compute::internal
