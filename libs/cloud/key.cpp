#include "key.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"

namespace kestova::cloud {

namespace {

constexpr const char* kKeyFile = "ak/cloud-ai-key.txt";

// A key file is a line or two; anything larger is not one, and is skipped rather than read whole.
constexpr off_t kMaxKeyFileBytes = 1 << 20;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_provider_label(std::string_view label) {
    static constexpr std::array<std::string_view, 5> kLabels = {"openai", "google", "gemini", "anthropic", "key"};
    const std::string lowered = lower(label);
    for (const std::string_view known : kLabels)
        if (lowered == known) return true;
    return false;
}

enum class Owner { anyone, private_to_user };

// The whole file, or nothing when it is missing, not a regular file (a FIFO would block, a
// folder has no text), too large, or, for Owner::private_to_user, owned by someone else or
// writable by group or others.
std::optional<std::string> read_key_file(const std::string& path, Owner owner) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxKeyFileBytes &&
        (owner == Owner::anyone || (st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0))) {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        const ssize_t got = kstv::platform::read_full(fd, bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            text = std::move(bytes);
        }
    }
    ::close(fd);
    return text;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string clean_key_line(std::string_view line) {
    std::string_view text = trim_blanks(line);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = trim_blanks(text.substr(1, text.size() - 2));
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon <= 12 && is_provider_label(text.substr(0, colon)))
        text = trim_blanks(text.substr(colon + 1));
    return std::string(text);
}

std::optional<std::string> parse_key_text(std::string_view text) {
    if (text.size() >= 3) {
        const std::size_t open = text.find(">>>");
        if (open != std::string_view::npos) {
            const std::size_t close = text.find("<<<", open + 3);
            if (close != std::string_view::npos) {
                const std::string key = clean_key_line(text.substr(open + 3, close - open - 3));
                if (!key.empty() && key.find_first_of(" \t\r\n") == std::string::npos) return key;
            }
        }
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim_blanks(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        std::string key = clean_key_line(line);
        if (!key.empty()) return key;
    }
    return std::nullopt;
}

std::optional<std::string> find_api_key(const KeySources& sources) {
    if (const auto value = kstv::platform::env("KESTOVA_CLOUD_AI_KEY"))
        if (auto key = parse_key_text(*value)) return key;
    if (!sources.executable_dir.empty())
        if (const auto text = read_key_file(sources.executable_dir + "/" + kKeyFile, Owner::anyone))
            if (auto key = parse_key_text(*text)) return key;
    // Any folder the program happens to start in could hold this file, so only the user's own,
    // unshared file may decide where the prompts go.
    if (const auto text = read_key_file(kKeyFile, Owner::private_to_user))
        if (auto key = parse_key_text(*text)) return key;
    return std::nullopt;
}

std::string model_name() {
    if (auto model = kstv::platform::env_nonempty("KESTOVA_CLOUD_AI_MODEL")) return *model;
    return "gemini-2.5-flash";
}

}  // namespace kestova::cloud
