// Hostile packages: entity declarations, deep nesting, cut and corrupt archives, and a mutation
// fuzzer over a valid workbook. Every import must end with a result, within its limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "fmt_ooxml/part_mutation.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// Feeds deliberately bad input to the xlsx import calls and checks that they still come back with
// an orderly result. Packages are put together from a list of named parts, written as a zip into a
// temporary folder and imported. Checker receives the callbacks of both passes and tests ranges as
// the records arrive, while Recorder keeps what was delivered so that texts can be looked up or
// two readings compared. The fuzzer joins the two: it mutates copies of a seed workbook, checks
// them through import_both, then reads the first sheet once as it stands and once as UTF-16,
// expecting the same transcript.
const char* const kNs = R"(xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// A workbook that touches every reader path: strings, styles, theme, shared formulas, settings,
// print areas and a picture.
std::vector<Part> seed_package() {
    // The order of the returned parts matters: the fuzzer takes parts[2] for the XML of the first
    // sheet. That sheet must also stay plain ASCII and keep its inline string, since as_utf16
    // refuses other text and the deeply nested seed is built by inserting after the opening tag of
    // that string.
    return workbook_parts(
        {{"Data", worksheet_xml(R"(<sheetFormatPr defaultColWidth="10" defaultRowHeight="15"/><cols><col min="1" max="3" width="12"/></cols>
<sheetData><row r="1" ht="20" customHeight="1"><c r="A1" t="s" s="1"><v>0</v></c><c r="B1" s="2"><v>3.5</v></c>
<c r="C1"><f t="shared" si="0" ref="C1:C3">A1+B1</f><v>1</v></c><c r="D1" t="b"><v>1</v></c><c r="E1" t="d"><v>2024-01-15T12:00:00</v></c></row>
<row r="2"><c r="C2"><f t="shared" si="0"/></c><c t="inlineStr"><is><t> x </t></is></c><c t="e"><v>#N/A</v></c></row></sheetData>
<mergeCells><mergeCell ref="A3:B4"/></mergeCells><printOptions horizontalCentered="1"/>
<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/><pageSetup orientation="landscape" scale="50"/>)")},
         {"Second", sheet_data(R"(<row><c><v>1</v></c><c><v>2</v></c></row>)")}},
        {{"xl/sharedStrings.xml", shared_strings_xml({"hello", "=A1", " "})},
         {"xl/styles.xml",
          styles_xml(R"(<numFmts><numFmt numFmtId="164" formatCode="d-mmm-yy"/></numFmts><fonts><font/><font><b/><sz val="14"/><color rgb="FFFF0000"/><name val="Arial"/></font></fonts>
<fills><fill/><fill><patternFill patternType="solid"><fgColor theme="4" tint="0.4"/></patternFill></fill></fills>
<borders><border/><border><left style="thin"/><right style="thin"/><top style="medium"/><bottom style="medium"/></border></borders>
<cellXfs><xf/><xf numFmtId="164" fontId="1" fillId="1" borderId="1"><alignment horizontal="center" wrapText="1" indent="2" textRotation="135"/></xf><xf numFmtId="10"/></cellXfs>)")},
         {"xl/theme/theme1.xml",
          R"(<a:theme xmlns:a="a"><a:themeElements><a:clrScheme><a:dk1><a:sysClr lastClr="000000"/></a:dk1><a:accent1><a:srgbClr val="4472C4"/></a:accent1></a:clrScheme></a:themeElements></a:theme>)"},
         {"xl/worksheets/_rels/sheet1.xml.rels",
          R"(<Relationships><Relationship Id="d" Type="http://x/relationships/drawing" Target="../drawings/drawing1.xml"/></Relationships>)"},
         {"xl/drawings/drawing1.xml",
          std::string("<xdr:wsDr ") + kNs +
              R"(><xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:row>2</xdr:row></xdr:from><xdr:to><xdr:col>4</xdr:col><xdr:row>9</xdr:row></xdr:to>
<xdr:pic><xdr:blipFill><a:blip r:embed="i"/></xdr:blipFill><xdr:spPr><a:xfrm><a:ext cx="100" cy="200"/></a:xfrm></xdr:spPr></xdr:pic></xdr:twoCellAnchor></xdr:wsDr>)"},
         {"xl/drawings/_rels/drawing1.xml.rels",
          R"(<Relationships><Relationship Id="i" Type="http://x/image" Target="../media/image1.png"/></Relationships>)"},
         {"xl/media/image1.png", "\x89PNG fake"}},
        R"(<definedName name="_xlnm.Print_Area">'Data'!$A$1:$D$20</definedName>)");
}

// Checks what reaches the callbacks: indices inside the sheet, texts where they must be.
struct Checker {
    // Counts the on_sheet calls, and so is also the index that the next call must carry.
    int32_t sheets = 0;
    int64_t cells = 0, images = 0;

    // The callbacks are static so that they fit the plain function pointers of the C interface.
    // The Checker travels in the user pointer, which on_sheet, on_cell and on_image dereference
    // without a test.
    static void on_sheet(int32_t i, const char* name, void* user) {
        auto* c = static_cast<Checker*>(user);
        // Comparing before the increment demands 0, 1, 2 and so on: a skipped, repeated or
        // reordered sheet index fails here.
        EXPECT_EQ(i, c->sheets++);
        EXPECT_NE(name, nullptr);
    }
    static void on_cell(const kstv_xlsx_cell_ms* cell, void* user) {
        auto* c = static_cast<Checker*>(user);
        ++c->cells;
        // Indices count from zero, so the last row 1048576 is 1048575 and the last column XFD is
        // 16383.
        EXPECT_TRUE(cell->row >= 0 && cell->row <= 1048575 && cell->col >= 0 && cell->col <= 16383);
        if (cell->type == 0) {
            // Type 0 covers both texts and formulas. The two comparisons add up to 1 only when
            // exactly one pointer is set; both null gives 0 and both set gives 2.
            EXPECT_EQ((cell->text != nullptr) + (cell->formula != nullptr), 1);
        }
        if (cell->formula) {
            EXPECT_EQ(cell->formula[0], '=');
        }
        EXPECT_TRUE(cell->num_fmt >= 0 && cell->num_fmt <= 6);
        // Rotations arrive as signed degrees, not as the file's 0 to 255 scale: the 135 in the
        // seed's styles stands for 90 - 135 = -45.
        EXPECT_TRUE(cell->style.rotation >= -90 && cell->style.rotation <= 90);
    }
    static void on_cols(int32_t, const kstv_xlsx_col* cols, int32_t n, double, void*) {
        for (int32_t i = 0; i < n; ++i) EXPECT_GE(cols[i].first, 0);
    }
    static void on_merges(int32_t, const kstv_xlsx_merge* m, int32_t n, void*) {
        for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(m[i].first_col >= 0 && m[i].last_col <= 16383);
    }
    static void on_rows(int32_t, const kstv_xlsx_row* rows, int32_t n, double, void*) {
        for (int32_t i = 0; i < n; ++i) EXPECT_GE(rows[i].row, 0);
    }
    static void on_setup(int32_t, const kstv_xlsx_pagesetup* s, void*) {
        // 0 stands for no usable scale, whether the attribute is absent or outside 10 to 400. The
        // seed's 50 passes unchanged.
        EXPECT_TRUE(s->scale == 0 || (s->scale >= 10 && s->scale <= 400));
    }
    static void on_image(int32_t, const kstv_xlsx_image* image, void* user) {
        ++static_cast<Checker*>(user)->images;
        EXPECT_TRUE(image->from_col >= 0 && image->from_col <= 16383 && image->to_col >= 0 && image->to_col <= 16383);
        EXPECT_TRUE(image->from_row >= 0 && image->from_row <= 1048575 && image->to_row >= 0 && image->to_row <= 1048575);
        EXPECT_TRUE(image->from_col_off >= 0 && image->to_row_off >= 0 && image->width_emu >= 0);
        // A picture without bytes must not be delivered at all, so a size of 0 is a failure here.
        EXPECT_GT(image->size, 0);
    }
};

// Both passes over one file; returns the styled pass's result.
kstv_result import_both(const std::string& path, Checker& checker, kstv_error& error) {
    // Starts at -1, which no sheet count can equal, so a successful import that forgets to write
    // the count fails the comparison below.
    int32_t count = -1;
    const kstv_result r = kstv_fmt_import_xlsx_styled_v8(path.c_str(), Checker::on_sheet, Checker::on_cell,
                                                         Checker::on_cols, Checker::on_merges, Checker::on_rows,
                                                         Checker::on_setup, &checker, &count, &error);
    if (r == KSTV_OK) {
        EXPECT_EQ(count, checker.sheets);
    }
    // The picture pass gets its own record, so the caller still sees the message of the styled
    // pass in error. Both passes must agree on the result code, for a failure to open the archive
    // as well.
    kstv_error image_error{};
    EXPECT_EQ(kstv_fmt_import_xlsx_images(path.c_str(), Checker::on_image, &checker, &image_error), r);
    return r;
}

// The same XML as UTF-16LE with a byte-order mark, which the reader parses as a DOM instead of
// scanning it; false when the text is not plain ASCII.
bool as_utf16(const std::string& ascii, std::string& out) {
    // Works for ASCII only, where a UTF-16LE unit is the byte followed by zero: 'A' becomes 41 00.
    // On a false return out holds a partial text and must not be used.
    out = "\xFF\xFE";
    for (char c : ascii) {
        // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and
        // slip past the comparison.
        if (static_cast<unsigned char>(c) >= 0x80 || c == 0) return false;
        out += c;
        out += '\0';
    }
    return true;
}

// Everything the styled reader delivered, as one comparable text.
std::string transcript(const Recorder& r) {
    // Result and callback order come first, so two readings that deliver equal records in a
    // different order still differ. Numbers go through std::to_string, which prints six decimals;
    // a smaller difference does not show.
    std::string t = "result " + std::to_string(r.result) + "\n";
    for (const std::string& c : r.calls) t += c + "\n";
    for (const Cell& c : r.cells)
        t += std::to_string(c.row) + "," + std::to_string(c.col) + " " + std::to_string(c.type) + " " +
             std::to_string(c.number) + " [" + c.text + "] [" + c.formula + "] " + std::to_string(c.num_fmt) + "\n";
    for (const auto& [i, cols] : r.cols)
        for (const kstv_xlsx_col& c : cols) t += "col " + std::to_string(c.first) + "-" + std::to_string(c.last) + " " + std::to_string(c.width) + "\n";
    for (const auto& [i, rows] : r.rows)
        for (const kstv_xlsx_row& row : rows) t += "row " + std::to_string(row.row) + " " + std::to_string(row.height) + "\n";
    for (const auto& [i, merges] : r.merges)
        for (const kstv_xlsx_merge& m : merges) t += "merge " + std::to_string(m.first_col) + " " + std::to_string(m.last_row) + "\n";
    for (const auto& [i, s] : r.setups)
        t += "setup " + std::to_string(s.orientation) + " " + std::to_string(s.scale) + " " + std::to_string(s.margin_left) + " " +
             std::to_string(s.h_centered) + "\n";
    return t;
}

std::string find_text(const Recorder& r, int row, int col) {
    // Looks on sheet 0 only. The marker text keeps a missing cell apart from a cell with empty
    // text and spares the callers a null check.
    const Cell* c = r.at(0, row, col);
    return c ? c->text : "<none>";
}

}  // namespace

TEST(XlsxHostile, EntityDeclarationsAreNeverExpanded) {
    std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY lol "lol"><!ENTITY xxe SYSTEM "file:///etc/passwd">)";
    // Each level names the one before it ten times, so lol9 stands for ten to the ninth copies of
    // a three-letter text, about 3 GB if it were expanded.
    for (int i = 1; i <= 9; ++i) {
        std::string prev = i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        std::string body;
        for (int k = 0; k < 10; ++k) body += prev;
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + body + "\">";
    }
    laughs += "]><sst><si><t>&lol9;</t></si><si><t>&xxe;</t></si><si><t>a&amp;b&#65;</t></si></sst>";
    TempDir dir;
    const Recorder r = import_parts(
        dir, workbook_parts({{"S", sheet_data(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)")}},
                            {{"xl/sharedStrings.xml", laughs}}));
    ASSERT_EQ(r.result, KSTV_OK);
    EXPECT_EQ(find_text(r, 0, 0), "&lol9;");
    // The external entity must stay as written too; text from the named file in this cell would
    // mean that the reader had opened it.
    EXPECT_EQ(find_text(r, 0, 1), "&xxe;");
    EXPECT_EQ(find_text(r, 0, 2), "a&bA");  // the predefined and numeric references still read
}

TEST(XlsxHostile, DeepNestingAndAMillionSheets) {
    // Far deeper than a recursive walk survives on a thread's stack.
    constexpr int kDepth = 300000;
    // The cell B1 follows the nested one on purpose: it is found only if the reader comes back out
    // of all the levels and goes on with the row.
    std::string deep = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t>";
    for (int i = 0; i < kDepth; ++i) deep += "<r>";
    for (int i = 0; i < kDepth; ++i) deep += "</r>";
    deep += "</is></c><c r=\"B1\"><v>2</v></c></row></sheetData></worksheet>";
    // The sheets have neither name nor id, and the package written from this text holds no sheet
    // parts, so the test is about the number of sheets alone.
    std::string many = "<workbook><sheets>";
    for (int i = 0; i < 1000000; ++i) many += "<sheet/>";
    many += "</sheets></workbook>";
    // The same depth in parts read as a DOM: shared strings, and a worksheet in UTF-16.
    std::string deep_strings = "<sst><si><t>s</t>";
    for (int i = 0; i < kDepth; ++i) deep_strings += "<r>";
    for (int i = 0; i < kDepth; ++i) deep_strings += "</r>";
    deep_strings += "</si></sst>";
    TempDir dir;
    const Recorder deep_read = import_parts(
        dir, workbook_parts({{"Deep", deep}, {"Wide", utf16le(deep)}, {"Strings", sheet_data(R"(<row><c t="s"><v>0</v></c></row>)")}},
                            {{"xl/sharedStrings.xml", deep_strings}}));
    ASSERT_EQ(deep_read.result, KSTV_OK);
    // The empty nested runs add nothing to the text around them.
    EXPECT_EQ(find_text(deep_read, 0, 0), "x");
    ASSERT_NE(deep_read.at(0, 0, 1), nullptr);
    ASSERT_NE(deep_read.at(1, 0, 1), nullptr);
    ASSERT_NE(deep_read.at(2, 0, 0), nullptr);
    EXPECT_EQ(deep_read.at(2, 0, 0)->text, "s");

    const std::string path = (dir / "many.xlsx").string();
    write_package(path, {{"xl/workbook.xml", many}});
    Checker checker;
    kstv_error error{};
    EXPECT_EQ(import_both(path, checker, error), KSTV_OK);
    // The sheets past the limit are dropped with a note and the import still succeeds. Those
    // within it are announced although their parts are missing.
    EXPECT_EQ(checker.sheets, 4096);
    EXPECT_TRUE(starts_with(error.message, "partial import: sheets beyond 4096")) << error.message;
}

TEST(XlsxHostile, CutAndCorruptArchives) {
    TempDir dir;
    const std::string whole_path = (dir / "whole.xlsx").string();
    write_package(whole_path, seed_package());
    const std::string whole = read_bytes(whole_path);
    // A fixed seed makes the generator draw the same positions and values on each run.
    std::mt19937 rng(7);
    std::vector<std::string> variants;
    // The cuts leave an empty file, less than a four-byte zip signature, the length of a local
    // header's fixed part, and half of the archive. The end record of a zip without a comment is
    // 22 bytes, so size - 23 removes it with one byte of the directory before it, and size - 1
    // only damages it.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{30}, whole.size() / 2, whole.size() - 23,
                            whole.size() - 1})
        variants.push_back(whole.substr(0, cut));
    for (int i = 0; i < 24; ++i) {  // bytes flipped inside the compressed data and the headers
        std::string bytes = whole;
        // The XOR value lies in 1 to 255, never 0, so a single hit always changes its byte.
        for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] ^= static_cast<char>(1 + rng() % 255);
        variants.push_back(bytes);
    }
    for (std::size_t i = 0; i < variants.size(); ++i) {
        // Numbers 0 to 5 are the cuts, 6 to 29 the flipped copies.
        SCOPED_TRACE(i);
        const std::string path = (dir / ("v" + std::to_string(i) + ".xlsx")).string();
        write_bytes(path, variants[i]);
        Checker checker;
        kstv_error error{};
        const kstv_result r = import_both(path, checker, error);
        // A damaged archive either opens, with its losses noted, or fails as a whole in this one
        // way. Another code or message is a failure.
        EXPECT_TRUE(r == KSTV_OK || (r == KSTV_ERR_NOT_FOUND && std::string(error.message) == "cannot open .xlsx as zip"))
            << r << " " << error.message;
    }
}

// Mutates the parts of a valid workbook and imports each result with both passes. Runs for
// KSTV_FUZZ_SECONDS (default 5) with a fixed seed sequence, so a failure names its iteration;
// KSTV_FUZZ_FIRST starts the sequence further on.
TEST(XlsxHostile, MutatedPackagesFuzz) {
    // atof turns text that is not a number into 0, so the loop below would not run and the check
    // on the iteration count after it would fail.
    const char* env = std::getenv("KSTV_FUZZ_SECONDS");
    const double seconds = env ? std::atof(env) : 5.0;
    // Fragments handed to mutate_part: markup that upsets the nesting, the last row and cell of a
    // sheet, integers beyond 32 bits, a number too large for a double, byte-order marks and a lone
    // UTF-8 lead byte.
    const std::vector<std::string> tokens = {
        "<", ">", "/>", "</", "\"", "'", "&", "&#0;", "&#xFFFF;", "&#x10FFFF;", "&lol;", "<!DOCTYPE x [<!ENTITY a \"b\">]>",
        "<row>", "<row r=\"1048576\">", "<c r=\"XFD1048576\">", "<c>", "<v>", "</v>", "t=\"s\"", "t=\"d\"", "t=\"b\"",
        "t=\"inlineStr\"", "s=\"99999999999\"", "99999999999", "-99999999999", "2147483647", "-1", "0", "1e999",
        "<f t=\"shared\" si=\"0\"/>", "<f t=\"shared\" si=\"0\">A1+'Q1'!B1</f>", "<![CDATA[x]]>", "<?pi x?>", "<!-- -->",
        "$", ":", "!", "\xEF\xBB\xBF", "\xFF\xFE", "\xC3", "xdr:twoCellAnchor", "r:embed=\"i\"", "../../../../x",
        "/xl/media/image1.png", "<sheet name=\"x\" r:id=\"rId1\"/>", "textRotation=\"255\"", "tint=\"-1e300\"",
    };
    // Three seeds: the plain workbook, one whose strings declare entities, one nested deeply.
    std::vector<std::vector<Part>> seeds(3, seed_package());
    // Returns a reference into parts, so assigning to the result replaces the part. An unknown
    // name throws instead of quietly leaving a seed unchanged.
    auto part_named = [](std::vector<Part>& parts, const std::string& name) -> std::string& {
        for (Part& p : parts)
            if (p.name == name) return p.data;
        throw std::runtime_error("no part " + name);
    };
    // Entity b would grow to 8 * 10 = 80 letters if it were expanded.
    part_named(seeds[1], "xl/sharedStrings.xml") = R"(<?xml version="1.0"?><!DOCTYPE sst [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY x SYSTEM "file:///etc/passwd">]><sst><si><t>&b;&x;</t></si><si><t>=A1</t></si></sst>)";
    std::string nested;
    for (int i = 0; i < 5000; ++i) nested += "<r>";
    for (int i = 0; i < 5000; ++i) nested += "</r>";
    std::string& sheet = part_named(seeds[2], "xl/worksheets/sheet1.xml");
    // The 4 is the length of the tag searched for. If the seed lost that tag, npos + 4 would wrap
    // to 3 and the runs would land near the start of the part.
    sheet.insert(sheet.find("<is>") + 4, nested);
    LogCapture quiet;
    TempDir dir;
    const std::string path = (dir / "fuzz.xlsx").string();
    // A steady clock keeps the running time right when the system time is changed.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const char* first = std::getenv("KSTV_FUZZ_FIRST");
    const int first_iteration = first ? std::atoi(first) : 0;
    int iteration = first_iteration, compared = 0, compared_with_cells = 0;
    for (; std::chrono::steady_clock::now() < stop; ++iteration) {
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        // Generator and seed package depend on the iteration number alone, so starting at a
        // reported number replays that case without the ones before it.
        std::mt19937 rng(static_cast<uint32_t>(iteration));
        // A copy, so mutations do not pile up from one iteration to the next. Iterations 0, 1 and
        // 2 take the three seeds in turn, 3 the first again.
        std::vector<Part> parts = seeds[static_cast<std::size_t>(iteration) % seeds.size()];
        const int mutations = 1 + static_cast<int>(rng() % 6);
        for (int m = 0; m < mutations; ++m) {
            // The same part can be drawn more than once, so mutations may stack within one
            // package.
            std::string& data = parts[rng() % parts.size()].data;
            kstv::test::mutate_part(data, rng, tokens);
        }
        write_package(path, parts);
        Checker checker;
        kstv_error error{};
        // Only the parts are mutated and the zip is written afresh, so the archive opens and
        // nothing but KSTV_OK is accepted, unlike with the corrupt archives above.
        ASSERT_EQ(import_both(path, checker, error), KSTV_OK) << error.message;
        // The streamed first sheet and its DOM reading (as UTF-16) must agree.
        std::string wide;
        if (as_utf16(parts[2].data, wide)) {
            // Must run before the package is rewritten below, because both readings use the same
            // path.
            const Recorder streamed = import_v8(path);
            std::vector<Part> dom_parts = parts;
            // Only the first sheet changes its encoding, so a difference in the transcripts points
            // to the way that sheet was read.
            dom_parts[2].data = wide;
            write_package(path, dom_parts);
            const Recorder dom = import_v8(path);
            EXPECT_EQ(transcript(streamed), transcript(dom)) << parts[2].data;
            ++compared;
            // Counted apart to show how many comparisons had cells in them rather than two equally
            // empty readings.
            if (!streamed.cells.empty()) ++compared_with_cells;
        }
        // EXPECT does not end the test, so the loop stops itself; later iterations would only bury
        // the one that failed.
        if (HasFailure()) break;
    }
    EXPECT_GT(iteration, first_iteration);
    RecordProperty("iterations", iteration);
    std::printf("fuzz: %d mutated packages in %.0f s, %d sheets read both ways (%d with cells)\n", iteration - first_iteration,
                seconds, compared, compared_with_cells);
}
