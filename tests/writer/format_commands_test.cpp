// The formatting commands on an editor without a window: the range toggles, the case commands and
// the sort with their one-step undo and redo, the format undo stack's order and bounds, the
// paragraph and design cycles, and the byte-level services (wrapping, hit testing, note marks,
// the shell gate) under malformed UTF-8.
#include <random>

#include "fmt_edit.hpp"
#include "editor_support.hpp"
#include "text_bytes.hpp"

namespace kestova::writer::test {
namespace {

// These cases check that a command changes text, character formats and paragraph formats together
// and that undo brings them back together. A case usually loads text, synchronises the format
// tables, seeds formats directly in the rows, selects a range, runs the command and compares the
// result. Undo and redo go through on_key, as a user's keys would, so text and format steps are
// taken in their common order. The later cases use the history, the change log and the static
// helpers on their own, without the fixture.
class FormatCommandsTest : public EditorTest {
protected:
    // Every paragraph's text with its formats, for before and after comparisons.
    struct State {
        std::vector<std::string> text;
        std::vector<CharRuns> chars;
        std::vector<TextEditor::ParaFmt> paras;
        // Memberwise, so one comparison covers text, character runs and paragraph formats.
        bool operator==(const State&) const = default;
    };
    // Synchronises first, so that the format rows match the paragraphs just read, and returns
    // copies that later commands cannot alter.
    State state() {
        editor.sync_char_fmts();
        editor.sync_para_fmts();
        return {paragraphs(editor), editor.char_fmts, editor.para_fmts};
    }
    void select_all_text() { editor.select_all(); }
    // Expands the runs to one entry per byte, not per character: a two-byte letter gives two
    // entries.
    std::vector<uint32_t> flags_of(int32_t p) {
        editor.sync_char_fmts();
        std::vector<uint32_t> out;
        for (const auto& f : editor.char_fmts[static_cast<size_t>(p)].to_vector()) out.push_back(f.flags);
        return out;
    }
};

// A toggle clears its bit only when the whole range has it; a single byte without it makes the
// command set the bit everywhere. Other bits stay, except that clearing underline (4) also clears
// the double bit (0x100), so 0x104 becomes 0.
TEST_F(FormatCommandsTest, TogglesClearOnlyWhereEveryCharacterHasTheBit) {
    struct Case {
        const char* what;
        std::vector<uint32_t> before;
        uint32_t mask;
        // This rule treats 0x104 as one unit: plain underline (4) is not yet double, so it is
        // raised to 0x104, and only a range that has both bits loses them. The mask is not used in
        // these rows.
        bool double_underline;  // the "font.dblunder" rule instead of the toggle
        std::vector<uint32_t> after;
    } cases[] = {
        {"plain to bold", {0, 0, 0, 0, 0}, records::kBold, false, {1, 1, 1, 1, 1}},
        {"all bold to plain", {1, 1, 1, 1, 1}, records::kBold, false, {0, 0, 0, 0, 0}},
        {"one not bold: all bold", {1, 1, 0, 1, 1}, records::kBold, false, {1, 1, 1, 1, 1}},
        {"italic kept while bold goes", {3, 1, 3, 1, 1}, records::kBold, false, {2, 0, 2, 0, 0}},
        {"underline off takes the double along", {0x104, 4, 4, 4, 4}, records::kUnderline, false, {0, 0, 0, 0, 0}},
        {"plain underline on stays single", {0, 0, 0, 0, 0}, records::kUnderline, false, {4, 4, 4, 4, 4}},
        {"double on sets both", {0, 0, 0, 0, 0}, 0, true, {0x104, 0x104, 0x104, 0x104, 0x104}},
        {"double over plain underline sets both", {4, 4, 4, 4, 4}, 0, true, {0x104, 0x104, 0x104, 0x104, 0x104}},
        {"double again clears both", {0x104, 0x104, 0x104, 0x104, 0x104}, 0, true, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps formats from the previous one out of the next.
        editor.new_document();
        set_text({"abcde"});
        editor.sync_char_fmts();
        for (size_t i = 0; i < c.before.size(); ++i) edit_fmt(editor, 0, i, [&](TextEditor::CharFmt& f) { f.flags = c.before[i]; });
        editor.anchor_para = -1;  // no selection: the whole caret paragraph
        if (c.double_underline) editor.toggle_double_underline();
        else editor.apply_sel_toggle(c.mask);
        EXPECT_EQ(flags_of(0), c.after) << c.what;
    }
}

TEST_F(FormatCommandsTest, BaselineAndEmptyParagraph) {
    set_text({"ab"});
    // The baseline has three states: asking for the current one returns to 0, asking for the other
    // replaces it directly without passing through 0.
    editor.toggle_baseline(1);
    EXPECT_EQ(editor.char_fmt_at(0, 1).baseline, 1);
    editor.toggle_baseline(-1);  // subscript over superscript makes it subscript
    EXPECT_EQ(editor.char_fmt_at(0, 0).baseline, -1);
    editor.toggle_baseline(-1);
    EXPECT_EQ(editor.char_fmt_at(0, 0).baseline, 0);
    // A toggle over an empty caret paragraph sets nothing: no undo step, though the command ran.
    editor.new_document();
    editor.apply_sel_toggle(records::kBold);
    EXPECT_EQ(editor.format_undo_steps(), 0u);
    EXPECT_TRUE(editor.is_modified());
}

TEST_F(FormatCommandsTest, CaseRotationAndToggle) {
    set_text({"\xC3\xA9lan vital"});
    // The order is upper, lower, title. Each call takes the next step whatever case the text is
    // in, so the first call gives capitals. The accented letter changes too and keeps its two
    // bytes.
    const char* rotation[] = {"\xC3\x89LAN VITAL", "\xC3\xA9lan vital", "\xC3\x89lan Vital"};
    for (const char* expected : rotation) {
        // change_case leaves the paragraph selected; dropping the anchor makes the next round
        // start from a bare caret again.
        editor.anchor_para = -1;
        editor.change_case();
        EXPECT_EQ(editor.read_paragraph(0), expected);
        EXPECT_TRUE(editor.has_selection());  // the whole paragraph ends up selected
    }
    const struct {
        // The toggle inverts each letter by itself, accented ones included. Characters without a
        // capital of the same kind, such as the sharp s and the euro sign, pass through unchanged.
        // In the rotation row the middle dot counts as a letter, so the y after it does not begin
        // a word and stays small.
        const char* text;
        bool rotate;  // a title-case rotation (after two others) instead of the toggle
        const char* expected;
    } cases[] = {
        {"\xC3\x81RBOL \xC3\xB1" "and\xC3\xBA", false, "\xC3\xA1rbol \xC3\x91" "AND\xC3\x9A"},
        {"stra\xC3\x9F" "e", false, "STRA\xC3\x9F" "E"},
        {"5 \xE2\x82\xAC x", false, "5 \xE2\x82\xAC X"},
        {"x\xC2\xB7y", true, "X\xC2\xB7y"},  // any non-ASCII character counts as a letter
    };
    for (const auto& c : cases) {
        editor.new_document();
        set_text({c.text});
        editor.anchor_para = -1;
        if (c.rotate) {
            // Step 2 is the third of the rotation, title case.
            editor.change_case_step = 2;
            editor.change_case();
        } else {
            editor.toggle_case();
        }
        EXPECT_EQ(editor.read_paragraph(0), c.expected) << c.text;
    }
}

TEST_F(FormatCommandsTest, OneUndoTakesBackCaseChangesAndTheSortWithTheirFormats) {
    const struct {
        const char* what;
        // The commands take no arguments, so one loop can run them through a member pointer.
        void (TextEditor::*command)();
    } commands[] = {
        {"font.case", &TextEditor::change_case},
        {"font.togglecase", &TextEditor::toggle_case},
        {"par.sort", &TextEditor::sort_paragraphs},
    };
    for (const auto& c : commands) {
        editor.new_document();
        set_text({"b", "B", "a", "A"});
        editor.sync_char_fmts();
        editor.sync_para_fmts();
        // Paragraphs 1 and 2 get formats of their own, so a row left behind when its text moves,
        // or not put back by undo, shows up in the comparison.
        edit_fmt(editor, 1, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
        editor.para_fmts[1].align = 1;
        editor.para_fmts[2].style = 2;
        select(0, 0, 3, 1);
        const State before = state();
        (editor.*c.command)();
        const State after = state();
        // Guards the checks below: a command that did nothing would pass the undo comparison
        // trivially.
        EXPECT_NE(after.text, before.text) << c.what;
        // A single key press must restore text and formats; were they recorded as separate steps,
        // only one of them would be back here.
        editor.on_key(90, true, false);  // Ctrl+Z
        EXPECT_EQ(state(), before) << c.what;
        editor.on_key(89, true, false);  // Ctrl+Y
        EXPECT_EQ(state(), after) << c.what;
    }
}

TEST_F(FormatCommandsTest, SortOrders) {
    const struct {
        // Ties keep their input order in both directions: without case, descending gives b, B, a,
        // A, not the reverse of the ascending result. With case, bytes are compared, so capitals
        // (A is 65) come before small letters (a is 97). An empty paragraph is the smallest. An
        // accented first letter starts with byte 0xC3, above z (0x7A), and so sorts after "zoo".
        std::vector<std::string> in;
        bool descending, case_sensitive;
        std::vector<std::string> out;
    } cases[] = {
        {{"b", "B", "a", "A"}, false, false, {"a", "A", "b", "B"}},
        {{"b", "B", "a", "A"}, false, true, {"A", "B", "a", "b"}},
        {{"b", "B", "a", "A"}, true, false, {"b", "B", "a", "A"}},
        {{"x", "", "a"}, false, false, {"", "a", "x"}},
        {{"x", "", "a"}, true, false, {"x", "a", ""}},
        {{"\xC3\xA9t\xC3\xA9", "zoo"}, false, false, {"zoo", "\xC3\xA9t\xC3\xA9"}},
    };
    for (const auto& c : cases) {
        editor.new_document();
        set_text(c.in);
        // The selection ends at offset 0 of the last paragraph, which still takes part in the
        // sort.
        select(0, 0, static_cast<int32_t>(c.in.size()) - 1, 0);
        editor.sort_selected_paragraphs(c.descending, c.case_sensitive);
        EXPECT_EQ(paragraphs(editor), c.out);
    }
    // A selection inside one paragraph sorts nothing.
    editor.new_document();
    set_text({"b", "a"});
    select(0, 0, 0, 1);
    editor.sort_paragraphs();
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"b", "a"}));
}

TEST_F(FormatCommandsTest, SortOfThreeHundredParagraphsIsOneUndoAndOneRedo) {
    std::vector<std::string> texts;
    std::mt19937 random(7);
    // The seed is fixed, so each run sorts the same texts. The index at the end keeps them
    // distinct even when the random number repeats, which leaves exactly one right order.
    for (int i = 0; i < 300; ++i) texts.push_back("item " + std::to_string(random() % 1000) + " " + std::to_string(i));
    set_text(texts);
    editor.sync_char_fmts();
    // Every third paragraph starts with an italic byte, so the format rows have to travel with
    // their texts.
    for (int i = 0; i < 300; i += 3) edit_fmt(editor, static_cast<size_t>(i), 0, [&](TextEditor::CharFmt& f) { f.flags = records::kItalic; });
    select(0, 0, 299, 3);
    const State before = state();
    editor.sort_paragraphs();
    const State sorted = state();
    EXPECT_TRUE(std::is_sorted(sorted.text.begin(), sorted.text.end()));
    // One press takes back the whole sort, however many paragraphs moved.
    editor.on_key(90, true, false);
    EXPECT_EQ(state(), before);
    editor.on_key(89, true, false);
    EXPECT_EQ(state(), sorted);
}

TEST_F(FormatCommandsTest, FormatUndoRunsBackThroughTextUndoInOrder) {
    set_text({"one two"});
    select(0, 0, 0, 3);
    editor.apply_sel_toggle(records::kBold);  // "one" bold
    // set_caret does not move the anchor. Left at 0, it would stretch the selection over the whole
    // text before the typing below.
    editor.anchor_para = -1;
    editor.set_caret(0, 7);
    type(editor, "!");
    select(0, 4, 0, 7);
    editor.apply_sel_toggle(records::kItalic);  // "two" italic
    editor.anchor_para = -1;
    editor.on_key(90, true, false);
    // The last step, italic, goes first. The typed "!" is still there, hence eight entries, and
    // "one" is still bold.
    EXPECT_EQ(flags_of(0), (std::vector<uint32_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    editor.on_key(90, true, false);
    // The second undo is the typing: the text shrinks to seven bytes and the older bold run is
    // unharmed.
    EXPECT_EQ(editor.read_paragraph(0), "one two");
    EXPECT_EQ(flags_of(0), (std::vector<uint32_t>{1, 1, 1, 0, 0, 0, 0}));
    editor.on_key(90, true, false);
    // The third undo takes the bold away. No format step is left, although the insertion of the
    // text came before all of these.
    EXPECT_EQ(flags_of(0), (std::vector<uint32_t>(7, 0)));
    EXPECT_EQ(editor.format_undo_steps(), 0u);
}

TEST_F(FormatCommandsTest, TwoHundredCommandsOnAMegabyteStayUnder64MiBAndUndoToTheStart) {
    // 2000 paragraphs of 500 bytes, a word in each already bold.
    std::string joined;
    // 2000 paragraphs of 499 letters and a full stop make 1,000,000 bytes, besides the line
    // breaks.
    for (int p = 0; p < 2000; ++p) {
        if (p > 0) joined += '\n';
        joined += std::string(499, 'a' + p % 26) + ".";
    }
    editor.insert_text(joined);
    editor.sync_char_fmts();
    // The bold byte at 10 splits each row into three runs, so undo has to restore mixed formats
    // and not one uniform value.
    for (auto& row : editor.char_fmts) row.update(10, 11, [](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    const State original = state();
    for (int i = 0; i < 200; ++i) {
        // Even rounds toggle italic and strike in turn over the whole document; odd rounds colour
        // a range of six paragraphs, with a new colour each time so that no command is without
        // effect.
        if (i % 2 == 0) {
            editor.select_all();
            editor.apply_sel_toggle(i % 4 == 0 ? records::kItalic : records::kStrike);
        } else {
            select(i, 0, i + 5, 20);
            editor.apply_sel_color(0xFF000000u + static_cast<uint32_t>(i));
        }
    }
    // 200 is also the history's limit on steps: one more command would push out the oldest, and
    // the undo loop could not reach the original state.
    EXPECT_EQ(editor.format_undo_steps(), 200u);
    EXPECT_LT(editor.history_bytes(), EditEffectHistory::kMaxBytes);
    for (int i = 0; i < 200; ++i) editor.on_key(90, true, false);
    EXPECT_EQ(state(), original);
    EXPECT_EQ(editor.format_undo_steps(), 0u);
}

TEST(EditEffectHistory, BoundsStepsAndBytes) {
    std::vector<records::ParaFmt> paras(1);
    // Records a step whose before and after are the same rows, since only the bookkeeping is
    // measured here. The rows are encoded by the formats member of the history that records them,
    // so each history is charged for its own steps.
    auto format_step = [&](EditEffectHistory& history, const std::vector<CharRuns>& rows) {
        auto rewrite = std::make_shared<FormatRewrite>();
        rewrite->before = history.formats.encode(rows, paras, 0, rows.size(), false);
        rewrite->after = history.formats.encode(rows, paras, 0, rows.size(), false);
        EditEffect effect;
        effect.kind = EditEffect::formats;
        effect.rewrite = std::move(rewrite);
        history.record_local(std::move(effect));
    };
    EditEffectHistory steps;
    const std::vector<CharRuns> plain(1, CharRuns(1000, TextEditor::CharFmt{}));
    for (int i = 0; i < 250; ++i) format_step(steps, plain);
    // Of the 250 steps recorded, the history keeps 200.
    EXPECT_EQ(steps.undo_steps(), 200u);
    EXPECT_EQ(steps.undo_steps_of(EditEffect::formats), 200u);

    // A row whose every byte differs from the next: one run per byte, 320 KB a step (before and
    // after).
    std::vector<TextEditor::CharFmt> bytes(20000);
    // Neighbouring bytes get different colours, so no two can share a run and the row takes as
    // much room as its length allows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i].color = static_cast<uint32_t>(i % 2);
    const std::vector<CharRuns> rows(1, CharRuns(bytes));
    // 8 << 20 is 8,388,608 bytes, which at about 320,000 a step holds some 26 of the 60. The
    // limits below leave room for the overhead of a step.
    EditEffectHistory full(8 << 20);
    for (int i = 0; i < 60; ++i) format_step(full, rows);
    EXPECT_LE(full.bytes(), size_t{8} << 20);
    EXPECT_GT(full.undo_steps(), 20u);
    EXPECT_LT(full.undo_steps(), 30u);

    // 700 << 10 is 716,800 bytes: two steps need about 640,000, a third would bring it to 960,000.
    EditEffectHistory small(700 << 10);  // two of them fit
    for (int i = 0; i < 5; ++i) format_step(small, rows);
    EXPECT_EQ(small.undo_steps(), 2u);
    EXPECT_LE(small.bytes(), size_t{700} << 10);

    // A step larger than the bound alone is still kept: the newest always stays.
    EditEffectHistory tiny(1 << 16);
    format_step(tiny, rows);
    EXPECT_EQ(tiny.undo_steps(), 1u);
    // Undoing moves the step over to the redo side and hands it back; it is not discarded.
    ASSERT_NE(tiny.undo(), nullptr);
    EXPECT_EQ(tiny.redo_steps(), 1u);
    // The only step is on the redo side by now, so zero bytes shows that clear empties both sides.
    tiny.clear();
    EXPECT_EQ(tiny.bytes(), 0u);
}

TEST_F(FormatCommandsTest, ParagraphStepsAndCycles) {
    set_text({"one", "two"});
    editor.sync_para_fmts();
    // The first increase goes from 95 to 96 and the second stays there, the upper limit.
    editor.para_fmts[0].font_size = 95;
    editor.set_caret(0, 0);
    editor.increase_font();
    editor.increase_font();
    EXPECT_FLOAT_EQ(editor.para_fmts[0].font_size, 96);
    editor.set_caret(1, 0);
    // A stored size of 0 stands for the default, so the step is taken from 12 and gives 14.
    editor.increase_font();  // 0 with a default of 12
    EXPECT_FLOAT_EQ(editor.para_fmts[1].font_size, 14);
    // Ten calls on one paragraph stop at level 8.
    for (int i = 0; i < 10; ++i) editor.indent_inc();
    EXPECT_EQ(editor.para_fmts[1].indent_level, 8);
    // The multilevel steps have a shorter range than the plain indent: from 8 the first call goes
    // to 1, then up to 4 and round to 0. Level 0 is still a list item, as list_kind stays 2.
    const int32_t levels[] = {1, 2, 3, 4, 0};
    for (const int32_t level : levels) {
        editor.multilevel_step();
        EXPECT_EQ(editor.para_fmts[1].indent_level, level);
        EXPECT_EQ(editor.para_fmts[1].list_kind, 2);
    }
    const struct {
        // 6.3 is near enough to 6 to move on to 12, while 7 fits no step and goes to 6. The last
        // value, 18, wraps to 0.
        float space_after;
        float next;
    } spacing[] = {{7, 6}, {6.3f, 12}, {18, 0}};
    for (const auto& c : spacing) {
        editor.para_fmts[1].space_after = c.space_after;
        editor.design_space_after();
        EXPECT_FLOAT_EQ(editor.para_fmts[1].space_after, c.next);
    }
    // A colour outside the cycle does not stop the command; it continues with 0xFFE6E6E6.
    editor.para_fmts[1].shading = 0xFF123456;  // not in the cycle
    editor.design_shading();
    EXPECT_EQ(editor.para_fmts[1].shading, 0xFFE6E6E6);
    editor.para_fmts[1].align = 2;
    // Going back from right-to-left resets the alignment to 0, even though the paragraph was
    // right-aligned before.
    editor.para_set_rtl();
    editor.para_set_ltr();
    EXPECT_EQ(editor.para_fmts[1].align, 0);
    editor.para_fmts[1].align = 2;
    editor.para_set_ltr();  // never right-to-left: stays right-aligned
    EXPECT_EQ(editor.para_fmts[1].align, 2);
}

TEST_F(FormatCommandsTest, DocumentSpacingSteps) {
    set_text({"a", "b"});
    editor.sync_para_fmts();
    const struct {
        float first;
        // 1 and -1 move up or down and stop at the ends: 14 stays 14 and 0 stays 0. 0 cycles
        // instead: 14 wraps to 0, and 8, which is no step, goes to 6.
        int32_t step;
        float expected;
        bool snapshot;
    } cases[] = {{14, 1, 14, false}, {14, 0, 0, true}, {8, 0, 6, true}, {0, -1, 0, false}, {6, 1, 10, true}};
    for (const auto& c : cases) {
        editor.para_fmts[0].space_after = c.first;
        // The steps add up over the cases, so the check compares with the count just before the
        // command.
        const size_t snapshots = editor.format_undo_steps();
        editor.design_para_spacing(c.step);
        EXPECT_FLOAT_EQ(editor.para_fmts[0].space_after, c.expected);
        EXPECT_EQ(editor.format_undo_steps(), snapshots + (c.snapshot ? 1 : 0));
        // A change applies to the whole document, so the second paragraph follows. When nothing
        // changes it keeps its own value, which need not equal the first one's.
        if (c.snapshot) { EXPECT_FLOAT_EQ(editor.para_fmts[1].space_after, c.expected); }
    }
}

TEST_F(FormatCommandsTest, DirectParagraphChangesCountAsUnsavedWork) {
    set_text({"a"});
    // Loading the text already counts as a change, so the document is marked saved before each
    // command to see that command's effect alone.
    editor.mark_saved();
    ASSERT_FALSE(editor.is_modified());
    editor.set_no_spacing();
    EXPECT_TRUE(editor.is_modified());
    EXPECT_TRUE(editor.format_undo_steps() == 0);  // a direct change takes no snapshot
    editor.mark_saved();
    editor.promote();
    EXPECT_TRUE(editor.is_modified());
    editor.new_document();
    EXPECT_FALSE(editor.is_modified());
}

// Random bytes, many of them malformed sequences, through the case commands, the wrapping and the
// hit test: no read past the text (the sanitizer), the length kept and no break inside a
// character.
TEST_F(FormatCommandsTest, MalformedUtf8NeverSplitsACharacter) {
    std::mt19937 random(42);
    // Lead bytes of two, three and four byte characters, continuation bytes, 0xFF, which UTF-8
    // never uses, and a few ASCII characters. Drawn at random they give valid, cut off and stray
    // sequences.
    const unsigned char pieces[] = {0xC3, 0xA9, 0x80, 0xBF, 0xE2, 0x82, 0xF0, 0x9F, 0xFF, 'a', 'Z', ' '};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const size_t length = 1 + random() % 40;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>(pieces[random() % sizeof pieces]);
        editor.new_document();
        set_text({text});
        editor.sync_char_fmts();
        // A selection ending inside a sequence changes nothing past it.
        select(0, 0, 0, static_cast<int32_t>(random() % (text.size() + 1)));
        editor.change_case();
        // The first command works on the random selection, the second on the whole paragraph, so
        // both kinds of range meet broken sequences.
        editor.anchor_para = -1;
        editor.toggle_case();
        const std::string changed = editor.read_paragraph(0);
        ASSERT_EQ(changed.size(), text.size());
        // Case changes may alter letters but not the shape of the bytes: a lead byte stays a lead
        // byte and a continuation byte stays one, so offsets held elsewhere still fall on the same
        // boundaries.
        for (size_t i = 0; i < text.size(); ++i)
            EXPECT_EQ(text_bytes::is_continuation(static_cast<unsigned char>(changed[i])),
                      text_bytes::is_continuation(static_cast<unsigned char>(text[i])));

        for (const bool hyphenate : {false, true}) {
            // The canvas can be null because the fixture's measuring functions ignore it.
            const auto lines = editor.wrap_text(nullptr, text, 25, 10, 0, hyphenate);
            int32_t end = 0;
            for (size_t l = 0; l < lines.size(); ++l) {
                // Lines move forward and never overlap; a gap is allowed, as the space at a break
                // may belong to neither line.
                ASSERT_GE(lines[l].start, end);
                ASSERT_LE(lines[l].start + lines[l].length, static_cast<int32_t>(text.size()));
                // A line starts on a character, or after the space it was broken at.
                const auto start = static_cast<size_t>(lines[l].start);
                // The random text can hold a stray continuation byte right at its start or after a
                // space, where a line may rightly begin, so those two places are left out.
                if (l > 0 && start < text.size() && text[start - 1] != ' ') {
                    EXPECT_FALSE(text_bytes::is_continuation(static_cast<unsigned char>(text[start])));
                }
                end = lines[l].start + lines[l].length;
            }
        }
        // A stale line box longer than the text.
        editor.line_boxes = {{0, 0, 1 << 30, 0, 0, 20, 10, 0}};
        // Points left of the line, inside it and far beyond its end; each has to give an offset
        // within the text despite the box's length of 1 << 30.
        for (const float x : {-5.0f, 3.0f, 17.0f, 1e6f}) {
            int32_t p = -1, o = -1;
            ASSERT_TRUE(editor.hit_test(x, 5, &p, &o));
            ASSERT_LE(o, static_cast<int32_t>(text.size()));
            // Offset 0 is left out because the text itself may begin with a continuation byte, and
            // the end because there is no byte to look at.
            if (o < static_cast<int32_t>(text.size()) && o > 0) {
                EXPECT_FALSE(text_bytes::is_continuation(static_cast<unsigned char>(changed[static_cast<size_t>(o)])));
            }
        }
    }
}

TEST(TrackedChangeLog, TypingMergesPerParagraphAndEveryRecordStays) {
    TextEditor e;
    const struct {
        int32_t paragraph;
        const char* text;
        bool inserted;
    } edits[] = {{2, "a", true}, {2, "b", true}, {2, "c", true}, {3, "x", true}, {2, "y", true},
                 {2, "q", false}, {2, "z", true}, {2, "", true}, {2, "w", false}, {2, "v", false}};
    // An insertion joins the newest record only if that is an insertion in the same paragraph. So
    // a, b and c become "abc", the x in paragraph 3 ends that record, and y starts a new one. The
    // deletion q separates y from z, the empty text adds nothing, and w and v stay apart: seven
    // records.
    for (const auto& edit : edits) e.track_change(edit.paragraph, edit.text, edit.inserted);
    ASSERT_EQ(e.tracked_changes.size(), 7u);
    EXPECT_EQ(e.tracked_changes[0].text, "abc");
    EXPECT_EQ(e.tracked_changes[1].paragraph, 3);
    EXPECT_EQ(e.tracked_changes[2].text, "y");
    EXPECT_FALSE(e.tracked_changes[3].inserted);
    EXPECT_EQ(e.tracked_changes[4].text, "z");
    EXPECT_EQ(e.tracked_changes[6].text, "v");  // deletions are never merged
    e.tracked_changes.clear();
    // However many there are (a reviewed file holds thousands), a new record drops none.
    for (int i = 0; i < 2001; ++i) e.track_change(i, "t" + std::to_string(i), true);
    // Each insertion is in a paragraph of its own, so none merge and the count shows that none
    // were dropped.
    ASSERT_EQ(e.tracked_changes.size(), 2001u);
    EXPECT_EQ(e.tracked_changes.front().text, "t0");
    // Paragraph 2000 holds the newest record, so the text is appended there and the count stays.
    e.track_change(2000, "more", true);
    EXPECT_EQ(e.tracked_changes.size(), 2001u);
    EXPECT_EQ(e.tracked_changes.back().text, "t2000more");
}

TEST(EditorUtilities, NoteMarksAndCharacterLengths) {
    TextEditor e;
    const struct {
        // Numbering 0 writes superscript digits, 1 letters and 2 small Roman numerals. Letters
        // have no zero: after z (26) comes aa (27), and 53 = 2 * 26 + 1 gives ba. Number 0 is
        // shown as 1.
        int32_t numbering, number;
        const char* mark;
    } marks[] = {{1, 1, "a"},           {2, 1, "i"},        {0, 1, "\xC2\xB9"}, {1, 12, "l"},
                 {2, 12, "xii"},        {0, 12, "\xC2\xB9\xC2\xB2"}, {0, 0, "\xC2\xB9"}, {1, 27, "aa"},
                 {1, 53, "ba"},         {2, 1994, "mcmxciv"},         {0, 40, "\xE2\x81\xB4\xE2\x81\xB0"}};
    for (const auto& m : marks) {
        e.note_numbering = m.numbering;
        EXPECT_EQ(e.note_mark_text(m.number), m.mark) << m.numbering << " " << m.number;
    }
    // Characters of one, two, three and four bytes, then a stray continuation byte and a lead byte
    // with nothing after it.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80\xC3";
    // One entry per byte: a lead byte gives its character's length, a continuation byte 1, so a
    // caller always advances. The final lead byte asks for two but only one is left, hence 1.
    const int32_t lengths[] = {1, 2, 1, 3, 1, 1, 4, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(TextEditor::utf8_char_length_at(text, static_cast<int64_t>(i)), lengths[i]) << i;
    // Outside the text the length is 0, at -1 as well as at the end.
    EXPECT_EQ(TextEditor::utf8_char_length_at(text, -1), 0);
    EXPECT_EQ(TextEditor::utf8_char_length_at(text, static_cast<int64_t>(text.size())), 0);
    EXPECT_EQ(TextEditor::utf8_char_length_at("\xF0\x9F", 0), 2);  // cut to the bytes left
    EXPECT_LT(TextEditor::now_ms() - TextEditor::now_ms(), 1);
}

TEST(ShellGate, SchemesAllowedAndRefused) {
    const struct {
        // What comes before the colon decides, ignoring capitals: http, https, ftp and mailto
        // pass, other schemes are refused, and ftps is not taken for ftp. A single letter is a
        // drive, not a scheme. A space, an underscore or nothing before the colon cannot form a
        // scheme, so such targets count as file names, while letters, digits, plus, dot and hyphen
        // can, as in the last row.
        const char* target;
        bool allowed;
    } cases[] = {
        {"https://h/x", true}, {"HTTPS://h/x", true},        {"http://h", true},          {"ftp://h/f", true},
        {"mailto:a@b", true},  {"C:\\Docs\\a.docx", true},   {"/tmp/a b;rm x", true},     {"notes.txt", true},
        {"my file: x", true},  {"a_b:c", true},              {"", true},                  {"file:///etc/passwd", false},
        {"javascript:x", false}, {"ms-settings:privacy", false}, {"ftps://h", false},     {"Data:text/html,x", false},
        {"\\\\server\\share", true}, {":x", true}, {"x-scheme+v.1:y", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEditor::shell_target_allowed(c.target), c.allowed) << c.target;
}

}  // namespace
}  // namespace kestova::writer::test
