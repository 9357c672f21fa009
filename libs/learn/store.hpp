// The learning store: taught phrase examples, learned command labels and remembered answers.
#pragma once

#include <deque>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classifier.hpp"
#include "features.hpp"

namespace kestova::learn {

// At most this many examples and answers are kept; the oldest goes first.
constexpr std::size_t kMaxExamples = 2000;
constexpr std::size_t kMaxAnswers = 500;

// Retraining after a load makes this many passes over the examples.
constexpr int kRetrainPasses = 6;

struct LearnExample {
    std::string phrase;   // as taught or read, not normalised
    std::string command;
};

struct LearnAnswer {
    FeatureVector features;  // of the normalised question
    std::string answer;
    std::string question;    // normalised
};

struct Match {
    std::string text;  // the command id or the answer
    float confidence = 0.0f;
};

class LearnStore {
public:
    explicit LearnStore(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    std::size_t example_count() const { return examples_.size(); }

    void teach(std::string_view phrase, std::string_view command);
    std::optional<Match> predict(std::string_view phrase) const;
    void remember(std::string_view question, std::string_view answer);
    std::optional<Match> recall(std::string_view question) const;

    // Reads the store file's content. False, with the store unchanged, without the magic line.
    bool load_from(std::istream& in);
    // The whole store in the file's layout.
    std::string serialize() const;

    // The file at path(): load() does nothing when it cannot be read; save() keeps the old file
    // when the new one cannot be written completely.
    void load();
    bool save() const;

private:
    int label_of(const std::string& command);
    void retrain();

    std::string path_;
    std::deque<LearnExample> examples_;
    std::unordered_map<std::string, std::string> exact_;  // normalised phrase -> command
    std::vector<std::string> labels_;
    std::unordered_map<std::string, int> label_index_;
    Classifier classifier_;
    std::deque<LearnAnswer> answers_;
};

}  // namespace kestova::learn
