// The model list, the pins and the pick of a model for one capability.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::router {

struct RouterModel {
    std::string name;
    uint32_t capabilities = 0;
    bool cloud = false;
    int32_t score = 0;
    bool enabled = false;
};

// The slot 0 to 4 of a capability bit 1, 2, 4, 8 or 16; nothing for any other value.
std::optional<std::size_t> capability_slot(int32_t capability);

class Router {
public:
    void add(std::string_view name, uint32_t capabilities, bool cloud, int32_t score, bool enabled);
    void set_enabled(std::string_view name, bool enabled);
    void set_cloud(bool allowed) { cloud_allowed_ = allowed; }
    void pin(int32_t capability, std::string_view name);

    // The name of the model to use, or nothing.
    std::optional<std::string> pick(int32_t capability) const;

private:
    bool is_usable(const RouterModel& model) const { return model.enabled && (!model.cloud || cloud_allowed_); }
    RouterModel* find(std::string_view name);

    std::vector<RouterModel> models_;  // in order of first addition, names unique
    bool cloud_allowed_ = true;
    std::array<std::string, 5> pins_;  // empty: no pin
};

}  // namespace kestova::router
