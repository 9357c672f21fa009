// The pieces of a .docx exchange beside the paragraphs, case by case: header and footer fields as
// the dialog shows them, as drawn and back; bullets from symbol fonts; list levels into the
// paragraph format; page presets in twentieths of a point.
#include <gtest/gtest.h>

#include "docx_structure.hpp"
#include "style_looks.hpp"

namespace kestova::writer::test {
namespace {

namespace ds = docx_structure;

std::string field(const std::string& instruction, const std::string& result) {
    return std::string(1, KSTV_FIELD_BEGIN) + instruction + KSTV_FIELD_SEPARATE + result + KSTV_FIELD_END;
}

TEST(DocxStructure, FieldsAsEditedAndAsDrawn) {
    const struct {
        std::string text, edited, drawn;  // drawn on page 3 of 7
        bool page;
    } cases[] = {
        {"Page " + field(" PAGE \\* MERGEFORMAT ", "1") + " of " + field(" NUMPAGES ", "9"), "Page {PAGE} of {NUMPAGES}",
         "Page 3 of 7", true},
        {"plain", "plain", "plain", false},
        {field(" DATE \\@ \"d MMMM\" ", "5 May"), "{DATE}", "5 May", false},  // other fields draw their result
        {"a {b} c", "a {b} c", "a {b} c", false},
        {std::string(1, KSTV_FIELD_BEGIN) + " page", "{PAGE}", "3", true},  // an unclosed field ends with the text
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ds::fields_for_editing(c.text), c.edited) << c.edited;
        EXPECT_EQ(ds::fields_drawn(c.text, 3, 7), c.drawn) << c.edited;
        EXPECT_EQ(ds::has_page_field(c.text), c.page) << c.edited;
    }
    // Back from the dialog: upper-case names become fields, other braces stay text.
    EXPECT_EQ(ds::fields_from_editing("Page {PAGE}"), "Page " + field(" PAGE ", "1"));
    EXPECT_EQ(ds::fields_from_editing("{x} {NUMPAGES"), "{x} {NUMPAGES");
    EXPECT_EQ(ds::fields_drawn(ds::fields_from_editing("p. {PAGE}"), 12, 20), "p. 12");
}

TEST(DocxStructure, BulletsOfSymbolFontsAsTheyShow) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\xEF\x82\xB7", "\xE2\x80\xA2"},  // U+F0B7 in Symbol: a bullet
        {"\xEF\x82\xA7", "\xE2\x96\xAA"},  // U+F0A7 in Wingdings: a small square
        {"\xEF\x80\x80", "\xE2\x80\xA2"},  // another private-use point: a bullet
        {"o", "o"},
        {"\xE2\x80\x93", "\xE2\x80\x93"},  // an en dash stays
        {"", "\xE2\x80\xA2"},
    };
    for (const auto& c : cases) EXPECT_EQ(ds::bullet_text(c.text, "Symbol"), c.shown) << c.text;
}

TEST(DocxStructure, ListLevelsIntoTheParagraphFormat) {
    records::ParaFmt f;
    ds::list_format_into(nullptr, f);
    EXPECT_EQ(f.list_kind, 1);
    EXPECT_FALSE(f.label_hidden);
    ds::ListLevel decimal{KSTV_LIST_DECIMAL, 4, "%1.%2)", ""};
    ds::list_format_into(&decimal, f);
    EXPECT_EQ(f.list_kind, 2);
    EXPECT_EQ(f.number_start, 4);
    EXPECT_EQ(f.number_label, "%1.%2)");
    ds::ListLevel roman{KSTV_LIST_LOWER_ROMAN, 1, "%1.", ""};
    ds::list_format_into(&roman, f);
    EXPECT_EQ(f.number_format, 2);
    ds::ListLevel none{KSTV_LIST_NONE, 1, "", ""};
    ds::list_format_into(&none, f);
    EXPECT_TRUE(f.label_hidden);
}

TEST(DocxStructure, PagePresetsInTwips) {
    int32_t w = 0, h = 0;
    ds::preset_page_twips(1, &w, &h);
    EXPECT_EQ(w, 11906);
    EXPECT_EQ(h, 16838);
    ds::preset_page_twips(7, &w, &h);  // out of range: Letter
    EXPECT_EQ(w, 12240);
    EXPECT_EQ(ds::page_preset_of(16838, 11906), 1);  // A4 landscape
    EXPECT_EQ(ds::page_preset_of(12240, 20160), 2);
    EXPECT_EQ(ds::page_preset_of(5000, 5000), 0);
    ds::preset_margin_twips(1, &w, &h);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 720);
}

}  // namespace
}  // namespace kestova::writer::test

namespace kestova::writer::test {
namespace {

// A styles part of the given styles, in the main namespace.
std::string styles_part(const std::string& styles) {
    return "<?xml version=\"1.0\"?><w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
           styles + "</w:styles>";
}

TEST(DocxStructure, StyleLooksFollowTheChainAndStayCalmOnBadParts) {
    const std::string normal =
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:sz w:val=\"40\"/>"
        "<w:color w:val=\"00FF00\"/></w:rPr></w:style>";
    const std::string base =
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"right\"/>"
        "<w:spacing w:before=\"240\" w:after=\"120\"/></w:pPr><w:rPr><w:rFonts w:ascii=\"DejaVu Serif\"/><w:b/>"
        "<w:sz w:val=\"28\"/><w:color w:val=\"C01010\"/></w:rPr></w:style>";
    const std::string child =
        "<w:style w:type=\"paragraph\" w:styleId=\"Child\"><w:basedOn w:val=\"Base\"/><w:pPr><w:jc w:val=\"center\"/>"
        "</w:pPr><w:rPr><w:b w:val=\"0\"/><w:i/><w:color w:val=\"auto\"/></w:rPr></w:style>";
    const std::string loop =
        "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/><w:rPr><w:sz w:val=\"30\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"A\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style>";
    const std::string odd =
        "<w:style w:type=\"paragraph\" w:styleId=\"Odd\"><w:pPr><w:spacing w:before=\"-5\" w:after=\"99999999999\"/>"
        "<w:ind w:left=\"abc\"/></w:pPr><w:rPr><w:sz w:val=\"999999\"/><w:color w:val=\"GGGGGG\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Char\"><w:rPr><w:b/></w:rPr></w:style>";
    const std::string part = styles_part(normal + base + child + loop + odd);
    const struct {
        std::string xml, id;
        int32_t align;
        float size;
        int32_t bold, italic;
        uint32_t color;
        std::string font;
        float before, after;
    } cases[] = {
        // The nearest style's value wins; the default paragraph style gives nothing.
        {part, "Base", 2, 14, 1, -1, 0xffc01010, "DejaVu Serif", 12, 6},
        {part, "Child", 1, 14, 0, 1, 0xffc01010, "DejaVu Serif", 12, 6},
        {part, "Normal", -1, 0, -1, -1, 0, "", -1, -1},
        // A loop of basedOn links ends.
        {part, "A", 3, 15, -1, -1, 0, "", -1, -1},
        // Values out of reach or not numbers are not given; a character style is no paragraph style.
        {part, "Odd", -1, 0, -1, -1, 0, "", -1, -1},
        {part, "Char", -1, 0, -1, -1, 0, "", -1, -1},
        {part, "Missing", -1, 0, -1, -1, 0, "", -1, -1},
        // Broken or empty parts give nothing.
        {part.substr(0, part.size() / 2), "Base", -1, 0, -1, -1, 0, "", -1, -1},
        {"", "Base", -1, 0, -1, -1, 0, "", -1, -1},
        {std::string("\0\xff<w:styles", 12), "Base", -1, 0, -1, -1, 0, "", -1, -1},
    };
    for (const auto& c : cases) {
        const docx_structure::StyleLook look = docx_structure::StyleLooks(c.xml).of(c.id);
        EXPECT_EQ(look.align, c.align) << c.id;
        EXPECT_EQ(look.size, c.size) << c.id;
        EXPECT_EQ(look.bold, c.bold) << c.id;
        EXPECT_EQ(look.italic, c.italic) << c.id;
        EXPECT_EQ(look.color, c.color) << c.id;
        EXPECT_EQ(look.font, c.font) << c.id;
        EXPECT_EQ(look.space_before, c.before) << c.id;
        EXPECT_EQ(look.space_after, c.after) << c.id;
    }
    EXPECT_EQ(docx_structure::StyleLooks(styles_part(odd)).of("Odd").indent_left, -1);
}

}  // namespace
}  // namespace kestova::writer::test
