// Workbooks written by the exporters in the tests: cell records, reading parts back, and the
// interop workbook that both the round trip and the independent reader check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"

namespace kstv::test {

// Indices count from zero, and type 1 marks a number. The zeroed record leaves text and formula
// null, the style plain and the number format at kind 0, so a test sets just the members it is
// about.
inline kstv_xlsx_cell_ms number_cell(int32_t sheet, int32_t row, int32_t col, double value) {
    kstv_xlsx_cell_ms c{};
    c.sheet = sheet;
    c.row = row;
    c.col = col;
    c.type = 1;
    c.number = value;
    return c;
}

// Type stays 0, which is text. The record keeps the pointer and not a copy, so the string must
// live until the export call has returned.
inline kstv_xlsx_cell_ms text_cell(int32_t sheet, int32_t row, int32_t col, const char* text) {
    kstv_xlsx_cell_ms c{};
    c.sheet = sheet;
    c.row = row;
    c.col = col;
    c.text = text;
    return c;
}

// Type, number and text describe the cached result, not the formula: type 1 takes the number, type
// 0 the text. So "=UPPER(B1)" with type 0 and "HELLO" is a formula whose stored result is text.
inline kstv_xlsx_cell_ms formula_cell(int32_t sheet, int32_t row, int32_t col, const char* formula, int32_t type,
                                      double number, const char* text = nullptr) {
    kstv_xlsx_cell_ms c{};
    c.sheet = sheet;
    c.row = row;
    c.col = col;
    c.type = type;
    c.number = number;
    c.formula = formula;
    c.text = text;
    return c;
}

// The part's bytes; fails the test when the entry is missing.
inline std::string read_part(const std::string& path, const char* name) {
    kstv_zip_reader* reader = nullptr;
    kstv_error e{};
    if (kstv_zip_reader_open(path.c_str(), &reader, &e) != KSTV_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << e.message;
        return {};
    }
    std::string data;
    // The size is asked for first so the buffer can be made to fit. A negative size means there is
    // no such entry. Both branches then reach the close below, while the early return above has no
    // open reader to close.
    const int64_t size = kstv_zip_reader_entry_size(reader, name);
    if (size < 0) {
        ADD_FAILURE() << "no part " << name;
    } else {
        data.resize(static_cast<std::size_t>(size));
        size_t length = data.size();
        if (kstv_zip_reader_read_entry(reader, name, reinterpret_cast<uint8_t*>(data.data()), &length, &e) != KSTV_OK)
            ADD_FAILURE() << name << ": " << e.message;
    }
    kstv_zip_reader_close(reader);
    return data;
}

// Does not fail the test by itself, so it can be used to assert that a part is absent. An archive
// that cannot be opened also gives false.
inline bool has_part(const std::string& path, const char* name) {
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) return false;
    const bool found = kstv_zip_reader_entry_size(reader, name) >= 0;
    kstv_zip_reader_close(reader);
    return found;
}

inline const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Must stay below kDeclaration: the initialiser copies that string when the program starts, and
// variables of one file are initialised in the order they are defined.
inline const std::string kWorksheetStart =
    kDeclaration +
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";

// The interop workbook: sheet "O'Neil" with numbers, shared texts, a formula with its cached
// value, a text-valued formula, one styled cell, number-format kinds 1 to 6, a merge, a width, a
// height, a frozen row, a header, a page setup and a print area; sheet "Second" with one text.
struct InteropBook {
    std::vector<kstv_xlsx_cell_ms> cells;
    // Ranges are sheet, first row, first column, last row, last column, counted from zero, so this
    // one is B2:C3 and the print area below is A1:D20.
    std::vector<kstv_xlsx_range_ms> merges{{0, 1, 1, 2, 2}};
    std::vector<kstv_xlsx_colw_ms> widths{{0, 1, 20}};
    std::vector<kstv_xlsx_rowh_ms> heights{{0, 4, 30}};
    // Landscape at 80 percent. The 1 before the margins says that they are present. They follow as
    // left, right, top, bottom, header and footer.
    std::vector<kstv_xlsx_pagesetup_ms> setups{{0, 2, 80, 0, 0, 0, 0, 1, 0.5, 0.6, 0.7, 0.8, 0.2, 0.25}};
    std::vector<kstv_xlsx_range_ms> print_areas{{0, 0, 0, 19, 3}};
    std::vector<kstv_xlsx_freeze_ms> freezes{{0, 1, 0}};
    std::vector<kstv_xlsx_headerfooter_ms> header_footers{{0, "&CReport", nullptr}};
    const char* names[2] = {"O'Neil", "Second"};

    InteropBook() {
        cells.push_back(number_cell(0, 0, 0, 1));
        cells.push_back(number_cell(0, 1, 0, 2));
        cells.push_back(formula_cell(0, 2, 0, "=SUM(A1:A2)", 1, 3));
        cells.push_back(text_cell(0, 0, 1, "hello"));
        // The same text as B1, so that two cells refer to one shared string.
        cells.push_back(text_cell(0, 1, 1, "hello"));
        cells.push_back(text_cell(0, 0, 2, "a & <b>"));
        cells.push_back(formula_cell(0, 0, 3, "=UPPER(B1)", 0, 0, "HELLO"));
        kstv_xlsx_cell_ms styled = text_cell(0, 0, 4, "styled");
        styled.style.font_name = "Arial";
        styled.style.font_size = 14;
        styled.style.bold = 1;
        styled.style.font_color = 0xFFFF0000u;
        styled.style.fill_color = 0xFF00FF00u;
        styled.style.border_bottom = 2;
        styled.style.wrap = 1;
        styled.style.h_align = 1;
        styled.style.indent = 2;
        styled.style.rotation = -45;
        cells.push_back(styled);
        // Kinds 1 to 6 land in F1 to F6. The value has a fraction, so the date and time kinds have
        // both a day and a time of day to show.
        for (int32_t kind = 1; kind <= 6; ++kind) {
            kstv_xlsx_cell_ms c = number_cell(0, kind - 1, 5, 45306.25);
            c.num_fmt = kind;
            cells.push_back(c);
        }
        // Size 11 is the default size. The italic flag still gives the cell a font of its own,
        // which the round trip expects to come back as Calibri with size 0.
        kstv_xlsx_cell_ms eleven = text_cell(0, 6, 5, "eleven");
        eleven.style.font_size = 11;
        eleven.style.italic = 1;
        cells.push_back(eleven);
        cells.push_back(text_cell(1, 0, 0, "two"));
    }

    // Changes nothing in the book, so one book can be written repeatedly. The lists are handed
    // over as pointers into the members, for the length of the call.
    kstv_result write(const std::string& path, kstv_error* e) const {
        return kstv_fmt_export_xlsx_styled_v3(
            path.c_str(), names, 2, cells.data(), static_cast<int32_t>(cells.size()), merges.data(),
            static_cast<int32_t>(merges.size()), widths.data(), static_cast<int32_t>(widths.size()), heights.data(),
            static_cast<int32_t>(heights.size()), setups.data(), static_cast<int32_t>(setups.size()),
            print_areas.data(), static_cast<int32_t>(print_areas.size()), freezes.data(),
            static_cast<int32_t>(freezes.size()), header_footers.data(), static_cast<int32_t>(header_footers.size()), e);
    }
};

}  // namespace kstv::test
