// A tree written by the export and read back by the import keeps what both sides know.
#include <gtest/gtest.h>

#include "docx_fixture.hpp"

using namespace kstv::test;

// Builds one tree with paragraphs, runs, a table and an image, exports it to a temporary file,
// imports that file and compares field by field. The paras and runs arrays serve both as the input
// and as the expected values, so a new row is checked without further code. The literal paragraph
// numbers 3 to 6 further down depend on the row order.
TEST(DocxRoundTrip, ExportThenImportKeepsTheTree) {
    Tree tree;
    struct Para {
        std::string text;
        int32_t style, align, list;
    };
    // Position in this array equals the paragraph index in the tree, because these are the first
    // paragraphs added. The texts include a tab, a line break and a trailing tab, outer spaces and
    // a text of spaces only, which a reader that trims or collapses white space would change.
    const Para paras[] = {
        {"Title text", 1, 2, 0},       {"Chapter", 2, 0, 0},        {"Section", 7, 0, 0},
        {"tab\there\nbreak\t", 0, 4, 0}, {"  spaced  ", 8, 3, 0},     {"bullet", 0, 0, 1},
        {"numbered", 3, 0, 2},         {"list paragraph", 9, 1, 0}, {"  ", 0, 0, 0},
    };
    for (const Para& p : paras) {
        const int32_t i = kstv_doctree_add_paragraph(tree, p.style);
        kstv_doctree_add_run(tree, i, p.text.data(), static_cast<int32_t>(p.text.size()), 0, nullptr);
        kstv_doctree_set_paragraph_align(tree, i, p.align);
    }
    // Paragraph 3 gets a negative first-line value and paragraph 4 a positive one, so both signs
    // of the same field go through the file.
    kstv_doctree_set_paragraph_indent(tree, 3, 720, 144, -360);
    kstv_doctree_set_paragraph_spacing(tree, 3, 120, 240, 360);
    kstv_doctree_set_paragraph_indent(tree, 4, 0, 0, 480);
    const kstv_doctree_tab tabs[3] = {{1440, 0, 0}, {4320, 2, 1}, {7200, 3, 3}};
    kstv_doctree_set_paragraph_tabs(tree, 3, tabs, 3);
    // Runs with every format the tree holds, a link over two runs, then a second link.
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    struct Run {
        std::string text;
        kstv_run_flags flags;
        uint32_t colour, highlight;
        std::string font;
        int32_t size;
        std::string href;
    };
    const Run runs[] = {
        {"black", KSTV_RUN_BOLD, 0xFF000000u, 0, "", 0, ""},
        {"marked", KSTV_RUN_ITALIC | KSTV_RUN_UNDERLINE, 0xFF336699u, 0xFFFFFF00u, "Georgia", 30, ""},
        {"link ", 0, 0, 0, "", 0, "https://example.com/x?a=1&b=2"},
        {"text", KSTV_RUN_STRIKETHROUGH, 0, 0, "", 24, "https://example.com/x?a=1&b=2"},
        {" other", 0, 0, 0, "", 0, "mailto:someone@example.com"},
    };
    for (const Run& r : runs) {
        kstv_doctree_add_run(tree, p, r.text.c_str(), -1, r.flags, nullptr);
        // Adding a run does not give its index here, so it is taken as the count less one. The
        // three setters below need it to reach the run just added.
        const int32_t i = kstv_doctree_run_count(tree, p) - 1;
        kstv_doctree_set_run_color(tree, p, i, r.colour, r.highlight);
        kstv_doctree_set_run_font(tree, p, i, r.font.c_str(), r.size);
        // Runs without a link skip the call. The third and fourth run share one address but differ
        // in formatting, the fifth has another address.
        if (!r.href.empty()) kstv_doctree_set_run_href(tree, p, i, r.href.c_str(), -1);
    }
    const int32_t table = kstv_doctree_add_table(tree, 2, 2);
    kstv_doctree_table_set_cell_text(tree, table, 0, 1, "cell\ttab", -1, 0, nullptr);
    const std::string jpeg = jpeg_bytes();
    kstv_doctree_add_image(tree, jpeg.data(), static_cast<int32_t>(jpeg.size()), 40, 30);

    // One entry per paragraph of the tree: the nine from paras and the one holding the runs. That
    // last entry stays 0, meaning no list. The table and the image take no entry, as they do not
    // count as paragraphs.
    std::vector<int32_t> lists(std::size(paras) + 1, 0);
    for (std::size_t i = 0; i < std::size(paras); ++i) lists[i] = paras[i].list;
    TempDir dir;
    const std::string path = (dir / "round.docx").string();
    const kstv_docx_export_options options{"Head line", "Foot line", 1};
    kstv_error error{};
    ASSERT_EQ(kstv_ooxml_export_docx_v4(tree, path.c_str(), lists.data(), static_cast<int32_t>(lists.size()), &options,
                                        nullptr, 1, &error),
              KSTV_OK)
        << error.message;

    Imported imported = import_with_callbacks(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    const kstv_doctree* back = *imported.tree;
    // Nine rows plus the run paragraph give 10. The count is asserted first because the loops
    // below index paragraphs by these positions.
    ASSERT_EQ(kstv_doctree_paragraph_count(back), static_cast<int32_t>(std::size(paras)) + 1);
    for (std::size_t i = 0; i < std::size(paras); ++i) {
        const auto n = static_cast<int32_t>(i);
        SCOPED_TRACE(paras[i].text);
        EXPECT_EQ(paragraph_text_of(back, n), paras[i].text);
        // A list item of style 0 comes back as a list paragraph.
        EXPECT_EQ(kstv_doctree_paragraph_style(back, n), paras[i].style == 0 && paras[i].list ? 9 : paras[i].style);
        EXPECT_EQ(kstv_doctree_paragraph_align(back, n), paras[i].align);
    }
    // Only the paragraphs with a list number are reported, as pairs of paragraph and list:
    // "bullet" is 5 with list 1, "numbered" is 6 with list 2. Paragraph 7 has the list paragraph
    // style but no list, so it must not appear.
    EXPECT_EQ(imported.calls.lists, (std::vector<std::pair<int32_t, int32_t>>{{5, 1}, {6, 2}}));
    int32_t left = 0, right = 0, first = 0, before = 0, after = 0, line = 0;
    kstv_doctree_paragraph_indent(back, 3, &left, &right, &first);
    kstv_doctree_paragraph_spacing(back, 3, &before, &after, &line);
    EXPECT_EQ(std::vector<int32_t>({left, right, first, before, after, line}),
              std::vector<int32_t>({720, 144, -360, 120, 240, 360}));
    kstv_doctree_paragraph_indent(back, 4, &left, &right, &first);
    EXPECT_EQ(first, 480);
    // Room for four tabs where three were set, so that an extra one could show up in the count.
    kstv_doctree_tab got[4] = {};
    ASSERT_EQ(kstv_doctree_paragraph_tabs(back, 3, got, 4), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<int32_t>({got[i].position, got[i].alignment, got[i].leader}),
                  std::vector<int32_t>({tabs[i].position, tabs[i].alignment, tabs[i].leader}));
    // Paragraph 4 was given no tabs, so those of paragraph 3 must not carry over to its neighbour.
    EXPECT_EQ(kstv_doctree_paragraph_tabs(back, 4, got, 4), 0);

    const int32_t rp = static_cast<int32_t>(std::size(paras));
    // Five runs must come back as five: the two neighbours with the same link may not be merged
    // into one.
    ASSERT_EQ(kstv_doctree_run_count(back, rp), static_cast<int32_t>(std::size(runs)));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(runs)); ++i) {
        const Run& r = runs[i];
        SCOPED_TRACE(r.text);
        kstv_run_flags flags = 0;
        EXPECT_EQ(run_text_of(back, rp, i, &flags), r.text);
        EXPECT_EQ(flags, r.flags);
        // Both start at 1, a value no run uses, so a getter that leaves them untouched fails even
        // where 0 is expected. The size below starts at -1 for the same reason.
        uint32_t colour = 1, highlight = 1;
        kstv_doctree_run_color(back, rp, i, &colour, &highlight);
        EXPECT_EQ(colour, r.colour);
        EXPECT_EQ(highlight, r.highlight);
        int32_t size = -1;
        EXPECT_EQ(run_font_of(back, rp, i, &size), r.font);
        EXPECT_EQ(size, r.size);
        EXPECT_EQ(run_href_of(back, rp, i), r.href);
    }
    EXPECT_EQ(image_bytes_of(back, 0), jpeg);
    int32_t width = 0, height = 0;
    kstv_doctree_image_size(back, 0, &width, &height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(cell_text_of(back, 0, 0, 1), "cell\ttab");
    // This cell was never given a text and must read as empty, which also shows that the text of
    // cell (0, 1) did not spill over.
    EXPECT_EQ(cell_text_of(back, 0, 1, 1), "");
    EXPECT_EQ(imported.calls.header, "Head line");
    EXPECT_EQ(imported.calls.footer, "Foot line");
    EXPECT_EQ(imported.calls.has_page_field, 1);
}
