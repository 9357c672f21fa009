#include "file_bytes.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

namespace kstv::pdf {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

constexpr std::size_t kChunk = 65536;

}  // namespace

bool load_file_bytes(const char* path, std::string& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return false;
    try {
        bytes.clear();
        struct stat info {};
        if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(info.st_size));
        char chunk[kChunk];
        for (;;) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
            bytes.append(chunk, got);
            if (got < sizeof chunk) break;
        }
        if (std::ferror(file.get())) {
            bytes.clear();
            return false;
        }
        return true;
    } catch (const std::exception&) {  // bad_alloc or length_error: larger than memory
        bytes.clear();
        bytes.shrink_to_fit();
        return false;
    }
}

}  // namespace kstv::pdf
