/*
 * Carries one prompt through to its answer: it finds the key, posts the request and turns the
 * reply into either a single on_text call or a failure message. Expected failures come back in the
 * Outcome, while exceptions pass through to the caller.
 */
#include "generate.hpp"

#include "endpoint.hpp"
#include "json_text.hpp"
#include "key.hpp"
#include "kstv_platform/folders.hpp"
#include "request.hpp"
#include "transport.hpp"

namespace kestova::cloud {

namespace {

KeySources key_sources() { return KeySources{kstv::platform::executable_dir()}; }

Outcome failure(std::string message) { return Outcome{false, std::move(message)}; }

void replace_all(std::string& text, std::string_view what, std::string_view with) {
    // An empty string is found at every position, so the loop below would insert without end.
    if (what.empty()) return;
    // The search resumes after the inserted text, so a replacement that contains what it replaces
    // is not matched again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The service's explanation of a failed request. A server or proxy that repeats the request URL
// in it would show the key, so the key is blotted out first.
std::string failure_detail(std::string_view body, const std::string& key) {
    std::string detail = collect_text(body);
    if (detail.empty()) detail = find_message(body);
    // The key is part of the request path, so an echo may hold it as written or percent-encoded;
    // both forms are replaced.
    replace_all(detail, key, "***");
    replace_all(detail, percent_encode(key), "***");
    return detail;
}

}  // namespace

// Tells only that a key was found; no request is sent to try it.
bool cloud_available() { return find_api_key(key_sources()).has_value(); }

Outcome generate(std::string_view prompt, std::string_view context, kstv_text_fn on_text, void* user) {
    if (prompt.empty()) return failure("kstv_cloud: empty prompt");
    const auto key = find_api_key(key_sources());
    if (!key) return failure("kstv_cloud: no API key (set KESTOVA_CLOUD_AI_KEY or ak/cloud-ai-key.txt)");

    const Reply reply =
        post_json(service_endpoint(), build_request_path(model_name(), *key), build_request_body(prompt, context));
    // Without a completed exchange there is no status to judge, so the transport's own message is
    // passed on.
    if (!reply.ok) return failure(reply.failure);

    if (reply.status >= 200 && reply.status <= 299) {
        const std::string answer = collect_text(reply.body);
        // A 2xx reply without text is still a failure, and on_text is not called for it.
        if (answer.empty()) return failure("kstv_cloud: no text in response");
        // The whole answer arrives in one call. The pointer dies with answer, so a callback that
        // keeps the text must copy it.
        if (on_text != nullptr) on_text(answer.c_str(), user);
        return Outcome{true, {}};
    }
    std::string message = "kstv_cloud: HTTP " + std::to_string(reply.status);
    const std::string detail = failure_detail(reply.body, *key);
    if (!detail.empty()) message += " \xE2\x80\x94 " + detail;
    return failure(std::move(message));
}

}  // namespace kestova::cloud
