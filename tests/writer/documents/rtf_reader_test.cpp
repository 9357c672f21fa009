// The RTF reader: a table of small files and the paragraphs, runs and cells they give; the
// fixture a word processor's form of doc_src.html, opened, checked and saved as .docx for
// python3-docx; and files that are refused or hostile.
#include <fstream>
#include <random>

#include "documents_support.hpp"
#include "editor_window.hpp"
#include "rtf_document.hpp"
#include "self_tests.hpp"
#include "support/temp_dir.hpp"
#include "ui_language.hpp"

namespace kestova::writer::test {
namespace {

std::string flag_letters(kstv_run_flags f) {
    std::string out;
    for (const auto& [bit, letter] : {std::pair{KSTV_RUN_BOLD, 'b'}, {KSTV_RUN_ITALIC, 'i'}, {KSTV_RUN_UNDERLINE, 'u'},
                                      {KSTV_RUN_DOUBLE_UNDERLINE, 'd'}, {KSTV_RUN_STRIKETHROUGH, 's'},
                                      {KSTV_RUN_SUPERSCRIPT, '^'}, {KSTV_RUN_SUBSCRIPT, '_'}})
        if ((f & bit) != 0) out += letter;
    return out;
}

// A text with its line breaks shown as "<br>", apart from the line feeds between blocks.
std::string shown(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "<br>");
    return text;
}

// One line per block. A paragraph: "{h1}", "{center}", "{bullet 0}" ... then its runs, formatted
// ones as "[flags:text]". A table: "T<rows>x<cols>" and its rows split by "/", cells by "|", a
// span as "*n", a covered cell as "-".
std::string dump(const RtfDocument& doc) {
    static const char* const kAlign[] = {"", "{left}", "{center}", "{right}", "{justify}"};
    std::string out;
    for (const RtfBlock& block : doc.blocks) {
        if (!out.empty()) out += '\n';
        if (const auto* p = std::get_if<RtfParagraph>(&block)) {
            if (p->style >= 2) out += "{h" + std::to_string(p->style - 1) + "}";
            if (p->align >= 1 && p->align <= 4) out += kAlign[p->align];
            if (p->list_kind != 0)
                out += std::string(p->list_kind == 1 ? "{bullet " : "{number ") + std::to_string(p->list_level) + "}";
            for (const RtfRun& r : p->runs)
                out += r.flags == 0 ? shown(r.text) : "[" + flag_letters(r.flags) + ":" + shown(r.text) + "]";
            continue;
        }
        const auto& t = std::get<RtfTable>(block);
        out += "T" + std::to_string(t.rows.size()) + "x" + std::to_string(t.cols);
        for (size_t r = 0; r < t.rows.size(); ++r) {
            out += r == 0 ? "|" : "/";
            for (size_t c = 0; c < t.rows[r].size(); ++c) {
                const RtfCell& cell = t.rows[r][c];
                if (c > 0) out += "|";
                out += cell.col_span == 0 ? "-" : shown(cell.text) + (cell.col_span > 1 ? "*" + std::to_string(cell.col_span) : "");
            }
        }
    }
    return out;
}

TEST(RtfReader, Cases) {
    const struct {
        std::string rtf;
        std::string want;
    } cases[] = {
        // Emphasis is scoped to groups; \plain and the 0 forms end it.
        {R"({\rtf1 {\b bold} plain})", "[b:bold] plain"},
        {R"({\rtf1 a{\b b{\i c\b0 d}e}f})", "a[b:b][bi:c][i:d][b:e]f"},
        {R"({\rtf1\b\i x\plain y})", "[bi:x]y"},
        {R"({\rtf1\ul u\ulnone n\strike s\strike0 t\uldb w\ul0 z})", "[u:u]n[s:s]t[ud:w]z"},
        {R"({\rtf1 H\super 2\nosupersub O})", "H[^:2]O"},
        // Characters: the code page, \u with its fallback, escapes and character words.
        {R"({\rtf1 caf\'e9})", "caf\xC3\xA9"},
        {R"({\rtf1 \u8364?})", "\xE2\x82\xAC"},
        {R"({\rtf1\uc2 \u8364\'80?x})", "\xE2\x82\xAC" "x"},
        {R"({\rtf1\uc0\u8364 x})", "\xE2\x82\xAC" "x"},
        {R"({\rtf1{\uc0 }\u233 ab})", "\xC3\xA9" "b"},
        {R"({\rtf1\uc3 \u233 a}b})", "\xC3\xA9" "b"},
        {R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
        {R"({\rtf1\ansi\ansicpg1251 \'c0})", "\xD0\x90"},
        {R"({\rtf1 \{x\}\\ a\~b\emdash\lquote q\rquote})", "{x}\\ a\xC2\xA0" "b\xE2\x80\x94\xE2\x80\x98q\xE2\x80\x99"},
        // \line breaks the line inside its paragraph: a line feed, at either end, in a row, in a
        // formatted run and in a cell; in a list label it is a space.
        {R"({\rtf1 a\line b\tab c})", "a<br>b\tc"},
        {R"({\rtf1\line a\line\par next})", "<br>a<br>\nnext"},
        {R"({\rtf1 a\line\line b})", "a<br><br>b"},
        {R"({\rtf1 \ldblquote q{\b x\line y}\rdblquote})", "\xE2\x80\x9Cq[b:x<br>y]\xE2\x80\x9D"},
        {R"({\rtf1\trowd\cellx1000\intbl one\line two\cell\row})", "T1x1|one<br>two\n"},
        {R"({\rtf1{\listtext 1.\line\tab}a\par})", "{number 0}a"},
        {"{\\rtf1 x\\'4", "x'4"},
        // Paragraphs: \par and a backslash before a line end; the empty one after the last goes.
        {R"({\rtf1 a\par b\par })", "a\nb"},
        {"{\\rtf1 a\\\r\nb}", "a\nb"},
        {R"({\rtf1 a\par\par})", "a\n"},
        // Destinations hold no body text; a field keeps its result.
        {R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0;}{\info{\title T}}{\header h\par}{\*\bkmkstart x})"
         R"({\pict\pngblip 0a0b}{\*\unknown u}{\field{\*\fldinst HYPERLINK "u"}{\fldrslt link}} z})",
         "link z"},
        {R"({\rtf1 a{\*\shppict{\pict\bin4 }}}}}}\par b})", "a\nb"},
        // Styles: \sN through the style sheet; character styles and other names give nothing.
        {R"({\rtf1{\stylesheet{\s0 Normal;}{\s1\qc HEADING 1;}{\s3 heading 3;}{\*\cs2 heading 2;}{\s4 Heading Two;}})"
         R"(\pard\s1 Title\par\pard\s3 Sub\par\pard\s2 Plain\par\pard\s4 Other\par})",
         "{h1}Title\n{h3}Sub\nPlain\nOther"},
        {R"({\rtf1\qc c\par\pard\qr r\par\pard\qj j\par\pard l})", "{center}c\n{right}r\n{justify}j\nl"},
        // Lists: the label says bullet or number and is not text; \ilvl gives the level.
        {R"({\rtf1{\listtext\'b7\tab}\pard\ls1\ilvl1 a\par{\pntext\f1 2.\tab}\pard b\par{\listtext o\tab}c\par d\par})",
         "{bullet 1}a\n{number 0}b\n{bullet 0}c\nd"},
        {R"({\rtf1{\listtext iv)\tab}x\par{\listtext\u8226 ?\tab}y\par})", "{number 0}x\n{bullet 0}y"},
        // Tables: rows of cells, and what follows them stays apart and in order.
        {R"({\rtf1 before\par\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row)"
         R"(\trowd\cellx1000\cellx2000\pard\intbl c\cell d\cell\row\pard after\par})",
         "before\nT2x2|a|b/c|d\nafter"},
        // The row definition after its cells, as word processors write it; two paragraphs in a cell.
        {R"({\rtf1\pard\intbl a\par b\cell c\cell{\trowd\cellx500\cellx900\row}\pard z\par})", "T1x2|a<br>b|c\nz"},
        // A cell's paragraphs stay its lines, an empty one between them too; the empty paragraph a
        // cell's last mark leaves before its end is none.
        {R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\par\par b\par\cell\par c\cell\row})", "T1x2|a<br><br>b|<br>c\n"},
        // \clmgf/\clmrg merge; a row whose cell reaches over two edges of another spans them.
        {R"({\rtf1\trowd\clmgf\cellx1000\clmrg\cellx2000\cellx3000\intbl wide\cell\cell x\cell\row})",
         "T1x3|wide*2|-|x\n"},
        {R"({\rtf1\trowd\cellx1000\cellx2000\cellx3000\intbl a\cell b\cell c\cell\row)"
         R"(\trowd\cellx2000\cellx3000\intbl w\cell x\cell\row\pard p})",
         "T2x3|a|b|c/w*2|-|x\np"},
        // A row never closed and a cell beyond the definitions are kept.
        {R"({\rtf1\trowd\cellx1000\intbl a\cell b\cell})", "T1x2|a|b\n"},
    };
    for (const auto& c : cases) {
        const RtfDocument doc = parse_rtf(c.rtf);
        EXPECT_EQ(dump(doc), c.want) << c.rtf;
        for (const RtfBlock& b : doc.blocks)
            if (const auto* p = std::get_if<RtfParagraph>(&b)) { EXPECT_TRUE(clean_reader_text(p->text())) << c.rtf; }
    }
    EXPECT_TRUE(looks_like_rtf("{\\rtf"));
    EXPECT_TRUE(looks_like_rtf("text \\rtf1 text"));
    EXPECT_FALSE(looks_like_rtf("{\\rt"));
}

// Widths come from the \cellx edges, from the row's left edge on.
TEST(RtfReader, TableWidthsFollowTheCellEdges) {
    const RtfDocument doc = parse_rtf(R"({\rtf1\trowd\trleft-108\clbrdrt\brdrs\cellx1000\cellx4000 a\cell b\cell\row})");
    ASSERT_GE(doc.blocks.size(), 1u);
    const auto& t = std::get<RtfTable>(doc.blocks[0]);
    EXPECT_EQ(t.widths, (std::vector<int32_t>{1108, 3000}));
    EXPECT_TRUE(t.borders);
    EXPECT_FALSE(std::get<RtfTable>(parse_rtf(R"({\rtf1\trowd\cellx1000 a\cell\row})").blocks[0]).borders);
}

TEST(RtfReader, HostileInputs) {
    // 100,000 nested groups: read flat past the depth limit, in the formats of the deepest kept.
    std::string deep = "{\\rtf1 " + std::string(100000, '{') + "\\b deep" + std::string(100000, '}') + " after}";
    EXPECT_EQ(dump(parse_rtf(deep)), "[b:deep] after");
    // Never closed at all.
    EXPECT_EQ(dump(parse_rtf("{\\rtf1 " + std::string(100000, '{') + "open")), "open");
    EXPECT_EQ(dump(parse_rtf("{\\rtf1{\\b unterminated\\par more")), "[b:unterminated]\n[b:more]");
    // A million breaks: the paragraphs stop at the cap, the rest of the text is kept.
    std::string breaks = "{\\rtf1 ";
    for (int i = 0; i < 1000000; ++i) breaks += "\\par ";
    breaks += "end}";
    const RtfDocument many = parse_rtf(breaks);
    EXPECT_EQ(static_cast<size_t>(many.paragraph_count()), kMaxImportParagraphs + 1);
    EXPECT_EQ(std::get<RtfParagraph>(many.blocks.back()).text().substr(0, 1), " ");
    // So do line breaks: past their cap they are spaces.
    std::string lines = "{\\rtf1 ";
    for (size_t i = 0; i < kMaxImportLineBreaks + 3; ++i) lines += "\\line ";
    const std::string broken = std::get<RtfParagraph>(parse_rtf(lines + "end}").blocks.at(0)).text();
    EXPECT_EQ(std::count(broken.begin(), broken.end(), '\n'), static_cast<ptrdiff_t>(kMaxImportLineBreaks));
    EXPECT_EQ(broken.substr(broken.size() - 7), "\n   end");
    // A control word of a megabyte of letters and a parameter of a megabyte of digits; \bin past the end.
    const std::string word = "{\\rtf1 \\" + std::string(1 << 20, 'x') + std::string(1 << 20, '7') + " after}";
    EXPECT_EQ(dump(parse_rtf(word)), "after");
    EXPECT_EQ(dump(parse_rtf("{\\rtf1 a\\bin99999999999 b}")), "a");
    // A hundred thousand cells and rows of many edges stay within the column limit.
    std::string wide = "{\\rtf1\\trowd";
    for (int i = 1; i <= 100000; ++i) wide += "\\cellx" + std::to_string(i * 10);
    for (int i = 0; i < 100000; ++i) wide += "x\\cell ";
    wide += "\\row}";
    const RtfDocument wide_doc = parse_rtf(wide);
    const auto& t = std::get<RtfTable>(wide_doc.blocks[0]);
    EXPECT_LE(t.cols, 63);
    EXPECT_EQ(t.rows[0].size(), static_cast<size_t>(t.cols));
    // Rows past a million cells come in as paragraphs, their cells split by tabs.
    std::string rows = "{\\rtf1\\trowd";
    for (int i = 1; i <= 63; ++i) rows += "\\cellx" + std::to_string(i * 100);
    for (int i = 0; i < 20000; ++i) rows += "a\\cell b\\cell\\row ";
    rows += "}";
    const RtfDocument many_rows = parse_rtf(rows);
    ASSERT_GE(many_rows.blocks.size(), 3u);
    EXPECT_EQ(std::get<RtfTable>(many_rows.blocks[0]).rows.size(), (1u << 20) / 63);
    EXPECT_EQ(std::get<RtfParagraph>(many_rows.blocks[1]).text(), "a\tb");
    EXPECT_EQ(many_rows.blocks.size(), 1 + (20000 - (1u << 20) / 63));
}

class RtfFiles : public ShellTest {
protected:
    std::string file(const std::string& name, const std::string& bytes) { return file_in(dir.path(), name, bytes); }
    kstv::test::TempDir dir;
};

// Files that are refused give their reason; through File > Open the "Open" box shows and the
// document stays.
TEST_F(RtfFiles, RefusedFilesSayWhyAndKeepTheDocument) {
    std::mt19937 rng(89);
    std::string noise = "{\\rtf1\\ansi ";
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>(rng() & 0xFF);
    const struct {
        std::string name;
        std::string bytes;
        RtfRefusal want;
    } cases[] = {
        {"empty.rtf", "", RtfRefusal::Empty},
        {"short.rtf", "{\\rt", RtfRefusal::NotRtf},
        {"text.rtf", "hello world", RtfRefusal::NotRtf},
        {"noise.rtf", noise, RtfRefusal::Damaged},
    };
    for (const auto& c : cases) {
        RtfDocument doc;
        EXPECT_EQ(read_rtf_file(file(c.name, c.bytes), doc), c.want) << c.name;
    }
    RtfDocument doc;
    EXPECT_EQ(read_rtf_file((dir / "missing.rtf").string(), doc), RtfRefusal::Unreadable);
    EXPECT_EQ(read_rtf_file(file("ok.rtf", "{\\rtf1 one\\par two}"), doc), RtfRefusal::None);
    EXPECT_EQ(ui_text(false, rtf_refusal_key(RtfRefusal::Empty)), "The file is empty.");
    EXPECT_EQ(ui_text(true, rtf_refusal_key(RtfRefusal::Damaged)).rfind("El archivo RTF est\xC3\xA1 da\xC3\xB1" "ado", 0), 0u);

    MainWindow* w = open_window();
    w->editor->insert_text("kept");
    for (const auto& c : cases) {
        DialogScript script({DialogScript::accept(), DialogScript::accept()});
        EXPECT_FALSE(open_or_report(*w, (dir / c.name).string())) << c.name;
        ASSERT_EQ(script.seen().size(), 1u) << c.name;
        EXPECT_EQ(script.seen()[0].substr(script.seen()[0].find('|')), "|Open") << c.name;
        EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"kept"})) << c.name;
    }
    {
        DialogScript script({});
        ASSERT_TRUE(open_path(*w, (dir / "ok.rtf").string()));
        EXPECT_TRUE(script.seen().empty());
    }
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(kstv_text_document_is_dirty(w->editor->doc), 0);
    // Deep and unterminated groups open with the text read so far, without a message.
    const struct {
        std::string name, bytes;
        std::vector<std::string> want;
    } opened[] = {
        {"deep.rtf", "{\\rtf1 " + std::string(100000, '{') + "deep" + std::string(100000, '}') + "}", {"deep"}},
        {"open.rtf", "{\\rtf1 " + std::string(100000, '{') + "a\\par b", {"a", "b"}},
    };
    for (const auto& c : opened) {
        DialogScript script({});
        EXPECT_TRUE(open_path(*w, file(c.name, c.bytes))) << c.name;
        EXPECT_TRUE(script.seen().empty()) << c.name;
        EXPECT_EQ(texts_of(*w->editor), c.want) << c.name;
    }
}

std::string fixture_path() { return std::string(kstv::test::source_dir()) + "/tests/writer/documents/doc_src.rtf"; }

// Where the paragraph that holds `text` starts, or -1.
int32_t paragraph_of(const TextEditor& e, const std::string& text) {
    for (int32_t p = 0; p < e.paragraph_count(); ++p)
        if (e.read_paragraph(p).find(text) != std::string::npos) return p;
    return -1;
}

// The flags on every byte of `word` in its paragraph, or ~0 when they differ or it is missing.
uint32_t flags_of(const TextEditor& e, const std::string& word) {
    const int32_t p = paragraph_of(e, word);
    if (p < 0) return ~0u;
    const size_t at = e.read_paragraph(p).find(word);
    const CharRuns& runs = e.char_fmts[static_cast<size_t>(p)];
    const uint32_t first = runs[at].flags;
    for (size_t i = at; i < at + word.size(); ++i)
        if (runs[i].flags != first) return ~0u;
    return first & (records::kBold | records::kItalic | records::kUnderline);
}

// The committed fixture is what the generator writes.
TEST(RtfFixture, IsWhatTheGeneratorWrites) {
    kstv::test::TempDir dir;
    const std::string out = (dir / "doc_src.rtf").string();
    const std::string script = std::string(kstv::test::source_dir()) + "/tests/writer/documents/make_rtf_fixture.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "'").c_str()), 0);
    EXPECT_EQ(read_file(out), read_file(fixture_path()));
}

// doc_src.rtf opened as the command line opens it, checked case by case in the editor, then
// saved by the save self-test and read back by python3-docx.
TEST_F(RtfFiles, FixtureOpensWholeAndSavesAsDocx) {
    MainWindow* w = open_window();
    {
        DialogScript script({});
        ASSERT_TRUE(w->open_document(fixture_path()));
        EXPECT_TRUE(script.seen().empty()) << ::testing::PrintToString(script.seen());
    }
    TextEditor& e = *w->editor;
    EXPECT_EQ(selftest_load_format(e), "BBBBBBBBBBB");  // the heading's runs are bold in the file
    const auto style_of = [&](const std::string& t) {
        const int32_t p = paragraph_of(e, t);
        return p < 0 ? -1 : e.para_fmts[static_cast<size_t>(p)].style;
    };
    const auto list_of = [&](const std::string& t) {
        const int32_t p = paragraph_of(e, t);
        return p < 0 ? -1 : e.para_fmts[static_cast<size_t>(p)].list_kind;
    };
    const struct {
        const char* what;
        int32_t got, want;
    } cases[] = {
        {"Heading 1", style_of("Heading One"), 1},
        {"Heading 2", style_of("Heading Two"), 2},
        {"normal paragraph", style_of("This paragraph"), 0},
        {"bold", static_cast<int32_t>(flags_of(e, "bold")), static_cast<int32_t>(records::kBold)},
        {"italic", static_cast<int32_t>(flags_of(e, "italic")), static_cast<int32_t>(records::kItalic)},
        {"underlined", static_cast<int32_t>(flags_of(e, "underlined")), static_cast<int32_t>(records::kUnderline)},
        {"plain words", static_cast<int32_t>(flags_of(e, "This paragraph has")), 0},
        {"first bullet", list_of("First bullet"), 1},
        {"second bullet", list_of("Second bullet"), 1},
        {"first number", list_of("First number"), 2},
        {"second number", list_of("Second number"), 2},
        {"centred", paragraph_of(e, "Centred line.") < 0 ? -1 : e.para_fmts[static_cast<size_t>(paragraph_of(e, "Centred line."))].align, 1},
        {"tables", static_cast<int32_t>(e.tables.size()), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(texts_of(e), (std::vector<std::string>{"Heading One", "Heading Two",
                                                     "This paragraph has bold, italic and underlined words. Accents: "
                                                     "caf\xC3\xA9, \xC3\x91" "and\xC3\xBA, \xE2\x82\xAC" "5.",
                                                     "First bullet", "Second bullet", "First number", "Second number",
                                                     "Centred line.", "Paragraph after the table."}));
    ASSERT_EQ(e.tables.size(), 1u);
    const TextEditor::Table& t = e.tables[0];
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.cols, 3);
    EXPECT_EQ(t.cells, (std::vector<std::string>{"Name", "Qty", "Price", "Widget", "4", "2.50", "Spanning two", "", "9.99"}));
    ASSERT_EQ(t.col_spans.size(), 9u);
    EXPECT_EQ(t.col_spans[6], 2);
    EXPECT_EQ(t.col_spans[7], 0);
    EXPECT_EQ(e.read_paragraph(t.anchor_para), "Second number");

    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string saved = (dir / "doc_src.docx").string();
    ASSERT_TRUE(selftest_save(e, saved));
    const std::vector<std::string> facts = docx_facts(saved);
    const auto has = [&](const std::string& fact) { return std::find(facts.begin(), facts.end(), fact) != facts.end(); };
    for (const std::string fact : {"S\tHeading 1\tHeading One", "S\tHeading 2\tHeading Two", "R\tb\tbold", "R\ti\titalic",
                                   "R\tu\tunderlined", "C\t0\t0\tName", "C\t1\t2\t2.50", "C\t2\t0\tSpanning two",
                                   "C\t2\t2\t9.99", "TC\t2\t0\t2\t-\t-"})
        EXPECT_TRUE(has(fact)) << fact << "\n" << ::testing::PrintToString(facts);
}

// A cell's paragraphs reach the .docx as paragraphs of the cell, read back by python3-docx.
TEST(RtfCells, ParagraphsOfACellAreParagraphsInTheSavedDocx) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string rtf = (dir / "cells.rtf").string(), saved = (dir / "cells.docx").string();
    {
        std::ofstream out(rtf, std::ios::binary);
        out << R"({\rtf1\ansi\trowd\cellx2000\cellx4000\intbl First\par Second\cell One\cell\row\pard after\par})";
    }
    BareEditor bare;
    ASSERT_TRUE(load_rtf(bare.editor, rtf));
    ASSERT_EQ(bare.editor.tables.size(), 1u);
    EXPECT_EQ(bare.editor.tables[0].cells, (std::vector<std::string>{"First\nSecond", "One"}));
    ASSERT_TRUE(export_docx(bare.editor, saved));
    const auto [ok, out] = run_command(
        "/usr/bin/python3 -c 'import sys, docx; t = docx.Document(sys.argv[1]).tables[0]; "
        "print(\"|\".join(\"/\".join(p.text for p in c.paragraphs) for c in t.rows[0].cells))' '" + saved + "' 2>&1");
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out, "First/Second|One\n");
}

}  // namespace
}  // namespace kestova::writer::test
