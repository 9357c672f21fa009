// A TCP server on 127.0.0.1 for tests, plain or TLS: it listens on a free port, runs a handler on
// its own thread for each connection, and stops within a bounded time (open connections are cut).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kstv::test {

class TestCertificate;

// One request as a client sent it.
struct HttpRequest {
    std::string method, path;
    std::string head;  // request line and header lines, up to and including the empty line
    std::string body;  // Content-Length bytes after the head

    // The value of a header (name in any case), "" when absent.
    std::string header(std::string_view name) const;
};

// One accepted connection.
class Channel {
public:
    virtual ~Channel() = default;
    // Up to n bytes; 0 at the end of the stream, -1 on an error.
    virtual long read_some(char* buffer, size_t n) = 0;
    virtual bool write_all(std::string_view bytes) = 0;
    // Ends the connection at once with a reset, before anything more is read or written.
    virtual void reset() = 0;

    // Reads a request head and its Content-Length body. False when the stream ends first.
    bool read_request(HttpRequest& request);

private:
    std::string pending_;  // bytes read past the previous request
};

class LoopbackServer {
public:
    using Handler = std::function<void(Channel&)>;

    // certificate: the TLS identity, or null for plain TCP. Throws when it cannot listen.
    explicit LoopbackServer(Handler handler, const TestCertificate* certificate = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int connections() const { return accepted_.load(); }
    // Stops accepting, cuts every open connection and joins the handlers.
    void stop();
    // Sleeps ms unless the server stops meanwhile; false when it is stopping.
    bool pause(int ms) const;

private:
    void accept_loop();
    void serve(int fd);

    Handler handler_;
    const TestCertificate* certificate_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::mutex lock_;
    std::set<int> open_fds_;
    std::vector<std::thread> handlers_;
    std::set<std::thread::id> finished_;  // handlers that have served their connection, to be joined
};

}  // namespace kstv::test
