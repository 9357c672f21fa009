// What a sheet prints beside its cells (gridlines, headings, headers and footers of every page
// kind), the colours of border sides, the underline kinds and the formats of highlighting rules,
// read from hand-made parts (hostile ones included) and written back by the writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

namespace kstv::test {
namespace {

// One sheet's print record as plain values, used both for what was read and for what a case
// expects.
struct Print {
    int32_t sheet = 0, grid_lines = 0, headings = 0, odd_even = 0, first = 0;
    // The order is odd header, odd footer, even header, even footer, first header, first footer.
    // read_looks and each expected list depend on it.
    std::vector<std::string> texts;  // odd, even and first headers and footers
};

// Collects what the callbacks in read_looks deliver, each list in order of arrival. A protection
// is a list of attribute name and value pairs, so the order of the attributes can be checked too.
struct Looks {
    std::vector<Print> prints;
    std::vector<std::vector<std::pair<std::string, std::string>>> protections;
    std::vector<kstv_xlsx_cf_rule> rules;
    std::vector<kstv_xlsx_cell_ms> cells;  // texts and names not kept
    kstv_result result = -1;
    std::string message;
};

// Imports a file and returns copies of four kinds of record. The callback struct starts zeroed, so
// the kinds not needed here stay null, and its size field is set before the call.
Looks read_looks(const std::string& path) {
    Looks out;
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.cell = [](const kstv_xlsx_cell_ms* c, void* user) {
        kstv_xlsx_cell_ms copy = *c;
        // The struct copy is shallow. Its string pointers are cleared so that nobody follows them
        // after the callback has returned.
        copy.text = copy.formula = copy.num_fmt_code = nullptr;
        copy.style.font_name = nullptr;
        static_cast<Looks*>(user)->cells.push_back(copy);
    };
    cb.cf_rule = [](const kstv_xlsx_cf_rule* r, void* user) {
        kstv_xlsx_cf_rule copy = *r;
        // Cleared for the same reason as the strings of a cell.
        copy.text = nullptr;
        static_cast<Looks*>(user)->rules.push_back(copy);
    };
    cb.sheet_print = [](const kstv_xlsx_sheet_print* p, void* user) {
        // Each text becomes a std::string, which cannot be made from a null pointer, so this
        // relies on the reader passing an empty string for a kind the file does not have.
        Print copy{p->sheet, p->grid_lines, p->headings, p->different_odd_even, p->different_first,
                   {p->odd_header, p->odd_footer, p->even_header, p->even_footer, p->first_header, p->first_footer}};
        static_cast<Looks*>(user)->prints.push_back(copy);
    };
    cb.sheet_protection = [](const kstv_xlsx_sheet_protection* p, void* user) {
        std::vector<std::pair<std::string, std::string>> copy;
        // Names and values are parallel arrays of count entries; both are copied.
        for (int32_t i = 0; i < p->count; ++i) copy.emplace_back(p->names[i], p->values[i]);
        static_cast<Looks*>(user)->protections.push_back(copy);
    };
    kstv_error e{};
    // The address of out is the user pointer. Each callback casts it back to Looks, so the type
    // passed here and the casts have to change together.
    out.result = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, &out, nullptr, &e);
    out.message = e.message;
    return out;
}

// The sheet's cells come first in each body, because the format wants sheetData ahead of
// sheetProtection, printOptions and headerFooter.
const std::string kData = "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>12</v></c></row></sheetData>";

TEST(XlsxPrintLooks, HeadersFootersAndPrintSwitchesReadAsTheyStand) {
    TempDir dir;
    // Long enough to show that a header text is neither cut nor lost.
    const std::string big(300000, 'x');
    // Texts and switches are reported independently: the case with strangers expects the
    // first-page footer "one" although differentFirst is not set. The header nested inside the
    // junk element must not count, since only direct children do.
    const struct {
        const char* what;
        std::string body;
        // Encodes the whole part as UTF-16, which takes the reader down its DOM path; the results
        // must not differ from the other path.
        bool utf16;
        // Empty means that no record may arrive at all. This is so when every switch is off and
        // every text empty; "yes" and "2" do not count as true.
        std::vector<Print> prints;
    } cases[] = {
        {"every kind, codes and escapes kept",
         kData + "<printOptions gridLines=\"1\" headings=\"true\"/>"
                 "<headerFooter differentOddEven=\"1\" differentFirst=\"true\"><oddHeader>&amp;LLeft&amp;&amp;Co&amp;C&amp;P"
                 "</oddHeader><oddFooter>&amp;RRight</oddFooter><evenHeader>E</evenHeader><evenFooter>EF</evenFooter>"
                 "<firstHeader>F</firstHeader><firstFooter>FF</firstFooter></headerFooter>",
         false,
         {{0, 1, 1, 1, 1, {"&LLeft&&Co&C&P", "&RRight", "E", "EF", "F", "FF"}}}},
        {"the same read as a DOM",
         kData + "<printOptions gridLines=\"1\"/><headerFooter><oddFooter>Foot</oddFooter></headerFooter>", true,
         {{0, 1, 0, 0, 0, {"", "Foot", "", "", "", ""}}}},
        {"switches off, unknown values and empty elements", kData + "<printOptions gridLines=\"0\" headings=\"yes\"/>"
                                                                    "<headerFooter differentFirst=\"2\"><oddHeader/>"
                                                                    "</headerFooter>",
         false, {}},
        {"children in another order, strangers among them, a long text",
         kData + "<headerFooter><firstFooter>one</firstFooter><junk><oddHeader>inner</oddHeader></junk><oddHeader>" +
             big + "</oddHeader></headerFooter>",
         false,
         {{0, 0, 0, 0, 0, {big, "", "", "", "", "one"}}}},
        {"a second headerFooter is not read",
         kData + "<headerFooter><oddHeader>A</oddHeader></headerFooter><headerFooter><oddHeader>B</oddHeader>"
                 "</headerFooter>",
         false,
         {{0, 0, 0, 0, 0, {"A", "", "", "", "", ""}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string part = c.utf16 ? utf16le(worksheet_xml(c.body)) : worksheet_xml(c.body);
        const std::string path = dir.str() + "/print.xlsx";
        // Every case writes to the same path and so replaces the previous file.
        write_package(path, workbook_parts({{"S", part}}));
        const Looks looks = read_looks(path);
        ASSERT_EQ(looks.result, KSTV_OK) << looks.message;
        // Fatal, since the loop below indexes both lists by the expected count.
        ASSERT_EQ(looks.prints.size(), c.prints.size());
        for (size_t i = 0; i < c.prints.size(); ++i) {
            const Print& got = looks.prints[i];
            const Print& want = c.prints[i];
            EXPECT_EQ(got.sheet, want.sheet);
            EXPECT_EQ(got.grid_lines, want.grid_lines);
            EXPECT_EQ(got.headings, want.headings);
            EXPECT_EQ(got.odd_even, want.odd_even);
            EXPECT_EQ(got.first, want.first);
            EXPECT_EQ(got.texts, want.texts);
        }
        // The cell ahead of the print settings must still be delivered, whatever follows it.
        EXPECT_EQ(looks.cells.size(), 1u);
    }
}

TEST(XlsxPrintLooks, BorderColoursUnderlinesAndRuleFormatsRead) {
    TempDir dir;
    // Six fonts with six underline settings, and cell format n uses font n. Only format 1 has a
    // border, whose four sides cover a plain colour, a theme colour, a colour without a line style
    // and an unreadable colour.
    const std::string styles = styles_xml(
        "<fonts count=\"6\"><font/><font><u val=\"double\"/></font><font><u/></font>"
        "<font><u val=\"singleAccounting\"/></font><font><u val=\"doubleAccounting\"/></font><font><u val=\"none\"/></font>"
        "</fonts><fills count=\"2\"><fill/><fill/></fills>"
        "<borders count=\"2\"><border/><border><left style=\"thin\"><color rgb=\"FFFF0000\"/></left>"
        "<right style=\"dashed\"><color theme=\"4\"/></right><top><color rgb=\"FF00FF00\"/></top>"
        "<bottom style=\"dotted\"><color rgb=\"zz\"/></bottom></border></borders>"
        "<cellXfs count=\"6\"><xf/><xf fontId=\"1\" borderId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/><xf fontId=\"4\"/>"
        "<xf fontId=\"5\"><alignment horizontal=\"justify\"/></xf></cellXfs>"
        "<dxfs count=\"2\"><dxf><font><color rgb=\"FF0000FF\"/></font></dxf>"
        "<dxf><fill><patternFill><bgColor rgb=\"FFFFC000\"/></patternFill></fill></dxf></dxfs>");
    std::string row = "<row r=\"1\">";
    // Format s goes to the column with the same number: s = 1 gives A1 and s = 5 gives E1. The
    // cell at index i therefore shows font i + 1.
    for (int s = 1; s <= 5; ++s) row += "<c r=\"" + std::string(1, static_cast<char>('A' + s - 1)) + "1\" s=\"" + std::to_string(s) + "\"><v>1</v></c>";
    row += "</row>";
    const char* rule = "<cfRule type=\"cellIs\" operator=\"greaterThan\" priority=\"1\" dxfId=\"%s\"><formula>1</formula></cfRule>";
    std::string rules;
    // Only 0 and 1 exist. The others are one past the end, negative, too large for 32 bits and not
    // a number.
    for (const char* id : {"0", "1", "2", "-1", "99999999999", "x"}) {
        char buf[200];
        std::snprintf(buf, sizeof buf, rule, id);
        rules += std::string("<conditionalFormatting sqref=\"A1\">") + buf + "</conditionalFormatting>";
    }
    const std::string path = dir.str() + "/looks.xlsx";
    write_package(path, workbook_parts({{"S", worksheet_xml("<sheetData>" + row + "</sheetData>" + rules)}},
                                       {{"xl/styles.xml", styles}}));
    const Looks looks = read_looks(path);
    ASSERT_EQ(looks.result, KSTV_OK) << looks.message;
    ASSERT_EQ(looks.cells.size(), 5u);
    const kstv_xlsx_style& a = looks.cells[0].style;
    // Underline codes run 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting. An
    // element without a value, as in the second cell, means single.
    EXPECT_EQ(a.underline, 2);
    EXPECT_EQ(a.border_left, 1);
    EXPECT_EQ(a.border_left_color, 0xFFFF0000u);
    // Line codes seen here are 1 for thin, 5 for dashed and 6 for dotted.
    EXPECT_EQ(a.border_right, 5);
    EXPECT_NE(a.border_right_color, 0u);  // the theme's accent
    EXPECT_EQ(a.border_top, 0);
    EXPECT_EQ(a.border_top_color, 0u);  // a colour without a line is none
    EXPECT_EQ(a.border_bottom, 6);
    EXPECT_EQ(a.border_bottom_color, 0u);  // a colour that does not read is automatic
    EXPECT_EQ(looks.cells[1].style.underline, 1);
    EXPECT_EQ(looks.cells[2].style.underline, 3);
    EXPECT_EQ(looks.cells[3].style.underline, 4);
    EXPECT_EQ(looks.cells[4].style.underline, 0);
    EXPECT_EQ(looks.cells[4].style.h_align, 4);
    // All six rules arrive: a format index that leads nowhere costs a rule its colours, not its
    // place.
    ASSERT_EQ(looks.rules.size(), 6u);
    // Rule 0 has a font colour only and rule 1 a fill only; a zero stands for a colour that is not
    // given.
    const uint32_t fills[] = {0, 0xFFFFC000u, 0, 0, 0, 0}, fonts[] = {0xFF0000FFu, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(looks.rules[i].fill, fills[i]) << i;
        EXPECT_EQ(looks.rules[i].font_color, fonts[i]) << i;
    }
}

TEST(XlsxPrintLooks, WrittenAsGivenAndReadBack) {
    TempDir dir;
    const std::string path = dir.str() + "/written.xlsx";
    kstv_xlsx_cell_ms cells[3] = {number_cell(0, 0, 0, 1), number_cell(0, 1, 0, 2), number_cell(1, 0, 0, 3)};
    cells[0].style.border_left = 5;
    cells[0].style.border_left_color = 0xFF123456u;
    cells[0].style.border_top_color = 0xFF654321u;  // no line there: not written
    cells[0].style.underline = 4;
    cells[1].style.underline = 7;  // no such kind: single
    cells[1].style.h_align = 4;
    const char* names[] = {"A", "B"};
    // After the sheet come the switches for gridlines, headings, odd/even and first page, then six
    // texts in the order of Print. A null text and an empty one both read back as empty.
    const kstv_xlsx_sheet_print prints[] = {
        {0, 1, 0, 1, 0, "&LOld", "&CFoot", "&CEven", nullptr, "", nullptr},
        {1, 0, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, "&CFirst & <co>", nullptr},
        {7, 1, 1, 0, 0, "elsewhere", nullptr, nullptr, nullptr, nullptr, nullptr},  // no such sheet
    };
    // A second source for sheet 0's header. It wins over "&LOld" above, while its null footer
    // leaves "&CFoot" in force.
    const kstv_xlsx_headerfooter_ms own{0, "&CNew", nullptr};
    // The first rule gets no colours, the second only a fill, the third only a font colour, so
    // each ends up with a format of its own.
    kstv_xlsx_cf_rule rules[3]{};
    for (kstv_xlsx_cf_rule& r : rules) r.kind = 3;
    rules[1].fill = 0xFFFFC000u;
    rules[2].font_color = 0xFF0000FFu;
    kstv_xlsx_export_extras extras{};
    extras.size = sizeof extras;
    extras.prints = prints;
    extras.print_count = 3;
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 2, cells, 3, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, &own, 1, rules, 3, &extras, &e),
              KSTV_OK)
        << e.message;
    const Looks looks = read_looks(path);
    ASSERT_EQ(looks.result, KSTV_OK) << looks.message;
    // Two of the three records: the one for sheet 7 is dropped without failing the export.
    ASSERT_EQ(looks.prints.size(), 2u);
    EXPECT_EQ(looks.prints[0].grid_lines, 1);
    EXPECT_EQ(looks.prints[0].odd_even, 1);
    EXPECT_EQ(looks.prints[0].texts, (std::vector<std::string>{"&CNew", "&CFoot", "&CEven", "", "", ""}));
    EXPECT_EQ(looks.prints[1].headings, 1);
    EXPECT_EQ(looks.prints[1].first, 1);
    // The ampersands and angle brackets have to be escaped in the part and come back unchanged.
    EXPECT_EQ(looks.prints[1].texts, (std::vector<std::string>{"", "", "", "", "&CFirst & <co>", ""}));
    ASSERT_EQ(looks.cells.size(), 3u);
    EXPECT_EQ(looks.cells[0].style.border_left, 5);
    EXPECT_EQ(looks.cells[0].style.border_left_color, 0xFF123456u);
    EXPECT_EQ(looks.cells[0].style.border_top_color, 0u);
    EXPECT_EQ(looks.cells[0].style.underline, 4);
    EXPECT_EQ(looks.cells[1].style.underline, 1);
    EXPECT_EQ(looks.cells[1].style.h_align, 4);
    // Equal formats are one; a rule without one has the light red fill.
    ASSERT_EQ(looks.rules.size(), 3u);
    // The writer's own fill, used because this rule came with neither a fill nor a font colour.
    EXPECT_EQ(looks.rules[0].fill, 0xFFFDD7D7u);
    EXPECT_EQ(looks.rules[1].fill, 0xFFFFC000u);
    // Giving a font colour is enough to keep the default fill away.
    EXPECT_EQ(looks.rules[2].fill, 0u);
    EXPECT_EQ(looks.rules[2].font_color, 0xFF0000FFu);
    // Three different formats make three entries: the default fill, the given fill and the font
    // colour.
    EXPECT_NE(read_part(path, "xl/styles.xml").find("<dxfs count=\"3\">"), std::string::npos);

    // The count is still 3, so the call has to reject the null list instead of reading from it.
    extras.prints = nullptr;  // a list without records
    EXPECT_EQ(kstv_fmt_export_xlsx_styled_v5(path.c_str(), names, 2, cells, 3, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &extras, &e),
              KSTV_ERR_INVALID_ARG);
}

// A file's protection is handed on attribute by attribute and written back as it came; names that
// are not letters only are left out, values escaped, and the count bounded.
TEST(XlsxPrintLooks, AProtectionAsTheFileStatesIt) {
    TempDir dir;
    std::string many;
    // Builds 100 attributes such as ax0 and axx1. The running number keeps them distinct, as XML
    // forbids an attribute twice on one element. The reader hands on such names although they
    // contain digits.
    for (int i = 0; i < 100; ++i) many += " a" + std::string(static_cast<size_t>(i % 26 + 1), 'x') + std::to_string(i) + "=\"1\"";
    const std::string path = dir.str() + "/protected.xlsx";
    // S checks names, order and escapes, T the bound on the count, and U the same element in a
    // UTF-16 part.
    write_package(path, workbook_parts({{"S", worksheet_xml(kData + "<sheetProtection sheet=\"1\" password=\"CEBA\" "
                                                                    "formatCells=\"0\" algorithmName=\"SHA-512\" "
                                                                    "hashValue=\"q&amp;&quot;&lt;\"/>")},
                                        {"T", worksheet_xml(kData + "<sheetProtection" + many + "/>")},
                                        {"U", utf16le(worksheet_xml(kData + "<sheetProtection sheet=\"true\"/>"))}}));
    const Looks looks = read_looks(path);
    ASSERT_EQ(looks.result, KSTV_OK) << looks.message;
    ASSERT_EQ(looks.protections.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> first{
        {"sheet", "1"}, {"password", "CEBA"}, {"formatCells", "0"}, {"algorithmName", "SHA-512"}, {"hashValue", "q&\"<"}};
    // Attributes come in file order with their entities decoded: q&amp;&quot;&lt; becomes q&"<.
    EXPECT_EQ(looks.protections[0], first);
    // 64 of the 100 attributes are kept; the rest are dropped and the import still succeeds.
    EXPECT_EQ(looks.protections[1].size(), 64u);
    // The value stays the text "true" and is not turned into 1.
    EXPECT_EQ(looks.protections[2], (std::vector<std::pair<std::string, std::string>>{{"sheet", "true"}}));

    // Written: the first sheet's as read, a name that is not letters only dropped.
    const char* names[] = {"sheet", "hashValue", "bad name", "x=\"1\" y", ""};
    const char* values[] = {"1", "a\"<&b", "1", "1", "1"};
    // Sheet index, the two parallel arrays and their length. The length counts the bad names too,
    // so the writer does the filtering.
    const kstv_xlsx_sheet_protection protection{0, names, values, 5};
    kstv_xlsx_export_extras extras{};
    extras.size = sizeof extras;
    extras.protections = &protection;
    extras.protection_count = 1;
    const kstv_xlsx_cell_ms cell = number_cell(0, 0, 0, 1);
    const std::string written = dir.str() + "/written.xlsx";
    kstv_error e{};
    // The sheet names are null while the sheet count is 1, which the export accepts.
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v5(written.c_str(), nullptr, 1, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &extras, &e),
              KSTV_OK)
        << e.message;
    const Looks back = read_looks(written);
    ASSERT_EQ(back.protections.size(), 1u);
    // Two of five pairs remain, still in order, and the quote, bracket and ampersand in the value
    // survive the trip through the file.
    EXPECT_EQ(back.protections[0], (std::vector<std::pair<std::string, std::string>>{{"sheet", "1"}, {"hashValue", "a\"<&b"}}));
    // Reading back does not show where the element stands, so the raw part is searched: the format
    // wants the protection after sheetData.
    EXPECT_NE(read_part(written, "xl/worksheets/sheet1.xml").find("</sheetData><sheetProtection "), std::string::npos);
}

}  // namespace
}  // namespace kstv::test
