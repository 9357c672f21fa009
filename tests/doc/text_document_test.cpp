// The text document: edits and their acceptance, undo and redo, caret, reading, stale handles.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "doc_fixture.hpp"

using kstv::test::caret;
using kstv::test::Doc;
using kstv::test::paragraphs;
using kstv::test::paragraph_text;
using Paras = std::vector<std::string>;
using Caret = std::pair<int32_t, int32_t>;

namespace {

// Builds the paragraphs through the interface: the first is inserted, each next one split off.
void fill(kstv_text_document* doc, const Paras& texts) {
    // Counts on the single empty paragraph of a new document, so the first text goes straight in.
    // For {"ab", "cd"} the steps are insert "ab", split paragraph 0 at 2, insert "cd" into
    // paragraph 1, which leaves three records in the history.
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto p = static_cast<int32_t>(i);
        if (i > 0) {
            // Splitting at the very end keeps the previous paragraph whole and makes paragraph p
            // empty.
            const int32_t end = kstv_text_document_paragraph_size(doc, p - 1);
            ASSERT_EQ(kstv_text_document_split_paragraph(doc, p - 1, end, nullptr), KSTV_OK);
        }
        const auto len = static_cast<int32_t>(texts[i].size());
        // An insert of length 0 is rejected, so an empty text is left as the empty paragraph that
        // is already there.
        if (len > 0) {
            ASSERT_EQ(kstv_text_document_insert(doc, p, 0, texts[i].data(), len, nullptr), KSTV_OK);
        }
    }
}

TEST(TextDocument, NewDocumentHasOneEmptyParagraphAndNoHistory) {
    Doc doc;
    ASSERT_NE(doc.get(), nullptr);
    EXPECT_EQ(kstv_doc_abi_version(), 1);
    EXPECT_EQ(kstv_text_document_paragraph_count(doc), 1);
    EXPECT_EQ(kstv_text_document_paragraph_size(doc, 0), 0);
    // -1 marks a missing paragraph and keeps it apart from an empty one, whose size is 0.
    EXPECT_EQ(kstv_text_document_paragraph_size(doc, 1), -1);
    EXPECT_EQ(kstv_text_document_paragraph_size(doc, -1), -1);
    EXPECT_EQ(caret(doc), Caret(0, 0));
    EXPECT_EQ(kstv_text_document_is_dirty(doc), 0);
    EXPECT_EQ(kstv_text_document_can_undo(doc), 0);
    EXPECT_EQ(kstv_text_document_can_redo(doc), 0);
    // With nothing to undo or redo the call reports an error rather than quietly succeeding; other
    // tests use this to find the end of the history.
    EXPECT_EQ(kstv_text_document_undo(doc), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_redo(doc), KSTV_ERR_NOT_FOUND);
}

TEST(TextDocument, InsertUndoRedoMovesTheCaretAndSetsDirty) {
    Doc doc;
    ASSERT_EQ(kstv_text_document_insert(doc, 0, 0, "abc", 3, nullptr), KSTV_OK);
    EXPECT_EQ(caret(doc), Caret(0, 3));
    // Cleared before the undo and again before the redo, so that each is seen to set the flag
    // itself.
    kstv_text_document_clear_dirty(doc);

    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{""});
    // The inverse of the insert removes the bytes at offset 0 and leaves the caret there.
    EXPECT_EQ(caret(doc), Caret(0, 0));
    EXPECT_EQ(kstv_text_document_is_dirty(doc), 1);
    kstv_text_document_clear_dirty(doc);

    ASSERT_EQ(kstv_text_document_redo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"abc"});
    EXPECT_EQ(caret(doc), Caret(0, 3));
    EXPECT_EQ(kstv_text_document_is_dirty(doc), 1);
}

// One edit on a prepared document. Before it, the redo stack holds one record, the caret is at
// (0, 1) and the flag is clear, so a rejection can be seen to leave all of them alone.
struct EditCase {
    // Shown by SCOPED_TRACE when a check in the row fails.
    const char* name;
    // The first paragraph needs at least one byte, or the caret could not be put at (0, 1).
    Paras before;
    // Gets the prepared document and an error to fill, and makes exactly one edit, because the
    // test undoes one step to get back to the text before.
    std::function<kstv_result(kstv_text_document*, kstv_error*)> edit;
    const char* message;  // null: accepted
    // For a rejected edit this repeats the text before, since the text is compared in both
    // outcomes.
    Paras after;
    // Compared for accepted edits only; a rejection is checked against the fixed starting caret
    // (0, 1).
    Caret caret_after;
};

TEST(TextDocument, EditsAreAcceptedOrRejectedAsTheRulesSay) {
    using D = kstv_text_document*;
    using E = kstv_error*;
    // The accepted rows pin down the arithmetic. Erasing 10 bytes at offset 2 of "hello" takes the
    // 3 that are left. With INT32_MAX at offset 1, offset plus length would overflow 32 bits, so
    // the length must be cut to the rest without forming that sum. Inserting 3 bytes of "a\0bc"
    // gives 8 bytes, and the expected string states its length because a plain literal would end
    // at the NUL.
    const EditCase cases[] = {
        {"insert at the end", {"hello"}, [](D d, E e) { return kstv_text_document_insert(d, 0, 5, "!", 1, e); },
         nullptr, {"hello!"}, {0, 6}},
        {"insert takes exactly len bytes, NUL included", {"hello"},
         [](D d, E e) { return kstv_text_document_insert(d, 0, 1, "a\0bc", 3, e); }, nullptr,
         {std::string("ha\0bello", 8)}, {0, 4}},
        {"insert into the second paragraph", {"ab", "cd"},
         [](D d, E e) { return kstv_text_document_insert(d, 1, 1, "XY", 2, e); }, nullptr, {"ab", "cXYd"}, {1, 3}},
        {"insert past the end", {"hello"}, [](D d, E e) { return kstv_text_document_insert(d, 0, 6, "!", 1, e); },
         "insert rejected", {"hello"}, {0, 1}},
        {"insert at a negative offset", {"hello"},
         [](D d, E e) { return kstv_text_document_insert(d, 0, -1, "!", 1, e); }, "insert rejected", {"hello"}, {0, 1}},
        {"insert of length 0", {"hello"}, [](D d, E e) { return kstv_text_document_insert(d, 0, 0, "!", 0, e); },
         "insert rejected", {"hello"}, {0, 1}},
        {"negative length is not zero-terminated text", {"hello"},
         [](D d, E e) { return kstv_text_document_insert(d, 0, 0, "xyz", -1, e); }, "insert rejected", {"hello"}, {0, 1}},
        {"insert of null text", {"hello"},
         [](D d, E e) { return kstv_text_document_insert(d, 0, 0, nullptr, 3, e); }, "insert rejected", {"hello"}, {0, 1}},
        {"insert into a missing paragraph", {"hello"},
         [](D d, E e) { return kstv_text_document_insert(d, 1, 0, "x", 1, e); }, "insert rejected", {"hello"}, {0, 1}},
        {"erase beyond the end takes the rest only", {"hello"},
         [](D d, E e) { return kstv_text_document_erase(d, 0, 2, 10, e); }, nullptr, {"he"}, {0, 2}},
        {"erase with the largest length", {"hello"},
         [](D d, E e) { return kstv_text_document_erase(d, 0, 1, INT32_MAX, e); }, nullptr, {"h"}, {0, 1}},
        {"erase at the paragraph end", {"hello"}, [](D d, E e) { return kstv_text_document_erase(d, 0, 5, 1, e); },
         "erase rejected", {"hello"}, {0, 1}},
        {"erase of length 0", {"hello"}, [](D d, E e) { return kstv_text_document_erase(d, 0, 1, 0, e); },
         "erase rejected", {"hello"}, {0, 1}},
        {"erase at a negative offset", {"hello"}, [](D d, E e) { return kstv_text_document_erase(d, 0, -1, 2, e); },
         "erase rejected", {"hello"}, {0, 1}},
        {"erase in a missing paragraph", {"hello"}, [](D d, E e) { return kstv_text_document_erase(d, -1, 0, 2, e); },
         "erase rejected", {"hello"}, {0, 1}},
        {"split at the end adds an empty paragraph", {"hello"},
         [](D d, E e) { return kstv_text_document_split_paragraph(d, 0, 5, e); }, nullptr, {"hello", ""}, {1, 0}},
        {"split at 0 leaves an empty first paragraph", {"hello"},
         [](D d, E e) { return kstv_text_document_split_paragraph(d, 0, 0, e); }, nullptr, {"", "hello"}, {1, 0}},
        {"split in the middle of the second paragraph", {"ab", "cdef"},
         [](D d, E e) { return kstv_text_document_split_paragraph(d, 1, 2, e); }, nullptr, {"ab", "cd", "ef"}, {2, 0}},
        {"split past the end", {"hello"}, [](D d, E e) { return kstv_text_document_split_paragraph(d, 0, 6, e); },
         "split rejected", {"hello"}, {0, 1}},
        {"split in a missing paragraph", {"hello"},
         [](D d, E e) { return kstv_text_document_split_paragraph(d, 1, 0, e); }, "split rejected", {"hello"}, {0, 1}},
        {"merge joins the next paragraph", {"ab", "cd", "ef"},
         [](D d, E e) { return kstv_text_document_merge_paragraphs(d, 0, e); }, nullptr, {"abcd", "ef"}, {0, 2}},
        {"merge of the last paragraph", {"ab", "cd"},
         [](D d, E e) { return kstv_text_document_merge_paragraphs(d, 1, e); }, "merge rejected", {"ab", "cd"}, {0, 1}},
        {"merge of a negative index", {"ab", "cd"},
         [](D d, E e) { return kstv_text_document_merge_paragraphs(d, -1, e); }, "merge rejected", {"ab", "cd"}, {0, 1}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc;
        fill(doc, c.before);
        // Insert and undo leave the text as it was but put one record on the redo stack. This
        // comes after fill, whose own edits would drop such a record.
        ASSERT_EQ(kstv_text_document_insert(doc, 0, 0, "#", 1, nullptr), KSTV_OK);
        ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
        // Set after the undo, which moves the caret itself.
        kstv_text_document_set_caret(doc, 0, 1);
        // Has to follow the insert and the undo, as both set the flag.
        kstv_text_document_clear_dirty(doc);

        // Zeroed for each row, so a code or message found later comes from this edit.
        kstv_error error{};
        const kstv_result r = c.edit(doc, &error);
        EXPECT_EQ(paragraphs(doc), c.after);
        if (c.message == nullptr) {
            EXPECT_EQ(r, KSTV_OK);
            EXPECT_EQ(caret(doc), c.caret_after);
            EXPECT_EQ(kstv_text_document_is_dirty(doc), 1);
            // The accepted edit has dropped the "#" record prepared above.
            EXPECT_EQ(kstv_text_document_can_redo(doc), 0);
            // Every accepted edit is undone exactly.
            ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
            // One undo is enough even for an erase whose length was cut: only the bytes really
            // removed go back.
            EXPECT_EQ(paragraphs(doc), c.before);
        } else {
            EXPECT_EQ(r, KSTV_ERR_INVALID_ARG);
            EXPECT_EQ(error.code, KSTV_ERR_INVALID_ARG);
            EXPECT_STREQ(error.message, c.message);
            EXPECT_EQ(caret(doc), Caret(0, 1));
            EXPECT_EQ(kstv_text_document_is_dirty(doc), 0);
            // The "#" record is still there, so a rejected edit leaves the redo stack alone as
            // well.
            EXPECT_EQ(kstv_text_document_can_redo(doc), 1);
        }
    }
}

TEST(TextDocument, UndoRestoresTextAndPutsTheCaretWhereTheInverseLeavesIt) {
    Doc doc;
    fill(doc, {"hello"});
    // Asks for 10 bytes but removes only "llo", and the undo has to restore those three.
    ASSERT_EQ(kstv_text_document_erase(doc, 0, 2, 10, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    EXPECT_EQ(paragraphs(doc), Paras{"hello"});
    EXPECT_EQ(caret(doc), Caret(0, 5));  // the erased 3 bytes went back in at offset 2

    Doc two;
    fill(two, {"ab", "cd"});
    ASSERT_EQ(kstv_text_document_merge_paragraphs(two, 0, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_text_document_undo(two), KSTV_OK);
    EXPECT_EQ(paragraphs(two), (Paras{"ab", "cd"}));
    // The inverse of a merge is a split, which leaves the caret at the start of the second
    // paragraph, not where it stood before the merge.
    EXPECT_EQ(caret(two), Caret(1, 0));
    ASSERT_EQ(kstv_text_document_redo(two), KSTV_OK);
    EXPECT_EQ(paragraphs(two), Paras{"abcd"});
    // Redo merges again and puts the caret at the seam, after the 2 bytes of "ab".
    EXPECT_EQ(caret(two), Caret(0, 2));

    // A mixed run undone to the start and redone to the end.
    Doc mixed;
    // The text goes from "one two" to "one" and " two", then "two", then "two!", and the merge
    // gives "onetwo!". Each offset holds only for the text left by the edit before it, so undo and
    // redo must keep strict order.
    ASSERT_EQ(kstv_text_document_insert(mixed, 0, 0, "one two", 7, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_text_document_split_paragraph(mixed, 0, 3, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_text_document_erase(mixed, 1, 0, 1, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_text_document_insert(mixed, 1, 3, "!", 1, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_text_document_merge_paragraphs(mixed, 0, nullptr), KSTV_OK);
    const Paras end = paragraphs(mixed);
    EXPECT_EQ(end, Paras{"onetwo!"});
    // Five edits outside any group are five steps.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(kstv_text_document_undo(mixed), KSTV_OK);
    EXPECT_EQ(paragraphs(mixed), Paras{""});
    for (int i = 0; i < 5; ++i) ASSERT_EQ(kstv_text_document_redo(mixed), KSTV_OK);
    EXPECT_EQ(paragraphs(mixed), end);
    EXPECT_EQ(kstv_text_document_redo(mixed), KSTV_ERR_NOT_FOUND);
}

TEST(TextDocument, HistoryKeeps200RecordsAndANewEditDropsTheRedoStack) {
    Doc doc;
    // One insert more than the history holds, so the first record is dropped while its "x" stays
    // in the text.
    for (int i = 0; i < 201; ++i) ASSERT_EQ(kstv_text_document_insert(doc, 0, 0, "x", 1, nullptr), KSTV_OK);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK) << i;
    EXPECT_EQ(kstv_text_document_undo(doc), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(paragraphs(doc), Paras{"x"});  // the oldest record went
    EXPECT_EQ(kstv_text_document_can_redo(doc), 1);

    // Redoing everything keeps the limit: 200 undos again, no more.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(kstv_text_document_redo(doc), KSTV_OK);
    // The 200 redone inserts plus the one "x" that could no longer be undone.
    EXPECT_EQ(kstv_text_document_paragraph_size(doc, 0), 201);
    // Puts one record on the redo stack, so the split that follows has something to drop.
    ASSERT_EQ(kstv_text_document_undo(doc), KSTV_OK);
    ASSERT_EQ(kstv_text_document_split_paragraph(doc, 0, 0, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_text_document_can_redo(doc), 0);
    EXPECT_EQ(kstv_text_document_redo(doc), KSTV_ERR_NOT_FOUND);
}

TEST(TextDocument, ReadingReportsTheFullLengthAndCopiesOnlyWhenItFits) {
    Doc doc;
    fill(doc, {"hello"});
    // The length works both ways: it passes in the room in the buffer and comes back as the
    // paragraph's full size.
    size_t len = 0;
    EXPECT_EQ(kstv_text_document_paragraph_read(doc, 0, nullptr, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 5u);

    // Room for 4 bytes when 5 are needed: the call still succeeds and reports 5, and the dashes
    // show that not even a part was copied. Callers must therefore compare the returned length
    // with their buffer size.
    char small[4] = {'-', '-', '-', '-'};
    len = sizeof small;
    EXPECT_EQ(kstv_text_document_paragraph_read(doc, 0, small, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(std::string(small, 4), "----");

    // The literal fills six bytes, the last being its own zero, so the std::string built below
    // ends after the five copied ones.
    char exact[6] = "*****";
    len = 5;
    EXPECT_EQ(kstv_text_document_paragraph_read(doc, 0, exact, &len, nullptr), KSTV_OK);
    EXPECT_EQ(std::string(exact), "hello");  // no terminating zero written past the 5 bytes

    struct Bad {
        const kstv_text_document* doc;
        int32_t paragraph;
        // Passes a null length pointer in place of the address of len.
        bool null_len;
        kstv_result code;
        const char* message;
    } const cases[] = {
        {doc, 0, true, KSTV_ERR_INVALID_ARG, "null io_size_inout"},
        {nullptr, 0, true, KSTV_ERR_INVALID_ARG, "null io_size_inout"},  // length checked before the handle
        {doc, 1, false, KSTV_ERR_NOT_FOUND, "doc/paragraph not found"},
        {doc, -1, false, KSTV_ERR_NOT_FOUND, "doc/paragraph not found"},
        {nullptr, 0, false, KSTV_ERR_NOT_FOUND, "doc/paragraph not found"},
    };
    for (const Bad& c : cases) {
        kstv_error error{};
        // A marker value: a failed read must leave the caller's length as it was.
        len = 99;
        EXPECT_EQ(kstv_text_document_paragraph_read(c.doc, c.paragraph, exact, c.null_len ? nullptr : &len, &error),
                  c.code);
        EXPECT_STREQ(error.message, c.message);
        EXPECT_EQ(len, 99u);
    }
}

TEST(TextDocument, SetCaretClampsTheOffsetAndIgnoresMissingParagraphs) {
    Doc doc;
    fill(doc, {"hello", "ab"});
    // The edits in fill set the flag; cleared here, it shows at the end that moving the caret does
    // not count as a change.
    kstv_text_document_clear_dirty(doc);
    // The rows run in order on one document and build on each other. {1, 99} is clamped to (1, 2),
    // the end of "ab", and the two rows with missing paragraphs expect that same position, because
    // they must not move the caret.
    struct Case {
        int32_t paragraph, offset;
        Caret expected;
    } const cases[] = {
        {0, 3, {0, 3}}, {0, -5, {0, 0}}, {1, 99, {1, 2}}, {-1, 1, {1, 2}}, {2, 0, {1, 2}}, {0, INT32_MAX, {0, 5}},
    };
    for (const Case& c : cases) {
        kstv_text_document_set_caret(doc, c.paragraph, c.offset);
        EXPECT_EQ(caret(doc), c.expected) << c.paragraph << "," << c.offset;
    }
    EXPECT_EQ(kstv_text_document_is_dirty(doc), 0);
}

TEST(TextDocument, ADestroyedHandleStaysUnknownAfterManyNewDocuments) {
    kstv_text_document* old = kstv_text_document_create();
    ASSERT_EQ(kstv_text_document_insert(old, 0, 0, "old", 3, nullptr), KSTV_OK);
    kstv_text_document_destroy(old);
    // Frees and creates many documents in a row, which would soon bring back an old value if
    // handles were plain heap addresses.
    for (int i = 0; i < 1000; ++i) {
        kstv_text_document* fresh = kstv_text_document_create();
        ASSERT_NE(fresh, old);
        ASSERT_EQ(kstv_text_document_insert(fresh, 0, 0, "new", 3, nullptr), KSTV_OK);
        kstv_text_document_destroy(fresh);
    }
    // Stays open during the calls below, so an edit through the old handle that landed in a live
    // document would show in the last two size checks.
    Doc live;  // a live document must not be reachable through the old handle either
    kstv_error error{};
    EXPECT_EQ(kstv_text_document_insert(old, 0, 0, "x", 1, &error), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(error.message, "doc not found");
    EXPECT_EQ(kstv_text_document_erase(old, 0, 0, 1, &error), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_split_paragraph(old, 0, 0, &error), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_merge_paragraphs(old, 0, &error), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(error.message, "doc not found");
    // Readers have no error to fill, so an unknown handle gets neutral values: 0 paragraphs, size
    // -1, nothing to undo and not dirty.
    EXPECT_EQ(kstv_text_document_paragraph_count(old), 0);
    EXPECT_EQ(kstv_text_document_paragraph_size(old, 0), -1);
    EXPECT_EQ(kstv_text_document_undo(old), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_redo(old), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_text_document_can_undo(old), 0);
    EXPECT_EQ(kstv_text_document_is_dirty(old), 0);
    // These two return nothing, so an unknown handle can only be ignored.
    kstv_text_document_set_caret(old, 0, 1);
    kstv_text_document_clear_dirty(old);
    // The helper starts from (-7, -7), so (0, 0) means the call wrote zeros for the unknown
    // handle.
    EXPECT_EQ(caret(old), Caret(0, 0));
    kstv_text_document_destroy(old);  // twice: ignored
    kstv_text_document_destroy(nullptr);
    // One empty paragraph, as when created: none of the calls through the old handle reached this
    // document.
    EXPECT_EQ(kstv_text_document_paragraph_count(live), 1);
    EXPECT_EQ(kstv_text_document_paragraph_size(live, 0), 0);

    // Arbitrary values are unknown too, not dereferenced.
    EXPECT_EQ(kstv_text_document_paragraph_count(reinterpret_cast<kstv_text_document*>(&error)), 0);
}

}  // namespace
