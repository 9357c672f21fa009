// The review commands through the program's window: tracked changes recorded by typing and
// deleting, then accepted or rejected; compare and merge against another .docx; the spelling and
// repeated-word check; the thesaurus.
#include "docx_files.hpp"
#include "review_support.hpp"
#include "support/scoped_env.hpp"

namespace kestova::writer::test {
namespace {

// Tests act on the window's own editor through e() and on its commands through `w`. The helpers
// place the caret and build a second document to compare with.
class ReviewCommandsTest : public ReviewTest {
protected:
    void set_caret(int32_t p, int32_t o) {
        // A selection left by an earlier step is dropped before the caret is placed, so the next
        // edit starts from the caret alone.
        e().clear_selection();
        e().set_caret(p, o);
    }
    // A .docx of these paragraphs, written by the program's own writer from a second editor.
    std::string docx(const std::string& name, const std::vector<std::string>& paras) {
        // A separate editor keeps the document open in the window untouched while the other file
        // is written.
        TextEditor other;
        EXPECT_TRUE(other.init());
        fill(other, paras);
        const std::string path = at("Documents/" + name);
        EXPECT_TRUE(export_docx(other, path)) << path;
        return path;
    }
};

TEST_F(ReviewCommandsTest, TypedAndDeletedTextIsRecordedAndRejected) {
    fill(e(), {"abcdef"});
    w->on_command("rev.track");
    EXPECT_EQ(last_message(), "Track Changes ON: new edits are recorded and marked in red.");
    EXPECT_TRUE(e().show_markup);
    set_caret(0, 6);
    for (const char c : std::string("XYZ")) e().on_char(static_cast<unsigned char>(c));
    // Three keystrokes in a row grow one record instead of making three, so a single reject takes
    // the whole of XYZ out again.
    ASSERT_EQ(e().tracked_changes.size(), 1u);
    EXPECT_EQ(e().tracked_changes[0].text, "XYZ");
    w->on_command("rev.change.reject");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"abcdef"}));
    EXPECT_TRUE(e().tracked_changes.empty());
    EXPECT_EQ(e().selected_change, -1);
    // A rejected deletion comes back where it was, and the undoing edit is not recorded.
    e().do_erase(0, 2, 2);
    // Erasing two characters at offset 2 took out "cd". The record keeps that offset, which is
    // where reject puts the text back to give abcdef again.
    ASSERT_EQ(e().tracked_changes.size(), 1u);
    EXPECT_FALSE(e().tracked_changes[0].inserted);
    EXPECT_EQ(e().tracked_changes[0].offset, 2);
    w->on_command("rev.change.reject");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"abcdef"}));
    EXPECT_TRUE(e().tracked_changes.empty());
    // An insertion whose text is erased afterwards goes with it; reject then has nothing to do.
    e().do_insert(0, 0, "QQ", 2);
    // With tracking suspended the erase adds no deletion record of its own, so the empty list
    // below shows that the insertion's record went with its text. The flag has to be cleared
    // afterwards or later edits would go unrecorded.
    e().tracking_suspended = true;
    e().do_erase(0, 0, 2);
    e().tracking_suspended = false;
    EXPECT_TRUE(e().tracked_changes.empty());
    w->on_command("rev.change.reject");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"abcdef"}));
}

TEST_F(ReviewCommandsTest, WalkingAcceptingAndTheLock) {
    fill(e(), {"one", "two", "three"});
    e().track_changes = true;
    // One insertion in each paragraph gives three separate records, in paragraph order.
    for (int32_t p : {0, 1, 2}) e().do_insert(p, 0, "x", 1);
    ASSERT_EQ(e().tracked_changes.size(), 3u);
    std::vector<int32_t> seen;
    // Four steps over three records show the wrap from the last back to the first.
    for (int i = 0; i < 4; ++i) {
        w->on_command("rev.change.next");
        seen.push_back(e().selected_change);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 0}));
    // Going back with nothing selected starts from the end of the list, and the caret follows to
    // that change's paragraph.
    e().selected_change = -1;
    w->on_command("rev.change.prev");
    EXPECT_EQ(e().selected_change, 2);
    int32_t p = 0, o = 0;
    e().caret(&p, &o);
    EXPECT_EQ(p, 2);
    // With no selection accept takes the first record; the text stays.
    e().selected_change = -1;
    w->on_command("rev.change.accept");
    ASSERT_EQ(e().tracked_changes.size(), 2u);
    // The record of paragraph 0 is gone, so the one for paragraph 1 has moved to the front:
    // indexes into the list shift after an accept.
    EXPECT_EQ(e().tracked_changes[0].paragraph, 1);
    EXPECT_EQ(paragraphs(*w)[0], "xone");
    // Locked, "rev.track" changes nothing.
    w->on_command("rev.track.lock");
    EXPECT_EQ(last_message(), "Tracking locked: Track Changes cannot be turned off.");
    w->on_command("rev.track");
    EXPECT_TRUE(e().track_changes);
    EXPECT_EQ(last_message(), "Track Changes is locked (Lock Tracking).");
    // This command acts on the same lock as "rev.track.lock", so here it releases it.
    w->on_command("rev.protect");
    EXPECT_FALSE(e().tracking_locked);
    EXPECT_EQ(last_message(), "Tracking unlocked.");
    // The first call shows the markup because this test set `track_changes` directly, without the
    // "rev.track" command that also turns markup on. The count of 2 is the three insertions less
    // the accepted one.
    w->on_command("rev.track.show");
    EXPECT_EQ(last_message(), "Markup shown: recorded changes are marked in the margin (2 pending).");
    w->on_command("rev.track.show");
    EXPECT_EQ(last_message(), "Markup hidden: the document is shown as final text.");
}

TEST_F(ReviewCommandsTest, CompareCountsAndMergeAppendsAsTrackedInsertions) {
    // Against A and B, the other document has C twice and an empty paragraph. Both Cs count and
    // the empty one does not, hence 2 there and 1 here, for B.
    const std::string other = docx("other.docx", {"A", "", "C", "C"});
    fill(e(), {"A", "B"});
    {
        // The script has to exist before the command runs, because the command opens the chooser
        // that it answers. The block ends its life before the next script is made.
        DialogScript script({type_text_and_accept(other)});
        w->on_command("rev.compare");
    }
    EXPECT_EQ(last_title(), "Compare Documents");
    EXPECT_EQ(last_message(), "Comparison (by paragraph):\nOnly in the other document: 2\nOnly in this document: 1\n\n"
                              "Use Merge Documents to bring the differences in as tracked changes.");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"A", "B"}));
    {
        DialogScript script({type_text_and_accept(other)});
        w->on_command("rev.merge");
    }
    EXPECT_EQ(last_message(), "Paragraphs merged as tracked changes: 2.\nUse Accept/Reject to review them.");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"A", "B", "C", "C"}));
    ASSERT_EQ(e().tracked_changes.size(), 2u);
    // The last merged paragraph is left selected, so the reject below acts on the second C. The
    // merge also turned tracking and markup on, which the test had not done.
    EXPECT_EQ(e().selected_change, 1);
    EXPECT_TRUE(e().track_changes && e().show_markup);
    // Rejecting one leaves its paragraph, empty.
    w->on_command("rev.change.reject");
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"A", "B", "C", ""}));
    // A file that is no package is reported.
    const std::string bad = file("Documents/bad.docx", "not a zip");
    {
        DialogScript script({type_text_and_accept(bad)});
        w->on_command("rev.merge");
    }
    EXPECT_EQ(last_message(), "Could not read the document to merge.");
}

// Without a dictionary: the length and vowel rule (the dictionary check is writer-driver's).
TEST_F(ReviewCommandsTest, SpellingStopsAtTheRepeatedWordFirstAndDeletesIt) {
    kstv::test::ScopedEnv env;
    // A folder that does not exist keeps the result independent of the dictionaries installed on
    // the machine.
    env.set("KESTOVA_DICTIONARY_DIR", "/nonexistent/dictionaries");
    fill(e(), {"the the rhythm"});
    {
        // Accepting the first dialog deletes the repeated word; cancelling the second ends the
        // check at "rhythm". That is why one correction is reported.
        DialogScript script({DialogScript::accept(), DialogScript::cancel()});
        w->on_command("rev.spelling");
        ASSERT_GE(script.seen().size(), 2u);
        // The expected text borrows whatever stands before the first bar from the entry itself, so
        // just the part after the bar is checked, and that part has to match exactly.
        EXPECT_EQ(script.seen()[0], script.seen()[0].substr(0, script.seen()[0].find('|')) +
                                        "|Grammar: repeated word - \"the\"");
        EXPECT_NE(script.seen()[1].find("|Spelling: questionable word - \"rhythm\""), std::string::npos);
    }
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"the rhythm"}));
    EXPECT_EQ(last_title(), "Spelling & Grammar");
    EXPECT_EQ(last_message(), "Check complete. Corrections applied: 1.\nNo dictionary is installed for this language: "
                              "words were checked by their length and vowels only.");
    EXPECT_EQ(e().anchor_para, -1);
    // Change... replaces the word through the edit primitives.
    {
        // The first answer accepts the stop at "rhythm" and the second fills in the replacement.
        // "rhyme" has a vowel, so the check does not stop on it again.
        DialogScript script({DialogScript::accept(), DialogScript::type_and_accept("rhyme")});
        w->on_command("rev.spelling");
    }
    EXPECT_EQ(paragraphs(*w), (std::vector<std::string>{"the rhyme"}));
}

TEST_F(ReviewCommandsTest, ThesaurusLooksUpTheWordAsTyped) {
    // Case is ignored in the lookup but shown as typed in the message. A leading space is not
    // trimmed, so " good" finds nothing.
    for (const auto& [typed, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Good", "Synonyms of \"Good\":\nfine, great, excellent / bueno, magnifico"},
             {" good", "Synonyms of \" good\":\n(no suggestions)"}}) {
        DialogScript script({DialogScript::type_and_accept(typed)});
        w->on_command("rev.thesaurus");
        EXPECT_EQ(last_title(), "Thesaurus");
        EXPECT_EQ(last_message(), expected);
    }
}

}  // namespace
}  // namespace kestova::writer::test
