// The legacy .doc reader: the committed fixture doc_src.doc (written by make_doc_fixture.py from
// the binary format, in a compound file made by libgsf) opened through the open path, checked in
// the editor and, saved as .docx, by python3-docx; and files it must refuse, each leaving the
// open document as it was.
#include <random>

#include "documents_support.hpp"

namespace kestova::writer::test {
namespace {

using Paras = std::vector<std::string>;

std::string here(const char* name) { return std::string(kstv::test::source_dir()) + "/tests/writer/documents/" + name; }

bool have_python_gsf() {
    return std::system("/usr/bin/python3 -c \"import gi; gi.require_version('Gsf', '1'); "
                       "from gi.repository import Gsf\" >/dev/null 2>&1") == 0;
}

#define ACCENTS "Accents: caf\xC3\xA9, \xC3\x91" "and\xC3\xBA, \xE2\x82\xAC" "5."
const Paras kFixtureParagraphs = {
    "Heading One",   "Heading Two",   "This paragraph has bold, italic and underlined words. " ACCENTS,
    "First bullet",  "Second bullet", "First number", "Second number", "See the site.", "Centred line.",
    "Paragraph after the table."};

// What the file's container and style sheet hold, which is never document text.
const char* const kNotText[] = {"Root Entry", "WordDocument", "CompObj", "1Table", "heading 1", "Normal",
                                "HYPERLINK", "example.com", "Microsoft", "MSWordDoc"};

class DocReader : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        write_file(path, bytes);
        return path;
    }
    // The flags of the first byte of `word` in paragraph p.
    uint32_t flags_of(int32_t p, const std::string& word) {
        TextEditor& e = bare.editor;
        e.sync_char_fmts();
        const size_t at = e.read_paragraph(p).find(word);
        EXPECT_NE(at, std::string::npos) << word;
        return at == std::string::npos ? 0 : e.char_fmts[static_cast<size_t>(p)][at].flags;
    }
    kstv::test::TempDir dir;
    BareEditor bare;
};

TEST_F(DocReader, FixtureOpensWithItsTextTableStylesAndEmphasis) {
    TextEditor& e = bare.editor;
    e.insert_text("kept");
    ASSERT_TRUE(load_by_extension(e, here("doc_src.doc")));
    EXPECT_EQ(texts_of(e), kFixtureParagraphs);
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);

    ASSERT_EQ(e.para_fmts.size(), kFixtureParagraphs.size());
    // Paragraph style, alignment and list kind (1 bullets, 2 numbers) of each paragraph.
    const struct {
        int32_t style, align, list_kind;
    } formats[] = {{1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1},
                   {0, 0, 2}, {0, 0, 2}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    for (size_t p = 0; p < std::size(formats); ++p) {
        EXPECT_EQ(e.para_fmts[p].style, formats[p].style) << p;
        EXPECT_EQ(e.para_fmts[p].align, formats[p].align) << p;
        EXPECT_EQ(e.para_fmts[p].list_kind, formats[p].list_kind) << p;
    }
    EXPECT_EQ(e.para_fmts[5].number_start, 1);
    const struct {
        int32_t paragraph;
        const char* word;
        uint32_t flags;
    } runs[] = {{2, "This", 0},
                {2, "bold", records::kBold},
                {2, ", ", 0},
                {2, "italic", records::kItalic},
                {2, "underlined", records::kUnderline},
                {2, " words", 0},
                {2, "Accents", 0},
                {7, "the site", records::kUnderline},
                {7, ".", 0}};
    for (const auto& r : runs) EXPECT_EQ(flags_of(r.paragraph, r.word), r.flags) << r.word;

    // The table stands after "Second number"; its last row has one cell over two columns.
    ASSERT_EQ(e.tables.size(), 1u);
    const TextEditor::Table& t = e.tables[0];
    EXPECT_EQ(t.anchor_para, 6);
    ASSERT_EQ(t.rows, 3);
    ASSERT_EQ(t.cols, 3);
    EXPECT_EQ(t.cells, (Paras{"Name", "Qty", "Price", "Widget", "4", "2.50", "Spanning two", "", "9.99"}));
    ASSERT_EQ(t.col_spans.size(), 9u);
    EXPECT_EQ(t.col_spans[t.index(2, 0)], 2);
    EXPECT_EQ(t.col_spans[t.index(2, 1)], 0);
    EXPECT_EQ(t.col_spans[t.index(2, 2)], 1);
    EXPECT_EQ(t.col_spans[t.index(0, 1)], 1);

    std::vector<std::string> all = texts_of(e);
    all.insert(all.end(), t.cells.begin(), t.cells.end());
    for (const std::string& text : all) {
        EXPECT_TRUE(clean_reader_text(text)) << text;
        for (const char* name : kNotText) EXPECT_EQ(text.find(name), std::string::npos) << name << " in " << text;
    }
}

// Saved as .docx, the document reads in python3-docx with the headings, emphasis and table.
TEST_F(DocReader, FixtureSavedAsDocxReadsTheSameInAnIndependentReader) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    ASSERT_TRUE(load_by_extension(bare.editor, here("doc_src.doc")));
    const std::string out = (dir / "from-doc.docx").string();
    ASSERT_TRUE(export_docx(bare.editor, out));
    const std::vector<std::string> facts = docx_facts(out);
    ASSERT_FALSE(facts.empty());
    EXPECT_NE(facts[0], "FAILED") << ::testing::PrintToString(facts);
    const char* const expected[] = {
        "P\tHeading1\tHeading One",
        "P\tHeading2\tHeading Two",
        "R\tb\tbold",
        "R\ti\titalic",
        "R\tu\tunderlined",
        "P\t\tThis paragraph has bold, italic and underlined words. " ACCENTS,
        "R\t\t words. " ACCENTS,
        "L\tFirst bullet\t0\tbullet\t\xE2\x80\xA2",
        "L\tSecond number\t0\tdecimal\t%1.",
        "C\t0\t1\tQty",
        "C\t1\t1\t4",
        "C\t2\t0\tSpanning two",
        "C\t2\t2\t9.99",
        "TC\t2\t0\t2\t-\t-",
        "P\t\tParagraph after the table.",
    };
    for (const char* fact : expected)
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << "\n" << ::testing::PrintToString(facts);
    // Document order: the headings first, the last paragraph last.
    const auto at = [&](const std::string& fact) { return std::find(facts.begin(), facts.end(), fact) - facts.begin(); };
    EXPECT_LT(at("P\tHeading1\tHeading One"), at("P\tHeading2\tHeading Two"));
    EXPECT_LT(at("P\tListParagraph\tSecond number"), at("P\t\tSee the site."));
    EXPECT_LT(at("P\t\tCentred line."), at("P\t\tParagraph after the table."));
}

// Cells merged by the row's merge flags: across ("Spanning two" over two equal cells) and down
// ("2.50" under "Price" joins it).
TEST_F(DocReader, MergeFlagsGiveSpansAcrossAndDown) {
    if (!have_python_gsf()) GTEST_SKIP() << "python3-gi with Gsf is needed";
    const std::string path = (dir / "merged.doc").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + here("make_doc_fixture.py") + "' --variant merged-cells '" + path + "'").c_str()), 0);
    ASSERT_TRUE(load_by_extension(bare.editor, path));
    EXPECT_EQ(texts_of(bare.editor), kFixtureParagraphs);
    ASSERT_EQ(bare.editor.tables.size(), 1u);
    const TextEditor::Table& t = bare.editor.tables[0];
    ASSERT_EQ(t.rows, 3);
    ASSERT_EQ(t.cols, 3);
    EXPECT_EQ(t.cells, (Paras{"Name", "Qty", "Price\n2.50", "Widget", "4", "", "Spanning two", "", "9.99"}));
    ASSERT_EQ(t.row_spans.size(), 9u);
    const struct {
        int32_t row, col, col_span, row_span;
    } spans[] = {{0, 2, 1, 2}, {1, 2, 0, 0}, {2, 0, 2, 1}, {2, 1, 0, 1}, {2, 2, 1, 1}, {0, 0, 1, 1}};
    for (const auto& s : spans) {
        EXPECT_EQ(t.col_spans[t.index(s.row, s.col)], s.col_span) << s.row << "," << s.col;
        EXPECT_EQ(t.row_spans[t.index(s.row, s.col)], s.row_span) << s.row << "," << s.col;
    }
}

// Files the reader refuses: the reason says which part failed, and the open document stays.
TEST_F(DocReader, UnreadableFilesAreRefusedAndTheDocumentKept) {
    const std::string fixture = read_file(here("doc_src.doc"));
    ASSERT_GT(fixture.size(), 4096u);
    std::mt19937 rng(89);
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>(rng());
    struct Case {
        std::string name, bytes, reason;
    };
    std::vector<Case> cases = {
        {"x.doc", noise, "not a compound file"},
        {"cut.doc", fixture.substr(0, 600), "not a compound file"},
        {"text.doc", "Plain text named .doc\r\nwith lines\r\n", "not a compound file"},
    };
    // Damaged copies of the fixture from its generator.
    const struct {
        const char* variant;
        const char* reason;
    } variants[] = {
        {"no-word-document", "no WordDocument stream"},
        {"no-table-stream", "no 1Table stream"},
        {"clx-past-table", "the piece table cannot be read"},
        {"piece-past-stream", "the piece table cannot be read"},
        {"older-format", "a format older than Word 97"},
        {"encrypted", "the document is encrypted"},
    };
    const bool python = have_python_gsf();
    for (const auto& v : variants) {
        if (!python) break;
        const std::string path = (dir / (std::string(v.variant) + ".doc")).string();
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + here("make_doc_fixture.py") + "' --variant " + v.variant + " '" +
                               path + "'").c_str()),
                  0);
        cases.push_back({std::string(v.variant) + ".doc", read_file(path), v.reason});
    }
    TextEditor& e = bare.editor;
    e.insert_text("kept");
    for (const Case& c : cases) {
        std::string reason;
        kstv_doctree* tree = read_doc_tree(c.bytes, reason);
        EXPECT_EQ(tree, nullptr) << c.name;
        kstv_doctree_destroy(tree);
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_FALSE(load_by_extension(e, file(c.name, c.bytes))) << c.name;
        EXPECT_EQ(bare.paragraphs(), (Paras{"kept"})) << c.name;
    }
    EXPECT_FALSE(load_by_extension(e, file("empty.doc", "")));
    EXPECT_FALSE(load_by_extension(e, (dir / "missing.doc").string()));
    EXPECT_EQ(bare.paragraphs(), (Paras{"kept"}));
    if (!python) GTEST_SKIP() << "python3-gi with Gsf is needed for the damaged copies";
}

// Through File > Open in a window: the "Open" message, and the document as it was.
class DocOpenWindow : public ShellTest {};

TEST_F(DocOpenWindow, ARefusedFileShowsTheOpenMessageAndKeepsTheDocument) {
    std::mt19937 rng(4);
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>(rng());
    const std::string path = temp.str() + "/x.doc";
    write_file(path, noise);
    MainWindow* w = open_window();
    w->editor->insert_text("kept");
    w->editor->mark_saved();
    {
        DialogScript script({type_text_and_accept(path), DialogScript::accept(), DialogScript::accept()});
        w->on_command("file.open");
        // One message, the reader's.
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaFileWindow|Open", "KestovaPromptWindow|Open"}));
    }
    EXPECT_EQ(paragraphs(*w), (Paras{"kept"}));
    // The fixture opens in the same window.
    {
        DialogScript script({type_text_and_accept(here("doc_src.doc"))});
        w->on_command("file.open");
    }
    EXPECT_EQ(paragraphs(*w), kFixtureParagraphs);
}

}  // namespace
}  // namespace kestova::writer::test
