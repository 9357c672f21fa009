// A TCP connection to the local daemon over POSIX sockets, with time limits on connecting and on
// each wait for data.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kestova::local {

// An open socket, closed with the object.
class Connection {
public:
    Connection() = default;
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection();
    Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool is_open() const { return fd_ >= 0; }
    void close();

    // Sends every byte; false when a send transfers nothing (the peer has gone, or an error).
    // Never raises SIGPIPE.
    bool send_all(std::string_view bytes);

    // Appends what arrives to buffer until the peer closes, a wait for data lasts longer than
    // idle_ms, or on_chunk (optional, called after each append with the bytes just received)
    // answers false. True when the reply is usable: the peer closed or on_chunk stopped; on a
    // time-out or a receive error, when buffer holds at least one byte.
    bool receive_until_close(int idle_ms, std::string& buffer,
                             const std::function<bool(std::string_view chunk)>& on_chunk = nullptr);

private:
    int fd_ = -1;
};

// Resolves host and port for a TCP stream of any address family and tries each address in turn:
// non-blocking connect, a wait of at most timeout_ms for it to complete, its pending error read.
// The first address that connects gives a blocking socket; an unopened Connection when none does.
Connection connect_with_timeout(const std::string& host, int port, int timeout_ms);

}  // namespace kestova::local
