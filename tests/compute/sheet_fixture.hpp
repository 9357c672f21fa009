// A sheet made through the public interface, with A1-addressed helpers for the sheet tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kstv_compute.h"

namespace kestova::compute::testing {

// gtest's ASSERT macros need a function returning void, so the results come back through
// references. A bad address records a fatal failure but leaves only this function, and the calling
// helper carries on with its column and row.
inline void at(const std::string& a1, int32_t& col, int32_t& row) {
    ASSERT_EQ(kstv_compute_parse_ref(a1.c_str(), &col, &row), KSTV_OK) << a1;
}

// Asks for the length with a null buffer first, then fetches into a buffer of that size, which
// includes the terminating zero. A getter error becomes "<fail>", so it shows up as a mismatch in
// the caller's comparison.
inline std::string text_via(kstv_result (*getter)(kstv_sheet*, int32_t, int32_t, char*, size_t*, kstv_error*),
                            kstv_sheet* s, int32_t col, int32_t row) {
    size_t len = 0;
    if (getter(s, col, row, nullptr, &len, nullptr) != KSTV_OK) return "<fail>";
    std::vector<char> buf(len);
    if (getter(s, col, row, buf.data(), &len, nullptr) != KSTV_OK) return "<fail>";
    return std::string(buf.data());
}

// Owns one sheet handle, destroyed with the object, so copying is deleted to keep the handle from
// being destroyed twice.
struct TestSheet {
    kstv_sheet* h = nullptr;
    explicit TestSheet(const char* name = nullptr) {
        h = kstv_sheet_create();
        if (name) kstv_sheet_set_name(h, name);
    }
    ~TestSheet() { kstv_sheet_destroy(h); }
    TestSheet(const TestSheet&) = delete;
    TestSheet& operator=(const TestSheet&) = delete;

    kstv_result set(const std::string& a1, const std::string& text) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return kstv_sheet_set_cell(h, c, r, text.c_str(), nullptr);
    }
    void format(const std::string& a1, const std::string& code) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        kstv_sheet_set_cell_format(h, c, r, code.c_str(), nullptr);
    }
    std::string display(const std::string& a1) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return text_via(kstv_sheet_cell_display, h, c, r);
    }
    std::string input(const std::string& a1) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return text_via(kstv_sheet_cell_input, h, c, r);
    }
    std::string num_fmt(const std::string& a1) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return text_via(kstv_sheet_cell_num_fmt, h, c, r);
    }
    double number(const std::string& a1) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return kstv_sheet_cell_number(h, c, r);
    }
    // The tests expect 0 for an empty cell, 1 for a number, 2 for text, 3 for a formula with a
    // number, and 4 for formulas nested too deeply.
    int32_t kind(const std::string& a1) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return kstv_sheet_cell_kind(h, c, r);
    }
    // The tests expect 1 at the cell holding the spilling formula and 2 at a cell it fills.
    int32_t role(const std::string& a1) {
        int32_t c = 0, r = 0;
        at(a1, c, r);
        return kstv_sheet_cell_spill_role(h, c, r);
    }
};

}  // namespace kestova::compute::testing
