// The review commands: the proofing word rules, suggestions and synonyms; the SHA-256 digest; the
// comparable form of compared texts; and the commands themselves (spelling, thesaurus,
// AutoCorrect, auditing, notes, protection, tracked changes, the signature dialog, Compare and
// Merge) run against the main window with their dialogs answered through the toolkit's test seam.
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calc_support.hpp"
#include "calc_window.hpp"
#include "digest.hpp"
#include "file_commands.hpp"
#include "file_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "main_window.hpp"
#include "proofing_words.hpp"
#include "style_attributes.hpp"
#include "text_helpers.hpp"
#include "workbook_compare.hpp"

namespace kestova::calc::test {
namespace {

// ---- Word rules, suggestions and synonyms ----

TEST(ProofingWords, KnownWordsSuggestionsAndSynonyms) {
    // One letter alone and digits alone pass without a dictionary entry, while a mix of letters
    // and digits such as A1 does not. Case is folded for accented letters too.
    const struct {
        const char* word;
        bool known;
    } words[] = {{"Total", true}, {"TOTAL", true}, {"Regi\xC3\xB3n", true}, {"a\xC3\xB1o", true}, {"AÑO", true},
                 {"x", true},     {"2024", true},  {"A1", false},            {"Q3", false},        {"totl", false}};
    for (const auto& w : words) EXPECT_EQ(is_known_word(w.word), w.known) << w.word;

    const struct {
        const char* word;
        std::vector<std::string> suggestions;
    } cases[] = {
        {"teh", {"de", "del", "el", "en", "get"}},  // all at distance 2, in byte order; "the" comes later
        {"recieve", {}},
        {"", {}},
        {"-", {}},  // folds to nothing
    };
    for (const auto& c : cases) EXPECT_EQ(spelling_suggestions(c.word, 5), c.suggestions) << c.word;
    // "total" is one insertion away from the folded word, so it comes before words that need two
    // edits.
    const std::vector<std::string> totl = spelling_suggestions("Totl", 5);
    ASSERT_FALSE(totl.empty());
    EXPECT_EQ(totl[0], "total");
    // With the limit out of the way the same word has 19 candidates; the five in the table above
    // were cut by the limit, not by a lack of matches.
    EXPECT_EQ(spelling_suggestions("teh", 100).size(), 19u);

    // The order is part of the result, because the synonym dialog is answered by position. The
    // lookup ignores the capital letter.
    EXPECT_EQ(thesaurus_synonyms("Total"), (std::vector<std::string>{"sum", "grand total", "aggregate", "whole", "suma",
                                                                     "total general", "conjunto"}));
    // The literal is split after \xA9 because the f that follows is a hexadecimal digit and would
    // become part of the escape.
    EXPECT_EQ(thesaurus_synonyms("P\xC3\xA9rdida"),
              (std::vector<std::string>{"d\xC3\xA9" "ficit", "merma", "quebranto", "baja"}));
    EXPECT_TRUE(thesaurus_synonyms("zebra").empty());
}

TEST(ProofingWords, WordSpansMatchTheWords) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"don't", {"don", "t"}},
        {"Teh totl", {"Teh", "totl"}},
        {"P\xC3\xA9rdida neta", {"P\xC3\xA9rdida", "neta"}},
        {"end\xC3", {"end"}},              // a lead byte at the end ends the word
        {"a\xE2\x80\xA6" "b", {"a", "b"}},  // other UTF-8 sequences separate words
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_words(c.text), c.words) << c.text;
        // Offsets and lengths are in bytes, not characters. "Pérdida" takes 8 bytes because of its
        // two-byte é, so the span of "neta" starts at 9 and is 4 long.
        const std::vector<WordSpan> spans = word_spans(c.text);
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(spans.size(), c.words.size());
        for (size_t i = 0; i < spans.size(); ++i)
            EXPECT_EQ(std::string(c.text).substr(spans[i].offset, spans[i].length), c.words[i]);
    }
}

// ---- Digest ----

TEST(ReviewDigest, StandardDigestsAndTheirTexts) {
    // The lengths sit around SHA-256's 64-byte blocks. Padding needs one byte and an 8-byte
    // length, so 55 bytes just fill one block (55 + 1 + 8 = 64) and 56 need a second. 63, 64 and
    // 65 surround a full block, and 119 is 64 + 55, filling two blocks exactly.
    const struct {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const Digest d = digest_sha256(c.input.data(), c.input.size());
        EXPECT_EQ(digest_to_hex(d), c.hex) << c.input.size() << " bytes";
        const std::string thumb = thumbprint_text(d.data());
        // 64 hexadecimal digits in groups of four give 16 groups with 15 spaces between them, 79
        // characters and no space at the end.
        ASSERT_EQ(thumb.size(), 79u);
        std::string digits;
        for (size_t i = 0; i < thumb.size(); ++i) {
            // Each group with its space is five characters wide, so the spaces stand at 4, 9, 14
            // and so on.
            if (i % 5 == 4) {
                EXPECT_EQ(thumb[i], ' ');
                continue;
            }
            EXPECT_TRUE((thumb[i] >= '0' && thumb[i] <= '9') || (thumb[i] >= 'A' && thumb[i] <= 'F'));
            // Lowered so that the upper-case thumbprint can be compared with the lower-case
            // hexadecimal text.
            digits += static_cast<char>(std::tolower(static_cast<unsigned char>(thumb[i])));
        }
        EXPECT_EQ(digits, c.hex);
    }
    // A null pointer with length 0 counts as empty input and gives the digest of the empty string.
    EXPECT_EQ(digest_to_hex(digest_sha256(nullptr, 0)), cases[0].hex);
}

// ---- Comparable texts and the collected copy ----

TEST(WorkbookCompare, ComparableFormsAndCollectedCells) {
    // Plain numbers are brought to one spelling, so 1.50 and 1.5 compare equal. A trailing space,
    // a comma, a leading apostrophe or a formula keeps the text as it is. The eleven-digit number
    // loses its last digit, so 12345678901 and 12345678902 have the same form.
    const struct {
        const char* text;
        const char* comparable;
    } cases[] = {
        {"1.50", "1.5"}, {"007", "7"},   {" 7", "7"},       {"1e3", "1000"},     {"1,5", "1,5"},
        {"7 ", "7 "},    {"", ""},       {"=A1+1", "=A1+1"}, {"'007", "'007"},    {"abc", "abc"},
        {"0.1", "0.1"},  {"1/3", "1/3"}, {"-0", "-0"},      {"12345678901", "1.23456789e+10"},
    };
    for (const auto& c : cases) EXPECT_EQ(comparable_text(c.text), c.comparable) << c.text;

    CompareCopy copy;
    // Takes the row before the column, while cell_key takes the column first. Fields not named
    // here stay zero from the braces.
    auto record = [](int32_t sheet, int32_t row, int32_t col, int32_t type, double number, const char* text,
                     const char* formula) {
        kstv_xlsx_cell_ms c{};
        c.sheet = sheet;
        c.row = row;
        c.col = col;
        c.type = type;
        c.number = number;
        c.text = text;
        c.formula = formula;
        return c;
    };
    const kstv_xlsx_cell_ms cells[] = {
        record(0, 2, 1, 1, 1.5, nullptr, nullptr),          // B3 = 1.5
        record(0, 0, 0, 0, 0, "text", nullptr),             // A1 text
        record(0, 4, 3, 0, 0, nullptr, "=A1+1"),            // D5 formula
        record(1, 9, 9, 0, 0, "other sheet", nullptr),      // not the first sheet
        record(0, 1048576, 0, 0, 0, "past the grid", nullptr),
        record(0, 0, 16384, 0, 0, "past the grid", nullptr),
        record(0, 7, 7, 0, 0, "", nullptr),                 // empty: not kept
    };
    // The collector gets the copy as its second argument and adds to it call by call; the cells
    // need not arrive in row order.
    for (const auto& c : cells) compare_collect_cell(&c, &copy);
    EXPECT_EQ(copy.cells.size(), 3u);
    EXPECT_EQ(copy.cells[cell_key(1, 2)], "1.5");
    EXPECT_EQ(copy.cells[cell_key(0, 0)], "text");
    EXPECT_EQ(copy.cells[cell_key(3, 4)], "=A1+1");
    // The extent comes from the kept cells, here D5 at zero-based row 4 and column 3. The skipped
    // records, such as the empty one at row 7, must not widen it.
    EXPECT_EQ(copy.max_row, 4);
    EXPECT_EQ(copy.max_col, 3);
}

// ---- Commands without a window: Trace Precedents, Trace Dependents, Remove Arrows ----

class Auditing : public GridTest {
protected:
    // The base fixture runs first, then English is chosen, because the tests compare status texts
    // literally.
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
    }
    // Gives the start cells in the order the arrows were made, so that the tests can check the
    // order of tracing as well as the cells.
    std::vector<std::string> arrow_tails() const {
        std::vector<std::string> out;
        for (const TracerArrow& a : grid.tracer_arrows) out.push_back(a1(a.from_col, a.from_row));
        return out;
    }
};

TEST_F(Auditing, PrecedentsInOrderAndCut) {
    set("E5", "=SUM(A1:B3)+C1");
    go("E5");
    grid.show_formula_precedents();
    // References are followed in formula order, and a range is walked down each column before the
    // next one starts.
    EXPECT_EQ(arrow_tails(), (std::vector<std::string>{"A1", "A2", "A3", "B1", "B2", "B3", "C1"}));
    for (const TracerArrow& a : grid.tracer_arrows) {
        EXPECT_FALSE(a.dependent);
        EXPECT_EQ(a1(a.to_col, a.to_row), "E5");
    }
    EXPECT_EQ(grid.status_text, "Precedents: A1:B3, C1");

    set("L1", "=A1:J10");
    go("L1");
    grid.show_formula_precedents();
    // A1:J10 has 100 cells but tracing stops at 64 arrows. Ten cells a column put F10 at index 59
    // and G1 at 60, so the last arrow, at 63, starts in G4.
    ASSERT_EQ(grid.tracer_arrows.size(), 64u);
    EXPECT_EQ(arrow_tails()[59], "F10");
    EXPECT_EQ(arrow_tails()[60], "G1");
    EXPECT_EQ(arrow_tails()[63], "G4");
    EXPECT_EQ(grid.status_text, "Precedents: A1:J10") << "the arrow cut adds no ellipsis";

    set("L2", "=A1+B1+C1+D1+E1+F1+G1+H1+I1+$A$1");
    go("L2");
    grid.show_formula_precedents();
    // The status names eight references and then an ellipsis, while arrows are drawn for all ten.
    // A1 appears twice in the formula, the second time as $A$1, and gets an arrow each time.
    EXPECT_EQ(grid.status_text, "Precedents: A1, B1, C1, D1, E1, F1, G1, H1 \xE2\x80\xA6");
    EXPECT_EQ(grid.tracer_arrows.size(), 10u);

    // Absolute references are traced like relative ones.
    set("L3", "=SUM($A$1:$A$2)*B$5");
    go("L3");
    grid.show_formula_precedents();
    EXPECT_EQ(arrow_tails(), (std::vector<std::string>{"A1", "A2", "B5"}));
    // The status repeats the references as written, dollar signs included.
    EXPECT_EQ(grid.status_text, "Precedents: $A$1:$A$2, B$5");
    go("B5");
    grid.show_formula_dependents();
    // B5 is inside the range of L1 and named directly in L3. L2 reads cells of row 1, so it is not
    // listed.
    EXPECT_EQ(grid.status_text, "Dependents: L1, L3");
    go("L2");
    // Traced again to have ten known arrows in place, which the failing traces below must leave
    // alone.
    grid.show_formula_precedents();

    // No formula, and a formula without references: the arrows stay.
    const struct {
        const char* input;
        const char* status;
    } none[] = {{"5", "No formula in the active cell"}, {"", "No formula in the active cell"}, {"=1+2", "No precedents"}};
    for (const auto& c : none) {
        set("M1", c.input);
        go("M1");
        grid.show_formula_precedents();
        EXPECT_EQ(grid.status_text, c.status) << c.input;
        EXPECT_EQ(grid.tracer_arrows.size(), 10u);
    }
}

TEST_F(Auditing, DependentsStopAtEightAndArrowsOutliveSheetSwitches) {
    for (int i = 0; i < 10; ++i) set(("C" + std::to_string(i + 1)).c_str(), "=A1*2");
    set("D1", "=");  // a lone "=" is no formula
    go("A1");
    grid.show_formula_dependents();
    // Ten cells depend on A1, but the search ends after eight. The ellipsis in the status tells
    // that there are more.
    ASSERT_EQ(grid.tracer_arrows.size(), 8u);
    EXPECT_EQ(grid.status_text, "Dependents: C1, C2, C3, C4, C5, C6, C7, C8 \xE2\x80\xA6");
    EXPECT_TRUE(grid.tracer_arrows[0].dependent);
    EXPECT_EQ(a1(grid.tracer_arrows[7].to_col, grid.tracer_arrows[7].to_row), "C8");

    set("F6", "=SUM(A1:C3)");
    go("B2");
    grid.show_formula_dependents();
    // A cell inside a range counts as referenced: B2 lies in A1:C3, though F6 does not name it.
    EXPECT_EQ(grid.status_text, "Dependents: F6");
    go("Z99");
    grid.show_formula_dependents();
    EXPECT_EQ(grid.status_text, "No dependents");
    // A search without a result removes the old arrows here, unlike Trace Precedents, which keeps
    // them.
    EXPECT_TRUE(grid.tracer_arrows.empty());

    go("B2");
    grid.show_formula_dependents();
    grid.add_sheet();
    EXPECT_EQ(grid.tracer_arrows.size(), 1u) << "the arrows belong to the grid";
    // The status depends on whether there was anything to remove, so the second call below answers
    // differently.
    grid.clear_tracer_arrows();
    EXPECT_EQ(grid.status_text, "Arrows removed");
    grid.clear_tracer_arrows();
    EXPECT_EQ(grid.status_text, "No arrows to remove");
}

// ---- Commands on the main window ----

std::string g_open_answer;

// Opens the main window for each test with the file dialog replaced by g_open_answer. Other
// dialogs are answered by keystrokes queued in DialogPlayer, one string for each dialog. The queue
// has to be filled before the command is dispatched, and an empty g_open_answer acts as a
// cancelled file dialog.
class ReviewWindow : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The file commands are shared by the whole process, so the originals are kept here and
        // put back in TearDown. Otherwise the replaced dialog would stay in place for later tests.
        saved_files = file_commands();
        file_commands().ask_path = [](CellGrid&, int32_t, const std::string&) { return g_open_answer; };
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed time zone, so that times written by the tests do
        // not depend on the machine's setting.
        tzset();
        // If the window fails to open, setup ends here, before the next line uses g.
        ASSERT_NO_FATAL_FAILURE(open_main());
        g->autocorrect_enabled = false;  // typed texts stay as typed
    }
    void TearDown() override {
        // Waits for pending saves first, while the window and the test's folder are still needed;
        // the base teardown comes last.
        g->finish_saves(true);
        DialogPlayer::disarm();
        file_commands() = saved_files;
        UiTest::TearDown();
    }
    // Types the text into the active cell and commits it, as the keyboard does.
    void type(const char* a1, const std::string& text) {
        go(a1);
        // Goes through the editor, so the change meets the protection check and the change log
        // like typed input.
        g->begin_edit(text);
        g->commit_edit();
    }
    std::string at() const { return a1_reference(g->cursor_col, g->cursor_row); }
    std::string path(const std::string& name) const { return home.str() + "/" + name; }
    // Saves the workbook as .xlsx at the path and waits for the write.
    void save_as(const std::string& file) {
        g_open_answer = file;
        // The path comes from the replaced dialog, so the answer has to be set beforehand. Waiting
        // for the write lets the caller read or alter the file straight away.
        g->save_xlsx(true);
        g->finish_saves(true);
        ASSERT_EQ(g->file_path, file) << g->status_text;
    }
    FileCommands saved_files;
};

std::string read_bytes(const std::string& path) {
    // Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ReviewWindow, SpellingFixesInPlaceAndOneUndoRestores) {
    set("A1", "totlx totl");
    set("B1", "Teh totl");
    set("A2", "=1+2");
    set("B2", "12");
    // A1: ignore totlx, fix totl (the first suggestion, total), then totlx again: ignore.
    // B1: Teh: fix with the first suggestion (de); then totl: Cancel.
    DialogPlayer::queue({"\n", "\x02\n", "\n", "\x02\n", "\x1b"});
    // Enter takes the first item, which ignores the word, and \x02 moves down one, to the first
    // suggestion. After a fix the cell is checked again from its start, which is why totlx is
    // asked about twice.
    g->dispatch("review.spelling");
    const std::vector<std::string> titles = DialogPlayer::titles();
    EXPECT_EQ(titles, (std::vector<std::string>{"Spelling: totlx", "Spelling: totl", "Spelling: totlx", "Spelling: Teh",
                                                 "Spelling: totl"}));
    // "totl" is also the beginning of "totlx". Replacing the first match in the text would have
    // given "totalx totl".
    EXPECT_EQ(in("A1"), "totlx total") << "the flagged word is fixed where it stands";
    EXPECT_EQ(in("B1"), "de totl");
    // Cancelling ends the check but keeps the fixes made so far, in both cells; the single undo
    // that follows takes them all back.
    EXPECT_EQ(g->status_text, "Check cancelled");
    g->dispatch("edit.undo");
    EXPECT_EQ(in("A1"), "totlx totl");
    EXPECT_EQ(in("B1"), "Teh totl");
    EXPECT_EQ(in("A2"), "=1+2");

    // Every flagged word ignored: the count of fixes is 0.
    DialogPlayer::queue({"\n", "\n", "\n", "\n"});
    g->dispatch("review.spelling");
    EXPECT_EQ(g->status_text, "Spelling: 0 fixed");
    // Two words in each of two cells. The formula in A2 and the number in B2 raise no question.
    EXPECT_EQ(DialogPlayer::titles().size(), 4u);
}

TEST_F(ReviewWindow, SpellingOnSheetsWithNothingToFlag) {
    // An Escape is queued in case a dialog does open: it would be closed, and its title would fail
    // the check below.
    DialogPlayer::queue({"\x1b"});
    g->dispatch("review.spelling");
    // A sheet without any cell gets its own status, distinct from the one for cells that hold no
    // flagged word.
    EXPECT_EQ(g->status_text, "Nothing to check");
    EXPECT_TRUE(DialogPlayer::titles().empty());
    set("A1", "=SUM(B1:B2)");
    set("B1", "4");
    set("C1", "Total Regi\xC3\xB3n");
    g->dispatch("review.spelling");
    EXPECT_EQ(g->status_text, "Spelling OK");
    EXPECT_TRUE(DialogPlayer::titles().empty());
    // A check that changes nothing leaves no undo step.
    EXPECT_TRUE(g->undo_stack.empty());
}

TEST_F(ReviewWindow, ThesaurusReplacesTheFirstWord) {
    set("A1", "P\xC3\xA9rdida neta");
    go("A1");
    DialogPlayer::queue({"\x02\n"});  // the second synonym, merma
    g->dispatch("review.thesaurus");
    EXPECT_EQ(DialogPlayer::titles(), std::vector<std::string>{"Synonyms: P\xC3\xA9rdida"});
    // The synonym goes in as the list spells it, in lower case, and the text after the first word
    // is kept.
    EXPECT_EQ(in("A1"), "merma neta");
    EXPECT_EQ(g->status_text, "Synonym applied");
    g->dispatch("edit.undo");
    EXPECT_EQ(in("A1"), "P\xC3\xA9rdida neta");

    const struct {
        const char* input;
        const char* status;
    } cases[] = {{"=A2", "Select a cell containing a word"},
                 {"", "Select a cell containing a word"},
                 {"zebra crossing", "No synonyms for: zebra"}};
    // None of these inputs reaches the dialog, so no keys are queued. A formula is turned away
    // like an empty cell, even though it contains letters.
    for (const auto& c : cases) {
        set("B1", c.input);
        go("B1");
        g->dispatch("review.thesaurus");
        EXPECT_EQ(g->status_text, c.status) << c.input;
    }
    set("C1", "Total");
    go("C1");
    DialogPlayer::queue({"\x1b"});
    // Cleared first, or the status left from the zebra case would hide whether cancelling writes
    // one.
    g->status_text.clear();
    g->dispatch("review.thesaurus");
    EXPECT_EQ(in("C1"), "Total");
    EXPECT_EQ(g->status_text, "") << "cancel says nothing";
}

TEST_F(ReviewWindow, AutoCorrectFormAddsReplacesAndSwitches) {
    g->autocorrect_enabled = true;
    // Replace " (c) " with x: the built-in rule changes instead of a new one.
    DialogPlayer::queue({"\t (c) \tx\n"});
    g->dispatch("tools.autocorrect");
    EXPECT_EQ(g->status_text, "AutoCorrect rule added");
    // The key is trimmed to "(c)" before the lookup. It matches the first of the 11 rules, so the
    // list does not grow and the rule keeps its place.
    ASSERT_EQ(g->autocorrect_list.size(), 11u);
    EXPECT_EQ(g->autocorrect_list[0], (std::pair<std::string, std::string>{"(c)", "x"}));
    DialogPlayer::queue({"\tbrb\tbe right back\n"});
    g->dispatch("tools.autocorrect");
    // An unknown key is added at the end, giving 12.
    ASSERT_EQ(g->autocorrect_list.size(), 12u);
    EXPECT_EQ(g->autocorrect_list.back().second, "be right back");
    DialogPlayer::queue({"\x01\n"});  // clears the check box, nothing to add
    g->dispatch("tools.autocorrect");
    EXPECT_EQ(g->status_text, "AutoCorrect off");
    EXPECT_FALSE(g->autocorrect_enabled);
    DialogPlayer::queue({"\x1b"});
    g->dispatch("tools.autocorrect");
    // Escape must leave the switch as the previous form set it.
    EXPECT_FALSE(g->autocorrect_enabled);
    EXPECT_EQ(g->status_text, "AutoCorrect off");
}

TEST_F(ReviewWindow, ErrorCheckingListsFormulaErrorsOnly) {
    set("B7", "=1/0");
    set("A1", "'#not an error");
    set("C2", "=1+1");
    set("D1", "=SEQUENCE(2)/0");  // spills two errors: only the formula's own cell is listed
    DialogPlayer::queue({"\n"});
    g->dispatch("fx.errcheck");
    ASSERT_EQ(DialogPlayer::titles(), std::vector<std::string>{"Error Checking"}) << g->status_text;
    // The list runs by row, so D1 in row 1 comes before B7 although B7 was entered first. Enter on
    // an entry moves the cursor to its cell.
    EXPECT_EQ(at(), "D1");
    DialogPlayer::queue({"\x02\n"});
    g->dispatch("fx.errcheck");
    EXPECT_EQ(at(), "B7") << "the second entry: D2 holds no formula of its own";
    set("D1", "");
    set("B7", "1");
    // With both errors gone the command reports in the status instead of showing an empty list.
    g->dispatch("fx.errcheck");
    EXPECT_EQ(g->status_text, "No formula errors");
}

TEST_F(ReviewWindow, NotesPromptTellsCancelFromAnEmptyAnswer) {
    go("B2");
    DialogPlayer::queue({"first note\n"});
    g->dispatch("ins.comment");
    EXPECT_EQ(g->notes[cell_key(1, 1)], "first note");
    g->note_authors[cell_key(1, 1)] = "me";  // as a workbook file gives it
    // The number of undo steps is taken after the first note, which adds its own step.
    const size_t undo = g->undo_stack.size();
    DialogPlayer::queue({"changed\x1b"});
    g->dispatch("ins.comment");
    EXPECT_EQ(g->notes[cell_key(1, 1)], "first note");
    EXPECT_EQ(g->undo_stack.size(), undo) << "a cancelled prompt takes no undo step";
    DialogPlayer::queue({"\x08\n"});  // the selected text removed, then confirmed empty
    g->dispatch("ins.comment");
    EXPECT_EQ(g->notes.count(cell_key(1, 1)), 0u);
    EXPECT_EQ(g->note_authors.count(cell_key(1, 1)), 0u) << "a removed note takes its author along";
    // One undo has to bring back both the text and the author, which are stored in separate maps
    // under the same key.
    g->dispatch("edit.undo");
    EXPECT_EQ(g->notes[cell_key(1, 1)], "first note");
    EXPECT_EQ(g->note_authors[cell_key(1, 1)], "me");
    // A text of 600 characters is refused whole. The old note stays, and nothing is cut to fit.
    DialogPlayer::queue({std::string(600, 'n') + "\n"});  // too long for the note: refused
    g->dispatch("ins.comment");
    EXPECT_EQ(g->notes[cell_key(1, 1)], "first note");
    // The literal is split because e and d are hexadecimal digits and would be swallowed by \x08.
    DialogPlayer::queue({"\x08" "edited\n"});
    g->dispatch("ins.comment");
    EXPECT_EQ(g->notes[cell_key(1, 1)], "edited");
    EXPECT_EQ(g->note_authors[cell_key(1, 1)], "me") << "an edited note keeps its author";
}

TEST_F(ReviewWindow, ProtectionRefusesEditsButNotNotes) {
    set("A1", "keep");
    set("A2", "below");
    // The answer becomes the password, with its capital letter; the attempt with "abc" further
    // down fails because case counts.
    DialogPlayer::queue({"Abc\n"});
    g->dispatch("review.protectsheet");
    EXPECT_EQ(g->status_text, "Sheet protected");
    ASSERT_TRUE(g->sheet_protected);
    // The status is emptied before each later attempt, so that every edit has to produce this text
    // itself.
    const char* refused = "The sheet is protected. Unprotect it to edit.";
    type("A1", "typed");
    EXPECT_EQ(g->status_text, refused);
    g->status_text.clear();
    kstv_ui_clipboard_set_text("pasted", 6);
    go("A1");
    g->dispatch("edit.paste");
    EXPECT_EQ(g->status_text, refused);
    g->status_text.clear();
    go("A1");
    // Extends the selection to A2, so that filling down would overwrite "below" if the guard let
    // it through.
    g->extend_selection_to(0, 1);
    g->fill_down();
    EXPECT_EQ(g->status_text, refused);
    g->status_text.clear();
    go("A1");
    g->dispatch("cells.delrow");
    EXPECT_EQ(g->status_text, refused);
    EXPECT_EQ(in("A1"), "keep");
    EXPECT_EQ(in("A2"), "below");
    DialogPlayer::queue({"a note\n"});
    g->dispatch("ins.comment");
    EXPECT_EQ(g->notes[cell_key(0, 0)], "a note") << "notes are not guarded";

    DialogPlayer::queue({"abc\n"});
    g->dispatch("review.protectsheet");
    EXPECT_EQ(g->status_text, "Incorrect password");
    EXPECT_TRUE(g->sheet_protected);
    DialogPlayer::queue({"Abc\n"});
    g->dispatch("review.protectsheet");
    EXPECT_EQ(g->status_text, "Sheet unprotected");
    EXPECT_FALSE(g->sheet_protected);
    // Unprotecting forgets the password, so it cannot linger into the next protection.
    EXPECT_TRUE(g->protect_password.empty());

    // Cancelling the Protect prompt protects without a password; the next call unprotects at once.
    DialogPlayer::queue({"\x1b"});
    g->dispatch("review.protectsheet");
    EXPECT_TRUE(g->sheet_protected);
    // No answers are queued: without a password the command has to unprotect without asking.
    DialogPlayer::queue({});
    g->dispatch("review.protectsheet");
    EXPECT_FALSE(g->sheet_protected);
    EXPECT_EQ(g->status_text, "Sheet unprotected");
}

TEST_F(ReviewWindow, ProtectionFollowsEachSheet) {
    DialogPlayer::queue({"one\n"});
    g->dispatch("review.protectsheet");
    // The new sheet becomes active and starts unprotected. The grid's flag and password describe
    // the active sheet, so each switch has to store and reload them.
    g->add_sheet();
    EXPECT_FALSE(g->sheet_protected);
    g->switch_sheet(0);
    EXPECT_TRUE(g->sheet_protected);
    EXPECT_EQ(g->protect_password, "one");
}

TEST_F(ReviewWindow, ReviewChangesAcceptsAndRejectsAcrossSheets) {
    g->track_changes = true;
    type("A1", "x");
    type("A1", "y");
    // Both edits of A1 fall into one entry, whose label shows the state before the first and after
    // the last.
    ASSERT_EQ(g->change_log.size(), 1u);
    EXPECT_EQ(g->change_label(g->change_log[0]), "Sheet1!A1:  \"(empty)\" -> \"y\"");
    g->spanish = true;
    // The word for an empty cell is chosen when the label is made, not when the change is logged,
    // so it follows the interface language.
    EXPECT_EQ(g->change_label(g->change_log[0]), "Sheet1!A1:  \"(vac\xC3\xADo)\" -> \"y\"");
    g->spanish = false;
    g->add_sheet();  // Sheet2, active
    type("B2", "two");
    g->switch_sheet(0);
    // The list shows both; Reject (the second item of the menu) on the Sheet2 entry; then Escape.
    DialogPlayer::queue({"\x02\n\x0e\x02\x02\n", "\x1b"});
    // \x02 and Enter choose the second entry. After \x0e, one \x02 and Enter would accept it and
    // two reject it. The list then opens again and the second answer closes it.
    g->dispatch("review.acceptchanges");
    ASSERT_GE(DialogPlayer::titles().size(), 1u);
    EXPECT_EQ(DialogPlayer::titles()[0], "Review changes (Enter = accept/reject)");
    EXPECT_EQ(g->active_sheet, 1) << "Reject goes to the entry's sheet";
    // Reject writes back the entry's earlier content, which was empty.
    EXPECT_EQ(in("B2"), "");
    EXPECT_EQ(at(), "B2");
    ASSERT_EQ(g->change_log.size(), 1u);
    // Undo returns the rejected text to the cell, but the entry stays out of the log.
    g->dispatch("edit.undo");
    EXPECT_EQ(in("B2"), "two");
    EXPECT_EQ(g->change_log.size(), 1u) << "the restoration is not logged";
    // Accept the last one: the log is empty and the command says so.
    DialogPlayer::queue({"\n\x0e\x02\n"});
    g->dispatch("review.acceptchanges");
    EXPECT_TRUE(g->change_log.empty());
    EXPECT_EQ(g->status_text, "No pending changes");
}

TEST_F(ReviewWindow, RejectAfterSheetDeletionStaysOnItsSheet) {
    g->add_sheet();
    g->add_sheet();  // Sheet1, Sheet2, Sheet3
    g->track_changes = true;
    g->switch_sheet(0);
    type("A1", "on one");
    g->switch_sheet(2);
    type("C3", "on three");
    g->switch_sheet(1);
    // Sheet3 moves from index 2 to 1. Log entries name their sheet by a lasting id, so they must
    // not end up pointing at a neighbour.
    g->delete_sheet(0);  // Sheet2 and Sheet3 remain, at 0 and 1
    ASSERT_EQ(g->sheets.size(), 2u);
    const std::string book = path("book.xlsx");
    save_as(book);
    // The name is gone with the sheet, so the label starts with the bare exclamation mark. The
    // entry itself stays in the log.
    EXPECT_EQ(g->change_label(g->change_log[0]), "!A1:  \"(empty)\" -> \"on one\"");
    EXPECT_EQ(g->change_label(g->change_log[1]), "Sheet3!C3:  \"(empty)\" -> \"on three\"");
    const std::string side = read_bytes(sidecar_path(book));
    // The sidecar stores positions: -1 for a sheet that no longer exists and 1 for the present
    // place of Sheet3.
    EXPECT_NE(side.find("\"sheet\": -1"), std::string::npos) << side;
    EXPECT_NE(side.find("\"sheet\": 1"), std::string::npos) << side;

    // The entry of the deleted sheet: Reject writes nothing, says so and keeps it.
    DialogPlayer::queue({"\n\x0e\x02\x02\n", "\x1b"});
    g->dispatch("review.acceptchanges");
    EXPECT_EQ(g->status_text, "The sheet of this change no longer exists");
    EXPECT_EQ(g->change_log.size(), 2u);
    // A1 is checked on both remaining sheets, since a reject aimed at the old index 0 would have
    // written into Sheet2.
    for (size_t s = 0; s < g->sheets.size(); ++s)
        EXPECT_EQ(read_api_string(&kstv_sheet_cell_input, g->sheets[s]->sheet, 0, 0), "") << s;
    // The Sheet3 entry still rejects into Sheet3.
    DialogPlayer::queue({"\x02\n\x0e\x02\x02\n", "\x1b"});
    g->dispatch("review.acceptchanges");
    // Checked by name because the index has shifted since the edit.
    EXPECT_EQ(g->sheets[static_cast<size_t>(g->active_sheet)]->name, "Sheet3");
    EXPECT_EQ(in("C3"), "");
    ASSERT_EQ(g->change_log.size(), 1u);
    // Accept removes the deleted sheet's entry.
    DialogPlayer::queue({"\n\x0e\x02\n"});
    g->dispatch("review.acceptchanges");
    EXPECT_TRUE(g->change_log.empty());
}

TEST_F(ReviewWindow, ChangeLogRoundTripsThroughTheSidecar) {
    g->add_sheet();
    g->track_changes = true;
    g->switch_sheet(1);
    type("D4", "later");
    type("A1", "x");
    const std::string book = path("log.xlsx");
    save_as(book);
    const std::vector<TrackedChange> written = g->change_log;
    const int32_t seq = g->change_seq;
    // The log, the counter and the switch are reset, so that what is found after opening must come
    // from the file.
    g->change_log.clear();
    g->change_seq = 0;
    g->track_changes = false;
    ASSERT_TRUE(g->open_path(book));
    ASSERT_EQ(g->change_log.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        // The sheet is compared by its position, because the stored form is an index that has to
        // be resolved to a sheet of the opened workbook.
        EXPECT_EQ(g->sheet_index_of(g->change_log[i].sheet_uid), 1);
        EXPECT_EQ(g->change_log[i].after, written[i].after);
        EXPECT_EQ(g->change_log[i].seq, written[i].seq);
    }
    // The counter is restored too, so that new entries are numbered after the loaded ones.
    EXPECT_EQ(g->change_seq, seq);
    EXPECT_TRUE(g->track_changes);
}

std::string sha256sum_of(const std::string& file) {
    // Uses the system's sha256sum as a second opinion, so that the digest is not checked against
    // the code that computed it. The path is quoted for the shell.
    const std::string command = "sha256sum '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[256] = {};
    const char* got = fgets(line, sizeof line, pipe);
    pclose(pipe);
    // The 64 hexadecimal digits come first in the output line, before the file name. No output
    // gives an empty string.
    return got == nullptr ? std::string() : std::string(line).substr(0, 64);
}

TEST_F(ReviewWindow, SignatureRecordsTheFileDigestAndSeesChanges) {
    // Never saved: only Close.
    DialogPlayer::queue({"\n"});
    g->dispatch("file.signature");
    ASSERT_EQ(DialogPlayer::titles().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. A
    // message box is recorded as its title, a line break and its text.
    EXPECT_EQ(DialogPlayer::titles()[0].rfind("Digital Signature\nSave the workbook (Save XLSX) before signing it.", 0), 0u);
    EXPECT_TRUE(g->props.sig_hash.empty());

    set("A1", "signed");
    const std::string book = path("signed.xlsx");
    save_as(book);
    g->props.author = "Ana";
    // Sign Document, the signer prompt pre-filled with the author confirmed as it is, the message box.
    DialogPlayer::queue({"\n", "\n", "\n"});
    g->dispatch("file.signature");
    // One dialog to choose signing, one for the signer and one for the confirmation. The prompt is
    // filled from the author set above, so Enter alone accepts "Ana".
    ASSERT_EQ(DialogPlayer::titles().size(), 3u);
    EXPECT_NE(DialogPlayer::titles()[0].find("Status: Not signed"), std::string::npos);
    EXPECT_EQ(DialogPlayer::titles()[1], "Sign Document");
    EXPECT_EQ(g->props.sig_signer, "Ana");
    // The sum is taken after signing and still agrees: the signature goes to the sidecar, and the
    // workbook file itself stays as it was.
    EXPECT_EQ(g->props.sig_hash, sha256sum_of(book));
    EXPECT_EQ(g->props.sig_when.size(), 16u);
    EXPECT_EQ(g->status_text, "Document signed");
    const std::string side = read_bytes(sidecar_path(book));
    EXPECT_NE(side.find("\"sigHash\": \"" + g->props.sig_hash + "\""), std::string::npos);

    // Once the workbook can be signed, Close is the second choice, so a \x02 comes first. For an
    // unsaved workbook Enter alone closes the dialog.
    DialogPlayer::queue({"\x02\n"});  // Close
    g->dispatch("file.signature");
    EXPECT_NE(DialogPlayer::titles()[0].find("Signed by: Ana\nDate: "), std::string::npos);
    EXPECT_NE(DialogPlayer::titles()[0].find("Integrity: signature matches the file."), std::string::npos);

    set("A1", "edited");
    // Saving writes new bytes while the recorded digest stays, and the dialog compares the two
    // each time it opens.
    save_as(book);
    DialogPlayer::queue({"\x02\n"});
    g->dispatch("file.signature");
    EXPECT_NE(DialogPlayer::titles()[0].find("Integrity: file changed since it was signed."), std::string::npos);

    // Removed before the command: the save-first text again.
    std::filesystem::remove(book);
    // The second answer is there to be used if a signer prompt should open by mistake. The earlier
    // signature must survive as well.
    DialogPlayer::queue({"\n", "someone\n"});
    g->dispatch("file.signature");
    ASSERT_EQ(DialogPlayer::titles().size(), 1u) << "Close is the only choice: no signer prompt";
    EXPECT_NE(DialogPlayer::titles()[0].find("before signing it"), std::string::npos);
    EXPECT_EQ(g->props.sig_signer, "Ana");
}

TEST_F(ReviewWindow, SignatureFailuresChangeNoField) {
    set("A1", "v");
    const std::string book = path("fail.xlsx");
    save_as(book);
    // A copy of all properties from before the attempt, against which the signature fields are
    // compared after it fails.
    const DocProperties before = g->props;

    // The file disappears while the signer prompt is open.
    DialogPlayer::hook() = [book] { std::filesystem::remove(book); };
    // The literal is split because B, e and a are hexadecimal digits and would run into \x0f.
    DialogPlayer::queue({"\n", "\x0f" "Bea\n", "\n"});
    g->dispatch("file.signature");
    ASSERT_EQ(DialogPlayer::titles().size(), 3u);
    // The third dialog is the failure message, not the signer prompt again.
    EXPECT_EQ(DialogPlayer::titles()[2], "Digital Signature");
    EXPECT_EQ(g->props.sig_signer, before.sig_signer);
    EXPECT_EQ(g->props.sig_hash, before.sig_hash);
    EXPECT_NE(g->status_text, "Document signed");

    // The sidecar cannot be written: a folder stands at its path.
    save_as(book);
    std::filesystem::create_directory(sidecar_path(book));
    // The hook must go, or it would remove the workbook again and this would repeat the first
    // failure.
    DialogPlayer::hook() = nullptr;
    DialogPlayer::queue({"\n", "Bea\n", "\n"});
    g->status_text.clear();
    g->dispatch("file.signature");
    ASSERT_EQ(DialogPlayer::titles().size(), 3u);
    // The fields in memory are empty after the failed write, so the dialog cannot show a signature
    // that is not on disk.
    EXPECT_TRUE(g->props.sig_signer.empty());
    EXPECT_TRUE(g->props.sig_hash.empty());
    EXPECT_TRUE(g->props.sig_when.empty());
    EXPECT_NE(g->status_text, "Document signed");

    // An empty signer signs nothing.
    std::filesystem::remove(sidecar_path(book));
    // No author is set in this test, so the prompt starts empty and Enter confirms an empty name.
    DialogPlayer::queue({"\n", "\n"});
    g->dispatch("file.signature");
    EXPECT_TRUE(g->props.sig_hash.empty());
}

// A one-sheet workbook of texts written by the project's own writer.
void write_book(const std::string& file, const std::vector<std::tuple<int32_t, int32_t, std::string>>& cells) {
    std::vector<kstv_xlsx_cell> records;
    // Bound by reference on purpose: the records keep pointers into these strings, and a copy in
    // the loop would be gone before the export reads them. The tuples hold the column first, then
    // the row.
    for (const auto& [col, row, text] : cells) {
        kstv_xlsx_cell c{};
        c.row = row;
        c.col = col;
        // A text starting with = goes into the formula field, any other into the text field; the
        // empty check comes before the first character is read.
        if (!text.empty() && text[0] == '=') c.formula = text.c_str();
        else c.text = text.c_str();
        records.push_back(c);
    }
    kstv_error err{};
    ASSERT_EQ(kstv_fmt_export_xlsx(file.c_str(), "Sheet1", records.data(), static_cast<int32_t>(records.size()), &err),
              KSTV_OK)
        << err.message;
}

TEST_F(ReviewWindow, CompareAndMergeWithASavedCopy) {
    set("A1", "1.50");
    set("B1", "007");
    set("C2", "=A1+1");
    set("A3", "text");
    const std::string book = path("same.xlsx");
    save_as(book);
    g_open_answer = book;
    // Compared with its own saved copy the sheet must show nothing, although 1.50 and 007 may be
    // stored as numbers in the file.
    g->dispatch("review.compare");
    EXPECT_EQ(g->status_text, "No differences");

    const std::string other = path("other.xlsx");
    // 1.5 and 7 match the sheet's 1.50 and 007 in their comparable form, so A1 and B1 are not
    // among the differences.
    write_book(other, {{0, 0, "1.5"}, {1, 0, "7"}, {2, 1, "=A1+2"}, {3, 4, "new"}, {1, 5, "late"}});
    g_open_answer = other;
    g->dispatch("review.compare");
    EXPECT_EQ(g->status_text, "Compare: 4 difference(s)");  // C2, A3 (cleared), D5, B6
    // The cursor goes to the first difference by row: C2 lies above A3.
    EXPECT_EQ(at(), "C2");
    // Compare changes no cell; the text stays until the merge below.
    EXPECT_EQ(in("A3"), "text");

    // Merge asks for a file as well and gets the same answer. A cell missing in the other file is
    // cleared, which is why A3 counts as updated.
    g->dispatch("review.merge");
    EXPECT_EQ(g->status_text, "Merged: 4 cell(s) updated");
    EXPECT_EQ(in("C2"), "=A1+2");
    EXPECT_EQ(in("A3"), "");
    EXPECT_EQ(in("D5"), "new");
    EXPECT_EQ(in("B6"), "late");
    // One undo takes back all four cells, including the one the merge had emptied.
    g->dispatch("edit.undo");
    EXPECT_EQ(in("C2"), "=A1+1");
    EXPECT_EQ(in("A3"), "text");
    EXPECT_EQ(in("D5"), "");

    g_open_answer.clear();  // cancelled dialog: nothing at all
    g->status_text = "before";
    g->dispatch("review.compare");
    EXPECT_EQ(g->status_text, "before");
}

TEST_F(ReviewWindow, CompareReadsOnlyTheFirstSheet) {
    const std::string other = path("two.xlsx");
    const char* names[] = {"First", "Second"};
    // The zeroed records put the first cell at A1 of the first sheet. The second is A4 of the
    // other sheet and would count as a difference if it were read.
    kstv_xlsx_cell_ms cells[2] = {};
    cells[0].sheet = 0;
    cells[0].text = "one";
    cells[1].sheet = 1;
    cells[1].row = 3;
    cells[1].text = "second sheet";
    kstv_error err{};
    ASSERT_EQ(kstv_fmt_export_xlsx_multi(other.c_str(), names, 2, cells, 2, &err), KSTV_OK) << err.message;
    // The added sheet is active and receives the text, while Sheet1 stays empty. The result
    // therefore also shows that the active sheet is compared, not the workbook's first.
    g->add_sheet();
    set("A1", "one");
    g_open_answer = other;
    g->dispatch("review.compare");
    EXPECT_EQ(g->status_text, "No differences");
}

TEST_F(ReviewWindow, HostileWorkbooksToCompare) {
    // One cell at XFD1048576 against an empty sheet: one difference, found without a dense walk.
    const std::string far = path("far.xlsx");
    // The zero-based last column and row. Visiting each cell up to there would mean 16384 times
    // 1048576, about 17 billion steps.
    write_book(far, {{16383, 1048575, "corner"}});
    g_open_answer = far;
    const auto start = std::chrono::steady_clock::now();
    g->dispatch("review.compare");
    // A generous bound that does not measure speed: a walk over the stored cells stays far below
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(g->status_text, "Compare: 1 difference(s)");
    EXPECT_EQ(at(), "XFD1048576");

    set("A1", "kept");
    // The damaged files are cut from a valid one, so that some of them begin like a real package
    // and fail later on.
    const std::string good = read_bytes(far);
    const struct {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"truncated.xlsx", good.substr(0, good.size() / 2)},
        {"header.xlsx", good.substr(0, 30)},
        {"junk.xlsx", std::string("PK\x03\x04 this is not a package")},
        {"empty.xlsx", ""},
    };
    for (const auto& b : bad) {
        const std::string file = path(b.name);
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the command opens the file.
        std::ofstream(file, std::ios::binary) << b.bytes;
        g_open_answer = file;
        // Merge is used because it could alter the sheet: a file read as empty would have cleared
        // A1.
        g->dispatch("review.merge");
        EXPECT_EQ(g->status_text, "Could not open the file to compare") << b.name;
        EXPECT_EQ(in("A1"), "kept");
    }
    g_open_answer = path("missing.xlsx");
    g->dispatch("review.compare");
    EXPECT_EQ(g->status_text, "Could not open the file to compare");
}

TEST_F(ReviewWindow, SpanishTexts) {
    // Switched after the window has opened; the commands choose their texts when they run.
    g->spanish = true;
    g->dispatch("audit.remove_arrows");
    EXPECT_EQ(g->status_text, "Sin flechas que quitar");
    set("A1", "5");
    go("A1");
    g->dispatch("audit.precedents");
    EXPECT_EQ(g->status_text, "Sin f\xC3\xB3rmula en la celda activa");
    g->track_changes = true;
    type("B1", "nuevo");
    DialogPlayer::queue({"\x1b"});
    g->dispatch("review.acceptchanges");
    EXPECT_EQ(DialogPlayer::titles(), std::vector<std::string>{"Revisar cambios (Enter=aceptar/rechazar)"});
    DialogPlayer::queue({"\n"});
    // The workbook has no file yet, so Enter on Close is enough.
    g->dispatch("file.signature");
    EXPECT_EQ(DialogPlayer::titles()[0].rfind("Firma digital\nGuarde el libro", 0), 0u);
    set("C1", "teh");
    DialogPlayer::queue({"\x02\n"});
    g->dispatch("review.spelling");
    // The literal is split because the a after \xAD is a hexadecimal digit.
    EXPECT_EQ(DialogPlayer::titles(), std::vector<std::string>{"Ortograf\xC3\xAD" "a: teh"});
    // The same first suggestion as in English, since both languages share one word list.
    EXPECT_EQ(in("C1"), "de");
    EXPECT_EQ(g->status_text, "Ortograf\xC3\xAD" "a: 1 corregida(s)");
}

}  // namespace
}  // namespace kestova::calc::test
