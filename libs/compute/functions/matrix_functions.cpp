// MUNIT, MMULT, MDETERM and MINVERSE in double precision. Elements convert with to_number; one
// that does not makes the result "#VALUE!". The determinant and the inverse share one
// Gauss-Jordan elimination with partial pivoting.
#include <cmath>
#include <vector>

#include "functions/array_support.hpp"
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

// Largest square MDETERM and MINVERSE take: n^3 work on the evaluating thread.
constexpr int32_t kMaxMatrixOrder = 1000;
constexpr double kSingular = 1e-300;

// Every element of the array as a number, row-major; false at the first that does not convert.
// A uniform tail gives its row once after the stored rows when `tail_once`, else every row of it.
bool to_numbers(const ArrayData& a, std::vector<double>& out, bool tail_once = false) {
    out.resize(tail_once ? a.values.size() + a.tail.size() : a.element_count());
    for (size_t i = 0; i < out.size(); ++i)
        if (!to_number(a.at(i), out[i])) return false;
    return true;
}

Value number_matrix(int64_t rows, int64_t cols, const std::vector<double>& xs) {
    auto out = new_result(rows, cols);
    for (double x : xs) out->values.push_back(Value::number(x));
    return array_value(std::move(out));
}

Value fn_munit(Engine& e, const std::string&, const Args& args) {
    double size = 0;
    Value err;
    if (!e.arg_number(args, 0, 0, size, err)) return err;
    const int64_t n = truncate_to_int64(size);
    if (n < 1 || n > kMaxMatrixOrder) return Value::error("#VALUE!");
    std::vector<double> xs(static_cast<size_t>(n * n), 0.0);
    for (int64_t i = 0; i < n; ++i) xs[static_cast<size_t>(i * n + i)] = 1.0;
    return number_matrix(n, n, xs);
}

Value fn_mmult(Engine& e, const std::string&, const Args& args) {
    if (args.size() < 2) return arity_error(e, "MMULT needs (A,B)");
    ArrayData a, b;
    Value err;
    if (!read_array_with_tail(e, args, 0, a, err) || !read_array_with_tail(e, args, 1, b, err))
        return Value::error("#REF!");
    if (a.cols != b.rows || a.rows < 1 || b.cols < 1) return Value::error("#VALUE!");
    if (static_cast<int64_t>(a.rows) * b.cols > kMaxResultCells) return Value::error("#NUM!");
    // A's tail rows are all alike: one of them is multiplied, and its products are the tail.
    std::vector<double> x, y;
    if (!to_numbers(a, x, true) || !to_numbers(b, y)) return Value::error("#VALUE!");
    const size_t rows = x.size() / static_cast<size_t>(a.cols);
    const auto n = static_cast<size_t>(a.cols), m = static_cast<size_t>(b.cols);
    // B by columns, so that each product walks two contiguous rows; the sums are the same.
    std::vector<double> bt(n * m);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < m; ++j) bt[j * n + k] = y[k * m + j];
    std::vector<double> out(rows * m);
    for (size_t i = 0; i < rows; ++i) {
        const double* row = &x[i * n];
        for (size_t j = 0; j < m; ++j) {
            const double* col = &bt[j * n];
            double s = 0;
            for (size_t k = 0; k < n; ++k) s += row[k] * col[k];
            out[i * m + j] = s;
        }
    }
    if (!a.has_tail()) return number_matrix(a.rows, b.cols, out);
    auto result = new_result(static_cast<int64_t>(rows) - 1, b.cols);
    result->rows = a.rows;
    for (size_t i = 0; i + m < out.size(); ++i) result->values.push_back(Value::number(out[i]));
    for (size_t j = 0; j < m; ++j) result->tail.push_back(Value::number(out[out.size() - m + j]));
    return array_value(std::move(result));
}

// Gauss-Jordan over a (n x n, row-major), turning inv from the identity into the inverse and
// tracking the determinant; false when a pivot is below the singularity threshold.
bool eliminate(size_t n, std::vector<double>& a, std::vector<double>& inv, double& det) {
    inv.assign(n * n, 0.0);
    for (size_t i = 0; i < n; ++i) inv[i * n + i] = 1.0;
    det = 1.0;
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        if (std::fabs(a[p * n + c]) < kSingular) return false;
        if (p != c) {
            for (size_t j = 0; j < n; ++j) {
                std::swap(a[p * n + j], a[c * n + j]);
                std::swap(inv[p * n + j], inv[c * n + j]);
            }
            det = -det;
        }
        const double v = a[c * n + c];
        det *= v;
        for (size_t j = 0; j < n; ++j) {
            a[c * n + j] /= v;
            inv[c * n + j] /= v;
        }
        // Columns up to c of the table are never read again (pivots and factors come from later
        // columns), so their updates are skipped; every other element gets the same steps.
        for (size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r * n + c];
            if (f == 0.0) continue;
            double* ar = &a[r * n];
            const double* ac = &a[c * n];
            for (size_t j = c + 1; j < n; ++j) ar[j] -= f * ac[j];
            ar[c] = 0.0;
            double* ir = &inv[r * n];
            const double* ic = &inv[c * n];
            for (size_t j = 0; j < n; ++j) ir[j] -= f * ic[j];
        }
    }
    return true;
}

Value fn_mdeterm_minverse(Engine& e, const std::string& name, const Args& args) {
    if (args.empty()) return arity_error(e, name + " needs a matrix");
    // A written reference is judged by its bounds before any of its cells is read.
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (ref_bounds(e, args[0], c1, r1, c2, r2)) {
        if (c2 - c1 != r2 - r1) return Value::error("#VALUE!");
        if (r2 - r1 + 1 > kMaxMatrixOrder) return Value::error("#NUM!");
    }
    ArrayData m;
    Value err;
    if (!read_array_with_tail(e, args, 0, m, err)) return err;
    if (m.rows < 1 || m.cols != m.rows) return Value::error("#VALUE!");
    if (m.rows > kMaxMatrixOrder) return Value::error("#NUM!");
    m.expand_tail();
    std::vector<double> a;
    if (!to_numbers(m, a)) return Value::error("#VALUE!");
    const auto n = static_cast<size_t>(m.rows);
    std::vector<double> inv;
    double det = 0;
    const bool regular = eliminate(n, a, inv, det);
    if (name == "MDETERM") {
        if (!regular) return Value::number(0);
        return std::isfinite(det) ? Value::number(det) : Value::error("#NUM!");
    }
    if (!regular) return Value::error("#NUM!");
    return number_matrix(m.rows, m.rows, inv);
}

}  // namespace

void register_matrix_functions(FunctionTable& table) {
    table.add("MUNIT", fn_munit);
    table.add("MMULT", fn_mmult);
    table.add("MDETERM", fn_mdeterm_minverse);
    table.add("MINVERSE", fn_mdeterm_minverse);
}

}  // namespace kestova::compute::internal
