/*
 * Stores agents with their trigger phrases and picks the agent that best fits a request. Adding an
 * agent tokenizes its phrases and files their distinct tokens in an inverted index, so resolving
 * visits only phrases that share a word with the request. Resolving then counts hits per phrase,
 * sums the scores of fully matched phrases per agent, and derives the argument and confidence from
 * the words left over. Phrases and agents refer to each other by position, so both lists only
 * grow. Nothing here locks the lists, so an addition must not overlap another use of the same
 * registry.
 */
#include "registry.hpp"

#include <algorithm>

#include "tokenizer.hpp"

namespace kestova::agent {

// Per-thread scratch of one resolve. Whatever a call marked is cleared when it ends, also when
// it ends by an exception, so the next call starts from zeros.
struct ResolveScratch {
    std::vector<uint32_t> hits;        // per phrase: distinct request words it holds
    std::vector<std::size_t> touched;  // phrases with a hit
    std::vector<int64_t> scores;       // per entry
    std::vector<std::size_t> scored;   // entries with a matching phrase
    std::vector<std::size_t> matched;  // matching phrases
};

namespace {

// Every double quote toggles a quoted state and becomes a space, as does every byte inside it.
std::string blank_quoted(std::string_view request) {
    // The copy keeps the length of the request, and words on either side of a quote stay apart
    // because the quote becomes a space. After an unclosed quote everything to the end is blanked.
    std::string out(request);
    bool quoted = false;
    for (char& c : out) {
        if (c == '"') {
            quoted = !quoted;
            c = ' ';
        } else if (quoted) {
            c = ' ';
        }
    }
    return out;
}

// The text between the first two double quotes, when there are two.
std::optional<std::string_view> quoted_text(std::string_view request) {
    const std::size_t open = request.find('"');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = request.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // For `pon "a b" aqui` this gives `a b`. Two adjacent quotes give an empty view, which is
    // still a value, so the caller tests for emptiness as well.
    return request.substr(open + 1, close - open - 1);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Longer phrases outweigh single words: one token scores 2, two score 6, three score 9. Repeated
// tokens count here. The result is never 0 for a stored phrase, which resolve_with relies on.
int64_t phrase_score(const TriggerPhrase& phrase) {
    const auto n = static_cast<int64_t>(phrase.tokens.size());
    return n == 1 ? 2 : 3 * n;
}

// Guards the scratch for one resolve: it makes the arrays large enough on entry and undoes the
// marks on exit.
class ScratchUse {
public:
    ScratchUse(ResolveScratch& scratch, std::size_t phrases, std::size_t entries) : s_(scratch) {
        // The arrays only grow. One thread may resolve against several registries in turn, and the
        // scratch then keeps the size of the largest.
        if (s_.hits.size() < phrases) s_.hits.resize(phrases, 0);
        if (s_.scores.size() < entries) s_.scores.resize(entries, 0);
    }
    ~ScratchUse() {
        // Resets just the slots that were marked, so the cost follows the number of hits and not
        // the size of the registry. The index lists must be cleared after this, since they say
        // which slots to reset.
        for (const std::size_t phrase : s_.touched) s_.hits[phrase] = 0;
        for (const std::size_t entry : s_.scored) s_.scores[entry] = 0;
        s_.touched.clear();
        s_.scored.clear();
        s_.matched.clear();
    }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;

private:
    ResolveScratch& s_;
};

}  // namespace

void AgentRegistry::add(std::string_view command, std::string_view phrases, std::string_view description) {
    AgentEntry entry{std::string(command), std::string(description), {}};
    // Each new phrase with its distinct tokens, for the postings.
    std::vector<std::pair<TriggerPhrase, std::vector<std::string>>> added;
    std::size_t start = 0;
    // The bound is inclusive because a trailing comma leaves the start equal to the size, which is
    // still valid for substr and gives an empty piece. After the last piece the start is one past
    // the size and the loop ends.
    while (start <= phrases.size()) {
        std::size_t comma = phrases.find(',', start);
        if (comma == std::string_view::npos) comma = phrases.size();
        TriggerPhrase phrase;
        for (WordToken& token : tokenize_words(phrases.substr(start, comma - start)))
            phrase.tokens.push_back(std::move(token.normalized));
        if (!phrase.tokens.empty()) {
            // For the phrase "go go home" the tokens number 3 but the distinct ones 2. Matching
            // compares against the 2, because a request word is counted once however often it
            // occurs.
            std::vector<std::string> distinct = phrase.tokens;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            phrase.distinct = distinct.size();
            // The position the new agent will take, as it is appended only at the end of this
            // method.
            phrase.entry = entries_.size();
            added.emplace_back(std::move(phrase), std::move(distinct));
        }
        start = comma + 1;
    }
    const std::size_t first_id = phrases_.size();
    try {
        for (std::size_t i = 0; i < added.size(); ++i) entry.phrases.push_back(first_id + i);
        // Both reservations come before the commit so that the appends after the try block need no
        // allocation. Everything that can fail happens while the two lists are still unchanged.
        phrases_.reserve(first_id + added.size());
        entries_.reserve(entries_.size() + 1);
        for (std::size_t i = 0; i < added.size(); ++i)
            for (const std::string& token : added[i].second) postings_[token].push_back(first_id + i);
    } catch (...) {
        // No posting may name a phrase that was not added.
        for (auto& [token, ids] : postings_)
            ids.erase(std::remove_if(ids.begin(), ids.end(), [&](std::size_t id) { return id >= first_id; }),
                      ids.end());
        // A token first seen in this call may stay in the index with an empty list; resolving
        // finds it and has nothing to visit.
        throw;
    }
    for (auto& [phrase, distinct] : added) phrases_.push_back(std::move(phrase));  // reserved: cannot throw
    entries_.push_back(std::move(entry));
}

std::string AgentRegistry::listing() const {
    std::string out;
    for (const AgentEntry& entry : entries_) out.append(entry.command).append("\t").append(entry.description).append("\n");
    return out;
}

std::optional<Resolution> AgentRegistry::resolve(std::string_view request) const {
    // One scratch per thread lets concurrent resolves run without sharing counters, and its memory
    // is reused from call to call.
    thread_local ResolveScratch per_thread;
    return resolve_with(request, per_thread);
}

std::optional<Resolution> AgentRegistry::resolve_with(std::string_view request, ResolveScratch& scratch) const {
    // Quoted text is blanked first, so words inside quotes can neither trigger a phrase nor count
    // towards the confidence.
    const std::vector<WordToken> tokens = tokenize_words(blank_quoted(request));
    // These views point into the token strings, so the tokens must stay unchanged while the views
    // are in use.
    std::vector<std::string_view> distinct_words;
    for (const WordToken& token : tokens)
        if (std::find(distinct_words.begin(), distinct_words.end(), token.normalized) == distinct_words.end())
            distinct_words.push_back(token.normalized);

    const ScratchUse use(scratch, phrases_.size(), entries_.size());

    // A phrase matches when every one of its distinct tokens is a word of the request.
    for (const std::string_view word : distinct_words) {
        const auto found = postings_.find(word);
        if (found == postings_.end()) continue;
        for (const std::size_t phrase : found->second)
            if (scratch.hits[phrase]++ == 0) scratch.touched.push_back(phrase);
    }
    for (const std::size_t id : scratch.touched) {
        const TriggerPhrase& phrase = phrases_[id];
        // Request words are distinct and a token lists each phrase once, so the count equals the
        // distinct total exactly when no token of the phrase is missing.
        if (scratch.hits[id] != phrase.distinct) continue;
        scratch.matched.push_back(id);
        // A zero score means the agent has not been seen in this call, so it enters the list once
        // even when several of its phrases match.
        if (scratch.scores[phrase.entry] == 0) scratch.scored.push_back(phrase.entry);
        scratch.scores[phrase.entry] += phrase_score(phrase);
    }

    std::optional<std::size_t> best;
    // Candidates arrive in an order set by the request's words, so ties are settled explicitly:
    // the agent registered first wins.
    for (const std::size_t entry : scratch.scored)
        if (!best || scratch.scores[entry] > scratch.scores[*best] ||
            (scratch.scores[entry] == scratch.scores[*best] && entry < *best))
            best = entry;
    if (!best) return std::nullopt;

    // The words of the best agent's matching phrases.
    std::vector<bool> marked(tokens.size(), false);
    for (const std::size_t id : scratch.matched) {
        if (phrases_[id].entry != *best) continue;
        const std::vector<std::string>& phrase = phrases_[id].tokens;
        for (std::size_t w = 0; w < tokens.size(); ++w)
            if (!marked[w]) marked[w] = std::find(phrase.begin(), phrase.end(), tokens[w].normalized) != phrase.end();
    }

    Resolution resolution;
    resolution.command = entries_[*best].command;
    // The argument is the quoted text if there is any, else the first cell reference, else the
    // leftover words. The quotes are looked up in the original request, since the tokens come from
    // the blanked copy.
    if (const auto quoted = quoted_text(request); quoted && !quoted->empty()) {
        resolution.argument = std::string(*quoted);
    } else if (const auto cell = std::find_if(tokens.begin(), tokens.end(),
                                              [](const WordToken& t) { return is_cell_reference(t.normalized); });
               cell != tokens.end()) {
        resolution.argument = upper(cell->normalized);
    } else {
        for (std::size_t w = 0; w < tokens.size(); ++w) {
            // Drops the words that named the agent and the stop words; what remains is joined by
            // single spaces with its typed case and accents.
            if (marked[w] || is_stop_word(tokens[w].normalized)) continue;
            if (!resolution.argument.empty()) resolution.argument += ' ';
            resolution.argument += tokens[w].raw;
        }
    }
    std::size_t meaningful = 0;
    std::size_t used = 0;
    for (std::size_t w = 0; w < tokens.size(); ++w) {
        if (is_stop_word(tokens[w].normalized)) continue;
        ++meaningful;
        if (marked[w]) ++used;
    }
    // With the phrase "sumar", the request "sumar columna ventas" has two meaningful words, as
    // "columna" is a stop word. One of them is used, so the confidence is 1/2 = 0.5 and the
    // argument is "ventas". A matched request made only of stop words gets 1.0, which also avoids
    // dividing by zero.
    resolution.confidence = meaningful == 0 ? 1.0 : static_cast<double>(used) / static_cast<double>(meaningful);
    return resolution;
}

}  // namespace kestova::agent
