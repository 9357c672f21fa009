// Line Spacing, Paragraph, Text Direction and Text Language on the real window: values outside
// their ranges ignored or clamped, typed numbers of every kind ending finite, decimals confirmed
// unchanged kept exactly, and the document language with or without an edited box; and a few of
// the dialogs' Spanish texts.
#include <cmath>

#include "content_support.hpp"
#include "slides/slides_support.hpp"

namespace kestova::slides::test {
namespace {

// Paragraph tests that start from one box with known values, so a field that was ignored can be
// told from one that was set.
class Paragraphs : public ContentWindow {
protected:
    // Leaves this box alone on the slide, at index 0, and selected, so box() finds it. References
    // from an earlier call end with the clear(), and the returned one holds only while the slide's
    // boxes stay in place.
    TextBox& fresh_box() {
        slide().boxes.clear();
        TextBox& b = edit(add_box("text"));
        b.align = 1;
        b.line_spacing = 1.2f;
        b.space_before = 6;
        b.space_after = 0;
        b.indent_level = 2;
        return b;
    }
};

TEST_F(Paragraphs, LineSpacingList) {
    fresh_box();
    // The pick is a row index, not a spacing: row 3 is "3.0" and row 1 is "1.5".
    run("para.linespacing", {pick(3)});
    EXPECT_EQ(box().line_spacing, 3.0f);
    EXPECT_EQ(shown()[0].title, "Line Spacing");
    EXPECT_EQ(shown()[0].rows, (std::vector<std::string>{"1.0", "1.5", "2.0", "3.0"}));
    run("para.linespacing", {pick(1)});
    EXPECT_EQ(box().line_spacing, 1.5f);
    const size_t entries = w.undo_stack.size();
    run("para.linespacing", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
    w.selected_box = -1;
    // With no box selected the command ends silently: neither the list nor a message is recorded.
    EXPECT_TRUE(run("para.linespacing").empty());
}

TEST_F(Paragraphs, ParagraphFieldsIgnoredOrClamped) {
    struct Case {
        std::vector<Field> fields;
        int32_t align;
        float spacing, before, after;
        int32_t indent;
    };
    // Fields run alignment, line spacing, space before, space after, indent; rows left out are
    // kept. Alignment outside 0..3 and spacing outside 0.5..6 are ignored, while the other three
    // are clamped: 150 becomes 96 and an indent of 12 becomes 8. "abc" reads as 0, a valid
    // alignment. For the spaces, nan, inf and 1e999 give 0, but a huge finite number gives 96, and
    // "0x10" is read as 16.
    const std::vector<Case> cases = {
        {{typed("7")}, 1, 1.2f, 6, 0, 2},
        {{typed("abc")}, 0, 1.2f, 6, 0, 2},
        {{typed("3"), typed("0.4")}, 3, 1.2f, 6, 0, 2},
        {{keep(), typed("7")}, 1, 1.2f, 6, 0, 2},
        {{keep(), typed("0.5")}, 1, 0.5f, 6, 0, 2},
        {{keep(), typed("6")}, 1, 6.0f, 6, 0, 2},
        {{keep(), typed("3.5")}, 1, 3.5f, 6, 0, 2},
        {{keep(), typed("nan"), typed("150"), typed("-5"), typed("12")}, 1, 1.2f, 96, 0, 8},
        {{keep(), keep(), typed("nan"), keep(), typed("-1")}, 1, 1.2f, 0, 0, 0},
        {{keep(), keep(), typed("inf"), typed("0x10")}, 1, 1.2f, 0, 16, 2},
        {{keep(), keep(), typed("1e999"), typed("-1")}, 1, 1.2f, 0, 0, 2},
        {{typed("12345678901234567890"), keep(), typed("12345678901234567890")}, 1, 1.2f, 96, 0, 2},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        fresh_box();
        w.undo_stack.clear();
        // Even cases use one command name and odd cases the other, so both must open the same
        // form.
        const std::vector<Shown>& seen = run(i % 2 == 0 ? "para.dialog" : "ParagraphDialog", {form(c.fields)});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Paragraph");
        // The prefill is the same for every case because fresh_box() resets the box; line spacing
        // is shown with two decimals and the spaces with one.
        EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"1", "1.20", "6.0", "0.0", "2"}));
        EXPECT_EQ(seen[0].flags, (std::vector<uint32_t>{8, 16, 16, 16, 8}));
        EXPECT_EQ(box().align, c.align);
        EXPECT_EQ(box().line_spacing, c.spacing);
        EXPECT_EQ(box().space_before, c.before);
        EXPECT_EQ(box().space_after, c.after);
        EXPECT_EQ(box().indent_level, c.indent);
        // Accepting the form takes an undo entry even when nothing changed, as in the first case,
        // where the 7 is ignored.
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    // Shown values: an alignment outside 0..3 as 0, spacing that is not positive as 1.00; decimals
    // confirmed unchanged keep their exact value.
    TextBox& b = fresh_box();
    b.align = 9;
    b.line_spacing = 0;
    b.space_before = 10.25f;
    run("para.dialog", {enter()});
    // 10.25 lies exactly between two one-decimal values and is shown as "10.2". Reading that text
    // back would lose 0.05, which is why an unchanged field must not be written to the box.
    EXPECT_EQ(shown()[0].rows, (std::vector<std::string>{"0", "1.00", "10.2", "0.0", "2"}));
    // The alignment is the exception: the 0 that was shown replaces the stored 9, while the
    // spacing keeps its 0 although 1.00 was shown.
    EXPECT_EQ(box().align, 0);
    EXPECT_EQ(box().line_spacing, 0);
    EXPECT_EQ(box().space_before, 10.25f);
    const size_t entries = w.undo_stack.size();
    run("para.dialog", {escape()});
    EXPECT_EQ(w.undo_stack.size(), entries);
}

TEST_F(Paragraphs, TextDirectionAndColumns) {
    struct Case {
        int32_t stored;
        const char* shown;
        Field typed_columns;
        int32_t columns;
    };
    // Columns are held to 1..4 both when shown and when stored: 7 is shown as "4", and 0 as "1".
    // Typed text that gives no finite number ends as 1, "0x10" is 16 and ends as 4, and so does
    // the huge number.
    const std::vector<Case> cases = {{7, "4", typed("0"), 1},  {0, "1", typed("abc"), 1}, {2, "2", typed("9"), 4},
                                     {3, "3", keep(), 3},      {1, "1", typed("nan"), 1}, {1, "1", typed("inf"), 1},
                                     {1, "1", typed("0x10"), 4}, {1, "1", typed("12345678901234567890"), 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TextBox& b = fresh_box();
        b.columns = c.stored;
        // Starts at 1 so that the "#1" in the recorded row and the change to 2 can both be seen.
        b.direction = 1;
        const std::vector<Shown>& seen = run("para.textDirection", {form({chosen(2), c.typed_columns})});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "Text Direction");
        EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"Left-to-right;Right-to-left;Vertical#1", c.shown}));
        EXPECT_EQ(box().direction, 2);
        EXPECT_EQ(box().columns, c.columns);
    }
    run("para.textdirection", {form({chosen(0)})});
    EXPECT_EQ(box().direction, 0);
    w.selected_box = -1;
    w.undo_stack.clear();
    run("para.direction");
    // Without a box this command explains itself in a message, where the line spacing command
    // stays silent.
    EXPECT_EQ(messages(), std::vector<std::string>{"Text Direction: Select a text box first."});
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(Paragraphs, TextLanguageOfTheBoxAndTheDocument) {
    const std::vector<std::string> names = {"English (United States)", "English (United Kingdom)", "Spanish (Spain)",
                                            "Spanish (Mexico)", "French (France)", "German (Germany)",
                                            "Portuguese (Brazil)", "Italian (Italy)"};
    // Without an edited box: only the document's code, no undo entry to bring the old one back.
    w.selected_box = -1;
    // Cleared so that the check below proves this command marked the document as changed.
    w.dirty = false;
    w.undo_stack.clear();
    // Created before the run, so that the line logged by the command is captured.
    LogCapture log;
    run("review.language", {pick(4)});
    EXPECT_EQ(shown()[0].title, "Text Language");
    EXPECT_EQ(shown()[0].rows, names);
    EXPECT_EQ(w.deck.properties.language, "fr-FR");
    EXPECT_TRUE(w.dirty);
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_NE(log.text().find("slides: text language set to fr-FR"), std::string::npos);
    // With one: the box tag and the document code, one undo entry.
    edit(add_box("hola"));
    run("review.language", {pick(3)});
    EXPECT_EQ(box().language, "es-MX");
    EXPECT_EQ(w.deck.properties.language, "es-MX");
    ASSERT_EQ(w.undo_stack.size(), 1u);
    // One undo takes back both changes. The document returns to "fr-FR", the code set in the first
    // half of this test, so the two halves depend on their order.
    w.undo();
    EXPECT_EQ(box().language, "");
    EXPECT_EQ(w.deck.properties.language, "fr-FR");
    run("review.language", {escape()});
    EXPECT_EQ(w.deck.properties.language, "fr-FR");
}

// Gives these tests their own suite name; the window is created in Spanish through lang().
class SpanishDialogs : public SpanishContentWindow {};

TEST_F(SpanishDialogs, TextsFollowTheUiLanguage) {
    TextBox b;
    b.text = "banana";
    slide().boxes = {b};
    run("edit.replace", {type_and_enter("a"), type_and_enter("aa")});
    EXPECT_EQ(messages(), std::vector<std::string>{"Reemplazar: 3 reemplazo(s) realizados"});
    // The slide has neither a name nor a title box, so the row shows the translated fallback.
    run("view.navigator", {escape()});
    EXPECT_EQ(shown()[0].title, "Navegador");
    EXPECT_EQ(shown()[0].rows, std::vector<std::string>{"1 \xE2\x80\x94 Diapositiva 1"});
    run("review.comment", {escape()});
    EXPECT_EQ(shown()[0].title, "Nuevo comentario");
    EXPECT_EQ(shown()[0].rows[0], "Autor");
    Picture p;
    p.px_width = 2000;
    p.px_height = 1000;
    // One value per pixel: 2000 * 1000 = 2000000, which must agree with the width and height
    // above.
    p.pixels.assign(2000000, 0xFF000000u);
    slide().pictures = {p};
    w.selected_picture = 0;
    run("image.compress", {pick(3)});
    EXPECT_EQ(shown()[0].rows[3], "Correo (320 px)");
    // Row 3 limits the picture to 320 pixels: the height becomes 1000 * 320 / 2000 = 160, and 320
    // * 160 = 51200 pixels remain.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "Comprimir im\xC3\xA1genes: Imagen comprimida: 2000000 -> 51200 p\xC3\xADxeles (320x160)."});
    // Selects the text box again, for the font dialog. The recorded choice row ends in "#0", its
    // first entry.
    w.selected_box = 0;
    run("font.dialog", {escape()});
    EXPECT_EQ(shown()[0].title, "Fuente");
    EXPECT_EQ(shown()[0].rows[3], "Ninguno;Sencillo;Doble#0");
}

}  // namespace
}  // namespace kestova::slides::test
