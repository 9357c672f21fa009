// Kestova-Writer's ODT reader: the input as a package (the archive itself, or a part list packed
// into one) opened by load_odt into a headless editor. A loaded file gives clean paragraphs; a
// refused one leaves the document as it was.
#include <cstdio>
#include <string>

#include "import_readers.hpp"
#include "kstv_io.h"
#include "writer_editor.hpp"

namespace {

constexpr size_t kMaxInput = 1 << 20;

std::string content(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>";
}

// An ODT package through the I/O library's zip writer.
kstv::fuzz::Bytes package(const std::string& body) {
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.odt";
    kstv_zip_writer* zip = nullptr;
    if (kstv_zip_writer_create(path.c_str(), &zip, nullptr) != KSTV_OK) KSTV_FUZZ_FAIL("seed package");
    const std::string mimetype = "application/vnd.oasis.opendocument.text";
    const std::string xml = content(body);
    kstv_zip_writer_add_entry(zip, "mimetype", mimetype.data(), mimetype.size(), 0, nullptr);
    kstv_zip_writer_add_entry(zip, "content.xml", xml.data(), xml.size(), 6, nullptr);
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
    kstv::fuzz::add_package_seed(
        seeds, "entities",
        package("<text:p>&amp;&lt;&gt;&quot;&apos;&#xE9;&#233;&nbsp;&#xD800;&#x110000;&#1;&#0; & x</text:p>"
                "<text:p><text:span text:style-name=\"T1\">span</text:span> text</text:p><text:p/>"));
    kstv::fuzz::add_package_seed(seeds, "unclosed", package("<text:p>open<text:p>still<text:h>h &amp"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const kstv::fuzz::Bytes zip = kstv::fuzz::package_from_input(data, size);
    const std::string& path = kstv::fuzz::input_file(zip.data(), zip.size());
    kstv::fuzz::check_writer_load([&](kestova::writer::TextEditor& e) { return kestova::writer::load_odt(e, path); });
    return 0;
}
