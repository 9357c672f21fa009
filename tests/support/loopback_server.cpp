/*
 * Accepts connections on a loopback port and runs the handler for each on a thread of its own,
 * over a plain or TLS channel. The acceptor thread polls the listening socket, records the new
 * descriptor and starts serve(), which runs the handler, closes the descriptor and marks its
 * thread finished. Finished threads are joined when a later connection arrives, the rest in
 * stop(). The acceptor, the handler threads and stop() share open_fds_, handlers_ and finished_
 * under lock_.
 */
#include "support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "support/test_certificate.hpp"

namespace kstv::test {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void set_reset_on_close(int fd) {
    // Linger on with a time of zero: close() then drops unsent data and resets the connection.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

// A channel over a socket, which ends with a reset when asked.
class SocketChannel : public Channel {
public:
    explicit SocketChannel(int fd) : fd_(fd) {}
    // The descriptor stays open here, since serve() closes it once the handler returns.
    void reset() override {
        set_reset_on_close(fd_);
        ::shutdown(fd_, SHUT_RDWR);
    }

protected:
    int fd_;
};

class PlainChannel : public SocketChannel {
public:
    explicit PlainChannel(int fd) : SocketChannel(fd) {}
    long read_some(char* buffer, size_t n) override {
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer, n, 0);
            if (got < 0 && errno == EINTR) continue;
            return static_cast<long>(got);
        }
    }
    bool write_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            // send may take only part of the bytes, so the loop goes on with the rest.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }
};

class TlsChannel : public SocketChannel {
public:
    TlsChannel(int fd, SSL* ssl) : SocketChannel(fd), ssl_(ssl) {}
    long read_some(char* buffer, size_t n) override {
        // SSL_read takes an int length, so a request is capped at 1 MiB.
        const int got = SSL_read(ssl_, buffer, static_cast<int>(std::min<size_t>(n, 1 << 20)));
        if (got > 0) return got;
        // Only the peer's TLS close message counts as the end of the stream; a connection cut
        // without it gives -1.
        return SSL_get_error(ssl_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    bool write_all(std::string_view bytes) override {
        while (!bytes.empty()) {
            const int sent = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

private:
    // Borrowed: serve() creates it and frees it after the handler.
    SSL* ssl_;
};

}  // namespace

// Starts after the request line and returns the first match, with leading spaces removed.
std::string HttpRequest::header(std::string_view name) const {
    size_t line = head.find("\r\n");
    while (line != std::string::npos && line + 2 < head.size()) {
        const size_t start = line + 2;
        const size_t end = head.find("\r\n", start);
        if (end == std::string::npos) break;
        const std::string_view text(head.data() + start, end - start);
        const size_t colon = text.find(':');
        // Comparing lengths first also rules out a line without a colon, and keeps "Length" from
        // matching "Content-Length: 5".
        if (colon == name.size()) {
            bool same = true;
            for (size_t i = 0; i < colon && same; ++i) same = lower(text[i]) == lower(name[i]);
            if (same) {
                std::string_view value = text.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                return std::string(value);
            }
        }
        line = end;
    }
    return {};
}

// Bytes past this request stay in pending_ for the next call: with 12 bytes after the head and a
// Content-Length of 5, the body takes 5 and 7 remain.
bool Channel::read_request(HttpRequest& request) {
    request = HttpRequest{};
    char buffer[16384];
    size_t end;
    // Searches all pending bytes again, because the empty line may be split between two reads.
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
        const long got = read_some(buffer, sizeof(buffer));
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(got));
    }
    request.head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    const size_t space = request.head.find(' ');
    const size_t space2 = request.head.find(' ', space + 1);
    if (space != std::string::npos && space2 != std::string::npos) {
        request.method = request.head.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
        request.path = request.head.substr(space + 1, space2 - space - 1);
    }
    const std::string length = request.header("Content-Length");
    const size_t want = length.empty() ? 0 : std::stoul(length);
    while (pending_.size() < want) {
        const long got = read_some(buffer, sizeof(buffer));
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<size_t>(got));
    }
    request.body = pending_.substr(0, want);
    pending_.erase(0, want);
    return true;
}

// Only the pointer to the certificate is kept, so it must outlive the server.
LoopbackServer::LoopbackServer(Handler handler, const TestCertificate* certificate)
    : handler_(std::move(handler)), certificate_(certificate) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("socket failed");
    const int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // a free port
    socklen_t len = sizeof(address);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listen_fd_, 64) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
        ::close(listen_fd_);
        // The destructor does not run when a constructor throws, hence the close before this.
        throw std::runtime_error("listen failed");
    }
    port_ = ntohs(address.sin_port);
    // Started last, when the socket it polls is already listening.
    acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::accept_loop() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stopping_ when no client connects.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // Handlers that have served are joined here, so a long run of connections (a benchmark's
        // thousands) does not keep a thread for each.
        std::vector<std::thread> served;
        {
            std::lock_guard guard(lock_);
            // stopping_ may have been set since the loop's test.
            if (stopping_) {
                ::close(fd);
                break;
            }
            for (auto it = handlers_.begin(); it != handlers_.end();) {
                if (finished_.erase(it->get_id()) != 0) {
                    served.push_back(std::move(*it));
                    it = handlers_.erase(it);
                } else {
                    ++it;
                }
            }
            open_fds_.insert(fd);
            // The new thread needs lock_ to mark itself finished, so it is in handlers_ before its
            // id can be in finished_.
            handlers_.emplace_back([this, fd] { serve(fd); });
        }
        for (std::thread& t : served) t.join();
    }
}

void LoopbackServer::serve(int fd) {
    // A write to a client that has gone raises SIGPIPE in the writing thread; here it is blocked,
    // so the write fails instead. Other threads keep the signal, so a client that sends without
    // MSG_NOSIGNAL still shows.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // The mask matters for TLS, where SSL_write has no MSG_NOSIGNAL to pass.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    if (certificate_ == nullptr) {
        PlainChannel channel(fd);
        handler_(channel);
    } else if (SSL* ssl = SSL_new(certificate_->server_context())) {
        SSL_set_fd(ssl, fd);
        // After a failed handshake the handler is not called, though the connection was counted.
        if (SSL_accept(ssl) == 1) {
            TlsChannel channel(fd, ssl);
            handler_(channel);
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    // Erasing and closing under one lock keeps stop() from shutting down a descriptor number that
    // has been closed and reused.
    std::lock_guard guard(lock_);
    open_fds_.erase(fd);
    ::close(fd);
    finished_.insert(std::this_thread::get_id());
}

void LoopbackServer::stop() {
    // Only the first call does the work, so the destructor may follow an explicit stop().
    if (stopping_.exchange(true)) return;
    // Joined first, so that no connection or handler is added after the steps below.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> handlers;
    {
        std::lock_guard guard(lock_);
        // Shutdown wakes handlers blocked on their sockets and leaves the close to serve().
        for (const int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
        // Taken out so the joins run without lock_, which serve() needs in order to end.
        handlers.swap(handlers_);
    }
    for (std::thread& t : handlers) t.join();
    ::close(listen_fd_);
}

bool LoopbackServer::pause(int ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeps in 5 ms steps, so a stop ends the pause early and stop() is not held up by a long
    // one.
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping_;
}

}  // namespace kstv::test
