// The exported C functions of kstv_agent: null checks, conversions, and no exception let through.
#include "kstv_agent.h"
#include "kstv_platform/text_copy.hpp"
#include "registry.hpp"

namespace agent = kestova::agent;

// C callers hold only a pointer to this type, so the C++ registry inside can change its layout
// without touching them.
struct kstv_agent_registry {
    agent::AgentRegistry registry;
};

KSTV_API kstv_agent_registry* kstv_agent_create(void) {
    try {
        return new kstv_agent_registry{};
    } catch (...) {
        return nullptr;
    }
}

// Deleting a null pointer does nothing, so null is accepted; after the call the handle must not be
// used again.
KSTV_API void kstv_agent_destroy(kstv_agent_registry* registry) { delete registry; }

KSTV_API uint64_t kstv_agent_count(const kstv_agent_registry* registry) {
    return registry == nullptr ? 0 : registry->registry.count();
}

KSTV_API void kstv_agent_register(kstv_agent_registry* registry, const char* command, const char* phrases,
                                  const char* description) {
    if (registry == nullptr || command == nullptr) return;
    try {
        // Null phrases count as empty text. Such an agent is still counted and listed, but it has
        // no trigger phrase, so resolving a request can never select it.
        registry->registry.add(command, phrases == nullptr ? "" : phrases, description == nullptr ? "" : description);
    } catch (...) {
        // Reports nothing; the registry stays as it was.
    }
}

KSTV_API size_t kstv_agent_list(const kstv_agent_registry* registry, char* buffer, size_t capacity) {
    if (registry == nullptr) return 0;
    try {
        const std::string listing = registry->registry.listing();
        kstv::platform::copy_truncated(listing, buffer, capacity);
        // The full length of the listing, whatever the capacity was, so a caller can compare the
        // two and retry with a larger buffer.
        return listing.size();
    } catch (...) {
        return 0;
    }
}

// Returns 1 for a match and 0 for null input, no match or an exception. Without a match only the
// confidence is written; the command and argument buffers keep what they held.
KSTV_API int32_t kstv_agent_resolve(const kstv_agent_registry* registry, const char* request, char* command,
                                    size_t command_capacity, char* argument, size_t argument_capacity,
                                    double* confidence) {
    if (registry == nullptr || request == nullptr) return 0;
    try {
        const auto resolution = registry->registry.resolve(request);
        if (!resolution) {
            if (confidence != nullptr) *confidence = 0.0;
            return 0;
        }
        kstv::platform::copy_truncated(resolution->command, command, command_capacity);
        kstv::platform::copy_truncated(resolution->argument, argument, argument_capacity);
        if (confidence != nullptr) *confidence = resolution->confidence;
        return 1;
    } catch (...) {
        return 0;
    }
}
