// Kestova-Writer's ODT reader: the input as a package (the archive itself, or a part list packed
// into one) opened by load_odt into a headless editor. A loaded file gives clean paragraphs; a
// refused one leaves the document as it was.
#include <cstdio>
#include <string>

#include "import_readers.hpp"
#include "kstv_io.h"
#include "writer_editor.hpp"

namespace {

// Turns the input into an ODT package on disk and has load_odt open it inside the shared writer
// check. The seeds are built the other way round: content() wraps a body fragment in a document
// with a fixed set of styles, package() zips it and reads the archive back, and add_package_seed()
// registers the bytes. The fragments cover headings, lists, character references, unclosed markup,
// tables and notes.
constexpr size_t kMaxInput = 1 << 20;

// Goes into the content of every seed, so any body can use these names: T1 for characters, P1 for
// paragraphs and L1 for a list that is numbered on level 1 and bulleted on level 2. P1 names
// Heading_20_2 as its parent, which only the last seed defines, in its styles part.
const std::string kAutomaticStyles =
    "<office:automatic-styles><style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
    "fo:font-weight=\"bold\" fo:font-style=\"italic\" style:text-underline-style=\"solid\"/></style:style>"
    "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Heading_20_2\">"
    "<style:paragraph-properties fo:text-align=\"center\"/></style:style><text:list-style style:name=\"L1\">"
    "<text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
    "<text:list-level-style-bullet text:level=\"2\" text:bullet-char=\"-\"/></text:list-style>"
    "</office:automatic-styles>";

// The body goes in exactly as given, without escaping or checking. That is what lets a seed carry
// broken markup.
std::string content(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">" + kAutomaticStyles + "<office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
}

// An ODT package through the I/O library's zip writer.
kstv::fuzz::Bytes package(const std::string& body, const std::string& styles = "") {
    // All seeds use this one scratch name in turn, so each archive is read into memory and removed
    // before the next is made.
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.odt";
    kstv_zip_writer* zip = nullptr;
    if (kstv_zip_writer_create(path.c_str(), &zip, nullptr) != KSTV_OK) KSTV_FUZZ_FAIL("seed package");
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    const std::string xml = content(body);
    // OpenDocument wants the mimetype entry first in the archive and uncompressed, hence its place
    // ahead of the content and its level of 0, where the XML parts use 6.
    kstv_zip_writer_add_entry(zip, "mimetype", mimetype.data(), mimetype.size(), 0, nullptr);
    kstv_zip_writer_add_entry(zip, "content.xml", xml.data(), xml.size(), 6, nullptr);
    // A seed that passes no styles gets an archive without this part, so the reader also meets
    // packages that lack it.
    if (!styles.empty()) kstv_zip_writer_add_entry(zip, "styles.xml", styles.data(), styles.size(), 6, nullptr);
    // The zip directory is written on closing, so the file is complete only after this call.
    if (kstv_zip_writer_close(zip, nullptr) != KSTV_OK) KSTV_FUZZ_FAIL("seed package");
    kstv::fuzz::Bytes bytes = kstv::fuzz::read_whole(path);
    std::remove(path.c_str());
    return bytes;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    kstv::fuzz::add_package_seed(
        seeds, "headings-lists",
        package("<text:h text:outline-level=\"1\">Title</text:h><text:h text:outline-level=\"5\">Deep</text:h>"
                "<text:list><text:list-item><text:p>one</text:p></text:list-item><text:list-item><text:p>two"
                "</text:p></text:list-item></text:list><text:p>a<text:s/>b<text:s text:c=\"3\"/>c<text:tab/>d"
                "<text:line-break/>e</text:p>"));
    // Mixes valid references with ones a reader has to cope with: nbsp, which XML itself does not
    // predefine, a lone surrogate (D800), a value just past the last Unicode code point (110000),
    // the control codes 1 and 0, and a bare ampersand.
    kstv::fuzz::add_package_seed(
        seeds, "entities",
        package("<text:p>&amp;&lt;&gt;&quot;&apos;&#xE9;&#233;&nbsp;&#xD800;&#x110000;&#1;&#0; & x</text:p>"
                "<text:p><text:span text:style-name=\"T1\">span</text:span> text</text:p><text:p/>"));
    // Neither the paragraphs nor the heading are closed, and the last entity has no semicolon, so
    // it runs straight into the closing tags that content() adds.
    kstv::fuzz::add_package_seed(seeds, "unclosed", package("<text:p>open<text:p>still<text:h>h &amp"));
    // The header row fills the three declared columns with a cell spanning two, its covered cell
    // and a single one. The body row is repeated twice and its only cell spans two rows, so
    // repetition and spanning meet. The list nests a second level inside an item, and the note
    // puts a paragraph within a paragraph.
    kstv::fuzz::add_package_seed(
        seeds, "styles-lists-table",
        package("<text:p text:style-name=\"P1\">c<text:span text:style-name=\"T1\">b</text:span></text:p>"
                "<text:list text:style-name=\"L1\"><text:list-header><text:p>h</text:p></text:list-header><text:list-item>"
                "<text:p>1</text:p><text:list><text:list-item><text:p>1a</text:p></text:list-item></text:list>"
                "</text:list-item></text:list><table:table><table:table-column table:number-columns-repeated=\"3\"/>"
                "<table:table-header-rows><table:table-row><table:table-cell table:number-columns-spanned=\"2\">"
                "<text:p>s</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>9.99</text:p>"
                "</table:table-cell></table:table-row></table:table-header-rows><table:table-row "
                "table:number-rows-repeated=\"2\"><table:table-cell table:number-rows-spanned=\"2\"><text:p>r</text:p>"
                "</table:table-cell></table:table-row></table:table><text:p>a<text:note><text:note-citation>1"
                "</text:note-citation><text:note-body><text:p>n</text:p></text:note-body></text:note></text:p>",
                "<office:document-styles><office:styles><style:style style:name=\"Heading_20_2\" "
                "style:display-name=\"Heading 2\" style:family=\"paragraph\"/></office:styles></office:document-styles>"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    // The input may be an archive or a part list; either way zip holds the archive bytes that go
    // to the file.
    const kstv::fuzz::Bytes zip = kstv::fuzz::package_from_input(data, size);
    const std::string& path = kstv::fuzz::input_file(zip.data(), zip.size());
    // The lambda passes on the result of load_odt, which tells the check whether to expect a
    // loaded document or an untouched one.
    kstv::fuzz::check_writer_load([&](kestova::writer::TextEditor& e) { return kestova::writer::load_odt(e, path); });
    return 0;
}
