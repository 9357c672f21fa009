// Size limits with archives whose declared sizes lie: the part cap, the per-call budget, the
// shared-string table and the number of sheets. Lying entries are refused before memory is taken
// for them, or read and found short; neither may fail the call.
#include <gtest/gtest.h>

#include "xlsx_fixture.hpp"

using namespace kstv::test;

TEST(XlsxLimits, PartCapAndBudgetOnDeclaredSizes) {
    // 256 MiB, that is 256 * 1024 * 1024; a part of exactly this size is still allowed.
    const uint32_t cap = 268435456u;
    // For the budget row, 250 << 20 is 262144000 bytes, below the cap. Four such parts add up to
    // 1048576000 and are admitted; the fifth would bring the sum to 1310720000 and is refused.
    const struct {
        const char* what;
        std::vector<uint32_t> declared;  // one sheet per entry
        std::size_t cap_warnings, budget_warnings;
        const char* note;
    } cases[] = {
        {"one byte over the cap", {cap + 1}, 1, 0, "xl/worksheets/sheet1.xml over the part size cap"},
        {"far over the cap, where the archive gives no size", {600u << 20}, 1, 0,
         "xl/worksheets/sheet1.xml over the part size cap"},
        {"exactly the cap is read (and found short)", {cap}, 0, 0, "xl/worksheets/sheet1.xml unreadable"},
        {"the fifth 250 MiB part is over the budget", {250u << 20, 250u << 20, 250u << 20, 250u << 20, 250u << 20}, 0, 1,
         "xl/worksheets/sheet5.xml over the import budget"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::pair<std::string, std::string>> sheets;
        for (std::size_t i = 0; i < c.declared.size(); ++i)
            sheets.push_back({"S" + std::to_string(i), sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")});
        const std::string path = (dir / "big.xlsx").string();
        write_package(path, workbook_parts(sheets));
        // The package is first written with true sizes and then patched, so only the declared size
        // lies. Part names count from 1: entry 0 belongs to sheet1.xml.
        for (std::size_t i = 0; i < c.declared.size(); ++i)
            declare_size(path, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", c.declared[i]);
        // The capture has to exist before the import, whose warnings it counts.
        LogCapture log;
        const Recorder r = import_v8(path);
        EXPECT_EQ(r.result, KSTV_OK);
        EXPECT_EQ(r.error.code, 0);
        EXPECT_TRUE(starts_with(r.error.message, "partial import: ")) << r.error.message;
        // The note is searched for, not compared whole, because other parts can add their own: in
        // the budget case the first four sheets are short as well.
        EXPECT_NE(std::string(r.error.message).find(c.note), std::string::npos) << r.error.message;
        EXPECT_EQ(log.count_containing("(cap 268435456), refusing"), c.cap_warnings);
        // The used figure begins with 10485 although the sheets hold a few bytes each, which shows
        // that the budget is charged by declared size.
        EXPECT_EQ(log.count_containing("(262144000 bytes) exceeds import budget (used 10485"),
                  c.budget_warnings);
        EXPECT_TRUE(r.cells.empty());
        // Every sheet is still announced, because the names come from the workbook part and not
        // from the refused ones.
        EXPECT_EQ(r.sheet_names.size(), c.declared.size());
    }
}

TEST(XlsxLimits, SharedStringTableStopsAtFourMillion) {
    std::string sst = "<sst>";
    // Each empty item takes five bytes, so about 20 MB is reserved once instead of growing the
    // string repeatedly.
    sst.reserve(4000010 * 5 + 100);
    // The 3999999 empty items take indexes 0 to 3999998, which puts "last" at 3999999, the final
    // index kept, and "cut" at 4000000, the first one dropped.
    for (int i = 0; i < 3999999; ++i) sst += "<si/>";
    sst += "<si><t>last</t></si><si><t>cut</t></si></sst>";
    TempDir dir;
    LogCapture log;
    const Recorder r = import_parts(
        dir, workbook_parts({{"S", sheet_data(R"(<row r="1"><c r="A1" t="s"><v>3999999</v></c><c r="B1" t="s"><v>4000000</v></c></row>)")}},
                            {{"xl/sharedStrings.xml", sst}}));
    ASSERT_EQ(r.result, KSTV_OK);
    EXPECT_EQ(log.count_containing("kstv_ooxml: sharedStrings.xml exceeds 4000000 entries, truncating"), 1u);
    // Only A1 arrives: B1 points at index 4000000, past the truncated table, and yields no cell
    // instead of an empty one.
    ASSERT_EQ(r.cells.size(), 1u);
    EXPECT_EQ(r.cells[0].text, "last");
    EXPECT_STREQ(r.error.message, "partial import: shared strings beyond 4000000");
}

TEST(XlsxLimits, AtMost4096Sheets) {
    std::string sheets;
    // Names run from s0 to s4999, so the last of the 4096 kept is s4095. Only the first sheet has
    // a part behind it, hence the single cell expected below.
    for (int i = 0; i < 5000; ++i) sheets += "<sheet name=\"s" + std::to_string(i) + "\"/>";
    TempDir dir;
    const Recorder r = import_parts(
        dir, {{"xl/workbook.xml", "<workbook><sheets>" + sheets + "</sheets></workbook>"},
              {"xl/worksheets/sheet1.xml", sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}});
    ASSERT_EQ(r.result, KSTV_OK);
    EXPECT_EQ(r.sheet_count, 4096);
    ASSERT_EQ(r.sheet_names.size(), 4096u);
    EXPECT_EQ(r.sheet_names.back(), "s4095");
    EXPECT_TRUE(starts_with(r.error.message, "partial import: sheets beyond 4096")) << r.error.message;
    EXPECT_EQ(r.cells.size(), 1u);
}

TEST(XlsxLimits, RefusedStringAndStyleParts) {
    TempDir dir;
    const std::string path = (dir / "b.xlsx").string();
    // A1 depends on both damaged parts, through its string index and its style; B1 needs neither.
    write_package(path, workbook_parts({{"S", sheet_data(R"(<row r="1"><c r="A1" t="s" s="1"><v>0</v></c><c r="B1"><v>2</v></c></row>)")}},
                                       {{"xl/sharedStrings.xml", shared_strings_xml({"lost"})},
                                        {"xl/styles.xml", styles_xml("<cellXfs><xf/><xf numFmtId=\"9\"/></cellXfs>")}}));
    // One byte over the cap, so this part is refused by its declared size alone, unlike the styles
    // part, which is opened and runs short.
    declare_size(path, "xl/sharedStrings.xml", 268435457u);
    declare_size(path, "xl/styles.xml", 1000u);  // more than it holds: the read fails
    const Recorder r = import_v8(path);
    ASSERT_EQ(r.result, KSTV_OK);
    // The whole message is compared, which fixes the order of the notes, strings before styles,
    // and the separator between them.
    EXPECT_STREQ(r.error.message,
                 "partial import: xl/sharedStrings.xml over the part size cap; xl/styles.xml unreadable");
    ASSERT_EQ(r.cells.size(), 1u);  // the string cell has nothing to show; the number stays
    EXPECT_EQ(r.cells[0].num_fmt, 0);
}
