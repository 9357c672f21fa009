/*
 * Serves scripted routes over HTTP or HTTPS and records each path asked for. handle() looks up a
 * route for every request on a connection, writes the head and leaves the body to send_body(),
 * whose result tells whether the connection can carry another request. Routes are copied under
 * lock_, so a test can replace one while an earlier reply is still being sent.
 */
#include "support/http_file_server.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kstv::test {

namespace {

// The most body bytes built and written at once, so a huge generated body never sits in memory
// whole.
constexpr uint64_t kSlice = 1 << 20;

std::string hex_text(uint64_t n) {
    char text[32];
    std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(n));
    return text;
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

// Goes byte by byte up to a multiple of 8, then by whole words, then byte by byte again. For
// offset 5 and count 20 that is 3 bytes, two words and 1 byte. The result matches pattern_byte()
// at each offset, so a body does not depend on how it is sliced.
std::string pattern_bytes(uint64_t offset, uint64_t count) {
    std::string out(count, '\0');
    uint64_t i = 0;
    for (; i < count && (offset + i) % 8 != 0; ++i) out[i] = pattern_byte(offset + i);
    for (; i + 8 <= count; i += 8) {
        const uint64_t word = ((offset + i) / 8) * 0x9E3779B97F4A7C15ull;  // little-endian bytes
        std::memcpy(&out[i], &word, 8);
    }
    for (; i < count; ++i) out[i] = pattern_byte(offset + i);
    return out;
}

Route Route::file(std::string bytes) {
    Route r;
    r.body = std::move(bytes);
    return r;
}

Route Route::generated(uint64_t size) {
    Route r;
    r.generated_size = size;
    return r;
}

Route Route::redirect(int status, std::string location) {
    Route r;
    r.status = status;
    r.location = std::move(location);
    return r;
}

Route Route::error(int status) {
    Route r;
    r.status = status;
    r.body = "no such file";
    return r;
}

HttpFileServer::HttpFileServer(const TestCertificate* certificate)
    : tls_(certificate != nullptr), server_([this](Channel& channel) { handle(channel); }, certificate) {}

// Stops the server while the routes and the lock its handler uses still exist.
HttpFileServer::~HttpFileServer() { server_.stop(); }

std::string HttpFileServer::url(const std::string& host, const std::string& path) const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port()) + path;
}

void HttpFileServer::set_route(const std::string& path, Route route) {
    std::lock_guard guard(lock_);
    routes_[path] = std::move(route);
}

std::vector<std::string> HttpFileServer::requested_paths() const {
    std::lock_guard guard(lock_);
    return requested_;
}

// Returns true only when the body was ended properly, so that another reply may follow on the
// connection.
bool HttpFileServer::send_body(Channel& channel, const Route& route) {
    const uint64_t total = route.size();
    // A cut at or beyond the full size changes nothing, and the body then ends normally.
    const uint64_t stop_at = route.cut_at >= 0 ? std::min<uint64_t>(total, static_cast<uint64_t>(route.cut_at)) : total;
    std::string slice;
    for (uint64_t at = 0; at < stop_at;) {
        uint64_t n = std::min(kSlice, stop_at - at);
        // Shortens the slice to end exactly at the pause. With pause_at 1500000 the slices are
        // 1048576 and 451424 bytes, then comes the wait. The slice is never empty, which matters
        // because a chunk of size 0 would end a chunked body.
        if (route.pause_at >= 0 && at < static_cast<uint64_t>(route.pause_at))
            n = std::min<uint64_t>(n, static_cast<uint64_t>(route.pause_at) - at);
        if (route.generated_size > 0)
            slice = pattern_bytes(at, n);
        else
            slice.assign(route.body, at, n);
        const std::string framed = route.chunked ? hex_text(n) + "\r\n" + slice + "\r\n" : slice;
        if (!channel.write_all(framed)) return false;
        at += n;
        if (route.pause_at >= 0 && at == static_cast<uint64_t>(route.pause_at) && !server_.pause(route.pause_ms))
            return false;
    }
    if (stop_at < total) return false;  // cut off: no end of the body
    return !route.chunked || channel.write_all("0\r\n\r\n");
}

void HttpFileServer::handle(Channel& channel) {
    HttpRequest request;
    while (channel.read_request(request)) {
        // Stands unless the path has a route; unknown paths are recorded too.
        Route route = Route::error(404);
        {
            std::lock_guard guard(lock_);
            requested_.push_back(request.path);
            if (const auto it = routes_.find(request.path); it != routes_.end()) route = it->second;
        }
        if (route.delay_ms > 0 && !server_.pause(route.delay_ms)) return;
        std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) + "\r\n";
        if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
        if (route.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (route.send_length)
            head += "Content-Length: " + std::to_string(route.size()) + "\r\n";
        head += "Content-Type: application/octet-stream\r\n";
        // Without a length the body ends when the connection does.
        const bool keep = route.chunked || route.send_length;
        head += keep ? "\r\n" : "Connection: close\r\n\r\n";
        // A cut-off body has to close the connection, or the client would take the next reply's
        // head for the missing bytes.
        if (!channel.write_all(head) || !send_body(channel, route) || !keep) return;
    }
}

}  // namespace kstv::test

