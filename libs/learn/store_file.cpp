// The store file: a magic line, then "EX" and "AN" sections of escaped TAB-separated lines.
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include "kstv_platform/atomic_file.hpp"
#include "normalize.hpp"
#include "store.hpp"

namespace kestova::learn {

namespace {

constexpr std::string_view kMagic = "KSTVLEARN";
constexpr char kEscapedLineFeed = '\x01';
constexpr char kEscapedTab = '\x02';

std::string escape_field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n') c = kEscapedLineFeed;
        else if (c == '\t') c = kEscapedTab;
    }
    return out;
}

std::string unescape_field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == kEscapedLineFeed) c = '\n';
        else if (c == kEscapedTab) c = '\t';
    }
    return out;
}

// One line without its line feed; a CR before the line feed goes too, so CR LF reads like LF.
bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The count at the start of `text` the way atoi reads it (blanks, a sign, digits), held at the
// int64 range instead of overflowing: "EX 99999999999" asks for more lines than any file holds.
int64_t read_count(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return negative ? -value : value;
}

// The next `count` lines (fewer at the end of the file), split at their first TAB; lines that
// are empty or hold no TAB count but give nothing.
template <class Take>
void read_section(std::istream& in, int64_t count, Take take) {
    std::string line;
    for (int64_t i = 0; i < count && read_line(in, line); ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        take(unescape_field(std::string_view(line).substr(0, tab)),
             unescape_field(std::string_view(line).substr(tab + 1)));
    }
}

template <class Records>
void keep_newest(Records& records, std::size_t limit) {
    while (records.size() > limit) records.pop_front();
}

}  // namespace

bool LearnStore::load_from(std::istream& in) {
    std::string line;
    if (!read_line(in, line) || line.size() < kMagic.size() || line.compare(0, kMagic.size(), kMagic) != 0)
        return false;

    std::deque<LearnExample> examples;
    std::deque<LearnAnswer> answers;
    while (read_line(in, line)) {
        const std::string_view view(line);
        if (view.substr(0, 3) == "EX ") {
            read_section(in, read_count(view.substr(3)), [&](std::string command, std::string phrase) {
                examples.push_back({std::move(phrase), std::move(command)});
            });
        } else if (view.substr(0, 3) == "AN ") {
            read_section(in, read_count(view.substr(3)), [&](std::string question, std::string answer) {
                answers.push_back({FeatureVector{}, std::move(answer), std::move(question)});
            });
        }
    }
    // The limits teaching keeps also bound what a load holds, and with it the cost of retraining:
    // a long file would otherwise make every start retrain over all of it.
    keep_newest(examples, kMaxExamples);
    keep_newest(answers, kMaxAnswers);
    // Stored questions are hashed as they stand, without normalising them again.
    for (LearnAnswer& record : answers) record.features = text_features(record.question);

    LearnStore loaded(path_);
    loaded.examples_ = std::move(examples);
    loaded.answers_ = std::move(answers);
    for (const LearnExample& example : loaded.examples_) {
        loaded.exact_[normalize_text(example.phrase)] = example.command;
        loaded.label_of(example.command);
    }
    loaded.retrain();
    *this = std::move(loaded);
    return true;
}

std::string LearnStore::serialize() const {
    std::string out;
    out += "KSTVLEARN 1\n";
    out += "EX " + std::to_string(examples_.size()) + "\n";
    for (const LearnExample& example : examples_)
        out.append(escape_field(example.command)).append("\t").append(escape_field(example.phrase)).append("\n");
    out += "AN " + std::to_string(answers_.size()) + "\n";
    for (const LearnAnswer& record : answers_)
        out.append(escape_field(record.question)).append("\t").append(escape_field(record.answer)).append("\n");
    return out;
}

void LearnStore::load() {
    if (path_.empty()) return;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    load_from(in);
}

bool LearnStore::save() const {
    if (path_.empty()) return false;
    const std::string text = serialize();
    kstv::platform::AtomicFile file;
    if (!file.open(path_)) return false;
    if (std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) return false;
    return file.commit();
}

}  // namespace kestova::learn
