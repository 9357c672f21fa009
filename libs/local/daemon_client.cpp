/*
 * Talks to an Ollama daemon over plain HTTP/1.1, to see whether it answers, list its models and
 * stream a generation. Host, port and model come from environment variables, read anew on each
 * call, with defaults for the address and the first listed model as fallback. Short requests
 * collect the whole reply and then take it apart. A generation instead passes each received chunk
 * through GenerationStream, which strips headers and chunk framing and picks out the text, and
 * only the new part goes to the caller. Each request opens its own connection and asks the daemon
 * to close it, which marks the end of the reply.
 */
#include "daemon_client.hpp"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "http_reply.hpp"
#include "json_text.hpp"
#include "kstv_platform/folders.hpp"
#include "socket_connection.hpp"

namespace kestova::local {

namespace {

constexpr int kDefaultPort = 11434;
constexpr int kProbeMs = 400;          // connect and idle limit of the probe and the model list
constexpr int kGenerateIdleMs = 30000; // the daemon may think this long between pieces

// The host is copied into the Host header, so only characters of names and addresses pass; a line
// break or space there would change the request.
bool host_char_ok(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':';
}

std::string host_header(const std::string& host, int port) {
    return "Host: " + host + ":" + std::to_string(port) + "\r\n";
}

constexpr std::string_view kUserAgent = "User-Agent: Kestova-kstv_local/1.0\r\n";

// The "response" texts of a streamed reply, decoded as its bytes arrive: the header block, then
// the body (de-chunked when the headers say so) scanned for "response" and "error" strings.
class GenerationStream {
public:
    // Takes the bytes just received; new response text is added to joined().
    void take(std::string_view chunk) {
        // Once the headers have ended, received bytes go straight to the body decoder.
        if (body_started_) {
            decode(chunk);
            return;
        }
        // The header block may arrive in several pieces, so it is gathered until its end is found.
        head_ += chunk;
        const size_t start = body_offset(head_);
        if (start == std::string::npos) return;
        body_started_ = true;
        chunked_ = is_chunked(std::string_view(head_).substr(0, start));
        // Bytes after the headers in the same chunk already belong to the body. They are copied
        // out before head_ is cleared.
        const std::string rest = head_.substr(start);
        head_.clear();
        decode(rest);
    }

    bool any_response() const { return responses_ > 0; }
    const std::string& joined() const { return joined_; }
    bool has_error() const { return has_error_; }
    const std::string& error() const { return error_; }

private:
    void decode(std::string_view bytes) {
        if (chunked_) {
            // Chunk borders need not match the borders of received data, so the decoder lives as
            // long as the stream and plain holds just what this call yields.
            std::string plain;
            chunks_.feed(bytes, plain);
            scan(plain);
        } else {
            scan(bytes);
        }
    }
    void scan(std::string_view body) {
        responses_scanner_.feed(body, [&](std::string value) {
            ++responses_;
            // Pieces travel as zero-terminated texts, which cannot carry a zero byte.
            for (const char c : value)
                if (c != '\0') joined_ += c;
            return true;
        });
        // Only the first error text is kept; after that the body is no longer searched for more.
        if (!has_error_)
            error_scanner_.feed(body, [&](std::string value) {
                error_ = std::move(value);
                has_error_ = true;
                return false;
            });
    }

    std::string head_;
    bool body_started_ = false;
    bool chunked_ = false;
    ChunkDecoder chunks_;
    StringFieldScanner responses_scanner_{"response"};
    StringFieldScanner error_scanner_{"error"};
    size_t responses_ = 0;
    std::string joined_;
    bool has_error_ = false;
    std::string error_;
};

}  // namespace

std::string daemon_host() {
    const auto value = kstv::platform::env_nonempty("KESTOVA_OLLAMA_HOST");
    // An unset, overlong or oddly spelled host falls back to the loopback address instead of
    // failing.
    if (!value || value->size() > 255) return "127.0.0.1";
    for (const char c : *value)
        if (!host_char_ok(c)) return "127.0.0.1";
    return *value;
}

int daemon_port() {
    const auto value = kstv::platform::env_nonempty("KESTOVA_OLLAMA_PORT");
    if (!value) return kDefaultPort;
    // strtol reports overflow through errno and does not reset it on success, so it is cleared
    // first. Text without a leading number reads as 0 and gives the default port, while "8080x"
    // reads as 8080.
    errno = 0;
    const long port = std::strtol(value->c_str(), nullptr, 10);  // atoi's reading, without its overflow
    if (errno != 0 || port < 1 || port > 65535) return kDefaultPort;
    return static_cast<int>(port);
}

std::string get_request(const std::string& host, int port, const std::string& path) {
    std::string r = "GET " + path + " HTTP/1.1\r\n";
    r += host_header(host, port);
    r += kUserAgent;
    r += "Accept: application/json\r\n";
    r += "Connection: close\r\n";
    r += "\r\n";
    return r;
}

std::string generate_request(const std::string& host, int port, const std::string& model, const std::string& prompt) {
    // Model and prompt are escaped because they sit inside JSON strings; a quote in the prompt
    // would otherwise end its string early.
    const std::string body = "{\"model\":\"" + json_escape(model) + "\",\"prompt\":\"" + json_escape(prompt) +
                             "\",\"stream\":true,\"options\":{\"temperature\":0}}";
    std::string r = "POST /api/generate HTTP/1.1\r\n";
    r += host_header(host, port);
    r += kUserAgent;
    r += "Content-Type: application/json\r\n";
    r += "Accept: application/x-ndjson\r\n";
    r += "Connection: close\r\n";
    // Counts the bytes of the finished body, after escaping, not the length of the prompt.
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "\r\n";
    r += body;
    return r;
}

// Leaves ok false when connecting, sending or receiving fails. An ok reply only means that one
// arrived, so callers still have to check status.
HttpReply http_request(const std::string& path, int connect_ms, int idle_ms) {
    HttpReply reply;
    const std::string host = daemon_host();
    const int port = daemon_port();
    Connection connection = connect_with_timeout(host, port, connect_ms);
    if (!connection.is_open()) return reply;
    if (!connection.send_all(get_request(host, port, path))) return reply;
    std::string raw;
    const bool received = connection.receive_until_close(idle_ms, raw);
    connection.close();
    if (!received) return reply;
    reply.ok = true;
    reply.status = status_code(raw);
    reply.body = http_body(raw);
    return reply;
}

bool daemon_probe() {
    const HttpReply reply = http_request("/api/tags", kProbeMs, kProbeMs);
    return reply.ok && reply.status >= 200 && reply.status <= 299;
}

std::vector<std::string> daemon_list_models() {
    std::vector<std::string> names;
    const HttpReply reply = http_request("/api/tags", kProbeMs, kProbeMs);
    if (!reply.ok || reply.status < 200 || reply.status > 299 || reply.body.size() <= 7) return names;
    // The search starts at "models", so a "name" before it is not taken for a model. Each find
    // then moves pos on to the next one.
    size_t pos = reply.body.find("\"models\"");
    if (pos == std::string::npos) return names;
    for (std::string name; json_find_string(reply.body, "name", pos, name);)
        if (!name.empty()) names.push_back(name);
    return names;
}

// A model set in the environment is used without asking the daemon whether it has it. An empty
// result means no model could be found.
std::string daemon_model() {
    if (auto model = kstv::platform::env_nonempty("KESTOVA_OLLAMA_MODEL")) return *model;
    std::vector<std::string> names = daemon_list_models();
    return names.empty() ? std::string() : names.front();
}

int32_t daemon_generate(const char* prompt, kstv_text_fn on_text, void* user, MessageBuffer err) {
    const std::string model = daemon_model();
    if (model.empty()) {
        // An empty model name can mean an empty list or no daemon, so a second request tells the
        // two apart for the message.
        err.write(daemon_probe() ? "kstv_local(ollama): daemon has no models" : "kstv_local(ollama): daemon not reachable");
        return 1;
    }
    return daemon_generate_with(model, prompt, on_text, user, err);
}

// Returns 0 once at least one "response" string was read, even if an error text follows or on_text
// ends the stream early; otherwise 1 with the reason in err. A null prompt is sent as empty text,
// and a null on_text just discards the output.
int32_t daemon_generate_with(const std::string& model, const char* prompt, kstv_text_fn on_text, void* user,
                             MessageBuffer err) {
    const std::string host = daemon_host();
    const int port = daemon_port();
    Connection connection = connect_with_timeout(host, port, kProbeMs);
    if (!connection.is_open()) {
        err.write("kstv_local(ollama): daemon not reachable");
        return 1;
    }
    if (!connection.send_all(generate_request(host, port, model, prompt != nullptr ? prompt : ""))) {
        err.write("kstv_local(ollama): send failed");
        return 1;
    }
    GenerationStream stream;
    size_t delivered = 0;
    std::string raw;
    connection.receive_until_close(kGenerateIdleMs, raw, [&](std::string_view chunk) {
        stream.take(chunk);
        // A chunk may bring only headers or part of a string, in which case there is nothing new
        // to hand over.
        if (stream.joined().size() <= delivered) return true;
        // If joined() grows from 5 to 12 bytes, the caller gets the last 7, so no text is
        // delivered twice.
        const std::string piece = stream.joined().substr(delivered);
        delivered = stream.joined().size();
        return on_text == nullptr || on_text(piece.c_str(), user) != 0;
    });
    connection.close();
    if (raw.empty()) {
        err.write("kstv_local(ollama): no response");
        return 1;
    }
    if (stream.any_response()) return 0;
    err.write(stream.has_error() ? "kstv_local(ollama): " + stream.error() : "kstv_local(ollama): empty generation");
    return 1;
}

}  // namespace kestova::local
