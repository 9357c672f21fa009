#include "download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "kstv_platform/posix_file.hpp"
#include "test_trust.hpp"
#include "trusted_hosts.hpp"
#include "url_parts.hpp"

namespace kestova::net {

namespace {

constexpr long kBufferBytes = 65536;
constexpr long kConnectSeconds = 60;
constexpr long kStallSeconds = 30;  // no byte for this long ends a transfer as stalled
constexpr int kMaxRedirects = 10;

struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Redirects go from http to either scheme and from https to https; one from https to http is not
// followed, so that a secure download never continues in the clear.
bool may_follow(const std::string& from_scheme, const std::string& to_url) {
    UrlParts to;
    if (!split_url(to_url, to)) return false;
    return to.scheme == "https" || from_scheme == "http";
}

#ifdef KSTV_NET_TEST_SEAM
// Test builds connect to nothing but the loopback interface, whatever the URL says.
curl_socket_t open_loopback_only(void*, curlsocktype, curl_sockaddr* address) {
    bool loopback = false;
    if (address->family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    if (!loopback) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}
#endif

// One download: the hops of its redirects, then the body into the part file.
class Transfer {
public:
    explicit Transfer(const DownloadRequest& request) : request_(request), part_(request.destination + ".part") {}
    ~Transfer() {
        if (fd_ >= 0) ::close(fd_);
    }

    std::string run() {
        global_init();
        UrlParts parts;
        if (!split_url(request_.url, parts)) return "kstv_net: bad URL";
        curl_.reset(curl_easy_init());
        if (!curl_) return "kstv_net: cannot open the HTTP client";
        const std::string failure = transfer(parts.scheme);
        if (!failure.empty()) ::unlink(part_.c_str());
        return failure;
    }

private:
    std::string transfer(std::string scheme) {
        if (!configure()) return "kstv_net: open request failed";
        std::string url = request_.url;
        for (int hop = 0;; ++hop) {
            if (hop > kMaxRedirects) return "kstv_net: request failed (too many redirects)";
            start_hop();
            curl_easy_setopt(curl_.get(), CURLOPT_URL, url.c_str());
            current_scheme_ = scheme;
            const CURLcode rc = curl_easy_perform(curl_.get());
            if (rc != CURLE_OK) return failure_of(rc);
            if (!decided_ && !decide()) return failure_;
            if (redirect_.empty()) return finish();
            url = redirect_;
            UrlParts next;
            split_url(url, next);
            scheme = next.scheme;
        }
    }

    bool configure() {
        CURL* c = curl_.get();
        bool ok = curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_USERAGENT, "Kestova/1.0") == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;  // hops are checked here
        ok = ok && curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferBytes) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds) == CURLE_OK;
        stall_seconds_ = kStallSeconds;
        trusted_ = hub_hosts();
#ifdef KSTV_NET_TEST_SEAM
        if (const auto trust = current_test_trust()) {
            if (!trust->ca_file.empty()) ok = ok && curl_easy_setopt(c, CURLOPT_CAINFO, trust->ca_file.c_str()) == CURLE_OK;
            if (!trust->trusted_hosts.empty()) trusted_ = trust->trusted_hosts;
            for (const std::string& entry : trust->connect_to) connect_to_.reset(curl_slist_append(connect_to_.release(), entry.c_str()));
            if (connect_to_) ok = ok && curl_easy_setopt(c, CURLOPT_CONNECT_TO, connect_to_.get()) == CURLE_OK;
            if (trust->stall_seconds > 0) stall_seconds_ = trust->stall_seconds;
        }
        ok = ok && curl_easy_setopt(c, CURLOPT_PROXY, "") == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_loopback_only) == CURLE_OK;
#endif
        ok = ok && curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_tick) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_XFERINFODATA, this) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_HEADERDATA, this) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
        ok = ok && curl_easy_setopt(c, CURLOPT_WRITEDATA, this) == CURLE_OK;
        return ok;
    }

    void start_hop() {
        last_bytes_ = -1;
        last_change_ = std::chrono::steady_clock::now();
        headers_done_ = false;
        decided_ = false;
        redirect_.clear();
        failure_.clear();
    }

    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        const size_t n = size * count;
        // The empty line that ends a reply's header block.
        if ((n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n'))
            static_cast<Transfer*>(self)->headers_done_ = true;
        return n;
    }

    // Called by the HTTP layer about once a second and after every read: a hop with no byte
    // received for stall_seconds_ ends, while waiting for its reply or within its body.
    static int on_tick(void* user, curl_off_t, curl_off_t now_bytes, curl_off_t, curl_off_t) {
        auto* self = static_cast<Transfer*>(user);
        const auto now = std::chrono::steady_clock::now();
        if (now_bytes != self->last_bytes_ || self->headers_done_ != self->headers_at_change_) {
            self->last_bytes_ = now_bytes;
            self->headers_at_change_ = self->headers_done_;
            self->last_change_ = now;
            return 0;
        }
        if (now - self->last_change_ < std::chrono::seconds(self->stall_seconds_)) return 0;
        self->failure_ = self->headers_done_ ? "kstv_net: read stalled" : "kstv_net: request failed (no network?)";
        return 1;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (!self->decided_ && !self->decide()) return 0;  // aborts the transfer with failure_ set
        if (!self->redirect_.empty()) return n;           // a redirect's own body is dropped
        for (size_t at = 0; at < n;) {
            const size_t take = std::min(n - at, self->buffer_.size() - self->filled_);
            std::memcpy(self->buffer_.data() + self->filled_, data + at, take);
            self->filled_ += take;
            at += take;
            if (self->filled_ == self->buffer_.size() && !self->flush()) return 0;
        }
        return n;
    }

    // Writes the buffered batch to the part file and reports it. False with failure_ set when the
    // write fails or the progress callback cancels.
    bool flush() {
        if (filled_ == 0) return true;
        if (!kstv::platform::write_all(fd_, buffer_.data(), filled_)) return refuse("kstv_net: disk write failed");
        received_ += filled_;
        filled_ = 0;
        if (request_.progress != nullptr && request_.progress(received_, total(), request_.user) == 0)
            return refuse("kstv_net: cancelled");
        return true;
    }

    uint64_t total() const { return content_length_ > 0 ? static_cast<uint64_t>(content_length_) : 0; }

    // Once a reply's headers are in: follow it, or check it as the final reply and open the part
    // file. False with failure_ set when the reply is refused.
    bool decide() {
        decided_ = true;
        CURL* c = curl_.get();
        long status = 0;
        if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
        const char* location = nullptr;
        if (is_redirect(status) && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
            location != nullptr && may_follow(current_scheme_, location)) {
            redirect_ = location;
            return true;
        }
        if (status < 200 || status > 299) return refuse("kstv_net: HTTP " + std::to_string(status));
        const char* final_url = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &final_url) != CURLE_OK || final_url == nullptr ||
            std::string_view(final_url).size() > kMaxPath)
            return refuse("kstv_net: cannot verify final URL");
        UrlParts final_parts;
        if (!split_url(final_url, final_parts)) return refuse("kstv_net: bad final URL");
        if (final_parts.scheme != "https") return refuse("kstv_net: refusing non-https final URL");
        if (request_.policy == KSTV_DOWNLOAD_TRUSTED_HOSTS && !is_trusted_host(final_parts.host, trusted_))
            return refuse("kstv_net: refusing untrusted final host");
        curl_off_t length = -1;
        if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
        content_length_ = length;
        // A fresh file: whatever lay under the part name (a stale part, a link, a second name of
        // another file) is unlinked, never written through.
        ::unlink(part_.c_str());
        fd_ = ::open(part_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) return refuse("kstv_net: cannot create dest file");
        return true;
    }

    bool refuse(std::string message) {
        failure_ = std::move(message);
        return false;
    }

    std::string failure_of(CURLcode rc) {
        if (!failure_.empty()) return failure_;  // set by a callback that stopped the transfer
        if (!headers_done_) {
            switch (rc) {
                case CURLE_COULDNT_RESOLVE_HOST:
                case CURLE_COULDNT_RESOLVE_PROXY:
                case CURLE_COULDNT_CONNECT: return "kstv_net: connect failed";
                case CURLE_PEER_FAILED_VERIFICATION:
                case CURLE_SSL_CACERT_BADFILE: return "kstv_net: request failed (certificate not trusted)";
                default: return "kstv_net: request failed (no network?)";
            }
        }
        // The headers came: a refused reply says so before a broken body does.
        if (!decided_ && !decide()) return failure_;
        return rc == CURLE_OPERATION_TIMEDOUT ? "kstv_net: read stalled" : "kstv_net: read failed";
    }

    std::string finish() {
        if (fd_ < 0) return "kstv_net: cannot create dest file";
        if (!flush()) return failure_;
        // A body shorter or longer than its announced length is cut, whatever the HTTP layer said.
        if (content_length_ >= 0 && received_ != static_cast<uint64_t>(content_length_)) return "kstv_net: read failed";
        const int fd = fd_;
        fd_ = -1;
        if (!kstv::platform::sync_and_close(fd)) return "kstv_net: disk write failed";
        if (!kstv::platform::replace_file(part_, request_.destination)) return "kstv_net: rename .part failed";
        return {};
    }

    const DownloadRequest& request_;
    const std::string part_;
    std::unique_ptr<CURL, EasyFree> curl_;
    std::unique_ptr<curl_slist, ListFree> connect_to_;
    std::vector<std::string> trusted_;
    std::string current_scheme_;
    bool headers_done_ = false;
    bool decided_ = false;
    long stall_seconds_ = kStallSeconds;
    curl_off_t last_bytes_ = -1;
    bool headers_at_change_ = false;
    std::chrono::steady_clock::time_point last_change_;
    std::string redirect_;  // the hop's redirect target when it is followed
    std::string failure_;
    int fd_ = -1;
    std::vector<char> buffer_ = std::vector<char>(kBufferBytes);  // the body's batch on its way to disk
    size_t filled_ = 0;
    uint64_t received_ = 0;  // bytes written to the part file
    int64_t content_length_ = -1;
};

}  // namespace

std::string download_to_file(const DownloadRequest& request) {
    if (request.url.empty() || request.destination.empty()) return "kstv_net: null url/dest";
    return Transfer(request).run();
}

}  // namespace kestova::net
