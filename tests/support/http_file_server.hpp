// An HTTP/1.1 file server on 127.0.0.1 for download tests, over TLS with the test's certificate
// or in plain text: scripted replies per path (bodies, statuses, redirects, bodies without a
// length or chunked, bodies cut off, pauses), every requested path recorded.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_server.hpp"

namespace kstv::test {

// The byte at offset i of a generated body: byte i % 8 of the word (i / 8) * an odd constant, a
// pattern that does not repeat, so shifted or lost bytes show, and is cheap to make in bulk.
inline char pattern_byte(uint64_t i) {
    return static_cast<char>(((i / 8) * 0x9E3779B97F4A7C15ull) >> (8 * (i % 8)));
}
std::string pattern_bytes(uint64_t offset, uint64_t count);

struct Route {
    int status = 200;
    std::string body;               // the body, unless generated_size is set
    uint64_t generated_size = 0;    // a body of this many pattern bytes
    bool send_length = true;        // Content-Length header
    bool chunked = false;           // Transfer-Encoding: chunked (then no Content-Length)
    std::string location;           // a Location header
    int64_t cut_at = -1;            // close after this many body bytes (no final chunk)
    int64_t pause_at = -1;          // wait pause_ms after this many body bytes
    int pause_ms = 0;
    int delay_ms = 0;               // wait this long before the reply's head

    uint64_t size() const { return generated_size > 0 ? generated_size : body.size(); }
    static Route file(std::string bytes);
    static Route generated(uint64_t size);
    static Route redirect(int status, std::string location);
    static Route error(int status);
};

class HttpFileServer {
public:
    // certificate: serve TLS with it, or null for plain HTTP.
    explicit HttpFileServer(const TestCertificate* certificate);
    ~HttpFileServer();

    int port() const { return server_.port(); }
    int connections() const { return server_.connections(); }
    // scheme://host:port + path, the scheme following the server's kind.
    std::string url(const std::string& host, const std::string& path) const;

    void set_route(const std::string& path, Route route);
    std::vector<std::string> requested_paths() const;

private:
    void handle(Channel& channel);
    bool send_body(Channel& channel, const Route& route);

    const bool tls_;
    mutable std::mutex lock_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requested_;
    LoopbackServer server_;  // last: stopped first
};

}  // namespace kstv::test
