/*
 * Downloads a file's pointer text to a temporary path and extracts the SHA-256 from it. The result
 * keeps two outcomes apart: fetched is false when the download failed, while fetched without
 * has_sha256 means that no hash could be read from the text, including when the downloaded file
 * cannot be opened.
 */
#include "hub_pointer.hpp"

#include <cstdio>

#include "hub_names.hpp"
#include "kstv_net.h"

namespace kestova::models {

namespace {

constexpr size_t kReadBlock = 512;
constexpr size_t kReadLimit = 8192;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string pointer_sha256(std::string_view text) {
    constexpr std::string_view kMarker = "oid sha256:";
    const size_t at = text.find(kMarker);
    if (at == std::string_view::npos) return {};
    std::string digits;
    for (size_t i = at + kMarker.size(); i < text.size() && digits.size() < 64; ++i) {
        const int v = hex_value(text[i]);
        if (v < 0) break;
        // Indexing by value lower-cases the digit ('A' is 10, giving 'a'), so the result compares
        // directly with the output of sha256_file_hex.
        digits += "0123456789abcdef"[v];
    }
    // A run of 63 digits gives "". Reading stops at the 64th, so anything after it is not looked
    // at.
    return digits.size() == 64 ? digits : std::string();
}

HubPointer fetch_expected_sha256(std::string_view repo, std::string_view file, const std::string& pointer_path) {
    HubPointer pointer;
    const std::string url = hub_pointer_url(repo, file);
    char message[256];
    if (kstv_net_download(url.c_str(), pointer_path.c_str(), nullptr, nullptr, message, sizeof(message)) != 0)
        return pointer;
    pointer.fetched = true;
    std::string text;
    if (FILE* in = std::fopen(pointer_path.c_str(), "rb")) {
        char block[kReadBlock];
        size_t n;
        while (text.size() < kReadLimit && (n = std::fread(block, 1, sizeof(block), in)) > 0) text.append(block, n);
        std::fclose(in);
    }
    std::remove(pointer_path.c_str());
    pointer.sha256 = pointer_sha256(text);
    pointer.has_sha256 = !pointer.sha256.empty();
    return pointer;
}

}  // namespace kestova::models
