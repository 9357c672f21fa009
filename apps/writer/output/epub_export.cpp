/*
 * Builds an EPUB book in memory and writes it out as a zip archive. export_epub only asks for the
 * path; export_epub_to gets the parts from epub_entries, adds them in order and closes the
 * archive. The parts refer to one another by file name and id, so a change to one of these must be
 * made everywhere it appears. The archive is reached through output_system's functions.
 */
#include "epub_export.hpp"

#include <filesystem>

#include "app_shell/default_log.hpp"
#include "file_dialogs.hpp"
#include "html_writer.hpp"
#include "output_system.hpp"
#include "print_output.hpp"

namespace kestova::writer {

namespace {

constexpr const char* kOpfNamespace = "http://www.idpf.org/2007/opf";
constexpr const char* kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr const char* kNcxNamespace = "http://www.daisy.org/z3986/2005/ncx/";
constexpr const char* kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
// An XML declaration is valid only at the very start of a document, so each XML part begins with
// this string.
constexpr const char* kXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

}  // namespace

std::vector<std::pair<std::string, std::string>> epub_entries(TextEditor& e, const std::string& title) {
    const std::string escaped = escape_html(title);
    // The language follows is_spanish(), as the interface texts do; the document's own text is not
    // examined.
    const std::string lang = e.is_spanish() ? "es" : "en";
    // The package's dc:identifier and the table of contents' dtb:uid both carry this string, and
    // EPUB 2 requires them to agree.
    const std::string id = "urn:kestova:" + escaped;
    // Readers open this part to find the package, so full-path must equal the package's entry name
    // in the returned list.
    const std::string container =
        std::string(kXml) +
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles>\n"
        "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
        "  </rootfiles>\n</container>\n";
    // Three links hold the package together: unique-identifier names the id of dc:identifier, the
    // spine's toc names the ncx item, and itemref names the content item. The href values are
    // relative to OEBPS/, the package's own folder.
    const std::string opf =
        std::string(kXml) + "<package xmlns=\"" + kOpfNamespace + "\" unique-identifier=\"bookid\" version=\"2.0\">\n" +
        "  <metadata xmlns:dc=\"" + kDublinCore + "\" xmlns:opf=\"" + kOpfNamespace + "\">\n" +
        "    <dc:title>" + escaped + "</dc:title>\n" + "    <dc:language>" + lang + "</dc:language>\n" +
        "    <dc:identifier id=\"bookid\">" + id + "</dc:identifier>\n" +
        "    <dc:creator>Kestova Writer</dc:creator>\n" + "  </metadata>\n" + "  <manifest>\n" +
        "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n" +
        "    <item id=\"content\" href=\"content.xhtml\" media-type=\"application/xhtml+xml\"/>\n" +
        "  </manifest>\n" + "  <spine toc=\"ncx\">\n" + "    <itemref idref=\"content\"/>\n" + "  </spine>\n</package>\n";
    // The whole document is one chapter, so the contents hold a single entry, labelled with the
    // title and pointing at the start of content.xhtml.
    const std::string ncx =
        std::string(kXml) + "<ncx xmlns=\"" + kNcxNamespace + "\" version=\"2005-1\">\n" +
        "  <head>\n    <meta name=\"dtb:uid\" content=\"" + id + "\"/>\n  </head>\n" +
        "  <docTitle><text>" + escaped + "</text></docTitle>\n" +
        "  <navMap>\n    <navPoint id=\"np1\" playOrder=\"1\">\n      <navLabel><text>" + escaped +
        "</text></navLabel>\n      <content src=\"content.xhtml\"/>\n    </navPoint>\n  </navMap>\n</ncx>\n";
    const std::string xhtml = std::string(kXml) + "<!DOCTYPE html>\n" + "<html xmlns=\"" + kXhtmlNamespace +
                              "\" xml:lang=\"" + lang + "\">\n<head>\n<meta charset=\"utf-8\"/>\n" + "<title>" +
                              escaped + "</title>\n</head>\n<body>\n" + build_html_body(build_print_paras(e), true) +
                              "</body>\n</html>\n";
    // The order matters: export_epub_to writes the entries as listed and treats the first one
    // specially.
    return {{"mimetype", "application/epub+zip"},
            {"META-INF/container.xml", container},
            {"OEBPS/content.opf", opf},
            {"OEBPS/toc.ncx", ncx},
            {"OEBPS/content.xhtml", xhtml}};
}

void export_epub(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    static const char* const kFilters[] = {"EPUB Book (*.epub)", "*.epub", "All Files (*.*)", "*.*"};
    const std::string path = save_dialog(e.window, suggested_file_name(e, ".epub"), kFilters, 2, "epub", "export_epub");
    // An empty path ends the command without a message.
    if (!path.empty()) export_epub_to(e, path);
}

void export_epub_to(TextEditor& e, const std::string& path) {
    const char* title = e.tr("export_to_epub");
    // All content is ready before the archive is created, so only archive calls remain between
    // create and close.
    const auto entries = epub_entries(e, export_title(e));
    const OutputSystem& system = output_system();
    kstv_zip_writer* zip = nullptr;
    if (system.zip_create(path.c_str(), &zip, nullptr) != KSTV_OK || zip == nullptr) {
        show_message(e.window, title, e.tr("could_not_create"));
        return;
    }
    // The archive is built in a sibling and published only by a successful close, so a failed
    // entry or close leaves the previous book as it was.
    bool added = true;
    // The loop ends at the first entry that fails, as added is part of its condition.
    for (size_t i = 0; i < entries.size() && added; ++i) {
        const auto& [entry, content] = entries[i];
        // The container format wants mimetype first and uncompressed, so that the file type can be
        // read at a fixed place. Entry 0 therefore gets 0 and the others -1.
        added = system.zip_add(zip, entry.c_str(), content.data(), content.size(), i == 0 ? 0 : -1, nullptr) == KSTV_OK;
    }
    // The close runs after a failed entry too, since the writer would otherwise stay open. Success
    // is reported only when both the entries and the close went well.
    const bool closed = system.zip_close(zip, nullptr) == KSTV_OK;
    if (added && closed) {
        app::default_log().info("export_epub: wrote '{}'", path);
        show_message(e.window, title, e.tr("document_exported_epub"));
        return;
    }
    app::default_log().error("export_epub: write to '{}' failed", path);
    show_message(e.window, title, e.tr("could_not_write"));
}

}  // namespace kestova::writer
