// .docx files exchanged with an independent implementation, python3-docx (a Debian test
// dependency): one of its files read here, and one of ours read there. Skipped when it is not
// installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "docx_fixture.hpp"

using namespace kstv::test;

namespace {

// The import is tried with the system interpreter by its full path, and its exit status alone
// decides. Output of both kinds is discarded, so a machine without the module shows a skip and no
// Python traceback.
bool python_docx_present() { return std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0; }

// Without KSTV_SOURCE_DIR the path is relative, so the test must then run from the root of the
// source tree.
std::string script(const char* name) {
    const char* source = std::getenv("KSTV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fmt_ooxml/" + name;
}

// Returns what the command printed on standard output; standard error is not captured. The status
// is -1 when the pipe cannot be opened, otherwise the raw value of pclose, which is 0 for a
// command that exited with 0.
std::string run_command(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buffer[4096];
    // The output is read to its end before pclose waits for the command. Appending with the count
    // keeps bytes that a C string would cut at a NUL.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

}  // namespace

TEST(DocxInterop, ImportsAFileOfAnIndependentWriter) {
    if (!python_docx_present()) GTEST_SKIP() << "python3-docx is not installed";
    TempDir dir;
    const std::string path = (dir / "from-python.docx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script("make_python_docx.py") + "' '" + path + "'").c_str()), 0);

    Imported imported = import_with_callbacks(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    const kstv_doctree* tree = *imported.tree;
    // Title, three headings, the three-run paragraph, the formatted paragraph.
    const std::vector<std::pair<std::string, int32_t>> paragraphs = {
        {"The Title", 1}, {"Heading 1", 2}, {"Heading 2", 3}, {"Heading 3", 4}, {"Hello world", 0},
        {"bolditalicunderlinered", 0}};
    // At least six, since the file may hold more paragraphs after those checked. It is an ASSERT
    // because the loop and the run checks below index paragraphs 0 to 5.
    ASSERT_GE(kstv_doctree_paragraph_count(tree), static_cast<int32_t>(paragraphs.size()));
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        EXPECT_EQ(paragraph_text_of(tree, static_cast<int32_t>(i)), paragraphs[i].first);
        EXPECT_EQ(kstv_doctree_paragraph_style(tree, static_cast<int32_t>(i)), paragraphs[i].second) << i;
    }
    // The middle run of "Hello world" is a single space, which an importer that trims or drops
    // blank text would lose.
    ASSERT_EQ(kstv_doctree_run_count(tree, 4), 3);
    EXPECT_EQ(run_text_of(tree, 4, 1), " ");
    const kstv_run_flags expected_flags[] = {KSTV_RUN_BOLD, KSTV_RUN_ITALIC, KSTV_RUN_UNDERLINE, 0};
    for (int32_t r = 0; r < 4; ++r) {
        // 99 matches none of the expected values, so flags that were left unwritten fail the
        // check. This matters for the fourth run, whose expected flags are 0.
        kstv_run_flags flags = 99;
        run_text_of(tree, 5, r, &flags);
        EXPECT_EQ(flags, expected_flags[r]) << r;
    }
    // Both start with a value other than the expected one, so a call that writes nothing fails.
    // The expected colour is opaque red, with the alpha in the top byte; a run without highlight
    // gives 0.
    uint32_t colour = 0, highlight = 1;
    kstv_doctree_run_color(tree, 5, 3, &colour, &highlight);
    EXPECT_EQ(colour, 0xFFFF0000u);
    EXPECT_EQ(highlight, 0u);
    int32_t size = 0;
    EXPECT_EQ(run_font_of(tree, 5, 3, &size), "Arial");
    EXPECT_EQ(size, 28);

    // Tables and pictures are found through the block list, which gives each one's index among its
    // own kind. Both being the first of their kind, 0 is expected, and -1 remains if no such block
    // turns up.
    int32_t table = -1, image = -1;
    for (int32_t b = 0; b < kstv_doctree_block_count(tree); ++b) {
        if (kstv_doctree_block_kind(tree, b) == KSTV_DOCTREE_BLOCK_TABLE) table = kstv_doctree_block_table(tree, b);
        if (kstv_doctree_block_kind(tree, b) == KSTV_DOCTREE_BLOCK_IMAGE) image = kstv_doctree_block_image(tree, b);
    }
    ASSERT_EQ(table, 0);
    EXPECT_EQ(kstv_doctree_table_rows(tree, 0), 2);
    EXPECT_EQ(kstv_doctree_table_cols(tree, 0), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cell_text_of(tree, 0, r, c), "r" + std::to_string(r) + "c" + std::to_string(c));
    ASSERT_EQ(image, 0);
    int32_t width = 0, height = 0;
    kstv_doctree_image_size(tree, 0, &width, &height);
    EXPECT_EQ(width, 288);
    EXPECT_EQ(height, 192);
    // A PNG file begins with a byte that is no letter, then the letters P, N, G, hence the offset
    // of 1.
    EXPECT_EQ(image_bytes_of(tree, 0).substr(1, 3), "PNG");

    EXPECT_EQ(imported.calls.sections, 1);
    EXPECT_EQ(imported.calls.header, "Running head");
    EXPECT_EQ(imported.calls.has_page_field, 0);

    // Just the title and the creator are asked for; the other properties are passed as a null
    // buffer of size 0.
    char title[128], creator[128];
    kstv_error error{};
    ASSERT_EQ(kstv_ooxml_read_core_props(path.c_str(), title, sizeof title, creator, sizeof creator, nullptr, 0, nullptr,
                                         0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &error),
              KSTV_OK)
        << error.message;
    EXPECT_STREQ(title, "Interop title");
    EXPECT_STREQ(creator, "Ada Writer");
}

TEST(DocxInterop, ExportOpensInAnIndependentReader) {
    if (!python_docx_present()) GTEST_SKIP() << "python3-docx is not installed";
    Tree tree;
    // Adds a paragraph with its runs and returns its index, for later calls that format single
    // runs. An address is set after its run is added, so the run's index is the count less one.
    auto paragraph = [&](int32_t style, const std::vector<std::tuple<std::string, kstv_run_flags, std::string>>& runs) {
        const int32_t p = kstv_doctree_add_paragraph(tree, style);
        for (const auto& [text, flags, href] : runs) {
            kstv_doctree_add_run(tree, p, text.c_str(), -1, flags, nullptr);
            if (!href.empty()) kstv_doctree_set_run_href(tree, p, kstv_doctree_run_count(tree, p) - 1, href.c_str(), -1);
        }
        return p;
    };
    paragraph(1, {{"Report", 0, ""}});
    paragraph(2, {{"Intro", 0, ""}});
    const int32_t formatted = paragraph(0, {{"bold ", KSTV_RUN_BOLD, ""}, {"italic ", KSTV_RUN_ITALIC, ""},
                                            {"under", KSTV_RUN_UNDERLINE, ""}, {"gone", KSTV_RUN_STRIKETHROUGH, ""}});
    // The script's listing has no column for colour or font, so these two settings are exercised
    // for the export but not compared below.
    kstv_doctree_set_run_color(tree, formatted, 0, 0xFFFF0000u, 0);
    kstv_doctree_set_run_font(tree, formatted, 1, "Arial", 28);
    // Two neighbouring runs share one address but differ in format. The address holds an
    // ampersand, which has to be escaped for the XML check further down to pass.
    paragraph(8, {{"see ", 0, ""}, {"the ", 0, "https://example.org/a?b=1&c=2"}, {"site", KSTV_RUN_BOLD, "https://example.org/a?b=1&c=2"}});
    const int32_t table = kstv_doctree_add_table(tree, 2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            kstv_doctree_table_set_cell_text(tree, table, r, c, ("t" + std::to_string(r) + std::to_string(c)).c_str(), -1,
                                             0, nullptr);
    const std::string png = png_bytes(), jpeg = jpeg_bytes();
    kstv_doctree_add_image(tree, png.data(), static_cast<int32_t>(png.size()), 20, 10);
    kstv_doctree_add_image(tree, jpeg.data(), static_cast<int32_t>(jpeg.size()), 30, 15);
    paragraph(0, {{"end", 0, ""}});

    TempDir dir;
    const std::string path = (dir / "ours.docx").string();
    const kstv_docx_export_options options{"Running head", "Footer line", 1};
    const kstv_docx_core_props props{"Our title", "Writer", "Subject", nullptr, nullptr, nullptr, nullptr, nullptr};
    // One entry for each of the first four paragraphs; "end" lies beyond the count of 4 that is
    // passed. The fourth entry is the quotation's, which must still come out with the style Quote.
    const int32_t lists[] = {0, 0, 0, 1};
    kstv_error error{};
    ASSERT_EQ(kstv_ooxml_export_docx_v4(tree, path.c_str(), lists, 4, &options, &props, 1, &error), KSTV_OK)
        << error.message;

    int status = 0;
    const std::string out = run_command("/usr/bin/python3 '" + script("read_python_docx.py") + "' '" + path + "'", status);
    ASSERT_EQ(status, 0) << out;
    // P lines give style and text, R lines a run's format letter and text. The table's cells
    // follow as C lines after all the paragraphs, though the table stands before the pictures in
    // the tree. An empty second field means the paragraph has no named style.
    const std::string expected =
        "P\tTitle\tReport\nR\t\tReport\n"
        "P\tHeading1\tIntro\nR\t\tIntro\n"
        "P\t\tbold italic undergone\nR\tb\tbold \nR\ti\titalic \nR\tu\tunder\nR\ts\tgone\n"
        "P\tQuote\tsee the site\nR\t\tsee \nR\t\tthe \nR\tb\tsite\n"
        "P\t\t\nR\t\t\nP\t\t\nR\t\t\nP\t\tend\nR\t\tend\n"  // the pictures' paragraphs
        "C\t0\t0\tt00\nC\t0\t1\tt01\nC\t0\t2\tt02\nC\t1\t0\tt10\nC\t1\t1\tt11\nC\t1\t2\tt12\n"
        "PICTURES\t2\nHEADER\tRunning head|1\nFOOTER\tFooter line\nTITLE\tOur title\n";
    EXPECT_EQ(out, expected);

    // Everything outside the media folder must be well-formed XML; the pictures are binary and are
    // compared byte for byte instead.
    for (const std::string& name : entry_names(path)) {
        if (name.find("media/") != std::string::npos) continue;
        std::string why;
        EXPECT_TRUE(xmllint_accepts(dir.str(), entry_text(path, name), &why)) << name << ": " << why;
    }
    // The link took rId1.
    EXPECT_EQ(entry_text(path, "word/media/image2.png"), png);
    // The two linked runs share an address and used up one id between them, which is why the
    // pictures are numbered 2 and 3.
    EXPECT_EQ(entry_text(path, "word/media/image3.jpeg"), jpeg);
}
