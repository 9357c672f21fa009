/*
 * Carries bytes over a TCP stream, with poll setting the time limits. connect_with_timeout
 * resolves the host and hands its addresses to connect_one until one yields a descriptor, which a
 * Connection then owns and closes. The limits apply per step: timeout_ms counts anew for each
 * address, and a reply may last any time while no single gap exceeds idle_ms.
 */
#include "socket_connection.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kestova::local {

namespace {

// poll on one descriptor for at most timeout_ms in all, going on after signals. The number of
// ready descriptors (0 at the time limit), or -1 on failure.
int wait_for(int fd, short events, int timeout_ms) {
    // Fixed once, before the loop, so signals cannot stretch the wait: with 1000 ms and a signal
    // after 300, the next poll gets about 700.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pollfd p{fd, events, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Clamped to 0 because a negative timeout would make poll wait without limit.
        const int n = ::poll(&p, 1, static_cast<int>(left > 0 ? left : 0));
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool set_blocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return false;
    return ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

int connect_one(const addrinfo& address, int timeout_ms) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0) return -1;
    if (set_blocking(fd, false)) {
        int rc = ::connect(fd, address.ai_addr, address.ai_addrlen);
        // After EINTR the connection attempt goes on in the background, just as with EINPROGRESS,
        // so both are waited for.
        if (rc == 0 || errno == EINPROGRESS || errno == EINTR) {
            int pending = 0;
            socklen_t len = sizeof(pending);
            // Becoming writable means only that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            if (rc == 0 || (wait_for(fd, POLLOUT, timeout_ms) > 0 &&
                            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &len) == 0 && pending == 0)) {
                if (set_blocking(fd, true)) return fd;
            }
        }
    }
    ::close(fd);
    return -1;
}

}  // namespace

Connection::~Connection() { close(); }

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        // Only one object may hold the descriptor, or it would be closed twice.
        other.fd_ = -1;
    }
    return *this;
}

void Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second close harmless, such as the destructor's after an explicit call.
    fd_ = -1;
}

bool Connection::send_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 1) return false;
        // send may take only part of the bytes: if 4096 of 10000 go out, the loop continues with
        // the remaining 5904.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool Connection::receive_until_close(int idle_ms, std::string& buffer,
                                     const std::function<bool(std::string_view)>& on_chunk) {
    char chunk[8192];
    for (;;) {
        if (wait_for(fd_, POLLIN, idle_ms) <= 0) return !buffer.empty();
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (n == 0) return true;
        if (n < 0) {
            // Nothing was received, but the stream is intact: wait again, with the full idle_ms.
            if (errno == EINTR || errno == EAGAIN) continue;
            return !buffer.empty();
        }
        buffer.append(chunk, static_cast<size_t>(n));
        // A chunk ends wherever recv stopped, so a line of the reply may be split across calls;
        // buffer already includes the chunk here.
        if (on_chunk && !on_chunk(std::string_view(chunk, static_cast<size_t>(n)))) return true;
    }
}

Connection connect_with_timeout(const std::string& host, int port, int timeout_ms) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return Connection();
    int fd = -1;
    for (const addrinfo* a = list; a != nullptr && fd < 0; a = a->ai_next) fd = connect_one(*a, timeout_ms);
    ::freeaddrinfo(list);
    return Connection(fd);
}

}  // namespace kestova::local
