// Formula text as a user types it: set into a cell of a small filled sheet (numbers, texts, a
// date, an error, a formula), evaluated, its value, display and spill read back; then a row and a
// column inserted and deleted around it, the sheet recalculated, and the formula's references
// shifted as a copy would.
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "kstv_compute.h"

namespace {

// Types one formula into cell F3 of a small sheet and follows it through evaluation, a changed
// precedent, inserted and deleted rows and columns, and a recalculation. The neighbouring cells, a
// defined name and a table are set up first, so that the seeds have something to refer to.
// read_cell() checks the cell's texts at the stages before the deletions. The reference shift at
// the end works on the bare text and needs no sheet, so it also runs for formulas the sheet
// refused.
constexpr size_t kMaxInput = 512;

// Reads the display text and then the input text, each first for its size and then into a buffer
// of 64 bytes. Column comes before row, and both count from 0.
void read_cell(kstv_sheet* sheet, int32_t col, int32_t row) {
    char buf[64];
    for (int which = 0; which < 2; ++which) {
        size_t len = 0;
        kstv_result rc = which == 0 ? kstv_sheet_cell_display(sheet, col, row, nullptr, &len, nullptr)
                                    : kstv_sheet_cell_input(sheet, col, row, nullptr, &len, nullptr);
        // The size includes the terminator, so even an empty cell must report at least 1.
        if (rc != KSTV_OK || len == 0) KSTV_FUZZ_FAIL("the size with its terminator");
        size_t cap = sizeof buf;
        rc = which == 0 ? kstv_sheet_cell_display(sheet, col, row, buf, &cap, nullptr)
                        : kstv_sheet_cell_input(sheet, col, row, buf, &cap, nullptr);
        if (rc != KSTV_OK) KSTV_FUZZ_FAIL("unexpected result");
        // On return cap leaves out the terminator that len counted: the text 12 gives len 3, cap 2
        // and a zero in buf[2]. When len is above 64 the call must still succeed, but the contents
        // are not compared.
        if (len <= sizeof buf && (cap != len - 1 || buf[cap] != '\0')) KSTV_FUZZ_FAIL("unexpected result");
    }
    kstv_sheet_cell_kind(sheet, col, row);
    kstv_sheet_cell_number(sheet, col, row);
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    const char* formulas[] = {
        "SUM(A1:A5)*2", "IF(B1>2,\"big\",\"small\")", "VLOOKUP(3,A1:B5,2,FALSE)", "SEQUENCE(3,2)",
        "LET(x,A1+1,x*x)", "LAMBDA(a,b,a+b)(1,2)", "TEXT(C1,\"yyyy-mm-dd\")", "INDEX(A1:B5,2,2)",
        "SORT(A1:A5,,-1)", "FILTER(A1:A5,A1:A5>2)", "IFERROR(1/0,\"x\")", "XLOOKUP(\"b\",B1:B5,A1:A5)",
        "SUMPRODUCT((A1:A5>1)*A1:A5)", "CONCAT(B1:B5)&D1", "DATE(2024,2,29)+TIME(12,0,0)", "{1,2;3,4}*A1",
        "OFFSET(A1,1,1,2,2)", "INDIRECT(\"A\"&2)", "ROUND(PI(),3)", "MATCH(4,A1:A5,0)", "UNIQUE(B1:B5)",
        "$A$1+A$2+$A3", "Sheet1!A1", "SUM(A:A)", "1:1", "-(-(--A1))%", "\"unterminated", "SUM(", "A1:",
        "MAKEARRAY(2,2,LAMBDA(r,c,r*c))", "REDUCE(0,A1:A5,LAMBDA(a,v,a+v))", "GROUPBY(B1:B5,A1:A5,SUM)",
        "A:A*2", "SUMPRODUCT(A:A*B:B)", "TOCOL(A:B)", "BYROW(A:B,LAMBDA(r,SUM(r)))", "SCAN(0,A:A,LAMBDA(a,v,a+v))",
    };
    // The formulas carry no equals sign, because the entry point puts one in front. The names take
    // their number from the size of the list, so the loops below continue the count without
    // repeating a name.
    for (const char* f : formulas) seeds.push_back({"f" + std::to_string(seeds.size()), f});
    // As workbook files write them: names of the format's rules, error literals, # forms, prefixes.
    const char* file_forms[] = {
        "tax_rate*2", "Sales.2024+\\base", "rate2+_x.y\\z", "SUM(Pairs[Qty])", "Pairs[[#This Row],[Qty]]*2",
        "COUNTA(Pairs[#All])+ROWS(Pairs[#Data])", "Pairs[[#Totals],[Qty]]", "ISNA(#N/A)", "SUM({1,#N/A;#DIV/0!,2})",
        "IFERROR(#REF!,#NULL!)&#NAME?", "ERROR.TYPE(#SPILL!)+ERROR.TYPE(#CALC!)", "#NUM!", "SUM(F3#)", "A1#",
        "ROWS(_xlfn.ANCHORARRAY(F3))", "_xlfn._xlws.SORT(A1:A5,1,-1)", "_xlfn.LET(_xlpm.x,2,_xlpm.x*3)",
        "_xlfn.LAMBDA(_xlpm.a,_xlpm.a+1)(2)", "_xlfn.FOOBAR(1)", "_xlfn.STDEV.S(A1:A5)", "Sheet1!A:A", "'My Sheet'!1:2",
        "SUM($1:$3)", "A\xc3\xb1o!A1", "UPPER(\"caf\xc3\xa9\")=\"CAF\xc3\x89\"", "R1C1", "#REF!A1", "A1#:B2", "##",
        "MATCH(1,(A1:A5>2)*(B1:B5=\"b\"),0)", "AGGREGATE(14,6,{1,2;3,4},1)",
    };
    for (const char* f : file_forms) seeds.push_back({"f" + std::to_string(seeds.size()), f});
    std::string nest;
    for (int i = 0; i < 60; ++i) nest += "_xlfn.CONCAT(";
    nest += "1";
    for (int i = 0; i < 60; ++i) nest += ")";
    seeds.push_back({"f" + std::to_string(seeds.size()), nest});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The text is passed on as a C string and would end at its first zero byte, so such inputs are
    // turned away.
    if (text.find('\0') != std::string::npos) return -1;
    kstv_sheet* sheet = kstv_sheet_create();
    const char* inputs[] = {"1", "2", "3", "4", "5"};
    const char* texts[] = {"a", "b", "c", "b", "'=x"};
    // Fills A1:A5 with the numbers and B1:B5 with the texts.
    for (int r = 0; r < 5; ++r) {
        kstv_sheet_set_cell(sheet, 0, r, inputs[r], nullptr);
        kstv_sheet_set_cell(sheet, 1, r, texts[r], nullptr);
    }
    kstv_sheet_set_cell(sheet, 2, 0, "3/14/2024", nullptr);
    // D1 holds an error and D2 a formula on A1, so the typed formula can refer to both kinds of
    // cell.
    kstv_sheet_set_cell(sheet, 3, 0, "=1/0", nullptr);
    kstv_sheet_set_cell(sheet, 3, 1, "=A1*10", nullptr);
    // A name of the workbook and a table, for the names and structured references above.
    static const bool named = kstv_sheet_define_name_v2(nullptr, "tax_rate", "0.2", 0) == KSTV_OK;
    (void)named;
    const char* columns[] = {"Qty", "Item"};
    kstv_sheet_define_table_v2(sheet, "Pairs", 0, 0, 4, 1, 0, columns, 2);

    const std::string formula = "=" + text;
    kstv_error err{};
    // Column 5, row 2 is F3, the cell some seeds name in their own text. A refused formula skips
    // the whole block.
    if (kstv_sheet_set_cell(sheet, 5, 2, formula.c_str(), &err) == KSTV_OK) {
        read_cell(sheet, 5, 2);
        int32_t c0, r0, c1, r1;
        if (kstv_sheet_cell_spill_range(sheet, 5, 2, &c0, &r0, &c1, &r1) == KSTV_OK) {
            if (c0 > c1 || r0 > r1 || c0 < 0 || r0 < 0) KSTV_FUZZ_FAIL("unexpected result");
            // Reads the far corner of the spill as well. SEQUENCE(3,2) in F3 would cover F3:G5, so
            // the cell read is column 6, row 4.
            read_cell(sheet, c1, r1);
        }
        // With SUM(A1:A5)*2 the value goes from 30 to 48.
        kstv_sheet_set_cell(sheet, 0, 0, "10", nullptr);  // a precedent changes
        read_cell(sheet, 5, 2);
        kstv_sheet_insert_rows(sheet, 1, 1);
        kstv_sheet_insert_cols(sheet, 0, 2);
        // One row inserted at 1 and two columns inserted at 0 move the formula from (5, 2) to (7,
        // 3).
        read_cell(sheet, 7, 3);
        // Deletes the row that held A1 and one of the inserted columns, which takes away cells the
        // formula may refer to. The recalculations then run over what is left.
        kstv_sheet_delete_rows(sheet, 0, 1);
        kstv_sheet_delete_cols(sheet, 1, 1);
        kstv_sheet_recalc_all(sheet);
        kstv_sheet_recalc_volatiles(sheet);
    }
    kstv_sheet_destroy(sheet);

    char shifted[1024];
    size_t len = sizeof shifted;
    // The first byte read as signed gives the distance, and the two axes move in opposite
    // directions: 0x53 gives 83 and -83, 0xFF gives -1 and 1. Empty input uses 1.
    const int32_t d = size > 0 ? static_cast<int8_t>(data[0]) : 1;
    // On success len is the length without the terminator, so shifted[len] must be the closing
    // zero.
    if (kstv_formula_shift_refs(text.c_str(), d, -d, shifted, &len) == KSTV_OK && shifted[len] != '\0') KSTV_FUZZ_FAIL("unexpected result");
    return 0;
}
