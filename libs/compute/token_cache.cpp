// The process-wide cache from formula text to its lexed tokens.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "fast_thread_local.hpp"
#include "tokens.hpp"

namespace kestova::compute::internal {

namespace {

// Emptied whole when a miss finds it fuller than this; there is no eviction order to keep.
constexpr size_t kCacheLimit = 8191;

struct TokenCache {
    std::mutex mutex;
    std::unordered_map<std::string, SharedTokens> entries;
};

TokenCache& token_cache() {
    static TokenCache* cache = new TokenCache();  // never destroyed: used from exit-time code too
    return *cache;
}

std::atomic<uint64_t> lex_passes{0};

// Whole references need a colon, so most texts skip the rewriting copy.
TokenVector lex_expanded(const std::string& text) {
    if (text.find(':') == std::string::npos) return tokenize(text);
    return tokenize(expand_whole_refs(text));
}

// Each thread keeps its own copies of the vectors it used lately, so that hits on a hot formula
// touch neither the shared mutex nor a reference count that other threads bump too; with eight
// threads those two cache lines otherwise bounce between cores on every evaluation.
constexpr size_t kLocalLimit = 1024;

struct LocalCache {
    std::unordered_map<std::string, SharedTokens> entries;
};

KSTV_FAST_THREAD_LOCAL LocalCache local_cache;

// `lexed_here` tells whether this thread lexed the text just now.
SharedTokens shared_lookup(const std::string& text, bool& lexed_here);

}  // namespace

SharedTokens tokenize_cached(const std::string& text) {
    auto it = local_cache.entries.find(text);
    if (it != local_cache.entries.end()) return it->second;
    bool lexed_here = false;
    SharedTokens shared = shared_lookup(text, lexed_here);
    if (local_cache.entries.size() >= kLocalLimit) local_cache.entries.clear();
    // Tokens this thread lexed itself are new to every other thread: keep them as they are, and
    // copy only what another thread lexed (and may be counting references to).
    SharedTokens mine = lexed_here ? shared : std::make_shared<const TokenVector>(*shared);
    local_cache.entries.emplace(text, mine);
    return mine;
}

namespace {

SharedTokens shared_lookup(const std::string& text, bool& lexed_here) {
    TokenCache& cache = token_cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        auto it = cache.entries.find(text);
        if (it != cache.entries.end()) return it->second;
    }
    lex_passes.fetch_add(1, std::memory_order_relaxed);
    auto lexed = std::make_shared<const TokenVector>(lex_expanded(text));
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.entries.size() > kCacheLimit) cache.entries.clear();
    auto [it, inserted] = cache.entries.emplace(text, std::move(lexed));
    lexed_here = inserted;
    return it->second;
}

}  // namespace

SharedTokens cache_lexed(const std::string& text, TokenVector&& lexed) {
    TokenCache& cache = token_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto found = cache.entries.find(text);
    if (found != cache.entries.end()) return found->second;
    if (cache.entries.size() > kCacheLimit) cache.entries.clear();
    return cache.entries.emplace(text, std::make_shared<const TokenVector>(std::move(lexed))).first->second;
}

void lex_once_into(const std::string& text, TokenVector& out) {
    lex_passes.fetch_add(1, std::memory_order_relaxed);
    if (text.find(':') == std::string::npos) tokenize_into(text, out);
    else tokenize_into(expand_whole_refs(text), out);
}

TokenVector tokens_of(const std::string& text) { return *tokenize_cached(text); }

uint64_t lex_pass_count() { return lex_passes.load(std::memory_order_relaxed); }

size_t token_cache_size() {
    TokenCache& cache = token_cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.entries.size();
}

}  // namespace kestova::compute::internal
