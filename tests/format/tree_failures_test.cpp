// Failing calls: which check wins, the codes and messages, neutral answers for unknown handles,
// and handles that stay unknown after destruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tree_fixture.hpp"

using kstv::test::paragraph_text;
using kstv::test::Tree;

namespace {

// A tree with one paragraph holding one run "ab", one 2 x 3 table and one image.
struct Sample {
    // Constructed before the constructor's body runs, which lets the body add to it, and destroyed
    // together with the sample.
    Tree tree;
    // Each item is the first of its kind, so paragraph, run, table and image all have index 0 and
    // index 1 is the nearest missing one. In block order they are 0 for the paragraph, 1 for the
    // table and 2 for the image. The tests below rely on both facts.
    Sample() {
        const uint8_t byte = 7;
        kstv_doctree_add_paragraph(tree, 0);
        kstv_doctree_add_run(tree, 0, "ab", 2, 0, nullptr);
        kstv_doctree_add_table(tree, 2, 3);
        kstv_doctree_add_image(tree, &byte, 1, 1, 1);
    }
};

// One failing call with the code and message it must give. The tree is handed in when the case
// runs, so a case can use it or ignore it in favour of the stale handle it captured.
struct FailCase {
    const char* name;
    std::function<kstv_result(kstv_doctree*, kstv_error*)> call;
    kstv_result code;
    const char* message;
};

// Many cases have two or more things wrong at once, and the expected message tells which check
// comes first. For example, paragraph 5 with a null text must answer "paragraph not found", so the
// paragraph is looked up before the text is examined. Reordering checks in the library changes
// these answers even when each check stays correct.
TEST(TreeFailures, ChecksRunInTheirDocumentedOrder) {
    Sample s;
    // A handle that once was valid, unlike null, and that no longer names a tree.
    kstv_doctree* stale = kstv_doctree_create();
    kstv_doctree_destroy(stale);
    // This is a marker and not the size of buf; the cases are expected to fail before anything is
    // copied.
    size_t n = 99;
    char buf[8];
    // Zeroed, so that a text pointer other than null would show that a failed call wrote a run.
    kstv_doctree_run_info runs[1]{};
    int32_t count = 0;
    // For paragraph_runs the order is null count, bad range, null runs, then the paragraph, which
    // is why the first of its cases can pass a stale handle and still hear about the count. For
    // cells it is the table, then the cell, then the text. In the 2 x 3 table row 2 and column -1
    // are out of range, while row 1, column 2 is the last cell and so gets as far as the null
    // text. run_font looks up the run even when the length is null.
    const FailCase cases[] = {
        {"add_run: paragraph before null text", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_add_run(t, 5, nullptr, 1, 0, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"add_run: unknown handle", [&](kstv_doctree*, kstv_error* e) { return kstv_doctree_add_run(stale, 0, "x", 1, 0, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"add_run: null text", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_add_run(t, 0, nullptr, 1, 0, e); },
         KSTV_ERR_INVALID_ARG, "null text"},
        {"set_cell: table before cell and text", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_set_cell_text(t, 1, 9, 9, nullptr, 1, 0, e); },
         KSTV_ERR_NOT_FOUND, "table not found"},
        {"set_cell: cell before text", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_set_cell_text(t, 0, 2, 0, nullptr, 1, 0, e); },
         KSTV_ERR_INVALID_ARG, "cell out of range"},
        {"set_cell: negative column", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_set_cell_text(t, 0, 0, -1, "x", 1, 0, e); },
         KSTV_ERR_INVALID_ARG, "cell out of range"},
        {"set_cell: null text", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_set_cell_text(t, 0, 1, 2, nullptr, 1, 0, e); },
         KSTV_ERR_INVALID_ARG, "null text"},
        {"paragraph_text: null length before paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_paragraph_text(t, 5, buf, nullptr, e); },
         KSTV_ERR_INVALID_ARG, "null io_size"},
        {"paragraph_text: paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_paragraph_text(t, 1, buf, &n, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"run_text: null length first", [&](kstv_doctree*, kstv_error* e) { return kstv_doctree_run_text(stale, 0, 0, buf, nullptr, nullptr, e); },
         KSTV_ERR_INVALID_ARG, "null io_size"},
        {"run_text: paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_run_text(t, -1, 0, buf, &n, nullptr, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"run_text: run", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_run_text(t, 0, 1, buf, &n, nullptr, e); },
         KSTV_ERR_NOT_FOUND, "run not found"},
        {"run_font: paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_run_font(t, 3, 0, buf, &n, nullptr, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"run_font: run, even with a null length", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_run_font(t, 0, -1, nullptr, nullptr, nullptr, e); },
         KSTV_ERR_NOT_FOUND, "run not found"},
        {"run_href: paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_run_href(t, 1, 0, buf, &n, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"run_href: run", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_run_href(t, 0, 2, buf, &n, e); },
         KSTV_ERR_NOT_FOUND, "run not found"},
        {"paragraph_runs: null count first", [&](kstv_doctree*, kstv_error* e) { return kstv_doctree_paragraph_runs(stale, -1, -1, nullptr, 1, nullptr, e); },
         KSTV_ERR_INVALID_ARG, "null count"},
        {"paragraph_runs: negative first", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_paragraph_runs(t, 0, -1, runs, 1, &count, e); },
         KSTV_ERR_INVALID_ARG, "bad range"},
        {"paragraph_runs: negative capacity", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_paragraph_runs(t, 0, 0, runs, -1, &count, e); },
         KSTV_ERR_INVALID_ARG, "bad range"},
        {"paragraph_runs: null runs before paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_paragraph_runs(t, 9, 0, nullptr, 1, &count, e); },
         KSTV_ERR_INVALID_ARG, "null runs"},
        {"paragraph_runs: paragraph", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_paragraph_runs(t, 1, 0, runs, 1, &count, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"paragraph_runs: unknown handle", [&](kstv_doctree*, kstv_error* e) { return kstv_doctree_paragraph_runs(stale, 0, 0, runs, 1, &count, e); },
         KSTV_ERR_NOT_FOUND, "paragraph not found"},
        {"cell_text: null length first", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_cell_text(t, 7, 0, 0, buf, nullptr, e); },
         KSTV_ERR_INVALID_ARG, "null io_size"},
        {"cell_text: table before cell", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_cell_text(t, 7, 9, 9, buf, &n, e); },
         KSTV_ERR_NOT_FOUND, "table not found"},
        {"cell_text: row 2 of 2", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_table_cell_text(t, 0, 2, 0, buf, &n, e); },
         KSTV_ERR_INVALID_ARG, "cell out of range"},
        {"image_bytes: null length first", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_image_bytes(t, 3, buf, nullptr, e); },
         KSTV_ERR_INVALID_ARG, "null io_size"},
        {"image_bytes: image", [&](kstv_doctree* t, kstv_error* e) { return kstv_doctree_image_bytes(t, 1, buf, &n, e); },
         KSTV_ERR_NOT_FOUND, "image not found"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new error for each case keeps an earlier code or message from satisfying the checks.
        kstv_error error{};
        // Set again for each case, so a call that changed it is reported once and not for all the
        // cases after it.
        n = 99;
        EXPECT_EQ(c.call(s.tree, &error), c.code);
        EXPECT_EQ(error.code, c.code);
        EXPECT_STREQ(error.message, c.message);
        EXPECT_EQ(n, 99u);  // a failed read leaves the length alone
        EXPECT_EQ(count, 0);
        EXPECT_EQ(runs[0].text, nullptr);  // and writes no run
        // Reset after the check for the same reason.
        count = 0;
    }
    // Nothing above changed the tree.
    EXPECT_EQ(kstv_doctree_run_count(s.tree, 0), 1);
    EXPECT_EQ(paragraph_text(s.tree, 0), "ab");
    // The paragraph, the table and the image; a failed add_run or cell write must not have added a
    // block.
    EXPECT_EQ(kstv_doctree_block_count(s.tree), 3);
}

// For a run's font and link a null length means the text is not wanted, and the call still
// succeeds. run_text, paragraph_text, cell_text and image_bytes treat it as an error, as the cases
// above show.
TEST(TreeFailures, NullLengthReadsThatAnswerSuccess) {
    Sample s;
    int32_t size = -1;
    ASSERT_EQ(kstv_doctree_set_run_font(s.tree, 0, 0, "Carlito", 22), KSTV_OK);
    EXPECT_EQ(kstv_doctree_run_font(s.tree, 0, 0, nullptr, nullptr, &size, nullptr), KSTV_OK);
    // The size comes back even though the font name was not asked for.
    EXPECT_EQ(size, 22);
    // This run was never given a link, so having none is not an error either.
    EXPECT_EQ(kstv_doctree_run_href(s.tree, 0, 0, nullptr, nullptr, nullptr), KSTV_OK);
}

// The indices miss by one on either side, 1 or -1, where the sample has just index 0. Setters and
// the getters with output pointers answer not-found. Getters that return a plain value answer 0,
// which a caller cannot tell from a real 0 without checking the index first.
TEST(TreeFailures, SettersAndGettersOutsideTheTreeAnswerNeutrally) {
    Sample s;
    // A plain copy of the handle; the sample still owns the tree.
    kstv_doctree* t = s.tree;
    // Both start at 1 so that a failed getter writing a default 0 would be seen in the checks
    // after the reads. One variable serves several output pointers, since none of them may be
    // written.
    uint32_t color = 1;
    int32_t v = 1;
    EXPECT_EQ(kstv_doctree_set_paragraph_align(t, 1, 2), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_paragraph_indent(t, -1, 1, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_paragraph_spacing(t, 1, 1, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_paragraph_page_break(t, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_run_color(t, 0, 1, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_run_font(t, 0, -1, "x", 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_run_href(t, 1, 0, "x", 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_indent(t, 1, &v, &v, &v), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_spacing(t, 1, &v, &v, &v), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_run_color(t, 0, 1, &color, &color), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_image_size(t, 1, &v, &v), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(color, 1u);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(kstv_doctree_paragraph_style(t, 1), 0);
    EXPECT_EQ(kstv_doctree_paragraph_align(t, 1), 0);
    EXPECT_EQ(kstv_doctree_paragraph_ppr_fields(t, 1), 0u);
    EXPECT_EQ(kstv_doctree_run_count(t, 1), 0);
    EXPECT_EQ(kstv_doctree_table_rows(t, 1), 0);
    EXPECT_EQ(kstv_doctree_table_cols(t, -1), 0);
}

// Every function on one handle, each answer compared with what an unknown handle must give.
void expect_unknown(kstv_doctree* t) {
    // The length, the signed and the unsigned value hold markers that are handed to the reads
    // below and compared at the end, so a read that fails but still writes is caught.
    const uint8_t byte = 1;
    size_t n = 5;
    int32_t v = 3;
    uint32_t u = 3;
    kstv_error e{};
    // The indices used from here on are ones that a Sample holds. If the handle reached a live
    // tree by mistake, these calls would succeed, and a bad index could not hide it.
    EXPECT_EQ(kstv_doctree_add_paragraph(t, 0), -1);
    EXPECT_EQ(kstv_doctree_add_run(t, 0, "x", 1, 0, &e), KSTV_ERR_NOT_FOUND);
    // The error is shared by several calls, so its message has to be compared before the next of
    // them overwrites it.
    EXPECT_STREQ(e.message, "paragraph not found");
    EXPECT_EQ(kstv_doctree_add_table(t, 1, 1), -1);
    EXPECT_EQ(kstv_doctree_add_image(t, &byte, 1, 1, 1), -1);
    EXPECT_EQ(kstv_doctree_set_paragraph_align(t, 0, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_paragraph_indent(t, 0, 1, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_paragraph_spacing(t, 0, 1, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_paragraph_page_break(t, 0, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_run_color(t, 0, 0, 1, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_run_font(t, 0, 0, "x", 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_set_run_href(t, 0, 0, "x", 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_table_set_cell_text(t, 0, 0, 0, "x", 1, 0, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "table not found");
    EXPECT_EQ(kstv_doctree_block_count(t), 0);
    EXPECT_EQ(kstv_doctree_block_kind(t, 0), 0);
    // Blocks 0, 1 and 2 are the paragraph, table and image of a Sample, so a handle that reached
    // one would give index 0 here and not -1.
    EXPECT_EQ(kstv_doctree_block_paragraph(t, 0), -1);
    EXPECT_EQ(kstv_doctree_block_table(t, 1), -1);
    EXPECT_EQ(kstv_doctree_block_image(t, 2), -1);
    EXPECT_EQ(kstv_doctree_paragraph_count(t), 0);
    EXPECT_EQ(kstv_doctree_paragraph_style(t, 0), 0);
    EXPECT_EQ(kstv_doctree_paragraph_align(t, 0), 0);
    EXPECT_EQ(kstv_doctree_paragraph_ppr_fields(t, 0), 0u);
    EXPECT_EQ(kstv_doctree_paragraph_indent(t, 0, &v, &v, &v), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_spacing(t, 0, &v, &v, &v), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_text(t, 0, nullptr, &n, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "paragraph not found");
    EXPECT_EQ(kstv_doctree_run_count(t, 0), 0);
    EXPECT_EQ(kstv_doctree_run_text(t, 0, 0, nullptr, &n, &u, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_run_color(t, 0, 0, &u, &u), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_run_font(t, 0, 0, nullptr, &n, &v, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_run_href(t, 0, 0, nullptr, &n, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_table_rows(t, 0), 0);
    EXPECT_EQ(kstv_doctree_table_cols(t, 0), 0);
    EXPECT_EQ(kstv_doctree_table_cell_text(t, 0, 0, 0, nullptr, &n, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_image_size(t, 0, &v, &v), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_image_bytes(t, 0, nullptr, &n, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "image not found");
    // Still the markers set at the top, after all the failed reads.
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(u, 3u);
}

// Once destroyed, a handle must neither be given out again nor lead to a tree made later. The old
// tree first gets a paragraph, a table and an image, so that content which outlived the
// destruction would also show in the unknown-handle checks.
TEST(TreeFailures, ADestroyedHandleStaysUnknownAfterManyNewTrees) {
    kstv_doctree* old = kstv_doctree_create();
    ASSERT_EQ(kstv_doctree_add_paragraph(old, 0), 0);
    ASSERT_EQ(kstv_doctree_add_table(old, 1, 1), 0);
    const uint8_t byte = 1;
    ASSERT_EQ(kstv_doctree_add_image(old, &byte, 1, 1, 1), 0);
    kstv_doctree_destroy(old);
    // A thousand rounds of creating and destroying give the library many chances to hand out the
    // old value again, which the comparison in the loop would catch.
    for (int i = 0; i < 1000; ++i) {
        kstv_doctree* fresh = kstv_doctree_create();
        ASSERT_NE(fresh, old);
        ASSERT_EQ(kstv_doctree_add_paragraph(fresh, 0), 0);
        kstv_doctree_destroy(fresh);
    }
    // Live trees with content at every index must stay out of reach of the old handle.
    Sample live_a, live_b;
    expect_unknown(old);
    // Null is held to the same answers as a destroyed handle, call by call.
    expect_unknown(nullptr);
    // Destroying a handle a second time, or destroying null, must do nothing, and in particular
    // must not take down one of the live trees.
    kstv_doctree_destroy(old);
    kstv_doctree_destroy(nullptr);
    // Three blocks in each live tree show that the add calls made through the old handle and null
    // landed in neither.
    EXPECT_EQ(kstv_doctree_block_count(live_a.tree), 3);
    EXPECT_EQ(kstv_doctree_block_count(live_b.tree), 3);
}

}  // namespace
