#include "import_report.hpp"

#include <algorithm>

namespace kestova::ooxml {

namespace {
// The message is cut at 255 bytes anyway; a hostile package may skip thousands of parts.
constexpr std::size_t kKeptNotes = 12;
}  // namespace

void ImportReport::skipped(const std::string& what) {
    if (std::find(skipped_.begin(), skipped_.end(), what) != skipped_.end()) return;
    if (skipped_.size() >= kKeptNotes) {
        ++more_;
        return;
    }
    skipped_.push_back(what);
}

std::string ImportReport::message() const {
    if (skipped_.empty()) return {};
    std::string text = "partial import: ";
    for (std::size_t i = 0; i < skipped_.size(); ++i) {
        if (i > 0) text += "; ";
        text += skipped_[i];
    }
    if (more_ > 0) text += "; and " + std::to_string(more_) + " more";
    return text;
}

}  // namespace kestova::ooxml
