// Typing into the real main window: each entry typed and committed with Return, then read back
// as the cell's engine kind, value, format and shown text.
#include "driver_support.hpp"

namespace kestova::calc::test {
namespace {

using nlohmann::json;

TEST(TypedInputDriver, EachEntryKeepsWhatWasMeant) {
    const struct {
        const char* typed;
        int32_t kind;  // engine kind: 1 number, 2 text
        double number;
        int32_t format_kind, decimals;
        const char* code;
        const char* display;
    } cases[] = {
        {"1,234.5", 1, 1234.5, 4, 1, "", "1,234.5"},
        {"15%", 1, 0.15, 3, 0, "", "15%"},
        {"$12.50", 1, 12.5, 2, 2, "", "$12.50"},
        {"\xE2\x82\xAC" "5", 1, 5, 0, 2, "\xE2\x82\xAC#,##0", "\xE2\x82\xAC" "5"},
        {"(42)", 1, -42, 0, 2, "", "-42"},
        {"1.5E3", 1, 1500, 0, 2, "0.0E+00", "1.5E+03"},
        {"pear", 2, 0, 0, 2, "", "pear"},
        {"john@example.com", 2, 0, 0, 2, "", "john@example.com"},
        {"id abc-123", 2, 0, 0, 2, "", "id abc-123"},
        {"IDs", 2, 0, 0, 2, "", "IDs"},
        {"5 MHz", 2, 0, 0, 2, "", "5 MHz"},
        {"00123", 1, 123, 0, 2, "", "123"},
        {"12/25/2024", 1, 45651, 5, 2, "", "12/25/2024"},
        {"TRUE", 1, 1, 0, 2, "", "TRUE"},
        {"false", 1, 0, 0, 2, "", "FALSE"},
        {"'TRUE", 2, 0, 0, 2, "", "TRUE"},
    };
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "select A" + std::to_string(i + 1) + "\nchar " + cases[i].typed + "\nkey Return\n";
    script += "select B1\nchar =SUM(A1:A5)\nkey Return\n";
    // TRUE is a logical and FALSE too; the text 'TRUE is not; typing over TRUE and undoing brings
    // the logical back.
    script += "select B2\nchar =ISLOGICAL(A14)\nkey Return\nselect B3\nchar =ISLOGICAL(A15)\nkey Return\n"
              "select B4\nchar =ISLOGICAL(A16)\nkey Return\nselect B5\nchar =A14+1\nkey Return\n"
              "select A14\nchar x\nkey Return\nkey ctrl+Z\ndump cells full\n";
    kstv::test::TempDir dir;
    const DriverAnswers run = run_driver(dir, script, "--lang en", "", 60);
    ASSERT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    const json& cells = run.lines[0]["cells"];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.typed);
        const json& cell = cells["A" + std::to_string(i + 1)];
        EXPECT_EQ(cell["kind"], c.kind);
        EXPECT_DOUBLE_EQ(cell["number"].get<double>(), c.number);
        EXPECT_EQ(cell["format"]["kind"], c.format_kind);
        EXPECT_EQ(cell["format"]["decimals"], c.decimals);
        EXPECT_EQ(cell["format"]["code"], c.code);
        EXPECT_EQ(cell["display"], c.display);
    }
    EXPECT_DOUBLE_EQ(cells["B1"]["number"].get<double>(), 1234.5 + 0.15 + 12.5 + 5 - 42);
    EXPECT_EQ(cells["B2"]["display"], "TRUE");
    EXPECT_EQ(cells["B3"]["display"], "TRUE");
    EXPECT_EQ(cells["B4"]["display"], "FALSE");
    EXPECT_EQ(cells["B5"]["display"], "2");
}

}  // namespace
}  // namespace kestova::calc::test
