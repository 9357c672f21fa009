// Contiguous dependent lists with O(1) insertion and removal.
#include "dependent_list.hpp"

namespace kestova::compute::internal {

size_t DependentList::find(int64_t key) const {
    if (!position_ && heap_.size() > kSearchLimit) {
        position_ = std::make_unique<std::unordered_map<int64_t, uint32_t>>();
        position_->reserve(heap_.size() * 2);
        for (size_t i = 0; i < heap_.size(); ++i) position_->emplace(heap_[i].key, static_cast<uint32_t>(i));
    }
    if (position_) {
        auto it = position_->find(key);
        return it == position_->end() ? size() : it->second;
    }
    const Dependent* items = begin();
    const size_t n = size();
    for (size_t i = 0; i < n; ++i)
        if (items[i].key == key) return i;
    return n;
}

bool DependentList::insert(int64_t key, Cell* cell) {
    if (find(key) != size()) return false;
    append_unlisted(key, cell);
    return true;
}

void DependentList::append_unlisted(int64_t key, Cell* cell) {
    if (heap_.empty() && inline_count_ < kInline) {
        inline_[inline_count_++] = Dependent{key, cell};
        return;
    }
    if (heap_.empty()) {
        heap_.assign(inline_, inline_ + inline_count_);
        inline_count_ = 0;
    }
    heap_.push_back(Dependent{key, cell});
    if (position_) position_->emplace(key, static_cast<uint32_t>(heap_.size() - 1));
}

void DependentList::erase(int64_t key) {
    const size_t n = size();
    const size_t i = find(key);
    if (i == n) return;
    Dependent* items = data();
    // The last entry takes the freed place.
    if (i + 1 != n) {
        items[i] = items[n - 1];
        if (position_) (*position_)[items[i].key] = static_cast<uint32_t>(i);
    }
    if (position_) position_->erase(key);
    if (!heap_.empty()) {
        heap_.pop_back();
        if (heap_.empty()) {
            heap_ = {};
            position_.reset();
        }
    } else {
        --inline_count_;
    }
}

}  // namespace kestova::compute::internal
