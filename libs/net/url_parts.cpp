/*
 * Lets libcurl parse a URL, then narrows the result to http or https with bounded lengths. Parts
 * are filled as the checks proceed, so after a false return they may be half filled and must not
 * be used.
 */
#include "url_parts.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace kestova::net {

namespace {

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// One part of the parsed URL, or false when it has none.
bool get_part(CURLU* url, CURLUPart what, std::string& out, unsigned flags = 0) {
    // libcurl allocates the text, so it is copied out and released with curl_free.
    char* text = nullptr;
    if (curl_url_get(url, what, &text, flags) != CURLUE_OK || text == nullptr) return false;
    out = text;
    curl_free(text);
    return true;
}

void lower(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

bool split_url(std::string_view url, UrlParts& parts) {
    parts = UrlParts{};
    // The parser reads a zero-terminated text; a zero byte inside would cut the URL short.
    if (url.empty() || url.find('\0') != std::string_view::npos) return false;
    std::unique_ptr<CURLU, UrlFree> handle(curl_url());
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
    std::string port, query;
    // CURLU_DEFAULT_PORT makes libcurl supply the scheme's port when the URL names none, such as
    // 443 for https; without it such a URL would fail here.
    if (!get_part(handle.get(), CURLUPART_SCHEME, parts.scheme) || !get_part(handle.get(), CURLUPART_HOST, parts.host) ||
        !get_part(handle.get(), CURLUPART_PORT, port, CURLU_DEFAULT_PORT) ||
        !get_part(handle.get(), CURLUPART_PATH, parts.path))
        return false;
    lower(parts.scheme);
    lower(parts.host);
    if (parts.scheme != "http" && parts.scheme != "https") return false;
    if (parts.host.empty() || parts.host.size() > kMaxHost) return false;
    parts.port = std::atoi(port.c_str());
    if (parts.port < 1 || parts.port > 65535) return false;
    if (parts.path.empty()) parts.path.push_back('/');
    // A missing query is no failure. Path "/a" with query "x=1" becomes "/a?x=1", and the limit
    // below counts all six characters.
    if (get_part(handle.get(), CURLUPART_QUERY, query)) parts.path.append(1, '?').append(query);
    return parts.path.size() <= kMaxPath;
}

}  // namespace kestova::net
