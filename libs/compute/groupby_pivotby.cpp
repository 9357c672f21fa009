// GROUPBY and PIVOTBY: keys, groups, the aggregations and the assembled result.
#include "groupby_pivotby.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <unordered_map>

#include "kernels/array_keys.hpp"
#include "kernels/row_order.hpp"
#include "unicode_text.hpp"

namespace kestova::compute::internal {

namespace {

const char* const kAggregations[] = {"SUM",    "AVERAGE", "COUNT",  "COUNTA",  "COUNTUNIQUE",
                                     "PRODUCT", "MAX",    "MIN",    "MEDIAN",  "CONCAT",
                                     "ARRAYTOTEXT", "STDEV", "STDEV.S", "STDEVP", "STDEV.P",
                                     "VAR",    "VAR.S",   "VARP",   "VAR.P"};

// Hashing applies when every key element is a blank, a number that is not NaN, a text or an
// error. Values equal under compare_values then hash alike: a blank equals 0 and "" (which
// differ from each other), so the three share one hash and the bucket's first equal key in
// order of appearance decides, as a scan over all keys would. NaN (equal to every number),
// lambdas (equal to 0 and "0") and nested values take the scan.
bool hashable(const Value& v) {
    switch (v.kind) {
        case Value::Number: return !std::isnan(v.num);
        case Value::Empty:
        case Value::Text:
        case Value::Error: return true;
        default: return false;
    }
}

uint64_t mix_group_key(uint64_t h, uint64_t x) {
    h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

uint64_t hash_folded(uint64_t h, const std::string& s) { return mix_group_key(h, hash_case_blind(s)); }

uint64_t hash_value(uint64_t h, const Value& v) {
    const bool blank_like = v.kind == Value::Empty || (v.kind == Value::Number && v.num == 0.0) ||
                            (v.kind == Value::Text && v.str.empty());
    if (blank_like) return mix_group_key(h, 0);
    if (v.kind == Value::Number) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v.num, sizeof bits);
        return mix_group_key(mix_group_key(h, 1), bits);
    }
    return hash_folded(mix_group_key(h, v.kind == Value::Text ? 2 : 3), v.str);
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

// An argument of rows and columns: a reference is read cell by cell when asked, so a large
// range is never held as a whole; anything else is read with Engine::eval_array_arg_with_tail.
// Rows from `stored` on all read as `tail` (past the host's occupied rows, or an array's uniform
// tail) when it is set.
class FieldTable {
public:
    // False when a reference text is no cell.
    bool read(Engine& e, const TokenVector& arg) {
        int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        if ((is_single_reference(arg) || is_simple_range(arg)) && ref_bounds(e, arg, c1, r1, c2, r2) &&
            range_cell_count(c1, r1, c2, r2) <= kMaxRangeCells) {
            e_ = &e;
            sheet_ = arg[0].sheet;
            c1_ = c1;
            r1_ = r1;
            rows = r2 - r1 + 1;
            cols = c2 - c1 + 1;
            stored = rows;
            if (e.block_extent && e.cell_getter && range_cell_count(c1, r1, c2, r2) > kSparseReadCells) {
                const int32_t last = std::clamp((*e.block_extent)(sheet_, c1, r1, c2, r2), r1 - 1, r2);
                stored = last - r1 + 1;
                for (int32_t c = c1; c <= c2 && last < r2; ++c) tail.push_back(e.read_cell(sheet_, c, r2));
            }
            return true;
        }
        if (!e.eval_array_arg_with_tail(arg, data_)) return false;
        rows = data_.rows;
        cols = data_.cols;
        stored = data_.has_tail() ? static_cast<int32_t>(data_.stored_rows()) : rows;
        tail = data_.tail;
        return true;
    }
    bool has_tail() const { return !tail.empty(); }
    Value at(int32_t r, int32_t c) const {
        if (r >= stored && has_tail()) return tail[static_cast<size_t>(c)];
        if (e_) return e_->read_cell(sheet_, c1_ + c, r1_ + r);
        return data_.values[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
    }
    std::function<Value(int32_t, int32_t)> accessor() const {
        return [this](int32_t r, int32_t c) { return at(r, c); };
    }
    // The distinct keys of the first `count` rows: cells read once each, or the array's rows.
    KeyGroups groups(int32_t count) const {
        return e_ || has_tail() || count != rows ? group_rows(count, cols, accessor()) : group_rows(data_);
    }

    int32_t rows = 0;
    int32_t cols = 0;
    int32_t stored = 0;
    std::vector<Value> tail;

private:
    ArrayData data_;
    Engine* e_ = nullptr;
    std::string sheet_;
    int32_t c1_ = 0;
    int32_t r1_ = 0;
};

}  // namespace

bool is_aggregation_name(const std::string& name) {
    for (const char* a : kAggregations)
        if (name == a) return true;
    return false;
}

namespace {

// The grouping itself over keys built one row at a time by `key_of` (row, out key).
KeyGroups group_keys(int32_t rows, const std::function<void(int32_t, std::vector<Value>&)>& key_of) {
    KeyGroups g;
    g.group_of_row.assign(static_cast<size_t>(std::max(rows, 0)), 0);
    // A row joins the first key, in order of appearance, that it equals. Keys made only of
    // hashable elements live in hash buckets; keys holding any other element (NaN equals every
    // number, so equality is not even transitive) are kept apart in `wild` and tried by every
    // row. A row holding such an element itself tries every key in order, stopping at the first
    // equal one. A NaN key therefore costs one more comparison per row, not a scan of all keys.
    std::unordered_map<uint64_t, std::vector<int32_t>> buckets;
    std::vector<int32_t> wild;
    std::vector<Value> row;
    for (int32_t r = 0; r < rows; ++r) {
        key_of(r, row);
        uint64_t h = 0;
        bool plain = true;
        for (const Value& v : row) {
            if (!hashable(v)) {
                plain = false;
                break;
            }
            h = hash_value(h, v);
        }
        int32_t found = -1;
        std::vector<int32_t>* bucket = nullptr;
        if (plain) {
            bucket = &buckets[h];
            for (int32_t k : *bucket)
                if (keys_equal(row, g.keys[static_cast<size_t>(k)])) {
                    found = k;
                    break;
                }
            for (int32_t k : wild) {
                if (found >= 0 && k > found) break;
                if (keys_equal(row, g.keys[static_cast<size_t>(k)])) {
                    found = k;
                    break;
                }
            }
        } else {
            for (size_t k = 0; k < g.keys.size(); ++k)
                if (keys_equal(row, g.keys[k])) {
                    found = static_cast<int32_t>(k);
                    break;
                }
        }
        if (found < 0) {
            found = static_cast<int32_t>(g.keys.size());
            if (bucket) bucket->push_back(found);
            else wild.push_back(found);
            g.keys.push_back(row);
        }
        g.group_of_row[static_cast<size_t>(r)] = found;
    }
    return g;
}

}  // namespace

KeyGroups group_rows(int32_t rows, int32_t cols, const std::function<Value(int32_t, int32_t)>& at) {
    return group_keys(rows, [&](int32_t r, std::vector<Value>& row) {
        row.clear();
        for (int32_t c = 0; c < cols; ++c) row.push_back(at(r, c));
    });
}

KeyGroups group_rows(const ArrayData& key_columns) {
    return group_keys(key_columns.rows, [&key_columns](int32_t r, std::vector<Value>& row) {
        row = array_row(key_columns.cols, key_columns, r);
    });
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
        std::vector<const Value*> present;
        for (const Value& v : values)
            if (!v.is_empty()) present.push_back(&v);
        const KeyGroups distinct = group_rows(static_cast<int32_t>(present.size()), 1,
                                              [&present](int32_t r, int32_t) { return *present[static_cast<size_t>(r)]; });
        return Value::number(static_cast<double>(distinct.keys.size()));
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

namespace {

// The rows of a grouping read one by one: all of them, or, when every field has a tail, the rows
// up to the first one past every field's stored rows; that row stands for all later ones, which
// join its groups (being equal to it everywhere).
struct GroupedRows {
    int32_t count = 0;     // rows read
    int64_t repeats = 0;   // further rows equal to the last one read
};

GroupedRows grouped_rows(std::initializer_list<const FieldTable*> fields) {
    GroupedRows g;
    int32_t stored = 0;
    bool tail = true;
    for (const FieldTable* f : fields) {
        g.count = f->rows;
        tail = tail && f->has_tail();
        stored = std::max(stored, f->stored);
    }
    if (tail && stored < g.count) {
        g.repeats = g.count - stored - 1;
        g.count = stored + 1;
    }
    return g;
}

// The value of a group whose last member is followed by `repeats` more rows equal to it. A lambda
// is given them as the array's uniform tail; the aggregations skip blanks, so a blank needs no
// copies; anything else is copied.
Value aggregate_group(Engine& e, const std::string& name, const LambdaData* fn, std::vector<Value>& values,
                      int64_t repeats) {
    if (repeats > 0 && fn) {
        auto data = std::make_shared<ArrayData>();
        data->rows = static_cast<int32_t>(static_cast<int64_t>(values.size()) + repeats);
        data->cols = 1;
        data->tail.assign(1, values.back());
        data->values = values;
        return call_lambda(e, *fn, {Value::array(std::move(data))});
    }
    if (repeats > 0 && !values.back().is_empty()) values.insert(values.end(), static_cast<size_t>(repeats), values.back());
    return aggregate_by_name(e, name, fn, values);
}

}  // namespace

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

    FieldTable row_fields, values;
    if (!row_fields.read(e, args[0]) || !values.read(e, args[1 + p])) return Value::error("#REF!");
    if (row_fields.rows != values.rows) return Value::error("#VALUE!");
    if (row_fields.rows <= 0) return Value::error("#CALC!");
    const int32_t rows = values.rows;

    double row_order = 1;
    Value err;
    if (!read_sort_order(e, args, 5 + p, row_order, err)) return err;
    FieldTable col_fields;
    if (p == 1) {
        if (!col_fields.read(e, args[1])) return Value::error("#REF!");
        if (col_fields.rows != rows) return Value::error("#VALUE!");
    }
    const GroupedRows grouped = p == 0 ? grouped_rows({&row_fields, &values})
                                       : grouped_rows({&row_fields, &values, &col_fields});
    const KeyGroups row_groups = row_fields.groups(grouped.count);
    const std::vector<int32_t> row_keys = ordered_groups(row_groups, row_order);
    const auto rk_cols = static_cast<size_t>(row_fields.cols);
    const int32_t last_row = grouped.count - 1;

    if (p == 0) {
        // One row per group: its key, then each value column reduced.
        std::vector<std::vector<int32_t>> members(row_groups.keys.size());
        for (int32_t r = 0; r < grouped.count; ++r)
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
                group.reserve(members[static_cast<size_t>(k)].size());
                for (int32_t r : members[static_cast<size_t>(k)])
                    group.push_back(values.at(r, c));
                const bool last = members[static_cast<size_t>(k)].back() == last_row;
                out->values.push_back(aggregate_group(e, agg, fn.get(), group, last ? grouped.repeats : 0));
            }
        }
        return array_value(std::move(out));
    }

    double col_order = 1;
    if (!read_sort_order(e, args, 8, col_order, err)) return err;
    const KeyGroups col_groups = col_fields.groups(grouped.count);
    const std::vector<int32_t> col_keys = ordered_groups(col_groups, col_order);
    const auto ck_rows = static_cast<size_t>(col_fields.cols);

    const size_t out_rows = ck_rows + row_keys.size();
    const size_t out_cols = rk_cols + col_keys.size();
    if (static_cast<double>(out_rows) * static_cast<double>(out_cols) > static_cast<double>(kMaxRangeCells))
        return Value::error("#NUM!");

    // The data rows of each (row group, column group) cell that has any.
    std::unordered_map<uint64_t, std::vector<int32_t>> cells;
    for (int32_t r = 0; r < grouped.count; ++r) {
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
            group.reserve(it->second.size());
            for (int32_t r : it->second) group.push_back(values.at(r, 0));
            const int64_t repeats = it->second.back() == last_row ? grouped.repeats : 0;
            at(ck_rows + i, rk_cols + j) = aggregate_group(e, agg, fn.get(), group, repeats);
        }
    }
    return array_value(std::move(out));
}

}  // namespace kestova::compute::internal
