// A tiny in-memory sheet for formula tests: cells by A1 text, other sheets, a read counter, and
// a one-line description of a Value that tables can compare against, and the check of a table.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>

#include "engine.hpp"

namespace kestova::compute::internal::testing {

inline std::string describe(const Value& v) {
    switch (v.kind) {
        case Value::Number:
            return v.is_logical ? "logical " + v.to_text() : "number " + number_to_text(v.num);
        case Value::Text: return "text " + v.str;
        case Value::Error: return "error " + v.str;
        case Value::Lambda: return "lambda";
        case Value::Array: {
            std::string out = "array " + std::to_string(v.arr->rows) + "x" + std::to_string(v.arr->cols) + ":";
            for (int32_t r = 0; r < v.arr->rows; ++r) {
                if (r > 0) out += ";";
                for (int32_t c = 0; c < v.arr->cols; ++c)
                    out += " " + v.arr->values[static_cast<size_t>(r) * v.arr->cols + c].to_text();
            }
            return out;
        }
        default: return "empty";
    }
}

struct TestSheet {
    std::map<std::pair<int32_t, int32_t>, Value> cells;
    std::map<std::string, std::map<std::pair<int32_t, int32_t>, Value>> sheets;  // lower-case names
    std::map<std::string, std::string> names;  // upper-case name to formula
    std::map<std::string, int> reads_by_cell;
    std::atomic<long> reads{0};
    bool with_sheets = false;
    bool track_cells = true;  // off for tests that read a million cells

    CellGetter getter() {
        return [this](int32_t col, int32_t row) {
            ++reads;
            if (track_cells) ++reads_by_cell[cell_address_text(col, row)];
            auto it = cells.find({col, row});
            return it == cells.end() ? Value() : it->second;
        };
    }
    SheetCellGetter sheet_getter() {
        if (!with_sheets) return SheetCellGetter();
        return [this](const std::string& sheet, int32_t col, int32_t row) {
            auto s = sheets.find(to_lower(sheet));
            if (s == sheets.end()) return Value::error("#REF!");
            auto it = s->second.find({col, row});
            return it == s->second.end() ? Value() : it->second;
        };
    }
    NameGetter name_getter() {
        if (names.empty()) return NameGetter();
        return [this](const std::string& name, int32_t, int32_t) {
            auto it = names.find(to_upper(name));
            if (it == names.end()) return Value::error("#NAME?");
            return evaluate_formula(it->second, getter()).value;
        };
    }

    void set(const std::string& ref, Value v) {
        int32_t c = 0, r = 0;
        if (!parse_cell_ref(ref, c, r)) throw std::runtime_error("bad test ref " + ref);
        cells[{c, r}] = std::move(v);
    }
    void set_other(const std::string& sheet, const std::string& ref, Value v) {
        int32_t c = 0, r = 0;
        if (!parse_cell_ref(ref, c, r)) throw std::runtime_error("bad test ref " + ref);
        sheets[to_lower(sheet)][{c, r}] = std::move(v);
        with_sheets = true;
    }

    EvalResult eval(const std::string& text, const ModelResolver& resolver = ModelResolver()) {
        const CellGetter cg = getter();
        const SheetCellGetter sg = sheet_getter();
        const NameGetter ng = name_getter();
        return evaluate_formula(text, cg, sg, ng, -1, -1, CellInfoGetter(), resolver, HostServiceFn());
    }
};

// "ok number 3" or "fail <message> | error #ERROR!".
inline std::string outcome(const EvalResult& r) {
    return r.ok ? "ok " + describe(r.value) : "fail " + r.error_text + " | " + describe(r.value);
}

// One formula of a table and the outcome text it must give.
struct Case {
    const char* formula;
    const char* expected;
};

// Evaluates every formula of the table in `sheet` and compares its outcome.
inline void check(TestSheet& sheet, const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(outcome(sheet.eval(c->formula)), c->expected) << c->formula;
}

}  // namespace kestova::compute::internal::testing
