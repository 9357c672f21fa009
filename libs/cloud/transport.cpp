#include "transport.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kestova::cloud {

namespace {

// curl_global_init is not thread-safe; calls may come from several threads at once.
bool curl_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct Sink {
    std::string* body;
    bool too_large = false;
};

size_t append_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink->body->size() + bytes > kMaxReplyBytes) {
        sink->too_large = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    sink->body->append(data, bytes);
    return bytes;
}

struct Headers {
    curl_slist* list = nullptr;
    ~Headers() { curl_slist_free_all(list); }
    bool add(const char* line) {
        curl_slist* grown = curl_slist_append(list, line);
        if (grown == nullptr) return false;
        list = grown;
        return true;
    }
};

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Reply failed(const char* message) {
    Reply reply;
    reply.failure = message;
    return reply;
}

}  // namespace

Reply post_json(const Endpoint& endpoint, const std::string& path, const std::string& body) {
    if (!curl_ready()) return failed("kstv_cloud: WinHttpOpen failed");
    Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) return failed("kstv_cloud: WinHttpOpen failed");
    CURL* c = easy.get();

    Headers headers;
    // Only the one header the service needs: no "Accept: */*", and no "Expect: 100-continue" wait.
    if (!headers.add("Content-Type: application/json") || !headers.add("Accept:") || !headers.add("Expect:"))
        return failed("kstv_cloud: open request failed");

    Reply reply;
    Sink sink{&reply.body};
    const std::string url = "https://" + endpoint.host + ":" + std::to_string(endpoint.port) + path;
    bool set = true;
    auto option = [&](CURLcode code) { set = set && code == CURLE_OK; };
    option(curl_easy_setopt(c, CURLOPT_VERBOSE, 0L));
    option(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
    option(curl_easy_setopt(c, CURLOPT_URL, url.c_str()));
    option(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https"));
    option(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L));
    option(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
    option(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!endpoint.ca_file.empty()) option(curl_easy_setopt(c, CURLOPT_CAINFO, endpoint.ca_file.c_str()));
    if (endpoint.direct) option(curl_easy_setopt(c, CURLOPT_PROXY, ""));
    option(curl_easy_setopt(c, CURLOPT_USERAGENT, "Kestova/1.0"));
    option(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list));
    option(curl_easy_setopt(c, CURLOPT_POST, 1L));
    option(curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data()));
    option(curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    // Name resolution and connection within 15 s; afterwards the transfer may not stall (below
    // one byte a second) for 60 s, whether sending the request or waiting for the reply.
    option(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 15000L));
    option(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L));
    option(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L));
    option(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body));
    option(curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink));
    if (!set) return failed("kstv_cloud: open request failed");

    const CURLcode result = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (sink.too_large) return failed("kstv_cloud: reply too large");
    if (result != CURLE_OK) {
        // curl's own texts name the host and may carry the URL, so only these fixed ones leave.
        if (status == 0) return failed("kstv_cloud: request failed (offline?)");
        return failed(result == CURLE_OPERATION_TIMEDOUT ? "kstv_cloud: read stalled" : "kstv_cloud: read failed");
    }
    reply.ok = true;
    reply.status = status;
    return reply;
}

}  // namespace kestova::cloud
