/*
 * Loads a query's source file into memory and shortens texts for display, in two functions that
 * share no state.
 */
#include "query_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kstv_platform/posix_file.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kChunk = 65536;

}  // namespace

bool read_source_file(const std::string& path, uint64_t limit, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Only a hint from the reported size, capped so an oversized file cannot reserve more than the
    // limit; the loop checks the bytes really read.
    if (ok) text.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit)));
    char chunk[kChunk];
    while (ok) {
        const ssize_t got = kstv::platform::read_full(fd, chunk, sizeof chunk);
        if (got < 0 || text.size() + static_cast<uint64_t>(got) > limit) {
            ok = false;
        } else {
            text.append(chunk, static_cast<size_t>(got));
            // A partly filled chunk marks the end: 70000 bytes arrive as 65536 and 4464.
            if (static_cast<size_t>(got) < sizeof chunk) break;
        }
    }
    ::close(fd);
    // Swapping releases the buffer, which clear() could keep allocated.
    if (!ok) std::string().swap(text);
    return ok;
}

std::string preview_text(const char* text, size_t n) {
    const std::string s = text != nullptr ? text : "";
    if (s.size() <= n) return s;
    return utf8_prefix(s, n) + "\xE2\x80\xA6";
}

}  // namespace kestova::calc
