/*
 * Answers HTTP requests from a script the test sets, and steers clients to itself through two
 * environment variables. Setters and handler meet in the members guarded by lock_: a setter
 * replaces part of the script, and handle() copies what it needs for a connection, then replies
 * without holding the lock. A connection gets at most one reply. The environment belongs to the
 * whole process, so instances with overlapping lives must be destroyed in reverse order of
 * creation to restore it.
 */
#include "support/fake_daemon.hpp"

#include <cstdio>
#include <cstdlib>

namespace kstv::test {

namespace {

std::optional<std::string> get_env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
}

void restore_env(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

std::string hex(size_t n) {
    char text[32];
    std::snprintf(text, sizeof(text), "%zx", n);
    return text;
}

}  // namespace

// The old values are saved before setenv overwrites them. An unset variable is kept as nullopt, so
// that the destructor unsets it again instead of leaving it empty.
FakeDaemon::FakeDaemon()
    : old_host_(get_env("KESTOVA_OLLAMA_HOST")),
      old_port_(get_env("KESTOVA_OLLAMA_PORT")),
      server_([this](Channel& channel) { handle(channel); }) {
    setenv("KESTOVA_OLLAMA_HOST", "127.0.0.1", 1);
    setenv("KESTOVA_OLLAMA_PORT", std::to_string(server_.port()).c_str(), 1);
}

FakeDaemon::~FakeDaemon() {
    server_.stop();
    restore_env("KESTOVA_OLLAMA_HOST", old_host_);
    restore_env("KESTOVA_OLLAMA_PORT", old_port_);
}

std::string FakeDaemon::json_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void FakeDaemon::set_models(const std::vector<std::string>& names) {
    std::string body = "{\"models\":[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) body += ',';
        body += "{\"name\":" + json_string(names[i]) + ",\"model\":" + json_string(names[i]) +
                ",\"size\":1234,\"details\":{\"format\":\"gguf\"}}";
    }
    // set_tags_body() takes the lock itself. The mutex is not recursive, so this method must not
    // hold it here.
    set_tags_body(body + "]}");
}

void FakeDaemon::set_tags_body(const std::string& body) {
    std::lock_guard guard(lock_);
    tags_body_ = body;
}

void FakeDaemon::set_pieces(const std::vector<std::string>& pieces, int pause_ms) {
    std::lock_guard guard(lock_);
    pieces_ = pieces;
    pause_ms_ = pause_ms;
    // A raw reply takes precedence in handle(), so it has to go for the pieces to be sent. The
    // pause is shared by both kinds of reply, and the latest setter decides it.
    generate_raw_.clear();
}

void FakeDaemon::set_generate_reply(const std::vector<std::string>& parts, int pause_ms) {
    std::lock_guard guard(lock_);
    generate_raw_ = parts;
    pause_ms_ = pause_ms;
}

void FakeDaemon::set_behaviour(Behaviour behaviour) {
    std::lock_guard guard(lock_);
    behaviour_ = behaviour;
}

std::vector<HttpRequest> FakeDaemon::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::vector<HttpRequest> FakeDaemon::requests_for(const std::string& path) const {
    std::vector<HttpRequest> out;
    // requests() returns a copy, so moving entries out of it leaves the record intact.
    for (HttpRequest& r : requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

std::string FakeDaemon::streamed_reply(const std::vector<std::string>& pieces) {
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The size counts the line's own newline but not the CR LF that closes the chunk: a 26-byte
    // line is announced as 1a.
    auto chunk = [&](const std::string& line) { out += hex(line.size()) + "\r\n" + line + "\r\n"; };
    for (const std::string& p : pieces)
        chunk("{\"model\":\"m\",\"created_at\":\"2024-01-01T00:00:00Z\",\"response\":" + json_string(p) +
              ",\"done\":false}\n");
    chunk("{\"model\":\"m\",\"response\":\"\",\"done\":true,\"context\":[1,2,3]}\n");
    return out + "0\r\n\r\n";
}

void FakeDaemon::handle(Channel& channel) {
    Behaviour behaviour;
    {
        // Read before the request, because close_at_once must reset the connection with nothing
        // read or recorded.
        std::lock_guard guard(lock_);
        behaviour = behaviour_;
    }
    if (behaviour == Behaviour::close_at_once) {
        channel.reset();
        return;
    }
    HttpRequest request;
    if (!channel.read_request(request)) return;
    std::string tags;
    std::vector<std::string> pieces, raw;
    int pause_ms = 0;
    {
        // Recorded before any reply goes out, so a client that has its answer can count on finding
        // the request in requests(). The script is copied because the pauses and writes below
        // would otherwise block the setters.
        std::lock_guard guard(lock_);
        requests_.push_back(request);
        tags = tags_body_;
        pieces = pieces_;
        pause_ms = pause_ms_;
        raw = generate_raw_;
    }
    if (request.path == "/api/tags") {
        channel.write_all("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(tags.size()) + "\r\n\r\n" + tags);
        return;
    }
    if (request.path != "/api/generate") {
        channel.write_all("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (behaviour == Behaviour::close_silently) return;
    if (!raw.empty()) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (i > 0 && pause_ms > 0 && !server_.pause(pause_ms)) return;
            if (!channel.write_all(raw[i])) return;
        }
        return;
    }
    // The streamed reply, one chunk per write so that the pieces arrive apart.
    const std::string reply = streamed_reply(pieces);
    size_t at = reply.find("\r\n\r\n") + 4;
    if (!channel.write_all(reply.substr(0, at))) return;
    while (at < reply.size()) {
        const size_t line_end = reply.find("\r\n", at);
        const size_t size = std::strtoul(reply.c_str() + at, nullptr, 16);
        // Skips the size line, the data and the CR LF after each. For the final "0\r\n\r\n",
        // line_end is at + 1 and next is at + 5, the end of the reply, so the loop stops without a
        // last pause.
        const size_t next = line_end + 2 + size + 2;
        if (!channel.write_all(reply.substr(at, next - at))) return;
        at = next;
        if (pause_ms > 0 && at < reply.size() && !server_.pause(pause_ms)) return;
    }
}

}  // namespace kstv::test
