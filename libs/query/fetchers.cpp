// The fetcher table is keyed by the handle's address. Handles destroy their entry, so an address
// that is reused never inherits a dangling callback; one mutex guards the table, and callers
// copy an entry out before they run its callback.
#include "fetchers.hpp"

#include <mutex>
#include <unordered_map>

namespace kestova::query {
namespace {

struct FetcherTable {
    std::mutex lock;
    std::unordered_map<const kstv_query*, Fetcher> entries;
};

FetcherTable& fetcher_table() {
    // Never destroyed: a handle destroyed during process exit may still look itself up.
    static FetcherTable* table = new FetcherTable;
    return *table;
}

}  // namespace

void set_url_fetcher(const kstv_query* q, kstv_url_fetch_fn callback, void* user) {
    FetcherTable& table = fetcher_table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.entries[q] = Fetcher{callback, user};
}

std::optional<Fetcher> find_url_fetcher(const kstv_query* q) {
    FetcherTable& table = fetcher_table();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.entries.find(q);
    if (found == table.entries.end()) return std::nullopt;
    return found->second;
}

void forget_url_fetcher(const kstv_query* q) {
    FetcherTable& table = fetcher_table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.entries.erase(q);
}

}  // namespace kestova::query
