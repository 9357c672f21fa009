// Dependent lists with O(1) insertion and removal.
#include "dependent_list.hpp"

namespace kestova::compute::internal {

size_t DependentList::find(int64_t key) const {
    if (more_ && !more_->position && more_->items.size() > kSearchLimit) {
        auto position = std::make_unique<std::unordered_map<int64_t, uint32_t>>();
        position->reserve(more_->items.size() * 2);
        for (size_t i = 0; i < more_->items.size(); ++i) position->emplace(more_->items[i].key, static_cast<uint32_t>(i));
        more_->position = std::move(position);
    }
    if (more_ && more_->position) {
        auto it = more_->position->find(key);
        return it == more_->position->end() ? size() : it->second;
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
    if (count_ == 0) {
        one_ = Dependent{key, cell};
        count_ = 1;
        return;
    }
    if (!more_) {
        more_ = std::make_unique<More>();
        more_->items.push_back(one_);
    }
    more_->items.push_back(Dependent{key, cell});
    ++count_;
    if (more_->position) more_->position->emplace(key, static_cast<uint32_t>(more_->items.size() - 1));
}

void DependentList::erase(int64_t key) {
    const size_t n = size();
    const size_t i = find(key);
    if (i == n) return;
    --count_;
    if (!more_) return;
    std::vector<Dependent>& items = more_->items;
    // The last entry takes the freed place.
    if (i + 1 != n) {
        items[i] = items[n - 1];
        if (more_->position) (*more_->position)[items[i].key] = static_cast<uint32_t>(i);
    }
    if (more_->position) more_->position->erase(key);
    items.pop_back();
    if (items.empty()) more_.reset();
}

}  // namespace kestova::compute::internal
