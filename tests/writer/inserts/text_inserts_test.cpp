// The text, field, caret and link inserts in the program's editor window, through its dispatcher
// with the toolkit's dialogs answered from their loops: the paragraphs, formats, records and the
// saved package read back afterwards.
#include <filesystem>
#include <fstream>

#include "docx_files.hpp"
#include "insert_steps.hpp"
#include "inserts_support.hpp"
#include "kstv_io.h"
#include "kstv_platform/percent.hpp"

namespace kestova::writer::test {
namespace {

using ::testing::HasSubstr;

// The UTF-8 bytes of U+00A0, the no-break space.
constexpr const char* kNbsp = "\xC2\xA0";

// 17 March 2026, 09:05 local time.
time_t fixed_clock(time_t* out) {
    // The fields are filled in as local time and converted by mktime, so the inserts print the
    // same date and hour in whatever time zone the tests run.
    std::tm t{};
    // Years count from 1900 and months from 0, so 126 and 2 are March 2026.
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 17;
    t.tm_hour = 9;
    t.tm_min = 5;
    // Leaves it to mktime to find out whether summer time applies; a fixed value could shift the
    // hour.
    t.tm_isdst = -1;
    const time_t v = std::mktime(&t);
    // Has the signature of the standard time function, including its optional out pointer, so it
    // can stand in as the clock.
    if (out != nullptr) *out = v;
    return v;
}

class TextInsertsTest : public InsertWindowTest {};

// Each row sets up a document, runs one command and compares all the paragraphs, so a stray split
// or leftover text fails as well. Some commands replace a selection and others keep it:
// ins.datetime over "abc" leaves only the date, while ins.field with "x" of "xy" selected gives
// "x17/03/2026y".
TEST_F(TextInsertsTest, CaretAndFieldInserts) {
    const struct Case {
        const char* what;
        std::vector<std::string> text;
        // Paragraph index, then offset in bytes. With an anchor given, the caret is the other end
        // of the selection: {0, 1} to {0, 3} in "abcd" is "bc".
        std::pair<int, int> caret;
        std::pair<int, int> anchor;  // {-1, 0}: no selection
        const char* command;
        // The answers to the dialogs in the order they open; commands that open none leave it
        // empty.
        std::vector<Step> steps;
        // One string per paragraph. The signature block set into "AB" gives five: "A" stays in
        // front of its first line and "B" follows its last.
        std::vector<std::string> expected;
        // The default lets most rows leave it out; the Spanish ones end with 1.
        int language = 2;  // 1 Spanish, 2 English
    } cases[] = {
        {"nbsp at the caret", {"ab"}, {0, 1}, {-1, 0}, "ins.nbsp", {}, {std::string("a") + kNbsp + "b"}},
        {"nbsp over a selection", {"abcd"}, {0, 3}, {0, 1}, "ins.nbsp", {}, {std::string("a") + kNbsp + "d"}},
        {"soft hyphen", {"ab"}, {0, 1}, {-1, 0}, "ins.softhyphen", {}, {"a\xC2\xAD" "b"}},
        {"time field", {"x"}, {0, 1}, {-1, 0}, "ins.timefield", {}, {"x09:05"}},
        {"date and time over a selection", {"abc"}, {0, 3}, {0, 0}, "ins.datetime", {}, {"17/03/2026 09:05"}},
        {"drop-down: items as typed, empty ones dropped", {""}, {0, 0}, {-1, 0}, "ins.dropdown",
         {form({keep(), typed(";;a; b;")}), DialogScript::choose_row(1)}, {"[ b \xE2\x96\xBE]"}},
        {"drop-down with a tag", {""}, {0, 0}, {-1, 0}, "ins.dropdown",
         {form({typed("T"), typed("a;b")}), DialogScript::choose_row(0)}, {"[T: a \xE2\x96\xBE]"}},
        {"drop-down without items", {""}, {0, 0}, {-1, 0}, "ins.dropdown", {form({keep(), typed(";;")}), DialogScript::accept()}, {""}},
        {"drop-down list cancelled", {""}, {0, 0}, {-1, 0}, "ins.dropdown", {form({keep(), typed("a")}), DialogScript::cancel()}, {""}},
        {"page count before any paint", {"ab"}, {0, 2}, {0, 0}, "ins.pagecount", {}, {"ab1 page"}},
        {"file name of an unsaved document in Spanish", {""}, {0, 0}, {-1, 0}, "ins.field", {DialogScript::choose_row(6)},
         {"Untitled"}, 1},
        {"author field", {""}, {0, 0}, {-1, 0}, "ins.field", {DialogScript::choose_row(3)}, {"Kestova"}},
        {"page count field", {""}, {0, 0}, {-1, 0}, "ins.field", {DialogScript::choose_row(5)}, {"Pagina N"}, 1},
        {"date field keeps a selection", {"xy"}, {0, 1}, {0, 0}, "ins.field", {DialogScript::choose_row(0)},
         {"x17/03/2026y"}},
        {"check box with an empty label", {""}, {0, 0}, {-1, 0}, "ins.checkbox", {form({keep(), toggle()})}, {"\xE2\x98\x92"}},
        {"check box with a label", {""}, {0, 0}, {-1, 0}, "ins.checkbox", {form({typed("Done")})}, {"\xE2\x98\x90 Done"}},
        {"date picker ignores the placeholder", {""}, {0, 0}, {-1, 0}, "ins.contentcontrol",
         {form({choice(2), keep(), typed("ignored")})}, {"[17/03/2026]"}},
        {"emptied placeholder", {""}, {0, 0}, {-1, 0}, "ins.contentcontrol", {form({keep(), keep(), typed("")})},
         {"[Enter text]"}},
        {"content control with a tag", {""}, {0, 0}, {-1, 0}, "ins.contentcontrol", {form({keep(), typed("Tag")})},
         {"[Tag: Click or tap here to enter text.]"}},
        {"signature block in mid-paragraph", {"AB"}, {0, 1}, {-1, 0}, "ins.autotext", {DialogScript::choose_row(1)},
         {"ASincerely,", "", "", "Name", "TitleB"}},
        {"building block replaces the selection", {"xyz"}, {0, 3}, {0, 0}, "ins.autotext", {DialogScript::choose_row(0)},
         {"Dear Sir or Madam,"}},
        {"symbol typed at the caret", {"ab"}, {0, 2}, {0, 0}, "ins.symbol", {DialogScript::choose_row(3)}, {"\xE2\x82\xAC"}},
        {"icon", {""}, {0, 0}, {-1, 0}, "ins.icon", {DialogScript::choose_row(0)}, {"\xE2\x98\x85"}},
        {"merge field from a prompt", {""}, {0, 0}, {-1, 0}, "mail.mergefield", {type("City")}, {"\xC2\xAB" "City\xC2\xBB"}},
        {"merge greeting", {"x"}, {0, 1}, {-1, 0}, "mail.greeting", {}, {"x\xC2\xAB" "GreetingLine\xC2\xBB"}},
        {"line break", {"abcd"}, {0, 3}, {0, 1}, "ins.linebreak", {}, {"a", "d"}},
    };
    for (const Case& c : cases) {
        text(c.text);
        // Must be set before the command runs, or the date and time inserts would print the
        // current time.
        e->wall_time = &fixed_clock;
        e->language_mode = c.language;
        // Without recorded page tops the page count is 1, as before the first paint.
        e->page_tops.clear();
        caret_at(c.caret.first, c.caret.second);
        // The rows without a selection have -1 as the anchor's paragraph and keep the plain caret.
        if (c.anchor.first >= 0) select(c.anchor.first, c.anchor.second, c.caret.first, c.caret.second);
        std::vector<Step> steps = c.steps;
        run(c.command, steps);
        EXPECT_EQ(paras(), c.expected) << c.what;
    }
    // The page count leaves a selection in place and turns the page number on; two painted
    // pages make it plural.
    text({"ab"});
    // The text is selected here, so "ab2 pages" shows that the count goes in after the selection
    // and doesn't replace it.
    select(0, 0, 0, 2);
    // One entry per page, so the count is 2.
    e->page_tops = {0, 1100};
    // Clears the modified state, so that is_modified below can only be the command's doing.
    e->mark_saved();
    run("ins.pagecount");
    EXPECT_EQ(paras(), std::vector<std::string>{"ab2 pages"});
    EXPECT_TRUE(e->has_selection());
    EXPECT_TRUE(e->setup.header_footer);
    EXPECT_TRUE(e->setup.page_number_field);
    EXPECT_TRUE(e->is_modified());
}

// The typed text is split at the semicolons and empty pieces are dropped, while blanks are kept:
// ";;a; b;" gives "a" and " b". The row chosen counts in that shortened list.
TEST_F(TextInsertsTest, DropDownItemsAreListedAsTyped) {
    text({""});
    run("ins.dropdown", {form({keep(), typed(";;a; b;")}), DialogScript::choose_row(5)});  // past the end: the last
    EXPECT_EQ(paras(), std::vector<std::string>{"[ b \xE2\x96\xBE]"});
    // The list has two rows: a third Down stays on the second.
    text({""});
    // Row 0 is "a": the two empty pieces typed before it take up no row.
    run("ins.dropdown", {form({keep(), typed(";;a; b;")}), DialogScript::choose_row(0)});
    EXPECT_EQ(paras(), std::vector<std::string>{"[a \xE2\x96\xBE]"});
    text({""});
    const auto dialogs = run("ins.dropdown", {form({keep(), typed(" ;")}), DialogScript::choose_row(0)});
    // Two blanks stand before the sign, the item itself and the one that separates it.
    EXPECT_EQ(paras(), std::vector<std::string>{"[  \xE2\x96\xBE]"});  // a lone blank is an item
    EXPECT_EQ(dialogs.back(), "KestovaListWindow|Choose an item");
    text({""});
    // With nothing left to list, a message opens in place of the list. It has to be answered with
    // accept, and the last dialog is then the prompt window and not the list window.
    const auto refused = run("ins.dropdown", {form({keep(), typed(";")}), DialogScript::accept()});
    EXPECT_EQ(refused.back(), "KestovaPromptWindow|Drop-down List");
}

// A package entry's text.
std::string zip_entry(const std::string& path, const char* name) {
    // Returns an empty string for a package that doesn't open, an entry that is missing and a read
    // that fails; the tests notice this because the text they search for isn't found.
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) return {};
    const int64_t size = kstv_zip_reader_entry_size(reader, name);
    // A negative size marks a missing entry. Cast straight to size_t it would ask for an enormous
    // string, so it is raised to 0 first.
    std::string out(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    // Passed by address: it tells the reader how much room there is.
    size_t n = out.size();
    // The size is tested first, so a missing entry is never read.
    if (size < 0 || kstv_zip_reader_read_entry(reader, name, reinterpret_cast<uint8_t*>(out.data()), &n, nullptr) != KSTV_OK)
        out.clear();
    // Reached after a failed read too, so the reader is closed whenever it was opened.
    kstv_zip_reader_close(reader);
    return out;
}

// Follows the link from the prompt to the character formats and on into the saved package, where
// the address is kept in the relationships entry and the body only marks the linked text.
TEST_F(TextInsertsTest, HyperlinkOnASelectionOnlyLinksIt) {
    text({"a word b"});
    // Bytes 2 to 5 are "word"; the end offset 6 is not part of the selection.
    select(0, 2, 0, 6);
    const auto dialogs = run("ins.link", {type("https://x.test")});
    EXPECT_EQ(dialogs, std::vector<std::string>{"KestovaPromptWindow|Insert Hyperlink"});
    EXPECT_EQ(paras(), std::vector<std::string>{"a word b"});
    EXPECT_FALSE(e->has_selection());
    // Checks the characters on both sides as well, so a link that spreads by one fails.
    for (int32_t o = 0; o < 8; ++o)
        EXPECT_EQ(e->char_fmt_at(0, o).link.str(), o >= 2 && o < 6 ? "https://x.test" : "") << o;
    const std::string saved = temp.str() + "/link.docx";
    // Has to succeed before the package is read back.
    ASSERT_TRUE(export_docx(*e, saved));
    const std::string body = zip_entry(saved, "word/document.xml");
    const size_t link = body.find("<w:hyperlink");
    ASSERT_NE(link, std::string::npos) << body;
    // Both searches start at the opening tag. If the word is missing, find gives npos, the largest
    // size_t, and the comparison fails.
    const size_t word = body.find(">word<", link), end = body.find("</w:hyperlink>", link);
    EXPECT_LT(word, end);
    // A second element would mean that the link was split or spread to other text.
    EXPECT_EQ(body.find("<w:hyperlink", link + 1), std::string::npos);
    EXPECT_THAT(zip_entry(saved, "word/_rels/document.xml.rels"), HasSubstr("Target=\"https://x.test\""));

    // A selection that is an address opens the prompt with it; without a selection the address
    // is inserted and linked, the caret after it.
    text({"https://a.test"});
    // Selects all 14 characters. The prompt is then accepted without typing, so the link can only
    // come from the text it was opened with.
    select(0, 0, 0, 14);
    run("ins.link", {DialogScript::accept()});
    EXPECT_EQ(e->char_fmt_at(0, 13).link.str(), "https://a.test");
    text({"x"});
    run("ins.link", {type("www.b.test")});
    EXPECT_EQ(paras(), std::vector<std::string>{"xwww.b.test"});
    // The character in front of the inserted address must not pick up the link.
    EXPECT_EQ(e->char_fmt_at(0, 0).link.str(), "");
    EXPECT_EQ(e->char_fmt_at(0, 1).link.str(), "www.b.test");
    int32_t p = 0, o = 0;
    e->caret(&p, &o);
    // One byte for "x" and ten for the address.
    EXPECT_EQ(o, 11);
    run("ins.link", {DialogScript::cancel()});
    EXPECT_EQ(paras(), std::vector<std::string>{"xwww.b.test"});
}

// Comments lie beside the text: adding one changes neither the paragraphs nor the modified state,
// so closing afterwards asks nothing.
TEST_F(TextInsertsTest, CommentsKeepTheTextAndItsSavedState) {
    text({"abc", "def"});
    // Without this the typed text could itself count as unsaved and hide the effect of the
    // comment.
    e->mark_saved();
    caret_at(1, 1);
    const auto dialogs = run("ins.comment", {type("x")});
    EXPECT_EQ(dialogs, std::vector<std::string>{"KestovaPromptWindow|New Comment"});
    ASSERT_EQ(e->comments.size(), 1u);
    // The comment belongs to the paragraph of the caret, here the second.
    EXPECT_EQ(e->comments[0].anchor_para, 1);
    EXPECT_EQ(e->comments[0].author, "Kestova");
    EXPECT_EQ(e->comments[0].text, "x");
    EXPECT_FALSE(e->comments[0].resolved);
    EXPECT_EQ(e->current_comment, 0);
    EXPECT_TRUE(e->show_comments);
    EXPECT_EQ(paras(), (std::vector<std::string>{"abc", "def"}));
    // A comment alone doesn't mark the document as modified.
    EXPECT_FALSE(e->is_modified());
    // Cancelling must leave the list at one comment.
    run("rev.comment.new", {DialogScript::cancel()});  // the review command's new comment
    EXPECT_EQ(e->comments.size(), 1u);
    // A document with only a comment added closes without a question.
    const size_t open = WindowManager::instance().windows().size();
    const auto exit = run("file.exit");
    EXPECT_TRUE(exit.empty());
    // Compared with the count taken before, as other windows may be open.
    EXPECT_EQ(WindowManager::instance().windows().size(), open - 1);
    // file.exit has just closed the window, so the old pointers are cleared and nothing after this
    // can use them.
    w = nullptr;
    e = nullptr;
}

// The path is encoded byte by byte with its slashes kept: "#" becomes %23, "%" itself %25 and the
// two bytes of an accented letter %C3%A9. An unencoded "#" or "?" would end the path part of the
// link.
TEST(MediaLinks, FileLinksAreEncodedPaths) {
    const struct {
        const char* path;
        const char* link;
        // The name stays as it is on disk, without encoding.
        const char* name;
        // In lower case and without the dot. A dot in a folder name doesn't count, so "/a.b/clip"
        // has no extension.
        const char* extension;
    } cases[] = {
        {"/h/my files/a#1/CLIP.MP3", "file:///h/my%20files/a%231/CLIP.MP3", "CLIP.MP3", "mp3"},
        {"/m/a#1.mp3", "file:///m/a%231.mp3", "a#1.mp3", "mp3"},
        {"/m/50%/x?y&z=1.wav", "file:///m/50%25/x%3Fy%26z%3D1.wav", "x?y&z=1.wav", "wav"},
        {"/a.b/clip", "file:///a.b/clip", "clip", ""},
        {"/v/caf\xC3\xA9.mkv", "file:///v/caf%C3%A9.mkv", "caf\xC3\xA9.mkv", "mkv"},
        {"/w/a\\b.ogg", "file:///w/a%5Cb.ogg", "a\\b.ogg", "ogg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inserts::file_link(c.path), c.link) << c.path;
        EXPECT_EQ(inserts::file_name_of(c.path), c.name) << c.path;
        EXPECT_EQ(inserts::extension_of(c.path), c.extension) << c.path;
    }
    // A relative path is taken from the working folder.
    EXPECT_EQ(inserts::file_link("rel x.mp3"),
              "file://" + kstv::platform::percent_encode(std::filesystem::current_path().string(), "/") + "/rel%20x.mp3");
}

TEST_F(TextInsertsTest, MediaFilesBecomeLinkedLabels) {
    // The blank and the "#" both need encoding, so a link built from the raw path would not match.
    const std::string folder = temp.str() + "/my files/a#1";
    std::filesystem::create_directories(folder);
    // The capital extension and the file without one test how the label is chosen: the first is
    // audio, the second falls under video.
    const std::string clip = folder + "/CLIP.MP3", movie = folder + "/film", picture = folder + "/x.png";
    std::ofstream(clip) << "id3";
    std::ofstream(movie) << "moov";
    // Four opaque red pixels, saved below as a real 2 x 2 PNG.
    const std::vector<uint32_t> red(4, 0xFFFF0000);
    ASSERT_EQ(kstv_ui_image_save_png(picture.c_str(), red.data(), 2, 2, 0), KSTV_OK);
    const std::string link = "file://" + kstv::platform::percent_encode(folder, "/") + "/CLIP.MP3";
    // The expected link is built with the library's own encoder, so its result is checked once
    // against a literal.
    EXPECT_THAT(link, HasSubstr("/my%20files/a%231/CLIP.MP3"));
    const struct {
        const char* command;
        std::string file;
        std::string label;
        std::string target;
        int language = 2;  // 1 Spanish, 2 English
    } cases[] = {
        {"ins.avmedia", clip, "[Audio: CLIP.MP3]", link},
        {"ins.media", clip, "[Media: CLIP.MP3]", link},
        {"ins.avmedia", movie, "[Video: film]", "file://" + kstv::platform::percent_encode(movie, "/")},
        {"ins.avmedia", clip, "[Audio: CLIP.MP3]", link, 1},
        {"ins.media", clip, "[Medio: CLIP.MP3]", link, 1},
    };
    // The language changes the word in the label, "Media" or "Medio", but not the address behind
    // it.
    for (const auto& c : cases) {
        e->language_mode = c.language;
        text({"ab"});
        select(0, 0, 0, 2);  // replaced by the label
        const auto dialogs = run(c.command, {pick_file(c.file)});
        // Needed before dialogs[0] is read.
        ASSERT_FALSE(dialogs.empty());
        // rfind with position 0 tests for a prefix: the window class is compared and the title
        // after the bar is left open.
        EXPECT_EQ(dialogs[0].rfind("KestovaFileWindow|", 0), 0u) << dialogs[0];
        EXPECT_EQ(paras(), std::vector<std::string>{c.label}) << c.command;
        // The link covers the whole label, brackets included.
        for (int32_t o = 0; o < static_cast<int32_t>(c.label.size()); ++o)
            ASSERT_EQ(e->char_fmt_at(0, o).link.str(), c.target) << c.command << " " << o;
        EXPECT_FALSE(e->has_selection());
    }
    // A picture chosen for audio or video is refused; the media command inserts it as a picture.
    e->language_mode = 2;
    text({"ab"});
    // Two answers are needed: the file, then the message that refuses it.
    auto dialogs = run("ins.avmedia", {pick_file(picture), DialogScript::accept()});
    EXPECT_EQ(dialogs.back(), "KestovaPromptWindow|Insert Audio or Video");
    EXPECT_EQ(paras(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(e->images.empty());
    // The selection-free text stays as it was and the picture goes into the image list.
    run("ins.media", {pick_file(picture)});
    EXPECT_EQ(paras(), std::vector<std::string>{"ab"});
    ASSERT_EQ(e->images.size(), 1u);
    EXPECT_EQ(e->images[0].px_width, 2);
    // A cancelled dialog does nothing.
    run("ins.avmedia", {DialogScript::cancel()});
    run("ins.media", {DialogScript::cancel()});
    // Still the text from before the two cancelled dialogs.
    EXPECT_EQ(paras(), std::vector<std::string>{"ab"});
}

}  // namespace
}  // namespace kestova::writer::test
