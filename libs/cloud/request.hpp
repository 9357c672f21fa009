// The generateContent request: its path and its body, in the service's wire format.
#pragma once

#include <string>
#include <string_view>

namespace kestova::cloud {

// Every byte but ASCII letters, digits, "-", ".", "_" and "~" as "%XX" (upper-case hex), so no
// character of a key or model name can change the shape of the request.
std::string percent_encode(std::string_view text);

// "/v1beta/models/<model>:generateContent?key=<key>", both percent-encoded.
std::string build_request_path(std::string_view model, std::string_view key);

// {"contents":[{"parts":[{"text":"..."}]}]} holding the context, two line feeds and the prompt,
// or the prompt alone when the context is empty.
std::string build_request_body(std::string_view prompt, std::string_view context);

}  // namespace kestova::cloud
