// Committing typed entries: validation rules and their alerts, AutoCorrect with its word
// boundaries, AutoComplete, the automatic Date kind, protected sheets, unchanged entries, and
// clearing the selection's contents.
#include <cmath>

#include "calc_support.hpp"

namespace kestova::calc::test {
namespace {

// Leaves the alert fields alone, so a rule built here carries ValidationRule's own error_style,
// show_error, title and message. A bound counts only when its flag is true: rule(1, false, 0,
// true, 0) has no minimum and accepts -0.001.
ValidationRule rule(int32_t kind, bool has_min = false, double min = 0, bool has_max = false, double max = 0) {
    ValidationRule r;
    r.kind = kind;
    r.has_min = has_min;
    r.min = min;
    r.has_max = has_max;
    r.max = max;
    return r;
}

// Kind 0 takes whole numbers, 1 decimals, 2 a list and 3 a text length; kind 7 stands for an
// unknown kind, which accepts anything. Blank text passes even with a minimum of 1. Surrounding
// spaces are dropped before the test, so " a " has length 1 and misses a minimum of 2. 9.3e18 is
// refused because the largest 64-bit integer is about 9.22e18.
TEST(ValidationRule, Accepts) {
    ValidationRule list = rule(2);
    // Items are separated by semicolons and trimmed, so " No " matches a typed "no". A match needs
    // the whole item: "tal" does not select "Tal vez".
    list.list_items = "S\xC3\xAD; No ;Tal vez;;";
    // Literals such as "\xC3\xB1" "a" are split because a hex escape swallows every hex digit
    // after it, and "a" is one. That text is 6 bytes for 4 letters, which puts it over the maximum
    // of 5.
    const struct {
        ValidationRule r;
        const char* text;
        bool ok;
    } cases[] = {
        {rule(0, true, 1, true, 10), " 7 ", true},
        {rule(0, true, 1, true, 10), "10", true},
        {rule(0, true, 1, true, 10), "1", true},
        {rule(0, true, 1, true, 10), "", true},
        {rule(0, true, 1, true, 10), " \t\r\n", true},
        {rule(0, true, 1, true, 10), "7.5", false},
        {rule(0, true, 1, true, 10), "0", false},
        {rule(0, true, 1, true, 10), "11", false},
        {rule(0, true, 1, true, 10), "abc", false},
        {rule(0, true, 1, true, 10), "7abc", false},
        // Not finite decimal text, or a value no 64-bit integer holds: refused before any cast.
        {rule(0), "nan", false},
        {rule(0), "inf", false},
        {rule(0), "1e300", false},
        {rule(0), "-1e300", false},
        {rule(0), "9.3e18", false},
        {rule(0), "1e999", false},
        {rule(0), "0x10", false},
        {rule(0), "-42", true},
        {rule(0), "1e3", true},
        {rule(1), "nan", false},
        {rule(1), "NaN", false},
        {rule(1), "1e999", false},
        {rule(1), "-inf", false},
        {rule(1), "2.5", true},
        {rule(1, true, 0.5, true, 0.75), "0.5", true},
        {rule(1, true, 0.5, true, 0.75), "0.76", false},
        {rule(1, false, 0, true, 0), "-0.001", true},
        // Lists fold ASCII letters only.
        {list, "no", true},
        {list, "  TAL VEZ ", true},
        {list, "s\xC3\xAD", true},
        {list, "S\xC3\x8D", false},
        {list, "tal", false},
        // Text length counts bytes.
        {rule(3, false, 0, true, 5), "\xC3\xB1" "a" "\xC3\xB1" "a", false},
        {rule(3, false, 0, true, 5), "abcde", true},
        {rule(3, true, 2, false, 0), " a ", false},
        {rule(7), "anything", true},
    };
    for (const auto& c : cases) EXPECT_EQ(c.r.accepts(c.text), c.ok) << "kind " << c.r.kind << " text '" << c.text << "'";
}

class Editing : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
    }
    // Types an entry into a cell and commits it.
    void type(const char* a1, const std::string& text) {
        // The text is put straight into edit_text, so the whole entry reaches commit_edit at once.
        // The commit may refuse it; tests that expect this look at edit_rejected afterwards.
        go(a1);
        grid.begin_edit("");
        grid.edit_text = text;
        grid.commit_edit();
    }
    // Returns what was entered, not the computed result: a cell holding =1+1 gives "=1+1".
    // References become zero-based column and row, so B7 is column 1, row 6.
    std::string input(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    int32_t kind(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_format_kind(c, r);
    }
    void validate(const char* a1, ValidationRule r) {
        int32_t c = 0, row = 0;
        kstv_compute_parse_ref(a1, &c, &row);
        // Written directly into the map, replacing an earlier rule on the cell and adding no undo
        // step, which lets tests count undo steps from the typing alone.
        grid.validations[cell_key(c, row)] = r;
    }
};

TEST_F(Editing, StopAlertRefusesTheEntry) {
    // 7.5 lies between 1 and 10, so the refusal comes from the whole-number kind and not from the
    // bounds.
    validate("B7", rule(0, true, 1, true, 10));
    type("B7", "7.5");
    EXPECT_TRUE(grid.edit_rejected);
    EXPECT_TRUE(grid.editing);  // the editor stays open with the typed text
    EXPECT_EQ(grid.edit_text, "7.5");
    EXPECT_EQ(input("B7"), "");
    EXPECT_EQ(grid.status_text, "Stop: Validation Error \xE2\x80\x94 Invalid entry for B7");
    EXPECT_EQ(grid.status_ticks, 120);
    EXPECT_TRUE(grid.undo_stack.empty());

    type("B7", " 7 ");
    EXPECT_FALSE(grid.edit_rejected);
    // Trimming applies to the validation check only; the cell keeps the spaces as typed.
    EXPECT_EQ(input("B7"), " 7 ");
    EXPECT_FALSE(grid.cell_invalid(1, 6));

    grid.spanish = true;
    type("B7", "abc");
    EXPECT_EQ(grid.status_text, "Detener: Error de validaci\xC3\xB3n \xE2\x80\x94 Entrada no v\xC3\xA1lida para B7");
    // A refused entry leaves the previous content in place.
    EXPECT_EQ(input("B7"), " 7 ");
}

// Only a shown alert of style 0 stops an entry. The last case has style 0 with show_error off, and
// its value is written without any message.
TEST_F(Editing, WarningInformationAndSilentRulesWriteTheEntry) {
    const struct {
        int32_t style;
        bool show;
        const char* title;
        const char* message;
        const char* status;
    } cases[] = {
        {1, true, "", "", "Warning: Validation Error \xE2\x80\x94 Invalid entry for B7"},
        {2, true, "Careful", "Use 1 to 10", "Information: Careful \xE2\x80\x94 Use 1 to 10"},
        {9, true, "", "", "Information: Validation Error \xE2\x80\x94 Invalid entry for B7"},  // clamped to 2
        {0, false, "", "", ""},
    };
    for (const auto& c : cases) {
        ValidationRule r = rule(0, true, 1, true, 10);
        r.error_style = c.style;
        r.show_error = c.show;
        r.error_title = c.title;
        r.error_message = c.message;
        validate("B7", r);
        // Without this, the silent case would still see the message of the case before it.
        grid.status_text.clear();
        type("B7", "0");  // AutoCorrect leaves digits alone
        EXPECT_FALSE(grid.edit_rejected) << c.style;
        EXPECT_EQ(input("B7"), "0") << c.style;
        EXPECT_EQ(grid.status_text, c.status) << c.style;
        // Writing the value does not make it valid: 0 is below the minimum of 1, so the cell stays
        // marked whatever the alert style.
        EXPECT_TRUE(grid.cell_invalid(1, 6));
        // Empties the cell so that the next "0" is a real change; blank text passes the rule.
        type("B7", "");
    }
}

TEST(AutoCorrect, Replacements) {
    CellGrid grid;
    ASSERT_TRUE(grid.init(false));
    // Digits count as part of a word, so "teh2" and "2teh" stay, and text starting with "=" is
    // left whole. "a\xE2\x86\x92" "b" is split because "b" would extend the hex escape.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"teh cat", "the cat"},
        {"=teh", "=teh"},
        // Words are matched whole: "adn" inside "madness" stays.
        {"madness", "madness"},
        {"x adn y", "x and y"},
        {"teh2", "teh2"},
        {"2teh", "2teh"},
        {"recieve", "receive"},
        // Punctuation entries replace anywhere.
        {"wait...", "wait\xE2\x80\xA6"},
        {"a-->b", "a\xE2\x86\x92" "b"},
        {"x(c)y", "x\xC2\xA9y"},
        {"(tm)", "\xE2\x84\xA2"},
        // Letter case stays as typed: addresses, codes and units keep their capitals.
        {"john@example.com", "john@example.com"},
        {"pear", "pear"},
        {"id abc-123", "id abc-123"},
        {"IDs", "IDs"},
        {"5 MHz", "5 MHz"},
        {"THe end", "THe end"},
        {"3 apples", "3 apples"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        const bool changed = grid.apply_autocorrect(text);
        EXPECT_EQ(text, c.out) << c.in;
        // The return value must agree with the text: true only if something was replaced.
        EXPECT_EQ(changed, std::string(c.in) != c.out) << c.in;
    }
    // A long entry full of matches is corrected in one pass.
    std::string flood;
    for (int i = 0; i < 100000; ++i) flood += "teh...";
    EXPECT_TRUE(grid.apply_autocorrect(flood));
    // Input and output are both 6 bytes per repeat, so the size alone would not show a
    // replacement; the comparison of the first 9 bytes does.
    EXPECT_EQ(flood.size(), 100000u * 6);  // "the" and the three-byte ellipsis
    EXPECT_EQ(flood.compare(0, 9, "the\xE2\x80\xA6the"), 0);

    grid.autocorrect_enabled = false;
    std::string text = "teh cat";
    EXPECT_FALSE(grid.apply_autocorrect(text));
    EXPECT_EQ(text, "teh cat");
}

TEST_F(Editing, CommitAppliesAutoCorrect) {
    type("A1", "teh cat");
    EXPECT_EQ(input("A1"), "the cat");
    type("A2", "=teh");
    EXPECT_EQ(input("A2"), "=teh");
    // Only an empty list is filled with the 11 defaults. One added entry makes 12, and the second
    // call must neither drop it nor add the defaults again.
    grid.autocorrect_list.clear();
    grid.ensure_default_corrections();
    EXPECT_EQ(grid.autocorrect_list.size(), 11u);
    grid.autocorrect_list.push_back({"kv", "Kestova"});
    grid.ensure_default_corrections();  // a list that has entries is kept
    EXPECT_EQ(grid.autocorrect_list.size(), 12u);
}

TEST_F(Editing, AutoCompleteFromTheColumn) {
    set("A1", "Apple pie");
    set("A2", "apricot");
    set("A3", "=\"Apple pie and more\"");  // a formula's text is no candidate
    set("A4", "Apple");
    set("B5", "Apple crumble and cream");     // another column
    set("A9000", "Apple strudel with cream");  // beyond 4096 rows
    go("A6");
    // The completion is the rest of the matching cell after the typed length, ignoring case:
    // "APPLE " drops 6 characters of "Apple pie" and leaves "pie". "ap" fits A1, A2 and A4, and A1
    // supplies the answer. A fully typed "Apple pie" has nothing left to add.
    const struct {
        const char* typed;
        const char* completion;
    } cases[] = {
        {"ap", "ple pie"}, {"APPLE ", "pie"}, {"apri", "cot"}, {"Apple pie", ""}, {"=ap", ""}, {"", ""}, {"x", ""},
    };
    for (const auto& c : cases) {
        grid.begin_edit(c.typed);
        EXPECT_EQ(grid.autocomplete_suggestion(), c.completion) << c.typed;
    }
    grid.begin_edit("apr");
    // accept_autocomplete appends the stored text, so it is set by hand here: "apr" plus "icot".
    // It is cleared on acceptance so that it cannot be appended twice.
    grid.autocomplete_text = "icot";
    grid.accept_autocomplete();
    EXPECT_EQ(grid.edit_text, "apricot");
    EXPECT_TRUE(grid.autocomplete_text.empty());
    grid.autocomplete_enabled = false;
    grid.begin_edit("ap");
    EXPECT_EQ(grid.autocomplete_suggestion(), "");
    grid.accept_autocomplete();
    EXPECT_EQ(grid.edit_text, "ap");
    grid.cancel_edit();
    grid.autocomplete_enabled = true;
    EXPECT_EQ(grid.autocomplete_suggestion(), "") << "no edit open";
}

TEST_F(Editing, TypedDatesAndDateFunctionsGetTheDateKind) {
    // A before of -1 means the cell has no entry in number_formats, which reads back as General. A
    // typed date replaces even Currency, while a date function only fills a cell without a kind.
    // The function name must match whole and be followed by a parenthesis, so DATEVALUE( and a
    // bare =TODAY do not count.
    const struct {
        const char* text;
        int32_t before, after;
    } cases[] = {
        {"2025-03-14", kFormatCurrency, kFormatDate},
        {"3/14/2025", kFormatGeneral, kFormatDate},
        {"=today()", -1, kFormatDate},
        {"=TODAY()", kFormatCurrency, kFormatCurrency},  // only a cell without a kind
        {"=Now()", -1, kFormatDate},
        {"=DATE(2025,1,2)", -1, kFormatDate},
        {"=DATEVALUE(\"1/2/2025\")", -1, kFormatGeneral},
        {"=TODAY", -1, kFormatGeneral},
        {"2025", kFormatCurrency, kFormatCurrency},
        {"1-2", -1, kFormatGeneral},
        {"'2025-03-14", -1, kFormatGeneral},
    };
    for (const auto& c : cases) {
        // The Date kind set by one case would otherwise carry over into the next.
        grid.number_formats.clear();
        if (c.before >= 0) grid.number_formats[cell_key(0, 0)] = c.before;
        type("A1", c.text);
        EXPECT_EQ(kind("A1"), c.after) << c.text;
    }
}

TEST_F(Editing, ProtectedSheetRefusesTypingAndClearing) {
    set("A1", "5");
    grid.sheet_protected = true;
    type("A1", "6");
    EXPECT_TRUE(grid.edit_rejected);
    // Unlike a Stop alert, protection does not leave the editor open with the typed text.
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(input("A1"), "5");
    EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
    // Cleared so that the next check proves clear_contents reports the refusal itself.
    grid.status_text.clear();
    grid.clear_contents();
    EXPECT_EQ(input("A1"), "5");
    EXPECT_EQ(grid.status_text, "The sheet is protected. Unprotect it to edit.");
    EXPECT_TRUE(grid.blocked_by_protection());
    grid.sheet_protected = false;
    EXPECT_FALSE(grid.blocked_by_protection());
    // A commit without an open edit only clears the refusal.
    grid.edit_rejected = true;
    grid.commit_edit();
    EXPECT_FALSE(grid.edit_rejected);
}

TEST_F(Editing, UnchangedEntryIsWrittenWithoutUndoOrTrackedChange) {
    set("A1", "=1+1");
    set("B1", "=A1*2");
    grid.track_changes = true;
    type("A1", "=1+1");
    EXPECT_TRUE(grid.undo_stack.empty());
    EXPECT_TRUE(grid.change_log.empty());
    // B1 is A1*2, so 2 gives 4 here and =2+2 gives 8 below; the dependent cell has to be right
    // after both an unchanged and a changed entry.
    EXPECT_EQ(grid.cell_display_text(1, 0), "4");
    type("A1", "=2+2");
    EXPECT_EQ(grid.undo_stack.size(), 1u);
    ASSERT_EQ(grid.change_log.size(), 1u);
    EXPECT_EQ(grid.cell_display_text(1, 0), "8");
}

TEST_F(Editing, ClearContentsKeepsStylesAndIsOneUndoStep) {
    set("A1", "1");
    set("B2", "two");
    set("D4", "outside");
    grid.cell_styles[cell_key(0, 0)].bold = true;
    grid.number_formats[cell_key(0, 0)] = kFormatPercent;
    go("A1");
    // Column 1, row 1 is B2, so the selection is A1:B2 and D4 lies outside it.
    grid.extend_selection_to(1, 1);
    // Clearing with an edit open must discard the pending text; committing it would leave
    // "pending" in A1.
    grid.begin_edit("pending");
    grid.clear_contents();
    EXPECT_FALSE(grid.editing);
    EXPECT_EQ(input("A1"), "");
    EXPECT_EQ(input("B2"), "");
    EXPECT_EQ(input("D4"), "outside");
    EXPECT_TRUE(grid.cell_style(0, 0).bold);
    EXPECT_EQ(kind("A1"), kFormatPercent);
    // One undo brings back both cells, so the clearing was recorded as a single step.
    grid.undo();
    EXPECT_EQ(input("A1"), "1");
    EXPECT_EQ(input("B2"), "two");
    // A whole-sheet selection clears only what exists.
    grid.select_all();
    grid.select_all();
    grid.clear_contents();
    // A last column of -1 means no cell is in use, so D4, which the first clearing spared, is gone
    // as well.
    EXPECT_EQ(grid.used_rect().last_col, -1);
}

}  // namespace
}  // namespace kestova::calc::test
