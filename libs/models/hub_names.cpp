/*
 * Checks repository and file names and builds hub addresses from them. The address functions only
 * escape bytes and reject nothing, so is_safe_hub_name has to be asked beforehand.
 */
#include "hub_names.hpp"

#include <cstdio>

namespace kestova::models {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// The name as it goes into an address: a '?', '#' or '%' of a name never changes what is asked.
std::string encoded(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out += ch;
        } else {
            // Room for '%', two digits and the NUL: a space becomes "%20". The unsigned value
            // matters, since a negative char would print as more than two digits.
            char code[4];
            std::snprintf(code, sizeof(code), "%%%02X", c);
            out += code;
        }
    }
    return out;
}

}  // namespace

bool is_safe_hub_name(const char* name) {
    if (name == nullptr) return false;
    const auto first = static_cast<unsigned char>(name[0]);
    // The first test also refuses the empty name, whose first byte is the NUL.
    if (first < 32 || first == '/' || first == '\\') return false;
    for (const char* p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == ' ' || c == '\\') return false;
        // Reading p[1] stays inside the text, as it is at worst the NUL. Two dots are refused
        // anywhere, so "a..b" fails too.
        if (c == '.' && p[1] == '.') return false;
    }
    return true;
}

std::string_view hub_basename(std::string_view file) {
    const size_t slash = file.rfind('/');
    return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

std::string hub_base() { return std::string("https://") + KSTV_HUB_HOST + "/"; }

std::string hub_file_url(std::string_view repo, std::string_view file) {
    return hub_base() + encoded(repo) + "/resolve/main/" + encoded(file);
}

std::string hub_pointer_url(std::string_view repo, std::string_view file) {
    return hub_base() + encoded(repo) + "/raw/main/" + encoded(file);
}

}  // namespace kestova::models
