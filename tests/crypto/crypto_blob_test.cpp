// Encrypting and decrypting blobs: layout, round trips, bad arguments and tampered blobs.
#include <gtest/gtest.h>

#include <cstring>

#include "blob_support.hpp"

using kstv::test::Bytes;
using kstv::test::bytes_of;
using kstv::test::CryptoResult;
using kstv::test::decrypt;
using kstv::test::encrypt;
using kstv::test::hex;
using kstv::test::junk;

namespace {

// Exercises kstv_crypto_encrypt and kstv_crypto_decrypt with good blobs, altered copies and bad
// arguments. The offsets used here give the layout: magic in bytes 0 to 7, salt in 8 to 23, nonce
// in 24 to 35, tag in 36 to 51, then ciphertext as long as the plain text. Failures fall into
// three kinds: an unusable argument is INVALID_ARGUMENT, a wrong magic or impossible length is
// BAD_FORMAT, and a well-formed blob that does not verify is AUTH_FAILED. The fixture's blobs are
// shared, so tests alter copies and may run in any order.
const char* const kPassword = "correct horse battery";

// Every derivation costs 200000 iterations, so the suite makes its blobs once and shares them.
class CryptoBlob : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        plain_ = new Bytes(bytes_of("Quarterly report: 12 pages, 3 tables."));
        const CryptoResult full = encrypt(*plain_, kPassword);
        const CryptoResult empty = encrypt({}, kPassword);
        ASSERT_EQ(full.status, KSTV_CRYPTO_OK);
        ASSERT_EQ(empty.status, KSTV_CRYPTO_OK);
        blob_ = new Bytes(full.bytes);
        empty_blob_ = new Bytes(empty.bytes);
    }
    // Deleting null does nothing, so this also works when a failed assertion ended the setup
    // before the blobs were stored.
    static void TearDownTestSuite() {
        delete plain_;
        delete blob_;
        delete empty_blob_;
    }
    // Static because the test framework builds a new fixture object for every test, while these
    // must outlive them all.
    static Bytes* plain_;
    static Bytes* blob_;
    static Bytes* empty_blob_;
};
Bytes* CryptoBlob::plain_ = nullptr;
Bytes* CryptoBlob::blob_ = nullptr;
Bytes* CryptoBlob::empty_blob_ = nullptr;

TEST_F(CryptoBlob, BlobIsHeaderThenCiphertextOfThePlainLength) {
    // The 37-byte text gives 89 bytes. This is an assertion because the code below reads from
    // offset 52.
    ASSERT_EQ(blob_->size(), plain_->size() + KSTV_CRYPTO_HEADER_SIZE);
    // The magic is the letters KSTVC1 followed by two zero bytes.
    EXPECT_EQ(hex(blob_->data(), 8), "4b53545643310000");
    // The ciphertext is not the plain text in the clear.
    EXPECT_NE(Bytes(blob_->begin() + 52, blob_->end()), *plain_);

    const CryptoResult back = decrypt(*blob_, kPassword);
    ASSERT_EQ(back.status, KSTV_CRYPTO_OK);
    EXPECT_EQ(back.bytes, *plain_);
    EXPECT_EQ(back.length, plain_->size());
}

TEST_F(CryptoBlob, EmptyPlainTextIsA52ByteBlobAndDecryptsToAnAllocatedEmptyBuffer) {
    ASSERT_EQ(empty_blob_->size(), 52u);
    EXPECT_EQ(hex(empty_blob_->data(), 8), "4b53545643310000");

    void* out = junk();
    size_t len = 77;
    ASSERT_EQ(kstv_crypto_decrypt(empty_blob_->data(), empty_blob_->size(), kPassword, &out, &len), KSTV_CRYPTO_OK);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(len, 0u);
    // An empty result is still an allocation that the caller has to release.
    kstv_crypto_free(out);

    // A non-null pointer with length 0 is an empty plain text too.
    const char byte = 'x';
    // Reset because out still holds the pointer just freed.
    out = junk();
    // The encrypt helper passes null for an empty vector, so the suite's empty blob covered that
    // form.
    ASSERT_EQ(kstv_crypto_encrypt(&byte, 0, kPassword, &out, &len), KSTV_CRYPTO_OK);
    EXPECT_EQ(len, 52u);
    kstv_crypto_free(out);
}

TEST_F(CryptoBlob, TwoEncryptionsOfTheSameInputDifferInSaltNonceAndCiphertext) {
    const CryptoResult again = encrypt(*plain_, kPassword);
    ASSERT_EQ(again.status, KSTV_CRYPTO_OK);
    // Salt and nonce are compared separately, since one fresh value would be enough to make the
    // whole blobs differ.
    EXPECT_NE(Bytes(again.bytes.begin() + 8, again.bytes.begin() + 24), Bytes(blob_->begin() + 8, blob_->begin() + 24));
    EXPECT_NE(Bytes(again.bytes.begin() + 24, again.bytes.begin() + 36),
              Bytes(blob_->begin() + 24, blob_->begin() + 36));
    EXPECT_NE(again.bytes, *blob_);
    // The blob carries its own salt and nonce, so the password is all that decryption needs
    // besides it.
    EXPECT_EQ(decrypt(again.bytes, kPassword).bytes, *plain_);
}

// Each case alters a copy of a shared blob; the outputs must come back null and 0.
struct BadBlobCase {
    const char* name;
    // With use_empty_blob, offset picks the byte of the 52-byte blob whose top bit is flipped.
    enum { flip_bit, cut, replace_bytes, use_empty_blob } change;
    size_t offset;  // flip_bit: byte to flip; cut: bytes removed from the end; replace: where
    const char* password;
    kstv_crypto_status expected;
};

TEST_F(CryptoBlob, AlteredBlobsAndWrongPasswordsAreRejectedWithCleanOutputs) {
    // The offsets sit on the edges of the fields, such as 8 and 23 for the salt. Cutting one byte
    // leaves 88, still a possible length, so the tag has to catch it; 51 bytes cannot hold a
    // header and fail as format. A trailing space in the password counts.
    const BadBlobCase cases[] = {
        {"wrong password", BadBlobCase::flip_bit, SIZE_MAX, "correct horse batterY", KSTV_CRYPTO_AUTH_FAILED},
        {"password with a longer tail", BadBlobCase::flip_bit, SIZE_MAX, "correct horse battery ", KSTV_CRYPTO_AUTH_FAILED},
        {"salt bit", BadBlobCase::flip_bit, 8, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"last salt bit", BadBlobCase::flip_bit, 23, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"nonce bit", BadBlobCase::flip_bit, 24, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"tag bit", BadBlobCase::flip_bit, 36, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"last tag bit", BadBlobCase::flip_bit, 51, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"ciphertext bit", BadBlobCase::flip_bit, 52, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"cut by one byte", BadBlobCase::cut, 1, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"empty blob, wrong tag", BadBlobCase::use_empty_blob, 40, kPassword, KSTV_CRYPTO_AUTH_FAILED},
        {"magic bit", BadBlobCase::flip_bit, 0, kPassword, KSTV_CRYPTO_BAD_FORMAT},
        {"magic byte 7 not zero", BadBlobCase::replace_bytes, 7, kPassword, KSTV_CRYPTO_BAD_FORMAT},
        {"51 bytes", BadBlobCase::cut, 0, kPassword, KSTV_CRYPTO_BAD_FORMAT},
        {"header only, cut", BadBlobCase::cut, SIZE_MAX, kPassword, KSTV_CRYPTO_BAD_FORMAT},
    };
    for (const BadBlobCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes blob = *blob_;
        switch (c.change) {
            case BadBlobCase::flip_bit:
                // SIZE_MAX leaves the blob intact, so the wrong password is the sole cause of
                // failure.
                if (c.offset != SIZE_MAX) blob[c.offset] ^= 0x01;
                break;
            case BadBlobCase::cut:
                // Here offset 0 means one byte less than the header, and SIZE_MAX means the magic
                // alone.
                if (c.offset == 0) blob.resize(51);
                else if (c.offset == SIZE_MAX) blob.resize(8);
                else blob.resize(blob.size() - c.offset);
                break;
            case BadBlobCase::replace_bytes:
                blob[c.offset] = 'x';
                break;
            case BadBlobCase::use_empty_blob:
                blob = *empty_blob_;
                // Byte 40 lies in the tag, which must be verified even when there is no
                // ciphertext.
                blob[c.offset] ^= 0x80;
                break;
        }
        const CryptoResult r = decrypt(blob, c.password);
        EXPECT_EQ(r.status, c.expected);
        // The helper starts with a junk pointer and length 77, so null and 0 show that the call
        // cleared both.
        EXPECT_TRUE(r.buffer_null);
        EXPECT_EQ(r.length, 0u);
    }
}

TEST(CryptoLarge, MultiMegabyteBuffersRoundTripAndATamperedTailIsRejected) {
    // Large outputs take another allocation path than small ones.
    Bytes plain(9u << 20);
    // Takes bits 13 to 20 of the product, giving 0, 187, 119 for the first three bytes, so
    // misplaced blocks would not match as they would in a constant fill.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const CryptoResult blob = encrypt(plain, kPassword);
    ASSERT_EQ(blob.status, KSTV_CRYPTO_OK);
    ASSERT_EQ(blob.bytes.size(), plain.size() + 52);

    Bytes tampered = blob.bytes;
    // Damage in the very last byte must withhold all 9 MiB, not just the end.
    tampered.back() ^= 0x40;
    const CryptoResult bad = decrypt(tampered, kPassword);
    EXPECT_EQ(bad.status, KSTV_CRYPTO_AUTH_FAILED);
    EXPECT_TRUE(bad.buffer_null);

    const CryptoResult back = decrypt(blob.bytes, kPassword);
    ASSERT_EQ(back.status, KSTV_CRYPTO_OK);
    EXPECT_TRUE(back.bytes == plain);
}

TEST(CryptoArguments, BadArgumentsGiveStatusOneAndClearEveryNonNullOutput) {
    // Magic and length are valid, so a decrypt row that missed its argument check would get past
    // the format stage and return another status.
    const uint8_t blob[52] = {'K', 'S', 'T', 'V', 'C', '1', 0, 0};
    const char plain[] = "abc";
    struct Case {
        const char* name;
        bool encrypting;
        const void* input;
        size_t input_len;
        const char* password;
        bool out_pointer;
        bool out_length;
    } const cases[] = {
        {"encrypt, empty password", true, plain, 3, "", true, true},
        {"encrypt, null password", true, plain, 3, nullptr, true, true},
        {"encrypt, null output pointer", true, plain, 3, "pw", false, true},
        {"encrypt, null output length", true, plain, 3, "pw", true, false},
        {"encrypt, null input with a length", true, nullptr, 3, "pw", true, true},
        {"encrypt, one byte over the limit", true, plain, size_t{0xFFFFFFCB} + 1, "pw", true, true},
        {"decrypt, empty password", false, blob, 52, "", true, true},
        {"decrypt, null password", false, blob, 52, nullptr, true, true},
        {"decrypt, null output pointer", false, blob, 52, "pw", false, true},
        {"decrypt, null output length", false, blob, 52, "pw", true, false},
        {"decrypt, null blob", false, nullptr, 52, "pw", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = junk();
        size_t len = 77;
        void** out_arg = c.out_pointer ? &out : nullptr;
        size_t* len_arg = c.out_length ? &len : nullptr;
        // The limit 0xFFFFFFCB is 0xFFFFFFFF less the 52 header bytes. The row above it claims
        // that length for a 4-byte array, so the refusal must come before the input is read.
        const kstv_crypto_status s = c.encrypting
                                         ? kstv_crypto_encrypt(c.input, c.input_len, c.password, out_arg, len_arg)
                                         : kstv_crypto_decrypt(c.input, c.input_len, c.password, out_arg, len_arg);
        EXPECT_EQ(s, KSTV_CRYPTO_INVALID_ARGUMENT);
        // When one output argument is null, the other must still be cleared.
        if (c.out_pointer) {
            EXPECT_EQ(out, nullptr);
        }
        if (c.out_length) {
            EXPECT_EQ(len, 0u);
        }
    }
}

// The claimed size leaves 2^32 bytes of ciphertext, one more than 32 bits can count. Decrypting
// reports this as a format error, whereas encrypting too long an input is an argument error.
TEST(CryptoArguments, AClaimedCiphertextOver32BitsIsBadFormatWithoutReadingPastTheMagic) {
    const uint8_t blob[8] = {'K', 'S', 'T', 'V', 'C', '1', 0, 0};
    void* out = junk();
    size_t len = 77;
    // Only the 8 magic bytes exist; the length check must come before any other read.
    EXPECT_EQ(kstv_crypto_decrypt(blob, 52 + size_t{0xFFFFFFFF} + 1, "pw", &out, &len), KSTV_CRYPTO_BAD_FORMAT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(len, 0u);
}

TEST(CryptoArguments, ForeignBytesAreBadFormat) {
    // Each text has at least 52 bytes, the first exactly that many, so the length passes and the
    // magic is what fails.
    const Bytes texts[] = {bytes_of(std::string(52, '\0')), bytes_of(std::string(200, 'A')),
                           bytes_of("PK\x03\x04 a zip file that is long enough to pass the size check........")};
    for (const Bytes& b : texts) {
        EXPECT_EQ(decrypt(b, "pw").status, KSTV_CRYPTO_BAD_FORMAT);
    }
}

// Callers may therefore free without a check, even after a failed call that set the output to
// null.
TEST(CryptoArguments, FreeAcceptsNull) { kstv_crypto_free(nullptr); }

}  // namespace
