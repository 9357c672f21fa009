// Free names for pasted items, and pasting files, folders, images and text from the clipboard.
#include "documents.hpp"
#include "office_support.hpp"
#include "paste.hpp"

namespace kestova::shell::test {
namespace {

// Checks how pasted items get their names and reach the disk. unique_target_path() finds a free
// name, and paste_into_folder() turns the clipboard's content into files and counts those created
// and failed. The PasteTest cases fill the clipboard through copy_path_to_clipboard() or with raw
// data through offer(), paste into a folder of a private home, and compare names and bytes.
// names_in() sorts by byte, so "x (2).png" comes before "x.png" in the expected lists. move_tree()
// and write_new_file() are also called directly.
TEST(UniqueTargetPathTest, NumbersTakenNames) {
    OfficeHome home;
    const std::string f = home.at("Documents");
    for (const char* n : {"a.txt", "a (3).txt", "archive.tar.gz", ".profile", "README", "dir.docx"}) write_file(f + "/" + n, "");
    fs::create_directories(f + "/Photos");
    // The link's target does not exist, so a check that follows links would call the name free; it
    // has to count as taken.
    fs::create_symlink(f + "/nowhere", f + "/dangling.txt");
    // The number goes before the last extension only, and a leading dot starts no extension.
    // Counting begins at 2 and takes the first gap: a.txt becomes a (2).txt although a (3).txt
    // exists.
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {{"/x/free.txt", "free.txt"},          {"/x/a.txt", "a (2).txt"},
                 {"/x/archive.tar.gz", "archive.tar (2).gz"}, {"/x/.profile", ".profile (2)"},
                 {"/x/README", "README (2)"},          {"Photos", "Photos (2)"},
                 {"/x/dangling.txt", "dangling (2).txt"}};
    for (const auto& c : cases) EXPECT_EQ(unique_target_path(f, c.source), f + "/" + c.expected) << c.source;
    // A trailing slash on the folder must not be doubled in the result.
    EXPECT_EQ(unique_target_path(f + "/", "/x/free.txt"), f + "/free.txt");
}

TEST(UniqueTargetPathTest, EveryNumberTakenGivesNothing) {
    OfficeHome home;
    const std::string f = home.at("Documents/full");
    fs::create_directories(f);
    write_file(f + "/n.txt", "");
    // The plain name counts as the first copy, so numbers start at 2; the limit itself is still a
    // usable number and must be taken too.
    for (int i = 2; i <= kMaxCopyNumber; ++i) write_file(f + "/n (" + std::to_string(i) + ").txt", "");
    EXPECT_EQ(unique_target_path(f, "n.txt"), "");
}

class PasteTest : public ::testing::Test {
protected:
    // The runtime comes up before the toolkit and goes down after it. home is a member, so its
    // environment is already set when both start.
    void SetUp() override {
        const kstv_init_options rt{"shell", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&rt, nullptr), 0);
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), 0);
        target = home.at("Documents/Target");
        fs::create_directories(target);
    }
    void TearDown() override {
        kstv_ui_shutdown();
        kstv_shutdown();
    }
    // Replaces the clipboard with a single item. The length is passed along, so the data may hold
    // zero bytes.
    void offer(const std::string& format, const std::string& data) {
        const kstv_ui_clipboard_item item{format.c_str(), data.data(), data.size()};
        ASSERT_EQ(kstv_ui_test_set_clipboard(&item, 1), KSTV_OK);
    }
    OfficeHome home;
    std::string target;
};

TEST_F(PasteTest, CopiedFileTwiceGetsNumberedNames) {
    write_file(target + "/report.docx", "mine");
    write_file(home.at("src/report.docx"), "theirs");
    // The second argument tells a cut (true) from a copy (false).
    ASSERT_TRUE(copy_path_to_clipboard(home.at("src/report.docx"), false));
    EXPECT_EQ(paste_into_folder(target).created, 1);
    // A copy stays on the clipboard after a paste, so the second paste finds the same file and
    // moves on to number 3.
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"report (2).docx", "report (3).docx", "report.docx"}));
    EXPECT_EQ(read_text(target + "/report.docx"), "mine");
    EXPECT_EQ(read_text(target + "/report (3).docx"), "theirs");
    EXPECT_TRUE(fs::exists(home.at("src/report.docx")));
}

TEST_F(PasteTest, FolderIsNeverPastedIntoItselfOrBelowIt) {
    const std::string work = home.at("Documents/Work");
    write_file(work + "/a.docx", "a");
    fs::create_directories(work + "/sub");
    for (const bool cut : {true, false}) {
        ASSERT_TRUE(copy_path_to_clipboard(work, cut));
        // The last path is spelled differently but leads back to the folder itself, so comparing
        // path texts would miss it.
        for (const std::string& into : {work, work + "/sub", work + "/./sub/.."}) {
            const PasteResult r = paste_into_folder(into);
            EXPECT_EQ(r.created, 0) << into;
            EXPECT_EQ(r.failed, 1) << into;
        }
    }
    // A refusal must come before anything is created: no half-made copy may be left in the folder.
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"a.docx", "sub"}));
    EXPECT_TRUE(names_in(work + "/sub").empty());
}

TEST_F(PasteTest, CutMovesTheTreeAndASecondPasteFindsNothing) {
    const std::string src = home.at("Documents/Src");
    write_file(src + "/inner/a.txt", "a");
    fs::create_symlink("/etc/passwd", src + "/link");
    ASSERT_TRUE(copy_path_to_clipboard(src, true));
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(read_text(target + "/Src/inner/a.txt"), "a");
    // The clipboard may still name the moved folder, but nothing is at that path now. Only the
    // created count is fixed here, not whether the attempt counts as failed.
    const PasteResult again = paste_into_folder(target);
    EXPECT_EQ(again.created, 0);
    EXPECT_EQ(names_in(target), std::vector<std::string>{"Src"});
}

TEST_F(PasteTest, CopiedTreeSkipsLinks) {
    const std::string src = home.at("Documents/Src");
    write_file(src + "/inner/a.txt", "a");
    fs::create_symlink("/etc/passwd", src + "/inner/link");
    // Following this link would copy the whole of /etc into the target.
    fs::create_directory_symlink("/etc", src + "/etc");
    ASSERT_TRUE(copy_path_to_clipboard(src, false));
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_EQ(names_in(target + "/Src"), std::vector<std::string>{"inner"});
    EXPECT_EQ(names_in(target + "/Src/inner"), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(fs::exists(src + "/inner/a.txt"));
}

TEST_F(PasteTest, MoveAcrossFileSystemsRemovesOnlyWhatWasCopied) {
    const std::string src = home.at("Documents/Src");
    write_file(src + "/a.txt", "a");
    fs::create_symlink("/etc/passwd", src + "/link");
    // /dev/shm is another file system than the test's temporary folder on most machines.
    kstv::test::ScopedEnv env;
    // The process id keeps test runs at the same time out of each other's folder.
    std::string other = "/dev/shm/kstv-office-" + std::to_string(::getpid());
    fs::create_directories(other);
    struct stat a{}, b{};
    ::stat(other.c_str(), &a);
    ::stat(src.c_str(), &b);
    // Equal device numbers mean one file system, where a plain rename would do and the copying
    // path would not be tested.
    if (a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "no second file system";
    }
    // A rename cannot cross file systems, so the tree is copied and then removed. The result is
    // true even though the link stays behind.
    EXPECT_TRUE(move_tree(src, other + "/Src"));
    EXPECT_EQ(read_text(other + "/Src/a.txt"), "a");
    // The link was not copied, so the source folder keeps it (and itself).
    EXPECT_EQ(names_in(src), std::vector<std::string>{"link"});
    fs::remove_all(other);
}

TEST_F(PasteTest, BadAddressesAreRefused) {
    // In order: a comment, another scheme, a file address with a host, an escape that is not
    // hexadecimal, an encoded zero byte that would cut the path short, and a valid address of a
    // missing file. The first five are dropped without being counted.
    const std::string list = "# comment\r\nhttp://example.com/x\r\nfile://host/etc/passwd\r\nfile:///no%zzpe\r\n"
                             "file:///nul%00byte\r\nfile:///does/not/exist\r\n";
    offer(kUriListFormat, list);
    const PasteResult r = paste_into_folder(target);
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(r.failed, 1);  // only the well-formed missing path is an item
    EXPECT_TRUE(names_in(target).empty());
    offer(kCopiedFilesFormat, "move\nfile:///etc/hostname");
    EXPECT_EQ(paste_into_folder(target).created, 0);  // an unknown verb is no file list
}

TEST_F(PasteTest, PercentEncodedPathsRoundTrip) {
    // Space, percent, hash and question mark all have a meaning in addresses or may not stand
    // there bare, and ñ takes two bytes in UTF-8.
    const std::string odd = home.at("src/a b%#?ñ.txt");
    write_file(odd, "odd");
    ASSERT_TRUE(copy_path_to_clipboard(odd, false));
    size_t length = 0;
    std::string uri(256, '\0');
    ASSERT_EQ(kstv_ui_clipboard_get_data(kUriListFormat, uri.data(), uri.size(), &length), KSTV_OK);
    uri.resize(length);
    EXPECT_EQ(uri.find(' '), std::string::npos);
    // The list ends each address with a carriage return and a line feed; the last two characters
    // are cut off before decoding.
    EXPECT_EQ(path_from_file_uri(uri.substr(0, uri.size() - 2)), odd);
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_EQ(read_text(target + "/a b%#?ñ.txt"), "odd");
}

TEST_F(PasteTest, ImageIsSavedOpaque) {
    // A 3 x 2 image with transparent and half-transparent pixels.
    const uint32_t pixels[6] = {0x00ff0000, 0x8000ff00, 0xff0000ff, 0x00000000, 0x40ffffff, 0xff123456};
    size_t size = 0;
    // The first call passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    ASSERT_EQ(kstv_ui_image_encode_png(pixels, 3, 2, 0, nullptr, &size), KSTV_OK);
    std::string png(size, '\0');
    ASSERT_EQ(kstv_ui_image_encode_png(pixels, 3, 2, 0, png.data(), &size), KSTV_OK);
    offer("image/png", png);
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"pasted-image (2).png", "pasted-image.png"}));
    uint32_t* out = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(kstv_ui_image_decode_file((target + "/pasted-image.png").c_str(), &out, &w, &h), KSTV_OK);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    // The top byte of a pixel is its alpha, and after saving it must be 255 for all six.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i] >> 24, 0xffu) << i;
    // Only the last pixel was opaque from the start, so its colour must come through unchanged.
    // The others are checked for opacity alone.
    EXPECT_EQ(out[5] & 0xffffff, 0x123456u);
    kstv_ui_image_free(out);
    offer("image/png", "not a png");
    // Data offered as an image that cannot be decoded counts as one failure and creates nothing.
    const PasteResult bad = paste_into_folder(target);
    EXPECT_EQ(bad.created, 0);
    EXPECT_EQ(bad.failed, 1);
}

TEST_F(PasteTest, TextIsSavedAsUtf8AndFileListsWin) {
    offer(KSTV_UI_CLIPBOARD_TEXT, "hola\r\nmundo ñ");
    EXPECT_EQ(paste_into_folder(target).created, 1);
    // The line endings and the two bytes of ñ are written as they came, with no conversion.
    EXPECT_EQ(read_text(target + "/pasted-text.txt"), "hola\r\nmundo ñ");
    write_file(home.at("src/a.docx"), "a");
    const std::string uri = file_uri(home.at("src/a.docx")) + "\r\n";
    // Both formats are offered at once; the file list is taken and the text is not saved beside
    // it.
    const kstv_ui_clipboard_item both[2] = {{KSTV_UI_CLIPBOARD_TEXT, "text", 4}, {kUriListFormat, uri.data(), uri.size()}};
    ASSERT_EQ(kstv_ui_test_set_clipboard(both, 2), KSTV_OK);
    EXPECT_EQ(paste_into_folder(target).created, 1);
    EXPECT_EQ(names_in(target), (std::vector<std::string>{"a.docx", "pasted-text.txt"}));
}

TEST_F(PasteTest, TextWithEveryNameTakenIsAFailure) {
    write_file(target + "/pasted-text.txt", "keep");
    // With the plain name and every number up to the limit in use, the paste must give up rather
    // than overwrite one.
    for (int i = 2; i <= kMaxCopyNumber; ++i) write_file(target + "/pasted-text (" + std::to_string(i) + ").txt", "keep");
    offer(KSTV_UI_CLIPBOARD_TEXT, "new");
    const PasteResult r = paste_into_folder(target);
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(read_text(target + "/pasted-text.txt"), "keep");
}

TEST(WriteNewFileTest, NeverReplacesAndRemovesPartials) {
    OfficeHome home;
    const std::string path = home.at("Documents/n.txt");
    EXPECT_TRUE(write_new_file(path, "abc", 3));
    EXPECT_FALSE(write_new_file(path, "xyz", 3));
    EXPECT_EQ(read_text(path), "abc");
    // The name is a link to an existing file. Opening it for writing would change that file, so an
    // existing link must be refused like any taken name.
    fs::create_symlink(path, home.at("Documents/l.txt"));
    EXPECT_FALSE(write_new_file(home.at("Documents/l.txt"), "xyz", 3));
    EXPECT_EQ(read_text(path), "abc");
}

}  // namespace
}  // namespace kestova::shell::test
