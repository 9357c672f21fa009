// The styled reader and the plain entry points over small workbooks written in the test.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// Checks what the xlsx import calls deliver, cell by cell and setting by setting, for workbooks
// small enough to work out by hand. Most checks sit in one table: an entry holds the parts of a
// package and a function that inspects the Recorder after the import. The helpers before it state
// the rules for text, logical, formula, number and unstyled cells. Later tests cover the callback
// order, broken and missing sheets, null callbacks, the older entry points, wrong arguments and an
// import started from inside a callback. Sheets in UTF-8 and UTF-16 take different ways through
// the reader and must give the same records.
const char* const kStyles = R"(<numFmts count="2"><numFmt numFmtId="164" formatCode="d-mmm-yy"/><numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts>
<fonts count="3"><font><b/><sz val="20"/><name val="Default Font"/></font>
<font><b val="0"/><i/><u/><strike/><vertAlign val="superscript"/><sz val="14"/><color rgb="FFFF0000"/><name val="Arial"/></font>
<font><sz val="11"/><u val="none"/><color theme="4" tint="0.3999755851924192"/><name val="Calibri"/></font></fonts>
<fills count="3"><fill><patternFill patternType="solid"><fgColor indexed="10"/></patternFill></fill><fill><patternFill patternType="gray125"/></fill>
<fill><patternFill patternType="solid"><fgColor theme="0" tint="-0.499984740745262"/></patternFill></fill></fills>
<borders count="2"><border/><border><left style="thin"/><right style="medium"/><top style="hair"/><bottom style="mediumDashDot"/></border></borders>
<cellXfs count="8">
<xf numFmtId="0" fontId="0" fillId="1" borderId="0"/>
<xf numFmtId="164" fontId="1" fillId="2" borderId="1"><alignment horizontal="centerContinuous" vertical="top" wrapText="1" indent="2" textRotation="135"/></xf>
<xf numFmtId="165" fontId="2" fillId="0" borderId="0"><alignment horizontal="fill" vertical="justify" shrinkToFit="1" indent="255" textRotation="255"/></xf>
<xf numFmtId="15" fontId="9" fillId="9" borderId="9"><alignment wrapText="true" textRotation="181"/></xf>
<xf numFmtId="49" fontId="1"/>
</cellXfs>)";

// One row of the table in SmallFixtures. The function runs only after an import that returned
// KSTV_OK with an empty message, so it need not test either.
struct FixtureCase {
    const char* what;
    std::vector<Part> parts;
    std::function<void(const Recorder&)> check;
};

// extra carries further parts such as styles or shared strings. The sheet gets index 0, which the
// expect helpers below without a sheet parameter take for granted.
std::vector<Part> one_sheet(const std::string& rows, std::vector<Part> extra = {}) {
    return workbook_parts({{"Data", sheet_data(rows)}}, std::move(extra));
}

// The ASSERT inside returns from this helper only. The calling check goes on, so one missing cell
// does not hide the state of the others.
void expect_text(const Recorder& r, int row, int col, const std::string& text) {
    const Cell* c = r.at(0, row, col);
    ASSERT_NE(c, nullptr) << "no cell at " << row << "," << col;
    EXPECT_EQ(c->type, 0);
    // Kept apart from the text itself, since a null pointer and an empty text would otherwise look
    // alike.
    EXPECT_TRUE(c->has_text);
    EXPECT_FALSE(c->has_formula);
    EXPECT_EQ(c->text, text);
}

// A logical value is type 2 and carries its value twice, as 1 or 0 and as a word.
void expect_logical(const Recorder& r, int row, int col, bool value) {
    const Cell* c = r.at(0, row, col);
    ASSERT_NE(c, nullptr) << "no cell at " << row << "," << col;
    EXPECT_EQ(c->type, 2);
    EXPECT_EQ(c->number, value ? 1 : 0);
    EXPECT_EQ(c->text, value ? "TRUE" : "FALSE");  // for readers that know text and numbers only
}

void expect_formula(const Recorder& r, int row, int col, const std::string& formula) {
    const Cell* c = r.at(0, row, col);
    ASSERT_NE(c, nullptr) << "no cell at " << row << "," << col;
    // Formulas share type 0 with texts and are told apart by having no text. The number stays 0
    // even when the file stores a cached result, because the formula replaces it.
    EXPECT_EQ(c->type, 0);
    EXPECT_FALSE(c->has_text);
    EXPECT_EQ(c->formula, formula);
    EXPECT_EQ(c->number, 0);
}

// A cell without a style: num_fmt 0 and every field of the style block 0. Field by field, never
// as bytes: the block's tail padding holds whatever the copies on the way left in it.
void expect_unstyled(const Recorder& r, int sheet, int row, int col) {
    const Cell* c = r.at(sheet, row, col);
    ASSERT_NE(c, nullptr) << "no cell at " << sheet << ":" << row << "," << col;
    SCOPED_TRACE(testing::Message() << "cell " << sheet << ":" << row << "," << col);
    EXPECT_EQ(c->num_fmt, 0);
    EXPECT_EQ(c->num_fmt_code, "");
    EXPECT_EQ(c->font_name, "");
    const kstv_xlsx_style& s = c->style;
    EXPECT_EQ(s.font_size, 0);
    // The values are widened to int64_t so that signed numbers and unsigned colours fit one table,
    // and the name tells which field failed. A field added to the style block needs a line here,
    // or leftovers from another cell would go unseen in it.
    const std::pair<const char*, int64_t> fields[] = {
        {"bold", s.bold},
        {"italic", s.italic},
        {"font_color", s.font_color},
        {"fill_color", s.fill_color},
        {"h_align", s.h_align},
        {"border_all", s.border_all},
        {"underline", s.underline},
        {"strike", s.strike},
        {"v_align", s.v_align},
        {"wrap", s.wrap},
        {"indent", s.indent},
        {"border_left", s.border_left},
        {"border_right", s.border_right},
        {"border_top", s.border_top},
        {"border_bottom", s.border_bottom},
        {"script", s.script},
        {"rotation", s.rotation},
    };
    for (const auto& [name, value] : fields) EXPECT_EQ(value, 0) << name;
}

// A number must come with neither text nor formula. The comparison allows for the last bits of a
// double, as values like 0.1 have no exact form.
void expect_number(const Recorder& r, int row, int col, double number) {
    const Cell* c = r.at(0, row, col);
    ASSERT_NE(c, nullptr) << "no cell at " << row << "," << col;
    EXPECT_EQ(c->type, 1);
    EXPECT_FALSE(c->has_text || c->has_formula);
    EXPECT_DOUBLE_EQ(c->number, number);
}

}  // namespace

TEST(XlsxImport, SmallFixtures) {
    // The cases are independent: each is written to a folder of its own and imported separately.
    const std::vector<FixtureCase> cases = {
        {"no workbook part: one sheet Sheet1 from sheet1.xml",
         {{"xl/worksheets/sheet1.xml", sheet_data(R"(<row r="1"><c r="A1"><v>5</v></c></row>)")}},
         [](const Recorder& r) {
             EXPECT_EQ(r.sheet_count, 1);
             // Without a workbook part there is no sheet list, so both the single sheet and its
             // name are made up by the reader.
             EXPECT_EQ(r.sheet_names, std::vector<std::string>{"Sheet1"});
             expect_number(r, 0, 0, 5);
         }},
        {"bad references, rows outside the sheet and unknown types are skipped",
         one_sheet(R"(<row r="1"><c r="XFE1"><v>1</v></c><c r="A0"><v>2</v></c><c r="$B$1"><v>3</v></c><c r="C1"><v>4</v></c>
                     <c r="D1" t="zz"><v>5</v></c><c r="E1"/><c r="F1" s="1"/></row>
                     <row r="0"><c><v>6</v></c></row><row r="1048577"><c><v>7</v></c></row><row r="99999999999999999999"><c><v>8</v></c></row>)"),
         [](const Recorder& r) {
             // Only C1 is left. XFE is one column past XFD, A0 has no row, a reference with dollar
             // signs is not a cell's address, zz is no known type, and E1 and F1 have no value, F1
             // in spite of its style. The rows are numbered 0, one past the last, and beyond 64
             // bits.
             ASSERT_EQ(r.cells.size(), 1u);
             expect_number(r, 0, 2, 4);
         }},
        {"worksheets with a byte-order mark, in UTF-8 and UTF-16, read alike",
         workbook_parts({{"Eight", "\xEF\xBB\xBF" + sheet_data(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>café &amp; &#x263A;</t></is></c></row>)")},
                         {"Sixteen", utf16le("<worksheet><sheetData><row><c><v>9</v></c></row></sheetData></worksheet>")}}),
         [](const Recorder& r) {
             // The expected bytes are UTF-8: the accented letter is C3 A9 and the numeric
             // reference 263A is E2 98 BA.
             expect_text(r, 0, 0, "caf\xC3\xA9 & \xE2\x98\xBA");
             // Sheet 1 is the UTF-16 one. Its row and cell have no reference and so start at the
             // first position.
             const Cell* wide = r.at(1, 0, 0);
             ASSERT_NE(wide, nullptr);
             EXPECT_EQ(wide->number, 9);
         }},
        {"rows and cells without r count on from the last one",
         one_sheet(R"(<row r="5"><c r="C5"><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row><row><c><v>4</v></c></row>
                     <row><c r="B9"><v>5</v></c></row>)"),
         [](const Recorder& r) {
             // C5 is row index 4, column index 2. The two cells after it take columns 3 and 4, and
             // the next row is index 5 with its columns starting from 0 again.
             expect_number(r, 4, 2, 1);
             expect_number(r, 4, 3, 2);
             expect_number(r, 4, 4, 3);
             expect_number(r, 5, 0, 4);
             expect_number(r, 8, 1, 5);  // the cell's own reference wins over its row's
         }},
        {"shared formulas: followers shift their master, per sheet part",
         one_sheet(R"(<row r="1"><c r="C1"><f t="shared" ref="C1:C3" si="0">A1+B1</f><v>3</v></c>
                                 <c r="E1"><f t="shared" si="1">$A$1+B1</f></c><c r="G1"><f t="shared" si="2">LOG10(A1)</f></c></row>
                     <row r="2"><c r="C2"><f t="shared" si="0"/><v>7</v></c><c r="G2"><f t="shared" si="2"/></c>
                                 <c r="H2"><f t="shared" si="0">X1</f></c></row>
                     <row r="3"><c r="F3"><f t="shared" si="1"/></c><c r="C3"><f t="shared" si="0"/></c>
                                 <c r="J3"><f t="shared" si="9"/><v>42</v></c><c r="K3"><f>"B1"&amp;B1</f><v>0</v></c></row>)"),
         [](const Recorder& r) {
             expect_formula(r, 0, 2, "=A1+B1");
             // C2 also stores the cached value 7, but the shifted formula wins over it.
             expect_formula(r, 1, 2, "=A2+B2");
             expect_formula(r, 2, 2, "=A3+B3");  // a later master with the same si does not replace the first
             // F3 lies one column right of and two rows below its master E1. The relative B1 moves
             // to C3, while the dollar signs hold $A$1 in place.
             expect_formula(r, 2, 5, "=$A$1+C3");
             // LOG10 has the shape of a cell reference, column LOG and row 10, yet must not move:
             // it is a function name. Only the argument goes from A1 to A2.
             expect_formula(r, 1, 6, "=LOG10(A2)");
             // H2 brings its own text under an si already taken, and that text is delivered for H2
             // itself.
             expect_formula(r, 1, 7, "=X1");
             expect_number(r, 2, 9, 42);  // no master: the cached value
             // The quoted B1 is text inside the formula and stays as it is.
             expect_formula(r, 2, 10, "=\"B1\"&B1");
         }},
        {"a master longer than a formula may be is not shared",
         one_sheet("<row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\">" + std::string(8193, '1') +
                   "</f></c></row><row r=\"2\"><c r=\"A2\"><f t=\"shared\" si=\"0\"/><v>5</v></c></row>"),
         [](const Recorder& r) {
             // 8193 characters is one past the limit of 8192. The master itself is still delivered
             // whole; only its followers lose the formula.
             expect_formula(r, 0, 0, "=" + std::string(8193, '1'));
             expect_number(r, 1, 0, 5);  // the cached value, as for a missing master
         }},
        {"value types",
         one_sheet(R"(<row r="1"><c r="A1" t="b"><v>1</v></c><c r="B1" t="b"><v>0</v></c><c r="C1" t="e"><v>#DIV/0!</v></c>
                                 <c r="D1" t="str"><v>abc</v></c><c r="E1" t="inlineStr"><is><t>in</t><r><t>line</t></r></is></c>
                                 <c r="F1" t="d"><v>2024-01-15T12:00:00</v></c><c r="G1" t="d"><v>15/01/2024</v></c>
                                 <c r="H1" t="n"><v>-1.5E2</v></c><c r="I1"><v>0.1</v></c><c r="J1" t="s"><v>3</v></c>
                                 <c r="K1" t="s"><v>2</v></c><c r="L1" t="s"><v>99999999999999999999</v></c><c r="M1" t="s"><v>-1</v></c>
                                 <c r="N1" t="inlineStr"/><c r="O1" t="str"><f>A1&amp;""</f><v>cached</v></c>
                                 <c r="P1" t="e&#0;junk"><v>#REF!&#0;junk</v></c></row>)",
                   {{"xl/sharedStrings.xml", shared_strings_xml({"zero", "one", "two", ""})}}),
         [](const Recorder& r) {
             // The checks follow the columns of the single row: column 0 is A1 and column 15 is
             // P1.
             expect_logical(r, 0, 0, true);
             expect_logical(r, 0, 1, false);
             expect_text(r, 0, 2, "#DIV/0!");
             expect_text(r, 0, 3, "abc");
             // The inline text and the run behind it are joined without anything in between.
             expect_text(r, 0, 4, "inline");
             // Days are counted the way a spreadsheet does: 2024-01-15 is day 45306, and noon adds
             // half a day.
             expect_number(r, 0, 5, 45306.5);
             // Not an ISO date, so it stays text instead of being guessed at or dropped.
             expect_text(r, 0, 6, "15/01/2024");
             expect_number(r, 0, 7, -150);
             expect_number(r, 0, 8, 0.1);
             EXPECT_EQ(r.at(0, 0, 9), nullptr);  // empty fourth string
             expect_text(r, 0, 10, "two");
             // An index past the list, here too large even for 64 bits, gives no cell, and so does
             // the -1 after it.
             EXPECT_EQ(r.at(0, 0, 11), nullptr);
             EXPECT_EQ(r.at(0, 0, 12), nullptr);
             // An inline string without content is no cell, just like an empty shared string.
             EXPECT_EQ(r.at(0, 0, 13), nullptr);
             // The cached text of a formula cell is dropped in favour of the formula, though the
             // cell is typed as a string.
             expect_formula(r, 0, 14, "=A1&\"\"");
             expect_text(r, 0, 15, "#REF!");  // a NUL ends a value
         }},
        {"formulas without the file's prefixes",
         one_sheet(R"(<row r="1"><c r="A1"><f>_xlfn.CONCAT("a","b")</f></c><c r="B1"><f>SUM(_xlfn.ANCHORARRAY(A1))</f></c>
                                 <c r="C1"><f t="shared" si="0">_xlfn.STDEV.S(A1:A3)</f></c><c r="D1"><f t="shared" si="0"/></c>
                                 <c r="E1"><f>_xlfn.FOOBAR(1)</f></c></row>)"),
         [](const Recorder& r) {
             // The prefix is a storage detail of the file, so formulas are delivered with the name
             // a user would type.
             expect_formula(r, 0, 0, "=CONCAT(\"a\",\"b\")");
             // This function is the stored form of the spill operator, so the whole call turns
             // into its argument followed by #.
             expect_formula(r, 0, 1, "=SUM(A1#)");
             expect_formula(r, 0, 2, "=STDEV.S(A1:A3)");
             // A follower is shifted as well as cleaned: one column to the right of its master,
             // A1:A3 becomes B1:B3.
             expect_formula(r, 0, 3, "=STDEV.S(B1:B3)");
             // A name the reader does not know keeps its prefix rather than turning into something
             // that might mean another function.
             expect_formula(r, 0, 4, "=_xlfn.FOOBAR(1)");
         }},
        {"whitespace in strings is kept",
         one_sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t> </t></is></c>
                                 <c r="D1" t="s"><v>2</v></c></row>)",
                   {{"xl/sharedStrings.xml",
                     R"(<sst><si><t xml:space="preserve"> </t></si><si><r><t>Hello</t></r><r><rPr><b/></rPr><t xml:space="preserve"> </t></r><r><t>world</t></r></si>
                        <si><t>plain </t><r><t>run1</t></r><r><t> run2</t></r><rPh><t>phonetic</t></rPh></si></sst>)"}}),
         [](const Recorder& r) {
             expect_text(r, 0, 0, " ");
             // The middle run is a single space; trimming runs would give "Helloworld".
             expect_text(r, 0, 1, "Hello world");
             // Kept although this element does not ask for its space to be preserved.
             expect_text(r, 0, 2, " ");
             // Plain text and runs are joined in file order, and the phonetic guide is left out
             // because it is a reading aid, not part of the value.
             expect_text(r, 0, 3, "plain run1 run2");
         }},
        {"strings beginning with = stay text",
         one_sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>=A1</t></is></c><c r="C1" t="str"><v>=1+1</v></c></row>)",
                   {{"xl/sharedStrings.xml", shared_strings_xml({"=WEBSERVICE(&quot;http://x&quot;)"})}}),
         [](const Recorder& r) {
             // expect_text also demands that no formula is set. A string from the file must never
             // turn into a formula that runs, and this holds for shared, inline and cached strings
             // alike.
             expect_text(r, 0, 0, "=WEBSERVICE(\"http://x\")");
             expect_text(r, 0, 1, "=A1");
             expect_text(r, 0, 2, "=1+1");
         }},
        {"styles resolve per cell",
         one_sheet(R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>2</v></c><c r="C1" s="0"><v>3</v></c>
                                 <c r="D1"><v>4</v></c><c r="E1" s="3"><v>5</v></c><c r="F1" s="4"><v>6</v></c>
                                 <c r="G1" s="5"><v>7</v></c><c r="H1" s="-3"><v>8</v></c><c r="I1" s="99999999999"><v>9</v></c></row>)",
                   {{"xl/styles.xml", styles_xml(kStyles)}}),
         [](const Recorder& r) {
             // A1 uses format 1 of kStyles, which combines number format 164, font 1, fill 2 and
             // border 1.
             const Cell* a = r.at(0, 0, 0);
             ASSERT_NE(a, nullptr);
             // The kind depends on more than the code: here d-mmm-yy comes from a custom entry and
             // gives 6, while the same code by way of built-in id 15 gives 5 in E1 below.
             EXPECT_EQ(a->num_fmt, 6);
             EXPECT_EQ(a->num_fmt_code, "d-mmm-yy");  // the code beside its kind, as stored
             EXPECT_EQ(a->font_name, "Arial");
             EXPECT_EQ(a->style.font_size, 14);
             EXPECT_EQ(a->style.bold, 1);  // <b val="0"/> still counts
             EXPECT_EQ(a->style.italic, 1);
             EXPECT_EQ(a->style.underline, 1);
             EXPECT_EQ(a->style.strike, 1);
             EXPECT_EQ(a->style.script, 1);
             EXPECT_EQ(a->style.font_color, 0xFFFF0000u);
             // White darkened by the tint -0.49998: 255 * 0.50002 is about 127.5 and rounds to
             // 128, which is 0x80 in all three channels.
             EXPECT_EQ(a->style.fill_color, 0xFF808080u);
             // centerContinuous gives 2.
             EXPECT_EQ(a->style.h_align, 2);
             EXPECT_EQ(a->style.v_align, 1);
             EXPECT_EQ(a->style.wrap, 1);
             EXPECT_EQ(a->style.indent, 2);
             // File values above 90 turn the text the other way, so 135 becomes 90 - 135 = -45.
             EXPECT_EQ(a->style.rotation, -45);
             // The four sides keep their own line styles: thin is 1, medium 2, hair 6 and
             // mediumDashDot 5.
             EXPECT_EQ(a->style.border_left, 1);
             EXPECT_EQ(a->style.border_right, 2);
             EXPECT_EQ(a->style.border_top, 6);
             EXPECT_EQ(a->style.border_bottom, 5);
             // Set although the four sides have different styles.
             EXPECT_EQ(a->style.border_all, 1);

             const Cell* b = r.at(0, 0, 1);
             // B1 uses format 2: the elapsed-time code 165, font 2, fill 0 and no border.
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->num_fmt, 5);
             EXPECT_EQ(b->num_fmt_code, "[h]:mm");
             EXPECT_EQ(b->font_name, "Calibri");
             EXPECT_EQ(b->style.font_size, 11);  // not the default font's size, 20
             EXPECT_EQ(b->style.underline, 0);  // val="none"
             // The expected colour is 4472C4 moved 0.4 of the way to white. For red, 68 + 0.4 *
             // 187 = 142.8, rounded to 143 or 0x8F.
             EXPECT_EQ(b->style.font_color, 0xFF8FAADCu);
             EXPECT_EQ(b->style.fill_color, 0xFFFF0000u);  // fill 0 counts when solid
             EXPECT_EQ(b->style.h_align, 1);
             EXPECT_EQ(b->style.v_align, 2);
             // Wrapping is on here without a wrapText attribute in the file.
             EXPECT_EQ(b->style.wrap, 1);
             // The file asks for an indent of 255, which is not taken over.
             EXPECT_EQ(b->style.indent, 0);
             // 255 is the file's mark for stacked text and not an angle. It is delivered as 90.
             EXPECT_EQ(b->style.rotation, 90);
             EXPECT_EQ(b->style.border_all, 0);

             const Cell* c = r.at(0, 0, 2);  // font 0 is the default and gives nothing
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->font_name, "");
             EXPECT_EQ(c->num_fmt_code, "");  // General
             EXPECT_EQ(c->style.bold, 0);
             EXPECT_EQ(c->style.font_size, 0);
             // Format 0 points to fill 1, whose gray125 pattern is not solid and so gives no
             // colour.
             EXPECT_EQ(c->style.fill_color, 0u);

             for (int col : {3, 7, 8}) expect_unstyled(r, 0, 0, col);  // no style, negative, far outside
             const Cell* e = r.at(0, 0, 4);  // font, fill and border indices outside their lists
             ASSERT_NE(e, nullptr);
             // The number format still applies although the other three indices of this format
             // lead nowhere.
             EXPECT_EQ(e->num_fmt, 5);
             EXPECT_EQ(e->num_fmt_code, "d-mmm-yy");  // built-in 15
             EXPECT_EQ(e->font_name, "");
             EXPECT_EQ(e->style.fill_color, 0u);
             EXPECT_EQ(e->style.border_left, 0);
             EXPECT_EQ(e->style.wrap, 0);  // "true" is not a number
             // 181 is one past the largest angle the file format knows, so it counts as no
             // rotation.
             EXPECT_EQ(e->style.rotation, 0);
             // F1 uses format 4. The text format has kind 0 like General, so only the code beside
             // it tells the two apart.
             EXPECT_EQ(r.at(0, 0, 5)->num_fmt, 0);  // id 49 without a custom entry
             EXPECT_EQ(r.at(0, 0, 5)->num_fmt_code, "@");
         }},
        {"a cell without s after a styled one has no style, in both front ends",
         [] {
             // Styled and unstyled cells interleaved; a styled cell without a value (E1) is not
             // delivered and must not lend its style to the next one either.
             const std::string rows =
                 R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1"><v>2</v></c><c r="C1" s="2"><v>3</v></c>)"
                 R"(<c r="D1"><f>A1</f></c><c r="E1" s="1"/><c r="F1"><v>4</v></c></row>)"
                 R"(<row r="2"><c r="A2"><v>5</v></c><c r="B2" s="1" t="str"><v>x</v></c><c r="C2" t="str"><v>y</v></c></row>)";
             // The same rows go in twice, once as UTF-8 and once as UTF-16, so that both ways of
             // reading face the same sequence of cells.
             return workbook_parts({{"Eight", sheet_data(rows)},
                                    {"Sixteen", utf16le("<worksheet><sheetData>" + rows + "</sheetData></worksheet>")}},
                                   {{"xl/styles.xml", styles_xml(kStyles)}});
         }(),
         [](const Recorder& r) {
             for (int sheet : {0, 1}) {
                 // A1, C1 and B2 must keep their styles; without this the test would also pass if
                 // styles were never applied.
                 for (const auto& [row, col] : {std::pair{0, 0}, {0, 2}, {1, 1}}) {
                     const Cell* styled = r.at(sheet, row, col);
                     ASSERT_NE(styled, nullptr) << sheet << ":" << row << "," << col;
                     EXPECT_NE(styled->num_fmt, 0) << sheet << ":" << row << "," << col;
                 }
                 EXPECT_EQ(r.at(sheet, 0, 0)->style.bold, 1);
                 EXPECT_EQ(r.at(sheet, 0, 2)->style.h_align, 1);
                 EXPECT_EQ(r.at(sheet, 0, 4), nullptr);
                 // B1, D1, F1 and C2 come directly after a cell with a style and would show one
                 // carried over. A2 opens a new row.
                 for (const auto& [row, col] : {std::pair{0, 1}, {0, 3}, {0, 5}, {1, 0}, {1, 2}})
                     expect_unstyled(r, sheet, row, col);
             }
         }},
        {"theme part overrides slots in index order",
         one_sheet(R"(<row r="1"><c r="A1" s="0"><v>1</v></c><c r="B1" s="1"><v>1</v></c><c r="C1" s="2"><v>1</v></c></row>)",
                   {{"xl/styles.xml",
                     styles_xml(R"(<fonts><font/><font><color theme="0"/></font><font><color theme="3"/></font></fonts>
                                   <cellXfs><xf fontId="1"/><xf fontId="1"/><xf fontId="2"/></cellXfs>)")},
                    {"xl/theme/theme1.xml",
                     R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements><a:clrScheme>
                        <a:dk1><a:sysClr val="windowText" lastClr="111111"/></a:dk1><a:lt1><a:srgbClr val="FE0102"/></a:lt1>
                        <a:dk2><a:srgbClr val="12345"/></a:dk2></a:clrScheme></a:themeElements></a:theme>)"}}),
         [](const Recorder& r) {
             // Slots 0 and 1 are swapped against the order in the theme part: dk1 is written first
             // there, but index 0 means lt1.
             EXPECT_EQ(r.at(0, 0, 1)->style.font_color, 0xFFFE0102u);  // theme 0 is lt1
             EXPECT_EQ(r.at(0, 0, 2)->style.font_color, 0xFF000000u);  // a bad dk2 value is black, not "none"
         }},
        {"numbers past the sheet and the format are held to them",
         workbook_parts({{"First", worksheet_xml(R"(<sheetFormatPr defaultColWidth="1e999" defaultRowHeight="-3"/>
                          <cols><col min="3" max="99999999999" width="99999" outlineLevel="99"/>
                                <col min="1" max="1" width="-5" outlineLevel="-1"/><col min="16385" max="16386" width="3"/>
                                <col min="2" max="10" width="4"/><col min="20" max="10" width="6"/></cols>
                          <sheetData><row r="1" ht="99999" outlineLevel="2147483648"/><row r="1048576" ht="-1" outlineLevel="-9"/>
                                     <row r="1048577" ht="5"/><row r="99999999999" hidden="1"/></sheetData>)")},
                         {"Second", worksheet_xml(R"(<cols>)" + [] {
                              std::string many;  // far more spans than the sheet has columns
                              // Each of the 20000 spans covers the whole sheet. Keeping them all
                              // would make the column list far longer than the sheet is wide.
                              for (int i = 0; i < 20000; ++i) many += R"(<col min="1" max="16384" width="2"/>)";
                              return many;
                          }() + R"(</cols>)")}}),
         [](const Recorder& r) {
             // The first span, 3 to 99999999999, becomes index 2 to the last column, with width
             // 99999 held to 255 and outline 99 to 7. Negative widths and levels become 0. The
             // span from 2 to 10 keeps only index 1, since index 2 is taken, and the one written
             // from 20 down to 10 disappears.
             struct Col { int32_t first, last; double width; int32_t outline; };
             // Past XFD dropped; a span running into columns an earlier one gave ends before them.
             const Col cols[] = {{2, 16383, 255, 7}, {0, 0, 0, 0}, {1, 1, 4, 0}};
             ASSERT_EQ(r.cols.at(0).size(), std::size(cols));
             // Spans are expected in the order of the file and not sorted by column.
             for (std::size_t i = 0; i < std::size(cols); ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(r.cols.at(0)[i].first, cols[i].first);
                 EXPECT_EQ(r.cols.at(0)[i].last, cols[i].last);
                 EXPECT_EQ(r.cols.at(0)[i].width, cols[i].width);
                 EXPECT_EQ(r.cols.at(0)[i].outline_level, cols[i].outline);
             }
             EXPECT_EQ(r.default_width.at(0), 255);  // 1e999
             EXPECT_EQ(r.default_height.at(0), 0);  // -3
             struct Row { int32_t row; double height; int32_t outline; };
             // Height 99999 is held to 409.5 and outline 2147483648, one past a signed 32-bit
             // value, to 7. In the last row of the sheet the negative height and level become 0.
             // The two rows after it lie outside the sheet and are dropped.
             const Row rows[] = {{0, 409.5, 7}, {1048575, 0, 0}};
             ASSERT_EQ(r.rows.at(0).size(), std::size(rows));
             for (std::size_t i = 0; i < std::size(rows); ++i) {
                 SCOPED_TRACE(i);
                 EXPECT_EQ(r.rows.at(0)[i].row, rows[i].row);
                 EXPECT_EQ(r.rows.at(0)[i].height, rows[i].height);
                 EXPECT_EQ(r.rows.at(0)[i].outline_level, rows[i].outline);
             }
             ASSERT_EQ(r.cols.at(1).size(), 1u);  // every later span starts on a column given already
             EXPECT_EQ(r.cols.at(1)[0].last, 16383);
         }},
        {"font sizes are held to 1-409 points; a style index past the styles is no style",
         one_sheet(R"(<row r="1"><c r="A1" s="0"><v>1</v></c><c r="B1" s="1"><v>1</v></c><c r="C1" s="2"><v>1</v></c>
                      <c r="D1" s="99999999999"><v>1</v></c><c r="E1" s="-4"><v>1</v></c></row>)",
                   {{"xl/styles.xml",
                     styles_xml(R"(<fonts><font><sz val="11"/></font><font><sz val="99999"/></font><font><sz val="0.01"/></font></fonts>
                                   <cellXfs><xf fontId="0"/><xf fontId="1"/><xf fontId="2"/></cellXfs>)")}}),
         [](const Recorder& r) {
             EXPECT_EQ(r.at(0, 0, 1)->style.font_size, 409);
             EXPECT_EQ(r.at(0, 0, 2)->style.font_size, 1);
             // Index 99999999999 does not fit 32 bits. If it wrapped round, the cell could pick up
             // the style of an unrelated format.
             expect_unstyled(r, 0, 0, 3);
             expect_unstyled(r, 0, 0, 4);
         }},
        {"columns, merges, rows and page setup",
         workbook_parts({{"First", worksheet_xml(R"(<sheetFormatPr defaultColWidth="9.5" defaultRowHeight="15"/>
                          <cols><col min="0" max="2" width="5"/><col min="3" max="5" width="12.5" hidden="1" outlineLevel="2"/>
                                <col min="99999999999" max="99999999999" width="1"/></cols>
                          <sheetData><row r="2" customHeight="1"/><row r="3" ht="20"/><row r="4" ht="30" customHeight="1" hidden="1"/>
                                     <row r="5" outlineLevel="1"/><row ht="7"/></sheetData>
                          <mergeCells><mergeCell ref="B2:C3"/><mergeCell ref="$A$1:$B$2"/><mergeCell ref="B2"/><mergeCell ref=""/></mergeCells>
                          <printOptions horizontalCentered="true" verticalCentered="1"/>
                          <pageMargins left="0.5" right="0.25" top="1" bottom="1.5" header="0.3"/>
                          <pageSetup orientation="landscape" scale="5" paperSize="9"/>)")},
                         {"Second", worksheet_xml(R"(<pageSetup orientation="default" scale="400" paperSize="0"/>)")},
                         {"Third", worksheet_xml(R"(<pageSetup orientation="portrait" scale="10" paperSize="256"/>)")}},
                        {}, R"(<definedName name="_xlnm.Print_Area" localSheetId="7">First!$A$1:$B$2,First!$D$1:$E$2</definedName>
                               <definedName name="_xlnm.Print_Area" localSheetId="1">Third!$C$3</definedName>
                               <definedName name="_xlnm.Print_Area">Third!$A:$D</definedName>
                               <definedName name="Other">First!$A$1</definedName>)"),
         [](const Recorder& r) {
             ASSERT_EQ(r.cols.at(0).size(), 1u);  // the span past column XFD is dropped
             // Columns count from 1 in the file and from 0 here, so 3 to 5 arrives as 2 to 4. The
             // span that begins at 0 is dropped whole, not trimmed.
             EXPECT_EQ(r.cols.at(0)[0].first, 2);
             EXPECT_EQ(r.cols.at(0)[0].last, 4);
             EXPECT_EQ(r.cols.at(0)[0].width, 12.5);
             EXPECT_EQ(r.cols.at(0)[0].hidden, 1);
             EXPECT_EQ(r.cols.at(0)[0].outline_level, 2);
             EXPECT_EQ(r.default_width.at(0), 9.5);
             EXPECT_EQ(r.default_height.at(0), 15);
             // Rows 3, 4 and 5 are delivered. Row 2 has only customHeight without a height and so
             // says nothing, and the last row has a height but no number to attach it to.
             ASSERT_EQ(r.rows.at(0).size(), 3u);
             EXPECT_EQ(r.rows.at(0)[0].row, 2);
             EXPECT_EQ(r.rows.at(0)[0].height, 20);
             // The height of 20 counts even though the file does not mark it as set by hand.
             EXPECT_EQ(r.rows.at(0)[0].custom_height, 0);
             EXPECT_EQ(r.rows.at(0)[1].hidden, 1);
             EXPECT_EQ(r.rows.at(0)[1].custom_height, 1);
             EXPECT_EQ(r.rows.at(0)[2].outline_level, 1);
             // A merge needs two corners, so the single cell B2 and the empty reference are
             // dropped. Unlike the address of a cell, a merge may contain dollar signs.
             ASSERT_EQ(r.merges.at(0).size(), 2u);
             EXPECT_EQ(r.merges.at(0)[0].first_col, 1);
             EXPECT_EQ(r.merges.at(0)[0].first_row, 1);
             EXPECT_EQ(r.merges.at(0)[0].last_col, 2);
             EXPECT_EQ(r.merges.at(0)[0].last_row, 2);
             EXPECT_EQ(r.merges.at(0)[1].last_col, 1);
             EXPECT_EQ(r.merges.at(0)[1].last_row, 1);
             const kstv_xlsx_pagesetup& a = r.setups.at(0);
             EXPECT_EQ(a.orientation, 2);
             // A scale of 5 is below the lowest allowed 10 and becomes 0, meaning none, rather
             // than being raised to 10.
             EXPECT_EQ(a.scale, 0);
             EXPECT_EQ(a.paper_size, 9);
             EXPECT_EQ(a.margin_left, 0.5);
             EXPECT_EQ(a.margin_right, 0.25);
             EXPECT_EQ(a.margin_bottom, 1.5);
             // The file gives a header margin but no footer margin, and an absent margin is 0.
             EXPECT_EQ(a.margin_footer, 0);
             // The file says "true", which is not read as a number; "1" on the line below is.
             EXPECT_EQ(a.h_centered, 0);
             EXPECT_EQ(a.v_centered, 1);
             EXPECT_EQ(a.print_first_col, 0);  // localSheetId 7 of 3 falls back to the name; first area only
             EXPECT_EQ(a.print_last_col, 1);
             EXPECT_EQ(a.print_last_row, 1);
             const kstv_xlsx_pagesetup& b = r.setups.at(1);
             // The orientation "default" gives 0, apart from portrait with 1 and landscape with 2.
             EXPECT_EQ(b.orientation, 0);
             // The upper limit itself is allowed, as is the lower one of 10 on the third sheet.
             EXPECT_EQ(b.scale, 400);
             EXPECT_EQ(b.paper_size, 0);
             EXPECT_EQ(b.print_first_col, 2);  // localSheetId 1 wins over the name
             // C3 is a single cell, so first and last row and column are all index 2.
             EXPECT_EQ(b.print_first_row, 2);
             EXPECT_EQ(b.print_last_row, 2);
             const kstv_xlsx_pagesetup& c = r.setups.at(2);
             EXPECT_EQ(c.orientation, 1);
             EXPECT_EQ(c.scale, 10);
             // Paper size 256 is out of range and falls back to 0, the value for none.
             EXPECT_EQ(c.paper_size, 0);
             EXPECT_EQ(c.print_first_col, -1);  // whole columns are ignored
             EXPECT_EQ(c.print_last_row, -1);
             // at() throws for a sheet that was never reported, so these two lines also show that
             // the callback comes for sheets without columns or merges, with an empty list.
             EXPECT_TRUE(r.cols.at(1).empty());
             EXPECT_TRUE(r.merges.at(2).empty());
         }},
        {"sheet names and parts from the workbook",
         {{"xl/workbook.xml",
           R"(<workbook xmlns:r="r"><sheets><sheet name="One" r:id="rA"/><sheet name="Two" r:id="rB"/><sheet r:id="rC"/><sheet name="Four" r:id="nope"/></sheets></workbook>)"},
          {"xl/_rels/workbook.xml.rels",
           R"(<Relationships><Relationship Id="rA" Target="/xl/worksheets/first.xml"/><Relationship Id="rB" Target="worksheets/second.xml"/>
              <Relationship Id="rB" Target="worksheets/ignored.xml"/><Relationship Id="rC" Target=""/></Relationships>)"},
          {"xl/worksheets/first.xml", sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
          {"xl/worksheets/second.xml", sheet_data(R"(<row r="1"><c r="A1"><v>2</v></c></row>)")},
          {"xl/worksheets/sheet3.xml", sheet_data(R"(<row r="1"><c r="A1"><v>3</v></c></row>)")},
          {"xl/worksheets/sheet4.xml", sheet_data(R"(<row r="1"><c r="A1"><v>4</v></c></row>)")}},
         [](const Recorder& r) {
             // A sheet without a name is called after its position. Its target is empty and the
             // fourth sheet's id is unknown, so both fall back to the part numbered by position,
             // sheet3.xml and sheet4.xml.
             EXPECT_EQ(r.sheet_names, (std::vector<std::string>{"One", "Two", "Sheet3", "Four"}));
             ASSERT_EQ(r.cells.size(), 4u);
             // The value in each part equals its sheet's position, so a sheet read from the wrong
             // part shows. The second entry for rB names a part that does not exist, and reading 2
             // proves that the first entry won.
             for (int i = 0; i < 4; ++i) EXPECT_EQ(r.cells[i].number, i + 1);
         }},
        {"frozen panes of the first sheet view, also from a UTF-16 part",
         workbook_parts(
             {{"Rows", worksheet_xml(R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="2" topLeftCell="A3" state="frozen"/></sheetView></sheetViews><sheetData/>)")},
              {"Both", utf16le(worksheet_xml(R"(<sheetViews><sheetView><pane xSplit="1" ySplit="3" state="frozen"/></sheetView></sheetViews><sheetData/>)"))},
              {"Split", worksheet_xml(R"(<sheetViews><sheetView><pane xSplit="2000" ySplit="900"/></sheetView></sheetViews><sheetData/>)")},
              {"Second view", worksheet_xml(R"(<sheetViews><sheetView/><sheetView><pane xSplit="4" state="frozen"/></sheetView></sheetViews><sheetData/>)")},
              {"Huge", worksheet_xml(R"(<sheetViews><sheetView><pane xSplit="99999999999" ySplit="-5" state="frozenSplit"/></sheetView></sheetViews><sheetData/>)")}}),
         [](const Recorder& r) {
             const struct {
                 int sheet;
                 int32_t rows, cols;
             } expected[] = {{0, 2, 0}, {1, 3, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 16383}};
             for (const auto& e : expected) {
                 SCOPED_TRACE(e.sheet);
                 EXPECT_EQ(r.setups.at(e.sheet).frozen_rows, e.rows);
                 EXPECT_EQ(r.setups.at(e.sheet).frozen_cols, e.cols);
             }
         }},
        {"print area on a quoted sheet name",
         workbook_parts({{"Other", sheet_data("")}, {"My Sheet", sheet_data("")}}, {},
                        R"(<definedName name="_xlnm.Print_Area">'My Sheet'!$A$1:$D$20</definedName>)"),
         [](const Recorder& r) {
             // -1 means no print area. The defined name belongs to the other sheet, whose quotes
             // must be removed before the names can match.
             EXPECT_EQ(r.setups.at(0).print_first_col, -1);
             const kstv_xlsx_pagesetup& s = r.setups.at(1);
             EXPECT_EQ(s.print_first_col, 0);
             EXPECT_EQ(s.print_first_row, 0);
             EXPECT_EQ(s.print_last_col, 3);
             // $D$20 is column index 3 and row index 19.
             EXPECT_EQ(s.print_last_row, 19);
         }},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Recorder r = import_parts(dir, c.parts);
        // This ASSERT sits in the test itself, so one failed import ends the loop and the later
        // cases do not run.
        ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
        // Out-of-range and malformed values in these sheets are dropped or corrected without a
        // note. A message is kept for parts or pictures that could not be read.
        EXPECT_STREQ(r.error.message, "");
        c.check(r);
    }
}

TEST(XlsxImport, CallbackOrderPerSheet) {
    TempDir dir;
    // Sheet A has two cells but the expected list shows "cell 0" once: Recorder notes a run of
    // cells of one sheet as a single entry.
    const Recorder r = import_parts(
        dir, workbook_parts({{"A", sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)")},
                             {"B", sheet_data(R"(<row r="1"><c r="A1"><v>3</v></c></row>)")}}));
    ASSERT_EQ(r.result, KSTV_OK);
    EXPECT_EQ(r.sheet_count, 2);
    // The settings of a sheet come before its cells, and a sheet is finished before the next is
    // announced, so a receiver can prepare its columns and rows first.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"sheet 0", "cols 0", "merges 0", "rows 0", "setup 0", "cell 0",
                                                 "sheet 1", "cols 1", "merges 1", "rows 1", "setup 1", "cell 1"}));
    EXPECT_EQ(r.setups.at(0).print_first_col, -1);
}

TEST(XlsxImport, MissingOrBrokenSheetIsAPartialImport) {
    TempDir dir;
    std::vector<Part> parts = workbook_parts({{"Good", sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
                                              {"Broken", "<worksheet><sheetData><row>"},
                                              {"Gone", ""}});
    // Depends on the part of the last sheet standing at the end of the list, which holds here
    // because no extra parts are passed.
    parts.pop_back();  // no part at all for the third sheet
    const Recorder r = import_parts(dir, parts);
    ASSERT_EQ(r.result, KSTV_OK);
    // A sheet that cannot be read is still announced, so indices and names stay in step with the
    // workbook, but no settings or cells follow.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"sheet 0", "cols 0", "merges 0", "rows 0", "setup 0", "cell 0",
                                                 "sheet 1", "sheet 2"}));
    EXPECT_TRUE(starts_with(r.error.message, "partial import: ")) << r.error.message;
    // The message gives both the sheet's name and its part, so that the loss can be traced to a
    // place in the file.
    EXPECT_NE(std::string(r.error.message).find("'Broken' (xl/worksheets/sheet2.xml) not well-formed"), std::string::npos)
        << r.error.message;
    EXPECT_NE(std::string(r.error.message).find("'Gone' (xl/worksheets/sheet3.xml) missing"), std::string::npos);
}

namespace {

// What a sheet delivers, one line per call record, for comparing two imports of one sheet.
std::vector<std::string> delivered_lines(const Recorder& r) {
    // The callback order comes first, so the same records delivered in another order do not
    // compare as equal.
    std::vector<std::string> out = r.calls;
    for (const Cell& c : r.cells)
        out.push_back("cell " + std::to_string(c.row) + "," + std::to_string(c.col) + " " + std::to_string(c.type) + " " +
                      std::to_string(c.number) + " [" + c.text + "] [" + c.formula + "]");
    for (const auto& [sheet, merges] : r.merges)
        for (const kstv_xlsx_merge& m : merges)
            out.push_back("merge " + std::to_string(m.first_col) + "," + std::to_string(m.first_row) + ":" +
                          std::to_string(m.last_col) + "," + std::to_string(m.last_row));
    for (const auto& [sheet, rows] : r.rows)
        for (const kstv_xlsx_row& row : rows) out.push_back("row " + std::to_string(row.row) + " " + std::to_string(row.height));
    for (const auto& [sheet, setup] : r.setups)
        out.push_back("setup " + std::to_string(setup.orientation) + " " + std::to_string(setup.scale) + " " +
                      std::to_string(setup.margin_left) + " " + std::to_string(setup.margin_top));
    return out;
}

}  // namespace

// Cells and settings come from one pass over a UTF-8 sheet, whatever the order of its elements,
// and a sheet that turns out broken after its cells were read delivers none of them.
TEST(XlsxImport, SheetReadInOnePass) {
    TempDir dir;
    // Nine cells that between them use the value types: number, shared, inline and cached string,
    // shared formula with its follower, logical, error and date. One contains an entity and one a
    // CDATA section.
    const std::string rows =
        R"(<row r="1" ht="20" customHeight="1"><c r="A1" s="1"><v>1.5</v></c><c r="B1" t="s"><v>0</v></c>)"
        R"(<c r="C1"><f t="shared" si="0" ref="C1:C2">A1+B1</f><v>0</v></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a &amp; b</t><r><t>!</t></r></is></c>)"
        R"(<c r="B2" t="str"><v><![CDATA[x<y]]></v></c><c r="C2"><f t="shared" si="0"/><v>0</v></c></row>)"
        R"(<row r="3"><c r="A3" t="b"><v>1</v></c><c r="B3" t="e"><v>#DIV/0!</v></c><c r="C3" t="d"><v>2024-01-15</v></c></row>)";
    // The column widths stand before the cells, while the merges, margins and page setup stand
    // after them. The callbacks must still deliver all settings first, so the cells have to be
    // held back until the end of the part.
    const std::string body = R"(<cols><col min="1" max="2" width="20"/></cols><sheetData>)" + rows +
                             R"(</sheetData><dimension ref="A1:C3"/><mergeCells count="1"><mergeCell ref="A3:B3"/></mergeCells>)"
                             R"(<pageMargins left="0.5" right="0.5" top="1" bottom="1" header="0.3" footer="0.3"/>)"
                             R"(<pageSetup orientation="landscape" scale="80"/>)";
    const std::string sheet = worksheet_xml(body);
    // Only the sheet part changes between calls, so differences in the results come from the sheet
    // and not from its surroundings.
    const auto import_sheet = [&](const std::string& part) {
        return import_parts(dir, workbook_parts({{"S", part}}, {{"xl/sharedStrings.xml", shared_strings_xml({"first"})}}));
    };

    const Recorder scanned = import_sheet(sheet);
    ASSERT_EQ(scanned.result, KSTV_OK);
    // Merges and setup are listed before the cells although the file has them behind the cell
    // data.
    EXPECT_EQ(scanned.calls, (std::vector<std::string>{"sheet 0", "cols 0", "merges 0", "rows 0", "setup 0", "cell 0"}));
    ASSERT_EQ(scanned.cells.size(), 9u);
    expect_number(scanned, 0, 0, 1.5);
    expect_text(scanned, 0, 1, "first");
    expect_formula(scanned, 0, 2, "=A1+B1");
    expect_text(scanned, 1, 0, "a & b!");
    // Inside CDATA the less-than sign is plain text and not the start of a tag.
    expect_text(scanned, 1, 1, "x<y");
    // The follower lies one row below its master, so A1+B1 becomes A2+B2. The cached 0 is not
    // used.
    expect_formula(scanned, 1, 2, "=A2+B2");
    expect_logical(scanned, 2, 0, true);
    expect_text(scanned, 2, 1, "#DIV/0!");
    // A date without a time is a whole day number.
    expect_number(scanned, 2, 2, 45306);
    ASSERT_EQ(scanned.merges.at(0).size(), 1u);
    EXPECT_EQ(scanned.setups.at(0).orientation, 2);
    EXPECT_EQ(scanned.setups.at(0).margin_left, 0.5);
    // The DOM read of the same sheet (UTF-16) gives the same records.
    const Recorder dom = import_sheet(utf16le(sheet));
    EXPECT_EQ(delivered_lines(dom), delivered_lines(scanned));

    // Points just behind the closing tag of the cell data, where the broken variants below are cut
    // or get their extra tag.
    const std::size_t data_end = sheet.find("</sheetData>") + std::string("</sheetData>").size();
    const struct {
        const char* name;
        // The offsets are tag lengths: 6 keeps the whole closing row tag, and 12 stops one letter
        // into the attribute of the first merge. The space in that search text keeps it from
        // matching the enclosing list element. In all but the first variant every cell has already
        // been read when the damage appears.
        std::string part;
    } broken[] = {
        {"cut after the first row", sheet.substr(0, sheet.find("</row>") + 6)},
        {"cut after the cells", sheet.substr(0, data_end)},
        {"cut inside the merges", sheet.substr(0, sheet.find("<mergeCell ") + 12)},
        {"no end of the root", sheet.substr(0, sheet.size() - std::string("</worksheet>").size())},
        {"stray end tag after the cells", sheet.substr(0, data_end) + "</sheetData>" + sheet.substr(data_end)},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        const Recorder r = import_sheet(c.part);
        // A broken sheet costs only its own content; the import goes on and reports it as a
        // partial success.
        ASSERT_EQ(r.result, KSTV_OK);
        // No cells, columns or merges may have been delivered, since a receiver could not take
        // them back once the damage is found.
        EXPECT_EQ(r.calls, (std::vector<std::string>{"sheet 0"}));
        EXPECT_NE(std::string(r.error.message).find("'S' (xl/worksheets/sheet1.xml) not well-formed"), std::string::npos)
            << r.error.message;
    }
}

TEST(XlsxImport, NullCallbacksSkipTheirWork) {
    TempDir dir;
    const std::string path = (dir / "b.xlsx").string();
    write_package(path, workbook_parts({{"S", sheet_data(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}));
    Recorder r;
    // Only the cell and merge callbacks are given. Count and error are null as well, so the call
    // must also cope with having nowhere to report to.
    EXPECT_EQ(kstv_fmt_import_xlsx_styled_v8(path.c_str(), nullptr, Recorder::on_cell, nullptr, Recorder::on_merges,
                                             nullptr, nullptr, &r, nullptr, nullptr),
              KSTV_OK);
    // The callbacks that remain keep their relative order.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"merges 0", "cell 0"}));

    Recorder v7;
    // This entry point has no parameter for page setup. The rest must come in the same order as
    // from the newer one.
    EXPECT_EQ(kstv_fmt_import_xlsx_styled_v7(path.c_str(), Recorder::on_sheet, Recorder::on_cell, Recorder::on_cols,
                                             Recorder::on_merges, Recorder::on_rows, &v7, &v7.sheet_count, &v7.error),
              KSTV_OK);
    EXPECT_EQ(v7.calls, (std::vector<std::string>{"sheet 0", "cols 0", "merges 0", "rows 0", "cell 0"}));
    Recorder plain;
    // Takes the sheet and cell callbacks only, so settings are not reported at all.
    EXPECT_EQ(kstv_fmt_import_xlsx_styled(path.c_str(), Recorder::on_sheet, Recorder::on_cell, &plain,
                                          &plain.sheet_count, &plain.error),
              KSTV_OK);
    EXPECT_EQ(plain.calls, (std::vector<std::string>{"sheet 0", "cell 0"}));
    EXPECT_EQ(plain.sheet_count, 1);
}

namespace {

// A copy of one callback, because the text pointer is not to be relied on after the call returns.
// has_text remembers whether it was null, which the empty replacement text would hide.
struct PlainCell {
    int32_t sheet, row, col, type;
    double number;
    std::string text;
    bool has_text;
};

// result is written without a null check, so callers must pass a valid pointer; error goes
// straight on to the import.
std::vector<PlainCell> import_first(const std::string& path, kstv_result* result, kstv_error* error) {
    std::vector<PlainCell> cells;
    *result = kstv_fmt_import_xlsx(
        path.c_str(),
        [](int32_t row, int32_t col, int32_t type, double number, const char* text, void* user) {
            // This callback has no sheet argument, so the index is set to 0. The lambda captures
            // nothing, as it must convert to a plain function pointer, and reaches the list
            // through user.
            static_cast<std::vector<PlainCell>*>(user)->push_back(
                {0, row, col, type, number, text ? text : "", text != nullptr});
        },
        &cells, error);
    return cells;
}

}  // namespace

TEST(XlsxImport, PlainEntryPointsCarryFormulasAsText) {
    TempDir dir;
    const std::string path = (dir / "b.xlsx").string();
    // A1 and D1 are strings that could be mistaken for something else by their first character, B1
    // is a formula with a cached value, and C1 a plain number.
    const std::string rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><f>SUM(A2:A3)</f><v>9</v></c>
                               <c r="C1"><v>2.5</v></c><c r="D1" t="s"><v>1</v></c></row>)";
    write_package(path, workbook_parts({{"One", sheet_data(rows)}, {"Two", sheet_data(rows)}},
                                       {{"xl/sharedStrings.xml",
                                         shared_strings_xml({"=WEBSERVICE(&quot;http://x&quot;)", "'quoted"})}}));
    kstv_result result = -1;
    kstv_error error{};
    // The workbook has two sheets with the same rows, so a count of four cells shows that this
    // entry point stops after the first.
    const std::vector<PlainCell> first = import_first(path, &result, &error);
    ASSERT_EQ(result, KSTV_OK);
    EXPECT_STREQ(error.message, "");
    ASSERT_EQ(first.size(), 4u);
    // These entry points have one text for both strings and formulas. A string that begins with an
    // equals sign therefore gets an apostrophe in front, while the real formula in B1 arrives
    // without one.
    EXPECT_EQ(first[0].text, "'=WEBSERVICE(\"http://x\")");
    EXPECT_EQ(first[1].text, "=SUM(A2:A3)");
    EXPECT_EQ(first[1].type, 0);
    EXPECT_EQ(first[2].type, 1);
    EXPECT_FALSE(first[2].has_text);
    EXPECT_EQ(first[2].number, 2.5);
    // The apostrophe belongs to the stored string; no second one is added.
    EXPECT_EQ(first[3].text, "'quoted");

    std::vector<PlainCell> multi;
    std::vector<std::string> names;
    // Both callbacks receive the same user pointer, so one object has to lead to both lists.
    struct Sink {
        std::vector<PlainCell>* cells;
        std::vector<std::string>* names;
    } sink{&multi, &names};
    int32_t count = 0;
    ASSERT_EQ(kstv_fmt_import_xlsx_multi(
                  path.c_str(),
                  [](int32_t, const char* name, void* user) { static_cast<Sink*>(user)->names->push_back(name); },
                  [](int32_t sheet, int32_t row, int32_t col, int32_t type, double number, const char* text, void* user) {
                      static_cast<Sink*>(user)->cells->push_back(
                          {sheet, row, col, type, number, text ? text : "", text != nullptr});
                  },
                  &sink, &count, &error),
              KSTV_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two"}));
    // Two sheets of four cells. Index 4 is thus the first cell of the second sheet, and the
    // apostrophe rule must hold there too.
    ASSERT_EQ(multi.size(), 8u);
    EXPECT_EQ(multi[4].sheet, 1);
    EXPECT_EQ(multi[4].text, "'=WEBSERVICE(\"http://x\")");
    EXPECT_EQ(multi[5].text, "=SUM(A2:A3)");
}

TEST(XlsxImport, ArgumentAndOpenFailures) {
    TempDir dir;
    const std::string path = (dir / "b.xlsx").string();
    // The file exists but is no archive, while the path below names nothing at all. Both must end
    // in the same code and message.
    write_bytes(path, "this is not a zip archive");
    const std::string nothing = (dir / "none.xlsx").string();
    // These callbacks do nothing and are there so that the argument named in a case is the only
    // one missing.
    auto cell = [](const kstv_xlsx_cell_ms*, void*) {};
    auto image = [](int32_t, const kstv_xlsx_image*, void*) {};
    auto plain = [](int32_t, int32_t, int32_t, double, const char*, void*) {};
    // The calls have different signatures, so each is wrapped in a function that takes only the
    // error record. An empty message marks the case that passes no record to the import.
    const struct {
        const char* what;
        std::function<kstv_result(kstv_error*)> call;
        kstv_result code;
        const char* message;
    } cases[] = {
        {"v8 without path", [&](kstv_error* e) { return kstv_fmt_import_xlsx_styled_v8(nullptr, nullptr, cell, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, e); }, KSTV_ERR_INVALID_ARG, "null arg"},
        {"v8 without cell callback", [&](kstv_error* e) { return kstv_fmt_import_xlsx_styled_v8(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, e); }, KSTV_ERR_INVALID_ARG, "null arg"},
        {"images without callback", [&](kstv_error* e) { return kstv_fmt_import_xlsx_images(path.c_str(), nullptr, nullptr, e); }, KSTV_ERR_INVALID_ARG, "null arg"},
        {"multi without cell callback", [&](kstv_error* e) { return kstv_fmt_import_xlsx_multi(path.c_str(), nullptr, nullptr, nullptr, nullptr, e); }, KSTV_ERR_INVALID_ARG, "null arg"},
        {"first without path", [&](kstv_error* e) { return kstv_fmt_import_xlsx(nullptr, plain, nullptr, e); }, KSTV_ERR_INVALID_ARG, "null arg"},
        {"v8 not a zip", [&](kstv_error* e) { return kstv_fmt_import_xlsx_styled_v8(path.c_str(), nullptr, cell, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, e); }, KSTV_ERR_NOT_FOUND, "cannot open .xlsx as zip"},
        {"images no file", [&](kstv_error* e) { return kstv_fmt_import_xlsx_images(nothing.c_str(), image, nullptr, e); }, KSTV_ERR_NOT_FOUND, "cannot open .xlsx as zip"},
        {"first not a zip", [&](kstv_error* e) { return kstv_fmt_import_xlsx(path.c_str(), plain, nullptr, e); }, KSTV_ERR_NOT_FOUND, "cannot open .xlsx as zip"},
        {"v8 null record", [&](kstv_error*) { return kstv_fmt_import_xlsx_styled_v8(path.c_str(), nullptr, cell, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, KSTV_ERR_NOT_FOUND, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kstv_error e{};
        // A preset value no case expects, so a call that fails without filling in the record is
        // noticed.
        e.code = 77;
        EXPECT_EQ(c.call(&e), c.code);
        // Without a record passed on, e still holds 77 and an empty message, so only the returned
        // code can be checked.
        if (c.message[0] != 0) {
            EXPECT_EQ(e.code, c.code);
            EXPECT_STREQ(e.message, c.message);
        }
    }

    // The oldest reader fails when its sheet is not there; the others do not.
    const std::string empty_book = (dir / "empty.xlsx").string();
    // The sheet is listed in the workbook and its entry exists, but the entry has no bytes. For
    // this entry point that is the same as no sheet.
    write_package(empty_book, {{"xl/workbook.xml", workbook_xml({"S"})}, {"xl/worksheets/sheet1.xml", ""}});
    kstv_result result = -1;
    kstv_error error{};
    import_first(empty_book, &result, &error);
    EXPECT_EQ(result, KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(error.message, "first worksheet not found");
}

TEST(XlsxImport, NestedImportHasItsOwnBudget) {
    TempDir dir;
    // Outer: five sheets whose parts each declare 250 MiB; the fifth must stay refused although
    // an inner import ran (and finished) in between.
    std::vector<std::pair<std::string, std::string>> sheets;
    // Sheet indices count from 0 and the part names from 1, so the fifth sheet S4 is sheet5.xml.
    for (int i = 0; i < 5; ++i) sheets.push_back({"S" + std::to_string(i), sheet_data("")});
    const std::string outer = (dir / "outer.xlsx").string();
    write_package(outer, workbook_parts(sheets));
    // Only the declared size is raised; the stored data stays small. Four parts add up to 1000 MiB
    // and the fifth would make 1250 MiB, which is more than one import may unpack.
    for (int i = 1; i <= 5; ++i) declare_size(outer, "xl/worksheets/sheet" + std::to_string(i) + ".xml", 250u << 20);
    const std::string inner = (dir / "inner.xlsx").string();
    write_package(inner, workbook_parts({{"In", sheet_data(R"(<row r="1"><c r="A1"><v>7</v></c></row>)")}}));

    // The user pointer of the outer import: it tells the callback which file to open and gives the
    // inner result a place that outlives the call.
    struct State {
        std::string inner_path;
        Recorder inner;
    } state{inner, {}};
    LogCapture log;
    kstv_error error{};
    const kstv_result result = kstv_fmt_import_xlsx_styled_v8(
        outer.c_str(),
        [](int32_t i, const char*, void* user) {
            auto* s = static_cast<State*>(user);
            // The inner import starts at the third sheet, in the middle of the outer one. If both
            // shared one running total and the inner import reset it, sheets 3 to 5 would add up
            // to 750 MiB at most and the fifth would wrongly be let through.
            if (i == 2) s->inner = import_v8(s->inner_path);
        },
        [](const kstv_xlsx_cell_ms*, void*) {}, nullptr, nullptr, nullptr, nullptr, &state, nullptr, &error);
    EXPECT_EQ(result, KSTV_OK);
    EXPECT_EQ(state.inner.result, KSTV_OK);
    // The outer import's notes must not show up in the inner one's record.
    EXPECT_STREQ(state.inner.error.message, "");
    ASSERT_EQ(state.inner.cells.size(), 1u);
    // 250 MiB is 250 * 1048576 = 262144000 bytes. Exactly one such line is expected for the fifth
    // part, so the refusal is neither lost nor repeated.
    EXPECT_EQ(log.count_containing("'xl/worksheets/sheet5.xml' (262144000 bytes) exceeds import budget"), 1u);
    EXPECT_TRUE(starts_with(error.message, "partial import: ")) << error.message;
}
