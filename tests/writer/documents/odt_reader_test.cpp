// The ODT reader: small content.xml and styles.xml cases and the editor's document they give
// (styles, runs, lists, tables, notes), packages that are refused with their reason, and hostile
// packages that are read within bounds.
#include <algorithm>
#include <map>
#include <random>

#include "documents_support.hpp"
#include "import_tree.hpp"
#include "odt_reader.hpp"
#include "support/temp_dir.hpp"

namespace kestova::writer::test {
namespace {

using Lines = std::vector<std::string>;

// A paragraph as one line: its style, alignment ("=" centred, ">" right, "|" justified) and list
// ("•" bulleted, "#" numbered, with the level), then its text with each formatted run in
// brackets ("[BI]word[/]" for bold italic).
std::string describe(const TextEditor& e, int32_t p) {
    // The editor's style numbers are not in heading order: levels 1 to 3 are 1 to 3, levels 4 to 6
    // are 14 to 16. A number outside the table comes out as "style" and the number, so an
    // unexpected style shows up in the failed comparison instead of being dropped.
    static const std::map<int32_t, std::string> kStyles = {{0, "P"},  {1, "H1"},     {2, "H2"},       {3, "H3"},
                                                           {14, "H4"}, {15, "H5"},   {16, "H6"},      {11, "Title"},
                                                           {4, "Subtitle"}, {5, "Quote"}};
    const TextEditor::ParaFmt& f = e.para_fmts.at(static_cast<size_t>(p));
    std::string out = kStyles.count(f.style) != 0 ? kStyles.at(f.style) : "style" + std::to_string(f.style);
    // align 1 to 3 picks the character at align - 1 of "=>|"; the range test keeps the index
    // inside the literal, and any other alignment adds no mark.
    if (f.align >= 1 && f.align <= 3) out += "=>|"[f.align - 1];
    // Levels are printed as the editor holds them, from 0. A paragraph that is indented without
    // being in a list gets " >>" and its level, so a stray indent cannot pass unnoticed.
    if (f.list_kind != 0) out += std::string(f.list_kind == 1 ? " \xE2\x80\xA2" : " #") + std::to_string(f.indent_level);
    else if (f.indent_level != 0) out += " >>" + std::to_string(f.indent_level);
    out += ": ";
    const std::string text = e.read_paragraph(p);
    const CharRuns& runs = e.char_fmts.at(static_cast<size_t>(p));
    // Runs are cut out of the text by byte offset, from run.start up to run_end(i). For "Hello
    // world" with the second word bold, the pieces are "Hello " without marks and "world" as
    // "[B]world[/]".
    for (size_t i = 0; i < runs.runs().size(); ++i) {
        const auto& run = runs.runs()[i];
        const std::string piece = text.substr(run.start, runs.run_end(i) - run.start);
        std::string marks;
        for (const auto& [bit, mark] : {std::pair{records::kBold, 'B'}, std::pair{records::kItalic, 'I'},
                                        std::pair{records::kUnderline, 'U'}, std::pair{records::kStrike, 'S'}})
            if ((run.fmt.flags & bit) != 0) marks += mark;
        if (run.fmt.baseline != 0) marks += run.fmt.baseline > 0 ? '^' : 'v';
        if (!run.fmt.link.empty()) marks += "@" + std::string(run.fmt.link);
        out += marks.empty() ? piece : "[" + marks + "]" + piece + "[/]";
    }
    // A paragraph may have no runs at all; the loop then adds nothing and the text has to be
    // appended here.
    if (runs.runs().empty()) out += text;
    return out;
}

// The document as lines: paragraphs, and each table after its anchor paragraph as
// "table RxC: a|b|c / d|e|f" with a spanned cell as "{cs x rs}text" and covered cells as "-".
Lines describe(const TextEditor& e) {
    Lines out;
    for (int32_t p = 0; p < e.paragraph_count(); ++p) {
        out.push_back(describe(e, p));
        // The tables are searched again for each paragraph, because a table's place is given by
        // its anchor_para. One whose anchor is outside the document would be missing from the
        // lines, and the comparison would show it.
        for (const TextEditor::Table& t : e.tables) {
            if (t.anchor_para != p) continue;
            std::string line = "table " + std::to_string(t.rows) + "x" + std::to_string(t.cols) + ":";
            for (int32_t r = 0; r < t.rows; ++r) {
                line += r == 0 ? " " : " / ";
                for (int32_t c = 0; c < t.cols; ++c) {
                    if (c > 0) line += "|";
                    const size_t i = t.index(r, c);
                    // The span lists may be shorter than the cell count; a missing entry means a
                    // span of 1. A span of 0 marks a cell covered by another: a cell over two
                    // columns and its covered neighbour print as "{2x1}wide|-", columns first.
                    const int32_t cs = i < t.col_spans.size() ? t.col_spans[i] : 1;
                    const int32_t rs = i < t.row_spans.size() ? t.row_spans[i] : 1;
                    if (cs == 0 || rs == 0) line += "-";
                    else if (cs != 1 || rs != 1) line += "{" + std::to_string(cs) + "x" + std::to_string(rs) + "}";
                    if (cs != 0 && rs != 0) line += t.text(r, c);
                }
            }
            out.push_back(line);
        }
    }
    return out;
}

// Shared by both builders below and by the styles part put together in the master page test.
const char* const kNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// Both arguments are pasted in unescaped, so they have to be well-formed pieces of XML by
// themselves. The automatic styles come before the body, in the order an ODT content part has
// them.
std::string content_xml(const std::string& automatic, const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + kNamespaces +
           "><office:automatic-styles>" + automatic + "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

std::string styles_xml(const std::string& common) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") + kNamespaces +
           "><office:styles>" + common + "</office:styles></office:document-styles>";
}

// Automatic styles most cases use: text styles T-bold, T-italic, T-under, T-strike, T-plain (not
// bold, no underline), paragraph styles P-centre, P-right, P-justify, P-bold, list styles
// L-bullet and L-number (two levels).
const std::string kAutomatic =
    "<style:style style:name=\"Tb\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"Ti\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>"
    "<style:style style:name=\"Tu\" style:family=\"text\"><style:text-properties style:text-underline-style=\"solid\"/></style:style>"
    "<style:style style:name=\"Ts\" style:family=\"text\"><style:text-properties style:text-line-through-style=\"solid\"/></style:style>"
    "<style:style style:name=\"Tplain\" style:family=\"text\"><style:text-properties fo:font-weight=\"normal\" "
    "style:text-underline-style=\"none\"/></style:style>"
    "<style:style style:name=\"T700\" style:family=\"text\"><style:text-properties fo:font-weight=\"700\"/></style:style>"
    "<style:style style:name=\"Tsup\" style:family=\"text\"><style:text-properties style:text-position=\"super 58%\"/></style:style>"
    "<style:style style:name=\"Tstrong\" style:family=\"text\" style:parent-style-name=\"Strong\"/>"
    "<style:style style:name=\"Pc\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/></style:style>"
    "<style:style style:name=\"Pr\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"end\"/></style:style>"
    "<style:style style:name=\"Pj\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"justify\"/></style:style>"
    "<style:style style:name=\"Pb\" style:family=\"paragraph\" style:parent-style-name=\"Pc\"><style:text-properties "
    "fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"Ph1\" style:family=\"paragraph\" style:parent-style-name=\"Heading_20_1\"/>"
    "<style:style style:name=\"Ph1i\" style:family=\"paragraph\" style:parent-style-name=\"Heading_20_1\">"
    "<style:text-properties fo:font-style=\"italic\"/></style:style>"
    "<style:style style:name=\"Pl\" style:family=\"paragraph\" style:list-style-name=\"Ln\"/>"
    "<style:style style:name=\"Loop1\" style:family=\"paragraph\" style:parent-style-name=\"Loop2\"/>"
    "<style:style style:name=\"Loop2\" style:family=\"paragraph\" style:parent-style-name=\"Loop1\"/>"
    "<text:list-style style:name=\"Lb\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\"/>"
    "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"o\"/></text:list-style>"
    "<text:list-style style:name=\"Ln\"><text:list-level-style-number text:level=\"1\" style:num-format=\"1\" "
    "style:num-suffix=\".\"/><text:list-level-style-number text:level=\"2\" style:num-format=\"a\" "
    "style:num-suffix=\")\"/></text:list-style>"
    "<style:style style:name=\"Tab.A1\" style:family=\"table-cell\"><style:table-cell-properties "
    "fo:border=\"0.5pt solid #000000\" fo:background-color=\"#ffff00\"/></style:style>";

// Tstrong in content.xml gets its bold from Strong here, so a lookup has to cross from one part to
// the other. The paragraph styles show different signs of a heading: Mine has just a display name
// that says so, Deep just an outline level, Heading_20_1 has both and a telling name (_20_ stands
// for a space). Its bold is there to show that a heading's own bold does not turn into a run
// format.
const std::string kCommon =
    "<style:style style:name=\"Strong\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
    "style:default-outline-level=\"1\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
    "<style:style style:name=\"Mine\" style:display-name=\"Heading 3\" style:family=\"paragraph\"/>"
    "<style:style style:name=\"Deep\" style:family=\"paragraph\" style:default-outline-level=\"4\"/>";

// Runs a body through the whole path: build the tree, load it into a windowless editor, describe
// the result. A refusal or an unclean paragraph comes back as a single line of text, so it appears
// in the table's comparison with its reason number or paragraph index.
Lines read(const std::string& body, const std::string& styles = kCommon) {
    OdtFailure why = OdtFailure::none;
    kstv_doctree* tree = build_odt_tree(content_xml(kAutomatic, body), styles_xml(styles), &why);
    if (tree == nullptr) return {"refused " + std::to_string(static_cast<int>(why))};
    BareEditor bare;
    load_from_doctree(bare.editor, tree);
    // The tree is destroyed before the editor is described, so whatever the editor shows must be
    // its own copy.
    kstv_doctree_destroy(tree);
    for (int32_t p = 0; p < bare.editor.paragraph_count(); ++p)
        if (!clean_reader_text(bare.editor.read_paragraph(p))) return {"unclean paragraph " + std::to_string(p)};
    return describe(bare.editor);
}

TEST(OdtReader, ParagraphsRunsAndWhiteSpace) {
    // In the white space case, the blank, line feed and tabs between a and b become one space,
    // text:s adds one, text:c="3" makes it three, and the space at the very end stays. Character
    // references to 1 and 0x7F vanish, while the invalid byte 0xFF becomes U+FFFD (EF BF BD).
    // Loop1 and Loop2 name each other as parent, so following parents has to stop.
    const struct {
        std::string body;
        // Nested spans build on what surrounds them: Pb is bold and centred through its parent Pc,
        // Ti adds italic, and Tplain inside it takes just the bold away, hence "[B]all [/][BI]more
        // [/][I]less[/]".
        Lines want;
    } cases[] = {
        {"<text:p>Hello <text:span text:style-name=\"Tb\">world</text:span></text:p>", {"P: Hello [B]world[/]"}},
        {"<text:p><text:span text:style-name=\"Tb\">b</text:span><text:span text:style-name=\"Ti\">i</text:span>"
         "<text:span text:style-name=\"Tu\">u</text:span><text:span text:style-name=\"Ts\">s</text:span>"
         "<text:span text:style-name=\"T700\">7</text:span><text:span text:style-name=\"Tsup\">2</text:span></text:p>",
         {"P: [B]b[/][I]i[/][U]u[/][S]s[/][B]7[/][^]2[/]"}},
        // Spans nest and inherit; a span can turn its paragraph's bold off; a common text style
        // through an automatic one's parent.
        {"<text:p text:style-name=\"Pb\">all <text:span text:style-name=\"Ti\">more <text:span text:style-name=\"Tplain\">"
         "less</text:span></text:span></text:p><text:p><text:span text:style-name=\"Tstrong\">strong</text:span></text:p>",
         {"P=: [B]all [/][BI]more [/][I]less[/]", "P: [B]strong[/]"}},
        // White space of the file collapses (none at the start); space, tab and break elements keep theirs.
        {"<text:p>  a \n\t b<text:s/>c<text:s text:c=\"3\"/>d<text:tab/>e<text:line-break/>f </text:p>",
         {"P: a b c   d\te\nf "}},
        // A line break is a line feed in its paragraph; the file's white space after it goes, as
        // at a paragraph's start.
        {"<text:p><text:line-break/>a <text:line-break/> b<text:line-break/><text:line-break/>c<text:line-break/></text:p>",
         {"P: \na \nb\n\nc\n"}},
        {"<text:p>\xE2\x80\x9Cq<text:span text:style-name=\"Tb\">x<text:line-break/>y</text:span>\xE2\x80\x9D</text:p>",
         {"P: \xE2\x80\x9Cq[B]x\ny[/]\xE2\x80\x9D"}},
        {"<text:p><text:span text:style-name=\"Tb\">a</text:span> <text:span text:style-name=\"Ti\">b</text:span></text:p>",
         {"P: [B]a[/] [I]b[/]"}},
        {"<text:p/><text:p>z</text:p>", {"P: ", "P: z"}},
        {"<text:p>&amp; &lt;&gt; &#233;&#xE9; AT&amp;T &#1;&#x7F;x</text:p>", {"P: & <> \xC3\xA9\xC3\xA9 AT&T x"}},
        {"<text:p>bad \xFF byte</text:p>", {"P: bad \xEF\xBF\xBD byte"}},
        // Links keep their target; fields and bookmarks show their text, comments do not.
        {"<text:p>see <text:a xlink:href=\"https://example.org/\">site</text:a><text:bookmark text:name=\"b\"/> "
         "p<text:page-number>3</text:page-number><office:annotation><text:p>note to self</text:p></office:annotation></text:p>",
         {"P: see [@https://example.org/]site[/] p3"}},
        {"<text:p text:style-name=\"Pc\">c</text:p><text:p text:style-name=\"Pr\">r</text:p>"
         "<text:p text:style-name=\"Pj\">j</text:p><text:p text:style-name=\"Loop1\">loop</text:p>",
         {"P=: c", "P>: r", "P|: j", "P: loop"}},
        {"", {"P: "}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.body), c.want) << c.body;
}

TEST(OdtReader, Headings) {
    // Levels outside 1 to 6 are brought to the nearest end: 10 gives H6 and 0 gives H1.
    // Heading_20_2 and Title are defined in neither part and are recognised by name alone. Ph1
    // inherits the bold of Heading_20_1, yet no "[B]" appears; the italic that Ph1i adds itself
    // does come out as a run.
    const struct {
        std::string body;
        Lines want;
    } cases[] = {
        {"<text:h text:outline-level=\"1\">One</text:h><text:h text:outline-level=\"2\">Two</text:h>"
         "<text:h text:outline-level=\"3\">Three</text:h><text:h text:outline-level=\"5\">Five</text:h>"
         "<text:h text:outline-level=\"10\">Ten</text:h><text:h text:outline-level=\"0\">Zero</text:h>",
         {"H1: One", "H2: Two", "H3: Three", "H5: Five", "H6: Ten", "H1: Zero"}},
        // Without a level: the style's default level, else 1.
        {"<text:h>Plain</text:h><text:h text:style-name=\"Deep\">Styled</text:h>", {"H1: Plain", "H4: Styled"}},
        // A paragraph takes the heading its style (or the style's parent) names; the heading's own
        // bold is the editor's style, not a run format.
        {"<text:p text:style-name=\"Heading_20_2\">by name</text:p><text:p text:style-name=\"Ph1\">by parent</text:p>"
         "<text:p text:style-name=\"Mine\">by display name</text:p><text:p text:style-name=\"Title\">title</text:p>",
         {"H2: by name", "H1: by parent", "H3: by display name", "Title: title"}},
        {"<text:h text:outline-level=\"2\">mixed <text:span text:style-name=\"Ti\">it</text:span></text:h>"
         "<text:h text:style-name=\"Ph1i\" text:outline-level=\"1\">slanted</text:h>",
         {"H2: mixed [I]it[/]", "H1: [I]slanted[/]"}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.body), c.want) << c.body;
}

TEST(OdtReader, Lists) {
    const auto item = [](const std::string& text) { return "<text:list-item><text:p>" + text + "</text:p></text:list-item>"; };
    // The inner list around two-a names no style and takes Ln from the list outside it, one level
    // deeper: text:level 2 in the file is level 1 in the editor. The bullet and the "0: x" after
    // it are two literals, because a hex escape runs on through further hex digits and would
    // swallow the 0.
    const struct {
        std::string body;
        Lines want;
    } cases[] = {
        {"<text:list text:style-name=\"Lb\">" + item("x") + item("y") + "</text:list><text:p>after</text:p>",
         {"P \xE2\x80\xA2" "0: x", "P \xE2\x80\xA2" "0: y", "P: after"}},
        {"<text:list text:style-name=\"Ln\">" + item("one") +
             "<text:list-item><text:p>two</text:p><text:list>" + item("two-a") +
             "</text:list></text:list-item></text:list>",
         {"P #0: one", "P #0: two", "P #1: two-a"}},
        // A header has no label; a second paragraph of an item has none either.
        {"<text:list text:style-name=\"Ln\"><text:list-header><text:p>head</text:p></text:list-header>"
         "<text:list-item><text:p>first</text:p><text:p>more</text:p></text:list-item></text:list>",
         {"P: head", "P #0: first", "P: more"}},
        // A list without a style is bulleted, unless its paragraphs' style names a list style.
        {"<text:list>" + item("plain") + "</text:list>", {"P \xE2\x80\xA2" "0: plain"}},
        {"<text:list><text:list-item><text:p text:style-name=\"Pl\">styled</text:p></text:list-item></text:list>",
         {"P #0: styled"}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.body), c.want) << c.body;

    // Each list numbers from its start unless it continues the one before.
    OdtFailure why{};
    // describe does not show which list a paragraph belongs to, so the list numbers are read from
    // the tree. The lists of a and b share the style Ln and still get different numbers; c has
    // continue-numbering and must get the number of b.
    kstv_doctree* tree = build_odt_tree(
        content_xml(kAutomatic, "<text:list text:style-name=\"Ln\">" + item("a") + "</text:list><text:list text:style-name=\"Ln\">" +
                                    item("b") + "</text:list><text:list text:style-name=\"Ln\" text:continue-numbering=\"true\">" +
                                    item("c") + "</text:list>"),
        "", &why);
    ASSERT_NE(tree, nullptr);
    int32_t num[3] = {}, level = 0;
    for (int32_t p = 0; p < 3; ++p) ASSERT_EQ(kstv_doctree_paragraph_list(tree, p, &num[p], &level), KSTV_OK);
    EXPECT_NE(num[0], num[1]);
    EXPECT_EQ(num[1], num[2]);
    kstv_doctree_destroy(tree);
}

TEST(OdtReader, Tables) {
    // attrs is pasted straight after the tag name, so attributes handed in have to begin with a
    // space.
    const auto cell = [](const std::string& text, const std::string& attrs = "") {
        return "<table:table-cell" + attrs + "><text:p>" + text + "</text:p></table:table-cell>";
    };
    // In "{2x1}wide|-|3" the first cell covers two columns and its neighbour prints as "-".
    // "{1x2}tall" is the same downwards, so the covered cell opens the second row. In the nested
    // case the inner cells in1 and in2 become two lines of the outer cell. Two repeated rows of
    // two repeated cells give four times x.
    const struct {
        std::string body;
        Lines want;
    } cases[] = {
        {"<text:p>before</text:p><table:table><table:table-column table:number-columns-repeated=\"3\"/>"
         "<table:table-header-rows><table:table-row>" + cell("A") + cell("B") + cell("C") + "</table:table-row></table:table-header-rows>"
         "<table:table-row>" + cell("wide", " table:number-columns-spanned=\"2\"") +
             "<table:covered-table-cell/>" + cell("3") + "</table:table-row></table:table><text:p>after</text:p>",
         {"P: before", "table 2x3: A|B|C / {2x1}wide|-|3", "P: after"}},
        // Row spans; a table that opens the document gets a paragraph to stand after.
        {"<table:table><table:table-row>" + cell("tall", " table:number-rows-spanned=\"2\"") + cell("r0") +
             "</table:table-row><table:table-row><table:covered-table-cell/>" + cell("r1") +
             "</table:table-row></table:table>",
         {"P: ", "table 2x2: {1x2}tall|r0 / -|r1"}},
        // A cell's paragraphs and lists are its lines; a nested table's cells too.
        {"<text:p>t</text:p><table:table><table:table-row><table:table-cell><text:p>l1</text:p><text:list><text:list-item>"
         "<text:p>l2</text:p></text:list-item></text:list></table:table-cell><table:table-cell><table:table><table:table-row>" +
             cell("in1") + cell("in2") + "</table:table-row></table:table></table:table-cell></table:table-row></table:table>",
         {"P: t", "table 1x2: l1\nl2|in1\nin2"}},
        // Repeated rows and cells.
        {"<text:p>t</text:p><table:table><table:table-row table:number-rows-repeated=\"2\">" +
             cell("x", " table:number-columns-repeated=\"2\"") + "</table:table-row></table:table>",
         {"P: t", "table 2x2: x|x / x|x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.body), c.want) << c.body;

    // Widths, borders, fills and header rows of the table's styles.
    const std::string automatic = kAutomatic +
                                  "<style:style style:name=\"Ca\" style:family=\"table-column\"><style:table-column-properties "
                                  "style:column-width=\"1in\"/></style:style><style:style style:name=\"Cb\" style:family=\"table-column\">"
                                  "<style:table-column-properties style:column-width=\"2.54cm\"/></style:style>";
    OdtFailure why{};
    // Three columns come from two column elements, the second repeated twice. The widths are
    // twips, 1440 to the inch, so 1in and 2.54cm must agree. The second row has a single cell and
    // is narrower than the grid.
    kstv_doctree* tree = build_odt_tree(
        content_xml(automatic, "<text:p>t</text:p><table:table><table:table-column table:style-name=\"Ca\"/>"
                               "<table:table-column table:style-name=\"Cb\" table:number-columns-repeated=\"2\"/>"
                               "<table:table-header-rows><table:table-row>" +
                                   cell("h", " table:style-name=\"Tab.A1\"") + cell("h2") + cell("h3") +
                                   "</table:table-row></table:table-header-rows><table:table-row>" + cell("b") +
                                   "</table:table-row></table:table>"),
        "", &why);
    ASSERT_NE(tree, nullptr);
    int32_t grid[3] = {};
    EXPECT_EQ(kstv_doctree_table_grid(tree, 0, grid, 3), 3);
    EXPECT_EQ(grid[0], 1440);
    EXPECT_EQ(grid[2], 1440);
    kstv_doctree_table_info info{};
    ASSERT_EQ(kstv_doctree_table_props(tree, 0, &info), KSTV_OK);
    // Tab.A1 is used by the first cell alone, and its border is the one border in the sample. Its
    // background #ffff00 comes back as 0xFFFFFF00, with an opaque alpha byte in front.
    EXPECT_EQ(info.borders, 1);
    EXPECT_EQ(info.header_rows, 1);
    kstv_doctree_cell first{};
    ASSERT_EQ(kstv_doctree_table_cell(tree, 0, 0, 0, &first), KSTV_OK);
    EXPECT_EQ(first.fill, 0xFFFFFF00u);
    kstv_doctree_destroy(tree);
}

TEST(OdtReader, Notes) {
    OdtFailure why{};
    kstv_doctree* tree = build_odt_tree(
        content_xml(kAutomatic, "<text:p>Text<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
                                "<text:note-body><text:p>First line</text:p><text:p>second<text:line-break/>third</text:p>"
                                "</text:note-body></text:note> goes on.</text:p>"),
        "", &why);
    ASSERT_NE(tree, nullptr);
    BareEditor bare;
    load_from_doctree(bare.editor, tree);
    kstv_doctree_destroy(tree);
    ASSERT_EQ(bare.editor.notes.size(), 1u);
    // Paragraphs part its lines, a line break stays one.
    EXPECT_EQ(bare.editor.notes[0].text, "First line\nsecond" + std::string(1, KSTV_LINE_BREAK) + "third");
    EXPECT_FALSE(bare.editor.notes[0].endnote);
    // The note leaves the running text: its two paragraphs go to notes[0], and at the citation's
    // place the paragraph holds the editor's mark, which is why the expected line is built from
    // notes[0].mark and not from the 1 of the file.
    EXPECT_EQ(bare.paragraphs(), (Lines{"Text" + bare.editor.notes[0].mark + " goes on."}));
}

// Bookmarks: places and ranges at byte offsets of the paragraphs' text, as the .docx reader gives
// them; one in a table stands where the next paragraph begins, one in a note at its citation.
TEST(OdtReader, Bookmarks) {
    using B = TextEditor::Bookmark;
    // A bookmark is name, start paragraph, start offset, end paragraph, end offset. "Alpha " is 6
    // bytes and beta 4, hence 6 to 10. In the second case the leading blanks go, café takes 5
    // bytes, the collapsed blank 1 and x 1, so the place is 7. In the last case the first start of
    // d never meets an end and stays as a place at 0, while the second runs from 2 to 4.
    const struct {
        const char* what;
        std::string body;
        std::vector<B> want;
    } cases[] = {
        {"range over a word", "<text:p>Alpha <text:bookmark-start text:name=\"word\"/>beta<text:bookmark-end "
                              "text:name=\"word\"/> gamma</text:p>",
         {{"word", 0, 6, 0, 10}}},
        {"place, after collapsed white space and a two-byte letter",
         "<text:p>  caf\xC3\xA9   <text:span text:style-name=\"Tb\">x<text:bookmark text:name=\"here\"/></text:span>"
         "</text:p>",
         {{"here", 0, 7, 0, 7}}},
        {"over two paragraphs", "<text:p>one</text:p><text:p>Chap <text:bookmark-start text:name=\"span\"/>ter</text:p>"
                                "<text:p>ends<text:bookmark-end text:name=\"span\"/> here</text:p>",
         {{"span", 1, 5, 2, 4}}},
        {"end without start goes, start without end is a place",
         "<text:p>a<text:bookmark-end text:name=\"ghost\"/>b<text:bookmark-start text:name=\"open\"/>c</text:p>",
         {{"open", 0, 2, 0, 2}}},
        {"in a table", "<text:p>before</text:p><table:table><table:table-column/><table:table-row><table:table-cell>"
                       "<text:p>x<text:bookmark text:name=\"cell\"/></text:p></table:table-cell></table:table-row>"
                       "</table:table><text:p>after</text:p>",
         {{"cell", 1, 0, 1, 0}}},
        {"in a note", "<text:p>Text<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>n"
                      "<text:bookmark text:name=\"note\"/></text:p></text:note-body></text:note> on</text:p>",
         {{"note", 0, 4, 0, 4}}},
        {"a name used twice: the later start closes", "<text:p><text:bookmark-start text:name=\"d\"/>ab"
                                                      "<text:bookmark-start text:name=\"d\"/>cd<text:bookmark-end "
                                                      "text:name=\"d\"/></text:p>",
         {{"d", 0, 0, 0, 0}, {"d", 0, 2, 0, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OdtFailure why{};
        kstv_doctree* tree = build_odt_tree(content_xml(kAutomatic, c.body), "", &why);
        ASSERT_NE(tree, nullptr);
        BareEditor bare;
        load_from_doctree(bare.editor, tree);
        kstv_doctree_destroy(tree);
        EXPECT_EQ(bare.editor.bookmarks, c.want);
    }
}

// Packages that are refused: each with its reason, the open document kept. Through File > Open
// each shows the "Open" message and the document stays.
class OdtFiles : public ShellTest {
protected:
    std::string path(const std::string& name) { return home.str() + "/" + name; }
};

// The header and footer of the first master page: paragraphs a line feed apart, line breaks,
// tabs, spans and page fields, as the editor holds a file's header; a story not shown, or a
// package without master pages, gives none. Saved, another reader finds them in the .docx.
TEST(OdtReader, MasterPageHeaderAndFooter) {
    // Fields are held inside the text as 0x01, the instruction, 0x02, the last result, 0x03. The
    // literals are split after 0x02 because the digit that follows would otherwise be read as part
    // of the escape. KSTV_LINE_BREAK parts lines within a paragraph; a line feed parts paragraphs.
    const std::string br(1, KSTV_LINE_BREAK), page = "\x01 PAGE \x02" "3\x03", pages = "\x01 NUMPAGES \x02" "9\x03";
    const struct {
        const char* what;
        std::string master;  // inside office:master-styles
        // In the first case the tab character standing in the file is white space and collapses to
        // a blank, while the text:tab element gives a real tab between B and C. The second master
        // page has a header too, which must not be taken.
        std::string header, footer;
    } cases[] = {
        {"header and footer",
         "<style:master-page style:name=\"Standard\"><style:header><text:p>Head <text:span text:style-name=\"Strong\">one"
         "</text:span><text:line-break/>two</text:p><text:p>A\tB<text:tab/>C</text:p></style:header><style:footer>"
         "<text:p>Page <text:page-number>3</text:page-number> of <text:page-count>9</text:page-count></text:p>"
         "</style:footer></style:master-page><style:master-page style:name=\"Other\"><style:header><text:p>Not this"
         "</text:p></style:header></style:master-page>",
         "Head one" + br + "two\nA B\tC", "Page " + page + " of " + pages},
        {"a header not shown",
         "<style:master-page style:name=\"Standard\"><style:header style:display=\"false\"><text:p>Hidden</text:p>"
         "</style:header><style:footer><text:list><text:list-item><text:p>Listed</text:p></text:list-item></text:list>"
         "</style:footer></style:master-page>",
         "", "Listed"},
        {"no master page", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Put together here because styles_xml has no room for office:master-styles, which is a
        // sibling of office:styles and not a child.
        const std::string styles = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles ") +
                                   kNamespaces + "><office:styles>" + kCommon + "</office:styles><office:master-styles>" +
                                   c.master + "</office:master-styles></office:document-styles>";
        OdtFailure why = OdtFailure::none;
        kstv_doctree* tree = build_odt_tree(content_xml(kAutomatic, "<text:p>Body</text:p>"), styles, &why);
        ASSERT_NE(tree, nullptr);
        BareEditor bare;
        TextEditor& e = bare.editor;
        load_imported_tree(e, tree);
        kstv_doctree_destroy(tree);
        EXPECT_EQ(e.setup.header_text, c.header);
        EXPECT_EQ(e.setup.footer_text, c.footer);
        EXPECT_EQ(e.setup.header_footer, !c.header.empty() || !c.footer.empty());
        // The round trip through a .docx needs a header and the Python library; without either the
        // case ends here, with its editor checks already done. It uses continue instead of a skip,
        // so the remaining cases still run.
        if (c.header.empty() || !have_python_docx()) continue;
        kstv::test::TempDir dir;
        const std::string saved = (dir / "saved.docx").string();
        ASSERT_TRUE(export_docx(e, saved));
        const auto [ok, out] = run_command(
            "/usr/bin/python3 -c \"import docx, sys\ns = docx.Document(sys.argv[1]).sections[0]\n"
            "print('|'.join(p.text for p in s.header.paragraphs))\nprint('|'.join(p.text for p in s.footer.paragraphs))\" '" +
            saved + "' 2>&1");
        ASSERT_TRUE(ok) << out;
        // The break inside the header's first paragraph prints as a line feed and | parts the two
        // paragraphs. The page fields show their stored results, 3 and 9.
        EXPECT_EQ(out, "Head one\ntwo|A B\tC\nPage 3 of 9\n");
    }
}

TEST_F(OdtFiles, RefusedPackagesKeepTheDocument) {
    const std::string good = content_xml("", "<text:p>fine</text:p>");
    // A fixed seed gives the same 4096 bytes in each run, so a failure can be repeated.
    std::mt19937 rng(89);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    // A case with entries is zipped, one without is written as raw bytes. The mimetype can refuse
    // a package by itself: sheet.odt has a good text body and is still turned away. Without a
    // mimetype the body decides, as in sheet-body.odt. The malformed content is 37 bytes long and
    // stops inside two open elements; the message gives byte 36.
    const struct {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;  // a zip of these, else `bytes`
        std::string bytes;
        OdtFailure why;
        std::string text;  // the second line of the message
    } cases[] = {
        {"bad-xml.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<office:document-content><text:p>open"}},
         "", OdtFailure::not_well_formed, "The document's content is not well-formed XML (at byte 36)."},
        {"no-content.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"styles.xml", styles_xml("")}}, "",
         OdtFailure::no_content, "The package has no document content (content.xml is missing or cannot be read)."},
        {"docx-like.odt", {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", "<w:document/>"}}, "",
         OdtFailure::no_content, "The package has no document content (content.xml is missing or cannot be read)."},
        {"sheet.odt", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", good}}, "",
         OdtFailure::not_text, "The package is not an OpenDocument text document."},
        {"sheet-body.odt",
         {{"content.xml", "<office:document-content><office:body><office:spreadsheet/></office:body></office:document-content>"}},
         "", OdtFailure::not_text, "The package is not an OpenDocument text document."},
        {"empty.odt", {}, "", OdtFailure::not_package, "The file is not an ODT document: it is not a zip package."},
        {"noise.odt", {}, noise, OdtFailure::not_package, "The file is not an ODT document: it is not a zip package."},
    };
    MainWindow* w = open_window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        if (!c.entries.empty()) ASSERT_TRUE(write_zip(file, c.entries));
        else write_file(file, c.bytes);
        OdtFailure why = OdtFailure::none;
        EXPECT_EQ(read_odt_package(file, &why), nullptr);
        EXPECT_EQ(why, c.why);
        int64_t offset = 0;
        // The call above shows that the offset argument can be left out; this one asks for it, as
        // the message for malformed XML names the byte.
        if (c.why == OdtFailure::not_well_formed) read_odt_package(file, &why, &offset);
        EXPECT_EQ(odt_failure_text(why, offset, false), "Could not read the ODT file.\n" + c.text);
        // rfind with position 0 can match at the start alone, so this checks that the Spanish
        // message begins with its own first line.
        EXPECT_EQ(odt_failure_text(why, offset, true).rfind("No se pudo leer el archivo ODT.\n", 0), 0u);

        w->editor->new_document();
        w->editor->insert_text("kept");
        // Inserting text made the document dirty, and File > Open would then ask about unsaved
        // changes before the chooser. Clearing the flag keeps that question out of the script.
        kstv_text_document_clear_dirty(w->editor->doc);
        {
            // The chooser takes the path and the message is accepted; the third answer is a spare.
            // The checks therefore ask for at least two windows and look at the first two by name.
            DialogScript script({type_text_and_accept(file), DialogScript::accept(), DialogScript::accept()});
            w->on_command("file.open");
            ASSERT_GE(script.seen().size(), 2u);
            EXPECT_EQ(script.seen()[0], "KestovaFileWindow|Open");
            EXPECT_EQ(script.seen()[1], "KestovaPromptWindow|Open");
        }
        EXPECT_EQ(texts_of(*w->editor), (Lines{"kept"}));
    }
}

// doc_src.odt (make_doc_src_odt.py) opened through File > Open: its structure in the editor, then
// saved as .docx and read back by python3-docx.
TEST_F(OdtFiles, SourceDocumentOpensWholeAndSavesAsDocx) {
    const std::string odt = path("doc_src.odt");
    // Worked on as a copy in the test's home, so the .docx written later lands there too and the
    // source tree stays as it is.
    std::filesystem::copy_file(std::string(kstv::test::source_dir()) + "/tests/writer/documents/doc_src.odt", odt);
    MainWindow* w = open_window();
    {
        DialogScript script({type_text_and_accept(odt)});
        w->on_command("file.open");
        EXPECT_EQ(script.seen(), (Lines{"KestovaFileWindow|Open"}));
    }
    const Lines want = {
        "H1: Heading One",
        "H2: Heading Two",
        "P: This paragraph has [B]bold[/], [I]italic[/] and [U]underlined[/] words. Accents: caf\xC3\xA9, \xC3\x91" "and\xC3\xBA, \xE2\x82\xAC" "5.",
        "P \xE2\x80\xA2" "0: First bullet",
        "P \xE2\x80\xA2" "0: Second bullet",
        "P #0: First number",
        "P #0: Second number",
        "table 3x3: Name|Qty|Price / Widget|4|2.50 / {2x1}Spanning two|-|9.99",
        "P=: Centred line.",
        "P: Paragraph after the table.",
    };
    EXPECT_EQ(describe(*w->editor), want);
    // These indexes count paragraphs and not lines of want: 3 is the first bullet and 5 the first
    // numbered item. describe shows just the kind of list, so the bullet character and the label
    // pattern are checked here.
    EXPECT_EQ(w->editor->para_fmts.at(3).bullet, "\xE2\x80\xA2");
    EXPECT_EQ(w->editor->para_fmts.at(5).number_label, "%1.");

    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string saved = path("doc_src.docx");
    ASSERT_TRUE(export_docx(*w->editor, saved));
    const Lines facts = docx_facts(saved);
    // docx_facts gives tab-separated records, and each of these must be among them; further
    // records and their order are left open. The table's span shows in the two TC lines: cell 2,0
    // is 2 columns wide.
    for (const char* fact : {"S\tHeading 1\tHeading One", "S\tHeading 2\tHeading Two", "R\tb\tbold", "R\ti\titalic",
                             "R\tu\tunderlined", "R\t\t words. Accents: caf\xC3\xA9, \xC3\x91" "and\xC3\xBA, \xE2\x82\xAC" "5.",
                             "L\tFirst bullet\t0\tbullet\t\xE2\x80\xA2", "L\tSecond number\t0\tdecimal\t%1.",
                             "C\t0\t2\tPrice", "C\t1\t1\t4", "C\t2\t0\tSpanning two", "C\t2\t2\t9.99",
                             "TC\t2\t0\t2\t-\t-", "TC\t2\t1\t1\t-\t-", "S\tNormal\tParagraph after the table."})
        EXPECT_NE(std::find(facts.begin(), facts.end(), fact), facts.end()) << fact << ::testing::PrintToString(facts);
    // Prints only paragraphs with an alignment of their own. As the whole output is compared, this
    // also proves that no other paragraph was given one; 1 is the library's value for centred.
    const auto [ok, aligned] = run_command(
        "/usr/bin/python3 -c \"import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs:\n"
        "  if p.alignment is not None: print(int(p.alignment), p.text)\" '" + saved + "' 2>&1");
    EXPECT_TRUE(ok) << aligned;
    EXPECT_EQ(aligned, "1 Centred line.\n");
}

// A frame's picture of the package follows its paragraph with its bytes and width; a picture the
// package lacks and a text box are counted as not kept, and a save names them.
TEST_F(OdtFiles, PicturesOfThePackage) {
    // Eight ARGB pixels, 4 wide and 2 high, so a row is 4 * 4 = 16 bytes, the stride passed to the
    // encoder.
    const uint32_t pixels[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFF00FF, 0xFF00FFFF};
    std::string png(4096, '\0');
    // len goes in as the room in the buffer and comes back as the size of the PNG; the string is
    // cut to it so that the later comparison with the picture's source is byte for byte.
    size_t len = png.size();
    ASSERT_EQ(kstv_ui_image_encode_png(pixels, 4, 2, 16, png.data(), &len), 0);
    png.resize(len);
    // The picture's size on the page comes from its frame: it is 4 pixels wide, yet 1 inch. The
    // two frames after lost cannot be kept, one for want of Pictures/none.png and one because it
    // is a text box, which makes the count of 2; the word box does not reach the text.
    const std::string body =
        "<text:p>pic<draw:frame svg:width=\"1in\" svg:height=\"0.5in\"><draw:image xlink:href=\"Pictures/a.png\"/>"
        "</draw:frame></text:p><text:p>lost<draw:frame><draw:image xlink:href=\"Pictures/none.png\"/></draw:frame>"
        "<draw:frame><draw:text-box><text:p>box</text:p></draw:text-box></draw:frame></text:p><text:p>after</text:p>";
    const std::string file = path("pictures.odt");
    ASSERT_TRUE(write_zip(file, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                 {"content.xml", content_xml("", body)},
                                 {"Pictures/a.png", png}}));
    BareEditor bare;
    ASSERT_TRUE(load_odt(bare.editor, file));
    EXPECT_EQ(bare.paragraphs(), (Lines{"pic", "lost", "after"}));
    ASSERT_EQ(bare.editor.images.size(), 1u);
    const TextEditor::ImageObject& image = bare.editor.images[0];
    EXPECT_EQ(image.anchor_para, 0);
    EXPECT_EQ(image.px_width, 4);
    EXPECT_NEAR(image.width_in, 1.0f, 0.01f);
    ASSERT_TRUE(image.source);
    EXPECT_EQ(*image.source, png);
    EXPECT_EQ(bare.editor.unkept.counts[KSTV_UNKEPT_DRAWINGS], 2);
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    const std::string saved = path("pictures.docx");
    ASSERT_TRUE(export_docx(bare.editor, saved));
    const Lines facts = docx_facts(saved);
    EXPECT_NE(std::find(facts.begin(), facts.end(), "PICTURES\t1"), facts.end()) << ::testing::PrintToString(facts);
}

// Hostile packages that read within bounds: deep nesting, huge spans and repeats, huge space
// counts, a styles part that is not XML.
TEST(OdtReader, HostileContentReadsBounded) {
    // EXPECT and not ASSERT, because ASSERT needs a void function and this one returns the tree.
    // The caller owns the result and has to destroy it.
    const auto read_tree = [](const std::string& body, const std::string& styles = "") {
        OdtFailure why{};
        kstv_doctree* tree = build_odt_tree(content_xml(kAutomatic, body), styles, &why);
        EXPECT_NE(tree, nullptr) << static_cast<int>(why);
        return tree;
    };
    const int kDeep = 100000;
    {
        std::string body = "<text:p>";
        for (int i = 0; i < kDeep; ++i) body += "<text:span text:style-name=\"Tb\">";
        body += "deep";
        for (int i = 0; i < kDeep; ++i) body += "</text:span>";
        body += "</text:p>";
        kstv_doctree* tree = read_tree(body);
        char text[16];
        size_t len = sizeof text;
        ASSERT_EQ(kstv_doctree_paragraph_text(tree, 0, text, &len, nullptr), KSTV_OK);
        EXPECT_EQ(std::string(text, len), "deep");
        kstv_doctree_destroy(tree);
    }
    {
        // Bookmarks past the cap are not read; nameless and unmatched marks do no harm.
        std::string body = "<text:p>";
        // The 150000 starts share 1000 names and none has an end. As in the Bookmarks test a start
        // without an end counts as a place, so the total is bounded by the cap and not by the
        // matching.
        for (int i = 0; i < 150000; ++i) body += "<text:bookmark-start text:name=\"" + std::to_string(i % 1000) + "\"/>";
        body += "<text:bookmark-end/><text:bookmark/>x</text:p>";
        kstv_doctree* tree = read_tree(body);
        EXPECT_EQ(kstv_doctree_bookmark_count(tree), 100000);
        kstv_doctree_destroy(tree);
    }
    const std::pair<std::string, std::string> nests[] = {
        {"<text:list><text:list-item>", "</text:list-item></text:list>"},
        {"<text:section>", "</text:section>"},
        {"<table:table><table:table-row><table:table-cell>", "</table:table-cell></table:table-row></table:table>"},
    };
    for (const auto& [open, closing] : nests) {
        SCOPED_TRACE(open);
        std::string body;
        for (int i = 0; i < kDeep; ++i) body += open;
        body += "<text:p>bottom</text:p>";
        for (int i = 0; i < kDeep; ++i) body += closing;
        body += "<text:p>after</text:p>";
        BareEditor bare;
        kstv_doctree* tree = read_tree(body);
        load_from_doctree(bare.editor, tree);
        kstv_doctree_destroy(tree);
        const Lines got = bare.paragraphs();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), "after");
        // Depending on the kind of nesting, the innermost text ends up in a paragraph or in a
        // table's cell, so both are searched. That the last paragraph is exactly "after" shows
        // that the reader found its way out of the nest.
        bool bottom = std::any_of(got.begin(), got.end(), [](const std::string& p) { return p.find("bottom") != std::string::npos; });
        for (const TextEditor::Table& t : bare.editor.tables)
            for (const std::string& cell : t.cells) bottom = bottom || cell.find("bottom") != std::string::npos;
        EXPECT_TRUE(bottom);
    }
    {
        // Spans and repeats far beyond any page: the grid stays within its cap.
        const std::string body =
            "<text:p>t</text:p><table:table><table:table-column table:number-columns-repeated=\"2000000000\"/>"
            "<table:table-row table:number-rows-repeated=\"2000000000\"><table:table-cell table:number-columns-spanned=\"99999999999\" "
            "table:number-rows-spanned=\"99999999999\"><text:p>wide</text:p></table:table-cell>"
            "<table:table-cell table:number-columns-repeated=\"2000000000\"/></table:table-row></table:table>";
        kstv_doctree* tree = read_tree(body);
        // 2000000000 still fits in 32 bits and 99999999999 does not, so both large and overflowing
        // numbers are covered. The columns are held to 1000 and the grid to a million cells; the
        // product is taken in 64 bits so that the check itself cannot overflow.
        EXPECT_LE(kstv_doctree_table_cols(tree, 0), 1000);
        EXPECT_LE(int64_t{kstv_doctree_table_cols(tree, 0)} * kstv_doctree_table_rows(tree, 0), 1000000);
        kstv_doctree_destroy(tree);
    }
    {
        std::string body = "<text:p>";
        for (int i = 0; i < 1000; ++i) body += "<text:s text:c=\"2000000000\"/>";
        body += "end</text:p>";
        kstv_doctree* tree = read_tree(body, "not < xml");
        size_t len = 0;
        ASSERT_EQ(kstv_doctree_paragraph_text(tree, 0, nullptr, &len, nullptr), KSTV_OK);
        // The file asks for 1000 * 2000000000 spaces. The bound leaves room for 2^20 of them, one
        // more for each of the 1000 elements and the 3 letters of end.
        EXPECT_LE(len, size_t{(1 << 20) + 1000 + 3});
        kstv_doctree_destroy(tree);
    }
    {
        // Line breaks past their cap are spaces.
        std::string body = "<text:p>";
        // Three more than the cap: the surplus breaks turn into three spaces, so the text ends in
        // a line feed, three blanks and end, the seven characters compared below.
        for (size_t i = 0; i < kMaxImportLineBreaks + 3; ++i) body += "<text:line-break/>";
        body += "end</text:p>";
        kstv_doctree* tree = read_tree(body);
        std::string text(kMaxImportLineBreaks + 16, '\0');
        size_t len = text.size();
        ASSERT_EQ(kstv_doctree_paragraph_text(tree, 0, text.data(), &len, nullptr), KSTV_OK);
        text.resize(len);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<ptrdiff_t>(kMaxImportLineBreaks));
        EXPECT_EQ(text.substr(text.size() - 7), "\n   end");
        kstv_doctree_destroy(tree);
    }
}

}  // namespace
}  // namespace kestova::writer::test
