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
