/*
 * kstv_crypto.h: authenticated encryption of a buffer under a password.
 *
 * kstv_crypto_encrypt turns plain bytes and a password into one self-contained blob; the blob
 * and the same password give the bytes back through kstv_crypto_decrypt. The key is derived
 * with PBKDF2-HMAC-SHA256 (200000 iterations, 16-byte random salt, 32-byte key); the cipher is
 * AES-256-GCM with a 12-byte random nonce, a 16-byte tag and no associated data. Every call
 * derives its own key; nothing is cached, logged or kept between calls, and the functions may
 * run concurrently on any threads.
 *
 * The password is a NUL-terminated byte string used byte for byte (callers pass UTF-8), so a
 * blob opens with the same password on any machine.
 *
 * kstv_crypto_sha256 and kstv_crypto_sha256_file give the SHA-256 digest of a buffer or of a
 * file's bytes (signatures, download checks). A file that cannot be read whole is an error, never
 * the digest of what was read or of no bytes.
 */
#ifndef KSTV_CRYPTO_H
#define KSTV_CRYPTO_H

#include <stddef.h>
#include <stdint.h>

#include "kstv_common.h"

/* ---- The blob ------------------------------------------------------------------------------
 * A 52-byte header followed by the ciphertext, exactly as long as the plain text. There is no
 * length field (the ciphertext is the blob length minus 52) and no version besides the magic.
 */
#define KSTV_CRYPTO_MAGIC "KSTVC1\0\0" /* 8 bytes: "KSTVC1" and two zero bytes */
#define KSTV_CRYPTO_HEADER_SIZE 52
#define KSTV_CRYPTO_ITERATIONS 200000
/* Longest plain text: keeps plain length + 52 within 32 bits. */
#define KSTV_CRYPTO_MAX_PLAIN ((size_t)0xFFFFFFCBu)

typedef struct kstv_crypto_container {
    uint8_t magic[8];  /* offset 0 */
    uint8_t salt[16];  /* offset 8: key-derivation salt, fresh for every blob */
    uint8_t nonce[12]; /* offset 24: GCM nonce, fresh for every blob */
    uint8_t tag[16];   /* offset 36: GCM authentication tag */
    /* offset 52: the ciphertext */
} kstv_crypto_container;

/* ---- Status codes --------------------------------------------------------------------------
 * The result of both converting functions (not a kstv_result).
 */
typedef int32_t kstv_crypto_status;

#define KSTV_CRYPTO_OK               0 /* the output pointer and length are set */
#define KSTV_CRYPTO_INVALID_ARGUMENT 1 /* null output, null or empty password, null input, too long */
#define KSTV_CRYPTO_FAILURE          2 /* random numbers, key derivation or the cipher failed */
#define KSTV_CRYPTO_AUTH_FAILED      3 /* decryption: wrong password, or the blob was altered */
#define KSTV_CRYPTO_BAD_FORMAT       4 /* decryption: under 52 bytes, wrong magic, or too long */
#define KSTV_CRYPTO_NO_MEMORY        5 /* the output buffer could not be allocated */

/* ---- Functions -----------------------------------------------------------------------------
 * Both converting functions first set each non-null output to NULL and 0, so after any status
 * other than KSTV_CRYPTO_OK the caller holds nothing to free. Buffers they hand out belong to
 * the caller and are released with kstv_crypto_free only.
 */

/* Encrypts plain_len bytes (plain may be NULL when plain_len is 0) into a new blob of
 * plain_len + 52 bytes. Returns 0, 1 (also for plain_len above KSTV_CRYPTO_MAX_PLAIN, without
 * reading the input), 2 or 5. */
KSTV_API kstv_crypto_status kstv_crypto_encrypt(const void* plain, size_t plain_len, const char* password,
                                                void** out_blob, size_t* out_len);

/* Checks and decrypts a blob into a new buffer of blob_len - 52 bytes (a valid one-byte
 * allocation with length 0 for an empty plain text). Returns 0, 1, 2, 3 (no plain text is
 * handed out, and what was produced is wiped), 4 or 5. */
KSTV_API kstv_crypto_status kstv_crypto_decrypt(const void* blob, size_t blob_len, const char* password,
                                                void** out_plain, size_t* out_len);

/* Releases a buffer returned by kstv_crypto_encrypt or kstv_crypto_decrypt; NULL is ignored. */
KSTV_API void kstv_crypto_free(void* buffer);

/* ---- Digests -------------------------------------------------------------------------------
 * Both write 32 bytes to out (zeroed first) and return 0; 1 for a null out, a null path, or null
 * data with a length above 0; 2 when the digest fails.
 */
#define KSTV_CRYPTO_READ_FAILED      6 /* the file could not be opened or read to its end */

KSTV_API kstv_crypto_status kstv_crypto_sha256(const void* data, size_t len, uint8_t out[32]);

/* Reads the regular file at path (a link is followed) in blocks to its end. 6 when it cannot be
 * opened, is not a regular file (a folder, a FIFO or a device: never waited on), or a read fails. */
KSTV_API kstv_crypto_status kstv_crypto_sha256_file(const char* path, uint8_t out[32]);

#endif /* KSTV_CRYPTO_H */
