// SHA-256 of a buffer and of a file, through OpenSSL's EVP interface.
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kstv_crypto.h"
#include "kstv_platform/posix_file.hpp"

namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Digest = std::unique_ptr<EVP_MD_CTX, DigestFree>;

// Closes the descriptor on whichever return path is taken; a negative one from a failed open is
// skipped.
struct FileClose {
    int fd;
    ~FileClose() {
        if (fd >= 0) ::close(fd);
    }
};

constexpr size_t kBlock = 1 << 20;

// A null result means that either the allocation or the initialisation failed, so callers need one
// check.
Digest start_digest() {
    Digest ctx(EVP_MD_CTX_new());
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) ctx.reset();
    return ctx;
}

kstv_crypto_status finish_digest(EVP_MD_CTX* ctx, uint8_t out[32]) {
    // Finalising writes here first, so out receives bytes only after success and a length of
    // exactly 32.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1 || length != 32) return KSTV_CRYPTO_FAILURE;
    std::memcpy(out, digest, 32);
    return KSTV_CRYPTO_OK;
}

}  // namespace

// Clears out before anything else can fail, so an error leaves zeros. Null data with length 0 is
// valid and gives the hash of the empty input.
KSTV_API kstv_crypto_status kstv_crypto_sha256(const void* data, size_t len, uint8_t out[32]) {
    if (out == nullptr) return KSTV_CRYPTO_INVALID_ARGUMENT;
    std::memset(out, 0, 32);
    if (data == nullptr && len != 0) return KSTV_CRYPTO_INVALID_ARGUMENT;
    Digest ctx = start_digest();
    if (!ctx) return KSTV_CRYPTO_FAILURE;
    if (len != 0 && EVP_DigestUpdate(ctx.get(), data, len) != 1) return KSTV_CRYPTO_FAILURE;
    return finish_digest(ctx.get(), out);
}

KSTV_API kstv_crypto_status kstv_crypto_sha256_file(const char* path, uint8_t out[32]) {
    if (out == nullptr) return KSTV_CRYPTO_INVALID_ARGUMENT;
    std::memset(out, 0, 32);
    if (path == nullptr) return KSTV_CRYPTO_INVALID_ARGUMENT;
    // Non-blocking open, so a FIFO planted at the path cannot stall the caller.
    FileClose file{::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return KSTV_CRYPTO_READ_FAILED;
    struct stat st {};
    // The check uses the open descriptor, so it concerns the same file that is read below, even if
    // the path changes meanwhile.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return KSTV_CRYPTO_READ_FAILED;
    // Non-blocking mode was needed only for the open; it is removed once the file is known to be
    // regular.
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return KSTV_CRYPTO_READ_FAILED;
    Digest ctx = start_digest();
    if (!ctx) return KSTV_CRYPTO_FAILURE;
    std::vector<unsigned char> buffer(kBlock);
    for (;;) {
        const ssize_t n = kstv::platform::read_full(file.fd, buffer.data(), buffer.size());
        // Must precede the cast below, where a negative count would become a huge one.
        if (n < 0) return KSTV_CRYPTO_READ_FAILED;
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1)
            return KSTV_CRYPTO_FAILURE;
        // A short block ends the loop. A file of exactly 2 MiB takes two full blocks and a third
        // pass that reads 0 bytes.
        if (static_cast<size_t>(n) < buffer.size()) break;
    }
    return finish_digest(ctx.get(), out);
}
