// Array results and computed references in sheets: INDIRECT and OFFSET across sheets and
// relative to their cell, and spills of the array functions read back as cell texts.
#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace {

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
    ASSERT_EQ(s.set("L2", "=INDIRECT(\"A1:J100001\")"), KSTV_OK);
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

}  // namespace
}  // namespace kestova::compute::testing
