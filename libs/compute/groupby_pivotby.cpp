// GROUPBY and PIVOTBY: keys, groups, the aggregations and the assembled result.
#include "groupby_pivotby.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "kernels/array_keys.hpp"
#include "kernels/row_order.hpp"

namespace kestova::compute::internal {

namespace {

const char* const kAggregations[] = {"SUM",    "AVERAGE", "COUNT",  "COUNTA",  "COUNTUNIQUE",
                                     "PRODUCT", "MAX",    "MIN",    "MEDIAN",  "CONCAT",
                                     "ARRAYTOTEXT", "STDEV", "STDEV.S", "STDEVP", "STDEV.P",
                                     "VAR",    "VAR.S",   "VARP",   "VAR.P"};

// Hashing applies only when every key element is a number that is not NaN, a text or an error:
// equality under compare_values is then an equivalence with these hashes. Blanks (equal to 0
// and to "" alike), NaN (equal to every number) and nested values take the linear scan.
bool hashable(const Value& v) {
    switch (v.kind) {
        case Value::Number: return !std::isnan(v.num);
        case Value::Text:
        case Value::Error: return true;
        default: return false;
    }
}

uint64_t mix(uint64_t h, uint64_t x) {
    h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

uint64_t hash_folded(uint64_t h, const std::string& s) {
    uint64_t f = 1469598103934665603ULL;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
        f = (f ^ c) * 1099511628211ULL;
    }
    return mix(h, f);
}

uint64_t hash_value(uint64_t h, const Value& v) {
    if (v.kind == Value::Number) {
        const double x = v.num == 0.0 ? 0.0 : v.num;  // -0 equals 0
        uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return mix(mix(h, 1), bits);
    }
    return hash_folded(mix(h, v.kind == Value::Text ? 2 : 3), v.str);
}

// A sort order argument: true with the number; false with the result to return.
bool read_sort_order(Engine& e, const Args& args, size_t i, double& order, Value& err) {
    return e.arg_number(args, i, 1.0, order, err);
}

// Group indexes in final order: first appearance, then a stable sort unless the order is 0.
std::vector<int32_t> ordered_groups(const KeyGroups& g, double order) {
    std::vector<int32_t> idx(g.keys.size());
    std::iota(idx.begin(), idx.end(), 0);
    if (order != 0.0) {
        std::stable_sort(idx.begin(), idx.end(), [&](int32_t a, int32_t b) {
            return ordered_row_less(order, g.keys[static_cast<size_t>(a)], g.keys[static_cast<size_t>(b)]);
        });
    }
    return idx;
}

bool numeric_value(const Value& v, double& x) {
    const Value& s = v.scalar();
    if (s.kind != Value::Number) return false;
    x = s.num;
    return true;
}

Value two_pass_variance(const std::vector<double>& xs, bool sample, bool root) {
    const size_t n = xs.size();
    if (n == 0 || (sample && n < 2)) return Value::error("#DIV/0!");
    double sum = 0;
    for (double x : xs) sum += x;
    const double mean = sum / static_cast<double>(n);
    double ss = 0;
    for (double x : xs) ss += (x - mean) * (x - mean);
    const double var = ss / static_cast<double>(sample ? n - 1 : n);
    return Value::number(root ? std::sqrt(var) : var);
}

}  // namespace

bool is_aggregation_name(const std::string& name) {
    for (const char* a : kAggregations)
        if (name == a) return true;
    return false;
}

KeyGroups group_rows(const ArrayData& key_columns) {
    KeyGroups g;
    const int32_t rows = key_columns.rows;
    const int32_t cols = key_columns.cols;
    g.group_of_row.assign(static_cast<size_t>(std::max(rows, 0)), 0);
    const bool use_hash = std::all_of(key_columns.values.begin(), key_columns.values.end(), hashable);
    std::unordered_map<uint64_t, std::vector<int32_t>> buckets;
    for (int32_t r = 0; r < rows; ++r) {
        std::vector<Value> key = array_row(key_columns, cols, r);
        int32_t found = -1;
        if (use_hash) {
            uint64_t h = 0;
            for (const Value& v : key) h = hash_value(h, v);
            std::vector<int32_t>& bucket = buckets[h];
            for (int32_t k : bucket)
                if (keys_equal(key, g.keys[static_cast<size_t>(k)])) {
                    found = k;
                    break;
                }
            if (found < 0) bucket.push_back(static_cast<int32_t>(g.keys.size()));
        } else {
            for (size_t k = 0; k < g.keys.size(); ++k)
                if (keys_equal(key, g.keys[k])) {
                    found = static_cast<int32_t>(k);
                    break;
                }
        }
        if (found < 0) {
            found = static_cast<int32_t>(g.keys.size());
            g.keys.push_back(std::move(key));
        }
        g.group_of_row[static_cast<size_t>(r)] = found;
    }
    return g;
}

Value aggregate_by_name(Engine& e, const std::string& name, const LambdaData* fn,
                        const std::vector<Value>& values) {
    if (fn) {
        auto data = std::make_shared<ArrayData>();
        data->rows = static_cast<int32_t>(values.size());
        data->cols = 1;
        data->values = values;
        return call_lambda(e, *fn, {Value::array(std::move(data))});
    }
    if (name == "COUNTA") {
        size_t n = 0;
        for (const Value& v : values) n += v.is_empty() ? 0 : 1;
        return Value::number(static_cast<double>(n));
    }
    if (name == "COUNTUNIQUE") {
        std::vector<const Value*> seen;
        for (const Value& v : values) {
            if (v.is_empty()) continue;
            bool dup = false;
            for (const Value* s : seen)
                if (compare_values(v, *s) == 0) {
                    dup = true;
                    break;
                }
            if (!dup) seen.push_back(&v);
        }
        return Value::number(static_cast<double>(seen.size()));
    }
    if (name == "CONCAT" || name == "ARRAYTOTEXT") {
        std::string joined;
        for (const Value& v : values)
            if (!v.is_empty()) joined += v.to_text();
        return Value::text(std::move(joined));
    }
    if (name == "MAX" || name == "MIN") {
        const bool max = name == "MAX";
        const Value* best = nullptr;
        for (const Value& v : values) {
            if (v.is_empty()) continue;
            if (!best) {
                best = &v;
                continue;
            }
            const int c = compare_values(v, *best);
            if (max ? c > 0 : c < 0) best = &v;
        }
        return best ? *best : Value::number(0.0);
    }
    std::vector<double> xs;
    xs.reserve(values.size());
    for (const Value& v : values) {
        double x = 0;
        if (numeric_value(v, x)) xs.push_back(x);
    }
    if (name == "COUNT") return Value::number(static_cast<double>(xs.size()));
    if (name == "SUM") {
        double s = 0;
        for (double x : xs) s += x;
        return Value::number(s);
    }
    if (name == "PRODUCT") {
        if (xs.empty()) return Value::number(0.0);
        double p = 1;
        for (double x : xs) p *= x;
        return Value::number(p);
    }
    if (name == "AVERAGE") {
        if (xs.empty()) return Value::error("#DIV/0!");
        double s = 0;
        for (double x : xs) s += x;
        return Value::number(s / static_cast<double>(xs.size()));
    }
    if (name == "MEDIAN") {
        if (xs.empty()) return Value::error("#DIV/0!");
        std::sort(xs.begin(), xs.end());
        const size_t n = xs.size();
        return Value::number(n % 2 == 1 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2.0);
    }
    if (name == "STDEV" || name == "STDEV.S") return two_pass_variance(xs, true, true);
    if (name == "STDEVP" || name == "STDEV.P") return two_pass_variance(xs, false, true);
    if (name == "VAR" || name == "VAR.S") return two_pass_variance(xs, true, false);
    if (name == "VARP" || name == "VAR.P") return two_pass_variance(xs, false, false);
    return Value::error("#NAME?");
}

Value eval_groupby(Engine& e, const std::string& name, const Args& args) {
    const size_t p = name == "PIVOTBY" ? 1 : 0;
    if (args.size() < 3 + p) {
        e.fail(name + " needs more arguments");
        return Value::error("#ERROR!");
    }
    if (!e.cell_getter) {
        for (size_t i = 0; i < args.size(); ++i)
            if (i != 2 + p) e.record_refs(args[i]);
        return Value();
    }

    // The function: a bare identifier is always an aggregation name.
    const TokenVector& fn_arg = args[2 + p];
    std::string agg;
    std::shared_ptr<const LambdaData> fn;
    if (fn_arg.size() == 1 && fn_arg[0].kind == TokKind::Name) {
        agg = to_upper(fn_arg[0].text);
        if (!is_aggregation_name(agg)) return Value::error("#NAME?");
    } else {
        Value f = e.eval_arg(fn_arg);
        if (f.is_error()) return f;
        if (!f.is_lambda() || !f.fn || f.fn->params.size() != 1) return Value::error("#VALUE!");
        fn = f.fn;
    }

    ArrayData row_fields, values;
    if (!e.eval_array_arg(args[0], row_fields) || !e.eval_array_arg(args[1 + p], values))
        return Value::error("#REF!");
    if (row_fields.rows != values.rows) return Value::error("#VALUE!");
    if (row_fields.rows <= 0) return Value::error("#CALC!");
    const int32_t rows = values.rows;

    double row_order = 1;
    Value err;
    if (!read_sort_order(e, args, 5 + p, row_order, err)) return err;
    const KeyGroups row_groups = group_rows(row_fields);
    const std::vector<int32_t> row_keys = ordered_groups(row_groups, row_order);
    const auto rk_cols = static_cast<size_t>(row_fields.cols);

    if (p == 0) {
        // One row per group: its key, then each value column reduced.
        std::vector<std::vector<int32_t>> members(row_groups.keys.size());
        for (int32_t r = 0; r < rows; ++r)
            members[static_cast<size_t>(row_groups.group_of_row[static_cast<size_t>(r)])].push_back(r);
        auto out = std::make_shared<ArrayData>();
        out->rows = static_cast<int32_t>(row_keys.size());
        out->cols = row_fields.cols + values.cols;
        out->values.reserve(row_keys.size() * static_cast<size_t>(out->cols));
        std::vector<Value> group;
        for (int32_t k : row_keys) {
            for (const Value& v : row_groups.keys[static_cast<size_t>(k)]) out->values.push_back(v);
            for (int32_t c = 0; c < values.cols; ++c) {
                group.clear();
                for (int32_t r : members[static_cast<size_t>(k)])
                    group.push_back(values.values[static_cast<size_t>(r) * values.cols + c]);
                out->values.push_back(aggregate_by_name(e, agg, fn.get(), group));
            }
        }
        return array_value(std::move(out));
    }

    ArrayData col_fields;
    if (!e.eval_array_arg(args[1], col_fields)) return Value::error("#REF!");
    if (col_fields.rows != rows) return Value::error("#VALUE!");
    double col_order = 1;
    if (!read_sort_order(e, args, 8, col_order, err)) return err;
    const KeyGroups col_groups = group_rows(col_fields);
    const std::vector<int32_t> col_keys = ordered_groups(col_groups, col_order);
    const auto ck_rows = static_cast<size_t>(col_fields.cols);

    const size_t out_rows = ck_rows + row_keys.size();
    const size_t out_cols = rk_cols + col_keys.size();
    if (static_cast<double>(out_rows) * static_cast<double>(out_cols) > static_cast<double>(kMaxRangeCells))
        return Value::error("#NUM!");

    // The data rows of each (row group, column group) cell that has any.
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
    for (int32_t r = 0; r < rows; ++r) {
        const auto rg = static_cast<uint64_t>(row_groups.group_of_row[static_cast<size_t>(r)]);
        const auto cg = static_cast<uint64_t>(col_groups.group_of_row[static_cast<size_t>(r)]);
        cells[(rg << 32) | cg].push_back(r);
    }
    auto out = std::make_shared<ArrayData>();
    out->rows = static_cast<int32_t>(out_rows);
    out->cols = static_cast<int32_t>(out_cols);
    out->values.assign(out_rows * out_cols, Value());
    auto at = [&](size_t r, size_t c) -> Value& { return out->values[r * out_cols + c]; };
    for (size_t j = 0; j < col_keys.size(); ++j) {
        const std::vector<Value>& key = col_groups.keys[static_cast<size_t>(col_keys[j])];
        for (size_t l = 0; l < ck_rows; ++l) at(l, rk_cols + j) = key[l];
    }
    std::vector<Value> group;
    for (size_t i = 0; i < row_keys.size(); ++i) {
        const std::vector<Value>& key = row_groups.keys[static_cast<size_t>(row_keys[i])];
        for (size_t c = 0; c < rk_cols; ++c) at(ck_rows + i, c) = key[c];
        for (size_t j = 0; j < col_keys.size(); ++j) {
            auto it = cells.find((static_cast<uint64_t>(row_keys[i]) << 32) | static_cast<uint64_t>(col_keys[j]));
            if (it == cells.end()) continue;  // no data row: empty, nothing called
            group.clear();
            for (int32_t r : it->second) group.push_back(values.values[static_cast<size_t>(r) * values.cols]);
            at(ck_rows + i, rk_cols + j) = aggregate_by_name(e, agg, fn.get(), group);
        }
    }
    return array_value(std::move(out));
}

}  // namespace kestova::compute::internal
