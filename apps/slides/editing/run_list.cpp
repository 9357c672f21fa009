// A text box's text across its runs: inserting joins the run that ends at the offset, erasing
// drops the runs it empties, and the box text is always the runs joined.
#include <algorithm>

#include "presentation.hpp"

namespace kestova::slides {

void TextBox::sync_text_from_runs() {
    if (runs.empty()) return;
    std::string joined;
    size_t size = 0;
    for (const TextRun& r : runs) size += r.text.size();
    joined.reserve(size);
    for (const TextRun& r : runs) joined += r.text;
    text = std::move(joined);
}

uint64_t TextBox::insert_text(uint64_t at, const std::string& inserted) {
    at = std::min<uint64_t>(at, text.size());
    if (runs.empty()) {
        text.insert(static_cast<size_t>(at), inserted);
        return at + inserted.size();
    }
    // One walk finds the run and sums the lengths: the joined text then changes the same way and
    // is rebuilt only when it had drifted from the runs.
    uint64_t start = 0, target_start = 0;
    TextRun* target = nullptr;
    for (TextRun& r : runs) {
        const uint64_t end = start + r.text.size();
        if (target == nullptr && end >= at) {
            target = &r;
            target_start = start;
        }
        start = end;
    }
    const bool in_step = start == text.size();
    if (target == nullptr) {  // the text was longer than the runs: append to the last
        target = &runs.back();
        target_start = start - target->text.size();
    }
    target->text.insert(static_cast<size_t>(std::min(at - target_start, uint64_t{target->text.size()})), inserted);
    if (in_step) text.insert(static_cast<size_t>(at), inserted);
    else sync_text_from_runs();
    return at + inserted.size();
}

uint64_t TextBox::erase_text(uint64_t start, uint64_t end) {
    end = std::min<uint64_t>(end, text.size());
    start = std::min<uint64_t>(start, text.size());
    if (start >= end) return start;
    if (runs.empty()) {
        text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        return start;
    }
    std::vector<TextRun> kept;
    kept.reserve(runs.size());
    uint64_t b = 0;
    for (TextRun& r : runs) {
        const uint64_t c = b + r.text.size();
        if (c <= start || b >= end) {
            kept.push_back(std::move(r));
        } else {
            const uint64_t cut_from = std::max(start, b) - b, cut_to = std::min(end, c) - b;
            r.text.erase(static_cast<size_t>(cut_from), static_cast<size_t>(cut_to - cut_from));
            if (!r.text.empty()) kept.push_back(std::move(r));
        }
        b = c;
    }
    runs = std::move(kept);
    if (runs.empty()) text.clear();
    else sync_text_from_runs();
    return start;
}

void TextBox::recut_runs() {
    size_t at = 0;
    for (TextRun& r : runs) {
        const size_t n = std::min(r.text.size(), text.size() - std::min(at, text.size()));
        r.text = text.substr(std::min(at, text.size()), n);
        at += n;
    }
    if (!runs.empty() && at < text.size()) runs.back().text += text.substr(at);
    sync_text_from_runs();
}

}  // namespace kestova::slides
