#include "service_cache.hpp"

namespace kestova::calc {

ServiceRegistry& service_registry() {
    static ServiceRegistry registry;
    return registry;
}

void cache_service_result(ServiceRegistry& registry, const std::string& key, const std::string& result) {
    if (registry.cache.size() >= kServiceCacheLimit && registry.cache.find(key) == registry.cache.end())
        registry.cache.clear();
    registry.cache[key] = result;
}

}  // namespace kestova::calc
