// The PDF of a deck another program wrote (pptxgenjs), in each of the six print layouts, as
// independent readers see it: every character and table cell (pdftotext), only embedded subset
// fonts with Unicode maps (pdffonts), the JPEG passed through and the PNG as Flate (pdfimages),
// the ellipse's own pixels (pdftoppm), and lines wrapped inside their box. Skipped without node
// or pptxgenjs (scripts/setup installs it into build-node/).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "files_support.hpp"
#include "kstv_pdf.h"
#include "paper/page_recording.hpp"
#include "pdf_layouts.hpp"
#include "support/build_paths.hpp"

namespace kestova::slides::test {
namespace {

// Turns a two-slide deck built by a node script into PDF and examines the result with outside
// command-line tools instead of the program's own code. The fixture draws the pictures, builds the
// deck and opens it. Three tests render straight to a file through layout_pdf; the last two go
// through the file.pdf command, its dialogs and the task workers. Those two need the workers
// started and the dialog answers queued before the command is sent.
std::string fixture_sources() { return std::string(KSTV_SOURCE_DIR); }
std::string fixture_modules() { return fixture_sources() + "/build-node/node_modules"; }

// Gives back the exit code with the tool's output; stderr is folded in, so a failure message
// reaches the test log. A code of -1 means that the pipe could not be opened or the process did
// not exit normally.
std::pair<int, std::string> run_checker(const std::string& command) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return {-1, out};
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    // pclose returns a wait status, not the exit code: on Linux an exit code of 1 arrives as 256
    // and is unpacked here.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Makes searches independent of where lines and pages break: "This long" and "paragraph" on two
// lines still join to Thislongparagraph. Only ASCII bytes are dropped, and these never occur
// inside a multibyte UTF-8 character, so other scripts survive.
std::string without_gaps(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\f') out += c;
    return out;
}

class PdfFixtureDeck : public WindowTest {
protected:
    void SetUp() override {
        if (std::system("command -v node >/dev/null 2>&1") != 0 || !fs::exists(fixture_modules() + "/pptxgenjs"))
            GTEST_SKIP() << "node or pptxgenjs (scripts/setup) is missing";
        WindowTest::SetUp();
        std::vector<uint32_t> pixels(64 * 48);
        // Three channels: x * 4 reaches 252 and y * 5 reaches 235, so each stays within its byte,
        // and the lowest byte is constant. The last pixel is 0xFFFCEB40.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                pixels[static_cast<size_t>(y * 64 + x)] =
                    0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 | 0x40;
        ASSERT_EQ(kstv_ui_image_save_png(at("picture.png").c_str(), pixels.data(), 64, 48, 0), KSTV_OK);
        ASSERT_EQ(kstv_ui_image_save_jpeg(at("picture.jpg").c_str(), pixels.data(), 64, 48, 0, 90), KSTV_OK);
        const auto [status, output] = run_checker("node '" + fixture_sources() + "/tests/slides/files/make_pdf_fixture_deck.mjs' '" +
                                          fixture_modules() + "' '" + at("deck.pptx") + "' '" + at("picture.png") + "' '" +
                                          at("picture.jpg") + "'");
        ASSERT_EQ(status, 0) << output;
        ASSERT_TRUE(w.open_presentation_file(at("deck.pptx")));
        ASSERT_EQ(w.deck.slides.size(), 2u);
    }

    // Needs no dialog or worker: the pages are recorded and written before it returns. The layout
    // number is part of the name, so the files of a loop do not overwrite each other.
    std::string layout_pdf(int32_t layout) {
        const std::vector<uint8_t> bytes = pages_pdf(w.record_print_pages(layout));
        const std::string path = at("layout" + std::to_string(layout) + ".pdf");
        write_bytes(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
};

TEST_F(PdfFixtureDeck, EveryLayoutShowsTheTextTheTableAndBothPictures) {
    const std::string jpeg = read_bytes(at("picture.jpg"));
    for (int32_t layout = 0; layout < kLayoutCount; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        const std::string path = layout_pdf(layout);
        const auto [checked, check] = run_checker("qpdf --check '" + path + "'");
        EXPECT_EQ(checked, 0) << check;

        const std::string text = without_gaps(run_checker("pdftotext -enc UTF-8 '" + path + "' -").second);
        for (const std::string want : {"日本語", "Ελληνικά", "R1C1", "R1C2", "R1C3", "R2C1", "R2C2", "R2C3", "R3C1",
                                       "R3C2", "R3C3", "Thislongparagraph"})
            EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
        EXPECT_EQ(text.find('?'), std::string::npos) << text;

        const std::string fonts = run_checker("pdffonts '" + path + "'").second;
        // Matches a pdffonts row by its end: three yes/no columns (embedded, subset, Unicode map)
        // and the two numbers of the object ID. The heading and the dashed rule do not fit and are
        // passed over.
        const std::regex row(R"(^(\S+)\s+.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+$)");
        int listed = 0;
        std::istringstream lines(fonts);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, row)) continue;
            ++listed;
            EXPECT_EQ(m[2].str() + m[3].str() + m[4].str(), "yesyesyes") << line;
        }
        // Without a matching row the loop would have checked nothing and passed.
        EXPECT_GT(listed, 0) << fonts;

        // The JPEG as its own bytes; the PNG's pixels as a Flate image.
        const std::string images = run_checker("pdfimages -list '" + path + "'").second;
        EXPECT_NE(images.find(" jpeg "), std::string::npos) << images;
        // Both pictures are 64 by 48, so the last column tells them apart: "image" for the PNG's
        // pixels, "jpeg" for the other.
        EXPECT_TRUE(std::regex_search(images, std::regex(R"(image\s+64\s+48\s+rgb\s+3\s+8\s+image)"))) << images;
        // The whole JPEG file must appear byte for byte inside the PDF, which rules out decoding
        // and encoding it again.
        EXPECT_NE(read_bytes(path).find(jpeg), std::string::npos);
    }
}

// The ellipse on the first full page: its colour inside the ellipse, the slide's white in the
// corners of its box.
TEST_F(PdfFixtureDeck, TheEllipseIsDrawnAsAnEllipse) {
    const std::string path = layout_pdf(kFullSlides);
    // At 72 dots per inch a point is one pixel, so the page comes out at 720 x 405 and slide
    // positions serve as pixel positions.
    const auto [status, out] = run_checker("pdftoppm -r 72 -f 1 -l 1 '" + path + "' '" + at("page") + "'");
    ASSERT_EQ(status, 0) << out;
    const std::string ppm = read_bytes(at("page-1.ppm"));
    // The pixels are found from the end of the file, 720 * 405 * 3 = 874800 bytes back, which
    // avoids parsing the PPM header.
    const size_t data = ppm.size() - 720u * 405u * 3u;
    const auto colour_at = [&](double x, double y) {
        // Three bytes per pixel, row by row; fractions are cut off. The centre (540, 144) is pixel
        // 104220, at byte 312660 of the data.
        const size_t at = data + (static_cast<size_t>(y) * 720 + static_cast<size_t>(x)) * 3;
        return std::array<int, 3>{static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
                                  static_cast<unsigned char>(ppm[at + 2])};
    };
    // The box: x 5.5 in, y 1 in, 4 x 2 in on a 10 x 5.625 in slide shown 720 x 405.
    const double x = 396, y = 72, w = 288, h = 144;
    for (const auto& [px, py] : std::vector<std::pair<double, double>>{{x + w / 2, y + h / 2}, {x + w / 2, y + 8},
                                                                         {x + 8, y + h / 2}, {x + w - 8, y + h / 2}}) {
        const auto c = colour_at(px, py);
        EXPECT_GT(c[0], 150) << px << "," << py;
        EXPECT_LT(c[1], 60) << px << "," << py;
    }
    // With half axes of 144 and 72, a point 6 pixels in from both edges gives (138/144)² +
    // (66/72)², about 1.76. That is above 1 and so outside the ellipse, while a filled rectangle
    // would cover it.
    for (const auto& [px, py] : std::vector<std::pair<double, double>>{{x + 6, y + 6}, {x + w - 6, y + 6},
                                                                         {x + 6, y + h - 6}, {x + w - 6, y + h - 6}}) {
        const auto c = colour_at(px, py);
        EXPECT_GT(c[1], 200) << "corner " << px << "," << py;
    }
}

// The long paragraph wraps inside its 4-inch box, at the same places as on the slide.
TEST_F(PdfFixtureDeck, LongLinesWrapInsideTheirBox) {
    const std::string path = layout_pdf(kFullSlides);
    const std::string boxes = run_checker("pdftotext -f 2 -l 2 -bbox '" + path + "' -").second;
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. The groups are left, top, right and the word.
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::set<long> lines;
    size_t words = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
        const double left = std::stod((*it)[1]), right = std::stod((*it)[3]);
        if (left > 330) continue;  // the arrow's side of the slide
        ++words;
        // Tops are rounded to whole points, so the words of one line fall together and the set's
        // size counts lines.
        lines.insert(std::lround(std::stod((*it)[2])));
        EXPECT_GE(left, 36) << (*it)[4];
        EXPECT_LE(right, 36 + 288 + 0.5) << (*it)[4];  // 0.5 in + 4 in
    }
    // These minimums keep the test from passing when few or no words were matched, or when the
    // text never wrapped.
    EXPECT_GE(words, 30u);
    EXPECT_GE(lines.size(), 4u);
}

// Two task workers for the exports; the fixture's TearDown stops them.
void start_two_workers() {
    // A scheduler that already runs is left as it is. The ASSERT below returns only from this
    // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    if (kstv_task_scheduler_is_initialized() != 0) return;
    const kstv_task_scheduler_options workers{KSTV_TASK_ABI_VERSION, 2, 0};
    ASSERT_EQ(kstv_task_scheduler_init(&workers, nullptr), KSTV_OK);
}

TEST_F(PdfFixtureDeck, ExportAsksForTheFileRightAfterTheLayoutAndWritesOnAWorker) {
    ASSERT_NO_FATAL_FAILURE(start_two_workers());
    const std::string path = at("export.pdf");
    Dialogs dialogs;
    // Answers are used in the order the dialogs open. pick presses Down as many times as the
    // layout's value, so the dialog must list the layouts in the order of their numbers.
    dialogs.queue(pick(kHandout6));
    dialogs.queue(type_and_enter(path));
    dialogs.queue(pick(0));  // an overwrite question, if any
    LogCapture log;
    w.on_command("file.pdf");
    EXPECT_EQ(dialogs.titles().at(0), "Print Layout");
    EXPECT_EQ(dialogs.titles().at(1), "Export to PDF");
    // The file is written on a worker, so the log, the file and the folder can be judged only
    // after this wait.
    w.finish_pdf_exports(true);
    EXPECT_TRUE(w.pdf_exports.empty());
    EXPECT_NE(log.text().find("slides: exported PDF " + path), std::string::npos) << log.text();
    EXPECT_EQ(run_checker("qpdf --check '" + path + "'").first, 0);
    EXPECT_NE(without_gaps(run_checker("pdftotext '" + path + "' -").second).find("R3C3"), std::string::npos);
    // rfind with position 0 matches only at the start, so no name in the target folder may begin
    // with .kstv.
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".kstv", 0), std::string::npos) << entry.path();
}

// Closing the window waits for an export still queued behind busy workers, as the program's
// exit would otherwise drop it unwritten.
TEST_F(PdfFixtureDeck, ClosingTheWindowFinishesAQueuedExport) {
    ASSERT_NO_FATAL_FAILURE(start_two_workers());
    std::atomic<bool> go{false};
    const auto hold = [](kstv_cancel_token*, void* user) -> int32_t {
        while (!static_cast<std::atomic<bool>*>(user)->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
    // One holding task for each of the two workers, so the export submitted later has to stay
    // queued. The handles are released at once because the test does not wait on them.
    for (int k = 0; k < 2; ++k) {
        kstv_task* task = nullptr;
        ASSERT_EQ(kstv_task_submit_v2(hold, nullptr, &go, KSTV_TASK_PRIORITY_HIGH, 60000, &task, nullptr), KSTV_OK);
        kstv_task_release(task);
    }
    const std::string path = at("closing.pdf");
    Dialogs dialogs;
    dialogs.queue(pick(kHandout6));
    dialogs.queue(type_and_enter(path));
    w.on_command("file.pdf");
    // Asserted before the thread starts: returning early with a joinable std::thread would end the
    // process through std::terminate.
    ASSERT_EQ(w.pdf_exports.size(), 1u);
    // close() below blocks this thread until the export is done, so the workers have to be let go
    // from another one. The delay gives the close time to begin while the export is still queued.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        go = true;
    });
    w.close_guard.close();
    release.join();
    EXPECT_EQ(w.window, nullptr);
    EXPECT_TRUE(w.pdf_exports.empty());
    EXPECT_EQ(run_checker("qpdf --check '" + path + "'").first, 0);
}

}  // namespace
}  // namespace kestova::slides::test
