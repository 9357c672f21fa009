// Text documents made and read in the tests: parts of a package written as text, the names and
// texts of a written package's entries, and a document tree that is destroyed with its scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_format.h"
#include "kstv_io.h"
#include "xlsx_fixture.hpp"

namespace kstv::test {

inline const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// word/document.xml with `body` inside w:body.
inline std::string document_xml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
           "\" xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

// word/_rels/document.xml.rels from (id, target) pairs.
inline std::string document_rels(const std::vector<std::pair<std::string, std::string>>& rels) {
    std::string x = "<?xml version=\"1.0\"?><Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, target] : rels)
        x += "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
    return x + "</Relationships>";
}

// A paragraph of plain runs.
inline std::string para(const std::string& inner, const std::string& ppr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + inner + "</w:p>";
}
inline std::string run(const std::string& text, const std::string& rpr = "") {
    return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}

// An inline picture paragraph referring to `rel` with an extent in EMU.
inline std::string picture_para(const std::string& rel, long long cx, long long cy) {
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" +
           std::to_string(cy) + "\"/><a:graphic><a:graphicData><pic:pic xmlns:pic=\"p\"><pic:blipFill><a:blip r:embed=\"" +
           rel + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// The smallest PNG and JPEG headers the picture sniffing tells apart (bytes are never decoded).
inline std::string png_bytes() { return std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(16, 'p'); }
inline std::string jpeg_bytes() { return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(16, 'j'); }

// A tree destroyed at the end of the scope.
class Tree {
public:
    Tree() : tree_(kstv_doctree_create()) {}
    explicit Tree(kstv_doctree* adopted) : tree_(adopted) {}
    ~Tree() { kstv_doctree_destroy(tree_); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    kstv_doctree* get() const { return tree_; }
    operator kstv_doctree*() const { return tree_; }

private:
    kstv_doctree* tree_;
};

inline std::string run_text_of(const kstv_doctree* tree, int32_t p, int32_t r, kstv_run_flags* flags = nullptr) {
    size_t n = 0;
    if (kstv_doctree_run_text(tree, p, r, nullptr, &n, flags, nullptr) != KSTV_OK) return "<no run>";
    std::string s(n, '\0');
    kstv_doctree_run_text(tree, p, r, s.data(), &n, flags, nullptr);
    return s;
}

inline std::string paragraph_text_of(const kstv_doctree* tree, int32_t p) {
    size_t n = 0;
    if (kstv_doctree_paragraph_text(tree, p, nullptr, &n, nullptr) != KSTV_OK) return "<no paragraph>";
    std::string s(n, '\0');
    kstv_doctree_paragraph_text(tree, p, s.data(), &n, nullptr);
    return s;
}

inline std::string run_font_of(const kstv_doctree* tree, int32_t p, int32_t r, int32_t* size = nullptr) {
    size_t n = 0;
    kstv_doctree_run_font(tree, p, r, nullptr, &n, size, nullptr);
    std::string s(n, '\0');
    kstv_doctree_run_font(tree, p, r, s.data(), &n, nullptr, nullptr);
    return s;
}

inline std::string run_href_of(const kstv_doctree* tree, int32_t p, int32_t r) {
    size_t n = 0;
    kstv_doctree_run_href(tree, p, r, nullptr, &n, nullptr);
    std::string s(n, '\0');
    kstv_doctree_run_href(tree, p, r, s.data(), &n, nullptr);
    return s;
}

inline std::string cell_text_of(const kstv_doctree* tree, int32_t t, int32_t row, int32_t col) {
    size_t n = 0;
    if (kstv_doctree_table_cell_text(tree, t, row, col, nullptr, &n, nullptr) != KSTV_OK) return "<no cell>";
    std::string s(n, '\0');
    kstv_doctree_table_cell_text(tree, t, row, col, s.data(), &n, nullptr);
    return s;
}

inline std::string image_bytes_of(const kstv_doctree* tree, int32_t image) {
    size_t n = 0;
    if (kstv_doctree_image_bytes(tree, image, nullptr, &n, nullptr) != KSTV_OK) return "<no image>";
    std::string s(n, '\0');
    kstv_doctree_image_bytes(tree, image, s.data(), &n, nullptr);
    return s;
}

// One entry of a package as stored.
inline std::string entry_text(const std::string& path, const std::string& name) {
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) return "<no archive>";
    std::string text = "<no entry>";
    const int64_t size = kstv_zip_reader_entry_size(reader, name.c_str());
    if (size >= 0) {
        text.assign(static_cast<std::size_t>(size), '\0');
        size_t length = text.size();
        if (kstv_zip_reader_read_entry(reader, name.c_str(), reinterpret_cast<uint8_t*>(text.data()), &length,
                                       nullptr) != KSTV_OK)
            text = "<unreadable>";
    }
    kstv_zip_reader_close(reader);
    return text;
}

// The entry names of an archive in stored order, from its central directory (archives without
// comment or zip64 records, as the project's writer makes them).
inline std::vector<std::string> entry_names(const std::string& path) {
    using namespace detail;
    const std::string zip = read_bytes(path);
    std::vector<std::string> names;
    if (zip.size() < 22) return names;
    const std::size_t end = zip.size() - 22;
    if (get32(zip, end) != 0x06054b50u) return names;
    const uint32_t count = get16(zip, end + 10);
    std::size_t at = get32(zip, end + 16);
    for (uint32_t i = 0; i < count && at + 46 <= zip.size(); ++i) {
        const uint32_t name_len = get16(zip, at + 28), extra_len = get16(zip, at + 30), comment_len = get16(zip, at + 32);
        names.push_back(zip.substr(at + 46, name_len));
        at += 46 + name_len + extra_len + comment_len;
    }
    return names;
}

// What the import callbacks received.
struct DocxCalls {
    std::vector<std::pair<int32_t, int32_t>> lists;  // (paragraph, kind)
    std::vector<int32_t> runs_at_list_call;          // runs the paragraph had when its callback ran
    int sections = 0;
    bool header_null = true, footer_null = true;
    std::string header, footer;
    int32_t has_page_field = -1;
    kstv_doctree* tree = nullptr;  // only for runs_at_list_call; null: not looked at
};

inline void record_list(int32_t paragraph, int32_t kind, void* user) {
    auto* calls = static_cast<DocxCalls*>(user);
    calls->lists.emplace_back(paragraph, kind);
}

inline void record_section(const kstv_docx_section_info* info, void* user) {
    auto* calls = static_cast<DocxCalls*>(user);
    ++calls->sections;
    calls->header_null = info->header_text == nullptr;
    calls->footer_null = info->footer_text == nullptr;
    calls->header = info->header_text ? info->header_text : "";
    calls->footer = info->footer_text ? info->footer_text : "";
    calls->has_page_field = info->has_page_field;
}

// Imports with both callbacks; the tree (null on failure) is owned by the result.
struct Imported {
    kstv_result result = -1;
    kstv_error error{};
    std::unique_ptr<Tree> tree;
    DocxCalls calls;
};

inline Imported import_with_callbacks(const std::string& path, bool with_list = true, bool with_section = true) {
    Imported imported;
    kstv_doctree* out = nullptr;
    imported.result = kstv_ooxml_import_docx_v2(path.c_str(), &out, with_list ? record_list : nullptr,
                                                with_section ? record_section : nullptr, &imported.calls,
                                                &imported.error);
    if (out != nullptr) imported.tree = std::make_unique<Tree>(out);
    return imported;
}

// A package holding only word/document.xml (with `body`) and the extra parts.
inline void write_docx(const std::string& path, const std::string& body, std::vector<Part> extra = {}) {
    std::vector<Part> parts{{"word/document.xml", document_xml(body)}};
    for (Part& p : extra) parts.push_back(std::move(p));
    write_package(path, parts);
}

// A package of `body` and the extra parts, imported with both callbacks; the import must succeed.
inline Imported import_body(const TempDir& dir, const std::string& body, std::vector<Part> extra = {}) {
    const std::string path = (dir / "doc.docx").string();
    write_docx(path, body, std::move(extra));
    Imported imported = import_with_callbacks(path);
    EXPECT_EQ(imported.result, KSTV_OK) << imported.error.message;
    return imported;
}

// xmllint's verdict on a text; true when it is well-formed. Skipped (true) without xmllint.
inline bool xmllint_accepts(const std::string& dir, const std::string& text, std::string* why = nullptr) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return true;
    const std::string file = dir + "/lint.xml";
    write_bytes(file, text);
    const std::string out = dir + "/lint.out";
    const int rc = std::system(("xmllint --noout '" + file + "' >'" + out + "' 2>&1").c_str());
    if (rc != 0 && why != nullptr) *why = read_bytes(out);
    return rc == 0;
}

}  // namespace kstv::test
