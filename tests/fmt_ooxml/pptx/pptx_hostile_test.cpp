// Hostile presentations: huge tables, archives that lie about their sizes, deep nesting, and a
// fuzzer over the full export. Every import must end with a result, within its limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "fmt_ooxml/part_mutation.hpp"
#include "pptx_deck.hpp"
#include "pptx_fixture.hpp"

namespace kstv::test::pptx {
namespace {

// Imports with every slot armed through _geom, then through _fx and _meta.
kstv_result import_everything(const std::string& path, Capture& capture, kstv_error& error) {
    // The capture is shared by the _geom and _fx passes, so shapes are recorded by both.
    const GeomResult r = import_geom(path, capture);
    // Holds the error of the _geom pass only. The later passes write to `e`, which is dropped, so
    // after their failure only the returned code tells of it.
    error = r.error;
    if (r.code != KSTV_OK) return r.code;
    kstv_error e{};
    const kstv_result fx = kstv_fmt_import_pptx_fx(path.c_str(), Capture::on_box_fx, Capture::on_shape, &capture, &e);
    // r.code is KSTV_OK at this point, so any other result of the _fx pass ends the sequence here.
    if (fx != r.code) return fx;
    kstv_pptx_meta meta;
    return kstv_fmt_import_pptx_meta(path.c_str(), &meta, &e);
}

// A million columns by a million rows would be 10^12 cells from about 19 MB of XML. The import has
// to leave such a table out without setting up its cells, and still go on to the next frame.
TEST(PptxHostile, HugeTableGridIsSkippedWithoutItsCells) {
    std::string frame =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"4\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></p:xfrm><a:graphic>"
        "<a:graphicData uri=\"x\"><a:tbl><a:tblGrid>";
    // 12 MB of columns and 7 MB of rows fit into these 20 MiB, which saves growing the string
    // again and again.
    frame.reserve(20 << 20);
    for (int i = 0; i < 1000000; ++i) frame += "<a:gridCol/>";
    frame += "</a:tblGrid>";
    for (int i = 0; i < 1000000; ++i) frame += "<a:tr/>";
    frame += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // A small table next to it still comes through.
    const std::string small =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"s\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData uri=\"x\"><a:tbl><a:tblGrid><a:gridCol/>"
        "</a:tblGrid><a:tr><a:tc/></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    TempDir dir;
    const std::string path = (dir / "huge.pptx").string();
    write_package(path, minimal_package({slide_xml(frame + small)}));
    Capture c;
    const GeomResult r = import_geom(path, c);
    ASSERT_EQ(r.code, KSTV_OK);
    ASSERT_EQ(c.tables.size(), 1u);
    // The product alone identifies the small table, the only one with a single cell.
    EXPECT_EQ(c.tables[0].record.rows * c.tables[0].record.cols, 1);
}

TEST(PptxHostile, PartsThatClaimMoreThanTheBudgetAreRefused) {
    TempDir dir;
    const std::string path = (dir / "lies.pptx").string();
    std::vector<std::string> slides;
    // Each slide really holds one short text box. Only the size declared for it further down is
    // large.
    for (int i = 0; i < 8; ++i) slides.push_back(slide_xml(text_box("<a:p><a:r><a:t>s</a:t></a:r></a:p>")));
    std::vector<Part> parts = minimal_package(slides);
    // One honest part that inflates to 64 MiB from a few kilobytes.
    std::string zeros(64u << 20, ' ');
    parts.push_back({"ppt/theme/theme1.xml", "<a:theme xmlns:a=\"x\">" + zeros + "</a:theme>"});
    // Comes before declare_size, which works on the file at this path and not on the part list.
    write_package(path, parts);
    // Each slide claims 200 MiB: the budget of one import runs out after five of them.
    for (int i = 1; i <= 8; ++i) declare_size(path, "ppt/slides/slide" + std::to_string(i) + ".xml", 200u << 20);
    LogCapture log;
    Capture c;
    const GeomResult r = import_geom(path, c);
    // Running out of budget is not an error of the import: the slides lose their content, yet all
    // eight are counted and get their slide callback.
    ASSERT_EQ(r.code, KSTV_OK) << r.error.message;
    EXPECT_EQ(r.slides, 8);
    EXPECT_EQ(c.slides.size(), 8u);
    EXPECT_TRUE(c.boxes.empty());  // no slide could really be read
    // The log shows that the budget was the reason for the missing boxes, which an empty list
    // alone could not prove.
    EXPECT_GE(log.count_containing("exceeds import budget"), 1u);
}

TEST(PptxHostile, DeepNestingIsWalkedWithoutRecursionOrBounded) {
    // Deep enough that a walk with one stack frame per level would be likely to exhaust the stack.
    constexpr int kDepth = 200000;
    std::string groups, timing = "<p:timing><p:tnLst>";
    for (int i = 0; i < kDepth; ++i) groups += "<p:grpSp>";
    groups += "<p:sp><p:spPr><a:prstGeom prst=\"rect\"/></p:spPr></p:sp>";
    for (int i = 0; i < kDepth; ++i) groups += "</p:grpSp>";
    // Every level carries its own kstvIndex, so each one must be reported. Timing nodes are thus
    // followed to the bottom, while the shape inside the groups lies past the depth that is
    // entered.
    for (int i = 0; i < kDepth; ++i) timing += "<p:par><p:cTn kstvIndex=\"1\"><p:childTnLst>";
    for (int i = 0; i < kDepth; ++i) timing += "</p:childTnLst></p:cTn></p:par>";
    timing += "</p:tnLst></p:timing>";
    TempDir dir;
    const std::string path = (dir / "deep.pptx").string();
    write_package(path, minimal_package({slide_xml(groups, timing)}));
    Capture c;
    ASSERT_EQ(import_geom(path, c).code, KSTV_OK);
    EXPECT_EQ(c.anims.size(), static_cast<std::size_t>(kDepth));
    EXPECT_TRUE(c.shapes.empty());  // far below the deepest group that is entered
}

// Mutates the parts of the full export and imports each result with every slot armed. Runs for
// KSTV_FUZZ_SECONDS (default 5) with a fixed seed sequence, so a failure names its iteration.
TEST(PptxHostile, MutatedPackagesFuzz) {
    const char* env = std::getenv("KSTV_FUZZ_SECONDS");
    // atof turns text that is no number into 0. The loop then never runs, and the iteration check
    // at the end fails instead of passing on nothing.
    const double seconds = env ? std::atof(env) : 5.0;
    TempDir dir;
    const std::string seed_path = (dir / "seed.pptx").string();
    ASSERT_EQ(Deck().write(seed_path, nullptr), KSTV_OK);
    std::vector<Part> seed;
    for (const char* name :
         {"[Content_Types].xml", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
          "ppt/slideMasters/slideMaster1.xml", "ppt/slideMasters/_rels/slideMaster1.xml.rels",
          "ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/_rels/slideLayout1.xml.rels", "ppt/theme/theme1.xml",
          "docProps/core.xml", "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels", "ppt/slides/slide2.xml",
          "ppt/slides/_rels/slide2.xml.rels", "ppt/slides/slide3.xml", "ppt/slides/_rels/slide3.xml.rels",
          "ppt/notesSlides/notesSlide1.xml", "ppt/notesSlides/_rels/notesSlide1.xml.rels",
          "ppt/notesMasters/notesMaster1.xml", "ppt/media/image1.png"}) {
        seed.push_back({name, read_entry(seed_path, name)});
        // read_entry returns "" for a part that is not there. Stopping here keeps the fuzzer from
        // working on blanks when the export no longer writes one of these names.
        ASSERT_FALSE(seed.back().data.empty()) << name;
    }
    // Fragments handed to mutate_part: unbalanced tags, numbers far out of range or not finite,
    // targets that climb out of the package, and stray encoding bytes.
    const std::vector<std::string> tokens = {
        "<", ">", "/>", "</", "\"", "&", "&#0;", "<![CDATA[x]]>", "<!DOCTYPE x [<!ENTITY a \"b\">]>",
        "<p:sp>", "</p:sp>", "<p:grpSp>", "<p:cxnSp>", "<p:pic>", "<a:tbl>", "<a:tr>", "<a:tc>", "<a:gridCol/>",
        "<a:tr/>", "<p:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p></p:txBody>", "<p:ph type=\"title\"/>",
        " kstvIndex=\"1\"", " kstv:kstvPath=\"", "1e999,nan;-inf,0", " numCol=\"99999999999\"", " rot=\"-99999999999\"",
        " r:embed=\"rId3\"", " r:id=\"rId2\"", "../../../../x", "/ppt/media/image1.png", "99999999999", "-1", "1e308",
        "<a:srcRect l=\"-9\" r=\"999999999\"/>", "<a:chExt cx=\"0\" cy=\"-5\"/>", "<p:transition><p:sndAc/>",
        "<a:hlinkClick r:id=\"rId4\"/>", " TargetMode=\"External\"", "<a:schemeClr val=\"accent1\"/>",
        "<a:outerShdw dist=\"1e300\" dir=\"nan\">", "\xEF\xBB\xBF", "\xFF\xFE", "\xC3",
    };
    LogCapture quiet;
    const std::string path = (dir / "fuzz.pptx").string();
    // The steady clock keeps the run's length independent of changes to the system time.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int iteration = 0, read_some = 0;
    for (; std::chrono::steady_clock::now() < stop; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        // Seeded from the iteration number alone, so one failing iteration can be repeated without
        // running those before it.
        std::mt19937 rng(static_cast<uint32_t>(iteration));
        // A fresh copy each time, so that damage does not pile up from one iteration to the next.
        std::vector<Part> parts = seed;
        // Gives 1 to 6 mutations; the same part may be hit more than once.
        const int mutations = 1 + static_cast<int>(rng() % 6);
        for (int m = 0; m < mutations; ++m) {
            std::string& data = parts[rng() % parts.size()].data;
            kstv::test::mutate_part(data, rng, tokens);
        }
        write_package(path, parts);
        Capture capture;
        kstv_error error{};
        const kstv_result r = import_everything(path, capture, error);
        // Damage inside a part must not fail the import. The one accepted error is a presentation
        // part that cannot be found, with exactly this message.
        EXPECT_TRUE(r == KSTV_OK || (r == KSTV_ERR_NOT_FOUND && std::string(error.message) == "ppt/presentation.xml not found"))
            << r << " " << error.message;
        // These limits must hold however the input was damaged, since a receiver reads rows x cols
        // cells and relies on the bounds of path and columns.
        for (const Table& t : capture.tables)
            EXPECT_EQ(t.cells.size(), static_cast<std::size_t>(t.record.rows) * static_cast<std::size_t>(t.record.cols));
        for (const kstv_pptx_anim& a : capture.anims) EXPECT_TRUE(a.path_count >= 0 && a.path_count <= 32);
        for (const kstv_pptx_box_body& b : capture.bodies) EXPECT_TRUE(b.columns >= 1 && b.columns <= 16);
        // Printed at the end, so that a run in which hardly any package got as far as a callback
        // can be noticed.
        if (!capture.order.empty()) ++read_some;
        // Stops at the first bad iteration, whose number the trace above names, instead of
        // repeating failures until the time is up.
        if (HasFailure()) break;
    }
    EXPECT_GT(iteration, 0);
    std::printf("fuzz: %d mutated presentations in %.0f s, %d with callbacks\n", iteration, seconds, read_some);
}

}  // namespace
}  // namespace kstv::test::pptx
