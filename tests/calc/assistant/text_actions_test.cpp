// The panel's quick actions on the selection: counts, summary, keywords and explanation in the
// panel, and the case changes that rewrite literal text cells as one undo step.
#include "assist_fixture.hpp"

namespace kestova::calc::test {
namespace {

// Runs the panel's actions by name through the grid's dispatch and reads the outcome where a user
// would meet it: the panel's text, the cells' input and the undo stack. Each test fills cells,
// selects a range and dispatches. The expected messages depend on the language, so every test
// starts in English, and the one that checks Spanish switches over itself. Undo depth is taken
// after the cells are filled, so a difference belongs to the action.
class TextActions : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        ASSERT_TRUE(grid.init(false));
        grid.spanish = false;
    }
    // The active cell is set first because the selection is then stretched from it to the second
    // reference.
    void select(const char* from, const char* to) {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(from, &c, &r);
        grid.set_active_cell(c, r);
        kstv_compute_parse_ref(to, &c, &r);
        grid.extend_selection_to(c, r);
    }
    // Returns what was entered rather than what is shown, so a formula can be compared as text.
    std::string input(const char* a1) {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    CellGrid grid;
};

TEST_F(TextActions, UpperCaseRewritesTextCellsAsOneUndoStep) {
    set(grid, "A1", "hola mundo");
    set(grid, "A2", "x");
    set(grid, "A3", "5");
    set(grid, "A4", "=LOWER(\"ABC\")");
    select("A1", "A4");
    const size_t depth = grid.undo_stack.size();
    grid.dispatch("ai.upper");
    EXPECT_TRUE(grid.assist_panel_visible);
    EXPECT_EQ(input("A1"), "HOLA MUNDO");
    EXPECT_EQ(input("A2"), "X");
    EXPECT_EQ(input("A3"), "5");
    EXPECT_EQ(input("A4"), "=LOWER(\"ABC\")");  // formulas stay
    // Four cells were selected, but the number and the formula are left alone and not counted.
    EXPECT_EQ(grid.assist_text, "2 cells transformed.");
    EXPECT_EQ(grid.undo_stack.size(), depth + 1);
    // A single undo must bring back both cells, which shows that they were stored as one step.
    grid.dispatch("edit.undo");
    EXPECT_EQ(input("A1"), "hola mundo");
    EXPECT_EQ(input("A2"), "x");

    // "hola mundo" has two words and "x" has one, so the count is 3.
    select("A1", "A2");
    grid.dispatch("ai.wordcount");
    EXPECT_EQ(grid.assist_text, "3 words in the selection.");
    grid.spanish = true;
    grid.dispatch("ai.wordcount");
    EXPECT_EQ(grid.assist_text, "3 palabras en la seleccion.");
    grid.dispatch("ai.charcount");
    EXPECT_EQ(grid.assist_text, "12 caracteres.");  // "hola mundo", a line feed, "x"
}

TEST_F(TextActions, NothingToChangeMeansNoUndoStep) {
    struct Case {
        const char* a1;
        const char* a2;
        const char* action;
        const char* message;
    };
    // Text that already has the wanted case counts as unchanged, just as numbers do. In the last
    // row only "solo" changes, which also checks the singular form of the message.
    const Case cases[] = {
        {"1", "2", "ai.upper", "No cells changed (only text cells are transformed)."},
        {"ABC", "D E", "ai.upper", "No cells changed (only text cells are transformed)."},
        {"abc", "d e", "ai.lower", "No cells changed (only text cells are transformed)."},
        {"Ya Esta", "X", "ai.title", "No cells changed (only text cells are transformed)."},
        {"solo", "5", "ai.title", "1 cell transformed."},
    };
    for (const Case& c : cases) {
        set(grid, "A1", c.a1);
        set(grid, "A2", c.a2);
        select("A1", "A2");
        const size_t depth = grid.undo_stack.size();
        grid.dispatch(c.action);
        EXPECT_EQ(grid.assist_text, c.message) << c.a1;
        // The expected step is read off the message: one that begins with '1' reports a change and
        // needs one undo step, while "No cells" needs none.
        EXPECT_EQ(grid.undo_stack.size(), depth + (std::string(c.message)[0] == '1' ? 1 : 0)) << c.a1;
    }
}

TEST_F(TextActions, MergedCellsWidenTheSelectionAndTheUsedRangeBoundsIt) {
    set(grid, "B1", "dos palabras");
    set(grid, "C1", "oculta tras la fusion");
    // Columns 1 to 2 of row 0, stored under the key of the first cell. The selection below names
    // only B1, yet C1, covered by the merge, is rewritten too.
    grid.merges[cell_key(1, 0)] = MergeRange{1, 0, 2, 0};  // B1:C1
    select("A1", "B1");
    grid.dispatch("ai.title");
    EXPECT_EQ(input("B1"), "Dos Palabras");
    EXPECT_EQ(input("C1"), "Oculta Tras La Fusion");
    EXPECT_EQ(grid.assist_text, "2 cells transformed.");

    // A whole-sheet selection visits the used cells only.
    grid.select_all();
    // The time limit would expose a loop over every cell of the sheet instead of the used ones.
    const auto started = std::chrono::steady_clock::now();
    grid.dispatch("ai.upper");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(input("B1"), "DOS PALABRAS");
}

TEST_F(TextActions, AProtectedSheetKeepsItsCells) {
    set(grid, "A1", "hola");
    grid.sheet_protected = true;
    grid.dispatch("ai.upper");
    EXPECT_EQ(input("A1"), "hola");
    // The refusal is reported in the status text, and the cell keeps its input.
    EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
}

TEST_F(TextActions, PanelAnswersAndTheEmptySelection) {
    // Nothing is selected explicitly in this test. The answers change once A1 has text, so the
    // starting selection covers that cell.
    grid.dispatch("ai.summarize");
    EXPECT_EQ(grid.assist_text, "No text in the selection.");
    set(grid, "A1", "El presupuesto anual crece. Los costes bajan. El margen mejora mucho este trimestre.");
    grid.dispatch("ai.summarize");
    // Only one telling word is looked for, so the summary may be phrased or cut differently
    // without breaking the test.
    EXPECT_NE(grid.assist_text.find("presupuesto"), std::string::npos);
    grid.dispatch("ai.keywords");
    EXPECT_NE(grid.assist_text.find("presupuesto"), std::string::npos);
    grid.dispatch("ai.explain");
    EXPECT_FALSE(grid.assist_text.empty());
    EXPECT_NE(grid.assist_text, "No text in the selection.");
    grid.dispatch("ai.clear");
    EXPECT_EQ(grid.assist_text, "");
    // Clearing a panel that is already empty must be harmless.
    grid.dispatch("ai.clear");
    EXPECT_EQ(grid.assist_text, "");
}

}  // namespace
}  // namespace kestova::calc::test
