/*
 * Feeds the reader two kinds of input: complete files from GGUFWriter for what must be read back,
 * and byte sequences built by hand for limits and refusals. Most tests write the bytes into a
 * TempDir, open them through open_bytes and look at either the model or the exact error text, so a
 * reworded message breaks them. Opened is declared after the TempDir and is therefore destroyed
 * first, which closes the model before the folder object goes. The last test needs no file and
 * checks the number conversions of a single value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gguf_files.hpp"
#include "tensor_types.hpp"

using kstv_llm::GGUFModel;
using kstv_llm::tooling::Bytes;
using kstv_llm::tooling::GGUFWriter;
using namespace kstv_llm::test;

namespace {

// A header with the given counts, for hand-crafted files.
Bytes header(uint64_t tensors, uint64_t metadata, uint32_t version = 3) {
    // Magic, version and two 64-bit counts take 4 + 4 + 8 + 8 = 24 bytes. The counts are written
    // as given and need not match what follows, which the limit and truncation tests use.
    Bytes b;
    b.raw("GGUF", 4);
    b.u32(version);
    b.u64(tensors);
    b.u64(metadata);
    return b;
}

// One tensor description after a header of one tensor and no metadata.
Bytes one_tensor(const std::string& name, std::vector<uint64_t> dims, uint32_t type, uint64_t offset) {
    Bytes b = header(1, 0);
    b.str(name);
    // The dimension count follows the list, so an empty list or one of five entries gives a file
    // with a bad n_dims.
    b.u32(static_cast<uint32_t>(dims.size()));
    for (uint64_t d : dims) b.u64(d);
    b.u32(type);
    b.u64(offset);
    return b;
}

// Pads to the 32-byte data section start and appends n data bytes.
Bytes with_data(Bytes b, size_t n) {
    // The outer modulo keeps an already aligned size unpadded. A one-letter name with one
    // dimension takes 24 + 9 + 4 + 8 + 4 + 8 = 57 bytes, 57 % 32 is 25, and 7 zeros bring the data
    // start to 64.
    b.zeros((32 - b.data.size() % 32) % 32);
    b.zeros(n);
    return b;
}

}  // namespace

TEST(GGUFReader, ReadsMetadataOfEveryValueTypeAndTensorsInPlace) {
    kstv::test::TempDir dir;
    GGUFWriter w;
    w.version = 2;
    w.set_u8("u8", 200);
    w.set_i8("i8", -5);
    w.set_u16("u16", 60000);
    w.set_i16("i16", -300);
    w.set_u32("u32", 4000000000u);
    w.set_i32("i32", -7);
    w.set_f32("f32", 1.5f);
    w.set_bool("bool", true);
    // Type 7 is the bool type, written raw here so that the byte is neither 0 nor 1. The reader
    // must turn 0x7F into 1.
    w.set_raw("bool2", 7, {0x7F});
    w.set_string("general.architecture", "llama");
    // 2^40 has 32 zero low bits, so a value cut to 32 bits on the way would read back as 0.
    w.set_u64("u64", 1ull << 40);
    w.set_i64("i64", -(1ll << 40));
    w.set_f64("f64", -2.75);
    w.set_strings("tokens", {"a", "", "ccc"});
    w.set_i32s("ids", {1, -2, 3});
    w.set_string("u32", "second value of a key is ignored");
    w.add_tensor("a", kstv_llm::TYPE_F32, {3, 2}, {1, 2, 3, 4, 5, 6});
    w.add_random_tensor("b", kstv_llm::TYPE_Q4_0, {64}, 7);
    w.add_tensor("a", kstv_llm::TYPE_F32, {1}, {9});
    Opened f;
    open_bytes(dir, w.bytes(), f);
    ASSERT_NE(f.model, nullptr) << f.error;
    EXPECT_TRUE(f.error.empty());
    const GGUFModel& m = *f.model;
    EXPECT_EQ(m.version, 2u);
    EXPECT_EQ(m.alignment, 32u);

    EXPECT_EQ(m.get_u32("u8", 0), 200u);
    EXPECT_EQ(m.get_i32("i8", 0), -5);
    EXPECT_EQ(m.get_u64("i8", 0), static_cast<uint64_t>(-5));  // sign-extended bits
    EXPECT_EQ(m.get_u32("u16", 0), 60000u);
    EXPECT_EQ(m.get_i32("i16", 0), -300);
    EXPECT_EQ(m.get_u32("u32", 0), 4000000000u);  // the first value of the key counts
    EXPECT_EQ(m.get_i32("i32", 0), -7);
    EXPECT_FLOAT_EQ(m.get_f32("f32", 0), 1.5f);
    EXPECT_EQ(m.get_u32("f32", 0), 1u);  // truncated toward zero
    EXPECT_TRUE(m.get_bool("bool", false));
    EXPECT_EQ(m.get("bool2")->uint_value, 1u);
    EXPECT_EQ(m.get_u64("u64", 0), 1ull << 40);
    EXPECT_EQ(m.get("i64")->int_value, -(1ll << 40));
    EXPECT_DOUBLE_EQ(m.get("f64")->as_f64(), -2.75);
    // Conversion to an integer cuts toward zero: -2.75 gives -2, where rounding down would give
    // -3.
    EXPECT_EQ(m.get("f64")->as_i64(), -2);
    EXPECT_EQ(m.get_string("general.architecture"), "llama");

    const auto* tokens = m.get_array("tokens");
    ASSERT_NE(tokens, nullptr);
    ASSERT_EQ(tokens->size(), 3u);
    EXPECT_EQ((*tokens)[2].string_value, "ccc");
    // The element type uses the same codes as the value types; 8 is string.
    EXPECT_EQ(m.get("tokens")->element_type, 8u);
    ASSERT_NE(m.get_array("ids"), nullptr);
    EXPECT_EQ((*m.get_array("ids"))[1].int_value, -2);

    // Getters on the wrong type or a missing key.
    EXPECT_EQ(m.get_string("i32", "dflt"), "dflt");
    // The numeric default stands in for a missing key only. A key that is present but holds a
    // string or an array gives 0, not 9, while get_string returns its default on a type mismatch
    // and get_array returns null.
    EXPECT_EQ(m.get_u32("general.architecture", 9), 0u);
    EXPECT_EQ(m.get_u32("tokens", 9), 0u);
    EXPECT_EQ(m.get_array("u8"), nullptr);
    EXPECT_TRUE(m.get_bool("missing", true));
    EXPECT_EQ(m.get_i32("missing", 42), 42);
    EXPECT_FALSE(m.has("missing"));

    ASSERT_EQ(m.tensors.size(), 3u);
    const kstv_llm::Tensor* a = m.find_tensor("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, &m.tensors[0]);  // the first of two with the same name
    EXPECT_EQ(a->ne[0], 3);
    EXPECT_EQ(a->ne[1], 2);
    // Dimensions the file does not give are filled with 1, so a product over them still gives the
    // element count.
    EXPECT_EQ(a->ne[2], 1);
    EXPECT_EQ(a->nbytes, 24u);
    EXPECT_GE(a->data, m.mapping);
    float v[6];
    std::memcpy(v, a->data, sizeof v);
    EXPECT_EQ(v[5], 6.0f);
    // 64 elements are 64 / 32 = 2 blocks of 18 bytes each.
    EXPECT_EQ(m.tensors[1].nbytes, 36u);  // two q4_0 blocks
    EXPECT_EQ(m.find_tensor("zzz"), nullptr);
}

TEST(GGUFReader, AlignmentFromMetadata) {
    struct Case {
        std::function<void(GGUFWriter&)> set;
        uint64_t expected;
    };
    // A missing key and a value of 0 both fall back to 32, and a float value is converted. The
    // float case also sets w.alignment by hand, so that the writer lays out its data for the same
    // 64 bytes that the key announces.
    const Case cases[] = {
        {[](GGUFWriter&) {}, 32},
        {[](GGUFWriter& w) { w.set_u32("general.alignment", 0); }, 32},
        {[](GGUFWriter& w) { w.set_f32("general.alignment", 64.0f); w.alignment = 64; }, 64},
        {[](GGUFWriter& w) { w.set_alignment(48); }, 48},  // not a power of two: used unchanged
    };
    kstv::test::TempDir dir;
    for (const Case& c : cases) {
        GGUFWriter w;
        c.set(w);
        w.add_random_tensor("t", kstv_llm::TYPE_F32, {5}, 1);
        Opened f;
        open_bytes(dir, w.bytes(), f);
        ASSERT_NE(f.model, nullptr) << f.error;
        EXPECT_EQ(f.model->alignment, c.expected);
        // Measured from the start of the mapping, so this checks the position in the file and not
        // the memory address.
        EXPECT_EQ((f.model->tensors[0].data - f.model->mapping) % c.expected, 0);
    }
}

// The data section starts at the header end rounded up to 32, even with no tensors. A bare header
// of 24 bytes ends before that point and is refused; 8 more bytes make the start equal to the file
// size, which is accepted as an empty section.
TEST(GGUFReader, HeaderOnlyFilesAndDataSectionStart) {
    kstv::test::TempDir dir;
    Opened bare;
    open_bytes(dir, header(0, 0).data, bare);
    EXPECT_EQ(bare.model, nullptr);
    EXPECT_EQ(bare.error, "gguf_open: tensor data offset past end of file (truncated)");

    Bytes padded = header(0, 0);
    padded.zeros(8);
    Opened empty;
    open_bytes(dir, padded.data, empty);
    ASSERT_NE(empty.model, nullptr) << empty.error;
    EXPECT_TRUE(empty.model->metadata.empty());
    EXPECT_TRUE(empty.model->tensors.empty());
}

TEST(GGUFReader, MisalignedTensorOffsetOpens) {
    kstv::test::TempDir dir;
    Opened f;
    // The data section starts at 64, so offset 1 puts the tensor at 65, and 65 % 32 is 1. Its
    // three floats need 1 + 12 = 13 of the 16 data bytes. Tensor data can therefore be unaligned
    // for its type, and code that reads it must allow for that.
    open_bytes(dir, with_data(one_tensor("w", {3}, 0, 1), 16).data, f);
    ASSERT_NE(f.model, nullptr) << f.error;
    EXPECT_EQ((f.model->tensors[0].data - f.model->mapping) % 32, 1);
}

// Type 2 stores 32 elements in 18 bytes. A zero dimension makes 0 * 7 = 0 elements and needs no
// data at all; one block fits exactly into 18 bytes; the same block at offset 1 would end at 19
// and is refused.
TEST(GGUFReader, ZeroDimensionAndExactEndAreAccepted) {
    kstv::test::TempDir dir;
    Opened zero;
    open_bytes(dir, with_data(one_tensor("z", {0, 7}, 2, 0), 0).data, zero);
    ASSERT_NE(zero.model, nullptr) << zero.error;
    EXPECT_EQ(zero.model->tensors[0].nbytes, 0u);

    Opened exact;
    open_bytes(dir, with_data(one_tensor("e", {32}, 2, 0), 18).data, exact);
    ASSERT_NE(exact.model, nullptr) << exact.error;
    Opened over;
    open_bytes(dir, with_data(one_tensor("e", {32}, 2, 1), 18).data, over);
    EXPECT_EQ(over.model, nullptr);
    EXPECT_EQ(over.error, "gguf_open: tensor 'e' data range out of bounds");
}

TEST(GGUFReader, CountLimits) {
    kstv::test::TempDir dir;
    // 16777216 passes the count test (and then fails on the missing tensor infos).
    Opened at_limit;
    open_bytes(dir, header(16777216, 0).data, at_limit);
    EXPECT_EQ(at_limit.error, "gguf_open: tensor #0 has bad n_dims");
    Opened over;
    open_bytes(dir, header(16777217, 0).data, over);
    EXPECT_EQ(over.error, "gguf_open: implausible tensor/metadata count (corrupt file)");
    // The metadata count has the same limit of 2^24 and is tried with a tensor count of 0, so that
    // only its own check can refuse the file.
    Opened meta_over;
    open_bytes(dir, header(0, 16777217).data, meta_over);
    EXPECT_EQ(meta_over.error, "gguf_open: implausible tensor/metadata count (corrupt file)");
}

// Each crafted file is refused with its own message, and nothing is read out of bounds.
TEST(GGUFReader, RefusesMalformedFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    // Writes one key and leaves type and value to the callback. A count above 1 announces keys
    // that are not there.
    auto meta = [](std::function<void(Bytes&)> value, uint64_t count = 1) {
        Bytes b = header(0, count);
        b.str("key");
        value(b);
        return b.data;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> short_file = header(0, 0).data;
    short_file.pop_back();
    cases.push_back({"23 bytes", short_file, "gguf_open: file too small to be GGUF"});
    Bytes magic = header(0, 0);
    magic.data[0] = 'g';
    cases.push_back({"magic", magic.data, "gguf_open: bad magic (not a GGUF file)"});
    cases.push_back({"version 1", header(0, 0, 1).data, "gguf_open: unsupported GGUF version 1 (need 2 or 3)"});
    cases.push_back({"version 4", header(0, 0, 4).data, "gguf_open: unsupported GGUF version 4 (need 2 or 3)"});
    cases.push_back({"version huge", header(0, 0, 0xFFFFFFFFu).data,
                     "gguf_open: unsupported GGUF version 4294967295 (need 2 or 3)"});
    cases.push_back({"value type 13", meta([](Bytes& b) { b.u32(13); b.u32(0); }),
                     "gguf_open: malformed metadata at key #0"});
    // Nesting is refused by the element type alone: the inner array is empty, so there is no
    // element to trip over.
    cases.push_back({"array of arrays", meta([](Bytes& b) { b.u32(9); b.u32(9); b.u64(0); }),
                     "gguf_open: malformed metadata at key #0"});
    cases.push_back({"array element type 13", meta([](Bytes& b) { b.u32(9); b.u32(13); b.u64(0); }),
                     "gguf_open: malformed metadata at key #0"});
    cases.push_back({"string length past the end", meta([](Bytes& b) { b.u32(8); b.u64(1000); b.raw("abc", 3); }),
                     "gguf_open: malformed metadata at key #0"});
    // With this length, position plus length wraps to a small number, so a bounds check written as
    // a sum would let it pass.
    cases.push_back({"string length 2^64-1", meta([](Bytes& b) { b.u32(8); b.u64(~0ull); b.raw("abc", 3); }),
                     "gguf_open: malformed metadata at key #0"});
    cases.push_back({"array count past the end",
                     meta([](Bytes& b) { b.u32(9); b.u32(4); b.u64(1ull << 40); b.u32(1); }),
                     "gguf_open: malformed metadata at key #0"});
    cases.push_back({"array of strings count 4M",
                     meta([](Bytes& b) { b.u32(9); b.u32(8); b.u64(4194304); b.str("x"); }),
                     "gguf_open: malformed metadata at key #0"});
    // The first key is complete, so the index in the message shows that parsing moved on to the
    // second one.
    cases.push_back({"second key missing", meta([](Bytes& b) { b.u32(4); b.u32(1); }, 2),
                     "gguf_open: malformed metadata at key #1"});
    cases.push_back({"key length past the end", [] {
                         Bytes b = header(0, 1);
                         b.u64(1ull << 62);
                         return b.data;
                     }(),
                     "gguf_open: malformed metadata at key #0"});
    cases.push_back({"n_dims 0", with_data(one_tensor("t", {}, 0, 0), 4).data, "gguf_open: tensor #0 has bad n_dims"});
    cases.push_back({"n_dims 5", with_data(one_tensor("t", {1, 1, 1, 1, 1}, 0, 0), 4).data,
                     "gguf_open: tensor #0 has bad n_dims"});
    // A name that cannot be read is reported with the same text as a bad dimension count.
    cases.push_back({"tensor name past the end", [] {
                         Bytes b = header(1, 0);
                         b.u64(500);
                         b.zeros(20);
                         return b.data;
                     }(),
                     "gguf_open: tensor #0 has bad n_dims"});
    cases.push_back({"dims cut off", [] {
                         Bytes b = header(1, 0);
                         b.str("t");
                         b.u32(4);
                         b.u64(1);
                         return b.data;
                     }(),
                     "gguf_open: truncated tensor info at #0"});
    cases.push_back({"type 4", with_data(one_tensor("t", {32}, 4, 0), 32).data,
                     "gguf_open: tensor 't' has unsupported ggml type 4"});
    cases.push_back({"type 40", with_data(one_tensor("t", {32}, 40, 0), 32).data,
                     "gguf_open: tensor 't' has unsupported ggml type 40"});
    cases.push_back({"q4_0 of 48 elements", with_data(one_tensor("t", {48}, 2, 0), 64).data,
                     "gguf_open: tensor 't' element count 48 not a multiple of block size 32"});
    cases.push_back({"dimension of 2^63", with_data(one_tensor("t", {1ull << 63}, 0, 0), 8).data,
                     "gguf_open: tensor 't' has invalid element count"});
    cases.push_back({"dimension product past 2^63", with_data(one_tensor("t", {1ull << 32, 1ull << 31}, 0, 0), 8).data,
                     "gguf_open: tensor 't' has invalid element count"});
    // 2^32 * 2^32 wraps to 0 in 64 bits and stays 0 after the factor 2, so an unchecked product
    // would pass for an empty tensor.
    cases.push_back({"product wrapping to a small count",
                     with_data(one_tensor("t", {1ull << 32, 1ull << 32, 2}, 0, 0), 8).data,
                     "gguf_open: tensor 't' has invalid element count"});
    // 3 * 2^30 * 2^31 is 3 * 2^61, still below 2^63, so the element count is valid. Four bytes for
    // each element make 3 * 2^63, which no longer fits 64 bits, and the range check has to notice
    // that.
    cases.push_back({"dimension product past 2^62, byte size overflows",
                     with_data(one_tensor("t", {3ull << 30, 1ull << 31}, 0, 0), 8).data,
                     "gguf_open: tensor 't' data range out of bounds"});
    cases.push_back({"offset past the end", with_data(one_tensor("t", {4}, 0, 1ull << 40), 16).data,
                     "gguf_open: tensor 't' data range out of bounds"});
    // The offset is 2^64 - 5. Adding the tensor's 16 bytes wraps to 11, which would look as if it
    // lay inside the 16 data bytes.
    cases.push_back({"offset near 2^64", with_data(one_tensor("t", {4}, 0, ~0ull - 4), 16).data,
                     "gguf_open: tensor 't' data range out of bounds"});
    // The description ends at byte 57 and the data would start at 64, so the file is refused
    // before any tensor range is looked at.
    cases.push_back({"data section past the end", one_tensor("t", {4}, 0, 0).data,
                     "gguf_open: tensor data offset past end of file (truncated)"});
    cases.push_back({"data shorter than the tensor", with_data(one_tensor("t", {4}, 0, 0), 15).data,
                     "gguf_open: tensor 't' data range out of bounds"});

    kstv::test::TempDir dir;
    for (const Case& c : cases) {
        Opened f;
        open_bytes(dir, c.bytes, f);
        EXPECT_EQ(f.model, nullptr) << c.what;
        EXPECT_EQ(f.error, c.error) << c.what;
    }
}

TEST(GGUFReader, FileSystemFailures) {
    kstv::test::TempDir dir;
    std::string error;
    EXPECT_EQ(kstv_llm::gguf_open(nullptr, error), nullptr);
    EXPECT_EQ(error, "gguf_open: null/empty path");
    EXPECT_EQ(kstv_llm::gguf_open("", error), nullptr);
    EXPECT_EQ(error, "gguf_open: null/empty path");
    const std::string missing = (dir / "missing.gguf").string();
    EXPECT_EQ(kstv_llm::gguf_open(missing.c_str(), error), nullptr);
    EXPECT_EQ(error, "gguf_open: cannot open '" + missing + "'");
    EXPECT_EQ(kstv_llm::gguf_open(dir.str().c_str(), error), nullptr);
    EXPECT_EQ(error, "gguf_open: cannot open '" + dir.str() + "'");
    // An empty file can be opened, but Windows cannot map a file of length zero, so the failure
    // comes one step later than for a missing file or a folder.
    const std::string empty = write_file(dir, "empty.gguf", {});
    EXPECT_EQ(kstv_llm::gguf_open(empty.c_str(), error), nullptr);
    EXPECT_EQ(error, "gguf_open: CreateFileMapping failed");
    // Closing null must do nothing, because Opened closes its model in the destructor even when
    // the file was refused.
    kstv_llm::gguf_close(nullptr);
}

TEST(GGUFReader, LargeVocabularyParses) {
    std::vector<std::string> tokens;
    tokens.reserve(150000);
    for (int i = 0; i < 150000; ++i) tokens.push_back("tok" + std::to_string(i));
    GGUFWriter w;
    w.set_strings("tokenizer.ggml.tokens", tokens);
    kstv::test::TempDir dir;
    Opened f;
    open_bytes(dir, w.bytes(), f);
    ASSERT_NE(f.model, nullptr) << f.error;
    const auto* arr = f.model->get_array("tokenizer.ggml.tokens");
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->size(), 150000u);
    // The last entry is the telling one: strings lie one after another, so a wrong length anywhere
    // before it would shift it.
    EXPECT_EQ((*arr)[149999].string_value, "tok149999");
}

// The type decides which field a conversion reads, so type and value field have to be set
// together.
TEST(GGUFValue, Conversions) {
    kstv_llm::GGUFValue v;
    v.type = kstv_llm::GGUF_FLOAT64;
    // 1e19 lies between 2^63 (about 9.2e18) and 2^64 (about 1.8e19), and a double holds it
    // exactly, so the comparison needs no tolerance.
    v.float_value = 1e19;  // above 2^63: converted as unsigned
    EXPECT_EQ(v.as_u64(), 10000000000000000000ull);
    v.float_value = -3.9;
    EXPECT_EQ(v.as_i64(), -3);
    // Casting NaN to an integer is undefined in C++, so both conversions have to handle it before
    // the cast; they give 0.
    v.float_value = std::nan("");
    EXPECT_EQ(v.as_u64(), 0u);
    EXPECT_EQ(v.as_i64(), 0);
    v.type = kstv_llm::GGUF_UINT64;
    v.uint_value = ~0ull;
    // A double cannot hold 2^64 - 1; the value and the literal both round to 2^64.
    EXPECT_DOUBLE_EQ(v.as_f64(), 18446744073709551615.0);
    EXPECT_EQ(v.as_i64(), -1);
}
