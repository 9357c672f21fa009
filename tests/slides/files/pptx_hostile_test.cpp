// Hostile packages, made from a deck our writer saved and rewritten through libzip: a slide list
// of millions of entries, a table declaring 65536 x 65536 cells, a picture whose header claims
// 40000 x 40000 pixels, and damaged parts. Each gives a clear outcome: refused with the deck and
// history unchanged, or opened without the bad element.
#include <zlib.h>

#include <chrono>
#include <cmath>

#include "files_support.hpp"

namespace kestova::slides::test {
namespace {

using HostilePptx = WindowTest;

// A small deck saved by the program, as libzip entries.
std::map<std::string, std::string> saved_deck(MainWindow& w, const std::string& path, const Presentation& deck) {
    // The window does the saving, so its own deck is set aside and put back afterwards. Tests can
    // thus make their packages first and still find the deck they started with.
    const Presentation keep = w.deck;
    w.deck = deck;
    // The save has to be finished before the window's deck is put back and the package is read.
    w.export_pptx(path)->wait();
    w.deck = keep;
    return zip_entries(path);
}

Presentation deck_with(int slides) {
    Presentation d;
    for (int i = 0; i < slides; ++i) {
        d.add_blank_slide();
        d.slides.back().boxes.push_back(
            make_text_box(0.1f, 0.05f, 0.8f, 0.15f, "Slide " + std::to_string(i + 1), 0, true, 0, 0));
    }
    return d;
}

// Replaces everything inside the element `tag` (its first occurrence), in place: the new
// content may be hundreds of megabytes.
void replace_element(std::string& xml, const std::string& tag, const std::string& inner) {
    // The search takes the first place where the name begins, so a tag that starts another tag's
    // name could match the longer one. Text after the opening tag is replaced and its attributes
    // stay: <a x="1">old</a> with "new" becomes <a x="1">new</a>.
    const size_t open = xml.find("<" + tag);
    const size_t close = xml.find("</" + tag + ">", open);
    // An element that is missing or has no closing tag leaves the text as it was.
    if (open == std::string::npos || close == std::string::npos) return;
    const size_t body = xml.find('>', open) + 1;
    xml.replace(body, close - body, inner);
}

std::string first_element(const std::string& xml, const std::string& tag) {
    const size_t open = xml.find("<" + tag);
    if (open == std::string::npos) return {};
    // The element is taken to be self-closing: the text runs to the next "/>", whose two
    // characters are included. An element with content would be cut at the end of its first empty
    // child.
    const size_t end = xml.find("/>", open);
    return xml.substr(open, end + 2 - open);
}

// Counts on what the caller prepared: an open deck of one slide and exactly one undo step. A
// refused open that added a step or cleared the history would change the last count.
void expect_untouched(const MainWindow& w, const std::string& notes, const std::string& path) {
    EXPECT_EQ(w.deck.slides.size(), 1u);
    EXPECT_EQ(w.deck.slides[0].notes, notes);
    EXPECT_EQ(w.file_path, path);
    EXPECT_EQ(w.undo_stack.size(), 1u);
}

TEST_F(HostilePptx, MillionsOfListedSlidesAreRefusedWithoutMakingThem) {
    auto entries = saved_deck(w, at("base.pptx"), deck_with(1));
    std::string& pres = entries["ppt/presentation.xml"];
    // The space after the name matters: without it the search would stop at the enclosing
    // p:sldIdLst, which begins with the same letters.
    const std::string entry = first_element(pres, "p:sldId ");
    ASSERT_FALSE(entry.empty()) << pres;
    std::string list;
    // Reserving once avoids repeated growth and copying. An entry of 30 bytes, for instance, makes
    // a list of 150 million bytes.
    list.reserve(entry.size() * 5000000);
    for (int i = 0; i < 5000000; ++i) list += entry;
    replace_element(pres, "p:sldIdLst", list);
    list.clear();
    // clear alone keeps the memory, so the string is also asked to shrink before the package is
    // written and opened.
    list.shrink_to_fit();
    const std::string path = at("five-million.pptx");
    ASSERT_TRUE(write_zip(path, entries));
    // Frees the enlarged part before the open. It also ends the life of pres, which refers into
    // this map and must not be used from here on.
    entries.clear();
    // The repeated entry compresses so well that the file stays under 1 MiB, so a limit on the
    // size of the file would not notice the list.
    EXPECT_LT(fs::file_size(path), 1u << 20);

    w.file_path = at("mine.pptx");
    // One undo step and a changed note mark the open deck, so that expect_untouched can tell it
    // from a replaced one.
    w.push_undo();
    w.deck.slides[0].notes = "mine";
    LogCapture log;
    Dialogs dialogs;
    // The limit on time is generous for slow machines; it is there to notice an importer that
    // builds the slides before it counts them.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(w.open_presentation_file(path));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(120));
    EXPECT_NE(log.text().find("slides: import pptx failed: too many slides (2)"), std::string::npos) << log.text();
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Open"});
    expect_untouched(w, "mine", at("mine.pptx"));
}

TEST_F(HostilePptx, AHugeTableNeverReachesTheDeckAndTheRestOpens) {
    Presentation d = deck_with(2);
    // A real table of one cell is saved first, so the frame around it is what our writer produces;
    // just the grid and the rows are exchanged afterwards.
    Table t;
    t.rows = 1;
    t.cols = 1;
    t.cells.resize(1);
    t.cells[0].text = "tiny";
    d.slides[1].tables.push_back(t);
    auto entries = saved_deck(w, at("base.pptx"), d);
    std::string& slide = entries["ppt/slides/slide2.xml"];
    const size_t grid = slide.find("<a:tblGrid>");
    // The cut runs from the start of the grid to just before the table's closing tag, which keeps
    // the surrounding XML well-formed.
    const size_t grid_end = slide.find("</a:tbl>", grid);
    ASSERT_NE(grid, std::string::npos) << slide;
    std::string huge = "<a:tblGrid>";
    // 65536 columns and as many rows make 4,294,967,296 cells, though not one cell is written.
    // That product is exactly 2 to the power of 32, so in 32 bits it would wrap to 0 and slip
    // under a limit.
    for (int i = 0; i < 65536; ++i) huge += "<a:gridCol w=\"10\"/>";
    huge += "</a:tblGrid>";
    for (int i = 0; i < 65536; ++i) huge += "<a:tr h=\"10\"/>";
    slide = slide.substr(0, grid) + huge + slide.substr(grid_end);
    const std::string path = at("huge-table.pptx");
    ASSERT_TRUE(write_zip(path, entries));

    Dialogs dialogs;
    ASSERT_TRUE(w.open_presentation_file(path));
    ASSERT_EQ(w.deck.slides.size(), 2u);
    EXPECT_TRUE(w.deck.slides[1].tables.empty());
    // The title box on the same slide shows that dropping the table did not cost the slide its
    // other content.
    EXPECT_EQ(w.deck.slides[1].boxes.at(0).text, "Slide 2");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Partial import"});
    // The open deck no longer holds all that the file holds, and this flag is expected to be set
    // after such an import.
    EXPECT_TRUE(w.save_as_next);
}

std::string png_chunk(const char* type, const std::string& data) {
    std::string out;
    const uint32_t n = static_cast<uint32_t>(data.size());
    // PNG numbers are stored with the highest byte first, so the shift starts at 24: a length of
    // 13 becomes the bytes 0, 0, 0, 13. The length counts the data alone, not the type or the
    // checksum.
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((n >> s) & 0xFF);
    const std::string body = std::string(type, 4) + data;
    out += body;
    // The checksum covers the type and the data but not the length, which is why the two are
    // joined in body first.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                     static_cast<uInt>(body.size())));
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((crc >> s) & 0xFF);
    return out;
}

// A PNG whose header claims width x height, with a few bytes of image data.
std::string claimed_png(uint32_t width, uint32_t height) {
    std::string ihdr;
    for (const uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xFF);
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end. With the two 4-byte dimensions the header comes to the 13 bytes that PNG requires.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    // The chunks are well formed and their checksums are right, so a reader gets as far as the
    // claimed dimensions. The four letters in the data chunk are no compressed image, so no pixels
    // can come of it.
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", "xxxx") +
           png_chunk("IEND", "");
}

TEST_F(HostilePptx, PicturesThatCannotBeDecodedAreSkippedAndTheOpenGoesOn) {
    Presentation d = deck_with(2);
    Picture p;
    p.w = p.h = 0.2f;
    p.px_width = p.px_height = 2;
    // Four pixels for a picture of 2 x 2.
    p.pixels.assign(4, 0xFF00FF00);
    d.slides[0].pictures.push_back(p);
    d.slides[1].pictures.push_back(p);
    // This first save serves to obtain a PNG that the program itself wrote, which then becomes the
    // source of the background.
    const auto plain = saved_deck(w, at("plain.pptx"), d);
    // Slide 2 also on a picture background: the file's own PNG, written after the pictures.
    auto background = std::make_shared<Picture>(p);
    const std::string png = plain.at("ppt/media/image1.png");
    background->source = std::make_shared<const std::vector<uint8_t>>(png.begin(), png.end());
    background->source_ext = "png";
    d.slides[1].background_picture = background;
    const auto base = saved_deck(w, at("base.pptx"), d);
    std::vector<std::string> media;
    // The map is ordered by name, so the media entries come out in that order. The first belongs
    // to one of the slide pictures and the third is the background.
    for (const auto& [name, data] : base)
        if (name.rfind("ppt/media/", 0) == 0) media.push_back(name);
    // Two pictures and the background make three entries, although the pictures are equal. The
    // indexes 0 and 2 used below depend on this count.
    ASSERT_EQ(media.size(), 3u);
    ASSERT_TRUE(w.open_presentation_file(at("base.pptx")));
    // The undamaged package has to bring the background back; otherwise its absence further down
    // would prove nothing.
    ASSERT_NE(w.deck.slides[1].background_picture, nullptr);
    // 40000 x 40000 is 1.6 billion pixels, or 6.4 billion bytes at four bytes each. 8193 x 8192 is
    // one row of 8192 pixels more than a square of 8192. The cut to 20 bytes keeps the 8-byte
    // signature, the chunk's length and type and the width, and ends before the height.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"a header claiming 40000 x 40000", claimed_png(40000, 40000)},
                 {"a header claiming 8193 x 8192", claimed_png(8193, 8192)},
                 {"truncated bytes", claimed_png(2, 2).substr(0, 20)},
                 {"not an image", "GIF89a but not really"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the sound package, so damage does not add up from one case
        // to the next.
        auto entries = base;
        entries[media[0]] = c.bytes;
        const std::string path = at("pictures.pptx");
        ASSERT_TRUE(write_zip(path, entries));
        LogCapture log;
        ASSERT_TRUE(w.open_presentation_file(path));
        EXPECT_NE(log.text().find("slides: import pptx: undecodable png picture"), std::string::npos) << log.text();
        const size_t with_pictures = w.deck.slides[0].pictures.size() + w.deck.slides[1].pictures.size();
        // The sum over both slides is compared, so it does not matter which slide the damaged
        // entry belongs to: one of two pictures is lost.
        EXPECT_EQ(with_pictures, 1u);
        EXPECT_EQ(w.deck.slides[1].boxes.at(0).text, "Slide 2");
        EXPECT_NE(w.deck.slides[1].background_picture, nullptr);

        // The same bytes as the background: no background picture, everything else opens.
        entries = base;
        entries[media[2]] = c.bytes;
        ASSERT_TRUE(write_zip(path, entries));
        ASSERT_TRUE(w.open_presentation_file(path));
        EXPECT_EQ(w.deck.slides[1].background_picture, nullptr);
        // Now both pictures remain, which shows that the damaged entry was the background and not
        // a shared one.
        EXPECT_EQ(w.deck.slides[0].pictures.size() + w.deck.slides[1].pictures.size(), 2u);
        EXPECT_EQ(w.deck.slides[1].boxes.at(0).text, "Slide 2");
    }
}

TEST_F(HostilePptx, DamagedPackagesNeverCrashAndNeverHang) {
    const auto base = saved_deck(w, at("base.pptx"), deck_with(3));
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> cases;
    // Makes a copy of the sound package with one part exchanged. A part that the package lacks is
    // added instead, because the map's index operator creates it.
    auto with = [&](const std::string& what, const std::string& entry, const std::string& data) {
        auto e = base;
        e[entry] = data;
        cases.emplace_back(what, std::move(e));
    };
    with("presentation part not well-formed", "ppt/presentation.xml", "<p:presentation><p:sldIdLst>");
    with("presentation part empty", "ppt/presentation.xml", "");
    with("relationships not well-formed", "ppt/_rels/presentation.xml.rels", "<Relationships");
    // The length of 9 is needed because the first byte is zero: three binary bytes and the six
    // characters that follow. Without it the part would be empty and would repeat the case above.
    with("slide part binary", "ppt/slides/slide1.xml", std::string("\0\xff\xfe<p:sld", 9));
    with("deeply nested groups", "ppt/slides/slide2.xml",
         "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>" +
             [] {
                 std::string s;
                 // The groups are opened and not closed, so the part is also not well-formed. A
                 // reader meets the depth of 100000 before it comes to the first wrong closing
                 // tag, and one that recurses for each group could run out of stack.
                 for (int i = 0; i < 100000; ++i) s += "<p:grpSp>";
                 return s;
             }() +
             "</p:spTree></p:cSld></p:sld>");
    with("notes part not well-formed", "ppt/notesSlides/notesSlide1.xml", "<p:notes");
    with("core properties not well-formed", "docProps/core.xml", "<cp:coreProperties><dc:title>");
    for (const auto& [what, entries] : cases) {
        SCOPED_TRACE(what);
        const std::string path = at("damaged.pptx");
        ASSERT_TRUE(write_zip(path, entries));
        Dialogs dialogs;
        // An Enter stands ready for a message, should the case bring one up.
        dialogs.queue(enter());
        const bool opened = w.open_presentation_file(path);
        // Both outcomes are accepted, since some damage touches a part the deck can do without.
        // What counts is that the call returns, and that a deck it reports as opened has at least
        // one slide.
        if (opened) { EXPECT_GE(w.deck.slides.size(), 1u); }
    }
}

// Files that are no presentation at all, or no longer one: each refused with the "Open" message
// and its reason, the open deck, its path and its history as they were.
TEST_F(HostilePptx, AFailedOpenSaysWhyAndKeepsTheOpenDeck) {
    const auto base = saved_deck(w, at("base.pptx"), deck_with(2));
    const std::string whole = read_bytes(at("base.pptx"));
    // A zip keeps its directory at the end, so the first half of the file has entries but no
    // directory to find them by.
    write_bytes(at("truncated.pptx"), whole.substr(0, whole.size() / 2));
    write_bytes(at("empty.pptx"), "");
    write_bytes(at("text.pptx"), "just some words, not a package\n");
    // A proper zip with a content type list, but holding a word processing document: it has to be
    // told apart by its parts, not by its container.
    ASSERT_TRUE(write_zip(at("letter.pptx"),
                          {{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
                           {"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"}}));
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"truncated.pptx", "damaged"},          {"empty.pptx", "empty"},
        {"text.pptx", "not a presentation"},    {"letter.pptx", "not a presentation"},
        {"missing.pptx", "not found"},
    };
    w.file_path = at("mine.pptx");
    // Prepared once, before the loop: each refusal has to leave things as they are, so the undo
    // count must still be 1 after the fifth file.
    w.push_undo();
    w.deck.slides[0].notes = "mine";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Dialogs dialogs;
        LogCapture log;
        // No file named missing.pptx is written above, which makes that row the test of a path
        // that does not exist.
        EXPECT_FALSE(w.open_presentation_file(at(c.file)));
        EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Open"});
        EXPECT_NE(log.text().find(std::string("slides: open refused (") + c.reason + "): " + at(c.file)), std::string::npos)
            << log.text();
        expect_untouched(w, "mine", at("mine.pptx"));
    }
}

// A deck a hostile writer made: numbers far outside their ranges open clamped.
TEST_F(HostilePptx, OutOfRangeNumbersOpenClamped) {
    auto entries = saved_deck(w, at("base.pptx"), deck_with(1));
    std::string& slide = entries["ppt/slides/slide1.xml"];
    std::string points;
    // A million points, far more than the 4096 values expected after the import; the values
    // themselves run from 0 to 6.
    for (int i = 0; i < 1000000; ++i) points += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + std::to_string(i % 7) + "</c:v></c:pt>";
    const std::string box =
        "<p:sp><p:nvSpPr><p:cNvPr id=\"90\" name=\"x\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm "
        "rot=\"99999999999\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100000\" cy=\"100000\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>"
        "<a:p><a:pPr lvl=\"1000\"><a:buAutoNum type=\"arabicPeriod\" startAt=\"-5\"/></a:pPr><a:r><a:t>clamped</a:t></a:r>"
        "</a:p></p:txBody></p:sp><p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"91\" name=\"c\"/><p:cNvGraphicFramePr/>"
        "<p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100000\" cy=\"100000\"/></p:xfrm><a:graphic>"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId90\"/></a:graphicData></a:graphic>"
        "</p:graphicFrame>";
    // Inserted just before the end of the shape tree, so the new box comes after the deck's own
    // and is found with back() later.
    slide.insert(slide.find("</p:spTree>"), box);
    std::string& rels = entries["ppt/slides/_rels/slide1.xml.rels"];
    // The frame names its chart by rId90, and this entry leads from that id to the chart part.
    // Without it the frame would have no chart to load and the limit on values would go untested.
    rels.insert(rels.find("</Relationships>"),
                "<Relationship Id=\"rId90\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
                "Target=\"../charts/chart9.xml\"/>");
    entries["ppt/charts/chart9.xml"] =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea><c:barChart>"
        "<c:barDir val=\"col\"/><c:ser><c:val><c:numLit><c:ptCount val=\"1000000\"/>" + points +
        "</c:numLit></c:val></c:ser></c:barChart></c:plotArea></c:chart></c:chartSpace>";
    // The text has been copied into the chart part, so this copy is no longer needed.
    points.clear();
    const std::string path = at("extremes.pptx");
    ASSERT_TRUE(write_zip(path, entries));
    ASSERT_TRUE(w.open_presentation_file(path));
    const Slide& s = w.deck.slides.at(0);
    const TextBox& b = s.boxes.back();
    EXPECT_EQ(b.text, "clamped");
    // Levels run from 0 to 8, so 1000 ends at 8. The numbering that asked to start at -5 starts at
    // 1.
    EXPECT_EQ(b.paragraph(0).level, 8);
    EXPECT_EQ(b.paragraph(0).start_at, 1);
    EXPECT_GE(b.rotation, 0);
    // The file gives angles in 60000ths of a degree and without a limit; the deck keeps them from
    // 0 up to, but not including, 360.
    EXPECT_LT(b.rotation, 360);
    ASSERT_EQ(s.charts.size(), 1u);
    ASSERT_EQ(s.charts[0].series.size(), 1u);
    // Values past the first 4096 are cut off, whatever count the file declares.
    EXPECT_EQ(s.charts[0].series[0].values.size(), 4096u);
    // It paints and saves like any other deck.
    w.request_repaint();
    kstv_ui_test_pump(20);
    w.export_pptx(at("extremes-saved.pptx"))->wait();
    EXPECT_TRUE(w.open_presentation_file(at("extremes-saved.pptx")));
    // Reading the saved file back shows that the cut series was written with a count that matches
    // its values.
    EXPECT_EQ(w.deck.slides.at(0).charts.at(0).series.at(0).values.size(), 4096u);
}

// Font sizes, rotations, levels and frames a saved deck edited by hand carries far outside the
// format's ranges: the deck opens with each inside its range, and the slide paints.
TEST_F(HostilePptx, FontSizesAndFramesOutsideTheirRangesOpenClampedAndPaint) {
    auto entries = saved_deck(w, at("base.pptx"), deck_with(1));
    std::string& slide = entries["ppt/slides/slide1.xml"];
    struct Size {
        const char* sz;
        float points;  // 0: the box's default
    };
    // The file counts font sizes in hundredths of a point, from 100 to 400000. So 99, or 0.99
    // points, rises to 1, and 400001 falls to 4000. Zero and negative sizes mean no size of their
    // own and become 0. The longest number does not fit in 32 bits and must still end at 4000, not
    // wrap.
    const Size sizes[] = {{"0", 0}, {"1", 1}, {"99", 1}, {"400000", 4000}, {"400001", 4000},
                          {"2147483647", 4000}, {"99999999999999", 4000}, {"-100", 0}};
    std::string boxes;
    // Shape ids count up from 100 to stay clear of the low ids in the saved slide.
    int id = 100;
    const auto box = [&](const std::string& xfrm, const std::string& paragraphs) {
        boxes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id++) +
                 "\" name=\"b\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" + xfrm +
                 "</p:spPr><p:txBody><a:bodyPr/>" + paragraphs + "</p:txBody></p:sp>";
    };
    const std::string small = "<a:xfrm><a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"914400\" cy=\"914400\"/></a:xfrm>";
    // Two runs of each size (the second bold, so that they stay two): the box takes the first.
    for (const Size& sz : sizes)
        box(small, "<a:p><a:r><a:rPr sz=\"" + std::string(sz.sz) + "\"/><a:t>a</a:t></a:r><a:r><a:rPr b=\"1\" sz=\"" +
                       std::string(sz.sz) + "\"/><a:t>b</a:t></a:r></a:p>");
    // One box gathers the extremes of a frame: an angle and an offset far below zero, a position
    // and width beyond what a float can hold, and a negative height. Its two paragraphs carry
    // levels below and above the range.
    box("<a:xfrm rot=\"-99999999999999\"><a:off x=\"-99999999999999999\" y=\"1e300\"/><a:ext cx=\"1e300\" "
        "cy=\"-914400\"/></a:xfrm>",
        "<a:p><a:pPr lvl=\"-7\" marL=\"-99999999999\" indent=\"99999999999999\"/><a:r><a:t>far</a:t></a:r></a:p>"
        "<a:p><a:pPr lvl=\"2147483647\"/><a:r><a:t>deep</a:t></a:r></a:p>");
    slide.insert(slide.find("</p:spTree>"), boxes);
    const std::string path = at("sizes.pptx");
    ASSERT_TRUE(write_zip(path, entries));
    ASSERT_TRUE(w.open_presentation_file(path));
    const Slide& s = w.deck.slides.at(0);
    // The deck's own title box comes first, then one box for each of the 8 sizes, then the box
    // with the extreme frame: 10 in all.
    ASSERT_EQ(s.boxes.size(), 1 + std::size(sizes) + 1);
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i].sz);
        // The offset of 1 skips the title box.
        const TextBox& b = s.boxes[1 + i];
        EXPECT_EQ(b.font_size, sizes[i].points);
        ASSERT_EQ(b.runs.size(), 2u);
        for (const TextRun& r : b.runs) EXPECT_EQ(r.font_size, sizes[i].points);
    }
    const TextBox& far = s.boxes.back();
    EXPECT_GE(far.rotation, 0);
    EXPECT_LT(far.rotation, 360);
    EXPECT_EQ(far.paragraph(0).level, 0);
    // The paragraphs are clamped each by itself: -7 rises to 0 in the first, 2147483647 falls to 8
    // in the second.
    EXPECT_EQ(far.paragraph(1).level, 8);
    // 1e300 is a valid double but becomes infinite as a float, so it has to be limited before it
    // is stored.
    for (const float v : {far.x, far.y, far.w, far.h}) EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_GE(far.w, 0);
    EXPECT_EQ(far.h, 0);
    // It paints, and a save writes every size back inside the format's range.
    w.request_repaint();
    kstv_ui_test_pump(20);
    w.export_pptx(at("sizes-saved.pptx"))->wait();
    const std::string saved = zip_entries(at("sizes-saved.pptx"))["ppt/slides/slide1.xml"];
    // Visits each size attribute in the saved slide. The leading space keeps out longer names that
    // end in the same letters, and the 5 added below skips the space, the name, the equals sign
    // and the quote.
    for (size_t at_sz = saved.find(" sz=\""); at_sz != std::string::npos; at_sz = saved.find(" sz=\"", at_sz + 1)) {
        const long value = std::atol(saved.c_str() + at_sz + 5);
        EXPECT_GE(value, 100);
        EXPECT_LE(value, 400000);
    }
}

// Spans, margins, sides, spacing and insets a hand edit pushed out of range, and a layout whose
// master is itself with its art in groups nested past any depth: the deck opens with each value
// inside its range, paints and saves.
TEST_F(HostilePptx, SpansSpacingInsetsAndLayoutsOutOfRangeOpenClamped) {
    auto entries = saved_deck(w, at("base.pptx"), deck_with(1));
    std::string& slide = entries["ppt/slides/slide1.xml"];
    const std::string xfrm = "<a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"914400\" cy=\"914400\"/>";
    // The pr argument has to close the start tag of a:tcPr itself. A plain cell therefore passes
    // ">" alone, while others put attributes before that sign and child elements after it.
    const auto cell = [](const std::string& attributes, const std::string& pr) {
        return "<a:tc " + attributes + "><a:txBody><a:bodyPr/><a:p><a:r><a:t>c</a:t></a:r></a:p></a:txBody><a:tcPr " + pr +
               "</a:tcPr></a:tc>";
    };
    slide.insert(
        slide.find("</p:spTree>"),
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"80\" name=\"t\"/><p:cNvGraphicFramePr/><p:nvPr/>"
        "</p:nvGraphicFramePr><p:xfrm>" + xfrm + "</p:xfrm><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid><a:gridCol w=\"1\"/>"
        "<a:gridCol w=\"1\"/></a:tblGrid><a:tr h=\"1\">" +
            cell("gridSpan=\"2147483647\" rowSpan=\"-5\"",
                 "marL=\"nan\" marR=\"1e300\" marT=\"-99\" marB=\"abc\" anchor=\"zz\"><a:lnL w=\"-1\"><a:solidFill>"
                 "<a:srgbClr val=\"FF0000\"/></a:solidFill></a:lnL><a:lnT w=\"1e300\"><a:solidFill><a:srgbClr "
                 "val=\"00FF00\"/></a:solidFill></a:lnT>") +
            cell("hMerge=\"1\" vMerge=\"true\"", ">") +
            "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>"
            // Grids of widths that are no numbers, huge or negative, and rows without heights.
            "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"82\" name=\"g\"/><p:cNvGraphicFramePr/><p:nvPr/>"
            "</p:nvGraphicFramePr><p:xfrm>" + xfrm + "</p:xfrm><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid><a:gridCol w=\"1e300\"/>"
            "<a:gridCol w=\"99999999999999999999\"/></a:tblGrid><a:tr>" + cell("", ">") + cell("", ">") +
            "</a:tr><a:tr h=\"-7\">" + cell("", ">") + cell("", ">") + "</a:tr></a:tbl></a:graphicData></a:graphic>"
            "</p:graphicFrame><p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"83\" name=\"h\"/><p:cNvGraphicFramePr/>"
            "<p:nvPr/></p:nvGraphicFramePr><p:xfrm>" + xfrm + "</p:xfrm><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tblGrid><a:gridCol w=\"nan\"/>"
            "<a:gridCol w=\"abc\"/><a:gridCol w=\"-914400\"/></a:tblGrid><a:tr h=\"inf\">" + cell("", ">") +
            "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>"
            "<p:sp><p:nvSpPr><p:cNvPr id=\"81\" name=\"b\"><a:hlinkClick r:id=\"rId404\"/></p:cNvPr><p:cNvSpPr "
            "txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>" + xfrm + "</a:xfrm></p:spPr><p:txBody><a:bodyPr "
            "lIns=\"-5\" tIns=\"abc\" rIns=\"1e30\" bIns=\"nan\"/><a:p><a:pPr><a:lnSpc><a:spcPct val=\"1e300\"/>"
            "</a:lnSpc><a:spcBef><a:spcPts val=\"99999999999\"/></a:spcBef><a:spcAft><a:spcPts val=\"-100\"/></a:spcAft>"
            "</a:pPr><a:r><a:rPr><a:hlinkClick r:id=\"rId404\"/></a:rPr><a:t>spaced</a:t></a:r></a:p></p:txBody></p:sp>");
    // The layout names itself as its master; its art sits 200 groups deep.
    std::string& layout = entries["ppt/slideLayouts/slideLayout1.xml"];
    std::string groups;
    // The groups are closed again further down, so this part is well-formed and its depth is the
    // one thing unusual about it.
    for (int i = 0; i < 200; ++i) groups += "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";
    groups += "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>" + xfrm +
              "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"123456\"/>"
              "</a:solidFill></p:spPr></p:sp>";
    for (int i = 0; i < 200; ++i) groups += "</p:grpSp>";
    layout.insert(layout.find("</p:spTree>"), groups);
    // The target is relative to the layout's own folder, so it leads back to the same part. A
    // loader that followed masters without noting where it had been would go round for good.
    entries["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster\" "
        "Target=\"slideLayout1.xml\"/></Relationships>";
    const std::string path = at("spans.pptx");
    ASSERT_TRUE(write_zip(path, entries));
    ASSERT_TRUE(w.open_presentation_file(path));
    const Slide& s = w.deck.slides.at(0);
    // In the order of their insertion: the table with the extreme spans, the one with huge widths,
    // and the one whose widths are not numbers.
    ASSERT_EQ(s.tables.size(), 3u);
    // Huge widths keep their shares inside the frame; widths and heights that are no numbers,
    // negative or missing split the table evenly.
    const Table& huge = s.tables[1];
    EXPECT_NEAR(huge.w, 914400.0f / static_cast<float>(w.deck.slide_width_emu), 1e-6) << "the frame's width";
    const std::vector<float> huge_columns = huge.column_starts(), huge_rows = huge.row_starts();
    // The starts include both edges, so two columns give three values, from 0 to 1.
    ASSERT_EQ(huge_columns.size(), 3u);
    // The inner border has to lie strictly inside the table: at 0 or 1 one of the columns would
    // have no width.
    EXPECT_TRUE(huge_columns[1] > 0 && huge_columns[1] < 1) << huge_columns[1];
    // One row has no height and the other has -7. Neither is usable, so both rows get half.
    EXPECT_EQ(huge_rows, (std::vector<float>{0, 0.5f, 1}));
    const Table& odd = s.tables[2];
    // "nan", "abc" and a negative width leave no share to go by, so the three columns get a third
    // each.
    EXPECT_EQ(odd.column_starts(), (std::vector<float>{0, 1 / 3.0f, 2 / 3.0f, 1}));
    EXPECT_EQ(odd.row_starts(), (std::vector<float>{0, 1}));
    EXPECT_EQ(odd.cells.size(), 3u);
    for (const Table& t : s.tables) {
        EXPECT_TRUE(std::isfinite(t.w) && t.w > 0 && std::isfinite(t.h) && t.h > 0) << t.w << " x " << t.h;
    }
    const TableCell& c = s.tables[0].cells.at(0);
    // The span of 2147483647 is cut to the two columns the grid has, and the row span of -5 rises
    // to 1, so that a cell covers at least itself.
    EXPECT_EQ(c.grid_span, 2) << "no wider than the table";
    EXPECT_EQ(c.row_span, 1);
    EXPECT_EQ(c.anchor, 0);
    // The flags are written as "1" and as "true" in the file; both spellings have to be read as
    // set.
    EXPECT_TRUE(s.tables[0].cells.at(1).h_merge);
    EXPECT_TRUE(s.tables[0].cells.at(1).v_merge);
    // The margins in the file were not a number, too large, negative and a word. Each has to end
    // between 0 and 1584 points, which is 22 inches. The comparison also fails for a value that is
    // not a number.
    for (const float v : c.margins) {
        EXPECT_TRUE(v >= 0 && v <= 1584) << v;
    }
    for (const float v : c.side_widths) {
        EXPECT_TRUE(v >= 0 && v <= 1584) << v;
    }
    const TextBox& b = s.boxes.back();
    ASSERT_EQ(b.text, "spaced");
    // The box still counts as having insets of its own, although each value given for them was
    // unusable or out of range.
    EXPECT_TRUE(b.has_insets);
    for (const float v : b.insets) {
        EXPECT_TRUE(v >= 0 && v <= 1584) << v;
    }
    // Spacing is given in hundredths of a point, so 99999999999 would be nearly a billion points;
    // it stops at 1584. The negative spacing after the paragraph becomes 0.
    EXPECT_NEAR(b.space_before, 1584, 1e-3);
    EXPECT_EQ(b.space_after, 0);
    // The line spacing is a multiple of the normal one, and the percentage of 1e300 stops at ten
    // times.
    EXPECT_NEAR(b.line_spacing, 10, 1e-3);
    EXPECT_TRUE(b.runs.empty() || b.runs[0].link.empty()) << "a link to no relationship is none";
    EXPECT_EQ(b.hyperlink, "");
    EXPECT_EQ(s.backdrop, 0);
    // The layout yields one backdrop, which the slide names by index 0, even though its chain of
    // masters leads back to itself.
    ASSERT_EQ(w.deck.backdrops.size(), 1u);
    EXPECT_TRUE(w.deck.backdrops[0].shapes.empty()) << "groups past the depth limit are not entered";
    w.request_repaint();
    kstv_ui_test_pump(20);
    w.export_pptx(at("spans-saved.pptx"))->wait();
    ASSERT_TRUE(w.open_presentation_file(at("spans-saved.pptx")));
    // The limited values have to survive a save and another open unchanged: the span stays at 2
    // and the spacing at 1584.
    EXPECT_EQ(w.deck.slides.at(0).tables.at(0).cells.at(0).grid_span, 2);
    EXPECT_NEAR(w.deck.slides.at(0).boxes.back().space_before, 1584, 1e-3);
}

}  // namespace
}  // namespace kestova::slides::test
