/*
 * Keeps finished answers, recent failures and the cells still waiting, all in one shared registry.
 * A request first looks for an answer; failing that, its cell can be noted as an asker, and
 * waiting requests are later taken out oldest first. The functions that receive the registry take
 * no lock themselves, so the caller must hold its mutex.
 */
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
        // Replacing changes only the text's share, as the key is already counted: a 10-byte key
        // with 5 bytes of text counts 15, and 18 once the text has 8. The limits are not checked
        // here.
        bytes -= text_bytes(found->second);
        bytes += text_bytes(value);
        found->second = std::move(value);
        return;
    }
    const size_t added = key.size() + text_bytes(value);
    // The new entry is stored after the emptying even if it exceeds the byte limit by itself.
    if (map.size() >= kServiceCacheLimit || bytes + added > kServiceCacheBytes) {
        map.clear();
        bytes = 0;
    }
    bytes += added;
    map.emplace(key, std::move(value));
}

template <typename Map>
void erase_counted(Map& map, size_t& bytes, typename Map::iterator at) {
    // Counted before the erase, which invalidates the iterator.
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

// The pointer leads into a map entry, so it must be used before the mutex is released or the maps
// change.
const std::string* service_answer(ServiceRegistry& registry, const std::string& key, int64_t now_ms) {
    if (const auto hit = registry.cache.find(key); hit != registry.cache.end()) return &hit->second;
    const auto failed = registry.failures.find(key);
    if (failed == registry.failures.end()) return nullptr;
    // A failure noted at 1000 is shown up to 60999 and dropped at 61000.
    if (now_ms - failed->second.at_ms < kServiceRetryMs) return &failed->second.text;
    erase_counted(registry.failures, registry.failure_bytes, failed);
    return nullptr;
}

void forget_service_askers(ServiceRegistry& registry) {
    // waits and wait_line mirror each other and are cleared together. next_wait_order keeps
    // counting, so old order numbers do not return.
    registry.waits.clear();
    registry.wait_line.clear();
    registry.recalc_all_due = true;
}

void note_service_asker(ServiceRegistry& registry, const std::string& key, const ServiceAsker& asker) {
    if (asker.sheet == nullptr || asker.col < 0 || asker.row < 0) {
        forget_service_askers(registry);
        return;
    }
    auto found = registry.waits.find(key);
    if (found == registry.waits.end()) {
        if (registry.waits.size() >= kServiceCacheLimit) {
            forget_service_askers(registry);
            return;
        }
        const uint64_t order = registry.next_wait_order++;
        found = registry.waits.emplace(key, ServiceWait{order, {}}).first;
        registry.wait_line.emplace(order, key);
    }
    // A set, so a cell that asks again is held once and the request keeps its place in line.
    found->second.askers.insert(asker);
}

std::vector<ServiceAsker> take_service_askers(ServiceRegistry& registry, const std::string& key) {
    const auto found = registry.waits.find(key);
    if (found == registry.waits.end()) return {};
    std::vector<ServiceAsker> askers(found->second.askers.begin(), found->second.askers.end());
    registry.wait_line.erase(found->second.order);
    registry.waits.erase(found);
    return askers;
}

bool take_next_waiting(ServiceRegistry& registry, int64_t now_ms, uint64_t before_order,
                       std::vector<ServiceAsker>& askers) {
    for (auto next = registry.wait_line.begin(); next != registry.wait_line.end() && next->first < before_order;
         ++next) {
        // Copied because take_service_askers erases the wait_line entry that holds the string;
        // returning right after it also avoids advancing the erased iterator.
        const std::string key = next->second;
        const auto failed = registry.failures.find(key);
        if (failed != registry.failures.end() && now_ms - failed->second.at_ms < kServiceRetryMs) continue;
        askers = take_service_askers(registry, key);
        return true;
    }
    return false;
}

}  // namespace kestova::calc
