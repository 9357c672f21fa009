// Packages made to hurt the .docx reader: a table bomb, nesting far deeper than any stack, and a
// fuzzer over valid documents. Every import must end with a result, within its limits.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "docx_body_reader.hpp"
#include "docx_fixture.hpp"
#include "fmt_ooxml/part_mutation.hpp"

using namespace kstv::test;

namespace {

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& inside) {
    std::string out;
    out.reserve((open.size() + close.size()) * static_cast<std::size_t>(depth) + inside.size());
    for (int i = 0; i < depth; ++i) out += open;
    out += inside;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
}

}  // namespace

TEST(DocxHostile, TableBombIsCutToTheCellCap) {
    // One row of 100,000 cells and 100,000 rows of one cell would ask for 10^10 cells.
    std::string table = "<w:tbl><w:tr>";
    for (int c = 0; c < 100000; ++c) table += "<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>";
    table += "</w:tr>";
    for (int r = 0; r < 100000; ++r) table += "<w:tr><w:tc><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc></w:tr>";
    table += "</w:tbl>";
    TempDir dir;
    const std::string path = (dir / "bomb.docx").string();
    write_docx(path, table + para(run("after")));
    LogCapture log;
    const long before = peak_rss_kib();
    Imported imported = import_with_callbacks(path);
    const long grown_mib = (peak_rss_kib() - before) / 1024;
    ASSERT_EQ(imported.result, KSTV_OK);
    EXPECT_TRUE(starts_with(imported.error.message, "partial import:")) << imported.error.message;
    const kstv_doctree* tree = *imported.tree;
    const int64_t rows = kstv_doctree_table_rows(tree, 0), cols = kstv_doctree_table_cols(tree, 0);
    EXPECT_EQ(cols, 100000);
    EXPECT_EQ(rows, 10);  // the first rows that fit
    EXPECT_LE(rows * cols, static_cast<int64_t>(kestova::ooxml::docx::kTableCellCap));
    EXPECT_EQ(cell_text_of(tree, 0, 0, 99999), "x");
    EXPECT_EQ(cell_text_of(tree, 0, 9, 0), "y");
    EXPECT_EQ(paragraph_text_of(tree, 0), "after");
    EXPECT_EQ(log.count_containing("exceeds the cap"), 1u);
    EXPECT_LT(grown_mib, 1024) << "peak memory grew by " << grown_mib << " MiB";
    std::printf("table bomb: peak memory grew by %ld MiB\n", grown_mib);
}

TEST(DocxHostile, DeepNestingNeedsNoStack) {
    constexpr int kDepth = 100000;
    const std::string png = png_bytes();
    // A picture 100,000 elements below its drawing, text 100,000 wrappers deep in a paragraph,
    // and a paragraph 100,000 content controls deep in the body.
    const std::string picture =
        "<w:p><w:r><w:drawing>" +
        nested("<wp:inline>", "</wp:inline>", kDepth, "<wp:extent cx=\"95250\" cy=\"95250\"/><a:blip r:embed=\"rId1\"/>") +
        "</w:drawing></w:r></w:p>";
    const std::string deep_runs = "<w:p>" + nested("<w:ins>", "</w:ins>", kDepth, run("deep text")) + run("!") + "</w:p>";
    const std::string deep_blocks =
        nested("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", kDepth, para(run("deep block")));
    const std::string junk = "<w:p>" + nested("<w:x>", "</w:x>", kDepth, "") + run("after junk") + "</w:p>";
    TempDir dir;
    const std::string path = (dir / "deep.docx").string();
    write_docx(path, picture + deep_runs + deep_blocks + junk,
               {{"word/_rels/document.xml.rels", document_rels({{"rId1", "media/p.png"}})}, {"word/media/p.png", png}});
    Imported imported = import_with_callbacks(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    const kstv_doctree* tree = *imported.tree;
    ASSERT_EQ(kstv_doctree_block_count(tree), 4);
    EXPECT_EQ(kstv_doctree_block_kind(tree, 0), KSTV_DOCTREE_BLOCK_IMAGE);
    int32_t width = 0, height = 0;
    kstv_doctree_image_size(tree, 0, &width, &height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(paragraph_text_of(tree, 0), "deep text!");
    EXPECT_EQ(paragraph_text_of(tree, 1), "deep block");
    EXPECT_EQ(paragraph_text_of(tree, 2), "after junk");
}

TEST(DocxHostile, PicturesCountAgainstTheCallBudget) {
    // Five pictures that each declare 250 MiB: every one passes the part cap, but together they
    // exceed the 1 GiB budget of the call, so the last is refused and its paragraph stays text.
    std::string body;
    std::vector<std::pair<std::string, std::string>> rels;
    std::vector<Part> parts;
    for (int i = 1; i <= 5; ++i) {
        const std::string id = "rId" + std::to_string(i), name = "media/big" + std::to_string(i) + ".png";
        body += "<w:p>" + run("picture " + std::to_string(i)) + picture_para(id, 9525, 9525).substr(5);
        rels.emplace_back(id, name);
        parts.push_back({"word/" + name, png_bytes()});
    }
    parts.push_back({"word/_rels/document.xml.rels", document_rels(rels)});
    TempDir dir;
    const std::string path = (dir / "budget.docx").string();
    write_docx(path, body, parts);
    for (int i = 1; i <= 5; ++i) declare_size(path, "word/media/big" + std::to_string(i) + ".png", 250u << 20);
    LogCapture quiet;
    Imported imported = import_with_callbacks(path);
    ASSERT_EQ(imported.result, KSTV_OK);
    const std::string message = imported.error.message;
    EXPECT_NE(message.find("word/media/big5.png over the import budget"), std::string::npos) << message;
    EXPECT_EQ(message.find("big4.png over"), std::string::npos) << message;
    // The lying sizes make every read fail, so all five stay text paragraphs.
    EXPECT_EQ(kstv_doctree_paragraph_count(*imported.tree), 5);
    EXPECT_EQ(paragraph_text_of(*imported.tree, 4), "picture 5");
}

// Mutates the parts the reader looks at in valid documents (one of ours, and one of
// python3-docx when it is installed) and imports each result with both callbacks, then reads
// its properties and writes the tree out again. Runs for KSTV_DOCX_FUZZ_SECONDS (default 5) with
// a fixed seed sequence, so a failure names its iteration; KSTV_FUZZ_FIRST starts further on.
TEST(DocxHostile, MutatedPackagesFuzz) {
    const char* env = std::getenv("KSTV_DOCX_FUZZ_SECONDS");
    const double seconds = env ? std::atof(env) : 5.0;
    TempDir dir;
    std::vector<std::vector<Part>> seeds;
    auto load = [&](const std::string& path) {
        std::vector<Part> parts;
        for (const std::string& name : entry_names(path)) {
            // Parts the reader never opens are left out; they would only dilute the mutations.
            if (name.find("styles") != std::string::npos || name.find("theme") != std::string::npos ||
                name.find("thumbnail") != std::string::npos || name.find("fontTable") != std::string::npos ||
                name.find("customXml") != std::string::npos || name.find("settings") != std::string::npos)
                continue;
            parts.push_back({name, entry_text(path, name)});
        }
        seeds.push_back(std::move(parts));
    };
    {
        Tree tree;
        const int32_t p = kstv_doctree_add_paragraph(tree, 2);
        kstv_doctree_add_run(tree, p, "Heading\twith tab", -1, KSTV_RUN_BOLD, nullptr);
        kstv_doctree_set_run_color(tree, p, 0, 0xFF112233u, 0xFFFFFF00u);
        kstv_doctree_set_run_font(tree, p, 0, "Arial", 28);
        kstv_doctree_set_run_href(tree, p, 0, "https://example.com", -1);
        kstv_doctree_set_paragraph_indent(tree, p, 720, 0, -360);
        kstv_doctree_set_paragraph_spacing(tree, p, 10, 20, 240);
        kstv_doctree_set_paragraph_align(tree, p, 2);
        const int32_t t = kstv_doctree_add_table(tree, 2, 2);
        kstv_doctree_table_set_cell_text(tree, t, 1, 1, "cell", -1, 0, nullptr);
        const std::string png = png_bytes();
        kstv_doctree_add_image(tree, png.data(), static_cast<int32_t>(png.size()), 5, 5);
        kstv_doctree_add_paragraph(tree, 0);
        const int32_t lists[] = {1, 2};
        const kstv_docx_export_options options{"Head", "Foot", 1};
        const kstv_docx_core_props props{"Title", "Me", "Sub", "k", "c", "s", nullptr, nullptr};
        const std::string path = (dir / "seed.docx").string();
        ASSERT_EQ(kstv_ooxml_export_docx_v4(tree, path.c_str(), lists, 2, &options, &props, 2, nullptr), KSTV_OK);
        load(path);
    }
    if (std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0) {
        const char* source = std::getenv("KSTV_SOURCE_DIR");
        const std::string path = (dir / "python.docx").string();
        const std::string command = std::string("/usr/bin/python3 '") + (source ? source : ".") +
                                    "/tests/fmt_ooxml/make_python_docx.py' '" + path + "'";
        if (std::system(command.c_str()) == 0) load(path);
    }
    const std::vector<std::string> tokens = {
        "<", ">", "/>", "</", "\"", "'", "&", "&#0;", "&#xFFFF;", "&lol;", "<!DOCTYPE x [<!ENTITY a \"b\">]>",
        "<w:p>", "</w:p>", "<w:r>", "<w:t>", "</w:t>", "<w:tab/>", "<w:br/>", "<w:tbl>", "<w:tr>", "<w:tc>",
        "<w:ins>", "<w:sdt><w:sdtContent>", "<w:hyperlink r:id=\"rId1\">", "<w:drawing>", "<a:blip r:embed=\"rId1\"/>",
        "<wp:extent cx=\"-9223372036854775808\" cy=\"99999999999999999999\"/>", "<w:numPr><w:numId w:val=\"1\"/></w:numPr>",
        "w:val=\"2147483648\"", "w:hanging=\"-2147483648\"", "<w:fldChar w:fldCharType=\"begin\"/>", "PAGE",
        "Target=\"/\"", "Target=\"../../../etc/passwd\"", "Target=\"\"", "\xEF\xBB\xBF", "\xFF\xFE", "\xC3",
        "<![CDATA[x]]>", "<?pi x?>", "<!-- -->",
    };
    LogCapture quiet;
    const std::string path = (dir / "fuzz.docx").string();
    const std::string copy = (dir / "fuzz-copy.docx").string();
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const char* first = std::getenv("KSTV_FUZZ_FIRST");
    const int first_iteration = first ? std::atoi(first) : 0;
    int iteration = first_iteration, imported_ok = 0;
    for (; std::chrono::steady_clock::now() < stop; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        std::mt19937 rng(static_cast<uint32_t>(iteration));
        std::vector<Part> parts = seeds[static_cast<std::size_t>(iteration) % seeds.size()];
        const int mutations = 1 + static_cast<int>(rng() % 6);
        for (int m = 0; m < mutations; ++m) {
            // Most mutations hit the main part.
            Part& part = rng() % 2 == 0 ? parts[2] : parts[rng() % parts.size()];
            std::string& data = part.data;
            kstv::test::mutate_part(data, rng, tokens);
        }
        write_package(path, parts);
        Imported imported = import_with_callbacks(path);
        const std::string message = imported.error.message;
        const bool known_failure = (imported.result == KSTV_ERR_NOT_FOUND && message == "word/document.xml not found") ||
                                   (imported.result == KSTV_ERR_IO && !message.empty());
        ASSERT_TRUE(imported.result == KSTV_OK || known_failure) << imported.result << " " << message;
        ASSERT_EQ(imported.result == KSTV_OK, imported.tree != nullptr);
        char title[64], created[8];
        const kstv_result props = kstv_ooxml_read_core_props(path.c_str(), title, sizeof title, nullptr, 0, nullptr, 0,
                                                             nullptr, 0, nullptr, 0, nullptr, 0, created, sizeof created,
                                                             nullptr, 0, nullptr);
        ASSERT_TRUE(props == KSTV_OK || props == KSTV_ERR_IO) << props;
        if (imported.tree) {
            ++imported_ok;
            // What was read can be written and read again.
            ASSERT_EQ(kstv_ooxml_export_docx(*imported.tree, copy.c_str(), nullptr), KSTV_OK);
            kstv_doctree* again = nullptr;
            kstv_error error{};
            ASSERT_EQ(kstv_ooxml_import_docx(copy.c_str(), &again, &error), KSTV_OK) << error.message;
            Tree owned(again);
            ASSERT_EQ(kstv_doctree_paragraph_count(again) >= kstv_doctree_paragraph_count(*imported.tree), true);
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(iteration, first_iteration);
    std::printf("docx fuzz: %d mutated packages from %zu seeds in %.0f s, %d imported\n", iteration - first_iteration,
                seeds.size(), seconds, imported_ok);
}

namespace {

Imported import_v3(const std::string& path) {
    Imported imported;
    kstv_doctree* out = nullptr;
    imported.result =
        kstv_ooxml_import_docx_v3(path.c_str(), &out, nullptr, nullptr, nullptr, KSTV_DOCX_IMPORT_REVISIONS, &imported.error);
    if (out != nullptr) imported.tree = std::make_unique<Tree>(out);
    return imported;
}

std::string cell(const std::string& text, const std::string& tcpr = "") {
    return "<w:tc>" + (tcpr.empty() ? "" : "<w:tcPr>" + tcpr + "</w:tcPr>") + para(run(text)) + "</w:tc>";
}

const std::string kFootnotesRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";

}  // namespace

// Structure that points past what the file holds: a span far wider than the grid, a merge that
// continues a cell that never started, a list the file does not define and a note reference to
// a note that is not there. Spans are clamped to the grid; what is missing reads as absent.
TEST(DocxHostile, StructurePointingPastTheFileReadsAsAbsent) {
    const std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
                              "<w:tr>" + cell("wide", "<w:gridSpan w:val=\"100000\"/>") + cell("spill") + "</w:tr>"
                              "<w:tr>" + cell("orphan", "<w:vMerge/>") + cell("b", "<w:gridSpan w:val=\"-7\"/>") + "</w:tr>"
                              "<w:tr>" + cell("c", "<w:vMerge w:val=\"restart\"/><w:gridSpan w:val=\"2147483647\"/>") + "</w:tr>"
                              "</w:tbl>";
    const std::string listed = para(run("listed"), "<w:numPr><w:ilvl w:val=\"99\"/><w:numId w:val=\"77\"/></w:numPr>");
    const std::string noted = para(run("noted") + "<w:r><w:footnoteReference w:id=\"5\"/></w:r>" + run("!"));
    const std::string footnotes =
        "<?xml version=\"1.0\"?><w:footnotes xmlns:w=\"" + kW + "\"><w:footnote w:id=\"1\">" + para(run("other")) +
        "</w:footnote><w:footnote w:id=\"x\"/><w:footnote/></w:footnotes>";
    for (const bool with_part : {false, true}) {
        TempDir dir;
        const std::string path = (dir / "past.docx").string();
        std::vector<Part> parts;
        if (with_part) {
            parts.push_back({"word/_rels/document.xml.rels",
                             "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                             "relationships\"><Relationship Id=\"rId9\" Type=\"" + kFootnotesRel +
                                 "\" Target=\"footnotes.xml\"/></Relationships>"});
            parts.push_back({"word/footnotes.xml", footnotes});
        }
        write_docx(path, table + listed + noted, parts);
        Imported imported = import_v3(path);
        ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
        const kstv_doctree* tree = *imported.tree;
        ASSERT_EQ(kstv_doctree_table_cols(tree, 0), 2);
        ASSERT_EQ(kstv_doctree_table_rows(tree, 0), 3);
        const auto spans = [&](int32_t r, int32_t c) {
            kstv_doctree_cell got{};
            EXPECT_EQ(kstv_doctree_table_cell(tree, 0, r, c, &got), KSTV_OK);
            return std::pair<int32_t, int32_t>{got.col_span, got.row_span};
        };
        EXPECT_EQ(spans(0, 0), (std::pair<int32_t, int32_t>{2, 1}));  // clamped to the grid; "spill" has no room
        EXPECT_EQ(spans(0, 1).first, 0);
        EXPECT_EQ(cell_text_of(tree, 0, 0, 0), "wide");
        EXPECT_EQ(spans(1, 0), (std::pair<int32_t, int32_t>{1, 1}));  // continues nothing: a cell of its own
        EXPECT_EQ(cell_text_of(tree, 0, 1, 0), "orphan");
        EXPECT_EQ(spans(1, 1), (std::pair<int32_t, int32_t>{1, 1}));
        EXPECT_EQ(spans(2, 0).first, 2);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 2; ++c) {
                const auto [cs, rs] = spans(r, c);
                EXPECT_GE(cs, 0);
                EXPECT_LE(c + cs, 2);
                EXPECT_LE(r + rs, 3);
            }
        // The unknown list is no list; the missing note is no note and the text goes on.
        int32_t num_id = -1, level = -1;
        ASSERT_EQ(kstv_doctree_paragraph_list(tree, 0, &num_id, &level), KSTV_OK);
        EXPECT_EQ(num_id, 0);
        EXPECT_EQ(paragraph_text_of(tree, 0), "listed");
        EXPECT_EQ(paragraph_text_of(tree, 1), "noted!");
        for (int32_t r = 0; r < kstv_doctree_run_count(tree, 1); ++r) EXPECT_EQ(kstv_doctree_run_note(tree, 1, r), -1);
        EXPECT_EQ(kstv_doctree_note_count(tree), 0);  // notes are read as they are referred to
    }
}

// Tab stops as files write them, and as no program should: kinds and leaders by name, stops
// without a position, "clear" and "bar" stops left out, positions clamped, at most 64 kept.
TEST(DocxHostile, TabStopsReadAsFarAsTheyMeanSomething) {
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i * 10) + "\"/>";
    const std::string body =
        para(run("a"), "<w:tabs><w:tab w:val=\"center\" w:leader=\"dot\" w:pos=\"2880\"/><w:tab w:val=\"end\" "
                       "w:leader=\"underscore\" w:pos=\"9000\"/><w:tab w:val=\"decimal\" w:leader=\"weird\" w:pos=\"4000\"/>"
                       "<w:tab w:val=\"clear\" w:pos=\"100\"/><w:tab w:val=\"bar\" w:pos=\"200\"/><w:tab w:val=\"left\"/>"
                       "<w:tab w:val=\"nonsense\" w:pos=\"300\"/><w:tab w:val=\"right\" w:pos=\"99999999999\"/></w:tabs>") +
        para(run("b"), "<w:tabs>" + many + "</w:tabs>") + para(run("c"), "<w:tabs/>");
    TempDir dir;
    const std::string path = (dir / "tabs.docx").string();
    write_docx(path, body, {});
    Imported imported = import_v3(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    const kstv_doctree* tree = *imported.tree;
    kstv_doctree_tab got[8] = {};
    ASSERT_EQ(kstv_doctree_paragraph_tabs(tree, 0, got, 8), 4);
    const std::vector<std::vector<int32_t>> want = {{2880, 1, 1}, {9000, 2, 3}, {4000, 3, 0}, {INT32_MAX, 2, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<int32_t>({got[i].position, got[i].alignment, got[i].leader}), want[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, 1, nullptr, 0), 64);
    EXPECT_EQ(kstv_doctree_paragraph_tabs(tree, 2, nullptr, 0), 0);
    EXPECT_EQ(paragraph_text_of(tree, 2), "c");
}

// Ten thousand insertions inside each other read as one inserted run, ten thousand deletions as one
// deleted run, without deep recursion.
TEST(DocxHostile, TenThousandNestedInsertions) {
    const std::string deep = "<w:p>" + run("[") +
                             nested("<w:ins w:id=\"1\" w:author=\"A\">", "</w:ins>", 10000, run("inside")) +
                             nested("<w:del w:id=\"2\" w:author=\"B\">", "</w:del>", 10000, "<w:r><w:delText>gone</w:delText></w:r>") +
                             run("]") + "</w:p>";
    TempDir dir;
    const std::string path = (dir / "ins.docx").string();
    write_docx(path, deep);
    Imported imported = import_v3(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    const kstv_doctree* tree = *imported.tree;
    EXPECT_EQ(paragraph_text_of(tree, 0), "[insidegone]");  // the deleted run is kept, marked
    int32_t inserted = 0, deleted = 0;
    for (int32_t r = 0; r < kstv_doctree_run_count(tree, 0); ++r) {
        kstv_doctree_revision rev{};
        ASSERT_EQ(kstv_doctree_run_revision(tree, 0, r, &rev), KSTV_OK);
        inserted += rev.kind == KSTV_REVISION_INSERTED ? 1 : 0;
        deleted += rev.kind == KSTV_REVISION_DELETED ? 1 : 0;
    }
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(deleted, 1);
}

// What a file holds that the document cannot keep is counted by kind.
TEST(DocxHostile, WhatCannotBeKeptIsCounted) {
    const std::string body =
        "<w:sdt><w:sdtContent>" + para(run("control")) + "</w:sdtContent></w:sdt>" +
        para("<w:fldSimple w:instr=\" AUTHOR \">" + run("Ann") + "</w:fldSimple>" +
             "<w:fldSimple w:instr=\" PAGE \">" + run("1") + "</w:fldSimple>") +
        para("<w:r><w:drawing><wp:anchor><wp:extent cx=\"9525\" cy=\"9525\"/></wp:anchor></w:drawing></w:r>" + run("x"));
    TempDir dir;
    const std::string path = (dir / "unkept.docx").string();
    write_docx(path, body);
    Imported imported = import_v3(path);
    ASSERT_EQ(imported.result, KSTV_OK) << imported.error.message;
    const kstv_doctree* tree = *imported.tree;
    EXPECT_GE(kstv_doctree_unkept(tree, KSTV_UNKEPT_CONTENT_CONTROLS), 1);
    EXPECT_EQ(kstv_doctree_unkept(tree, KSTV_UNKEPT_FIELDS), 2);  // the body keeps no field, only results
    EXPECT_EQ(kstv_doctree_unkept(tree, KSTV_UNKEPT_DRAWINGS), 1);
    EXPECT_EQ(kstv_doctree_unkept(tree, KSTV_UNKEPT_STORY_FORMATS), 0);
    EXPECT_EQ(kstv_doctree_unkept(tree, 0), 0);
    EXPECT_EQ(kstv_doctree_unkept(tree, KSTV_UNKEPT_KINDS), 0);
}
