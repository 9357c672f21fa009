/*
 * Turns the two strings of a picture formula into an ImageRequest and decides whether a job may be
 * started for it. read_image_request never fails: missing or unusable parts leave the struct's
 * defaults in place, and image_request_accepted later refuses a request whose cell stayed at -1.
 * The is_url flag set while reading selects which branch of image_source_allowed judges the
 * source, so reading has to come first.
 */
#include "image_request.hpp"

#include <algorithm>
#include <array>

#include "assistant_callbacks.hpp"
#include "kstv_task.h"
#include "link_checks.hpp"

namespace kestova::calc {

namespace {

constexpr size_t kMaxSourceBytes = 2048;
constexpr int32_t kMaxCustomSide = 4096;

bool starts_with_lowered(const std::string& text, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The source's file name: up to its first "?" or "#", after its last "/" or "\".
std::string source_name(const std::string& source) {
    std::string name = source.substr(0, source.find_first_of("?#"));
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    return name.empty() ? source : name;
}

}  // namespace

ImageRequest read_image_request(const std::string& source, const std::string& option) {
    ImageRequest request;
    // The last five bars, found from the end; with fewer the whole option is the alternative text.
    std::array<size_t, 5> bars{};
    size_t found = 0, end = option.size();
    while (found < bars.size() && end > 0) {
        const size_t bar = option.rfind('|', end - 1);
        if (bar == std::string::npos) break;
        // Filled from the back, so bars ends up in ascending order. "a|b|3|100|200|2|7" gives {3,
        // 5, 9, 13, 15}: alt "a|b", mode 3, height 100, width 200, col 2, row 7.
        bars[bars.size() - 1 - found++] = bar;
        end = bar;
    }
    if (found == bars.size()) {
        auto field = [&](size_t i) {  // the text after bar i, up to the next one
            const size_t from = bars[i] + 1, to = i + 1 < bars.size() ? bars[i + 1] : option.size();
            return option.substr(from, to - from);
        };
        request.explicit_alt = option.substr(0, bars[0]);
        request.col = parse_int_or(field(3), -1);
        request.row = parse_int_or(field(4), -1);
        if (parse_int_or(field(0), 0) == 3) {
            const int32_t height = parse_int_or(field(1), 0), width = parse_int_or(field(2), 0);
            // Height and width are taken together or not at all; one bad side leaves both at 0,
            // meaning no custom size.
            if (height >= 1 && height <= kMaxCustomSide && width >= 1 && width <= kMaxCustomSide) {
                request.custom_height = static_cast<float>(height);
                request.custom_width = static_cast<float>(width);
            }
        }
    } else {
        // Column and row stay -1 on this path, so image_request_accepted turns the request down.
        request.explicit_alt = option.substr(0, option.find('|'));  // part 1 alone
    }
    request.shown_alt = request.explicit_alt.empty() ? source_name(source) : request.explicit_alt;
    request.is_url = starts_with_lowered(source, "http://") || starts_with_lowered(source, "https://");
    return request;
}

bool image_source_allowed(const std::string& source, bool is_url) {
    if (source.empty() || source.size() > kMaxSourceBytes) return false;
    if (is_url) return validate_request(source) && validate_url(source);
    if (source.size() >= 3 && source.find("://") != std::string::npos) return false;
    if (starts_with_lowered(source, "mailto:")) return false;
    // The cast keeps bytes from 0x80, as in UTF-8 file names, from comparing as negative where
    // char is signed.
    return std::none_of(source.begin(), source.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool image_request_accepted(const std::string& source, const ImageRequest& request) {
    return request.col >= 0 && request.row >= 0 && image_source_allowed(source, request.is_url) &&
           kstv_task_scheduler_is_initialized() != 0;
}

}  // namespace kestova::calc
