// The pieces of a .docx exchange beside the paragraphs, case by case: header and footer fields as
// the dialog shows them, as drawn and back; bullets from symbol fonts; list levels into the
// paragraph format; page presets in twentieths of a point.
#include <gtest/gtest.h>

#include "docx_structure.hpp"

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
