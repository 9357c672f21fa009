/*
 * Learns commands from phrases and answers from questions, then finds them again for new wording.
 * A phrase is looked up in the exact map before the classifier scores it; a question is compared
 * with the features of every kept answer. Both sides normalise first, so case and punctuation
 * don't matter.
 */
#include "store.hpp"

#include "normalize.hpp"

namespace kestova::learn {

namespace {

// Single-precision constants, as every score and probability is a 32-bit float.
constexpr float kCommandThreshold = 0.6f;
// Bounds a cosine similarity, while the command threshold bounds a softmax probability.
constexpr float kAnswerThreshold = 0.85f;

}  // namespace

// A label's number is also its position in labels_, so the classifier and both containers must
// grow together.
int LearnStore::label_of(const std::string& command) {
    const auto found = label_index_.find(command);
    if (found != label_index_.end()) return found->second;
    const int label = classifier_.add_label();
    labels_.push_back(command);
    label_index_.emplace(command, label);
    return label;
}

// Every example's command needs a label beforehand, or at() throws; that happens before the
// weights are cleared. Features are computed once and reused by each pass.
void LearnStore::retrain() {
    std::vector<std::pair<FeatureVector, int>> steps;
    steps.reserve(examples_.size());
    for (const LearnExample& example : examples_)
        steps.emplace_back(text_features(normalize_text(example.phrase)), label_index_.at(example.command));
    classifier_.clear_weights();
    for (int pass = 0; pass < kRetrainPasses; ++pass)
        for (const auto& [features, label] : steps) classifier_.train_step(features, label);
}

void LearnStore::teach(std::string_view phrase, std::string_view command) {
    const std::string normalized = normalize_text(phrase);
    if (normalized.empty() || command.empty()) return;
    const std::string id(command);
    // Teaching a phrase again replaces its command here, though the earlier example stays in the
    // list.
    exact_[normalized] = id;
    examples_.push_back({std::string(phrase), id});
    // The exact entry of a dropped example stays until the next load.
    if (examples_.size() > kMaxExamples) examples_.pop_front();
    // label_of runs before the step, so a new command already counts among the labels when the
    // classifier scores.
    classifier_.train_step(text_features(normalized), label_of(id));
}

std::optional<Match> LearnStore::predict(std::string_view phrase) const {
    const std::string normalized = normalize_text(phrase);
    if (normalized.empty()) return std::nullopt;
    const auto exact = exact_.find(normalized);
    if (exact != exact_.end()) return Match{exact->second, 1.0f};
    if (labels_.empty()) return std::nullopt;
    const Classification best = classifier_.classify(text_features(normalized));
    // The negated comparisons also reject NaN. A lone label has probability 1 even at score 0,
    // hence the score check. Scores 1.0 and 0.5 give 1 / (1 + e^-0.5), about 0.62, which passes.
    if (best.label < 0 || !(best.score > 0.0f) || !(best.probability >= kCommandThreshold)) return std::nullopt;
    return Match{labels_[best.label], best.probability};
}

void LearnStore::remember(std::string_view question, std::string_view answer) {
    std::string normalized = normalize_text(question);
    if (normalized.empty()) return;
    // A known question gets its new answer in place and keeps its age in the queue.
    for (LearnAnswer& record : answers_) {
        if (record.question == normalized) {
            record.answer.assign(answer);
            return;
        }
    }
    // Braced initialisers run left to right, so the features are taken before the text is moved
    // away.
    answers_.push_back({text_features(normalized), std::string(answer), std::move(normalized)});
    if (answers_.size() > kMaxAnswers) answers_.pop_front();
}

std::optional<Match> LearnStore::recall(std::string_view question) const {
    const std::string normalized = normalize_text(question);
    if (normalized.empty()) return std::nullopt;
    const FeatureVector x = text_features(normalized);
    const LearnAnswer* best = nullptr;
    float best_similarity = 0.0f;
    for (const LearnAnswer& record : answers_) {
        const float similarity = dot(x, record.features);
        // Strictly greater, so the oldest record wins a tie and one sharing no feature is never
        // chosen.
        if (similarity > best_similarity) {
            best = &record;
            best_similarity = similarity;
        }
    }
    if (best == nullptr || !(best_similarity >= kAnswerThreshold)) return std::nullopt;
    return Match{best->answer, best_similarity};
}

}  // namespace kestova::learn
