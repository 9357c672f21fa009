// Typed entries: which decorated numbers the in-cell commit reads and the format each asks for,
// what stays plain for the engine, and the commit that writes the value and the format while
// kstv_sheet_set_cell keeps its strict forms.
#include <cmath>
#include <limits>

#include "calc_support.hpp"
#include "typed_entry.hpp"

namespace kestova::calc::test {
namespace {

using Kind = TypedEntry::Kind;

// The columns are the text, the kind read, its value, then the format asked for. Dollars use the
// built-in currency kind, while euros and exponents leave the kind at 0 and carry a custom code.
// Commas must split the digits into proper groups of three, and parentheses negate a number that
// has no sign of its own. A currency sign can't be combined with a percent sign or an exponent.
TEST(TypedEntry, Readings) {
    const struct {
        const char* text;
        Kind kind;
        double value;
        int32_t format_kind, decimals;
        const char* code;
    } cases[] = {
        {"1,234.5", Kind::number, 1234.5, kFormatThousands, 1, ""},
        {"1,234", Kind::number, 1234, kFormatThousands, 0, ""},
        {"-1,234,567.25", Kind::number, -1234567.25, kFormatThousands, 2, ""},
        {"15%", Kind::number, 0.15, kFormatPercent, 0, ""},
        {"12.5%", Kind::number, 0.125, kFormatPercent, 1, ""},
        {"-3%", Kind::number, -0.03, kFormatPercent, 0, ""},
        {"$12.50", Kind::number, 12.5, kFormatCurrency, 2, ""},
        {"$1,000", Kind::number, 1000, kFormatCurrency, 0, ""},
        {"-$12.50", Kind::number, -12.5, kFormatCurrency, 2, ""},
        {"$-12.50", Kind::number, -12.5, kFormatCurrency, 2, ""},
        {"\xE2\x82\xAC" "5", Kind::number, 5, 0, 0, "\xE2\x82\xAC#,##0"},
        {"\xE2\x82\xAC" "1,250.75", Kind::number, 1250.75, 0, 2, "\xE2\x82\xAC#,##0.00"},
        {"(42)", Kind::number, -42, 0, 0, ""},
        {"($12.50)", Kind::number, -12.5, kFormatCurrency, 2, ""},
        {"(15%)", Kind::number, -0.15, kFormatPercent, 0, ""},
        {"1.5E3", Kind::number, 1500, 0, 1, "0.0E+00"},
        {"2e-3", Kind::number, 0.002, 0, 0, "0E+00"},
        {" 1,234.5 ", Kind::number, 1234.5, kFormatThousands, 1, ""},
        {"TRUE", Kind::logical, 1, 0, 0, ""},
        {"false", Kind::logical, 0, 0, 0, ""},
        {" True ", Kind::logical, 1, 0, 0, ""},
        // Plain numbers, dates and texts are the engine's to read.
        {"42", Kind::plain, 0, 0, 0, ""},
        {"-0.5", Kind::plain, 0, 0, 0, ""},
        {"00123", Kind::plain, 0, 0, 0, ""},
        {"12/25/2024", Kind::plain, 0, 0, 0, ""},
        {"pear", Kind::plain, 0, 0, 0, ""},
        {"john@example.com", Kind::plain, 0, 0, 0, ""},
        {"IDs", Kind::plain, 0, 0, 0, ""},
        {"=SUM(A1:A4)", Kind::plain, 0, 0, 0, ""},
        {"'15%", Kind::plain, 0, 0, 0, ""},
        // Malformed decorations stay texts.
        {"1,23", Kind::plain, 0, 0, 0, ""},
        {"1234,567", Kind::plain, 0, 0, 0, ""},
        {",123", Kind::plain, 0, 0, 0, ""},
        {"1,,234", Kind::plain, 0, 0, 0, ""},
        {"1,234.5,6", Kind::plain, 0, 0, 0, ""},
        {"$", Kind::plain, 0, 0, 0, ""},
        {"%", Kind::plain, 0, 0, 0, ""},
        {"()", Kind::plain, 0, 0, 0, ""},
        {"(-42)", Kind::plain, 0, 0, 0, ""},
        {"(42", Kind::plain, 0, 0, 0, ""},
        {"$15%", Kind::plain, 0, 0, 0, ""},
        {"$1E3", Kind::plain, 0, 0, 0, ""},
        {"1,000E3", Kind::plain, 0, 0, 0, ""},
        {"1E", Kind::plain, 0, 0, 0, ""},
        {"--5%", Kind::plain, 0, 0, 0, ""},
        {"5%%", Kind::plain, 0, 0, 0, ""},
        {"$ 5", Kind::plain, 0, 0, 0, ""},
        {"5 MHz", Kind::plain, 0, 0, 0, ""},
        {"1e999%", Kind::plain, 0, 0, 0, ""},  // overflows a double
        {"TRUEX", Kind::plain, 0, 0, 0, ""},
        {"", Kind::plain, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const TypedEntry e = read_typed_entry(c.text);
        EXPECT_EQ(e.kind, c.kind);
        // For plain entries the remaining columns are fillers, since the text is passed on to the
        // engine unread.
        if (c.kind == Kind::plain) continue;
        EXPECT_DOUBLE_EQ(e.value, c.value);
        // Rejects negative zero, which compares equal to 0 and would pass the value check above
        // unnoticed.
        EXPECT_FALSE(std::signbit(e.value) && e.value == 0);
        // A logical has a value but asks for no number format, so the checks below don't apply to
        // it.
        if (c.kind != Kind::number) continue;
        EXPECT_EQ(e.format_kind, c.format_kind);
        // Decimals are compared only when the entry asks for a format. "(42)" has neither a kind
        // nor a code, so its count is left unchecked.
        if (c.format_kind != 0 || *c.code != '\0') { EXPECT_EQ(e.decimals, c.decimals); }
        EXPECT_EQ(e.custom_code, c.code);
    }
    // A long run of digits is read in one pass, and decimals are kept to 30 places.
    EXPECT_DOUBLE_EQ(read_typed_entry("$" + std::string(100000, '0') + "5").value, 5);
    EXPECT_EQ(read_typed_entry("1." + std::string(200, '5') + "%").decimals, 30);
    // Nested pairs are not an accounting negative. The depth matters too: a reader that called
    // itself once per pair could run out of stack here.
    EXPECT_EQ(read_typed_entry(std::string(100000, '(') + "1" + std::string(100000, ')')).kind, Kind::plain);
}

class TypedCommit : public GridTest {
protected:
    struct CellRef {
        int32_t col = 0, row = 0;
    };
    // Follows the in-cell path: select the cell, open an empty edit, put the whole text in,
    // commit. The text is set after begin_edit, which starts the edit with its own text. An empty
    // string blanks the cell.
    void type(const char* a1, const std::string& text) {
        go(a1);
        grid.begin_edit("");
        grid.edit_text = text;
        grid.commit_edit();
    }
    // Both parts count from zero, so D4 gives column 3, row 3, ready for the engine calls and for
    // cell_key.
    CellRef ref_of(const char* a1) const {
        CellRef r;
        kstv_compute_parse_ref(a1, &r.col, &r.row);
        return r;
    }
};

// Checks each entry from both sides: what the engine stores and what the cell shows. A decorated
// number is stored as its bare value, so "15%" reads back as the input 0.15, while "00123" and the
// date keep the typed text because the engine reads them itself. In the kind column 1 is a number
// and 2 a text.
TEST_F(TypedCommit, ValueAndFormatReachTheCell) {
    const struct {
        const char* text;
        int32_t kind;
        double value;
        const char* input;
        const char* display;
    } cases[] = {
        {"1,234.5", 1, 1234.5, "1234.5", "1,234.5"},
        {"15%", 1, 0.15, "0.15", "15%"},
        {"$12.50", 1, 12.5, "12.5", "$12.50"},
        {"\xE2\x82\xAC" "5", 1, 5, "5", "\xE2\x82\xAC" "5"},
        {"(42)", 1, -42, "-42", "-42"},
        {"1.5E3", 1, 1500, "1500", "1.5E+03"},
        {"0.1", 1, 0.1, "0.1", "0.1"},
        {"00123", 1, 123, "00123", "123"},
        {"12/25/2024", 1, 45651, "12/25/2024", "12/25/2024"},
        {"pear", 2, 0, "pear", "pear"},
        {"IDs", 2, 0, "IDs", "IDs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        type("B2", c.text);
        const CellRef r = ref_of("B2");
        EXPECT_EQ(kstv_sheet_cell_kind(grid.sheet, r.col, r.row), c.kind);
        EXPECT_DOUBLE_EQ(kstv_sheet_cell_number(grid.sheet, r.col, r.row), c.value);
        EXPECT_EQ(grid.cell_input(r.col, r.row), c.input);
        EXPECT_EQ(grid.cell_display_text(r.col, r.row), c.display);
        type("B2", "");
        // The formats are cleared along with the cell because a plain number takes on the format
        // it finds. Without this, 0.1 typed right after 1.5E3 would be shown in exponent form.
        grid.number_formats.clear();
        grid.decimals.clear();
        grid.custom_formats.clear();
    }
    // The sum counts every decorated amount.
    type("A1", "1,234.5");
    type("A2", "15%");
    type("A3", "$12.50");
    type("A4", "(42)");
    type("A5", "=SUM(A1:A4)");
    // Column 0, row 4 is A5. The total is 1205.15, which comes out only if the percentage counts
    // as 0.15 and the parentheses as a negative.
    EXPECT_DOUBLE_EQ(kstv_sheet_cell_number(grid.sheet, 0, 4), 1234.5 + 0.15 + 12.5 - 42);
}

TEST_F(TypedCommit, ATypedFormReplacesTheCellsFormatAndIsOneUndoStep) {
    type("C3", "1.5E3");
    const CellRef r = ref_of("C3");
    // The code follows the typed decimals: one digit after the point in 1.5E3 gives one zero after
    // the point here.
    EXPECT_EQ(grid.cell_custom_format(r.col, r.row), "0.0E+00");
    type("C3", "$7");  // the code goes, Currency with no decimals comes
    EXPECT_EQ(grid.cell_custom_format(r.col, r.row), "");
    EXPECT_EQ(grid.cell_display_text(r.col, r.row), "$7");
    // Taken after the first two entries, so the count below covers just the next two commits.
    const size_t steps = grid.undo_stack.size();
    type("C3", "7%");  // the value 0.07 differs and so does the format
    type("C3", "$0.07");  // the same value: only the format changes, still one undo step
    // Two commits add two steps. The first changes both value and format, so recording those
    // separately would give three.
    EXPECT_EQ(grid.undo_stack.size(), steps + 2);
    EXPECT_EQ(grid.cell_display_text(r.col, r.row), "$0.07");
    // Takes back the format change alone: the value is 0.07 before and after, and only its display
    // returns from currency to percent.
    grid.undo();
    EXPECT_EQ(grid.cell_display_text(r.col, r.row), "7%");
    type("C3", "8");  // a plain number keeps the format it finds
    // The undo left the percent format on the cell, so the plain 8 is stored as 8 and shown as
    // 800%.
    EXPECT_EQ(grid.cell_display_text(r.col, r.row), "800%");
}

// The rule allows 0 to 1. "50%" passes as 0.5, although neither its digits nor its raw text would
// fit the range, and "$5" is refused as 5. Validation therefore has to run on the value read from
// the entry, not on the text.
TEST_F(TypedCommit, ValidationJudgesTheValueMeant) {
    ValidationRule rule;
    rule.kind = 1;
    rule.has_min = rule.has_max = true;
    rule.min = 0;
    rule.max = 1;
    const CellRef r = ref_of("D4");
    // The rule is placed directly in the map under the cell's key, so it is in force before the
    // first entry is typed.
    grid.validations[cell_key(r.col, r.row)] = rule;
    type("D4", "50%");
    EXPECT_FALSE(grid.edit_rejected);
    EXPECT_DOUBLE_EQ(kstv_sheet_cell_number(grid.sheet, r.col, r.row), 0.5);
    type("D4", "$5");
    EXPECT_TRUE(grid.edit_rejected);
    // Ends the refused edit so that it isn't left pending when the fixture is torn down.
    grid.cancel_edit();
}

// The same texts become numbers through commit_edit but must stay texts, kind 2, when set
// directly, with their input unchanged. Moving the decorated reading down into kstv_sheet_set_cell
// would break this for callers that bypass the in-cell edit.
TEST_F(TypedCommit, TheEngineSetterKeepsItsStrictForms) {
    for (const char* text : {"1,234.5", "15%", "$12.50", "(42)"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(kstv_sheet_set_cell(grid.sheet, 0, 0, text, nullptr), KSTV_OK);
        EXPECT_EQ(kstv_sheet_cell_kind(grid.sheet, 0, 0), 2);
        EXPECT_EQ(grid.cell_input(0, 0), text);
    }
}

}  // namespace
}  // namespace kestova::calc::test
