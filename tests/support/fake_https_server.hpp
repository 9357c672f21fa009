// An HTTPS server on 127.0.0.1 for the tests of the cloud client: it makes its own certificate
// (a fresh P-256 key, self-signed for IP 127.0.0.1, written as ca.pem into a folder the test
// owns), records every request and answers each with what the test asked for.
// Tests that include it link OpenSSL::SSL and OpenSSL::Crypto.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kstv::test {

// One request as the server thread read it, split at the first line and at the blank line after
// the headers.
struct EndpointRequest {
    std::string request_line;  // "POST /path HTTP/1.1"
    std::string headers;       // the header lines as received, each ending in CR LF
    std::string body;
};

struct EndpointReply {
    int status = 200;
    std::string body;
    // When set, the reply claims this many body bytes but the connection closes after `body`.
    std::size_t claimed_length = 0;
};

// Serves one connection at a time on its own thread, with one request and one reply for each. The
// certificate, context, listener and port are set before the thread starts and need no lock; the
// handler and the recorded requests are shared with the test and go through lock_. The destructor
// stops the thread before it releases what the thread uses.
class FakeHttpsServer {
public:
    // Writes the server's certificate to `folder`/ca.pem and starts listening.
    explicit FakeHttpsServer(const std::string& folder) : ca_file_(folder + "/ca.pem") {
        // This setting holds for the whole process and is not put back by the destructor.
        std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
        // The context and the listener must both exist before the thread starts, since serve()
        // uses them at once. When the constructor returns, ca.pem is written and the port is
        // known, so a client can connect straight away.
        make_certificate();
        listen_on_loopback();
        thread_ = std::thread([this] { serve(); });
    }

    ~FakeHttpsServer() {
        // The thread sees the flag after its current poll or connection. Only after the join may
        // the listener and the context go, because serve() still uses them until then.
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
        SSL_CTX_free(context_);
    }

    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int port() const { return port_; }
    const std::string& ca_file() const { return ca_file_; }

    void reply_with(std::function<EndpointReply(const EndpointRequest&)> handler) {
        std::lock_guard lock(lock_);
        handler_ = std::move(handler);
    }
    void reply_with(int status, std::string body) {
        // The lambda keeps its own copy of the body, so every later request gets the same reply.
        // The lock is taken in the other overload.
        reply_with([status, body](const EndpointRequest&) { return EndpointReply{status, body}; });
    }

    std::vector<EndpointRequest> requests() const {
        std::lock_guard lock(lock_);
        return requests_;
    }

private:
    void make_certificate() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        if (key == nullptr || cert == nullptr) throw std::runtime_error("fake https: no key");
        // Versions count from zero, so 2 means X.509 v3, which the extensions below need.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago until a day from now, which leaves room for small clock
        // differences.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // The issuer equals the subject, as a self-signed certificate requires. The name pointer
        // belongs to the certificate and is not freed here.
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        // A client that connects by address checks the IP entry among the alternative names, and
        // CA:TRUE lets the same certificate serve as the trusted root in ca.pem.
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            // Adds a copy at the end, so the extension is still ours to free.
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // Signing comes after the last change to the certificate, because the signature covers all
        // the fields and extensions set above.
        X509_sign(cert, key, EVP_sha256());

        FILE* pem = std::fopen(ca_file_.c_str(), "w");
        if (pem == nullptr) throw std::runtime_error("fake https: cannot write " + ca_file_);
        PEM_write_X509(pem, cert);
        std::fclose(pem);

        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(context_, cert);
        SSL_CTX_use_PrivateKey(context_, key);
        // The context holds its own references to both, so these can be released.
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void listen_on_loopback() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The port in the zeroed address is 0, so the system picks a free one and getsockname
        // reads it back. Tests running side by side therefore do not collide.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("fake https: cannot listen");
        port_ = ntohs(address.sin_port);
    }

    void serve() {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            // Waiting at most 50 ms at a time lets the loop notice stopping_ even when no client
            // comes.
            if (::poll(&ready, 1, 50) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            timeval limit{5, 0};  // a client that goes quiet cannot hold the server
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            SSL* tls = SSL_new(context_);
            SSL_set_fd(tls, connection);
            // A client that rejects the certificate fails here; it is dropped and leaves no
            // recorded request.
            if (SSL_accept(tls) == 1) answer(tls);
            SSL_shutdown(tls);
            SSL_free(tls);
            ::close(connection);
        }
    }

    static bool read_more(SSL* tls, std::string& into) {
        char buffer[16384];
        const int got = SSL_read(tls, buffer, sizeof buffer);
        if (got <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    // The leading CR LF ties the match to the start of a line, so X-Content-Length does not count.
    // The 17 skipped characters are that CR LF and the name with its colon; stoul passes over the
    // space. Without the header the result is 0.
    static std::size_t content_length(const std::string& headers) {
        std::string lowered = headers;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lowered.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(lowered.substr(at + 17));
    }

    void answer(SSL* tls) {
        std::string raw;
        std::size_t head_end;
        while ((head_end = raw.find("\r\n\r\n")) == std::string::npos)
            if (!read_more(tls, raw)) return;
        EndpointRequest request;
        const std::size_t line_end = raw.find("\r\n");
        request.request_line = raw.substr(0, line_end);
        // Keeps the CR LF of the last header but not the blank line. For "GET / HTTP/1.1\r\nHost:
        // x\r\n\r\n", line_end is 14 and head_end is 23, giving the 9 characters from 16 on.
        request.headers = raw.substr(line_end + 2, head_end + 2 - (line_end + 2));
        const std::size_t length = content_length("\r\n" + request.headers);
        // Part of the body may have arrived with the headers, so only the rest is read. If the
        // client stops early, the request is still recorded with what came.
        while (raw.size() - (head_end + 4) < length)
            if (!read_more(tls, raw)) break;
        request.body = raw.substr(head_end + 4);

        std::function<EndpointReply(const EndpointRequest&)> handler;
        {
            std::lock_guard lock(lock_);
            requests_.push_back(request);
            // The handler is copied and called outside the lock, so it may itself call requests()
            // or reply_with() without a deadlock.
            handler = handler_;
        }
        const EndpointReply reply = handler ? handler(request) : EndpointReply{404, ""};
        const std::size_t claimed = reply.claimed_length > 0 ? reply.claimed_length : reply.body.size();
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Fake\r\nContent-Type: application/json\r\n" +
                          "Content-Length: " + std::to_string(claimed) + "\r\nConnection: close\r\n\r\n" + reply.body;
        for (std::size_t sent = 0; sent < out.size();) {
            // SSL_write takes an int length, so large replies go out in pieces of at most 1 MiB.
            const int n = SSL_write(tls, out.data() + sent, static_cast<int>(std::min<std::size_t>(out.size() - sent, 1 << 20)));
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    std::string ca_file_;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::function<EndpointReply(const EndpointRequest&)> handler_;  // guarded by lock_
    std::vector<EndpointRequest> requests_;                     // guarded by lock_
};

}  // namespace kstv::test
