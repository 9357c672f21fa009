// A stand-in for the local Ollama daemon on 127.0.0.1: a scripted /api/tags and a chunked,
// newline-delimited /api/generate, with every request recorded. While it lives it points
// KESTOVA_OLLAMA_HOST and KESTOVA_OLLAMA_PORT at itself (and restores them afterwards).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/loopback_server.hpp"

namespace kstv::test {

class FakeDaemon {
public:
    enum class Behaviour {
        answer,            // replies as scripted
        close_silently,    // reads a generation request, closes without a byte (lists as usual)
        close_at_once,     // resets the connection before reading anything
    };

    FakeDaemon();
    ~FakeDaemon();

    int port() const { return server_.port(); }

    // /api/tags lists these model names (default: none).
    void set_models(const std::vector<std::string>& names);
    // /api/tags answers this body instead.
    void set_tags_body(const std::string& body);
    // /api/generate streams one JSON line per piece, one HTTP chunk each, then a last line with
    // "done":true, with a pause between chunks so that they arrive apart (default: "Hel", "lo",
    // "!" 20 ms apart).
    void set_pieces(const std::vector<std::string>& pieces, int pause_ms = 20);
    // /api/generate sends exactly these bytes (status line, headers and body), part by part
    // with a pause between parts so that they arrive apart.
    void set_generate_reply(const std::vector<std::string>& parts, int pause_ms = 0);
    void set_behaviour(Behaviour behaviour);

    std::vector<HttpRequest> requests() const;
    // The requests for one path, in order.
    std::vector<HttpRequest> requests_for(const std::string& path) const;

    // The reply a streamed generation of these pieces sends.
    static std::string streamed_reply(const std::vector<std::string>& pieces);
    // A JSON string literal of the text (quotes included).
    static std::string json_string(const std::string& text);

private:
    void handle(Channel& channel);

    mutable std::mutex lock_;
    std::string tags_body_ = "{\"models\":[]}";
    std::vector<std::string> pieces_{"Hel", "lo", "!"};
    int pause_ms_ = 20;
    std::vector<std::string> generate_raw_;
    Behaviour behaviour_ = Behaviour::answer;
    std::vector<HttpRequest> requests_;
    std::optional<std::string> old_host_, old_port_;
    LoopbackServer server_;  // last: stopped first, while the script is still there
};

}  // namespace kstv::test
