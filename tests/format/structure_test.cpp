// The document structure a tree carries beside its blocks: every record comes back as it was
// given, values out of range are stored at their limits, and bad handles, indices and records
// fail softly.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tree_fixture.hpp"

using kstv::test::Tree;

namespace {

// Checks the structure calls of a document tree by writing values and reading them back through a
// fresh Tree in each test. Text comes back in two ways, as bytes in a caller's buffer with an
// in-out length, or as a pointer and length in a filled record; view turns both into something
// that compares with a literal without needing a terminator. The view borrows the bytes, so it
// must be used while the buffer or tree is alive. The tests also pass missing indices, null
// pointers or null handles and expect an error code or a neutral value.
std::string_view view(const char* text, size_t len) { return {text, len}; }

TEST(DocumentStructure, ParagraphStyleIdsListsAndSectionsComeBack) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 9);
    EXPECT_EQ(kstv_doctree_set_paragraph_style_id(tree, p, "ListBullet"), KSTV_OK);
    char id[32];
    // The length goes in as the buffer's capacity, 32, and comes back as the bytes of the id, 10
    // for ListBullet.
    size_t len = sizeof id;
    ASSERT_EQ(kstv_doctree_paragraph_style_id(tree, p, id, &len, nullptr), KSTV_OK);
    EXPECT_EQ(view(id, len), "ListBullet");
    // The list id is kept as given while the level is held to 0 through 8, so 12 comes back as 8
    // and -4 as 0. The cases run on one paragraph, each replacing the list set before it.
    const struct {
        int32_t num_id, level, want_level;
    } lists[] = {{5, 1, 1}, {3, 12, 8}, {2, -4, 0}, {0, 0, 0}};
    for (const auto& c : lists) {
        ASSERT_EQ(kstv_doctree_set_paragraph_list(tree, p, c.num_id, c.level), KSTV_OK);
        // Both start at -1, which no case expects, so a getter that wrote nothing would be
        // noticed.
        int32_t num = -1, level = -1;
        ASSERT_EQ(kstv_doctree_paragraph_list(tree, p, &num, &level), KSTV_OK);
        EXPECT_EQ(num, c.num_id);
        EXPECT_EQ(level, c.want_level);
    }
    // The answer -1 means no section was set, and an unknown paragraph gives the same below.
    // Section 2 is then accepted although the tree holds no sections, so the setter does not
    // compare the index with the section list.
    EXPECT_EQ(kstv_doctree_paragraph_section(tree, p), -1);
    kstv_doctree_set_paragraph_section(tree, p, 2);
    EXPECT_EQ(kstv_doctree_paragraph_section(tree, p), 2);
    // Bad paragraphs and handles.
    EXPECT_EQ(kstv_doctree_set_paragraph_list(tree, 7, 1, 0), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_section(tree, 7), -1);
    EXPECT_EQ(kstv_doctree_paragraph_style_id(tree, p, id, nullptr, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_doctree_set_paragraph_style_id(nullptr, 0, "x"), KSTV_ERR_NOT_FOUND);
}

TEST(DocumentStructure, ParagraphTabStopsComeBackInOrder) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    // A null array with capacity 0 asks for the count alone.
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, p, nullptr, 0), 0);
    const kstv_doctree_tab tabs[3] = {{2880, 1, 1}, {720, 0, 0}, {-40, 3, 2}};  // as given, unsorted
    ASSERT_EQ(kstv_doctree_set_paragraph_tabs(tree, p, tabs, 3), KSTV_OK);
    kstv_doctree_tab got[4] = {};
    ASSERT_EQ(kstv_doctree_paragraph_tabs(tree, p, got, 4), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].position, tabs[i].position);
        EXPECT_EQ(got[i].alignment, tabs[i].alignment);
        EXPECT_EQ(got[i].leader, tabs[i].leader);
    }
    kstv_doctree_tab one{};
    // The return value is the number of stops stored, not the number written. A caller must bound
    // its loop by the smaller of that and its capacity, here 1 and not 3.
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, p, &one, 1), 3);  // the count, one written
    EXPECT_EQ(one.position, 2880);
    // At most 64 kept; none clears them; bad paragraphs and handles fail softly.
    std::vector<kstv_doctree_tab> many(500, kstv_doctree_tab{100, 0, 0});
    ASSERT_EQ(kstv_doctree_set_paragraph_tabs(tree, p, many.data(), 500), KSTV_OK);
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, p, nullptr, 0), 64);
    // A null array clears the stops even though the count beside it says 5.
    ASSERT_EQ(kstv_doctree_set_paragraph_tabs(tree, p, nullptr, 5), KSTV_OK);
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, p, got, 4), 0);
    EXPECT_EQ(kstv_doctree_set_paragraph_tabs(tree, 9, tabs, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, 9, got, 4), 0);
    EXPECT_EQ(kstv_doctree_set_paragraph_tabs(nullptr, 0, tabs, 1), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_paragraph_tabs(nullptr, 0, got, 4), 0);
}

TEST(DocumentStructure, RunsCarryRevisionsAndNoteReferences) {
    Tree tree;
    const int32_t p = kstv_doctree_add_paragraph(tree, 0);
    kstv_doctree_add_run(tree, p, "gone", 4, 0, nullptr);
    // Author and date go in without lengths, as terminated strings, but come back as pointers with
    // lengths.
    ASSERT_EQ(kstv_doctree_set_run_revision(tree, p, 0, KSTV_REVISION_DELETED, "Ada", "2026-01-02T03:04:05Z"), KSTV_OK);
    kstv_doctree_revision rev{};
    ASSERT_EQ(kstv_doctree_run_revision(tree, p, 0, &rev), KSTV_OK);
    EXPECT_EQ(rev.kind, KSTV_REVISION_DELETED);
    EXPECT_EQ(view(rev.author, rev.author_len), "Ada");
    EXPECT_EQ(view(rev.date, rev.date_len), "2026-01-02T03:04:05Z");
    kstv_doctree_set_run_revision(tree, p, 0, 99, nullptr, nullptr);  // no such kind: none
    kstv_doctree_run_revision(tree, p, 0, &rev);
    EXPECT_EQ(rev.kind, KSTV_REVISION_NONE);
    EXPECT_EQ(kstv_doctree_run_revision(tree, p, 0, nullptr), KSTV_ERR_INVALID_ARG);
    // A run without a note and a run that does not exist both answer -1. Note 3 is stored although
    // no note was added, so here too the index is not matched against the tree's records.
    EXPECT_EQ(kstv_doctree_run_note(tree, p, 0), -1);
    kstv_doctree_set_run_note(tree, p, 0, 3);
    EXPECT_EQ(kstv_doctree_run_note(tree, p, 0), 3);
    EXPECT_EQ(kstv_doctree_run_note(tree, p, 1), -1);
}

TEST(DocumentStructure, RecordsComeBackAsGiven) {
    Tree tree;
    const kstv_doctree_list_level level{7, 2, KSTV_LIST_LOWER_ROMAN, 4, "%3)", 3, "Symbol", 6, 2160, 360};
    // Each adder returns the index of its new record, counted separately for each kind, so the
    // first level, story, section, note and comment in this test are all 0.
    ASSERT_EQ(kstv_doctree_add_list_level(tree, &level), 0);
    kstv_doctree_list_level got{};
    ASSERT_EQ(kstv_doctree_list_level_at(tree, 0, &got), KSTV_OK);
    EXPECT_EQ(got.num_id, 7);
    EXPECT_EQ(got.format, KSTV_LIST_LOWER_ROMAN);
    EXPECT_EQ(got.start, 4);
    EXPECT_EQ(view(got.text, got.text_len), "%3)");
    EXPECT_EQ(view(got.font, got.font_len), "Symbol");
    EXPECT_EQ(got.indent_left, 2160);

    // Zero-initialised, so columns goes in as 0 and is expected back as 1, the least a section can
    // have here.
    kstv_doctree_section section{};
    section.page_width = 16838;
    section.page_height = 11906;
    section.landscape = 1;
    section.has_margins = 1;
    section.margin_top = 1440;
    section.margin_gutter = 12;
    section.break_kind = 42;  // unknown: next page
    // The story is added first because the section refers to it by index. Its control bytes 1, 2
    // and 3 must come back unchanged. The literal is split after the second one because a hex
    // escape would otherwise take the digit 1 that follows as part of itself. Length -1 means up
    // to the terminator.
    section.headers[0] = kstv_doctree_add_story(tree, KSTV_STORY_HEADER, "Page \x01 PAGE \x02" "1\x03", -1, nullptr, 0);
    // A negative story index stands for no story, and -7 is brought to -1 on the way back.
    section.headers[1] = section.headers[2] = section.footers[0] = section.footers[1] = section.footers[2] = -7;
    ASSERT_EQ(kstv_doctree_add_section(tree, &section), 0);
    kstv_doctree_section s{};
    ASSERT_EQ(kstv_doctree_section_at(tree, 0, &s), KSTV_OK);
    EXPECT_EQ(s.page_width, 16838);
    EXPECT_EQ(s.landscape, 1);
    EXPECT_EQ(s.margin_gutter, 12);
    EXPECT_EQ(s.break_kind, KSTV_SECTION_NEXT_PAGE);
    EXPECT_EQ(s.columns, 1);
    EXPECT_EQ(s.headers[0], 0);
    EXPECT_EQ(s.footers[2], -1);
    kstv_doctree_story story{};
    ASSERT_EQ(kstv_doctree_story_at(tree, 0, &story), KSTV_OK);
    EXPECT_EQ(view(story.text, story.text_len), "Page \x01 PAGE \x02" "1\x03");
    EXPECT_EQ(story.xml_len, 0u);

    EXPECT_EQ(kstv_doctree_add_note(tree, KSTV_NOTE_ENDNOTE, "An end note.", -1), 0);
    kstv_doctree_note note{};
    ASSERT_EQ(kstv_doctree_note_at(tree, 0, &note), KSTV_OK);
    EXPECT_EQ(note.kind, KSTV_NOTE_ENDNOTE);
    EXPECT_EQ(view(note.text, note.text_len), "An end note.");

    // Each text is followed by its byte length, 20 for the date; the initials are null with length
    // 0. The last two values come back as end_offset 7 and resolved 1.
    const kstv_doctree_comment comment{"Ada", 3, nullptr, 0, "2026-01-02T03:04:05Z", 20, "Check", 5, 1, 2, 1, 7, 1};
    ASSERT_EQ(kstv_doctree_add_comment(tree, &comment), 0);
    kstv_doctree_comment c{};
    ASSERT_EQ(kstv_doctree_comment_at(tree, 0, &c), KSTV_OK);
    EXPECT_EQ(view(c.author, c.author_len), "Ada");
    EXPECT_EQ(c.initials_len, 0u);
    EXPECT_EQ(view(c.text, c.text_len), "Check");
    EXPECT_EQ(c.end_offset, 7);
    EXPECT_EQ(c.resolved, 1);

    // Bad indices, records and handles.
    EXPECT_EQ(kstv_doctree_section_at(tree, 1, &s), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_note_at(tree, -1, &note), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_doctree_comment_at(tree, 0, nullptr), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_doctree_add_section(tree, nullptr), -1);
    EXPECT_EQ(kstv_doctree_add_comment(nullptr, &comment), -1);
    EXPECT_EQ(kstv_doctree_story_count(nullptr), 0);
}

TEST(DocumentStructure, TablesKeepGridsSpansFillsAndRows) {
    Tree tree;
    const int32_t t = kstv_doctree_add_table(tree, 2, 3);
    // Four widths for a table of three columns: the fourth is dropped, so the read answers 3
    // although the array has room for 4.
    const int32_t widths[] = {1000, 2000, 3000, 4000};
    ASSERT_EQ(kstv_doctree_set_table_grid(tree, t, widths, 4), KSTV_OK);
    int32_t got[4] = {};
    EXPECT_EQ(kstv_doctree_table_grid(tree, t, got, 4), 3);  // no more than the columns
    EXPECT_EQ(got[2], 3000);
    const kstv_doctree_cell merged{2, 1, 0xFFD9E2F3u};
    ASSERT_EQ(kstv_doctree_set_table_cell(tree, t, 1, 0, &merged), KSTV_OK);
    kstv_doctree_cell cell{};
    ASSERT_EQ(kstv_doctree_table_cell(tree, t, 1, 0, &cell), KSTV_OK);
    EXPECT_EQ(cell.col_span, 2);
    EXPECT_EQ(cell.fill, 0xFFD9E2F3u);
    // The record still holds col_span 2 from the read before, so the 1 expected below has to be
    // written by this call as the default.
    ASSERT_EQ(kstv_doctree_table_cell(tree, t, 0, 2, &cell), KSTV_OK);  // never set
    EXPECT_EQ(cell.col_span, 1);
    EXPECT_EQ(cell.row_span, 1);
    // Rows are numbered from 0, so row 2 is one past the end of a two-row table.
    EXPECT_EQ(kstv_doctree_set_table_cell(tree, t, 2, 0, &merged), KSTV_ERR_NOT_FOUND);
    const kstv_doctree_table_info props{1, 9, 9000};
    kstv_doctree_set_table_props(tree, t, &props);
    kstv_doctree_table_info info{};
    ASSERT_EQ(kstv_doctree_table_props(tree, t, &info), KSTV_OK);
    EXPECT_EQ(info.header_rows, 2);  // at most the rows
    EXPECT_EQ(info.width, 9000);
    kstv_doctree_set_table_row_height(tree, t, 1, 400);
    EXPECT_EQ(kstv_doctree_table_row_height(tree, t, 1), 400);
    // A row whose height was never set answers 0.
    EXPECT_EQ(kstv_doctree_table_row_height(tree, t, 0), 0);
    EXPECT_EQ(kstv_doctree_set_table_row_height(tree, t, 5, 400), KSTV_ERR_NOT_FOUND);
    // A cell's properties as read: kept as given, cleared by an empty text, refused off the table.
    const std::string xml = "<w:tcPr><w:vAlign w:val=\"center\"/></w:tcPr>";
    // Reads a cell's properties in two calls, first for the length with a null buffer, then into a
    // string of that size. The status kept is that of the first call. An empty string can mean
    // either nothing stored or a failed read, so callers look at the result as well.
    const auto cell_xml = [&](int32_t row, int32_t col, kstv_result* result) {
        size_t length = 0;
        *result = kstv_doctree_table_cell_xml(tree, t, row, col, nullptr, &length, nullptr);
        std::string out(length, '\0');
        if (*result == KSTV_OK && length > 0) kstv_doctree_table_cell_xml(tree, t, row, col, out.data(), &length, nullptr);
        return out;
    };
    kstv_result result = KSTV_OK;
    ASSERT_EQ(kstv_doctree_set_table_cell_xml(tree, t, 1, 2, xml.data(), -1), KSTV_OK);
    EXPECT_EQ(cell_xml(1, 2, &result), xml);
    EXPECT_EQ(cell_xml(0, 0, &result), "");
    EXPECT_EQ(result, KSTV_OK);
    ASSERT_EQ(kstv_doctree_set_table_cell_xml(tree, t, 1, 2, "", 0), KSTV_OK);
    EXPECT_EQ(cell_xml(1, 2, &result), "");
    EXPECT_EQ(kstv_doctree_set_table_cell_xml(tree, t, 2, 0, xml.data(), -1), KSTV_ERR_NOT_FOUND);
    cell_xml(0, 3, &result);
    // Reading off the table gives an invalid argument, while the setter above answers not-found
    // for the same kind of mistake; callers cannot test both with one code.
    EXPECT_EQ(result, KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_doctree_table_cell_xml(tree, t, 0, 0, nullptr, nullptr, nullptr), KSTV_ERR_INVALID_ARG);
    // The table's properties as read, likewise.
    ASSERT_EQ(kstv_doctree_set_table_xml(tree, t, xml.data(), 8), KSTV_OK);
    size_t length = 0;
    ASSERT_EQ(kstv_doctree_table_xml(tree, t, nullptr, &length, nullptr), KSTV_OK);
    // The explicit length decides what is stored, so the first eight bytes are kept and the rest
    // of the string is not.
    EXPECT_EQ(length, 8u);
    ASSERT_EQ(kstv_doctree_set_table_xml(tree, t, nullptr, 0), KSTV_OK);
    ASSERT_EQ(kstv_doctree_table_xml(tree, t, nullptr, &length, nullptr), KSTV_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(kstv_doctree_set_table_xml(tree, t + 7, xml.data(), -1), KSTV_ERR_NOT_FOUND);
    size_t unused = 0;
    // A real length pointer is passed so that the unknown table is the one thing wrong with the
    // call.
    EXPECT_EQ(kstv_doctree_table_cell_xml(tree, t + 7, 0, 0, nullptr, &unused, nullptr), KSTV_ERR_NOT_FOUND);
}

TEST(DocumentStructure, KeptPartsAndUnkeptCounts) {
    Tree tree;
    const char styles[] = "<w:styles/>";
    // The terminator is counted by sizeof, so one is taken off to store the 11 bytes of the text.
    ASSERT_EQ(kstv_doctree_set_kept_part(tree, "word/styles.xml", styles, sizeof styles - 1), KSTV_OK);
    char buffer[32];
    size_t len = sizeof buffer;
    ASSERT_EQ(kstv_doctree_kept_part(tree, "word/styles.xml", buffer, &len, nullptr), KSTV_OK);
    EXPECT_EQ(view(buffer, len), "<w:styles/>");
    kstv_error error{};
    EXPECT_EQ(kstv_doctree_kept_part(tree, "word/numbering.xml", buffer, &len, &error), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(error.message, "part not kept");
    EXPECT_EQ(kstv_doctree_set_kept_part(tree, nullptr, styles, 1), KSTV_ERR_INVALID_ARG);
    // Counts of one kind add up, 2 and 3 giving 5, and leave the other kinds at 0.
    kstv_doctree_note_unkept(tree, KSTV_UNKEPT_FIELDS, 2);
    kstv_doctree_note_unkept(tree, KSTV_UNKEPT_FIELDS, 3);
    EXPECT_EQ(kstv_doctree_unkept(tree, KSTV_UNKEPT_FIELDS), 5);
    EXPECT_EQ(kstv_doctree_unkept(tree, KSTV_UNKEPT_DRAWINGS), 0);
    // KSTV_UNKEPT_KINDS is itself refused as a kind when counting. Reading kind 0 gives 0 rather
    // than an error.
    EXPECT_EQ(kstv_doctree_note_unkept(tree, KSTV_UNKEPT_KINDS, 1), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_doctree_unkept(tree, 0), 0);
}

}  // namespace
