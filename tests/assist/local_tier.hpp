// The local tier as the front's tests drive it: unavailable, answering with pieces, or failing;
// and the prompts it was given. With libs/local in the tree it is the real runner with no model
// file, answering through the fake daemon; without it, the stand-in of local_standin.hpp.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#ifdef KSTV_LOCAL_STANDIN
#include "local_standin.hpp"
#else
#include "kstv_local.h"
#include "support/fake_daemon.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#endif

namespace kstv::test {

#ifdef KSTV_LOCAL_STANDIN

class LocalTier {
public:
    LocalTier() { unavailable(); }
    ~LocalTier() { unavailable(); }

    void unavailable() { kstv_local_standin_script(0, nullptr, 0, nullptr); }
    void answer(const std::vector<std::string>& pieces) { script(pieces, nullptr); }
    // Fails as the runner does when the daemon reports `error`.
    void fail(const std::string& error) { script({}, ("kstv_local(ollama): " + error).c_str()); }
    void fail_after(const std::vector<std::string>& pieces, const char* message) { script(pieces, message); }

    std::vector<std::string> prompts() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < kstv_local_standin_generations(); ++i) {
            std::string prompt(kstv_local_standin_prompt(i, nullptr, 0) + 1, '\0');
            kstv_local_standin_prompt(i, prompt.data(), prompt.size());
            prompt.pop_back();
            out.push_back(prompt);
        }
        return out;
    }

private:
    void script(const std::vector<std::string>& pieces, const char* failure) {
        std::vector<const char*> texts;
        for (const std::string& piece : pieces) texts.push_back(piece.c_str());
        kstv_local_standin_script(1, texts.data(), static_cast<int32_t>(texts.size()), failure);
    }
};

#else

class LocalTier {
public:
    LocalTier() {
        env_.set("KESTOVA_MODELS_DIR", models_.str()).set("LOCALAPPDATA", data_.str());
        env_.unset("KSTV_LLM_MODEL").unset("KESTOVA_OLLAMA_MODEL");
        kstv_local_set_model(nullptr);
        kstv_local_unload();
        daemon_.set_models({"fake-model"});
        unavailable();
    }

    void unavailable() { env_.set("KESTOVA_DISABLE_OLLAMA", "1"); }
    void answer(const std::vector<std::string>& pieces) {
        daemon_.set_pieces(pieces, 20);  // apart, so each arrives as a piece of its own
        serve();
    }
    void fail(const std::string& error) {
        daemon_.set_generate_reply({"HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\n\r\n{\"error\":" +
                                    FakeDaemon::json_string(error) + "}\n"});
        serve();
    }

    // The prompts of the generations asked for since the last answer or fail.
    std::vector<std::string> prompts() const {
        std::vector<std::string> out;
        const auto requests = daemon_.requests_for("/api/generate");
        for (std::size_t i = seen_; i < requests.size(); ++i) out.push_back(prompt_of(requests[i].body));
        return out;
    }

private:
    void serve() {
        env_.set("KESTOVA_DISABLE_OLLAMA", "0");
        seen_ = daemon_.requests_for("/api/generate").size();
    }

    // The "prompt" string of a generation body; the bodies escape only what JSON needs.
    static std::string prompt_of(const std::string& body) {
        const std::string key = "\"prompt\":\"";
        std::string out;
        for (std::size_t i = body.find(key) + key.size(); i < body.size() && body[i] != '"'; ++i) {
            if (body[i] != '\\') {
                out += body[i];
                continue;
            }
            const char e = body[++i];
            if (e == 'n') out += '\n';
            else if (e == 't') out += '\t';
            else if (e == 'r') out += '\r';
            else if (e == 'u') out += static_cast<char>(std::stoi(body.substr(i + 1, 4), nullptr, 16)), i += 4;
            else out += e;
        }
        return out;
    }

    ScopedEnv env_;
    TempDir models_;
    TempDir data_;
    FakeDaemon daemon_;
    std::size_t seen_ = 0;
};

#endif

}  // namespace kstv::test
