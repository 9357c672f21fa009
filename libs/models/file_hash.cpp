#include "file_hash.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "kstv_platform/posix_file.hpp"

namespace kestova::models {

namespace {

constexpr size_t kBlock = 1048576;

struct DigestFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

struct FileClose {
    int fd;
    ~FileClose() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string sha256_file_hex(const std::string& path) {
    FileClose file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return {};
    std::unique_ptr<EVP_MD_CTX, DigestFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    std::vector<unsigned char> buffer(kBlock);
    for (;;) {
        const ssize_t n = kstv::platform::read_full(file.fd, buffer.data(), buffer.size());
        if (n < 0) return {};
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) return {};
        if (static_cast<size_t>(n) < buffer.size()) break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 32) return {};
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += "0123456789abcdef"[digest[i] >> 4];
        hex += "0123456789abcdef"[digest[i] & 15];
    }
    return hex;
}

}  // namespace kestova::models
