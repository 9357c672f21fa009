// What an IMAGE formula asks the host service for: the option text the sheet engine passes
// (ALT|SIZING|HEIGHT|WIDTH|COL|ROW, read from the end since ALT may itself hold "|") and the
// checks a source must pass before a picture job may fetch it. Both come from workbook files.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

struct ImageRequest {
    std::string explicit_alt;  // the alternative text as given
    std::string shown_alt;     // the explicit one, else the source's file name
    int32_t col = -1, row = -1;  // the asking cell; -1 when the option does not name one
    float custom_width = 0, custom_height = 0;  // sizing mode 3 with both sides 1..4096
    bool is_url = false;       // "http://" or "https://", letters in any case
};

ImageRequest read_image_request(const std::string& source, const std::string& option);

// A source a picture job may fetch: 1 to 2048 bytes; a URL passes validate_request and
// validate_url, any other source holds no "://", no "mailto:" start and no control byte.
bool image_source_allowed(const std::string& source, bool is_url);

// True when a picture job may start: the cell is known, the source is allowed and the task
// scheduler runs.
bool image_request_accepted(const std::string& source, const ImageRequest& request);

}  // namespace kestova::calc
