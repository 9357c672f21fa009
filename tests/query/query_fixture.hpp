// A query handle for one test, and compact renderings of its table for table-driven checks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kstv_query.h"

namespace kestova::query::testing {

inline const std::string kNull = std::string("\x1FKSTVQ_NULL");
inline const std::string kErr = std::string("\x1FKSTVQ_ERR");

class Query {
public:
    Query() : q_(kstv_query_create()) {}
    explicit Query(const std::string& csv, int32_t delimiter = 0, int32_t header = 1) : Query() {
        EXPECT_EQ(kstv_query_load_delimited(q_, csv.c_str(), delimiter, header), 1) << error();
    }
    ~Query() { kstv_query_destroy(q_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    kstv_query* get() const { return q_; }
    operator kstv_query*() const { return q_; }

    std::string error() const { return kstv_query_error(q_); }
    int32_t cols() const { return kstv_query_cols(q_); }
    int32_t rows() const { return kstv_query_rows(q_); }
    int32_t steps() const { return kstv_query_step_count(q_); }
    std::string cell(int32_t r, int32_t c) const {
        const char* t = kstv_query_cell(q_, r, c);
        return t ? t : "<none>";
    }
    bool number(int32_t r, int32_t c) const { return kstv_query_cell_is_number(q_, r, c) == 1; }
    double value(int32_t r, int32_t c) const { return kstv_query_cell_number(q_, r, c); }
    int32_t state(int32_t r, int32_t c) const { return kstv_query_cell_state(q_, r, c); }
    std::string label(int32_t i) const {
        const char* t = kstv_query_step_label(q_, i);
        return t ? t : "<none>";
    }
    std::string spec() const {
        const char* t = kstv_query_steps_serialize(q_);
        return t ? t : "";
    }

    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        for (int32_t c = 0; c < cols(); ++c) out.push_back(kstv_query_header(q_, c));
        return out;
    }

    // "h1,h2|a,b|c,d": headers, then each row; markers as <null> and <err>.
    std::string table() const {
        std::string out;
        for (int32_t c = 0; c < cols(); ++c) out += (c ? "," : "") + std::string(kstv_query_header(q_, c));
        for (int32_t r = 0; r < rows(); ++r) {
            out += "|";
            for (int32_t c = 0; c < cols(); ++c) {
                std::string t = cell(r, c);
                if (t == kNull) t = "<null>";
                if (t == kErr) t = "<err>";
                out += (c ? "," : "") + t;
            }
        }
        return out;
    }

    // One letter per cell: n number, t text, e empty, 0 null, x error; rows joined by '|'.
    std::string kinds() const {
        std::string out;
        for (int32_t r = 0; r < rows(); ++r) {
            if (r) out += "|";
            for (int32_t c = 0; c < cols(); ++c) {
                const int32_t s = state(r, c);
                out += s == 1 ? 'e' : s == 2 ? '0' : s == 3 ? 'x' : number(r, c) ? 'n' : 't';
            }
        }
        return out;
    }

private:
    kstv_query* q_;
};

// A step on a fixture and the table it leaves; when `kinds` is set, also the cells' kinds as
// Query::kinds renders them.
struct StepCase {
    std::string csv;
    std::function<int32_t(kstv_query*)> step;
    const char* table;
    const char* kinds = nullptr;
};

inline void check_steps(const std::vector<StepCase>& cases) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const StepCase& c = cases[i];
        Query q(c.csv);
        ASSERT_EQ(c.step(q), 1) << "case " << i << ": " << q.error();
        EXPECT_EQ(q.table(), c.table) << "case " << i;
        if (c.kinds) {
            EXPECT_EQ(q.kinds(), c.kinds) << "case " << i;
        }
    }
}

// A step that must fail with `message`, leaving the table and the step list as they were.
struct FailCase {
    std::string csv;
    std::function<int32_t(kstv_query*)> step;
    const char* message;
};

inline void check_failures(const std::vector<FailCase>& cases) {
    for (const FailCase& c : cases) {
        Query q(c.csv);
        const std::string before = q.table();
        EXPECT_EQ(c.step(q), 0) << c.message;
        EXPECT_EQ(q.error(), c.message);
        EXPECT_EQ(q.table(), before) << c.message;
        EXPECT_EQ(q.steps(), 0) << c.message;
    }
}

}  // namespace kestova::query::testing
