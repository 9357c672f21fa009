// Attached files as the spreadsheet's assistant (and the launcher's chat) take them: documents
// read to 24000 bytes at a character boundary, pictures described, and the block a request
// carries in front of it.
#include <fstream>

#include "assist_fixture.hpp"
#include "assistant/attachments.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_format.h"
#include "kstv_pdf.h"
#include "kstv_ui.h"

namespace kestova::calc::test {
namespace {

namespace shared = kestova::assistant;

// Writes each string as one paragraph with a single run. The export is checked with EXPECT because
// gtest's ASSERT macros need a function returning void. Returning the path lets a call stand
// directly inside the reader under test.
std::string write_docx(const std::string& path, const std::vector<std::string>& paragraphs) {
    kstv_doctree* tree = kstv_doctree_create();
    for (const std::string& text : paragraphs) {
        const int32_t p = kstv_doctree_add_paragraph(tree, 0);
        kstv_doctree_add_run(tree, p, text.c_str(), static_cast<int32_t>(text.size()), 0, nullptr);
    }
    EXPECT_EQ(kstv_ooxml_export_docx(tree, path.c_str(), nullptr), KSTV_OK);
    kstv_doctree_destroy(tree);
    return path;
}

// A null text leaves the page without any, which gives the reader a valid PDF with nothing to
// extract.
std::string write_pdf(const std::string& path, const char* text) {
    kstv_pdf* pdf = kstv_pdf_create(595, 842);
    kstv_pdf_begin_page(pdf);
    if (text != nullptr) kstv_pdf_text(pdf, 72, 72, 12, 0, 0, text);
    size_t size = 0;
    // The first call has no buffer and only reports the size; the second fills the string sized
    // from it.
    kstv_pdf_finish(pdf, nullptr, &size);
    std::string bytes(size, '\0');
    kstv_pdf_finish(pdf, bytes.data(), &size);
    kstv_pdf_destroy(pdf);
    kstv::test::write_text(path, bytes);
    return path;
}

TEST(Attachments, DocumentTextsStopAt24000BytesOnACharacter) {
    kstv::test::TempDir dir;
    // Ten paragraphs of 3000 bytes: seven with their line feeds (21007 bytes), then 2993 bytes of
    // the eighth.
    const std::vector<std::string> ten(10, std::string(3000, 'a'));
    std::string want;
    for (int i = 0; i < 7; ++i) want += std::string(3000, 'a') + "\n";
    want += std::string(2993, 'a');
    EXPECT_EQ(shared::read_docx_text(write_docx((dir / "ten.docx").string(), ten)), want);
    // The 24000th byte inside "é": the text ends before the character.
    std::vector<std::string> accented = ten;
    // Seven paragraphs take 21007 bytes and these 2992 bring the text to 23999, so "é" would fill
    // bytes 24000 and 24001. Keeping one of them would leave broken UTF-8, so the result is 23999
    // bytes long.
    accented[7] = std::string(2992, 'a') + "\xC3\xA9" + std::string(6, 'a');
    const std::string cut = shared::read_docx_text(write_docx((dir / "e.docx").string(), accented));
    EXPECT_EQ(cut.size(), 23999u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "aaa");

    const std::string plain = (dir / "long.TXT").string();
    // The three bytes of the euro sign begin at byte 24000, so the sign is dropped whole and the
    // text behind it is not pulled forward.
    kstv::test::write_text(plain, std::string(23999, 'b') + "\xE2\x82\xAC" + "tail");
    EXPECT_EQ(shared::read_text_file(plain), std::string(23999, 'b'));
    kstv::test::write_text(plain, "short");
    EXPECT_EQ(shared::read_text_file(plain), "short");

    // Position 0 requires the text to begin with the words but allows something after them, such
    // as a line end.
    EXPECT_EQ(shared::read_pdf_text(write_pdf((dir / "t.pdf").string(), "Informe anual")).find("Informe anual"), 0u);
    EXPECT_EQ(shared::read_pdf_text(write_pdf((dir / "empty.pdf").string(), nullptr)), "");
    // A file that cannot be opened as a document yields an empty text, the same as one without
    // words.
    kstv::test::write_text((dir / "bad.docx").string(), "not a zip");
    EXPECT_EQ(shared::read_docx_text((dir / "bad.docx").string()), "");
}

TEST(Attachments, KindsByExtension) {
    kstv::test::TempDir dir;
    struct Case {
        const char* name;
        const char* bytes;
        bool image;
        bool has_text;
    };
    // The last extension decides, in any case of letters: "notes.MD" is read as text, while
    // "a.tar.gz" counts as gz. Unknown kinds and names without an extension are still attached,
    // only without text.
    const Case cases[] = {
        {"notes.MD", "# hola", false, true},   {"a.tar.gz", "gz", false, false}, {"noext", "x", false, false},
        {"pic.png", "not a png", true, true},  // the toolkit's sentence that it cannot be decoded
        {"data.json", "{}", false, true},
    };
    std::vector<shared::Attachment> list;
    for (const Case& c : cases) {
        kstv::test::write_text((dir / c.name).string(), c.bytes);
        ASSERT_TRUE(shared::add_attachment(list, (dir / c.name).string(), false)) << c.name;
        EXPECT_EQ(list.back().is_image, c.image) << c.name;
        EXPECT_EQ(!list.back().text.empty(), c.has_text) << c.name;
        EXPECT_EQ(list.back().name, c.name);
    }
    const std::string dotted = (dir / "folder.v2").string();
    std::filesystem::create_directory(dotted);
    kstv::test::write_text(dotted + "/README", "read me");
    ASSERT_TRUE(shared::add_attachment(list, dotted + "/README", false));
    EXPECT_EQ(list.back().text, "");  // the only dot lies in the folder's name
    // A missing file and an empty path are refused, unlike a file of unknown kind, which is
    // accepted with no text.
    EXPECT_FALSE(shared::add_attachment(list, dotted + "/missing.txt", false));
    EXPECT_FALSE(shared::add_attachment(list, "", false));
}

TEST(Attachments, TheRequestBlock) {
    // The fields are path, name, text and the image flag. An image without a description adds just
    // its heading, with no empty line after it; once it has one, the description follows on its
    // own line.
    std::vector<shared::Attachment> list = {{"/x/a.txt", "a.txt", "hola", false}, {"/x/b.png", "b.png", "", true}};
    EXPECT_EQ(shared::attachments_context(list, false), "[Attached document: a.txt]\nhola\n[Attached image: b.png]\n");
    list[1].text = "Una imagen oscura.";
    EXPECT_EQ(shared::attachments_context(list, true),
              "[Documento adjunto: a.txt]\nhola\n[Imagen adjunta: b.png]\nUna imagen oscura.\n");
    EXPECT_EQ(shared::attachments_context({}, true), "");
}

class GridAttachments : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        ASSERT_TRUE(grid.init(false));
    }
    CellGrid grid;
};

TEST_F(GridAttachments, PicturesAreDescribedInTheUiLanguage) {
    kstv::test::TempDir dir;
    const std::vector<uint32_t> red(16 * 16, 0xFFFF0000);
    const std::string png = (dir / "red.png").string();
    ASSERT_EQ(kstv_ui_image_save_png(png.c_str(), red.data(), 16, 16, 0), KSTV_OK);
    grid.spanish = true;
    grid.add_attachment(png);
    grid.spanish = false;
    // The same picture under a second path, added after the language changed. Each description is
    // made when the file is added, so the first one stays Spanish.
    const std::string copy = (dir / "red2.png").string();
    std::filesystem::copy_file(png, copy);
    grid.add_attachment(copy);
    ASSERT_EQ(grid.attachments.size(), 2u);
    size_t size = 0;
    kstv_ui_image_describe(png.c_str(), 1, nullptr, &size);
    std::string spanish(size, '\0');
    kstv_ui_image_describe(png.c_str(), 1, spanish.data(), &size);
    // The reported size may count the terminating zero, which would make the string differ from
    // the stored text, so it is cut at the first one.
    spanish.resize(spanish.find('\0'));
    EXPECT_EQ(grid.attachments[0].text, spanish);
    EXPECT_NE(grid.attachments[1].text, spanish);
    EXPECT_TRUE(grid.attachments[0].is_image);
    // rfind from position 0 tests only for a prefix. The headings follow the language at the time
    // of the call, so an English heading stands above the Spanish description.
    EXPECT_EQ(grid.attachments_context().rfind("[Attached image: red.png]\n", 0), 0u);
}

}  // namespace
}  // namespace kestova::calc::test
