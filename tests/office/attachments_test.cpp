// The shared attachment rules: which files attach, how each kind is read, and hostile files
// (folders, links, pipes, damaged documents, huge and binary files) that must fail softly.
#include <sys/stat.h>
#include <unistd.h>

#include "assistant/attachments.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_format.h"
#include "kstv_pdf.h"
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

using assistant::add_attachment;
using assistant::Attachment;

// Runs the attachment rules against real files made in a temporary directory. Each test gets a
// fresh fixture, so both the directory and the list start empty. A test writes a file under at(),
// then either hands it to add_attachment and looks at the list, or calls one reader directly and
// compares its text. A refused path shows as false with the list unchanged, while a file that
// attaches but cannot be read shows as an entry with empty text.
class Attachments : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir.str() + "/" + name; }
    kstv::test::TempDir dir;
    std::vector<Attachment> list;
};

TEST_F(Attachments, OnlyOwnRegularFilesAttachOnceAndAtMostSix) {
    write_file(at("a.txt"), "alpha");
    fs::create_directories(at("folder.txt"));
    // The link leads to a.txt, which attaches under its own name further down, so the refusal must
    // come from the link itself and not from its target.
    ASSERT_EQ(::symlink(at("a.txt").c_str(), at("link.txt").c_str()), 0);
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test;
    // the refusal has to come without one.
    ASSERT_EQ(::mkfifo(at("pipe.txt").c_str(), 0600), 0);
    // The empty name is passed as it is, because at("") would name the temporary directory
    // instead.
    for (const char* refused : {"", "folder.txt", "link.txt", "pipe.txt", "missing.txt"})
        EXPECT_FALSE(add_attachment(list, *refused ? at(refused) : "", false)) << refused;
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(add_attachment(list, at("a.txt"), false));
    // The same path again is refused, so a.txt holds one place only.
    EXPECT_FALSE(add_attachment(list, at("a.txt"), false));
    // With a.txt in the first place, n0 to n4 fill the other five and n5 is one too many; the size
    // and list[5] below show which one was left out.
    for (int i = 0; i < 6; ++i) {
        write_file(at("n" + std::to_string(i)), "x");
        add_attachment(list, at("n" + std::to_string(i)), false);
    }
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].name, "a.txt");
    EXPECT_EQ(list[0].text, "alpha");
    EXPECT_EQ(list[5].name, "n4");
    EXPECT_EQ(list[5].text, "");  // no extension: a document without text
}

TEST_F(Attachments, ExtensionsAndNames) {
    struct Case {
        const char* path;
        const char* ext;
        bool image, text;
    };
    // Only the last dot of the last component counts: a.tar.gz gives "gz", and the dot in the
    // folder x.d gives nothing. Both slashes separate components, and the extension comes back in
    // lower case, which is the form the two predicates are given.
    for (const Case& c : std::vector<Case>{{"/x/Photo.JPEG", "jpeg", true, false},
                                           {"/x/notes.Md", "md", false, true},
                                           {"/x.d/noext", "", false, false},
                                           {"C:\\w\\r.PS1", "ps1", false, true},
                                           {"/x/a.tar.gz", "gz", false, false},
                                           {"/x/icon.ico", "ico", true, false}}) {
        EXPECT_EQ(assistant::lower_extension(c.path), c.ext) << c.path;
        EXPECT_EQ(assistant::is_image_ext(c.ext), c.image) << c.path;
        EXPECT_EQ(assistant::is_text_ext(c.ext), c.text) << c.path;
    }
    // Unlike the extension, the name keeps its case.
    EXPECT_EQ(assistant::path_last_component("C:\\w\\r.PS1"), "r.PS1");
}

TEST_F(Attachments, DocumentsAreReadAndCut) {
    // A .docx made by the project's writer.
    kstv_doctree* tree = kstv_doctree_create();
    ASSERT_NE(tree, nullptr);
    // The empty string adds a paragraph without a run, which must still produce its own line feed;
    // hence the two in a row in the expected text.
    for (const char* text : {"First paragraph", "", "Third"}) {
        const int32_t p = kstv_doctree_add_paragraph(tree, 0);
        if (*text) kstv_doctree_add_run(tree, p, text, -1, 0, nullptr);
    }
    ASSERT_EQ(kstv_ooxml_export_docx(tree, at("doc.docx").c_str(), nullptr), 0);
    kstv_doctree_destroy(tree);
    EXPECT_EQ(assistant::read_docx_text(at("doc.docx")), "First paragraph\n\nThird\n");

    // A PDF made by the project's writer.
    kstv_pdf* pdf = kstv_pdf_create(595, 842);
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 72, 72, 12, 0, 0, "Invoice total");
    kstv_pdf_end_page(pdf);
    size_t size = 0;
    // The first call has no buffer and only reports the size; the second fills a string of exactly
    // that length.
    kstv_pdf_finish(pdf, nullptr, &size);
    std::string bytes(size, '\0');
    kstv_pdf_finish(pdf, bytes.data(), &size);
    kstv_pdf_destroy(pdf);
    write_file(at("doc.pdf"), bytes);
    // Looks for the words inside the result, so spacing or line breaks around them do not matter.
    EXPECT_NE(assistant::read_pdf_text(at("doc.pdf")).find("Invoice total"), std::string::npos);

    // Text files stop at 24000 bytes (at a character boundary; here plain ASCII).
    write_file(at("big.txt"), std::string(100000, 'z'));
    EXPECT_EQ(assistant::read_text_file(at("big.txt")).size(), 24000u);

    // Damaged and foreign files give no text and no failure.
    write_file(at("bad.docx"), "PK\x03\x04 not a zip at all");
    write_file(at("bad.pdf"), "%PDF-1.4\n\x00\xff garbage");
    write_file(at("fake.pdf"), "hello");
    std::string noise;
    // The noise is the same on every run: 7919 is odd, so the low byte passes through all 256
    // values before it repeats, starting with 0x00 and 0xEF.
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919) & 0xff);
    write_file(at("noise.docx"), noise);
    for (const char* name : {"bad.docx", "noise.docx", "missing.docx"}) EXPECT_EQ(assistant::read_docx_text(at(name)), "") << name;
    for (const char* name : {"fake.pdf", "missing.pdf"}) EXPECT_EQ(assistant::read_pdf_text(at(name)), "") << name;
    EXPECT_LE(assistant::read_pdf_text(at("bad.pdf")).size(), 24000u);
    // Failing to read a document does not refuse it: the file still attaches, with no text.
    EXPECT_TRUE(add_attachment(list, at("bad.docx"), false));
    EXPECT_EQ(list.back().text, "");
}

TEST_F(Attachments, PicturesAreDescribedInTheLanguage) {
    // 64 opaque red pixels in 0xAARRGGBB order.
    std::vector<uint32_t> pixels(8 * 8, 0xffff0000);
    ASSERT_EQ(kstv_ui_image_save_png(at("red.png").c_str(), pixels.data(), 8, 8, 0), 0);
    write_file(at("broken.png"), "not a picture");
    std::vector<Attachment> spanish;
    ASSERT_TRUE(add_attachment(list, at("red.png"), false));
    // The same file goes into a second list with the flag set, so a difference between the two
    // texts can only come from the language.
    ASSERT_TRUE(add_attachment(spanish, at("red.png"), true));
    ASSERT_TRUE(add_attachment(list, at("broken.png"), false));
    EXPECT_TRUE(list[0].is_image);
    EXPECT_FALSE(list[0].text.empty());
    EXPECT_NE(list[0].text, spanish[0].text);
    // A zero byte inside the text would cut it short wherever it is passed on as a C string.
    EXPECT_EQ(list[0].text.find('\0'), std::string::npos);
    EXPECT_TRUE(list[1].is_image);  // described as undecodable, still attached
}

}  // namespace
}  // namespace kestova::shell::test
