// Groups of edits: one step for undo, redo and the history limit, nesting, empty and unmatched
// groups, and undo or redo closing an open group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_fixture.hpp"

using kstv::test::caret;
using kstv::test::Doc;
using kstv::test::paragraphs;
using Paras = std::vector<std::string>;
using Caret = std::pair<int32_t, int32_t>;

namespace {

// Exercises grouped edits on the undo history: edits between begin and end become one step, and
// the tests observe this by counting undos and comparing paragraphs and caret. The helpers insert
// text and fail the test on any status but KSTV_OK. Their ASSERT returns from the helper only, so
// the calling test runs on after a failed insert. Each test starts with its own document, because
// history, redo stack and open groups belong to the document.
void insert(kstv_text_document* doc, int32_t paragraph, int32_t offset, const std::string& text) {
    ASSERT_EQ(kstv_text_document_insert(doc, paragraph, offset, text.data(), static_cast<int32_t>(text.size()), nullptr),
              KSTV_OK);
}

// Looks up the current size on each call, so repeated calls append to paragraph 0 wherever the
// caret stands.
void type_at_end(kstv_text_document* doc, const std::string& text) {
    insert(doc, 0, kstv_text_document_paragraph_size(doc, 0), text);
}

TEST(EditGroups, AGroupOf300InsertsIsOneStepAndCountsOnceAgainstTheLimit) {
    Doc doc;
    // 199 single steps plus the group make exactly 200, the history limit. Were the 300 grouped
    // inserts counted one by one, they would push out the earlier steps.
    for (int i = 0; i < 199; ++i) type_at_end(doc, "a");
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    for (int i = 0; i < 300; ++i) type_at_end(doc, "b");
    ASSERT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    const std::string all = std::string(199, 'a') + std::string(300, 'b');
    EXPECT_EQ(paragraphs(doc), Paras{all});

    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{std::string(199, 'a')});
    EXPECT_EQ(caret(doc), Caret(0, 199));  // where undoing the group's first insert leaves it
    ASSERT_EQ(kstv_text_document_redo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{all});
    // 199 + 300 = 499: redo replays the group in its original order, so the caret ends after the
    // last "b".
    EXPECT_EQ(caret(doc), Caret(0, 499));
    EXPECT_EQ(kstv_text_document_can_redo(doc), 0);

    // 200 steps: every single insert is still there, under the group.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK) << i;
    // An empty paragraph proves that the step of the very first "a" was still held.
    EXPECT_EQ(paragraphs(doc), Paras{""});
    EXPECT_EQ(kstv_text_document_undo(doc), KSTV_ERR_NOT_FOUND);

    // One step more drops the oldest step only.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(kstv_text_document_redo(doc), KSTV_OK) << i;
    // This is step 201, so the step of the first "a" is dropped while its text stays. 200 undos
    // then remove "c", the group and 198 letters, leaving one "a".
    type_at_end(doc, "c");
    for (int i = 0; i < 200; ++i) ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK) << i;
    EXPECT_EQ(paragraphs(doc), Paras{"a"});
    EXPECT_EQ(kstv_text_document_can_undo(doc), 0);
}

TEST(EditGroups, AGroupOfEveryKindOfEditUndoesAndRedoesWhole) {
    Doc doc;
    insert(doc, 0, 0, "hello world");
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_split_paragraph(doc, 0, 5, nullptr), KSTV_OK);  // "hello" " world"
    ASSERT_EQ(kstv_text_document_erase(doc, 1, 0, 1, nullptr), KSTV_OK);         // "world"
    insert(doc, 1, 5, "!");                                                        // "world!"
    ASSERT_EQ(kstv_text_document_merge_paragraphs(doc, 0, nullptr), KSTV_OK);     // "helloworld!"
    ASSERT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"helloworld!"});
    // The final merge decides this position; redo has to arrive at the same one.
    const Caret after = caret(doc);

    // The inverses run last to first: split "helloworld!" at 5, remove "!", put the space back,
    // then merge to "hello world". In any other order the offsets would not fit the text.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"hello world"});
    EXPECT_EQ(caret(doc), Caret(0, 5));  // undoing the split merges at 5
    ASSERT_EQ(kstv_text_document_redo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"helloworld!"});
    EXPECT_EQ(caret(doc), after);
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);  // the first insert, a step of its own
    EXPECT_EQ(paragraphs(doc), Paras{""});
}

TEST(EditGroups, NestedGroupsMakeOneStepOfTheOuterPair) {
    Doc doc;
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    type_at_end(doc, "1");
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    type_at_end(doc, "2");
    // Ends the inner level only and must not close the step, or "3" would become a step of its
    // own.
    ASSERT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    type_at_end(doc, "3");  // the outer group is still open
    ASSERT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    type_at_end(doc, "4");  // after it: a step of its own

    // Removes "4" alone; the next undo takes "1", "2" and "3" together, though they were typed at
    // different depths.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"123"});
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{""});
    EXPECT_EQ(kstv_text_document_can_undo(doc), 0);
}

TEST(EditGroups, AGroupWithoutAnAcceptedEditRecordsNothing) {
    Doc doc;
    type_at_end(doc, "a");
    type_at_end(doc, "b");
    // Leaves "b" on the redo stack as a marker: any recorded edit would drop it. The flag is
    // cleared afterwards because undo sets it.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    kstv_text_document_clear_dirty(doc);

    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    // Offset 9 lies outside the one-byte paragraph, so even the group's only attempted edit
    // changes nothing.
    EXPECT_EQ(kstv_text_document_erase(doc, 0, 9, 1, nullptr), KSTV_ERR_INVALID_ARG);  // rejected
    ASSERT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    EXPECT_EQ(kstv_text_document_can_redo(doc), 1);  // nothing was recorded to clear it
    EXPECT_EQ(kstv_text_document_is_dirty(doc), 0);

    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);  // the step before the empty group
    EXPECT_EQ(paragraphs(doc), Paras{""});
    EXPECT_EQ(kstv_text_document_can_undo(doc), 0);
}

TEST(EditGroups, AnUnmatchedEndGives2AndAnUnknownHandle5) {
    Doc doc;
    EXPECT_EQ(kstv_text_document_end_group(doc), KSTV_ERR_INVALID_ARG);
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    // A pair with no edits in it is still a valid pair; only the second end, with no group open,
    // is refused.
    EXPECT_EQ(kstv_text_document_end_group(doc), KSTV_OK);
    EXPECT_EQ(kstv_text_document_end_group(doc), KSTV_ERR_INVALID_ARG);
    // Edits after the unmatched end are steps of their own.
    type_at_end(doc, "a");
    type_at_end(doc, "b");
    // Takes back "b" only, which shows that the refused end left no group open.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"a"});

    kstv_text_document* gone = kstv_text_document_create();
    kstv_text_document_destroy(gone);
    // A destroyed handle and a null one get the same answer, and it differs from that for an
    // unmatched end.
    EXPECT_EQ(kstv_text_document_begin_group(gone), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_end_group(gone), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_begin_group(nullptr), KSTV_ERR_NOT_FOUND);
}

TEST(EditGroups, UndoAndRedoCloseAnOpenGroupFirst) {
    Doc doc;
    type_at_end(doc, "a");
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    type_at_end(doc, "x");
    type_at_end(doc, "y");
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);  // the group so far, closed at both levels
    EXPECT_EQ(paragraphs(doc), Paras{"a"});
    type_at_end(doc, "z");
    type_at_end(doc, "w");
    // Two groups had been begun, but undo closed both, so not even one end is accepted now.
    EXPECT_EQ(kstv_text_document_end_group(doc), KSTV_ERR_INVALID_ARG);
    // Removes "w" alone: with no group open, "z" and "w" were recorded separately. It also puts
    // "w" on the redo stack for the next part.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"az"});

    // Beginning a group must not clear the redo stack, since only a recorded edit does that;
    // otherwise the redo below would find nothing.
    ASSERT_EQ(kstv_text_document_begin_group(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_redo(doc), KSTV_OK);  // closes the group, then redoes "w"
    EXPECT_EQ(paragraphs(doc), Paras{"azw"});
    type_at_end(doc, "v");
    EXPECT_EQ(kstv_text_document_end_group(doc), KSTV_ERR_INVALID_ARG);
    // Takes back "v" alone, as it was typed after redo had closed the group.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"azw"});
}

}  // namespace
