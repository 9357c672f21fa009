// Character codes, width conversion, URL encoding, language detection, and the sheet and cell
// information functions with and without a cell-information provider.
#include <gtest/gtest.h>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace character_and_sheet_info_cases {

using testing::describe;
using testing::outcome;
using testing::Case;
using testing::check;
using testing::TestSheet;

// Each expected string is what outcome prints: "ok" with the value's kind and content, even when
// that value is an error, or "fail" with a message when the formula itself fails. The code points
// sit at the borders: 55296 and 57343 are the first and last surrogates, so both are refused,
// while 57344 right after them is accepted. 1114112 is one past the last Unicode code point, and
// 3e9 does not even fit a signed 32-bit integer. LEN(CHAR(233)) is 1 because characters are
// counted, not the two UTF-8 bytes.
TEST(CharacterFunctions, CodesAndWidths) {
    TestSheet s;
    const Case cases[] = {
        {"CHAR(65)", "ok text A"},
        {"CHAR(233)", "ok text é"},
        {"LEN(CHAR(233))", "ok number 1"},
        {"UNICHAR(128512)", "ok text 😀"},
        {"CHAR(0)", "ok error #VALUE!"},
        {"CHAR(1114112)", "ok error #VALUE!"},
        {"CHAR(55296)", "ok error #VALUE!"},  // surrogates are no characters
        {"UNICHAR(57343)", "ok error #VALUE!"},
        {"UNICHAR(57344)", "ok text \xEE\x80\x80"},
        {"CHAR(3e9)", "ok error #VALUE!"},
        {"CODE(\"\")", "ok error #VALUE!"},
        {"CODE(\"é\")", "ok number 233"},
        {"UNICODE(\"😀x\")", "ok number 128512"},
        {"CODE(1/0)", "ok error #DIV/0!"},
        {"JIS(\"A1 \")", "ok text Ａ１　"},
        {"ASC(JIS(\"A1 \"))", "ok text A1 "},
        {"DBCS(\"ｘé\")", "ok text xé"},
        {"WIDECHAR(\"~é\")", "ok text ～é"},
        {"ENCODEURL(\"a b&c\")", "ok text a%20b%26c"},
        {"ENCODEURL(\"é-_.~\")", "ok text %C3%A9-_.~"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// Scripts are weighed by letter count: three Latin against three Cyrillic letters give ru, while a
// fourth Latin letter turns the answer to en. A single kana among four Han characters is enough
// for ja. Latin text is then told apart by common words, in upper or lower case, and falls back to
// en when none is known, as with "xyzzy plugh". Text without a letter, such as "12345", is a
// #VALUE! error.
TEST(CharacterFunctions, DetectLanguage) {
    TestSheet s;
    const Case cases[] = {
        {"DETECTLANGUAGE(\"漢字か漢字\")", "ok text ja"},
        {"DETECTLANGUAGE(\"abcабв\")", "ok text ru"},  // a tie with Latin goes to the script
        {"DETECTLANGUAGE(\"abcdабв\")", "ok text en"},
        {"DETECTLANGUAGE(\"12345\")", "ok error #VALUE!"},
        {"DETECTLANGUAGE(\"\")", "ok error #VALUE!"},
        {"DETECTLANGUAGE(\"The cat and the dog is here\")", "ok text en"},
        {"DETECTLANGUAGE(\"xyzzy plugh\")", "ok text en"},
        {"DETECTLANGUAGE(\"😀\")", "ok text zh"},
        {"DETECTLANGUAGE(\"El perro y la casa\")", "ok text es"},
        {"DETECTLANGUAGE(\"Le chat est dans la maison\")", "ok text fr"},
        {"DETECTLANGUAGE(\"Der Hund und die Katze\")", "ok text de"},
        {"DETECTLANGUAGE(\"Il gatto è nella casa\")", "ok text it"},
        {"DETECTLANGUAGE(\"Eu não tenho muito\")", "ok text pt"},
        {"DETECTLANGUAGE(\"Ik heb het niet\")", "ok text nl"},
        {"DETECTLANGUAGE(\"ΑΒΓ שלום\")", "ok text he"},  // 4 Hebrew beat 3 Greek
        {"DETECTLANGUAGE(\"ΑΒ של\")", "ok text el"},     // a tie goes to the earlier script
        {"DETECTLANGUAGE(\"สวัสดี\")", "ok text th"},
        {"DETECTLANGUAGE(\"안녕\")", "ok text ko"},
        {"DETECTLANGUAGE(\"مرحبا\")", "ok text ar"},
        {"DETECTLANGUAGE(\"DE LA\")", "ok text es"},  // es and fr tie on both words: es comes first
    };
    check(s, std::begin(cases), std::end(cases));
}

// A fake provider: Sheet "Data" is the second of three, B3 there holds a formula.
CellInfo fake_provider(const std::string& sheet, int32_t col, int32_t row, bool current) {
    // For the unknown sheet the default CellInfo goes back with found not set, which
    // SHEET("nosuch") turns into #N/A.
    CellInfo info;
    if (to_lower(sheet) == "nosuch") return info;
    info.found = true;
    info.sheet_count = 3;
    // Sheet numbers count from 1, unlike col and row, which count from 0.
    info.sheet_index = to_lower(sheet) == "data" ? 2 : 1;
    // Two widths make the current flag visible in a result: CELL("width") must give 20 and
    // CELL("width",B1) must give 12.5.
    info.column_width = current ? 20 : 12.5;
    info.file_name = "/home/u/book.xlsx";
    info.number_format = col == 0 ? "General" : "0.00";
    // Column 1, row 2 counted from 0 is B3. The sheet name is not looked at here, so a plain B3
    // finds the formula too. The text is stored without its equals sign, and FORMULATEXT is
    // expected to put one in front.
    if (col == 1 && row == 2) {
        info.has_formula = true;
        info.formula = "SUM(A1:A2)";
    }
    return info;
}

// The column and row name the cell that the formula stands in, counted from 0, so 4, 4 is E5; -1,
// -1 stands for a formula in no cell. Names, models and host services are passed empty because
// these formulas use none of them.
EvalResult eval_with(TestSheet& s, const std::string& text, const CellInfoGetter& info, int32_t col, int32_t row) {
    const CellGetter cg = s.getter();
    const SheetCellGetter sg = s.sheet_getter();
    return evaluate_formula(text, cg, sg, NameGetter(), col, row, info, ModelResolver(), HostServiceFn());
}

// With an empty getter the functions fall back to fixed answers, such as sheet 1 of 1 and a width
// of 8.43, while contents, type and address still work from the sheet and the reference alone. A
// text where a reference belongs gives the value #REF!, but leaving the argument out makes the
// whole formula fail with a message.
TEST(SheetInfoFunctions, WithoutAProvider) {
    TestSheet s;
    s.set("A1", Value::text("t"));
    s.set("A2", Value::error("#N/A"));
    s.set("A3", Value::number(1));
    s.set_other("Data", "B3", Value::number(7));
    const CellInfoGetter none;
    struct At { const char* formula; const char* expected; };
    const At cases[] = {
        {"FORMULATEXT(A1)", "ok error #N/A"},
        {"ISFORMULA(A1)", "ok logical FALSE"},
        {"SHEET()", "ok number 1"},
        {"SHEET(Data!B3)", "ok number 1"},
        {"SHEET(\"Data\")", "ok error #N/A"},
        {"SHEETS()", "ok number 1"},
        {"CELL(\"width\")", "ok number 8.43"},
        {"CELL(\"format\",A1)", "ok text G"},
        {"CELL(\"address\",Data!B3)", "ok text Data!$B$3"},
        {"CELL(\"ADDRESS\",C10:D20)", "ok text $C$10"},
        {"CELL(\"address\")", "ok text $E$5"},
        {"CELL(\"col\",C10)", "ok number 3"},
        {"CELL(\"row\",C10)", "ok number 10"},
        {"CELL(\"contents\",Data!B3)", "ok number 7"},
        {"CELL(\"type\",Z9)", "ok text b"},
        {"CELL(\"type\",A1)", "ok text l"},
        {"CELL(\"type\",A2)", "ok text v"},
        {"CELL(\"type\",A3)", "ok text v"},
        {"CELL(\"prefix\",A1)", "ok text '"},
        {"CELL(\"protect\",A1)", "ok number 1"},
        {"CELL(\"filename\",A1)", "ok text "},
        {"CELL(\"bogus\",A1)", "ok error #VALUE!"},
        {"CELL(\"width\",\"A1\")", "ok error #REF!"},
        {"CELL(1/0)", "ok error #DIV/0!"},
        {"INFO(\"numfile\")", "ok number 1"},
        {"INFO(\"directory\")", "ok text "},
        {"INFO(\"release\")", "ok text Kestova Calc"},
        {"INFO(\"Origin\")", "ok text $A:$A$1"},
        {"INFO(\"bogus\")", "ok error #N/A"},
        {"FORMULATEXT(\"A1\")", "ok error #REF!"},
        {"FORMULATEXT()", "fail FORMULATEXT needs a reference | error #ERROR!"},
        {"ISFORMULA()", "fail ISFORMULA needs a reference | error #ERROR!"},
        {"CELL()", "fail CELL needs an info type | error #ERROR!"},
        {"INFO()", "fail INFO needs a type | error #ERROR!"},
    };
    // The formula runs as if in E5, which is why CELL("address") without a reference gives $E$5.
    for (const At& c : cases) EXPECT_EQ(outcome(eval_with(s, c.formula, none, 4, 4)), c.expected) << c.formula;
    // No cell and no reference.
    EXPECT_EQ(outcome(eval_with(s, "CELL(\"row\")", none, -1, -1)), "ok error #VALUE!");
    // The fixture's own eval must give the same address as the call with an explicit cell and
    // getter.
    EXPECT_EQ(outcome(s.eval("CELL(\"address\",Data!B3)")), "ok text Data!$B$3");
    FormulaRefs refs;
    std::string error;
    // Volatility is found by analysis alone, without evaluating anything, so a caller can know
    // beforehand that the formula must be recalculated.
    ASSERT_TRUE(analyze_formula("INFO(\"recalc\")", refs, error));
    EXPECT_TRUE(refs.is_volatile);
}

// B3 and B4 differ only in has_formula: both are found, but B4 has no formula text to give, so
// FORMULATEXT answers #N/A. The format General of column A becomes the code G, while the 0.00 of
// column B comes back unchanged.
TEST(SheetInfoFunctions, AFakeProvidersAnswersComeBack) {
    TestSheet s;
    const CellInfoGetter provider = fake_provider;
    struct At { const char* formula; const char* expected; };
    const At cases[] = {
        {"FORMULATEXT(B3)", "ok text =SUM(A1:A2)"},
        {"ISFORMULA(B3)", "ok logical TRUE"},
        {"FORMULATEXT(B4)", "ok error #N/A"},
        {"SHEET(Data!A1)", "ok number 2"},
        {"SHEET(\"Data\")", "ok number 2"},
        {"SHEET(\"nosuch\")", "ok error #N/A"},
        {"SHEETS()", "ok number 3"},
        {"CELL(\"width\")", "ok number 20"},  // the current cell
        {"CELL(\"width\",B1)", "ok number 12.5"},
        {"CELL(\"format\",A1)", "ok text G"},
        {"CELL(\"format\",B1)", "ok text 0.00"},
        {"CELL(\"filename\",B1)", "ok text /home/u/book.xlsx"},
        {"INFO(\"numfile\")", "ok number 3"},
        {"INFO(\"directory\")", "ok text /home/u/book.xlsx"},
    };
    for (const At& c : cases) EXPECT_EQ(outcome(eval_with(s, c.formula, provider, 4, 4)), c.expected) << c.formula;
}

}  // namespace character_and_sheet_info_cases
}  // namespace kestova::compute::internal
