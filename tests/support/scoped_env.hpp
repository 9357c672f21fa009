// Environment variables set or removed for one scope and restored when it ends.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kstv::test {

// Each change first records the old state, and the destructor replays those records.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        // Goes newest first, so a name changed twice ends at its first value: A=1 set to 2 and
        // then 3 saves 1 and 2, and puts back 2, then 1.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    ScopedEnv& set(const std::string& name, const std::string& value) {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }
    ScopedEnv& unset(const std::string& name) {
        save(name);
        ::unsetenv(name.c_str());
        return *this;
    }

private:
    void save(const std::string& name) {
        const char* value = ::getenv(name.c_str());
        // nullopt marks a name that was unset, so a variable that was set but empty comes back
        // empty instead of being removed.
        saved_.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kstv::test
