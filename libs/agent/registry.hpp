// The agent registry: command ids with their trigger phrases, and the resolution of a request.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestova::agent {

struct TriggerPhrase {
    std::vector<std::string> tokens;  // normalised, as written (repeats kept)
    std::size_t distinct = 0;         // how many different tokens
    std::size_t entry = 0;            // the agent it belongs to
};

struct AgentEntry {
    std::string command;
    std::string description;
    std::vector<std::size_t> phrases;  // indices into the registry's phrase list
};

struct ResolveScratch;

struct Resolution {
    std::string command;
    std::string argument;
    double confidence = 0.0;
};

// Lets the token map be searched with a string_view, without building a string per word.
struct TokenHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class AgentRegistry {
public:
    std::size_t count() const { return entries_.size(); }

    // Appends an agent; `phrases` is split at every comma and pieces without tokens are dropped.
    void add(std::string_view command, std::string_view phrases, std::string_view description);

    // "command TAB description LF" per agent, in registration order.
    std::string listing() const;

    // The best agent for the request, or nothing when no phrase matches.
    std::optional<Resolution> resolve(std::string_view request) const;

private:
    std::optional<Resolution> resolve_with(std::string_view request, ResolveScratch& scratch) const;

    std::vector<AgentEntry> entries_;
    std::vector<TriggerPhrase> phrases_;
    // Each token to the phrases holding it (each phrase once), so a request only visits the
    // phrases that share a word with it.
    std::unordered_map<std::string, std::vector<std::size_t>, TokenHash, std::equal_to<>> postings_;
};

}  // namespace kestova::agent
