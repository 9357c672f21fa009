// Building and reading a document tree: block order, runs, paragraph properties, tables, images.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tree_fixture.hpp"

using kstv::test::cell_text;
using kstv::test::paragraph_text;
using kstv::test::read_bytes;
using kstv::test::run_text;
using kstv::test::Tree;

namespace {

// Reading past the end is answered and does not fail. Kind 0 is also the kind of a paragraph, so a
// missing block can be told only from the block count or from the index -1.
TEST(DocumentTree, NewTreeIsEmpty) {
    Tree tree;
    ASSERT_NE(tree.get(), nullptr);
    // The match is exact, so this number has to move together with the ABI version.
    EXPECT_EQ(kstv_format_abi_version(), 12);
    EXPECT_EQ(kstv_doctree_block_count(tree), 0);
    EXPECT_EQ(kstv_doctree_paragraph_count(tree), 0);
    EXPECT_EQ(kstv_doctree_block_kind(tree, 0), 0);
    EXPECT_EQ(kstv_doctree_block_paragraph(tree, 0), -1);
}

// Each add call returns an index within its own kind, while blocks are numbered across all kinds.
// The second paragraph is therefore paragraph 1 but block 2.
TEST(DocumentTree, BlocksFollowTheOrderOfTheAddCalls) {
    Tree tree;
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    EXPECT_EQ(kstv_doctree_add_paragraph(tree, 1), 0);
    EXPECT_EQ(kstv_doctree_add_table(tree, 2, 3), 0);
    EXPECT_EQ(kstv_doctree_add_paragraph(tree, 0), 1);
    EXPECT_EQ(kstv_doctree_add_image(tree, png, sizeof png, 640, 480), 0);

    using Block = std::pair<int32_t, int32_t>;
    std::vector<Block> blocks;
    for (int32_t b = 0; b < kstv_doctree_block_count(tree); ++b) {
        const int32_t kind = kstv_doctree_block_kind(tree, b);
        // The kind has to be read first, since it selects the index space. Any kind other than
        // paragraph or table is read as an image here.
        const int32_t index = kind == KSTV_DOCTREE_BLOCK_PARAGRAPH ? kstv_doctree_block_paragraph(tree, b)
                              : kind == KSTV_DOCTREE_BLOCK_TABLE   ? kstv_doctree_block_table(tree, b)
                                                                   : kstv_doctree_block_image(tree, b);
        blocks.emplace_back(kind, index);
    }
    EXPECT_EQ(blocks, (std::vector<Block>{{0, 0}, {1, 0}, {0, 1}, {2, 0}}));
    // A block answers only for its own kind.
    EXPECT_EQ(kstv_doctree_block_table(tree, 0), -1);
    EXPECT_EQ(kstv_doctree_block_image(tree, 1), -1);
    // Block 3 exists but is the image, so it has no paragraph index. Block 4, below, is past the
    // end.
    EXPECT_EQ(kstv_doctree_block_paragraph(tree, 3), -1);
    EXPECT_EQ(kstv_doctree_block_kind(tree, 4), 0);
    EXPECT_EQ(kstv_doctree_block_paragraph(tree, -1), -1);
    EXPECT_EQ(kstv_doctree_paragraph_count(tree), 2);
    EXPECT_EQ(kstv_doctree_paragraph_style(tree, 0), 1);

    int32_t w = -1, h = -1;
    EXPECT_EQ(kstv_doctree_image_size(tree, 0, &w, &h), KSTV_OK);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 480));
    // The data holds a zero byte, so both sides are compared by length and not as terminated text.
    EXPECT_EQ(read_bytes([&](void* b, size_t* n) { return kstv_doctree_image_bytes(tree, 0, b, n, nullptr); }),
              std::string(reinterpret_cast<const char*>(png), sizeof png));
}

TEST(DocumentTree, RunsStoreTheirTextExactlyAndJoinWithoutSeparator) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    ASSERT_EQ(kstv_doctree_add_run(tree, p, "ab", 2, KSTV_RUN_BOLD, nullptr), KSTV_OK);
    // The length wins over the terminator: only "cd" is stored and the two X bytes are left out.
    ASSERT_EQ(kstv_doctree_add_run(tree, p, "cdXX", 2, KSTV_RUN_ITALIC | KSTV_RUN_UNDERLINE, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_doctree_add_run(tree, p, "", 0, 0, nullptr), KSTV_OK);  // an empty run counts
    EXPECT_EQ(kstv_doctree_run_count(tree, p), 3);
    EXPECT_EQ(paragraph_text(tree, p), "abcd");

    char small[2] = {'-', '-'};
    // The length goes in as the capacity and comes back as the size needed. With room for two
    // bytes of four the call still succeeds, reports 4 and leaves the buffer alone, so a caller
    // must compare the length before using the bytes.
    size_t len = sizeof small;
    EXPECT_EQ(kstv_doctree_paragraph_text(tree, p, small, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(std::string(small, 2), "--");

    kstv_run_flags flags = 0;
    char buf[8] = {};
    // The previous call left 4 in this variable, so the capacity has to be set again before the
    // next one.
    len = sizeof buf;
    EXPECT_EQ(kstv_doctree_run_text(tree, p, 1, buf, &len, &flags, nullptr), KSTV_OK);
    EXPECT_EQ(std::string(buf, len), "cd");
    EXPECT_EQ(flags, KSTV_RUN_ITALIC | KSTV_RUN_UNDERLINE);

    // Negative length: zero-terminated; the bytes pass unchanged (a tab, UTF-8, a NUL with a length).
    const int32_t q = kstv_doctree_add_paragraph(tree, 9);
    ASSERT_EQ(kstv_doctree_add_run(tree, q, "a\tb \xc3\xa9", -1, 0, nullptr), KSTV_OK);
    // The explicit length 3 carries the NUL and the y into the run. A negative length would stop
    // after the x.
    ASSERT_EQ(kstv_doctree_add_run(tree, q, "x\0y", 3, 0, nullptr), KSTV_OK);
    EXPECT_EQ(run_text(tree, q, 0), "a\tb \xc3\xa9");
    EXPECT_EQ(run_text(tree, q, 1), std::string("x\0y", 3));
}

// The steps act on one paragraph and their bits add up, so each expected mask depends on the steps
// before it. Indent owns 0x0E and spacing 0x70, which together make 0x7E, and the page break adds
// 0x80 for 0xFE. Setting an indent of zeros still marks its bits, whereas alignment 0 and page
// break 0 clear theirs.
TEST(DocumentTree, ParagraphPropertiesSetTheirBitsTogether) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 2);
    EXPECT_EQ(kstv_doctree_paragraph_ppr_fields(tree, p), 0u);

    struct Step {
        const char* name;
        // This is a plain function pointer, so the lambdas in the table must not capture anything.
        kstv_result (*apply)(kstv_doctree*, int32_t);
        uint32_t bits_after;
    } const steps[] = {
        {"align 3", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_align(t, i, 3); }, 0x01},
        {"align back to 0", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_align(t, i, 0); }, 0x00},
        {"indent of zeros", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_indent(t, i, 0, 0, 0); },
         0x0E},
        {"spacing", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_spacing(t, i, 120, 240, 360); },
         0x7E},
        {"page break on", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_page_break(t, i, 1); },
         0xFE},
        {"page break off", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_page_break(t, i, 0); },
         0x7E},
        {"justify", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_align(t, i, 4); }, 0x7F},
        {"hanging indent", [](kstv_doctree* t, int32_t i) { return kstv_doctree_set_paragraph_indent(t, i, 720, 10, -360); },
         0x7F},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.apply(tree, p), KSTV_OK) << s.name;
        EXPECT_EQ(kstv_doctree_paragraph_ppr_fields(tree, p), s.bits_after) << s.name;
    }
    EXPECT_EQ(kstv_doctree_paragraph_align(tree, p), 4);
    int32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(kstv_doctree_paragraph_indent(tree, p, &a, &b, &c), KSTV_OK);
    EXPECT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{720, 10, -360}));
    // A null output pointer skips that value, so b still holds 10 from the indent call.
    EXPECT_EQ(kstv_doctree_paragraph_spacing(tree, p, &a, nullptr, &c), KSTV_OK);
    EXPECT_EQ((std::vector<int32_t>{a, c}), (std::vector<int32_t>{120, 360}));
    // Asking for none of the values is allowed and still succeeds.
    EXPECT_EQ(kstv_doctree_paragraph_indent(tree, p, nullptr, nullptr, nullptr), KSTV_OK);
}

TEST(DocumentTree, RunColourFontAndLinkAreStoredUnchanged) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    ASSERT_EQ(kstv_doctree_add_run(tree, p, "link", -1, 0, nullptr), KSTV_OK);

    // Both colour conventions in use pass through untouched.
    struct Colours {
        uint32_t color, highlight;
    } const colours[] = {{0xFF336699u, 0xFFFFFF00u}, {0x336699u, 0u}, {0u, 0xFFFFFFFFu}};
    for (const Colours& c : colours) {
        ASSERT_EQ(kstv_doctree_set_run_color(tree, p, 0, c.color, c.highlight), KSTV_OK);
        // The start value 1 occurs in none of the cases, so an output that was never written
        // cannot pass for a stored colour.
        uint32_t color = 1, highlight = 1;
        EXPECT_EQ(kstv_doctree_run_color(tree, p, 0, &color, &highlight), KSTV_OK);
        EXPECT_EQ(color, c.color);
        EXPECT_EQ(highlight, c.highlight);
    }

    const auto family = [&] {
        return read_bytes([&](void* b, size_t* n) { return kstv_doctree_run_font(tree, p, 0, b, n, nullptr, nullptr); });
    };
    int32_t size = -1;
    // The size can be read alone, with neither a buffer nor a length for the family name. A run
    // that never had a font reports size 0 and an empty name.
    EXPECT_EQ(kstv_doctree_run_font(tree, p, 0, nullptr, nullptr, &size, nullptr), KSTV_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(family(), "");
    ASSERT_EQ(kstv_doctree_set_run_font(tree, p, 0, "Liberation Serif", 24), KSTV_OK);
    EXPECT_EQ(kstv_doctree_run_font(tree, p, 0, nullptr, nullptr, &size, nullptr), KSTV_OK);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(family(), "Liberation Serif");
    // A null name clears the family set before, and a negative size is stored as 0.
    ASSERT_EQ(kstv_doctree_set_run_font(tree, p, 0, nullptr, -3), KSTV_OK);
    EXPECT_EQ(kstv_doctree_run_font(tree, p, 0, nullptr, nullptr, &size, nullptr), KSTV_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(family(), "");

    const auto href = [&] {
        return read_bytes([&](void* b, size_t* n) { return kstv_doctree_run_href(tree, p, 0, b, n, nullptr); });
    };
    EXPECT_EQ(href(), "");
    ASSERT_EQ(kstv_doctree_set_run_href(tree, p, 0, "https://example.org/a?b=c", -1), KSTV_OK);
    EXPECT_EQ(href(), "https://example.org/a?b=c");
    // Nineteen bytes are eight for the scheme with its slashes and eleven for the host, so the
    // path is cut off.
    ASSERT_EQ(kstv_doctree_set_run_href(tree, p, 0, "https://example.org/long", 19), KSTV_OK);
    EXPECT_EQ(href(), "https://example.org");
    // A null link clears the stored one whatever length comes with it, here 5.
    ASSERT_EQ(kstv_doctree_set_run_href(tree, p, 0, nullptr, 5), KSTV_OK);
    EXPECT_EQ(href(), "");
}

TEST(DocumentTree, ParagraphRunsHandTheSameValuesAsThePerRunGetters) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    // The text is a std::string and not a pointer because one case has a NUL in the middle, which
    // must survive the round trip.
    struct RunCase {
        std::string text;
        kstv_run_flags flags;
        uint32_t color, highlight;
        const char* family;
        int32_t size;
        const char* href;
    } const cases[] = {
        {"plain ", 0, 0, 0, nullptr, 0, nullptr},
        {std::string("b\0ld", 4), KSTV_RUN_BOLD | KSTV_RUN_UNDERLINE, 0xFF112233u, 0xFFFFFF00u, "Liberation Serif", 24,
         nullptr},
        {"", KSTV_RUN_ITALIC, 0, 0, "DejaVu Sans", 20, "https://example.org/x"},
        {"é", 0, 0x336699u, 0, nullptr, 0, "#anchor"},
    };
    for (int32_t r = 0; r < 4; ++r) {
        const RunCase& c = cases[r];
        ASSERT_EQ(kstv_doctree_add_run(tree, p, c.text.data(), static_cast<int32_t>(c.text.size()), c.flags, nullptr),
                  KSTV_OK);
        // The results of these three setters are not checked here. A value that went missing shows
        // only where the runs are compared below.
        kstv_doctree_set_run_color(tree, p, r, c.color, c.highlight);
        kstv_doctree_set_run_font(tree, p, r, c.family, c.size);
        kstv_doctree_set_run_href(tree, p, r, c.href, -1);
    }
    // A field may come as a null pointer with length 0, and building a string from null is not
    // allowed, so it is replaced with an empty literal.
    const auto view = [](const char* data, size_t len) { return std::string(data != nullptr ? data : "", len); };

    // The whole paragraph, then windows that start inside it, run past its end or hold nothing.
    struct Window {
        int32_t first, capacity, count;
    } const windows[] = {{0, 4, 4}, {0, 9, 4}, {1, 2, 2}, {3, 5, 1}, {4, 3, 0}, {99, 3, 0}, {0, 0, 0}};
    for (const Window& w : windows) {
        SCOPED_TRACE(testing::Message() << "first " << w.first << " capacity " << w.capacity);
        // The extra element is a guard behind the window. It also keeps the vector from being
        // empty at capacity 0, where back() would be undefined.
        std::vector<kstv_doctree_run_info> runs(static_cast<size_t>(w.capacity) + 1);
        runs.back().text_len = 12345;  // past the capacity: never written
        int32_t count = -1;
        kstv_error error{};
        ASSERT_EQ(kstv_doctree_paragraph_runs(tree, p, w.first, runs.data(), w.capacity, &count, &error), KSTV_OK);
        EXPECT_EQ(error.code, KSTV_OK);
        ASSERT_EQ(count, w.count);
        EXPECT_EQ(runs.back().text_len, 12345u);
        for (int32_t i = 0; i < count; ++i) {
            // Results are numbered from the start of the window, while the getters and the case
            // table use the run's place in the paragraph.
            const int32_t r = w.first + i;
            const kstv_doctree_run_info& got = runs[static_cast<size_t>(i)];
            kstv_run_flags flags = 0;
            uint32_t color = 0, highlight = 0;
            int32_t size = -1;
            size_t len = 0;
            // The null buffer with length 0 asks for no text, as only the flags are wanted here.
            kstv_doctree_run_text(tree, p, r, nullptr, &len, &flags, nullptr);
            kstv_doctree_run_color(tree, p, r, &color, &highlight);
            kstv_doctree_run_font(tree, p, r, nullptr, nullptr, &size, nullptr);
            EXPECT_EQ(view(got.text, got.text_len), run_text(tree, p, r));
            // The text is also held against the input, because a fault shared by both ways of
            // reading would pass the line before.
            EXPECT_EQ(view(got.text, got.text_len), cases[r].text);
            EXPECT_EQ(got.flags, flags);
            EXPECT_EQ(got.color, color);
            EXPECT_EQ(got.highlight, highlight);
            EXPECT_EQ(got.size_half_points, size);
            EXPECT_EQ(view(got.font_family, got.font_family_len),
                      read_bytes([&](void* b, size_t* n) { return kstv_doctree_run_font(tree, p, r, b, n, nullptr, nullptr); }));
            EXPECT_EQ(view(got.href, got.href_len),
                      read_bytes([&](void* b, size_t* n) { return kstv_doctree_run_href(tree, p, r, b, n, nullptr); }));
        }
    }
    // An empty paragraph has no runs to hand; a NULL array is fine with no room asked for.
    const int32_t empty = kstv_doctree_add_paragraph(tree, 0);
    int32_t count = -1;
    EXPECT_EQ(kstv_doctree_paragraph_runs(tree, empty, 0, nullptr, 0, &count, nullptr), KSTV_OK);
    EXPECT_EQ(count, 0);
}

// Setting a cell replaces its text and does not append to it: "first" gives way to "second", which
// is "second!" cut to 6 bytes.
TEST(DocumentTree, TableCellsStartEmptyAndAreReplacedWhole) {
    Tree tree;
    const int32_t t = kstv_doctree_add_table(tree, 2, 3);
    ASSERT_EQ(t, 0);
    EXPECT_EQ(kstv_doctree_table_rows(tree, t), 2);
    EXPECT_EQ(kstv_doctree_table_cols(tree, t), 3);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(cell_text(tree, t, r, c), "") << r << "," << c;

    ASSERT_EQ(kstv_doctree_table_set_cell_text(tree, t, 0, 1, "first", -1, KSTV_RUN_BOLD, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_doctree_table_set_cell_text(tree, t, 0, 1, "second!", 6, 0, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_doctree_table_set_cell_text(tree, t, 1, 2, "corner", -1, 0, nullptr), KSTV_OK);
    EXPECT_EQ(cell_text(tree, t, 0, 1), "second");
    EXPECT_EQ(cell_text(tree, t, 1, 2), "corner");
    EXPECT_EQ(cell_text(tree, t, 1, 0), "");
    // Row-major: (0, 1) and (1, 2) are distinct from their transposes.
    EXPECT_EQ(cell_text(tree, t, 1, 1), "");
    // Cell paragraphs are not top-level paragraphs.
    EXPECT_EQ(kstv_doctree_paragraph_count(tree), 0);
    // The table counts as one block however many of its cells are set.
    EXPECT_EQ(kstv_doctree_block_count(tree), 1);

    // Tables as large as a hostile file may claim cost nothing until cells are set.
    const int32_t big = kstv_doctree_add_table(tree, 2000000000, 2000000000);
    ASSERT_EQ(big, 1);
    // The claimed size is 4 * 10^18 cells. Numbered row by row, this last cell would need a 64-bit
    // index, so arithmetic in 32 bits would reach the wrong place.
    ASSERT_EQ(kstv_doctree_table_set_cell_text(tree, big, 1999999999, 1999999999, "far", -1, 0, nullptr), KSTV_OK);
    EXPECT_EQ(cell_text(tree, big, 1999999999, 1999999999), "far");
    EXPECT_EQ(cell_text(tree, big, 0, 0), "");
}

// A rejected add returns -1 and uses up no index, which is why the first valid image further down
// still gets 0.
TEST(DocumentTree, AddCallsRejectBadSizesAndAddNoBlock) {
    Tree tree;
    const uint8_t byte = 1;
    EXPECT_EQ(kstv_doctree_add_table(tree, 0, 3), -1);
    EXPECT_EQ(kstv_doctree_add_table(tree, 2, -1), -1);
    EXPECT_EQ(kstv_doctree_add_image(tree, &byte, 0, 10, 10), -1);
    EXPECT_EQ(kstv_doctree_add_image(tree, nullptr, 1, 10, 10), -1);
    EXPECT_EQ(kstv_doctree_block_count(tree), 0);

    // A negative width does not reject the image. It is stored as 0, while the height of 7 is
    // kept.
    EXPECT_EQ(kstv_doctree_add_image(tree, &byte, 1, -5, 7), 0);
    int32_t w = 1, h = 1;
    EXPECT_EQ(kstv_doctree_image_size(tree, 0, &w, &h), KSTV_OK);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 7);
    // Any style value is kept.
    EXPECT_EQ(kstv_doctree_add_paragraph(tree, -42), 0);
    EXPECT_EQ(kstv_doctree_paragraph_style(tree, 0), -42);
}

}  // namespace
