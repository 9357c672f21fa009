/*
 * Builds the request's path and JSON body by plain concatenation, so each argument is
 * percent-encoded or JSON-escaped before it is joined in.
 */
#include "request.hpp"

#include "json_text.hpp"
#include "kstv_platform/percent.hpp"

namespace kestova::cloud {

std::string percent_encode(std::string_view text) { return kstv::platform::percent_encode(text); }

std::string build_request_path(std::string_view model, std::string_view key) {
    return "/v1beta/models/" + percent_encode(model) + ":generateContent?key=" + percent_encode(key);
}

std::string build_request_body(std::string_view prompt, std::string_view context) {
    std::string text;
    // The separator is already written as JSON escapes; passing it through escape_json_string
    // would double its backslashes.
    if (!context.empty()) text = escape_json_string(context) + "\\n\\n";
    text += escape_json_string(prompt);
    return R"({"contents":[{"parts":[{"text":")" + text + R"("}]}]})";
}

}  // namespace kestova::cloud
