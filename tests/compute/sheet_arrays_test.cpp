// Array results and computed references in sheets: INDIRECT and OFFSET across sheets and
// relative to their cell, and spills of the array functions read back as cell texts.
#include <cctype>

#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_arrays_cases {

TEST(SheetArrays, IndirectAndOffsetReadTheirCells) {
    TestSheet mine("My Sheet"), two("Sheet2"), s("ArraysMain");
    ASSERT_EQ(mine.set("C3", "mine"), KSTV_OK);
    ASSERT_EQ(two.set("B1", "second"), KSTV_OK);
    for (const char* a : {"A1", "A2", "A3"}) ASSERT_EQ(s.set(a, std::string(1, a[1])), KSTV_OK);
    ASSERT_EQ(s.set("C4", "c4"), KSTV_OK);
    ASSERT_EQ(s.set("E1", "=INDIRECT(\"'My Sheet'!C3\")"), KSTV_OK);
    ASSERT_EQ(s.set("B5", "=INDIRECT(\"R[-1]C[1]\",0)"), KSTV_OK);
    ASSERT_EQ(s.set("E2", "=OFFSET(Sheet2!A1,0,1)"), KSTV_OK);
    ASSERT_EQ(s.set("E3", "=SUM(OFFSET(A1,0,0,3))"), KSTV_OK);
    ASSERT_EQ(s.set("E4", "=SUM(A1:A3)"), KSTV_OK);
    ASSERT_EQ(s.set("E5", "=INDIRECT(\"A:A\")"), KSTV_OK);
    EXPECT_EQ(s.display("E1"), "mine");
    EXPECT_EQ(s.display("B5"), "c4");
    EXPECT_EQ(s.display("E2"), "second");
    EXPECT_EQ(s.display("E3"), "6");
    EXPECT_EQ(s.display("E4"), "6");
    EXPECT_EQ(s.display("E5"), "#REF!");

    // A rectangle spills; changing a cell it reads shows on the next volatile recalculation.
    ASSERT_EQ(s.set("G1", "=INDIRECT(\"A1:A3\")"), KSTV_OK);
    EXPECT_EQ(s.display("G3"), "3");
    ASSERT_EQ(s.set("A3", "9"), KSTV_OK);
    ASSERT_EQ(kstv_sheet_recalc_volatiles(s.h), KSTV_OK);
    EXPECT_EQ(s.display("G3"), "9");
    EXPECT_EQ(s.display("E3"), "12");
}

TEST(SheetArrays, AMillionCellsAreReadThroughIndirect) {
    TestSheet s("ArraysBig");
    ASSERT_EQ(s.set("J100000", "5"), KSTV_OK);
    ASSERT_EQ(s.set("L1", "=SUM(INDIRECT(\"A1:J100000\"))"), KSTV_OK);
    ASSERT_EQ(s.set("L2", "=INDIRECT(\"A1:J104858\")"), KSTV_OK);
    EXPECT_EQ(s.display("L1"), "5");
    EXPECT_EQ(s.display("L2"), "#NUM!");
}

TEST(SheetArrays, SpillsOfArrayFunctions) {
    TestSheet s("ArraysSpill");
    ASSERT_EQ(s.set("A1", "3"), KSTV_OK);
    ASSERT_EQ(s.set("A2", "b"), KSTV_OK);
    ASSERT_EQ(s.set("A3", "1"), KSTV_OK);
    ASSERT_EQ(s.set("A4", "A"), KSTV_OK);
    ASSERT_EQ(s.set("C1", "=SORT(A1:A4)"), KSTV_OK);
    ASSERT_EQ(s.set("D1", "=MAKEARRAY(2,3,LAMBDA(i,j,i*j))"), KSTV_OK);
    ASSERT_EQ(s.set("D4", "=MMULT({1,2;3,4},{5;6})"), KSTV_OK);
    ASSERT_EQ(s.set("D7", "=SEQUENCE(2^32,2^32)"), KSTV_OK);
    const char* const want[][2] = {{"C1", "1"}, {"C2", "3"}, {"C3", "A"}, {"C4", "b"}, {"D1", "1"},
                                   {"F1", "3"}, {"F2", "6"}, {"E2", "4"}, {"D4", "17"}, {"D5", "39"},
                                   {"D7", "#NUM!"}, {"D8", ""}};
    for (const auto& w : want) EXPECT_EQ(s.display(w[0]), w[1]) << w[0];
}

}  // namespace sheet_arrays_cases
}  // namespace kestova::compute::testing

namespace kestova::compute::testing {
namespace sheet_arrays_cases {

// A large reference is read along the sheet's occupied cells instead of one lookup a cell: the
// functions reading it must see exactly what reading cell by cell gives. The same formulas read
// the block from another sheet whose key index is out of date (so cell by cell) and from their
// own sheet (so in one read), and must show the same.
TEST(SheetArrays, LargeBlocksReadInOneGoAsCellByCell) {
    TestSheet data("Blocks"), reader("Reader");
    kstv_sheet_begin_bulk(data.h);
    for (int r = 1; r <= 5000; ++r) {
        const std::string row = std::to_string(r);
        switch (r % 7) {
            case 0: data.set("A" + row, "=TRUE"); break;
            case 1: data.set("A" + row, "word" + std::to_string(r % 13)); break;
            case 2: break;  // empty
            case 3: data.set("A" + row, "=\"t\"&" + std::to_string(r % 5)); break;
            default: data.set("A" + row, std::to_string(r % 50)); break;
        }
        data.set("B" + row, r % 11 == 0 ? "needle" : "=A" + row);
        if (r % 3 == 0) data.set("C" + row, std::to_string(r * 0.25));
        if (r % 1000 == 500) data.set("D" + row, "=1/0");
        else data.set("D" + row, std::to_string(5000 - r));
    }
    data.set("C4990", "={\"s1\";\"s2\"}");  // a spill inside the block
    kstv_sheet_end_bulk(data.h);
    const char* formulas[] = {
        "COUNTA(UNIQUE(%A1:A5000))&\",\"&COUNTA(UNIQUE(%B1:B5000))",
        "TEXTJOIN(\"|\",TRUE,TAKE(SORT(%A1:B5000,2,-1),300))",
        "XLOOKUP(\"needle\",%B1:B5000,%A1:A5000)&\",\"&MATCH(49,%A1:A5000,0)&\",\"&XMATCH(\"word7\",%A1:A5000)",
        "INDEX(%A1:C5000,4991,3)&\",\"&INDEX(%A1:C5000,2100,1)",
        "SUM(SORT(%D1:D5000))",  // an error inside: "#DIV/0!" on both
        "TEXTJOIN(\",\",FALSE,TAKE(SORT(%C1:C5000,1,-1),50))",
        "TEXTJOIN(\"|\",FALSE,TAKE(%A1:C5000,-30))",
        "SUMPRODUCT(ISTEXT(%A1:C5000)*1)&\",\"&SUMPRODUCT(ISLOGICAL(%A1:C5000)*1)",
        "TEXTJOIN(\"|\",FALSE,FILTER(%A1:C5000,%C1:C5000>1200))",
    };
    auto with_sheet = [](const char* f, const std::string& prefix) {
        std::string out;
        for (const char* p = f; *p; ++p) {
            if (*p == '%') out += prefix;
            else out += *p;
        }
        return "=" + out;
    };
    int row = 1;
    for (const char* f : formulas) {
        ASSERT_EQ(reader.set("A" + std::to_string(row), with_sheet(f, "Blocks!")), KSTV_OK);
        ++row;
    }
    row = 1;
    for (const char* f : formulas) {
        ASSERT_EQ(data.set("F" + std::to_string(row), with_sheet(f, "")), KSTV_OK);
        const std::string cell = std::to_string(row++);
        EXPECT_EQ(data.display("F" + cell), reader.display("A" + cell)) << f;
        EXPECT_EQ(data.kind("F" + cell), reader.kind("A" + cell)) << f;
        if (row - 1 != 5) {
            EXPECT_NE(data.kind("F" + cell), 4) << f << ": " << data.display("F" + cell);
        }
    }
    EXPECT_EQ(data.display("F5"), "#DIV/0!");
}

}  // namespace sheet_arrays_cases
}  // namespace kestova::compute::testing

namespace kestova::compute::testing {
namespace sheet_arrays_cases {

// Whole columns are read as their occupied rows and one uniform blank tail: the operators, the
// aggregates and the array functions must give exactly what the rows written out give. The same
// formulas read another sheet whose key index was just made out of date (so every cell is read
// one by one, without a tail) and must show the same. "$(x)" shows a whole array, its shape and
// every element: ARRAYTOTEXT in strict form of x bound by LET (so written out).
TEST(SheetArrays, WholeColumnsGiveWhatTheirWrittenOutRowsGive) {
    TestSheet data("Cols"), reader("ColsReader");
    const char* const cells[][2] = {{"A1", "1"},  {"A2", "2"},    {"A3", "3"},   {"A4", "-0"},  {"A5", "5"},
                                    {"B1", "x"},  {"B2", "yy"},   {"B4", "=TRUE"}, {"C1", "0.5"}, {"C2", "4"},
                                    {"C6", "-2"}, {"D3", "=1/0"}, {"D1", "7"},
                                    {"G2", "4"},  {"G1048576", "9"}};
    for (const auto& c : cells) ASSERT_EQ(data.set(c[0], c[1]), KSTV_OK) << c[0];
    const char* formulas[] = {
        "SUM(~A:A*2)&\",\"&AVERAGE(~C:C+1)",
        "SUMPRODUCT(~A:A*~C:C)&\",\"&SUMPRODUCT((~A:A>2)*1)&\",\"&SUMPRODUCT(--(~A:A=~E:E))",
        "SUM(1/~A:A)",  // the tail's own error
        "SUM(-~A:A%)",
        "COUNT(MAP(~A:A,LAMBDA(x,x+1)))&\",\"&SUM(MAP(~A:A,~B:B,LAMBDA(x,y,LEN(y)+x)))",
        "SUM(SCAN(0,~A:A,LAMBDA(a,v,a+v)))&\",\"&REDUCE(0,~A:A,LAMBDA(a,v,a+v))",
        "REDUCE(\"\",~A:B,LAMBDA(a,v,IF(ISTEXT(v),a&v,a)))",
        "SUM(SCAN(0,~D:D,LAMBDA(a,v,a+v)))",  // an error inside
        "SUM(SCAN(0,~A:A,LAMBDA(a,v,a+1)))",  // no fixed point: every row called
        // Accumulators that come back to an earlier row's value: laps of 2 and 7 rows.
        "SUM(SCAN(0,~A:A,LAMBDA(a,v,MONTH(a+v))))&\",\"&REDUCE(0,~A:A,LAMBDA(a,v,MONTH(a+v)))",
        "$(SCAN(0,~A:C,LAMBDA(a,v,MOD(a+1,7))))",
        "REDUCE(0,~A:C,LAMBDA(a,v,MOD(a+1,7)))&\",\"&REDUCE(0,~A:A,LAMBDA(a,v,MOD(a*3+1,11)))",
        "SUM(BYROW(~A:C,LAMBDA(r,COUNTA(r))))&\",\"&COUNTA(~B:B&\"\")",
        "COUNT(MAP(~A:A,LAMBDA(x,RAND()*0)))",  // not pure: called for every row
        "TEXTJOIN(\",\",TRUE,TAKE(MAP(~C:C,LAMBDA(x,x*3)),8))",
        "SUM(~A:C*1)",
        "SUM(DROP(~A:C,1)*1)&\",\"&TEXTJOIN(\",\",FALSE,TAKE(DROP(~A:C,2),4))",
        "COUNT(TOCOL(~A:B)*1)&\",\"&COUNT(TOCOL(~A:B,1)*1)&\",\"&COUNTA(TOCOL(~A:C,,TRUE))",
        // Sorts: the tail's block last (kept), in the middle (written out), keys that tie with
        // values they differ from (errors; blanks beside empty texts), by columns.
        "$(SORT(~A:C,1,-1))", "$(SORT(~A:C))", "$(SORT(~B:B))", "$(SORT(~A:C,2,-1))", "$(SORT(~A:D,4))",
        "$(SORT(~A:A&\"\"))", "$(SORT(IF(~A:A=1,\"\",~A:A)))", "$(SORT(~A:C,1,1,TRUE))", "$(SORT(~A:C,6000,-1,TRUE))",
        "$(TAKE(SORT(~A:C,1,-1),-3))", "$(SORT(1/~E:E))", "$(SORT(~A:A*1,1,-1))",
        // Errors among the keys: one block unless positive numbers and texts up to "0" are there too.
        "$(SORT(IF(~A:A=2,NA(),~A:A)))", "$(SORT(IF(~A:A=2,\"0\",IF(~A:A=3,NA(),~A:A))))",
        "$(SORT(IF(~A:A=2,\"-x\",IF(~A:A=3,NA(),~A:A)),1,-1))", "$(SORT(IF(~A:A=2,\"b\",IF(~A:A=3,NA(),-~A:A))))",
        "$(SORT(IF(~A:A=2,1/0,IF(~A:A=3,NA(),~A:A-1)),1,-1))", "$(SORTBY(~A:B,IF(~A:A=5,NA(),~A:A),-1))",
        "$(SORT(IF(~A:A=2,\"0\",1/~A:A)))", "$(SORT(IF(~A:A=2,\"-\",1/~A:A),1,-1))", "$(SORT(IF(~A:A=2,\"b\",1/~A:A)))",
        "$(SORTBY(~A:B,~C:C,-1))", "$(SORTBY(~A:B,~C:C,1,~A:A,-1))", "$(SORTBY(~A:A,~D:D))",
        "$(SORTBY(~A:A,SEQUENCE(6000),-1))", "$(SORTBY(~B:B,~A:A))",
        // Distinct rows and columns; "exactly once" with the tail's many equal rows.
        "$(UNIQUE(~A:A))", "$(UNIQUE(~A:C))", "$(UNIQUE(~A:C,,TRUE))", "$(UNIQUE(~A:C,TRUE))",
        "$(UNIQUE(~E:E))", "$(UNIQUE(~E:E,,TRUE))", "$(UNIQUE(~A:A&\"\"))", "$(UNIQUE(1/~E:E))",
        "$(UNIQUE(~A:B,TRUE,TRUE))",
        // Filters whose include tail drops or keeps every later row.
        "$(FILTER(~A:C,~A:A>1))", "$(FILTER(~A:C,~A:A<1))", "$(FILTER(~A:B,~E:E=\"\"))", "$(FILTER(~A:A,~C:C))",
        "$(FILTER(~A:A*2,~A:A<>1))", "$(FILTER(~A:A,1/~E:E,\"none\"))", "$(FILTER(~A:C,{1,0,1}))",
        "$(FILTER(~A:B,~D:D))",
        // Rows become columns; ignored tails vanish.
        "$(TRANSPOSE(~A:B))", "$(TOROW(~A:B,1))", "$(TOROW(~A:C,3,TRUE))", "$(TOCOL(~A:C,1,TRUE))",
        "$(TOROW(1/~E:E,2))", "$(TOCOL(~A:B,,TRUE))",
        // Chosen rows and columns, stacks, padding and wrapping.
        "$(CHOOSEROWS(~A:C,1,-1,5000,2))", "$(CHOOSECOLS(~A:C,3,1,3))", "$(CHOOSECOLS(~A:C,-1))",
        "$(VSTACK(~A:B,~C:C))", "$(VSTACK(~C:C,~A:B))", "$(HSTACK(~A:A,~B:C))", "$(HSTACK(~A:A,{1;2}))",
        "$(HSTACK(~A:A,SEQUENCE(6000)))", "$(HSTACK(TAKE(~A:A,5999),~B:B))", "$(EXPAND(~A:B,,3,\"p\"))",
        "$(EXPAND(~A:B,6003,,0))", "$(EXPAND({1,2},5000,3,\"q\"))", "$(WRAPROWS(~A:A,4))",
        "$(WRAPROWS(~A:A,7,\"p\"))", "$(WRAPCOLS(~C:C,3000))", "$(TRIMRANGE(~A:C))", "$(TRIMRANGE(~A:C,2))",
        "$(TRIMRANGE(~E:E))", "$(TRIMRANGE(~A:C&\"\"))", "$(TRIMRANGE(1/~E:E))",
        "ARRAYTOTEXT(TAKE(~A:B,-2),1)&ARRAYTOTEXT(~B:B)",
        // Products of tail rows; shapes judged before anything is written out.
        "$(MMULT(~A:A*1,{1,2}))", "$(MMULT(~C:C+1,{2,3}))", "$(MMULT(~A:A,{1,2}))", "$(MMULT(~A:B,{1;1}))",
        "$(MMULT(TRANSPOSE(~A:A),~C:C))", "$(MDETERM(~A:A))",
        // Joined texts: ignored, repeated or failing tails.
        "TEXTJOIN(\",\",TRUE,~A:C)", "LEN(TEXTJOIN(\",\",FALSE,~A:C))&TEXTJOIN(\"-\",FALSE,TAKE(~B:B,3))",
        "LEN(TEXTJOIN(\"ab\",FALSE,~E:E))", "TEXTJOIN(\",\",TRUE,~E:E,~A:A)", "TEXTJOIN(\";\",TRUE,~A:A*2)",
        "LEN(TEXTJOIN(\";\",TRUE,~A:A&\"\"))", "TEXTJOIN(\",\",TRUE,~D:D)", "TEXTJOIN(\",\",TRUE,1/~E:E)",
        "CONCAT(~A:C)", "LEN(CONCAT(~A:A*0+1))", "CONCAT(~D:D)", "CONCAT(1/~E:E)", "CONCAT(~E:E,\"|\",~B:B)",
        // Groups: the tail's rows join one group; lambdas see all of its rows.
        "$(GROUPBY(~B:B,~A:A,SUM))", "$(GROUPBY(~A:A,~C:C,COUNTA))", "$(GROUPBY(~B:B,~A:A,LAMBDA(g,COUNTA(g&\"\")&\"/\"&COUNT(g))))",
        "$(GROUPBY(~A:B,~C:D,MAX))", "$(GROUPBY(~B:B,~A:A&\"\",COUNTA))", "$(GROUPBY(~B:B,1/~E:E,COUNTA))",
        "$(GROUPBY(~E:E,~A:A,SUM))", "$(GROUPBY(~B:B,~A:A,LAMBDA(g,RAND()*0+COUNTA(g&\"\"))))", "$(GROUPBY(~B:B,~A:A*2,AVERAGE))",
        "$(PIVOTBY(~B:B,~C:C,~A:A,SUM))", "$(PIVOTBY(~A:A,~E:E,~C:C,LAMBDA(g,COUNTA(g&\"\"))))",
        // Columns given to a lambda with their tail; a lambda that is not pure sees them written out.
        "$(BYCOL(~A:C,LAMBDA(c,COUNTA(c)&\"/\"&COUNTA(c&\"\")&\"/\"&SUM(c))))", "$(BYCOL(~A:C,LAMBDA(c,RAND()*0+COUNTA(c&\"\")-COUNTA(c))))",
        "$(BYCOL(~A:B,LAMBDA(c,ARRAYTOTEXT(CHOOSEROWS(c,1,-1)))))", "$(BYCOL(~A:C,LAMBDA(c,TAKE(c,-1))))",
        // Functions of one value read an array's first element, or hand the array on.
        "IF(~A:A>0,\"p\",\"n\")&IFERROR(1/~E:E,\"e\")&ISBLANK(~E:E)&ERROR.TYPE(1/~E:E)&LEN(~B:B)",
        "$(IF(TRUE,~A:B))", "$(IFERROR(1/~A:A,\"z\"))", "$(CHOOSE(2,~A:A,~B:B))", "$(SWITCH(~A:A,1,~C:C,0))",
        "LOOKUP(4,~A:A)&\",\"&LOOKUP(9,~C:C,~A:B)&\",\"&LOOKUP(\"z\",~B:B)&\",\"&LOOKUP(-9,~A:A)",
        "COUNTBLANK(~A:C)&\",\"&COUNTBLANK(~E:E)&\",\"&COUNTBLANK(~A:A&\"\")",
        "COUNTA(~A:C)&\",\"&COUNTA(~E:E)&\",\"&COUNTA(1/~E:E)&\",\"&COUNTA(~A:A*1)&\",\"&COUNTA(Nowhere!A1:B6000)",
        // Paired lists: a tail pair of numbers counts on every row, any other is skipped.
        "SLOPE(~A:A*1,~C:C*1)&\",\"&SLOPE(~A:A,~C:C)&\",\"&CORREL(~A:A,~C:C+1)&\",\"&COVARIANCE.S(~A:A+1,~D:D)",
        "$(TREND(~C:C*1,~A:A*1))", "LINEST(~A:A*1+1)",
        "SUMPRODUCT(~A:B)&\",\"&SUMPRODUCT(~A:A,~C:C)&\",\"&SUMPRODUCT(~A:A,~C:C+1)&\",\"&SUMPRODUCT(~A:D)",
        // Runs: a sorted tail among the stored rows, a column's tail made a row. Aggregates read
        // them in place; operators keep them; every other reader sees them written out.
        "SUM(SORT(~A:C))&\",\"&COUNTA(SORT(~A:C))&\",\"&AVERAGE(SORT(~C:C))&\",\"&MAX(SORT(~C:C,1,-1))",
        "SUM(TOROW(~A:A))&\",\"&COUNTA(TOROW(~A:C))&\",\"&SUM(TOCOL(HSTACK(~A:A,~A:A+1)))&\",\"&COUNT(TOROW(~C:C*1))",
        "SUMSQ(SORT(~C:C)-1)&\",\"&AVERAGEA(TOROW(~B:B&\"\"))&\",\"&SUM(SORT(~C:C)*SORT(~C:C))&\",\"&SUM(SORT(~C:C)*~C:C)",
        "SUM(TOROW(IF(~A:A=3,NA(),1/~A:A)))&SUM(TOROW(1/~E:E))&SUM(SORT(~C:C)/0)",
        "$(SORT(~C:C))", "$(SORT(~C:C)&\"\")", "$(TOROW(~A:A))", "$(TOROW(~A:B)*2)", "$(TOROW(~C:C,,TRUE))",
        "$(TOCOL(HSTACK(~A:A,~A:A+1)))", "$(TOROW(HSTACK(~A:A,~A:A+1),1))", "$(TAKE(SORT(~C:C),-3))",
        "$(SORT(SORT(~C:C),1,-1))", "$(TOCOL(TOROW(~A:A)))", "$(SORT(TOROW(~C:C),1,1,TRUE))",
        "INDEX(SORT(~C:C),5999)&\",\"&ROWS(SORT(~C:C))&\",\"&COLUMNS(TOROW(~A:A))",
        "$(TAKE(SORT(~A:C,3),-4))", "$(DROP(SORT(~A:C,3),4,1))", "$(TAKE(SORT(~C:C),5996))", "$(DROP(SORT(~C:C),2,1))",
        "$(TAKE(TOROW(~A:B),,7))", "$(DROP(TOROW(~A:B),,9))", "$(TAKE(DROP(TOROW(~A:B),,8),,-5))", "$(DROP(TOROW(~A:B),,3))",
        "$(CHOOSEROWS(SORT(~C:C),1,5999,-1))", "$(CHOOSECOLS(TOROW(~A:A),1,-1,6))", "SUM(TAKE(SORT(~A:C,3),-4000))",
        "$(DROP(TOROW(HSTACK(~A:A,~A:A+1)),,11))", "SUM(DROP(TOROW(HSTACK(~A:A,~A:A+1)),,11))&\",\"&SUM(TAKE(TOROW(HSTACK(~A:A,~A:A+1)),,11001))",
        "$(TRANSPOSE(~A:C))", "$(TRANSPOSE(~A:C)*2)", "$(TAKE(TRANSPOSE(~A:C),2,3))", "$(SORT(TRANSPOSE(~A:C),1,1,TRUE))",
        "SUM(TRANSPOSE(~A:C+1))&\",\"&COUNTA(TRANSPOSE(~B:C&\"\"))&\",\"&SUM(TOROW(~A:C+1,,TRUE))&\",\"&COUNTA(TOCOL(~A:B&\"\",,TRUE))",
        "$(TOROW(~A:C,,TRUE))", "$(TOCOL(~A:C+1,,TRUE))", "$(TOCOL(~A:C,2,TRUE))", "$(TOROW(IF(~A:A=1,NA(),HSTACK(~A:A,1/~E:E)),2,TRUE))",
        "$(TRANSPOSE(~C:C))", "$(VSTACK(~A:B,{1,2,3}))", "$(VSTACK({1;2},~C:C,SEQUENCE(3)))", "$(VSTACK(~B:B,~A:A))",
        "$(VSTACK(~A:A,{7;8},~C:C))", "$(VSTACK(~B:C,~A:A*2))", "$(TAKE(VSTACK(~A:A,~C:C),-3))",
        "SUM(VSTACK(~A:A,~C:C))&\",\"&COUNTA(VSTACK(~B:B,~A:C))&\",\"&SUM(VSTACK(~A:A,SEQUENCE(2),~C:C)*2)",
        "SUM(VSTACK(~A:A+1,~C:C+1))&\",\"&COUNTA(VSTACK(~A:A&\"\",~C:C&\"\"))&\",\"&AVERAGE(VSTACK(SORT(~C:C),~A:A+1))",
        "SUM(TRANSPOSE(~A:A))&\",\"&SUM(VSTACK(~A:A,{1;2}))&\",\"&COUNTA(VSTACK(~B:B,\"x\"))&\",\"&SUM(VSTACK(~A:B,~C:C))",
    };
    // "~A:C" is the sheet's prefix and the whole columns, written out as A1:C1048576 after a
    // sheet name (where whole-column references are not read).
    // "~A:C" is the sheet's prefix and the columns' first 6,000 rows (past 4,096 cells, so read
    // with a tail on the formula's own sheet).
    auto with_sheet = [](const char* f, const std::string& prefix) {
        std::string out;
        for (const char* p = f; *p; ++p) {
            if (*p == '~') {
                out += prefix + std::string(1, p[1]) + "1:" + p[3] + "6000";
                p += 3;
            } else if (p[0] == '$' && p[1] == '(') {
                out += "LET(x,";
                ++p;
            } else {
                out += *p;
            }
        }
        if (f[0] == '$') out.back() = ',', out += "ARRAYTOTEXT(x,1))";
        return "=" + out;
    };
    int row = 1;
    for (const char* f : formulas) {
        ASSERT_EQ(data.set("XFD" + std::to_string(row), "1"), KSTV_OK);  // a new key: the index is out of date
        ASSERT_EQ(reader.set("A" + std::to_string(row), with_sheet(f, "Cols!")), KSTV_OK);
        ++row;
    }
    row = 1;
    for (const char* f : formulas) {
        const std::string cell = std::to_string(row++);
        ASSERT_EQ(data.set("H" + cell, with_sheet(f, "")), KSTV_OK);
        EXPECT_EQ(data.display("H" + cell), reader.display("A" + cell)) << f;
        EXPECT_EQ(data.kind("H" + cell), reader.kind("A" + cell)) << f;
    }
    const char* const want[][2] = {{"H1", "22,1.00041666666667"}, {"H2", "8.5,2,5996"}, {"H3", "#DIV/0!"},
                                   {"H4", "-0.11"}, {"H5", "6000,18"}, {"H6", "65972,11"}, {"H7", "xyy"},
                                   {"H8", "#DIV/0!"}, {"H9", "18003000"}, {"H10", "39000,12"}, {"H14", "6000"},
                                   {"H15", "1.5,12,0,0,0,-6,0,0"}, {"H16", "#VALUE!"}};
    for (const auto& w : want) EXPECT_EQ(data.display(w[0]), w[1]) << w[0];

    // Whole columns themselves.
    const char* const whole[][2] = {{"=SUM(A:A*2)", "22"}, {"=COUNT(MAP(A:A,LAMBDA(x,x+1)))", "1048576"},
                                    {"=SUMPRODUCT(--(A:A=E:E))", "1048572"},
                                    {"=SUM(SCAN(0,A:A,LAMBDA(a,v,a+v)))&\",\"&REDUCE(0,A:A,LAMBDA(a,v,a+v))", "11534308,11"},
                                    {"=SUM(SCAN(0,A:A,LAMBDA(a,v,MONTH(a+v))))&\",\"&REDUCE(0,A:A,LAMBDA(a,v,MONTH(a+v)))", "6815744,12"},
                                    {"=SUM(BYROW(A:C,LAMBDA(r,COUNTA(r))))", "11"}, {"=A:A", "#SPILL!"},
                                    {"=COUNT(DROP(A:A,2)*1)&\",\"&COUNT(TOCOL(E:F)*1)", "1048574,2097152"}, {"=COUNT(TOCOL(A:B)*1)", "#VALUE!"},
                                    {"=COUNT(TAKE(Nowhere!A1:B6000&\"\",5))&SUM(Nowhere!A1:B6000*2)", "#REF!"},
                                    {"=TEXTJOIN(\",\",TRUE,TAKE(SORT(A:A,1,-1),6))&\"|\"&TEXTJOIN(\",\",FALSE,UNIQUE(A:A))", "5,3,2,1,0|1,2,3,0,5"},
                                    {"=SUM(FILTER(A:A,A:A<>2))&\",\"&COUNTA(CHOOSECOLS(A:C,2)&\"\")", "9,1048576"},
                                    {"=SUM(MMULT(A:A,{1,2}))&SUM(VSTACK(A:A,1))&SUM(WRAPROWS(A:A,2))", "#NUM!"},
                                    {"=LEN(TEXTJOIN(\",\",FALSE,A1:A6000))&\",\"&LEN(CONCAT(A:A&\"\",B:B))", "6004,12"},
                                    // A delimiter for each of a million rows passes the text limit.
                                    {"=LEN(TEXTJOIN(\",\",FALSE,A:A))", "#VALUE!"},
                                    {"=TEXTJOIN(\",\",FALSE,GROUPBY(B:B,A:A,SUM))", ",8,TRUE,0,x,1,yy,2"},
                                    {"=TEXTJOIN(\",\",FALSE,BYCOL(A:C,LAMBDA(c,COUNTA(c&\"\"))))", "1048576,1048576,1048576"},
                                    // A column whose last cell is the grid's last row has no tail.
                                    {"=CONCAT(G:G)&\",\"&TEXTJOIN(\",\",TRUE,TAKE(SORT(G:G,1,-1),3))", "49,9,4"},
                                    {"=SUM(SORT(A:C))&\",\"&COUNTA(SORT(A:C))&\",\"&SUM(TOROW(A:A))&\",\"&COUNTA(TOROW(A:C))", "14.5,11,11,11"},
                                    {"=TOROW(A:A)", "#SPILL!"}, {"=SORT(A:B)", "#SPILL!"}, {"=COUNTA(SORT(A:D,4))", "13"}};
    for (const auto& w : whole) {
        ASSERT_EQ(data.set("I2", w[0]), KSTV_OK);
        EXPECT_EQ(data.display("I2"), w[1]) << w[0];
    }

    // A tail spills written out as zeros.
    ASSERT_EQ(data.set("J1", "=MAP(C1:C5000,LAMBDA(x,x*2))"), KSTV_OK);
    EXPECT_EQ(data.display("J2"), "8");
    EXPECT_EQ(data.display("J6"), "-4");
    EXPECT_EQ(data.display("J5000"), "0");
    EXPECT_EQ(data.kind("J5000"), 1);
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    ASSERT_EQ(kstv_sheet_cell_spill_range(data.h, 9, 0, &c0, &r0, &c1, &r1), KSTV_OK);
    EXPECT_EQ(r1, 4999);

    // A run spills written out where it sits: the blank rows sort between -2 and 0.5.
    ASSERT_EQ(data.set("K1", "=SORT(C1:C5000)"), KSTV_OK);
    const char* const sorted[][2] = {{"K1", "-2"}, {"K2", "0"}, {"K4998", "0"}, {"K4999", "0.5"}, {"K5000", "4"}};
    for (const auto& w : sorted) EXPECT_EQ(data.display(w[0]), w[1]) << w[0];
    EXPECT_EQ(data.kind("K2500"), 1);
}

// The slow whole-column forms read to the used rows only: the same results as the same formula
// read from another sheet (written out in full), whether the used rows end at the first row or in
// the middle of the grid. Ending at the grid's last row (no tail at all), the same values give
// what they gave ending in the middle.
TEST(SheetArrays, WholeColumnFormsAgreeWithTheirWrittenOutRows) {
    const char* const forms[] = {
        "SLOPE(~A:A,~B:B)&\",\"&COUNTBLANK(~A:A)",
        "SUM(~A:A*2)&\",\"&COUNT(~A:A*2)&\",\"&AVERAGE(~B:B*2)&\",\"&SUMSQ(~A:A*3)&\",\"&SUM(-~A:A)",
        "LEN(TEXTJOIN(\",\",TRUE,~A:A))+LEN(CONCAT(~B:B))",
        "SUM(MAP(~A:A,LAMBDA(x,x*2)))",
        "SUM(MMULT(~A1:B400000,{1;2}))",
        "SUM(BYROW(~A:B,LAMBDA(r,SUM(r))))",
    };
    std::vector<std::string> middle;  // what the sheet ending at row 400,000 gave
    for (const int last : {1, 400000, 1048576}) {
        const std::string name = "Used" + std::to_string(last);
        TestSheet data(name.c_str()), reader(("Reader" + std::to_string(last)).c_str());
        const std::string end = std::to_string(last);
        std::vector<std::pair<std::string, std::string>> cells = {{"A1", "3"}, {"B1", "2.5"}};
        if (last > 1) {
            cells.insert(cells.end(), {{"A2", "-1"}, {"B2", "4"}, {"B3", "7"}, {"A4", "8"}, {"B4", "-0.5"},
                                       {"A" + end, "6"}, {"B" + end, "1.25"}});
        }
        for (const auto& c : cells) ASSERT_EQ(data.set(c.first, c.second), KSTV_OK) << c.first;
        int col = 7;  // row 1 only, so that the used rows end where they should
        for (const char* f : forms) {
            std::string own = "=", other = "=";
            for (const char* p = f; *p; ++p) {
                if (*p != '~') {
                    own += *p;
                    other += *p;
                    continue;
                }
                // ~A:A is A:A here and Used…!A1:A1048576 on the reader; ~A1:B400000 keeps its rows.
                other += name + "!";
                if (p[2] == ':') {
                    own += std::string{p[1], ':', p[3]};
                    other += std::string{p[1], '1', ':', p[3]} + "1048576";
                    p += 3;
                }
            }
            const std::string at = std::string(1, static_cast<char>('A' + col)) + "1";
            ASSERT_EQ(data.set(at, own), KSTV_OK);
            const std::string got = data.display(at);
            if (last == 1048576 && std::string(f).find(":B400000") == std::string::npos) {
                EXPECT_EQ(got, middle[static_cast<size_t>(col - 7)]) << own;
            } else {
                ASSERT_EQ(reader.set(at, other), KSTV_OK);
                EXPECT_EQ(got, reader.display(at)) << own << " with the used rows ending at " << last;
            }
            if (last == 400000) middle.push_back(got);
            if (last > 1) {
                EXPECT_NE(got[0], '#') << own << " with the used rows ending at " << last;
            }
            ++col;
        }
    }
}

}  // namespace sheet_arrays_cases
}  // namespace kestova::compute::testing
