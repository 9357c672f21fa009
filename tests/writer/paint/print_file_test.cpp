// The print file: a PDF in the process's private 0700 folder, never written through a link planted
// at its name and never left half-written; and the print runs it is made from.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fmt_edit.hpp"
#include "editor_support.hpp"
#include "output_system.hpp"
#include "print_output.hpp"

namespace kestova::writer::test {
namespace {

namespace fs = std::filesystem;

bool failing_write(int, const uint8_t*, size_t) { return false; }

class PrintFileTest : public UiEditorTest {
protected:
    void TearDown() override {
        output_system() = saved;
        UiEditorTest::TearDown();
    }
    OutputSystem saved = output_system();
};

TEST_F(PrintFileTest, OneBoldWordIsARunOfItsOwn) {
    set_text({"one two"});
    editor.sync_char_fmts();
    for (int32_t o = 4; o < 7; ++o) edit_fmt(editor, 0, static_cast<size_t>(o), [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    const auto paras = build_print_paras(editor);
    ASSERT_EQ(paras.size(), 1u);
    ASSERT_EQ(paras[0].runs.size(), 2u);
    EXPECT_EQ(paras[0].runs[0].text, "one ");
    EXPECT_EQ(paras[0].runs[0].bold, 0);
    EXPECT_EQ(paras[0].runs[1].text, "two");
    EXPECT_EQ(paras[0].runs[1].bold, 1);
}

TEST_F(PrintFileTest, APdfInAPrivateFolderNeverThroughALinkNorLeftPartial) {
    set_text({"to print"});
    const std::string path = write_pdf_file(editor);
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    struct stat st {};
    ASSERT_EQ(::lstat(fs::path(path).parent_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link planted at a name the writer picks is refused, and what it points at is untouched.
    const std::string victim = home.str() + "/victim.txt";
    std::ofstream(victim) << "keep";
    const std::string planted = private_output_folder() + "/kestova-writer-print-planted.pdf";
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    EXPECT_FALSE(write_new_file(planted, {'%', 'P', 'D', 'F'}));
    std::ifstream v(victim);
    std::string kept;
    v >> kept;
    EXPECT_EQ(kept, "keep");
    ::unlink(planted.c_str());

    // A write that fails leaves nothing behind.
    const auto before = std::distance(fs::directory_iterator(private_output_folder()), fs::directory_iterator());
    output_system().write_all = &failing_write;
    EXPECT_EQ(write_pdf_file(editor), "");
    EXPECT_EQ(std::distance(fs::directory_iterator(private_output_folder()), fs::directory_iterator()), before);
}

std::vector<std::string> g_opened;

TEST_F(PrintFileTest, AnExportThatCannotBeWrittenOpensNothing) {
    set_text({"exported"});
    editor.open_pdf_after_export = true;
    g_opened.clear();
    output_system().open = [](const std::string& target) {
        g_opened.push_back(target);
        return true;
    };
    const std::string plain = home.str() + "/plain";
    std::ofstream(plain) << "x";
    EXPECT_FALSE(export_pdf_to(editor, plain + "/out.pdf"));  // its folder is a file
    EXPECT_TRUE(g_opened.empty());
    EXPECT_TRUE(export_pdf_to(editor, home.str() + "/out.pdf"));
    EXPECT_EQ(g_opened, (std::vector<std::string>{home.str() + "/out.pdf"}));
}

}  // namespace
}  // namespace kestova::writer::test
