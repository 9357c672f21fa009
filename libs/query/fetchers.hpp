// The process-wide table of URL fetch callbacks, one entry per live handle.
#pragma once

#include <optional>

#include "kstv_query.h"

namespace kestova::query {

struct Fetcher {
    kstv_url_fetch_fn callback = nullptr;
    void* user = nullptr;
};

// Stores (or replaces) the handle's pair; a null callback is stored too.
void set_url_fetcher(const kstv_query* q, kstv_url_fetch_fn callback, void* user);
// The handle's pair, without creating an entry.
std::optional<Fetcher> find_url_fetcher(const kstv_query* q);
// Removes the handle's entry, so a later handle at the same address starts without one.
void forget_url_fetcher(const kstv_query* q);

}  // namespace kestova::query
