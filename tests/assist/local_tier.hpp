// The local tier as the front's tests drive it: unavailable, answering with pieces, or failing
// after some pieces; and the prompts it was given.
#pragma once

#include <string>
#include <vector>

#include "local_standin.hpp"

namespace kstv::test {

class LocalTier {
public:
    LocalTier() { unavailable(); }
    ~LocalTier() { unavailable(); }

    void unavailable() { kstv_local_standin_script(0, nullptr, 0, nullptr); }
    void answer(const std::vector<std::string>& pieces) { script(pieces, nullptr); }
    void fail(const std::vector<std::string>& pieces_first, const char* message) { script(pieces_first, message); }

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

}  // namespace kstv::test
