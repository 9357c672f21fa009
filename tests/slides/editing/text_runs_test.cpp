// Text runs on the model: inserting and erasing across runs, inserting a run of its own, the
// split-apply-merge of the character toggles and the size step, clearing formats; and typing
// on the character handler: UTF-16 halves joined, lone halves dropped, the autocorrect pass and
// the caret keys.
#include <array>

#include "editing_support.hpp"

namespace kestova::slides::test {
namespace {

// Fields other than text and bold keep the defaults of TextRun, so two runs made here with the
// same flag differ in their text alone.
TextRun run_of(const std::string& text, bool bold = false) {
    TextRun r;
    r.text = text;
    r.bold = bold;
    return r;
}

// A bold run over bytes [0, 2) and a plain one over [2, 4), so offset 2 is the boundary the cases
// aim at. The box text is a second copy of what the runs hold, which is why it is rebuilt once the
// runs are set.
TextBox two_runs() {
    TextBox b;
    b.runs = {run_of("ab", true), run_of("cd")};
    b.sync_text_from_runs();
    return b;
}

TEST(TextRuns, InsertAndEraseAcrossRuns) {
    struct Case {
        const char* name;
        // Both edits return a byte offset: an insert the place behind the new bytes, an erase the
        // start of the range.
        std::function<uint64_t(TextBox&)> edit;
        std::string text;
        std::vector<std::string> runs;
        uint64_t result;
    };
    // The second argument of erase_text is an exclusive end, not a length: (1, 3) takes b and c
    // and leaves "ad". In (3, 1) the end lies before the start, so nothing goes and 3 comes back.
    // An insert at 99 is pulled back to 4, the length of the text, and returns 5.
    const std::vector<Case> cases = {
        {"at a boundary the run that ends there grows", [](TextBox& b) { return b.insert_text(2, "X"); }, "abXcd",
         {"abX", "cd"}, 3},
        {"at 0 the first run", [](TextBox& b) { return b.insert_text(0, "X"); }, "Xabcd", {"Xab", "cd"}, 1},
        {"past the end clamped into the last", [](TextBox& b) { return b.insert_text(99, "X"); }, "abcdX",
         {"ab", "cdX"}, 5},
        {"erase across both", [](TextBox& b) { return b.erase_text(1, 3); }, "ad", {"a", "d"}, 1},
        {"erase a whole run drops it", [](TextBox& b) { return b.erase_text(0, 2); }, "cd", {"cd"}, 0},
        {"erase everything leaves no runs", [](TextBox& b) { return b.erase_text(0, 99); }, "", {}, 0},
        {"an empty range changes nothing", [](TextBox& b) { return b.erase_text(3, 1); }, "abcd", {"ab", "cd"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edits change the box in place, so a case starts from its own copy.
        TextBox b = two_runs();
        EXPECT_EQ(c.edit(b), c.result);
        EXPECT_EQ(b.text, c.text);
        EXPECT_EQ(run_texts(b), c.runs);
    }
    // A box without runs is edited in its text alone; the insert must not create a run as a side
    // effect.
    TextBox plain;
    plain.text = "hello";
    EXPECT_EQ(plain.insert_text(5, "!"), 6u);
    EXPECT_EQ(plain.text, "hello!");
    EXPECT_TRUE(plain.runs.empty());
}

TEST(TextRuns, InsertedRunHasTheDefaultFormat) {
    ModelWindow m;
    TextBox& b = m.edit("", 0);
    b.runs = {run_of("ab", true), run_of("cd", true)};
    b.sync_text_from_runs();
    // Inside a two-byte character the run goes before it.
    EXPECT_EQ(m.w.insert_text_run(b, 2, "X"), 3u);
    EXPECT_EQ(run_texts(b), (std::vector<std::string>{"ab", "X", "cd"}));
    EXPECT_FALSE(b.runs[1].bold);
    TextBox accented;
    // The first character takes bytes 0 and 1, so offset 1 falls in its middle. The insert moves
    // back to 0 and returns 0 + 1 = 1; splitting there would leave two broken halves of UTF-8.
    accented.text = "\xC3\xA9z";
    EXPECT_EQ(m.w.insert_text_run(accented, 1, "X"), 1u);
    EXPECT_EQ(accented.text, "X\xC3\xA9z");
    // An empty plain box takes plain text and no run.
    TextBox empty;
    EXPECT_EQ(m.w.insert_text_run(empty, 0, "hi"), 2u);
    EXPECT_TRUE(empty.runs.empty());
    EXPECT_EQ(empty.text, "hi");
}

TEST(TextRuns, TogglesSplitApplyAndMerge) {
    ModelWindow m;
    // After the text come the caret and the selection anchor: caret 2 and anchor 0 select [0, 2).
    TextBox& b = m.edit("hello", 2, 0);
    m.w.on_command("font.bold");
    EXPECT_EQ(run_texts(m.box()), (std::vector<std::string>{"he", "llo"}));
    EXPECT_TRUE(m.box().runs[0].bold);
    EXPECT_FALSE(m.box().runs[1].bold);
    EXPECT_EQ(m.box().text, "hello");
    // The whole selection is bold now, so the same command turns it off. Both pieces then have
    // equal formats and merge into a single run; the box does not return to having no runs.
    m.w.on_command("font.bold");
    EXPECT_EQ(run_texts(m.box()), (std::vector<std::string>{"hello"}));
    EXPECT_FALSE(m.box().runs[0].bold);
    EXPECT_EQ(m.w.undo_stack.size(), 2u);
    (void)b;

    // Parts of two coloured runs: the run count grows by at most two, and a mixed selection
    // turns superscript on for all of it.
    TextBox& c = m.edit("", 0);
    // The two colours keep the halves from merging, so the run borders after the toggle can be
    // told exactly.
    TextRun red = run_of("aaaa"), blue = run_of("bbbb");
    red.has_color = blue.has_color = true;
    red.color = 0xFFFF0000;
    blue.color = 0xFF0000FF;
    blue.baseline = -0.3f;
    c.runs = {red, blue};
    c.sync_text_from_runs();
    // Caret 6 and anchor 2 select [2, 6), the last two bytes of red and the first two of blue.
    // Both runs are cut once, which turns two runs into four.
    m.w.caret = 6;
    m.w.selection_anchor = 2;
    m.w.on_command("font.super");
    ASSERT_EQ(run_texts(m.box()), (std::vector<std::string>{"aa", "aa", "bb", "bb"}));
    // Of the selected parts one stood at 0 and the other at -0.3. Both end at 0.3: superscript
    // replaces a subscript instead of adding to it. Run 3 lies outside the selection and keeps its
    // -0.3.
    for (size_t i : {1u, 2u}) EXPECT_FLOAT_EQ(m.box().runs[i].baseline, 0.3f);
    EXPECT_FLOAT_EQ(m.box().runs[3].baseline, -0.3f);

    // Without a selection the box-level flag flips.
    m.w.selection_anchor = -1;
    m.w.on_command("font.italic");
    EXPECT_TRUE(m.box().italic);
}

TEST(TextRuns, ShadowKeepsAColourSetBefore) {
    ModelWindow m;
    TextBox& b = m.edit("", 0);
    // The runs differ in bold as well, so they stay apart whatever happens to their shadows, and
    // the indexes 0 and 1 below remain valid.
    TextRun set = run_of("ab"), unset = run_of("cd", true);
    set.shadow_color = 0xFF112233;
    set.shadow_dx = 4;
    // A shadow colour of 0 counts as not set; this is the run that must receive the default
    // values.
    unset.shadow_color = 0;
    b.runs = {set, unset};
    b.sync_text_from_runs();
    m.w.caret = 4;
    m.w.selection_anchor = 0;
    m.w.toggle_active_shadow();
    // The run with a colour keeps it together with its offset of 4, while the other run gets the
    // default colour and a blur of 2. Writing the defaults over the whole selection would lose the
    // user's shadow.
    EXPECT_EQ(m.box().runs[0].shadow_color, 0xFF112233u);
    EXPECT_FLOAT_EQ(m.box().runs[0].shadow_dx, 4);
    EXPECT_EQ(m.box().runs[1].shadow_color, 0x80000000u);
    EXPECT_FLOAT_EQ(m.box().runs[1].shadow_blur, 2);
}

TEST(TextRuns, FontSizeSteps) {
    struct Case {
        float size;
        bool title;
        float step;
        float expected;
    };
    // A size of 0 means that the box has none of its own, and the step starts from a default that
    // depends on is_title: 36 and 18 fit starts of 34 and 20. The other two cases hit the limits:
    // 95 + 2 stops at 96 and 7 - 2 at 6.
    for (const Case& c : std::vector<Case>{{0, true, 2, 36}, {0, false, -2, 18}, {95, false, 2, 96}, {7, false, -2, 6}}) {
        ModelWindow m;
        TextBox& b = m.edit("text", 0);
        b.font_size = c.size;
        b.is_title = c.title;
        m.w.step_active_font_size(c.step);
        EXPECT_FLOAT_EQ(m.box().font_size, c.expected);
    }
    // With a selection the runs get the size and the box keeps its own.
    ModelWindow m;
    // Caret 4 and anchor 2 select "xt", so the box is split into "te" and "xt".
    m.edit("text", 4, 2).font_size = 95;
    m.w.on_command("font.grow");
    EXPECT_FLOAT_EQ(m.box().font_size, 95);
    ASSERT_EQ(m.box().runs.size(), 2u);
    // A run size of 0 defers to the box. The unselected run stays that way, while the selected one
    // starts from the inherited 95 and stops at the limit of 96.
    EXPECT_FLOAT_EQ(m.box().runs[0].font_size, 0);
    EXPECT_FLOAT_EQ(m.box().runs[1].font_size, 96);
}

TEST(TextRuns, ClearFormattingKeepsTextAndPlace) {
    ModelWindow m;
    TextBox& b = m.edit("abc", 0);
    b.x = 0.3f;
    b.bold = true;
    b.align = 2;
    b.hyperlink = "https://example.org";
    // The box text is "abc" already, so the runs can be set without a sync.
    b.runs = {run_of("abc", true)};
    m.w.on_command("font.clearformat");
    EXPECT_EQ(m.box().text, "abc");
    EXPECT_FLOAT_EQ(m.box().x, 0.3f);
    // The runs are removed, not reset one by one, so the text has to survive in the box itself.
    // Alignment and the link count as formatting, the position does not.
    EXPECT_TRUE(m.box().runs.empty());
    EXPECT_FALSE(m.box().bold);
    EXPECT_EQ(m.box().align, 0);
    EXPECT_TRUE(m.box().hyperlink.empty());
}

TEST(Typing, Utf16UnitsAndLoneSurrogates) {
    struct Case {
        const char* name;
        std::vector<uint32_t> units;
        std::string stored;
    };
    // Units arrive one call at a time, so a high half has to be held until its partner comes.
    // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. A
    // letter after a held half drops the half and is stored itself.
    const std::vector<Case> cases = {
        {"a pair is one character", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"a lone low half", {0xDE00}, ""},
        {"a lone high half before a letter", {0xD83D, 'a'}, "a"},
        {"a high half replaced by the next", {0xD83D, 0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"controls and DEL", {8, 13, 27, 127, 0x1F}, ""},
        {"two bytes and three", {0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that a half left waiting in one cannot join the units of
        // the next.
        ModelWindow m;
        m.edit("", 0);
        for (const uint32_t u : c.units) m.w.on_char(u);
        EXPECT_EQ(m.box().text, c.stored);
        // The caret counts UTF-8 bytes, not characters: one pair moves it by 4.
        EXPECT_EQ(m.w.caret, c.stored.size());
    }
}

TEST(Typing, AutocorrectAfterADelimiter) {
    struct Case {
        const char* name;
        std::string before, typed, after;
        uint64_t caret;
        std::array<bool, 4> options{true, true, true, true};  // cap first, fix caps, sentences, typos
    };
    // The prefix "x " keeps the typed word from being the first of the box, so capitalising does
    // not mix with the other corrections. Without it both apply: "teh" becomes "the" and then
    // "The". "alot," is one byte shorter than its replacement, so the caret ends at 8 instead of
    // 7.
    const std::vector<Case> cases = {
        {"a typo mid-sentence", "x ", "teh ", "x the ", 6},
        {"a capital kept", "x ", "Teh.", "x The.", 6},
        {"two initial capitals", "x ", "THe ", "x The ", 6},
        {"a typo of two words", "x ", "alot,", "x a lot,", 8},
        {"the first word of a box", "", "teh ", "The ", 4},
        {"sentences", "", "hello. world ", "Hello. World ", 13},
        {"after a comma nothing", "hello, ", "world ", "hello, world ", 13},
        {"first word without sentences", "", "word ", "Word ", 5, {true, true, false, true}},
        {"all off", "", "teh ", "teh ", 4, {false, false, false, false}},
        {"digits belong to the word", "x ", "2teh ", "x 2teh ", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelWindow m;
        m.w.ac_cap_first = c.options[0];
        m.w.ac_fix_caps = c.options[1];
        m.w.ac_cap_sentence = c.options[2];
        m.w.ac_replace_typos = c.options[3];
        // The prefix is placed directly instead of typed, so no correction runs on it; "hello, "
        // keeps its small h for that reason.
        m.edit(c.before, c.before.size());
        // The cast matters where char is signed: a byte above 127 would otherwise turn into a huge
        // unit.
        for (const char ch : c.typed) m.w.on_char(static_cast<unsigned char>(ch));
        EXPECT_EQ(m.box().text, c.after);
        EXPECT_EQ(m.w.caret, c.caret);
    }
}

TEST(Typing, CaretKeysAndEditingKeys) {
    // Windows virtual-key codes, which on_key expects. Its last argument is Shift.
    constexpr int32_t kLeft = 0x25, kRight = 0x27, kUp = 0x26, kDown = 0x28, kHome = 0x24, kEnd = 0x23,
                      kBack = 0x08, kDelete = 0x2E, kEnter = 0x0D;
    ModelWindow m;
    m.edit("ab\xC3\xA9", 4);
    m.w.on_key(kLeft, false, false);
    EXPECT_EQ(m.w.caret, 2u);
    m.w.on_key(kRight, false, false);
    EXPECT_EQ(m.w.caret, 4u);

    // Shift+Right three times from 2 selects [2, 5); a plain Left then goes to 4.
    m.edit("0123456789", 2);
    // The anchor stays at 2 while the caret moves to 5. The plain Left below starts from that
    // caret, not from the start of the selection, and clears the anchor.
    for (int i = 0; i < 3; ++i) m.w.on_key(kRight, false, true);
    EXPECT_EQ(m.w.selection_start(), 2u);
    EXPECT_EQ(m.w.selection_end(), 5u);
    m.w.on_key(kLeft, false, false);
    EXPECT_EQ(m.w.caret, 4u);
    EXPECT_EQ(m.w.selection_anchor, -1);

    // Lines: Down from column 7 onto a 3-byte line ends there; Down on the last line ends the
    // text; Up on the first goes to 0; Home and End.
    m.edit("abcdefghij\nxyz\nlast line", 7);
    m.w.on_key(kDown, false, false);
    EXPECT_EQ(m.w.caret, 14u);
    m.w.on_key(kDown, false, false);
    EXPECT_EQ(m.w.caret, 18u);
    m.w.on_key(kDown, false, false);
    EXPECT_EQ(m.w.caret, 24u);
    m.w.on_key(kHome, false, false);
    EXPECT_EQ(m.w.caret, 15u);
    m.w.on_key(kUp, false, false);
    EXPECT_EQ(m.w.caret, 11u);
    m.w.on_key(kEnd, false, false);
    EXPECT_EQ(m.w.caret, 14u);
    m.w.caret = 3;
    m.w.on_key(kUp, false, false);
    EXPECT_EQ(m.w.caret, 0u);

    // Backspace at 0 takes no undo entry; one typing run is one entry.
    ModelWindow k;
    k.edit("ab", 0);
    k.w.on_key(kBack, false, false);
    EXPECT_TRUE(k.w.undo_stack.empty());
    EXPECT_EQ(k.box().text, "ab");
    // Delete takes the a, Enter and x go in before the b. The three changes share one undo entry
    // although they come from different keys.
    k.w.on_key(kDelete, false, false);
    k.w.on_key(kEnter, false, false);
    k.w.on_char('x');
    EXPECT_EQ(k.box().text, "\nxb");
    EXPECT_EQ(k.w.undo_stack.size(), 1u);
    // Bytes 0 and 1 are selected, the newline and the x. Backspace erases the selection as a whole
    // and not one character before the caret.
    k.w.caret = 2;
    k.w.selection_anchor = 0;
    k.w.on_key(kBack, false, false);
    EXPECT_EQ(k.box().text, "b");
    EXPECT_EQ(k.w.caret, 0u);
}

TEST(Typing, NotesAndTheOrderOfEscape) {
    constexpr int32_t kBack = 0x08, kDelete = 0x2E, kEnter = 0x0D, kEscape = 0x1B, kTab = 0x09;
    ModelWindow m;
    m.w.notes_editing = true;
    // With undo_pending set the first change takes an undo entry and the following ones join it,
    // so the five edits up to the check leave one entry.
    m.w.undo_pending = true;
    for (const uint32_t u : {uint32_t{'h'}, uint32_t{0xE9}}) m.w.on_char(u);
    m.w.on_key(kEnter, false, false);
    EXPECT_EQ(m.slide().notes, "h\xC3\xA9\n");
    m.w.on_key(kBack, false, false);
    // The first Backspace took the newline; this one takes both bytes of the accented letter.
    m.w.on_key(kBack, false, false);
    EXPECT_EQ(m.slide().notes, "h");
    EXPECT_EQ(m.w.undo_stack.size(), 1u);
    // In the notes Delete removes the last character, as Backspace does.
    m.w.on_key(kDelete, false, false);
    EXPECT_EQ(m.slide().notes, "");
    m.w.on_key(kEscape, false, false);
    EXPECT_FALSE(m.w.notes_editing);

    // Escape ends the drawing tool first and the selection second; Tab indents within 0..8.
    m.edit("text", 0);
    m.w.draw_tool_armed = true;
    m.w.on_key(kEscape, false, false);
    EXPECT_FALSE(m.w.draw_tool_armed);
    // Set by hand, so the Tab steps do not depend on what the Escape above left selected.
    m.w.selected_box = 0;
    const size_t entries = m.w.undo_stack.size();
    // Shift+Tab at level 0 has nothing to take away, so it must not leave an undo entry.
    m.w.on_key(kTab, false, true);
    EXPECT_EQ(m.w.undo_stack.size(), entries);
    // Eight of the ten Tabs raise the level from 0 to 8, with an entry for each. The last two meet
    // the limit and add none.
    for (int i = 0; i < 10; ++i) m.w.on_key(kTab, false, false);
    EXPECT_EQ(m.box().paragraph(0).level, 8) << "the caret's paragraph";
    EXPECT_EQ(m.w.undo_stack.size(), entries + 8);
    // The tool is no longer armed, so this Escape gets as far as the selection.
    m.w.on_key(kEscape, false, false);
    EXPECT_EQ(m.w.selected_box, -1);
}

}  // namespace
}  // namespace kestova::slides::test
