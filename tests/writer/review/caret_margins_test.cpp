// The arrow keys' caret step (by UTF-8 character, ending at a paragraph boundary; Up and Down keep
// the byte offset on a character start) and the margins of the three presets, as tables.
#include "editor_support.hpp"
#include "print_output.hpp"

namespace kestova::writer::test {
namespace {

class CaretStepTest : public EditorTest {};

TEST_F(CaretStepTest, StepsByCharacterAndParagraph) {
    const std::string long40(40, 'x');
    // Lengths in bytes are 4, 5, 10, 40 and 5. The last literal is split because a hex escape
    // would otherwise take in the b and c after it.
    set_text({"a\xC3\xA9z", "b\xF0\x9F\x98\x80", "0123456789", long40, "a\xC3\xA9" "bc"});
    struct Case {
        const char* what;
        int32_t p, o, paragraphs, characters, to_p, to_o;
    };
    // Offsets count bytes, steps count characters. From byte 2 of paragraph 3, moving down lands
    // inside the two-byte letter at bytes 1 and 2 of paragraph 4, so the caret goes back to 1.
    // From the start of paragraph 2, -5 stops at the end of paragraph 1 and drops the other four
    // steps. The extreme counts would overflow if negated or added to the position.
    const std::vector<Case> cases = {
        {"right before a two-byte letter", 0, 1, 0, 1, 0, 3},
        {"left after a four-byte emoji", 1, 5, 0, -1, 1, 1},
        {"left at offset 0 ends at the previous paragraph's end", 2, 0, 0, -1, 1, 5},
        {"a boundary step ends the move", 2, 0, 0, -5, 1, 5},
        {"right at the end of a paragraph goes to the next start", 0, 4, 0, 3, 1, 0},
        {"left at the very start stays", 0, 0, 0, -1, 0, 0},
        {"right at the very end stays", 4, 5, 0, 1, 4, 5},
        {"down into a shorter paragraph clamps", 3, 40, -1, 0, 2, 10},
        {"down keeps the offset on a character start", 3, 2, 1, 0, 4, 1},
        {"up from the first paragraph does nothing", 0, 2, -1, 0, 0, 2},
        {"the most negative count moves nothing", 0, 2, 0, INT32_MIN, 0, 2},
        {"a huge paragraph count moves nothing", 2, 3, INT32_MAX, 0, 2, 3},
    };
    for (const Case& c : cases) {
        editor.set_caret(c.p, c.o);
        editor.move_caret(c.paragraphs, c.characters);
        EXPECT_EQ(caret(), std::make_pair(c.to_p, c.to_o)) << c.what;
    }
}

TEST_F(CaretStepTest, MarginPresets) {
    struct Case {
        int32_t preset;
        float x, y;
    };
    // Presets outside 0 to 2 fall back to the margins of preset 0.
    for (const Case& c : std::vector<Case>{{0, 96, 72}, {1, 48, 48}, {2, 144, 108}, {7, 96, 72}, {-1, 96, 72}}) {
        editor.margins = c.preset;
        EXPECT_EQ(editor.margin_x_px(), c.x) << c.preset;
        EXPECT_EQ(editor.margin_y_px(), c.y) << c.preset;
        const auto setup = pdf_page_setup(editor);
        // The page setup is in points, 72 to the inch against 96 pixels: 96 gives 72 and 108 gives
        // 81. These products are exact in a float, so plain equality holds.
        EXPECT_EQ(setup.margin_x, c.x * 0.75f) << c.preset;
        EXPECT_EQ(setup.margin_y, c.y * 0.75f) << c.preset;
    }
}

}  // namespace
}  // namespace kestova::writer::test
