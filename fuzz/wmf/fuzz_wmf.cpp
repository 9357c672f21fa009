// The WMF decoder and its DIB reader over mutated metafiles of the tests' writer. A result is ok
// only with commands; every position lies in 0..1, every range of a command lies inside its list's
// arrays (paths' data in command order, nothing left over), every text is valid UTF-8, every image
// holds its pixels and a path's contours never ask for more points than it has. The input is also
// decoded as a bare bitmap.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "wmf_decoder.hpp"
#include "wmf_writer.hpp"

namespace {

namespace wmf = kestova::calc::wmf;
using kestova::calc::test::WmfWriter;
using kestova::calc::test::dib;
using kestova::calc::test::rgb;
using kestova::calc::test::words;

constexpr size_t kMaxInput = 1 << 20;

// A NaN fails as well, since both comparisons are then false.
bool unit(float v) { return v >= 0 && v <= 1; }

// Walks the text one character at a time: the lead byte gives a length of 1 to 4, and each further
// byte must have the form 10xxxxxx. A stray continuation byte such as 80 gets length 0 and fails,
// and so does a character cut off by the end of the text. An empty text passes.
bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || s.size() - i < n) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Applied to refused metafiles too, so a failed parse must also leave a consistent, empty list.
// The two running positions tie the commands to the shared arrays: each path has to start where
// the last one ended.
void check(const wmf::ParsedMetafile& m) {
    // Equality catches both wrong cases: ok with no commands, and not ok with some.
    if (m.ok == m.commands.empty()) KSTV_FUZZ_FAIL("ok exactly when there are commands");
    if (m.commands.size() > wmf::kMaxCommands) KSTV_FUZZ_FAIL("commands within the cap");
    const wmf::CommandList& list = m.commands;
    if (list.points.size() % 2 != 0) KSTV_FUZZ_FAIL("points in pairs");
    for (float v : list.points)
        if (!unit(v)) KSTV_FUZZ_FAIL("path points within the frame");
    // The sums are 64 bits wide so that many large counts cannot wrap round to a plausible total.
    // next_point counts points, while list.points holds two floats for each.
    uint64_t pixels = 0, next_point = 0, next_contour = 0;
    for (const wmf::DrawCmd& c : list) {
        if (c.kind > 3) KSTV_FUZZ_FAIL("a known kind");
        // The decoder lays each path's data out after the previous one's, every range inside its array.
        if (c.kind == wmf::kPathCmd) {
            // Paths of 4 and 3 points must start at 0 and 4, with 8 and 6 floats. The count is
            // widened before it is doubled, so the product cannot overflow.
            if (c.first_point != next_point || list.points_of(c).size() != 2 * uint64_t{c.point_count})
                KSTV_FUZZ_FAIL("points in command order, inside the list");
            if (c.first_contour != next_contour || list.contours_of(c).size() != c.contour_count)
                KSTV_FUZZ_FAIL("contours in command order, inside the list");
            next_point += c.point_count;
            next_contour += c.contour_count;
            uint64_t total = 0;
            // A negative count adds nothing, so it cannot hide an excess: contours of 5 and -3
            // over 4 points total 5 and fail, where a plain sum of 2 would pass.
            for (int32_t n : list.contours_of(c)) total += n < 0 ? 0 : static_cast<uint64_t>(n);
            if (total > c.point_count) KSTV_FUZZ_FAIL("contours within the points");
        }
        // Checked for every kind, so the fields a command does not use must hold values in range
        // as well.
        if (!unit(c.text_x) || !unit(c.text_y) || !unit(c.image_x) || !unit(c.image_y) || !unit(c.clip_x0) ||
            !unit(c.clip_y0) || !unit(c.clip_x1) || !unit(c.clip_y1))
            KSTV_FUZZ_FAIL("positions within the frame");
        // Sizes and angles need only be finite; unlike positions they may exceed 1.
        if (!std::isfinite(c.stroke_width) || !std::isfinite(c.text_size) || !std::isfinite(c.image_w) ||
            !std::isfinite(c.image_h) || !std::isfinite(c.text_angle))
            KSTV_FUZZ_FAIL("finite sizes");
        // The lengths are compared first, so the text is copied and scanned only once its range is
        // known to fit.
        if (c.kind == wmf::kTextCmd &&
            (list.text_of(c).size() != c.text_length || list.face_of(c).size() != c.face_length ||
             !valid_utf8(std::string(list.text_of(c)))))
            KSTV_FUZZ_FAIL("a text and its face inside the list, the text UTF-8");
        if (c.kind == wmf::kImageCmd) {
            const std::vector<uint32_t>* px = list.pixels_of(c);
            // The sides are tested before the casts, since a negative side would turn into a huge
            // size_t.
            if (px == nullptr || c.image_width < 1 || c.image_height < 1 ||
                px->size() != static_cast<size_t>(c.image_width) * static_cast<size_t>(c.image_height))
                KSTV_FUZZ_FAIL("an image holds its pixels");
            pixels += px->size();
        }
    }
    // Each stored command's item indexes its kind's array.
    for (const wmf::PackedCmd& c : list.commands) {
        // The order of this array is that of the kind numbers 0 to 3, and the test on kind below
        // keeps the lookup inside it.
        const size_t items[] = {list.paints.size(), list.texts.size(), list.placements.size(), list.clips.size()};
        if (c.kind <= 3 && c.item >= items[c.kind]) KSTV_FUZZ_FAIL("items inside their arrays");
    }
    // After the walk both positions must have reached the ends of their arrays: the 7 points of
    // the example need exactly 14 floats. A path dropped without its data would show here.
    if (next_point != list.points.size() / 2 || next_contour != list.contours.size())
        KSTV_FUZZ_FAIL("no points or contours outside the commands");
    if (pixels > wmf::kMaxPixels) KSTV_FUZZ_FAIL("pixels within the budget");
    if (m.ok && !(std::isfinite(m.aspect) && m.aspect >= 0)) KSTV_FUZZ_FAIL("a finite aspect");
}

std::string row_bytes(size_t n, char fill) { return std::string(n, fill); }

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"rectangle.wmf", WmfWriter().placeable(0, 0, 100, 100).rectangle(10, 10, 90, 90).bytes()});
    // A new WMF object takes the lowest free slot: the pen gets 0, the palette 1 and the brush 2.
    // Removing 1 frees that slot for the second brush, which select(1) then picks.
    seeds.push_back({"objects.wmf", WmfWriter()
                                        .placeable(0, 0, 200, 100)
                                        .pen(0, 3, 0x112233)
                                        .palette()
                                        .brush(0, 0xFF0000)
                                        .select(2)
                                        .select(0)
                                        .record(0x001E, "")
                                        .remove(1)
                                        .brush(1, 0)
                                        .select(1)
                                        .ellipse(0, 0, 200, 100)
                                        .record(0x0127, words({-1}))
                                        .pie(0, 0, 100, 100, 100, 50, 50, 0)
                                        .record(0x0830, words({0, 50, 50, 100, 100, 100, 0, 0}))
                                        .record(0x0817, words({0, 50, 50, 100, 100, 100, 0, 0}))
                                        .bytes()});
    // Changes the mapping several times before drawing. The 0x0538 record holds two polygons in
    // one command: the count 2, their sizes 3 and 4, then 14 coordinates.
    seeds.push_back({"mapping.wmf", WmfWriter()
                                        .map_mode(8)
                                        .window_org(-10, -10)
                                        .viewport_ext(300, 200)
                                        .window_ext(100, 100)
                                        .record(0x0410, words({1, 2, 3, 4}))
                                        .record(0x0412, words({2, 1, 0, 4}))
                                        .record(0x020F, words({5, 5}))
                                        .record(0x0211, words({-5, 5}))
                                        .record(0x0106, words({2}))
                                        .record(0x0538, words({2, 3, 4, 0, 0, 50, 0, 0, 50, 10, 10, 40, 10, 40, 40, 10, 40}))
                                        .polygon({0, 0, 10, 90, 90, 10}, 0x0325)
                                        .record(0x0214, words({5, 5}))
                                        .record(0x0213, words({95, 95}))
                                        .record(0x061C, words({5, 5, 90, 90, 10, 10}))
                                        .record(0x0416, words({80, 80, 20, 20}))
                                        .record(0x041F, rgb(0x00FF00) + words({50, 50}))
                                        .bytes()});
    seeds.push_back({"low-english.wmf", WmfWriter().map_mode(4).rectangle(0, 0, 100, 100).bytes()});
    WmfWriter text;
    text.placeable(0, 0, 100, 100).text_colour(0x0000FF).record(0x012E, words({24}));
    // The same high bytes are written under each character set, since what they decode to depends
    // on the font's set. Removing the font at the end of each round lets the next one take slot 0
    // again, as select(0) expects.
    for (int cs : {0, 2, 161, 162, 204, 238}) {
        text.font(-14, 700, static_cast<uint8_t>(cs), "Arial", 1).select(0).text_out(5, 20, "caf\xE9 \x80\xAA\xC0\xD0");
        text.record(0x0A32, words({40, 10, 4, 6, 0, 0, 50, 50}) + "\x81\x8D\x8F\x90" + words({3, 3, 3, 3}));
        text.remove(0);
    }
    seeds.push_back({"text.wmf", text.bytes()});
    // The length is given because the zero bytes would otherwise end the string at once. This is
    // one 24-bit row of two red pixels, 6 bytes in blue, green, red order padded to 8, as DIB rows
    // fill whole groups of four bytes.
    const std::string red = std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
    WmfWriter images;
    images.placeable(0, 0, 100, 100);
    images.stretch_dib(0, 0, 50, 50, dib(2, 2, 24, {}, red + red));
    // The negative height marks a bitmap stored top row first. Two rows of two 4-byte pixels make
    // the 16 bytes.
    images.stretch_dib(50, 0, 50, 50, dib(2, -2, 32, {}, row_bytes(16, '\x40')));
    // Nine 1-bit pixels need 2 bytes, padded to 4, so three rows take 12.
    images.record(0x0940, words({0x20, 0xCC, 0, 0, 10, 10, 0, 50}) + dib(9, 3, 1, {0, 0xFFFFFF}, row_bytes(12, '\x5A')));
    // Four 4-bit pixels take 2 bytes, padded to 4, so two rows take 8. The fill 0x12 uses colours
    // 1 and 2 of a palette of three.
    images.record(0x0B41, words({0x20, 0xCC, 0, 0, 4, 4, 0, 0, 10, 10, 50, 50}) +
                              dib(4, 2, 4, {0x102030, 0x405060, 0x708090}, row_bytes(8, '\x12'), 3));
    images.record(0x0D33, words({0, 0, 0, 0, 0, 0, 2, 2, 70, 70, 0}) + dib(3, 2, 8, {0xFF00FF}, row_bytes(8, '\0'), 1));
    seeds.push_back({"images.wmf", images.bytes()});
    seeds.push_back({"bitmap.dib", dib(3, 3, 8, {0x000000, 0xFFFFFF}, row_bytes(12, '\x01'), 2)});
    // A sound rectangle followed by a record whose little-endian size field reads 65535 words, far
    // more than the bytes after it.
    seeds.push_back({"damaged.wmf", WmfWriter().placeable(0, 0, 50, 50).rectangle(0, 0, 50, 50).raw(
                                        std::string("\xFF\xFF\x00\x00\x24\x03\x03\x00", 8)).bytes()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    check(wmf::parse_metafile(data, size));
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
    // Most inputs are no bitmap, and a refusal is fine; the outputs are looked at only on success.
    if (wmf::decode_dib(data, size, &w, &h, &pixels)) {
        if (w < 1 || h < 1 || w > wmf::kMaxDibSide || h > wmf::kMaxDibSide ||
            pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
            KSTV_FUZZ_FAIL("a decoded bitmap holds its pixels");
        // The top byte of each pixel is its alpha and must be full.
        for (uint32_t p : pixels)
            if ((p >> 24) != 0xFF) KSTV_FUZZ_FAIL("opaque pixels");
    }
    return 0;
}
