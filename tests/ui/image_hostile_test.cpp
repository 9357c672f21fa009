// Decoders take outside input: truncated, corrupt and lying files must fail with a clear result,
// quickly, without large allocations, and never crash (this binary runs under ASan and UBSan).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "image_fixtures.hpp"
#include "kstv_ui.h"
#include "support/temp_dir.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header does not ship with GCC).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
// Left undefined without AddressSanitizer, in which case the #if tests below read it as 0.
#define KSTV_TRACK_ALLOCATIONS 1
#endif

namespace {

using kstv::test::Bytes;

#if KSTV_TRACK_ALLOCATIONS
// Atomic because the hook runs on whichever thread allocates.
std::atomic<std::size_t> g_largest{0};
// Keeps a running maximum without a lock. A failed exchange reloads `seen`, so the loop ends once
// this size is stored or a larger one is already there. It must not allocate, since it runs inside
// the allocator.
void on_malloc(const volatile void*, std::size_t size) {
    std::size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {}
}
// The hooks are installed as a pair; frees do not affect the maximum.
void on_free(const volatile void*) {}
#endif

// The largest single allocation made while `f` runs (0 when allocations cannot be observed).
template <class F>
std::size_t largest_allocation(F f) {
#if KSTV_TRACK_ALLOCATIONS
    // The static is initialised once for each lambda type. Installing the same hook again only
    // records the same maximum twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    (void)installed;
    // Reset just before the call, so allocations made while preparing the input do not count.
    g_largest = 0;
    f();
    return g_largest.load();
#else
    // Without the hooks the result is 0, so the upper limits in the tests hold trivially and only
    // the other checks have force.
    f();
    return 0;
#endif
}

// What one decode did: its result, whether the outputs came back as null and zeros, and its
// largest allocation.
struct Outcome {
    kstv_result result;
    bool cleared;
    std::size_t largest;
};

Outcome decode_outcome(const Bytes& bytes) {
    Outcome o{};
    o.largest = largest_allocation([&] {
        // The outputs start as a non-null pointer and nonzero sizes, so `cleared` is true only if
        // the decoder reset them itself. The address is just a convenient non-null value and is
        // not read through here.
        uint32_t* px = reinterpret_cast<uint32_t*>(&o);
        int32_t w = 9, h = 9;
        o.result = kstv_ui_image_decode_memory(bytes.data(), static_cast<int32_t>(bytes.size()), &px, &w, &h);
        o.cleared = px == nullptr && w == 0 && h == 0;
        if (o.result == KSTV_OK) kstv_ui_image_free(px);
    });
    return o;
}

Bytes valid_png() {
    // Colour type 6 is RGBA at 8 bits. The mask keeps samples in 0 to 255, as the PNG writer
    // expects.
    return kstv::test::make_png({40, 30, 8, 6, 0, {}, {}, [](uint32_t x, uint32_t y, int c) { return (x * 7 + y * 3 + c * 40) & 0xFF; }});
}

// Progressive, so its frame header carries marker 0xC2, one of the two that the searches for a
// frame header accept.
Bytes valid_jpeg() {
    return kstv::test::make_jpeg(kstv::test::JpegKind::progressive_rgb, 40, 30,
                                 [](int x, int y, int c) { return static_cast<uint8_t>(x * 5 + y * 3 + c * 60); });
}

// Four palette entries with indices 0 to 3, interlaced and without transparency.
Bytes valid_gif() {
    return kstv::test::make_gif(20, 20, {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255},
                                {0, 0, 20, 20, true, -1, [](int x, int y) -> uint8_t { return (x + y) % 4; }});
}

// Replaces a JPEG's start-of-frame height and width.
Bytes jpeg_claiming(Bytes jpeg, uint16_t width, uint16_t height) {
    // Starts after the two-byte start-of-image marker. The bound leaves room for the size fields
    // written below.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            // After the two marker bytes come a two-byte length and one precision byte, then
            // height and width, high byte first. 65000 is stored as FD E8.
            jpeg[i + 5] = height >> 8, jpeg[i + 6] = height & 0xFF;
            jpeg[i + 7] = width >> 8, jpeg[i + 8] = width & 0xFF;
            return jpeg;
        }
    // Reported as a failure because an unchanged JPEG would decode normally and make the case
    // meaningless.
    ADD_FAILURE() << "no SOF marker";
    return jpeg;
}

constexpr std::size_t kSmall = 64u << 20;  // far below what any lying header asks for

// Separates two kinds of failure: broken or missing data gives KSTV_ERR_IO, while a readable
// header with too large a size gives KSTV_ERR_CREATE_FAILED. In both the outputs must be cleared.
TEST(HostileImages, FailClearlyWithoutLargeAllocations) {
    const Bytes png = valid_png(), jpeg = valid_jpeg(), gif = valid_gif();
    Bytes corrupt_jpeg = jpeg;
    // From a third of the way in, each seventh byte becomes 0xFF. The last two bytes, the end
    // marker, are kept so that the file is corrupt rather than cut.
    for (std::size_t i = corrupt_jpeg.size() / 3; i < corrupt_jpeg.size() - 2; i += 7) corrupt_jpeg[i] = 0xFF;
    Bytes gif_screen = gif;
    // Bytes 6 to 9, right after the six-byte signature, are the screen width and height.
    gif_screen[6] = gif_screen[7] = gif_screen[8] = gif_screen[9] = 0xFF;  // 65535 x 65535 screen
    Bytes bad_crc = png;
    // The data of IHDR starts at byte 16, so byte 20 is the top byte of the height, which becomes
    // 0x4000001E. The expected result is still KSTV_ERR_IO: the CRC has to be refused before the
    // size is judged.
    bad_crc[20] ^= 0x40;  // inside IHDR, so its CRC no longer matches
    struct Case {
        const char* what;
        Bytes bytes;
        kstv_result expected;
        bool small = true;  // no large allocation (a size below the cap may be allocated before the data is read)
    } cases[] = {
        {"truncated PNG", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), KSTV_ERR_IO},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8), KSTV_ERR_IO},
        {"PNG with a bad header CRC", bad_crc, KSTV_ERR_IO},
        {"PNG claiming 100000 x 100000", kstv::test::png_header_only(100000, 100000), KSTV_ERR_CREATE_FAILED},
        {"PNG claiming 2^31-1 x 1", kstv::test::png_header_only(0x7FFFFFFF, 1), KSTV_ERR_CREATE_FAILED},
        {"PNG claiming 8000 x 8000 with no data", kstv::test::png_header_only(8000, 8000), KSTV_ERR_IO, false},
        {"PNG claiming 0 x 10", kstv::test::png_header_only(0, 10), KSTV_ERR_IO},
        {"corrupt JPEG", corrupt_jpeg, KSTV_ERR_IO},
        {"truncated JPEG", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3)), KSTV_ERR_IO},
        {"JPEG marker only", Bytes{0xFF, 0xD8, 0xFF}, KSTV_ERR_IO},
        {"JPEG claiming 65000 x 65000", jpeg_claiming(jpeg, 65000, 65000), KSTV_ERR_CREATE_FAILED},
        {"truncated GIF", Bytes(gif.begin(), gif.begin() + static_cast<long>(gif.size() / 2)), KSTV_ERR_IO},
        {"GIF claiming a 65535 x 65535 screen", gif_screen, KSTV_ERR_CREATE_FAILED},
        {"GIF header only", Bytes{'G', 'I', 'F', '8', '9', 'a'}, KSTV_ERR_IO},
    };
    for (const Case& c : cases) {
        const Outcome o = decode_outcome(c.bytes);
        EXPECT_EQ(o.result, c.expected) << c.what;
        EXPECT_TRUE(o.cleared) << c.what;
        // The 8000 x 8000 case is exempt: its pixels take 256,000,000 bytes, above the 64 MiB
        // limit, yet the size itself is accepted.
        if (c.small) {
            EXPECT_LT(o.largest, kSmall) << c.what;
        }
    }
}

// Takes the file route with the same lying header as the memory test, because reading a file has
// buffers of its own to keep small.
TEST(HostileImages, HugeDeclaredSizeInAFile) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "huge.png").string();
    kstv::test::write_bytes(path, kstv::test::png_header_only(100000, 100000));
    // Non-null at first, so the null check below proves that the call cleared it.
    uint32_t* px = reinterpret_cast<uint32_t*>(&dir);
    int32_t w = 1, h = 1;
    kstv_result result = -1;
    const std::size_t largest = largest_allocation([&] { result = kstv_ui_image_decode_file(path.c_str(), &px, &w, &h); });
    EXPECT_EQ(result, KSTV_ERR_CREATE_FAILED);
    EXPECT_EQ(px, nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_LT(largest, kSmall);
}

// A PNG of about 200 bytes (a text chunk pads it) whose header claims 40000 x 40000.
Bytes png_claiming_40000() {
    // The total is 8 for the signature, 25 for IHDR, 139 for tEXt, 16 for IDAT and 12 for IEND,
    // which makes 200. A caller asserts that number, so a change to any chunk must keep it.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    kstv::test::png_chunk(out, "IHDR", kstv::test::png_ihdr(40000, 40000, 8, 6, 0));
    // A tEXt chunk is a keyword, a zero byte and the text. The zero is added as a separate string
    // because a literal would end at it. 7 + 1 + 119 gives 127 bytes.
    const std::string note = "Comment" + std::string(1, '\0') + std::string(119, 'x');
    kstv::test::png_chunk(out, "tEXt", Bytes(note.begin(), note.end()));
    kstv::test::png_chunk(out, "IDAT", {0x78, 0x9c, 0x03, 0x00});
    kstv::test::png_chunk(out, "IEND", {});
    return out;
}

struct Probe {
    kstv_result result;
    int32_t width, height;
    std::size_t largest;
};

Probe probe(const Bytes& bytes) {
    // The sizes start at -1, so the zeros expected after a failure must be written by the probe.
    Probe p{-1, -1, -1, 0};
    p.largest = largest_allocation([&] {
        p.result = kstv_ui_image_probe_memory(bytes.data(), static_cast<int32_t>(bytes.size()), &p.width, &p.height);
    });
    return p;
}

// Tighter than kSmall, since a probe has no reason to make room for pixels.
constexpr std::size_t kHeaderOnly = 1u << 20;  // what reading a header may take at most

// BMP, TIFF and WebP files made by ImageMagick (test only), then cut or given lying sizes.
TEST(HostileImages, MagickFormatsFailClearlyWithoutLargeAllocations) {
    if (!kstv::test::have_magick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    kstv::test::TempDir dir;
    // The three files come from the same source picture, and nothing below works without all of
    // them, hence the assertion.
    const Bytes bmp = kstv::test::magick_file(dir.str(), "", "BMP3:a.bmp");
    const Bytes tif = kstv::test::magick_file(dir.str(), "", "TIFF:a.tif");
    const Bytes webp = kstv::test::magick_file(dir.str(), "", "WEBP:a.webp");
    ASSERT_FALSE(bmp.empty() || tif.empty() || webp.empty());
    // Takes the bytes by value and returns the changed copy, so calls can be nested and the
    // original file stays usable for the next case.
    const auto put_le32 = [](Bytes b, std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    // A little-endian TIFF whose width and length tags (in the first directory) say `side`.
    const auto tiff_claiming = [&](Bytes b, uint32_t side) {
        // Bytes 4 to 7 of a TIFF hold the offset of the first directory, which begins with a
        // two-byte entry count.
        const uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | uint32_t{b[7]} << 24;
        const int count = b[ifd] | b[ifd + 1] << 8;
        for (int i = 0; i < count; ++i) {
            // Entries are 12 bytes each after the count, so entry 0 lies at ifd + 2 and entry 1 at
            // ifd + 14.
            const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
            const int tag = b[e] | b[e + 1] << 8;
            // In TIFF, tag 256 is the image width and 257 the image length; other entries stay as
            // they are.
            if (tag != 256 && tag != 257) continue;
            // The type is widened because a SHORT holds at most 65535, too little for 100000. The
            // value itself sits 8 bytes into the entry, after tag, type and count.
            b[e + 2] = 4;  // LONG, which can hold the size
            b[e + 3] = 0;
            b = put_le32(b, e + 8, side);
        }
        return b;
    };
    const auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
    // In a BMP the width is at byte 18 and the height at byte 22. 0x80000001 is -(2^31-1) in two's
    // complement, a top-down picture whose height must be negated without overflow. The cut at 54
    // keeps the 14-byte file header and the 40-byte info header but no pixels.
    struct Case {
        const char* what;
        Bytes bytes;
        kstv_result expected;
    } cases[] = {
        {"BMP claiming 100000 x 100000", put_le32(put_le32(bmp, 18, 100000), 22, 100000), KSTV_ERR_CREATE_FAILED},
        {"BMP claiming 2^31-1 x -(2^31-1)", put_le32(put_le32(bmp, 18, 0x7FFFFFFF), 22, 0x80000001u),
         KSTV_ERR_CREATE_FAILED},
        {"BMP claiming 0 wide", put_le32(bmp, 18, 0), KSTV_ERR_IO},
        {"truncated BMP", cut(bmp, bmp.size() / 2), KSTV_ERR_IO},
        {"BMP headers only", cut(bmp, 54), KSTV_ERR_IO},
        {"TIFF claiming 100000 x 100000", tiff_claiming(tif, 100000), KSTV_ERR_CREATE_FAILED},
        {"truncated TIFF", cut(tif, tif.size() / 2), KSTV_ERR_IO},
        {"TIFF magic only", Bytes{'I', 'I', '*', 0}, KSTV_ERR_IO},
        {"truncated WebP", cut(webp, webp.size() / 2), KSTV_ERR_IO},
        {"WebP header only", cut(webp, 16), KSTV_ERR_IO},
    };
    for (const Case& c : cases) {
        const Outcome o = decode_outcome(c.bytes);
        EXPECT_EQ(o.result, c.expected) << c.what;
        EXPECT_TRUE(o.cleared) << c.what;
        EXPECT_LT(o.largest, kSmall) << c.what;
    }
    // The probe answers the lying size from the header alone.
    const Bytes huge = tiff_claiming(tif, 100000);
    // The same bytes that the decoder refuses as too large must probe successfully.
    const Probe p = probe(huge);
    EXPECT_EQ(p.result, KSTV_OK);
    EXPECT_EQ(p.width, 100000);
    EXPECT_EQ(p.height, 100000);
}


// A probe reports whatever size a well-formed header declares, including sizes the decoder
// refuses. It fails only where the header is cut, damaged or holds an impossible size, and then
// returns zeros.
TEST(HostileImages, ProbesAnswerHugeSizesAndRefuseBrokenHeaders) {
    const Bytes png = valid_png(), jpeg = valid_jpeg(), gif = valid_gif();
    const Bytes huge = png_claiming_40000();
    // Pins the size of the file, to show that so few bytes can declare 1.6 billion pixels.
    ASSERT_EQ(huge.size(), 200u);
    Bytes gif_screen = gif;
    gif_screen[6] = gif_screen[7] = gif_screen[8] = gif_screen[9] = 0xFF;
    Bytes bad_crc = png;
    bad_crc[20] ^= 0x40;
    // The JPEG up to its start-of-frame marker: the size is not there yet.
    std::size_t sof = 2;
    while (sof + 1 < jpeg.size() && !(jpeg[sof] == 0xFF && (jpeg[sof + 1] == 0xC0 || jpeg[sof + 1] == 0xC2))) ++sof;
    // The limits sit side by side: 2^31-1 is the largest width that fits the int32_t output and is
    // accepted, while 2^31 is refused. A PNG cut at 20 bytes has its width but not its height; a
    // GIF cut at 9 has one byte of its height.
    struct Case {
        const char* what;
        Bytes bytes;
        kstv_result expected;
        int32_t width, height;
    } cases[] = {
        {"PNG claiming 40000 x 40000", huge, KSTV_OK, 40000, 40000},
        {"PNG claiming 2^31-1 x 1", kstv::test::png_header_only(0x7FFFFFFF, 1), KSTV_OK, 0x7FFFFFFF, 1},
        {"JPEG claiming 65000 x 65000", jpeg_claiming(jpeg, 65000, 65000), KSTV_OK, 65000, 65000},
        {"GIF claiming a 65535 x 65535 screen", gif_screen, KSTV_OK, 65535, 65535},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8), KSTV_ERR_IO, 0, 0},
        {"PNG cut inside its header", Bytes(png.begin(), png.begin() + 20), KSTV_ERR_IO, 0, 0},
        {"PNG with a bad header CRC", bad_crc, KSTV_ERR_IO, 0, 0},
        {"PNG claiming 0 x 10", kstv::test::png_header_only(0, 10), KSTV_ERR_IO, 0, 0},
        {"PNG claiming 2^31 x 1", kstv::test::png_header_only(0x80000000u, 1), KSTV_ERR_IO, 0, 0},
        {"JPEG marker only", Bytes{0xFF, 0xD8, 0xFF}, KSTV_ERR_IO, 0, 0},
        {"JPEG cut before its frame header", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(sof)), KSTV_ERR_IO,
         0, 0},
        {"GIF header only", Bytes{'G', 'I', 'F', '8', '9', 'a'}, KSTV_ERR_IO, 0, 0},
        {"GIF cut inside its screen descriptor", Bytes(gif.begin(), gif.begin() + 9), KSTV_ERR_IO, 0, 0},
    };
    for (const Case& c : cases) {
        const Probe p = probe(c.bytes);
        EXPECT_EQ(p.result, c.expected) << c.what;
        EXPECT_EQ(p.width, c.width) << c.what;
        EXPECT_EQ(p.height, c.height) << c.what;
        // Holds for the huge sizes too, so the answer cannot have come from a full decode.
        EXPECT_LT(p.largest, kHeaderOnly) << c.what;
    }
}

TEST(HostileImages, AFileProbeReadsTheHeaderOnly) {
    kstv::test::TempDir dir;
    // The header, then a gigabyte of (sparse) image data nobody needs to read.
    const std::string path = (dir / "huge.png").string();
    kstv::test::write_bytes(path, png_claiming_40000());
    // truncate also extends: the 200-byte file grows to 2^30 bytes, and the added part is a hole
    // that takes almost no disk space.
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);
    int32_t w = 0, h = 0;
    kstv_result result = -1;
    const std::size_t largest = largest_allocation([&] { result = kstv_ui_image_probe_file(path.c_str(), &w, &h); });
    EXPECT_EQ(result, KSTV_OK);
    EXPECT_EQ(w, 40000);
    EXPECT_EQ(h, 40000);
    // Reading the whole file into one buffer would need a gigabyte and break this limit.
    EXPECT_LT(largest, kHeaderOnly);
    // A truncated header in a file.
    const Bytes jpeg = valid_jpeg();
    // Rewriting the path also discards the sparse gigabyte. Four bytes hold the start marker and
    // the beginning of the next segment, but no size.
    kstv::test::write_bytes(path, Bytes(jpeg.begin(), jpeg.begin() + 4));
    EXPECT_EQ(kstv_ui_image_probe_file(path.c_str(), &w, &h), KSTV_ERR_IO);
}

// A short fuzz run: mutated files decode or fail cleanly, never crash.
TEST(HostileImages, MutatedInputsNeverCrash) {
    // A fixed seed makes the run repeatable: the same seed files get the same edits each time.
    std::mt19937 random(20261215);
    // The fourth seed is a 9 x 7 interlaced palette PNG with 2-bit samples and one transparency
    // entry, which reaches unpacking and interlacing code that the first PNG does not.
    const Bytes seeds[] = {valid_png(), valid_jpeg(), valid_gif(),
                           kstv::test::make_png({9, 7, 2, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {5},
                                                 [](uint32_t x, uint32_t y, int) { return (x + y) % 4; }})};
    int decoded = 0, failed = 0;
    for (const Bytes& seed : seeds)
        for (int round = 0; round < 400; ++round) {
            Bytes bytes = seed;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                // The first 8 bytes are spared, so a PNG keeps its signature and the edits reach
                // the code behind it. The modulus cannot be zero, because the truncating edit
                // leaves at least 9 bytes.
                const std::size_t at = 8 + random() % (bytes.size() - 8);
                // Four kinds of edit: replace a byte, flip one bit, cut the file, or insert a
                // byte, which shifts everything after it.
                switch (random() % 4) {
                    case 0: bytes[at] = static_cast<uint8_t>(random()); break;
                    case 1: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
                    case 2: bytes.resize(std::max<std::size_t>(at, 9)); break;
                    default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
                }
            }
            int32_t pw = 0, ph = 0;
            const kstv_result probed = kstv_ui_image_probe_memory(bytes.data(), static_cast<int32_t>(bytes.size()), &pw, &ph);
            // A probe has no size limit to exceed, so KSTV_ERR_CREATE_FAILED is not an acceptable
            // answer here, though it is for the decode below.
            ASSERT_TRUE(probed == KSTV_OK || probed == KSTV_ERR_IO) << probed;
            uint32_t* px = nullptr;
            int32_t w = 0, h = 0;
            const kstv_result r = kstv_ui_image_decode_memory(bytes.data(), static_cast<int32_t>(bytes.size()), &px, &w, &h);
            ASSERT_TRUE(r == KSTV_OK || r == KSTV_ERR_IO || r == KSTV_ERR_CREATE_FAILED) << r;
            if (r == KSTV_OK) {
                // What decodes probes as the same size.
                ASSERT_EQ(probed, KSTV_OK);
                ASSERT_EQ(pw, w);
                ASSERT_EQ(ph, h);
                ASSERT_NE(px, nullptr);
                ASSERT_GT(w, 0);
                ASSERT_GT(h, 0);
                // Reading the last pixel makes AddressSanitizer report a buffer shorter than w *
                // h. It is volatile so that the read is not optimised away.
                volatile uint32_t last = px[static_cast<std::size_t>(w) * h - 1];  // the whole buffer exists
                (void)last;
                ++decoded;
            } else {
                ASSERT_EQ(px, nullptr);
                ++failed;
            }
            // Runs after failures as well, where px is null, so freeing null is exercised too.
            kstv_ui_image_free(px);
        }
    // Four seeds with 400 rounds make 1600 results. At least one failure shows that the edits
    // really do damage, and the total shows that the loops ran.
    EXPECT_GT(failed, 0);
    EXPECT_GT(decoded + failed, 1000);
}

// A save that fails part-way (the file-size limit is hit while writing) leaves the earlier file.
TEST(HostileImages, FailedSaveLeavesTheEarlierFileIntact) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "picture.png").string();
    // A small valid picture is saved first; its bytes are the reference that both failed saves
    // must leave alone.
    const std::vector<uint32_t> small = kstv::test::pattern(8, 8);
    ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), small.data(), 8, 8, 0), KSTV_OK);
    const Bytes before = kstv::test::read_bytes(path);
    // Noise does not compress: far more than the limit.
    std::vector<uint32_t> noise(256 * 256);
    std::mt19937 random(7);
    for (uint32_t& p : noise) p = random();
    for (int jpeg = 0; jpeg < 2; ++jpeg) {
        // The file-size limit is set in a child process because it would otherwise apply to the
        // rest of the test run.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Exceeding the limit raises SIGXFSZ, which kills the process by default. Ignored, it
            // turns into a failed write that the save function can report.
            signal(SIGXFSZ, SIG_IGN);
            // 4096 bytes against 262,144 bytes of raw noise, so the limit is reached part-way
            // through the file.
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const kstv_result r = jpeg ? kstv_ui_image_save_jpeg(path.c_str(), noise.data(), 256, 256, 0, 100)
                                       : kstv_ui_image_save_png(path.c_str(), noise.data(), 256, 256, 0);
            // _exit leaves at once, without unwinding, so the child does not run the destructor of
            // `dir`, which the parent still uses. The result travels as the exit status, which
            // keeps only its low 8 bits.
            _exit(r);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal fails here, so a crash is not mistaken for a reported error.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), KSTV_ERR_IO) << (jpeg ? "jpeg" : "png");
        EXPECT_EQ(kstv::test::read_bytes(path), before) << (jpeg ? "jpeg" : "png");
        int entries = 0;
        // Only picture.png may remain, so a partly written file under another name would raise the
        // count.
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, 1) << "a temporary file was left behind";
    }
}

}  // namespace
