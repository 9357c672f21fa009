// Worksheets streamed into their entries while they are built: the archive is byte for byte the one
// the whole-part writer makes, a refusal or a throw midway leaves the previous file alone, and an
// independent reader (python3-openpyxl, when installed) reads every value back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"
#include "xlsx_write_package.hpp"

using namespace kstv::test;
namespace ooxml = kestova::ooxml;

namespace {

// The calls of the real writer without the entry calls: every part built whole.
const ooxml::ZipWriterCalls kWholeParts{kstv_zip_writer_create, kstv_zip_writer_add_entry, kstv_zip_writer_close};

// A workbook of several sheets: cells of every kind over many rows (so a worksheet spans many
// pieces), styles, texts needing escapes, a sheet handed over out of order with a repeated
// position, an empty sheet, and settings that follow the cells.
struct StreamBook {
    std::vector<std::string> texts;
    std::vector<kstv_xlsx_cell_ms> cells;
    std::vector<ooxml::XlsxSheetSettings> settings;
    int32_t sheet_count = 3;

    explicit StreamBook(int32_t rows) {
        for (int i = 0; i < 400; ++i) texts.push_back("text " + std::to_string(i * 7919 % 1009) + (i % 9 ? "" : " <&>\"'"));
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < 8; ++c) {
                kstv_xlsx_cell_ms cell{};
                cell.row = r;
                cell.col = c;
                switch (c) {
                    case 1: case 4: cell.text = texts[static_cast<std::size_t>((r * 3 + c) % 400)].c_str(); break;
                    case 6:
                        cell.type = 1;
                        cell.number = r * 2.0;
                        if (r % 5 == 0) cell.formula = "=A1*2";
                        break;
                    default: cell.type = 1; cell.number = c % 2 ? r / 7.0 + c : r * 10 + c;
                }
                if ((r + c) % 11 == 0) cell.style.bold = 1;
                if (c == 3) cell.num_fmt = r % 4;
                cells.push_back(cell);
            }
        // The second sheet out of order, B2 given twice (the later record wins).
        const char* second[] = {"later", "z", "first", "B2 old", "B2 new"};
        const int32_t at[][2] = {{5, 0}, {0, 3}, {0, 0}, {1, 1}, {1, 1}};
        for (int i = 0; i < 5; ++i) {
            kstv_xlsx_cell_ms cell = text_cell(1, at[i][0], at[i][1], second[i]);
            cells.push_back(cell);
        }
        settings.resize(2);
        settings[0].merges = {{0, 0, 0, 0, 1}};
        settings[0].col_widths = {{2, 18.5}};
        settings[0].row_heights = {{3, 30}, {rows + 5, 12}};  // one row with only a height, after the cells
        settings[0].freeze_rows = 1;
        settings[0].header_footer_present = true;
        settings[0].header_text = "&CReport";
        kstv_xlsx_cf_rule rule{};
        rule.last_row = rows - 1;
        rule.kind = 0;
        rule.low = 0xFFF8696B;
        rule.high = 0xFF63BE7B;
        settings[0].cf_rules = {rule};
    }

    ooxml::XlsxWorkbookInput input() const {
        ooxml::XlsxWorkbookInput in;
        in.sheet_count = sheet_count;
        in.cells.resize(static_cast<std::size_t>(sheet_count));
        for (const kstv_xlsx_cell_ms& c : cells) in.cells[static_cast<std::size_t>(c.sheet)].push_back(&c);
        in.settings = settings;
        return in;
    }
};

std::string write_book(const std::string& path, const ooxml::XlsxWorkbookInput& input,
                       const ooxml::ZipWriterCalls& zip = ooxml::kstv_zip_writer_calls()) {
    kstv_error e{};
    EXPECT_EQ(ooxml::write_xlsx_package(path.c_str(), input, &e, zip), KSTV_OK) << e.message;
    return read_bytes(path);
}

// What the failing stand-ins saw; one test at a time uses them.
struct PieceLog {
    int pieces = 0;
    int fail_at = 0;  // 1-based piece to refuse or throw at
    bool throw_instead = false;
};
PieceLog g_pieces;

kstv_result failing_write(kstv_zip_writer* w, const void* data, size_t length, kstv_error* e) {
    if (++g_pieces.pieces == g_pieces.fail_at) {
        if (g_pieces.throw_instead) throw std::bad_alloc();
        return KSTV_ERR_FAILURE;
    }
    return kstv_zip_writer_write_entry(w, data, length, e);
}

}  // namespace

TEST(XlsxExportStreamed, SameBytesAsTheWholePartWriter) {
    TempDir dir;
    const StreamBook big(6000), small(3);
    ooxml::XlsxWorkbookInput no_cells;
    no_cells.sheet_count = 2;
    const struct {
        const char* what;
        ooxml::XlsxWorkbookInput input;
    } cases[] = {
        {"many pieces, three sheets", big.input()},
        {"a few cells", small.input()},
        {"no cells at all", no_cells},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string whole = write_book((dir / "whole.xlsx").string(), c.input, kWholeParts);
        const std::string streamed = write_book((dir / "streamed.xlsx").string(), c.input);
        ASSERT_FALSE(whole.empty());
        EXPECT_TRUE(streamed == whole) << "sizes " << streamed.size() << " and " << whole.size();
    }
    const std::string sheet = read_part((dir / "streamed.xlsx").string(), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet, kWorksheetStart + "<dimension ref=\"A1\"/><sheetData></sheetData></worksheet>");
}

TEST(XlsxExportStreamed, ARefusalOrAThrowMidwayLeavesThePreviousFile) {
    TempDir dir;
    const std::string path = (dir / "book.xlsx").string();
    const InteropBook previous;
    ASSERT_EQ(previous.write(path, nullptr), KSTV_OK);
    const std::string before = read_bytes(path);
    const StreamBook book(6000);
    ooxml::ZipWriterCalls failing = ooxml::kstv_zip_writer_calls();
    failing.write_entry = failing_write;
    for (const bool throws : {false, true})
        for (const int at : {1, 3}) {
            SCOPED_TRACE(std::string(throws ? "throw" : "refusal") + " at piece " + std::to_string(at));
            g_pieces = {0, at, throws};
            kstv_error e{};
            if (throws) {
                EXPECT_THROW(ooxml::write_xlsx_package(path.c_str(), book.input(), &e, failing), std::bad_alloc);
            } else {
                EXPECT_EQ(ooxml::write_xlsx_package(path.c_str(), book.input(), &e, failing), KSTV_ERR_IO);
                EXPECT_STREQ(e.message, "failed writing xlsx parts");
                EXPECT_EQ(g_pieces.pieces, at) << "no piece after the refused one";
            }
            EXPECT_TRUE(read_bytes(path) == before);
            std::size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
            EXPECT_EQ(entries, 1u) << "nothing of the failed save is left beside the workbook";
        }
}

TEST(XlsxExportStreamed, AnIndependentReaderSeesEveryValue) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const char* source = std::getenv("KSTV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempDir dir;
    const std::string path = (dir / "values.xlsx").string(), expected = (dir / "expected.tsv").string();
    const StreamBook book(4000);
    write_book(path, book.input());
    {
        // One line per cell as the reader should see it: sheet, row, column, kind and value.
        std::ofstream out(expected);
        for (const kstv_xlsx_cell_ms& c : book.cells) {
            if (c.sheet == 1 && c.row == 1 && c.col == 1 && std::string(c.text) == "B2 old") continue;
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", c.number);
            out << c.sheet << '\t' << c.row + 1 << '\t' << c.col + 1 << '\t'
                << (c.formula ? std::string("f\t") + c.formula : c.type ? std::string("n\t") + number : std::string("s\t") + c.text)
                << '\n';
        }
    }
    const std::string report = (dir / "report.txt").string();
    const std::string command = std::string("/usr/bin/python3 '") + source +
                                "/tests/fmt_ooxml/check_openpyxl_values.py' '" + path + "' '" + expected + "' >'" +
                                report + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(report);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << output;
}
