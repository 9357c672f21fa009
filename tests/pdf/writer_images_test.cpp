// Pictures in the file: JPEG files placed unchanged, pixels Flate compressed with their alpha as a
// soft mask, each picture once; files a reader cannot decode as they are refused. The JPEG files
// are made by ImageMagick in the test; the refused ones are built byte by byte.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pdf_file.hpp"
#include "pdf_test_support.hpp"

namespace {

using kstv::test::quoted;
using kstv::test::run_command;
using kstv::test::TempDir;
using namespace std::string_literals;

// The options go into the command unquoted, after the gradient they apply to. The gradient runs
// from red at the top to blue at the bottom, which the colour check of the rendered page relies
// on. A failed command is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::string make_jpeg(const TempDir& dir, const std::string& name, const std::string& options) {
    int status = 0;
    const auto path = dir / name;
    const std::string out = run_command("convert -size 64x48 gradient:red-blue " + options + " " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    return kstv::test::read_file(path);
}

// One row of pdfimages -list. The object number tells whether two drawings share one stored
// picture.
struct ListedImage {
    std::string type, colour, encoding;
    int width, height, object;
};

std::vector<ListedImage> pdfimages(const std::filesystem::path& path) {
    int status = 0;
    const std::string out = run_command("pdfimages -list " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    std::vector<ListedImage> images;
    // Columns in order: page, number, type, width, height, colour, components, bits, encoding,
    // interpolation, object. The two leading numbers keep the heading and the dashes out. The
    // groups are in column order, while the fields below take colour and encoding (4 and 5) before
    // the sizes (2 and 3).
    const std::regex row(R"(^\s*\d+\s+\d+\s+(\w+)\s+(\d+)\s+(\d+)\s+(\w+)\s+\d+\s+\d+\s+(\w+)\s+\w+\s+(\d+))");
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        // The last line may lack a line end; it is then taken to the end of the output, and the
        // loop stops after it.
        const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch m;
        if (std::regex_search(line, m, row))
            images.push_back({m[1], m[4], m[5], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[6])});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return images;
}

TEST(PdfWriterImages, JpegFilesArePlacedUnchanged) {
    TempDir dir;
    // The colour is the word pdfimages prints for the picture, not the name ImageMagick uses.
    const struct {
        const char* name;
        const char* options;
        const char* colour;
    } cases[] = {
        {"baseline.jpg", "", "rgb"},
        {"grey.jpg", "-colorspace Gray", "gray"},
        {"progressive.jpg", "-interlace Plane", "rgb"},
        {"cmyk.jpg", "-colorspace CMYK", "cmyk"},
    };
    // Runs parallel to cases: jpegs[i] is made from cases[i], and the checks below use one index
    // for both.
    std::vector<std::string> jpegs;
    for (const auto& c : cases) jpegs.push_back(make_jpeg(dir, c.name, c.options));

    kstv_pdf* pdf = kstv_pdf_create(400, 400);
    kstv_pdf_begin_page(pdf);
    // The pictures are 80 wide and start at x 10, 100, 190 and 280, so they do not overlap and the
    // last ends at 360 on a page of 400.
    for (size_t i = 0; i < jpegs.size(); ++i)
        EXPECT_EQ(kstv_pdf_image_jpeg(pdf, 10 + 90.0 * static_cast<double>(i), 10, 80, 60, jpegs[i].data(), jpegs[i].size()), 1)
            << cases[i].name;
    kstv_pdf_begin_page(pdf);
    EXPECT_EQ(kstv_pdf_image_jpeg(pdf, 10, 10, 160, 120, jpegs[0].data(), jpegs[0].size()), 1);  // again
    const std::string bytes = kstv::test::finish_bytes(pdf);
    kstv_pdf_destroy(pdf);
    const auto path = dir / "jpegs.pdf";
    kstv::test::write_file(path, bytes);

    for (const std::string& jpeg : jpegs) EXPECT_NE(bytes.find(jpeg), std::string::npos);  // byte for byte
    const std::vector<ListedImage> images = pdfimages(path);
    // pdfimages lists a row for each drawing, not for each stored object: four on the first page
    // and one on the second.
    ASSERT_EQ(images.size(), jpegs.size() + 1);
    for (size_t i = 0; i < jpegs.size(); ++i) {
        EXPECT_EQ(images[i].encoding, "jpeg") << cases[i].name;
        EXPECT_EQ(images[i].colour, cases[i].colour) << cases[i].name;
        EXPECT_EQ(images[i].width, 64);
        EXPECT_EQ(images[i].height, 48);
    }
    EXPECT_EQ(images.back().object, images[0].object);  // drawn twice, stored once
    int status = 0;
    const std::string check = run_command("qpdf --check " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << check;

    // The CMYK picture shows its own colours: red at its top, as the RGB one.
    const std::string out = run_command("pdftoppm -r 72 -f 1 -l 1 " + quoted(path) + " " + quoted(dir / "page") + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    const std::string ppm = kstv::test::read_file(dir / "page-1.ppm");
    // The length of the header is not fixed, so the start of the pixels is counted back from the
    // end. At 72 dots per inch the page is 400 x 400 pixels of three bytes, 480000 in all.
    const size_t data = ppm.size() - 400 * 400 * 3;
    for (const int x : {50, 320}) {  // inside the baseline and the CMYK picture, near their tops
        // Row 14 lies 4 points below the top edge of the pictures at y 10. For x 50 the offset is
        // (14 * 400 + 50) * 3 = 16950 bytes into the pixels.
        const size_t at = data + (static_cast<size_t>(14) * 400 + static_cast<size_t>(x)) * 3;
        // Red is the first byte of a pixel and blue the third. The cast is needed because a plain
        // char may be signed, and a bright value would then compare as negative.
        EXPECT_GT(static_cast<unsigned char>(ppm[at]), 180) << x;
        EXPECT_LT(static_cast<unsigned char>(ppm[at + 2]), 90) << x;
    }
}

TEST(PdfWriterImages, JpegFilesAReaderCannotDecodeAreRefused) {
    // A frame header with the given marker, precision, size and components, then a scan.
    const auto jpeg = [](unsigned char sof, unsigned char precision, unsigned height, unsigned width, unsigned char components,
                         bool scan = true) {
        std::string j = "\xFF\xD8"s;
        // The s suffix keeps the zero bytes; a plain literal would end at the first one. The
        // segment length 0x0010 counts its own two bytes and the fourteen after them.
        j += "\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s;
        // Eight bytes for the length itself, precision, height, width and component count, then
        // three for each component: three components give 17.
        const unsigned length = 8 + 3u * components;
        j += static_cast<char>(0xFF);
        j += static_cast<char>(sof);
        j += static_cast<char>(length >> 8);
        j += static_cast<char>(length & 0xFF);
        j += static_cast<char>(precision);
        j += static_cast<char>(height >> 8);
        j += static_cast<char>(height & 0xFF);
        j += static_cast<char>(width >> 8);
        j += static_cast<char>(width & 0xFF);
        j += static_cast<char>(components);
        // Each component has its number, sampling factors 1 x 1 and quantization table 0. The
        // braces build a string of exactly three characters, the zero included.
        for (unsigned char k = 0; k < components; ++k) j += std::string{static_cast<char>(k + 1), '\x11', '\x00'};
        // A scan header of length 8, two bytes of data and the end marker. There are no
        // quantization or Huffman tables, so the case expected to be placed shows that the headers
        // decide, not a decoding of the data.
        if (scan) j += "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34\xFF\xD9"s;
        return j;
    };
    // Apart from the first, each case is a reason to refuse. The cut at 26 bytes falls inside the
    // height: 2 bytes of start marker, 18 of the JFIF segment, then marker, length, precision and
    // the first height byte.
    const struct {
        const char* label;
        std::string bytes;
        int placed;
    } cases[] = {
        {"a sound baseline header", jpeg(0xC0, 8, 48, 64, 3), 1},
        {"60000 x 60000 pixels", jpeg(0xC0, 8, 60000, 60000, 3), 0},
        {"12-bit samples", jpeg(0xC1, 12, 48, 64, 3), 0},
        {"lossless coding", jpeg(0xC3, 8, 48, 64, 3), 0},
        {"arithmetic coding", jpeg(0xC9, 8, 48, 64, 3), 0},
        {"two components", jpeg(0xC0, 8, 48, 64, 2), 0},
        {"a width of 0", jpeg(0xC0, 8, 48, 0, 3), 0},
        {"no scan after the frame", jpeg(0xC0, 8, 48, 64, 3, false), 0},
        {"cut inside the frame header", jpeg(0xC0, 8, 48, 64, 3).substr(0, 26), 0},
        {"a scan before any frame", "\xFF\xD8\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"s, 0},
        {"not a JPEG", "\x89PNG\r\n\x1A\n and more bytes"s, 0},
        {"empty", "", 0},
    };
    TempDir dir;
    kstv_pdf* pdf = kstv_pdf_create(200, 200);
    kstv_pdf_begin_page(pdf);
    for (const auto& c : cases)
        EXPECT_EQ(kstv_pdf_image_jpeg(pdf, 0, 0, 50, 50, c.bytes.data(), c.bytes.size()), c.placed) << c.label;
    // Sound data does not help when the target has no width, and a null pointer is refused even
    // with a length of 10.
    EXPECT_EQ(kstv_pdf_image_jpeg(pdf, 0, 0, 0, 50, cases[0].bytes.data(), cases[0].bytes.size()), 0);
    EXPECT_EQ(kstv_pdf_image_jpeg(pdf, 0, 0, 50, 50, nullptr, 10), 0);
    const kstv::test::PdfFile file(kstv::test::finish_bytes(pdf));
    kstv_pdf_destroy(pdf);
    // A refused picture must leave no object behind, so the one placed picture is the only one in
    // the file.
    EXPECT_EQ(file.objects_with("/DCTDecode").size(), 1u);
    // The page contents hold the one drawing and nothing from the refused calls. Callers count y
    // from the top and PDF from the bottom, so the offset is 200 - 0 - 50 = 150.
    EXPECT_EQ(file.contents()[0], "q 50 0 0 50 0 150 cm /Im0 Do Q\n");
    // Without an open page nothing is placed.
    kstv_pdf* closed = kstv_pdf_create(200, 200);
    EXPECT_EQ(kstv_pdf_image_jpeg(closed, 0, 0, 50, 50, cases[0].bytes.data(), cases[0].bytes.size()), 0);
    kstv_pdf_destroy(closed);
}

TEST(PdfWriterImages, PixelsAreFlateWithTheirAlphaAsASoftMask) {
    std::vector<uint32_t> opaque(32 * 16), translucent(32 * 16);
    for (size_t i = 0; i < opaque.size(); ++i) {
        // The odd multiplier gives all 512 pixels different colours in the low 24 bits, so a
        // shifted or swapped pixel shows in the comparison below. Pixel 1, for example, is
        // 0x3779B1.
        opaque[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u & 0xFFFFFF);
        // One colour throughout, with alpha running from 0 to 255 twice over the 512 pixels.
        translucent[i] = (static_cast<uint32_t>(i % 256) << 24) | 0x00FF8000u;
    }
    kstv_pdf* pdf = kstv_pdf_create(200, 200);
    kstv_pdf_begin_page(pdf);
    kstv_pdf_image(pdf, 0, 0, 64, 32, opaque.data(), 32, 16);
    kstv_pdf_image(pdf, 0, 50, 64, 32, translucent.data(), 32, 16);
    TempDir dir;
    const auto path = dir / "pixels.pdf";
    kstv::test::write_file(path, kstv::test::finish_bytes(pdf));
    kstv_pdf_destroy(pdf);
    const std::vector<ListedImage> images = pdfimages(path);
    // The opaque picture gives one row; the translucent one gives two, its colours and then its
    // mask.
    ASSERT_EQ(images.size(), 3u);
    // The encoding "image" does not name the filter, so Flate is looked for in the objects
    // themselves further down.
    EXPECT_EQ(images[0].type + " " + images[0].colour + " " + images[0].encoding, "image rgb image");
    EXPECT_EQ(images[1].type + " " + images[1].colour + " " + images[1].encoding, "image rgb image");
    EXPECT_EQ(images[2].type + " " + images[2].colour + " " + images[2].encoding, "smask gray image");
    const kstv::test::PdfFile file(kstv::test::read_file(path));
    for (const int n : file.objects_with("/Subtype /Image")) EXPECT_NE(file.object(n).find("/FlateDecode"), std::string::npos);
    // The pixels come back as they went in.
    const std::vector<int> colour = file.objects_with("/ColorSpace /DeviceRGB");
    // The opaque picture is drawn first and is taken to be the first RGB object. Its decoded
    // stream is 32 * 16 * 3 = 1536 bytes, red, green and blue for each pixel without alpha.
    const std::string rgb = file.stream(colour[0]);
    ASSERT_EQ(rgb.size(), 32u * 16 * 3);
    for (size_t i = 0; i < opaque.size(); ++i)
        ASSERT_EQ((static_cast<uint32_t>(static_cast<unsigned char>(rgb[3 * i])) << 16 |
                   static_cast<uint32_t>(static_cast<unsigned char>(rgb[3 * i + 1])) << 8 |
                   static_cast<unsigned char>(rgb[3 * i + 2])),
                  opaque[i] & 0xFFFFFF)
            << i;
}

}  // namespace
