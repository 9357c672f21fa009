// The HTTP/1.1 client of a local Ollama daemon: whether it answers, its models, and a streamed
// generation read as newline-delimited JSON. Every request opens its own connection and reads
// until the daemon closes it. No state is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_llm.h"
#include "message_buffer.hpp"

namespace kestova::local {

// KESTOVA_OLLAMA_HOST when it has 1 to 255 characters, all ASCII letters, digits, '.', '-' or
// ':'; otherwise "127.0.0.1".
std::string daemon_host();

// KESTOVA_OLLAMA_PORT read as atoi reads it; 11434 when unset, empty or outside 1 to 65535.
int daemon_port();

// The bytes of a request as the daemon receives them.
std::string get_request(const std::string& host, int port, const std::string& path);
std::string generate_request(const std::string& host, int port, const std::string& model, const std::string& prompt);

struct HttpReply {
    bool ok = false;  // something arrived
    int status = 0;
    std::string body;
};

// A GET of path from the daemon with the given connect and idle time limits.
HttpReply http_request(const std::string& path, int connect_ms, int idle_ms);

// True when GET /api/tags answers with a status of 200 to 299 within 400 ms.
bool daemon_probe();

// The "name" strings after the "models" member of /api/tags, in order; empty without an answer.
std::vector<std::string> daemon_list_models();

// KESTOVA_OLLAMA_MODEL when set and not empty, else the first model the daemon lists, else "".
std::string daemon_model();

// Streams a generation of the prompt with daemon_model(); each new piece of text goes to on_text
// as soon as its JSON string has arrived. 0 when any "response" text came (whatever on_text
// answered), else 1 with a "kstv_local(ollama): ..." message.
int32_t daemon_generate(const char* prompt, kstv_text_fn on_text, void* user, MessageBuffer err);

// The same with a given model name.
int32_t daemon_generate_with(const std::string& model, const char* prompt, kstv_text_fn on_text, void* user,
                             MessageBuffer err);

}  // namespace kestova::local
