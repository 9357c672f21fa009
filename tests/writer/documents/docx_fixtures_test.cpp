// Two documents other programs wrote, opened, saved and read back by independent readers, case by
// case: fixture A from python3-docx (styles, a run's own size, lists on two levels, a landscape
// second section, header and footer, a page break, merged cells, a picture) and fixture B from
// npm `docx` (an A4 page, a footnote, a comment, a page number inside the header's text, a cell
// over two columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "documents_support.hpp"
#include "save_warnings.hpp"
#include "self_tests.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

std::string script(const char* name) { return documents_script(name); }

// The fixture opened and saved by the editor, then each case of the independent reader's check.
std::vector<std::string> round_trip(const std::string& original, const std::string& saved, const char* which) {
    BareEditor bare;
    EXPECT_TRUE(load_docx(bare.editor, original));
    EXPECT_TRUE(export_docx(bare.editor, saved));
    return checker_cases("check_docx_fixtures.py", std::string(which) + " '" + saved + "' '" + original + "'");
}

TEST(DocxFixtures, PythonDocxFixtureSurvivesOpenAndSave) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "a.docx").string(), saved = (dir / "a-saved.docx").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script("make_docx_fixture_a.py") + "' '" + original + "' >/dev/null").c_str()), 0);
    expect_all_ok(round_trip(original, saved, "a"), 19);
    // Saved again after a second open, the document reads the same.
    const std::string again = (dir / "a-again.docx").string();
    expect_all_ok(round_trip(saved, again, "a"), 19);
}

// The PDF of fixture A: the page break and the section that starts a new page give three pages,
// "Page Two Heading" first on the second.
TEST(DocxFixtures, PythonDocxFixturePrintsOnThreePages) {
    if (!have_python_docx() || std::system("pdftotext -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-docx and pdftotext are needed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "a.docx").string(), pdf = (dir / "a.pdf").string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script("make_docx_fixture_a.py") + "' '" + original + "' >/dev/null").c_str()), 0);
    BareEditor bare;
    ASSERT_TRUE(load_docx(bare.editor, original));
    ASSERT_TRUE(selftest_pdf(bare.editor, pdf));
    const auto page_text = [&](int page) {
        const auto [ok, out] = run_command("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                           pdf + "' - 2>/dev/null");
        return ok ? out : std::string();
    };
    const auto [ok, info] = run_command("pdfinfo '" + pdf + "' 2>/dev/null");
    ASSERT_TRUE(ok);
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_EQ(page_text(1).rfind("Quarterly Report", 0), 0u) << page_text(1);
    EXPECT_EQ(page_text(1).find("Page Two Heading"), std::string::npos);
    EXPECT_EQ(page_text(2).rfind("Page Two Heading", 0), 0u) << page_text(2);
    EXPECT_EQ(page_text(3).rfind("Landscape page text.", 0), 0u) << page_text(3);
}

// A JPEG another program placed stays a JPEG of the same bytes; it is not encoded again.
TEST(DocxFixtures, AJpegKeepsItsBytesAndType) {
    if (!have_python_docx() || std::system("convert -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-docx and imagemagick are needed";
    kstv::test::TempDir dir;
    const std::string jpeg = (dir / "photo.jpg").string(), original = (dir / "photo.docx").string(),
                      saved = (dir / "photo-saved.docx").string();
    ASSERT_EQ(std::system(("convert -size 40x20 gradient:red-blue '" + jpeg + "'").c_str()), 0);
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"import docx, sys\nd = docx.Document()\nd.add_paragraph('photo')\n"
                           "d.add_picture(sys.argv[1])\nd.save(sys.argv[2])\" '" + jpeg + "' '" + original + "'")
                              .c_str()),
              0);
    BareEditor bare;
    ASSERT_TRUE(load_docx(bare.editor, original));
    ASSERT_TRUE(export_docx(bare.editor, saved));
    // Each package's pictures: name suffix, content type of the suffix, and bytes.
    const auto media = [](const std::string& path) {
        const auto [ok, out] = run_command(
            "/usr/bin/python3 -c \"import sys, zipfile, hashlib, re\nz = zipfile.ZipFile(sys.argv[1])\n"
            "types = z.read('[Content_Types].xml').decode()\nfor n in z.namelist():\n  if n.startswith('word/media/'):\n"
            "    ext = n.rsplit('.', 1)[1]\n    m = re.search('Extension=\\\"' + ext + '\\\" ContentType=\\\"([^\\\"]*)', types, re.I)\n"
            "    print(ext.lower().replace('jpeg', 'jpg'), m.group(1) if m else '-', hashlib.sha1(z.read(n)).hexdigest())\" '" +
            path + "' 2>&1");
        return ok ? out : "FAIL " + out;
    };
    const std::string before = media(original), after = media(saved);
    EXPECT_EQ(before.rfind("jpg image/jpeg ", 0), 0u) << before;
    EXPECT_EQ(after, before);
}

// A paragraph kept with the next one or with its lines together stays so through an open and a
// save; one whose file turns the keeping off explicitly, or never sets it, gets none.
TEST(DocxFixtures, KeepingWithTheNextParagraphAndLinesTogetherSurvives) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "keep.docx").string(), saved = (dir / "keep-saved.docx").string();
    const std::string make =
        "import docx, sys\nd = docx.Document()\n"
        "for text, nxt, lines in (('caption', True, None), ('block', None, True), ('both', True, True),"
        " ('off', False, False), ('plain', None, None)):\n"
        "  f = d.add_paragraph(text).paragraph_format\n  f.keep_with_next = nxt\n  f.keep_together = lines\n"
        "d.save(sys.argv[1])";
    ASSERT_EQ(std::system(("/usr/bin/python3 -c \"" + make + "\" '" + original + "'").c_str()), 0);
    const auto keeps = [](const std::string& path) {
        const auto [ok, out] = run_command(
            "/usr/bin/python3 -c \"import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs:\n"
            "  f = p.paragraph_format\n  print(p.text, bool(f.keep_with_next), bool(f.keep_together))\" '" +
            path + "' 2>&1");
        return ok ? out : "FAIL " + out;
    };
    const std::string expected = "caption True False\nblock False True\nboth True True\noff False False\nplain False False\n";
    ASSERT_EQ(keeps(original), expected);
    BareEditor bare;
    ASSERT_TRUE(load_docx(bare.editor, original));
    ASSERT_TRUE(export_docx(bare.editor, saved));
    EXPECT_EQ(keeps(saved), expected);
}

// A styles part that lacks ids its body names: the save keeps each definition the file had and
// adds one for every missing id, so another reader finds every paragraph's style by its name.
TEST(DocxFixtures, StylesTheFileLacksAreDefinedOnSave) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "lacking.docx").string(), saved = (dir / "lacking-saved.docx").string();
    const auto [made, made_out] = run_command(
        "/usr/bin/python3 -c \"import docx, sys\nfrom docx.oxml.ns import qn\nd = docx.Document()\n"
        "d.add_paragraph('second', style='Heading 2')\nd.add_paragraph('quoted', style='Quote')\n"
        "p = d.add_paragraph('mine')\np._p.get_or_add_pPr().get_or_add_pStyle().set(qn('w:val'), 'MyOwnStyle')\n"
        "for name in ('Heading 2', 'Quote'):\n  e = d.styles[name].element\n  e.getparent().remove(e)\n"
        "d.save(sys.argv[1])\" '" + original + "' 2>&1");
    ASSERT_TRUE(made) << made_out;
    BareEditor bare;
    ASSERT_TRUE(load_docx(bare.editor, original));
    ASSERT_TRUE(export_docx(bare.editor, saved));
    const std::vector<std::string> facts = docx_facts(saved);
    for (const char* fact : {"S\tHeading 2\tsecond", "S\tQuote\tquoted", "S\tMyOwnStyle\tmine"})
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << ::testing::PrintToString(facts);
    // Every definition of the file is in the saved part, as the file wrote it.
    const auto [same, out] = run_command(
        "/usr/bin/python3 -c \"import sys, zipfile\nfrom lxml import etree\n"
        "part = lambda p: etree.fromstring(zipfile.ZipFile(p).read('word/styles.xml'))\n"
        "W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'\n"
        "saved = {s.get(W + 'styleId'): etree.tostring(s, method='c14n') for s in part(sys.argv[2]).iter(W + 'style')}\n"
        "lost = [s.get(W + 'styleId') for s in part(sys.argv[1]).iter(W + 'style') "
        "if saved.get(s.get(W + 'styleId')) != etree.tostring(s, method='c14n')]\n"
        "print(len(saved), lost)\" '" + original + "' '" + saved + "' 2>&1");
    ASSERT_TRUE(same) << out;
    EXPECT_NE(out.find(" []"), std::string::npos) << out;
}

// What a table cell holds beyond its text (a table inside it, formatted runs, an alignment, a
// mark): the text stays in the cell and the save names what it leaves out; a plain cell, and
// one whose formatting is kept, names nothing.
TEST(DocxFixtures, WhatACellHoldsBeyondItsTextIsNamed) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const struct {
        const char* fill;  // python code filling cell `c` of the table `t`
        const char* text;  // in the cell once opened
        std::vector<std::string> dropped;
    } cases[] = {
        {"inner = c.add_table(rows=1, cols=2)\ninner.cell(0, 0).text = 'in1'\ninner.cell(0, 1).text = 'in2'",
         "\n\nin1\nin2", {"nested_tables"}},
        // Formatted runs and paragraphs are kept with the cell; a mark inside it is not.
        {"c.paragraphs[0].add_run('bold').bold = True", "bold", {}},
        {"c.text = 'centred'\nc.paragraphs[0].alignment = 1", "centred", {}},
        {"from docx.oxml import OxmlElement\nfrom docx.oxml.ns import qn\nc.paragraphs[0].add_run('marked').bold = True\n"
         "b = OxmlElement('w:bookmarkStart')\nb.set(qn('w:id'), '5')\nb.set(qn('w:name'), 'm')\nc.paragraphs[0]._p.append(b)",
         "marked", {"cell_formats"}},
        {"c.text = 'plain'", "plain", {}},
    };
    for (const auto& test : cases) {
        kstv::test::TempDir dir;
        const std::string original = (dir / "cell.docx").string();
        const auto [made, out] = run_command("/usr/bin/python3 -c \"import docx, sys\nd = docx.Document()\n"
                                             "t = d.add_table(rows=1, cols=2)\nt.cell(0, 0).text = 'outer'\n"
                                             "c = t.cell(0, 1)\n" + std::string(test.fill) +
                                             "\nd.save(sys.argv[1])\" '" + original + "' 2>&1");
        ASSERT_TRUE(made) << out;
        BareEditor bare;
        ASSERT_TRUE(load_docx(bare.editor, original));
        ASSERT_EQ(bare.editor.tables.size(), 1u);
        EXPECT_EQ(bare.editor.tables[0].text(0, 1), test.text) << test.fill;
        EXPECT_EQ(dropped_on_save(bare.editor), test.dropped) << test.fill;
    }
}

// Character effects another program set come back as it wrote them, each run on its own.
TEST(DocxFixtures, CharacterEffectsSurviveOpenAndSave) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "effects.docx").string(), saved = (dir / "effects-saved.docx").string();
    const char* const effects[][2] = {
        {"bold", "r.bold = True"},
        {"italic", "r.italic = True"},
        {"single", "r.underline = True"},
        {"double", "r.underline = WD_UNDERLINE.DOUBLE"},
        {"strike", "r.font.strike = True"},
        {"smallcaps", "r.font.small_caps = True"},
        {"shadow", "r.font.shadow = True"},
        {"superscript", "r.font.superscript = True"},
    };
    std::string code = "import docx, sys\nfrom docx.enum.text import WD_UNDERLINE\nd = docx.Document()\np = d.add_paragraph()\n";
    for (const auto& effect : effects)
        code += "r = p.add_run('" + std::string(effect[0]) + "')\n" + effect[1] + "\np.add_run(' ')\n";
    code += "d.save(sys.argv[1])\n";
    const auto [made, made_out] = run_command("/usr/bin/python3 -c \"" + code + "\" '" + original + "' 2>&1");
    ASSERT_TRUE(made) << made_out;
    BareEditor bare;
    ASSERT_TRUE(load_docx(bare.editor, original));
    ASSERT_TRUE(export_docx(bare.editor, saved));
    // Each run's properties as the reader sees them, before and after.
    const auto props = [](const std::string& path) {
        const auto [ok, out] = run_command(
            "/usr/bin/python3 -c \"import docx, sys\nfor r in docx.Document(sys.argv[1]).paragraphs[0].runs:\n"
            "  f = r.font\n  if r.text.strip(): print(r.text, r.bold, r.italic, r.underline, f.strike, f.small_caps, "
            "f.shadow, f.superscript)\" '" + path + "' 2>&1");
        return ok ? out : "FAIL " + out;
    };
    const std::string before = props(original);
    EXPECT_NE(before.find("double None None DOUBLE (3) None"), std::string::npos) << before;
    EXPECT_EQ(props(saved), before);
    EXPECT_TRUE(dropped_on_save(bare.editor).empty()) << ::testing::PrintToString(dropped_on_save(bare.editor));
    // Effects the editor has no place for are named when the document is saved.
    for (const char* effect : {"all_caps", "double_strike", "hidden", "outline", "emboss", "imprint"}) {
        const std::string other = (dir / (std::string(effect) + ".docx")).string();
        const auto [ok, out] = run_command("/usr/bin/python3 -c \"import docx, sys\nd = docx.Document()\n"
                                           "d.add_paragraph().add_run('x').font." + std::string(effect) +
                                           " = True\nd.save(sys.argv[1])\" '" + other + "' 2>&1");
        ASSERT_TRUE(ok) << out;
        BareEditor opened;
        ASSERT_TRUE(load_docx(opened.editor, other));
        EXPECT_EQ(dropped_on_save(opened.editor), std::vector<std::string>{"run_effects"}) << effect;
    }
}

TEST(DocxFixtures, NpmDocxFixtureSurvivesOpenAndSave) {
    const std::string modules = std::string(kstv::test::source_dir()) + "/build-node";
    if (!have_python_docx() || !std::filesystem::exists(modules + "/node_modules/docx") ||
        std::system("node --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "node with npm docx in build-node/ (scripts/setup) and python3-docx are needed";
    kstv::test::TempDir dir;
    const std::string original = (dir / "b.docx").string(), saved = (dir / "b-saved.docx").string();
    ASSERT_EQ(std::system(("node '" + script("make_docx_npm.mjs") + "' '" + modules + "' '" + original + "'").c_str()), 0);
    expect_all_ok(round_trip(original, saved, "b"), 5);
}

}  // namespace
}  // namespace kestova::writer::test
