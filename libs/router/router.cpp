/*
 * Keeps a list of named models and picks one for a capability bit. pick tries the model pinned to
 * that capability first, then falls back to the highest score among the enabled models that have
 * the bit and are allowed by the cloud switch. There is no lock, so callers must not change a
 * router while another thread uses it.
 */
#include "router.hpp"

namespace kestova::router {

std::optional<std::size_t> capability_slot(int32_t capability) {
    for (std::size_t slot = 0; slot < 5; ++slot)
        if (capability == (int32_t{1} << slot)) return slot;
    return std::nullopt;
}

RouterModel* Router::find(std::string_view name) {
    for (RouterModel& model : models_)
        if (model.name == name) return &model;
    return nullptr;
}

void Router::add(std::string_view name, uint32_t capabilities, bool cloud, int32_t score, bool enabled) {
    // A known name is updated in place, so it keeps its position, which decides ties in pick.
    if (RouterModel* known = find(name)) {
        known->capabilities = capabilities;
        known->cloud = cloud;
        known->score = score;
        known->enabled = enabled;
        return;
    }
    models_.push_back({std::string(name), capabilities, cloud, score, enabled});
}

void Router::set_enabled(std::string_view name, bool enabled) {
    if (RouterModel* known = find(name)) known->enabled = enabled;
}

void Router::pin(int32_t capability, std::string_view name) {
    // The name is not checked against the list: a pin may come before its model, and an empty name
    // removes the pin.
    if (const auto slot = capability_slot(capability)) pins_[*slot] = std::string(name);
}

std::optional<std::string> Router::pick(int32_t capability) const {
    const auto slot = capability_slot(capability);
    if (!slot) return std::nullopt;
    const auto bit = static_cast<uint32_t>(capability);
    auto serves = [&](const RouterModel& model) { return (model.capabilities & bit) != 0 && is_usable(model); };
    if (!pins_[*slot].empty()) {
        for (const RouterModel& model : models_) {
            if (model.name != pins_[*slot]) continue;
            if (serves(model)) return model.name;
            break;  // only the first model of that name counts
        }
    }
    const RouterModel* best = nullptr;
    // The strict comparison lets the earliest added model win among equal scores.
    for (const RouterModel& model : models_)
        if (serves(model) && (best == nullptr || model.score > best->score)) best = &model;
    if (best == nullptr) return std::nullopt;
    return best->name;
}

}  // namespace kestova::router
