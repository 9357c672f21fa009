// Lists number as their file says, and as the editor's own restarts say, everywhere the document
// goes: the page view's labels, the PDF, the HTML export and a saved .docx, which list_numbers.py
// (python3-docx and python3-lxml) reads back as an independent reader.
#include <regex>
#include <sstream>

#include "docx_files.hpp"
#include "html_writer.hpp"
#include "output_support.hpp"
#include "support/build_paths.hpp"

namespace kestova::writer::test {
namespace {

using Numbers = std::vector<std::pair<std::string, int32_t>>;  // text, number shown

std::string script(const char* name) { return std::string(kstv::test::source_dir()) + "/tests/writer/output/" + name; }

// What list_numbers.py reads: each list paragraph's text and number (-1 for a bullet).
Numbers numbers_read_back(const std::string& docx) {
    const auto [ok, out] = run_command("/usr/bin/python3 '" + script("list_numbers.py") + "' '" + docx + "' 2>&1");
    Numbers numbers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find('\t'), b = line.rfind('\t');
        if (a == std::string::npos || a == b) return {{"unreadable: " + out, 0}};
        const std::string n = line.substr(b + 1);
        numbers.emplace_back(line.substr(0, a), n == "-" ? -1 : std::stoi(n));
    }
    if (!ok) numbers.emplace_back("FAILED " + out, 0);
    return numbers;
}

// The numbers the page view's list labels show, after one paint.
Numbers numbers_shown(TextEditor& e) {
    std::vector<uint32_t> pixels(1100 * 900);
    kstv_ui_render_to_pixels(&TextEditor::paint_callback, 1100, 900, 1, &e, pixels.data());
    Numbers numbers;
    for (const auto& box : e.line_boxes)
        if (box.start == 0 && box.paragraph < static_cast<int32_t>(e.para_fmts.size()) &&
            e.para_fmts[static_cast<size_t>(box.paragraph)].list_kind == 2)
            numbers.emplace_back(e.read_paragraph(box.paragraph), box.list_number);
    return numbers;
}

class ListNumberingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kstv-writer-lists-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const std::string& name) const { return (dir / name).string(); }
    std::string pdf_text(TextEditor& e) {
        const std::vector<uint8_t> bytes = render_document_pdf(e);
        write_file(at("lists.pdf"), std::string(bytes.begin(), bytes.end()));
        return run_command("pdftotext -enc UTF-8 '" + at("lists.pdf") + "' -").second;
    }
    fs::path dir;
};

// The restarted list, the start override, the same list after a plain paragraph, a list of the
// same abstract list without an override, and a second level starting again under each item
// of the first (make_lists_docx.py says how each is written).
TEST_F(ListNumberingTest, EachFileListCountsOnItsOwnFromItsStart) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string docx = at("lists.docx");
    ASSERT_TRUE(run_command("/usr/bin/python3 '" + script("make_lists_docx.py") + "' '" + docx + "'").first);
    const Numbers expected = {{"A1", 1}, {"A2", 2}, {"A3", 3}, {"B1", 1}, {"B2", 2}, {"A4", 4}, {"C1", 5}, {"C2", 6},
                              {"D1", 1}, {"D2", 2}, {"N1", 1}, {"Na", 1}, {"Nb", 2}, {"N2", 2}, {"Nc", 1}};
    ASSERT_EQ(numbers_read_back(docx), expected);  // the independent reader agrees with the table
    BareEditor b;
    TextEditor& e = b.editor;
    ASSERT_TRUE(load_docx(e, docx));
    EXPECT_EQ(numbers_shown(e), expected);

    // The PDF shows the labels the page shows, the second level in its own letters.
    const std::string text = pdf_text(e);
    for (const char* label : {"1\\.\\s+B1", "4\\.\\s+A4", "5\\.\\s+C1", "1\\.\\s+D1", "2\\.\\s+N2", "a\\)\\s+Nc"})
        EXPECT_TRUE(std::regex_search(text, std::regex(label))) << label << " in\n" << text;

    // HTML: a list of its own wherever the numbering starts again or jumps, nested levels inside
    // their items.
    const std::string html = build_html_body(build_print_paras(e), false);
    for (const char* piece : {"<ol>\n  <li>A1</li>\n  <li>A2</li>\n  <li>A3</li>\n</ol>\n<ol>\n  <li>B1</li>\n",
                              "<ol start=\"4\">\n  <li>A4</li>\n</ol>\n<ol start=\"5\">\n  <li>C1</li>\n",
                              "<ol>\n  <li>D1</li>\n", "<li>N1<ol type=\"a\">\n  <li>Na</li>\n  <li>Nb</li>\n</ol>\n</li>\n",
                              "<li>N2<ol type=\"a\">\n  <li>Nc</li>\n"})
        EXPECT_NE(html.find(piece), std::string::npos) << piece << " in\n" << html;

    const std::string saved = at("saved.docx");
    ASSERT_TRUE(export_docx(e, saved));
    EXPECT_EQ(numbers_read_back(saved), expected);
}

// The editor's own numbered paragraphs: consecutive ones count on, a restart (Custom
// Numbering's start on the first paragraph it changed) starts again straight after them, and a
// plain paragraph ends a list.
TEST_F(ListNumberingTest, TheEditorsOwnRestartsHoldInEveryOutput) {
    const struct {
        const char* name;
        std::vector<int32_t> kinds;   // list kind per paragraph
        std::vector<int32_t> starts;  // number_start; negative: a restart at its magnitude
        std::vector<int32_t> numbers;
    } cases[] = {
        {"consecutive", {2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}, {1, 2, 3, 4, 5}},
        {"restart after three", {2, 2, 2, 2, 2}, {1, 1, 1, -1, 1}, {1, 2, 3, 1, 2}},
        {"restart at 7", {2, 2, 2, 2}, {1, 1, -7, 1}, {1, 2, 7, 8}},
        {"plain paragraph between", {2, 2, 0, 2, 2}, {1, 1, 1, 1, 1}, {1, 2, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BareEditor b;
        TextEditor& e = b.editor;
        std::string joined;
        for (size_t i = 0; i < c.kinds.size(); ++i) joined += (i ? "\n" : "") + std::string("item ") + std::to_string(i);
        e.insert_text(joined);
        e.sync_para_fmts();
        Numbers expected;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            TextEditor::ParaFmt& f = e.para_fmts[i];
            f.list_kind = c.kinds[i];
            f.number_start = std::abs(c.starts[i]);
            f.restart_numbering = c.starts[i] < 0;
            if (c.kinds[i] == 2) expected.emplace_back("item " + std::to_string(i), c.numbers[i]);
        }
        EXPECT_EQ(numbers_shown(e), expected);
        const std::string text = pdf_text(e);
        for (const auto& [item, number] : expected)
            EXPECT_TRUE(std::regex_search(text, std::regex(std::to_string(number) + "\\.\\s+" + item))) << item << "\n" << text;
        // In HTML each item's number is its list's start plus the items before it.
        const std::string html = build_html_body(build_print_paras(e), false);
        int32_t next = 0;
        std::istringstream lines(html);
        Numbers in_html;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, std::regex("^<ol(?: start=\"([0-9]+)\")?>"))) next = m[1].matched ? std::stoi(m[1].str()) : 1;
            if (std::regex_search(line, m, std::regex("<li>([^<]*)"))) in_html.emplace_back(m[1].str(), next++);
        }
        EXPECT_EQ(in_html, expected) << html;
        if (!have_python_docx()) continue;
        const std::string saved = at("own.docx");
        ASSERT_TRUE(export_docx(e, saved));
        EXPECT_EQ(numbers_read_back(saved), expected);
    }
}

}  // namespace
}  // namespace kestova::writer::test
