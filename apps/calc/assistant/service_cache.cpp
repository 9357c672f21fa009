#include "service_cache.hpp"

namespace kestova::calc {

namespace {

size_t text_bytes(const std::string& text) { return text.size(); }
size_t text_bytes(const ServiceFailure& failure) { return failure.text.size(); }

// Both maps are bounded alike: a new key that would pass a limit empties the map first.
template <typename Map, typename Value>
void store_bounded(Map& map, size_t& bytes, const std::string& key, Value value) {
    const auto found = map.find(key);
    if (found != map.end()) {
        bytes -= text_bytes(found->second);
        bytes += text_bytes(value);
        found->second = std::move(value);
        return;
    }
    const size_t added = key.size() + text_bytes(value);
    if (map.size() >= kServiceCacheLimit || bytes + added > kServiceCacheBytes) {
        map.clear();
        bytes = 0;
    }
    bytes += added;
    map.emplace(key, std::move(value));
}

template <typename Map>
void erase_counted(Map& map, size_t& bytes, typename Map::iterator at) {
    bytes -= at->first.size() + text_bytes(at->second);
    map.erase(at);
}

}  // namespace

ServiceRegistry& service_registry() {
    static ServiceRegistry registry;
    return registry;
}

void cache_service_result(ServiceRegistry& registry, const std::string& key, const std::string& result) {
    store_bounded(registry.cache, registry.cache_bytes, key, result);
    if (const auto failed = registry.failures.find(key); failed != registry.failures.end())
        erase_counted(registry.failures, registry.failure_bytes, failed);
}

void note_service_failure(ServiceRegistry& registry, const std::string& key, const std::string& text, int64_t now_ms) {
    store_bounded(registry.failures, registry.failure_bytes, key, ServiceFailure{text, now_ms});
}

const std::string* service_answer(ServiceRegistry& registry, const std::string& key, int64_t now_ms) {
    if (const auto hit = registry.cache.find(key); hit != registry.cache.end()) return &hit->second;
    const auto failed = registry.failures.find(key);
    if (failed == registry.failures.end()) return nullptr;
    if (now_ms - failed->second.at_ms < kServiceRetryMs) return &failed->second.text;
    erase_counted(registry.failures, registry.failure_bytes, failed);
    return nullptr;
}

}  // namespace kestova::calc
