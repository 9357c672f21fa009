// IMAGE through the host service: the option text read from the end, the checks of a source, the
// download from a local HTTPS server into the process's private folder, local files read without
// blocking, the caps, and the picture placed (and replaced) at the asking cell.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "assist_fixture.hpp"
#include "host_service.hpp"
#include "kstv_ui.h"
#include "link_checks.hpp"
#include "support/http_file_server.hpp"
#include "support/test_certificate.hpp"
#include "test_trust.hpp"

namespace kestova::calc::test {
namespace {

using kstv::test::HttpFileServer;
using kstv::test::Route;

// Checks IMAGE from its smallest steps up to a finished picture. Plain functions come first:
// parsing the option text, validating a source, naming a temporary file and reading a local one.
// The fixture tests then set a formula in a cell and use paint_until to wait for it to leave
// #BUSY!, when it shows either its alt text or a #CONNECT! message. Results are read from the
// grid's objects, its undo stack, the server's list of requested paths and the shared service
// registry, whose fields are read under its mutex.
TEST(ImageOption, ReadFromTheEnd) {
    struct Case {
        const char* source;
        const char* option;
        // The text before the last five parts, bars included. With fewer than six parts it is the
        // first part alone, so "x|y|1|2|3" gives "x".
        const char* explicit_alt;
        // What the cell shows: the explicit text or, when that is empty, the source's name after
        // its last slash without query and fragment. A source that ends in its slash is shown
        // whole.
        const char* shown_alt;
        // Zero-based target cell. -1 stands for a missing or unreadable number, and each of the
        // two falls back alone: "99999999999|1" gives column -1 but row 1.
        int32_t col, row;
        // Both are 0 unless the mode is 3 and both sides are usable. One bad side drops the other
        // too, so height 0 with width 300 gives 0 and 0.
        float width, height;
    };
    // The last five parts are mode, height, width, column and row. In "a|b|c|3|50|300|0|0" they
    // are 3, 50, 300, 0 and 0, which leaves "a|b|c" as the text. Height stands before width in the
    // option, while the expected values here list width first.
    const Case cases[] = {
        {"https://h/p/pic.png?x=1#f", "|0|0|0|1|1", "", "pic.png", 1, 1, 0, 0},
        {"C:\\fotos\\gato.jpg", "alt|0|0|0|4|9", "alt", "alt", 4, 9, 0, 0},
        {"p.png", "a|b|c|3|50|300|0|0", "a|b|c", "a|b|c", 0, 0, 300, 50},  // bars inside the text
        {"p.png", "|3|5000|300|0|0", "", "p.png", 0, 0, 0, 0},           // a side above 4096
        {"p.png", "|3|0|300|0|0", "", "p.png", 0, 0, 0, 0},
        {"p.png", "|2|50|300|0|0", "", "p.png", 0, 0, 0, 0},              // only mode 3 sizes
        {"p.png", "| 3|+50| 300|  7|-2", "", "p.png", 7, -2, 300, 50},
        {"p.png", "|3|50x|300|1|1", "", "p.png", 1, 1, 0, 0},             // not read to its end
        {"p.png", "|0|0|0|99999999999|1", "", "p.png", -1, 1, 0, 0},      // beyond int32
        {"p.png", "just alt", "just alt", "just alt", -1, -1, 0, 0},
        {"p.png", "x|y|1|2|3", "x", "x", -1, -1, 0, 0},                    // five parts: part 1 alone
        {"p.png", "", "", "p.png", -1, -1, 0, 0},
        {"/", "|0|0|0|0|0", "", "/", 0, 0, 0, 0},                         // no name after the slash
        {"https://h/", "|0|0|0|0|0", "", "https://h/", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ImageRequest r = read_image_request(c.source, c.option);
        EXPECT_EQ(r.explicit_alt, c.explicit_alt) << c.option;
        EXPECT_EQ(r.shown_alt, c.shown_alt) << c.option;
        EXPECT_EQ(r.col, c.col) << c.option;
        EXPECT_EQ(r.row, c.row) << c.option;
        EXPECT_EQ(r.custom_width, c.width) << c.option;
        EXPECT_EQ(r.custom_height, c.height) << c.option;
    }
    // The scheme is compared without regard to case, and only http and https make a source a URL;
    // ftp does not.
    EXPECT_TRUE(read_image_request("HTTPS://h/p.png", "").is_url);
    EXPECT_TRUE(read_image_request("hTtP://h/p.png", "").is_url);
    EXPECT_FALSE(read_image_request("ftp://h/p.png", "").is_url);
}

TEST(ImageOption, HostileOptionsEndQuickly) {
    // 1,048,576 bars make 1,048,577 empty parts. Taking the last five away leaves 1,048,572 parts,
    // joined by 1,048,571 bars, which is the expected length of 2^20 - 5. The size also makes a
    // parser that rescans the text for each bar visibly slow.
    const std::string bars(1 << 20, '|');
    const ImageRequest r = read_image_request("p.png", bars);
    EXPECT_EQ(r.explicit_alt, std::string((1 << 20) - 5, '|'));
    EXPECT_EQ(r.col, -1);
    // The length is given because a plain literal would end at its zero byte: 3 bytes of text and
    // 10 of numbers make 13. The zero byte must survive in the alt text.
    const ImageRequest nul = read_image_request("p.png", std::string("a\0b|0|0|0|1|1", 13));
    EXPECT_EQ(nul.explicit_alt, std::string("a\0b", 3));
}

TEST(LinkChecks, CharactersAndSchemes) {
    EXPECT_TRUE(validate_request("https://example.com/a?b=c"));
    // The bytes of a UTF-8 letter lie above 0x7F and are negative in a signed char, so a signed
    // comparison with 0x20 would refuse them as control characters.
    EXPECT_TRUE(validate_request("https://ex.com/\xC3\xB1"));
    // 2048 bytes is the longest accepted request, and this check asks for no scheme; validate_url
    // is the one that looks at it.
    EXPECT_TRUE(validate_request(std::string(2048, 'a')));
    EXPECT_FALSE(validate_request(std::string(2049, 'a')));
    EXPECT_FALSE(validate_request(""));
    // The expected result is computed for each entry: false for every one except the last, which
    // must be accepted.
    for (const char* bad : {"a\"b", "a$b", "a&b", "a'b", "a;b", "a<b", "a>b", "a\\b", "a`b", "a|b", "a\tb", "a\x7f"})
        EXPECT_EQ(validate_request(bad), std::string(bad) == "a\x7f") << bad;  // DEL is not below 0x20
    for (const char* good : {"http://x", "HTTPS://x", "mailto:a@b", "FTP://x"}) EXPECT_TRUE(validate_url(good)) << good;
    // The scheme must stand at the very start with its full separator, so a leading blank, a
    // single slash and a bare "http" all fail.
    for (const char* bad : {"file:///etc/passwd", "https:/x", "http", "javascript:x", " https://x"})
        EXPECT_FALSE(validate_url(bad)) << bad;
}

TEST(ImageFiles, TempNameAndHash) {
    // Empty input returns the hash's starting value unchanged; "a" adds one round of xor and
    // multiply.
    EXPECT_EQ(fnv1a_64(""), 14695981039346656037ull);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
    int sheet = 0;
    // Process id, sheet address and key hash are joined in the name, so the same key in another
    // live sheet or process gets another file. The sheet pointer serves as a number only, which is
    // why the address of an int will do.
    const std::string name = image_temp_name("k", &sheet);
    EXPECT_EQ(name, "kestova_calc_img_" + std::to_string(::getpid()) + "_" +
                        std::to_string(reinterpret_cast<uintptr_t>(&sheet)) + "_" + std::to_string(fnv1a_64("k")) + ".img");
}

TEST(ImageFiles, OnlyRegularFilesOfAtMost64MiBAreRead) {
    kstv::test::TempDir dir;
    const std::string fifo = (dir / "f").string(), big = (dir / "big").string(), small = (dir / "s").string();
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        // The inner block closes the stream, so the whole size is on disk before the file is read.
        std::ofstream out(big, std::ios::binary);
        out.seekp(64ll * 1024 * 1024);
        out.put('x');  // 64 MiB + 1, sparse
    }
    kstv::test::write_text(small, "abc");
    std::string bytes;
    EXPECT_TRUE(read_picture_file(small, bytes));
    EXPECT_EQ(bytes, "abc");
    for (const std::string& refused : {fifo, big, dir.str(), std::string("/dev/zero"), (dir / "missing").string()}) {
        EXPECT_FALSE(read_picture_file(refused, bytes)) << refused;
        // The buffer still held "abc" when the first refused file was tried, so this also proves
        // that a failure clears what was there before.
        EXPECT_TRUE(bytes.empty());
    }
}

// A PNG made by the toolkit's own encoder.
std::string png_bytes(int32_t width, int32_t height, uint32_t colour) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    size_t size = 0;
    // The encoder runs twice: without a buffer it only reports the size needed, then it fills a
    // buffer of that size. The string is finally cut to the size reported by the second call.
    kstv_ui_image_encode_png(pixels.data(), width, height, 0, nullptr, &size);
    std::string out(size, '\0');
    EXPECT_EQ(kstv_ui_image_encode_png(pixels.data(), width, height, 0, out.data(), &size), KSTV_OK);
    out.resize(size);
    return out;
}

class ImageService : public AssistTest {
protected:
    ImageService()
        : certificate(std::vector<std::string>{"pics.test"}, certs.str()), https(&certificate) {}
    void SetUp() override {
        AssistTest::SetUp();
        kestova::net::TestTrust trust;
        trust.ca_file = certificate.ca_file();
        trust.connect_to.push_back("pics.test:" + std::to_string(https.port()) + ":127.0.0.1:" +
                                   std::to_string(https.port()));
        kestova::net::set_test_trust(trust);
        ASSERT_TRUE(grid.init(false));
    }
    void TearDown() override {
        // The trust settings live outside the fixture, so they are cleared here or a later test
        // would inherit them.
        kestova::net::clear_test_trust();
        AssistTest::TearDown();
    }
    // No job object in the registry means that no picture is being fetched or read.
    bool image_idle() {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        return !registry.image_job;
    }
    std::string image_folder() {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        return registry.image_folder;
    }
    // Files named like a download left anywhere under the test's temporary folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of a name, so this is a
        // prefix test.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.str()))
            if (entry.path().filename().string().rfind("kestova_calc_img_", 0) == 0) out.push_back(entry.path());
        return out;
    }
    // The second argument is pasted in as it stands and must bring its own comma: source "s" with
    // ",\"alt\"" gives =IMAGE("s","alt").
    std::string formula(const std::string& source, const std::string& more = "") {
        return "=IMAGE(\"" + source + "\"" + more + ")";
    }
    std::string url(const std::string& path) { return https.url("pics.test", path); }

    // Keep this order of members: the certificate is written into certs, and the server holds a
    // pointer to the certificate. Destruction runs backwards, so the grid goes first and the
    // server ends before its certificate.
    kstv::test::TempDir certs;
    kstv::test::TestCertificate certificate;
    HttpFileServer https;
    CellGrid grid;
};

TEST_F(ImageService, AnHttpsPictureIsPlacedAtItsCellOnce) {
    https.set_route("/img/pic.png?size=2", Route::file(png_bytes(400, 100, 0xFF336699)));
    set(grid, "B2", formula(url("/img/pic.png?size=2")));
    EXPECT_EQ(cell(grid, "B2"), "#BUSY!");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "B2") == "pic.png"; }));
    ASSERT_EQ(grid.objects.size(), 1u);
    const DrawObject& picture = grid.objects[0];
    EXPECT_EQ(picture.col, 1);
    EXPECT_EQ(picture.row, 1);
    EXPECT_EQ(picture.pixel_width, 400);
    EXPECT_EQ(picture.pixel_height, 100);
    // The scale is the smaller of 200/400 and 150/100, so 0.5, which turns 400 x 100 into 200 x
    // 50.
    EXPECT_FLOAT_EQ(picture.width, 200);  // fitted into 200 x 150, never enlarged
    EXPECT_FLOAT_EQ(picture.height, 50);
    EXPECT_EQ(picture.uri, "=IMAGE " + url("/img/pic.png?size=2"));
    EXPECT_TRUE(picture.framed);
    ASSERT_TRUE(picture.pixels);
    EXPECT_EQ(picture.pixels->at(0), 0xFF336699u);
    // Taken after the first picture was placed, so the later comparison counts the replacement
    // alone.
    const size_t undo_depth = grid.undo_stack.size();

    // The formula is evaluated again with its result already known. A second object or a second
    // requested path would mean that the finished result was not reused.
    kstv_sheet_recalc_volatiles(grid.sheet);
    grid.paint(nullptr, 0, 0, 800, 600, 1.0f);
    EXPECT_EQ(cell(grid, "B2"), "pic.png");
    EXPECT_EQ(grid.objects.size(), 1u);  // no second picture
    EXPECT_EQ(https.requested_paths().size(), 1u);
    EXPECT_TRUE(leftovers().empty());
    const std::string folder = image_folder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link in the folder's place is not judged by
    // its target's mode.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another source at the same cell replaces the picture as one undo step.
    https.set_route("/b.png", Route::file(png_bytes(10, 10, 0xFF00FF00)));
    set(grid, "B2", formula(url("/b.png"), ",\"other\""));
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "B2") == "other"; }));
    ASSERT_EQ(grid.objects.size(), 1u);
    EXPECT_EQ(grid.objects[0].uri, "=IMAGE " + url("/b.png"));
    // A 10 x 10 picture already fits and would stay at 10, but the lower limit raises it.
    EXPECT_FLOAT_EQ(grid.objects[0].width, 24);  // never below 24
    EXPECT_EQ(grid.undo_stack.size(), undo_depth + 1);  // the replacement's own step
    grid.undo();
    ASSERT_EQ(grid.objects.size(), 1u);
    EXPECT_EQ(grid.objects[0].uri, "=IMAGE " + url("/img/pic.png?size=2"));
}

TEST_F(ImageService, CustomSizeAndAPictureForAnotherSheet) {
    https.set_route("/c.png", Route::file(png_bytes(20, 20, 0xFFFF0000)));
    set(grid, "A1", formula(url("/c.png"), ",\"c\",3,50,300"));
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "c"; }));
    ASSERT_EQ(grid.objects.size(), 1u);
    // The option gives mode 3, height 50 and width 300. The size is taken as asked: neither the
    // 200 x 150 box nor the picture's square shape changes it.
    EXPECT_FLOAT_EQ(grid.objects[0].width, 300);
    EXPECT_FLOAT_EQ(grid.objects[0].height, 50);

    // Finished while its sheet is not the active one: into that sheet's own list, no undo step.
    grid.add_sheet();
    ASSERT_EQ(grid.active_sheet, 1);
    // The new sheet is now the active one, so the formula is written straight into the first
    // sheet's engine handle. Column 0 and row 4 are cell A5.
    kstv_sheet* first = grid.sheets[0]->sheet;
    https.set_route("/d.png", Route::file(png_bytes(30, 30, 0xFF0000FF)));
    const size_t undo_depth = grid.undo_stack.size();
    kstv_sheet_set_cell(first, 0, 4, formula(url("/d.png")).c_str(), nullptr);
    // Two objects are expected because the picture of /c.png is already in that sheet's list.
    ASSERT_TRUE(paint_until(grid, [&] { return image_idle() && grid.sheets[0]->objects.size() == 2; }));
    EXPECT_EQ(grid.sheets[0]->objects[1].row, 4);
    EXPECT_TRUE(grid.objects.empty());
    EXPECT_EQ(grid.undo_stack.size(), undo_depth);
}

TEST_F(ImageService, RejectedSourcesShowTheirTextWithoutAJob) {
    struct Case {
        std::string formula, shown;
    };
    const Case cases[] = {
        {formula("ftp://h/p.png", ",\"alt\""), "alt"},
        {formula("ftp://h/p.png"), "ftp://h/p.png"},
        {formula("mailto:a@b.c"), "mailto:a@b.c"},
        {formula(url("/x.png?a=1;b")), url("/x.png?a=1;b")},  // a character of validate_request
        {formula("file:///etc/passwd", ",\"f\""), "f"},
        {"=IMAGE(REPT(\"a\",2049),\"long\")", "long"},
    };
    for (const Case& c : cases) {
        set(grid, "C3", c.formula);
        EXPECT_EQ(cell(grid, "C3"), c.shown) << c.formula;
        // Asked straight after the cell is set, with no painting between, so a job that had been
        // started would still be seen.
        EXPECT_TRUE(image_idle()) << c.formula;
    }
    EXPECT_TRUE(https.requested_paths().empty());
    EXPECT_TRUE(grid.objects.empty());
}

TEST_F(ImageService, UnusableFilesFailInBoundedTimeAndLeaveNothing) {
    kstv::test::TempDir dir;
    const std::string fifo = (dir / "f").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (dir / "big.png").string();
    // The same 8000 x 6000 picture is tried from disk and from the server, so both ways in must
    // apply the limit on pixels.
    kstv::test::write_text(big, png_bytes(8000, 6000, 0xFF808080));  // 48,000,000 pixels
    https.set_route("/big.png", Route::file(kstv::test::read_text(big)));
    // One byte more than the 64 MiB that a picture may have.
    https.set_route("/huge.png", Route::generated(64ull * 1024 * 1024 + 1));
    https.set_route("/gone.png", Route::error(404));
    struct Case {
        std::string source, shown;
    };
    const Case cases[] = {
        {big, "#CONNECT! big.png"},
        {"/dev/zero", "#CONNECT! zero"},
        {fifo, "#CONNECT! f"},
        {url("/big.png"), "#CONNECT! big.png"},
        {url("/huge.png"), "#CONNECT! huge.png"},
        {url("/gone.png"), "#CONNECT! gone.png"},
        {(dir / "missing.png").string(), "#CONNECT! missing.png"},
    };
    const auto started = std::chrono::steady_clock::now();
    std::string folder;
    {
        // A grid of its own, destroyed at the end of this block, so that the test can still look
        // for the folder afterwards.
        CellGrid local;
        ASSERT_TRUE(local.init(false));
        int row = 0;
        for (const Case& c : cases) {
            const std::string a1 = "D" + std::to_string(++row);
            set(local, a1.c_str(), formula(c.source));
            // Waiting for the registry to be idle as well keeps one case's job from running into
            // the next. Seven cases of up to 30 seconds could take 210, so the 120-second check
            // below is the tighter limit.
            EXPECT_TRUE(paint_until(local, [&] { return cell(local, a1.c_str()) != "#BUSY!" && image_idle(); },
                                    std::chrono::milliseconds(30000)))
                << c.source;
            EXPECT_EQ(cell(local, a1.c_str()), c.shown) << c.source;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
        EXPECT_TRUE(local.objects.empty());
        EXPECT_TRUE(leftovers().empty());
        folder = image_folder();
        // The last check would also pass if no folder had ever been made, so this one proves that
        // there was one.
        EXPECT_FALSE(folder.empty());
    }
    // The grid's end removes the private folder with what it holds.
    EXPECT_FALSE(kstv::test::path_exists(folder));
}

TEST_F(ImageService, AFailedPictureIsTriedAgainAMinuteLater) {
    https.set_route("/late.png", Route::error(503));
    set(grid, "E1", formula(url("/late.png")));
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "E1") == "#CONNECT! late.png"; }));
    https.set_route("/late.png", Route::file(png_bytes(5, 5, 0xFF000000)));
    // The route works by now, but the failure is still remembered. #BUSY! in the next check would
    // mean that a new download had begun too early.
    kstv_sheet_recalc_volatiles(grid.sheet);
    EXPECT_EQ(cell(grid, "E1"), "#CONNECT! late.png");
    // Moves the test's clock instead of waiting. The recalculation after it is what asks for the
    // picture again.
    test_clock() += kServiceRetryMs;
    kstv_sheet_recalc_volatiles(grid.sheet);
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "E1") == "late.png"; }));
    EXPECT_EQ(grid.objects.size(), 1u);
}

TEST_F(ImageService, TwoPicturesRunOneAfterTheOther) {
    https.set_route("/one.png", Route::file(png_bytes(8, 8, 0xFF111111)));
    https.set_route("/two.png", Route::file(png_bytes(8, 8, 0xFF222222)));
    set(grid, "A1", formula(url("/one.png")));
    set(grid, "A2", formula(url("/two.png")));
    EXPECT_EQ(cell(grid, "A2"), "#BUSY!");
    ASSERT_TRUE(paint_until(grid, [&] { return cell(grid, "A1") == "one.png" && cell(grid, "A2") == "two.png"; }));
    // One entry for each source, in the order the cells were set: the second was neither fetched
    // first nor fetched twice.
    EXPECT_EQ(https.requested_paths(), (std::vector<std::string>{"/one.png", "/two.png"}));
    EXPECT_EQ(grid.objects.size(), 2u);
}

}  // namespace
}  // namespace kestova::calc::test
